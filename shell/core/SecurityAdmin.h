#pragma once

// User, password, role and grant administration without widgets. Administrative statements run
// on an attachment of their own, opened for one command with an administrative account and
// closed again: the program's main connection is never re-pointed. User and role names are
// validated identifiers, double-quoted in statements; passwords reach statements only through
// QuotedStr. No password is logged, shown or stored by this unit.

#include "platform/fb/Attachment.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TSQLConnection;

namespace security {

namespace msg {
inline const QString SAddUserCaption = QStringLiteral("Add New User");
inline const QString SEnterUserName = QStringLiteral("Enter username:");
inline const QString SEnterPassword = QStringLiteral("Enter password:");
inline const QString SEnterOldPassword = QStringLiteral("Enter old password:");
inline const QString SEnterNewPassword = QStringLiteral("Enter new password:");
inline const QString SConfirmNewPassword = QStringLiteral("Confirm new password:");
inline const QString SChangePasswordFor = QStringLiteral("Change password for ");
inline const QString SChangePasswordForUser = QStringLiteral("Change Password For User");
inline const QString SUserNameBlank = QStringLiteral("Username cannot be blank");
inline const QString SPasswordBlank = QStringLiteral("Password cannot be blank");
inline const QString SPasswordsDiffer = QStringLiteral("Passwords do not match");
inline const QString SUserCreated = QStringLiteral("New user created.");
inline const QString SUserExists =
    QStringLiteral("Cannot create user: user account already exists.");
inline const QString SCreateUserFailed =
    QStringLiteral("Error creating user.  Please contact support");
inline const QString SPasswordChanged = QStringLiteral("Password change successful.");
inline const QString SChangePasswordFailed =
    QStringLiteral("Error changing password.  Please contact support");
inline const QString SRefreshWarning = QStringLiteral(
    "You are about to refresh permissions. \r\n\r\nAll users should be out of the system, and any "
    "forms you have currently open will be closed. Continue?");
inline const QString SPermissionsRefreshed = QStringLiteral("Permissions were refreshed.");
inline const QString SAdminPasswordCaption =
    QStringLiteral("This action requires a System Administrator Password");
inline const QString SAdminPasswordPrompt =
    QStringLiteral("Please enter the system administrator (SYSDBA) password:");
inline const QString SReLogin =
    QStringLiteral("An error has occured that will require you to re-login to the program");
/// A typed user or role name that is not a plain identifier.
inline const QString SInvalidName = QStringLiteral(
    "Names may hold only letters, digits, \"_\" and \"$\", start with a letter and have at most "
    "63 characters.");

// Security settings, roles tab.
inline const QString SAddRoleSysdbaWarning = QStringLiteral(
    "You are using firebird 3 and are logged in as sysdba. This can cause issues when removing "
    "roles with users other than sysdba. Do you wish to continue?");
inline const QString SAddRoleCaption = QStringLiteral("Add Role");
inline const QString SRoleNamePrompt = QStringLiteral("Role Name:");
inline const QString SRoleExists = QStringLiteral("This role already exists.");
inline const QString SConfirmation = QStringLiteral("Confirmation");
inline const QString STypeYes = QStringLiteral("(Type YES to confirm)");
inline const QString SRoleNotDeleted = QStringLiteral("Role was not deleted.");
inline const QString SRoleYesRequired =
    QStringLiteral("You must type uppercase YES to delete this Role.");
inline const QString SRoleDeleted = QStringLiteral("Role was Deleted.");
inline const QString SAddUserToRoleCaption = QStringLiteral("Add User to Role ");
inline const QString SUserNamePrompt = QStringLiteral("User Name:");
inline const QString SAddUserSysdbaWarning = QStringLiteral(
    "You are using firebird 3 and are logged in as sysdba. This can cause issues when "
    "adding\\removing users. Do you wish to continue?");
inline const QString SDeleteUserYesPrompt =
    QStringLiteral("Delete User from Role (YES to confirm)");
inline const QString SUserNotDeleted = QStringLiteral("User was not deleted.");
inline const QString SUserYesRequired =
    QStringLiteral("You must type uppercase YES to delete this user from the role.");
inline const QString SUserDeletedFromRole = QStringLiteral("User was deleted from Role.");
/// Asked before a user's last role membership goes and the user's login with it.
inline const QString SDropLastLogin = QStringLiteral(
    "User \"%1\" is not a member of any other role. Remove the user's login from the server as "
    "well?");
/// The server refused the role the user chose.
inline const QString SRoleNotGranted =
    QStringLiteral("The server does not grant role \"%1\" to this connection.");
inline const QString SChooseTable = QStringLiteral("You must choose a table");
inline const QString SChooseField = QStringLiteral("You must choose a field");
} // namespace msg

// ---------------------------------------------------------------------------------------------
// Names and statements

/// A user or role name as the server stores it (trimmed, upper case) when it is a plain
/// identifier; nullopt otherwise (quotes, blanks, punctuation, too long).
std::optional<QString> NormalizedName(const QString &typed);
/// NormalizedName or raises Exception SInvalidName.
QString CheckedName(const QString &typed);
/// `"NAME"` of a checked name.
QString QuotedName(const QString &typed);

QString CreateUserSql(const QString &user, const QString &password);
QString AlterUserSql(const QString &user, const QString &password);
QString AlterCurrentUserSql(const QString &password);
QString DropUserSql(const QString &user);
QString CreateRoleSql(const QString &role);
QString DropRoleSql(const QString &role);
QString GrantRoleSql(const QString &role, const QString &user);
/// With `grantedBySysdba` the revoke names SYSDBA as the grantor.
QString RevokeRoleSql(const QString &role, const QString &user, bool grantedBySysdba);

/// The validation of "Add User...": empty when fine, else the message.
QString ValidateNewUser(const QString &user, const QString &password);
/// The validation of both password changes (confirmation compared case-sensitively).
QString ValidateNewPassword(const QString &password, const QString &confirmation);

/// The confirmation of "Delete Role" for a role with `userCount` users.
QString DeleteRoleConfirmation(const QString &role, int userCount);
/// The confirmation of "Delete User From Role".
QString DeleteUserFromRoleConfirmation(const QString &user, const QString &role);

// ---------------------------------------------------------------------------------------------
// The administrative attachment

/// Where administrative credentials come from, in the order tried: the logged-in SYSDBA's own
/// password, the technical account of the site settings (with the server's administrator role),
/// the site's administrator password for SYSDBA, then the SYSDBA password typed by the user,
/// asked again after every refusal until it works or the question is cancelled.
struct AdminLoginSources
{
    QString technicalUser;
    QString technicalPassword;
    /// Set when the logged-in user is SYSDBA.
    QString sysdbaSessionPassword;
    QString siteAdministratorPassword;
};

/// The site's sources: the technical check account and the setting
/// "UserAdministrationPassword" (machine scope, default as shipped), the site administrator
/// password for `localNumber`, and the session password when `currentUser` is SYSDBA.
AdminLoginSources SiteAdminLoginSources(const QString &currentUser, const QString &sessionPassword,
                                        int localNumber);

/// Opens an attachment to `database` (a main connection's params: only database, dialect and
/// character set are used). `attach` does the attaching (tests replace it). Raises EAbort when
/// the user cancels the password question; other errors than a refused login are raised.
fb::Attachment OpenAdminAttachment(
    const fb::ConnectionParams &database, const AdminLoginSources &sources,
    const std::function<void(fb::Attachment &, const fb::ConnectionParams &)> &attach = {});

/// Whether the error is the server refusing the user name or password.
bool IsLoginRefused(const std::exception &error);

/// CURRENT_USER and CURRENT_ROLE of a connection, as the server sees them.
struct ServerIdentity
{
    QString user;
    QString role;
    bool operator==(const ServerIdentity &) const = default;
};
ServerIdentity IdentityOf(fb::Attachment &attachment);
/// Raises Exception SReLogin when the connection's identity is no longer `expected`.
void CheckIdentityUnchanged(TSQLConnection &connection, const ServerIdentity &expected);

/// Reconnects `connection` under `role` (no login prompt) and answers its server identity. When
/// the server does not grant that role to the connection's user, the connection goes back to
/// its former role and Exception SRoleNotGranted is raised.
ServerIdentity ReconnectWithRole(TSQLConnection &connection, const QString &role);

/// Runs one statement in a transaction of its own and commits.
void RunStatement(fb::Attachment &attachment, const QString &sql);

// ---------------------------------------------------------------------------------------------
// User commands. Each returns the success message or raises Exception with the failure message.

QString AddUser(fb::Attachment &admin, const QString &user, const QString &password);
QString ChangePasswordForUser(fb::Attachment &admin, const QString &user, const QString &password);
/// Proves `oldPassword` with a fresh attachment of the user and changes the password there.
QString ChangeOwnPassword(const fb::ConnectionParams &database, const QString &user,
                          const QString &oldPassword, const QString &newPassword);
/// The users the picker offers: members of any role, without SYSDBA and the technical account
/// (any letter case), sorted.
QStringList PickableUsers(fb::Attachment &attachment, const QString &technicalUser);
/// Runs CLONE_RIGHTS in its own transaction.
void RefreshPermissions(fb::Attachment &admin);

// ---------------------------------------------------------------------------------------------
// Roles, memberships and divisions (security settings)

/// True when the engine's major version is 3 or more.
bool IsVersion3OrLater(const QString &engineVersion);

/// CREATE ROLE (an existing role is fine) and, with an application type, its link row
/// (false when the link already existed: the caller warns SRoleExists).
bool CreateRole(fb::Attachment &admin, const QString &role, const QString &applicationType);
/// Removes the application type's link, then drops the role when no type lists it any more
/// (at once without an application type). Answers whether the role was dropped.
bool DeleteRole(fb::Attachment &admin, const QString &role, const QString &applicationType);
void AddUserToRole(fb::Attachment &admin, const QString &role, const QString &user);
/// Revokes the membership. When it was the user's last one, `confirmDrop` is asked whether the
/// login goes too; answers whether the user was dropped.
bool DeleteUserFromRole(fb::Attachment &admin, const QString &role, const QString &user,
                        bool grantedBySysdba, const std::function<bool()> &confirmDrop);
/// Number of members of a role.
int RoleUserCount(fb::Attachment &attachment, const QString &role);

/// Replaces the user's USER_DIVISION_CODE rows with `divisions` in one transaction; on any error
/// the old rows stay and the error is raised. `beforeInsert` runs before each insert (tests).
void RewriteUserDivisions(fb::Attachment &attachment, const QString &user,
                          const QStringList &divisions,
                          const std::function<void(const QString &)> &beforeInsert = {});

// ---------------------------------------------------------------------------------------------
// Rights rows

/// The check-box columns of a rights row and their bits, in the grid's order.
struct FlagColumn
{
    const char *name;
    const char *caption;
    int bit;
};
const std::vector<FlagColumn> &FlagColumns();

/// What a new rights row gets on a tab: object ("" = none), sub-object and flags.
struct NewRightsRow
{
    QString objectName;
    QString subObjectName;
    int flags = 0;
};
/// The defaults of a new row on the tab of that caption; nullopt for tabs without rights rows.
std::optional<NewRightsRow> NewRowForTab(const QString &tabCaption);
/// The number SUPEROBJECT_INT holds for an application type.
int SuperObjectNumber(const QString &applicationType);

} // namespace security
