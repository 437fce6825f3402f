// The dataset assistant: post, apply, cancel, insert and delete over a master and two details in
// one transaction of the master's connection, what it leaves on the server when a step fails,
// the caller's own transaction, and the answers of the Can... functions.

#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/sql/SQLDataSet.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// Drives the assistant against a real database and checks the outcome from two sides: the state of
// the datasets, and what a second attachment can read. The tables carry foreign keys and a CHECK,
// so the server itself enforces the order of writes and supplies the failures. Each test builds
// its own Form of three datasets on one shared connection, while the rows are wiped before every
// test. This name ties the two together: the connection is registered under it and the datasets
// look it up.
const QString AssistantDb = QStringLiteral("Tallyhall32Q");

// All three queries take the same M_ID parameter, so one master id selects a master and the detail
// rows that belong to it.
const QString MasterSql = QStringLiteral("select M_ID, NAME from AST_MASTER where M_ID = :M_ID");
const QString DetailASql =
    QStringLiteral("select A_ID, M_ID, TXT from AST_DETAIL_A where M_ID = :M_ID");
const QString DetailBSql =
    QStringLiteral("select B_ID, M_ID, QTY from AST_DETAIL_B where M_ID = :M_ID");

/// A master with two details, all over master 1 by default, and an assistant over them.
struct Form
{
    // Held by pointer, so the dataset class can be chosen at run time and a test can destroy one
    // dataset while the assistant lives on.
    std::unique_ptr<TzbvCustomSQLDataset> master;
    std::unique_ptr<TzbvCustomSQLDataset> detailA;
    std::unique_ptr<TzbvCustomSQLDataset> detailB;
    TzbvDatasetAssistant assistant;
    /// Whether each write ran inside a transaction it did not start, by dataset name.
    QStringList joined;
    // One entry per row, noted just before the row is deleted, so the order across datasets and
    // the number of rows can both be checked.
    QStringList deleted;

    // The order of the Add calls fixes the list positions the tests use: 0 is detail A, 1 is
    // detail B.
    explicit Form(bool batch, int masterId = 1)
    {
        master = make(batch, QStringLiteral("qryMaster"), MasterSql, QStringLiteral("AST_MASTER"),
                      masterId);
        detailA = make(batch, QStringLiteral("qryDetailA"), DetailASql,
                       QStringLiteral("AST_DETAIL_A"), masterId);
        detailB = make(batch, QStringLiteral("qryDetailB"), DetailBSql,
                       QStringLiteral("AST_DETAIL_B"), masterId);
        assistant.SetDataset(master.get());
        assistant.DetailDatasets().Add(detailA.get());
        assistant.DetailDatasets().Add(detailB.get());
    }

    // Makes one dataset of the kind under test: a batch one, which collects posted changes until
    // they are applied, or one that writes to the server on each post. Only the second kind fills
    // `joined`, so that list stays empty in batch tests.
    std::unique_ptr<TzbvCustomSQLDataset> make(bool batch, const QString &name, const QString &sql,
                                               const QString &table, int masterId)
    {
        std::unique_ptr<TzbvCustomSQLDataset> ds;
        if (batch) {
            ds = std::make_unique<TzbvBatchSQLDataset>();
        } else {
            auto sqlDs = std::make_unique<TzbvSQLDataSet>();
            // The flag is formatted as a number: a write by the master inside a running
            // transaction is noted as "qryMaster:1", one outside it as "qryMaster:0".
            sqlDs->AfterTransStarted = [this](TzbvSQLDataSet *d, TzbvSQLTransactionMode,
                                              bool inTransaction) {
                joined << QStringLiteral("%1:%2").arg(d->objectName()).arg(inTransaction);
            };
            ds = std::move(sqlDs);
        }
        ds->setObjectName(name);
        ds->SetDatabaseName(AssistantDb);
        ds->SQL().SetText(sql);
        // The parameter comes from the SQL text, so the text has to be set first.
        ds->QueryParams().ParamByName(QStringLiteral("M_ID")).SetAsInteger(masterId);
        ds->TableList().Add(table);
        ds->BeforeDelete = [this](TDataSet *d) { deleted << d->objectName(); };
        return ds;
    }

    void openAll()
    {
        master->Open();
        detailA->Open();
        detailB->Open();
    }

    /// A new master 1 with one row in each detail, left unposted (`post` false) or posted.
    void addRows(int qtyOfB, bool post)
    {
        // The keys are fixed (1, 10 and 20), so a second call in the same test would collide once
        // the first rows are written. A negative `qtyOfB` is accepted here and refused only by the
        // server's CHECK. With `post` false all three datasets are left in insert state at the
        // same time.
        master->Append();
        master->FieldByName(QStringLiteral("M_ID"))->SetAsInteger(1);
        master->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("first"));
        if (post)
            master->Post();
        detailA->Append();
        detailA->FieldByName(QStringLiteral("A_ID"))->SetAsInteger(10);
        detailA->FieldByName(QStringLiteral("M_ID"))->SetAsInteger(1);
        detailA->FieldByName(QStringLiteral("TXT"))->SetAsString(QStringLiteral("a"));
        if (post)
            detailA->Post();
        detailB->Append();
        detailB->FieldByName(QStringLiteral("B_ID"))->SetAsInteger(20);
        detailB->FieldByName(QStringLiteral("M_ID"))->SetAsInteger(1);
        detailB->FieldByName(QStringLiteral("QTY"))->SetAsInteger(qtyOfB);
        if (post)
            detailB->Post();
    }
};

} // namespace

// The database, the connection and the prompt service live for the whole run; `init` restores the
// empty tables between tests. Tests therefore must not rely on rows left by an earlier one.
class TestAssistantsDataset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void writesMasterAndDetailsInOneTransaction_data();
    void writesMasterAndDetailsInOneTransaction();
    void failureInSecondDetailWritesNothing_data();
    void failureInSecondDetailWritesNothing();
    void cancelLeavesServerAlone_data();
    void cancelLeavesServerAlone();
    void canAnswers();
    void insertTouchesMasterOnlyByDefault();
    void deleteRemovesEveryDetailRowThenMaster();
    void unknownMasterClassDoesNothing();
    void callerTransactionIsLeftToCaller();
    void driverMasterUsesItsConnection();
    void destroyedDatasetsAreForgotten();

private:
    QString serverText(const QString &sql);
    int serverCount(const QString &table)
    {
        return serverText(QStringLiteral("select count(*) from ") + table).toInt();
    }
    void seedMaster(int id, const QList<int> &detailARows);

    // The connection is declared after the database it uses, and the scope after the prompt
    // service it refers to, so each user is destroyed before what it needs.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

// Creates the tables before the shared connection is made. AST_MASTER has to come first, as both
// detail tables refer to it.
void TestAssistantsDataset::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE AST_MASTER (M_ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    run(*m_db,
        QStringLiteral("CREATE TABLE AST_DETAIL_A (A_ID INTEGER NOT NULL PRIMARY KEY, "
                       "M_ID INTEGER NOT NULL REFERENCES AST_MASTER (M_ID), TXT VARCHAR(20))"));
    // The CHECK lets a test make the very last write fail: a QTY of -1 is refused after the master
    // and the first detail have gone through.
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE AST_DETAIL_B (B_ID INTEGER NOT NULL PRIMARY KEY, "
            "M_ID INTEGER NOT NULL REFERENCES AST_MASTER (M_ID), QTY INTEGER CHECK (QTY >= 0))"));
    m_c = std::make_unique<Connected>(*m_db, AssistantDb);
    // Prompts go to the scripted service for the rest of the run, as there is no GUI to show them.
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

// Releases in reverse order of creation: the connection has to be gone before its database.
void TestAssistantsDataset::cleanupTestCase()
{
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

// Runs before every test and gives it three empty tables, no open transaction and no leftover
// prompts.
void TestAssistantsDataset::init()
{
    m_prompts.clear();
    // A failed check returns from its test at once and can leave a transaction open. Its
    // uncommitted rows would get in the way of the deletes below.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    // Details go before the master, or the foreign keys would refuse the delete.
    run(*m_db, QStringLiteral("delete from AST_DETAIL_B"));
    run(*m_db, QStringLiteral("delete from AST_DETAIL_A"));
    run(*m_db, QStringLiteral("delete from AST_MASTER"));
}

// Returns the first value of a query as text, with "<null>" for null so it cannot be mistaken for
// an empty string. Each call opens its own attachment and transaction, so it sees the latest
// committed state and never the pending work of the shared connection.
QString TestAssistantsDataset::serverText(const QString &sql)
{
    // A second attachment sees only what was committed.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Writes one master and its rows in detail A past the assistant. For id 1 and rows {10, 11} the
// master is named "m1" and the details carry "t10" and "t11", values the tests compare with later.
void TestAssistantsDataset::seedMaster(int id, const QList<int> &detailARows)
{
    run(*m_db, QStringLiteral("insert into AST_MASTER (M_ID, NAME) values (%1, 'm%1')").arg(id));
    for (int a : detailARows)
        run(*m_db,
            QStringLiteral("insert into AST_DETAIL_A (A_ID, M_ID, TXT) values (%1, %2, 't%1')")
                .arg(a)
                .arg(id));
}

void TestAssistantsDataset::writesMasterAndDetailsInOneTransaction_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("post of datasets that write at once") << false;
    QTest::newRow("apply of batch datasets") << true;
}

// Writes one row per table and checks that all three arrive. The direct datasets are left unposted
// so that the assistant posts them; the batch ones are posted beforehand, which only records the
// changes locally for the assistant to apply.
void TestAssistantsDataset::writesMasterAndDetailsInOneTransaction()
{
    QFETCH(bool, batch);
    Form f(batch);
    f.openAll();
    f.addRows(5, batch);
    if (batch) {
        // The batch rows are already posted, so no dataset has an edit open: there is nothing to
        // post, only changes to apply.
        QVERIFY(!f.assistant.CanPost());
        QVERIFY(f.assistant.CanApplyUpdates());
        f.assistant.ApplyUpdates();
        QVERIFY(!f.assistant.CanApplyUpdates());
        QCOMPARE(f.detailB->ChangeCount(), 0);
    } else {
        QVERIFY(f.assistant.CanPost());
        f.assistant.Post();
        QVERIFY(!f.assistant.CanPost());
        // Every write joined the assistant's transaction, master first (the details' foreign
        // keys need the master row).
        QCOMPARE(f.joined,
                 (QStringList{QStringLiteral("qryMaster:1"), QStringLiteral("qryDetailA:1"),
                              QStringLiteral("qryDetailB:1")}));
    }
    QCOMPARE(f.detailB->State(), dsBrowse);
    // The assistant started the transaction, so it must also have ended it.
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(serverCount(QStringLiteral("AST_MASTER")), 1);
    QCOMPARE(serverCount(QStringLiteral("AST_DETAIL_A")), 1);
    QCOMPARE(serverText(QStringLiteral("select QTY from AST_DETAIL_B where B_ID = 20")),
             QStringLiteral("5"));
}

// The same two kinds of dataset serve here, so the row labels are shared as well.
void TestAssistantsDataset::failureInSecondDetailWritesNothing_data()
{
    writesMasterAndDetailsInOneTransaction_data();
}

// Detail B is written last and breaks the CHECK with -1. By then the master and detail A have been
// written, so finding zero rows in all tables shows that the whole transaction was rolled back.
void TestAssistantsDataset::failureInSecondDetailWritesNothing()
{
    QFETCH(bool, batch);
    Form f(batch);
    f.openAll();
    f.addRows(-1, batch);
    bool raised = false;
    // The flag is checked after the block, so a call that raises nothing fails the test too.
    try {
        if (batch)
            f.assistant.ApplyUpdates();
        else
            f.assistant.Post();
    } catch (const EDatabaseError &) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(serverCount(QStringLiteral("AST_MASTER")), 0);
    QCOMPARE(serverCount(QStringLiteral("AST_DETAIL_A")), 0);
    QCOMPARE(serverCount(QStringLiteral("AST_DETAIL_B")), 0);
    // The failure must not cost the user the input: a batch dataset still holds its one change,
    // and a direct one stays in insert state, ready to be corrected and posted again.
    if (batch)
        QCOMPARE(f.detailB->ChangeCount(), 1);
    else
        QCOMPARE(f.detailB->State(), dsInsert);
}

void TestAssistantsDataset::cancelLeavesServerAlone_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("cancel of pending edits") << false;
    QTest::newRow("cancel-updates of batch changes") << true;
}

// Changes one field in each of three existing rows and cancels. Both the datasets and the server
// must then show the seeded values "m1", "t10" and 3.
void TestAssistantsDataset::cancelLeavesServerAlone()
{
    QFETCH(bool, batch);
    seedMaster(1, {10});
    run(*m_db, QStringLiteral("insert into AST_DETAIL_B (B_ID, M_ID, QTY) values (20, 1, 3)"));
    Form f(batch);
    f.openAll();
    f.master->Edit();
    f.master->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
    f.detailA->Edit();
    f.detailA->FieldByName(QStringLiteral("TXT"))->SetAsString(QStringLiteral("changed"));
    f.detailB->Edit();
    f.detailB->FieldByName(QStringLiteral("QTY"))->SetAsInteger(99);
    if (batch) {
        // Posting turns the open edits into recorded changes, so CanCancel has nothing to find and
        // CanCancelUpdates does.
        f.master->Post();
        f.detailA->Post();
        f.detailB->Post();
        QVERIFY(!f.assistant.CanCancel());
        QVERIFY(f.assistant.CanCancelUpdates());
        f.assistant.CancelUpdates();
        QVERIFY(!f.assistant.CanCancelUpdates());
        QCOMPARE(f.master->ChangeCount() + f.detailA->ChangeCount() + f.detailB->ChangeCount(), 0);
    } else {
        QVERIFY(f.assistant.CanCancel());
        f.assistant.Cancel();
        QVERIFY(!f.assistant.CanCancel());
        // An empty list shows that cancelling caused no write at all.
        QVERIFY(f.joined.isEmpty());
    }
    for (TDataSet *ds :
         {static_cast<TDataSet *>(f.master.get()), static_cast<TDataSet *>(f.detailA.get()),
          static_cast<TDataSet *>(f.detailB.get())})
        QCOMPARE(ds->State(), dsBrowse);
    QCOMPARE(f.master->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("m1"));
    QCOMPARE(f.detailA->FieldByName(QStringLiteral("TXT"))->AsString(), QStringLiteral("t10"));
    QCOMPARE(f.detailB->FieldByName(QStringLiteral("QTY"))->AsInteger(), 3);
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(serverText(QStringLiteral("select NAME from AST_MASTER")), QStringLiteral("m1"));
    QCOMPARE(serverText(QStringLiteral("select QTY from AST_DETAIL_B")), QStringLiteral("3"));
}

// Walks one batch form through closed, open and pending states and checks what each Can...
// function reports. The steps build on each other: the rights and actions set early still hold
// further down.
void TestAssistantsDataset::canAnswers()
{
    Form f(true);
    // A closed master: only an insert is possible (it opens the master first).
    QVERIFY(f.assistant.CanInsert());
    QVERIFY(!f.assistant.CanPost());
    QVERIFY(!f.assistant.CanCancel());
    QVERIFY(!f.assistant.CanApplyUpdates());
    QVERIFY(!f.assistant.CanCancelUpdates());
    QVERIFY(!f.assistant.CanDelete());

    f.openAll();
    QVERIFY(f.assistant.CanDelete());
    // Without the user's delete right the master does not qualify, but a detail still does;
    // a detail not taking part in deletes does not count.
    f.master->SetDeleteOK(false);
    QVERIFY(f.assistant.CanDelete());
    // Leaving out daDelete takes both details out of deletes. With the master barred above,
    // nothing is left that could be deleted.
    f.assistant.DetailDatasets()[0]->SetDatasetActions({daPost});
    f.assistant.DetailDatasets()[1]->SetDatasetActions({daPost});
    QVERIFY(!f.assistant.CanDelete());

    // A pending change in a detail counts only when the detail takes part in the action.
    f.detailA->Append();
    // Detail A is in insert state and still takes part in daPost, which is enough for the whole
    // assistant to answer yes.
    QVERIFY(f.assistant.CanPost());
    QVERIFY(!f.assistant.CanCancelUpdates());
    f.detailA->Cancel();

    // An assistant without a master cannot even insert, unlike the closed master at the start.
    TzbvDatasetAssistant empty;
    QVERIFY(!empty.CanInsert());
}

// Inserts twice, first with the default actions and then with detail B opted in.
void TestAssistantsDataset::insertTouchesMasterOnlyByDefault()
{
    Form f(false);
    f.openAll();
    // Closed on purpose: the first insert must leave it closed, the second must open it.
    f.detailB->Close();
    // The insert runs as program code: the user's insert right does not stop it.
    f.master->SetInsertOK(false);
    f.assistant.Insert();
    QCOMPARE(f.master->State(), dsInsert);
    QCOMPARE(f.detailA->State(), dsBrowse);
    QVERIFY(!f.detailB->Active());
    QVERIFY(!m_c->database->InTransaction());

    // Brings the master back to browse state before the second insert.
    f.assistant.Cancel();
    // The default set lacks daInsert, which is why the details were left alone above. The extended
    // copy goes to detail B only, so detail A must still be in browse state.
    TzbvDatasetActions withInsert = DefaultDatasetActions;
    withInsert.Include(daInsert);
    f.assistant.DetailDatasets()[1]->SetDatasetActions(withInsert);
    f.assistant.Insert();
    QCOMPARE(f.master->State(), dsInsert);
    QCOMPARE(f.detailA->State(), dsBrowse);
    QCOMPARE(f.detailB->State(), dsInsert);
}

// Deletes master 1 with its rows 10 and 11, while master 2 and its row 12 must survive because the
// queries never select them.
void TestAssistantsDataset::deleteRemovesEveryDetailRowThenMaster()
{
    seedMaster(1, {10, 11});
    seedMaster(2, {12});
    Form f(false);
    f.openAll();
    QVERIFY(f.detailB->IsEmpty());
    // As with inserts, the user's right does not hold back a delete made by the assistant.
    f.master->SetDeleteOK(false);
    f.assistant.Delete();

    // Every row of the first detail, the empty second detail passed over, then the master.
    QCOMPARE(f.deleted, (QStringList{QStringLiteral("qryDetailA"), QStringLiteral("qryDetailA"),
                                     QStringLiteral("qryMaster")}));
    // The reverse of the order for posting: details first, since the foreign keys refuse to delete
    // a master that is still referred to.
    QCOMPARE(f.joined, (QStringList{QStringLiteral("qryDetailA:1"), QStringLiteral("qryDetailA:1"),
                                    QStringLiteral("qryMaster:1")}));
    QVERIFY(!m_c->database->InTransaction());
    // LIST joins the remaining keys into one string, so a single comparison covers both their
    // number and their values.
    QCOMPARE(serverText(QStringLiteral("select list(M_ID) from AST_MASTER")), QStringLiteral("2"));
    QCOMPARE(serverText(QStringLiteral("select list(A_ID) from AST_DETAIL_A")),
             QStringLiteral("12"));

    // With every dataset empty nothing is deleted and nothing fails.
    f.deleted.clear();
    f.assistant.Delete();
    QVERIFY(f.deleted.isEmpty());
    QVERIFY(!m_c->database->InTransaction());
}

// Uses a plain client dataset as master, a class the assistant does not act on. Master and detail
// A are both left with a pending change, so any action that did go through would show in their
// states.
void TestAssistantsDataset::unknownMasterClassDoesNothing()
{
    TClientDataSet master;
    master.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    master.CreateDataSet();
    master.AppendRecord({Variant(1)});
    Form f(false);
    f.openAll();
    f.assistant.SetDataset(&master);
    f.detailA->Append();
    f.detailA->FieldByName(QStringLiteral("A_ID"))->SetAsInteger(10);
    master.Edit();
    for (TzbvDatasetAction action :
         {daPost, daCancel, daApplyUpdates, daCancelUpdates, daInsert, daDelete}) {
        f.assistant.RunAction(action);
        QCOMPARE(master.State(), dsEdit);
        QCOMPARE(master.RecordCount(), 1);
        QCOMPARE(f.detailA->State(), dsInsert);
    }
    QVERIFY(f.joined.isEmpty());
}

// Starts the transaction outside the assistant, which must then neither commit nor roll it back,
// whether its post succeeds or fails.
void TestAssistantsDataset::callerTransactionIsLeftToCaller()
{
    Form f(false);
    f.openAll();
    m_c->database->StartTransaction();
    f.addRows(5, false);
    f.assistant.Post();
    QVERIFY(m_c->database->InTransaction());
    // The master row is written but not committed, so the second attachment still counts 0.
    QCOMPARE(serverCount(QStringLiteral("AST_MASTER")), 0);

    // A failure inside the caller's transaction is not rolled back by the assistant either.
    f.detailA->Append();
    // Key 10 was written by the first post, so this row breaks the primary key.
    f.detailA->FieldByName(QStringLiteral("A_ID"))->SetAsInteger(10);
    f.detailA->FieldByName(QStringLiteral("M_ID"))->SetAsInteger(1);
    bool raised = false;
    try {
        f.assistant.Post();
    } catch (const EDatabaseError &) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(m_c->database->InTransaction());
    // The failed insert undid only itself: the rows of the first post are still in the transaction
    // and reach the server now.
    m_c->database->Commit();
    QCOMPARE(serverCount(QStringLiteral("AST_MASTER")), 1);
    QCOMPARE(serverCount(QStringLiteral("AST_DETAIL_B")), 1);
}

// Covers a master of the driver's own dataset class, where the transaction has to run on the
// connection assigned to that master. The test opens neither the connection nor the master itself.
void TestAssistantsDataset::driverMasterUsesItsConnection()
{
    TSQLConnection connection;
    connection.SetLoginPrompt(false);
    connection.Params().SetValues(QStringLiteral("Database"), m_db->params().database);
    connection.Params().SetValues(QStringLiteral("User_Name"), m_db->params().user);
    connection.Params().SetValues(QStringLiteral("Password"), m_db->params().password);
    TSQLDataSet master;
    master.SetSQLConnection(&connection);
    master.SetCommandText(QStringLiteral("select M_ID from AST_MASTER"));

    TClientDataSet detail;
    detail.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    detail.CreateDataSet();
    bool inTransaction = false;
    // Samples the connection at the moment the detail posts, the only point where the assistant's
    // transaction can be seen from outside.
    detail.BeforePost = [&](TDataSet *) { inTransaction = connection.InTransaction(); };
    TzbvDatasetAssistant assistant;
    assistant.SetDataset(&master);
    // A client dataset is accepted as a detail, though it does not work as a master.
    assistant.DetailDatasets().Add(&detail);
    detail.Append();
    detail.FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    assistant.Post();
    QVERIFY(inTransaction);
    QVERIFY(!connection.InTransaction());
    QCOMPARE(detail.RecordCount(), 1);
}

// Destroys datasets while the assistant still lists them, first a detail and then the master.
void TestAssistantsDataset::destroyedDatasetsAreForgotten()
{
    auto f = std::make_unique<Form>(false);
    f->openAll();
    f->detailA.reset();
    // The list entry stays with no dataset, so detail B keeps position 1; the entry's display name
    // falls back to its class name.
    QCOMPARE(f->assistant.DetailDatasets()[0]->Dataset(), nullptr);
    QCOMPARE(f->assistant.DetailDatasets()[0]->GetDisplayName(),
             QStringLiteral("TzbvActiveDatasetListItem"));
    QCOMPARE(f->assistant.DetailDatasets()[1]->GetDisplayName(), QStringLiteral("qryDetailB"));
    f->detailB->Append();
    f->detailB->FieldByName(QStringLiteral("B_ID"))->SetAsInteger(20);
    // Cancel has to pass over the empty entry and still reach detail B behind it.
    f->assistant.Cancel();
    QCOMPARE(f->detailB->State(), dsBrowse);

    f->master.reset();
    QCOMPARE(f->assistant.Dataset(), nullptr);
    f->detailB->Append();
    f->assistant.Cancel();
    // Without a master no action runs, so the pending insert stays and is cancelled directly
    // below.
    QCOMPARE(f->detailB->State(), dsInsert);
    f->detailB->Cancel();
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestAssistantsDataset)
#include "tst_assistants_dataset.moc"
