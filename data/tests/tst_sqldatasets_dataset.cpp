// The SQL datasets themselves: keys for new rows, change marks, the batch apply in one
// transaction, and the services (row count, warned move to the end, local sorts, re-reading a
// table's row, completing field origins).

#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Drives the SQL datasets against a real test database. A test seeds tables with run(), works the
// dataset through open, edit and post or apply, then checks the dataset's own state or asks the
// server through serverText(). The database, the connection and the scripted prompts are built
// once in initTestCase() and shared by the tests, while init() empties ITEM, CODES and the prompt
// log in between. Tests therefore keep no rows in those two tables for one another, and one that
// changes global state, such as the connection services, has to put it back itself.
class TestSqlDatasetsDataset : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these by name: initTestCase and cleanupTestCase run once, init runs before
    // each test function and each data row, and a slot ending in _data supplies the rows for the
    // slot it is named after.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void newRecordKeyedBeforeAfterInsert();
    void fieldMarks();
    void editRemembersKeysAndTexts();
    void batchAppliesManyRowsInOneTransaction();
    void batchKeyViolationRollsAllBack();
    void batchInsideCallerTransaction();
    void batchWithoutChanges();
    void countIsFreshAfterReopen();
    void countByWalkingReturnsToRecord();
    void moveToEndWarns_data();
    void moveToEndWarns();
    void localSort();
    void reSyncUsesParameters();
    void completeFieldOrigins_data();
    void completeFieldOrigins();
    void sqlChangeKeepsOrDropsSourceFields();
    void reopenWithNewParametersKeepsSourceFields();
    void queryFieldsRemadeForChangedColumns();
    void providerFlagsFollowFormFields();
    void unionRowsNeverReachServer();
    void loadedKeepsWhatTheConflictTestNeeds_data();
    void loadedKeepsWhatTheConflictTestNeeds();
    void loadedInDesignerGivesRandomGenerator();
    void detailKeepsRowsWithoutOpenMaster();
    void detailInsertWritesMasterKey();
    void fieldDataReachesReadOnlyField();
    void onlyMainConnectionsAccepted();

private:
    // Datasets, the plain TQuery and the generator setup look up the connection by this name, so
    // it has to match the connection made in initTestCase().
    static constexpr const char *Db = "Tallyhall32Q";
    QString serverText(const QString &sql);
    // Hands the caller a closed dataset, so fields, parameters, handlers and packet size can still
    // be set before Open.
    template <class T> std::unique_ptr<T> dataSet(const QString &sql)
    {
        auto ds = std::make_unique<T>();
        ds->setObjectName(QStringLiteral("qryTest"));
        ds->SetDatabaseName(QString::fromLatin1(Db));
        ds->SQL().SetText(sql);
        return ds;
    }

    // Declared in order of dependence: the connection is built on the database and the scope on
    // the prompt service, so destruction in reverse order also lets users go before what they use.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

void TestSqlDatasetsDataset::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral("CREATE TABLE ITEM (ITEM_ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                       "MEMO BLOB SUB_TYPE TEXT, QTY INTEGER)"));
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE CODES (CODE VARCHAR(20) NOT NULL PRIMARY KEY, DESCR VARCHAR(40))"));
    m_c = std::make_unique<Connected>(*m_db);
    // From here until the scope is reset, questions asked by the datasets are answered by
    // m_prompts, so a test can count them and script the answers.
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestSqlDatasetsDataset::cleanupTestCase()
{
    // Taken down in the reverse order of building: the connection has to be gone before the
    // database it was made from.
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

void TestSqlDatasetsDataset::init()
{
    // Tests compare the number of prompts with exact values, so the log has to start empty for
    // each data row too.
    m_prompts.clear();
    run(*m_db, QStringLiteral("delete from ITEM"));
    run(*m_db, QStringLiteral("delete from CODES"));
}

QString TestSqlDatasetsDataset::serverText(const QString &sql)
{
    // Reads through an attachment and transaction of its own, so it sees only committed work. That
    // is what lets the batch tests tell a posted row from an applied one.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // NULL gets a visible text, so a test can tell it from an empty string.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void TestSqlDatasetsDataset::newRecordKeyedBeforeAfterInsert()
{
    // The check below is "at least 41", so it holds whether the generator hands out the start
    // value itself or the one after it.
    InitGenerator(QString::fromLatin1(Db), QStringLiteral("ITEM_ID"), 41, true);
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->TableList().Add(QStringLiteral("ITEM"))->SetGeneratorType(gtPositiveGenerator);
    // -1 fails the range check, so the test also fails when AfterInsert does not run.
    int seen = -1;
    // The key is read inside the handler, which shows that it is already in the record when
    // AfterInsert runs and not filled in later by Post.
    ds->AfterInsert = [&](TDataSet *d) {
        seen = d->FieldByName(QStringLiteral("ITEM_ID"))->AsInteger();
    };
    ds->Open();
    ds->Append();
    QVERIFY(seen >= 41);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("keyed"));
    ds->Post();
    // Finding the row under the number seen in the handler shows that Post wrote that same key and
    // drew no second one.
    QCOMPARE(serverText(QStringLiteral("select NAME from ITEM where ITEM_ID = %1").arg(seen)),
             QStringLiteral("keyed"));
}

void TestSqlDatasetsDataset::fieldMarks()
{
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME, QTY from ITEM"));
    QStringList fired;
    // A default set in OnNewRecord counts as part of making the record: it is marked NEWRECORD and
    // does not fire OnFieldModified.
    ds->OnNewRecord = [](TDataSet *d) { d->FieldByName(QStringLiteral("QTY"))->SetAsInteger(1); };
    ds->OnFieldModified = [&](TzbvCustomSQLDataset *, const QString &name) { fired << name; };
    ds->Open();
    ds->Append();
    QCOMPARE(ds->FieldModifiedList().Values(QStringLiteral("QTY")), QStringLiteral("NEWRECORD"));
    QVERIFY(fired.isEmpty());
    ds->FieldByName(QStringLiteral("QTY"))->SetAsInteger(2);
    ds->FieldByName(QStringLiteral("ITEM_ID"))->SetAsInteger(5);
    // A later assignment replaces the NEWRECORD mark, so QTY now counts as changed by the user and
    // is reported to the handler once.
    QCOMPARE(ds->FieldModifiedList().Values(QStringLiteral("QTY")), QStringLiteral("MODIFIED"));
    QCOMPARE(fired, (QStringList{QStringLiteral("QTY"), QStringLiteral("ITEM_ID")}));
    // In the check below coalesce turns the missing NAME into 'none' and QTY adds its last value
    // 2, which gives "none2".
    ds->Post();
    // Only marked fields are written: NAME stays NULL on the server.
    QCOMPARE(serverText(QStringLiteral(
                 "select coalesce(NAME, 'none') || QTY from ITEM where ITEM_ID = 5")),
             QStringLiteral("none2"));
}

void TestSqlDatasetsDataset::editRemembersKeysAndTexts()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (7, 'seven', 70)"));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME, QTY from ITEM"));
    ds->Open();
    ds->Edit();
    // The test names no key field, yet the key's value is held by field name as soon as Edit is
    // called.
    QCOMPARE(ds->OriginalKeyValues().Values(QStringLiteral("ITEM_ID")), QStringLiteral("7"));
    QCOMPARE(ds->OldFieldValues().Count(), 3);
    // Old values are held as text by position in the select list: 0 is ITEM_ID, 1 is NAME, 2 is
    // QTY.
    QCOMPARE(ds->OldFieldValues()[1], QStringLiteral("seven"));
    QCOMPARE(ds->OldFieldValues()[2], QStringLiteral("70"));
    ds->Cancel();
}

void TestSqlDatasetsDataset::batchAppliesManyRowsInOneTransaction()
{
    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->Open();
    for (int i = 1; i <= 200; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ITEM_ID"))->SetAsInteger(i);
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("row %1").arg(i));
        ds->Post();
    }
    // Two hundred posts have gone into the local change log only; the server still counts no rows.
    QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("0"));
    QCOMPARE(ds->ApplyChanges(0), 0);
    QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("200"));
    // A successful apply empties the log, so a second call would not send the rows again, and the
    // transaction it opened is closed.
    QCOMPARE(ds->ChangeCount(), 0);
    QVERIFY(!m_c->database->InTransaction());
}

void TestSqlDatasetsDataset::batchKeyViolationRollsAllBack()
{
    // Row 3 is already on the server, so of the new rows 1 and 2 could be written, 3 collides and
    // 4 comes after the failure.
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (3, 'there')"));
    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->Open();
    for (int id : {1, 2, 3, 4}) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ITEM_ID"))->SetAsInteger(id);
        ds->Post();
    }
    QString message;
    try {
        ds->ApplyChanges(0);
        QFAIL("the apply must fail");
    } catch (const EzbvDBEngineError &e) {
        message = e.Message();
    }
    // The caller gets the general text about a conflicting ID; the details for the row are in
    // ErrorList and UpdateErrors.
    QCOMPARE(message, nobde_messages::SConflictingID);
    // Only the seeded row is left. Had rows 1 and 2 survived the failure, the count would be 3.
    QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("1"));
    QCOMPARE(ds->ErrorList().Count(), 1);
    QCOMPARE(ds->UpdateErrors().size(), size_t(1));
    QVERIFY(ds->UpdateErrors()[0].ErrorCode != 0 || !ds->UpdateErrors()[0].Message.isEmpty());
    // The change log is kept for another try.
    QCOMPARE(ds->ChangeCount(), 4);
    QVERIFY(!m_c->database->InTransaction());
}

void TestSqlDatasetsDataset::batchInsideCallerTransaction()
{
    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("ITEM_ID"))->SetAsInteger(9);
    ds->Post();
    // With a transaction already open, ApplyChanges joins it and leaves the commit or rollback to
    // the caller.
    m_c->database->StartTransaction();
    QCOMPARE(ds->ApplyChanges(0), 0);
    QVERIFY(m_c->database->InTransaction());
    // The caller's rollback takes the applied row 9 with it, which would not happen if the apply
    // had committed by itself.
    m_c->database->Rollback();
    QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("0"));
}

void TestSqlDatasetsDataset::batchWithoutChanges()
{
    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    // The first call is made on a dataset that is still closed. It reports 0 like the open one
    // without changes, and neither leaves a transaction behind.
    QCOMPARE(ds->ApplyChanges(0), 0);
    ds->Open();
    QCOMPARE(ds->ApplyChanges(0), 0);
    QVERIFY(!m_c->database->InTransaction());
}

void TestSqlDatasetsDataset::countIsFreshAfterReopen()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID) values (1)"));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID from ITEM"));
    ds->Open();
    QCOMPARE(ds->GetSQLRecordCount(), 1);
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID) values (2)"));
    // The second row is on the server by now, but while the dataset stays open the count given
    // remains 1. Close and Open bring it to 2.
    QCOMPARE(ds->GetSQLRecordCount(), 1);
    ds->Close();
    ds->Open();
    QCOMPARE(ds->GetSQLRecordCount(), 2);
}

void TestSqlDatasetsDataset::countByWalkingReturnsToRecord()
{
    // One server-side block inserts the numbers 1 to 30, which saves thirty separate statements.
    run(*m_db,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= 30) do begin "
                       "insert into ITEM (ITEM_ID) values (:i); i = i + 1; end end"));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID from ITEM order by ITEM_ID"));
    ds->SetLegacyRecordCount(true);
    // Packets of 10 leave 20 of the 30 rows unread after Open, so the count is right only if the
    // rest is fetched.
    ds->SetPacketRecords(10);
    ds->Open();
    // Two steps lead to row 3, neither the first nor the last, so a cursor left at either end
    // after counting would be noticed.
    ds->Next();
    ds->Next();
    QCOMPARE(ds->GetSQLRecordCount(), 30);
    QCOMPARE(ds->FieldByName(QStringLiteral("ITEM_ID"))->AsInteger(), 3);
    // The walk through the rows must not raise the question that Last asks on large results.
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestSqlDatasetsDataset::moveToEndWarns_data()
{
    // The limit lies between 500 and 501 rows. An answer of 0 means that no question is expected,
    // and expectedId is the record the cursor must stand on afterwards: the last row after a move,
    // row 1 after No.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expectedId");
    QTest::newRow("500 rows: no question") << 500 << 0 << 500;
    QTest::newRow("501 rows, No stays") << 501 << int(mrNo) << 1;
    QTest::newRow("501 rows, Yes moves") << 501 << int(mrYes) << 501;
}

void TestSqlDatasetsDataset::moveToEndWarns()
{
    QFETCH(int, rows);
    QFETCH(int, answer);
    QFETCH(int, expectedId);
    run(*m_db,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into ITEM (ITEM_ID) values (:i); i = i + 1; end end")
            .arg(rows));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID from ITEM order by ITEM_ID"));
    // With packets of 50 neither result is fully loaded at Open, so Last really has rows left to
    // fetch.
    ds->SetPacketRecords(50);
    ds->Open();
    // The expected text holds the number 501, which fits the data rows that have an answer. A new
    // row with another count and an answer needs this text changed too.
    if (answer)
        m_prompts.expectMessage(answer, QStringLiteral("move to the end of 501 records"));
    ds->Last();
    // Checked first, because the report names the unscripted questions, while the count below
    // would only show a wrong number.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.prompts().size(), answer ? 1 : 0);
    QCOMPARE(ds->FieldByName(QStringLiteral("ITEM_ID"))->AsInteger(), expectedId);
}

void TestSqlDatasetsDataset::localSort()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (1, 'b', 2)"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (2, 'a', 2)"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (3, 'c', 1)"));
    auto ds = dataSet<TzbvSQLDataSet>(
        QStringLiteral("select ITEM_ID, NAME, QTY, MEMO from ITEM order by ITEM_ID"));
    // Set before Open, so the rows are already in NAME order when first read: a, b, c are the IDs
    // 2, 1, 3.
    ds->SetLocalSortFields(QStringLiteral("NAME"));
    ds->Open();
    // Walks from the first record to the end and returns the IDs in the current order. The cursor
    // is left at the end.
    auto ids = [&] {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("ITEM_ID"))->AsString();
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(ds->IndexName(), IndexTwoTierDefault);
    QCOMPARE(ids(), QStringLiteral("2,1,3"));
    // MEMO is a text blob and cannot be sorted on, so the request leaves the order by NAME in
    // force.
    ds->zbvSQLSort(QStringLiteral("MEMO"), false);
    QCOMPARE(ids(), QStringLiteral("2,1,3"));
    // Here only the second field is a blob. It is dropped and the sort goes ahead on QTY alone.
    ds->zbvSQLSort(QStringLiteral("QTY"), false, QStringLiteral("MEMO"), true);
    QCOMPARE(ds->IndexFieldNames(), QStringLiteral("QTY"));
    // The flag after each field means descending. QTY 2 comes first with its names ascending, a
    // (ID 2) then b (ID 1), followed by QTY 1 (ID 3).
    ds->zbvSQLSort(QStringLiteral("QTY"), true, QStringLiteral("NAME"), false);
    QCOMPARE(ds->IndexName(), QStringLiteral("QTY_NAME"));
    QCOMPARE(ids(), QStringLiteral("2,1,3"));
    // Both directions turned round: QTY 1 (ID 3) leads, then b (ID 1) before a (ID 2).
    ds->zbvSQLSort(QStringLiteral("QTY"), false, QStringLiteral("NAME"), true);
    QCOMPARE(ids(), QStringLiteral("3,1,2"));
}

void TestSqlDatasetsDataset::reSyncUsesParameters()
{
    // The key holds both kinds of quote. Pasted into a statement without escaping it would break
    // it; as a parameter it passes unchanged. The literals written out here have to double the
    // single quote.
    const QString key = QStringLiteral("O'Neil \"x\"");
    run(*m_db, QStringLiteral("insert into CODES values ('O''Neil \"x\"', 'old')"));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select CODE, DESCR from CODES"));
    ds->Open();
    // Changed after Open, so the dataset still holds 'old' and can get 'server' only by reading
    // the row again.
    run(*m_db, QStringLiteral("update CODES set DESCR = 'server' where CODE = 'O''Neil \"x\"'"));
    ds->Edit();
    ds->ReSyncTableValues(QStringLiteral("CODES"), {Variant(key)});
    QCOMPARE(ds->FieldByName(QStringLiteral("DESCR"))->AsString(), QStringLiteral("server"));
    ds->Cancel();
    // Stays false both when nothing is raised and when the text differs, so one check at the end
    // covers both cases.
    bool raised = false;
    try {
        // Without CODE in the select list the row cannot be matched to its key, and the error has
        // to name the absent column.
        auto other = dataSet<TzbvSQLDataSet>(QStringLiteral("select DESCR from CODES"));
        other->Open();
        other->Edit();
        other->ReSyncTableValues(QStringLiteral("CODES"), {Variant(key)});
    } catch (const Exception &e) {
        raised = e.Message() ==
                 QStringLiteral("Field CODE must be in the Select part of the SQL Statement");
    }
    QVERIFY(raised);
}

void TestSqlDatasetsDataset::completeFieldOrigins_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("origin");
    // DESCR already stands for CODES.DESCR here, so DESCR_1 must not claim the same column and
    // gets NONE. In the second row no other field has it, so DESCR_1 becomes CODES.DESCR.
    QTest::newRow("base column already given")
        << "select CODE, DESCR, DESCR || '' as DESCR_1 from CODES"
        << "NONE";
    QTest::newRow("base column free") << "select CODE, DESCR || '' as DESCR_1 from CODES"
                                      << "CODES.DESCR";
}

void TestSqlDatasetsDataset::completeFieldOrigins()
{
    QFETCH(QString, sql);
    QFETCH(QString, origin);
    auto ds = dataSet<TzbvSQLDataSet>(sql);
    ds->Open();
    // An expression column comes without an origin. This shows that the value checked below was
    // filled in by CompleteFieldOrigins and not at Open.
    QVERIFY(ds->FieldByName(QStringLiteral("DESCR_1"))->Origin().isEmpty());
    ds->CompleteFieldOrigins();
    QCOMPARE(ds->FieldByName(QStringLiteral("DESCR_1"))->Origin(), origin);
    // An origin that was already known is left as it was.
    QCOMPARE(ds->FieldByName(QStringLiteral("CODE"))->Origin(), QStringLiteral("CODES.CODE"));
}

namespace {

/// Fields set up by the program, as a form definition gives them.
void addPersistentFields(TDataSet &ds, TProviderFlags nameFlags)
{
    // The dataset is given as owner, hence no delete here. Call this before Open, since flags are
    // handed to the source query while opening.
    auto *id = new TIntegerField(&ds);
    id->SetFieldName(QStringLiteral("ITEM_ID"));
    id->SetProviderFlags(TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    id->SetDataSet(&ds);
    auto *name = new TStringField(&ds);
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetSize(40);
    // Only the flags of NAME vary between tests; ITEM_ID stays a full key that can be written and
    // searched by.
    name->SetProviderFlags(nameFlags);
    name->SetDataSet(&ds);
}

/// The main connection's part, answering for one connection only.
class OnlyOneMainConnection : public IzbvConnectionServices
{
public:
    explicit OnlyOneMainConnection(TDatabase *main) : m_main(main) {}
    TDatabase *GetUpdateDataBase(TDatabase *database) override { return database; }
    // Compares the object itself, so another connection is refused whatever its name.
    bool IsZBVDatabase(TDatabase *database) override { return database == m_main; }

private:
    // Not owned; the connection has to outlive this object.
    TDatabase *m_main;
};

} // namespace

void TestSqlDatasetsDataset::sqlChangeKeepsOrDropsSourceFields()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (1, 'one')"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (2, 'two')"));
    auto ds = dataSet<TzbvBatchSQLDataset>(
        QStringLiteral("select ITEM_ID, NAME from ITEM where ITEM_ID > 0"));
    addPersistentFields(*ds, TProviderFlags(pfInUpdate));
    ds->Open();
    // Opening hands the flags of the form's fields to the source query, and this tells that it was
    // done.
    QVERIFY(ds->CopiedProviderFlags());
    ds->Close();

    // Only the WHERE part changes: the source query keeps its fields and flags.
    ds->SQL().SetText(QStringLiteral("select ITEM_ID, NAME from ITEM where ITEM_ID > 1"));
    // Checked before the next Open: the closed source query still has both fields. In the
    // parameter test below, with a TzbvSQLDataSet and no form fields, a closed source query shows
    // none.
    QCOMPARE(ds->SourceQuery()->Fields().Count(), 2);
    QVERIFY(ds->CopiedProviderFlags());
    ds->Open();
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("two"));
    ds->Close();

    // A different select list gets fresh fields.
    ds->SQL().SetText(QStringLiteral("select ITEM_ID, NAME, QTY from ITEM where ITEM_ID > 1"));
    // The fields go when the new text is set, not at the next Open, and the mark for copied flags
    // goes with them, so that Open copies the flags again.
    QCOMPARE(ds->SourceQuery()->Fields().Count(), 0);
    QVERIFY(!ds->CopiedProviderFlags());
    ds->Open();
    QCOMPARE(ds->RecordCount(), 1);
    QVERIFY(ds->CopiedProviderFlags());
    QVERIFY(ds->SourceQuery()->FindField(QStringLiteral("QTY")));
    // A column without a field of the form takes no part in writes.
    QCOMPARE(ds->SourceQuery()->FindField(QStringLiteral("QTY"))->ProviderFlags(),
             TProviderFlags());
}

void TestSqlDatasetsDataset::reopenWithNewParametersKeepsSourceFields()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (1, 'one', 7)"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (2, NULL, NULL)"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (3, 'three', 9)"));
    auto ds = dataSet<TzbvSQLDataSet>(
        QStringLiteral("select ITEM_ID, NAME, QTY from ITEM where ITEM_ID = :ID"));
    // Closes first, so the new parameter value takes effect with a fresh read of the rows.
    const auto openFor = [&](int key) {
        ds->Close();
        ds->QueryParams().ParamByName(QStringLiteral("ID")).SetAsInteger(key);
        ds->Open();
    };
    // The source query is open only while the rows are read.
    TField *sourceName = nullptr;
    TField *sourceQty = nullptr;
    // The dataset has its own handler on the source query. It is kept so the test's handler can
    // call it after looking at the fields; replacing it outright would cut that step out.
    const auto inherited = ds->SourceQuery()->AfterOpen;
    ds->SourceQuery()->AfterOpen = [&](TDataSet *source) {
        sourceName = source->FieldByName(QStringLiteral("NAME"));
        sourceQty = source->FieldByName(QStringLiteral("QTY"));
        QCOMPARE(sourceName->DataSet(), source);
        QCOMPARE(sourceName->Owner(), source);
        inherited(source);
    };
    openFor(1);
    // A QPointer turns null when its object is destroyed. A plain pointer could not tell a kept
    // field from a new one at the same address.
    const QPointer<TField> name = sourceName;
    const QPointer<TField> qty = sourceQty;
    QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("one"));

    // New parameters, the same statement: the same field objects, each value of its row, NULLs
    // included, and a closed query has no fields.
    for (int key : {2, 3, 1, 2}) {
        ds->Close();
        QCOMPARE(ds->SourceQuery()->Fields().Count(), 0);
        // Cleared so that the handler has to fill them during this very open; values from the
        // round before would otherwise pass the comparison.
        sourceName = sourceQty = nullptr;
        openFor(key);
        QVERIFY(name && qty);
        QCOMPARE(sourceName, name.data());
        QCOMPARE(sourceQty, qty.data());
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("ITEM_ID"))->AsInteger(), key);
        // The rows are read in the order 1, 2, 3, 1, 2, so the NULLs of row 2 follow 'one' and 7
        // twice. A value left over in a reused field would show here, and so would a NULL carried
        // on into row 3.
        QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->IsNull(), key == 2);
        QCOMPARE(ds->FieldByName(QStringLiteral("QTY"))->IsNull(), key == 2);
        if (key != 2) {
            QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(),
                     key == 1 ? QStringLiteral("one") : QStringLiteral("three"));
            QCOMPARE(ds->FieldByName(QStringLiteral("QTY"))->AsInteger(), key == 1 ? 7 : 9);
        }
    }

    // Another select list makes new fields; the kept ones go.
    ds->Close();
    ds->SQL().SetText(QStringLiteral("select ITEM_ID, QTY from ITEM where ITEM_ID = :ID"));
    // The kept fields are destroyed by the change of text itself, before anything is opened.
    QVERIFY(!name && !qty);
    // The test's handler looks up NAME, which the new select list no longer has, so it must be
    // taken off before opening.
    ds->SourceQuery()->AfterOpen = inherited;
    openFor(3);
    QVERIFY(!ds->FindField(QStringLiteral("NAME")));
    QCOMPARE(ds->FieldByName(QStringLiteral("QTY"))->AsInteger(), 9);
}

void TestSqlDatasetsDataset::queryFieldsRemadeForChangedColumns()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME, QTY) values (1, 'one', 7)"));
    TQuery q;
    q.SetDatabaseName(QString::fromLatin1(Db));
    q.SQL().SetText(QStringLiteral("select NAME as X from ITEM"));
    QPointer<TField> opened;
    // Records the inner query's field at each open; the QPointer turns null if that field is
    // destroyed.
    q.LiteQuery()->AfterOpen = [&](TDataSet *source) {
        opened = source->FieldByName(QStringLiteral("X"));
    };
    q.Open();
    // A second guarded pointer stays on the first field while opened moves on with later opens.
    const QPointer<TField> text = opened;
    QVERIFY(text);
    QCOMPARE(q.FieldByName(QStringLiteral("X"))->AsString(), QStringLiteral("one"));
    q.Close();
    q.Open();
    // Closing and opening with the same text reuses the field object.
    QCOMPARE(opened, text);
    q.Close();

    // The same column name with another type: a field of that type, not the kept one.
    q.SQL().SetText(QStringLiteral("select QTY as X from ITEM"));
    q.Open();
    QVERIFY(!text);
    QVERIFY(opened);
    // QTY under the name X needs an integer field. A field matched by name alone would still be
    // the string field made for NAME.
    QCOMPARE(opened->DataType(), ftInteger);
    QCOMPARE(q.FieldByName(QStringLiteral("X"))->AsInteger(), 7);
}

void TestSqlDatasetsDataset::providerFlagsFollowFormFields()
{
    // Without fields of the form nothing is handed over.
    auto plain = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    plain->Open();
    QVERIFY(!plain->CopiedProviderFlags());

    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    // NAME gets no flags at all, so it takes part neither in the update nor in the search for the
    // row.
    addPersistentFields(*ds, TProviderFlags());
    ds->Open();
    QCOMPARE(ds->SourceQuery()->FindField(QStringLiteral("ITEM_ID"))->ProviderFlags(),
             TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    QCOMPARE(ds->SourceQuery()->FindField(QStringLiteral("NAME"))->ProviderFlags(),
             TProviderFlags());
    // NAME is left out of writes: the new row reaches the server without it.
    ds->Append();
    ds->FieldByName(QStringLiteral("ITEM_ID"))->SetAsInteger(3);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("kept local"));
    ds->Post();
    ds->ApplyChanges(0);
    // The local record had "kept local" in NAME, but the insert went out with ITEM_ID only.
    QCOMPARE(serverText(QStringLiteral("select NAME from ITEM where ITEM_ID = 3")),
             QStringLiteral("<null>"));
}

void TestSqlDatasetsDataset::unionRowsNeverReachServer()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (1, 'server')"));
    // The column names differ from those of the query on purpose: rows are taken over by position,
    // A into ITEM_ID and B into NAME.
    TClientDataSet extra;
    extra.FieldDefs().Add(QStringLiteral("A"), ftInteger, 0, false);
    extra.FieldDefs().Add(QStringLiteral("B"), ftString, 40, false);
    // Creating the dataset leaves it open, which matters for the Active check further down.
    extra.CreateDataSet();
    const QStringList names{QStringLiteral("u1"), QStringLiteral("bad"), QStringLiteral("u3")};
    for (int i = 0; i < names.size(); ++i) {
        extra.Append();
        // The rows are 100 'u1', 101 'bad' and 102 'u3'. The refused one lies in the middle, so
        // finding 102 proves that the copy went on after it.
        extra.Fields()[0]->SetAsInteger(100 + i);
        extra.Fields()[1]->SetAsString(names[i]);
        extra.Post();
    }

    // Both kinds are tested because they write at different times: this one at Post, the batch one
    // at ApplyChanges.
    auto sqlDs = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    auto batchDs = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    for (TzbvCustomSQLDataset *ds : {static_cast<TzbvCustomSQLDataset *>(sqlDs.get()),
                                     static_cast<TzbvCustomSQLDataset *>(batchDs.get())}) {
        // Only a pointer is passed. extra is declared before both datasets and so outlives them.
        ds->SetUnionClientDataset(&extra);
        // A row the dataset refuses is left out; the copy goes on.
        ds->BeforePost = [](TDataSet *d) {
            if (d->FieldByName(QStringLiteral("NAME"))->AsString() == QStringLiteral("bad"))
                throw Exception(QStringLiteral("refused"));
        };
        ds->Open();
        // One row from the server plus the two accepted ones, u1 and u3.
        QCOMPARE(ds->RecordCount(), 3);
        QVERIFY(ds->Locate(QStringLiteral("ITEM_ID"), {Variant(102)}));
        QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("u3"));
        // The added rows are not logged as changes, which is why the ApplyChanges after the loop
        // has nothing to send.
        QCOMPARE(ds->ChangeCount(), 0);
        // It was open before the copy, so it stays open.
        QVERIFY(extra.Active());
        QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("1"));
    }
    QCOMPARE(batchDs->ApplyChanges(0), 0);
    QCOMPARE(serverText(QStringLiteral("select count(*) from ITEM")), QStringLiteral("1"));
}

void TestSqlDatasetsDataset::loadedKeepsWhatTheConflictTestNeeds_data()
{
    QTest::addColumn<int>("rules");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("keeps");
    // Old values can be dropped only when changes are always merged and nobody listens. An own
    // handler or one of the alert rules needs them for comparison.
    QTest::newRow("merge always") << int(rrMergeAlways) << false << false;
    QTest::newRow("merge always, own handler") << int(rrMergeAlways) << true << true;
    QTest::newRow("alert on conflict") << int(rrAlertConflictOnly) << false << true;
    QTest::newRow("alert always") << int(rrAlertAlways) << false << true;
}

void TestSqlDatasetsDataset::loadedKeepsWhatTheConflictTestNeeds()
{
    QFETCH(int, rules);
    QFETCH(bool, handler);
    QFETCH(bool, keeps);
    auto ds = dataSet<TzbvSQLDataSet>(
        QStringLiteral("select ITEM_ID, NAME from ITEM where ITEM_ID = :ID"));
    ds->SetReconcileRules(TReconcileRules(rules));
    // The handler does nothing; that one is assigned is enough to keep the old values.
    if (handler)
        ds->OnConcurrencyError = [](TzbvSQLDataSet *, TPostErrorSet, TStringList &, TStringList &,
                                    TReconcileAction &) {};
    ds->QueryParams().ParamByName(QStringLiteral("ID")).SetAsInteger(4);
    // Called by hand in place of the form loader, so rules, handler and parameters have to be set
    // before it.
    ds->Loaded();
    QCOMPARE(ds->SaveOldFieldValues(), keeps);
    // The statement and parameters of the form definition are kept before any open.
    QCOMPARE(ds->OriginalSQL().Text().trimmed(), ds->SQL().Text().trimmed());
    QCOMPARE(ds->OriginalQueryParams().Count(), 1);
    // The parameter's value is kept along with its name, not just the count.
    QCOMPARE(ds->OriginalQueryParams()[0].AsInteger(), 4);
}

void TestSqlDatasetsDataset::loadedInDesignerGivesRandomGenerator()
{
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    TTableListItem *item = ds->TableList().Add(QStringLiteral("ITEM"));
    // The two settings disagree on purpose: a random key is asked for while the type says no
    // generator. Loaded settles it in favour of the random generator.
    item->SetRandomIntegerKey(true);
    item->SetGeneratorType(gtNoGenerator);
    TTableListItem *plain = ds->TableList().Add(QStringLiteral("CODES"));
    // The flag has to be set before Loaded, which looks at it to tell design time from run time.
    ds->SetComponentStateFlag(csDesigning, true);
    ds->Loaded();
    QCOMPARE(item->GeneratorType(), gtRandomGenerator);
    QCOMPARE(plain->GeneratorType(), gtNoGenerator);
}

void TestSqlDatasetsDataset::detailKeepsRowsWithoutOpenMaster()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (1, 'one')"));
    auto ds = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->Open();
    // Added after Open, so the record count shows whether Refresh read again: 1 means the old rows
    // were kept, 2 means a new read.
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (2, 'two')"));

    TClientDataSet master;
    TDataSource source;
    // A data source without a dataset comes first, then one whose dataset is closed. In both cases
    // Refresh keeps the rows it has and does not empty the detail.
    ds->SetMasterSource(&source);
    ds->Refresh();
    QCOMPARE(ds->RecordCount(), 1);
    source.SetDataSet(&master);
    ds->Refresh();
    QCOMPARE(ds->RecordCount(), 1);

    // Without a master source the dataset is an ordinary one again and Refresh reads both rows.
    ds->SetMasterSource(nullptr);
    ds->Refresh();
    QCOMPARE(ds->RecordCount(), 2);
}

void TestSqlDatasetsDataset::detailInsertWritesMasterKey()
{
    // PART is made here and not emptied by init(), so another test that uses it would have to
    // clear it itself.
    run(*m_db, QStringLiteral("CREATE TABLE PART (PART_ID INTEGER NOT NULL PRIMARY KEY, "
                              "ITEM_ID INTEGER, NAME VARCHAR(40))"));
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (7, 'seven')"));
    auto master = dataSet<TzbvSQLDataSet>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    master->Open();
    TDataSource source;
    source.SetDataSet(master.get());
    auto detail =
        dataSet<TzbvSQLDataSet>(QStringLiteral("select PART_ID, ITEM_ID, NAME from PART"));
    detail->TableList().Add(QStringLiteral("PART"));
    // Together with MasterFields this forms the link: the detail's ITEM_ID follows the master's
    // ITEM_ID.
    detail->SetIndexFieldNames(QStringLiteral("ITEM_ID"));
    detail->SetMasterSource(&source);
    detail->SetMasterFields(QStringLiteral("ITEM_ID"));
    detail->Open();
    // The test does not set ITEM_ID. The 7 found on the server comes from the master's current
    // record.
    detail->Insert();
    detail->FieldByName(QStringLiteral("PART_ID"))->SetAsInteger(1);
    detail->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("bolt"));
    detail->Post();
    QCOMPARE(serverText(QStringLiteral("select ITEM_ID from PART where PART_ID = 1")),
             QStringLiteral("7"));
}

void TestSqlDatasetsDataset::fieldDataReachesReadOnlyField()
{
    run(*m_db, QStringLiteral("insert into ITEM (ITEM_ID, NAME) values (1, 'one')"));
    auto ds = dataSet<TzbvBatchSQLDataset>(QStringLiteral("select ITEM_ID, NAME from ITEM"));
    ds->Open();
    TField *name = ds->FieldByName(QStringLiteral("NAME"));
    name->SetReadOnly(true);
    ds->Edit();
    // Normal assignment respects the flag and is refused, which sets the base for the next step.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name->SetAsString(QStringLiteral("typed")));
    // SetFieldData is the way for the program to fill a field the user may not type into. It
    // writes despite the flag and leaves it set afterwards.
    ds->SetFieldData(name, Variant(QStringLiteral("computed")));
    QCOMPARE(name->AsString(), QStringLiteral("computed"));
    QVERIFY(name->ReadOnly());
    // A value the field cannot take leaves the flag as it was.
    TField *id = ds->FieldByName(QStringLiteral("ITEM_ID"));
    id->SetReadOnly(true);
    // The text cannot become an integer, so the write fails halfway. The flag has to be back even
    // when the call ends with an exception.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             ds->SetFieldData(id, Variant(QStringLiteral("not a number"))));
    QVERIFY(id->ReadOnly());
    ds->Cancel();
}

void TestSqlDatasetsDataset::onlyMainConnectionsAccepted()
{
    TDatabase *db = m_c->database.get();
    // Both connections get object names because the datasets below refer to them by those, in
    // lower case, so the lookup must ignore case.
    db->setObjectName(QStringLiteral("ZBVDatabase1"));
    TDatabase other;
    other.setObjectName(QStringLiteral("PlainDatabase"));
    other.SetDatabaseName(QStringLiteral("PlainDb"));
    OnlyOneMainConnection services(db);
    // This setting is global and points to a local object, so it has to be cleared before the
    // function ends.
    SetConnectionServices(&services);
    TzbvSQLDataSet ds;
    ds.setObjectName(QStringLiteral("qryTest"));
    QString message;
    try {
        ds.SetDatabaseName(QStringLiteral("plaindatabase"));
    } catch (const Exception &e) {
        message = e.Message();
    }
    // The main connection is accepted, and so is a name that belongs to no connection, as there is
    // nothing to check it against.
    ds.SetDatabaseName(QStringLiteral("zbvdatabase1"));
    ds.SetDatabaseName(QStringLiteral("NoSuchConnection"));
    // Put back before the comparisons, since a failing QCOMPARE leaves the function at once and
    // would skip the clean-up.
    SetConnectionServices(nullptr);
    db->setObjectName(QString());
    QCOMPARE(message, sqldataset_messages::SDatabaseFor + QStringLiteral("qryTest") +
                          sqldataset_messages::SMustBeZBVDatabase);
    // Accepted names replace one another, so the last one set is what remains.
    QCOMPARE(ds.DatabaseName(), QStringLiteral("NoSuchConnection"));
    // Until a main connection answers, every connection is accepted.
    ds.SetDatabaseName(QStringLiteral("PlainDatabase"));
}

// No GUI application is needed, as prompts are answered by the scripted service. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSqlDatasetsDataset)
#include "tst_sqldatasets_dataset.moc"
