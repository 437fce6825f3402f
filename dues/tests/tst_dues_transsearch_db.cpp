// The transaction search dialog on a real embedded database, driven as a user drives it: a
// number beats a name, a number found only in another batch asks Yes/No/Cancel, name matches in
// the chosen batch against all batches (names with quotes included), and "Stay Open" calling
// the caller back on every GoTo.

#include "dues/tests/TxSearchTestSupport.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/engine/SearchTrans.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QTest>

using namespace dues;
using namespace dues::transsearch_messages;
using txtest::whenShown;

// The dialog runs modally, so a test first registers its user actions with whenShown and then
// makes the call that blocks until the dialog closes. Results captured by reference in those
// actions are checked after the call returns. The rows are written once in initTestCase and shared
// by the tests, which only read them.
class DuesTransSearchDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void numberBeatsName();
    void numberInAnotherBatchAsks_data();
    void numberInAnotherBatchAsks();
    void nameMatchesInChosenOrAllBatches_data();
    void nameMatchesInChosenOrAllBatches();
    void emptySearchAndEmptyBatchList();
    void stayOpenCallsBackOnEveryGoTo();

private:
    /// The caller's batch list, standing on batch A.
    std::unique_ptr<TQuery> batchList();
    /// Types into the dialog and presses "&Search".
    static void search(const QString &quick, const QString &receipt = QString(),
                       const QString &trans = QString());

    // The fixture holds the database and the scripted answers to message boxes. The keys below are
    // set in initTestCase and serve as expected results.
    txtest::Fixture m_fx;
    int m_batchA = 0, m_batchB = 0;
    int m_smithInA = 0, m_jonesInA = 0, m_jonesInB = 0, m_quoted = 0;
    QList<int> m_bakerInA;
    int m_bakerInB = 0;
};

// The spread of payments carries the tests: JONES has one in each batch, BAKER two in A and one in
// B, and the name with quotes one in B alone. The last argument is the receipt number, the text
// before it the transaction number.
void DuesTransSearchDbTest::initTestCase()
{
    m_fx.setUp();
    m_batchA = m_fx.addBatch(QStringLiteral("DESK A"));
    m_batchB = m_fx.addBatch(QStringLiteral("DESK B"));
    const int smith = m_fx.addMember(QStringLiteral("SMITH"));
    const int jones = m_fx.addMember(QStringLiteral("JONES"));
    const int baker = m_fx.addMember(QStringLiteral("BAKER"));
    const int quoted = m_fx.addMember(QStringLiteral("O'NEIL\"X"));
    m_smithInA = m_fx.addPayment(smith, m_batchA, QStringLiteral("T100"), 555);
    m_jonesInA = m_fx.addPayment(jones, m_batchA, QStringLiteral("T101"), 777);
    m_jonesInB = m_fx.addPayment(jones, m_batchB, QStringLiteral("T200"), 888);
    // The order of the two calls counts: the first key in the list is expected as the first row of
    // the chosen batch's results.
    m_bakerInA << m_fx.addPayment(baker, m_batchA, QStringLiteral("T102"), 556)
               << m_fx.addPayment(baker, m_batchA, QStringLiteral("T103"), 557);
    m_bakerInB = m_fx.addPayment(baker, m_batchB, QStringLiteral("T201"), 889);
    m_quoted = m_fx.addPayment(quoted, m_batchB, QStringLiteral("T202"), 890);
}

void DuesTransSearchDbTest::cleanupTestCase()
{
    // The dialog goes before the fixture, so its destructor still runs with the database set up.
    delete SearchTransForm;
    m_fx.tearDown();
}

void DuesTransSearchDbTest::init()
{
    m_fx.prompts.clear();
}

// Runs after each test row and catches both directions: a message nobody expected, and an expected
// message that was not shown.
void DuesTransSearchDbTest::cleanup()
{
    QVERIFY2(m_fx.prompts.unexpectedCount() == 0, qPrintable(m_fx.prompts.unexpectedReport()));
    QCOMPARE(m_fx.prompts.pendingCount(), 0);
}

// Sorted by key and just opened, the query stands on its first row, batch A, which the dialog
// takes as the starting batch. The list is limited to the two batches, and the caller owns the
// query.
std::unique_ptr<TQuery> DuesTransSearchDbTest::batchList()
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(QStringLiteral(
        "SELECT TRANSACTION_BATCH_TABLE_ID, BATCH_CODE FROM TRANSACTION_BATCH WHERE "
        "TRANSACTION_BATCH_TABLE_ID IN (:A, :B) ORDER BY TRANSACTION_BATCH_TABLE_ID"));
    query->ParamByName(QStringLiteral("A")).SetAsInteger(m_batchA);
    query->ParamByName(QStringLiteral("B")).SetAsInteger(m_batchB);
    query->Open();
    return query;
}

// The parameters put the receipt before the transaction number, so a search by transaction passes
// two empty strings first. An empty string types nothing. Typing adds to what a field already
// holds, so the fields must be empty before a second search in the same dialog.
void DuesTransSearchDbTest::search(const QString &quick, const QString &receipt,
                                   const QString &trans)
{
    TSearchTransForm *form = SearchTransForm;
    QTest::keyClicks(form->QuickEdit, quick);
    QTest::keyClicks(form->ReceiptNumberEdit, receipt);
    QTest::keyClicks(form->TransactionNumberEdit, trans);
    form->SearchBtn->Click();
}

// SMITH has the receipt 555, and 777 belongs to JONES in batch A. The expected result can
// therefore come from the number alone.
void DuesTransSearchDbTest::numberBeatsName()
{
    auto batches = batchList();
    QString quickAfter;
    whenShown([&] {
        QCOMPARE(SearchTransForm->SearchInRG->Items().value(0), SBatchItem + "DESK A");
        // No callback is passed in this test, so the dialog does not offer to stay open. isHidden
        // tells an explicit hide from a widget whose parent is merely not shown yet.
        QVERIFY(SearchTransForm->StayOpenCB->isHidden());
        search(QStringLiteral("SMITH"), QStringLiteral("777"));
        // Read while the dialog still holds the finished search: the number search has emptied the
        // name field.
        quickAfter = SearchTransForm->QuickEdit->Text();
    });
    QCOMPARE(GetMeATransactionWithinTheseBatches(batches.get()), m_jonesInA);
    QCOMPARE(quickAfter, QString());
    // The caller's list keeps its position.
    QCOMPARE(batches->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger(),
             m_batchA);
}

// The answers travel as int and are turned back into TModalResult for the prompt.
void DuesTransSearchDbTest::numberInAnotherBatchAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("found");
    QTest::newRow("yes") << int(mrYes) << true;
    QTest::newRow("no stays open") << int(mrNo) << false;
    QTest::newRow("cancel closes") << int(mrCancel) << false;
}

void DuesTransSearchDbTest::numberInAnotherBatchAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, found);
    auto batches = batchList();
    // The answer must be in place before the dialog opens, because the question appears inside the
    // blocking call below.
    m_fx.prompts.expectMessage(TModalResult(answer), SOtherBatch);
    bool stayed = false;
    whenShown([&] {
        search(QString(), QString(), QStringLiteral("T200"));
        // After No the dialog stays open and the modal call would not return by itself. The zero
        // timer fires once control is back in the event loop, notes that the dialog is still
        // visible and then cancels it.
        if (answer == mrNo) {
            QTimer::singleShot(0, [&stayed] {
                stayed = SearchTransForm->isVisible();
                SearchTransForm->CancelBtn->Click();
            });
        }
    });
    // T200 lies in batch B while the list stands on A, hence the question. Without a confirmed
    // transaction the answer is -1.
    QCOMPARE(GetMeATransactionWithinTheseBatches(batches.get()), found ? m_jonesInB : -1);
    QCOMPARE(stayed, answer == mrNo);
    QVERIFY(!SearchTransForm->isVisible());
}

// The column "listed" is the number of rows the result grid should show. Zero marks a single
// match, which closes the dialog without showing a list.
void DuesTransSearchDbTest::nameMatchesInChosenOrAllBatches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allBatches");
    QTest::addColumn<int>("listed");
    QTest::newRow("chosen batch") << "BAK" << false << 2;
    QTest::newRow("all batches") << "BAK" << true << 3;
    // The typed text ends in a double quote and still matches O'NEIL"X by prefix. That payment is
    // in batch B, so all batches must be searched.
    QTest::newRow("quotes in the name") << "O'NEIL\"" << true << 0;
}

void DuesTransSearchDbTest::nameMatchesInChosenOrAllBatches()
{
    QFETCH(QString, name);
    QFETCH(bool, allBatches);
    QFETCH(int, listed);
    auto batches = batchList();
    int rows = -1;
    QString message;
    whenShown([&] {
        // Index 0 is the chosen batch and index 1 all batches. It is set before the search, which
        // reads it.
        SearchTransForm->SearchInRG->SetItemIndex(allBatches ? 1 : 0);
        search(name);
        if (listed == 0)
            return; // one match: found and gone
        QVERIFY(SearchTransForm->ResultsShown());
        rows = SearchTransForm->ResultGrid->Model()->rowCount();
        message = SearchTransForm->MessageLabel->Caption();
        SearchTransForm->GoToBtn->Click();
    });
    const int key = GetMeATransactionWithinTheseBatches(batches.get());
    // A single match was taken at once, so neither the row count nor the message was captured and
    // only the key can be checked.
    if (listed == 0) {
        QCOMPARE(key, m_quoted);
        return;
    }
    QCOMPARE(rows, listed);
    QCOMPARE(message, SMoreThanOne);
    // The first listed row is taken: the chosen batch's rows come in batch and date order.
    QVERIFY(m_bakerInA.contains(key) || (allBatches && key == m_bakerInB));
    if (!allBatches)
        QCOMPARE(key, m_bakerInA.first());
}

// Two ways of having nothing to work with: an empty search gives a message and leaves the dialog
// open, an empty batch list is refused with an exception.
void DuesTransSearchDbTest::emptySearchAndEmptyBatchList()
{
    auto batches = batchList();
    m_fx.prompts.expectMessage(mrOk, SNoCriteria);
    whenShown([&] {
        SearchTransForm->SearchBtn->Click();
        // The message does not close the dialog, so a queued Cancel ends it. Without that the
        // modal call would hang.
        QTimer::singleShot(0, [] { SearchTransForm->CancelBtn->Click(); });
    });
    QCOMPARE(GetMeATransactionWithinTheseBatches(batches.get()), -1);

    // The condition 1 = 0 gives a valid, open query with the right columns and no row. No dialog
    // action is registered, as the call must throw; a caller can't treat this case like the -1 of
    // a cancelled search.
    TQuery none;
    none.SetDatabaseName(MainConnectionDatabaseName);
    none.SQL().SetText(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID, BATCH_CODE FROM "
                                      "TRANSACTION_BATCH WHERE 1 = 0"));
    none.Open();
    QVERIFY_THROWS_EXCEPTION(Exception, GetMeATransactionWithinTheseBatches(&none));
}

// Passing a callback makes the "Stay Open" box appear. The first search runs with it checked, the
// second with it cleared, and the call returns after the second.
void DuesTransSearchDbTest::stayOpenCallsBackOnEveryGoTo()
{
    auto batches = batchList();
    QList<QList<int>> calls;
    whenShown([&] {
        QVERIFY(!SearchTransForm->StayOpenCB->isHidden());
        SearchTransForm->StayOpenCB->SetChecked(true);
        search(QString(), QString(), QStringLiteral("T100"));
    });
    const auto callback = [&](int transaction, int batch, bool showTrans) {
        calls << QList<int>{transaction, batch, int(showTrans)};
        // The next round of actions is registered from within the first callback only. Doing so
        // again on the second call would leave actions waiting for a dialog that does not come
        // back.
        if (calls.size() == 1) {
            // Brought back for the next search.
            whenShown([] {
                // Clearing comes first, since search() types into the fields as they are and T101
                // would otherwise follow the old T100.
                SearchTransForm->ClearBtn->Click();
                SearchTransForm->ShowTransCB->SetChecked(false);
                // Without the box the next find closes the dialog, which ends the outer call.
                SearchTransForm->StayOpenCB->SetChecked(false);
                search(QString(), QString(), QStringLiteral("T101"));
            });
        }
    };
    QCOMPARE(GetMeATransactionWithinTheseBatches(batches.get(), callback), m_jonesInA);
    // The third number is the state of the "show" box: 1 in the first call, untouched, and 0 after
    // it was cleared. The second find is reported too, although the dialog no longer stays open.
    // The extra brackets keep the commas out of the macro's argument list.
    QCOMPARE(calls, (QList<QList<int>>{{m_smithInA, m_batchA, 1}, {m_jonesInA, m_batchA, 0}}));
}

QTEST_MAIN(DuesTransSearchDbTest)
#include "tst_dues_transsearch_db.moc"
