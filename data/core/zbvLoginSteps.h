#pragma once

// The decisions of the login dialog without its widgets: which checks run on each OK, what the
// status line and progress bar show, which role the user gets, and with which credentials the
// main connection finally logs in.

#include "data/core/NTPasswordUtils.h"
#include "data/core/zbvLoginSettings.h"
#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TDatabase;

enum TApplicationType { atUnknown, atDues, atReferral, atApprentice };

/// "DUES", "REFERRAL", "APPRENTICE", or empty for atUnknown.
QString ApplicationTypeToString(TApplicationType type);

/// The three check logins of the dialog.
enum TLoginType { dlOption, dlUser, dlRole };

/// Texts of the login, byte for byte.
namespace login_messages {
inline const QString SInitializing = QStringLiteral("Initializing");
inline const QString SIncorrectPassword = QStringLiteral("ERROR - Incorrect password or user.");
inline const QString SServerNotFound = QStringLiteral("ERROR - Database Server not Found.");
inline const QString SValidating = QStringLiteral("Validating User and Password");
inline const QString SUserValidated = QStringLiteral("User validated: Connecting to Server");
inline const QString SConfiguring = QStringLiteral("Configuring ");
inline const QString SRoleNotFound = QStringLiteral("ERROR - Role Not Found.");
inline const QString SSelectRole = QStringLiteral("Please Select Role");
inline const QString SValidatingWindows =
    QStringLiteral("Validating User and Password with Windows");
inline const QString SCapsLock = QStringLiteral("Warning: CAPS Lock is on.");
inline const QString SSecurityProblem = QStringLiteral("Security configuration problem");
inline const QString SSecurityMisconfigured =
    QStringLiteral("Tallyhall security is misconfigured, please call Brantholt.");
inline const QString SCustomLoginMissing = QStringLiteral(
    "Programmer error: Custom login requires assigning an OnCustomLogin event procedure.");
inline const QString SProgrammerError = QStringLiteral("Programmer error.");
} // namespace login_messages

/// The option codes the login reads.
namespace login_options {
inline const QString UseNTAuthentication = QStringLiteral("USE_NT_AUTHENTICATION");
inline const QString BypassNTAuthentication = QStringLiteral("BYPASS_NT_AUTHENTICATION");
inline const QString UseAZAuthentication = QStringLiteral("USE_AZ_AUTHENTICATION");
} // namespace login_options

/// The user that is always checked against the database, never the directory.
inline const QString DirectoryExemptUser = QStringLiteral("VRASKOL");

/// The status texts in their order, "Configuring " with the application's title.
QStringList LoginStatusMessages(const QString &applicationTitle);

/// The technical account ordinary users reach the server through (index 1); empty otherwise.
QString RainDown(int index);

/// The user name saved on this workstation by the last successful login, and saving it.
QString LoadSavedUserName();
void SaveUserName(const QString &userName);
/// The image mode saved by the main window; nullopt when missing or not a number.
std::optional<int> LoadSavedImageMode();

/// What the login needs of the main connection.
class IzbvLoginHost
{
public:
    virtual ~IzbvLoginHost();
    virtual const TStringList &LoginHostParams() const = 0;
    virtual bool LoginHostQuickConnectCheck() const = 0;
    virtual TApplicationType LoginHostApplicationType() const = 0;
    virtual void LoginHostSetApplicationType(TApplicationType type) = 0;
};

/// The dialog's check connection as the login steps use it. Every query opens the connection
/// when it is closed; errors are raised as the connection raises them.
class ILoginCheckConnection
{
public:
    virtual ~ILoginCheckConnection();
    virtual TStringList &Params() = 0;
    virtual void SetDatabaseName(const QString &name) = 0;
    virtual void SetQuickConnectCheck(bool check) = 0;
    virtual void Connect() = 0;
    /// Closes the connection; never raises.
    virtual void Disconnect() = 0;
    /// The value column of the first row whose code column, in upper case, is `code`; nullopt
    /// when there is none.
    virtual std::optional<QString> OptionValue(const QString &table, const QString &codeColumn,
                                               const QString &valueColumn, const QString &code) = 0;
    /// The roles granted to `user` (upper case), restricted to the roles of `applicationType`
    /// when it is not empty and to `role` when it is not empty.
    virtual QStringList RoleMemberships(const QString &user, const QString &applicationType,
                                        const QString &role) = 0;
    /// Whether the database has ZBV_APP_ROLE and the SUPEROBJECT_NAME column of ZBV_ROLE_DATA.
    virtual bool HasApplicationRoleData() = 0;
    /// Whether the database has a role of that name (upper case).
    virtual bool RoleExists(const QString &role)
    {
        Q_UNUSED(role);
        return true;
    }
    /// Whether the database is served by this process's own engine, which lets any password
    /// in, with nothing else that could turn away a user it lets in (an active connect trigger,
    /// a database shut down to all but its administrators).
    virtual bool EngineTakesAnyPassword() { return false; }
};

/// The check connection over a facade connection (the dialog's CheckDatabase).
class TzbvCheckConnection : public ILoginCheckConnection
{
public:
    explicit TzbvCheckConnection(TDatabase *database) : m_database(database) {}
    TStringList &Params() override;
    void SetDatabaseName(const QString &name) override;
    void SetQuickConnectCheck(bool check) override;
    void Connect() override;
    void Disconnect() override;
    std::optional<QString> OptionValue(const QString &table, const QString &codeColumn,
                                       const QString &valueColumn, const QString &code) override;
    QStringList RoleMemberships(const QString &user, const QString &applicationType,
                                const QString &role) override;
    bool HasApplicationRoleData() override;
    bool RoleExists(const QString &role) override;
    bool EngineTakesAnyPassword() override;

private:
    void ensureConnected();
    TDatabase *m_database;
};

/// Counts the rows the application-type check reads on `database` (0 or more each).
bool DatabaseHasApplicationRoleData(TDatabase *database);

/// The login dialog's state and its OK step. The dialog copies its edits into UserText,
/// PasswordText, RoleText (and the role list's choice) before OkPressed and shows the fields
/// afterwards; Status and Progress are shown as they change (OnChanged).
class TzbvLoginSteps
{
public:
    TzbvLoginSteps(ILoginCheckConnection &check, const QString &applicationTitle = QString());

    // Set before the dialog shows.
    TLoginSettings Settings;
    TLoginSystem LoginSystem = lsFirebird;
    TCustomLoginEvent OnCustomLogin;
    bool ReloadUserName = true;
    TLoginOptions NewLoginOptions = TLoginOptions(loName | loPassword);
    bool AutoLogin = false;
    IzbvLoginHost *MainDataBase = nullptr;
    /// Shows a message to the user (the programmer-error message); ShowMessage when empty.
    std::function<void(const QString &)> OnShowMessage;

    // The edits.
    QString UserText;
    QString PasswordText;
    QString RoleText;
    bool RoleListVisible = false;
    QStringList RoleListItems;
    QString RoleListChoice;

    // The outcome and the state between presses.
    bool UseNT = false;
    QString UserName;
    QString Password;
    QString Role;
    bool Accepted = false;
    QStringList fRoleList;
    QStringList StatusMessages;

    QString Status() const { return m_status; }
    int Progress() const { return m_progress; }
    std::function<void()> OnChanged;
    void SetStatusLabel(const QString &text);
    void SetProgress(int position);

    /// The OK button. Raises when a check raises (the dialog stays open).
    void OkPressed();
    bool DummyLogin(TLoginType kind);
    /// Whether an entry for the option exists; sets UseNT from its value (true only for "True"
    /// and when not logging in automatically).
    bool TestForOptions(const QString &optionCode);
    /// Whether the option's entry exists and holds "True".
    bool OptionEnabled(const QString &optionCode);
    bool TestForRoles();
    /// Writes the main connection's credentials (USER_NAME, PASSWORD) into `params`.
    void AddParams(TStringList &params);
    /// The database administrator's password tried for the typed password (site setting).
    bool DatabaseAdministratorFallback();

private:
    void prepareUserCheck();
    void accept();
    bool isSysdba() const;
    void prefetchRoleAnswers(bool useNTBefore);
    bool roleAnswersPrefetched() const;
    bool userCheckProvesNothing() const;

    /// The role check's answers, read on the options check's connection: both checks sign in
    /// with the technical account, so one attachment serves both. Used only once the user's
    /// own check has passed, and only for the same typed user and role.
    struct RoleAnswers
    {
        bool valid = false;
        QString user;
        QString role;
        bool useNT = false;
        bool hasRoleData = true;
        QStringList roles;
    };
    RoleAnswers m_roleAnswers;
    /// Learnt on the options check's connection: the engine there takes any password.
    bool m_anyPasswordTaken = false;

    ILoginCheckConnection &m_check;
    QString m_status;
    int m_progress = 0;
    std::optional<QString> m_lastOptionValue;
};
