// Debug mode and the debug log: how the mode is decided, when lines are written, and the moves
// of the log file.

#include "shell/core/DebugMode.h"

#include "framework/core/zbvFileLogger.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace debugmode_messages;

namespace {

// Exercises the debug switches and the logger, then judges them by the log file on disk, which
// linesOf reads back without its empty lines. Before each test, init makes a fresh temporary
// folder the program's folder and supplies BOB as the debug user; cleanup frees the logger and
// puts the globals back. Two switches are checked apart, GlobalZBVDebug and the logger's own
// GlobalDebug, because they can differ. A file that cannot be opened reads as an empty list, so
// tests that expect silence ask whether the file exists instead.
QStringList linesOf(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

} // namespace

class TestStartupDebug : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decide_data();
    void decide();
    void creationReadsDebugParameter();
    void optionWithOverrideWritesNothing();
    void overrideFlagWritesWithDebugOff();
    void sameFileNameTwiceLogsNothing();
    void changingFileLogsIntoOldFile();
    void setZBVDebugLeavesLoggerSwitch();
    void debugDirFallsBackToProgramFolder();
    void firstShowMoveLogsTwoLines();
    void noLoggerIsHarmless();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    ScriptedPromptService m_prompts;
    QString logFile() const { return m_dir->filePath(ZBVDebugLogFileName); }
};

void TestStartupDebug::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_environment = std::make_unique<SettableEnvironment>();
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("tallyhall")));
    // The scope is built on the environment, so the environment has to exist first; cleanup resets
    // the two in the reverse order.
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    SetPromptService(&m_prompts);
    // LogDebugMessage takes no user name, so its lines carry this one. PublicLogDebugMessage is
    // given its own.
    SetDebugUserNameProvider([] { return QStringLiteral("BOB"); });
}

void TestStartupDebug::cleanup()
{
    FreeDebugLogger();
    // The flag does not depend on a logger: noLoggerIsHarmless leaves it true without ever making
    // one. It is cleared by hand so the next test starts with debug off.
    GlobalZBVDebug = false;
    SetDebugUserNameProvider({});
    SetPromptService(nullptr);
    // No test here may raise a prompt. A failed QCOMPARE returns from cleanup at once, so the
    // globals are put back before it.
    QCOMPARE(m_prompts.prompts().size(), 0);
    m_scope.reset();
    m_environment.reset();
    m_dir.reset();
}

void TestStartupDebug::decide_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("debug");
    const QString program = QStringLiteral("tallyhall");
    QTest::newRow("nothing") << QStringList{program} << false << false;
    QTest::newRow("Debug") << QStringList{program, "Debug"} << false << true;
    QTest::newRow("lower case") << QStringList{program, "debug"} << false << true;
    // Only the bare word counts as the parameter; a dash in front makes it an unknown argument.
    QTest::newRow("leading dash") << QStringList{program, "-debug"} << false << false;
    QTest::newRow("option") << QStringList{program} << true << true;
    // The override beats the saved option, and the next row shows it beating the Debug parameter
    // too, in any mix of case.
    QTest::newRow("option overridden") << QStringList{program, "override_debug"} << true << false;
    QTest::newRow("both overridden")
        << QStringList{program, "Debug", "Override_Debug"} << false << false;
}

void TestStartupDebug::decide()
{
    QFETCH(QStringList, params);
    QFETCH(bool, option);
    QTEST(DecideDebugMode(params, option), "debug");
}

void TestStartupDebug::creationReadsDebugParameter()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall"), QStringLiteral("DEBUG")});
    QVERIFY(GlobalZBVDebug);
    QVERIFY(DebugLogger->GlobalDebug);
    // Both sides go through QDir so that two spellings of the same path compare equal.
    QCOMPARE(QDir(GetZBVDebugFileName()).absolutePath(), QDir(logFile()).absolutePath());

    // Creating the logger again without the parameter turns both switches off, so an earlier debug
    // run does not carry over.
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall")});
    QVERIFY(!GlobalZBVDebug);
    QVERIFY(!DebugLogger->GlobalDebug);
}

void TestStartupDebug::optionWithOverrideWritesNothing()
{
    const QStringList params{QStringLiteral("tallyhall"), OverrideDebugParam};
    CreateDebugLogger(m_dir->path(), params);
    // The result is true although the mode decided is off. It is false in noLoggerIsHarmless,
    // where debug is asked for without a logger, so it must not be read as the mode.
    QVERIFY(ApplyDebugMode(DecideDebugMode(params, true)));
    QVERIFY(!GetZBVDebug());
    LogDebugMessage(QStringLiteral("first"));
    PublicLogDebugMessage(QStringLiteral("second"), QStringLiteral("CAROL"));
    // Even the move, which logs two lines when debug is on, must stay silent here.
    MoveDebugLogToDebugDir(m_dir->path(), QStringLiteral("BOB"));
    QVERIFY(!QFile::exists(logFile()));
}

void TestStartupDebug::overrideFlagWritesWithDebugOff()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall")});
    // The last argument forces a line out while debug is off. Of the three messages sent only the
    // two forced ones reach the file, so the count below is 2.
    LogDebugMessage(QStringLiteral("forced line"), true);
    PublicLogDebugMessage(QStringLiteral("for carol"), QStringLiteral("CAROL"), true);
    LogDebugMessage(QStringLiteral("quiet line"));
    const QStringList lines = linesOf(logFile());
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).contains(QStringLiteral(" User name: BOB")));
    QVERIFY(lines.at(0).endsWith(QStringLiteral("forced line")));
    QVERIFY(lines.at(1).contains(QStringLiteral(" User name: CAROL")));
}

void TestStartupDebug::sameFileNameTwiceLogsNothing()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall"), DebugParam});
    // Debug is on, so a real change of name would log a line and create the file. Setting the
    // current name again must do neither.
    SetZBVDebugFileName(GetZBVDebugFileName());
    QVERIFY(!QFile::exists(logFile()));
}

void TestStartupDebug::changingFileLogsIntoOldFile()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall"), DebugParam});
    const QString other = m_dir->filePath(QStringLiteral("other.txt"));
    // The notice of the change goes into the file being left, so a reader of the old log learns
    // where it continues. The new file is not created until something is logged to it.
    SetZBVDebugFileName(other);
    const QStringList old = linesOf(logFile());
    QCOMPARE(old.size(), 1);
    QVERIFY(old.first().endsWith(SChangingDebugFile + other));
    QCOMPARE(GetZBVDebugFileName(), other);
    // The name is already current, so the old log stays at one line.
    SetZBVDebugFileName(other);
    QCOMPARE(linesOf(logFile()).size(), 1);
    QVERIFY(!QFile::exists(other));
}

void TestStartupDebug::setZBVDebugLeavesLoggerSwitch()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall")});
    // This sets the global flag alone. ApplyDebugMode below brings the logger's own switch into
    // line with it.
    SetZBVDebug(true);
    QVERIFY(GetZBVDebug());
    QVERIFY(!DebugLogger->GlobalDebug);
    QVERIFY(ApplyDebugMode(true));
    QVERIFY(DebugLogger->GlobalDebug);
}

void TestStartupDebug::debugDirFallsBackToProgramFolder()
{
    const QString program = m_dir->path();
    // The result ends in a slash in each case, because callers append the bare file name to it, as
    // firstShowMoveLogsTwoLines does.
    QCOMPARE(DebugDirFor(m_dir->filePath(QStringLiteral("missing")), program), program + '/');
    QCOMPARE(DebugDirFor(QString(), program), program + '/');
    // The same folder name is accepted only once the folder exists; before that the program folder
    // would be the answer.
    QDir(program).mkdir(QStringLiteral("reports"));
    QCOMPARE(DebugDirFor(m_dir->filePath(QStringLiteral("reports")), program),
             m_dir->filePath(QStringLiteral("reports")) + '/');
}

void TestStartupDebug::firstShowMoveLogsTwoLines()
{
    CreateDebugLogger(m_dir->path(), {QStringLiteral("tallyhall"), DebugParam});
    QDir(m_dir->path()).mkdir(QStringLiteral("reports"));
    const QString debugDir = DebugDirFor(m_dir->filePath(QStringLiteral("reports")), m_dir->path());
    MoveDebugLogToDebugDir(debugDir, QStringLiteral("BOB"));
    const QString moved = debugDir + ZBVDebugLogFileName;
    QCOMPARE(GetZBVDebugFileName(), moved);
    // Both lines are in the new file. The first names the file and has no user, the second marks a
    // new instance and carries the user passed to the move.
    const QStringList lines = linesOf(moved);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(SDebugFile + moved));
    QVERIFY(lines.at(0).contains(QStringLiteral(" User name: Not specified")));
    QVERIFY(lines.at(1).contains(QStringLiteral(" User name: BOB")));
    QVERIFY(lines.at(1).endsWith(SNewInstance));
}

void TestStartupDebug::noLoggerIsHarmless()
{
    // Without a logger the call reports false but still sets the global flag, as the next line
    // checks.
    QVERIFY(!ApplyDebugMode(true));
    QVERIFY(GlobalZBVDebug);
    // Even a forced line is dropped when there is no logger to write it, and the file name set
    // next is not remembered.
    LogDebugMessage(QStringLiteral("nowhere"), true);
    SetZBVDebugFileName(logFile());
    QCOMPARE(GetZBVDebugFileName(), QString());
    QVERIFY(!QFile::exists(logFile()));
}

// The guiless main creates no widget application, so tests added here must not make forms.
QTEST_GUILESS_MAIN(TestStartupDebug)
#include "tst_startup_debug.moc"
