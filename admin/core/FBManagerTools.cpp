/*
 * Prepares and runs the Firebird command-line tools gbak and gfix, and reads the settings around
 * them. A database name is split into server and path first; that split decides whether gbak works
 * through the server's service manager or opens the database itself. The argument builders return
 * lists without credentials, which RunFirebirdTool hands to the process through its environment.
 * Separate helpers list who else is connected and word the warning about them. The rest reads and
 * writes INI files, including an encrypted password whose reader and writer must agree on section,
 * key and file name.
 */
#include "admin/core/FBManagerTools.h"

#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace admin {

namespace msg = fbmanager_messages;

namespace {

// An empty folder stays empty; adding a slash would turn an unset option into the root folder.
// BackupFilesFor relies on this when it tests for an empty log folder.
QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool isNetworkShare(const QString &folder)
{
    return folder.startsWith(QLatin1String("\\\\")) || folder.startsWith(QLatin1String("//"));
}

} // namespace

// Returns switches only; the database name is not among them. `interval` matters for SweepInterval
// alone. From 160 upward, -online and -shut are given an explicit mode; "multi" still lets SYSDBA
// and the owner connect. With -tran 5, new transactions are refused and gfix waits up to five
// seconds for running ones to end.
QStringList GfixSwitches(GfixCommand command, int fbVersion, const QString &interval)
{
    const bool modern = fbVersion >= 160;
    switch (command) {
    case GfixCommand::Restart:
        return modern ? QStringList{"-online", "normal"} : QStringList{"-online"};
    case GfixCommand::ShutDown:
        return modern ? QStringList{"-shut", "multi", "-tran", "5"}
                      : QStringList{"-shut", "-tran", "5"};
    case GfixCommand::Sweep:
        return {"-sweep"};
    case GfixCommand::SweepInterval:
        return {"-h", interval.trimmed()};
    case GfixCommand::Validate:
        return {"-validate"};
    case GfixCommand::WritesOn:
        return {"-write", "sync"};
    case GfixCommand::WritesOff:
        return {"-write", "async"};
    }
    return {};
}

QString GfixQuestion(GfixCommand command)
{
    switch (command) {
    case GfixCommand::Restart:
        return msg::SRestartQuestion;
    case GfixCommand::ShutDown:
        return msg::SShutDownQuestion;
    case GfixCommand::Sweep:
        return msg::SSweepQuestion;
    case GfixCommand::SweepInterval:
        return msg::SSweepIntervalQuestion;
    case GfixCommand::Validate:
        return msg::SValidateQuestion;
    case GfixCommand::WritesOn:
        return msg::SForcedWritesOnQuestion;
    case GfixCommand::WritesOff:
        return msg::SForcedWritesOffQuestion;
    }
    return {};
}

// The program folder counts only when it holds both tools, so a gbak from there is never paired
// with a gfix from elsewhere. Otherwise each is searched on the PATH by itself, and one that is
// not found comes back as an empty string.
FirebirdTools FindFirebirdTools(bool inAppFolder, const QString &programDirectory)
{
    FirebirdTools tools;
    if (inAppFolder) {
        const QDir dir(programDirectory);
        const QFileInfo gbak(dir.filePath(QStringLiteral("gbak")));
        const QFileInfo gfix(dir.filePath(QStringLiteral("gfix")));
        if (gbak.isExecutable() && gfix.isExecutable())
            return {gbak.absoluteFilePath(), gfix.absoluteFilePath()};
    }
    tools.gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    tools.gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    return tools;
}

// "srv/3051:/data/a.fdb" gives server "srv/3051" and path "/data/a.fdb". In "/data/a:b.fdb" the
// part before the colon starts with a slash, so the whole name is a local path. A name without a
// colon, or with one in first place, is local too.
DatabaseLocation SplitDatabaseName(const QString &databaseName)
{
    const QString name = databaseName.trimmed();
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {QString(), name};
    // "host:path" or "host/port:path"; a colon further into a local path names no server.
    static const QRegularExpression server(QStringLiteral("^[^/\\\\]+(/\\d+)?$"));
    const QString prefix = name.left(colon);
    if (!server.match(prefix).hasMatch())
        return {QString(), name};
    return {prefix, name.mid(colon + 1)};
}

// An empty result means a local database, and the argument builders then leave out the -se switch.
QString HostServiceManager(const QString &databaseName)
{
    const DatabaseLocation location = SplitDatabaseName(databaseName);
    if (location.server.isEmpty())
        return {};
    return location.server + QStringLiteral(":service_mgr");
}

// Only the text before the first dot is kept, so books.v2.fdb gives "books_" followed by month,
// day, two-digit year and time. The time stops at seconds: two stems made for one database within
// the same second are equal.
QString BackupStem(const QString &databaseName, const QDateTime &now)
{
    const QString fileName = QFileInfo(SplitDatabaseName(databaseName).path).fileName();
    return fileName.section(QLatin1Char('.'), 0, 0) + QLatin1Char('_') +
           now.toString(QStringLiteral("MMddyyHHmmss"));
}

// Backup and log share a stem, so the pair can be matched by name. Month-end files go to the
// Monthly subfolder: "/bk" becomes "/bk/Monthly/". The backup folder is not checked for existence
// here; only log folders are.
BackupFiles BackupFilesFor(const QString &databaseName, const QDateTime &now, bool monthEnd,
                           const BackupSettings &settings)
{
    const QString stem = BackupStem(databaseName, now);
    QString folder = settings.option(QStringLiteral("BackupFolderServerName")).trimmed();
    if (monthEnd)
        folder = withSlash(folder) + QStringLiteral("Monthly");
    folder = withSlash(folder);

    const QString mainDir = settings.optionExists(QStringLiteral("TallyhallMainDir"))
                                ? settings.option(QStringLiteral("TallyhallMainDir")).trimmed()
                                : QString();
    QString logFolder = folder;
    // A month-end log stays beside its backup, as does an ordinary one when no main folder is set.
    // Otherwise ordinary logs go to Logs under the main folder.
    if (!monthEnd && !mainDir.isEmpty())
        logFolder = withSlash(mainDir) + QStringLiteral("Logs/");
    // If the first choice does not exist, the custom report folder is taken, provided it exists
    // and is not a network share. The last resort, Reports/Custom under the main folder, is used
    // without a check, so opening the log there can still fail.
    if (!settings.directoryExists(logFolder)) {
        logFolder = withSlash(settings.option(QStringLiteral("CustomReportDirectory")).trimmed());
        if (logFolder.isEmpty() || !settings.directoryExists(logFolder) ||
            isNetworkShare(logFolder))
            logFolder = withSlash(mainDir) + QStringLiteral("Reports/Custom/");
    }
    return {folder + stem + QStringLiteral(".fbk"), logFolder + stem + QStringLiteral(".txt")};
}

// For "srv:/data/a.fdb" the list is -b -se srv:service_mgr /data/a.fdb, then the backup file and
// -v. With -se the server does the work, so both paths must be valid on the server and not on this
// machine.
QStringList BackupArguments(const QString &databaseName, const QString &backupFile)
{
    QStringList args{QStringLiteral("-b")};
    const QString service = HostServiceManager(databaseName);
    if (!service.isEmpty())
        args << QStringLiteral("-se") << service << SplitDatabaseName(databaseName).path;
    else
        args << databaseName.trimmed();
    args << backupFile << QStringLiteral("-v");
    return args;
}

// The backup file comes before the database here, the reverse of BackupArguments. The -c switch
// creates a database, and gbak refuses if the target already exists.
QStringList RestoreArguments(const QString &backupFile, const QString &newDatabaseName)
{
    QStringList args{QStringLiteral("-c")};
    const QString service = HostServiceManager(newDatabaseName);
    if (!service.isEmpty())
        args << QStringLiteral("-se") << service << backupFile
             << SplitDatabaseName(newDatabaseName).path;
    else
        args << backupFile << newDatabaseName.trimmed();
    return args;
}

// Waits without a time limit in a local event loop. Events go on being handled meanwhile, so a
// window can react and the caller may be entered again before this returns.
ToolResult RunFirebirdTool(const QString &program, const QStringList &arguments,
                           const QString &user, const QString &password)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited credentials are removed first; with an empty `user` or `password` the tool would
    // otherwise log in with whatever this program was started with. Passing them by environment
    // keeps the password off the command line.
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (!user.isEmpty())
        environment.insert(QStringLiteral("ISC_USER"), user);
    if (!password.isEmpty())
        environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    process.setProcessEnvironment(environment);
    // Errors and normal output arrive in one stream, so readAll below returns both.
    process.setProcessChannelMode(QProcess::MergedChannels);

    ToolResult result;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // QProcess does not emit finished when the program cannot start, so the loop must be ended
    // here. Other errors need no quit: after a crash, finished still follows.
    QObject::connect(&process, &QProcess::errorOccurred, &loop,
                     [&loop](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             loop.quit();
                     });
    process.start(program, arguments);
    // A start can fail before start() returns. The quit has then already been spent, and entering
    // the loop would wait forever.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.error() == QProcess::FailedToStart) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    // A crashed tool has no meaningful exit code, so -1 stands for it and cannot be mistaken for
    // success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return result;
}

// Reads the list in a read-only snapshot transaction. Columns are taken by position, so a change
// to the column order of SOtherConnections must be matched in the push_back below.
std::vector<OtherConnection> OtherConnections(fb::Attachment &attachment)
{
    std::vector<OtherConnection> result;
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::Snapshot;
    options.readOnly = true;
    fb::Transaction transaction(attachment, options);
    {
        // The inner block ends the cursor and the statement before the transaction they depend on
        // is committed.
        fb::Statement statement(attachment, transaction, fbmanager_sql::SOtherConnections);
        fb::ResultSet rows = statement.openCursor();
        // NULL becomes an empty string, and the blanks that pad fixed-length columns are cut off.
        auto text = [&rows](int column) {
            return rows.isNull(column) ? QString() : rows.asString(column).trimmed();
        };
        while (rows.fetchNext())
            result.push_back({text(1), text(2), text(4)});
    }
    transaction.commit();
    return result;
}

QString ActiveConnectionsMessage(const QString &databasePath,
                                 const std::vector<OtherConnection> &connections,
                                 const std::function<QString(const QString &)> &computerName)
{
    // An empty message tells the caller that nobody else is connected.
    if (connections.empty())
        return {};
    QString descriptions;
    // `computerName` may be unset, and the machine is then shown as stored. The three values are
    // filled in by one arg call, so a "%2" inside a user name is not replaced.
    for (const OtherConnection &connection : connections)
        descriptions += msg::SConnectionDescription.arg(
            connection.userName,
            computerName ? computerName(connection.machine) : connection.machine,
            connection.application);
    return msg::SActiveConnections.arg(databasePath, descriptions) +
           (connections.size() == 1 ? msg::SOneUserMustDisconnect : msg::SUsersMustDisconnect);
}

namespace {
/// The file name part of a name written with "\\" or "/" between folders.
QString fileNamePart(const QString &name)
{
    // Section -1 is the piece after the last separator: both "x\y.ini" and "x/y.ini" give y.ini on
    // every platform, and a plain name comes back whole.
    return name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}
} // namespace

// An empty result covers both no stored password and one that cannot be decrypted; only the second
// leaves a warning in the log. Any folder in `iniFileName` is dropped, so `path` alone decides
// where the file is sought.
QString GetCustomPassword(const QString &path, const QString &iniFileName)
{
    const TMemIniFile ini(QDir(path).filePath(fileNamePart(iniFileName)));
    const QString stored = ini.ReadString(QStringLiteral("Custom"), QStringLiteral("Data"), {});
    if (stored.trimmed().isEmpty())
        return {};
    try {
        return Decrypt(stored);
    } catch (const Exception &) {
        qWarning("The custom administrator password cannot be decrypted with this workstation's "
                 "key; it is not used.");
        return {};
    }
}

void SetCustomPassword(const QString &password, const QString &path, const QString &iniFileName)
{
    TIniFile ini(QDir(path).filePath(fileNamePart(iniFileName)));
    // A blank password is stored as an empty string, which GetCustomPassword reads as none, so
    // this is also how it is cleared. Trimming serves the test only; other passwords are encrypted
    // with their outer blanks.
    ini.WriteString(QStringLiteral("Custom"), QStringLiteral("Data"),
                    password.trimmed().isEmpty() ? QString() : Encrypt(password));
}

// The file is looked for in the parent of the program's folder.
QString InstalledCustomPassword()
{
    return GetCustomPassword(QDir(Environment().programDirectory()).filePath(QStringLiteral("..")),
                             CustomPasswordIniName);
}

// Only the last suffix is removed: tool.exe gives tool_data.ini and tool.v2.exe gives
// tool.v2_data.ini, beside the program. Renaming the program therefore changes which file is read.
QString ProgramDataIniFile()
{
    const QFileInfo program(Environment().programFile());
    return QDir(program.absolutePath())
        .filePath(program.completeBaseName() + QStringLiteral("_data.ini"));
}

// Without an entry in the file, 3051 is used. The file is opened anew at each call.
int MonitorPort()
{
    return TMemIniFile(ProgramDataIniFile())
        .ReadInteger(QStringLiteral("Database"), QStringLiteral("MonitorPort"), 3051);
}

// A missing entry gives 0, so callers cannot tell it from a stored 0.
int LocalSiteNumber()
{
    return TMemIniFile(ProgramDataIniFile())
        .ReadInteger(QStringLiteral("Settings"), QStringLiteral("LocalNumber"), 0);
}

} // namespace admin
