/*
 * Builds and runs the SQL that ties codes to user roles, keeps the sub-role list and reads table
 * and column names from the Firebird catalogue. A static table of tabs and levels drives the code
 * and link functions: a caller picks a level there, and its column names and null pointers decide
 * which clauses each statement gets. Multi-row reads go through one helper that returns text rows,
 * which the callers take apart by column position. Each writing function opens and commits its own
 * transaction, so two calls never succeed or fail together.
 */
#include "shell/core/SecurityCodeRoles.h"

#include "platform/core/Exception.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace security {

namespace {

// Identifiers cannot be bound as statement parameters, so they are spliced into the SQL text
// through this conversion; values go in as `?`.
QString codeRolesName(const char *name)
{
    return QString::fromLatin1(name);
}

/// Rows of a statement as text, one list per row (as stored: a code may be one blank).
std::vector<QStringList> codeRolesRows(fb::Attachment &attachment, const QString &sql,
                                       const std::vector<fb::Value> &params)
{
    fb::Transaction t(attachment);
    std::vector<QStringList> rows;
    {
        // The inner block destroys the cursor and the statement before the transaction they run in
        // is committed.
        fb::Statement statement(attachment, t, sql);
        statement.setValues(params);
        fb::ResultSet cursor = statement.openCursor();
        while (cursor.fetchNext()) {
            QStringList row;
            // NULL becomes a null QString, so callers see NULL and empty text alike when they test
            // isEmpty().
            for (int i = 0; i < cursor.columnCount(); ++i)
                row << (cursor.isNull(i) ? QString() : cursor.asString(i));
            rows.push_back(row);
        }
    }
    t.commit();
    return rows;
}

/// The WHERE clause naming one link row, and its parameters.
QString codeRolesKey(const CodeRoleLevel &level, const CodeRoleLink &link,
                     std::vector<fb::Value> &params)
{
    // Parameters are appended, not assigned: whatever the caller has already put in `params` must
    // belong to placeholders standing before this clause.
    QString where = QStringLiteral(" WHERE USER_ROLE = ? AND ") +
                    codeRolesName(level.linkCodeColumn) + QStringLiteral(" = ?");
    params.emplace_back(link.role);
    params.emplace_back(link.code);
    // With a parent column the same code may occur under several parents, so role and code alone
    // would also hit the links of other groups.
    if (level.parentColumn) {
        where += QStringLiteral(" AND ") + codeRolesName(level.parentColumn) +
                 QStringLiteral(" = ?");
        params.emplace_back(link.parent);
    }
    return where;
}

} // namespace

const std::vector<CodeRoleTab> &CodeRoleTabs()
{
    // Built on the first call and kept for the life of the program, so pointers and references
    // into it stay valid. The initialisers are positional and follow the field order of
    // CodeRoleLevel: a field added anywhere but at the end shifts the values after it. For
    // ReminderType the seventh value is the parent column; for NoteType three nullptr entries skip
    // to `newCodes`.
    static const std::vector<CodeRoleTab> tabs{
        {"Reminders",
         {{"ReminderGroup", "Reminder Groups", "REMINDER_GROUP", "REMINDER_GROUP_CODE",
           "REMINDER_GROUP_ROLE", "REMINDER_GROUP_CODE"},
          {"ReminderType", "Reminder Types", "REMINDER_TYPE", "REMINDER_TYPE_CODE",
           "REMINDER_TYPE_ROLE", "REMINDER_TYPE_CODE", "REMINDER_GROUP_CODE"}},
         true},
        {"Notices",
         {{"NoticeGroup", "Notice Groups", "NOTICE_GROUP", "NOTICE_GROUP_CODE",
           "NOTICE_GROUP_ROLE", "NOTICE_GROUP_CODE"},
          {"NoteType", "Note Types", "NOTE_TYPE_CODE", "NOTE_TYPE_CODE", "NOTE_TYPE_ROLE",
           "NOTE_TYPE_CODE", nullptr, nullptr, nullptr, true}}},
        {"Processing",
         {{"Process", "Processes", nullptr, nullptr, "PROCESS_ROLE", "PROCESS_CODE", nullptr,
           nullptr,
           "SELECT DISTINCT PROCESS_CODE, CAST(NULL AS VARCHAR(1)) FROM PROCESS_INFORMATION "
           "ORDER BY 1"}}},
        {"Tasks",
         {{"TaskGroup", "Task Groups", "TASK_GROUP", "TASK_GROUP_CODE", "TASK_GROUP_ROLE",
           "TASK_GROUP_CODE"}}},
        {"Charges",
         {{"Charge", "Charges", "CHARGE_TYPE", "CHARGE_CODE", "CHARGE_TYPE_ROLE",
           "CHARGE_TYPE_CODE", nullptr, "AVAILABLE"}}},
        {"Attendance Codes",
         {{"Attendance", "Attendance Codes", "ATTENDANCE_CODE", "ATTENDANCE_CODE",
           "ATTENDANCE_CODE_ROLE", "ATTENDANCE_CODE"}}},
    };
    return tabs;
}

const CodeRoleTab *FindCodeRoleTab(const QString &caption)
{
    // The match is exact, including case; an unknown caption gives null, which the caller has to
    // check.
    for (const CodeRoleTab &tab : CodeRoleTabs())
        if (caption == QLatin1String(tab.caption))
            return &tab;
    return nullptr;
}

std::vector<CodeEntry> ListCodes(fb::Attachment &attachment, const CodeRoleLevel &level,
                                 const QString &parent)
{
    QString sql;
    std::vector<fb::Value> params;
    // A level without a code table must supply `codeSource`, which runs as it stands: `parent` is
    // ignored and nothing is bound. Its columns are read as code and description, which is why the
    // process query selects a NULL second column.
    if (!level.codeTable) {
        sql = codeRolesName(level.codeSource);
    } else {
        const QString code = codeRolesName(level.codeColumn);
        sql = QStringLiteral("SELECT ") + code + QStringLiteral(", DESCRIPTION FROM ") +
              codeRolesName(level.codeTable);
        if (level.parentColumn) {
            sql += QStringLiteral(" WHERE ") + codeRolesName(level.parentColumn) +
                   QStringLiteral(" = ?");
            // An empty `parent` is still bound as a condition; it does not widen the list to the
            // codes of all parents.
            params.emplace_back(parent);
        }
        sql += QStringLiteral(" ORDER BY ") + code;
    }
    std::vector<CodeEntry> codes;
    for (const QStringList &row : codeRolesRows(attachment, sql, params))
        codes.push_back({row.value(0), row.value(1)});
    return codes;
}

void AddCode(fb::Attachment &attachment, const CodeRoleLevel &level, const QString &code,
             const QString &description)
{
    // Levels that do not take typed codes are left alone without an error; of the fixed
    // definitions only NoteType gets past this check.
    if (!level.codeTable || !level.newCodes)
        return;
    // Blanks around the input are dropped before anything is checked or stored: " A " is stored as
    // "A", while "  " with the description "Call" is stored as the one-blank code.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() && description.trimmed().isEmpty())
        throw Exception(msg::SCodeOrDescription);
    // A note type of one blank stands for notes typed without a code.
    const QString stored = trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
    fb::Transaction t(attachment);
    try {
        attachment.execute(t,
                           QStringLiteral("INSERT INTO ") + codeRolesName(level.codeTable) +
                               QStringLiteral(" (") + codeRolesName(level.codeColumn) +
                               QStringLiteral(", DESCRIPTION) VALUES (?, ?)"),
                           {fb::Value(stored), description.trimmed().isEmpty()
                                                   ? fb::Value()
                                                   : fb::Value(description.trimmed())});
    } catch (const fb::Error &e) {
        // Duplicates are detected by the table's unique key, not by a lookup beforehand. The
        // failed insert is rolled back first, then a key violation becomes a readable message and
        // other database errors pass on unchanged.
        t.rollback();
        if (e.isUniqueViolation())
            throw Exception(msg::SCodeExists);
        throw;
    }
    t.commit();
}

std::vector<CodeRoleLink> ListLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
                                    const CodeRoleFilter &filter)
{
    const QString code = codeRolesName(level.linkCodeColumn);
    // The select list has four columns for every level, with a typed NULL in place of a missing
    // parent or flag column, so the row positions read below are the same for all. `WHERE 1 = 1`
    // lets each optional condition simply start with AND.
    QString sql = QStringLiteral("SELECT ") + code + QStringLiteral(", USER_ROLE, ") +
                  (level.parentColumn ? codeRolesName(level.parentColumn)
                                      : QStringLiteral("CAST(NULL AS VARCHAR(1))")) +
                  QStringLiteral(", ") +
                  (level.flagColumn ? codeRolesName(level.flagColumn)
                                    : QStringLiteral("CAST(NULL AS VARCHAR(1))")) +
                  QStringLiteral(" FROM ") + codeRolesName(level.linkTable) +
                  QStringLiteral(" WHERE 1 = 1");
    std::vector<fb::Value> params;
    // `allCodes` alone decides: when it is set, `filter.code` is not looked at, and when it is
    // not, even an empty code is a condition.
    if (!filter.allCodes) {
        sql += QStringLiteral(" AND ") + code + QStringLiteral(" = ?");
        params.emplace_back(filter.code);
    }
    // Role "CLERK" with `withDefault` finds the rows of CLERK and of DEFAULT. An empty role drops
    // the condition, and `withDefault` then has no effect.
    if (!filter.role.isEmpty()) {
        sql += filter.withDefault ? QStringLiteral(" AND USER_ROLE IN (?, 'DEFAULT')")
                                  : QStringLiteral(" AND USER_ROLE = ?");
        params.emplace_back(filter.role);
    }
    // Conditions and parameters are added in step, in the order code, role, parent, because the
    // placeholders are matched by position.
    if (level.parentColumn) {
        sql += QStringLiteral(" AND ") + codeRolesName(level.parentColumn) +
               QStringLiteral(" = ?");
        params.emplace_back(filter.parent);
    }
    sql += QStringLiteral(" ORDER BY 1, 2");
    std::vector<CodeRoleLink> links;
    for (const QStringList &row : codeRolesRows(attachment, sql, params))
        links.push_back({row.value(0), row.value(1), row.value(2), row.value(3) == u'T'});
    return links;
}

void AddLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
              const std::vector<CodeRoleLink> &links)
{
    // Column list and placeholders grow together, and the parameters in the loop below must keep
    // the same order: role, code, parent.
    QString columns = QStringLiteral("USER_ROLE, ") + codeRolesName(level.linkCodeColumn);
    QString values = QStringLiteral("?, ?");
    if (level.parentColumn) {
        columns += QStringLiteral(", ") + codeRolesName(level.parentColumn);
        values += QStringLiteral(", ?");
    }
    // The flag is a literal in the statement, so `link.flag` has no influence on a new row and
    // needs no parameter.
    if (level.flagColumn) {
        columns += QStringLiteral(", ") + codeRolesName(level.flagColumn);
        values += QStringLiteral(", 'T'");
    }
    const QString sql = QStringLiteral("INSERT INTO ") + codeRolesName(level.linkTable) +
                        QStringLiteral(" (") + columns + QStringLiteral(") VALUES (") + values +
                        u')';
    // One transaction spans all the links: if the third of three already exists, the first two
    // inserts are undone as well. An empty list commits without writing.
    fb::Transaction t(attachment);
    try {
        for (const CodeRoleLink &link : links) {
            std::vector<fb::Value> params{fb::Value(link.role), fb::Value(link.code)};
            if (level.parentColumn)
                params.emplace_back(link.parent);
            attachment.execute(t, sql, params);
        }
    } catch (const fb::Error &e) {
        t.rollback();
        if (e.isUniqueViolation())
            throw Exception(msg::SLinkExists);
        throw;
    }
    t.commit();
}

void DeleteLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
                 const std::vector<CodeRoleLink> &links)
{
    fb::Transaction t(attachment);
    for (const CodeRoleLink &link : links) {
        // A fresh list for each link, since codeRolesKey appends to what it is given.
        std::vector<fb::Value> params;
        const QString where = codeRolesKey(level, link, params);
        attachment.execute(
            t, QStringLiteral("DELETE FROM ") + codeRolesName(level.linkTable) + where, params);
    }
    t.commit();
}

void SetLinkFlag(fb::Attachment &attachment, const CodeRoleLevel &level, const CodeRoleLink &link,
                 bool flag)
{
    if (!level.flagColumn)
        return;
    // The new value goes in first because the SET placeholder precedes those of the WHERE clause.
    // It comes from the `flag` argument; `link` only identifies the row and its own flag is not
    // read.
    std::vector<fb::Value> params{fb::Value(flag ? QStringLiteral("T") : QStringLiteral("F"))};
    const QString where = codeRolesKey(level, link, params);
    fb::Transaction t(attachment);
    attachment.execute(t,
                       QStringLiteral("UPDATE ") + codeRolesName(level.linkTable) +
                           QStringLiteral(" SET ") + codeRolesName(level.flagColumn) +
                           QStringLiteral(" = ?") + where,
                       params);
    t.commit();
}

QStringList SubRolesOf(fb::Attachment &attachment, const QString &role)
{
    QStringList names;
    // Reads direct sub-roles only; the sub-roles of a sub-role are not followed.
    for (const QStringList &row : codeRolesRows(
             attachment,
             QStringLiteral("SELECT SUB_ROLE_NAME FROM SUB_ROLE WHERE ROLE_NAME = ? ORDER BY "
                            "SUB_ROLE_NAME"),
             {fb::Value(role)}))
        names << row.value(0);
    return names;
}

QStringList SubRoleChoices(const QStringList &roleLookup, const QString &role)
{
    QStringList choices;
    // Keeps the order of `roleLookup` and compares names exactly, case included.
    for (const QString &name : roleLookup)
        if (name != QLatin1String("DEFAULT") && name != role)
            choices << name;
    return choices;
}

void AddSubRole(fb::Attachment &attachment, const QString &role, const QString &subRole,
                const QStringList &roleLookup)
{
    // Checked against the caller's role list before the database is touched. An empty role,
    // "DEFAULT", the role itself and a name not in the list all end here.
    if (role.isEmpty() || !SubRoleChoices(roleLookup, role).contains(subRole))
        throw Exception(msg::SSubRoleInvalid.arg(role));
    fb::Transaction t(attachment);
    // The lookup shares the insert's transaction and asks for any master, so adding a pair that
    // already exists is also refused, with `role` itself named as the master.
    const fb::Value master = attachment.queryValue(
        t, QStringLiteral("SELECT ROLE_NAME FROM SUB_ROLE WHERE SUB_ROLE_NAME = ?"),
        {fb::Value(subRole)});
    if (!master.isNull()) {
        t.rollback();
        throw Exception(msg::SSubRoleTaken.arg(subRole, master.toString().trimmed()));
    }
    attachment.execute(t,
                       QStringLiteral("INSERT INTO SUB_ROLE (SUB_ROLE_NAME, ROLE_NAME) VALUES "
                                      "(?, ?)"),
                       {fb::Value(subRole), fb::Value(role)});
    t.commit();
}

void DeleteSubRole(fb::Attachment &attachment, const QString &role, const QString &subRole)
{
    fb::Transaction t(attachment);
    // Both names must match, so a call with an outdated master does not remove the sub-role from
    // the role it now belongs to.
    attachment.execute(t,
                       QStringLiteral("DELETE FROM SUB_ROLE WHERE SUB_ROLE_NAME = ? AND "
                                      "ROLE_NAME = ?"),
                       {fb::Value(subRole), fb::Value(role)});
    t.commit();
}

QStringList DatabaseTableNames(fb::Attachment &attachment)
{
    QStringList names;
    // A NULL system flag counts as 0, a user table. Views are told apart by their stored BLR,
    // which tables lack, and TRIM removes the padding of the catalogue's fixed-length names.
    for (const QStringList &row : codeRolesRows(
             attachment,
             QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY "
                            "1"),
             {}))
        names << row.value(0);
    return names;
}

QStringList TableFieldNames(fb::Attachment &attachment, const QString &table)
{
    QStringList names;
    // Firebird stores unquoted names in upper case, so the input is trimmed and raised to match: "
    // note_type " finds NOTE_TYPE.
    for (const QStringList &row : codeRolesRows(
             attachment,
             QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                            "RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
             {fb::Value(table.trimmed().toUpper())}))
        names << row.value(0);
    return names;
}

} // namespace security
