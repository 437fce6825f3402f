/*
 * Runs a login as three checks on a separate check connection: the options step normally attaches
 * as the technical account and learns the site's rules, the user step checks the password, and the
 * role step finds the role to work under. OkPressed drives them in that order through DummyLogin,
 * and accept publishes the credentials at the end. TzbvCheckConnection does the attaching and the
 * queries, reopening itself when a query finds it closed. The steps share its parameter list,
 * UseNT and the role answers fetched ahead, so what one step leaves there changes the next.
 */
#include "data/core/zbvLoginSteps.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSecurityBits.h"
#include "data/core/zbvUserNameSQL.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

using namespace login_messages;

namespace {

Q_LOGGING_CATEGORY(lcLogin, "tallyhall.login")

const QString Sysdba = QStringLiteral("SYSDBA");

// The key is per program, taken from the executable's name without its last suffix: Dues.exe and
// the leaf SavedUserName give Software\ZBV\Tallyhall\Dues\SavedUserName\.
QString programKey(const QString &leaf)
{
    const QString program = QFileInfo(Environment().programFile()).completeBaseName();
    return LoginSettingsKey + QLatin1Char('\\') + program + QLatin1Char('\\') + leaf +
           QLatin1Char('\\');
}

// Looks at the first engine error alone, and checks the count before reading it. DummyLogin uses
// the answer to replace the engine's text with SSecurityMisconfigured in the options and role
// steps.
bool isSecurityConfigurationError(const std::exception &e)
{
    const auto *engine = dynamic_cast<const EDBEngineError *>(&e);
    return engine && engine->ErrorCount() > 0 && engine->Errors(0).ErrorCode == 10036;
}

QString messageOf(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// An unknown type gives an empty string, which RoleMemberships takes as "do not filter by
// application".
QString ApplicationTypeToString(TApplicationType type)
{
    switch (type) {
    case atDues:
        return QStringLiteral("DUES");
    case atReferral:
        return QStringLiteral("REFERRAL");
    case atApprentice:
        return QStringLiteral("APPRENTICE");
    case atUnknown:
        break;
    }
    return QString();
}

QStringList LoginStatusMessages(const QString &applicationTitle)
{
    return {SInitializing, SIncorrectPassword, SServerNotFound,
            SValidating,   SUserValidated,     SConfiguring + applicationTitle,
            SRoleNotFound, SSelectRole,        SValidatingWindows,
            SCapsLock};
}

// Reads the settings afresh at each call, so it does not follow the copy a TzbvLoginSteps took
// when it was constructed.
QString RainDown(int index)
{
    return index == 1 ? TLoginSettings::Load().TechnicalUser : QString();
}

QString LoadSavedUserName()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(programKey(QStringLiteral("SavedUserName"))) ||
        !registry.ValueExists(QStringLiteral("SavedUserName")))
        return QString();
    return registry.ReadString(QStringLiteral("SavedUserName"));
}

void SaveUserName(const QString &userName)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(programKey(QStringLiteral("SavedUserName")), true))
        registry.WriteString(QStringLiteral("SavedUserName"), userName);
}

// Gives nullopt for a missing key, a missing value or text that is no integer: " 2 " gives 2,
// "two" gives nullopt.
std::optional<int> LoadSavedImageMode()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(programKey(QStringLiteral("SavedImageMode"))) ||
        !registry.ValueExists(QStringLiteral("SavedImageMode")))
        return std::nullopt;
    bool ok = false;
    const int mode = registry.ReadString(QStringLiteral("SavedImageMode")).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return mode;
}

IzbvLoginHost::~IzbvLoginHost() = default;
ILoginCheckConnection::~ILoginCheckConnection() = default;

// ---------------------------------------------------------------- the check connection

TStringList &TzbvCheckConnection::Params()
{
    return m_database->Params();
}

void TzbvCheckConnection::SetDatabaseName(const QString &name)
{
    m_database->SetDatabaseName(name);
}

void TzbvCheckConnection::SetQuickConnectCheck(bool check)
{
    m_database->SetQuickConnectCheck(check);
}

void TzbvCheckConnection::Connect()
{
    m_database->Open();
}

// Lets no exception out, so DummyLogin can call it while handling an error without losing that
// error.
void TzbvCheckConnection::Disconnect()
{
    try {
        m_database->Close();
    } catch (...) {
        // A connection that is already lost is closed all the same.
    }
}

// Needed because each full DummyLogin step ends disconnected, yet its directory branch reads
// options and OkPressed looks up a role afterwards. The reopened attachment uses whatever
// parameters the last step left.
void TzbvCheckConnection::ensureConnected()
{
    if (!m_database->Connected())
        m_database->Open();
}

// Table and column names are spliced into the SQL, since identifiers cannot be bound, so callers
// pass fixed names. The column is upper-cased but the bound code is not: the caller must pass it
// in upper case. The first row wins and nullopt means no row; a missing table raises an error
// instead.
std::optional<QString> TzbvCheckConnection::OptionValue(const QString &table,
                                                        const QString &codeColumn,
                                                        const QString &valueColumn,
                                                        const QString &code)
{
    ensureConnected();
    TLiteQuery q;
    q.SetSQLConnection(m_database);
    q.SQL().SetText(QStringLiteral("Select * from ") + table + QStringLiteral(" WHERE UPPER(") +
                    codeColumn + QStringLiteral(") = :OPTION_CODE"));
    q.ParamByName(QStringLiteral("OPTION_CODE")).SetAsString(code);
    q.Open();
    std::optional<QString> value;
    if (!q.Eof())
        value = q.FieldByName(valueColumn)->AsString();
    q.Close();
    return value;
}

bool TzbvCheckConnection::RoleExists(const QString &role)
{
    ensureConnected();
    TLiteQuery q;
    q.SetSQLConnection(m_database);
    q.SQL().SetText(
        QStringLiteral("Select RDB$ROLE_NAME from RDB$ROLES where RDB$ROLE_NAME = :ROLE_NAME"));
    q.ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(role);
    q.Open();
    const bool exists = !q.Eof();
    q.Close();
    return exists;
}

// Lists the roles granted to the user; Firebird records a role membership as privilege 'M' with
// the role's name in RDB$RELATION_NAME. A non-empty application type keeps just the roles
// ZBV_APP_Role assigns to it, and a non-empty role narrows the list to that one, so an empty
// result then means "not a member".
QStringList TzbvCheckConnection::RoleMemberships(const QString &user,
                                                 const QString &applicationType,
                                                 const QString &role)
{
    ensureConnected();
    TLiteQuery q;
    q.SetSQLConnection(m_database);
    TParams values;
    QString sql;
    if (!applicationType.isEmpty()) {
        sql = QStringLiteral("Select R.RDB$RELATION_NAME from RDB$USER_PRIVILEGES R "
                             "Join ZBV_APP_Role A on A.Role_Name=R.RDB$RELATION_NAME WHERE ") +
              GetUserNameWhereClause(QStringLiteral("R.RDB$USER"), user, values) +
              QStringLiteral(" and A.Application_Type = :APPLICATION_TYPE"
                             " And R.RDB$PRIVILEGE = 'M'");
        if (!role.isEmpty())
            sql += QStringLiteral(" AND R.RDB$RELATION_NAME = :ROLE_NAME");
    } else {
        sql = QStringLiteral("Select RDB$RELATION_NAME from RDB$USER_PRIVILEGES WHERE ") +
              GetUserNameWhereClause(QStringLiteral("RDB$USER"), user, values) +
              QStringLiteral(" And RDB$PRIVILEGE = 'M'");
        if (!role.isEmpty())
            sql += QStringLiteral(" AND RDB$RELATION_NAME = :ROLE_NAME");
    }
    q.SQL().SetText(sql);
    q.ParamByName(QStringLiteral("USER_NAME")).SetAsString(user);
    if (!applicationType.isEmpty())
        q.ParamByName(QStringLiteral("APPLICATION_TYPE")).SetAsString(applicationType);
    if (!role.isEmpty())
        q.ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(role);
    q.Open();
    QStringList roles;
    while (!q.Eof()) {
        // System tables may pad names with blanks, and the same role can come in several rows.
        // Without the trim and the duplicate test, a user with one role could look like a user
        // with two, and TestForRoles would ask for a choice.
        const QString name = q.Fields()[0]->AsString().trimmed();
        if (!roles.contains(name))
            roles << name;
        q.Next();
    }
    q.Close();
    return roles;
}

// Both queries count column entries in the system tables, not rows of data. With three columns in
// ZBV_APP_ROLE the first count is 3, and zero means the table is absent; an existing but empty
// table still counts as present. The second count asks for one particular column of ZBV_ROLE_DATA.
bool DatabaseHasApplicationRoleData(TDatabase *database)
{
    TLiteQuery q;
    q.SetSQLConnection(database);
    q.SQL().SetText(QStringLiteral("Select Count(*) from RDB$Relation_Fields  where "
                                   "RDB$RELATION_NAME=\"ZBV_APP_ROLE\""));
    q.Open();
    const int tables = q.Fields()[0]->AsInteger();
    q.Close();
    if (tables == 0)
        return false;
    q.SQL().SetText(QStringLiteral("Select Count(*) from RDB$Relation_Fields where "
                                   "RDB$Field_Name=\"SUPEROBJECT_NAME\" and "
                                   "RDB$RELATION_NAME=\"ZBV_ROLE_DATA\""));
    q.Open();
    const int columns = q.Fields()[0]->AsInteger();
    q.Close();
    return columns != 0;
}

bool TzbvCheckConnection::HasApplicationRoleData()
{
    ensureConnected();
    return DatabaseHasApplicationRoleData(m_database);
}

bool TzbvCheckConnection::EngineTakesAnyPassword()
{
    ensureConnected();
    // No network protocol: the attachment is this process's own engine's, which trusts the
    // user name it is given. An online database and no active connect trigger: nothing turns
    // away a user that engine lets in.
    TLiteQuery q;
    q.SetSQLConnection(m_database);
    q.SQL().SetText(QStringLiteral(
        "select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL'), "
        "(select mon$shutdown_mode from mon$database), "
        "(select count(*) from rdb$triggers where rdb$trigger_type = 8192 and "
        "coalesce(rdb$trigger_inactive, 0) = 0) from rdb$database"));
    q.Open();
    // All three answers must agree. A network attachment reports a protocol, so the first test
    // fails and the user step attaches as usual, whatever the other two say.
    const bool embedded = !q.Eof() && q.Fields()[0]->IsNull() && q.Fields()[1]->AsInteger() == 0 &&
                          q.Fields()[2]->AsInteger() == 0;
    q.Close();
    return embedded;
}

// ---------------------------------------------------------------- the steps

TzbvLoginSteps::TzbvLoginSteps(ILoginCheckConnection &check, const QString &applicationTitle)
    : Settings(TLoginSettings::Load()), StatusMessages(LoginStatusMessages(applicationTitle)),
      m_check(check)
{
}

void TzbvLoginSteps::SetStatusLabel(const QString &text)
{
    m_status = text;
    if (OnChanged)
        OnChanged();
}

void TzbvLoginSteps::SetProgress(int position)
{
    m_progress = position;
    if (OnChanged)
        OnChanged();
}

bool TzbvLoginSteps::isSysdba() const
{
    return UserText.compare(Sysdba, Qt::CaseInsensitive) == 0;
}

// After a failed role step the user picks from the list and presses OK again; the choice then
// becomes RoleText and the whole sequence runs from the options step once more. Accepted stays
// false until accept, and DummyLogin depends on that to wipe the credentials between steps. Errors
// that DummyLogin rethrows leave this method too.
void TzbvLoginSteps::OkPressed()
{
    if (RoleListVisible) {
        RoleText = RoleListChoice.trimmed();
        RoleListVisible = false;
    }
    Accepted = false;
    SetProgress(5);
    SetStatusLabel(SInitializing);
    DummyLogin(dlOption);
    SetProgress(20);
    if (!DummyLogin(dlUser)) {
        SetProgress(0);
        return;
    }
    SetProgress(35);
    if (!isSysdba()) {
        // A custom login skips the role step, so RoleText is taken over as it was typed.
        if (LoginSystem == lsCustom || DummyLogin(dlRole)) {
            SetProgress(45);
            SetStatusLabel(SUserValidated);
            accept();
            return;
        }
        SetProgress(0);
        if (fRoleList.isEmpty()) {
            SetStatusLabel(SRoleNotFound);
        } else {
            // The list fields are filled before the status label is set, because the label's
            // OnChanged is the last notification of this pass. With roles B and A the list shows
            // A, B and preselects A.
            RoleListItems = fRoleList;
            RoleListItems.sort();
            RoleListChoice = RoleListItems.first();
            RoleListVisible = true;
            SetStatusLabel(SSelectRole);
        }
        return;
    }
    // The database administrator works as the administrator's role unless he names a role the
    // database has: a name that is no role (his own user name, say) would give him the rights
    // of no one and the title of an administrator.
    const QString role = RoleText.trimmed().toUpper();
    // The name test comes first, so a malformed name does not reach the database. The user step
    // has already disconnected, so RoleExists attaches again with the administrator's own
    // parameters from prepareUserCheck.
    if (role.isEmpty() || !IsValidRoleName(role) || !m_check.RoleExists(role))
        RoleText = QStringLiteral("ADM");
    Role = RoleText;
    accept();
}

// Takes the credentials from the entry fields, because the steps have already cleared UserName and
// Password. The name is saved as typed but published in upper case, and both must happen before
// the entry fields are emptied.
void TzbvLoginSteps::accept()
{
    Accepted = true;
    SaveUserName(UserText);
    UserName = UserText.toUpper();
    Password = PasswordText;
    Role = RoleText;
    UserText.clear();
    PasswordText.clear();
    SetProgress(60);
}

// Disconnects first so that the next Connect signs in with the user's credentials instead of
// reusing an earlier attachment.
void TzbvLoginSteps::prepareUserCheck()
{
    m_check.Disconnect();
    SetStatusLabel(SValidating);
    UserName = UserText.toUpper();
    Password = PasswordText;
    m_check.Params().SetValues(QStringLiteral("User_Name"), UserName);
    // An empty password is sent as "X", so the parameter is not left empty; the Password field
    // itself stays empty.
    m_check.Params().SetValues(QStringLiteral("Password"),
                               Password.isEmpty() ? QStringLiteral("X") : Password);
    // With no role typed, the RoleName left by the options step stays in force.
    if (!RoleText.trimmed().isEmpty())
        m_check.Params().SetValues(QStringLiteral("RoleName"), RoleText.trimmed());
}

// Returns false for a refusal the status line explains. Other errors on the check connection set
// the status line and are thrown on, and the security configuration error is thrown under its own
// message. The steps build on each other: the options step sets the parameters and UseNT that the
// user step relies on, and may fetch the role step's answers.
bool TzbvLoginSteps::DummyLogin(TLoginType kind)
{
    // The options step may already have fetched what the role step needs, which saves an
    // attachment. TestForRoles checks the answers again itself, so they may be dropped only after
    // it returns; they serve one role step.
    if (kind == dlRole && roleAnswersPrefetched()) {
        const bool result = TestForRoles();
        m_roleAnswers = {};
        if (Accepted) {
            SetStatusLabel(SUserValidated);
            SetProgress(50);
        } else {
            UserName.clear();
            Password.clear();
        }
        return result;
    }
    // The user step runs between fetching and using the role answers, so it is the one step that
    // must leave them in place.
    if (kind != dlUser)
        m_roleAnswers = {};
    if (kind == dlOption)
        m_anyPasswordTaken = false;
    // Kept before TestForOptions changes UseNT, because AddParams chooses the technical password's
    // form by the old value. If UseNT goes from true to false, the role step would sign in with a
    // different form, so prefetchRoleAnswers needs both values.
    const bool useNTBefore = UseNT;
    if (kind == dlOption) {
        m_check.Disconnect();
        m_check.SetDatabaseName(QStringLiteral("DUMMY"));
        if (MainDataBase) {
            // Assign replaces the whole parameter list, which also removes the user name, password
            // and role left by an earlier attempt.
            m_check.Params().Assign(MainDataBase->LoginHostParams());
            m_check.SetQuickConnectCheck(MainDataBase->LoginHostQuickConnectCheck());
        }
        m_check.Params().SetValues(QStringLiteral("User_Name"), Settings.CheckUser);
        m_check.Params().SetValues(QStringLiteral("Password"), Settings.TechnicalPassword);
    }
    if (kind == dlOption || kind == dlRole) {
        AddParams(m_check.Params());
        // The user's own check may have asked for the typed role; the technical account works
        // under the main connection's role.
        if (MainDataBase)
            m_check.Params().SetValues(
                QStringLiteral("RoleName"),
                MainDataBase->LoginHostParams().Values(QStringLiteral("RoleName")));
    }

    // The handler alone decides here and the check connection stays out of it, except for the
    // administrator fallback, which needs a non-empty password. SYSDBA goes past this branch to
    // the database's own check.
    if (kind == dlUser && LoginSystem == lsCustom && !isSysdba()) {
        if (!OnCustomLogin) {
            if (OnShowMessage)
                OnShowMessage(SCustomLoginMissing);
            else
                ShowMessage(SCustomLoginMissing);
            SetStatusLabel(SProgrammerError);
            return false;
        }
        bool allow = false;
        QString statusMessage;
        OnCustomLogin(UserText, PasswordText, allow, statusMessage);
        if (!allow && !PasswordText.isEmpty())
            allow = DatabaseAdministratorFallback();
        if (!allow)
            SetStatusLabel(statusMessage);
        return allow;
    }

    if (kind == dlUser) {
        // The directory decides for everyone but SYSDBA and the exempt user, who fall through to
        // the database check. An accepted logon returns before the database sees the user's
        // password.
        if (UseNT && !isSysdba() &&
            UserText.compare(DirectoryExemptUser, Qt::CaseInsensitive) != 0) {
            SetStatusLabel(SValidatingWindows);
            const bool bypass = OptionEnabled(login_options::BypassNTAuthentication);
            bool accepted = false;
            try {
                // The second name is tried when the first refuses. The catch covers both, so an
                // exception from the first call refuses the logon without trying the second.
                if (OptionEnabled(login_options::UseAZAuthentication))
                    accepted = SSPLogonUser(QStringLiteral("AzureAd"), UserText, PasswordText) ||
                               SSPLogonUser(QStringLiteral("aadds"), UserText, PasswordText);
                else
                    accepted = SSPLogonUser(QString(), UserText, PasswordText);
            } catch (...) {
                // A logon check that cannot run refuses the logon; the status line says so.
                accepted = false;
            }
            m_check.Disconnect();
            if (accepted)
                return true;
            SetStatusLabel(SIncorrectPassword);
            // Without the bypass, a refused directory logon can still succeed through the
            // administrator fallback, but not with a blank password.
            if (!bypass)
                return !PasswordText.trimmed().isEmpty() && DatabaseAdministratorFallback();
            // The bypass lets the database's own password check decide instead.
        }
        prepareUserCheck();
    }

    bool result = false;
    try {
        // The inner try gives a failed user attachment a second attempt as sysdba with the same
        // password, if the site allows it. The outer one turns whatever still fails into a status
        // text, a false result or an exception.
        try {
            // Attaching as the user would prove nothing the options check has not: the login
            // goes on with that one attachment.
            if (kind != dlUser || !userCheckProvesNothing())
                m_check.Connect();
        } catch (const std::exception &) {
            if (kind != dlUser || !Settings.AllowAdministratorFallback)
                throw;
            const QString user = m_check.Params().Values(QStringLiteral("User_Name"));
            m_check.Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("sysdba"));
            // Puts the user's name back if the second attachment fails as well. After a success
            // the guard is dismissed, and the parameters keep sysdba until a later step rewrites
            // them.
            th::ScopeGuard restoreUser(
                [this, &user] { m_check.Params().SetValues(QStringLiteral("User_Name"), user); });
            m_check.Connect();
            restoreUser.dismiss();
            qCInfo(lcLogin) << "the database administrator's password was accepted for user"
                            << UserText;
        }
        if (kind == dlUser) {
            result = true;
        } else if (kind == dlOption) {
            if (LoginSystem == lsFirebird)
                TestForOptions(login_options::UseNTAuthentication);
            // Runs after TestForOptions, whose UseNT it compares, and before the disconnect below,
            // so its queries share the options step's attachment.
            prefetchRoleAnswers(useNTBefore);
            try {
                m_anyPasswordTaken = m_check.EngineTakesAnyPassword();
            } catch (const std::exception &) {
                // An engine that cannot say: the user's check attaches.
            }
            result = true;
        } else {
            result = TestForRoles();
        }
    } catch (const std::exception &e) {
        result = false;
        m_check.Disconnect();
        if (kind != dlUser && isSecurityConfigurationError(e)) {
            SetStatusLabel(SSecurityProblem);
            throw Exception(SSecurityMisconfigured);
        }
        const QString message = messageOf(e);
        // A message with these words counts as a wrong login and ends in false; any other text is
        // shown and thrown on to the caller.
        if (message.contains(QLatin1String("user name and password"), Qt::CaseInsensitive)) {
            SetStatusLabel(SIncorrectPassword);
        } else {
            SetStatusLabel(message);
            throw;
        }
    }
    m_check.Disconnect();
    // During OkPressed, Accepted is still false, so the else branch wipes the credentials after
    // the step. The role step's AddParams therefore finds no SYSDBA in UserName and signs in as
    // the technical account.
    if (Accepted) {
        SetStatusLabel(SUserValidated);
        SetProgress(50);
    } else {
        UserName.clear();
        Password.clear();
    }
    return result;
}

// Returns whether the option exists, not whether it is on: "No" gives true with UseNT false, a
// missing row gives false. UseNT and m_lastOptionValue are reset at each call and follow the
// option asked last. The older table is asked when the newer one is missing or has no row for the
// code; a referral application goes straight to the older one.
bool TzbvLoginSteps::TestForOptions(const QString &optionCode)
{
    UseNT = false;
    m_lastOptionValue.reset();
    const QString code = optionCode.toUpper();
    std::optional<QString> value;
    const bool referral = MainDataBase && MainDataBase->LoginHostApplicationType() == atReferral;
    if (!referral) {
        try {
            value =
                m_check.OptionValue(QStringLiteral("OPTION_VALUE"), QStringLiteral("OPTION_CODE"),
                                    QStringLiteral("OPTION_VALUE"), code);
        } catch (const std::exception &) {
            // A database without the table asks the older one.
        }
    }
    if (!value) {
        try {
            value = m_check.OptionValue(QStringLiteral("OPTIONS"), QStringLiteral("OPTIONCODE"),
                                        QStringLiteral("OPTIONVALUE"), code);
        } catch (const std::exception &) {
            return false;
        }
    }
    if (!value)
        return false;
    m_lastOptionValue = value;
    UseNT = value->trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 && !AutoLogin;
    return true;
}

// Compares the stored text rather than UseNT, which AutoLogin forces to false even for an option
// set to "True". The && keeps the value from being read when no row was found.
bool TzbvLoginSteps::OptionEnabled(const QString &optionCode)
{
    return TestForOptions(optionCode) &&
           m_lastOptionValue->trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Asks ahead, on the options step's attachment, the questions TestForRoles will ask. Errors are
// swallowed and leave the answers invalid, so the role step then attaches and asks for itself.
void TzbvLoginSteps::prefetchRoleAnswers(bool useNTBefore)
{
    m_roleAnswers = {};
    // The role check signs in as the options check did only when neither the administrator nor
    // the directory's password rule changes the technical account's credentials in between.
    if (isSysdba() || LoginSystem == lsCustom || UseNT || useNTBefore ||
        UserName.toUpper() == Sysdba)
        return;
    // The inputs are stored with the answers so that roleAnswersPrefetched can tell whether they
    // still apply.
    RoleAnswers answers;
    answers.user = UserText;
    answers.role = RoleText;
    answers.useNT = UseNT;
    try {
        TApplicationType type = atUnknown;
        if (MainDataBase) {
            type = MainDataBase->LoginHostApplicationType();
            if (type != atUnknown) {
                answers.hasRoleData = m_check.HasApplicationRoleData();
                // Changes the local copy alone; TestForRoles later resets the main connection's
                // type.
                if (!answers.hasRoleData)
                    type = atUnknown;
            }
        }
        const QString role = RoleText.trimmed();
        // Skips the query in the cases TestForRoles settles without one. The answers still become
        // valid, with an empty role list that it does not look at.
        if (UserText != Sysdba && UserText != Settings.CheckUser &&
            (role.isEmpty() || IsValidRoleName(role)))
            answers.roles = m_check.RoleMemberships(
                UserText.toUpper(), MainDataBase ? ApplicationTypeToString(type) : QString(), role);
    } catch (const std::exception &) {
        // The role check asks again on its own connection and reports what goes wrong there.
        return;
    }
    answers.valid = true;
    m_roleAnswers = answers;
}

// A change of user name, role text or UseNT since the fetch makes the answers stale, and the role
// step goes back to the database.
bool TzbvLoginSteps::roleAnswersPrefetched() const
{
    return m_roleAnswers.valid && m_roleAnswers.user == UserText &&
           m_roleAnswers.role == RoleText && m_roleAnswers.useNT == UseNT;
}

// Reads the connection's parameters, so prepareUserCheck must have run first. The length counts
// UTF-8 bytes, not characters: 16 two-byte letters make 32 bytes, over the limit of 31, so the
// attachment is made and the engine decides.
bool TzbvLoginSteps::userCheckProvesNothing() const
{
    if (!m_anyPasswordTaken)
        return false;
    // What that engine still refuses of a user name or role: a name too long for it, and an
    // opening double quote without its closing one (a quoted name is left to the engine too).
    constexpr qsizetype MaxUserNameBytes = 31;
    const QString user = m_check.Params().Values(QStringLiteral("User_Name"));
    const QString role = m_check.Params().Values(QStringLiteral("RoleName"));
    return !user.isEmpty() && user.toUtf8().size() <= MaxUserNameBytes &&
           !user.startsWith(QLatin1Char('"')) && !role.startsWith(QLatin1Char('"'));
}

// With no role typed, one membership fills RoleText and succeeds. Several go to fRoleList and none
// leaves it empty; both return false, and OkPressed tells them apart by that list to show either
// the choice or SRoleNotFound.
bool TzbvLoginSteps::TestForRoles()
{
    fRoleList.clear();
    const bool prefetched = roleAnswersPrefetched();
    QString applicationType;
    if (MainDataBase) {
        // Without the role tables the main connection itself is set to atUnknown, which makes
        // applicationType empty and drops the join from the membership query.
        if (MainDataBase->LoginHostApplicationType() != atUnknown &&
            !(prefetched ? m_roleAnswers.hasRoleData : m_check.HasApplicationRoleData()))
            MainDataBase->LoginHostSetApplicationType(atUnknown);
        applicationType = ApplicationTypeToString(MainDataBase->LoginHostApplicationType());
    }
    // The fetched list ignores both arguments because it was queried for the same user and role
    // text, which roleAnswersPrefetched has just confirmed.
    const auto memberships = [&](const QString &user, const QString &role) {
        return prefetched ? m_roleAnswers.roles
                          : m_check.RoleMemberships(user, applicationType, role);
    };
    if (UserText == Sysdba || UserText == Settings.CheckUser)
        return true;
    const QString user = UserText.toUpper();
    const QString role = RoleText.trimmed();
    if (!role.isEmpty()) {
        // Only a name the engine could hold as a role reaches the query.
        if (!IsValidRoleName(role))
            return false;
        return !memberships(user, role).isEmpty();
    }
    const QStringList roles = memberships(user, QString());
    if (roles.size() == 1) {
        RoleText = roles.first();
        return true;
    }
    fRoleList = roles;
    return false;
}

// Signs in as the technical account unless UserName is SYSDBA, who uses his own password and gets
// the role ADM if he has none. The technical password goes as stored when UseNT is on and in lower
// case otherwise.
void TzbvLoginSteps::AddParams(TStringList &params)
{
    QString user;
    QString password;
    if (UserName.toUpper() != Sysdba) {
        user = Settings.TechnicalUser.toUpper();
        password = UseNT ? Settings.TechnicalPassword : Settings.TechnicalPassword.toLower();
    } else {
        user = Sysdba;
        password = Password;
        if (Role.isEmpty())
            Role = QStringLiteral("ADM");
    }
    // Deletes until no entry of that name is found, so repeated entries cannot outlive the one
    // added below.
    for (const QString &name : {QStringLiteral("USER_NAME"), QStringLiteral("PASSWORD")}) {
        int index;
        while ((index = params.IndexOfName(name)) >= 0)
            params.Delete(index);
    }
    params.Add(QStringLiteral("USER_NAME=") + user);
    params.Add(QStringLiteral("PASSWORD=") + password);
}

// Tries the typed password as sysdba's and reports the result without touching the status line,
// which is left to the caller. The user name is put back after success and failure alike, but the
// typed password stays in the parameters.
bool TzbvLoginSteps::DatabaseAdministratorFallback()
{
    if (!Settings.AllowAdministratorFallback)
        return false;
    // An attachment that is still open would belong to the earlier credentials, so it is closed
    // before the new ones are set.
    m_check.Disconnect();
    m_check.Params().SetValues(QStringLiteral("Password"), PasswordText);
    const QString user = m_check.Params().Values(QStringLiteral("User_Name"));
    m_check.Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("sysdba"));
    bool ok = false;
    try {
        m_check.Connect();
        ok = true;
        qCInfo(lcLogin) << "the database administrator's password was accepted for user"
                        << UserText;
    } catch (const std::exception &) {
        ok = false;
    }
    m_check.Disconnect();
    m_check.Params().SetValues(QStringLiteral("User_Name"), user);
    return ok;
}
