#pragma once

// Staff login to the portal as one of its users, without the user's password: the program
// writes a new session id into the user's WEB_USER row and records the login (WEB_SESSION_HISTORY)
// and a request naming the staff user (WEB_REQUEST), all in one unit of work, then asks the
// portal until it has taken the session up. The clock and the HTTP GET are injectable, so the
// polling can be tested without waiting.

#include "online/core/WebUserAccounts.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class IOptionsAdapter;
class TDatabase;

/// Configuration and look-up errors of the login helper.
class EWebLoginException : public Exception
{
public:
    using Exception::Exception;
};

namespace weblogin_messages {
inline const QString SNoDatabase =
    QStringLiteral("Error in TWebLoginHelper.GetDatabase(): A database has not been assigned");
inline const QString SNoOptionsAdapter = QStringLiteral(
    "Error in TWebLoginHelper.GetOptionsAdapter(): The OptionsAdapter has not been assigned");
inline const QString SNoUrl =
    QStringLiteral("Error in TWebLoginHelper.GetUrl(): No URL specified for web user type %1");
inline const QString SNoSql =
    QStringLiteral("Error in TWebLoginHelper.SQLTemplate(): No SQL avialable for %1");
inline const QString SNoParameter =
    QStringLiteral("TWebLoginHelper.QualifyUser(): Parameter WEB_USER_NAME not found");
inline const QString SFewColumns = QStringLiteral(
    "Error in TWebLoginHelper.QualifyUser(): The database query returned fewer than 2 columns");
inline const QString SNotPermitted = QStringLiteral("Login not permitted: %1");
inline const QString SNoType =
    QStringLiteral("TWebLoginHelper.UserNameToUserType(): Unable to determine the web user type");
inline const QString SSessionIdFailed = QStringLiteral("Failed to generate session ID.");
inline const QString SSessionIdInvalid = QStringLiteral("Failed to generate a valid session ID.");
inline const QString STimeout = QStringLiteral("Attempt to log on was not successful.");
inline const QString SCancelled = QStringLiteral("Logon cancelled");
inline const QString SUnexpectedCode =
    QStringLiteral("Error in CheckSid(): Unexpected Result Code %1");
inline const QString SMemberNotAllowed =
    QStringLiteral("This user is not allowed to login. Reason given: ");
inline const QString SMemberNoReason = QStringLiteral(
    "This user is not allowed to login, but the system gave no reason why they are not allowed. "
    "This likely means something about their member record information is missing/incorrect.");
inline const QString SNoWebUserForId =
    QStringLiteral("Could not find a web user record for the ID provided");
inline const QString SUpdateFailed = QStringLiteral("Failed to update the web user's record. ");
inline const QString SNoGeneratorValue = QStringLiteral("No value was returned from generator.");
inline const QString SGeneratorFailed = QStringLiteral("Failed to generate a session table ID. ");
inline const QString SSessionInsertFailed =
    QStringLiteral("Failed to insert a web session record. ");
inline const QString SRequestInsertFailed =
    QStringLiteral("Failed to insert a web request record. ");
inline const QString SLoginPrefix = QStringLiteral("Login: ");
inline const QString SContactNoStatus = QStringLiteral(
    "Error: Could not get information on employer contact status from ZBV database. No dataset "
    "returned from getEmployerContactStatus. Please call ZBV with this error.");
inline const QString SContactNotAllowed = QStringLiteral("Member not allowed to log in: ");
inline const QString SContactNotUpdated =
    QStringLiteral("Error: Could not update web user record.");
inline const QString SContactNoHistory =
    QStringLiteral("Error: Could not insert web session history.");
inline const QString SAccountDisabled = QStringLiteral("Your web account has been disabled");
inline const QString SEmployerInactive = QStringLiteral("Your employer record is no longer active");
} // namespace weblogin_messages

/// One answer of the portal: whether the exchange completed, its status and body.
struct TWebHttpAnswer
{
    bool Completed = false;
    int Status = 0;
    QByteArray Body;
};
using TWebHttpGetter = std::function<TWebHttpAnswer(const QString &Url)>;

/// The time the polling goes by: milliseconds on a steady clock, and a pause of about that many
/// milliseconds that lets window messages run.
struct TWebLoginClock
{
    std::function<qint64()> NowMs;
    std::function<void(int Ms)> Pause;
};

/// (remaining seconds, cancel in and out).
using TCheckAuthProgress = std::function<void(int Remaining, bool &Cancel)>;

/// A GET over the program's HTTP client: HTTP/1.1, no keep-alive, "application/json"; TLS
/// peers always verified.
TWebHttpAnswer DefaultWebHttpGet(const QString &Url);
/// The steady clock, and a pause that runs the event loop.
TWebLoginClock DefaultWebLoginClock();

/// 32 hexadecimal capitals of a random UUID.
QString GetNewSessionID();
/// The portal's check address for a session: base (ending in "/") + "api_checkauthenticated".
QString CheckAuthenticatedUrl(const QString &BaseUrl, const QString &SessionId);
/// Raises EWebLoginException when a session id may not be sent to the portal's base address:
/// plain http to a host other than loopback would carry it in clear.
void CheckPortalAddress(const QString &BaseUrl);
/// The address the browser opens for a confirmed session: base + "?SID=<id>&MUON". Raises as
/// CheckPortalAddress does.
QString PortalLoginUrl(const QString &BaseUrl, const QString &SessionId);

class TWebLoginHelper
{
public:
    QString UserAgent;
    QString SourceIP;
    /// The staff user and role written into every request row.
    QString RequestingUser;
    QString RequestingRole;
    TCheckAuthProgress OnCheckAuthProgress;
    TWebHttpGetter HttpGet = DefaultWebHttpGet;
    TWebLoginClock Clock = DefaultWebLoginClock();

    /// Raises EWebLoginException when none is assigned.
    TDatabase *Database() const;
    void SetDatabase(TDatabase *Value) { FDatabase = Value; }
    /// Raises EWebLoginException when none is assigned.
    IOptionsAdapter *OptionsAdapter() const;
    void SetOptionsAdapter(IOptionsAdapter *Value) { FOptionsAdapter = Value; }

    /// Qualifies the user and establishes the session, in one unit of work; the session id.
    QString LoginUser(const QString &UserName, TWebUserType Type, const QVariant &Key);
    /// Type and key from the user's WEB_USER row, then as above.
    QString LoginUser(const QString &UserName);
    /// The password is not used.
    QString LoginUser(const QString &UserName, const QString &Password);
    /// The member's account, qualified by WEB_USER_STATUS; request path "/desktoplogin".
    QString LoginUser(int MemberTableId);
    /// The employer contact's account, qualified by WEB_USER_STATUS.
    QString LoginEmployerContact(int EmployerContactTableId);

    /// One question to the portal. False without text when the request could not be made;
    /// raises for a status other than 200, and as CheckPortalAddress does before asking.
    bool CheckSid(const QString &Url, const QString &SessionId, QString &Error);
    /// Asks until the portal confirms, the time is up or the progress callback cancels. Raises
    /// as CheckPortalAddress does before asking anything.
    bool CheckAuthenticated(const QString &Url, const QString &SessionId, int MaxSeconds,
                            int IntervalSeconds, QString &Error);

    bool ProcedureQualifiesUser(TWebUserType Type) const;
    QString GetUrl(TWebUserType Type) const;
    /// Raises "Login not permitted: ..." unless the status query's first column is 'T'.
    void QualifyUser(const QString &UserName, TWebUserType Type);
    /// The status query of the type; raises the SQLTemplate error for types without one.
    QString SQLTemplate(TWebUserType Type) const;
    /// Writes the session (WEB_USER unless multi-session, history and request rows).
    QString EstablishSession(const QString &UserName);
    void UserNameToUserType(const QString &UserName, TWebUserType &Type, QVariant &Key);

private:
    bool optionOn(const QString &Name) const;
    QString staffText() const;

    TDatabase *FDatabase = nullptr;
    IOptionsAdapter *FOptionsAdapter = nullptr;
};
