// The open-transaction check on a real connection: the dock colour while a transaction is open
// and after, and the "Commit any Unsaved Data" command committing it.

#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/AppHooks.h"

#include <QtTest>

// Calls the timer event and the commit command of TAppHooks directly instead of waiting for a
// timer, and sees the outcome through the host's colour callback and a scripted prompt service
// that answers the messages.
class TestHooksTransaction : public QObject
{
    Q_OBJECT

private slots:
    void colourAndCommit();

private:
    testsupport::TestDatabase m_db;
};

void TestHooksTransaction::colourAndCommit()
{
    facadetest::Connected connected(m_db);
    ScriptedPromptService prompts;
    SetPromptService(&prompts);

    QColor dock;
    TAppHooksHost host;
    host.Database = connected.database.get();
    host.SetTopDockColor = [&](const QColor &c) { dock = c; };
    TAppHooks hooks(host);

    hooks.TransactionCheckTimerEvent();
    QCOMPARE(dock, TAppHooks::NoTransactionColor);

    connected.database->StartTransaction();
    hooks.TransactionCheckTimerEvent();
    QCOMPARE(dock, TAppHooks::InTransactionColor);

    // The answer must be queued before the command runs, because the message is shown while it is
    // working.
    prompts.expectMessage(mrOk, TAppHooks::SCommitted);
    hooks.CommitAnyUnsavedData();
    QVERIFY(!connected.database->InTransaction());
    hooks.TransactionCheckTimerEvent();
    QCOMPARE(dock, TAppHooks::NoTransactionColor);

    prompts.expectMessage(mrOk, TAppHooks::SNothingToCommit);
    hooks.CommitAnyUnsavedData();
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.pendingCount(), 0);
    // The prompt service is a local object, so the global pointer has to be cleared before the
    // function ends.
    SetPromptService(nullptr);
}

QTEST_MAIN(TestHooksTransaction)
#include "tst_hooks_transaction.moc"
