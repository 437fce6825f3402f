// The Firebird manager's rules: gfix switches per engine version, connection strings, backup
// names and where backups and their logs go, and the refusal message for other connections.

#include "admin/core/FBManagerTools.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Checks the Firebird manager's rules by value: commands, versions, names, options and times go
// in, and the switches, paths and texts that come out are compared literally. Where a rule has
// several cases, Qt Test runs the _data slot first to build rows, and the slot of the same name
// fetches them by column name. The rule that places backups asks about options and folders through
// callbacks, so invented paths are enough for it. The password check is the one that writes to
// disk, in a temporary folder, and it swaps the process-wide message handler while it saves and
// reads.
class AdminFBManagerRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void gfixSwitches_data();
    void gfixSwitches();
    void databaseNames_data();
    void databaseNames();
    void backupStem();
    void backupFiles_data();
    void backupFiles();
    void connectionsMessage();
    void customPasswordKeptEncrypted();
};

void AdminFBManagerRulesTest::gfixSwitches_data()
{
    // The command travels as a plain int, so the enum needs no meta-type registration;
    // gfixSwitches() casts it back before the call.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("switches");
    using C = admin::GfixCommand;
    // The shutdown rows differ by version: 150 gets a bare -shut, while 259 and 307 get the mode
    // word multi between -shut and -tran.
    QTest::newRow("shut down on 1.5")
        << int(C::ShutDown) << 150 << QStringList{"-shut", "-tran", "5"};
    QTest::newRow("shut down on 2.5.9")
        << int(C::ShutDown) << 259 << QStringList{"-shut", "multi", "-tran", "5"};
    QTest::newRow("shut down on 3.0.7")
        << int(C::ShutDown) << 307 << QStringList{"-shut", "multi", "-tran", "5"};
    // These two rows hold the boundary from both sides: at 150 -online stands alone, at 160 normal
    // must follow it.
    QTest::newRow("restart on 1.5") << int(C::Restart) << 150 << QStringList{"-online"};
    QTest::newRow("restart on 1.6") << int(C::Restart) << 160 << QStringList{"-online", "normal"};
    QTest::newRow("sweep interval") << int(C::SweepInterval) << 307 << QStringList{"-h", "20000"};
    QTest::newRow("validate") << int(C::Validate) << 307 << QStringList{"-validate"};
    QTest::newRow("forced writes off")
        << int(C::WritesOff) << 307 << QStringList{"-write", "async"};
}

void AdminFBManagerRulesTest::gfixSwitches()
{
    QFETCH(int, command);
    QFETCH(int, version);
    QFETCH(QStringList, switches);
    // The same interval text is passed for each row, so the other rows also show that it stays out
    // of their switches. Its leading space has to be trimmed: " 20000" must come out as the
    // separate argument "20000" after -h.
    QCOMPARE(admin::GfixSwitches(admin::GfixCommand(command), version, QStringLiteral(" 20000")),
             switches);
}

void AdminFBManagerRulesTest::databaseNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("serviceManager");
    // Without a server the service manager name must be wholly empty, not ":service_mgr" with a
    // blank host.
    QTest::newRow("local file") << "/data/UNION.FDB"
                                << ""
                                << "/data/UNION.FDB"
                                << "";
    QTest::newRow("server") << "dbhost:/data/UNION.FDB"
                            << "dbhost"
                            << "/data/UNION.FDB"
                            << "dbhost:service_mgr";
    // The port belongs to the server part. The split falls at the colon after 3051, and the
    // service manager name repeats host and port unchanged.
    QTest::newRow("server and port") << "127.0.0.1/3051:/srv/u.fdb"
                                     << "127.0.0.1/3051"
                                     << "/srv/u.fdb"
                                     << "127.0.0.1/3051:service_mgr";
    // A colon does not by itself mean a server. The text before it here is "/data/a", which starts
    // with a slash, so the whole name has to stay a local path.
    QTest::newRow("colon inside a local path") << "/data/a:b.fdb"
                                               << ""
                                               << "/data/a:b.fdb"
                                               << "";
}

void AdminFBManagerRulesTest::databaseNames()
{
    QFETCH(QString, name);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, serviceManager);
    const admin::DatabaseLocation location = admin::SplitDatabaseName(name);
    QCOMPARE(location.server, server);
    QCOMPARE(location.path, path);
    QCOMPARE(admin::HostServiceManager(name), serviceManager);
}

void AdminFBManagerRulesTest::backupStem()
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The stamp is month, day and two-digit year, then hour, minute and second, each padded to two
    // digits: 5 March 2024 at 14:07:09 gives 030524 and 140709. The server, the folders and the
    // extension are dropped from the name.
    QCOMPARE(admin::BackupStem(QStringLiteral("srv:/db/UNION.FDB"), at),
             QStringLiteral("UNION_030524140709"));
    // The name is cut at its first dot, so "union.2024.fdb" gives "union" and not "union.2024";
    // its lower case is kept.
    QCOMPARE(admin::BackupStem(QStringLiteral("/db/union.2024.fdb"), at),
             QStringLiteral("union_030524140709"));
}

void AdminFBManagerRulesTest::backupFiles_data()
{
    // Folders that the fake directoryExists() reports as present. The lookup is an exact string
    // match, so the trailing slashes are part of the rule: asking for "/th/Logs" would not find
    // "/th/Logs/".
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("mainDir");
    QTest::addColumn<QString>("customDir");
    QTest::addColumn<bool>("monthEnd");
    QTest::addColumn<QString>("backupFile");
    QTest::addColumn<QString>("logFile");
    const QString stem = QStringLiteral("UNION_030524140709");
    QTest::newRow("log under the main folder") << QStringList{"/th/Logs/"} << "/th"
                                               << "/custom" << false << "/backups/" + stem + ".fbk"
                                               << "/th/Logs/" + stem + ".txt";
    QTest::newRow("no main folder: beside the backup")
        << QStringList{"/backups/"} << ""
        << "/custom" << false << "/backups/" + stem + ".fbk"
        << "/backups/" + stem + ".txt";
    // The backup path still points to /backups though that folder is not found from here; the log
    // alone moves to the custom folder.
    QTest::newRow("backup folder missing here: custom reports")
        << QStringList{"/custom/"} << ""
        << "/custom" << false << "/backups/" + stem + ".fbk"
        << "/custom/" + stem + ".txt";
    // None of the folders exists, so the last choice is returned without having been found. The
    // main folder has a trailing slash here and none in other rows, and both spellings must give a
    // single separator.
    QTest::newRow("custom folder missing too") << QStringList{} << "/th/"
                                               << "/custom" << false << "/backups/" + stem + ".fbk"
                                               << "/th/Reports/Custom/" + stem + ".txt";
    // The share is listed as existing and is still passed over, so a custom folder that starts
    // with two slashes must not receive the log.
    QTest::newRow("custom folder on a share")
        << QStringList{"//share/custom/"} << "/th"
        << "//share/custom" << false << "/backups/" + stem + ".fbk"
        << "/th/Reports/Custom/" + stem + ".txt";
    // At month end the log lies beside the backup in Monthly although /th/Logs/ exists, which
    // would have won in the first row.
    QTest::newRow("month end: the monthly folder")
        << QStringList{"/backups/Monthly/", "/th/Logs/"} << "/th"
        << "" << true << "/backups/Monthly/" + stem + ".fbk"
        << "/backups/Monthly/" + stem + ".txt";
}

void AdminFBManagerRulesTest::backupFiles()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, mainDir);
    QFETCH(QString, customDir);
    QFETCH(bool, monthEnd);
    QFETCH(QString, backupFile);
    QFETCH(QString, logFile);
    const QMap<QString, QString> options{{"BackupFolderServerName", "/backups"},
                                         {"TallyhallMainDir", mainDir},
                                         {"CustomReportDirectory", customDir}};
    admin::BackupSettings settings;
    // The map holds all three names even when their values are blank, so an empty mainDir tests a
    // blank option, not an absent one. The callbacks capture locals by reference, so the map and
    // the folder set must outlive the call to BackupFilesFor().
    settings.optionExists = [&](const QString &name) { return options.contains(name); };
    settings.option = [&](const QString &name) { return options.value(name); };
    const QSet<QString> folders(existing.begin(), existing.end());
    settings.directoryExists = [&](const QString &folder) { return folders.contains(folder); };
    const admin::BackupFiles files =
        admin::BackupFilesFor(QStringLiteral("/db/UNION.FDB"),
                              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), monthEnd, settings);
    QCOMPARE(files.backupFile, backupFile);
    QCOMPARE(files.logFile, logFile);
}

void AdminFBManagerRulesTest::connectionsMessage()
{
    // Plays the part of the address lookup: one address has a computer name, and other texts come
    // back as they are.
    const auto name = [](const QString &address) {
        return address == QLatin1String("10.1.1.5") ? QStringLiteral("FRONTDESK") : address;
    };
    QCOMPARE(admin::ActiveConnectionsMessage(QStringLiteral("/db/u.fdb"), {}, name), QString());
    const QString one = admin::ActiveConnectionsMessage(QStringLiteral("/db/u.fdb"),
                                                        {{"MARY", "10.1.1.5", "tallyhall"}}, name);
    QCOMPARE(one, QStringLiteral("The following active connections have been detected in the "
                                 "/db/u.fdb database:\r\n\r\n    User Name\t: MARY\r\n    "
                                 "Computer\t: FRONTDESK\r\n    Application\t: tallyhall\r\n\r\n"
                                 "This user must disconnect before you can perform this "
                                 "operation"));
    // Two connections switch the closing sentence to the plural. The percent sign shows that a
    // user name is inserted as plain text and not read as part of a format, and the second entry
    // has no address at all.
    const QString two = admin::ActiveConnectionsMessage(
        QStringLiteral("/db/u.fdb"), {{"MARY", "10.1.1.5", "a"}, {"100% SURE", "", "b"}}, name);
    QVERIFY(two.endsWith(fbmanager_messages::SUsersMustDisconnect));
    QVERIFY(two.contains(QStringLiteral("User Name\t: 100% SURE")));
}

namespace {
// qInstallMessageHandler() takes a plain function pointer, so its lambda cannot capture a local
// list; the lines are kept in this static instead.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}
} // namespace

void AdminFBManagerRulesTest::customPasswordKeptEncrypted()
{
    QTemporaryDir site;
    // The program sits one level below the site folder where the password is saved.
    // InstalledCustomPassword() is given no folder, so it has to find the file from the program's
    // place.
    QVERIFY(QDir(site.path()).mkpath(QStringLiteral("program")));
    SettableEnvironment environment;
    environment.setProgramFile(site.filePath(QStringLiteral("program/tallyhall")));
    EnvironmentScope scope(environment);
    const QString password = QStringLiteral("Sitew1de-Secret");
    loggedLines().clear();
    // The handler is in force for both the save and the read, so a password logged by either would
    // be caught below.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { loggedLines() << text; });
    // The file name's folders do not matter: the file lies in the folder given.
    admin::SetCustomPassword(password, site.path(), QStringLiteral("..\\TallyhallUtils_.ini"));
    const QString read = admin::InstalledCustomPassword();
    // Put back before the first comparison, because a failing QCOMPARE returns at once and would
    // leave the handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(read, password);
    // Opened under the standard name in the site folder, so this works only if the save dropped
    // the "..\" part it was given.
    QFile file(site.filePath(admin::CustomPasswordIniName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(stored.contains("[Custom]"));
    // The section header is readable, but the password's own bytes must not appear in the file.
    QVERIFY(!stored.contains(password.toUtf8()));
    for (const QString &line : loggedLines())
        QVERIFY2(!line.contains(password), qPrintable(line));
    // A blank password is stored blank and reads as none.
    admin::SetCustomPassword(QString(), site.path(), admin::CustomPasswordIniName);
    QCOMPARE(admin::GetCustomPassword(site.path(), admin::CustomPasswordIniName), QString());
}

QTEST_GUILESS_MAIN(AdminFBManagerRulesTest)
#include "tst_admin_fbmanager_rules.moc"
