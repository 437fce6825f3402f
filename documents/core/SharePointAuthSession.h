#pragma once

// The shared SharePoint settings, the token store that lives for the program run, and the
// widget-free steps of the sign-in: the PKCE values, the authorize address, reading the
// redirect and exchanging its code for a token. Tokens stay in memory and are never logged.

#include <QDateTime>
#include <QString>
#include <functional>

/// Class-level settings, written by the host before use.
struct TSharePointConfig
{
    static QString SiteURL;
    static QString TenantID;
    static QString ClientID;
    static QString RedirectURI;
    static QString Scope;
    static QString LibraryName;
    static QString FilterFieldName;
    /// The default download folder; may be absent.
    static std::function<QString()> DefaultDownloadFolderProvider;
    /// The identity platform's and Graph's base addresses (deployment settings; the public
    /// hosts unless the environment names others).
    static QString AuthorityURL;
    static QString GraphURL;
    /// A PEM file of extra trusted certificates for both (a site's own authority); empty for
    /// the system's list only.
    static QString CAFile;

    /// The identity platform's base address: the setting, else TH_SHAREPOINT_AUTHORITY_URL,
    /// else the public host.
    static QString Authority();
    /// Graph's base address, likewise with TH_SHAREPOINT_GRAPH_URL.
    static QString Graph();
    /// `Scope`, or "Sites.Read.All offline_access" when empty.
    static QString EffectiveScope();
};

/// The class-level token store. The clock is the environment service's.
class TSharePointAuthSession
{
public:
    static bool IsTokenValid();
    static void SetTokens(const QString &AAccessToken, const QString &ARefreshToken,
                          const QString &AAccountDisplayName, const QDateTime &AExpiresAtUTC);
    /// Always false: no request is made.
    static bool SilentRefresh();
    static QString AccessToken() { return FAccessToken; }
    static QString RefreshToken() { return FRefreshToken; }
    static QString AccountDisplayName() { return FAccountDisplayName; }
    static QDateTime ExpiresAt() { return FExpiresAtUTC; }
    /// Forgets every token (tests, sign-out).
    static void Clear();

    /// Shows the interactive sign-in modally; true when it ends with OK. Installed by the
    /// windows library; without it the sign-in cannot run and answers false.
    static std::function<bool(QObject *AOwner)> InteractiveLogin;
    static bool ForceInteractiveLogin(QObject *AOwner);
    /// A valid token, else (a refresh that always fails) the interactive sign-in.
    static bool EnsureAuthenticated(QObject *AOwner);

private:
    static QString FAccessToken;
    static QString FRefreshToken;
    static QDateTime FExpiresAtUTC;
    static QString FAccountDisplayName;
};

namespace sharepoint {

inline const QString SDefaultScope = QStringLiteral("Sites.Read.All offline_access");
inline const QString SWaitingForLogin =
    QStringLiteral("Waiting for you to log in to SharePoint...");
inline const QString SStateMismatch =
    QStringLiteral("Login could not be verified (state mismatch). Please try again.");
inline const QString SFinishing = QStringLiteral("Finishing sign-in...");
inline const QString SNoCode =
    QStringLiteral("SharePoint login did not return an authorization code.");
inline const QString SCouldNotReachLogin =
    QStringLiteral("Could not reach the SharePoint sign-in service: ");
inline const QString SLoginFailed = QStringLiteral("SharePoint sign-in failed (HTTP %1): %2");
inline const QString SLoginUnparsed =
    QStringLiteral("SharePoint sign-in returned a response that could not be parsed.");
inline const QString SLoginNoToken =
    QStringLiteral("SharePoint sign-in response did not include an access token.");
inline const QString SLoading = QStringLiteral("Loading: ");
/// Cancel stopped the token request: no token was stored.
inline const QString SSignInCancelled =
    QStringLiteral("Sign-in cancelled before SharePoint answered. Close this window and log in "
                   "again.");

/// `Length` characters drawn uniformly from the 66 unreserved characters of RFC 3986, from the
/// system's random generator.
QString RandomUnreserved(int Length);
/// The S256 challenge: SHA-256 of the verifier's ASCII bytes in Base64url without padding.
QString CodeChallenge(const QString &Verifier);
/// The authorize address for the current settings.
QString AuthorizeAddress(const QString &State, const QString &Challenge);
/// The URL-decoded value of the first query pair named `Name` (any case); empty when none.
QString QueryParameter(const QString &Address, const QString &Name);

/// What the dialog does with a navigation.
struct TRedirectOutcome
{
    /// The navigation is the redirect: cancel it.
    bool Caught = false;
    /// A code that passed the state check, to be exchanged.
    QString Code;
    /// The text for the status label.
    QString Status;
};
/// Reads a navigation: an address outside the redirect (or any address without a redirect)
/// goes on with "Loading: " + address; the redirect is checked against the state sent.
TRedirectOutcome ReadNavigation(const QString &Address, const QString &RedirectURI,
                                const QString &State);
/// The token request's form body, fields in order.
QByteArray TokenRequestBody(const QString &Code, const QString &Verifier);
/// The token endpoint's answer to a code.
struct TTokenAnswer
{
    /// Why no answer came (SCouldNotReachLogin + reason); empty when one came.
    QString Error;
    int Status = 0;
    QByteArray Body;
};
/// Asks the token endpoint for the code's tokens and stores nothing: the request alone, which
/// may run on a worker thread.
TTokenAnswer RequestToken(const QString &Code, const QString &Verifier);
/// Stores the tokens of a 200 answer and answers empty, else the error text.
QString StoreTokenAnswer(const TTokenAnswer &Answer);
/// Exchanges the code; on success stores the tokens and answers empty, else the error text.
QString ExchangeCode(const QString &Code, const QString &Verifier);
/// Reads a token response (status 200) and stores it; empty or the error text.
QString StoreTokenResponse(const QByteArray &Body);

} // namespace sharepoint
