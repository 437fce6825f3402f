// The dataset provider over TSQLQuery against an embedded database: packets, master-detail by
// parameters, and the resolver writing a client dataset's change log back in each update mode.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/tests/SqlTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using provider_messages::SRecordChanged;
using testsupport::TestDatabase;

// Lets the enum travel inside a QVariant, which is how addColumn and QFETCH carry a data row's
// values.
Q_DECLARE_METATYPE(TUpdateMode)

namespace {

/// Connection, source query, provider and client dataset over one SELECT.
struct Stack
{
    // Declaration order matters: members are destroyed in reverse, so the client dataset goes
    // before the provider it points to, the provider before the query, and the query before the
    // connection.
    TSQLConnection connection;
    TSQLQuery query;
    TDataSetProvider provider;
    TClientDataSet cds;

    // Wires the chain from connection to client dataset but opens nothing, so a test can still set
    // packet size, handlers or a master source before it calls cds.Open().
    Stack(const fb::ConnectionParams &params, const QString &sql, TUpdateMode mode = upWhereAll)
    {
        sqltest::configure(connection, params);
        query.SetSQLConnection(&connection);
        query.SQL().SetText(sql);
        provider.SetDataSet(&query);
        provider.SetUpdateMode(mode);
        provider.SetOptions(poRetainServerOrder);
        cds.SetProvider(&provider);
    }
};

} // namespace

// QtTest runs initTestCase once, then init before every test function and before every data row of
// the data-driven ones. The slots ending in _data supply those rows. Tests write through a Stack
// and check the outcome through m_other, a second attachment with its own transactions.
class TestSqlProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void updateModes_data();
    void updateModes();
    void insertDeleteAndNullOldValues();
    void rowsOfOtherShapesInOneApply();
    void uniqueViolation_data();
    void uniqueViolation();
    void lockConflictIsAnError();
    void callerTransactionAndHandlers();
    void joinWritesTheFirstTableOnly();
    void moneyRoundTrip();
    void packetsAndFetchOnDemand();
    void masterDetailThroughParams();
    void providerOptions();

private:
    QString value(const QString &sql);
    // Declared before m_other so that the attachment is destroyed first and the database it
    // belongs to afterwards.
    std::unique_ptr<TestDatabase> m_db;
    // Plays the other user: it seeds the tables, makes the competing changes and reads results
    // back from outside the Stack's connection.
    fb::Attachment m_other;
};

void TestSqlProvider::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_other = m_db->attach();
    // Columns the tests lean on: the unique CODE provokes a database error, STATUS shows whether
    // an insert left the default alone, and BALANCE and DUES differ in scale to exercise exact
    // decimals.
    sqltest::run(m_other,
                 QStringLiteral("create table TEST_ACCOUNT (ID integer not null primary key, "
                                "CODE varchar(10) not null unique, NAME varchar(40), "
                                "NOTE varchar(40), BALANCE numeric(18,4), DUES numeric(15,2), "
                                "STATUS char(1) default 'A', OPENED date)"));
    sqltest::run(
        m_other,
        QStringLiteral("create table TEST_ACCOUNT_LINE (LINE_ID integer not null primary key, "
                       "ACCOUNT_ID integer not null, AMOUNT numeric(18,4))"));
    sqltest::run(m_other, QStringLiteral("create table BIG (ID integer not null primary key, "
                                         "LABEL varchar(30), AMOUNT numeric(18,4))"));
    // Fills BIG on the server in one statement. AMOUNT is ID * 0.0001, so row 1 holds 0.0001 and
    // row 10000 holds 1, which gives packetsAndFetchOnDemand a total it can compute by hand.
    sqltest::run(m_other, QStringLiteral("execute block as declare i integer = 1; begin "
                                         "while (i <= 10000) do begin insert into BIG values "
                                         "(:i, 'row ' || :i, :i * 0.0001); i = i + 1; end end"));
}

// Puts back the same three accounts and three lines before each test, so a test may change or
// delete rows freely. BIG is left alone because the tests just read it.
void TestSqlProvider::init()
{
    sqltest::run(m_other, QStringLiteral("delete from TEST_ACCOUNT_LINE"));
    sqltest::run(m_other, QStringLiteral("delete from TEST_ACCOUNT"));
    sqltest::run(m_other,
                 QStringLiteral("insert into TEST_ACCOUNT (ID, CODE, NAME, NOTE, BALANCE, DUES) "
                                "values (1, 'A1', 'Ann', 'first', 10.5, 20)"));
    // The NULL NOTE is deliberate: insertDeleteAndNullOldValues edits this row to see how an old
    // NULL is matched.
    sqltest::run(m_other,
                 QStringLiteral("insert into TEST_ACCOUNT (ID, CODE, NAME, NOTE, BALANCE, DUES) "
                                "values (2, 'B2', 'Bob', null, 0, 0)"));
    sqltest::run(m_other,
                 QStringLiteral("insert into TEST_ACCOUNT (ID, CODE, NAME, NOTE, BALANCE, DUES) "
                                "values (3, 'C3', 'Cy', 'third', 1, 1)"));
    // Account 1 gets two lines, account 2 one and account 3 none, which are the three cases
    // masterDetailThroughParams steps through.
    sqltest::run(m_other, QStringLiteral("insert into TEST_ACCOUNT_LINE values (10, 1, 1.25)"));
    sqltest::run(m_other, QStringLiteral("insert into TEST_ACCOUNT_LINE values (11, 1, 2.5)"));
    sqltest::run(m_other, QStringLiteral("insert into TEST_ACCOUNT_LINE values (20, 2, 7)"));
}

// Reads one value in a fresh transaction on the second attachment. Changes that a Stack's
// connection has not committed are therefore invisible here, and callerTransactionAndHandlers
// depends on that.
QString TestSqlProvider::value(const QString &sql)
{
    fb::Transaction t(m_other);
    return m_other.queryValue(t, sql).toString();
}

void TestSqlProvider::updateModes_data()
{
    QTest::addColumn<TUpdateMode>("mode");
    QTest::addColumn<QString>("otherChange"); // what another attachment commits meanwhile
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("finalName");
    QTest::addColumn<QString>("finalNote");

    QTest::newRow("where-all, nobody else") << upWhereAll << "" << false << "Annie"
                                            << "first";
    // The WHERE clause carries the old NOTE 'first', but the row now says 'theirs', so no row
    // matches and NAME stays 'Ann'.
    QTest::newRow("where-all, other column changed")
        << upWhereAll << "NOTE = 'theirs'" << true << "Ann"
        << "theirs";
    // Here the WHERE clause holds the key and the old NAME. The foreign NOTE goes unnoticed, and
    // both changes survive side by side.
    QTest::newRow("where-changed, other column changed")
        << upWhereChanged << "NOTE = 'theirs'" << false << "Annie"
        << "theirs";
    // The old NAME 'Ann' is compared with the stored 'Anna', so the update finds no row and the
    // other writer's name stands.
    QTest::newRow("where-changed, same column changed")
        << upWhereChanged << "NAME = 'Anna'" << true << "Anna"
        << "first";
    // Documented: by key alone, the later writer wins and the other change is overwritten.
    QTest::newRow("where-key-only overwrites")
        << upWhereKeyOnly << "NAME = 'Anna'" << false << "Annie"
        << "first";
}

void TestSqlProvider::updateModes()
{
    QFETCH(TUpdateMode, mode);
    QFETCH(QString, otherChange);
    QFETCH(bool, conflict);
    QFETCH(QString, finalName);
    QFETCH(QString, finalNote);

    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"), mode);
    // The old values are read here, before the other attachment writes; they are what the update
    // is later compared with.
    s.cds.Open();
    QVERIFY(s.cds.Locate(QStringLiteral("ID"), Variant(1)));
    s.cds.Edit();
    s.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Annie"));
    s.cds.Post();
    // Must come after the read and before ApplyUpdates, otherwise the client would start from the
    // new values and no conflict could arise.
    if (!otherChange.isEmpty())
        sqltest::run(m_other,
                     QStringLiteral("update TEST_ACCOUNT set %1 where ID = 1").arg(otherChange));

    QString reconcileMessage;
    Variant serverName;
    // Called from within ApplyUpdates for a row that failed. The results are kept in locals and
    // compared afterwards, so a row without a conflict leaves them unset.
    s.cds.OnReconcileError = [&](TCustomClientDataSet *delta, EReconcileError &e, TUpdateKind,
                                 TReconcileAction &action) {
        reconcileMessage = e.Message();
        // CurValue is what the server holds now, as opposed to the old value read at Open or the
        // new one typed in. For the changed NAME that is 'Anna', not 'Ann' or 'Annie'.
        serverName = delta->FieldByName(QStringLiteral("NAME"))->CurValue();
        // Skipping leaves the edit in the change log, which is why ChangeCount is still 1 after a
        // conflict.
        action = raSkip;
    };
    // The return value is the number of rows in error, not the number written.
    const int errors = s.cds.ApplyUpdates(0);
    QCOMPARE(errors, conflict ? 1 : 0);
    QCOMPARE(s.cds.ChangeCount(), conflict ? 1 : 0);
    if (conflict) {
        QCOMPARE(reconcileMessage, SRecordChanged);
        QCOMPARE(serverName.toString(), finalName);
    }
    QCOMPARE(value(QStringLiteral("select NAME from TEST_ACCOUNT where ID = 1")), finalName);
    // coalesce turns a NULL note into an empty string, so the comparison has a definite text on
    // both sides.
    QCOMPARE(value(QStringLiteral("select coalesce(NOTE, '') from TEST_ACCOUNT where ID = 1")),
             finalNote);
    // Only the changed column is written.
    if (!conflict)
        QVERIFY(s.provider.LastStatements().first().startsWith(
            QLatin1String("UPDATE TEST_ACCOUNT SET NAME = ? WHERE")));
}

// Sends an insert, an update and a delete in one apply. The statement checks further down go by
// position, so the order of the edits here must match them.
void TestSqlProvider::insertDeleteAndNullOldValues()
{
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"), upWhereAll);
    s.cds.Open();
    s.cds.Append();
    s.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    s.cds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("D4"));
    // Both kinds of quote would break or alter a statement built by pasting values into it; bound
    // as a parameter, the name arrives unchanged.
    s.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("O'Neil \"x\""));
    s.cds.Post();
    QVERIFY(s.cds.Locate(QStringLiteral("ID"), Variant(2)));
    s.cds.Edit();
    // In SQL, NOTE = NULL is not true for any row, so under where-all a plain comparison would
    // miss this row and be reported as a conflict.
    s.cds.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("was null"));
    s.cds.Post();
    QVERIFY(s.cds.Locate(QStringLiteral("ID"), Variant(3)));
    s.cds.Delete();
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    QCOMPARE(s.cds.ChangeCount(), 0);

    // The insert leaves unset columns to their defaults; the old NULL compared with IS NULL.
    QCOMPARE(value(QStringLiteral("select STATUS || NAME from TEST_ACCOUNT where ID = 4")),
             QStringLiteral("AO'Neil \"x\""));
    QCOMPARE(value(QStringLiteral("select NOTE from TEST_ACCOUNT where ID = 2")),
             QStringLiteral("was null"));
    QCOMPARE(value(QStringLiteral("select count(*) from TEST_ACCOUNT where ID = 3")),
             QStringLiteral("0"));
    const QStringList &sql = s.provider.LastStatements();
    // One statement per changed row, in the order the changes were made: insert, update, delete.
    QCOMPARE(sql.size(), 3);
    QVERIFY(sql[0].startsWith(
        QLatin1String("INSERT INTO TEST_ACCOUNT (ID, CODE, NAME) VALUES (?, ?, ?)")));
    QVERIFY(sql[1].contains(QLatin1String("NOTE IS NULL")));
    QVERIFY(sql[2].startsWith(QLatin1String("DELETE FROM TEST_ACCOUNT WHERE ID = ?")));
    for (const QString &text : sql)
        QVERIFY2(!text.contains(QLatin1String("O'Neil")), "a value reached the SQL text");
}

void TestSqlProvider::rowsOfOtherShapesInOneApply()
{
    // Each row's statement and values are its own, whatever the row before it wrote: a wide
    // row, an edit that changed nothing, a narrower row and an insert.
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"),
            upWhereChanged);
    s.cds.Open();
    // Edits one account by key; fields and values are paired by index, so both lists need the same
    // length.
    const auto edit = [&](int id, const QStringList &fields, const QStringList &values) {
        QVERIFY(s.cds.Locate(QStringLiteral("ID"), Variant(id)));
        s.cds.Edit();
        for (qsizetype i = 0; i < fields.size(); ++i)
            s.cds.FieldByName(fields[i])->SetAsString(values[i]);
        s.cds.Post();
    };
    edit(1, {QStringLiteral("NAME"), QStringLiteral("NOTE")},
         {QStringLiteral("Annie"), QStringLiteral("one")});
    // Writes 'Bob' over 'Bob'. The row is posted but has no changed column, so it yields no
    // statement: four rows touched, three statements expected below.
    edit(2, {QStringLiteral("NAME")}, {QStringLiteral("Bob")});
    edit(3, {QStringLiteral("NOTE")}, {QStringLiteral("three")});
    s.cds.Append();
    s.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    s.cds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("D4"));
    s.cds.Post();
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    QCOMPARE(s.cds.ChangeCount(), 0);
    // Where-changed adds the old value of each changed column to the key. Row 1 changed two
    // columns and compares two, row 3 changed one and compares one, and nothing from row 1 leaks
    // into row 3's statement.
    QCOMPARE(s.provider.LastStatements(),
             QStringList({QStringLiteral("UPDATE TEST_ACCOUNT SET NAME = ?, NOTE = ? WHERE ID = ? "
                                         "AND NAME = ? AND NOTE = ?"),
                          QStringLiteral("UPDATE TEST_ACCOUNT SET NOTE = ? WHERE ID = ? AND "
                                         "NOTE = ?"),
                          QStringLiteral("INSERT INTO TEST_ACCOUNT (ID, CODE) VALUES (?, ?)")}));
    // The inner ordered select fixes the order in which list() joins the rows. coalesce is needed
    // because concatenating a NULL NOTE would make the whole entry NULL, and row 2 would drop out.
    QCOMPARE(value(QStringLiteral("select list(ID || ':' || NAME || '/' || coalesce(NOTE, '-'), "
                                  "' ') from (select * from TEST_ACCOUNT where ID < 4 "
                                  "order by ID)")),
             QStringLiteral("1:Annie/one 2:Bob/- 3:Cy/three"));
    // 'D4A-' is the code D4, the column default A that the insert did not override, and a dash for
    // the NAME that was left NULL.
    QCOMPARE(value(QStringLiteral("select CODE || STATUS || coalesce(NAME, '-') from TEST_ACCOUNT "
                                  "where ID = 4")),
             QStringLiteral("D4A-"));
}

void TestSqlProvider::uniqueViolation_data()
{
    QTest::addColumn<int>("maxErrors");
    QTest::addColumn<int>("changesLeft");
    QTest::addColumn<QString>("rowsWritten");
    // One error is already over the limit, so the good row is undone with the bad one: both
    // changes stay in the log and no row is stored.
    QTest::newRow("MaxErrors 0: nothing kept") << 0 << 2 << "0";
    // With -1 errors do not stop the apply: row 5 is stored and leaves the log, and the failed row
    // 6 remains as the one pending change.
    QTest::newRow("no limit: the good row kept") << -1 << 1 << "1";
}

void TestSqlProvider::uniqueViolation()
{
    QFETCH(int, maxErrors);
    QFETCH(int, changesLeft);
    QFETCH(QString, rowsWritten);
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"));
    s.cds.Open();
    // Values go in by field position, here ID, CODE and NAME; the remaining fields are not given.
    s.cds.AppendRecord({Variant(5), Variant("E5"), Variant("new")});
    // ID 6 is free but 'A1' belongs to account 1, so it is the unique constraint on CODE that
    // fails, not the primary key.
    s.cds.AppendRecord({Variant(6), Variant("A1"), Variant("duplicate code")});
    int code = 0;
    s.cds.OnReconcileError = [&](TCustomClientDataSet *, EReconcileError &e, TUpdateKind kind,
                                 TReconcileAction &action) {
        QCOMPARE(kind, ukInsert);
        code = e.ErrorCode();
        action = raSkip;
    };
    QCOMPARE(s.cds.ApplyUpdates(maxErrors), 1);
    // A non-zero code shows that the database raised the error and that its code reached the
    // client.
    QVERIFY(code != 0);
    QCOMPARE(s.cds.ChangeCount(), changesLeft);
    // The three seeded rows plus the two appended ones stay in the client dataset whether or not
    // the server accepted them.
    QCOMPARE(s.cds.RecordCount(), 5);
    QCOMPARE(value(QStringLiteral("select count(*) from TEST_ACCOUNT where ID in (5, 6)")),
             rowsWritten);
    // Holds for both data rows: the transaction used for the apply is ended after a rollback as
    // well as after a partial success.
    QVERIFY(!s.connection.InTransaction());
}

// Uses where-key-only so that old values play no part: the failure can come just from the row
// lock, not from a changed column.
void TestSqlProvider::lockConflictIsAnError()
{
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"),
            upWhereKeyOnly);
    s.cds.Open();
    // No Locate is needed: after Open the cursor is on the first row, which is ID 1 because of the
    // order by.
    s.cds.Edit();
    s.cds.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("mine"));
    s.cds.Post();

    fb::Transaction holder(m_other); // no wait: the conflict is reported at once
    // The update stays uncommitted, so holder keeps the row locked until the rollback below.
    m_other.execute(holder, QStringLiteral("update TEST_ACCOUNT set NOTE = 'held' where ID = 1"));
    QString message;
    s.cds.OnReconcileError = [&](TCustomClientDataSet *, EReconcileError &e, TUpdateKind,
                                 TReconcileAction &) { message = e.Message(); };
    // The provider side sees the error first, with the failing SQL in Context. After rrSkip the
    // row still counts as an error and reaches OnReconcileError, which fills message.
    s.provider.OnUpdateError = [&](TObject *, TCustomClientDataSet *, EUpdateError &e, TUpdateKind,
                                   TResolverResponse &response) {
        QVERIFY(e.ErrorCode() != 0);
        QVERIFY(e.Context().startsWith(QLatin1String("UPDATE TEST_ACCOUNT")));
        response = rrSkip;
    };
    QCOMPARE(s.cds.ApplyUpdates(0), 1);
    QVERIFY(!message.isEmpty());
    QCOMPARE(s.cds.ChangeCount(), 1);
    holder.rollback();
    // With the lock gone, the same logged change is sent again without a new edit and succeeds.
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    QCOMPARE(value(QStringLiteral("select NOTE from TEST_ACCOUNT where ID = 1")),
             QStringLiteral("mine"));
}

void TestSqlProvider::callerTransactionAndHandlers()
{
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"));
    s.cds.Open();
    s.cds.Edit();
    s.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("in caller's"));
    s.cds.Post();

    QStringList events;
    // Receives the whole delta before the rows are handled one by one; the single edit shows up as
    // one record.
    s.provider.OnUpdateData = [&](TObject *, TCustomClientDataSet *delta) {
        events << QStringLiteral("OnUpdateData:%1").arg(delta->RecordCount());
    };
    s.provider.BeforeUpdateRecord = [&](TObject *, TDataSet *source, TCustomClientDataSet *delta,
                                        TUpdateKind kind, bool &applied) {
        QCOMPARE(source, static_cast<TDataSet *>(&s.query));
        events << QStringLiteral("Before:%1:%2")
                      .arg(kind)
                      .arg(delta->FieldByName(QStringLiteral("NAME"))->NewValue().toString());
        // Leaves the row to the provider, which then builds and runs its own UPDATE.
        applied = false;
    };
    s.provider.AfterUpdateRecord = [&](TObject *, TDataSet *, TCustomClientDataSet *, TUpdateKind) {
        events << QStringLiteral("After");
    };
    TTransactionDesc desc;
    desc.TransactionID = 1;
    // Started before the apply, so the provider works inside this transaction and leaves its end
    // to the caller.
    s.connection.StartTransaction(desc);
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    // The caller's transaction stays open and holds the change.
    QVERIFY(s.connection.InTransaction());
    // The other attachment still reads 'Ann', which proves that the apply did not commit.
    QCOMPARE(value(QStringLiteral("select NAME from TEST_ACCOUNT where ID = 1")),
             QStringLiteral("Ann"));
    s.connection.Commit(desc);
    QCOMPARE(value(QStringLiteral("select NAME from TEST_ACCOUNT where ID = 1")),
             QStringLiteral("in caller's"));
    // The list fixes both the order of the events and their number: data, before, after, once each
    // for the one changed row.
    QCOMPARE(events, QStringList({QStringLiteral("OnUpdateData:1"),
                                  QStringLiteral("Before:%1:in caller's").arg(ukModify),
                                  QStringLiteral("After")}));

    // A handler that writes the row itself: no statement from the provider.
    s.cds.Edit();
    s.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("by handler"));
    s.cds.Post();
    s.provider.BeforeUpdateRecord = [&](TObject *, TDataSet *, TCustomClientDataSet *, TUpdateKind,
                                        bool &applied) {
        s.connection.ExecuteDirect(
            QStringLiteral("update TEST_ACCOUNT set NOTE = 'handled' where ID = 1"));
        // Tells the provider that the row is done, so it generates no SQL and clears the change as
        // if it had written it.
        applied = true;
    };
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    QVERIFY(s.provider.LastStatements().isEmpty());
    // NOTE comes from the handler, while NAME keeps the earlier value: the client's 'by handler'
    // was not sent to the server.
    QCOMPARE(value(QStringLiteral("select NAME || '/' || NOTE from TEST_ACCOUNT where ID = 1")),
             QStringLiteral("in caller's/handled"));
}

// Edits a column of each joined table and a computed one. Just the columns of the first table in
// the FROM clause are written; the other edits are dropped without being counted as errors.
void TestSqlProvider::joinWritesTheFirstTableOnly()
{
    Stack s(m_db->params(),
            QStringLiteral("select a.ID, a.NAME, l.LINE_ID, l.AMOUNT, l.AMOUNT * 2 as DOUBLED "
                           "from TEST_ACCOUNT a join TEST_ACCOUNT_LINE l on l.ACCOUNT_ID = a.ID "
                           "order by l.LINE_ID"),
            upWhereKeyOnly);
    s.cds.Open();
    // Origin names the real table behind the alias l, which is what lets a column be told apart
    // from those of TEST_ACCOUNT.
    QCOMPARE(s.cds.FieldByName(QStringLiteral("AMOUNT"))->Origin(),
             QStringLiteral("TEST_ACCOUNT_LINE.AMOUNT"));
    s.cds.Edit();
    s.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Joined"));
    s.cds.FieldByName(QStringLiteral("AMOUNT"))
        ->SetAsBCD(Decimal::fromString(QStringLiteral("99")));
    s.cds.FieldByName(QStringLiteral("DOUBLED"))
        ->SetAsBCD(Decimal::fromString(QStringLiteral("1")));
    s.cds.Post();
    QCOMPARE(s.cds.ApplyUpdates(0), 0);
    QCOMPARE(s.provider.LastStatements(),
             QStringList({QStringLiteral("UPDATE TEST_ACCOUNT SET NAME = ? WHERE ID = ?")}));
    QCOMPARE(value(QStringLiteral("select NAME from TEST_ACCOUNT where ID = 1")),
             QStringLiteral("Joined"));
    QCOMPARE(value(QStringLiteral("select AMOUNT from TEST_ACCOUNT_LINE where LINE_ID = 10")),
             QStringLiteral("1.25"));
}

void TestSqlProvider::moneyRoundTrip()
{
    // Eighteen significant digits, the full width of numeric(18,4) and more than a double can
    // hold, so any detour through floating point would show.
    const Decimal big = Decimal::fromString(QStringLiteral("12345678901234.5678"));
    // The smallest step of a column with four decimals, and negative, so that both a lost digit
    // and a lost sign would be noticed.
    const Decimal tiny = Decimal::fromString(QStringLiteral("-0.0001"));
    const Decimal dues = Decimal::fromString(QStringLiteral("9999999999999.99"));
    {
        // The inner scope destroys this Stack before the values are read back, so the later checks
        // see what the database stored and not the client's own copy.
        Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"));
        s.cds.Open();
        s.cds.Append();
        s.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
        s.cds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("M7"));
        s.cds.FieldByName(QStringLiteral("BALANCE"))->SetAsBCD(big);
        s.cds.FieldByName(QStringLiteral("DUES"))->SetAsBCD(dues);
        s.cds.Post();
        QVERIFY(s.cds.Locate(QStringLiteral("ID"), Variant(2)));
        s.cds.Edit();
        s.cds.FieldByName(QStringLiteral("BALANCE"))->SetAsBCD(tiny);
        s.cds.FieldByName(QStringLiteral("DUES"))
            ->SetAsBCD(Decimal::fromString(QStringLiteral("0.1")));
        s.cds.Post();
        QCOMPARE(s.cds.ApplyUpdates(0), 0);
    }
    QCOMPARE(value(QStringLiteral("select BALANCE from TEST_ACCOUNT where ID = 7")),
             QStringLiteral("12345678901234.5678"));
    QCOMPARE(value(QStringLiteral("select DUES from TEST_ACCOUNT where ID = 7")),
             QStringLiteral("9999999999999.99"));
    Stack again(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"));
    again.cds.Open();
    QVERIFY(again.cds.Locate(QStringLiteral("ID"), Variant(7)));
    QCOMPARE(again.cds.FieldByName(QStringLiteral("BALANCE"))->AsBCD(), big);
    QCOMPARE(again.cds.FieldByName(QStringLiteral("DUES"))->AsBCD(), dues);
    // DUES has just two decimals, yet it maps to the same exact decimal type as wider money
    // columns.
    QCOMPARE(again.cds.FieldByName(QStringLiteral("DUES"))->DataType(), ftFMTBcd);
    QVERIFY(again.cds.Locate(QStringLiteral("ID"), Variant(2)));
    QCOMPARE(again.cds.FieldByName(QStringLiteral("BALANCE"))->AsBCD(), tiny);
    // Written as 0.1 and stored with two decimals, it must still compare equal to 0.10.
    QCOMPARE(again.cds.FieldByName(QStringLiteral("DUES"))->AsBCD(),
             Decimal::fromString(QStringLiteral("0.10")));
    // Where-all compares the old money values exactly: a second edit finds its row.
    again.cds.Edit();
    again.cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("found"));
    again.cds.Post();
    // The cursor is still on account 2, so the WHERE clause includes BALANCE -0.0001 and DUES
    // 0.10. If either had been rounded, no row would match and this would return 1.
    QCOMPARE(again.cds.ApplyUpdates(0), 0);
}

void TestSqlProvider::packetsAndFetchOnDemand()
{
    Stack s(m_db->params(), QStringLiteral("select ID, LABEL, AMOUNT from BIG order by ID"));
    // Has to precede Open, which already fetches the first packet.
    s.cds.SetPacketRecords(100);
    s.cds.Open();
    QCOMPARE(s.cds.RecordCount(), 100);
    QVERIFY(s.cds.HasMoreRows());
    // Asks for a packet by hand; it returns the rows it added, and they are appended to those
    // already held.
    QCOMPARE(s.cds.GetNextPacket(), 100);
    QCOMPARE(s.cds.RecordCount(), 200);
    int rows = 0;
    std::int64_t idSum = 0;
    Decimal amountSum;
    // Starts with 200 rows in memory; Next pulls further packets when it runs past the loaded
    // ones, so the loop reaches all 10000.
    for (s.cds.First(); !s.cds.Eof(); s.cds.Next()) {
        ++rows;
        idSum += s.cds.Fields()[0]->AsInteger();
        amountSum = amountSum + s.cds.Fields()[2]->AsBCD();
        if (rows == 5000) // fetched on demand while walking
            QCOMPARE(s.cds.Fields()[1]->AsString(), QStringLiteral("row 5000"));
    }
    QCOMPARE(rows, 10000);
    // The sum of 1 to 10000 is 50005000; times 0.0001 that makes the 5000.5 expected for the
    // amounts, with no rounding because they are added as decimals.
    QCOMPARE(idSum, std::int64_t(10000) * 10001 / 2);
    QCOMPARE(amountSum, Decimal::fromString(QStringLiteral("5000.5")));
    QVERIFY(!s.cds.HasMoreRows());
    QVERIFY(!s.query.Active()); // the source closes once the rows ran out

    // Without fetch on demand only asked-for packets arrive.
    Stack manual(m_db->params(), QStringLiteral("select ID from BIG order by ID"));
    manual.cds.SetPacketRecords(10);
    manual.cds.SetFetchOnDemand(false);
    manual.cds.Open();
    // Last goes to the end of what is loaded, here row 10 of the first packet, and does not fetch
    // the rest.
    manual.cds.Last();
    QCOMPARE(manual.cds.RecordCount(), 10);
    QCOMPARE(manual.cds.Fields()[0]->AsInteger(), 10);
}

// The master's current row acts in two places: it supplies :ID to the detail query on the server
// side, and it selects the matching detail rows in the client dataset.
void TestSqlProvider::masterDetailThroughParams()
{
    Stack master(m_db->params(), QStringLiteral("select ID, NAME from TEST_ACCOUNT order by ID"));
    TDataSource masterSource;
    masterSource.SetDataSet(&master.cds);
    Stack detail(m_db->params(),
                 QStringLiteral("select LINE_ID, ACCOUNT_ID, AMOUNT from TEST_ACCOUNT_LINE "
                                "where ACCOUNT_ID = :ID order by LINE_ID"));
    // Fills the parameter by name: :ID takes the value of the master's ID field, so the names must
    // agree.
    detail.query.SetDataSource(&masterSource);
    // Open brings no detail rows of its own accord; they are fetched per master row as it becomes
    // current.
    detail.cds.SetPacketRecords(0);
    detail.cds.SetMasterSource(&masterSource);
    detail.cds.SetMasterFields(QStringLiteral("ID"));
    // Pairs with the master fields by position, so ACCOUNT_ID is matched against the master's ID.
    detail.cds.SetIndexFieldNames(QStringLiteral("ACCOUNT_ID"));
    master.cds.Open();
    detail.cds.Open();

    // Collects the visible line numbers and leaves the detail cursor at the end, which is why
    // First is called again before the edit below.
    auto lines = [&] {
        QStringList out;
        for (detail.cds.First(); !detail.cds.Eof(); detail.cds.Next())
            out << detail.cds.FieldByName(QStringLiteral("LINE_ID"))->AsString();
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(lines(), QStringLiteral("10,11"));
    master.cds.Next();
    QCOMPARE(lines(), QStringLiteral("20"));
    // The parameter shows which master the server was last asked for.
    QCOMPARE(detail.query.ParamByName(QStringLiteral("ID")).AsInteger(), 2);
    master.cds.Next();
    // Account 3 has no lines, so the result is empty, but the query was still run for it.
    QCOMPARE(lines(), QString());
    // Details already read are kept: returning to a master asks the server nothing.
    master.cds.First();
    QCOMPARE(lines(), QStringLiteral("10,11"));
    QCOMPARE(detail.query.ParamByName(QStringLiteral("ID")).AsInteger(), 3);

    // A detail row edited and applied lands under its master.
    detail.cds.First();
    detail.cds.Edit();
    detail.cds.FieldByName(QStringLiteral("AMOUNT"))
        ->SetAsBCD(Decimal::fromString(QStringLiteral("3.75")));
    detail.cds.Post();
    QCOMPARE(detail.cds.ApplyUpdates(0), 0);
    QCOMPARE(value(QStringLiteral("select AMOUNT from TEST_ACCOUNT_LINE where LINE_ID = 10")),
             QStringLiteral("3.75"));
}

void TestSqlProvider::providerOptions()
{
    Stack s(m_db->params(), QStringLiteral("select * from TEST_ACCOUNT order by ID"));
    s.cds.Open();
    // Removes account 1 on the client; this one logged delete is what the next two applies try to
    // send.
    s.cds.Delete();
    s.provider.SetOptions(poReadOnly);
    // A read-only provider refuses the apply as a whole by throwing, before any row is reported,
    // and the change stays in the log.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.cds.ApplyUpdates(0));
    QCOMPARE(s.cds.ChangeCount(), 1);

    // Replaces the previous options, so the apply now runs and the refusal becomes an ordinary row
    // error with its own message.
    s.provider.SetOptions(poDisableDeletes);
    QString message;
    s.cds.OnReconcileError = [&](TCustomClientDataSet *, EReconcileError &e, TUpdateKind,
                                 TReconcileAction &) { message = e.Message(); };
    QCOMPARE(s.cds.ApplyUpdates(0), 1);
    QCOMPARE(message, provider_messages::SNoDeletes);

    // Without poAllowCommandText the client side may not replace the query's SQL.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             s.provider.SetCommandText(QStringLiteral("select * from BIG")));
    s.provider.SetOptions(poAllowCommandText);
    s.provider.SetCommandText(QStringLiteral("select * from BIG"));
    // Trimmed because the SQL is held as a list of lines and its text can end in a line break.
    QCOMPARE(s.query.SQL().Text().trimmed(), QStringLiteral("select * from BIG"));

    // The table name can come from the handler.
    Stack named(m_db->params(), QStringLiteral("select ID, NOTE from TEST_ACCOUNT where ID = 3"));
    // The handler answers by filling the table reference, and the update below is written to that
    // table.
    named.provider.OnGetTableName = [](TObject *, TDataSet *, QString &table) {
        table = QStringLiteral("TEST_ACCOUNT");
    };
    named.cds.Open();
    named.cds.Edit();
    named.cds.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("named"));
    named.cds.Post();
    QCOMPARE(named.cds.ApplyUpdates(0), 0);
    QCOMPARE(value(QStringLiteral("select NOTE from TEST_ACCOUNT where ID = 3")),
             QStringLiteral("named"));
}

// Supplies a main without a GUI application. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSqlProvider)
#include "tst_sql_provider.moc"
