/*
 * Builds the reminder tree as plain data. Build reads the groups, then the types of each visible
 * group, runs the query of each visible type and turns its rows into level 3 nodes. Those nodes
 * refer to their targets by index into one list, which GeneratorWarnings also extends, so targets
 * may be appended but not reordered or removed. A type query that fails ends the build, leaving
 * the message and whatever was built so far. For administrators the generator node comes last,
 * worked out from the codes left in each generator's ranges.
 */
#include "processes/core/ReminderTree.h"

#include "platform/dataset/DataSet.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QRegularExpression>

namespace processes {

namespace reminder_messages {
QString IncorrectQuery(const QString &description)
{
    return QStringLiteral("Reminder Type \"") + description +
           QStringLiteral("\" has an incorrect query statement.");
}

QString NoLastValue(int rangeId)
{
    return QStringLiteral("Range ") + QString::number(rangeId) +
           QStringLiteral(" has no Last Value");
}

QString ZeroInterval(int rangeId)
{
    return QStringLiteral("Range ") + QString::number(rangeId) +
           QStringLiteral(" has an interval of 0");
}

QString CodesRemaining(int available)
{
    return QStringLiteral("Only ") + QString::number(available) +
           QStringLiteral(" codes remaining");
}
} // namespace reminder_messages

using namespace reminder_messages;

namespace {

const QString groupsSQL =
    QStringLiteral("SELECT REMINDER_GROUP_CODE, DESCRIPTION FROM REMINDER_GROUP ORDER BY "
                   "REMINDER_GROUP_CODE");
const QString groupRoleSQL = QStringLiteral(
    "SELECT COUNT(*) FROM REMINDER_GROUP_ROLE WHERE REMINDER_GROUP_CODE = ? AND USER_ROLE = ?");
const QString typesSQL = QStringLiteral(
    "SELECT REMINDER_TYPE_CODE, DESCRIPTION, KEY_FIELD, DESCRIPTION_FIELD, FORM_NAME, "
    "SEARCH_FIELD, FORM_ACTION, REMINDER_QUERY, QUERY_FILE FROM REMINDER_TYPE WHERE "
    "REMINDER_GROUP_CODE = ? ORDER BY REMINDER_TYPE_CODE");
const QString typeRoleSQL =
    QStringLiteral("SELECT COUNT(*) FROM REMINDER_TYPE_ROLE WHERE REMINDER_GROUP_CODE = ? AND "
                   "REMINDER_TYPE_CODE = ? AND USER_ROLE = ?");
const QString generatorsSQL = QStringLiteral(
    "SELECT GENERATOR_CODE, REMINDER_MINIMUM FROM GENERATOR_NUM ORDER BY GENERATOR_CODE");
const QString rangesSQL = QStringLiteral(
    "SELECT RANGE_ID, \"LAST\", \"INTERVAL\", RESTART_AT_BLOCK_END, ACTIVE_RANGE, GENERATOR_PROC "
    "FROM GENERATOR_RANGE WHERE GENERATOR_CODE = ? ORDER BY RANGE_ID");

// The type queries and procedure names come from table data, so they run under a read-only
// transaction, in which the server refuses changes to ordinary tables.
fb::TransactionOptions reminderReadOnly()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    return o;
}

// Looks for a level 3 node at any depth. Headings do not count, because the two generator headings
// are present even when nothing is listed under them.
bool reminderNodeHasReminder(const ReminderNode &node)
{
    if (node.Level == 3)
        return true;
    for (const ReminderNode &child : node.Children)
        if (reminderNodeHasReminder(child))
            return true;
    return false;
}

// Matches a column by its alias, ignoring case and surrounding blanks. A missing column raises an
// exception that carries the wanted name, so Build can show which field is at fault.
int reminderColumn(const fb::Statement &query, const QString &name)
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < query.columnCount(); ++i)
        if (query.column(i).alias.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    throw Exception(dataset_messages::SFieldNotFound.arg(wanted));
}

} // namespace

bool ReminderTreeData::HasReminders() const
{
    for (const ReminderNode &node : Nodes)
        if (reminderNodeHasReminder(node))
            return true;
    return false;
}

bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

ReminderTree::ReminderTree(fb::Attachment &attachment, const QString &currentRole,
                           const QString &masterRole, bool isAdmin)
    : m_db(attachment), m_currentRole(currentRole), m_masterRole(masterRole), m_isAdmin(isAdmin)
{
}

// A row for the current role, failing that for the master role.
bool ReminderTree::Visible(const QString &sql, const QStringList &keys)
{
    fb::Transaction t(m_db, reminderReadOnly());
    for (const QString &role : {m_currentRole, m_masterRole}) {
        std::vector<fb::Value> params(keys.cbegin(), keys.cend());
        // The role goes last because it fills the final placeholder of both role queries; the keys
        // must come in the order of the placeholders before it.
        params.emplace_back(role);
        if (m_db.queryValue(t, sql, params).toInt() > 0)
            return true;
    }
    return false;
}

ReminderTreeData ReminderTree::Build()
{
    ReminderTreeData data;
    struct Group
    {
        QString Code;
        QString Description;
    };
    // The groups are copied out first, so their cursor and transaction are closed before any type
    // query runs.
    std::vector<Group> groups;
    {
        fb::Transaction t(m_db, reminderReadOnly());
        fb::Statement q(m_db, t, groupsSQL);
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext())
            groups.push_back({r.asString(0).trimmed(), r.asString(1)});
    }
    // Drops a group that ended up without types. It is also called on the early return after an
    // error, so that a half-built group still reaches the tree.
    const auto finishGroup = [&](ReminderNode &node) {
        if (!node.Children.empty())
            data.Nodes.push_back(std::move(node));
    };
    for (const Group &group : groups) {
        if (!Visible(groupRoleSQL, {group.Code}))
            continue;
        ReminderNode groupNode{group.Description, 1, -1, {}};
        fb::Transaction t(m_db, reminderReadOnly());
        fb::Statement types(m_db, t, typesSQL);
        types.setValues({group.Code});
        fb::ResultSet tr = types.openCursor();
        while (tr.fetchNext()) {
            const QString typeCode = tr.asString(0).trimmed();
            if (!Visible(typeRoleSQL, {group.Code, typeCode}))
                continue;
            const QString description = tr.asString(1);
            const QString keyField = tr.asString(2);
            const QString descriptionField = tr.asString(3);
            // A value of "A;B;" gives the two names A and B, since empty pieces are dropped and
            // would otherwise be looked up as columns.
            const QStringList searchFields =
                tr.asString(5).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            const QString reminderQuery = tr.asString(7);
            const QString queryFile = tr.asString(8).trimmed();
            ReminderNode typeNode{description, 2, -1, {}};
            try {
                const QString sql = QuerySQL ? QuerySQL(reminderQuery, queryFile) : reminderQuery;
                fb::Transaction qt(m_db, reminderReadOnly());
                fb::Statement query(m_db, qt, sql);
                // The columns are resolved before the cursor opens, so a wrong field name adds no
                // rows. A failure while fetching keeps the rows already added, because the type
                // node lives outside the try block.
                const int keyColumn = reminderColumn(query, keyField);
                const int descriptionColumn = reminderColumn(query, descriptionField);
                std::vector<int> searchColumns;
                for (const QString &name : searchFields)
                    searchColumns.push_back(reminderColumn(query, name));
                fb::ResultSet rows = query.openCursor();
                while (rows.fetchNext()) {
                    // A key of 12 with the description Smith reads "12 (Smith)"; an empty
                    // description leaves just "12".
                    QString text = rows.value(keyColumn).toString();
                    const QString more = rows.value(descriptionColumn).toString();
                    if (!more.isEmpty())
                        text += QStringLiteral(" (") + more + QLatin1Char(')');
                    ReminderTarget target;
                    target.FormType = tr.asString(4).trimmed();
                    target.Action = tr.asString(6).trimmed();
                    // Both lists share the index, because a search field without a column raises
                    // an exception instead of being skipped.
                    for (size_t i = 0; i < searchColumns.size(); ++i)
                        target.SearchFields << searchFields[i].trimmed() + QLatin1Char('=') +
                                                   rows.value(searchColumns[i]).toString();
                    data.Targets.push_back(target);
                    // The target is appended first, so its index is the new size less one: the
                    // first reminder gets 0.
                    typeNode.Children.push_back({text, 3, int(data.Targets.size()) - 1, {}});
                }
            } catch (const fb::Error &) {
                // A database error is replaced by a message naming the type, while other
                // exceptions, such as a missing column, keep their own text.
                data.Error = IncorrectQuery(description);
            } catch (const Exception &e) {
                data.Error = e.Message();
            }
            if (!typeNode.Children.empty())
                groupNode.Children.push_back(std::move(typeNode));
            // The first error stops the build: later types, later groups and the generator node
            // are left out. The failing type has already been attached above if it had rows.
            if (!data.Error.isEmpty()) {
                finishGroup(groupNode);
                return data;
            }
        }
        finishGroup(groupNode);
    }
    if (m_isAdmin)
        data.Nodes.push_back(GeneratorWarnings(data.Targets));
    return data;
}

// Walks each generator's ranges in RANGE_ID order and sorts the generator into one of three
// outcomes: no warning, the error heading when a range left a description, or the low heading.
// Each warned generator appends one target to the caller's list, and both headings are returned
// even when empty.
ReminderNode ReminderTree::GeneratorWarnings(std::vector<ReminderTarget> &targets)
{
    ReminderNode low{SLowCodes, 2, -1, {}};
    ReminderNode error{SGeneratorError, 2, -1, {}};
    fb::Transaction t(m_db, reminderReadOnly());
    fb::Statement generators(m_db, t, generatorsSQL);
    fb::ResultSet g = generators.openCursor();
    while (g.fetchNext()) {
        const QString code = g.asString(0).trimmed();
        // A null or zero minimum counts as 50. As only a total above the minimum clears the
        // warning, exactly 50 codes left still warns.
        const int minimum = g.isNull(1) || g.asInt(1) == 0 ? 50 : g.asInt(1);
        bool warn = true;
        bool active = false;
        long long available = 0;
        QString description;
        bool first = true;
        int interval = 0;
        fb::Statement ranges(m_db, t, rangesSQL);
        ranges.setValues({code});
        fb::ResultSet r = ranges.openCursor();
        while (r.fetchNext()) {
            const int rangeId = r.asInt(0);
            if (first)
                interval = r.asInt(2);
            first = false;
            if (r.asString(4).trimmed() == QStringLiteral("T"))
                active = true;
            // A range that restarts is taken as never running out, so it clears the generator even
            // when an earlier range left an error description.
            if (r.asString(3).trimmed() == QStringLiteral("T")) {
                warn = false;
                break;
            }
            if (r.isNull(1)) {
                description = NoLastValue(rangeId);
            } else {
                const QString proc = r.asString(5).trimmed();
                if (proc.isEmpty()) {
                    description = SProcNameMissing;
                } else if (!IsPlainIdentifier(proc)) {
                    // Never put anything but a name into the statement.
                    description = SProcMissing;
                } else if (interval == 0) {
                    description = ZeroInterval(rangeId);
                } else {
                    try {
                        fb::Transaction pt(m_db, reminderReadOnly());
                        // The first column of the result is taken as the next code. The procedure
                        // name is joined into the text because SQL parameters can stand for values
                        // but not for object names, which is why the identifier check must come
                        // first.
                        const long long next =
                            m_db.queryValue(pt, QStringLiteral("Select * from ") + proc +
                                                    QStringLiteral("(0)"))
                                .toInt64();
                        // Counts both ends: a last value of 100 and a next code of 91 give 9 / 1 +
                        // 1 = 10 codes at interval 1, and 9 / 5 + 1 = 2 at interval 5, namely 91
                        // and 96.
                        available += (r.asInt(1) - next) / interval + 1;
                    } catch (const fb::Error &) {
                        description = SProcMissing;
                    }
                }
            }
            // The total is tested after each range, so enough codes end the walk early and also
            // override a description left by an earlier range.
            if (available > minimum) {
                warn = false;
                break;
            }
        }
        if (!warn)
            continue;
        // Here the search entry is the bare generator code, unlike the name=value lines that Build
        // writes for query rows.
        ReminderTarget target{
            QStringLiteral("TGeneratorChoiceForm"), QStringLiteral("SELECT"), {code}};
        targets.push_back(target);
        const int index = int(targets.size()) - 1;
        // A description outranks a low count. A generator without ranges has no description and
        // was not marked active, so it is listed under the low heading as having no active ranges.
        if (!description.isEmpty())
            error.Children.push_back(
                {code + QStringLiteral(" (") + description + QLatin1Char(')'), 3, index, {}});
        else
            low.Children.push_back(
                {code + QStringLiteral(" (") +
                     (active ? CodesRemaining(int(available)) : SNoActiveRanges) + QLatin1Char(')'),
                 3,
                 index,
                 {}});
    }
    ReminderNode node{SNumberGenerator, 1, -1, {}};
    node.Children.push_back(std::move(low));
    node.Children.push_back(std::move(error));
    return node;
}

} // namespace processes
