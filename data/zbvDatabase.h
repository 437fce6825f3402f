#pragma once

// The program's main connection: asks for a login (through the prompt service) when it opens,
// connects under the credentials the login settles, remembers the user and role, loads the role's
// rights and registers the session with the database.

#include "data/core/NTPasswordUtils.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSteps.h"
#include "data/core/zbvSecurityBits.h"
#include "data/core/zbvUserNameSQL.h"
#include "platform/core/TDateTime.h"

#include <QPointer>
#include <functional>

class TzbvRoleRights;
class TzbvStoredProc;
class TMainMenu;

class TzbvDatabase;
/// The login form about to show (tests drive it from here).
using TOnLoginShowEvent = std::function<void(QObject *Form)>;
using TOnLoginCompleteEvent = std::function<void(TzbvDatabase *Database)>;
using TCustomResetMenuEvent = std::function<void(TMainMenu *Menu)>;
using TCustomSetDataControlsEvent = std::function<void(QObject *Form, bool ClearAll)>;

namespace zbvdatabase_messages {
inline const QString SNeedsOwner = QStringLiteral("TzbvDatabase must have an owner component.");
inline const QString SAlienUser = QStringLiteral(
    "Configuration Error. You have connected to the database but the firebird database has an "
    "error. Please contact Brantholt with this specific error: Alien user issue");
inline const QString SWrongParamName = QStringLiteral("wrong param name: ");
inline const QString SUserNotDefined =
    QStringLiteral("Your user name and password are not defined");
} // namespace zbvdatabase_messages

namespace zbvdatabase_sql {
inline const QString SRegisterProcedure = QStringLiteral("Register_Current_User");
inline const QString SRegisterParam = QStringLiteral("LOCAL_USER_NAME");
inline const QString SCheckStatement = QStringLiteral("select current_timestamp from RDB$Database");
} // namespace zbvdatabase_sql

/// The main connection of the central data module: alias and database name.
inline const QString MainConnectionAlias = QStringLiteral("YvqKrq");
inline const QString MainConnectionDatabaseName = QStringLiteral("Tallyhall32Q");

/// The main connection. Requires an owner. The owner sets the published properties and then
/// calls Loaded(), which prepares the secure login; every open then asks for a login.
/// Owns its role rights (TzbvRoleRights) and delegates the rights calls to them. While one
/// exists, the SQL datasets write through GetUpdateDataBase and accept only main connections.
class TzbvDatabase : public TDatabase, private IzbvLoginHost
{
    Q_OBJECT
    Q_PROPERTY(QString CurrentRole READ GetCurrentRole WRITE SetCurrentRole)
    Q_PROPERTY(QString CurrentMasterRole READ CurrentMasterRole)
    Q_PROPERTY(QString CurrentUserID READ GetCurrentUserID)
    Q_PROPERTY(bool UseNewLogin READ UseNewLogin WRITE SetUseNewLogin)
    Q_PROPERTY(bool ProgrammerDBAOverride READ ProgrammerDBAOverride WRITE SetProgrammerDBAOverride)
    Q_PROPERTY(bool AutoLogin READ AutoLogin WRITE SetAutoLogin)
    Q_PROPERTY(int ApplicationType READ ApplicationTypeValue WRITE SetApplicationTypeValue)
    Q_PROPERTY(int LoginSystem READ LoginSystemValue WRITE SetLoginSystemValue)
    Q_PROPERTY(int SecurityType READ SecurityTypeValue WRITE SetSecurityTypeValue)
    Q_PROPERTY(bool ReloadUserName READ ReloadUserName WRITE SetReloadUserName)
    Q_PROPERTY(int NewLoginOptions READ NewLoginOptionsValue WRITE SetNewLoginOptionsValue)
    Q_PROPERTY(QString ApplicationTypeString READ GetApplicationTypeString)

public:
    /// Raises Exception "TzbvDatabase must have an owner component." without an owner.
    explicit TzbvDatabase(QObject *AOwner);
    ~TzbvDatabase() override;

    /// After the owner has set the properties: prepares the secure login (or, with
    /// ProgrammerDBAOverride, takes the stored user with role "ADM").
    void Loaded() override;

    QString GetCurrentUserID() const;
    QString CurrentUserID() const { return GetCurrentUserID(); }
    void SetCurrentUserID(const QString &v) { fCurrentUserid = v; }
    /// Never logged or shown.
    QString CurrentPassword() const { return fCurrentPassword; }
    QString GetCurrentRole() const;
    void SetCurrentRole(const QString &role);
    QString CurrentMasterRole() const { return fCurrentMasterRole; }
    void SetCurrentMasterRole(const QString &role) { fCurrentMasterRole = role; }

    QString GetApplicationTypeString() const { return ApplicationTypeToString(FApplicationType); }
    QString ApplicationTypeString() const { return GetApplicationTypeString(); }
    /// Turns the type to atUnknown when the named database has no per-application role data.
    void VerifyApplicationType(const QString &databaseName);
    TDatabase *GetUpdateDataBase() const { return fupdateDatabase; }
    TDatabase *UpdateDataBase() const { return fupdateDatabase; }
    bool TryToOpen() { return false; }

    // Role rights.
    TzbvRoleRights *RoleRights() const { return m_rights; }
    void LoadRoles(const QString &role, QString &masterRole);
    int GetRoleProps(const QString &objectName, const QString &subObjectName) const;
    bool IsAdminRole();
    void SetDataControls(QObject *form, bool clearAll, bool setDatasetsReadOnly);
    void ResetMenu(TMainMenu *menu);
    TSecurityType SecurityType() const;
    void SetSecurityType(TSecurityType type);
    void SetOnCustomResetMenu(TCustomResetMenuEvent handler);
    TCustomResetMenuEvent OnCustomResetMenu() const;
    void SetOnCustomSetDataControls(TCustomSetDataControlsEvent handler);
    TCustomSetDataControlsEvent OnCustomSetDataControls() const;
    bool InDebug() const { return FInDebug; }
    void SetInDebug(bool v) { FInDebug = v; }

    // Published settings.
    bool UseNewLogin() const { return fUseNewLogin; }
    void SetUseNewLogin(bool v) { fUseNewLogin = v; }
    bool ProgrammerDBAOverride() const { return fPDBAOverride; }
    void SetProgrammerDBAOverride(bool v) { fPDBAOverride = v; }
    bool AutoLogin() const { return fAutoLogin; }
    void SetAutoLogin(bool v) { fAutoLogin = v; }
    TApplicationType ApplicationType() const { return FApplicationType; }
    void SetApplicationType(TApplicationType v) { FApplicationType = v; }
    int ApplicationTypeValue() const { return FApplicationType; }
    void SetApplicationTypeValue(int v) { FApplicationType = TApplicationType(v); }
    TLoginSystem LoginSystem() const { return FLoginSystem; }
    void SetLoginSystem(TLoginSystem v) { FLoginSystem = v; }
    int LoginSystemValue() const { return FLoginSystem; }
    void SetLoginSystemValue(int v) { FLoginSystem = TLoginSystem(v); }
    int SecurityTypeValue() const { return SecurityType(); }
    void SetSecurityTypeValue(int v) { SetSecurityType(TSecurityType(v)); }
    bool ReloadUserName() const { return FReloadUserName; }
    void SetReloadUserName(bool v) { FReloadUserName = v; }
    TLoginOptions NewLoginOptions() const { return FNewLoginOptions; }
    void SetNewLoginOptions(TLoginOptions v) { FNewLoginOptions = v; }
    int NewLoginOptionsValue() const { return int(FNewLoginOptions); }
    void SetNewLoginOptionsValue(int v) { FNewLoginOptions = TLoginOptions(v); }

    TDateTime WorkingPeriod() const { return FWorkingPeriod; }
    void SetWorkingPeriod(TDateTime v) { FWorkingPeriod = v; }
    bool DoNotAcceptConnection() const { return FDoNotAcceptConnection; }
    void SetDoNotAcceptConnection(bool v) { FDoNotAcceptConnection = v; }
    QWidget *Repaintcontrol() const { return fRepaintControl; }
    void SetRepaintcontrol(QWidget *control) { fRepaintControl = control; }
    /// The login's steps while a login runs, else nullptr.
    TzbvLoginSteps *LoginSteps() const;
    /// What the login reads of this connection.
    IzbvLoginHost *LoginHost() { return this; }

    /// Registers the session when the engine is newer than 2.0 (the version read at connect).
    void Register_ZBV_User_SESSION();
    /// The registration for an engine version; answers whether the procedure ran. Errors are
    /// swallowed (LastRegistrationError tells what went wrong).
    bool RegisterUserSession(int engineVersion);
    QString LastRegistrationError() const { return m_registrationError; }

    TSQLConnectionLoginEvent OldOnLogin;
    TNotifyEvent OnLoginComplete;
    TCustomLoginEvent OnCustomLogin;
    TOnLoginShowEvent OnNewLoginShow;
    TOnLoginCompleteEvent OnNewLoginComplete;
    QString TableID;
    bool LoginOK = false;

protected:
    void AFterQuickConnectionCheck() override;

private:
    void prepareSecureLogin();
    void loginEvent(TSQLConnection *connection, TStringList &loginParams);
    struct LoginRun;
    void newLogin(LoginRun &run, TStringList &loginParams);
    void databaseNotify(TDatabaseEvent event, void *param);
    void repaintControl();
    void removeNotifyHandler();

    // IzbvLoginHost
    const TStringList &LoginHostParams() const override;
    bool LoginHostQuickConnectCheck() const override;
    TApplicationType LoginHostApplicationType() const override { return FApplicationType; }
    void LoginHostSetApplicationType(TApplicationType type) override { FApplicationType = type; }

    bool fUseNewLogin = false;
    TLiteQuery *FQuery;
    TzbvStoredProc *fStoredProc;
    TDatabase *fupdateDatabase;
    LoginRun *m_login = nullptr;
    QString fCurrentUserid;
    QString fCurrentPassword;
    QString fCurrentRole;
    QString fCurrentMasterRole;
    QPointer<QWidget> fRepaintControl;
    TzbvRoleRights *m_rights;
    bool fPDBAOverride = false;
    bool fAutoLogin = false;
    TApplicationType FApplicationType = atUnknown;
    bool FInDebug = false;
    TLoginSystem FLoginSystem = lsFirebird;
    bool FReloadUserName = true;
    TLoginOptions FNewLoginOptions = TLoginOptions(loName | loPassword | loRole);
    TDateTime FWorkingPeriod;
    bool FDoNotAcceptConnection = false;
    QString m_registrationError;
    bool m_ownLoginHandler = false;
};

/// The main connection once the main window has shown (empty before).
extern QPointer<TzbvDatabase> AppDB;

/// The central data module's settings of its main connection: alias YvqKrq, database name
/// Tallyhall32Q, the new login, dues, the quick server check and "Trim Char". The data module
/// calls it, then Loaded(); tests use it to build the same connection.
void SetupMainConnection(TzbvDatabase *database);
