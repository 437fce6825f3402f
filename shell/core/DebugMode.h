#pragma once

// Debug mode and the debug log of the program: one switch (GlobalZBVDebug), the one file logger
// (DebugLogger, declared with the logger) and the two entry points the rest of the program logs
// through.

#include <QString>
#include <QStringList>
#include <functional>

/// The log file's name, beside the program at first and in the debug folder from the first show.
inline const QString ZBVDebugLogFileName = QStringLiteral("ZBV_Debug_Log.txt");

/// Texts of this unit, byte for byte.
namespace debugmode_messages {
inline const QString SChangingDebugFile = QStringLiteral("Changing debug file to ");
inline const QString SDebugFile = QStringLiteral("zbv debug file:  ");
inline const QString SNewInstance = QStringLiteral("NEW APPLICATION INSTANCE STARTED");
inline const QString SConfigurationError =
    QStringLiteral("Configuration error, please contact ZWQ Support.  cbDebug cannot be set until "
                   "after form is created.");
} // namespace debugmode_messages

/// The command-line words of debug mode; a word counts when one whole argument equals it,
/// compared without regard to case.
inline const QString DebugParam = QStringLiteral("Debug");
inline const QString OverrideDebugParam = QStringLiteral("Override_Debug");

/// Debug mode. The logger's own switch holds the same value, except after SetZBVDebug.
extern bool GlobalZBVDebug;

/// Whether `params` holds `word` as one whole argument, ignoring case.
bool ParamsListHas(const QStringList &params, const QString &word);

/// Creates DebugLogger for the program folder (replacing one that exists), sets debug mode and
/// the logger's switch to whether `params` holds "Debug", and points the log at
/// "ZBV_Debug_Log.txt" in the program folder. Runs while the main window is created.
void CreateDebugLogger(const QString &programFolder, const QStringList &params);
/// Deletes DebugLogger (nullptr afterwards); debug mode is left as it is.
void FreeDebugLogger();

/// Debug mode as the first show settles it: "Debug" given or the option DebugMode on, and
/// "Override_Debug" not given.
bool DecideDebugMode(const QStringList &params, bool optionDebugMode);
/// Writes `on` to GlobalZBVDebug and, when the logger exists, to its switch. Answers false when
/// there is no logger (the debug check box then shows the configuration error).
bool ApplyDebugMode(bool on);

bool GetZBVDebug();
/// Sets GlobalZBVDebug only; the logger's switch is left as it is.
void SetZBVDebug(bool value);

/// The logger's file name; empty without a logger.
void GetZBVDebugFileName(QString &value);
QString GetZBVDebugFileName();
/// Nothing when `value` is the current file name. Otherwise, in debug mode, first logs
/// "Changing debug file to " + value into the old file, then switches the file.
void SetZBVDebugFileName(const QString &value);

/// The debug folder: `addedReportDirectory` with a trailing separator when that folder exists,
/// else the program folder (with a trailing separator).
QString DebugDirFor(const QString &addedReportDirectory, const QString &programFolder);
/// The first-show move of the log into `debugDir`, then (in debug mode) "zbv debug file:  " +
/// the file name without a user name and "NEW APPLICATION INSTANCE STARTED" with `userName`.
void MoveDebugLogToDebugDir(const QString &debugDir, const QString &userName);

/// Logs `message` with the user given by the caller; written in debug mode or when
/// `overrideDebug` is set. Nothing without a logger.
void PublicLogDebugMessage(const QString &message, const QString &theUserName,
                           bool overrideDebug = false);
/// The same with the current user of the main connection (the session's first database).
void LogDebugMessage(const QString &message, bool overrideDebug = false);

/// The current user's name for LogDebugMessage; by default the CurrentUserID (or the USER_NAME
/// parameter) of the session's first database. Tests and the main window may replace it; an
/// empty function restores the default.
void SetDebugUserNameProvider(std::function<QString()> provider);
QString DebugCurrentUserName();
