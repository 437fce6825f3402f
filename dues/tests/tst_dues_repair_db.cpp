// Transaction repair on a real database: the paid-by and made-by charge lists of a transaction,
// a control flag toggled in the cache and written only by Save All with its audit row, Revert
// leaving the database as it was, and a failure in the third dataset writing nothing while
// every change stays cached for another try.

#include "dues/data/Flags.h"
#include "dues/engine/TransRepairSave.h"
#include "dues/tests/RepairTestSupport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/tests/SqlTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace dues;
using testsupport::TestDatabase;

namespace {

/// A cached dataset of the repair over the test's connection.
struct RepairList
{
    // The three members form a chain of plain pointers: the dataset reads through the provider,
    // the provider through the query. Declared in this order they are destroyed dataset first, so
    // none outlives what it points at. A copied RepairList would still point into the original.
    TSQLQuery query;
    TDataSetProvider provider;
    TClientDataSet cds;

    // With upWhereChanged an update looks for its row by key and by the old values of the changed
    // fields, so a row altered by somebody else in those fields is not overwritten.
    RepairList(TSQLConnection &connection, const QString &sql, TUpdateMode mode = upWhereChanged)
    {
        query.SetSQLConnection(&connection);
        query.SQL().SetText(sql);
        provider.SetDataSet(&query);
        provider.SetUpdateMode(mode);
        cds.SetProvider(&provider);
    }
    void open(int transactionTableID)
    {
        cds.Close();
        // Every parameter gets the same key, because a statement may name the transaction in more
        // than one place. Closing first makes the next Open() run the query again with the new
        // values.
        for (int i = 0; i < query.Params().Count(); ++i)
            query.Params()[i].SetAsInteger(transactionTableID);
        cds.Open();
    }
};

/// Writes the audit rows in the save's own transaction, as the hidden audit writer does.
class RecordingAudit : public ITransRepairAudit
{
public:
    explicit RecordingAudit(TSQLConnection &connection) : m_connection(connection) {}
    // Starts a save with an empty list, so one recorder can serve several saves. Without the
    // clear, a second save would write the first one's rows again.
    void Prepare(int memberTableID) override
    {
        member = memberTableID;
        entries.clear();
    }
    void Record(const RepairAuditEntry &entry) override { entries.push_back(entry); }
    // Inserts through the connection's current transaction, so the audit rows are committed or
    // rolled back together with the repairs. It must therefore be called while the save's
    // transaction is still open, as the pointer is dereferenced unchecked.
    void Finish() override
    {
        for (const RepairAuditEntry &e : entries)
            m_connection.Attachment().execute(
                *m_connection.CurrentTransaction(),
                QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, "
                               "FIELD_NAME, OLD_VALUE, NEW_VALUE) VALUES (-1, ?, ?, ?, ?)"),
                {e.Table, e.Field, e.OldValue, e.NewValue});
    }
    int member = 0;
    std::vector<RepairAuditEntry> entries;

private:
    // Held by reference, so the connection has to outlive the recorder.
    TSQLConnection &m_connection;
};

} // namespace

class DuesRepairDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void paidByAndMadeBy();
    void flagWrittenOnlyBySaveAll();
    void revertLeavesDatabase();
    void failureInThirdDatasetWritesNothing();

private:
    QString value(const QString &sql);
    QString snapshot();
    bool moveToCharge(TClientDataSet &cds, int chargeTableID);
    // There is no cleanupTestCase(), so the member order does the teardown: m_connection and
    // m_other are destroyed before the database they are attached to.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_other;
    TSQLConnection m_connection;
};

QString DuesRepairDbTest::value(const QString &sql)
{
    // A new transaction for each query on the second attachment: it sees what has been committed
    // up to now and nothing that is still pending on m_connection.
    fb::Transaction t(m_other);
    return m_other.queryValue(t, sql).toString().trimmed();
}

// Turns the repairable tables into one string, so that two calls can be compared to prove nothing
// was written. COALESCE is needed because joining a null with || gives null and would blank out
// the whole row. Only the columns named here are compared; a change in another column would go
// unnoticed.
QString DuesRepairDbTest::snapshot()
{
    fb::Transaction t(m_other);
    QStringList rows;
    for (const QString &sql :
         {QStringLiteral("SELECT CHARGE_TABLE_ID || ':' || CONTROL_FLAG || ':' || "
                         "COALESCE(CHARGE_CODE, '') FROM CHARGE ORDER BY 1"),
          QStringLiteral("SELECT CHARGE_TABLE_ID || ':' || ITEM_NUMBER || ':' || "
                         "COALESCE(CHARGE_CODE, '') FROM CHARGE_ITEM ORDER BY 1"),
          QStringLiteral("SELECT PAYMENT_TABLE_ID || ':' || TRANSACTION_TABLE_ID || ':' || "
                         "COALESCE(CHECK_NUMBER, '') FROM PAYMENT ORDER BY 1"),
          QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")})
        for (const fb::Value &v : m_other.queryColumn(t, sql))
            rows << v.toString();
    return rows.join(QLatin1Char('|'));
}

// Leaves the cursor on the charge when it is found, ready for Edit(). When it is not, the cursor
// has run to the end, so callers check the result before editing.
bool DuesRepairDbTest::moveToCharge(TClientDataSet &cds, int chargeTableID)
{
    for (cds.First(); !cds.Eof(); cds.Next())
        if (cds.FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->AsInteger() == chargeTableID)
            return true;
    return false;
}

void DuesRepairDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_other = m_db->attach();
    // The code under test works on this connection, while m_other prepares and inspects the data.
    sqltest::configure(m_connection, m_db->params());
    m_connection.Open();
}

void DuesRepairDbTest::init()
{
    // Run before each test, because the saves commit and would otherwise leave their changes to
    // the next test.
    repairFixture([this](const QLatin1String &sql) { sqltest::run(m_other, sql); });
}

void DuesRepairDbTest::paidByAndMadeBy()
{
    RepairList paid(m_connection, transrepair_sql::SChargePaid);
    RepairList made(m_connection, transrepair_sql::SChargeMade);
    RepairList items(m_connection, transrepair_sql::SChargeItem);
    paid.open(900);
    made.open(900);
    items.open(900);
    QCOMPARE(paid.cds.RecordCount(), 3);
    QCOMPARE(made.cds.RecordCount(), 1);
    QCOMPARE(made.cds.FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->AsInteger(), 4);
    // Items of the paid charges and of the made one; the window filters them by charge.
    QCOMPARE(items.cds.RecordCount(), 3);
    // The filter acts on the rows already fetched: the count drops from 3 to 2 without another
    // query.
    items.cds.SetFilter(QStringLiteral("CHARGE_TABLE_ID = 1"));
    items.cds.SetFiltered(true);
    QCOMPARE(items.cds.RecordCount(), 2);
}

void DuesRepairDbTest::flagWrittenOnlyBySaveAll()
{
    RepairList paid(m_connection, transrepair_sql::SChargePaid);
    paid.open(900);
    QVERIFY(moveToCharge(paid.cds, 1));
    const int cannotPay = 32;
    // The edit is deliberately not posted in this test: a record still being edited has to count
    // as pending and has to be written by the save.
    paid.cds.Edit();
    SetFlag(paid.cds.FieldByName(QStringLiteral("CONTROL_FLAG")), cannotPay);
    QCOMPARE(paid.cds.FieldByName(QStringLiteral("CONTROL_FLAG"))->AsInteger(), 1056);
    // Each dataset is paired with its table's name, which is what the audit row shows before the
    // field name.
    const std::vector<TransRepairDataset> lists{{&paid.cds, QStringLiteral("CHARGE")}};
    QVERIFY(RepairChangesPending(lists));
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1024"));

    RecordingAudit audit(m_connection);
    SaveAllRepairs(m_connection, lists, 77, audit);
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1056"));
    QCOMPARE(audit.member, 77);
    QCOMPARE(value(QStringLiteral("SELECT TABLE_NAME || '.' || FIELD_NAME || ':' || OLD_VALUE || "
                                  "'>' || NEW_VALUE FROM AUTO_AUDIT")),
             QStringLiteral("CHARGE.CONTROL_FLAG:1024>1056"));
    QVERIFY(!RepairChangesPending(lists));

    // Unticking restores the flag word, and is audited the other way round.
    QVERIFY(moveToCharge(paid.cds, 1));
    paid.cds.Edit();
    RemoveFlag(paid.cds.FieldByName(QStringLiteral("CONTROL_FLAG")), cannotPay);
    // The cache must have taken 1056 as the stored value after the first save. If it still held
    // 1024 as the old value, the changed-field update would not find the row.
    SaveAllRepairs(m_connection, lists, 77, audit);
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1024"));
    // One row from each save. Three would mean the recorder had carried the first entry over.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("2"));
}

void DuesRepairDbTest::revertLeavesDatabase()
{
    const QString before = snapshot();
    RepairList made(m_connection, transrepair_sql::SChargeMade);
    RepairList items(m_connection, transrepair_sql::SChargeItem);
    RepairList payment(m_connection, transrepair_sql::SPayment);
    made.open(900);
    items.open(900);
    payment.open(900);
    made.cds.Edit();
    made.cds.FieldByName(QStringLiteral("CHARGE_CODE"))->SetAsString(QStringLiteral("XX"));
    made.cds.Post();
    // The three lists are left in different states: a posted edit, a deleted row and an edit still
    // open. Cancelling has to undo each of them.
    items.cds.First();
    items.cds.Delete();
    payment.cds.Edit();
    payment.cds.FieldByName(QStringLiteral("CHECK_NUMBER"))->SetAsString(QStringLiteral("999"));
    const std::vector<TransRepairDataset> lists{{&made.cds, QStringLiteral("CHARGE")},
                                                {&items.cds, QStringLiteral("CHARGE_ITEM")},
                                                {&payment.cds, QStringLiteral("PAYMENT")}};
    QVERIFY(RepairChangesPending(lists));
    CancelAllRepairs(lists);
    QVERIFY(!RepairChangesPending(lists));
    // The database is compared first and the cached rows after it, since a revert could leave the
    // tables alone and still show the wrong values.
    QCOMPARE(snapshot(), before);
    QCOMPARE(made.cds.FieldByName(QStringLiteral("CHARGE_CODE"))->AsString(),
             QStringLiteral("ADJ"));
    QCOMPARE(items.cds.RecordCount(), 3);
    QCOMPARE(payment.cds.FieldByName(QStringLiteral("CHECK_NUMBER"))->AsString(),
             QStringLiteral("101"));
}

void DuesRepairDbTest::failureInThirdDatasetWritesNothing()
{
    // The refused payment stands last in the list, behind two valid changes. The comparison with
    // this snapshot shows that those two are withdrawn as well when the third fails.
    const QString before = snapshot();
    RepairList made(m_connection, transrepair_sql::SChargeMade);
    RepairList items(m_connection, transrepair_sql::SChargeItem);
    RepairList payment(m_connection, transrepair_sql::SPayment);
    made.open(900);
    items.open(900);
    payment.open(900);
    made.cds.Edit();
    // Charge 4 starts with a flag word of 0, so setting 4 gives 4.
    SetFlag(made.cds.FieldByName(QStringLiteral("CONTROL_FLAG")), 4);
    made.cds.Post();
    items.cds.Append();
    items.cds.FieldByName(QStringLiteral("CHARGE_TABLE_ID"))->SetAsInteger(4);
    items.cds.FieldByName(QStringLiteral("ITEM_NUMBER"))->SetAsInteger(2);
    items.cds.FieldByName(QStringLiteral("CHARGE_CODE"))->SetAsString(QStringLiteral("new"));
    items.cds.Post();
    // The payment moved to a transaction that does not exist: the engine refuses it.
    payment.cds.Edit();
    payment.cds.FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->SetAsInteger(123456);
    payment.cds.Post();
    const std::vector<TransRepairDataset> lists{{&made.cds, QStringLiteral("CHARGE")},
                                                {&items.cds, QStringLiteral("CHARGE_ITEM")},
                                                {&payment.cds, QStringLiteral("PAYMENT")}};
    RecordingAudit audit(m_connection);
    // The failure has to reach the caller as an exception, which is how the caller learns that
    // nothing was saved.
    QVERIFY_THROWS_EXCEPTION(Exception, SaveAllRepairs(m_connection, lists, 77, audit));
    QCOMPARE(snapshot(), before);
    // A transaction left open here would keep the failed work pending on the connection and stand
    // in the way of the second save.
    QVERIFY(!m_connection.InTransaction());
    // Each dataset still holds its one change. One that had dropped its change log as soon as its
    // own rows were accepted would show 0 and have nothing to write on the second attempt.
    QCOMPARE(made.cds.ChangeCount(), 1);
    QCOMPARE(items.cds.ChangeCount(), 1);
    QCOMPARE(payment.cds.ChangeCount(), 1);

    // Put right, the same cached changes save in full.
    payment.cds.Edit();
    // Back to the original key, so this field no longer differs from the stored row and gets no
    // audit row. Only the check number, 101 to 102, is left as the payment's change.
    payment.cds.FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->SetAsInteger(900);
    payment.cds.FieldByName(QStringLiteral("CHECK_NUMBER"))->SetAsString(QStringLiteral("102"));
    payment.cds.Post();
    RecordingAudit again(m_connection);
    SaveAllRepairs(m_connection, lists, 77, again);
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 4")),
             QStringLiteral("4"));
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_CODE FROM CHARGE_ITEM WHERE CHARGE_TABLE_ID = 4 "
                                  "AND ITEM_NUMBER = 2")),
             QStringLiteral("new"));
    QCOMPARE(value(QStringLiteral("SELECT CHECK_NUMBER FROM PAYMENT WHERE PAYMENT_TABLE_ID = 900")),
             QStringLiteral("102"));
    // One row per changed field: the flag, the new item's three fields, the check number.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("5"));
    QCOMPARE(made.cds.ChangeCount(), 0);
    QCOMPARE(items.cds.ChangeCount(), 0);
}

// The datasets need no widgets, so the test runs on a QCoreApplication and works without a
// display.
QTEST_GUILESS_MAIN(DuesRepairDbTest)
#include "tst_dues_repair_db.moc"
