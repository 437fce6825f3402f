/*
 * Answers prompts from queues filled beforehand and logs what was asked, so code that opens
 * dialogs can run with nobody present. The overrides take the front entry of their queue, note in
 * a Prompt whether it was there and fitted, and append that to m_prompts, which the report methods
 * read. Queues are first in, first out, so answers must be queued in the order the prompts will
 * appear. The scope class at the end swaps the installed service and restores the earlier one.
 */
#include "platform/core/ScriptedPromptService.h"

#include <algorithm>

namespace {

const char *kindName(ScriptedPromptService::Kind kind)
{
    switch (kind) {
    case ScriptedPromptService::Kind::Message:
        return "message";
    case ScriptedPromptService::Kind::Input:
        return "input";
    case ScriptedPromptService::Kind::OpenFile:
        return "open file";
    case ScriptedPromptService::Kind::OpenFiles:
        return "open files";
    case ScriptedPromptService::Kind::SaveFile:
        return "save file";
    case ScriptedPromptService::Kind::Directory:
        return "directory";
    case ScriptedPromptService::Kind::Login:
        return "login";
    }
    return "?";
}

} // namespace

void ScriptedPromptService::expectMessage(TModalResult result, const QString &textContains)
{
    m_messages.enqueue({result, textContains});
}

void ScriptedPromptService::expectInput(const std::optional<QString> &answer)
{
    m_inputs.enqueue(answer);
}

void ScriptedPromptService::expectFile(const QString &fileName)
{
    // An empty name is stored as an empty list, which the single-file choosers return as an empty
    // string. It still uses up one queue entry and counts as expected, unlike a choice with
    // nothing queued.
    m_files.enqueue(fileName.isEmpty() ? QStringList() : QStringList{fileName});
}

void ScriptedPromptService::expectFiles(const QStringList &fileNames)
{
    m_files.enqueue(fileNames);
}

void ScriptedPromptService::expectLogin(const QString &user, const QString &password,
                                        const QString &role, const QString &roleChoice)
{
    m_logins.enqueue(QStringList{user, password, role, roleChoice});
}

void ScriptedPromptService::expectLoginCancelled()
{
    m_logins.enqueue(std::nullopt);
}

QStringList ScriptedPromptService::messageTexts() const
{
    QStringList texts;
    for (const Prompt &prompt : m_prompts) {
        if (prompt.kind == Kind::Message)
            texts.append(prompt.text);
    }
    return texts;
}

int ScriptedPromptService::unexpectedCount() const
{
    return int(std::count_if(m_prompts.begin(), m_prompts.end(),
                             [](const Prompt &prompt) { return !prompt.expected; }));
}

QString ScriptedPromptService::unexpectedReport() const
{
    QStringList lines;
    for (const Prompt &prompt : m_prompts) {
        // All three values go into one arg() call, so a "%1" inside a caption or text is left as
        // it is instead of being filled by a later value.
        if (!prompt.expected)
            lines.append(
                QStringLiteral("unexpected %1 \"%2\": %3")
                    .arg(QLatin1String(kindName(prompt.kind)), prompt.caption, prompt.text));
    }
    return lines.join(u'\n');
}

int ScriptedPromptService::pendingCount() const
{
    return int(m_messages.size() + m_inputs.size() + m_files.size() + m_logins.size());
}

void ScriptedPromptService::clear()
{
    m_messages.clear();
    m_inputs.clear();
    m_files.clear();
    m_logins.clear();
    m_prompts.clear();
}

TModalResult ScriptedPromptService::messageDlg(const QString &caption, const QString &text,
                                               TMsgDlgType type, TMsgDlgButtons buttons,
                                               TMsgDlgBtn defaultButton)
{
    Prompt prompt;
    prompt.kind = Kind::Message;
    prompt.caption = caption;
    prompt.text = text;
    prompt.type = type;
    prompt.buttons = buttons;
    prompt.defaultButton = defaultButton;
    TModalResult result = ModalResultOf(DefaultButtonOf(buttons, defaultButton));
    if (m_messages.isEmpty()) {
        prompt.expected = false;
    } else {
        const MessageAnswer answer = m_messages.dequeue();
        result = answer.result;
        // A text mismatch only marks the prompt: the answer has already been dequeued and its
        // result is still returned, so later messages stay in step with their answers.
        prompt.expected = answer.textContains.isEmpty() || text.contains(answer.textContains);
    }
    m_prompts.append(prompt);
    return result;
}

bool ScriptedPromptService::inputQuery(const QString &caption, const QString &promptText,
                                       QString &value, bool password)
{
    Prompt prompt;
    prompt.kind = Kind::Input;
    prompt.caption = caption;
    prompt.text = promptText;
    // Taken before value is overwritten below, so the record keeps what the caller offered.
    prompt.detail = value;
    prompt.password = password;
    bool accepted = false;
    // An empty queue and a queued nullopt both return false and leave value untouched, but only
    // the empty queue marks the prompt as unexpected.
    if (m_inputs.isEmpty()) {
        prompt.expected = false;
    } else if (const std::optional<QString> answer = m_inputs.dequeue()) {
        value = *answer;
        accepted = true;
    }
    m_prompts.append(prompt);
    return accepted;
}

// The file and folder choosers share m_files whatever their kind, so an answer queued for a save
// dialog goes to an open dialog that comes first. Nothing queued gives nullopt and a queued cancel
// gives an empty list; callers turn both into an empty result.
std::optional<QStringList> ScriptedPromptService::takeFiles(Kind kind, const QString &caption,
                                                            const QString &text,
                                                            const QString &filter)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.caption = caption;
    prompt.text = text;
    prompt.detail = filter;
    std::optional<QStringList> answer;
    if (m_files.isEmpty())
        prompt.expected = false;
    else
        answer = m_files.dequeue();
    m_prompts.append(prompt);
    return answer;
}

QString ScriptedPromptService::chooseOpenFile(const QString &caption, const QString &directory,
                                              const QString &filter)
{
    const auto answer = takeFiles(Kind::OpenFile, caption, directory, filter);
    // The check for an empty list guards first(), which needs at least one item. With two names
    // queued through expectFiles() the first is returned and the other is dropped.
    return answer && !answer->isEmpty() ? answer->first() : QString();
}

QStringList ScriptedPromptService::chooseOpenFiles(const QString &caption, const QString &directory,
                                                   const QString &filter)
{
    return takeFiles(Kind::OpenFiles, caption, directory, filter).value_or(QStringList());
}

QString ScriptedPromptService::chooseSaveFile(const QString &caption, const QString &fileName,
                                              const QString &filter)
{
    const auto answer = takeFiles(Kind::SaveFile, caption, fileName, filter);
    return answer && !answer->isEmpty() ? answer->first() : QString();
}

QString ScriptedPromptService::chooseDirectory(const QString &caption, const QString &directory)
{
    const auto answer = takeFiles(Kind::Directory, caption, directory, QString());
    return answer && !answer->isEmpty() ? answer->first() : QString();
}

bool ScriptedPromptService::login(LoginRequest &request)
{
    if (m_logins.isEmpty()) {
        // The form is considered only when the queue is empty on entry, and this route adds
        // nothing to m_prompts here.
        if (HasLoginForm())
            return LoginThroughForm(request);
        Prompt prompt;
        prompt.kind = Kind::Login;
        prompt.caption = ApplicationTitle();
        prompt.text = request.user;
        prompt.expected = false;
        m_prompts.append(prompt);
        // As the service without a form answers.
        return request.automatic && !request.user.isEmpty() && !request.password.isEmpty() &&
               request.submit(request.user, request.password, request.role);
    }
    // Each pass is one press of OK. If a rejected answer is queued before an accepted one,
    // submit() returns false, then true, and two prompts are recorded; answers behind the accepted
    // one stay queued for the next login.
    while (!m_logins.isEmpty()) {
        const std::optional<QStringList> answer = m_logins.dequeue();
        if (!answer)
            return false;
        if (!answer->at(3).isEmpty())
            request.roleChoice = answer->at(3);
        Prompt prompt;
        prompt.kind = Kind::Login;
        prompt.caption = ApplicationTitle();
        prompt.text = answer->at(0);
        const bool accepted = request.submit(answer->at(0), answer->at(1), answer->at(2));
        prompt.detail = request.status;
        m_prompts.append(prompt);
        if (accepted)
            return true;
    }
    return false;
}

// The installed service is read before the body replaces it. The service passed in must outlive
// the scope, and nested scopes must end in reverse order to restore the right one.
PromptServiceScope::PromptServiceScope(PromptService &service) : m_previous(&Prompts())
{
    SetPromptService(&service);
}

PromptServiceScope::~PromptServiceScope()
{
    SetPromptService(m_previous);
}
