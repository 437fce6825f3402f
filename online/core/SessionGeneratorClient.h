#pragma once

// The session generator client: one HTTPS POST to the maker's session service gives a portal
// session id for a member (or a staff user), which the member web view sets as a cookie before
// it loads the portal's page. Also the address, cookie-domain and navigation rules of that
// view. The API key travels only in its header: never logged, never part of a message.

#include <QString>
#include <QStringList>

class QUrl;

namespace session_generator_messages {
inline const QString SApiKeyRequired =
    QStringLiteral("Error in zbvWebSiteLauncher.GetSession(): The an apiKey is required");
inline const QString SSocketError =
    QStringLiteral("Error in zbvWebSiteLauncher() Sock.LastError: %1\nSock.LastErrorDesc: %2");
inline const QString SResultCode =
    QStringLiteral("Error in zbvWebSiteLauncher() ResultCode: %1, Payload: %2");
inline const QString SUnsupportedType = QStringLiteral(
    "Error in zbvWebSiteLauncher.GetSessionUrl(): Unsupported sessionType (%1) specified");
inline const QString SBaseUrlRequired =
    QStringLiteral("Error in zbvWebSiteLauncher.GetSessionUrl(): The a baseUrl is required");
inline const QString SHttpsRequired = QStringLiteral(
    "Error in zbvWebSiteLauncher.GetSessionUrl(): The baseUrl must be an https address");
inline const QString SContentPrefix = QStringLiteral("Error in zbvWebSiteLauncher.GetContent(): ");
inline const QString SRequestedUserRequired =
    QStringLiteral("Error in zbvWebSiteLauncher.GetContent(): The a requestedUser is required");
inline const QString SContentType = QStringLiteral(
    "Error in zbvWebSiteLauncher.GetContent(): The a specified sessionType (%1) is not supported");
inline const QString SNotInteger = QStringLiteral("'%1' is not a valid integer value");
inline const QString SExtractPrefix =
    QStringLiteral("Error in zbvWebSiteLauncher.ExtractSessionId()");
inline const QString SUnableToExtract = QStringLiteral(
    "Error in zbvWebSiteLauncher.ExtractSessionId(): Unable to extract a Session Id");
inline const QString SNoSessionId =
    QStringLiteral("Error in zbvWebSiteLauncher.ExtractSessionId(): No session Id returned");
} // namespace session_generator_messages

namespace online {

/// Session types of the generator (1 member, 6 staff; the others have no request body).
inline constexpr int stMember = 1;
inline constexpr int stStaff = 6;

/// Transport settings (tests shorten the wait and trust their own authority).
struct TSessionGeneratorSettings
{
    int TimeoutMs = 30000;
    /// A PEM file of further trusted certificates; TLS peers are always verified.
    QString CAFile;
};
TSessionGeneratorSettings &SessionGeneratorSettings();

/// base + "/api/v1/Main/<role word>Session", one trailing "/" of the base removed.
QString GetSessionUrl(const QString &BaseUrl, int SessionType);
/// The JSON body: the member body for type 1, the staff body for type 6.
QString GetContent(int SessionType, const QString &RequestedUser, bool ContentOnly);
/// The reply's "sessionId"; a "result" false raises its message.
QString ExtractSessionId(const QString &Reply);
/// One POST to the generator; the session id.
QString GetSession(const QString &BaseUrl, int SessionType, const QString &HostApp,
                   bool ContentOnly, const QString &ApiKey, const QString &RequestedUser,
                   const QString &UserName);
QString GetMemberSession(const QString &BaseUrl, const QString &HostApp, const QString &UserName,
                         bool ContentOnly, const QString &ApiKey, int MemberTableId);
/// "." + the portal's host name.
QString GetCookieDomain(const QString &Url);
/// Base address and path joined by exactly one "/".
QString PageUrl(const QString &BaseUrl, const QString &Path);
/// Whether the view may go to `Requested`: https, the portal's host and port, and a path equal
/// to one of the allowed pages' paths (compared literally; query and fragment aside).
bool NavigationAllowed(const QString &BaseUrl, const QStringList &AllowedPaths,
                       const QUrl &Requested);

} // namespace online
