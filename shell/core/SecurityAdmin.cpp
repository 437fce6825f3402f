/*
 * Builds and runs the statements that manage Firebird users, passwords, roles, memberships and
 * division rows, and supplies the defaults of rights rows. Names placed in statement text pass
 * through CheckedName, while the values of ordinary rows travel as parameters. A caller gathers
 * credentials with SiteAdminLoginSources, opens an attachment with OpenAdminAttachment and hands
 * it to the commands. No state is kept between calls. Each database step commits its own
 * transaction, so a command of several steps that fails midway keeps the steps already committed.
 */
#include "shell/core/SecurityAdmin.h"

#include "data/core/zbvLoginSettings.h"
#include "framework/core/GenutilAdminPassword.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <QRegularExpression>

namespace security {

namespace {

const QString secAdminSysdba = QStringLiteral("SYSDBA");
const QString secAdminRole = QStringLiteral("RDB$ADMIN");
/// The technical account's password as shipped; sites override it in the settings.
const QString secAdminShippedPassword = QStringLiteral("pelican=stone");
const QString secAdminPasswordValue = QStringLiteral("UserAdministrationPassword");

// Only the text is raised to upper case, so the fragment must be passed in capitals or it can
// never match.
bool secAdminContainsUpper(const QString &text, const char *fragment)
{
    return text.toUpper().contains(QLatin1String(fragment));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Names and statements

std::optional<QString> NormalizedName(const QString &typed)
{
    // One leading letter plus up to 62 further characters gives the limit of 63. The anchors make
    // the whole name match, so "1CLERK" and "A B" are both rejected.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    const QString name = typed.trimmed();
    if (!identifier.match(name).hasMatch())
        return std::nullopt;
    // Upper case matters because the name is later double-quoted, and Firebird compares quoted
    // identifiers case-sensitively: " clerk_1 " becomes CLERK_1, the form an unquoted name would
    // be stored in.
    return name.toUpper();
}

QString CheckedName(const QString &typed)
{
    const auto name = NormalizedName(typed);
    if (!name)
        throw Exception(msg::SInvalidName);
    return *name;
}

QString QuotedName(const QString &typed)
{
    // No escaping is needed inside the quotes, since a checked name cannot contain a double quote.
    // Passing an already checked name again returns it unchanged.
    return QLatin1Char('"') + CheckedName(typed) + QLatin1Char('"');
}

QString CreateUserSql(const QString &user, const QString &password)
{
    // User management statements take no parameters, so the password has to be a literal, and
    // QuotedStr doubles any single quote in it.
    return QStringLiteral("CREATE USER ") + QuotedName(user) + QStringLiteral(" PASSWORD ") +
           QuotedStr(password);
}

QString AlterUserSql(const QString &user, const QString &password)
{
    return QStringLiteral("ALTER USER ") + QuotedName(user) + QStringLiteral(" PASSWORD ") +
           QuotedStr(password);
}

QString AlterCurrentUserSql(const QString &password)
{
    // The server applies this to whoever opened the attachment, so no user name appears and the
    // statement must run on that user's own attachment.
    return QStringLiteral("ALTER CURRENT USER SET PASSWORD ") + QuotedStr(password);
}

QString DropUserSql(const QString &user)
{
    return QStringLiteral("DROP USER ") + QuotedName(user);
}

QString CreateRoleSql(const QString &role)
{
    return QStringLiteral("CREATE ROLE ") + QuotedName(role);
}

QString DropRoleSql(const QString &role)
{
    return QStringLiteral("DROP ROLE ") + QuotedName(role);
}

QString GrantRoleSql(const QString &role, const QString &user)
{
    return QStringLiteral("GRANT ") + QuotedName(role) + QStringLiteral(" TO ") + QuotedName(user);
}

QString RevokeRoleSql(const QString &role, const QString &user, bool grantedBySysdba)
{
    QString sql =
        QStringLiteral("REVOKE ") + QuotedName(role) + QStringLiteral(" FROM ") + QuotedName(user);
    // Firebird revokes only the grants of the named grantor, by default the account running the
    // statement. A membership granted by SYSDBA therefore needs this clause when another
    // administrator revokes it.
    if (grantedBySysdba)
        sql += QStringLiteral(" GRANTED BY SYSDBA ");
    return sql;
}

QString ValidateNewUser(const QString &user, const QString &password)
{
    // Blank input is tested before the identifier rule, which it would also fail, so that the user
    // gets the more precise message.
    if (user.trimmed().isEmpty())
        return msg::SUserNameBlank;
    if (password.isEmpty())
        return msg::SPasswordBlank;
    if (!NormalizedName(user))
        return msg::SInvalidName;
    return QString();
}

QString ValidateNewPassword(const QString &password, const QString &confirmation)
{
    // The comparison comes first, so the blank message appears only when both fields are empty.
    if (password != confirmation)
        return msg::SPasswordsDiffer;
    if (password.isEmpty())
        return msg::SPasswordBlank;
    return QString();
}

QString DeleteRoleConfirmation(const QString &role, int userCount)
{
    QString text =
        QStringLiteral("Warning: You are about to permanently delete an entire Role \"") + role +
        QLatin1Char('"');
    if (userCount < 2)
        text += QLatin1Char('.');
    else
        text += QStringLiteral(" and ") + QString::number(userCount) +
                QStringLiteral(" associated users.  If these ") +
                QStringLiteral("users are not assigned to any other roles, they will no longer be "
                               "able to log into the program.");
    text += QStringLiteral("  Please note, a different button on this panel (\"Delete user from "
                           "role\") should be used for removing a single user.  Continue?");
    return text;
}

QString DeleteUserFromRoleConfirmation(const QString &user, const QString &role)
{
    return QStringLiteral("Delete User \"") + user + QStringLiteral("\" from Role \"") + role +
           QStringLiteral("\"?");
}

// ---------------------------------------------------------------------------------------------
// The administrative attachment

AdminLoginSources SiteAdminLoginSources(const QString &currentUser, const QString &sessionPassword,
                                        int localNumber)
{
    AdminLoginSources s;
    s.technicalUser = TLoginSettings::Load().CheckUser;
    s.technicalPassword = secAdminShippedPassword;
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // A value that exists replaces the default even when it is empty; OpenAdminAttachment then
    // skips the technical account.
    if (registry.OpenKeyReadOnly(LoginSettingsKey) && registry.ValueExists(secAdminPasswordValue))
        s.technicalPassword = registry.ReadString(secAdminPasswordValue);
    // For other users the field stays empty, which makes OpenAdminAttachment pass over this source
    // without contacting the server.
    if (currentUser.trimmed().compare(secAdminSysdba, Qt::CaseInsensitive) == 0)
        s.sysdbaSessionPassword = sessionPassword;
    s.siteAdministratorPassword = GetMeAnUnRecognizableString(localNumber);
    return s;
}

// SQLSTATE 28000 is the standard class for an invalid authorization. An exception of another type
// gives a null pointer from the cast and counts as not refused.
bool IsLoginRefused(const std::exception &error)
{
    const auto *fbError = dynamic_cast<const fb::Error *>(&error);
    return fbError && fbError->sqlState() == QLatin1String("28000");
}

fb::Attachment OpenAdminAttachment(
    const fb::ConnectionParams &database, const AdminLoginSources &sources,
    const std::function<void(fb::Attachment &, const fb::ConnectionParams &)> &attach)
{
    const auto attempt = [&](const QString &user, const QString &password, const QString &role,
                             fb::Attachment &into) {
        // An incomplete source counts as refused, so the next one is tried.
        if (user.isEmpty() || password.isEmpty())
            return false;
        // The fields are copied one by one so that the user, password and role of the main
        // connection do not carry over into the administrative login.
        fb::ConnectionParams p;
        p.database = database.database;
        p.dialect = database.dialect;
        p.charset = database.charset;
        p.user = user;
        p.password = password;
        p.role = role;
        try {
            if (attach)
                attach(into, p);
            else
                into.attach(p);
            return true;
        } catch (const std::exception &e) {
            // Only a refusal moves on to the next source. An unreachable server or a missing
            // database would fail for every password, and the user would be asked for one without
            // end.
            if (!IsLoginRefused(e))
                throw;
            return false;
        }
    };
    fb::Attachment admin;
    // Short-circuit evaluation stops at the first login that works. The technical account asks for
    // the RDB$ADMIN role because its administrative rights come from that role, whereas SYSDBA has
    // them without one.
    if (attempt(secAdminSysdba, sources.sysdbaSessionPassword, QString(), admin) ||
        attempt(sources.technicalUser, sources.technicalPassword, secAdminRole, admin) ||
        attempt(secAdminSysdba, sources.siteAdministratorPassword, QString(), admin))
        return admin;
    // There is no limit on attempts: the loop ends with a working login, a cancelled question or
    // an error other than a refusal.
    for (;;) {
        QString password;
        // An empty answer is treated like a cancel, since an attempt with it would be skipped and
        // the question would simply return. EAbort is raised for both.
        if (!Prompts().inputQuery(msg::SAdminPasswordCaption, msg::SAdminPasswordPrompt, password,
                                  true) ||
            password.isEmpty())
            throw EAbort();
        if (attempt(secAdminSysdba, password, QString(), admin))
            return admin;
    }
}

ServerIdentity IdentityOf(fb::Attachment &attachment)
{
    // RDB$DATABASE holds exactly one row, so each query yields one value. Trimming removes blank
    // padding that would upset later comparisons.
    fb::Transaction t(attachment);
    ServerIdentity id;
    id.user = attachment.queryValue(t, QStringLiteral("select CURRENT_USER from RDB$DATABASE"))
                  .toString()
                  .trimmed();
    id.role = attachment.queryValue(t, QStringLiteral("select CURRENT_ROLE from RDB$DATABASE"))
                  .toString()
                  .trimmed();
    t.commit();
    return id;
}

// A lookup that fails, for instance on a lost connection, counts as a changed identity, so the
// caller sees the same request to log in again in both cases.
void CheckIdentityUnchanged(TSQLConnection &connection, const ServerIdentity &expected)
{
    bool same = false;
    try {
        same = IdentityOf(connection.Attachment()) == expected;
    } catch (const std::exception &) {
        same = false;
    }
    if (!same)
        throw Exception(msg::SReLogin);
}

ServerIdentity ReconnectWithRole(TSQLConnection &connection, const QString &role)
{
    const QString name = CheckedName(role);
    const QString roleParam = QStringLiteral("RoleName");
    // The old role and prompt setting are read before the first reconnect overwrites them, as both
    // are needed to go back.
    const QString former = connection.Params().Values(roleParam);
    const bool prompt = connection.LoginPrompt();
    // The role is fixed when a connection is opened, so switching means closing and opening again.
    // The prompt is off only during the opening, and its setting is restored on success and on
    // failure.
    const auto reconnect = [&](const QString &r) {
        connection.Close();
        connection.Params().SetValues(roleParam, r);
        connection.SetLoginPrompt(false);
        try {
            connection.Open();
        } catch (...) {
            connection.SetLoginPrompt(prompt);
            throw;
        }
        connection.SetLoginPrompt(prompt);
    };
    reconnect(name);
    const ServerIdentity id = IdentityOf(connection.Attachment());
    // Firebird accepts a login with a role that is not granted and reports the current role as
    // NONE, so a successful opening proves nothing and the server has to be asked.
    if (id.role.compare(name, Qt::CaseInsensitive) != 0) {
        reconnect(former);
        throw Exception(msg::SRoleNotGranted.arg(name));
    }
    return id;
}

void RunStatement(fb::Attachment &attachment, const QString &sql)
{
    // Firebird completes part of a DDL statement's work at commit, so an error can come from
    // either call; callers must guard the whole function.
    fb::Transaction t(attachment);
    attachment.executeImmediate(t, sql);
    t.commit();
}

// ---------------------------------------------------------------------------------------------
// User commands

QString AddUser(fb::Attachment &admin, const QString &user, const QString &password)
{
    // Built outside the try block, so an invalid name keeps its own message and is not reported as
    // a server failure.
    const QString sql = CreateUserSql(user, password);
    try {
        RunStatement(admin, sql);
    } catch (const fb::Error &e) {
        // The server reports a duplicate user as a key violation in its user table, and only the
        // message text is examined to tell it from other failures.
        if (secAdminContainsUpper(e.Message(), "VIOLATION OF PRIMARY OR UNIQUE KEY CONSTRAINT"))
            throw Exception(msg::SUserExists);
        throw Exception(msg::SCreateUserFailed);
    }
    return msg::SUserCreated;
}

QString ChangePasswordForUser(fb::Attachment &admin, const QString &user, const QString &password)
{
    const QString sql = AlterUserSql(user, password);
    try {
        RunStatement(admin, sql);
    } catch (const fb::Error &) {
        throw Exception(msg::SChangePasswordFailed);
    }
    return msg::SPasswordChanged;
}

QString ChangeOwnPassword(const fb::ConnectionParams &database, const QString &user,
                          const QString &oldPassword, const QString &newPassword)
{
    // The new password travels in a statement on a separate attachment, so the caller's connection
    // is left alone. A wrong old password already fails at the attach, before anything is changed.
    const QString sql = AlterCurrentUserSql(newPassword);
    try {
        fb::ConnectionParams p;
        p.database = database.database;
        p.dialect = database.dialect;
        p.charset = database.charset;
        // Inside the try block, so an invalid user name gives the general failure message here,
        // unlike in AddUser.
        p.user = CheckedName(user);
        p.password = oldPassword;
        fb::Attachment own;
        own.attach(p);
        RunStatement(own, sql);
    } catch (const Exception &) {
        throw Exception(msg::SChangePasswordFailed);
    }
    return msg::SPasswordChanged;
}

QStringList PickableUsers(fb::Attachment &attachment, const QString &technicalUser)
{
    fb::Transaction t(attachment);
    QStringList users;
    // Privilege 'M' marks role membership. A user in three roles has three such rows, hence the
    // distinct; a user without any role is not listed.
    for (const fb::Value &v : attachment.queryColumn(
             t,
             QStringLiteral("select distinct trim(RDB$USER) from RDB$USER_PRIVILEGES where "
                            "upper(trim(RDB$USER)) not in ('SYSDBA', upper(?)) and "
                            "RDB$PRIVILEGE = 'M'"),
             {fb::Value(technicalUser.trimmed())}))
        users << v.toString();
    t.commit();
    users.sort();
    return users;
}

void RefreshPermissions(fb::Attachment &admin)
{
    RunStatement(admin, QStringLiteral("EXECUTE PROCEDURE CLONE_RIGHTS"));
}

// ---------------------------------------------------------------------------------------------
// Roles, memberships and divisions

bool IsVersion3OrLater(const QString &engineVersion)
{
    // The number is compared as an integer, so "10.1" counts as later than 3. Text that does not
    // start with a plain number converts to 0 and answers false.
    return engineVersion.section(QLatin1Char('.'), 0, 0).trimmed().toInt() >= 3;
}

bool CreateRole(fb::Attachment &admin, const QString &role, const QString &applicationType)
{
    const QString name = CheckedName(role);
    try {
        RunStatement(admin, CreateRoleSql(name));
    } catch (const fb::Error &e) {
        // An existing role is accepted because several application types can share one role; what
        // remains is to add the link.
        if (!e.Message().contains(QLatin1String("already exists")))
            throw;
    }
    if (applicationType.isEmpty())
        return true;
    // The role is already committed here, so a failure of this insert leaves the role in place
    // without the link.
    try {
        fb::Transaction t(admin);
        admin.execute(t,
                      QStringLiteral("INSERT INTO ZBV_APP_ROLE (APPLICATION_TYPE,ROLE_NAME) "
                                     "VALUES(?, ?)"),
                      {fb::Value(applicationType), fb::Value(name)});
        t.commit();
    } catch (const fb::Error &e) {
        // A duplicate link can be reported in several wordings, so the texts are checked as well
        // as the error's own test. Other errors go to the caller.
        if (secAdminContainsUpper(e.Message(), "KEY VIOLATION") ||
            secAdminContainsUpper(e.Message(), "CONFLICTING ID") || e.isUniqueViolation())
            return false;
        throw;
    }
    return true;
}

bool DeleteRole(fb::Attachment &admin, const QString &role, const QString &applicationType)
{
    const QString name = CheckedName(role);
    if (!applicationType.isEmpty()) {
        fb::Transaction t(admin);
        admin.execute(t,
                      QStringLiteral("DELETE FROM ZBV_APP_ROLE WHERE ROLE_NAME = ? and "
                                     "APPLICATION_TYPE = ?"),
                      {fb::Value(name), fb::Value(applicationType)});
        // Counted in the same transaction, so the delete above is already visible. A role linked
        // to DUES and REFERRAL gives 1 after DUES is removed and survives; removing REFERRAL then
        // gives 0 and the role is dropped.
        const int left =
            admin
                .queryValue(t,
                            QStringLiteral("Select Count(*) from ZBV_APP_ROLE WHERE ROLE_NAME = ?"),
                            {fb::Value(name)})
                .toInt();
        t.commit();
        if (left > 0)
            return false;
    }
    // The link's removal is committed by now. If the drop fails, calling again deletes nothing,
    // counts 0 and retries the drop.
    RunStatement(admin, DropRoleSql(name));
    return true;
}

void AddUserToRole(fb::Attachment &admin, const QString &role, const QString &user)
{
    RunStatement(admin, GrantRoleSql(role, user));
}

bool DeleteUserFromRole(fb::Attachment &admin, const QString &role, const QString &user,
                        bool grantedBySysdba, const std::function<bool()> &confirmDrop)
{
    // The checked form is needed for the count below, where the name is a parameter compared with
    // the stored upper-case name.
    const QString name = CheckedName(user);
    RunStatement(admin, RevokeRoleSql(role, name, grantedBySysdba));
    // Counted after the revoke has been committed, so 0 means that the removed membership was the
    // last one.
    int memberships = 0;
    {
        fb::Transaction t(admin);
        memberships = admin
                          .queryValue(t,
                                      QStringLiteral("select count(*) from RDB$USER_PRIVILEGES r "
                                                     "where r.RDB$USER = ? and "
                                                     "r.RDB$PRIVILEGE = 'M'"),
                                      {fb::Value(name)})
                          .toInt();
        t.commit();
    }
    // The question is asked only when no membership is left. Without a callback the login is kept,
    // and a refusal does not undo the revoke.
    if (memberships > 0 || !confirmDrop || !confirmDrop())
        return false;
    RunStatement(admin, DropUserSql(name));
    return true;
}

int RoleUserCount(fb::Attachment &attachment, const QString &role)
{
    // For membership rows RDB$RELATION_NAME holds the role's name. The name is only trimmed here,
    // so it must be passed in the letter case the server stores.
    fb::Transaction t(attachment);
    const int n = attachment
                      .queryValue(t,
                                  QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where "
                                                 "RDB$PRIVILEGE = 'M' and RDB$RELATION_NAME = ?"),
                                  {fb::Value(role.trimmed())})
                      .toInt();
    t.commit();
    return n;
}

void RewriteUserDivisions(fb::Attachment &attachment, const QString &user,
                          const QStringList &divisions,
                          const std::function<void(const QString &)> &beforeInsert)
{
    // The delete and all inserts share this transaction, so no other transaction sees the user
    // with half a list. An empty list removes every row of the user.
    fb::Transaction t(attachment);
    attachment.execute(t, QStringLiteral("DELETE FROM USER_DIVISION_CODE WHERE RDB$USER = ?"),
                       {fb::Value(user.trimmed())});
    for (const QString &division : divisions) {
        // An exception from the callback leaves before the commit, just as a failed insert does.
        if (beforeInsert)
            beforeInsert(division);
        attachment.execute(t,
                           QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, "
                                          "MEMBER_DIVISION_CODE) VALUES (?, ?)"),
                           {fb::Value(user.trimmed()), fb::Value(division)});
    }
    t.commit();
}

// ---------------------------------------------------------------------------------------------
// Rights rows

const std::vector<FlagColumn> &FlagColumns()
{
    // The last value is a bit number, not a mask: Disabled has 7, which stands for 128 in the
    // flags. Bits 6, 9 to 19 and 23 to 26 have no column, so code that rewrites flags from the
    // columns must preserve them separately.
    static const std::vector<FlagColumn> columns{
        {"Hidden", "Hidden", 0},
        {"ReadOnly", "Read~Only", 1},
        {"NoSelect", "No~Select", 2},
        {"NoUpdate", "No~Update", 3},
        {"NoInsert", "No~Insert", 4},
        {"NoDelete", "No~Delete", 5},
        {"Disabled", "Disabled", 7},
        {"SearchControls", "Search~Controls", 8},
        {"ClosedBatch", "Closed~Batch", 20},
        {"NonOwnedBatch", "Non-Owned~Batch", 21},
        {"ClosedPeriodBatch", "Closed~Period Batch", 22},
        {"MultiplePeriods", "Multiple~Periods", 27},
        {"NonDefaultPeriod", "Non-Default~Period", 28},
        {"TabHidden", "Tab~Hidden", 29},
        {"TabDisabled", "Tab~Disabled", 30},
    };
    return columns;
}

std::optional<NewRightsRow> NewRowForTab(const QString &tabCaption)
{
    const QString option = QStringLiteral("OPTION");
    static const QList<QPair<QString, QString>> optionTabs{
        {QStringLiteral("Period"), QStringLiteral("$PERIOD")},
        {QStringLiteral("Batches"), QStringLiteral("$BATCH")},
        {QStringLiteral("Auto Shutdown"), QStringLiteral("$SHUTDOWN")},
        {QStringLiteral("Admin Options"), QStringLiteral("$ADMINOPTION")},
        {QStringLiteral("Full SSN"), QStringLiteral("$MEMBER_ID")},
        {QStringLiteral("Documents"), QStringLiteral("$DOCUMENT_DELETE")},
        {QStringLiteral("NotesTab"), QStringLiteral("$NOTE_AUTHOR_OVERRIDE")},
        {QStringLiteral("IO Memos"), QStringLiteral("$IO_MEMOS")},
    };
    // Captions are compared exactly, including letter case, so renaming a tab requires the same
    // change here.
    for (const auto &[caption, sub] : optionTabs)
        if (caption == tabCaption)
            return NewRightsRow{option, sub, 0};
    // Bits 3, 4 and 5 give 8 + 16 + 32 = 56, so a new form row starts with NoUpdate, NoInsert and
    // NoDelete set.
    if (tabCaption == QLatin1String("Forms"))
        return NewRightsRow{QString(), QStringLiteral("$FORM"), (1 << 3) | (1 << 4) | (1 << 5)};
    if (tabCaption == QLatin1String("Tables"))
        return NewRightsRow{QString(), QStringLiteral("$MASTER"), 0};
    if (tabCaption == QLatin1String("Fields"))
        return NewRightsRow{QString(), QStringLiteral("$FIELD"), 0};
    // An empty row is still a valid answer, meaning a row without preset values, and differs from
    // the nullopt below.
    if (tabCaption == QLatin1String("Objects"))
        return NewRightsRow{};
    return std::nullopt;
}

int SuperObjectNumber(const QString &applicationType)
{
    // The numbers must agree with those SuperObjectName in the menu designer maps back to names.
    // Other text, including lower case, gives 0.
    if (applicationType == QLatin1String("DUES"))
        return 1;
    if (applicationType == QLatin1String("REFERRAL"))
        return 2;
    if (applicationType == QLatin1String("APPRENTICE"))
        return 3;
    return 0;
}

} // namespace security
