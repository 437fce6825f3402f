/*
 * Opens the program's main database connection under a login and keeps the resulting user, role
 * and rights. Loaded installs two handlers. On open, loginEvent runs the login form against a
 * separate check connection and hands the accepted credentials to the main one, then
 * databaseNotify loads the role's rights and registers the session. If loading the rights throws,
 * the connection closes again. The connections share a counter that installs the dataset services
 * with the first one and withdraws them with the last, and a single Session handler that belongs
 * to whichever connection prepared its login last.
 */
#include "data/zbvDatabase.h"

#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvRoleRights.h"
#include "platform/core/PromptService.h"
#include "platform/core/PromptServiceLogin.h"
#include "platform/core/ScopeGuards.h"
#include "platform/sql/TransactionScope.h"

using namespace zbvdatabase_messages;

QPointer<TzbvDatabase> AppDB;

namespace {

// While a main connection exists, the SQL datasets write through its update connection and
// refuse any other kind of connection.
class MainConnectionServices : public IzbvConnectionServices
{
public:
    // A main connection is swapped for its update connection; other connections, and null, come
    // back unchanged.
    TDatabase *GetUpdateDataBase(TDatabase *database) override
    {
        if (auto *main = qobject_cast<TzbvDatabase *>(database))
            return main->GetUpdateDataBase();
        return database;
    }
    bool IsZBVDatabase(TDatabase *database) override
    {
        // Matches by class name through Qt's meta-object, so subclasses count too, and null
        // answers false.
        return database && database->inherits("TzbvDatabase");
    }
};

MainConnectionServices g_services;
// Counts live main connections: going from 0 to 1 installs g_services, going from 1 to 0 withdraws
// it.
int g_mainConnections = 0;
// The connection whose open handler Session calls, so that only it removes the handler.
TzbvDatabase *g_notifyOwner = nullptr;

} // namespace

void SetupMainConnection(TzbvDatabase *database)
{
    database->setObjectName(QStringLiteral("DatabaseYvq"));
    database->SetAliasName(MainConnectionAlias);
    database->SetDatabaseName(MainConnectionDatabaseName);
    database->SetUseNewLogin(true);
    database->SetProgrammerDBAOverride(false);
    database->SetApplicationType(atDues);
    database->SetQuickConnectCheck(true);
    database->Params().SetValues(QStringLiteral("Trim Char"), QStringLiteral("True"));
}

TzbvDatabase::TzbvDatabase(QObject *AOwner) : TDatabase(AOwner)
{
    // Throwing here leaves the counter untouched. The destructor does not run for a half-built
    // object, so the increment below and its decrement stay paired.
    if (!AOwner)
        throw Exception(SNeedsOwner);
    FQuery = new TLiteQuery(this);
    fStoredProc = new TzbvStoredProc(this);
    m_rights = new TzbvRoleRights(this, this);
    // The connection is its own update connection, so dataset writes go through the same link as
    // reads.
    fupdateDatabase = this;
    FReloadUserName = true;
    FLoginSystem = lsFirebird;
    FNewLoginOptions = TLoginOptions(loName | loPassword | loRole);
    if (g_mainConnections++ == 0)
        SetConnectionServices(&g_services);
}

TzbvDatabase::~TzbvDatabase()
{
    // The Session handler captures this object, so it must be gone before the object is.
    removeNotifyHandler();
    // The services are withdrawn only if they are still the ones installed here; a replacement set
    // by other code stays in place.
    if (--g_mainConnections == 0 && &ConnectionServices() == &g_services)
        SetConnectionServices(nullptr);
    try {
        if (Connected())
            Close();
    } catch (...) {
        // A lost connection is released all the same.
    }
}

void TzbvDatabase::Loaded()
{
    TDatabase::Loaded();
    // The override path returns before any handler is installed: the user comes from the stored
    // parameters, the role is fixed, and no login form or rights loading follows.
    if (fPDBAOverride) {
        SetLoginPrompt(false);
        fCurrentUserid = Params().Values(QStringLiteral("USER_NAME"));
        SetCurrentRole(QStringLiteral("ADM"));
        return;
    }
    // An already open connection would skip the login, so it is closed before the handlers go in.
    Close();
    if (ComponentState().testFlag(csDesigning) || !fUseNewLogin)
        return;
    prepareSecureLogin();
}

void TzbvDatabase::prepareSecureLogin()
{
    fCurrentUserid.clear();
    SetCurrentRole(QString());
    Session.OnDBNotify = [this](TDatabaseEvent event, void *param) {
        databaseNotify(event, param);
    };
    // Session holds one handler, so the connection prepared last takes it over and becomes its
    // owner.
    g_notifyOwner = this;
    // Saves a foreign login handler once. Without the flag, a second Loaded would store this
    // class's own handler as OldOnLogin, and loginEvent would then call itself without end.
    if (OnLogin && !m_ownLoginHandler)
        OldOnLogin = OnLogin;
    OnLogin = [this](TSQLConnection *connection, TStringList &loginParams) {
        loginEvent(connection, loginParams);
    };
    m_ownLoginHandler = true;
    SetLoginPrompt(true);
}

void TzbvDatabase::removeNotifyHandler()
{
    if (g_notifyOwner == this) {
        Session.OnDBNotify = nullptr;
        g_notifyOwner = nullptr;
    }
}

const TStringList &TzbvDatabase::LoginHostParams() const
{
    return Params();
}

bool TzbvDatabase::LoginHostQuickConnectCheck() const
{
    return QuickConnectCheck();
}

QString TzbvDatabase::GetCurrentUserID() const
{
    // With the new login the user is the one the login settled; otherwise it is read from the
    // connection parameters.
    if (fUseNewLogin)
        return fCurrentUserid;
    return Params().Values(QStringLiteral("USER_NAME"));
}

QString TzbvDatabase::GetCurrentRole() const
{
    if (fUseNewLogin)
        return fCurrentRole.trimmed();
    return Params().Values(QStringLiteral("RoleName")).trimmed();
}

void TzbvDatabase::SetCurrentRole(const QString &role)
{
    fCurrentRole = role.trimmed();
    m_rights->SetCurrentRole(fCurrentRole);
}

void TzbvDatabase::VerifyApplicationType(const QString &databaseName)
{
    if (FApplicationType == atUnknown)
        return;
    // An unknown name falls back to this connection. The type is only ever lowered to atUnknown
    // here, so a later call returns at once unless the type is set again.
    TDatabase *database = Session.FindDatabase(databaseName);
    if (!database)
        database = this;
    if (!DatabaseHasApplicationRoleData(database))
        FApplicationType = atUnknown;
}

// ---------------------------------------------------------------- rights

void TzbvDatabase::LoadRoles(const QString &role, QString &masterRole)
{
    // Must come first: it may reset the application type, and the next line passes that type on as
    // text.
    VerifyApplicationType(DatabaseName());
    m_rights->ApplicationTypeString = GetApplicationTypeString();
    m_rights->InDebug = FInDebug;
    m_rights->LoadRoles(role, masterRole);
    fCurrentMasterRole = masterRole;
}

int TzbvDatabase::GetRoleProps(const QString &objectName, const QString &subObjectName) const
{
    return m_rights->GetRoleProps(objectName, subObjectName);
}

bool TzbvDatabase::IsAdminRole()
{
    m_rights->SetCurrentRole(GetCurrentRole());
    return m_rights->IsAdminRole();
}

void TzbvDatabase::SetDataControls(QObject *form, bool clearAll, bool setDatasetsReadOnly)
{
    m_rights->InDebug = FInDebug;
    // The administrator skip tests the connection's role, not only the one whose rights loaded.
    m_rights->SetCurrentRole(GetCurrentRole());
    m_rights->SetDataControls(form, clearAll, setDatasetsReadOnly);
}

void TzbvDatabase::ResetMenu(TMainMenu *menu)
{
    m_rights->ResetMenu(menu);
}

TSecurityType TzbvDatabase::SecurityType() const
{
    return m_rights->SecurityType;
}

void TzbvDatabase::SetSecurityType(TSecurityType type)
{
    m_rights->SecurityType = type;
}

void TzbvDatabase::SetOnCustomResetMenu(TCustomResetMenuEvent handler)
{
    m_rights->OnCustomResetMenu = std::move(handler);
}

TCustomResetMenuEvent TzbvDatabase::OnCustomResetMenu() const
{
    return m_rights->OnCustomResetMenu;
}

void TzbvDatabase::SetOnCustomSetDataControls(TCustomSetDataControlsEvent handler)
{
    m_rights->OnCustomSetDataControls = std::move(handler);
}

TCustomSetDataControlsEvent TzbvDatabase::OnCustomSetDataControls() const
{
    return m_rights->OnCustomSetDataControls;
}

// ---------------------------------------------------------------- login

void TzbvDatabase::repaintControl()
{
    if (fRepaintControl)
        fRepaintControl->repaint();
}

/// One login: the check connection the steps prove the user on, the steps, and what the login
/// form shows and settles.
struct TzbvDatabase::LoginRun
{
    explicit LoginRun(TzbvDatabase *owner)
        : database(new TDatabase(owner)), check(database), steps(check, ApplicationTitle())
    {
        database->setObjectName(QStringLiteral("CheckDatabase"));
        database->SetLoginPrompt(false);
        database->SetKeepConnection(false);
    }
    ~LoginRun()
    {
        // Disconnecting needs the database object, so it comes before the delete.
        check.Disconnect();
        delete database;
    }
    // A copy would delete the same check database twice.
    LoginRun(const LoginRun &) = delete;
    LoginRun &operator=(const LoginRun &) = delete;

    // Members are initialised in this order, and each one is built from the one before: database,
    // then check, then steps.
    TDatabase *database;
    TzbvCheckConnection check;
    TzbvLoginSteps steps;
    LoginRequest request;
};

void TzbvDatabase::loginEvent(TSQLConnection *connection, TStringList &loginParams)
{
    LoginOK = false;
    LoginRun run(this);
    // Points into this stack frame, so the guard below resets it on every way out, exceptions
    // included.
    m_login = &run;
    const th::ScopeGuard forget([this] { m_login = nullptr; });
    run.database->SetAliasName(AliasName());
    if (OldOnLogin)
        OldOnLogin(connection, loginParams);
    run.steps.LoginSystem = FLoginSystem;
    run.steps.OnCustomLogin = OnCustomLogin;
    run.steps.ReloadUserName = FReloadUserName;
    run.steps.NewLoginOptions = FNewLoginOptions;
    // Throws when the login is declined, so the code below runs only for an accepted one.
    newLogin(run, loginParams);
    if (fUseNewLogin) {
        run.steps.AddParams(loginParams);
        run.steps.AddParams(Params());
        if (FNewLoginOptions.testFlag(loPeriod))
            FWorkingPeriod = run.request.period;
        if (OnNewLoginComplete)
            OnNewLoginComplete(this);
    }
}

void TzbvDatabase::newLogin(LoginRun &run, TStringList &loginParams)
{
    TzbvLoginSteps &steps = run.steps;
    LoginRequest &request = run.request;
    steps.MainDataBase = LoginHost();
    // Aborts before the guard exists, so loginParams is left as it came.
    if (FDoNotAcceptConnection)
        throw EAbort();
    // A login that does not complete leaves no credentials behind.
    th::ScopeGuard clearParams([&loginParams] { loginParams.Clear(); });
    loginParams.Assign(Params());
    request.showName = FNewLoginOptions.testFlag(loName);
    request.showPassword = FNewLoginOptions.testFlag(loPassword);
    request.showRole = FNewLoginOptions.testFlag(loRole);
    request.showPeriod = FNewLoginOptions.testFlag(loPeriod);
    request.reloadUserName = FReloadUserName;
    if (fAutoLogin) {
        request.user = Params().Values(QStringLiteral("AUTO USER NAME"));
        request.password = Params().Values(QStringLiteral("AUTO PASSWORD"));
        request.role = Params().Values(QStringLiteral("AUTO ROLE"));
        request.roleChoice = QStringLiteral("ADM");
        // Automatic login needs both values. With a user name but an empty password, the form
        // still receives the name but request.automatic is false.
        request.automatic = !request.user.isEmpty() && !request.password.isEmpty();
    }
    steps.AutoLogin = request.automatic;
    // Copies the steps' status and progress into the request before calling its change callback,
    // which may be unset.
    steps.OnChanged = [&steps, &request] {
        request.status = steps.Status();
        request.progress = steps.Progress();
        if (request.changed)
            request.changed();
    };
    // One attempt: the form's entries go into the steps, OkPressed judges them, and the guard
    // carries the outcome back. User and password return only on acceptance, so a refused attempt
    // leaves the typed values alone.
    request.check = [&steps, &request] {
        steps.UserText = request.user;
        steps.PasswordText = request.password;
        steps.RoleText = request.role;
        steps.RoleListVisible = request.roleListShown;
        steps.RoleListChoice = request.roleChoice;
        // The steps' outcome reaches the form also when they fail (a status, a role list).
        const th::ScopeGuard answer([&steps, &request] {
            request.role = steps.RoleText;
            request.roleListShown = steps.RoleListVisible;
            if (steps.RoleListVisible) {
                request.roleList = steps.RoleListItems;
                request.roleChoice = steps.RoleListChoice;
            }
            if (steps.Accepted) {
                request.user = steps.UserText;
                request.password = steps.PasswordText;
            }
        });
        steps.OkPressed();
        return steps.Accepted;
    };
    request.shown = OnNewLoginShow;
    const bool accepted = AskLogin(request);
    // The check connection closes with the login form, before the main connection opens.
    run.check.Disconnect();
    if (!accepted)
        throw EAbort();
    // Identity is taken from the steps, not the form. It must be set before the open completes,
    // because databaseNotify loads rights for GetCurrentRole.
    fCurrentUserid = steps.UserName;
    fCurrentPassword = steps.Password;
    SetCurrentRole(steps.Role);
    steps.SetStatusLabel(login_messages::SUserValidated);
    repaintControl();
    // Last on purpose: an exception in any line above still clears the login parameters.
    clearParams.dismiss();
}

void TzbvDatabase::databaseNotify(TDatabaseEvent event, void *param)
{
    // The handler is session-wide, so events from other connections, such as the check database,
    // arrive here too and are dropped.
    if (ComponentState().testFlag(csDesigning) || event != dbOpen || param != this)
        return;
    // The rights could not be loaded: the open fails and leaves the connection closed.
    th::ScopeGuard closeOnFailure([this] { Close(); });
    if (m_login) {
        m_login->steps.SetStatusLabel(login_messages::SConfiguring + ApplicationTitle());
        m_login->steps.SetProgress(70);
    }
    if (fUseNewLogin) {
        QString master;
        LoadRoles(GetCurrentRole(), master);
    }
    if (m_login)
        m_login->steps.SetProgress(90);
    LoginOK = fupdateDatabase != nullptr;
    // Registration catches standard exceptions itself and records the message, so such a failure
    // does not close the connection.
    Register_ZBV_User_SESSION();
    // From here on, an exception, for instance from OnLoginComplete, leaves the connection open.
    closeOnFailure.dismiss();
    repaintControl();
    if (LoginOK) {
        if (OnLoginComplete)
            OnLoginComplete(this);
        // After a successful open this method is not called again until Loaded installs the
        // handler anew.
        removeNotifyHandler();
    }
}

void TzbvDatabase::AFterQuickConnectionCheck()
{
    const TLoginSettings settings = TLoginSettings::Load();
    TSQLConnection check;
    check.SetLoginPrompt(false);
    check.SetConnectionName(ConnectionName());
    check.SetDriverName(QStringLiteral("Firebird"));
    // The copy comes first, so the two technical credentials below replace the user's entries
    // instead of being overwritten.
    check.Params().Assign(Params());
    check.Params().SetValues(QStringLiteral("USER_NAME"), settings.CheckUser);
    check.Params().SetValues(QStringLiteral("PASSWORD"), settings.TechnicalPassword);
    try {
        check.Open();
    } catch (const Exception &e) {
        // Only this message is translated into the configuration error; other failures pass on
        // unchanged.
        if (e.Message().contains(SUserNotDefined))
            throw EDatabaseError(SAlienUser);
        throw;
    }
    TLiteQuery q;
    q.SetSQLConnection(&check);
    q.SQL().SetText(zbvdatabase_sql::SCheckStatement);
    q.Open();
    q.Close();
    check.Close();
}

// ---------------------------------------------------------------- session

void TzbvDatabase::Register_ZBV_User_SESSION()
{
    RegisterUserSession(FBVersion());
}

bool TzbvDatabase::RegisterUserSession(int engineVersion)
{
    m_registrationError.clear();
    // An engine version of 199 answers false with an empty error text, while 200 goes on. An empty
    // text with false therefore means skipped, not failed.
    if (engineVersion <= 199)
        return false;
    try {
        const std::vector<SPParamDesc> params =
            GetProcedureParams(zbvdatabase_sql::SRegisterProcedure.toUpper());
        // Checks the procedure's signature before calling it. With no parameters the name is
        // empty, the comparison fails, and the throw ends in the catch below as the recorded
        // error.
        const QString first = params.empty() ? QString() : params.front().szName.trimmed();
        if (first.compare(zbvdatabase_sql::SRegisterParam, Qt::CaseInsensitive) != 0)
            throw Exception(SWrongParamName + first);
        TzbvStoredProc &proc = *fStoredProc;
        proc.SetDatabaseName(DatabaseName());
        proc.SetSQLConnection(this);
        proc.SetStoredProcName(zbvdatabase_sql::SRegisterProcedure);
        proc.ParamByName(zbvdatabase_sql::SRegisterParam).SetAsString(GetCurrentUserID());
        TransactionScope transaction(*this);
        proc.ExecProc();
        // Reached only when ExecProc returns; an exception skips the commit.
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        const auto *ex = dynamic_cast<const Exception *>(&e);
        m_registrationError = ex ? ex->Message() : QString::fromLocal8Bit(e.what());
    }
    return false;
}

TzbvLoginSteps *TzbvDatabase::LoginSteps() const
{
    // The pointer is valid only while loginEvent runs, so callers must not keep it.
    return m_login ? &m_login->steps : nullptr;
}
