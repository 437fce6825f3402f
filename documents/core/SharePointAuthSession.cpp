/*
 * Holds the SharePoint settings and the current tokens in static members, and performs the
 * windowless steps of an OAuth authorization-code sign-in with PKCE. One state and one verifier
 * must be kept through a whole sign-in: AuthorizeAddress sends the state and the verifier's
 * CodeChallenge, ReadNavigation compares the returned state and yields the code, and ExchangeCode
 * posts that code with the verifier itself. A good reply ends in SetTokens, and IsTokenValid then
 * judges the stored token by the environment's clock. The storing functions answer an empty string
 * for success and the error text otherwise.
 */
#include "documents/core/SharePointAuthSession.h"

#include "controls/core/zbvHttpSend.h"
#include "platform/core/EnvironmentService.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

QString TSharePointConfig::SiteURL;
QString TSharePointConfig::TenantID;
QString TSharePointConfig::ClientID;
QString TSharePointConfig::RedirectURI;
QString TSharePointConfig::Scope;
QString TSharePointConfig::LibraryName;
QString TSharePointConfig::FilterFieldName;
std::function<QString()> TSharePointConfig::DefaultDownloadFolderProvider;
QString TSharePointConfig::AuthorityURL;
QString TSharePointConfig::GraphURL;
QString TSharePointConfig::CAFile;

QString TSharePointAuthSession::FAccessToken;
QString TSharePointAuthSession::FRefreshToken;
QDateTime TSharePointAuthSession::FExpiresAtUTC;
QString TSharePointAuthSession::FAccountDisplayName;
std::function<bool(QObject *)> TSharePointAuthSession::InteractiveLogin;

namespace {

QString configured(const QString &setting, const char *variable, const char *publicHost)
{
    QString value = setting.trimmed();
    if (value.isEmpty())
        value = Environment().variable(QString::fromLatin1(variable)).trimmed();
    if (value.isEmpty())
        value = QString::fromLatin1(publicHost);
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

// Encodes reserved characters too, so an "&" or "=" inside a value cannot end it early in a query
// or form body; "&" becomes "%26".
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString TSharePointConfig::Authority()
{
    return configured(AuthorityURL, "TH_SHAREPOINT_AUTHORITY_URL",
                      "https://login.microsoftonline.com");
}

QString TSharePointConfig::Graph()
{
    return configured(GraphURL, "TH_SHAREPOINT_GRAPH_URL", "https://graph.microsoft.com");
}

QString TSharePointConfig::EffectiveScope()
{
    return Scope.isEmpty() ? sharepoint::SDefaultScope : Scope;
}

bool TSharePointAuthSession::IsTokenValid()
{
    // The 60 seconds keep a token from running out while a request is under way. One that expires
    // at 12:00:00 counts as invalid from 11:59:00 on.
    return !FAccessToken.isEmpty() && FExpiresAtUTC.isValid() &&
           Environment().now().addSecs(60) < FExpiresAtUTC;
}

// Replaces all four values together, so the expiry belongs to the token beside it. An empty
// argument erases the earlier value; a new answer without a refresh token therefore drops the old
// one.
void TSharePointAuthSession::SetTokens(const QString &AAccessToken, const QString &ARefreshToken,
                                       const QString &AAccountDisplayName,
                                       const QDateTime &AExpiresAtUTC)
{
    FAccessToken = AAccessToken;
    FRefreshToken = ARefreshToken;
    FAccountDisplayName = AAccountDisplayName;
    FExpiresAtUTC = AExpiresAtUTC;
}

bool TSharePointAuthSession::SilentRefresh()
{
    return false;
}

void TSharePointAuthSession::Clear()
{
    SetTokens(QString(), QString(), QString(), QDateTime());
}

bool TSharePointAuthSession::ForceInteractiveLogin(QObject *AOwner)
{
    // The handler is tested first because calling an empty std::function throws.
    return InteractiveLogin && InteractiveLogin(AOwner);
}

bool TSharePointAuthSession::EnsureAuthenticated(QObject *AOwner)
{
    if (IsTokenValid())
        return true;
    if (!FRefreshToken.isEmpty() && SilentRefresh())
        return true;
    return ForceInteractiveLogin(AOwner);
}

namespace sharepoint {

QString RandomUnreserved(int Length)
{
    static const QString unreserved =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    QString result;
    result.reserve(Length);
    // The operating system's generator is used rather than a seeded one, since the state and
    // verifier must not be predictable. The bound is exclusive, so the index stays within 0 to 65.
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < Length; ++i)
        result.append(unreserved.at(int(random->bounded(quint32(unreserved.size())))));
    return result;
}

// The 32 bytes of the digest give 43 characters once the padding is dropped. The login service
// repeats this calculation on the verifier sent with the code, so both must come from the same
// verifier.
QString CodeChallenge(const QString &Verifier)
{
    const QByteArray digest =
        QCryptographicHash::hash(Verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthorizeAddress(const QString &State, const QString &Challenge)
{
    return TSharePointConfig::Authority() + u'/' + encoded(TSharePointConfig::TenantID) +
           QStringLiteral("/oauth2/v2.0/authorize?client_id=") +
           encoded(TSharePointConfig::ClientID) +
           QStringLiteral("&response_type=code&redirect_uri=") +
           encoded(TSharePointConfig::RedirectURI) + QStringLiteral("&response_mode=query&scope=") +
           encoded(TSharePointConfig::EffectiveScope()) + QStringLiteral("&state=") +
           encoded(State) + QStringLiteral("&code_challenge=") + encoded(Challenge) +
           QStringLiteral("&code_challenge_method=S256");
}

// The first pair with the name decides, even when its value is empty. Only the first "=" separates
// name from value, so later ones stay in the value.
QString QueryParameter(const QString &Address, const QString &Name)
{
    const qsizetype question = Address.indexOf(u'?');
    if (question < 0)
        return QString();
    const QStringList pairs = Address.mid(question + 1).split(u'&');
    for (const QString &pair : pairs) {
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = equals < 0 ? pair : pair.left(equals);
        if (name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        // Must come before the percent-decoding, or an encoded plus would turn into a space as
        // well: "a+b%2Bc" gives "a b+c".
        value.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return QString();
}

// The state is checked before the code or the error text is read, so a redirect with the wrong
// state yields neither. The caller has a code to exchange only when Code is filled; Caught alone
// also covers the failed redirects.
TRedirectOutcome ReadNavigation(const QString &Address, const QString &RedirectURI,
                                const QString &State)
{
    TRedirectOutcome outcome;
    if (RedirectURI.isEmpty() || !Address.startsWith(RedirectURI, Qt::CaseSensitive)) {
        outcome.Status = SLoading + Address;
        return outcome;
    }
    outcome.Caught = true;
    // Compared exactly: a state that differs only in case is another state.
    if (QueryParameter(Address, QStringLiteral("state")) != State) {
        outcome.Status = SStateMismatch;
        return outcome;
    }
    outcome.Code = QueryParameter(Address, QStringLiteral("code"));
    if (!outcome.Code.isEmpty()) {
        outcome.Status = SFinishing;
        return outcome;
    }
    // A refused sign-in returns no code but usually a description, which is shown in place of the
    // general text.
    outcome.Status = QueryParameter(Address, QStringLiteral("error_description"));
    if (outcome.Status.isEmpty())
        outcome.Status = SNoCode;
    return outcome;
}

// OAuth requires the redirect address here to equal the one in the authorize request, so both are
// taken from the same setting. Changing it between the two steps makes the exchange fail.
QByteArray TokenRequestBody(const QString &Code, const QString &Verifier)
{
    const QString body = QStringLiteral("client_id=") + encoded(TSharePointConfig::ClientID) +
                         QStringLiteral("&grant_type=authorization_code&code=") + encoded(Code) +
                         QStringLiteral("&redirect_uri=") +
                         encoded(TSharePointConfig::RedirectURI) +
                         QStringLiteral("&code_verifier=") + encoded(Verifier);
    return body.toUtf8();
}

// The store is touched only after the reply has proved to be an object with a text access token;
// the error returns leave the earlier tokens as they were.
QString StoreTokenResponse(const QByteArray &Body)
{
    const QJsonDocument document = QJsonDocument::fromJson(Body);
    if (!document.isObject())
        return SLoginUnparsed;
    const QJsonObject reply = document.object();
    const QJsonValue access = reply.value(QStringLiteral("access_token"));
    if (!access.isString())
        return SLoginNoToken;
    const QJsonValue expires = reply.value(QStringLiteral("expires_in"));
    // One hour applies when the reply gives no usable lifetime. For 3599.5 toInteger answers its
    // default of 0, the comparison fails and the hour stays.
    qint64 lifetime = 3600;
    // An integer number only; a text or a fraction is treated as absent.
    if (expires.isDouble() && expires.toDouble() == double(expires.toInteger()))
        lifetime = expires.toInteger();
    const QString refresh = reply.value(QStringLiteral("refresh_token")).toString();
    TSharePointAuthSession::SetTokens(access.toString(), refresh, QString(),
                                      Environment().now().addSecs(lifetime));
    return QString();
}

// Keep SetTokens out of this function: the static token store has no lock, so storing must stay
// with the thread that reads it.
TTokenAnswer RequestToken(const QString &Code, const QString &Verifier)
{
    TzbvHttpSend client;
    client.CAFile = TSharePointConfig::CAFile;
    client.MimeType = QStringLiteral("application/x-www-form-urlencoded");
    client.Document = TokenRequestBody(Code, Verifier);
    const QString address = TSharePointConfig::Authority() + u'/' + TSharePointConfig::TenantID +
                            QStringLiteral("/oauth2/v2.0/token");
    TTokenAnswer answer;
    try {
        client.HTTPMethod(QStringLiteral("POST"), address);
    } catch (const Exception &e) {
        answer.Error = SCouldNotReachLogin + e.Message();
        return answer;
    }
    answer.Status = client.ResultCode;
    // The client's Document carries the form body out and holds the reply after the call.
    answer.Body = client.Document;
    return answer;
}

QString StoreTokenAnswer(const TTokenAnswer &Answer)
{
    // Tested before the status, because a request that never got an answer leaves Status at 0 and
    // would otherwise be reported as an HTTP failure.
    if (!Answer.Error.isEmpty())
        return Answer.Error;
    if (Answer.Status != 200)
        return SLoginFailed.arg(Answer.Status).arg(QString::fromUtf8(Answer.Body));
    return StoreTokenResponse(Answer.Body);
}

QString ExchangeCode(const QString &Code, const QString &Verifier)
{
    return StoreTokenAnswer(RequestToken(Code, Verifier));
}

} // namespace sharepoint
