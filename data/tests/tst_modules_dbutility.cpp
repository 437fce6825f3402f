// The database utility module: names and column types of field types (each column type is
// checked against the engine), readable titles, flags, and getting a lost connection back.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/ModulesTestSupport.h"
#include "platform/dataset/DataSource.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Checks TDBUtility against a real Firebird database: the mapping between field type names, type
// codes and column types, the derived titles, the search for a data source, and the handling of a
// lost connection. The fixture builds one scratch database with a table WIDE and one connection,
// and the tests share both. The table-driven tests take their rows from the matching _data slot.
// Tests that can raise a message install their own scripted prompt service, queue the expected
// answers before the call, and then check that nothing unexpected was asked. The lost connection
// is mostly simulated by handing over an exception with the network message.
class TestModulesDbUtility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fieldTypeTable_data();
    void fieldTypeTable();
    void namesAreExact();
    void columnTypesExistInFirebird_data();
    void columnTypesExistInFirebird();
    void addFieldRefusesNamesThatAreNotIdentifiers();
    void notImplementedAndFlags();
    void niceNames_data();
    void niceNames();
    void findDataSource();
    void otherErrorsAreNoConnectionFailure();
    void reconnectsAfterAttachmentDeleted();
    void declinedReconnectKeepsConnectionLost();
    void threeFailedTriesPauseAndReport();

private:
    // Declared before m_c, so that implicit destruction, which runs in reverse order, also drops
    // the connection before the database it was built on.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

void TestModulesDbUtility::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // WIDE starts with only its key; columnTypesExistInFirebird adds one column to it per row.
    run(*m_db, QStringLiteral("CREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY)"));
    m_c = std::make_unique<Connected>(*m_db);
}

void TestModulesDbUtility::cleanupTestCase()
{
    // The connection goes first, because it was built on the database that is released next.
    m_c.reset();
    m_db.reset();
}

void TestModulesDbUtility::fieldTypeTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // The length matters only to types that carry one: String with 35 gives CHARACTER(35), while
    // Float with 8 still gives plain DOUBLE PRECISION.
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("sql");
    QTest::newRow("String") << "String" << int(ftString) << 35 << "CHARACTER(35)";
    QTest::newRow("SmallInt") << "SmallInt" << int(ftSmallint) << 0 << "SMALLINT";
    QTest::newRow("Integer") << "Integer" << int(ftInteger) << 0 << "INTEGER";
    // Word shares INTEGER with Integer, as BCD shares NUMERIC(18,4) with Currency. Names and type
    // codes therefore map both ways, but a column type can't be turned back into one field type.
    QTest::newRow("Word") << "Word" << int(ftWord) << 0 << "INTEGER";
    QTest::newRow("Boolean") << "Boolean" << int(ftBoolean) << 0 << "BOOLEAN";
    QTest::newRow("Float") << "Float" << int(ftFloat) << 8 << "DOUBLE PRECISION";
    QTest::newRow("Currency") << "Currency" << int(ftCurrency) << 0 << "NUMERIC(18,4)";
    QTest::newRow("BCD") << "BCD" << int(ftBCD) << 0 << "NUMERIC(18,4)";
    QTest::newRow("Date") << "Date" << int(ftDate) << 0 << "DATE";
    QTest::newRow("Time") << "Time" << int(ftTime) << 0 << "TIME";
    QTest::newRow("DateTime") << "DateTime" << int(ftDateTime) << 0 << "TIMESTAMP";
    QTest::newRow("Bytes") << "Bytes" << int(ftBytes) << 16 << "CHAR(16) CHARACTER SET OCTETS";
    QTest::newRow("VarBytes") << "VarBytes" << int(ftVarBytes) << 16
                              << "VARCHAR(16) CHARACTER SET OCTETS";
    QTest::newRow("Blob") << "Blob" << int(ftBlob) << 0 << "Blob";
    // For Memo and Graphic the length becomes the segment length, the first number in the
    // brackets. The second is the blob subtype: 1 for text, 0 for binary.
    QTest::newRow("Memo") << "Memo" << int(ftMemo) << 80 << "BLOB(80,1)";
    QTest::newRow("Graphic") << "Graphic" << int(ftGraphic) << 80 << "BLOB(80,0)";
    // Unknown is a valid name in the table but has no column type, so the result is empty even
    // with a length of 10.
    QTest::newRow("Unknown") << "Unknown" << int(ftUnknown) << 10 << "";
}

void TestModulesDbUtility::fieldTypeTable()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, len);
    QFETCH(QString, sql);
    // Each row is checked in three directions: code to name, name back to code, and name with
    // length to column type. A new field type needs all three to agree.
    QCOMPARE(TDBUtility::FTypetoFStr(TFieldType(type)), name);
    QCOMPARE(int(TDBUtility::FStrtoFType(name)), type);
    QCOMPARE(TDBUtility::FStrToSQLStr(name, len), sql);
}

void TestModulesDbUtility::namesAreExact()
{
    // The lookup is case-sensitive: "string" does not find "String" and falls back to ftUnknown,
    // just like a made-up name.
    QCOMPARE(TDBUtility::FStrtoFType(QStringLiteral("string")), ftUnknown);
    QCOMPARE(TDBUtility::FStrtoFType(QStringLiteral("Nonsense")), ftUnknown);
    // An unknown name yields an empty column type instead of an exception, so a caller has to test
    // for the empty string before building a statement.
    QCOMPARE(TDBUtility::FStrToSQLStr(QStringLiteral("Nonsense"), 10), QString());
    // A type outside the table has no name.
    QCOMPARE(TDBUtility::FTypetoFStr(ftAutoInc), QString());
    QCOMPARE(TDBUtility::FTypetoFStr(ftWideString), QString());
}

void TestModulesDbUtility::columnTypesExistInFirebird_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("len");
    // Unknown is left out because it has no column type to create. All rows pass length 20, which
    // only the types with a length use.
    for (const char *n :
         {"String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date",
          "Time", "DateTime", "Bytes", "VarBytes", "Blob", "Memo", "Graphic"})
        QTest::newRow(n) << QString::fromLatin1(n) << 20;
}

void TestModulesDbUtility::columnTypesExistInFirebird()
{
    QFETCH(QString, name);
    QFETCH(int, len);
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    // The type name makes the column name unique, for example F_VARBYTES. All rows alter the same
    // table, so a repeated name would be refused by the engine.
    const QString field = QStringLiteral("F_") + name.toUpper();
    // The table is passed in lower case on purpose of the check: the column must still arrive in
    // WIDE, which is read back below. On failure the recorded prompt texts become the test's
    // message.
    QVERIFY2(utility.AddFieldToTable(QStringLiteral("wide"), field, name, len),
             qPrintable(prompts.messageTexts().join(QLatin1Char('\n'))));
    QCOMPARE(prompts.unexpectedCount(), 0);
    TStringList fields;
    m_c->database->GetFieldNames(QStringLiteral("WIDE"), fields);
    QVERIFY(fields.IndexOf(field) >= 0);
}

void TestModulesDbUtility::addFieldRefusesNamesThatAreNotIdentifiers()
{
    // The table name is put in upper case while the field name keeps its spelling: "member"
    // becomes MEMBER, but "Nick" stays Nick.
    QCOMPARE(TDBUtility::AddFieldStatement(QStringLiteral("member"), QStringLiteral("Nick"),
                                           QStringLiteral("String"), 10),
             QStringLiteral("ALTER TABLE MEMBER ADD Nick CHARACTER(10)"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    // The text "X INTEGER, Y" would carry a type and a second name into the ALTER TABLE statement.
    // It must be refused with this message and a false result.
    prompts.expectMessage(mrOk, dbutility_messages::SBadFieldName);
    QVERIFY(!utility.AddFieldToTable(QStringLiteral("WIDE"), QStringLiteral("X INTEGER, Y"),
                                     QStringLiteral("Integer"), 0));
    QCOMPARE(prompts.unexpectedCount(), 0);
    // An engine failure is shown and gives false as well.
    prompts.expectMessage(mrOk);
    // X is a proper identifier, so this call gets past the name check and fails on the missing
    // table.
    QVERIFY(!utility.AddFieldToTable(QStringLiteral("NO_SUCH_TABLE"), QStringLiteral("X"),
                                     QStringLiteral("Integer"), 0));
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void TestModulesDbUtility::notImplementedAndFlags()
{
    try {
        TDBUtility::FStrTOFDesc(QStringLiteral("String"));
        // Reached only if the call returns normally; it records the failure and leaves the test.
        QFAIL("no exception");
    } catch (const ENotImplemented &e) {
        QCOMPARE(e.Message(), dbutility_messages::SFStrTOFDescNotImplemented);
    }
    QCOMPARE(TDBUtility::BoolToIBLog(true), QStringLiteral("T"));
    QCOMPARE(TDBUtility::BoolToIBLog(false), QStringLiteral("F"));
    // Only the exact text "T" counts as true. Lower case and a value padded with a blank both read
    // as false, which matters for fixed-width columns wider than one character.
    QVERIFY(TDBUtility::IBLogtoBool(QStringLiteral("T")));
    QVERIFY(!TDBUtility::IBLogtoBool(QStringLiteral("t")));
    QVERIFY(!TDBUtility::IBLogtoBool(QStringLiteral("T ")));
    TDBUtility utility;
    QVERIFY(!utility.Deletefield(QStringLiteral("MEMBER"), QStringLiteral("X")));
    QVERIFY(!utility.CreateFieldObject(nullptr, QStringLiteral("X")));
}

void TestModulesDbUtility::niceNames_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    // A table name wins over the dataset's name: the title comes from MEMBER_STATUS_CODE, not from
    // MemberStatusSDS.
    QTest::newRow("table list") << "MemberStatusSDS"
                                << "MEMBER_STATUS_CODE"
                                << "src"
                                << "Member Status Code";
    QTest::newRow("dataset name") << "MemberHistorySDS"
                                  << ""
                                  << "src"
                                  << "Member History";
    // An empty dataset name means that none is attached, so the title comes from the source's own
    // name without its ending.
    QTest::newRow("no dataset") << ""
                                << ""
                                << "CustomerSource"
                                << "Customer";
    // Two endings are removed in turn: MembersQuerySource loses Source, then MembersQuery loses
    // Query, leaving Members.
    QTest::newRow("endings one after another") << "MembersQuerySource"
                                               << ""
                                               << "src"
                                               << "Members";
    // Here Query survives. Once SDS is gone the name ends in Query, but that ending is not tried
    // again, so the order of the endings decides the title.
    QTest::newRow("endings in their order") << "PayQuerySDS"
                                            << ""
                                            << "src"
                                            << "Pay Query";
    QTest::newRow("underscores") << "member_duesBDS"
                                 << ""
                                 << "src"
                                 << "Member Dues";
}

void TestModulesDbUtility::niceNames()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, table);
    QFETCH(QString, source);
    QFETCH(QString, title);
    // The form owns the dataset and the source made below and deletes them when the row ends.
    QObject form;
    auto *ds = new TzbvSQLDataSet(&form);
    ds->setObjectName(dataSet);
    if (!table.isEmpty())
        ds->TableList().Add(table);
    auto *src = new TDataSource(&form);
    src->setObjectName(source);
    // The dataset exists in every row but is attached only when it has a name; this is what
    // selects the fallback to the source's name.
    if (!dataSet.isEmpty())
        src->SetDataSet(ds);
    QCOMPARE(TDBUtility::ExtractTableName(src), title);
}

void TestModulesDbUtility::findDataSource()
{
    QObject form;
    auto *members = new TzbvSQLDataSet(&form);
    members->setObjectName(QStringLiteral("MembersSDS"));
    // A source without a dataset and one whose dataset has no name stand before the wanted one, so
    // the search has to get past both.
    auto *empty = new TDataSource(&form);
    empty->setObjectName(QStringLiteral("EmptySource"));
    auto *other = new TDataSource(&form);
    other->SetDataSet(new TzbvSQLDataSet(&form));
    auto *wanted = new TDataSource(&form);
    wanted->SetDataSet(members);
    // Found by the dataset's component name: another form's dataset of the same name matches.
    TzbvSQLDataSet elsewhere;
    elsewhere.setObjectName(QStringLiteral("MembersSDS"));
    TDataSource *found = nullptr;
    QVERIFY(TDBUtility::FindDataSource(&form, &elsewhere, found));
    QCOMPARE(found, wanted);
    elsewhere.setObjectName(QStringLiteral("Nothing"));
    QVERIFY(!TDBUtility::FindDataSource(&form, &elsewhere, found));
    // The variable still held the earlier match, so this shows that a failed search resets it to
    // null.
    QCOMPARE(found, nullptr);
    // The underscore becomes a blank and each later capital gets a blank before it, hence two
    // blanks between R and I. In the next case the first character is kept as it is, even an
    // underscore.
    QCOMPARE(TDBUtility::MakeNiceName(QStringLiteral("MEMBER_ID")),
             QStringLiteral("M E M B E R  I D"));
    QCOMPARE(TDBUtility::MakeNiceName(QStringLiteral("_lastName")), QStringLiteral("_last Name"));
}

void TestModulesDbUtility::otherErrorsAreNoConnectionFailure()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    try {
        TLiteQuery q;
        q.SetDatabaseName(m_c->database->DatabaseName());
        q.SQL().SetText(QStringLiteral("select * from NO_SUCH_TABLE"));
        q.Open();
        QFAIL("no exception");
    } catch (const std::exception &e) {
        // The flag allows prompts, yet an ordinary engine error must return rcOtherError without
        // asking anything.
        QCOMPARE(utility.CheckAndReconnectDatabase(m_c->database.get(), e, true),
                 int(rcOtherError));
    }
    QVERIFY(prompts.prompts().isEmpty());
    // The network message alone marks a lost connection.
    Exception network(QStringLiteral("Unable to complete network request to host \"x\"."));
    QVERIFY(TDBUtility::IsConnectionLostError(network));
}

void TestModulesDbUtility::reconnectsAfterAttachmentDeleted()
{
    // Uses the shared connection itself. The two tests after this one bring their own TDatabase
    // and do not depend on the state it leaves behind.
    modulestest::checkReconnect(*m_db, *m_c);
}

void TestModulesDbUtility::declinedReconnectKeepsConnectionLost()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    bool triedToConnect = false;
    TDatabase other;
    // Records any attempt to connect, so the test can tell a declined question from a try that
    // failed; both return rcConnectionLost.
    other.BeforeConnect = [&](QObject *) { triedToConnect = true; };
    prompts.expectMessage(mrNo, QStringLiteral("The connection to the database has been broken"));
    Exception network(QStringLiteral("Unable to complete network request to host \"x\"."));
    QCOMPARE(utility.CheckAndReconnectDatabase(&other, network, true), int(rcConnectionLost));
    QVERIFY(!triedToConnect);
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void TestModulesDbUtility::threeFailedTriesPauseAndReport()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    TDBUtility utility;
    QList<int> pauses;
    // Recording the pauses instead of waiting spares the test 3 x 4000 = 12000 ms.
    utility.Pause = [&](int ms) { pauses << ms; };
    // The name supplied here must appear in the final report, "Please close TestApp".
    utility.ApplicationMessageName = [] { return QStringLiteral("TestApp"); };
    // A connection that cannot open: an alias no file names.
    TDatabase broken;
    broken.SetDatabaseName(QStringLiteral("Broken"));
    broken.SetAliasName(QStringLiteral("NO_SUCH_ALIAS"));
    Exception network(QStringLiteral("Unable to complete network request to host \"x\"."));
    // Two prompts are expected in this order: the question whether to reconnect, answered with
    // yes, and the report after the last try.
    prompts.expectMessage(mrYes);
    prompts.expectMessage(
        mrOk,
        QStringLiteral(
            "could not be reestablised after three tries.  Please close TestApp and try again"));
    QCOMPARE(utility.CheckAndReconnectDatabase(&broken, network, true), int(rcConnectionLost));
    // One pause belongs to each of the three tries, so even a complete failure has a fixed waiting
    // time.
    QCOMPARE(pauses, QList<int>({4000, 4000, 4000}));
    QCOMPARE(utility.NumberOfAttempts(), 3);
    QCOMPARE(prompts.unexpectedCount(), 0);
    // Without the flag nothing is asked or told.
    prompts.clear();
    QCOMPARE(utility.CheckAndReconnectDatabase(&broken, network, false), int(rcConnectionLost));
    QVERIFY(prompts.prompts().isEmpty());
}

QTEST_GUILESS_MAIN(TestModulesDbUtility)
#include "tst_modules_dbutility.moc"
