/*
 * Runs the schema modification engine against real Firebird databases and checks both the outcome
 * it records and what the database then holds. A typical case names a new modification table, lets
 * VerifyIBDBModTable make it, fills it through SynchronizeProcedureData and then processes rows
 * one at a time or with runIncomplete. Outcomes are read back through row() and rows(), effects
 * through queries on the test database. Most cases share one database and one attachment, and
 * objects they create stay there, so each case uses object names of its own. The upgrade case
 * works on two further databases and compares their catalogues.
 */
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/SchemaMaintenance.h"
#include "schema/tests/SchemaTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using schema::ModificationEngine;
using schema::ModificationRecord;

namespace {

// Version, group and optional keep the defaults of ModificationRecord; a case that needs them sets
// them on the returned record.
ModificationRecord record(int id, const QString &type, const QString &name, const QString &action,
                          const QString &statement, const QString &replace = QStringLiteral("F"))
{
    ModificationRecord r;
    r.id = id;
    r.description = QStringLiteral("row %1").arg(id);
    r.entityType = type;
    r.entityName = name;
    r.action = action;
    r.statement = statement;
    r.replaceIfExists = replace;
    return r;
}

} // namespace

/// The modification engine on a database made from the schema: each case gets a modification
/// table of its own.
class TestSchemaMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once before the other slots and cleanupTestCase once after them.
    // rowOutcomes is called once for each row that rowOutcomes_data adds.
    void initTestCase();
    void cleanupTestCase();
    void newDatabaseIsAtTheSchemaVersion();
    void tableCreatedAndUpgraded();
    void rowOutcomes_data();
    void rowOutcomes();
    void longErrorIsCutKeepingHeadAndTail();
    void failingRowDoesNotStopTheRun();
    void synchronisingTwiceInsertsNothing();
    void rowsWithoutTypeActionOrStatementStopTheRun();
    void versionsAndRemoteNames();
    void upgradeScriptsRunAgainAfterAnInterruption();

private:
    // The counter is raised before use, so the first name is TEST_MODS_1 and no two calls on this
    // object return the same one.
    QString nextTable() { return QStringLiteral("TEST_MODS_%1").arg(++m_tables); }
    void run(const QStringList &statements);

    // Declared before the attachment: members are destroyed in reverse order, so the attachment
    // goes first even if cleanupTestCase did not run.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    fb::Attachment m_attachment;
    int m_tables = 0;
};

void TestSchemaMaintenance::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_attachment = m_db->attach();
}

void TestSchemaMaintenance::cleanupTestCase()
{
    // The connection is closed before the object that made it is destroyed.
    m_attachment.detach();
    m_db.reset();
}

void TestSchemaMaintenance::run(const QStringList &statements)
{
    for (const QString &sql : statements) {
        // One transaction per statement, because Firebird makes new tables usable only after
        // commit: an INSERT may directly follow the CREATE TABLE it depends on. If a statement
        // throws, the ones before it stay committed.
        fb::Transaction t(m_attachment);
        m_attachment.executeImmediate(t, sql);
        t.commit();
    }
}

void TestSchemaMaintenance::newDatabaseIsAtTheSchemaVersion()
{
    const QList<ModificationRecord> shipped = schema::shippedModifications();
    // A lower bound is needed, as an empty list and a table without completed rows would agree at
    // 0 in the next check.
    QVERIFY(shipped.size() > 50);
    QCOMPARE(m_db->queryValue(QStringLiteral("select count(*) from YVQ_DATABASE_MODIFICATIONS "
                                             "where COMPLETED = 'T'"))
                 .toInt(),
             shipped.size());
    // The version is read twice, straight from its option row and through databaseVersion, so that
    // storage and accessor are both held to schemaVersion.
    QCOMPARE(m_db->queryValue(QStringLiteral("select OPTION_VALUE from OPTION_VALUE where "
                                             "OPTION_CODE = 'DBVersion'"))
                 .toString(),
             schema::schemaVersion());
    QCOMPARE(schema::databaseVersion(m_attachment), schema::schemaVersion());
    // Ids are the scripts' numbers, so a script added later never moves an existing row.
    QCOMPARE(shipped.first().id, 1);
    QCOMPARE(shipped.first().version, QStringLiteral("1.47"));
    // Together with the first id being 1, ascending order means that no id is below 1. Equal
    // neighbours would pass this comparison.
    QVERIFY(std::is_sorted(shipped.begin(), shipped.end(),
                           [](const auto &a, const auto &b) { return a.id < b.id; }));
}

void TestSchemaMaintenance::tableCreatedAndUpgraded()
{
    // An older table without the three later columns, holding a row.
    const QString old = nextTable();
    // The row gives only its id and COMPLETED, so whatever the added columns hold for it later was
    // put there by the upgrade.
    run({QStringLiteral("CREATE TABLE %1 (MODIFICATION_ID INTEGER NOT NULL PRIMARY KEY, "
                        "MODIFICATION_DESCRIPTION VARCHAR(255), ENTITY_TYPE VARCHAR(50), "
                        "ENTITY_NAME VARCHAR(100), MAINTENANCE_ACTION VARCHAR(35), "
                        "REPLACE_IF_EXISTS CHAR(1), SQL_STATEMENT BLOB SUB_TYPE TEXT, "
                        "COMPLETED CHAR(1), ATTEMPT_DATE TIMESTAMP, MESSAGES VARCHAR(500))")
             .arg(old),
         QStringLiteral("INSERT INTO %1 (MODIFICATION_ID, COMPLETED) VALUES (1, 'T')").arg(old)});
    // The first name has an older table behind it and the second has none, so the same call must
    // alter in one pass and create in the other.
    for (const QString &table : {old, nextTable()}) {
        ModificationEngine engine(m_attachment, table);
        engine.VerifyIBDBModTable();
        engine.VerifyIBDBModTable(); // a second look changes nothing
        // The first three are the columns the older table lacks; the last two were in it from the
        // start and must survive.
        for (const char *column : {"REQUIRES_ZORV_DB_MODEL_REBUILD", "MODIFICATION_GROUP",
                                   "OPTIONAL", "SQL_STATEMENT", "MESSAGES"})
            QVERIFY2(engine.DoesFieldExist(table, QLatin1String(column)), column);
    }
    // The row that was there before must read 'F' in both new flags, not null.
    QCOMPARE(m_db->queryRows(QStringLiteral("select REQUIRES_ZORV_DB_MODEL_REBUILD, OPTIONAL from "
                                            "%1")
                                 .arg(old)),
             QList<QStringList>({{QStringLiteral("F"), QStringLiteral("F")}}));
}

// Each row gives setup SQL, the five record fields, the expected outcome and message, and a query
// with its expected value. The database is shared by the rows, so a new row needs object names no
// other row uses.
void TestSchemaMaintenance::rowOutcomes_data()
{
    QTest::addColumn<QStringList>("setup");
    // rowOutcomes indexes 0 to 4 without checking the length, so all five strings must be given,
    // in this order.
    QTest::addColumn<QStringList>("row"); // type, name, action, statement, replace
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("messages");
    // The query must yield a single value; an empty string skips the check.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");

    // Replacement is asked for with 'T' and still not done for a table. The sum of 7 shows that
    // the old column X and its row are intact, and the lower-case name shows that the lookup
    // ignores case.
    QTest::newRow("ADD of an existing table replaces nothing")
        << QStringList{"CREATE TABLE ADD_T (X INTEGER)", "INSERT INTO ADD_T VALUES (7)"}
        << QStringList{"TABLE", "add_t", "ADD", "CREATE TABLE ADD_T (Y INTEGER)", "T"} << true
        << "Table already exists, No Replacement indicated."
        << "select sum(X) from ADD_T"
        << "7";
    // A step that was carried out adds a message ending in \r, while the "already exists" messages
    // have no such ending.
    QTest::newRow("ADD of a missing table")
        << QStringList{}
        << QStringList{"TABLE", "NEW_T", "ADD", "CREATE TABLE NEW_T (X INTEGER)", "F"} << true
        << "Table Added\r"
        << "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'NEW_T'"
        << "1";
    // The row counts as completed although its statement was not run, so later runs of incomplete
    // rows do not take it up again.
    QTest::newRow("a constraint is never replaced")
        << QStringList{"CREATE TABLE C_T (X INTEGER NOT NULL, CONSTRAINT PK_C_T PRIMARY KEY (X))",
                       "INSERT INTO C_T VALUES (1)"}
        << QStringList{"CONSTRAINT", "PK_C_T", "ADD",
                       "ALTER TABLE C_T ADD CONSTRAINT PK_C_T PRIMARY KEY (X)", "T"}
        << true << "Constraint already exists and cannot be replaced."
        << "select count(*) from C_T"
        << "1";
    // The generator stands at 40 beforehand. gen_id with a step of 0 reads it without moving it,
    // so 0 proves that it was dropped and made anew.
    QTest::newRow("ADD of an existing generator with replacement")
        << QStringList{"CREATE GENERATOR G_T", "SET GENERATOR G_T TO 40"}
        << QStringList{"GENERATOR", "g_t", "ADD", "CREATE GENERATOR G_T", "T"} << true
        << "Generator Dropped\rGenerator Added\r"
        << "select gen_id(G_T, 0) from RDB$DATABASE"
        << "0";
    // The wanted state, no such trigger, already holds, so the row is completed. Its text is not
    // valid SQL and would have failed if sent.
    QTest::newRow("DROP of a missing trigger succeeds")
        << QStringList{} << QStringList{"TRIGGER", "NO_SUCH_TRIGGER", "DROP", "ignored", "F"}
        << true << "No Trigger found by this name.\r" << QString() << QString();
    // "not run" is no SQL statement, so success means the DROP was put together from D_T.Y. Of the
    // columns X and Y, one is left.
    QTest::newRow("DROP builds its statement from the name")
        << QStringList{"CREATE TABLE D_T (X INTEGER, Y INTEGER)"}
        << QStringList{"FIELD", "D_T.Y", "DROP", "not run", "F"} << true << "Field Dropped\r"
        << "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'D_T'"
        << "1";
    // Of the five carets three end a statement; the ones in 'a^b' and in the comment do not. The
    // blank rest after the last caret is not run either, hence exactly three messages.
    QTest::newRow("three statements, a caret inside a literal and a comment")
        << QStringList{"CREATE TABLE S_T (V VARCHAR(20))"}
        << QStringList{"SCRIPT", "S", "EXECUTE",
                       "  \n INSERT INTO S_T VALUES ('a^b')^\n  INSERT INTO S_T VALUES "
                       "('c')\n^ /* ^ */ INSERT INTO S_T VALUES ('d') ^\n",
                       "F"}
        << true
        << "Script Statement Executed\rScript Statement Executed\rScript Statement Executed\r"
        << "select list(V, ',') from (select V from S_T order by V)"
        << "a^b,c,d";
    // The exception is stored in lower case and still matches TABLE P_T. It leaves
    // PREVENT_DB_MAINT_UPDATE out, and that protects the entity. The row stays incomplete with the
    // reason as its message.
    QTest::newRow("a protected entity is skipped")
        << QStringList{"INSERT INTO YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE) VALUES "
                       "('p_t', 'table')"}
        << QStringList{"TABLE", "P_T", "ADD", "CREATE TABLE P_T (X INTEGER)", "F"} << false
        << "Local has exception listed for this entity (YVQ_DATABASE_MOD_EXCEPTION).  Statement "
           "will not be run."
        << "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'P_T'"
        << "0";
    // Only an explicit 'F' differs from the protected case above. The second exception is stored
    // as O'T, so a name with a quote is in the table while R_T is looked up.
    QTest::newRow("an entity released with 'F' is not protected")
        << QStringList{"INSERT INTO YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE, "
                       "PREVENT_DB_MAINT_UPDATE) VALUES ('R_T', 'TABLE', 'F')",
                       "INSERT INTO YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE) VALUES "
                       "('O''T', 'TABLE')"}
        << QStringList{"TABLE", "R_T", "ADD", "CREATE TABLE R_T (X INTEGER)", "F"} << true
        << "Table Added\r"
        << "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'R_T'"
        << "1";
    // The values wait in a temporary column while the old one is dropped and the new one added,
    // and the messages fix that order. The check reads "12.50" and the null as "-" in ID order,
    // then the new length, 40 instead of 10: "12.50,-/40".
    QTest::newRow("FIELD replacement keeps its data")
        << QStringList{"CREATE TABLE F_T (ID INTEGER, AMOUNT VARCHAR(10))",
                       "INSERT INTO F_T VALUES (1, '12.50')", "INSERT INTO F_T VALUES (2, NULL)"}
        << QStringList{"FIELD", "F_T.AMOUNT", "ADD", "ALTER TABLE F_T ADD AMOUNT VARCHAR(40)", "T"}
        << true
        << "Temp Field Added\rData moved to Temp Field\rExisting Field Dropped\rField Added\r"
           "Data moved to New Field from Temp Field\rTemp field dropped\r"
        << "select list(coalesce(AMOUNT, '-'), ',') || '/' || (select RDB$CHARACTER_LENGTH from "
           "RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
           "where r.RDB$RELATION_NAME = 'F_T' and r.RDB$FIELD_NAME = 'AMOUNT') from (select "
           "AMOUNT from F_T order by ID)"
        << "12.50,-/40";
    // The existing column is INTEGER and the statement asks for VARCHAR(5). Without replacement,
    // being there under that name is enough to complete the row.
    QTest::newRow("an existing field without replacement")
        << QStringList{"CREATE TABLE E_T (A INTEGER)"}
        << QStringList{"FIELD", "E_T.A", "ADD", "ALTER TABLE E_T ADD A VARCHAR(5)", "F"} << true
        << "Field already exists, No Replacement indicated." << QString() << QString();
    // The dot separates table from field. Without it the failure is written to the row and
    // returned as false; nothing is thrown.
    QTest::newRow("a malformed field name is recorded")
        << QStringList{} << QStringList{"FIELD", "NODOT", "ADD", "ALTER TABLE X ADD Y INTEGER", "T"}
        << false << "Invalid Entity Name: TableName.FieldName format is required." << QString()
        << QString();
    // :A is a PSQL variable and the semicolons belong to the body, so the text must reach the
    // server whole, with no parameter substitution and no splitting.
    QTest::newRow("PSQL with parameters markers runs unparsed")
        << QStringList{}
        << QStringList{"PROCEDURE", "P_ECHO", "ADD",
                       "CREATE PROCEDURE P_ECHO (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = :A; "
                       "SUSPEND; END",
                       "F"}
        << true << "Procedure Added\r"
        << "select B from P_ECHO(5)"
        << "5";
    // The statement itself would run; it is the pairing of VIEW with EXECUTE that is refused, and
    // the row stays incomplete.
    QTest::newRow("an unhandled combination")
        << QStringList{} << QStringList{"VIEW", "V", "EXECUTE", "select 1 from rdb$database", "F"}
        << false << "EXECUTE action is only available for entities: \"Procedure\" or \"Script\"."
        << QString() << QString();
}

void TestSchemaMaintenance::rowOutcomes()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, row);
    QFETCH(bool, completed);
    QFETCH(QString, messages);
    QFETCH(QString, check);
    QFETCH(QString, expected);

    run(setup);
    ModificationEngine engine(m_attachment, nextTable());
    engine.VerifyIBDBModTable();
    // The modification table is new for each data row, so the fixed id 5 never meets an earlier
    // record.
    engine.SynchronizeProcedureData({record(5, row[0], row[1], row[2], row[3], row[4])});
    QCOMPARE(engine.ProcessOneMaintenanceItem(5), completed);
    const std::optional<schema::ModificationRow> stored = engine.row(5);
    QVERIFY(stored);
    QCOMPARE(stored->completed, completed);
    QCOMPARE(stored->messages, messages);
    // Skipped and failed rows get an attempt date too. Only rows recorded without an attempt go
    // without one.
    QVERIFY(stored->attemptDate.isValid());
    if (!check.isEmpty())
        QCOMPARE(m_db->queryValue(check).toString(), expected);
}

void TestSchemaMaintenance::longErrorIsCutKeepingHeadAndTail()
{
    ModificationEngine engine(m_attachment, nextTable());
    engine.VerifyIBDBModTable();
    // The IO_DATA action calls this hook. Its text alone is 2008 characters, 4 + 2000 + 4, before
    // the engine adds its prefix and the closing \r.
    engine.ProcessIODataUpdateProcedure = [] {
        throw Exception(QStringLiteral("HEAD") + QString(2000, u'x') + QStringLiteral("TAIL"));
    };
    engine.SynchronizeProcedureData({record(1, "TABLE", "X", "IO_DATA", "go")});
    // The exception must not leave the engine; it becomes a false result and a stored message.
    QVERIFY(!engine.ProcessOneMaintenanceItem(1));
    const QString messages = engine.row(1)->messages;
    // The cut text fills the column exactly. Prefix, HEAD, TAIL and the final \r all survive, so
    // what is dropped comes from the middle.
    QCOMPARE(messages.size(), schema::ModificationMessagesLength);
    QVERIFY(messages.startsWith(schema::maint::SIODataFailed + QStringLiteral("HEAD")));
    QVERIFY(messages.endsWith(QStringLiteral("TAIL\r")));
}

void TestSchemaMaintenance::failingRowDoesNotStopTheRun()
{
    run({QStringLiteral("CREATE TABLE RUN_T (X INTEGER)")});
    ModificationEngine engine(m_attachment, nextTable());
    engine.VerifyIBDBModTable();
    engine.SynchronizeProcedureData(
        {record(1, "SCRIPT", "a", "EXECUTE", "INSERT INTO RUN_T VALUES (1)"),
         record(2, "SCRIPT", "b", "EXECUTE", "INSERT INTO NO_SUCH_TABLE VALUES (2)"),
         record(3, "SCRIPT", "c", "EXECUTE", "INSERT INTO RUN_T VALUES (3)")});
    QList<int> seen;
    const ModificationEngine::RunResult result =
        engine.runIncomplete({}, [&](int id, bool) { seen << id; });
    QCOMPARE(result.attempted, 3);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.failedIds, QList<int>{2});
    // The parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    QCOMPARE(seen, (QList<int>{1, 2, 3}));
    // Rows 1 and 3 both took effect around the failure: 1 + 3 = 4.
    QCOMPARE(m_db->queryValue(QStringLiteral("select sum(X) from RUN_T")).toInt(), 4);
    // The server's own error text reaches the row, so the missing table can be found from the
    // message.
    QVERIFY(engine.row(2)->messages.contains(QStringLiteral("NO_SUCH_TABLE")));
    // The failed row stays incomplete and is the only one a second run tries.
    QCOMPARE(engine.rows(schema::ModificationFilter::ShowIncomplete).size(), 1);
}

void TestSchemaMaintenance::synchronisingTwiceInsertsNothing()
{
    ModificationEngine engine(m_attachment, nextTable());
    engine.VerifyIBDBModTable();
    ModificationRecord old = record(1, "SCRIPT", "a", "EXECUTE", "select 1 from rdb$database");
    old.version = QStringLiteral("1.47");
    ModificationRecord later = record(2, "SCRIPT", "b", "EXECUTE", "select 2 from rdb$database");
    later.version = QStringLiteral("1.48");
    ModificationRecord optional = record(3, "SCRIPT", "c", "EXECUTE", "select 3 from rdb$database");
    optional.optional = QStringLiteral("T");
    optional.group = schema::SSecureSsnGroup;

    // A database at 1.47 has what the 1.47 rows bring: they are recorded, not run.
    QCOMPARE(engine.SynchronizeProcedureData({old, later, optional}, QStringLiteral("1,47")), 3);
    // All three ids are in the table by now, so none is inserted. The version is written with a
    // point here and a comma before; both forms are accepted.
    QCOMPARE(engine.SynchronizeProcedureData({old, later, optional}, QStringLiteral("1.47")), 0);
    QCOMPARE(engine.row(1)->completed, true);
    // Completed without an attempt date marks a row that was recorded as already present and never
    // run.
    QVERIFY(!engine.row(1)->attemptDate.isValid());
    QCOMPARE(engine.row(2)->completed, false);
    // Three rows were inserted but ShowAll gives two: the optional one in the secure SSN group is
    // left out and appears only under its own filter.
    QCOMPARE(engine.rows(schema::ModificationFilter::ShowAll).size(), 2);
    QCOMPARE(engine.rows(schema::ModificationFilter::SecureSsnOnly).size(), 1);
    // A changed list row does not overwrite the table's row without force.
    later.statement = QStringLiteral("changed");
    engine.SynchronizeProcedureData({later});
    QCOMPARE(engine.row(2)->statement, QStringLiteral("select 2 from rdb$database"));
    // The third argument is the force flag; the empty version before it names no database version.
    engine.SynchronizeProcedureData({later}, {}, true);
    QCOMPARE(engine.row(2)->statement, QStringLiteral("changed"));
}

void TestSchemaMaintenance::rowsWithoutTypeActionOrStatementStopTheRun()
{
    run({QStringLiteral("CREATE TABLE REMOTE_T (X INTEGER)")});
    ModificationEngine engine(m_attachment, nextTable());
    engine.VerifyIBDBModTable();
    // Row -12003 belongs to WDBM:12:3, its id being -(12 * 1000 + 3). Rows 4 and 5 each lack
    // something the engine insists on, and row 6 has an action that needs no statement.
    engine.SynchronizeProcedureData(
        {record(-12003, "", "WDBM:12:3", "",
                "INSERT INTO REMOTE_T VALUES (1)^INSERT INTO REMOTE_T VALUES (2)"),
         record(4, "", "local", "", "select 1 from rdb$database"),
         record(5, "SCRIPT", "empty", "EXECUTE", "  "),
         record(6, "SCRIPT", "ignored", "IGNORE", "")});
    // A row from the migration service runs as a script when type and action are blank.
    QVERIFY(engine.ProcessOneMaintenanceItem(-12003));
    // Both statements of the script ran: 1 + 2 = 3.
    QCOMPARE(m_db->queryValue(QStringLiteral("select sum(X) from REMOTE_T")).toInt(), 3);
    try {
        engine.ProcessOneMaintenanceItem(4);
        QFAIL("a local row without type and action ran");
    } catch (const schema::ModificationStop &stop) {
        // The message ends in the id and entity name, which tell an administrator which row to
        // mend.
        QCOMPARE(stop.Message(),
                 schema::maint::SEntityTypeActionRequired + QStringLiteral("4, ENTITY_NAME=local"));
    }
    // Type and action are valid here; a statement of blanks alone is enough to stop.
    QVERIFY_THROWS_EXCEPTION(schema::ModificationStop, engine.ProcessOneMaintenanceItem(5));
    QVERIFY(!engine.row(4)->attemptDate.isValid()); // left untouched
    // IGNORE completes the row with a fixed message although its statement is empty, so the check
    // for a statement does not apply to it.
    QVERIFY(engine.ProcessOneMaintenanceItem(6));
    QCOMPARE(engine.row(6)->messages, schema::maint::SIgnoreMessage);
    // Automatic runs leave rows from the migration service to an administrator.
    engine.SynchronizeProcedureData(
        {record(-7001, "SCRIPT", "WDBM:7:1", "EXECUTE", "INSERT INTO REMOTE_T VALUES (10)")});
    try {
        engine.runIncomplete();
    } catch (const schema::ModificationStop &) {
        // Row 4 ends the run; the remote row before it was skipped.
    }
    // Had row -7001 been run, its 10 would make the sum 13.
    QCOMPARE(m_db->queryValue(QStringLiteral("select sum(X) from REMOTE_T")).toInt(), 3);
}

void TestSchemaMaintenance::versionsAndRemoteNames()
{
    // The change of version falls between scripts 186 and 187.
    QCOMPARE(schema::scriptVersion(186), QStringLiteral("1.47"));
    QCOMPARE(schema::scriptVersion(187), QStringLiteral("1.48"));
    QCOMPARE(schema::scriptVersion(196), QStringLiteral("1.48"));
    QCOMPARE(schema::versionHundredths(QStringLiteral("1.48")), 148);
    // A single decimal counts as tenths, so "1,5" is 150 and not 105. Whole hundredths let
    // versions be compared without rounding; -1 stands for text that is no version.
    QCOMPARE(schema::versionHundredths(QStringLiteral("1,5")), 150);
    QCOMPARE(schema::versionHundredths(QStringLiteral("x")), -1);
    QCOMPARE(schema::versionText(1.48), QStringLiteral("1.48"));
    int m = 0, s = 0;
    // Surrounding blanks and letter case do not matter, and the two output pointers may be left
    // out, as the calls below do.
    QVERIFY(schema::ParseRemoteEntityName(QStringLiteral(" wdbm:12:3 "), &m, &s));
    QCOMPARE(m, 12);
    QCOMPARE(s, 3);
    // Both numbers are required, and a zero in the first is refused.
    QVERIFY(!schema::ParseRemoteEntityName(QStringLiteral("WDBM:0:3")));
    QVERIFY(!schema::ParseRemoteEntityName(QStringLiteral("WDBM:12")));
    QCOMPARE(schema::BuildRemoteEntityName(12, 3), QStringLiteral("WDBM:12:3"));
}

void TestSchemaMaintenance::upgradeScriptsRunAgainAfterAnInterruption()
{
    // A database of the first version, made from its scripts alone: the later scripts are the
    // ones an upgrade runs.
    const QString firstVersion = QString::fromLatin1(schema::ScriptVersions[0].version);
    testsupport::TestDatabase older;
    fb::Attachment a = older.attach();
    // The database that came with the object is dropped and an empty one created with the same
    // parameters, so the scripts start from nothing.
    a.dropDatabase();
    a.create(older.params());
    // Each piece is committed by itself, since later pieces may use what earlier ones create.
    const auto runPieces = [&a](const QStringList &pieces) {
        for (const QString &piece : pieces) {
            fb::Transaction t(a);
            a.executeImmediate(t, piece);
            t.commit();
        }
    };
    QList<ModificationRecord> upgrades;
    for (const ModificationRecord &r : schema::shippedModifications()) {
        // Scripts of the first version are run directly, without the engine; only the later ones
        // are kept for it to process.
        if (r.version == firstVersion)
            runPieces(schema::splitCaretScript(r.statement));
        else
            upgrades << r;
    }
    // With no later scripts the loop below would check nothing and still pass.
    QVERIFY(!upgrades.isEmpty());
    ModificationEngine engine(a);
    engine.VerifyIBDBModTable();
    // Passing the first version records its rows as completed, as their scripts were run above,
    // and leaves the later ones to be done.
    engine.SynchronizeProcedureData(schema::shippedModifications(), firstVersion);

    for (const ModificationRecord &r : upgrades) {
        // A run that stopped part-way: its first half committed (a one-statement script whole),
        // its outcome never recorded.
        const QStringList pieces = schema::splitCaretScript(r.statement);
        // Five pieces give the first two; one piece gives 5 / 2 style halving to 0, which max
        // raises to 1. The template argument is needed because the literal is an int and size() is
        // a qsizetype.
        runPieces(pieces.mid(0, std::max<qsizetype>(1, pieces.size() / 2)));
        // The engine starts the script from its beginning, over the half already committed, so
        // every shipped upgrade script must bear being repeated.
        QVERIFY2(engine.ProcessOneMaintenanceItem(r.id),
                 qPrintable(r.description + u'\n' + engine.LastErrorText));
        // And once more on a database that has everything the script brings.
        QVERIFY2(engine.ProcessOneMaintenanceItem(r.id),
                 qPrintable(r.description + u'\n' + engine.LastErrorText));
        QVERIFY(engine.row(r.id)->completed);
    }
    // First-version rows were marked by the synchronisation and the others by the loop, so nothing
    // may be left.
    QVERIFY(engine.rows(schema::ModificationFilter::ShowIncomplete).isEmpty());

    testsupport::TestDatabase fresh;
    const QStringList upgraded = schematest::catalogue(older), made = schematest::catalogue(fresh);
    // The differences are printed in both directions first, because a failed list comparison
    // reports only the first place where the lists part.
    for (const QString &line : upgraded)
        if (!made.contains(line))
            qWarning("only upgraded: %s", qPrintable(line));
    for (const QString &line : made)
        if (!upgraded.contains(line))
            qWarning("only new: %s", qPrintable(line));
    // Stricter than the two loops: order and repeated lines must agree as well.
    QCOMPARE(upgraded, made);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSchemaMaintenance)
#include "tst_schema_maintenance.moc"
