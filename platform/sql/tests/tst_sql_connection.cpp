// The driver framework against an embedded database: connecting, transactions and transaction
// scopes, metadata lists, statements with parameters, result metadata and type mapping, stored
// procedures.

#include "platform/core/Exception.h"
#include "platform/sql/AttachmentHold.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"
#include "platform/sql/tests/SqlTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using testsupport::TestDatabase;

// Runs the driver framework against one scratch database that the test functions share.
// initTestCase() builds the tables, and Qt Test then calls the slots in the order declared,
// pairing a slot with its _data() slot to run it once per row. A test usually opens a
// TSQLConnection of its own and acts on it, while m_admin, a second attachment, shows what has
// been committed, changes the schema from outside or ends the tested attachment. Because the data
// is shared, a test removes the rows it commits: later ones count on NUMBERS holding 1 to 5 and
// UNITS being empty.
class TestSqlConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectEventsAndFailure();
    void holdKeepsTheLatestClosedAttachment();
    void holdHandsAnAttachmentToTheSameCredentialsOnly();
    void explicitAndImplicitTransactions();
    void metadataLists();
    void fieldTypesAndOrigins();
    void rowsReadAsDatabaseValues();
    void parametersByNameAndOrder();
    void unidirectionalMoves();
    void keptStatementsYieldToDdl();
    void keeperKeepsStatementsForTheirTransaction();
    void cursorEndsWithItsTransaction();
    void readScopeSharesOneTransaction();
    void scopeJoinsAndOnlyOutermostCommits();
    void scopeRollsBackUnlessCommitted();
    void savepointUndoesOnlyTheFailedUnit();
    void failingCommitIsReported_data();
    void failingCommitIsReported();
    void firstErrorSurvivesFailingRollback_data();
    void firstErrorSurvivesFailingRollback();
    void storedProcedures();
    void tableNameFromSql_data();
    void tableNameFromSql();
    void settingsFollowParamsChanges();

private:
    /// The UNITS rows committed, as a second attachment sees them.
    QList<int> unitsSeenOutside();
    /// Ends the attachment of `c` from the second attachment, as an administrator would.
    void killAttachment(TSQLConnection &c);
    // Empties UNITS. Tests compare the whole table with an exact list of IDs, so one that commits
    // rows calls this at its end.
    void cleanUnits();

    // Declared before m_admin so that it is destroyed after it: members go in reverse order, and
    // the attachment must be gone before its database is.
    std::unique_ptr<TestDatabase> m_db;
    // Stays a default-constructed attachment until initTestCase() assigns the real one; nothing
    // may use it earlier.
    fb::Attachment m_admin;
};

namespace {

// Writes one row through Execute(), so the row belongs to the connection's open transaction and
// shares its fate. With no transaction open it would be committed at once. ID is the primary key,
// so a test must not use the same number twice while the first row is still there.
void insertUnit(TSQLConnection &c, int id)
{
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("ID"), ptInput).SetAsInteger(id);
    c.Execute(QStringLiteral("insert into UNITS (ID) values (:ID)"), &params);
}

} // namespace

// Starts a new transaction for each call, so the answer reflects what is committed at that moment.
// Rows that a tested connection has written but not committed don't appear, which is how the scope
// tests tell a joined commit() from a real one.
QList<int> TestSqlConnection::unitsSeenOutside()
{
    fb::Transaction t(m_admin);
    QList<int> ids;
    for (const fb::Value &v :
         m_admin.queryColumn(t, QStringLiteral("select ID from UNITS order by ID")))
        ids << int(v.toInt64());
    return ids;
}

// Asks the engine for the attachment id of `c` and deletes that row from MON$ATTACHMENTS, which
// makes Firebird end the attachment. `c` itself isn't told: it still holds its objects and open
// transactions, and finds out when a later call to the engine fails.
void TestSqlConnection::killAttachment(TSQLConnection &c)
{
    std::int64_t id = 0;
    {
        // The block ends this helper transaction on `c` while its attachment still lives. Left
        // open, it would have to be ended on a connection that is already gone.
        std::unique_ptr<fb::Transaction> t = c.StartImplicitTransaction(true);
        id = c.Attachment().attachmentId(*t);
    }
    fb::Transaction t(m_admin);
    m_admin.execute(t, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = ?"),
                    {fb::Value(static_cast<long long>(id))});
    t.commit();
}

void TestSqlConnection::cleanUnits()
{
    sqltest::run(m_admin, QStringLiteral("delete from UNITS"));
}

void TestSqlConnection::initTestCase()
{
    // The new database already has a schema: other tests expect MEMBER, ZBV_USER_SESSION and
    // REGISTER_CURRENT_USER without creating them.
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    // One column for each type whose mapping is tested. A new column also needs a value in the
    // insert below, another null in the union of rowsReadAsDatabaseValues() and an entry in the
    // list of fieldTypesAndOrigins().
    sqltest::run(m_admin, QStringLiteral("create table TYPES_ROW (ID integer not null primary key, "
                                         "S smallint, I integer, B bigint, M numeric(18,4), "
                                         "N numeric(15,2), F double precision, C char(4), "
                                         "V varchar(20), D date, T time, TS timestamp, BO boolean, "
                                         "TX blob sub_type text, BL blob sub_type binary)"));
    // The values sit where a careless conversion would show: B is beyond 32 bits, M has 18 digits
    // and so more than a double keeps exactly, N is a negative fraction with no whole part, 'ab'
    // is shorter than its char(4), and TS carries milliseconds.
    sqltest::run(m_admin, QStringLiteral("insert into TYPES_ROW values (1, -7, 123456, "
                                         "9000000000, 12345678901234.5678, -0.05, 2.5, 'ab', "
                                         "'text', date '2024-02-29', time '13:45:10', "
                                         "timestamp '2024-02-29 13:45:10.123', true, "
                                         "'long text', x'DEADBEEF')"));
    sqltest::run(m_admin, QStringLiteral("create table NUMBERS (N integer not null primary key, "
                                         "LABEL varchar(20))"));
    // Fills NUMBERS with the rows 1 'n1' to 5 'n5'. Tests that add rows use numbers above 100 and
    // delete them again, so that counts and ranges over the first five stay right.
    sqltest::run(m_admin, QStringLiteral("execute block as declare i integer = 1; begin "
                                         "while (i <= 5) do begin insert into NUMBERS values "
                                         "(:i, 'n' || :i); i = i + 1; end end"));
    sqltest::run(m_admin, QStringLiteral("create table UNITS (ID integer not null primary key)"));
    // A negative ID stands for work the engine must refuse at commit.
    sqltest::run(m_admin, QStringLiteral("create exception COMMIT_REFUSED 'Commit refused'"));
    // Runs inside the commit of a transaction and sees that transaction's own rows. The insert of
    // -1 therefore succeeds, and the error comes first from the commit, which is the case
    // failingCommitIsReported() needs.
    sqltest::run(m_admin, QStringLiteral("create trigger REFUSE_NEGATIVE_UNITS on transaction "
                                         "commit as begin if (exists(select 1 from UNITS "
                                         "where ID < 0)) then exception COMMIT_REFUSED; end"));
}

// Records the events in the order they arrive and compares the whole list at the end, so a
// missing, doubled or misplaced event fails the test. Two connections that cannot be opened
// follow, to check the error they raise.
void TestSqlConnection::connectEventsAndFailure()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    QStringList events;
    c.BeforeConnect = [&](TObject *) { events << QStringLiteral("BeforeConnect"); };
    c.AfterConnect = [&](TObject *) { events << QStringLiteral("AfterConnect"); };
    c.BeforeDisconnect = [&](TObject *) { events << QStringLiteral("BeforeDisconnect"); };
    c.AfterDisconnect = [&](TObject *) { events << QStringLiteral("AfterDisconnect"); };
    // Must come after configure(), which switches the prompt off. The expected list has OnLogin
    // between the two connect events, with the user name taken from Params.
    c.SetLoginPrompt(true);
    c.OnLogin = [&](TSQLConnection *, TStringList &login) {
        events << QStringLiteral("OnLogin:") + login.Values(QStringLiteral("User_Name"));
    };
    c.Open();
    QVERIFY(c.Connected());
    c.Close();
    QVERIFY(!c.Connected());
    QCOMPARE(events,
             QStringList({QStringLiteral("BeforeConnect"),
                          QStringLiteral("OnLogin:") + m_db->params().user,
                          QStringLiteral("AfterConnect"), QStringLiteral("BeforeDisconnect"),
                          QStringLiteral("AfterDisconnect")}));

    TSQLConnection missing;
    QVERIFY_THROWS_EXCEPTION(TDBXError, missing.Open());

    QTemporaryDir dir;
    TSQLConnection wrong;
    // The directory exists and is empty, so the missing file is the one thing wrong with the path.
    wrong.Params().SetValues(QStringLiteral("Database"), dir.filePath(QStringLiteral("none.fdb")));
    try {
        wrong.Open();
        QFAIL("no error for a missing database file");
    } catch (const TDBXError &e) {
        // The framework's own code says what kind of failure it was; the native code and the
        // engine error must come along with it, so that a caller can still get at the cause.
        QCOMPARE(e.ErrorCode(), int(TDBXErrorCodes::ConnectionFailed));
        QVERIFY(e.NativeError() != 0);
        QVERIFY(e.EngineError());
    }
    QVERIFY(!wrong.Connected());
}

// Counts attachments from outside while connections close under a TAttachmentHold. The hold keeps
// one closed attachment alive for reuse, so the count tells whether a Close() really detached.
void TestSqlConnection::holdKeepsTheLatestClosedAttachment()
{
    // Each call needs a transaction of its own, because Firebird's monitoring tables keep showing
    // the same picture within one transaction. Filtering on MON$SYSTEM_FLAG leaves out the
    // engine's internal attachments, which come and go by themselves.
    const auto attachments = [this] {
        fb::Transaction t(m_admin);
        return m_admin
            .queryColumn(t, QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                           "where MON$SYSTEM_FLAG = 0"))
            .front()
            .toInt64();
    };
    // The baseline includes m_admin, which is doing the counting, so the checks below compare with
    // this number and not with zero.
    const qint64 alone = attachments();
    {
        const TAttachmentHold hold;
        QVERIFY(!hold.Holds());
        TSQLConnection first;
        TSQLConnection second;
        sqltest::configure(first, m_db->params());
        sqltest::configure(second, m_db->params());
        first.Open();
        second.Open();
        first.Close();
        QVERIFY(!first.Connected());
        QVERIFY(hold.Holds());
        // Two above the baseline: the attachment `first` gave up, now held, and the one `second`
        // still has open.
        QCOMPARE(attachments(), alone + 2);
        // Only the latest is kept: the one held before goes.
        second.Close();
        // One above the baseline: the attachment of `second` took the place of the one held
        // before, which was detached.
        QCOMPARE(attachments(), alone + 1);
        // A connection opened and closed again meanwhile works as ever.
        first.Open();
        first.ExecuteDirect(QStringLiteral("select 1 from RDB$DATABASE"));
        first.Close();
        // Still one above. After the close a single attachment is held, so opening and closing
        // again has not piled up another.
        QCOMPARE(attachments(), alone + 1);
    }
    // The end of the block destroyed the hold, and with it went the attachment it kept. No hold is
    // current any more, so the close below detaches at once.
    QCOMPARE(attachments(), alone);
    QCOMPARE(TAttachmentHold::Current(), nullptr);

    // Without a hold a connection detaches when it closes.
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    c.Close();
    QCOMPARE(attachments(), alone);
}

// Uses the engine's attachment id as the mark of identity: the same id after a close and an open
// means the attachment was handed on, another id means a new sign-in.
void TestSqlConnection::holdHandsAnAttachmentToTheSameCredentialsOnly()
{
    const auto idOf = [](TSQLConnection &c) {
        std::unique_ptr<fb::Transaction> t = c.StartImplicitTransaction(true);
        return c.Attachment().attachmentId(*t);
    };
    // Lives to the end of the function, so every close below happens while a hold is current.
    const TAttachmentHold hold;
    TSQLConnection check;
    sqltest::configure(check, m_db->params());
    check.Open();
    const std::int64_t checkId = idOf(check);
    check.Close();
    // Another role is another sign-in: it attaches on its own and leaves the held one alone.
    TSQLConnection other;
    sqltest::configure(other, m_db->params());
    other.Params().SetValues(QStringLiteral("RoleName"), QStringLiteral("RDB$ADMIN"));
    other.Open();
    QVERIFY(idOf(other) != checkId);
    other.Close();
    // The same credentials go on with the attachment the first connection closed.
    TSQLConnection main;
    sqltest::configure(main, m_db->params());
    main.Open();
    // This also shows that closing `other` did not displace the held attachment. In the test
    // before, closing `second` did replace the held one, but there both connections had the same
    // credentials.
    QCOMPARE(idOf(main), checkId);
    // Having the right id isn't enough: the attachment handed on must also accept a write. The
    // count of 1 is the number of rows inserted.
    QCOMPARE(main.ExecuteDirect(QStringLiteral("insert into NUMBERS values (201, 'held')")), 1);
    main.ExecuteDirect(QStringLiteral("delete from NUMBERS where N = 201"));
    main.Close();
    // A held attachment the engine has lost since is not handed on.
    main.Open();
    // `main` now closes an attachment that the engine has already ended. `after` has the same
    // credentials and would be given it if the hold did not notice, and its select would then
    // fail.
    killAttachment(main);
    main.Close();
    TSQLConnection after;
    sqltest::configure(after, m_db->params());
    after.Open();
    QVERIFY(idOf(after) != checkId);
    after.ExecuteDirect(QStringLiteral("select 1 from RDB$DATABASE"));
    after.Close();
}

// Follows the rows above 100 from outside through each way a write can end: committed at once,
// rolled back, and committed explicitly. On the way it checks the errors for a transaction ID used
// twice, a commit with nothing open and a duplicate key.
void TestSqlConnection::explicitAndImplicitTransactions()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    auto countOutside = [&] {
        fb::Transaction t(m_admin);
        return m_admin.queryValue(t, QStringLiteral("select count(*) from NUMBERS where N > 100"))
            .toInt();
    };

    // Outside a transaction each write commits at once.
    QCOMPARE(c.ExecuteDirect(QStringLiteral("insert into NUMBERS values (101, 'x')")), 1);
    QCOMPARE(countOutside(), 1);

    TTransactionDesc desc;
    desc.TransactionID = 7;
    desc.IsolationLevel = xilREADCOMMITTED;
    c.StartTransaction(desc);
    QVERIFY(c.InTransaction());
    try {
        // ID 7 is still open, and the ID is what Commit() and Rollback() find a transaction by, so
        // it may stand for one open transaction at a time.
        c.StartTransaction(desc);
        QFAIL("a second transaction with the same ID was started");
    } catch (const TDBXError &e) {
        QCOMPARE(e.ErrorCode(), int(TDBXErrorCodes::DuplicateTransactionId));
    }
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("N"), ptInput).SetAsInteger(102);
    params.CreateParam(ftString, QStringLiteral("L"), ptInput).SetAsString(QStringLiteral("y"));
    QCOMPARE(c.Execute(QStringLiteral("insert into NUMBERS values (:N, :L)"), &params), 1);
    // Still 1, the row 101 from before: 102 is written but not yet committed.
    QCOMPARE(countOutside(), 1);
    c.Rollback(desc);
    QVERIFY(!c.InTransaction());
    QCOMPARE(countOutside(), 1);

    c.StartTransaction(desc);
    // The same two parameters serve the `?` form, where position counts and not the name: N was
    // created first and goes to the first mark, L to the second.
    QCOMPARE(c.Execute(QStringLiteral("insert into NUMBERS values (?, ?)"), &params), 1);
    c.Commit(desc);
    // Now 2, the rows 101 and 102.
    QCOMPARE(countOutside(), 2);
    try {
        c.Commit(desc);
        QFAIL("commit of a transaction that is not open");
    } catch (const TDBXError &e) {
        QCOMPARE(e.ErrorCode(), int(TDBXErrorCodes::InvalidTransactionId));
    }

    // A failing statement raises the driver's error with the engine's data.
    try {
        // 101 was committed at the start of the test, so the primary key refuses it.
        c.ExecuteDirect(QStringLiteral("insert into NUMBERS values (101, 'again')"));
        QFAIL("duplicate key accepted");
    } catch (const TDBXError &e) {
        QVERIFY(e.IsUniqueViolation());
        QCOMPARE(e.SQLState().size(), 5);
    }

    TCustomSQLDataSet *rows = nullptr;
    TParams one;
    one.CreateParam(ftInteger, QStringLiteral("N"), ptInput).SetAsInteger(100);
    // Given a third argument, Execute() hands back the open result through it. The caller owns
    // that dataset, hence the unique_ptr that takes it over straight after the check.
    c.Execute(QStringLiteral("select N from NUMBERS where N > :N order by N"), &one, &rows);
    QVERIFY(rows);
    std::unique_ptr<TCustomSQLDataSet> owned(rows);
    QCOMPARE(rows->Fields()[0]->AsInteger(), 101);
    rows->Close();
    // Puts NUMBERS back to its five rows for the tests that follow.
    c.ExecuteDirect(QStringLiteral("delete from NUMBERS where N > 100"));
}

// The connection is not opened explicitly here: the first look-up has to connect on its own.
void TestSqlConnection::metadataLists()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    TStringList tables;
    c.GetTableNames(tables);
    QVERIFY(tables.IndexOf(QStringLiteral("MEMBER")) >= 0);
    QVERIFY(tables.IndexOf(QStringLiteral("TYPES_ROW")) >= 0);
    // System tables are left out by default and appear when the second argument asks for them, as
    // the next two calls show.
    QCOMPARE(tables.IndexOf(QStringLiteral("RDB$RELATIONS")), -1);
    c.GetTableNames(tables, true);
    QVERIFY(tables.IndexOf(QStringLiteral("RDB$RELATIONS")) >= 0);

    TStringList fields;
    c.GetFieldNames(QStringLiteral("NUMBERS"), fields);
    QCOMPARE(fields.toQStringList(), QStringList({QStringLiteral("N"), QStringLiteral("LABEL")}));

    TStringList procedures;
    c.GetProcedureNames(procedures);
    QVERIFY(procedures.IndexOf(QStringLiteral("REGISTER_CURRENT_USER")) >= 0);
    const std::vector<SPParamDesc> params =
        c.GetProcedureParams(QStringLiteral("REGISTER_CURRENT_USER"));
    QCOMPARE(params.size(), size_t(1));
    QCOMPARE(params[0].szName, QStringLiteral("LOCAL_USER_NAME"));
    QCOMPARE(params[0].iParamType, ptInput);
    QCOMPARE(params[0].iDataType, ftString);
    QCOMPARE(c.GetPrimaryKeyColumns(QStringLiteral("MEMBER")),
             QStringList({QStringLiteral("MEMBER_TABLE_ID")}));
    QCOMPARE(c.GetPrimaryKeyColumns(QStringLiteral("RDB$RELATIONS")), QStringList());

    // A table made after the first look-up is still found, its columns in key order.
    c.ExecuteDirect(QStringLiteral("create table LATER_KEYS (A integer not null, "
                                   "B integer not null, C integer, primary key (B, A))"));
    // The key is declared as (B, A) while the table lists A first, so an answer in column order
    // would be wrong here.
    const QStringList laterKey({QStringLiteral("B"), QStringLiteral("A")});
    QCOMPARE(c.GetPrimaryKeyColumns(QStringLiteral("LATER_KEYS")), laterKey);
    {
        // A connection that has looked nothing up yet must give the same answer as the one that
        // was already in use when the table was made.
        TSQLConnection fresh;
        sqltest::configure(fresh, m_db->params());
        QCOMPARE(fresh.GetPrimaryKeyColumns(QStringLiteral("LATER_KEYS")), laterKey);
    }
    c.ExecuteDirect(QStringLiteral("drop table LATER_KEYS"));
}

// Opens one query over every column of TYPES_ROW plus an expression, then checks three things in
// turn: the field type each column maps to, the metadata taken from the table behind it, and the
// value read.
void TestSqlConnection::fieldTypesAndOrigins()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    // Needed for the check of C further down: without it the char(4) column reads as 'ab' and two
    // blanks, as settingsFollowParamsChanges() shows.
    c.Params().SetValues(QStringLiteral("TrimFixedChar"), QStringLiteral("True"));
    TSQLQuery q;
    q.SetSQLConnection(&c);
    // NEXT_I comes from no table column, so it has no origin. In SQL dialect 3, which configure()
    // sets, adding two integers gives a bigint, hence ftLargeint in the list below and 123456 + 1
    // = 123457 at the end.
    q.SQL().SetText(QStringLiteral("select t.*, t.I + 1 as NEXT_I from TYPES_ROW t"));
    q.Open();

    const struct
    {
        const char *name;
        TFieldType type;
    } expected[] = {{"ID", ftInteger}, {"S", ftSmallint}, {"I", ftInteger}, {"B", ftLargeint},
                    {"M", ftFMTBcd},   {"N", ftFMTBcd},   {"F", ftFloat},   {"C", ftFixedChar},
                    {"V", ftString},   {"D", ftDate},     {"T", ftTime},    {"TS", ftTimeStamp},
                    {"BO", ftBoolean}, {"TX", ftMemo},    {"BL", ftBlob},   {"NEXT_I", ftLargeint}};
    QCOMPARE(q.FieldCount(), int(std::size(expected)));
    for (const auto &e : expected) {
        TField *f = q.FieldByName(QString::fromLatin1(e.name));
        QVERIFY2(f->DataType() == e.type, e.name);
    }
    QCOMPARE(q.FieldByName(QStringLiteral("M"))->Origin(), QStringLiteral("TYPES_ROW.M"));
    QVERIFY(q.FieldByName(QStringLiteral("NEXT_I"))->Origin().isEmpty());
    // ID is flagged as key because it is the primary key of its table. The flags matter to code
    // that builds update statements from a dataset, and the blob TX must not be compared in a
    // where clause.
    QVERIFY(q.FieldByName(QStringLiteral("ID"))->ProviderFlags().testFlag(pfInKey));
    QVERIFY(!q.FieldByName(QStringLiteral("V"))->ProviderFlags().testFlag(pfInKey));
    QVERIFY(!q.FieldByName(QStringLiteral("TX"))->ProviderFlags().testFlag(pfInWhere));
    QVERIFY(qobject_cast<TSQLTimeStampField *>(q.FieldByName(QStringLiteral("TS"))));
    // Size() depends on the type: for the varchar it is the declared length of 20, for
    // numeric(15,2) the 2 decimal places.
    QCOMPARE(q.FieldByName(QStringLiteral("V"))->Size(), 20);
    QCOMPARE(q.FieldByName(QStringLiteral("N"))->Size(), 2);

    QCOMPARE(q.FieldByName(QStringLiteral("S"))->AsInteger(), -7);
    QCOMPARE(q.FieldByName(QStringLiteral("B"))->AsLargeInt(), Q_INT64_C(9000000000));
    // Compared as Decimal, because going through a double would lose the last of the 18 digits.
    QCOMPARE(q.FieldByName(QStringLiteral("M"))->AsBCD(),
             Decimal::fromString(QStringLiteral("12345678901234.5678")));
    QCOMPARE(q.FieldByName(QStringLiteral("N"))->AsBCD(),
             Decimal::fromString(QStringLiteral("-0.05")));
    QCOMPARE(q.FieldByName(QStringLiteral("C"))->AsString(), QStringLiteral("ab"));
    QCOMPARE(q.FieldByName(QStringLiteral("D"))->AsDateTime().toDate(), QDate(2024, 2, 29));
    QCOMPARE(q.FieldByName(QStringLiteral("TS"))->AsDateTime().toDateTime(),
             QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 123)));
    QCOMPARE(q.FieldByName(QStringLiteral("BO"))->AsBoolean(), true);
    QCOMPARE(q.FieldByName(QStringLiteral("TX"))->AsString(), QStringLiteral("long text"));
    QCOMPARE(q.FieldByName(QStringLiteral("BL"))->AsBytes(), QByteArray::fromHex("DEADBEEF"));
    QCOMPARE(q.FieldByName(QStringLiteral("NEXT_I"))->AsInteger(), 123457);
}

// Reads the same statement twice, once through the dataset and once through a plain cursor on
// m_admin, and walks both row by row. The cursor's values, turned into Variants, are the
// yardstick, so no expected values are written down here.
void TestSqlConnection::rowsReadAsDatabaseValues()
{
    // The dataset reads each kind of column from the engine's message itself; every value,
    // NULL included, must be what the database value of the column gives.
    const QString sql = QStringLiteral(
        "select t.* from TYPES_ROW t union all select 2, null, null, null, null, null, null, "
        "null, null, null, null, null, null, null, null from RDB$DATABASE");
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    TSQLQuery q;
    q.SetSQLConnection(&c);
    q.SQL().SetText(sql);
    q.Open();

    fb::Transaction t(m_admin);
    // The union has no order by, and the loop relies on both cursors giving the same order: both
    // run the same text over the same data.
    fb::Statement s(m_admin, t, sql);
    fb::ResultSet rows = s.openCursor();
    int seen = 0;
    for (; !q.Eof(); q.Next(), ++seen) {
        QVERIFY(rows.fetchNext());
        QCOMPARE(q.FieldCount(), rows.columnCount());
        for (int i = 0; i < rows.columnCount(); ++i) {
            const Variant expected = VariantFromValue(rows.value(i));
            const Variant &got = q.Fields()[i]->Value();
            // The kind is compared as well as the value, so the check doesn't depend on how ==
            // treats two values of different kinds.
            QVERIFY2(got.kind() == expected.kind() && got == expected,
                     qPrintable(QStringLiteral("row %1 column %2: %3 against %4")
                                    .arg(seen + 1)
                                    .arg(rows.column(i).alias, got.toString(),
                                         expected.toString())));
        }
    }
    // Without this count a dataset that came back empty would skip the loop and pass. The two rows
    // are the filled one and the one with 14 nulls after its ID.
    QCOMPARE(seen, 2);
    // The loop ends with the dataset; the plain cursor must have run out at the same point.
    QVERIFY(!rows.fetchNext());
}

// Covers how names in a text become parameters, how a prepared statement takes new values, and how
// a query that changes its text finds the statement it prepared for that text before.
void TestSqlConnection::parametersByNameAndOrder()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    TSQLQuery q;
    q.SetSQLConnection(&c);
    // A name used twice is one parameter bound twice; ':X' inside a literal is text.
    q.SQL().SetText(QStringLiteral("select N, LABEL, ':X' as LIT from NUMBERS "
                                   "where N >= :LOW and (N <= :HIGH or N = :LOW) order by N"));
    // The text has three marks, LOW, HIGH and LOW again, but two names. With LOW = 2 and HIGH = 3
    // the condition selects n2 and n3.
    QCOMPARE(q.ParamCount(), 2);
    q.ParamByName(QStringLiteral("LOW")).SetAsInteger(2);
    q.ParamByName(QStringLiteral("HIGH")).SetAsInteger(3);
    q.Open();
    QStringList seen;
    while (!q.Eof()) {
        seen << q.FieldByName(QStringLiteral("LABEL"))->AsString();
        QCOMPARE(q.FieldByName(QStringLiteral("LIT"))->AsString(), QStringLiteral(":X"));
        q.Next();
    }
    QCOMPARE(seen, QStringList({QStringLiteral("n2"), QStringLiteral("n3")}));
    QCOMPARE(q.RecNo(), 2);
    q.Close();

    TSQLQuery u;
    u.SetSQLConnection(&c);
    // Sets the label to itself, so the rows count as updated while the data stays as other tests
    // expect it. N <= 4 meets four rows.
    u.SQL().SetText(QStringLiteral("update NUMBERS set LABEL = LABEL where N <= :N"));
    u.ParamByName(QStringLiteral("N")).SetAsInteger(4);
    QCOMPARE(u.ExecSQL(), 4);
    QCOMPARE(u.RowsAffected(), 4);
    // After an explicit Prepare() a new value must reach the prepared statement: N = 1 now meets
    // one row where 4 met four.
    u.Prepare();
    QVERIFY(u.Prepared());
    u.ParamByName(QStringLiteral("N")).SetAsInteger(1);
    QCOMPARE(u.ExecSQL(), 1);

    // A query switched back and forth between two texts binds each text's own parameters in
    // that text's order and reads that text's columns.
    const QString byLabel =
        QStringLiteral("select N from NUMBERS where LABEL = :LABEL and N <= :HIGH");
    // HIGH stands before LOW in this text, while the other text has LABEL before HIGH. Binding one
    // text's values in the other's order would give wrong rows or an error.
    const QString byRange =
        QStringLiteral("select LABEL, N from NUMBERS where N <= :HIGH and N >= :LOW order by N");
    // The engine lists each prepared statement with an id of its own: a text prepared again
    // would show a new id.
    TSQLQuery monitor;
    // Has to be the same connection as that of `q`, since the text asks for the statements of
    // CURRENT_CONNECTION.
    monitor.SetSQLConnection(q.SQLConnection());
    monitor.SQL().SetText(
        QStringLiteral("select MON$STATEMENT_ID from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                       "CURRENT_CONNECTION and MON$SQL_TEXT starting with :TEXT"));
    // Finds a statement by the first 30 characters of its text, which is enough here: the two
    // texts already differ right after "select ". Gives -1 when the engine lists no such
    // statement.
    auto statementId = [&monitor](const QString &text) {
        monitor.ParamByName(QStringLiteral("TEXT")).SetAsString(text.left(30));
        monitor.Open();
        const qint64 id = monitor.IsEmpty() ? -1 : monitor.Fields()[0]->AsLargeInt();
        monitor.Close();
        return id;
    };
    qint64 firstIds[2] = {-1, -1};
    for (int round = 0; round < 2; ++round) {
        q.SQL().SetText(byLabel);
        q.ParamByName(QStringLiteral("LABEL")).SetAsString(QStringLiteral("n3"));
        q.ParamByName(QStringLiteral("HIGH")).SetAsInteger(5);
        q.Open();
        QCOMPARE(q.FieldCount(), 1);
        QCOMPARE(q.Fields()[0]->AsInteger(), 3);
        q.Close();
        q.SQL().SetText(byRange);
        // The range moves with the round, so a value left over from the round before would show: 2
        // to 3 starts at n2 in round 0, 3 to 4 starts at n3 in round 1.
        q.ParamByName(QStringLiteral("LOW")).SetAsInteger(2 + round);
        q.ParamByName(QStringLiteral("HIGH")).SetAsInteger(3 + round);
        q.Open();
        QCOMPARE(q.FieldCount(), 2);
        QCOMPARE(q.Fields()[1]->AsInteger(), 2 + round);
        QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("n%1").arg(2 + round));
        q.Close();
        // Both queries are closed by now, so an id above zero means the statement stayed prepared
        // after Close(). Equal ids in round 1 mean that switching the text did not prepare it
        // again.
        const qint64 ids[2] = {statementId(byLabel), statementId(byRange)};
        QVERIFY(ids[0] > 0 && ids[1] > 0);
        if (round == 0) {
            firstIds[0] = ids[0];
            firstIds[1] = ids[1];
        } else {
            QCOMPARE(ids[0], firstIds[0]);
            QCOMPARE(ids[1], firstIds[1]);
        }
    }
}

// The dataset reads forward through a cursor and keeps no earlier rows. First() is therefore
// accepted while the first row is current and refused once Next() has moved on, and nothing can be
// edited.
void TestSqlConnection::unidirectionalMoves()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    TSQLQuery q;
    q.SetSQLConnection(&c);
    q.SQL().SetText(QStringLiteral("select N from NUMBERS order by N"));
    q.Open();
    q.First(); // still on the first row: allowed
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    q.Next();
    QCOMPARE(q.Fields()[0]->AsInteger(), 2);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Prior());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.First());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Last());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Edit());
    QVERIFY(!q.CanModify());
}

// A closed query keeps its statement prepared for the next open. This test changes the table
// between opens, first its rows, then its columns, then drops it, and the kept statement must
// neither give an outdated answer nor stand in the way.
void TestSqlConnection::keptStatementsYieldToDdl()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    TSQLQuery ddl;
    ddl.SetSQLConnection(&c);
    ddl.SQL().SetText(QStringLiteral("create table KEPT (K integer)"));
    ddl.ExecSQL();
    ddl.SQL().SetText(QStringLiteral("insert into KEPT values (1)"));
    ddl.ExecSQL();

    // Closed and opened again on the same text, the query still sees what changed meanwhile.
    TSQLQuery q;
    q.SetSQLConnection(&c);
    q.SQL().SetText(QStringLiteral("select count(*) from KEPT"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    q.Close();
    // Runs the insert a second time, since the text of `ddl` is still the same, so the next count
    // is 2.
    ddl.ExecSQL();
    q.SQL().SetText(QStringLiteral("select count(*) from KEPT"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 2);
    q.Close();

    // Its columns as the table has them now, not as the kept description had them.
    q.SQL().SetText(QStringLiteral("select * from KEPT"));
    q.Open();
    QCOMPARE(q.FieldCount(), 1);
    q.Close();
    ddl.SQL().SetText(QStringLiteral("alter table KEPT add L varchar(5)"));
    ddl.ExecSQL();
    q.Open();
    // The second column arrived while the query was closed with its text unchanged, so the open
    // itself must notice that the kept description no longer fits.
    QCOMPARE(q.FieldCount(), 2);
    QCOMPARE(q.Fields()[1]->FieldName(), QStringLiteral("L"));
    q.Close();
    // Opened once more to check that the renewed description is the one kept from here on.
    q.Open();
    QCOMPARE(q.FieldCount(), 2);
    q.Close();

    // The statements kept for the next open must not hold the table in use.
    ddl.SQL().SetText(QStringLiteral("drop table KEPT"));
    ddl.ExecSQL();
    // The drop above went through, and now the open must fail instead of being served from a
    // statement prepared while the table still existed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
}

// Checks how long prepared statements live. Those made in an explicit transaction belong to it and
// go when it ends; an implicit transaction keeps none, and the caller's entry is used instead;
// reads asked for through PreparedRead() outlast transactions until they are released or the
// connection closes.
void TestSqlConnection::keeperKeepsStatementsForTheirTransaction()
{
    sqltest::run(m_admin, QStringLiteral("create table KEEPER (ID integer not null primary key, "
                                         "NOTE varchar(20))"));
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    const QString insert = QStringLiteral("insert into KEEPER (ID) values (?)");
    // The kept statement for `insert` in the current transaction, prepared when new.
    const auto kept = [&]() -> TKeptStatement & {
        // Looks up the current transaction at each call, so the same lambda gives the inner
        // transaction's statement once one has been started inside the outer.
        fb::Transaction *current = c.CurrentTransaction();
        TKeptStatement *entry = current ? c.PreparedStatement(*current, insert, nullptr) : nullptr;
        if (!entry)
            throw Exception(QStringLiteral("nothing kept outside a transaction"));
        return *entry;
    };
    const auto noteOf = [&](int id) {
        fb::Transaction t(m_admin);
        return m_admin
            .queryValue(t, QStringLiteral("select coalesce(NOTE, '') from KEEPER where ID = ?"),
                        {fb::Value(id)})
            .toString();
    };
    TTransactionDesc first;
    first.TransactionID = 1;

    // Within a transaction one statement serves every run of the text.
    c.StartTransaction(first);
    // Kept as a mark of identity to compare with later. The statement belongs to its entry, which
    // goes when the transaction ends.
    fb::Statement *prepared = kept().Statement.get();
    for (int id : {1, 2}) {
        TKeptStatement &entry = kept();
        QCOMPARE(entry.Statement.get(), prepared);
        entry.Statement->setValues({fb::Value(id)});
        entry.Statement->execute();
    }
    QCOMPARE(c.KeptStatementCount(), 1);
    // An implicit transaction ends with its statement: nothing is kept for it, and the
    // caller's own entry serves, prepared once and then moved to the next transaction.
    {
        TKeptStatement local;
        for (int id : {10, 11}) {
            std::unique_ptr<fb::Transaction> implicit = c.StartImplicitTransaction(false);
            // The transaction `first` is open and has this very text prepared, yet nothing may be
            // offered here: statements are looked up for the transaction passed in, not for the
            // connection as a whole.
            QCOMPARE(c.KeptStatement(insert, *implicit), nullptr);
            QCOMPARE(c.PreparedStatement(*implicit, insert, nullptr), nullptr);
            // With an entry from the caller, that entry is what comes back. In the second round it
            // already holds a statement from a transaction that has ended, and it must work in the
            // new one all the same.
            QCOMPARE(c.PreparedStatement(*implicit, insert, &local), &local);
            local.Statement->setValues({fb::Value(id)});
            local.Statement->execute();
            implicit->commit();
        }
        fb::Transaction t(m_admin);
        QCOMPARE(m_admin
                     .queryValue(t, QStringLiteral("select count(*) from KEEPER where ID in "
                                                   "(10, 11)"))
                     .toInt64(),
                 2);
    }
    // A statement the engine refuses leaves its entry empty, to be prepared again next time.
    const QString refused = QStringLiteral("insert into KEEPER (NO_SUCH_COLUMN) values (1)");
    QVERIFY_THROWS_EXCEPTION(fb::Error,
                             c.PreparedStatement(*c.CurrentTransaction(), refused, nullptr));
    // Still 1, the insert kept before: the refused text does not count as a kept statement.
    QCOMPARE(c.KeptStatementCount(), 1);
    // A transaction started inside keeps its own; its end leaves the outer one's alone.
    TTransactionDesc inner;
    inner.TransactionID = 2;
    c.StartTransaction(inner);
    // Both statements exist at this moment, so different addresses really mean two statements for
    // the same text.
    QVERIFY(kept().Statement.get() != prepared);
    QCOMPARE(c.KeptStatementCount(), 2);
    c.Rollback(inner);
    QCOMPARE(c.KeptStatementCount(), 1);
    c.Commit(first);
    QCOMPARE(c.KeptStatementCount(), 0);
    // Row 2 went in before the trigger below exists, so its note is null, which noteOf() turns
    // into an empty string.
    QCOMPARE(noteOf(2), QString());

    // Another attachment adds a trigger between two transactions: the next transaction's
    // statement is prepared anew and runs it.
    sqltest::run(m_admin, QStringLiteral("create trigger KEEPER_NOTE for KEEPER before insert as "
                                         "begin new.NOTE = 'triggered'; end"));
    c.StartTransaction(first);
    TKeptStatement &again = kept();
    again.Statement->setValues({fb::Value(3)});
    again.Statement->execute();
    c.Commit(first);
    QCOMPARE(noteOf(3), QStringLiteral("triggered"));

    // A rollback drops them as well, and so does closing the connection.
    c.StartTransaction(first);
    // Called for its effect alone: it prepares a statement, so that the rollback has something to
    // drop.
    kept();
    c.Rollback(first);
    QCOMPARE(c.KeptStatementCount(), 0);
    c.StartTransaction(first);
    kept();
    QCOMPARE(c.KeptStatementCount(), 1);
    // Closes with the transaction still open. Both the statement and the transaction must be gone
    // afterwards, so that the ID is free again.
    c.Close();
    QCOMPARE(c.KeptStatementCount(), 0);
    QVERIFY(!c.isTransactionOpen(first.TransactionID));

    // A read the caller vouches for serves every transaction until DDL may run, and does not
    // keep the table in use after that.
    const QString read = QStringLiteral("select ID from KEEPER where ID = ?");
    fb::Statement *readKept = nullptr;
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<fb::Transaction> implicit = c.StartImplicitTransaction(true);
        TKeptStatement &entry = c.PreparedRead(*implicit, read);
        // In the first round there is nothing to compare with yet. In the second the transaction
        // is a new one, but the statement must be the same.
        QVERIFY(!readKept || entry.Statement.get() == readKept);
        readKept = entry.Statement.get();
        entry.Statement->setValues({fb::Value(3)});
        fb::ResultSet rows = entry.Statement->openCursor();
        QVERIFY(rows.fetchNext());
        rows.close();
    }
    QCOMPARE(c.KeptReadCount(), 1);
    // What a caller does before DDL may run: a kept read would otherwise hold KEEPER in use.
    c.ReleaseIdleStatements();
    QCOMPARE(c.KeptReadCount(), 0);
    {
        std::unique_ptr<fb::Transaction> implicit = c.StartImplicitTransaction(true);
        // Prepares the read again, so that the Close() below has one to drop. The drop table at
        // the end would fail if anything still held the table.
        c.PreparedRead(*implicit, read);
    }
    c.Close();
    QCOMPARE(c.KeptReadCount(), 0);
    sqltest::run(m_admin, QStringLiteral("drop table KEEPER"));
}

// A cursor opened inside a transaction lives in it and cannot outlast it, while one opened outside
// any transaction has its own. The test ends a transaction under each of the two and reads on.
void TestSqlConnection::cursorEndsWithItsTransaction()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    TTransactionDesc desc;
    c.StartTransaction(desc);
    TSQLQuery q;
    q.SetSQLConnection(&c);
    q.SQL().SetText(QStringLiteral("select N from NUMBERS order by N"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    c.Commit(desc);
    try {
        q.Next();
        QFAIL("a cursor read on after its transaction ended");
    } catch (const TDBXError &e) {
        // The message is checked, and not just the type, so that the caller is told the reason and
        // does not get some engine error about an invalid cursor.
        QCOMPARE(e.Message(), sql_messages::SCursorTransactionEnded);
    }
    q.Close();
    // Outside a transaction the cursor keeps a read-only transaction of its own.
    q.Open();
    c.StartTransaction(desc);
    c.Commit(desc);
    // This cursor was opened before StartTransaction(), so starting and committing that
    // transaction leaves it alone and it goes on to row 2.
    q.Next();
    QCOMPARE(q.Fields()[0]->AsInteger(), 2);
}

// Reads that follow one another normally each start a transaction. Inside a ReadTransactionScope
// they share one, which the test recognises by the number the engine reports for it.
void TestSqlConnection::readScopeSharesOneTransaction()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    // Opens and closes a query that reports the number of the transaction it runs in, so two calls
    // with equal results ran in the same transaction.
    const auto transactionOfOpen = [&c] {
        TSQLQuery q;
        q.SetSQLConnection(&c);
        q.SQL().SetText(QStringLiteral("select CURRENT_TRANSACTION from RDB$DATABASE"));
        q.Open();
        const qint64 id = q.Fields()[0]->AsLargeInt();
        q.Close();
        return id;
    };
    QVERIFY(transactionOfOpen() != transactionOfOpen());

    TSQLQuery numbers;
    numbers.SetSQLConnection(&c);
    numbers.SQL().SetText(QStringLiteral("select N from NUMBERS order by N"));
    TSQLQuery count;
    count.SetSQLConnection(&c);
    count.SQL().SetText(QStringLiteral("select count(*) from UNITS"));
    qint64 shared = 0;
    {
        ReadTransactionScope reading(&c);
        // A second scope inside the first must join it. If it started a sharing of its own, or
        // ended the first one's when it goes, the opens would not agree on one number.
        ReadTransactionScope nested(&c);
        shared = transactionOfOpen();
        QCOMPARE(transactionOfOpen(), shared);
        count.Open();
        QCOMPARE(count.Fields()[0]->AsInteger(), 0);
        count.Close();
        // Committed elsewhere meanwhile: the next open in the scope sees it.
        sqltest::run(m_admin, QStringLiteral("insert into UNITS (ID) values (7)"));
        // Sharing a transaction must not freeze the data: this count rises from 0 to 1 within the
        // same transaction.
        count.Open();
        QCOMPARE(count.Fields()[0]->AsInteger(), 1);
        count.Close();
        // Left open on purpose when the block ends, to see what the end of the scope does to a
        // cursor still in use.
        numbers.Open();
        QCOMPARE(numbers.Fields()[0]->AsInteger(), 1);
    }
    // The cursor still open reads on after the scope; the next scope starts afresh.
    numbers.Next();
    QCOMPARE(numbers.Fields()[0]->AsInteger(), 2);
    {
        ReadTransactionScope reading(&c);
        QVERIFY(transactionOfOpen() != shared);
        // A disconnect inside a scope ends the shared transaction before the attachment.
        c.Close();
        QVERIFY(!numbers.Active());
        c.Open();
        // The scope outlives the disconnect: after the reconnect the opens share a transaction
        // again, a new one on the new attachment.
        const qint64 afterReconnect = transactionOfOpen();
        QCOMPARE(transactionOfOpen(), afterReconnect);
    }
    cleanUnits();
}

// Nested scopes first, with the outer one owning the transaction, then a scope inside a
// transaction the test starts itself. In both cases the joined scope must leave the transaction
// open.
void TestSqlConnection::scopeJoinsAndOnlyOutermostCommits()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    {
        TransactionScope outer(c);
        QVERIFY(outer.ownsTransaction());
        insertUnit(c, 1);
        {
            TransactionScope inner(c);
            QVERIFY(!inner.ownsTransaction());
            insertUnit(c, 2);
            inner.commit();
        }
        QVERIFY(c.InTransaction());
        // The inner commit() marked its unit as done and sent nothing to the database, so rows 1
        // and 2 are both still invisible from outside.
        QCOMPARE(unitsSeenOutside(), QList<int>());
        outer.commit();
        QVERIFY(!c.InTransaction());
    }
    QCOMPARE(unitsSeenOutside(), QList<int>({1, 2}));

    // In a transaction the caller started, a failing scope leaves the decision to the caller.
    TTransactionDesc desc;
    desc.TransactionID = 11;
    c.StartTransaction(desc);
    try {
        TransactionScope joined(c);
        insertUnit(c, 3);
        // Unwinding destroys `joined` without commit(). It does not own the transaction, so its
        // destructor leaves row 3 in place for the caller to commit or roll back.
        throw Exception(QStringLiteral("unit failed"));
    } catch (const Exception &) {
    }
    QVERIFY(c.isTransactionOpen(11));
    c.Commit(desc);
    QCOMPARE(unitsSeenOutside(), QList<int>({1, 2, 3}));
    cleanUnits();
}

// Three ways to leave an owning scope without keeping its rows: an exception, the plain end of the
// block, and an explicit rollback(). None of the rows 1 to 3 may be seen outside, so there is
// nothing to clean up.
void TestSqlConnection::scopeRollsBackUnlessCommitted()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    try {
        TransactionScope scope(c);
        insertUnit(c, 1);
        throw Exception(QStringLiteral("unit failed"));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("unit failed"));
    }
    QVERIFY(!c.InTransaction());
    {
        TransactionScope leftEarly(c);
        insertUnit(c, 2);
    }
    QVERIFY(!c.InTransaction());
    {
        TransactionScope undone(c);
        insertUnit(c, 3);
        undone.rollback();
        QVERIFY(!c.InTransaction());
        undone.commit(); // the unit has ended; nothing is left to commit
    }
    QCOMPARE(unitsSeenOutside(), QList<int>());
}

// Runs units as a long job would, one savepoint each inside a single transaction. The IDs tell the
// units apart: member 1 writes 10 and 11, member 2 writes 20 and 21, and so on.
void TestSqlConnection::savepointUndoesOnlyTheFailedUnit()
{
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    {
        TransactionScope run(c);
        // One unit per member; the second one fails after writing both its rows.
        for (int member = 1; member <= 3; ++member) {
            try {
                SavepointScope unit(c);
                QVERIFY(unit.usesSavepoint());
                insertUnit(c, member * 10);
                insertUnit(c, member * 10 + 1);
                // Thrown after both inserts, so the rollback to the savepoint has to take back 20
                // and 21 while 10 and 11 stay in the transaction.
                if (member == 2)
                    throw Exception(QStringLiteral("member failed"));
                unit.commit();
            } catch (const Exception &) {
            }
        }
        {
            SavepointScope undone(c);
            insertUnit(c, 40);
            // The explicit form of the same undo. It marks the unit as done, so the destructor
            // does not try to roll back to a savepoint that has been released.
            undone.rollback();
        }
        {
            SavepointScope outerUnit(c);
            insertUnit(c, 50);
            {
                // Left without commit(), so 51 is undone. The outer savepoint was set earlier and
                // is untouched by that, so its commit() still keeps 50.
                SavepointScope innerUnit(c);
                insertUnit(c, 51);
            }
            outerUnit.commit();
        }
        QVERIFY(c.InTransaction());
        QCOMPARE(unitsSeenOutside(), QList<int>());
        run.commit();
    }
    // What is left once the run commits: 20 and 21 went with the failed member, 40 with the
    // explicit rollback, 51 with the inner unit.
    QCOMPARE(unitsSeenOutside(), QList<int>({10, 11, 30, 31, 50}));

    // Outside a transaction the unit is a transaction of its own.
    try {
        SavepointScope unit(c);
        QVERIFY(!unit.usesSavepoint());
        // With nothing open, the unit started a transaction through the TransactionScope it holds.
        // The exception destroys that scope, which rolls back 60; the next unit commits 61.
        QVERIFY(c.InTransaction());
        insertUnit(c, 60);
        throw Exception(QStringLiteral("unit failed"));
    } catch (const Exception &) {
    }
    {
        SavepointScope unit(c);
        insertUnit(c, 61);
        unit.commit();
    }
    QVERIFY(!c.InTransaction());
    QCOMPARE(unitsSeenOutside(), QList<int>({10, 11, 30, 31, 50, 61}));
    cleanUnits();
}

void TestSqlConnection::failingCommitIsReported_data()
{
    QTest::addColumn<bool>("connectionLost");
    QTest::newRow("refused by the engine") << false;
    QTest::newRow("connection gone") << true;
}

// A commit can fail because the engine refuses it or because the attachment is gone. Both must
// reach the caller as an error, with IsConnectionLost() telling them apart.
void TestSqlConnection::failingCommitIsReported()
{
    QFETCH(bool, connectionLost);
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    {
        TransactionScope scope(c);
        insertUnit(c, 1);
        if (connectionLost)
            killAttachment(c);
        else
            insertUnit(c, -1);
        try {
            // commit() raises before it marks the scope as done, so the destructor still asks
            // whether the transaction is open. The check below expects it to be gone by then,
            // which leaves the destructor nothing to roll back.
            scope.commit();
            QFAIL("a failed commit passed as done");
        } catch (const TDBXError &e) {
            QCOMPARE(e.IsConnectionLost(), connectionLost);
            if (!connectionLost)
                QVERIFY(e.Message().contains(QLatin1String("Commit refused")));
        }
        QVERIFY(!c.InTransaction());
    }
    QCOMPARE(unitsSeenOutside(), QList<int>());
}

void TestSqlConnection::firstErrorSurvivesFailingRollback_data()
{
    QTest::addColumn<bool>("savepoint");
    QTest::newRow("transaction") << false;
    QTest::newRow("savepoint") << true;
}

// The unit fails on a connection that has just been lost, so the undo in the destructor fails as
// well. That second error may be logged but must not escape: an exception leaving a destructor
// during unwinding ends the program.
void TestSqlConnection::firstErrorSurvivesFailingRollback()
{
    QFETCH(bool, savepoint);
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    TTransactionDesc desc;
    desc.TransactionID = 12;
    if (savepoint)
        c.StartTransaction(desc);
    // Registers the one warning expected. Qt Test fails the function if it does not arrive, which
    // proves that the destructor tried the undo and did not just skip it.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(savepoint ? QStringLiteral("^Rollback to savepoint failed")
                                                   : QStringLiteral("^Rollback failed")));
    try {
        // Two optionals declared outside the if, so that the scope chosen lives on in the try
        // block and is destroyed by the unwinding, with the exception already on its way.
        std::optional<TransactionScope> transaction;
        std::optional<SavepointScope> unit;
        if (savepoint)
            unit.emplace(c);
        else
            transaction.emplace(c);
        insertUnit(c, 1);
        killAttachment(c);
        throw Exception(QStringLiteral("the unit's own error"));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("the unit's own error"));
    }
    QCOMPARE(unitsSeenOutside(), QList<int>());
}

// The three kinds of call: a procedure run for its effect, one that returns a value through an
// output parameter, and one that returns rows and is opened like a query.
void TestSqlConnection::storedProcedures()
{
    sqltest::run(m_admin, QStringLiteral("create procedure SQUARES (UPTO integer) "
                                         "returns (N integer, SQUARE bigint) as begin "
                                         "N = 1; while (N <= UPTO) do begin SQUARE = N * N; "
                                         "suspend; N = N + 1; end end"));
    sqltest::run(m_admin, QStringLiteral("create procedure ADD_UP (A integer, B integer) "
                                         "returns (TOTAL integer) as begin TOTAL = A + B; end"));
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();

    TSQLStoredProc reg;
    reg.SetSQLConnection(&c);
    reg.SetStoredProcName(QStringLiteral("register_current_user"));
    // The name is given in lower case and comes back in upper case, the way the engine stores
    // names written without quotes.
    QCOMPARE(reg.StoredProcName(), QStringLiteral("REGISTER_CURRENT_USER"));
    reg.ParamByName(QStringLiteral("LOCAL_USER_NAME")).SetAsString(QStringLiteral("jdoe"));
    reg.ExecProc();
    // Must use the connection that ran the procedure, because the row is found by
    // current_connection.
    TSQLQuery check;
    check.SetSQLConnection(&c);
    check.SQL().SetText(QStringLiteral("select LOCAL_USER_NAME from ZBV_USER_SESSION "
                                       "where ATTACHMENT_ID = current_connection"));
    check.Open();
    QCOMPARE(check.Fields()[0]->AsString(), QStringLiteral("jdoe"));

    TSQLStoredProc add;
    add.SetSQLConnection(&c);
    add.SetStoredProcName(QStringLiteral("ADD_UP"));
    // The parameters are filled in from the procedure's own description: A, B and the output
    // TOTAL, without the test creating them.
    QCOMPARE(add.ParamCount(), 3);
    add.ParamByName(QStringLiteral("A")).SetAsInteger(40);
    add.ParamByName(QStringLiteral("B")).SetAsInteger(2);
    add.ExecProc();
    QCOMPARE(add.ParamByName(QStringLiteral("TOTAL")).AsInteger(), 42);

    TSQLStoredProc squares;
    squares.SetSQLConnection(&c);
    squares.SetStoredProcName(QStringLiteral("SQUARES"));
    squares.ParamByName(QStringLiteral("UPTO")).SetAsInteger(4);
    squares.Open();
    std::int64_t sum = 0;
    int rows = 0;
    for (; !squares.Eof(); squares.Next(), ++rows)
        sum += squares.FieldByName(QStringLiteral("SQUARE"))->AsLargeInt();
    // `suspend` hands out one row for each pass of the loop: 1, 4, 9 and 16, which add up to 30.
    QCOMPARE(rows, 4);
    QCOMPARE(sum, std::int64_t(30));
}

void TestSqlConnection::tableNameFromSql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("plain") << "select * from member"
                           << "MEMBER";
    QTest::newRow("alias and join") << "SELECT m.A, s.B FROM MEMBER m JOIN MEMBER_STATUS_CODE s "
                                       "ON s.X = m.X"
                                    << "MEMBER";
    // Two false leads: the from inside the select list belongs to the subquery, and the one in the
    // literal is text. The table wanted is the one at the outer level.
    QTest::newRow("subquery in select list")
        << "select (select max(x) from OTHER) as MX, a from MEMBER where b = 'from X'"
        << "MEMBER";
    QTest::newRow("comment") << "select a /* from HIDDEN */ from\n  -- from NOPE\n  OPTION_VALUE"
                             << "OPTION_VALUE";
    // A quoted name loses its quotes but keeps its case and its blank, while the names without
    // quotes above come back in upper case.
    QTest::newRow("quoted") << "select * from \"Mixed Case\""
                            << "Mixed Case";
    // A subquery in place of a table has no name to give, so the result is empty; the table inside
    // it does not count.
    QTest::newRow("derived table") << "select * from (select 1 as A from RDB$DATABASE)"
                                   << "";
    QTest::newRow("no from") << "execute procedure P"
                             << "";
}

void TestSqlConnection::tableNameFromSql()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QCOMPARE(TableNameFromSQL(sql), table);
}

void TestSqlConnection::settingsFollowParamsChanges()
{
    // The transaction and cursor settings are worked out once and kept: every change to Params,
    // after they were first used, must still reach the next transaction and the next open.
    TSQLConnection c;
    sqltest::configure(c, m_db->params());
    c.Open();
    TSQLQuery q;
    q.SetSQLConnection(&c);
    q.SQL().SetText(QStringLiteral("select C from TYPES_ROW where ID = 1"));
    // Opens the query anew at each call, so the text shows the trimming setting in force at that
    // moment: 'ab' in a char(4) has two trailing blanks unless they are trimmed.
    const auto padded = [&q] {
        q.Open();
        const QString text = q.Fields()[0]->AsString();
        q.Close();
        return text;
    };
    QCOMPARE(c.DefaultIsolation(), xilREADCOMMITTED);
    QVERIFY(!c.TransactionOptionsFor(c.DefaultIsolation()).wait);
    QCOMPARE(padded(), QStringLiteral("ab  "));

    c.Params().SetValues(QStringLiteral("IsolationLevel"), QStringLiteral("Snapshot"));
    c.Params().SetValues(QStringLiteral("WaitOnLocks"), QStringLiteral("True"));
    c.Params().SetValues(QStringLiteral("LockTimeout"), QStringLiteral("7"));
    c.Params().SetValues(QStringLiteral("TrimFixedChar"), QStringLiteral("True"));
    QCOMPARE(c.DefaultIsolation(), xilREPEATABLEREAD);
    // The options must follow together with the level: waiting was off a moment ago and is now on,
    // with the timeout of 7 carried over from the text in Params.
    const fb::TransactionOptions o = c.TransactionOptionsFor(c.DefaultIsolation());
    QVERIFY(o.isolation == fb::TransactionOptions::Isolation::Snapshot);
    QVERIFY(o.wait);
    QCOMPARE(o.lockTimeout, 7);
    QCOMPARE(padded(), QStringLiteral("ab"));

    // A snapshot started now does not see what another attachment commits after it.
    TTransactionDesc desc;
    desc.TransactionID = 41;
    desc.IsolationLevel = xilCUSTOM;
    c.StartTransaction(desc);
    q.SQL().SetText(QStringLiteral("select count(*) from NUMBERS"));
    q.Open();
    // Taken inside the snapshot and used as the yardstick, so the check holds whatever number of
    // rows the table has. The first read also comes before the other attachment commits its row.
    const int before = q.Fields()[0]->AsInteger();
    q.Close();
    sqltest::run(m_admin, QStringLiteral("insert into NUMBERS values (4141, 'later')"));
    q.Open();
    // The row 4141 is committed, but after the snapshot began. A read committed transaction would
    // count one more here, so this shows that the new level reached the engine.
    QCOMPARE(q.Fields()[0]->AsInteger(), before);
    q.Close();
    c.Commit(desc);
    sqltest::run(m_admin, QStringLiteral("delete from NUMBERS where N = 4141"));

    // Replacing the whole list counts as a change too.
    TStringList fresh;
    fresh.Assign(c.Params());
    fresh.SetValues(QStringLiteral("IsolationLevel"), QString());
    // The level given under another name and with another value, which must lead to the same
    // isolation as Snapshot did above.
    fresh.SetValues(QStringLiteral("Driver TransIsolation"), QStringLiteral("RepeatableRead"));
    fresh.SetValues(QStringLiteral("TrimFixedChar"), QStringLiteral("False"));
    // Assigns to the connection's own list in one go instead of changing single entries, the case
    // in which a setting kept from before could go unnoticed.
    c.Params() = fresh;
    QCOMPARE(c.DefaultIsolation(), xilREPEATABLEREAD);
    q.SQL().SetText(QStringLiteral("select C from TYPES_ROW where ID = 1"));
    QCOMPARE(padded(), QStringLiteral("ab  "));
    // With no entries left the level falls back to read committed, the value it had at the start
    // of the test.
    c.Params().Clear();
    QCOMPARE(c.DefaultIsolation(), xilREADCOMMITTED);
}

// Supplies main() with an application object that needs no display. The .moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSqlConnection)
#include "tst_sql_connection.moc"
