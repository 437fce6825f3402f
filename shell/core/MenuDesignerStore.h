#pragma once

// The menu designer's rules and storage apart from its window: the state of a main-menu item
// for a role (available or not, started automatically or not) as rows of ZBV_ROLE_DATA, which
// row decides an item's state (the role's, else its master role's, else the "DEFAULT" one), and
// which rows a save writes, so that a role keeps rows only where it differs from its reference.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TDatabase;

namespace menudesigner {

inline const QString SCaption = QStringLiteral("Menu Designer");
inline const QString SDefaultRole = QStringLiteral("DEFAULT");
inline const QString SMainFormObject = QStringLiteral("TMainForm");
inline const QString SMainMenuParent = QStringLiteral("MainMenu");
inline const QString SAdminRole = QStringLiteral("ADM");
inline const QString SSaveChangesQuestion =
    QStringLiteral("The role settings have been changed. Do you want to save them?");
inline const QString SEnabledCaption = QStringLiteral("Enabled");
inline const QString SEnabledHint = QStringLiteral("Make this menu item visible to this role");
inline const QString SAutoStartCaption = QStringLiteral("Auto Start");
inline const QString SAutoStartHint = QStringLiteral("Set this item to start automatically");

/// FLAGS bits of a menu item's row.
inline constexpr int AutoStartFlag = 1024;
/// The item is hidden for the role (bit 7, 128, would show it disabled instead; not offered).
inline constexpr int InactiveFlag = 1;

/// What a role sees of one menu item.
struct TItemState
{
    bool Enabled = true;
    bool AutoStart = false;
    bool operator==(const TItemState &) const = default;
};

/// The state a row's FLAGS give (empty: available without automatic start).
TItemState StateFromFlags(std::optional<int> flags);
/// FLAGS written when a row is rewritten: empty (NULL) for plain availability.
std::optional<int> FlagsForRewrite(TItemState state);
/// FLAGS written when a row is inserted: 0 for plain availability.
int FlagsForInsert(TItemState state);

/// "DUES", "REFERRAL" or "APPRENTICE" for application types 1 to 3, else empty.
QString SuperObjectName(int applicationType);
/// The caption shown for an item: its first "&" and its first "..." removed.
QString ItemCaption(const QString &caption);

/// An item's state for a role: the role's row, else its master role's, else the "DEFAULT" row,
/// else available without automatic start.
TItemState ResolveState(std::optional<int> roleFlags, std::optional<int> masterFlags,
                        std::optional<int> defaultFlags);

enum class TSaveAction { None, Rewrite, Insert, Delete };

/// What saving `newState` does to the edited role's row of an item. `roleFlags` is the role's
/// row (for role "DEFAULT" the "DEFAULT" row), `masterFlags` the master role's row when the role
/// is a sub-role, `defaultFlags` the "DEFAULT" row.
TSaveAction SaveAction(const QString &role, TItemState newState, std::optional<int> roleFlags,
                       std::optional<int> masterFlags, std::optional<int> defaultFlags);

/// "Note: This role is a sub-role of role "X""; empty without a master role.
QString SubRoleNote(const QString &masterRole);
/// The note shown when the chosen role bypasses menu security.
QString AdminRoleNote(const QString &role);

/// One row of the item list.
struct TMenuItemRow
{
    QString ItemCaption;
    int SortOrder = 0;
    QString ItemName;
    QString ParentName;
    TItemState State;
};

/// Row FLAGS of one role for object "TMainForm", by item name in capitals. A row with NULL
/// FLAGS is present with an empty value.
using TRoleRows = QHash<QString, std::optional<int>>;

/// The rows of ZBV_ROLE_DATA the designer reads and writes, on one connection. Values travel
/// as parameters.
class TMenuRightsStore
{
public:
    TMenuRightsStore(TDatabase &database, int applicationType);

    /// The roles offered: the application's roles for types 1 to 3, else every database role;
    /// "DEFAULT" added. Trimmed and sorted as the statement returns them.
    QStringList Roles() const;
    /// The role's rows for "TMainForm" (for types 1 to 3 only those of the application).
    TRoleRows RoleRows(const QString &role) const;
    /// The "DEFAULT" rows for "TMainForm" of the application.
    TRoleRows DefaultRows() const;
    /// A master role's rows for "TMainForm", of any application.
    TRoleRows MasterRows(const QString &role) const;
    /// The master role when exactly one SUB_ROLE row names `role` as sub-role.
    QString MasterRole(const QString &role) const;
    /// "ADM", a role with the "$ADMINOPTION" option row, or a sub-role of such a role.
    bool IsAdminRole(const QString &role) const;
    /// Writes the rows of `items` that differ from their reference for `role`, in one
    /// transaction. `roleRows`, `masterRows` and `defaultRows` are the rows read before.
    void Save(const QString &role, const std::vector<TMenuItemRow> &items,
              const TRoleRows &roleRows, const std::optional<TRoleRows> &masterRows,
              const TRoleRows &defaultRows);

private:
    bool hasOptionRow(const QString &role) const;

    TDatabase &m_database;
    int m_applicationType;
};

} // namespace menudesigner
