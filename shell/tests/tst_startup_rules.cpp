// Start-up rules without widgets: the title and caption after the login, the admin-folder
// decision, the development-workstation variable and the version-check refresh.

#include "shell/core/StartupRules.h"

#include "platform/core/SettableEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace startup_texts;

// Checks the start-up decisions that need no window by passing plain values in and comparing the
// results. The title, admin-folder and version-check tests are driven by tables, where each row is
// one case and the test function turns its columns into arguments. The version-check test works on
// real files in a temporary folder, with file times set by hand so that their order is certain.
// The environment test swaps in a settable environment for the length of its scope. Nothing is
// shared between the tests.
class TestStartupRules : public QObject
{
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void windowsDialogsSwitch();
    void adminFolder_data();
    void adminFolder();
    void envVarExistsForEmptyValue();
    void versionCheckRefresh_data();
    void versionCheckRefresh();
};

void TestStartupRules::title_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QStringList>("arguments");
    // Title and caption are separate columns because the test and practice cases change only the
    // caption; the application title keeps showing the user and role.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("warning");

    const QString plain = QStringLiteral("Tallyhall Krq - User: BOB/CLERK");
    const QString admin = QStringLiteral("Tallyhall Krq - User: BOB/ADM *** ADMIN ROLE ***");
    // The first argument is the program itself, so the rows below put the user's first argument at
    // index 1.
    const QStringList none{QStringLiteral("/opt/th/tallyhall")};
    QTest::newRow("no arguments") << "CLERK" << false << "YvqKrq" << none << plain << plain
                                  << false;
    QTest::newRow("debug argument")
        << "CLERK" << false << "YvqKrq" << QStringList{none.first(), QStringLiteral("Debug")}
        << plain << plain << false;
    QTest::newRow("administrator role")
        << "ADM" << true << "YvqKrq" << none << admin << admin << false;
    // The prefix of the first alias decides this case. The next row differs only in the case of
    // that prefix and gets the plain caption without a warning.
    QTest::newRow("test alias") << "CLERK" << false << "TEST_Local" << none << plain << STestCaption
                                << true;
    QTest::newRow("test alias is case-sensitive")
        << "CLERK" << false << "test_Local" << none << plain << plain << false;
    QTest::newRow("practice first")
        << "CLERK" << false << "YvqKrq" << QStringList{none.first(), SPracticeArgument} << plain
        << SPracticeCaption << true;
    QTest::newRow("practice lower case")
        << "CLERK" << false << "YvqKrq" << QStringList{none.first(), QStringLiteral("practice")}
        << plain << plain << false;
    // The practice word counts only directly after the program name. Here Debug comes first, so it
    // is ignored.
    QTest::newRow("practice second")
        << "CLERK" << false << "YvqKrq"
        << QStringList{none.first(), QStringLiteral("Debug"), SPracticeArgument} << plain << plain
        << false;
    // Both conditions hold, and the practice caption is the one shown. The title still carries the
    // administrator mark, since it does not depend on either of them.
    QTest::newRow("practice wins over test")
        << "ADM" << true << "TEST_Local" << QStringList{none.first(), SPracticeArgument} << admin
        << SPracticeCaption << true;
    // An empty alias is treated as an ordinary database, not as a test one.
    QTest::newRow("no session database")
        << "CLERK" << false << "" << none << plain << plain << false;
}

void TestStartupRules::title()
{
    QFETCH(QString, role);
    QFETCH(bool, admin);
    QFETCH(QString, alias);
    QFETCH(QStringList, arguments);
    TitleInputs inputs;
    // The user name is the same in each row, so the expected texts in the table can spell out BOB.
    inputs.userName = QStringLiteral("BOB");
    inputs.role = role;
    inputs.adminRole = admin;
    inputs.firstAliasName = alias;
    inputs.arguments = arguments;
    const TitleResult result = ComputeTitle(inputs);
    QTEST(result.applicationTitle, "title");
    QTEST(result.caption, "caption");
    QTEST(result.warningColour, "warning");
}

void TestStartupRules::windowsDialogsSwitch()
{
    // The switch needs exactly one leading dash or slash, and its case does not matter. The bare
    // word and a double dash are both refused below.
    QVERIFY(HasWindowsDialogsSwitch({QStringLiteral("p"), QStringLiteral("-windowsdialogs")}));
    QVERIFY(HasWindowsDialogsSwitch({QStringLiteral("p"), QStringLiteral("/WindowsDialogs")}));
    QVERIFY(!HasWindowsDialogsSwitch({QStringLiteral("p"), QStringLiteral("WindowsDialogs")}));
    QVERIFY(!HasWindowsDialogsSwitch({QStringLiteral("p"), QStringLiteral("--WindowsDialogs")}));
}

void TestStartupRules::adminFolder_data()
{
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<bool>("development");
    QTest::addColumn<bool>("refused");
    QTest::newRow("ordinary folder") << "/opt/tallyhall/tallyhall" << false << false;
    QTest::newRow("admin folder") << "/srv/Admin/tallyhall" << false << true;
    // The same path as the row above; the development flag alone lifts the refusal.
    QTest::newRow("admin folder, development workstation")
        << "/srv/Admin/tallyhall" << true << false;
    // Only the folder that directly holds the program is looked at. Here that is bin, so the admin
    // folder above it does not count.
    QTest::newRow("admin deeper up") << "/srv/admin/bin/tallyhall" << false << false;
}

void TestStartupRules::adminFolder()
{
    QFETCH(QString, programFile);
    QFETCH(bool, development);
    QTEST(StartedFromAdminFolder(programFile, development), "refused");
}

void TestStartupRules::envVarExistsForEmptyValue()
{
    SettableEnvironment environment;
    EnvironmentScope scope(environment);
    QVERIFY(!EnvVarExists(DevelopmentWorkstationVariable));
    // The variable is set to an empty string, which must still count as present: the rule asks
    // whether it exists, not what it holds.
    environment.setVariable(DevelopmentWorkstationVariable, QString());
    QVERIFY(EnvVarExists(DevelopmentWorkstationVariable));
}

void TestStartupRules::versionCheckRefresh_data()
{
    // Ages in seconds before now; -1: the file is absent.
    QTest::addColumn<int>("newAge");
    QTest::addColumn<int>("currentAge");
    QTest::addColumn<bool>("withOld");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("currentText");
    // A missing current program is treated as out of date, so the new one is copied.
    QTest::newRow("new only") << 100 << -1 << false << true << "new";
    QTest::newRow("neither") << -1 << -1 << false << false << "";
    // The old program is removed even when there is nothing new to copy.
    QTest::newRow("only old") << -1 << -1 << true << false << "";
    // The current file is 500 seconds old and the new one 100, so the new one is later and
    // replaces it. The next row swaps the ages and the current file stays.
    QTest::newRow("new is newer") << 100 << 500 << true << true << "new";
    QTest::newRow("new is older") << 500 << 100 << false << false << "current";
    QTest::newRow("no new, current stays") << -1 << 100 << false << false << "current";
}

void TestStartupRules::versionCheckRefresh()
{
    QFETCH(int, newAge);
    QFETCH(int, currentAge);
    QFETCH(bool, withOld);
    QTemporaryDir dir;
    // The time is read once, so the files of a row differ by exactly the ages in the table.
    const QDateTime now = QDateTime::currentDateTime();
    const auto make = [&](const QString &name, const QByteArray &text, int age) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Written out first, or closing the file would stamp it again.
        QVERIFY(f.flush());
        // The age is subtracted, so a larger number means an older file: 500 gives a time 400
        // seconds before that of 100.
        QVERIFY(f.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    };
    // A negative age skips the file altogether, which is how a row says that it is absent.
    if (newAge >= 0)
        make(SVerCheckNew, "new", newAge);
    if (currentAge >= 0)
        make(SVerCheck, "current", currentAge);
    if (withOld)
        make(SVerCheckOld, "old", 1000);

    const VersionCheckRefresh done = RefreshVersionCheckProgram(dir.path());
    QTEST(done.copied, "copied");
    QFile current(dir.filePath(SVerCheck));
    QFETCH(QString, currentText);
    // An empty text in the table means that no current program may exist afterwards, not that it
    // is an empty file.
    if (currentText.isEmpty()) {
        QVERIFY(!current.exists());
    } else {
        QVERIFY(current.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(current.readAll()), currentText);
    }
    // The old program goes whenever it was there, whether or not anything was copied.
    QCOMPARE(done.oldDeleted, withOld);
    QVERIFY(!QFile::exists(dir.filePath(SVerCheckOld)));
    // The new program stays where it was.
    QCOMPARE(QFile::exists(dir.filePath(SVerCheckNew)), newAge >= 0);
}

QTEST_GUILESS_MAIN(TestStartupRules)
#include "tst_startup_rules.moc"
