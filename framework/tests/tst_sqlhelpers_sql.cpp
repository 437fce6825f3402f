// Single-statement helpers on a real database: values as parameters (also ones that would break
// out of a literal), defaults of the one-value read, transactions of the execute helpers (a
// caller's transaction stays the caller's), generators, catalogue tests, the one-table dataset and
// member notes keyed by generator or at random.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"

using namespace facadetest;
using testsupport::TestDatabase;
using namespace Genutil;

// Checks the Genutil SQL helpers against one test database that initTestCase builds and the test
// slots share. Qt Test calls init before each test function and again before each data row, so a
// row starts without an open transaction and without rows that earlier tests added to PERSON. The
// helpers reach the database by name or through the TDatabase in m_c, while run and attach go
// through m_db and so serve as an independent view of it. PERSON rows 1 and 2 and the single
// SENTINEL row are fixed points for the comparisons, and a test that changes them has to put them
// back.
class TestSqlHelpersSql : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void recordExistsTakesValuesAsParameters_data();
    void recordExistsTakesValuesAsParameters();
    void returnValueAndDefaults_data();
    void returnValueAndDefaults();
    void countReadsFirstField();
    void runJoinsWhateverTransactionIsOpen();
    void commitUsesOwnTransaction();
    void commitJoinsCallerTransactionAndLeavesItOpen();
    void commitFailureRollsBackAndAbortsSilently();
    void generators();
    void tableAndFieldExistence_data();
    void tableAndFieldExistence();
    void preparedCatalogueQueryIsReused();
    void providerFlagsFromPrimaryKey();
    void builtDatasetUpdatesItsTable();
    void memberNoteWithRandomKey();
    void memberNoteWithGeneratorKey();
    void memberNoteFailureNamesTheNote();
    void fetchNSync();

private:
    // Given to Connected in initTestCase and to the helpers that take a database name, so both
    // mean the same connection.
    static QString db() { return QStringLiteral("SQLHELPERS"); }
    void dropNoteGenerator();

    // Members are destroyed in reverse order of declaration: m_scope goes before the m_prompts it
    // was built on, and m_c before the database behind it. Keep this order when adding members.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

// The tables, generator and rows are in place before the connection for the helpers is made.
// MEMBER_NOTE is not created here, although the note tests and one catalogue row count on it being
// there.
void TestSqlHelpersSql::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE TABLE PERSON (PERSON_ID INTEGER NOT NULL PRIMARY KEY, "
                              "NAME VARCHAR(60), QTY INTEGER)"));
    // Some test values carry the text DELETE FROM SENTINEL. The table keeps its one row only as
    // long as such text is stored or compared as data and not run.
    run(*m_db, QStringLiteral("CREATE TABLE SENTINEL (ID INTEGER)"));
    run(*m_db, QStringLiteral("CREATE GENERATOR TEST_GEN"));
    run(*m_db, QStringLiteral("INSERT INTO SENTINEL (ID) VALUES (1)"));
    run(*m_db,
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME, QTY) VALUES (1, 'O''Brien', 3)"));
    // The NULL quantity is what the null rows of returnValueAndDefaults read.
    run(*m_db,
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME, QTY) VALUES (2, 'Smith', NULL)"));
    m_c = std::make_unique<Connected>(*m_db, db());
    // While this scope lives, messages from the helpers go to m_prompts, where a test can script
    // and count them.
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestSqlHelpersSql::cleanupTestCase()
{
    // Taken down in the reverse order of setup: the prompt scope, then the connection, then the
    // database it uses.
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

void TestSqlHelpersSql::init()
{
    m_prompts.clear();
    // A failed QCOMPARE returns from the test at once and can leave its transaction open. Without
    // the rollback, the DELETE below would join that transaction and stay uncommitted.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    // Keys above 2 come from the tests themselves. Removing them lets a test insert its fixed keys
    // again and keeps the row count of 2 that countReadsFirstField expects.
    RunThisGenericSQLStatement(QStringLiteral("DELETE FROM PERSON WHERE PERSON_ID > 2"), db());
}

// AddMemberNote takes its key from this generator if it exists and a random key if not, so both
// key tests call this first to start from a known state. The existence check comes first because
// dropping a missing generator is an error.
void TestSqlHelpersSql::dropNoteGenerator()
{
    if (Genutil::GeneratorExists(NoteTableIdGenerator, db()))
        run(*m_db, QStringLiteral("DROP GENERATOR NOTE_TABLE_ID"));
}

void TestSqlHelpersSql::recordExistsTakesValuesAsParameters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("apostrophe") << "O'Brien" << true;
    QTest::newRow("plain") << "Smith" << true;
    // Pasted between quotes, this value would give NAME = 'x' OR '1'='1' and match every row. As a
    // parameter it is just a name that nobody has.
    QTest::newRow("always-true injection") << "x' OR '1'='1" << false;
    QTest::newRow("statement injection") << "'; DELETE FROM SENTINEL; --" << false;
    // The statement compares with = and not LIKE, so the percent sign matches only itself.
    QTest::newRow("wildcard") << "%" << false;
}

// Puts the same condition to RecordExists and to the count helper, which have to agree: the two
// fixed names differ, so a match counts 1 and a miss 0.
void TestSqlHelpersSql::recordExistsTakesValuesAsParameters()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    const QString sql = QStringLiteral("select PERSON_ID from PERSON where NAME = :NAME");
    QCOMPARE(RecordExists(sql, {{QStringLiteral("NAME"), Variant(name)}}, db()), exists);
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select count(*) from PERSON where NAME = :NAME"),
                                {{QStringLiteral("NAME"), Variant(name)}}, db()),
             exists ? 1 : 0);
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select count(*) from SENTINEL"), db()), 1);
}

// A NULL field and a missing row are treated alike: both give the default, whether that is text or
// empty. The last row shows that the default is ignored once there is a value, with O'Brien
// returned and not x.
void TestSqlHelpersSql::returnValueAndDefaults_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");
    const QString nullQty = QStringLiteral("select QTY from PERSON where PERSON_ID = 2");
    const QString noRow = QStringLiteral("select NAME from PERSON where PERSON_ID = 99");
    const QString value = QStringLiteral("select NAME from PERSON where PERSON_ID = 1");
    QTest::newRow("null, default 0") << nullQty << "0"
                                     << "0";
    QTest::newRow("null, empty default") << nullQty << ""
                                         << "";
    QTest::newRow("no row gives default") << noRow << "none"
                                          << "none";
    QTest::newRow("no row, empty default") << noRow << ""
                                           << "";
    QTest::newRow("value wins") << value << "x"
                                << "O'Brien";
}

void TestSqlHelpersSql::returnValueAndDefaults()
{
    QFETCH(QString, sql);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    QCOMPARE(GetThisGenericSQLReturnValue(sql, db(), defaultValue), expected);
}

// GetGenericSQLCount turns the first field of the result into an integer and does not need a
// count(*): QTY of person 1 gives 3, and a query without rows gives 0.
void TestSqlHelpersSql::countReadsFirstField()
{
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select count(*) from PERSON"), db()), 2);
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select QTY from PERSON where PERSON_ID = 1"), db()),
             3);
    QCOMPARE(
        GetGenericSQLCount(QStringLiteral("select QTY from PERSON where PERSON_ID = 99"), db()), 0);
    // The name Smith is no number. That raises a conversion error and is not taken as 0, so a
    // caller can tell it from an empty result.
    QVERIFY_THROWS_EXCEPTION(
        EConvertError,
        GetGenericSQLCount(QStringLiteral("select NAME from PERSON where PERSON_ID = 2"), db()));
    QVERIFY_THROWS_EXCEPTION(
        Exception, GetGenericSQLCount(QStringLiteral("select nonsense from PERSON"), db()));
}

void TestSqlHelpersSql::runJoinsWhateverTransactionIsOpen()
{
    const QString insert =
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (:ID, :NAME)");
    TDatabase *database = m_c->database.get();

    // With a transaction already open, the helper works inside it and leaves it open. Row 10
    // therefore disappears with the rollback, which it would not if the helper had committed.
    database->StartTransaction();
    RunThisGenericSQLStatement(insert,
                               {{QStringLiteral("ID"), Variant(10)},
                                {QStringLiteral("NAME"), Variant(QStringLiteral("Held"))}},
                               db());
    QVERIFY(database->InTransaction());
    database->Rollback();
    QVERIFY(!RecordExists(QStringLiteral("select 1 from PERSON where PERSON_ID = 10"), db()));

    // Without a transaction the engine keeps the statement on its own.
    const QString odd = QStringLiteral("x'); DELETE FROM SENTINEL; --");
    // The value would close both the literal and the VALUES list if it were pasted into the
    // statement. Here one row is inserted, the helper returns 1, and the text reads back
    // unchanged.
    QCOMPARE(RunThisGenericSQLStatement(
                 insert,
                 {{QStringLiteral("ID"), Variant(11)}, {QStringLiteral("NAME"), Variant(odd)}},
                 db()),
             1);
    QVERIFY(!database->InTransaction());
    QCOMPARE(GetThisGenericSQLReturnValue(
                 QStringLiteral("select NAME from PERSON where PERSON_ID = 11"), db()),
             odd);
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select count(*) from SENTINEL"), db()), 1);

    // Key 11 was stored just above, so the primary key refuses this insert and the helper lets the
    // error through to the caller.
    QVERIFY_THROWS_EXCEPTION(
        Exception,
        RunThisGenericSQLStatement(insert,
                                   {{QStringLiteral("ID"), Variant(11)},
                                    {QStringLiteral("NAME"), Variant(QStringLiteral("dup"))}},
                                   db()));
}

// With no transaction open, the helper starts one and ends it itself, so none is left afterwards,
// and success shows no message.
void TestSqlHelpersSql::commitUsesOwnTransaction()
{
    TDatabase *database = m_c->database.get();
    CommitThisGenericSQLStatement(
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (:ID, :NAME)"),
        {{QStringLiteral("ID"), Variant(20)},
         {QStringLiteral("NAME"), Variant(QStringLiteral("O'Hara"))}},
        database);
    QVERIFY(!database->InTransaction());
    QCOMPARE(m_prompts.prompts().size(), 0);

    // Committed: another attachment sees it.
    fb::Attachment other = m_db->attach();
    // Reading through m_c would prove nothing, since a connection also sees its own uncommitted
    // rows. This transaction belongs to a different attachment, which sees row 20 only once it is
    // committed.
    fb::Transaction t(other);
    const fb::Value name =
        other.queryValue(t, QStringLiteral("select NAME from PERSON where PERSON_ID = 20"));
    t.commit();
    QCOMPARE(name.toString(), QStringLiteral("O'Hara"));
}

// Despite its name, CommitThisGenericSQLStatement commits nothing when the caller already has a
// transaction. Rows 30 and 31 both stay pending until the caller ends it.
void TestSqlHelpersSql::commitJoinsCallerTransactionAndLeavesItOpen()
{
    TDatabase *database = m_c->database.get();
    database->StartTransaction();
    RunThisGenericSQLStatement(
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (30, 'first')"), db());
    CommitThisGenericSQLStatement(
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (31, 'second')"), database);
    QVERIFY(database->InTransaction());

    // An error inside the caller's transaction reaches the caller as it is.
    QVERIFY_THROWS_EXCEPTION(
        Exception,
        CommitThisGenericSQLStatement(
            QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (31, 'again')"), database));
    QVERIFY(database->InTransaction());
    // The message about an uncommitted transaction belongs to the case where the helper owns the
    // transaction. Here the caller handles the error, so no prompt may appear.
    QCOMPARE(m_prompts.prompts().size(), 0);

    // The caller decides: nothing of the transaction stays.
    database->Rollback();
    // Row 31 went through the commit helper and row 30 did not. A count of 0 shows that both were
    // still part of the caller's transaction.
    QCOMPARE(GetGenericSQLCount(
                 QStringLiteral("select count(*) from PERSON where PERSON_ID in (30, 31)"), db()),
             0);
}

// When the helper owns the transaction, a failure takes three steps: it rolls back, shows a
// message that ends with the statement text, and raises EAbort. Key 1 is already taken by O'Brien,
// which makes the insert fail.
void TestSqlHelpersSql::commitFailureRollsBackAndAbortsSilently()
{
    TDatabase *database = m_c->database.get();
    const QString sql =
        QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAME) VALUES (1, 'duplicate')");
    // The answer has to be scripted before the call, because the message is shown while the helper
    // is still running.
    m_prompts.expectMessage(mrOk, genutil_messages::STransactionNotCommitted + sql);
    QVERIFY_THROWS_EXCEPTION(EAbort, CommitThisGenericSQLStatement(sql, database));
    QVERIFY(!database->InTransaction());
    QCOMPARE(m_prompts.messageTexts(),
             QStringList{genutil_messages::STransactionNotCommitted + sql});
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // The existing row keeps its name, so the refused insert changed nothing.
    QCOMPARE(GetThisGenericSQLReturnValue(
                 QStringLiteral("select NAME from PERSON where PERSON_ID = 1"), db()),
             QStringLiteral("O'Brien"));
}

void TestSqlHelpersSql::generators()
{
    QVERIFY(Genutil::GeneratorExists(QStringLiteral("TEST_GEN"), db()));
    // Names are compared as stored: an unquoted name is kept in capitals.
    QVERIFY(!Genutil::GeneratorExists(QStringLiteral("test_gen"), db()));
    QVERIFY(!Genutil::GeneratorExists(QStringLiteral("NO_SUCH_GEN"), db()));
    QVERIFY(!Genutil::GeneratorExists(QStringLiteral("X' OR '1'='1"), db()));

    // The starting value is read and not assumed, and the later checks are relative to it: a step
    // of 1 gives first + 1, a further 10 gives first + 11, and a step of 0 returns that value
    // again without moving the generator.
    const int first = GetNextGeneratedValue(QStringLiteral("TEST_GEN"), db(), 1);
    QCOMPARE(GetNextGeneratedValue(QStringLiteral("TEST_GEN"), db(), 1), first + 1);
    QCOMPARE(GetNextGeneratedValue(QStringLiteral("TEST_GEN"), db(), 10), first + 11);
    QCOMPARE(GetNextGeneratedValue(QStringLiteral("TEST_GEN"), db(), 0), first + 11);

    // SQL does not accept a generator name as a parameter, so a name that brings further SQL with
    // it has to end in an error, just like the unknown name below.
    QVERIFY_THROWS_EXCEPTION(
        Exception,
        GetNextGeneratedValue(QStringLiteral("TEST_GEN,1)) from RDB$DATABASE --"), db()));
    QVERIFY_THROWS_EXCEPTION(Exception, GetNextGeneratedValue(QStringLiteral("NO_SUCH_GEN"), db()));
}

// Called without a query of the caller's, both catalogue tests compare names exactly as given, so
// lower case finds nothing. A field counts as existing only within its table: NAME exists in
// PERSON but not under the table NOPE.
void TestSqlHelpersSql::tableAndFieldExistence_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("tableExists");
    QTest::addColumn<bool>("fieldExists");
    QTest::newRow("both") << "PERSON"
                          << "NAME" << true << true;
    QTest::newRow("lower case is compared as given") << "person"
                                                     << "qty" << false << false;
    QTest::newRow("lower-case field") << "PERSON"
                                      << "qty" << true << false;
    QTest::newRow("missing field") << "PERSON"
                                   << "NOPE" << true << false;
    QTest::newRow("missing table") << "NOPE"
                                   << "NAME" << false << false;
    QTest::newRow("schema table") << "MEMBER_NOTE"
                                  << "NOTE_TYPE_CODE" << true << true;
    QTest::newRow("injection") << "PERSON' OR '1'='1"
                               << "NAME' OR '1'='1" << false << false;
}

void TestSqlHelpersSql::tableAndFieldExistence()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, tableExists);
    QFETCH(bool, fieldExists);
    QCOMPARE(IBTableExists(table, db()), tableExists);
    QCOMPARE(IBFieldExists(table, field, db()), fieldExists);
}

// A caller with many names to look up can pass its own query, with database and SQL text set
// beforehand. In this form lower-case names are found too, unlike in tableAndFieldExistence.
void TestSqlHelpersSql::preparedCatalogueQueryIsReused()
{
    TLiteQuery q;
    q.SetDatabaseName(db());
    q.SQL().SetText(genutil_sql::SFieldExists);
    QVERIFY(IBFieldExists(QStringLiteral("person"), QStringLiteral("name"), db(), &q));
    // The helper leaves the caller's query open. The two calls that follow show that an open query
    // is accepted and answers for the new names, not from the result of the last call.
    QVERIFY(q.Active());
    QVERIFY(!IBFieldExists(QStringLiteral("PERSON"), QStringLiteral("NOPE"), db(), &q));
    QVERIFY(IBFieldExists(QStringLiteral("SENTINEL"), QStringLiteral("ID"), db(), &q));

    // The table test works the same way with a TQuery: a hit and then a miss on one query, which
    // is still open at the end.
    TQuery tables;
    tables.SetDatabaseName(db());
    tables.SQL().SetText(genutil_sql::STableExists);
    QVERIFY(IBTableExists(QStringLiteral("sentinel"), db(), &tables));
    QVERIFY(!IBTableExists(QStringLiteral("nothing"), db(), &tables));
    QVERIFY(tables.Active());
}

void TestSqlHelpersSql::providerFlagsFromPrimaryKey()
{
    TLiteQuery q;
    q.SetDatabaseName(db());
    q.SQL().SetText(QStringLiteral("select PERSON_ID, NAME from PERSON"));
    // The query must be open before its fields are passed on, because the flags are set on the
    // field objects of the result.
    q.Open();
    QVERIFY(SetProviderFlags(db(), QStringLiteral("person"), q.Fields()));
    // PERSON_ID is the primary key, so it gets the key and where flags on top of the update flag,
    // while NAME gets the update flag alone. The table name was given in lower case and still
    // found its key.
    QCOMPARE(q.FieldByName(QStringLiteral("PERSON_ID"))->ProviderFlags(),
             TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    QCOMPARE(q.FieldByName(QStringLiteral("NAME"))->ProviderFlags(), TProviderFlags(pfInUpdate));

    // A database nobody knows: nothing raised, nothing claimed.
    QVERIFY(!SetProviderFlags(QStringLiteral("NO_SUCH_DATABASE"), QStringLiteral("PERSON"),
                              q.Fields()));
    q.Close();
}

void TestSqlHelpersSql::builtDatasetUpdatesItsTable()
{
    {
        // Without condition and order the SQL is a single line. The dataset comes back closed,
        // with one entry in its table list that allows inserts, updates and deletes, so the caller
        // can still adjust it before opening.
        auto ds =
            BuildMeAnSQLDataset(db(), QStringLiteral("PERSON"), QStringLiteral("PERSON_ID, NAME"));
        QCOMPARE(ds->SQL().Count(), 1);
        QCOMPARE(ds->SQL()[0], QStringLiteral("SELECT PERSON_ID, NAME FROM PERSON"));
        QVERIFY(!ds->Active());
        QCOMPARE(ds->TableList().Count(), 1);
        TTableListItem *item = ds->TableList().Items(0);
        QCOMPARE(item->TableName(), QStringLiteral("PERSON"));
        QCOMPARE(item->InsertRules(), irAlways);
        QCOMPARE(item->UpdateRules(), urAlways);
        QCOMPARE(item->DeleteRules(), drAlways);
        QVERIFY(!item->IgnoreTable());
        QVERIFY(!item->RandomIntegerKey());
        QVERIFY(item->ReturnDBValues());
    }

    // The condition is passed with its own WHERE, but the order without ORDER BY, which the helper
    // adds. Select, condition and order make the three lines.
    auto ds = BuildMeAnSQLDataset(
        db(), QStringLiteral("PERSON"), QStringLiteral("PERSON_ID, NAME, QTY"),
        QStringLiteral("WHERE PERSON_ID <= 2"), QStringLiteral("PERSON_ID DESC"));
    QCOMPARE(ds->SQL().Count(), 3);
    QCOMPARE(ds->SQL()[2], QStringLiteral("ORDER BY PERSON_ID DESC"));
    ds->Open();
    // Descending order puts person 2 first, so the edit below changes Smith without a search.
    QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Smith"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("QTY"))->SetAsInteger(42);
    ds->Post();
    ds->Append();
    ds->FieldByName(QStringLiteral("PERSON_ID"))->SetAsInteger(40);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("D'Arcy"));
    ds->Post();
    ds->Close();
    // Read back through separate statements after the dataset is closed, so the values come from
    // the table and not from the dataset's own records.
    QCOMPARE(GetGenericSQLCount(QStringLiteral("select QTY from PERSON where PERSON_ID = 2"), db()),
             42);
    QVERIFY(RecordExists(QStringLiteral("select 1 from PERSON where PERSON_ID = 40 and NAME = :N"),
                         {{QStringLiteral("N"), Variant(QStringLiteral("D'Arcy"))}}, db()));
    // init deletes rows but does not reset this one. The null cases of returnValueAndDefaults need
    // QTY of person 2 to be NULL again.
    RunThisGenericSQLStatement(QStringLiteral("UPDATE PERSON SET QTY = NULL WHERE PERSON_ID = 2"),
                               db());
}

void TestSqlHelpersSql::memberNoteWithRandomKey()
{
    dropNoteGenerator();
    // The note takes its date from this environment's clock. A fixed time makes an exact
    // comparison of NOTE_DATE possible.
    m_c->folder.environment.setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
    const QString text = QStringLiteral("Called about dues; spoke to O'Neil");
    AddMemberNote(77, text, QStringLiteral("CLERK1"), db());

    // Reading through another attachment also shows that AddMemberNote had committed the note by
    // the time it returned.
    fb::Attachment other = m_db->attach();
    fb::Transaction t(other);
    const QString where = QStringLiteral(" from MEMBER_NOTE where MEMBER_TABLE_ID = 77");
    auto value = [&](const char *column) {
        return other.queryValue(t, QStringLiteral("select ") + QLatin1String(column) + where);
    };
    QCOMPARE(other.queryValue(t, QStringLiteral("select count(*)") + where).toInt(), 1);
    // A random key cannot be predicted, so the test only asks that there is one.
    QVERIFY(!value("NOTE_TABLE_ID").isNull());
    // No note type was passed, and the column holds NULL and not an empty string.
    QVERIFY(value("NOTE_TYPE_CODE").isNull());
    QCOMPARE(value("NOTE").toString(), text);
    QCOMPARE(value("STAFF_CODE").toString(), QStringLiteral("CLERK1"));
    QCOMPARE(value("NOTE_DATE").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
    t.commit();
}

void TestSqlHelpersSql::memberNoteWithGeneratorKey()
{
    dropNoteGenerator();
    run(*m_db, QStringLiteral("CREATE GENERATOR NOTE_TABLE_ID"));
    // The generator stands at 5000 and the note takes the next value, which is why 5001 is
    // expected below.
    run(*m_db, QStringLiteral("SET GENERATOR NOTE_TABLE_ID TO 5000"));
    // Each note test uses its own member number, because init does not clear MEMBER_NOTE and the
    // queries select by member.
    AddMemberNote(78, QStringLiteral("Typed note"), QStringLiteral("CLERK2"), db(),
                  QStringLiteral("GENERAL"));
    QCOMPARE(GetGenericSQLCount(
                 QStringLiteral("select NOTE_TABLE_ID from MEMBER_NOTE where MEMBER_TABLE_ID = 78"),
                 db()),
             5001);
    QCOMPARE(
        GetThisGenericSQLReturnValue(
            QStringLiteral("select NOTE_TYPE_CODE from MEMBER_NOTE where MEMBER_TABLE_ID = 78"),
            db()),
        QStringLiteral("GENERAL"));
    // The tests also drop it at their start, since a failed comparison above returns before this
    // line is reached.
    dropNoteGenerator();
}

void TestSqlHelpersSql::memberNoteFailureNamesTheNote()
{
    // The table refuses this staff code, so the post fails in the engine.
    run(*m_db, QStringLiteral("ALTER TABLE MEMBER_NOTE ADD CONSTRAINT CHK_NOTE_STAFF CHECK "
                              "(STAFF_CODE <> 'REFUSED')"));
    // A plain try block is used because the message matters as well as the type. EAbort has its
    // own handler ahead of the general one, so a silent abort cannot pass for an error that names
    // the note.
    try {
        AddMemberNote(79, QStringLiteral("Lost note"), QStringLiteral("REFUSED"), db());
        QFAIL("no error");
    } catch (const EAbort &) {
        QFAIL("silent abort");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), genutil_messages::SCannotSaveNote + QStringLiteral("Lost note"));
    }
    // The failed post must not leave a partly saved note behind.
    QVERIFY(!RecordExists(QStringLiteral("select 1 from MEMBER_NOTE where MEMBER_TABLE_ID = 79"),
                          db()));
    // An unknown database is an error here, whereas SetProviderFlags answers it with false: a note
    // that cannot be saved must not go unnoticed.
    QVERIFY_THROWS_EXCEPTION(Exception, AddMemberNote(79, QStringLiteral("x"), QStringLiteral("C"),
                                                      QStringLiteral("NO_SUCH_DATABASE")));
    run(*m_db, QStringLiteral("ALTER TABLE MEMBER_NOTE DROP CONSTRAINT CHK_NOTE_STAFF"));
}

// FetchNSync switches fetching on demand back on and reports through its second argument whether
// it had to.
void TestSqlHelpersSql::fetchNSync()
{
    TzbvSQLDataSet ds;
    ds.SetFetchOnDemand(false);
    bool changed = false;
    FetchNSync(&ds, changed);
    QVERIFY(changed);
    QVERIFY(ds.FetchOnDemand());
    // Cleared first, so that the true from the first call cannot be mistaken for the result of the
    // second, which finds nothing to change.
    changed = false;
    FetchNSync(&ds, changed);
    QVERIFY(!changed);

    // A TLiteQuery is not a dataset type that FetchNSync can work with, and it says so with a cast
    // error and does not skip the query quietly.
    TLiteQuery q;
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, FetchNSync(&q, changed));
}

// No widgets are created in this test, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSqlHelpersSql)
#include "tst_sqlhelpers_sql.moc"
