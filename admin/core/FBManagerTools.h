#pragma once

// The Firebird database manager's work without widgets: the tool switches per command and
// engine version, where backups and their logs go, running gbak and gfix, and the check for
// other connections. The tools run as child processes with an argument list (no shell), and the
// login reaches them through ISC_USER and ISC_PASSWORD in the child's environment, so the
// password never stands on a command line that others can read.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace fbmanager_messages {
inline const QString SCaption = QStringLiteral("Firebird Database Manager");
inline const QString SContinue = QStringLiteral("\r\n\r\nContinue?");
inline const QString SNotAvailable = QStringLiteral("This function is not available. ");
inline const QString SNoUtilityFiles = QStringLiteral("Firebird utility files are not available.");
inline const QString SRestartQuestion = QStringLiteral("You are about to restart the database.");
inline const QString SShutDownQuestion = QStringLiteral("You are about to shut down the database.");
inline const QString SSweepQuestion =
    QStringLiteral("You are about to run a manual sweep to clean up the database. \r\n\r\nYou "
                   "may wish to shut down the database.");
inline const QString SSweepIntervalQuestion =
    QStringLiteral("You are about to change the sweep interval.");
inline const QString SValidateQuestion =
    QStringLiteral("You are about to validate the database. \r\n\r\nYou must shut down the "
                   "database first.");
inline const QString SForcedWritesOnQuestion =
    QStringLiteral("You are about to turn on forced writes.");
inline const QString SForcedWritesOffQuestion =
    QStringLiteral("You are about to turn off forced writes.");
inline const QString SSweepNeedsNumber = QStringLiteral("The sweep interval requires a number.");
inline const QString SChooseSetting = QStringLiteral("You must choose a setting.");
inline const QString SCommandComplete = QStringLiteral("Command is complete.");
inline const QString SCommandFailed = QStringLiteral("The command did not succeed:");
inline const QString SBackupQuestion =
    QStringLiteral("You are about to create a database backup. \r\n\r\nContinue?");
inline const QString SBackupComplete = QStringLiteral("Backup is complete: ");
inline const QString SChooseBackupFolder = QStringLiteral("Folder for database backups");
inline const QString SServerBackupFolder =
    QStringLiteral("The folder on the database server that backups are written to:");
inline const QString SBackupFailed = QStringLiteral("The database backup did not succeed:");
inline const QString SBackupDone = QStringLiteral("Database backup process is complete.");
inline const QString SNoLogFile = QStringLiteral("No log file is available.");
inline const QString SCheckBackupFolder =
    QStringLiteral("Check admin option for path to backup folder from local workstation.");
inline const QString SFail = QStringLiteral("FAIL");
inline const QString SSendNeedsMonitor =
    QStringLiteral("You must be using the Tallyhall Monitor Service to send the database to ZBV.  "
                   "Please contact ZBV Support.");
inline const QString SMonitorNotResponding =
    QStringLiteral("The Tallyhall Monitor Service is not responding.  The Firebird Manager is not "
                   "able to continue.\r\n\r\nPlease call Dorrinval, Inc. for "
                   "assistance.\r\n\r\nReason:\r\n");
inline const QString SActiveConnections =
    QStringLiteral("The following active connections have been detected in the %1 "
                   "database:\r\n\r\n%2");
inline const QString SOneUserMustDisconnect =
    QStringLiteral("This user must disconnect before you can perform this operation");
inline const QString SUsersMustDisconnect =
    QStringLiteral("These users must disconnect before you can perform this operation");
inline const QString SConnectionDescription =
    QStringLiteral("    User Name\t: %1\r\n    Computer\t: %2\r\n    Application\t: %3\r\n\r\n");
} // namespace fbmanager_messages

namespace fbmanager_sql {
inline const QString SOtherConnections = QStringLiteral(
    "select r.MON$ATTACHMENT_ID, COALESCE(wus.LOCAL_USER_NAME, r.MON$USER) as USER_NAME, "
    "r.MON$REMOTE_ADDRESS as MACHINE_NAME, r.MON$TIMESTAMP, r.MON$REMOTE_PROCESS as APP_NAME "
    "from MON$ATTACHMENTS r left join ZBV_USER_SESSION wus on r.MON$ATTACHMENT_ID = "
    "wus.ATTACHMENT_ID where r.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
    // The engine's own workers (cache writer, garbage collector) are nobody to wait for.
    "and r.MON$SYSTEM_FLAG = 0");
} // namespace fbmanager_sql

namespace admin {

/// The gfix commands of the manager's buttons.
enum class GfixCommand { Restart, ShutDown, Sweep, SweepInterval, Validate, WritesOn, WritesOff };

/// The switches of a command for an engine version (1.5 is 150, 2.5.9 is 259), `interval` for
/// the sweep interval. The database name follows them.
QStringList GfixSwitches(GfixCommand command, int fbVersion, const QString &interval = {});
/// The question asked before the command (without "Continue?").
QString GfixQuestion(GfixCommand command);

/// The tools' paths; empty where one was not found.
struct FirebirdTools
{
    QString gbak;
    QString gfix;
    bool found() const { return !gbak.isEmpty() && !gfix.isEmpty(); }
};
/// The tools beside the program when `inAppFolder` and both are there, else the ones on the
/// search path.
FirebirdTools FindFirebirdTools(bool inAppFolder, const QString &programDirectory);

/// A connection string split: "host:path" and "host/port:path" reach a server, a plain path is
/// opened by the engine inside the process.
struct DatabaseLocation
{
    QString server; ///< "host" or "host/port"; empty for a local file
    QString path;
};
DatabaseLocation SplitDatabaseName(const QString &databaseName);
/// The service manager of the database's server ("host:service_mgr"); empty for a local file.
QString HostServiceManager(const QString &databaseName);

/// The backup file's stem: the database file's name up to its first ".", "_" and the time as
/// month, day, year, hour, minute, second, two digits each.
QString BackupStem(const QString &databaseName, const QDateTime &now);

/// The options the backup reads, and the folder test (injected for tests).
struct BackupSettings
{
    std::function<bool(const QString &)> optionExists;
    std::function<QString(const QString &)> option;
    std::function<bool(const QString &)> directoryExists;
};
struct BackupFiles
{
    QString backupFile;
    QString logFile;
};
/// Where a backup made now goes (option "BackupFolderServerName", "/Monthly" for month-end)
/// and where its log goes: "TallyhallMainDir" + "Logs/" when that option is set, else the
/// backup folder; when that folder does not exist, "CustomReportDirectory"; when that does not
/// exist either or names a network share, "TallyhallMainDir" + "Reports/Custom/".
BackupFiles BackupFilesFor(const QString &databaseName, const QDateTime &now, bool monthEnd,
                           const BackupSettings &settings);

/// The gbak arguments of a verbose backup. The tool's report comes back on its output (through
/// a server's service manager too, which could not write a file on this workstation); the
/// caller keeps it as the log.
QStringList BackupArguments(const QString &databaseName, const QString &backupFile);
/// The gbak arguments that restore a backup into a new database (a check that the backup can be
/// read back). gbak refuses a database that exists: nothing here replaces one.
QStringList RestoreArguments(const QString &backupFile, const QString &newDatabaseName);

/// What a tool run gave.
struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    /// What the tool wrote (standard output and error together), or why it did not start.
    QString output;
    bool succeeded() const { return started && exitCode == 0; }
};

/// Runs a tool and waits for it while window messages keep flowing. The login goes into the
/// child's environment only; nothing here logs it.
ToolResult RunFirebirdTool(const QString &program, const QStringList &arguments,
                           const QString &user, const QString &password);

/// Runs one tool for the manager; tests put a fake in its place.
using ToolRunner = std::function<ToolResult(const QString &program, const QStringList &arguments,
                                            const QString &user, const QString &password)>;

/// One other connection to the database.
struct OtherConnection
{
    QString userName;
    QString machine;
    QString application;
};
/// The connections other than `attachment`'s own.
std::vector<OtherConnection> OtherConnections(fb::Attachment &attachment);
/// The refusal message for the connections found (empty list: empty text). `computerName` turns
/// an address into a computer name.
QString ActiveConnectionsMessage(const QString &databasePath,
                                 const std::vector<OtherConnection> &connections,
                                 const std::function<QString(const QString &)> &computerName);

/// The site's own administrator password: key "Data" of section "Custom" in the file
/// `path` + "/" + the file name part of `iniFileName`, encrypted with the program's cipher.
/// Blank when absent (or when it does not decrypt with this workstation's key). Never logged.
QString GetCustomPassword(const QString &path, const QString &iniFileName);
/// Writes the password encrypted (a blank password is written blank).
void SetCustomPassword(const QString &password, const QString &path, const QString &iniFileName);
/// The file the custom password lives in, beside the program's folder.
inline const QString CustomPasswordIniName = QStringLiteral("TallyhallUtils_.ini");
/// The custom password of this installation ("..\TallyhallUtils_.ini" from the program's
/// folder); installed as the framework's custom administrator password source.
QString InstalledCustomPassword();

/// The program's data ini file ("<program>_data.ini" beside the program).
QString ProgramDataIniFile();
/// [Database] MonitorPort of the data ini file, 3051 when missing.
int MonitorPort();
/// [Settings] LocalNumber of the data ini file, 0 when missing.
int LocalSiteNumber();

} // namespace admin
