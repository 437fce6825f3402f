/*
 * Tests the loading of libraries and modules on demand, with the system's math library as the
 * lazily loaded one and a temporary folder as the place where a module is missing or damaged. The
 * library tests count in `starts` how often a complete table reached the start callback, and
 * `startAnswer` decides whether that callback accepts the library. Both are shared by the tests
 * and reset before each one.
 */
#include "platform/core/SettableEnvironment.h"
#include "platform/modules/LazyLibrary.h"
#include "platform/modules/ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Each resolver below fills only some of these slots; LazyLibrary value-initialises the table, so
// the others stay null and must not be called.
struct MathFunctions
{
    double (*sqrt)(double);
    double (*cos)(double);
    double (*missing)(double);
};

/// What a start of the library was asked, and what it answers.
std::atomic<int> starts{0};
// Needs no lock: the tests set it before they call the library, and countStart only reads it.
QString startAnswer;

QString countStart(const MathFunctions &)
{
    ++starts;
    // Slow enough that the other threads arrive while it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return startAnswer;
}

// The placeholder comes last, so arg() with an empty text gives exactly the fixed beginning that a
// raised message must start with.
const QString FailureMessage = QStringLiteral("The test library could not be loaded: %1");

void resolveSqrt(MathFunctions &f, th::FunctionResolver &resolve)
{
    resolve(f.sqrt, "sqrt");
}

void resolveSqrtAndMissing(MathFunctions &f, th::FunctionResolver &resolve)
{
    resolve(f.sqrt, "sqrt");
    resolve(f.missing, "th_no_such_function");
}

} // namespace

class TestModulesLoading : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each of its data rows, so the counts of one
    // row do not reach the next.
    void init()
    {
        starts = 0;
        startAnswer.clear();
    }
    void tableLoadsOnceForAllThreads();
    void libraryThatCannotBeHadIsSaid_data();
    void libraryThatCannotBeHadIsSaid();
    void moduleThatCannotBeLoadedIsSaid();
};

void TestModulesLoading::tableLoadsOnceForAllThreads()
{
    th::LazyLibrary<MathFunctions> library(
        "libm.so.6",
        [](MathFunctions &f, th::FunctionResolver &resolve) {
            resolve(f.sqrt, "sqrt");
            resolve(f.cos, "cos");
        },
        countStart);
    // Sized before the threads start and never resized, so each thread can write its own element
    // through the captured reference without a lock.
    std::vector<const MathFunctions *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &library.functions(FailureMessage); });
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(starts.load(), 1);
    // functions() returns a reference to the library's own member, so equal addresses show that
    // all threads got the one shared table.
    for (const MathFunctions *functions : seen)
        QCOMPARE(functions, seen.front());
    QCOMPARE(seen.front()->sqrt(16.0), 4.0);
    QCOMPARE(seen.front()->cos(0.0), 1.0);
    // A call after the load finds m_loaded set and returns at once, so the count stays at 1.
    library.functions(FailureMessage);
    QCOMPARE(starts.load(), 1);
}

void TestModulesLoading::libraryThatCannotBeHadIsSaid_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("resolveMissing");
    QTest::addColumn<QString>("startAnswer");
    QTest::addColumn<QString>("reasonHas");
    // Fails in dlopen, before any function is looked up, so the count of starts stays at 0.
    QTest::newRow("no such file") << "libth-no-such-library.so.1" << false << ""
                                  << "libth-no-such-library.so.1";
    QTest::newRow("function missing") << "libm.so.6" << true << ""
                                      << "libm.so.6 lacks th_no_such_function";
    // Here the table is complete and the refusal comes from countStart, so each of the two
    // attempts loads the library and runs it again: 2 starts.
    QTest::newRow("start refused") << "libm.so.6" << false << "no licence"
                                   << "no licence";
}

void TestModulesLoading::libraryThatCannotBeHadIsSaid()
{
    QFETCH(QString, fileName);
    QFETCH(bool, resolveMissing);
    QFETCH(QString, reasonHas);
    QFETCH(QString, startAnswer);
    ::startAnswer = startAnswer;
    // LazyLibrary keeps the bare pointer, not a copy, so these bytes must live as long as
    // `library`; a temporary here would leave it dangling.
    const QByteArray name = fileName.toLocal8Bit();
    th::LazyLibrary<MathFunctions> library(
        name.constData(), resolveMissing ? resolveSqrtAndMissing : resolveSqrt, countStart);
    // Every call says it again: a failure is not kept, the next call tries again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QString message;
        try {
            library.functions(FailureMessage);
        } catch (const Exception &e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(FailureMessage.arg(QString())), qPrintable(message));
        QVERIFY2(message.contains(reasonHas), qPrintable(message));
    }
    // Only a complete table is started.
    QCOMPARE(starts.load(), startAnswer.isEmpty() ? 0 : 2);
}

void TestModulesLoading::moduleThatCannotBeLoadedIsSaid()
{
    QTemporaryDir folder;
    SettableEnvironment environment;
    environment.setProgramFile(folder.filePath(QStringLiteral("tallyhall")));
    const EnvironmentScope scope(environment);
    const QString name = QStringLiteral("th-test-nothing");
    const QString file = folder.filePath(th::ProgramModuleFileName(name));
    QCOMPARE(th::ProgramModuleSearchPath(name, folder.path()).value(0), file);

    QString error;
    QVERIFY(!th::LoadProgramModule(name, &error));
    QVERIFY2(error.contains(QStringLiteral("was not found")) && error.contains(file),
             qPrintable(error));

    // A file that is there but no module is said as the loader finds it.
    QFile damaged(file);
    // Same path and same name as the failed call above: the file now exists, so the search stops
    // at it, and since failures are not remembered the new reason comes through.
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();
    error.clear();
    QVERIFY(!th::LoadProgramModule(name, &error));
    QVERIFY2(error.contains(file) && !error.contains(QStringLiteral("was not found")),
             qPrintable(error));

    const QString message = QStringLiteral("The test module could not be loaded: %1");
    try {
        th::ProgramModule<QObject>(name, message);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(message.arg(QString())) && e.Message().contains(file),
                 qPrintable(e.Message()));
    }
}

QTEST_GUILESS_MAIN(TestModulesLoading)
#include "tst_modules_loading.moc"
