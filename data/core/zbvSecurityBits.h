#pragma once

// Role rights without widgets: the FLAGS bits of ZBV_ROLE_DATA, the Tag markers that record
// what the security changed on a component, the bit routines, role-name validation and the
// in-memory rights sets with their look-up order.

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>

class TDatabase;
namespace fb {
class Error;
}

/// Table-driven security (rights rows) or the program's own handlers.
enum TzbvSecurityType { stTable, stCustom };
using TSecurityType = TzbvSecurityType;

// FLAGS bits (bit numbers).
inline constexpr int spHidden = 0;
inline constexpr int spReadOnly = 1;
inline constexpr int spnoSelect = 2;
inline constexpr int spnoUpdate = 3;
inline constexpr int spnoInsert = 4;
inline constexpr int spnoDelete = 5;
inline constexpr int spDisabled = 7;
inline constexpr int spSearchControls = 8;
inline constexpr int spDropPictureMask = 9;
inline constexpr int spAutoStart = 10;
inline constexpr int spClosedBatch = 20;
inline constexpr int spNonOwnedBatch = 21;
inline constexpr int spClosedPeriodBatch = 22;
inline constexpr int spMultiplePeriods = 27;
inline constexpr int spNonDefaultPeriod = 28;
inline constexpr int spCSTabHidden = 29;
inline constexpr int spCSTabDisabled = 30;

// Tag markers: a FLAGS bit 0..7 is recorded at ComponentTagOffset + bit, the tab bits at their
// own numbers. Set when the security changes a property, never cleared.
inline constexpr int ComponentTagOffset = 16;
inline constexpr int ctSetHidden = ComponentTagOffset + spHidden;
inline constexpr int ctSetReadOnly = ComponentTagOffset + spReadOnly;
inline constexpr int ctSetnoSelect = ComponentTagOffset + spnoSelect;
inline constexpr int ctSetnoUpdate = ComponentTagOffset + spnoUpdate;
inline constexpr int ctSetnoInsert = ComponentTagOffset + spnoInsert;
inline constexpr int ctSetnoDelete = ComponentTagOffset + spnoDelete;
inline constexpr int ctSetDisabled = ComponentTagOffset + spDisabled;
inline constexpr int ctDroppedPictureMask = 25;
inline constexpr int ctSetCSTabHidden = spCSTabHidden;
inline constexpr int ctSetCSTabDisabled = spCSTabDisabled;
/// A navigator whose post and cancel buttons the security removed (no rights at all); the
/// select bit is never applied, so its marker is free for this.
inline constexpr int ctRemovedPostCancel = ctSetnoSelect;
/// A menu item whose Tag has this bit stays hidden when menus are reset.
inline constexpr int ctMenuKeepHidden = 0;

/// The FLAGS a read-only data source stands for: read-only, no update, no insert, no delete.
inline constexpr int ReadOnlyDatasetFlags = 58;

/// Whether bit `bit` (0 to 31) is set in `value`; false for any other bit number.
bool BitIsSet(int value, int bit);
/// Sets bit `bit` (0 to 31) of `value`; other bit numbers change nothing.
void SetBit(int &value, int bit);
// SetTagBit (a bit of a component's Tag) is the one of platform/core/TagBits.h.
/// Whether the published `Tag` of `component` has bit `bit` (false without a Tag).
bool TagBitIsSet(const QObject *component, int bit);

/// The Tag marker that records a change made for FLAGS bit `bit`.
int TagMarkerFor(int bit);

/// Whether `name` may be used as a role name: a regular Firebird identifier (a letter, then
/// letters, digits, "_" or "$"), at most 63 characters. Role names reach SQL only as
/// parameters; this check keeps hostile text from loading anyone's rights.
bool IsValidRoleName(const QString &name);

/// One role's rights rows in memory, looked up by (object, sub-object) ignoring case.
class TzbvRightsSet
{
public:
    /// Whether the set was loaded (the rights "dataset is open").
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    void Clear();
    /// Adds a row; a second row for the same pair keeps the first.
    void Add(const QString &objectName, const QString &subObjectName, int flags);
    bool Find(const QString &objectName, const QString &subObjectName, int &flags) const;
    int Count() const { return int(m_rows.size()); }

private:
    static QString key(const QString &objectName, const QString &subObjectName);
    QHash<QString, int> m_rows;
    bool m_active = false;
};

/// The three loaded rights sets and the look-up over them.
struct TzbvRoleRightsData
{
    TzbvRightsSet Own;     ///< the role's own rows (only with SUB_ROLE)
    TzbvRightsSet Master;  ///< the master role's rows (the role's own without SUB_ROLE)
    TzbvRightsSet Default; ///< DEFAULT's rows
    bool HasSubRoleTable = false;
    /// The result of the last administrator test.
    bool IsAdmin = false;

    /// The FLAGS that apply, or -1: own rows (with SUB_ROLE, when there are any), then the
    /// master role's, then -1 for an administrator, then DEFAULT's.
    int GetRoleProps(const QString &objectName, const QString &subObjectName) const;
    /// Whether the sets a table security needs are loaded.
    bool Loaded() const;
    /// The administrator test for `role` (also stored in IsAdmin).
    bool AdminTest(const QString &role);
};

/// The SQL texts of the rights loading (values as parameters only).
namespace rolerights_sql {
inline const QString SSubRole =
    QStringLiteral("Select * from Sub_Role where Sub_Role_name = :ROLE_NAME");
inline const QString SRoleData = QStringLiteral(
    "Select OBJECT_NAME, SUBOBJECT_NAME, FLAGS from ZBV_Role_Data where (Role_Name = :ROLE_NAME)");
inline const QString SAppFilter = QStringLiteral(" and (SuperObject_Name = :SUPEROBJECT_NAME)");
inline const QString SHasRelation =
    QStringLiteral("Select Count(*) from RDB$Relation_Fields where RDB$RELATION_NAME = :REL");
inline const QString SHasSuperObject = QStringLiteral(
    "Select Count(*) from RDB$Relation_Fields where RDB$Field_Name = 'SUPEROBJECT_NAME' and "
    "RDB$RELATION_NAME = 'ZBV_ROLE_DATA'");
} // namespace rolerights_sql

/// Firebird's "table unknown" (isc_dsql_relation_err).
inline constexpr long long isc_dsql_relation_err_code = 335544580;

/// The engine's error behind an exception of the facade or the driver, if any; it lives as long
/// as `error` does.
const fb::Error *engineError(const std::exception_ptr &error);
/// True when the exception is the engine's "table unknown".
bool isTableUnknown(const std::exception_ptr &error);

/// Loads the rights of `role` from the connection named `databaseName` into `data`.
/// `applicationType` filters on SUPEROBJECT_NAME when not empty and the column exists.
/// `masterRole` receives the master role. An invalid role name loads no rows for the role
/// (DEFAULT's rows still load). Only a missing SUB_ROLE table counts as "no sub-roles"; any
/// other failure propagates.
void LoadRoleRights(const QString &databaseName, const QString &role,
                    const QString &applicationType, TzbvRoleRightsData &data, QString &masterRole);
