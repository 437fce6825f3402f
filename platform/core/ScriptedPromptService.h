#pragma once

#include "platform/core/PromptService.h"
#include "platform/core/PromptServiceLogin.h"

#include <QQueue>
#include <QVector>
#include <optional>

/// A prompt service for tests: answers are queued in advance and every prompt shown is recorded,
/// so a test can assert on the exact texts. A prompt with no queued answer of its kind is
/// answered as the non-interactive service would (default button, cancel) and counted as
/// unexpected; so is a message whose text lacks the fragment its queued answer expects.
/// Messages, text inputs, file choices and logins have separate queues. A login with no queued
/// answer goes to the registered login form when there is one (tests that drive the form).
class ScriptedPromptService : public PromptService
{
public:
    enum class Kind { Message, Input, OpenFile, OpenFiles, SaveFile, Directory, Login };

    struct Prompt
    {
        Kind kind = Kind::Message;
        QString caption;
        /// The message text, the input prompt, the file dialog's start folder or file name, or
        /// the user name a login was submitted with.
        QString text;
        TMsgDlgType type = mtCustom;
        TMsgDlgButtons buttons;
        TMsgDlgBtn defaultButton = TMsgDlgBtn(0);
        /// For input queries: the start value offered; for file choices: the filter; for logins:
        /// the status after the press.
        QString detail;
        bool password = false;
        /// False when no answer was queued or the queued answer's fragment did not match.
        bool expected = true;
    };

    /// The next message box answers `result`; when `textContains` is given, the message text must
    /// contain it (case-sensitive) or the prompt counts as unexpected.
    void expectMessage(TModalResult result, const QString &textContains = QString());
    /// The next input query answers `answer`, or is cancelled when `answer` is nullopt.
    void expectInput(const std::optional<QString> &answer);
    /// The next file or folder choice answers `fileName`; empty means cancelled. A multiple
    /// choice answers it as a one-item list.
    void expectFile(const QString &fileName);
    /// The next multiple file choice answers `fileNames`.
    void expectFiles(const QStringList &fileNames);
    /// The next OK press of a login types these; `roleChoice`, when given, is picked in the
    /// role list. A login presses OK with each queued answer until one is accepted, and is
    /// cancelled when the answers run out.
    void expectLogin(const QString &user, const QString &password, const QString &role = QString(),
                     const QString &roleChoice = QString());
    /// The next login is cancelled without pressing OK.
    void expectLoginCancelled();

    const QVector<Prompt> &prompts() const { return m_prompts; }
    /// The message texts of every message box shown, in order.
    QStringList messageTexts() const;
    int unexpectedCount() const;
    /// One line per unexpected prompt, for QVERIFY2 messages.
    QString unexpectedReport() const;
    /// Queued answers that no prompt has used yet.
    int pendingCount() const;
    /// Forgets the record and the queued answers.
    void clear();

    TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value,
                    bool password = false) override;
    QString chooseOpenFile(const QString &caption, const QString &directory,
                           const QString &filter) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &directory,
                                const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &fileName,
                           const QString &filter) override;
    QString chooseDirectory(const QString &caption, const QString &directory) override;
    bool login(LoginRequest &request) override;

private:
    struct MessageAnswer
    {
        TModalResult result;
        QString textContains;
    };

    std::optional<QStringList> takeFiles(Kind kind, const QString &caption, const QString &text,
                                         const QString &filter);

    QQueue<MessageAnswer> m_messages;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QStringList> m_files;
    /// Empty: cancel.
    QQueue<std::optional<QStringList>> m_logins;
    QVector<Prompt> m_prompts;
};

/// Installs a prompt service for the lifetime of the scope and puts back the previous one.
class PromptServiceScope
{
public:
    explicit PromptServiceScope(PromptService &service);
    ~PromptServiceScope();
    PromptServiceScope(const PromptServiceScope &) = delete;
    PromptServiceScope &operator=(const PromptServiceScope &) = delete;

private:
    PromptService *m_previous;
};
