/*
 * Appends redacted debug lines to a text file and moves to another file when a write fails.
 * LogMessage in the base class builds the line, with the prefix from the override here, and
 * InternalLogMessage masks it, writes it and, on failure, picks the next file and reports the
 * problem. The file name and the fall-back folder are shared between threads under one mutex; the
 * program folder is fixed at construction. An empty file name means nothing is written, both
 * before SetFileName and after the last fall-back has failed.
 */
#include "framework/core/zbvFileLogger.h"

#include "framework/core/zbvFastDirExist.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

TzbvFileLogger *DebugLogger = nullptr;

namespace {

const QString mask = QStringLiteral("*****");

// Compares cleaned absolute paths, so "logs/" and "logs/../logs" count as one folder. An empty
// name matches nothing, not even another empty name.
bool sameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString left = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString right = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return SameText(left, right);
}

// Without an application object the answer is true, so the caller then takes the prompt path and
// not the console warning.
bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

} // namespace

QString DefaultDebugLogFolder()
{
    QString base = Environment().variable(QStringLiteral("XDG_STATE_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("tallyhall");
    return base + u'/' + application;
}

QString RedactLogMessage(const QString &message)
{
    // The quoted forms come first so that a quoted value with blanks is hidden whole; an unquoted
    // value ends at a blank, comma, semicolon or ampersand.
    static const QString value = QStringLiteral("(\"[^\"]*\"|'[^']*'|[^\\s,;&]+)");
    // Password words hide the next word even without '=' ("create user x password 'y'").
    static const QRegularExpression passwords(
        QStringLiteral("\\b(password|passwd|pwd|pass ?phrase|secret|token)(\\s*[=:]\\s*|\\s+)") +
            value,
        QRegularExpression::CaseInsensitiveOption);
    // These names need '=' or ':' before the value: "key=5" becomes "key=*****", while "key
    // pressed" stays readable.
    static const QRegularExpression namedValues(
        QStringLiteral("\\b(api[_ -]?key|private[_ -]?key|encryption[_ -]?key|key|ssn|sin|gov_id|"
                       "govid|e_member_id|member_id|social security number)(\\s*[=:]\\s*)") +
            value,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression usIds(QStringLiteral("\\b\\d{3}-\\d{2}-(\\d{4})\\b"));
    // The back reference asks for the same separator twice: "123 456 789" becomes "*** *** 789",
    // but "123-456 789" is left as it is.
    static const QRegularExpression canadianIds(
        QStringLiteral("\\b\\d{3}([ -])\\d{3}\\1(\\d{3})\\b"));

    QString result = message;
    result.replace(passwords, QStringLiteral("\\1\\2") + mask);
    result.replace(namedValues, QStringLiteral("\\1\\2") + mask);
    result.replace(usIds, QStringLiteral("***-**-\\1"));
    result.replace(canadianIds, QStringLiteral("***\\1***\\1\\2"));
    return result;
}

TzbvFileLogger::TzbvFileLogger(const QString &appFilePath)
    : m_appFilePath(IncludeTrailingPathDelimiter(appFilePath))
{
}

QString TzbvFileLogger::FileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void TzbvFileLogger::SetFileName(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    m_fileName = fileName;
}

QString TzbvFileLogger::FallbackFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_fallbackFolder.isEmpty() ? DefaultDebugLogFolder() : m_fallbackFolder;
}

void TzbvFileLogger::SetFallbackFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_fallbackFolder = folder;
}

QString TzbvFileLogger::GetBaseLogMessage(const QString &userName) const
{
    return TzbvLogger::GetBaseLogMessage(userName) + QStringLiteral("; Machine: ") +
           GetMachineName();
}

void TzbvFileLogger::InternalLogMessage(const QString &message, bool force)
{
    if (!GlobalDebug && !force)
        return;
    // Read before the lock below: FallbackFolder takes the same non-recursive mutex, so calling it
    // inside the block would deadlock.
    const QString fallbackFolder = FallbackFolder();
    QString errorText;
    QString failedFile;
    {
        // Held over the write and the change of file, so lines from two threads do not mix. The
        // block ends before the message box, which would otherwise hold up the other threads.
        QMutexLocker lock(&m_mutex);
        if (m_fileName.isEmpty())
            return;
        QFile file(m_fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            const QByteArray line = (RedactLogMessage(message) + u'\n').toUtf8();
            // A write may only reach the buffer, so the flush has to succeed too before the line
            // counts as written.
            if (file.write(line) == line.size() && file.flush())
                return;
        }
        errorText = file.errorString();
        failedFile = m_fileName;

        // Where the log goes next: beside the program; when the program folder itself cannot
        // be written (usual for an installed program), the user's state folder. A file that
        // fails in a writable program folder, or in the state folder, ends the logging.
        const QString folder = ExtractFilePath(failedFile);
        const QString stateFile =
            IncludeTrailingPathDelimiter(fallbackFolder) + DebugLogFallbackFileName;
        QString next;
        // The state folder is tested first, so a failure there stops the chain. With an unwritable
        // program folder, a failing /data/a.txt leads to the state file, and a failure of that one
        // to an empty name.
        if (sameFolder(folder, fallbackFolder))
            next.clear();
        else if (zbvFastDirExist::DirectoryIsWritable(m_appFilePath))
            next = sameFolder(folder, m_appFilePath) ? QString()
                                                     : m_appFilePath + DebugLogFallbackFileName;
        else
            next = stateFile;
        // Opening a file does not create its folder, and the state folder may not exist yet.
        if (!next.isEmpty())
            QDir().mkpath(ExtractFileDir(next));
        // The line that failed is not written again; the new file starts with the next one.
        m_fileName = next;
    }

    QString text = QStringLiteral("Problem writing debug information to filepath: ") + failedFile +
                   QStringLiteral(".  This could be a permissions issue.") + u'\r';
    if (FileName().isEmpty())
        text +=
            QStringLiteral("No further logging of debug information will be attempted.") + u'\r';
    text += QStringLiteral("Explicit Error: ") + errorText;
    if (onApplicationThread())
        Prompts().messageDlg(QString(), text, mtError, TMsgDlgButtons(mbOK), mbOK);
    else
        qWarning().noquote() << text;
}
