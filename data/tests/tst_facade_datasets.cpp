// The facade's datasets on an embedded database: immediate apply with undo, record counts,
// column rules, the quote fix and the query factory.

#include "data/core/zbvNoBdeQueryFactory.h"
#include "data/tests/FacadeTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

/// Rows of FACADE_ROWS: many ten-row packets, the last one short.
constexpr int ManyRows = 2345;

// Runs the facade's queries, tables and stored procedures against one embedded database and one
// open connection, both shared by all tests. The schema and a large read-only table are built
// once, while init puts MEMBER back to two known rows before each test and each data row. Datasets
// find the connection by its name, so the tests seldom pass it on. Edits go through a dataset and
// are then checked with a separate count query, which shows what the server holds and not what the
// dataset remembers.
class TestFacadeDatasets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void manyPacketsHoldEveryRowInOrder();
    void requestLiveGovernsEditing();
    void refusedInsertShowsConflictingIdAndUndoes();
    void refusedEditAndDeleteAreUndone();
    void recordCountByCountQueryAndCache();
    void generalRecordCountLeavesFirstRow();
    void numericRoundsHalfToEven_data();
    void numericRoundsHalfToEven();
    void bigintOutOfRangeRaises();
    void searchTextExtendedKeepsItsStatement();
    void quoteFix_data();
    void quoteFix();
    void quoteFixRunsOnServer();
    void queryFactory();
    void storedProcFindsConnectionByName();

private:
    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so it would also be destroyed first: the connection must never outlive
    // its database.
    std::unique_ptr<Connected> m_c;
};

// Creates the test's own tables and procedure before the shared connection opens, so that
// connection finds them all committed.
void TestFacadeDatasets::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // Its foreign key to MEMBER is what lets the server refuse the delete of a member that still
    // has a child.
    run(*m_db, QStringLiteral("CREATE TABLE FACADE_CHILD (ID INTEGER NOT NULL PRIMARY KEY, "
                              "MEMBER_TABLE_ID INTEGER REFERENCES MEMBER (MEMBER_TABLE_ID))"));
    // AMOUNT stores four decimals, two more than a rounded read returns, and BIG can hold values
    // beyond a 32-bit integer.
    run(*m_db, QStringLiteral("CREATE TABLE FACADE_NUM (ID INTEGER NOT NULL PRIMARY KEY, "
                              "AMOUNT NUMERIC(15,4), BIG BIGINT)"));
    run(*m_db, QStringLiteral("CREATE PROCEDURE FACADE_DOUBLE (X INTEGER) RETURNS (Y INTEGER) AS "
                              "BEGIN Y = X * 2; END"));
    run(*m_db, QStringLiteral("CREATE TABLE FACADE_ROWS (ID INTEGER NOT NULL PRIMARY KEY, "
                              "LABEL VARCHAR(20), AMOUNT NUMERIC(18,2), STAMP TIMESTAMP)"));
    // Fills the table on the server in one statement. Row i gets a null label when i is a multiple
    // of 7, the amount i * 0.25 and a time i minutes after midnight, so a reader can work out
    // every expected value from the key alone.
    run(*m_db, QStringLiteral("execute block as declare i integer = 0; begin "
                              "while (i < %1) do begin "
                              "insert into FACADE_ROWS values (:i, "
                              "iif(mod(:i, 7) = 0, null, 'Row ' || :i), :i * 0.25, "
                              "dateadd(:i minute to timestamp '2021-03-28 00:00:00')); "
                              "i = i + 1; end end")
                   .arg(ManyRows));
    m_c = std::make_unique<Connected>(*m_db);
}

void TestFacadeDatasets::cleanupTestCase()
{
    // The connection closes first; the database cannot be dropped cleanly while it is still
    // attached.
    m_c.reset();
    m_db.reset();
}

// Qt Test calls this before each test and each data row. The baseline is Smith with key 1 and
// Jones with key 2, and many expected counts start from these two rows. FACADE_NUM is not cleared
// here, so tests that use it do so themselves.
void TestFacadeDatasets::init()
{
    // Children go first, as the foreign key would block deleting a member that is still referred
    // to.
    m_c->database->ExecuteDirect(QStringLiteral("delete from FACADE_CHILD"));
    m_c->database->ExecuteDirect(QStringLiteral("delete from MEMBER"));
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (1, 'Smith')"));
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (2, 'Jones')"));
}

namespace {
// Asks the server through a query of its own, so rows cached in a dataset under test do not count.
// The condition is pasted into the SQL as it stands and is meant for fixed texts only.
int countRows(const QString &where)
{
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select count(*) from MEMBER where ") + where);
    q.Open();
    return q.Fields()[0]->AsInteger();
}

// Opens the members for editing, sorted by key so that the first row is known. RequestLive is set
// before Open because it decides whether the opened rows can be changed.
void openMembers(TQuery &q)
{
    q.SetDatabaseName(QStringLiteral("TALLYHALL32Q"));
    q.SQL().SetText(
        QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME from MEMBER order by MEMBER_TABLE_ID"));
    q.SetRequestLive(true);
    q.Open();
}
} // namespace

// Reads 2345 rows forward and then backward, which takes 234 full packets and one of five rows,
// and compares every field with the value worked out from the row number.
void TestFacadeDatasets::manyPacketsHoldEveryRowInOrder()
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select ID, LABEL, AMOUNT, STAMP from FACADE_ROWS order by ID"));
    q.Open();
    QCOMPARE(q.PacketRecords(), 10);
    // QCOMPARE leaves only this lambda when it fails, so both loops ask currentTestFailed after
    // each call; without that, one wrong row would be followed by thousands more reports.
    const auto check = [&q](int i) {
        QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsInteger(), i);
        const TField *label = q.FieldByName(QStringLiteral("LABEL"));
        if (i % 7 == 0)
            QVERIFY(label->IsNull());
        else
            QCOMPARE(label->AsString(), QStringLiteral("Row %1").arg(i));
        // The raw value counts ten-thousandths. Row 3 holds 0.75, which is 7500, or 3 * 2500.
        QCOMPARE(q.FieldByName(QStringLiteral("AMOUNT"))->Value().toDecimal(),
                 Decimal::fromRaw(std::int64_t(i) * 2500));
        // Day and time of day are worked out apart, so no local clock change can shift the result.
        // Row 2344 is one day and 904 minutes on: 29 March, 15:04.
        const TDateTime stamp = TDateTime::fromDateTime(
            QDate(2021, 3, 28).addDays(i / 1440), QTime(0, 0).addSecs(i % 1440 * 60));
        QCOMPARE(q.FieldByName(QStringLiteral("STAMP"))->AsDateTime().value(), stamp.value());
    };
    int read = 0;
    while (!q.Eof()) {
        check(read);
        if (QTest::currentTestFailed())
            return;
        ++read;
        q.Next();
    }
    QCOMPARE(read, ManyRows);
    // Every packet stays in memory, in order, walking back.
    for (int i = ManyRows - 1; i >= 0; --i) {
        // After the forward loop the cursor still stands on the last row, so the first check here
        // needs no Prior before it.
        check(i);
        if (QTest::currentTestFailed())
            return;
        q.Prior();
    }
    // The Prior after row 0 had nowhere to go, and that attempt is what sets Bof.
    QVERIFY(q.Bof());
}

// A query is read-only unless RequestLive was set. The first half shows Edit refused on a plain
// open, the second the same statement made editable.
void TestFacadeDatasets::requestLiveGovernsEditing()
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(
        QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME from MEMBER order by MEMBER_TABLE_ID"));
    q.Open();
    QVERIFY(!q.CanModify());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Edit());
    q.Close();

    q.SetRequestLive(true);
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Brown"));
    q.Post();
    // Post sends the change to the server at once, so no pending change is left in the dataset.
    QCOMPARE(q.ChangeCount(), 0);
    QCOMPARE(countRows(QStringLiteral("LAST_NAME = 'Brown'")), 1);
}

// Posts a key that Smith already has. The refused row must vanish from the dataset as well, so
// that what the user sees agrees with the server again.
void TestFacadeDatasets::refusedInsertShowsConflictingIdAndUndoes()
{
    TQuery q;
    openMembers(q);
    q.Append();
    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(1);
    q.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Twin"));
    try {
        q.Post();
        QFAIL("duplicate key posted");
    } catch (const EDBEngineError &e) {
        // The user sees the short message about a conflicting ID, while the entry below keeps the
        // engine's words.
        QCOMPARE(e.Message(), nobde_messages::SConflictingID);
        QCOMPARE(int(e.Errors(0).Category), 38);
        QVERIFY(e.Errors(0).Message.contains(QLatin1String("PRIMARY or UNIQUE KEY")));
    }
    // The failed Post does not leave the dataset in insert state: the new row is dropped and
    // browsing goes on.
    QCOMPARE(q.State(), dsBrowse);
    QCOMPARE(q.ChangeCount(), 0);
    QVERIFY(!q.Locate(QStringLiteral("LAST_NAME"), Variant(QStringLiteral("Twin"))));
    QCOMPARE(countRows(QStringLiteral("1 = 1")), 2);

    // Inside the program's transaction the write waits for its commit.
    m_c->database->StartTransaction();
    q.Append();
    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(3);
    q.Post();
    // Post must not end a transaction that the program started. The rollback after it then takes
    // the new row away, which a commit inside Post would have prevented.
    QVERIFY(m_c->database->InTransaction());
    m_c->database->Rollback();
    QCOMPARE(countRows(QStringLiteral("MEMBER_TABLE_ID = 3")), 0);
}

// Covers the two other refusals, a changed key and a deleted row. In both cases the dataset must
// go back to what the server still holds.
void TestFacadeDatasets::refusedEditAndDeleteAreUndone()
{
    // Ties member 1 to a child row, so deleting that member breaks the foreign key.
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into FACADE_CHILD (ID, MEMBER_TABLE_ID) values (1, 1)"));
    TQuery q;
    openMembers(q);
    // A key change onto a used key is refused: the row shows its old key again.
    QVERIFY(q.Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(2)));
    q.Edit();
    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(1);
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, q.Post());
    QCOMPARE(q.ChangeCount(), 0);
    // Finding key 2 again proves the old value is back; if the refused edit had stayed, two rows
    // would show key 1.
    QVERIFY(q.Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(2)));
    QCOMPARE(q.FieldByName(QStringLiteral("LAST_NAME"))->AsString(), QStringLiteral("Jones"));

    // Member 1 still has a child row: the delete is refused and the row comes back.
    QVERIFY(q.Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(1)));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, q.Delete());
    QVERIFY(q.Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(1)));
    QCOMPARE(q.ChangeCount(), 0);
    QCOMPARE(countRows(QStringLiteral("MEMBER_TABLE_ID = 1")), 1);

    // Without the child the delete reaches the server at once.
    m_c->database->ExecuteDirect(QStringLiteral("delete from FACADE_CHILD"));
    // The cursor is still on member 1 from the Locate above, so this repeats the very delete that
    // was refused.
    q.Delete();
    QCOMPARE(countRows(QStringLiteral("MEMBER_TABLE_ID = 1")), 0);
}

// RecordCount asks the server for the number of rows instead of counting those fetched, keeps the
// answer until the next open and leaves the cursor alone. A filter and the legacy setting change
// where the number comes from.
void TestFacadeDatasets::recordCountByCountQueryAndCache()
{
    // Adds 25 rows to the two from init, which makes 27 and spans three packets.
    for (int i = 10; i < 35; ++i)
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (%1, 'N')")
                .arg(i));
    TQuery q;
    openMembers(q);
    QCOMPARE(q.RecNo(), 1);
    QCOMPARE(q.RecordCount(), 27); // more than the 10 rows fetched so far
    // Counting must not move the cursor or show in the row number.
    QCOMPARE(q.RecNo(), 1);
    q.Append();
    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(99);
    q.Post();
    QCOMPARE(q.RecordCount(), 27); // cached until the next open
    q.Close();
    q.Open();
    // Reopening drops the cached count, so the row posted above is now included.
    QCOMPARE(q.RecordCount(), 28);

    q.SetFilter(QStringLiteral("MEMBER_TABLE_ID < 3"));
    q.SetFiltered(true);
    // With a filter on, the cached 28 no longer applies: only keys 1 and 2 pass.
    QCOMPARE(q.RecordCount(), 2);
    q.SetFiltered(false);

    TQuery empty;
    empty.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    empty.SQL().SetText(QStringLiteral("select * from MEMBER where 1 = 0"));
    empty.Open();
    QCOMPARE(empty.RecordCount(), 0);

    TQuery legacy;
    // Set before the query opens. The count is the same 28, and it must again keep the position,
    // here row 2.
    legacy.SetLegacyRecordCount(true);
    openMembers(legacy);
    legacy.Next();
    QCOMPARE(legacy.RecordCount(), 28);
    QCOMPARE(legacy.RecNo(), 2);
}

// Tells none, one and several rows apart. The call moves the cursor to the first row, so a caller
// that needs its place has to save it.
void TestFacadeDatasets::generalRecordCountLeavesFirstRow()
{
    TQuery q;
    openMembers(q);
    q.Next();
    QCOMPARE(GetGeneralRecordCount(&q), grcMultiple);
    // Next had moved to row 2; the call brought the cursor back to row 1.
    QCOMPARE(q.RecNo(), 1);
    QVERIFY(HasMoreThanOneRecord(&q));
    q.Close();
    q.SQL().SetText(QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID = 1"));
    q.Open();
    QCOMPARE(GetGeneralRecordCount(&q), grcOne);
}

void TestFacadeDatasets::numericRoundsHalfToEven_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rounding");
    QTest::addColumn<QString>("read");
    QTest::newRow("1.2345") << "1.2345" << true << "1.23";
    QTest::newRow("half to even down") << "0.125" << true << "0.12";
    QTest::newRow("half to even up") << "0.135" << true << "0.14";
    QTest::newRow("negative half") << "-2.345" << true << "-2.34";
    QTest::newRow("rounding off") << "1.2345" << false << "1.2345";
}

void TestFacadeDatasets::numericRoundsHalfToEven()
{
    QFETCH(QString, stored);
    QFETCH(bool, rounding);
    QFETCH(QString, read);
    m_c->database->ExecuteDirect(QStringLiteral("delete from FACADE_NUM"));
    // The number is pasted without quotes, so the server reads it as an exact decimal and stores
    // every digit.
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into FACADE_NUM (ID, AMOUNT) values (1, %1)").arg(stored));
    TLiteQuery lite;
    lite.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    lite.SetBCDRounding(rounding);
    lite.SQL().SetText(QStringLiteral("select AMOUNT from FACADE_NUM"));
    lite.Open();
    // Compared as decimals: a binary floating-point value could not hold 0.125 and 0.135 alike
    // exactly, and the half rule would then be tested on the wrong number.
    QCOMPARE(lite.Fields()[0]->AsBCD(), Decimal::fromString(read));
    if (rounding) {
        // The same rule reaches the datasets through their packets.
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SQL().SetText(QStringLiteral("select AMOUNT from FACADE_NUM"));
        q.Open();
        QCOMPARE(q.Fields()[0]->AsBCD(), Decimal::fromString(read));
    }
}

// BIGINT columns appear as plain 32-bit integer fields. The largest value that fits, 2147483647,
// must read correctly and the next one must raise instead of wrapping to a negative number.
void TestFacadeDatasets::bigintOutOfRangeRaises()
{
    m_c->database->ExecuteDirect(QStringLiteral("delete from FACADE_NUM"));
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into FACADE_NUM (ID, BIG) values (1, 2147483647)"));
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into FACADE_NUM (ID, BIG) values (2, 2147483648)"));
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select BIG from FACADE_NUM order by ID"));
    // The second open reuses the statement and its description: the rule holds there too.
    for (int open = 0; open < 2; ++open) {
        q.Open();
        QCOMPARE(q.Fields()[0]->DataType(), ftInteger);
        QCOMPARE(q.Fields()[0]->AsInteger(), 2147483647);
        // The row that does not fit raises as soon as it is read, never truncated.
        QVERIFY_THROWS_EXCEPTION(EConvertError, [&] {
            q.Next();
            return q.Fields()[0]->AsInteger();
        }());
        q.Close();
    }
}

void TestFacadeDatasets::searchTextExtendedKeepsItsStatement()
{
    // A search sets its text and a handler then extends it (a division restriction): the next
    // search, with another value, finds the statement prepared for the extended text again.
    const QString search =
        QStringLiteral("select MEMBER_TABLE_ID from MEMBER where LAST_NAME starting with :NAME");
    const QString restricted = search + QStringLiteral(" and MEMBER_TABLE_ID > 0");
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    // Looks into the engine's own list of statements for this connection. The mark is passed as a
    // parameter, so the monitor's text does not contain it and the monitor never finds itself.
    TLiteQuery monitor;
    monitor.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    monitor.SQL().SetText(
        QStringLiteral("select MON$STATEMENT_ID from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                       "CURRENT_CONNECTION and MON$SQL_TEXT containing :MARK"));
    auto statementIds = [&monitor] {
        QList<qint64> ids;
        // Only the extended text contains this piece; the plain search does not.
        monitor.ParamByName(QStringLiteral("MARK")).SetAsString(QStringLiteral("ID > 0"));
        monitor.Open();
        for (; !monitor.Eof(); monitor.Next())
            ids << monitor.Fields()[0]->AsLargeInt();
        monitor.Close();
        return ids;
    };
    // Each prefix matches exactly one member, and the third search returns to the first member
    // with a different value.
    const struct
    {
        const char *name;
        int member;
    } searches[] = {{"Sm", 1}, {"Jo", 2}, {"Smi", 1}};
    QList<qint64> first;
    for (const auto &s : searches) {
        q.Close();
        // Assigned and at once replaced, as a handler would do. The short text is never run, and
        // it must not push the prepared extended statement out.
        q.SQL().SetText(search);
        q.SQL().SetText(restricted);
        // The parameter is set after the text, since the text is what defines it.
        q.ParamByName(QStringLiteral("NAME")).SetAsString(QString::fromLatin1(s.name));
        q.Open();
        QCOMPARE(q.Fields()[0]->AsInteger(), s.member);
        q.Next();
        QVERIFY(q.Eof());
        const QList<qint64> ids = statementIds();
        QCOMPARE(ids.size(), 1);
        // The first round stores the statement's id. Later rounds must find that same id and no
        // second one, which shows that the statement was not prepared again.
        if (first.isEmpty())
            first = ids;
        QCOMPARE(ids, first);
    }
}

// Double quotes around a value become apostrophes, as old SQL texts use them for strings. The scan
// has to know where it is: quotes inside an apostrophe literal or a comment stay as they are.
void TestFacadeDatasets::quoteFix_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("plain") << "select * from T where A = \"x\""
                           << "select * from T where A = 'x'";
    // The apostrophe was plain text between double quotes, so it has to be doubled once
    // apostrophes enclose the value.
    QTest::newRow("apostrophe inside") << "where A = \"O'Neil\""
                                       << "where A = 'O''Neil'";
    QTest::newRow("double quotes inside literal") << "where A = 'say \"hi\"'"
                                                  << "where A = 'say \"hi\"'";
    // Two double quotes inside a value stand for one, which needs no escape between apostrophes.
    QTest::newRow("doubled double quote") << "where A = \"a\"\"b\""
                                          << "where A = 'a\"b'";
    QTest::newRow("injection stays in its literal") << "where A = 'x\" OR \"1\"=\"1'"
                                                    << "where A = 'x\" OR \"1\"=\"1'";
    QTest::newRow("line comment") << "select 1 -- \"note\"\nfrom T"
                                  << "select 1 -- \"note\"\nfrom T";
    // The quotes in the comment are kept and those after it are replaced, so the scan must notice
    // where the comment ends.
    QTest::newRow("block comment") << "select /* \"a\" */ \"b\" from T"
                                   << "select /* \"a\" */ 'b' from T";
    QTest::newRow("no quotes") << "select 1 from T"
                               << "select 1 from T";
}

void TestFacadeDatasets::quoteFix()
{
    QFETCH(QString, sql);
    QFETCH(QString, fixed);
    QCOMPARE(ApplyQuoteFix(sql), fixed);
    // The quick test and the rewrite must agree: a fix is needed exactly when the rewrite changes
    // the text.
    QCOMPARE(NeedsQuoteFix(sql), sql != fixed);
}

void TestFacadeDatasets::quoteFixRunsOnServer()
{
    m_c->database->ExecuteDirect(
        QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (5, 'O''Neil')"));
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(
        QStringLiteral("select MEMBER_TABLE_ID from MEMBER where LAST_NAME = \"O'Neil\""));
    // The text is rewritten when it is assigned, before any Open, so reading it back shows the
    // fixed form. It is trimmed because the list's Text may end in a line break.
    QCOMPARE(q.SQL().Text().trimmed(),
             QStringLiteral("select MEMBER_TABLE_ID from MEMBER where LAST_NAME = 'O''Neil'"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 5);
    q.Close();

    // An apostrophe literal holding double quotes is a value, never SQL.
    q.SQL().SetText(
        QStringLiteral("select count(*) from MEMBER where LAST_NAME = 'x\" OR \"1\"=\"1'"));
    q.Open();
    // No member has this odd name. If the quotes inside had been turned into SQL, the condition
    // would be true for all three members and the count 3.
    QCOMPARE(q.Fields()[0]->AsInteger(), 0);
    q.Close();

    // Switched off, the double quotes reach the engine, which reads an identifier.
    q.SetCheckQuoteProblem(false);
    // Assigned again after the switch was turned off, as the fix acts on the text at assignment.
    q.SQL().SetText(QStringLiteral("select count(*) from MEMBER where LAST_NAME = \"Smith\""));
    QVERIFY_THROWS_EXCEPTION(Exception, q.Open());
}

// The factory functions raise until an implementation is installed. The test goes through the
// states in order: nothing installed, installed, and removed again, so later tests start without
// one.
void TestFacadeDatasets::queryFactory()
{
    QVERIFY_THROWS_EXCEPTION(EQueryFactory,
                             QueryFactory(m_c->database.get(), nullptr, QString(), QString()));
    try {
        StoredProcFactory(m_c->database.get(), nullptr, QStringLiteral("X"));
        QFAIL("stored procedure factory worked");
    } catch (const EQueryFactory &e) {
        QCOMPARE(e.Message(), query_factory_messages::SNoQueryFactory);
    }
    InstallNoBdeQueryFactory();
    {
        // The dataset comes back closed but ready for editing, with the quote fix already applied,
        // and the caller owns it.
        std::unique_ptr<TDataSet> ds = QueryFactory(
            m_c->database.get(), nullptr,
            QStringLiteral("select * from MEMBER where LAST_NAME = \"Smith\""), QString());
        auto *q = qobject_cast<TQuery *>(ds.get());
        QVERIFY(q);
        QVERIFY(!q->Active());
        QVERIFY(q->RequestLive());
        QVERIFY(q->Text().contains(QLatin1String("'Smith'")));
        q->Open();
        QVERIFY(q->CanModify());
        QCOMPARE(q->RecordCount(), 1);

        // The options are a comma-separated list. An unknown entry does no harm, and
        // skipQuoteReplacement keeps "A" as an identifier.
        std::unique_ptr<TDataSet> kept =
            QueryFactory(m_c->database.get(), nullptr, QStringLiteral("select \"A\" from T"),
                         QStringLiteral("other, skipQuoteReplacement"));
        QVERIFY(qobject_cast<TQuery *>(kept.get())->Text().contains(QLatin1String("\"A\"")));
        // The connection is passed as a plain object, so the factory has to check its type and
        // raise when it is no database.
        QObject notADatabase;
        QVERIFY_THROWS_EXCEPTION(
            EInvalidCast, QueryFactory(&notADatabase, nullptr, QStringLiteral("x"), QString()));
    }
    UninstallNoBdeQueryFactory();
    QVERIFY_THROWS_EXCEPTION(EQueryFactory,
                             QueryFactory(m_c->database.get(), nullptr, QString(), QString()));
}

// Stored procedures and tables find the shared connection by name alone, with blanks around it and
// case ignored.
void TestFacadeDatasets::storedProcFindsConnectionByName()
{
    TStoredProc sp;
    sp.SetDatabaseName(QStringLiteral(" tallyhall32q "));
    sp.SetStoredProcName(QStringLiteral("facade_double"));
    // The name is turned to upper case, which is how the engine stores names created without
    // quotes.
    QCOMPARE(sp.StoredProcName(), QStringLiteral("FACADE_DOUBLE"));
    QCOMPARE(sp.Database(), m_c->database.get());
    sp.ParamByName(QStringLiteral("X")).SetAsInteger(21);
    sp.ExecProc();
    QCOMPARE(sp.ParamByName(QStringLiteral("Y")).AsInteger(), 42);

    TTable t;
    t.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    t.SetTableName(QStringLiteral("member"));
    QVERIFY(t.Exists());
    // The table exists, so creating it must fail and leave its rows alone.
    QVERIFY_THROWS_EXCEPTION(Exception, t.CreateTable());
    t.Open();
    // Unlike a query, a table can be edited without RequestLive.
    QVERIFY(t.CanModify());
    QCOMPARE(t.RecordCount(), 2);
}

QTEST_GUILESS_MAIN(TestFacadeDatasets)
#include "tst_facade_datasets.moc"
