#pragma once

#include "framework/core/zbvLogger.h"

#include <QMutex>
#include <QString>

/// The file name used beside the program (or in the fall-back folder) when the chosen debug log
/// cannot be written.
inline const QString DebugLogFallbackFileName = QStringLiteral("ZBV_Debug_Log.txt");

/// The debug log writer: appends each line to the file named by FileName (set by the main
/// window). A line is: date and time, " User name: " and the user, " ", "; Machine: " and the
/// computer name, then the message. Passwords, keys and government IDs in a message are masked
/// before anything is written (RedactLogMessage).
/// When the file cannot be written the user is told once, and logging moves to
/// "ZBV_Debug_Log.txt" in the program folder, or in the fall-back folder when the program folder
/// cannot be written; a file that fails in a writable program folder, or in the fall-back
/// folder, ends the logging ("No further logging ..." is added to the message).
/// Lines may come from worker threads: writes are serialised and the error box is only shown on
/// the application's thread.
class TzbvFileLogger : public TzbvLogger
{
public:
    /// `appFilePath` is the program folder.
    explicit TzbvFileLogger(const QString &appFilePath);

    QString AppFilePath() const { return m_appFilePath; }
    QString FileName() const;
    void SetFileName(const QString &fileName);
    /// Where the log goes when the program folder cannot be written (DefaultDebugLogFolder()
    /// unless set).
    QString FallbackFolder() const;
    void SetFallbackFolder(const QString &folder);

protected:
    QString GetBaseLogMessage(const QString &userName) const override;
    void InternalLogMessage(const QString &message, bool force) override;

private:
    QString m_appFilePath;
    QString m_fileName;
    QString m_fallbackFolder;
    mutable QMutex m_mutex;
};

/// The program's debug logger (made by the main window); nullptr before that.
extern TzbvFileLogger *DebugLogger;

/// The user's state folder for this program ($XDG_STATE_HOME or ~/.local/state, then the
/// application's name).
QString DefaultDebugLogFolder();

/// `message` with the values of passwords, pass phrases, secrets, tokens and keys (written as
/// name=value, name: value, or for password words also name followed by the value) and of
/// government-ID fields replaced by "*****", and ID numbers written as 123-45-6789 or
/// 123 456 789 masked except their last digits.
QString RedactLogMessage(const QString &message);
