#pragma once

// Which roles may use which codes: the link tables of reminder groups and types, notice groups,
// note types, task groups, processes, charges and attendance codes, each a code and a USER_ROLE
// ("DEFAULT" meaning every role). Table and column names come only from the fixed definitions
// below; codes and roles are bound parameters. Every write runs in one transaction.

#include "platform/fb/Attachment.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace security {

/// One list of codes and the link table naming the roles of each code.
struct CodeRoleLevel
{
    /// Object name stem of the level's widgets, e.g. "ReminderGroup".
    const char *name;
    /// Caption above the level's grids.
    const char *caption;
    /// The code table (null: no code table, codes are typed or taken from `codeSource`).
    const char *codeTable;
    /// The code table's key column.
    const char *codeColumn;
    /// The link table and its code column.
    const char *linkTable;
    const char *linkCodeColumn;
    /// A column that both tables share with the level above (reminder types: their group);
    /// null when the level stands alone.
    const char *parentColumn = nullptr;
    /// A 'T'/'F' column of the link row shown as a check box (charges: AVAILABLE).
    const char *flagColumn = nullptr;
    /// Without a code table: a query listing the codes offered for new rows.
    const char *codeSource = nullptr;
    /// New codes may be typed into the code table here (note types).
    bool newCodes = false;
};

/// A code tab: one level, or two where the second hangs below the first.
struct CodeRoleTab
{
    const char *caption;
    std::vector<CodeRoleLevel> levels;
    /// The second level lists the codes of the first level's current code (reminder types of a
    /// group); otherwise the two levels are independent (notice groups and note types).
    bool nested = false;
};

/// The code tabs by caption: "Reminders", "Notices", "Processing", "Tasks", "Charges",
/// "Attendance Codes".
const std::vector<CodeRoleTab> &CodeRoleTabs();
const CodeRoleTab *FindCodeRoleTab(const QString &caption);

/// A code of a code table with its description.
struct CodeEntry
{
    QString code;
    QString description;
};

/// One link row.
struct CodeRoleLink
{
    QString code;
    QString role;
    /// The parent code (reminder group of a reminder type link); empty without a parent.
    QString parent;
    /// The flag column's value ('T' ticked); false without a flag column.
    bool flag = false;
    bool operator==(const CodeRoleLink &) const = default;
};

/// The codes of a level (of `parent` when the level has a parent column), ordered by code.
std::vector<CodeEntry> ListCodes(fb::Attachment &attachment, const CodeRoleLevel &level,
                                 const QString &parent = QString());

/// Adds a code with its description to the level's code table (one transaction). A description
/// without a code is stored under the code " " (one blank); raises Exception when both are empty
/// or the code exists.
void AddCode(fb::Attachment &attachment, const CodeRoleLevel &level, const QString &code,
             const QString &description);

/// Which link rows a level shows.
struct CodeRoleFilter
{
    /// Only the rows of this code (all codes when empty and `allCodes`).
    QString code;
    bool allCodes = false;
    /// Only the rows of this role and, with `withDefault`, of "DEFAULT" (any role when empty).
    QString role;
    bool withDefault = true;
    /// Only the rows of this parent code (levels with a parent column).
    QString parent;
};
/// The link rows, ordered by code and role.
std::vector<CodeRoleLink> ListLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
                                    const CodeRoleFilter &filter);

/// Writes new link rows in one transaction (a level with a flag column stores 'T'); on any
/// error none is kept and the error is raised.
void AddLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
              const std::vector<CodeRoleLink> &links);
/// Removes link rows in one transaction.
void DeleteLinks(fb::Attachment &attachment, const CodeRoleLevel &level,
                 const std::vector<CodeRoleLink> &links);
/// Stores the flag column of one link row.
void SetLinkFlag(fb::Attachment &attachment, const CodeRoleLevel &level, const CodeRoleLink &link,
                 bool flag);

/// The sub-roles of a role, ordered by name.
QStringList SubRolesOf(fb::Attachment &attachment, const QString &role);
/// The roles a new sub-role of `role` may be: the role list without "DEFAULT" and `role`.
QStringList SubRoleChoices(const QStringList &roleLookup, const QString &role);
/// Makes `subRole` a sub-role of `role` (one transaction). A role is the sub-role of at most
/// one master; raises Exception when `subRole` already has one or is not a valid choice.
void AddSubRole(fb::Attachment &attachment, const QString &role, const QString &subRole,
                const QStringList &roleLookup);
void DeleteSubRole(fb::Attachment &attachment, const QString &role, const QString &subRole);

/// The database's own tables (no system tables, no views), sorted.
QStringList DatabaseTableNames(fb::Attachment &attachment);
/// The columns of a table in their order; empty for an unknown table.
QStringList TableFieldNames(fb::Attachment &attachment, const QString &table);

namespace msg {
inline const QString SChooseForm = QStringLiteral("You must choose a form");
inline const QString SChooseComponent = QStringLiteral("You must choose a component");
inline const QString SChooseCodeAndRole = QStringLiteral("Choose a code and a role first.");
inline const QString SCodeOrDescription = QStringLiteral("Enter a code or a description.");
inline const QString SCodeExists = QStringLiteral("This code already exists.");
inline const QString SLinkExists = QStringLiteral("This role is already linked to that code.");
inline const QString SSubRoleTaken = QStringLiteral("Role \"%1\" is already a sub-role of \"%2\".");
inline const QString SSubRoleInvalid = QStringLiteral("Choose a role other than \"%1\".");
} // namespace msg

} // namespace security
