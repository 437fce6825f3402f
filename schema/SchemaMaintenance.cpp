/*
 * Brings a database's schema up to date by running numbered modifications kept as rows in a table
 * and recording how each attempt ended. The free functions build the shipped list from the schema
 * scripts, compare versions as whole hundredths, and read or write DBVersion. VerifyIBDBModTable
 * has to run first, since other calls rely on its columns; SynchronizeProcedureData then copies a
 * list into the table, and runIncomplete passes open rows to ProcessOneMaintenanceItem. That
 * method merges the row with m_list, dispatches it through ProcessActionEntity, commits or rolls
 * back, and writes the outcome. Modification statements share m_transaction, while existence
 * checks and bookkeeping use short transactions of their own; m_current and m_messages belong to
 * the one row in hand.
 */
#include "schema/SchemaMaintenance.h"

#include "platform/fb/Error.h"
#include "platform/fb/Metadata.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/SqlScript.h"

#include <QRegularExpression>
#include <cmath>

namespace schema {

namespace {

// The two values of the CHAR(1) flag columns. Several SQL texts below spell them out as 'T' and
// 'F', so these constants and those texts have to agree.
const QString T = QStringLiteral("T");
const QString F = QStringLiteral("F");

// Reduces flag text to exactly T or F: " t " gives T, while an empty string, "Y" or "TRUE" gives
// F. The methods that write whole records pass their flags through here, so a field left blank is
// stored as F.
QString flag(const QString &value)
{
    const QString v = value.trimmed().toUpper();
    return v == T ? T : F;
}

/// The number a script's file name starts with ("040_member_record.sql" is 40); 0 when none.
int scriptNumber(const QString &fileName)
{
    int n = 0;
    for (const QChar c : fileName) {
        // Only the leading digits count: in "040_v2.sql" the loop ends at the underscore, so the
        // later 2 cannot turn 40 into 402.
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

/// Existence queries; the name arrives upper-cased as a parameter.
const char *const SqlTableExists =
    "select first 1 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?";
// Returns the column's domain name instead of 1, so one read tells DoesFieldExist both that the
// column exists and where its type comes from.
const char *const SqlFieldExists = "select first 1 RDB$FIELD_SOURCE from RDB$RELATION_FIELDS "
                                   "where RDB$RELATION_NAME = ? and RDB$FIELD_NAME = ?";
const char *const SqlViewExists =
    "select first 1 1 from RDB$VIEW_RELATIONS where RDB$VIEW_NAME = ?";
const char *const SqlTriggerExists =
    "select first 1 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = ?";
const char *const SqlProcedureExists =
    "select first 1 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?";
const char *const SqlGeneratorExists =
    "select first 1 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = ?";
const char *const SqlIndexExists = "select first 1 1 from RDB$INDICES where RDB$INDEX_NAME = ?";
// RDB$FIELDS holds domains, not columns. Columns declared with a base type have an entry here too,
// under a name the engine made up that starts with RDB$.
const char *const SqlDomainExists = "select first 1 1 from RDB$FIELDS where RDB$FIELD_NAME = ?";
const char *const SqlConstraintExists =
    "select first 1 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = ?";
const char *const SqlFunctionExists =
    "select first 1 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME = ?";
const char *const SqlExceptionExists =
    "select first 1 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = ?";

// Lists entities that LocalEntityException keeps ProcessActionEntity from changing. The table is
// optional: without it nothing is held back. The SQL in LocalEntityException repeats this name
// literally, so a rename must cover both places.
const QString SModExceptionTable = QStringLiteral("YVQ_DATABASE_MOD_EXCEPTION");

/// ADD of an entity that is dropped and created again when it exists and replacement is asked.
struct AddRule
{
    // Compared exactly with the upper-cased entity type in m_current, so it has to be written in
    // upper case.
    const char *entity;
    // The engine's own check for this kind of entity, called through the member pointer. It sees
    // committed state only.
    bool (ModificationEngine::*exists)(const QString &) const;
    const char *noReplacement;
    // Ends in a space because add() appends the name directly, as in "DROP VIEW " + "V_DUES".
    const char *dropStatement;
    const char *dropMessage;
    // When true, the drop is committed before the new statement runs; when false, both statements
    // share one transaction and the commit that ends the item covers them together.
    bool dropCommitted;
    const char *addMessage;
};
// add() takes the exact match, so the order of the rows does not matter. FIELD and CONSTRAINT have
// no row because add() deals with them before it searches here.
const AddRule addRules[] = {
    {"PROCEDURE", &ModificationEngine::DoesProcedureExist,
     "Procedure already exists, No Replacement indicated.", "DROP PROCEDURE ", "Procedure Dropped",
     false, "Procedure Added"},
    {"VIEW", &ModificationEngine::ViewExists, "View already exists, No Replacement indicated.",
     "DROP VIEW ", "View Dropped", true, "View Added"},
    {"INDEX", &ModificationEngine::IndexExists, "Index already exists, No Replacement indicated.",
     "DROP INDEX ", "Index Dropped", false, "Index Added"},
    {"TABLE", &ModificationEngine::TableExists, "Table already exists, No Replacement indicated.",
     "DROP TABLE ", "Table Dropped", true, "Table Added"},
    {"TRIGGER", &ModificationEngine::TriggerExists,
     "Trigger already exists, No Replacement indicated.", "DROP TRIGGER ", "Trigger Dropped", true,
     "TRIGGER Added"},
    {"GENERATOR", &ModificationEngine::GeneratorExists,
     "Generator already exists, No Replacement indicated.", "DROP GENERATOR ", "Generator Dropped",
     true, "Generator Added"},
    {"DOMAIN", &ModificationEngine::DomainExists,
     "Domain already exists, No Replacement indicated.", "DROP DOMAIN ", "Domain Dropped", true,
     "DOMAIN Added"},
    {"FUNCTION", &ModificationEngine::FunctionExists,
     "Function already exists, No Replacement indicated.", "DROP FUNCTION ", "Function Dropped",
     false, "Function Added"},
    {"EXCEPTION", &ModificationEngine::ExceptionExists,
     "Exception already exists, No Replacement indicated.", "DROP EXCEPTION ", "Exception Dropped",
     false, "Exception Added"},
};

/// DROP, built from the entity name.
struct DropRule
{
    const char *entity;
    bool (ModificationEngine::*exists)(const QString &) const;
    const char *statement;
    const char *message;
    // True commits inside drop(), right after the statement; false leaves the commit to the end of
    // ProcessOneMaintenanceItem.
    bool committed;
    // Added to the messages when the check finds nothing. drop() still reports success then, since
    // the entity is already gone as wanted.
    const char *notFound;
};
// An entity without a row here, such as FUNCTION or CONSTRAINT, ends in SDropNotCoded. FIELD is
// handled before the search because it needs an ALTER TABLE on its parent.
const DropRule dropRules[] = {
    {"EXCEPTION", &ModificationEngine::ExceptionExists, "DROP EXCEPTION ", "Exception Dropped",
     true, "No exception found by this name."},
    {"INDEX", &ModificationEngine::IndexExists, "DROP INDEX ", "Index Dropped", true,
     "No Index found by this name."},
    {"TRIGGER", &ModificationEngine::TriggerExists, "DROP TRIGGER ", "TRIGGER Dropped", true,
     "No Trigger found by this name."},
    {"PROCEDURE", &ModificationEngine::DoesProcedureExist, "DROP PROCEDURE ", "Procedure Dropped",
     false, "No procedure found by this name."},
    {"DOMAIN", &ModificationEngine::DomainExists, "DROP DOMAIN ", "Domain Dropped", false,
     "No Domain found by this name."},
    {"VIEW", &ModificationEngine::ViewExists, "DROP VIEW ", "View Dropped", false,
     "No View found by this name."},
    {"TABLE", &ModificationEngine::TableExists, "DROP TABLE ", "Table Dropped", false,
     "No Table found by this name."},
    {"GENERATOR", &ModificationEngine::GeneratorExists, "DROP GENERATOR ", "Generator Dropped",
     true, "No generator found by this name."},
};

/// Splits "TABLE.FIELD"; raises the name failure when a part is missing.
std::pair<QString, QString> splitFieldName(const QString &name)
{
    // The first dot splits the name: "MEMBER.CITY" gives MEMBER and CITY. "MEMBER" has no dot and
    // ".CITY" has an empty table part, so both raise.
    const int dot = name.indexOf(u'.');
    const QString table = dot < 0 ? QString() : name.left(dot).trimmed();
    const QString field = dot < 0 ? QString() : name.mid(dot + 1).trimmed();
    if (table.isEmpty() || field.isEmpty())
        throw Exception(maint::SInvalidFieldName);
    return {table, field};
}

// readRow reads these columns by position. Add a new column at the end and read it there under the
// next number; putting one in the middle shifts all the fields after it.
const QString SelectColumns = QStringLiteral(
    "MODIFICATION_ID, MODIFICATION_DESCRIPTION, ENTITY_TYPE, ENTITY_NAME, MAINTENANCE_ACTION, "
    "REPLACE_IF_EXISTS, SQL_STATEMENT, COMPLETED, ATTEMPT_DATE, MESSAGES, "
    "REQUIRES_ZORV_DB_MODEL_REBUILD, MODIFICATION_GROUP, OPTIONAL");

// Copies the row the cursor stands on, so the caller must have fetched one. The numbers follow
// SelectColumns: 0 is MODIFICATION_ID and 12 is OPTIONAL.
ModificationRow readRow(const fb::Row &r)
{
    ModificationRow row;
    row.id = r.asInt(0);
    row.description = r.asString(1);
    row.entityType = r.asString(2);
    row.entityName = r.asString(3);
    row.action = r.asString(4);
    row.replaceIfExists = r.asString(5);
    row.statement = r.asString(6);
    row.completed = r.asString(7).trimmed() == T;
    // A NULL date becomes a null QDateTime, which callers can test with isNull().
    row.attemptDate = r.isNull(8) ? QDateTime() : r.asDateTime(8);
    row.messages = r.asString(9);
    row.rebuild = r.asString(10);
    row.group = r.asString(11);
    row.optional = r.asString(12);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The shipped list and versions

QString schemaVersion()
{
    // Takes the last entry of ScriptVersions, so the array must stay in ascending order with the
    // newest version at its end.
    return QString::fromLatin1(std::end(ScriptVersions)[-1].version);
}

// Later matches overwrite earlier ones, so the last entry whose firstScript is not above the
// number wins. If entries began at 1, 50 and 80, script 60 would get the second one's version.
// This needs ascending entries; a number below all of them keeps the first version.
QString scriptVersion(int number)
{
    QString version = QString::fromLatin1(ScriptVersions[0].version);
    for (const ScriptVersion &v : ScriptVersions) {
        if (number >= v.firstScript)
            version = QString::fromLatin1(v.version);
    }
    return version;
}

// Makes one EXECUTE SCRIPT record per shipped script. The number in the file name becomes the
// primary key in the table and the key in m_list, so two scripts must not share a number, and a
// renumbered script would look like a new modification to SynchronizeProcedureData.
QList<ModificationRecord> shippedModifications()
{
    QList<ModificationRecord> list;
    for (const auto &[name, text] : schemaScripts()) {
        ModificationRecord record;
        record.id = scriptNumber(name);
        record.description = name;
        record.entityType = QStringLiteral("SCRIPT");
        record.entityName = name;
        record.action = QStringLiteral("EXECUTE");
        record.replaceIfExists = F;
        // The pieces are joined by a caret on a line of its own, which runScript later cuts with
        // splitCaretScript. Semicolons inside a procedure body therefore do not split it when it
        // is run from the table.
        record.statement = splitSqlScript(text).join(QStringLiteral("\n^\n"));
        record.version = scriptVersion(record.id);
        list.append(record);
    }
    return list;
}

// Turns a version into an integer so that versions compare without rounding: "4.05" is 405, "4.1"
// is 410 and "4" is 400. Text that is not a version gives -1, which callers must test for before
// comparing.
int versionHundredths(const QString &version)
{
    // Accepts a dot or a comma. Decimals after the second are matched but not captured, so "4.129"
    // counts as 412. "4.", "v4" and empty text do not match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+)(?:[.,](\\d{1,2})\\d*)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(version);
    if (!m.hasMatch())
        return -1;
    QString decimals = m.captured(2);
    // Pads on the right, because the first decimal stands for tenths: "1" becomes "10". Without
    // this "4.1" would be 401 and sort below "4.05".
    while (decimals.size() < 2)
        decimals += u'0';
    return m.captured(1).toInt() * 100 + decimals.toInt();
}

// Gives two decimals and a dot whatever the locale: 4.1 becomes "4.10", which versionHundredths
// reads back as 410.
QString versionText(double version)
{
    return QString::number(version, 'f', 2);
}

// Shortens from the middle, so both the first steps and the end of the text survive. The end
// matters because ProcessOneMaintenanceItem appends the error last.
QString cutMessages(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    static const QString gap = QStringLiteral(" ... ");
    // With a length of 500 and the gap of 5 characters, head is 495 / 2 = 247 and tail is 500 - 5
    // - 247 = 248, which together with the gap make exactly 500.
    const int head = (length - int(gap.size())) / 2;
    const int tail = length - int(gap.size()) - head;
    return text.left(head) + gap + text.right(tail);
}

// Cuts a script at carets that stand outside quotes and comments. Each turn finds the end of one
// token (a quoted text, a comment or a single character) and copies it whole, so a caret inside
// the first two is never examined.
QStringList splitCaretScript(const QString &script)
{
    QStringList pieces;
    QString current;
    // Pieces that are empty after trimming are dropped, so doubled carets or one at the end of the
    // script produce no empty statement.
    auto flush = [&] {
        const QString piece = current.trimmed();
        if (!piece.isEmpty())
            pieces.append(piece);
        current.clear();
    };
    const int n = int(script.size());
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        int end = i + 1;
        if (c == u'\'' || c == u'"') {
            while (end < n) {
                if (script.at(end) == c) {
                    // A doubled quote is content, not the end: in 'it''s ^ here' the scan passes
                    // both quotes and the caret stays in the text. A quote that is never closed
                    // takes the rest of the script.
                    if (end + 1 < n && script.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            const int close = script.indexOf(QStringLiteral("*/"), i + 2);
            end = close < 0 ? n : close + 2;
        } else if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            // The token ends before the newline, which the next turn copies. The comment therefore
            // still ends at its own line when the piece is executed.
            const int close = script.indexOf(u'\n', i);
            end = close < 0 ? n : close;
        } else if (c == u'^') {
            // Ends the current piece and skips the copy below, so the caret itself never reaches a
            // statement.
            flush();
            i = end;
            continue;
        }
        current += QStringView(script).mid(i, end - i);
        i = end;
    }
    flush();
    return pieces;
}

// Ids 12 and 3 give "WDBM:12:3", the form ParseRemoteEntityName reads back. The prefix is also
// spelled out there and in isWebMigrationRow, so a change has to reach all three.
QString BuildRemoteEntityName(int migrationId, int stepId)
{
    return QStringLiteral("WDBM:%1:%2").arg(migrationId).arg(stepId);
}

// Ignores case and outer spaces and needs exactly two positive numbers: "wdbm:12:3" passes, while
// "WDBM:12", "WDBM:12:3:4" and "WDBM:0:3" fail. The output pointers may be null and are written
// only when the whole name is valid.
bool ParseRemoteEntityName(const QString &name, int *migrationId, int *stepId)
{
    const QString text = name.trimmed().toUpper();
    if (!text.startsWith(QStringLiteral("WDBM:")))
        return false;
    // 5 is the length of "WDBM:", leaving only the two ids to split.
    const QStringList parts = text.mid(5).split(u':');
    if (parts.size() != 2)
        return false;
    bool ok1 = false, ok2 = false;
    const int m = parts[0].toInt(&ok1);
    const int s = parts[1].toInt(&ok2);
    if (!ok1 || !ok2 || m <= 0 || s <= 0)
        return false;
    if (migrationId)
        *migrationId = m;
    if (stepId)
        *stepId = s;
    return true;
}

// Looser than ParseRemoteEntityName: a name such as "WDBM:x" holds no valid ids but still counts
// as a web row, so runIncomplete holds it back until its id is confirmed.
bool isWebMigrationRow(const ModificationRecord &record)
{
    return record.group.trimmed().compare(SWebGroup, Qt::CaseInsensitive) == 0 ||
           record.entityName.trimmed().startsWith(QStringLiteral("WDBM:"), Qt::CaseInsensitive);
}

// Prefers a readable DBVersion option. Failing that, a database with a MEMBER table but no
// modification table is taken to be at the first entry of ScriptVersions. Otherwise the result is
// empty, which SynchronizeProcedureData treats as unknown.
QString databaseVersion(fb::Attachment &attachment, const QString &tableName)
{
    fb::Transaction t(attachment,
                      {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    auto has = [&](const QString &table) {
        return !attachment.queryValue(t, QString::fromLatin1(SqlTableExists), {table.toUpper()})
                    .isNull();
    };
    // The table is looked up first because a select on a missing table raises an error, and this
    // function may be called on a database that has no schema yet.
    if (has(QStringLiteral("OPTION_VALUE"))) {
        const fb::Value v = attachment.queryValue(
            t, QStringLiteral("select OPTION_VALUE from OPTION_VALUE where OPTION_CODE = ?"),
            {QStringLiteral("DBVersion")});
        if (!v.isNull() && versionHundredths(v.toString()) >= 0) {
            const int h = versionHundredths(v.toString());
            // Rebuilds the text from hundredths with two padded decimals: 405 becomes "4.05".
            // Without the padding it would be "4.5", which reads back as 450.
            return QStringLiteral("%1.%2").arg(h / 100).arg(h % 100, 2, 10, QLatin1Char('0'));
        }
    }
    if (has(QStringLiteral("MEMBER")) && !has(tableName))
        return QString::fromLatin1(ScriptVersions[0].version);
    return {};
}

// MATCHING on OPTION_CODE replaces an existing DBVersion row or adds the first one. It commits in
// its own transaction, apart from anything pending in an engine's m_transaction.
void writeDatabaseVersion(fb::Attachment &attachment, const QString &version)
{
    fb::Transaction t(attachment);
    attachment.execute(t,
                       QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                      "OPTION_VALUE) VALUES (?, ?) MATCHING (OPTION_CODE)"),
                       {QStringLiteral("DBVersion"), version});
    t.commit();
}

// ---------------------------------------------------------------------------------------------
// The engine

ModificationEngine::ModificationEngine(fb::Attachment &attachment, const QString &tableName)
    : m_db(attachment), m_table(tableName.trimmed().toUpper())
{
}

// Work that was not committed is undone when the engine goes away. Since rollback() swallows
// engine errors, a lost connection does not throw out of the destructor.
ModificationEngine::~ModificationEngine()
{
    rollback();
}

// Starts a transaction on first use and again after the last one ended. Do not keep the reference
// across TryCommittingThis, runScript or rollback(), because they destroy the object behind it.
fb::Transaction &ModificationEngine::transaction()
{
    if (!m_transaction || !m_transaction->isActive())
        m_transaction = std::make_unique<fb::Transaction>(m_db);
    return *m_transaction;
}

// Can be called with no transaction open, so error paths need no check of their own. The reset
// lets the next call of transaction() start a new one.
void ModificationEngine::rollback()
{
    if (m_transaction && m_transaction->isActive()) {
        try {
            m_transaction->rollback();
        } catch (const fb::Error &) {
            // A lost attachment takes the transaction with it.
        }
    }
    m_transaction.reset();
}

// Uses a transaction of its own, so it sees committed state only: an entity created in
// m_transaction is not found until that commits. A null result means no row. Names are
// upper-cased, the way the engine stores unquoted identifiers, and a null b means the query has a
// single parameter.
bool ModificationEngine::exists(const char *sql, const QString &a, const QString &b) const
{
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    std::vector<fb::Value> params{a.trimmed().toUpper()};
    if (!b.isNull())
        params.emplace_back(b.trimmed().toUpper());
    return !m_db.queryValue(t, QString::fromLatin1(sql), params).isNull();
}

// Looks for columns, because a table has at least one. Views list their columns in the same system
// table, so a view's name is found here as well.
bool ModificationEngine::TableExists(const QString &name) const
{
    return exists(SqlTableExists, name);
}
// Writes fieldSource only when the column exists; otherwise the caller's string keeps its value.
// The pointer may be null when only the answer is wanted.
bool ModificationEngine::DoesFieldExist(const QString &table, const QString &field,
                                        QString *fieldSource) const
{
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    const fb::Value v = m_db.queryValue(t, QString::fromLatin1(SqlFieldExists),
                                        {table.trimmed().toUpper(), field.trimmed().toUpper()});
    if (fieldSource && !v.isNull())
        *fieldSource = v.toString().trimmed();
    return !v.isNull();
}
bool ModificationEngine::ViewExists(const QString &name) const
{
    return exists(SqlViewExists, name);
}
bool ModificationEngine::TriggerExists(const QString &name) const
{
    return exists(SqlTriggerExists, name);
}
bool ModificationEngine::DoesProcedureExist(const QString &name) const
{
    return exists(SqlProcedureExists, name);
}
bool ModificationEngine::GeneratorExists(const QString &name) const
{
    return exists(SqlGeneratorExists, name);
}
bool ModificationEngine::IndexExists(const QString &name) const
{
    return exists(SqlIndexExists, name);
}
bool ModificationEngine::DomainExists(const QString &name) const
{
    return exists(SqlDomainExists, name);
}
bool ModificationEngine::ConstraintExists(const QString &name) const
{
    return exists(SqlConstraintExists, name);
}
bool ModificationEngine::FunctionExists(const QString &name) const
{
    return exists(SqlFunctionExists, name);
}
bool ModificationEngine::ExceptionExists(const QString &name) const
{
    return exists(SqlExceptionExists, name);
}

// The table name is also used in the primary key's name, so a table X gets PK_X. OPTIONAL is not
// in this text; VerifyIBDBModTable adds it, so the statement alone does not give a table that
// rows() can read.
QString ModificationEngine::GetIBDBModTableSQLText() const
{
    // Base types, not the domains: the table is made before the schema's own scripts run.
    // SQL_STATEMENT is a text blob because a script of the shipped list outgrows any VARCHAR.
    return QStringLiteral("CREATE TABLE %1 (\n"
                          "  MODIFICATION_ID INTEGER NOT NULL,\n"
                          "  MODIFICATION_DESCRIPTION VARCHAR(255),\n"
                          "  ENTITY_TYPE VARCHAR(50),\n"
                          "  ENTITY_NAME VARCHAR(100),\n"
                          "  MAINTENANCE_ACTION VARCHAR(35),\n"
                          "  REPLACE_IF_EXISTS CHAR(1) DEFAULT 'T',\n"
                          "  SQL_STATEMENT BLOB SUB_TYPE TEXT,\n"
                          "  COMPLETED CHAR(1) DEFAULT 'F',\n"
                          "  ATTEMPT_DATE TIMESTAMP,\n"
                          "  MESSAGES VARCHAR(500),\n"
                          "  REQUIRES_ZORV_DB_MODEL_REBUILD CHAR(1) DEFAULT 'F',\n"
                          "  MODIFICATION_GROUP VARCHAR(35),\n"
                          "  MANUAL_ONLY CHAR(1) DEFAULT 'F',\n"
                          "  CONSTRAINT PK_%1 PRIMARY KEY (MODIFICATION_ID))")
        .arg(m_table);
}

// Creates the table or adds the columns it lacks. Each step looks before it acts, so repeated
// calls change nothing. A newly created table goes through the last step too, because that is
// where it gets OPTIONAL.
void ModificationEngine::VerifyIBDBModTable()
{
    // Commits each statement separately: an UPDATE can name a column only after the ALTER TABLE
    // that added it is committed, and the next DoesFieldExist reads committed state.
    auto run = [this](const QString &sql) {
        fb::Transaction t(m_db);
        m_db.executeImmediate(t, sql);
        t.commit();
    };
    if (!TableExists(m_table))
        run(GetIBDBModTableSQLText());
    if (!DoesFieldExist(m_table, QStringLiteral("REQUIRES_ZORV_DB_MODEL_REBUILD"))) {
        run(QStringLiteral("alter table %1 add REQUIRES_ZORV_DB_MODEL_REBUILD CHAR(1) DEFAULT 'F'")
                .arg(m_table));
        // The default applies to rows inserted later; rows already in the table have NULL in the
        // new column until this fills them.
        run(QStringLiteral("UPDATE %1  SET REQUIRES_ZORV_DB_MODEL_REBUILD = 'F' WHERE "
                           "REQUIRES_ZORV_DB_MODEL_REBUILD IS NULL")
                .arg(m_table));
    }
    if (!DoesFieldExist(m_table, QStringLiteral("MODIFICATION_GROUP")))
        run(QStringLiteral("alter table %1 add MODIFICATION_GROUP VARCHAR(35)").arg(m_table));
    if (!DoesFieldExist(m_table, QStringLiteral("OPTIONAL"))) {
        run(QStringLiteral("alter table %1 add OPTIONAL CHAR(1) DEFAULT 'F'").arg(m_table));
        run(QStringLiteral("UPDATE %1 SET OPTIONAL = 'F' WHERE OPTIONAL IS NULL").arg(m_table));
    }
}

// Copies the list into m_list and the table, and returns how many rows were written. One commit at
// the end covers them all.
int ModificationEngine::SynchronizeProcedureData(const QList<ModificationRecord> &list,
                                                 const QString &databaseVersion, bool force)
{
    const int dbVersion = versionHundredths(databaseVersion);
    fb::Transaction t(m_db);
    fb::Statement present(
        m_db, t, QStringLiteral("Select first 1 1 from %1 where MODIFICATION_ID = ?").arg(m_table));
    fb::Statement write(
        m_db, t,
        QStringLiteral("UPDATE OR INSERT INTO %1 (MODIFICATION_ID, MODIFICATION_DESCRIPTION, "
                       "ENTITY_TYPE, ENTITY_NAME, SQL_STATEMENT, MAINTENANCE_ACTION, "
                       "REPLACE_IF_EXISTS, REQUIRES_ZORV_DB_MODEL_REBUILD, MODIFICATION_GROUP, "
                       "OPTIONAL, COMPLETED, MESSAGES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "MATCHING (MODIFICATION_ID)")
            .arg(m_table));
    int written = 0;
    for (const ModificationRecord &record : list) {
        // Filled even for a row that is skipped below, because effectiveRecord prefers the list's
        // statement to the stored one when the item runs.
        m_list[record.id] = record;
        if (!force) {
            // Without force, a row already in the table keeps its text, COMPLETED and messages.
            // With force those are rewritten, so a finished row newer than databaseVersion becomes
            // open again.
            present.setValues({record.id});
            fb::ResultSet found = present.openCursor();
            if (found.fetchNext())
                continue;
        }
        // A database that already is at the row's version has what the row brings.
        const int rowVersion = versionHundredths(record.version);
        // At database version 4.10 (410), a row of version 4.05 (405) is stored as completed and
        // one of 4.15 (415) as open. If either version is unreadable (-1), the row stays open.
        const bool had = dbVersion >= 0 && rowVersion >= 0 && rowVersion <= dbVersion;
        // 255 is the width of MODIFICATION_DESCRIPTION, and the engine refuses longer text.
        write.setValues(
            {record.id, record.description.left(255), record.entityType, record.entityName,
             record.statement, record.action, flag(record.replaceIfExists), flag(record.rebuild),
             record.group.isEmpty() ? fb::Value() : fb::Value(record.group), flag(record.optional),
             had ? T : F,
             had ? fb::Value(QStringLiteral("Part of database version %1.\r").arg(record.version))
                 : fb::Value()});
        write.execute();
        ++written;
    }
    t.commit();
    return written;
}

// Changes the list only; the table is not touched. A record with the same id is replaced.
void ModificationEngine::appendListRecord(const ModificationRecord &record)
{
    m_list[record.id] = record;
}

// Stores an edited record in the list and, for a positive id, in its table row.
void ModificationEngine::postListRecord(const ModificationRecord &record)
{
    ModificationRecord kept = record;
    // The table has no version column, so an edited record may arrive without a version; the one
    // already in the list is then kept.
    if (const auto it = m_list.find(record.id); it != m_list.end() && kept.version.isEmpty())
        kept.version = it->second.version;
    m_list[record.id] = kept;
    if (record.id <= 0)
        return;
    // COMPLETED, ATTEMPT_DATE and MESSAGES are not part of this update, so editing a finished row
    // does not open it again.
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE %1 SET MODIFICATION_DESCRIPTION = ?, MAINTENANCE_ACTION = "
                                "?, SQL_STATEMENT = ?, ENTITY_TYPE = ?, ENTITY_NAME = ?, "
                                "REPLACE_IF_EXISTS = ?, REQUIRES_ZORV_DB_MODEL_REBUILD = ?, "
                                "MODIFICATION_GROUP = ?, OPTIONAL = ? WHERE MODIFICATION_ID = ?")
                     .arg(m_table),
                 {record.description.left(255), record.action, record.statement, record.entityType,
                  record.entityName, flag(record.replaceIfExists), flag(record.rebuild),
                  record.group.isEmpty() ? fb::Value() : fb::Value(record.group),
                  flag(record.optional), record.id});
    t.commit();
}

// Adds an otherwise empty row to the table, then to the list. With secureSsn the row is OPTIONAL,
// which keeps it out of the ShowAll and ShowIncomplete filters, so runIncomplete does not pick it
// up.
ModificationRecord ModificationEngine::insertNewRecord(bool secureSsn)
{
    ModificationRecord record;
    // m_list is ordered by id, so its last key is the highest. The table's maximum is read only
    // when the list is empty; with both empty, the first id is 1.
    int last = m_list.empty() ? 0 : m_list.rbegin()->first;
    if (m_list.empty()) {
        fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
        const fb::Value top =
            m_db.queryValue(t, QStringLiteral("select max(MODIFICATION_ID) from %1").arg(m_table));
        last = top.isNull() ? 0 : top.toInt();
    }
    record.id = last + 1;
    record.replaceIfExists = F;
    record.rebuild = F;
    record.optional = secureSsn ? T : F;
    record.group = secureSsn ? SSecureSsnGroup : QString();
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("INSERT INTO %1 (MODIFICATION_ID, COMPLETED, "
                                "REQUIRES_ZORV_DB_MODEL_REBUILD, REPLACE_IF_EXISTS, OPTIONAL, "
                                "MODIFICATION_GROUP) VALUES (?, 'F', 'F', 'F', ?, ?)")
                     .arg(m_table),
                 {record.id, record.optional,
                  record.group.isEmpty() ? fb::Value() : fb::Value(record.group)});
    t.commit();
    m_list[record.id] = record;
    return record;
}

void ModificationEngine::deleteRecord(int id)
{
    fb::Transaction t(m_db);
    m_db.execute(t, QStringLiteral("DELETE FROM %1 WHERE MODIFICATION_ID = ?").arg(m_table), {id});
    t.commit();
    // Done after the commit, so a delete that raises leaves the list entry in place along with its
    // row.
    m_list.erase(id);
}

void ModificationEngine::changeRecordId(int oldId, int newId)
{
    if (oldId == newId)
        return;
    // Both places are checked because a record can be in the list without a row, or in the table
    // without a list entry.
    if (m_list.count(newId) || row(newId))
        throw Exception(maint::SIdTaken.arg(newId));
    fb::Transaction t(m_db);
    m_db.execute(
        t,
        QStringLiteral("UPDATE %1 SET MODIFICATION_ID = ? WHERE MODIFICATION_ID = ?").arg(m_table),
        {newId, oldId});
    t.commit();
    // The id is both the map key and a field of the record, so the entry is taken out, changed and
    // put back under the new key.
    if (const auto it = m_list.find(oldId); it != m_list.end()) {
        ModificationRecord record = it->second;
        m_list.erase(it);
        record.id = newId;
        m_list[newId] = record;
    }
}

// Replaces the whole list, so entries without a table row are lost. The rebuilt records carry no
// version, since the table does not store one.
int ModificationEngine::rebuildListFromTable()
{
    m_list.clear();
    for (const ModificationRow &r : rows(ModificationFilter::Everything)) {
        ModificationRecord record;
        record.id = r.id;
        record.description = r.description;
        record.action = r.action;
        record.statement = r.statement;
        record.entityType = r.entityType;
        record.entityName = r.entityName;
        record.replaceIfExists = r.replaceIfExists;
        record.rebuild = F;
        record.optional = F;
        m_list[record.id] = record;
    }
    return int(m_list.size());
}

QList<ModificationRow> ModificationEngine::rows(ModificationFilter filter) const
{
    QString where;
    switch (filter) {
    // In SQL, NULL <> 'T' is not true, so rows with no value need the separate IS NULL test to be
    // shown.
    case ModificationFilter::ShowAll:
        where = QStringLiteral("((OPTIONAL IS NULL) OR  (OPTIONAL <> 'T'))");
        break;
    case ModificationFilter::ShowIncomplete:
        where = QStringLiteral("(COMPLETED = 'F') AND ((OPTIONAL IS NULL) OR (OPTIONAL <> 'T'))");
        break;
    case ModificationFilter::SecureSsnOnly:
        where = QStringLiteral("(OPTIONAL = 'T') AND (MODIFICATION_GROUP = 'SECURE_SSN')");
        break;
    // The query text always contains "where", so this filter needs a condition that is always
    // true.
    case ModificationFilter::Everything:
        where = QStringLiteral("1 = 1");
        break;
    }
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    // runIncomplete executes rows in this order, so a modification can rely on those with lower
    // ids having been tried first.
    fb::Statement s(m_db, t,
                    QStringLiteral("Select %1 From %2 where %3 Order By Modification_ID")
                        .arg(SelectColumns, m_table, where));
    fb::ResultSet r = s.openCursor();
    r.setTrimChar(true);
    QList<ModificationRow> result;
    while (r.fetchNext())
        result.append(readRow(r));
    return result;
}

// An unknown id is not an error and gives an empty optional, which callers must test for.
std::optional<ModificationRow> ModificationEngine::row(int id) const
{
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    fb::Statement s(
        m_db, t,
        QStringLiteral("Select %1 From %2 where MODIFICATION_ID = ?").arg(SelectColumns, m_table));
    s.setValues({id});
    fb::ResultSet r = s.openCursor();
    r.setTrimChar(true);
    if (!r.fetchNext())
        return std::nullopt;
    return readRow(r);
}

// True if the id is in the list or the table. The list is checked first, which spares the query
// for ids it already holds.
bool ModificationEngine::ModificationIdExists(int id) const
{
    if (m_list.count(id))
        return true;
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    return !m_db.queryValue(t,
                            QStringLiteral("Select first 1 1 from %1 where MODIFICATION_ID = ?")
                                .arg(m_table),
                            {id})
                .isNull();
}

// Compares without regard to case and checks the list before the table, so an entity that was only
// appended in memory is found as well.
bool ModificationEngine::RemoteEntityAlreadyExists(const QString &entityName) const
{
    const QString wanted = entityName.trimmed().toUpper();
    for (const auto &[id, record] : m_list) {
        if (record.entityName.trimmed().toUpper() == wanted)
            return true;
    }
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    return !m_db.queryValue(t,
                            QStringLiteral("Select first 1 1 from %1 where upper(ENTITY_NAME) = ?")
                                .arg(m_table),
                            {wanted})
                .isNull();
}

// Starts from the stored row and lets non-blank list values win for type, name, action, statement
// and replacement flag. A row that SynchronizeProcedureData left alone therefore still runs the
// list's statement. Description, group and the other flags stay as stored.
ModificationRecord ModificationEngine::effectiveRecord(const ModificationRow &row) const
{
    ModificationRecord r = row;
    const auto it = m_list.find(row.id);
    if (it == m_list.end())
        return r;
    const ModificationRecord &l = it->second;
    auto pick = [](const QString &listValue, const QString &tableValue) {
        return listValue.trimmed().isEmpty() ? tableValue : listValue;
    };
    r.entityType = pick(l.entityType, row.entityType);
    r.entityName = pick(l.entityName, row.entityName);
    r.action = pick(l.action, row.action);
    r.statement = pick(l.statement, row.statement);
    r.replaceIfExists = pick(l.replaceIfExists, row.replaceIfExists);
    r.version = l.version;
    return r;
}

// Replaces everything collected so far, unlike UpdateMessages, which appends. Use it where a
// single text describes the whole outcome.
void ModificationEngine::setMessages(const QString &text)
{
    m_messages = text;
}

// Ends each entry with a carriage return, so the steps of one item read as separate lines. Empty
// text adds nothing.
void ModificationEngine::UpdateMessages(const QString &text)
{
    if (!text.isEmpty())
        m_messages += text + u'\r';
}

// Reports a failed commit by returning false instead of raising: the text goes to
// CommitErrorMessage and the messages, and the transaction is rolled back. With no active
// transaction there is nothing to commit and the result is true.
bool ModificationEngine::TryCommittingThis()
{
    CommitErrorMessage.clear();
    try {
        if (m_transaction && m_transaction->isActive())
            m_transaction->commit();
        m_transaction.reset();
        return true;
    } catch (const Exception &error) {
        CommitErrorMessage = maint::SCommitProblem + error.Message();
        UpdateMessages(CommitErrorMessage);
        rollback();
        return false;
    }
}

// An error while executing raises, but a failed commit does not; it only leaves out the message
// and sets CommitErrorMessage, which a caller with further steps must check. Without doCommit that
// field keeps its value from an earlier commit.
void ModificationEngine::ExecuteStatementUSingSQL(const QString &statement, const QString &message,
                                                  bool doCommit)
{
    m_db.executeImmediate(transaction(), statement);
    if (!doCommit || TryCommittingThis())
        UpdateMessages(message);
}

// An error in one piece raises and ends the script. Pieces before it stay in the database, because
// a rollback reaches only the transaction of the current piece.
void ModificationEngine::runScript(const QString &script)
{
    // Each piece is committed before the next runs: the engine makes DDL visible to later
    // statements only once it is committed.
    for (const QString &piece : splitCaretScript(script.trimmed())) {
        m_db.executeImmediate(transaction(), piece);
        // Commits directly instead of through TryCommittingThis, so a failed commit raises and
        // later pieces do not run without what this one should have made.
        m_transaction->commit();
        m_transaction.reset();
        UpdateMessages(QStringLiteral("Script Statement Executed"));
    }
}

// Tells whether the exception table blocks changes to this entity, and counts the hits in
// LocalExceptionCount. Name and type are compared in upper case, and both must match.
bool ModificationEngine::LocalEntityException(const QString &entityName, const QString &entityType)
{
    // This first part runs once per engine and keeps its answer in m_localExceptions, so databases
    // without blocking rows pay for no query per item.
    if (m_localExceptions == LocalExceptions::leUnknown) {
        m_localExceptions = LocalExceptions::leNo;
        if (TableExists(SModExceptionTable)) {
            if (DoesFieldExist(SModExceptionTable, QStringLiteral("PREVENT_DB_MAINT_UPDATE"))) {
                fb::Transaction t(m_db);
                // A NULL in PREVENT_DB_MAINT_UPDATE counts as 'T', so a listed entity is blocked
                // unless the column says otherwise.
                if (!m_db.queryValue(t, QStringLiteral("Select first 1 1 from "
                                                       "YVQ_DATABASE_MOD_EXCEPTION WHERE "
                                                       "COALESCE(PREVENT_DB_MAINT_UPDATE,'T') = "
                                                       "'T'"))
                         .isNull())
                    m_localExceptions = LocalExceptions::leYes;
            } else {
                fb::Transaction t(m_db);
                m_db.executeImmediate(t, QStringLiteral("ALTER TABLE YVQ_DATABASE_MOD_EXCEPTION "
                                                        "ADD PREVENT_DB_MAINT_UPDATE PSEUDO_LOG"));
                t.commit();
            }
        }
    }
    if (m_localExceptions != LocalExceptions::leYes)
        return false;
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    const bool hit =
        !m_db.queryValue(t,
                         QStringLiteral("Select first 1 1 from YVQ_DATABASE_MOD_EXCEPTION WHERE "
                                        "COALESCE(PREVENT_DB_MAINT_UPDATE,'T') = 'T' AND "
                                        "upper(ENTITY_NAME) = ? AND upper(ENTITY_TYPE) = ?"),
                         {entityName.trimmed().toUpper(), entityType.trimmed().toUpper()})
             .isNull();
    if (hit)
        ++LocalExceptionCount;
    return hit;
}

// Returns text that can follow a column name in ALTER TABLE ... ADD: the name of a declared
// domain, or a spelled-out type for a column without one. For a column that does not exist the
// result is empty.
QString ModificationEngine::fieldTypeText(const QString &table, const QString &field) const
{
    QString source;
    DoesFieldExist(table, field, &source);
    if (!source.startsWith(QStringLiteral("RDB$")))
        return source;
    // A column declared with a base type has a domain of the engine's own naming, which DDL
    // cannot name; spell its type out.
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    for (const fb::ColumnDef &column : fb::metadata::columns(m_db, t, table.trimmed().toUpper()))
        if (column.name.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return column.typeName;
    return source;
}

// Adds a column that is missing. An existing one is replaced only when the flag asks for it, by
// way of a temporary column: copy the data there, drop the old column, add the new one and copy
// the data back. Steps are committed in between because later statements name columns that earlier
// ones made.
ModificationEngine::ActionResult ModificationEngine::addField(bool validateOnly)
{
    if (validateOnly)
        return {true, false};
    const auto [table, field] = splitFieldName(m_current.entityName);
    if (!TableExists(table))
        throw Exception(maint::SCannotAddField);
    transaction();
    if (!DoesFieldExist(table, field)) {
        ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("Field Added"), false);
        return {true, true};
    }
    // The column stays as it is and the item still counts as succeeded, so it does not come up
    // again in the next run.
    if (flag(m_current.replaceIfExists) != T) {
        setMessages(maint::SFieldNoReplacement);
        return {true, true};
    }
    // For CITY this is CITY_TEMP. One left behind by an interrupted run would make the ADD below
    // fail, so it is dropped first.
    const QString temp = field.toUpper() + QStringLiteral("_TEMP");
    if (DoesFieldExist(table, temp)) {
        try {
            ExecuteStatementUSingSQL(QStringLiteral("ALTER TABLE %1\nDROP %2").arg(table, temp), {},
                                     true);
        } catch (const Exception &) {
            // Ends the transaction in which the drop failed; the next statement then starts a new
            // one.
            rollback();
            UpdateMessages(maint::SFieldNotDropped);
        }
    }
    const QString type = fieldTypeText(table, field);
    ExecuteStatementUSingSQL(QStringLiteral("ALTER TABLE %1\nADD %2 %3").arg(table, temp, type),
                             QStringLiteral("Temp Field Added"), true);
    // A failed commit does not raise, so it is tested here before the next step relies on the new
    // column. The same test follows the steps below; {true, false} means the item is known but did
    // not succeed.
    if (!CommitErrorMessage.isEmpty())
        return {true, false};
    ExecuteStatementUSingSQL(QStringLiteral("UPDATE %1\nSet %2 = %3").arg(table, temp, field),
                             QStringLiteral("Data moved to Temp Field"), true);
    if (!CommitErrorMessage.isEmpty())
        return {true, false};
    // The old column goes only after the copy in the temporary column is committed, as the test
    // above makes sure.
    ExecuteStatementUSingSQL(QStringLiteral("ALTER TABLE %1\nDROP %2").arg(table, field),
                             QStringLiteral("Existing Field Dropped"), true);
    if (!CommitErrorMessage.isEmpty())
        return {true, false};
    ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("Field Added"), true);
    if (!CommitErrorMessage.isEmpty())
        return {true, false};
    ExecuteStatementUSingSQL(QStringLiteral("UPDATE %1\nSet %2 = %3").arg(table, field, temp),
                             QStringLiteral("Data moved to New Field from Temp Field"), true);
    ExecuteStatementUSingSQL(QStringLiteral("ALTER TABLE %1\nDROP %2").arg(table, temp),
                             QStringLiteral("Temp field dropped"), false);
    return {true, true};
}

// FIELD and CONSTRAINT have their own handling; other entities go through addRules. An entity
// without a rule gives {false, false}. With validateOnly the answer comes before any database
// access.
ModificationEngine::ActionResult ModificationEngine::add(bool validateOnly)
{
    const QString entity = m_current.entityType;
    if (entity == QLatin1String("FIELD"))
        return addField(validateOnly);
    if (entity == QLatin1String("CONSTRAINT")) {
        if (validateOnly)
            return {true, false};
        // An existing constraint is never dropped: data may hang on it.
        if (ConstraintExists(m_current.entityName))
            setMessages(maint::SConstraintExists);
        else
            ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("Constraint Added"),
                                     false);
        return {true, true};
    }
    for (const AddRule &rule : addRules) {
        if (entity != QLatin1String(rule.entity))
            continue;
        if (validateOnly)
            return {true, false};
        const QString name = m_current.entityName.trimmed().toUpper();
        const bool present = (this->*rule.exists)(name);
        // A table is never dropped to be made again: its rows would go with it.
        const bool replace =
            flag(m_current.replaceIfExists) == T && entity != QLatin1String("TABLE");
        // An existing entity that may not be replaced is left alone and the item counts as
        // succeeded, with the rule's text as its only message.
        if (present && !replace) {
            setMessages(QString::fromLatin1(rule.noReplacement));
            return {true, true};
        }
        if (present)
            ExecuteStatementUSingSQL(QString::fromLatin1(rule.dropStatement) + name,
                                     QString::fromLatin1(rule.dropMessage), rule.dropCommitted);
        // The stored statement runs as it is. Its commit is left to ProcessOneMaintenanceItem,
        // which marks the item incomplete if that commit fails.
        ExecuteStatementUSingSQL(m_current.statement, QString::fromLatin1(rule.addMessage), false);
        return {true, true};
    }
    if (!validateOnly)
        setMessages(maint::SAddNotCoded);
    return {false, false};
}

// Builds the statement from the entity name and does not use the stored SQL. A missing entity adds
// a message and still succeeds, so a repeated drop does no harm to the run.
ModificationEngine::ActionResult ModificationEngine::drop(bool validateOnly)
{
    const QString entity = m_current.entityType;
    const QString name = m_current.entityName.trimmed();
    if (entity == QLatin1String("FIELD")) {
        if (validateOnly)
            return {true, false};
        transaction();
        const auto [table, field] = splitFieldName(name);
        if (!TableExists(table)) {
            UpdateMessages(maint::SNoTable);
            UpdateMessages(maint::SNoField);
        } else if (!DoesFieldExist(table, field)) {
            UpdateMessages(maint::SNoField);
        } else {
            ExecuteStatementUSingSQL(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, field),
                                     QStringLiteral("Field Dropped"), false);
        }
        return {true, true};
    }
    for (const DropRule &rule : dropRules) {
        if (entity != QLatin1String(rule.entity))
            continue;
        if (validateOnly)
            return {true, false};
        transaction();
        const QString target = entity == QLatin1String("GENERATOR") ? name.toUpper() : name;
        if ((this->*rule.exists)(name))
            ExecuteStatementUSingSQL(QString::fromLatin1(rule.statement) + target,
                                     QString::fromLatin1(rule.message), rule.committed);
        else
            UpdateMessages(QString::fromLatin1(rule.notFound));
        return {true, true};
    }
    if (!validateOnly)
        setMessages(maint::SDropNotCoded);
    return {false, false};
}

// Chooses the work for one action and entity pair. In the result, the first value says whether the
// pair is handled and the second whether the work succeeded. ValidateHandledOnly runs nothing and
// sets no messages, but it still overwrites the action and entity type in m_current.
ModificationEngine::ActionResult ModificationEngine::ProcessActionEntity(bool JustDoingOne,
                                                                         const QString &Action,
                                                                         const QString &Entity,
                                                                         bool ValidateHandledOnly)
{
    m_current.action = Action.trimmed().toUpper();
    m_current.entityType = Entity.trimmed().toUpper();
    // References into m_current, so add() and drop(), which read m_current themselves, work with
    // the same normalised values.
    const QString &action = m_current.action;
    const QString &entity = m_current.entityType;
    auto notHandled = [&](const QString &text) -> ActionResult {
        if (!ValidateHandledOnly)
            setMessages(text);
        return {false, false};
    };

    if (action == QLatin1String("IGNORE")) {
        if (!ValidateHandledOnly) {
            if (JustDoingOne && inform)
                inform(maint::SIgnoreInfo);
            setMessages(maint::SIgnoreMessage);
        }
        // Counts as success, so the row is marked completed and drops out of ShowIncomplete.
        return {true, !ValidateHandledOnly};
    }
    if (entity == QLatin1String("MESSAGE") || entity == QLatin1String("README")) {
        if (!ValidateHandledOnly) {
            // A single item shows its text at once through inform; a batch gathers the texts in
            // OneLongHairyMessage for the caller.
            if (JustDoingOne) {
                if (inform)
                    inform(maint::SPleaseNote + QStringLiteral("\r\r") + m_current.statement);
            } else {
                OneLongHairyMessage += m_current.statement + QStringLiteral("\r\r");
            }
            setMessages(maint::SMessageGiven);
        }
        return {true, !ValidateHandledOnly};
    }
    // Comes after IGNORE and the message types, which change no entity. Validation skips it
    // because LocalEntityException queries the database and may add a column. A blocked item
    // returns {true, false}, so its row stays incomplete and comes up again in the next run.
    if (!ValidateHandledOnly && LocalEntityException(m_current.entityName, entity)) {
        if (JustDoingOne && inform)
            inform(maint::SLocalExceptionInfo);
        setMessages(maint::SLocalExceptionMessage);
        return {true, false};
    }
    if (action == QLatin1String("ADD"))
        return add(ValidateHandledOnly);
    if (action == QLatin1String("DROP"))
        return drop(ValidateHandledOnly);
    if (action == QLatin1String("EXECUTE")) {
        if (entity == QLatin1String("PROCEDURE")) {
            if (!ValidateHandledOnly) {
                if (DoesProcedureExist(m_current.entityName))
                    ExecuteStatementUSingSQL(m_current.statement,
                                             QStringLiteral("Procedure Executed"), false);
                else
                    UpdateMessages(maint::SNoProcedure);
            }
            return {true, !ValidateHandledOnly};
        }
        if (entity == QLatin1String("SCRIPT")) {
            if (!ValidateHandledOnly)
                runScript(m_current.statement);
            return {true, !ValidateHandledOnly};
        }
        return notHandled(maint::SExecuteOnly);
    }
    if (action == QLatin1String("UPDATE")) {
        if (entity == QLatin1String("TABLE")) {
            if (!ValidateHandledOnly) {
                transaction();
                const QString name = m_current.entityName.trimmed();
                // The name may also point at a column: "MEMBER.CITY" gives MEMBER, and only the
                // table is checked.
                const QString table = name.section(u'.', 0, 0).trimmed();
                if (table.isEmpty())
                    throw Exception(maint::STableNameRequired);
                if (!TableExists(table))
                    throw Exception(maint::STableMissing);
                ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("TABLE UPDATED"),
                                         false);
            }
            return {true, !ValidateHandledOnly};
        }
        // Sends the whole text to the engine as one statement. A script of several pieces
        // separated by carets needs EXECUTE instead, which splits it in runScript.
        if (entity == QLatin1String("SCRIPT")) {
            if (!ValidateHandledOnly)
                ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("SCRIPT EXECUTED"),
                                         false);
            return {true, !ValidateHandledOnly};
        }
        return notHandled(maint::SUpdateOnly);
    }
    if (action == QLatin1String("ALTER")) {
        if (entity == QLatin1String("PROCEDURE") || entity == QLatin1String("TRIGGER")) {
            if (!ValidateHandledOnly) {
                const bool procedure = entity == QLatin1String("PROCEDURE");
                if (procedure ? DoesProcedureExist(m_current.entityName)
                              : TriggerExists(m_current.entityName))
                    ExecuteStatementUSingSQL(m_current.statement,
                                             procedure ? QStringLiteral("Procedure Altered")
                                                       : QStringLiteral("Trigger Altered"),
                                             false);
                else
                    UpdateMessages(procedure ? maint::SNoProcedure : maint::SNoTrigger);
            }
            return {true, !ValidateHandledOnly};
        }
        if (entity == QLatin1String("FIELD")) {
            if (!ValidateHandledOnly) {
                // Raises when the name is not of the form TABLE.FIELD, which makes the item fail.
                const auto [table, field] = splitFieldName(m_current.entityName);
                if (DoesFieldExist(table, field))
                    ExecuteStatementUSingSQL(m_current.statement, QStringLiteral("Field Altered"),
                                             false);
                else
                    UpdateMessages(maint::SNoField);
            }
            return {true, !ValidateHandledOnly};
        }
        return notHandled(maint::SAlterOnly);
    }
    // The data update itself is the caller's ProcessIODataUpdateProcedure; the stored statement is
    // not run.
    if (action == QLatin1String("IO_DATA")) {
        if (ValidateHandledOnly)
            return {true, false};
        try {
            if (ProcessIODataUpdateProcedure)
                ProcessIODataUpdateProcedure();
            UpdateMessages(maint::SIODataUpdated);
            return {true, true};
        } catch (const Exception &error) {
            // Caught here, so ProcessOneMaintenanceItem sees an ordinary unsuccessful result: the
            // text reaches the row's messages, but LastErrorText is not changed.
            UpdateMessages(maint::SIODataFailed + error.Message());
            return {true, false};
        }
    }
    // An unknown action sets no message, so its row is stored as incomplete with MESSAGES set to
    // NULL.
    return {false, false};
}

// Uses its own transaction, so the result is stored even when the item's work was rolled back. The
// messages are shortened first to fit their column, and empty ones are stored as NULL.
void ModificationEngine::writeOutcome(int id, bool completed, const QDateTime &attempt)
{
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE %1 SET COMPLETED = ?, ATTEMPT_DATE = ?, MESSAGES = ? "
                                "WHERE MODIFICATION_ID = ?")
                     .arg(m_table),
                 {completed ? T : F, attempt,
                  m_messages.isEmpty() ? fb::Value() : fb::Value(cutMessages(m_messages)), id});
    t.commit();
}

// Runs one row from reading it to storing its outcome. False can mean an unknown id, a declined
// confirmation or failed work; only in the last case is the outcome written to the table.
bool ModificationEngine::ProcessOneMaintenanceItem(int id, bool JustDoingOne)
{
    const std::optional<ModificationRow> stored = row(id);
    if (!stored)
        return false;
    // Only a single run asks before repeating a completed item. Without a confirm callback the
    // item simply runs again.
    if (stored->completed && JustDoingOne && confirm && !confirm(maint::SAlreadyCompleted))
        return false;

    m_current = effectiveRecord(*stored);
    m_current.entityName = m_current.entityName.trimmed();
    const QString storedType = m_current.entityType.trimmed().toUpper();
    const QString storedAction = m_current.action.trimmed().toUpper();
    const bool remote = ParseRemoteEntityName(m_current.entityName);
    // Web rows may leave type and action blank: "WDBM:12:3" with both empty runs as EXECUTE
    // SCRIPT. Other rows with a blank are refused below, apart from IGNORE and message rows.
    const QString entity = storedType.isEmpty() ? QStringLiteral("SCRIPT") : storedType;
    const QString action = storedAction.isEmpty() ? QStringLiteral("EXECUTE") : storedAction;
    const bool ignore = action == QLatin1String("IGNORE");
    const bool message = entity == QLatin1String("MESSAGE") || entity == QLatin1String("README");
    if (!ignore && !message && !remote && (storedType.isEmpty() || storedAction.isEmpty()))
        throw ModificationStop(maint::SEntityTypeActionRequired + QString::number(id) +
                               QStringLiteral(", ENTITY_NAME=") + m_current.entityName);
    // Both stops are thrown before the try block, so they reach the caller, no outcome is written,
    // and a batch in runIncomplete ends at this row.
    if (m_current.statement.trimmed().isEmpty() && !ignore)
        throw ModificationStop(maint::SStatementRequired);

    // Taken before the work starts, so ATTEMPT_DATE is the start of the attempt, not its end.
    const QDateTime attempt = QDateTime::currentDateTime();
    m_messages.clear();
    bool succeeded = false;
    try {
        const ActionResult result = ProcessActionEntity(JustDoingOne, action, entity, false);
        // This commit covers the statements that were run without one of their own. If it fails,
        // the item is stored as incomplete with the commit error in its messages.
        if (result.succeeded)
            succeeded = TryCommittingThis();
        else
            rollback();
        if (JustDoingOne && !ignore && !message && inform)
            inform(succeeded ? maint::SUpgradeSuccessful : maint::SUpgradeNotCompleted);
    } catch (const Exception &error) {
        rollback();
        // Appended, not set, so the messages of the steps that worked stay in front of the error.
        m_messages += error.Message();
        LastErrorText = error.Message();
        // An engine error also carries the SQL that failed. It goes into LastErrorText only; the
        // row's messages get just the error text, since their column is short.
        if (const auto *engineError = dynamic_cast<const fb::Error *>(&error);
            engineError && !engineError->statementText().isEmpty())
            LastErrorText += u'\n' + engineError->statementText();
        succeeded = false;
        if (JustDoingOne && inform)
            inform(maint::SUpgradeFailed + error.Message());
    }
    writeOutcome(id, succeeded, attempt);
    return succeeded;
}

// Tries the open rows in id order. One that fails is counted and its id kept, and the run goes on
// with the next; only an exception that leaves ProcessOneMaintenanceItem, such as
// ModificationStop, ends it early.
ModificationEngine::RunResult
ModificationEngine::runIncomplete(const QList<int> &confirmedRemote,
                                  const std::function<void(int, bool)> &afterRow)
{
    RunResult result;
    // The rows are read in full before the first one runs, so no cursor stays open on the table
    // while outcomes are written to it.
    for (const ModificationRow &r : rows(ModificationFilter::ShowIncomplete)) {
        // A web row runs only if the caller lists its id. One held back counts as neither
        // attempted nor failed, and afterRow is not called for it.
        if (isWebMigrationRow(r) && !confirmedRemote.contains(r.id)) {
            ++result.remoteSkipped;
            continue;
        }
        ++result.attempted;
        // False for JustDoingOne keeps confirm and inform from being called during a batch.
        const bool ok = ProcessOneMaintenanceItem(r.id, false);
        if (!ok) {
            ++result.failed;
            result.failedIds.append(r.id);
        }
        // Called once the outcome is stored, whether the row succeeded or not, so the callback can
        // already read the result from the table.
        if (afterRow)
            afterRow(r.id, ok);
    }
    return result;
}

} // namespace schema
