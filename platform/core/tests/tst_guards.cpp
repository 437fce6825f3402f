/*
 * Checks the scope helpers and the TH_CHECK macro by leaving a block normally or through a thrown
 * Exception and then looking at what the destructor did. The observed variables live outside the
 * block, because the effect exists only once the helper is gone. CountingDataSet counts the paired
 * calls and can make the cleanup itself throw, which separates a failure during unwinding from one
 * on a normal exit. The slots share no state, so each can run alone.
 */
#include "platform/core/Check.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

#include <QObject>
#include <QPointer>
#include <QTest>

namespace {

/// Counts its DisableControls/EnableControls calls; EnableControls throws on request.
struct CountingDataSet
{
    int disabled = 0;
    int enabled = 0;
    bool failOnEnable = false;
    void DisableControls() { ++disabled; }
    void EnableControls()
    {
        // Counted before the throw, so a failing call still shows up in enabled.
        ++enabled;
        if (failOnEnable)
            throw Exception(QStringLiteral("enable failed"));
    }
};

} // namespace

class TestGuards : public QObject
{
    Q_OBJECT

private slots:
    void scopeGuardRunsOnEveryExit_data();
    void scopeGuardRunsOnEveryExit();
    void failingCleanupDoesNotHideTheFirstError();
    void failingCleanupOnNormalExitPropagates();
    void disableControlsScopePairsItsCalls();
    void valueRollbackRestoresAfterAnError();
    void pendingObjectDeletesUnlessReleased();
    void checkLogsAndGoesOnInRelease();
};

void TestGuards::scopeGuardRunsOnEveryExit_data()
{
    QTest::addColumn<bool>("throwInBody");
    QTest::addColumn<bool>("dismiss");
    QTest::addColumn<int>("expectedRuns");
    QTest::newRow("normal exit") << false << false << 1;
    QTest::newRow("exception") << true << false << 1;
    QTest::newRow("dismissed") << false << true << 0;
    QTest::newRow("dismissed, then exception") << true << true << 0;
}

void TestGuards::scopeGuardRunsOnEveryExit()
{
    QFETCH(bool, throwInBody);
    QFETCH(bool, dismiss);
    QFETCH(int, expectedRuns);
    int runs = 0;
    try {
        // The guard must die inside the try block: runs is captured by reference and compared only
        // after the handler.
        th::ScopeGuard guard([&] { ++runs; });
        if (dismiss)
            guard.dismiss();
        if (throwInBody)
            throw Exception(QStringLiteral("body"));
    } catch (const Exception &) {
        // Fails a row that asked for no throw but ended up here.
        QVERIFY(throwInBody);
    }
    QCOMPARE(runs, expectedRuns);
}

void TestGuards::failingCleanupDoesNotHideTheFirstError()
{
    CountingDataSet dataSet;
    dataSet.failOnEnable = true;
    QString caught;
    // Must be announced before the warning is emitted. The test also fails if the message never
    // comes, so this proves that the swallowed cleanup error is logged.
    QTest::ignoreMessage(QtWarningMsg,
                         "Cleanup failed while an earlier error propagated: enable failed");
    try {
        th::DisableControlsScope controls(&dataSet);
        throw Exception(QStringLiteral("first"));
    } catch (const Exception &e) {
        caught = e.Message();
    }
    // A destructor that let its own exception out during unwinding would end the program through
    // std::terminate.
    QCOMPARE(caught, QStringLiteral("first"));
    QCOMPARE(dataSet.enabled, 1);
}

void TestGuards::failingCleanupOnNormalExitPropagates()
{
    // The cleanup's own failure is the only error there is: it must reach the caller.
    CountingDataSet dataSet;
    dataSet.failOnEnable = true;
    // The scope ends at the inner brace, within the macro's try. An exception can leave a
    // destructor only if that is declared noexcept(false).
    QVERIFY_THROWS_EXCEPTION(Exception, { th::DisableControlsScope controls(&dataSet); });
    QVERIFY_THROWS_EXCEPTION(
        Exception, { th::ScopeGuard guard([] { throw Exception(QStringLiteral("cleanup")); }); });
}

void TestGuards::disableControlsScopePairsItsCalls()
{
    CountingDataSet dataSet;
    {
        th::DisableControlsScope outer(&dataSet);
        th::DisableControlsScope inner(&dataSet);
        QCOMPARE(dataSet.disabled, 2);
        // Two scopes give two disables. After enableNow() the count is 1, and the inner destructor
        // must not enable again: the outer one brings it to 2, not 3.
        inner.enableNow();
        QCOMPARE(dataSet.enabled, 1);
    }
    QCOMPARE(dataSet.enabled, 2);
    // A null data set must be accepted both on entry and on exit.
    th::DisableControlsScope none(static_cast<CountingDataSet *>(nullptr));
}

void TestGuards::valueRollbackRestoresAfterAnError()
{
    bool busy = false;
    try {
        const th::ValueRollback<bool> rollback(busy, true);
        QVERIFY(busy);
        throw Exception(QStringLiteral("body"));
    } catch (const Exception &) {
    }
    QVERIFY(!busy);
}

void TestGuards::pendingObjectDeletesUnlessReleased()
{
    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<QObject> dropped;
    try {
        th::PendingObject<QObject> pending(new QObject);
        dropped = pending.get();
        throw Exception(QStringLiteral("set-up failed"));
    } catch (const Exception &) {
    }
    QVERIFY(dropped.isNull());

    // Deleted by its own set-up: the scope must not delete it a second time.
    {
        th::PendingObject<QObject> pending(new QObject);
        delete pending.get();
    }

    std::unique_ptr<QObject> kept;
    {
        th::PendingObject<QObject> pending(new QObject);
        // From here kept owns the object; a second delete by pending would corrupt the heap.
        kept.reset(pending.release());
    }
    QVERIFY(kept);
}

void TestGuards::checkLogsAndGoesOnInRelease()
{
#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
    QSKIP("A debug build stops on a failed check");
#else
    const int *missing = nullptr;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             R"(^Check failed: "missing" in .*tst_guards\.cpp:\d+$)")));
    // The macro yields the condition's value, so a caller can branch on a failed check.
    QVERIFY(!TH_CHECK(missing));
    QVERIFY(TH_CHECK(!missing));
#endif
}

QTEST_GUILESS_MAIN(TestGuards)
#include "tst_guards.moc"
