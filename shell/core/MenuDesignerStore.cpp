/*
 * Reads and writes the rows of ZBV_ROLE_DATA that switch main menu items on or off for each role,
 * and works out which row decides an item. An item's state comes from the role's own row, else
 * from its master role's row, else from the default role's row. Saving turns this round: it
 * compares each edited state with what the role would inherit and stores only the difference. Save
 * does not read the rows again, so its caller must pass the row maps as they stand in the
 * database. Item names are matched in upper case throughout.
 */
#include "shell/core/MenuDesignerStore.h"

#include "data/core/NoBDE.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

namespace menudesigner {

namespace {

// The application condition is a parameter; the object is always the main window.
const QString menuDesignerAppRoles =
    QStringLiteral("SELECT ROLE_NAME FROM ZBV_APP_ROLE WHERE APPLICATION_TYPE = :APPLICATION_TYPE "
                   "ORDER BY Role_Name");
const QString menuDesignerAllRoles =
    QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES ORDER BY RDB$Role_Name");
const QString menuDesignerRows =
    QStringLiteral("SELECT SUBOBJECT_NAME, FLAGS FROM ZBV_Role_Data WHERE (Role_Name = :RoleName) "
                   "AND (Object_Name = :ObjectName)");
// Appended to a complete statement, hence the leading space. Wherever it is added, its parameter
// must be set as well.
const QString menuDesignerAppCondition =
    QStringLiteral(" AND (SUPEROBJECT_NAME = :SUPEROBJECT_NAME)");
const QString menuDesignerMaster =
    QStringLiteral("Select Role_Name from Sub_role where Sub_Role_Name=:Sub_Role_Name");
const QString menuDesignerAdminOption = QStringLiteral(
    "select * from zbv_role_Data where role_name = :ROLE_NAME and object_name = 'OPTION' "
    "and subobject_name = '$ADMINOPTION'");
const QString menuDesignerSubRoleTable =
    QStringLiteral("select * from rdb$relations where rdb$relation_name = 'SUB_ROLE'");
// UPPER is applied to the column only, so the item name must be passed in upper case; a name in
// mixed case would match no row.
const QString menuDesignerUpdate =
    QStringLiteral("UPDATE ZBV_ROLE_DATA SET FLAGS = :FLAGS WHERE ROLE_NAME = :ROLE_NAME "
                   "AND OBJECT_NAME = :OBJECT_NAME AND UPPER(SUBOBJECT_NAME) = :SUBOBJECT_NAME");
const QString menuDesignerDelete =
    QStringLiteral("DELETE FROM ZBV_ROLE_DATA WHERE ROLE_NAME = :ROLE_NAME "
                   "AND OBJECT_NAME = :OBJECT_NAME AND UPPER(SUBOBJECT_NAME) = :SUBOBJECT_NAME");
const QString menuDesignerInsert = QStringLiteral(
    "INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, SUPEROBJECT_NAME, OBJECT_NAME, "
    "SUBOBJECT_NAME, FLAGS) VALUES (GEN_ID(ZBV_ROLE_DATA_ID, 1), :ROLE_NAME, "
    ":SUPEROBJECT_NAME, :OBJECT_NAME, :SUBOBJECT_NAME, :FLAGS)");

// Keeps two kinds of nothing apart: no row gives nullopt, while a row with empty flags gives 0.
// SaveAction depends on this, because an existing row has to be rewritten or deleted and not
// inserted a second time.
std::optional<int> menuDesignerFlagsOf(const TRoleRows &rows, const QString &item)
{
    const auto it = rows.constFind(item.toUpper());
    return it == rows.constEnd() ? std::nullopt : std::optional<int>(it.value().value_or(0));
}

} // namespace

TItemState StateFromFlags(std::optional<int> flags)
{
    const int value = flags.value_or(0);
    TItemState state;
    state.Enabled = (value & InactiveFlag) == 0;
    // The inactive bit wins: flags with both bits set give a disabled item that does not start
    // automatically.
    state.AutoStart = state.Enabled && (value & AutoStartFlag) != 0;
    return state;
}

// Save dereferences the result without a test, so this must return a value for every state.
std::optional<int> FlagsForRewrite(TItemState state)
{
    // FLAGS is NOT NULL in this schema, so plain availability is written as 0 (which reads the
    // same as an empty value).
    return FlagsForInsert(state);
}

int FlagsForInsert(TItemState state)
{
    if (!state.Enabled)
        return InactiveFlag;
    return state.AutoStart ? AutoStartFlag : 0;
}

QString SuperObjectName(int applicationType)
{
    switch (applicationType) {
    case 1:
        return QStringLiteral("DUES");
    case 2:
        return QStringLiteral("REFERRAL");
    case 3:
        return QStringLiteral("APPRENTICE");
    default:
        // The empty name tells Roles and the row readers to leave out the application condition.
        return QString();
    }
}

// Only the first "&" and the first "..." are removed: "&Open..." becomes "Open" and "Save &&
// Close" becomes "Save & Close".
QString ItemCaption(const QString &caption)
{
    QString text = caption;
    const int amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        text.remove(amp, 1);
    const int dots = text.indexOf(QLatin1String("..."));
    if (dots >= 0)
        text.remove(dots, 3);
    return text;
}

// The first row found decides alone; flags of different levels are not combined. A role row with
// flags 0 therefore enables an item that the master role has switched off.
TItemState ResolveState(std::optional<int> roleFlags, std::optional<int> masterFlags,
                        std::optional<int> defaultFlags)
{
    if (roleFlags)
        return StateFromFlags(roleFlags);
    if (masterFlags)
        return StateFromFlags(masterFlags);
    return StateFromFlags(defaultFlags);
}

TSaveAction SaveAction(const QString &role, TItemState newState, std::optional<int> roleFlags,
                       std::optional<int> masterFlags, std::optional<int> defaultFlags)
{
    // The default role inherits from nobody, so its own row is the reference, or a
    // default-constructed state when it has none. It never gets Delete: an existing row is
    // rewritten instead.
    if (role.compare(SDefaultRole, Qt::CaseInsensitive) == 0) {
        if (defaultFlags)
            return StateFromFlags(defaultFlags) == newState ? TSaveAction::None
                                                            : TSaveAction::Rewrite;
        return newState == TItemState() ? TSaveAction::None : TSaveAction::Insert;
    }
    // The state the role would have without a row of its own. If the default row disables an item
    // and there is no master row, a role without a row that also disables it needs nothing, and
    // one that enables it gets an insert. Where the role has a row and the new state equals the
    // reference, the row is deleted and the item follows the inherited state again.
    const TItemState reference = StateFromFlags(masterFlags ? masterFlags : defaultFlags);
    if (newState != reference)
        return roleFlags ? TSaveAction::Rewrite : TSaveAction::Insert;
    return roleFlags ? TSaveAction::Delete : TSaveAction::None;
}

QString SubRoleNote(const QString &masterRole)
{
    if (masterRole.isEmpty())
        return QString();
    return QStringLiteral("Note: This role is a sub-role of role \"") + masterRole +
           QStringLiteral("\"");
}

QString AdminRoleNote(const QString &role)
{
    return QStringLiteral("Note that ") + role +
           QStringLiteral(" role bypasses all menu security. Changes made here ") +
           QStringLiteral("will not affect this role.");
}

// ---------------------------------------------------------------------------------------------
// Storage

TMenuRightsStore::TMenuRightsStore(TDatabase &database, int applicationType)
    : m_database(database), m_applicationType(applicationType)
{
}

QStringList TMenuRightsStore::Roles() const
{
    TQuery query;
    query.SetDatabaseName(m_database.DatabaseName());
    const QString super = SuperObjectName(m_applicationType);
    if (super.isEmpty()) {
        query.SQL().Add(menuDesignerAllRoles);
    } else {
        query.SQL().Add(menuDesignerAppRoles);
        query.ParamByName(QStringLiteral("APPLICATION_TYPE")).SetAsString(super);
    }
    query.Open();
    QStringList roles;
    for (; !query.Eof(); query.Next())
        roles << query.Fields()[0]->AsString().trimmed();
    // Added after the sorted names and not taken from the query, so the list has at least this
    // entry even when no role is found.
    roles << SDefaultRole;
    return roles;
}

namespace {

TRoleRows menuDesignerReadRows(TDatabase &database, const QString &role, const QString &super)
{
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SQL().Add(menuDesignerRows + (super.isEmpty() ? QString() : menuDesignerAppCondition));
    query.ParamByName(QStringLiteral("RoleName")).SetAsString(role);
    query.ParamByName(QStringLiteral("ObjectName")).SetAsString(SMainFormObject);
    // Set under the same test that added the condition to the text, since the parameter exists
    // only then.
    if (!super.isEmpty())
        query.ParamByName(QStringLiteral("SUPEROBJECT_NAME")).SetAsString(super);
    query.Open();
    TRoleRows rows;
    for (; !query.Eof(); query.Next()) {
        TField *flags = query.Fields()[1];
        // A NULL is kept as an empty value under its key, so the row still counts as present.
        rows.insert(query.Fields()[0]->AsString().trimmed().toUpper(),
                    flags->IsNull() ? std::nullopt : std::optional<int>(flags->AsInteger()));
    }
    return rows;
}

} // namespace

TRoleRows TMenuRightsStore::RoleRows(const QString &role) const
{
    return menuDesignerReadRows(m_database, role, SuperObjectName(m_applicationType));
}

TRoleRows TMenuRightsStore::DefaultRows() const
{
    return menuDesignerReadRows(m_database, SDefaultRole, SuperObjectName(m_applicationType));
}

// The empty application name drops the SUPEROBJECT_NAME condition, so the master role's rows of
// every application are read, unlike in RoleRows.
TRoleRows TMenuRightsStore::MasterRows(const QString &role) const
{
    return menuDesignerReadRows(m_database, role, QString());
}

QString TMenuRightsStore::MasterRole(const QString &role) const
{
    TQuery query;
    query.SetDatabaseName(m_database.DatabaseName());
    query.SQL().Add(menuDesignerMaster);
    query.ParamByName(QStringLiteral("Sub_Role_Name")).SetAsString(role);
    query.Open();
    QStringList found;
    for (; !query.Eof(); query.Next())
        found << query.Fields()[0]->AsString().trimmed();
    // A role with several masters gives the same empty result as a role with none, because no
    // single master could be named.
    return found.size() == 1 ? found.first() : QString();
}

bool TMenuRightsStore::hasOptionRow(const QString &role) const
{
    TQuery query;
    query.SetDatabaseName(m_database.DatabaseName());
    query.SQL().Add(menuDesignerAdminOption);
    query.ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(role);
    query.Open();
    return !query.Eof();
}

bool TMenuRightsStore::IsAdminRole(const QString &role) const
{
    if (role == SAdminRole || hasOptionRow(role))
        return true;
    // SUB_ROLE does not have to exist in the database. The system table is asked first, as a
    // select from a missing table would raise an error.
    TQuery table;
    table.SetDatabaseName(m_database.DatabaseName());
    table.SQL().Add(menuDesignerSubRoleTable);
    table.Open();
    if (table.Eof())
        return false;
    TQuery masters;
    masters.SetDatabaseName(m_database.DatabaseName());
    masters.SQL().Add(QStringLiteral("select role_name from sub_role where sub_role_name = :ROLE"));
    masters.ParamByName(QStringLiteral("ROLE")).SetAsString(role);
    masters.Open();
    // Looks at each direct master, not just a single one as MasterRole does, but goes no further
    // up than one level.
    for (; !masters.Eof(); masters.Next()) {
        if (hasOptionRow(masters.Fields()[0]->AsString().trimmed()))
            return true;
    }
    return false;
}

void TMenuRightsStore::Save(const QString &role, const std::vector<TMenuItemRow> &items,
                            const TRoleRows &roleRows, const std::optional<TRoleRows> &masterRows,
                            const TRoleRows &defaultRows)
{
    const bool isDefault = role.compare(SDefaultRole, Qt::CaseInsensitive) == 0;
    // One transaction spans all items. An exception in the loop leaves before the commit, so a
    // partly saved menu is not committed.
    TransactionScope transaction(m_database);
    for (const TMenuItemRow &item : items) {
        // For the default role the own rows are the default rows; `roleRows` is not consulted.
        const std::optional<int> own =
            menuDesignerFlagsOf(isDefault ? defaultRows : roleRows, item.ItemName);
        const std::optional<int> master =
            masterRows ? menuDesignerFlagsOf(*masterRows, item.ItemName) : std::nullopt;
        const std::optional<int> byDefault = menuDesignerFlagsOf(defaultRows, item.ItemName);
        const TSaveAction action = SaveAction(role, item.State, own, master, byDefault);
        if (action == TSaveAction::None)
            continue;
        TQuery query;
        query.SetDatabaseName(m_database.DatabaseName());
        if (action == TSaveAction::Insert) {
            query.SQL().Add(menuDesignerInsert);
            query.ParamByName(QStringLiteral("SUPEROBJECT_NAME"))
                .SetAsString(SuperObjectName(m_applicationType));
            // A new row keeps the item name's spelling; the readers and the other statements
            // convert it to upper case when they compare.
            query.ParamByName(QStringLiteral("SUBOBJECT_NAME")).SetAsString(item.ItemName);
        } else {
            // The role's rows were read for this application only; so are they rewritten.
            const QString super = SuperObjectName(m_applicationType);
            query.SQL().Add(
                (action == TSaveAction::Rewrite ? menuDesignerUpdate : menuDesignerDelete) +
                (super.isEmpty() || isDefault ? QString() : menuDesignerAppCondition));
            if (!super.isEmpty() && !isDefault)
                query.ParamByName(QStringLiteral("SUPEROBJECT_NAME")).SetAsString(super);
            query.ParamByName(QStringLiteral("SUBOBJECT_NAME"))
                .SetAsString(item.ItemName.toUpper());
        }
        query.ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(role);
        query.ParamByName(QStringLiteral("OBJECT_NAME")).SetAsString(SMainFormObject);
        // The delete statement has no FLAGS parameter to set.
        if (action != TSaveAction::Delete)
            query.ParamByName(QStringLiteral("FLAGS"))
                .SetAsInteger(action == TSaveAction::Insert ? FlagsForInsert(item.State)
                                                            : *FlagsForRewrite(item.State));
        query.ExecSQL();
    }
    transaction.commit();
}

} // namespace menudesigner
