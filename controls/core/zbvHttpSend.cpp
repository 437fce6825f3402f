/*
 * Sends HTTP requests through libcurl and builds text, binary, form-post, file-upload and download
 * calls on one central request routine, HTTPMethod. Each request gets its own curl handles and a
 * Transfer object on the stack, which the library's callbacks use to collect headers and body,
 * enforce the size limit, vet redirects and restart the idle clock. The callbacks can only tell
 * the library to stop, so they leave the reason in Transfer, and HTTPMethod turns it into the
 * matching exception once the loop ends. The convenience methods pass the request body in through
 * Document and read the answer back from the same member, so a request overwrites what it sent.
 * The downloader subclass instead streams the answer into a QSaveFile through m_responseSink, and
 * commits the file only after the checks pass.
 */
#include "controls/core/zbvHttpSend.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/modules/LazyLibrary.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// This wording is more than display text: PostURL searches an exception's message for it to
// recognise a reset connection, so makeSocketError has to build its message from the same
// constant.
const QString ResetText = QStringLiteral("Connection reset by peer");
const QString TimeOutText = QStringLiteral("Connection timed out");

/// The functions of libcurl this client calls. The library is loaded by the first request, not
/// linked: linked, it and the TLS, Kerberos and directory libraries it depends on were mapped at
/// every start of the program.
struct CurlFunctions
{
    // The pointer types are taken from curl's own header, so a signature mismatch is caught at
    // compile time. A new function needs both a field here and a resolve line in curlFunctions,
    // since a call through an unresolved pointer would crash.
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

/// Loaded once per process, by whichever thread sends first; raises when it cannot be.
const CurlFunctions &curlFunctions()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // concurrent first requests share one library object.
    static th::LazyLibrary<CurlFunctions> library(
        TH_CURL_LIBRARY,
        [](CurlFunctions &f, th::FunctionResolver &resolve) {
            resolve(f.global_init, "curl_global_init");
            resolve(f.easy_strerror, "curl_easy_strerror");
            resolve(f.easy_init, "curl_easy_init");
            resolve(f.easy_setopt, "curl_easy_setopt");
            resolve(f.easy_getinfo, "curl_easy_getinfo");
            resolve(f.easy_cleanup, "curl_easy_cleanup");
            resolve(f.slist_append, "curl_slist_append");
            resolve(f.slist_free_all, "curl_slist_free_all");
            resolve(f.multi_init, "curl_multi_init");
            resolve(f.multi_add_handle, "curl_multi_add_handle");
            resolve(f.multi_remove_handle, "curl_multi_remove_handle");
            resolve(f.multi_perform, "curl_multi_perform");
            resolve(f.multi_poll, "curl_multi_poll");
            resolve(f.multi_info_read, "curl_multi_info_read");
            resolve(f.multi_cleanup, "curl_multi_cleanup");
        },
        [](const CurlFunctions &f) {
            // The library's global set-up runs once, before any handle is made.
            const CURLcode result = f.global_init(CURL_GLOBAL_DEFAULT);
            // An empty text reports success; otherwise the library's own error text is handed back
            // as the reason.
            return result == CURLE_OK ? QString() : QString::fromUtf8(f.easy_strerror(result));
        });
    return library.functions(http_messages::SHttpLibraryNotLoaded);
}

// Builds the text as "text (code): detail". For example 10061, "Connection refused" and "Failed to
// connect" give "Connection refused (10061): Failed to connect". The number has to stay in the
// text, because DownloadFile looks for 10060 in the message to recognise a time-out.
QString socketErrorMessage(int code, const QString &text, const QString &detail)
{
    QString message = QStringLiteral("%1 (%2)").arg(text).arg(code);
    if (!detail.isEmpty() && detail != text)
        message += QStringLiteral(": ") + detail;
    return message;
}

// Maps a failed transfer to a numbered socket error in three stages: curl's result code first,
// then the operating system's errno, then plain text with the number 0. A time-out set by
// HTTPMethod itself arrives as CURLE_OPERATION_TIMEDOUT and is settled in the first stage,
// whatever errno holds.
EzbvSocketError makeSocketError(const CurlFunctions &curl, CURLcode result, long osErrno,
                                const QString &detail)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return EzbvSocketError(10060, socketErrorMessage(10060, TimeOutText, detail));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return EzbvSocketError(11001,
                               socketErrorMessage(11001, QStringLiteral("Host not found"), detail));
    default:
        break;
    }
    switch (osErrno) {
    case ECONNREFUSED:
        return EzbvSocketError(
            10061, socketErrorMessage(10061, QStringLiteral("Connection refused"), detail));
    case ETIMEDOUT:
        return EzbvSocketError(10060, socketErrorMessage(10060, TimeOutText, detail));
    // A broken pipe means the peer closed while we were still writing, so it is reported as a
    // reset too, and PostURL's reset handling covers both.
    case ECONNRESET:
    case EPIPE:
        return EzbvSocketError(10054, socketErrorMessage(10054, ResetText, detail));
    case ENETUNREACH:
        return EzbvSocketError(
            10051, socketErrorMessage(10051, QStringLiteral("Network is unreachable"), detail));
    case EHOSTUNREACH:
        return EzbvSocketError(
            10065, socketErrorMessage(10065, QStringLiteral("No route to host"), detail));
    default:
        break;
    }
    // No known number fits: the detail from curl's error buffer is preferred because it names the
    // particular failure, with the generic text for the result code as the fallback.
    const QString text = detail.isEmpty() ? QString::fromUtf8(curl.easy_strerror(result)) : detail;
    return EzbvSocketError(0, QStringLiteral("%1 (0)").arg(text));
}

// Names of query items and headers that carry a credential. Matching by part of the name errs
// towards refusing, which only ever concerns plain http to another machine.
bool namesSecret(const QString &name)
{
    static const char *const parts[] = {"key",    "token",   "secret",    "password",
                                        "passwd", "session", "signature", "auth"};
    // The short names are compared whole, because "sid" as a fragment would also match harmless
    // names such as "inside". The longer fragments match anywhere, so "X-Api-Key" is caught by
    // "key" and "Authorization" by "auth".
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("sid") || lower == QLatin1String("pwd") ||
        lower == QLatin1String("cookie"))
        return true;
    for (const char *part : parts)
        if (lower.contains(QLatin1String(part)))
            return true;
    return false;
}

QString displayAddress(const QUrl &url)
{
    // The refusal is shown and may be logged: the address without its query and credentials.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

EzbvSocketError::EzbvSocketError(int errorCode, const QString &message)
    : Exception(message), m_errorCode(errorCode)
{
}

// Being a socket error with code 0, a refusal is also caught by handlers written for
// EzbvSocketError, such as the one in the PostFile overload that fills ErrMsg.
EzbvHttpRefused::EzbvHttpRefused(const QString &message)
    : EzbvSocketError(0, message + QStringLiteral(" (0)"))
{
}

// Accepts localhost, names ending in ".localhost" and literal loopback addresses. No name is
// looked up: a host name that merely resolves to this machine does not count.
bool IsLoopbackHost(const QString &host)
{
    // Brackets around an IPv6 literal are removed first, since QHostAddress parses "::1" but not
    // "[::1]".
    QString name = host.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        name.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

bool HeaderCarriesSecret(const QString &line)
{
    // Only the name before the first colon is examined. A line without a colon, or one starting
    // with it, has no name and counts as carrying no secret.
    const qsizetype colon = line.indexOf(u':');
    return colon > 0 && namesSecret(line.left(colon));
}

// Looks at user name, password and the names of the query items, never at the items' values:
// "?token=abc" counts, "?q=token" does not.
bool UrlCarriesSecret(const QUrl &url)
{
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return true;
    const QUrlQuery query(url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        Q_UNUSED(value);
        if (namesSecret(name))
            return true;
    }
    return false;
}

// Returns the refusal text, or an empty string when the request may go out. Only plain http to a
// host other than this machine can be refused, and only if a header or the address carries a
// credential.
QString InsecureSecretRefusal(const QUrl &url, bool headersCarrySecret)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        IsLoopbackHost(url.host()))
        return QString();
    if (!headersCarrySecret && !UrlCarriesSecret(url))
        return QString();
    return http_messages::SInsecureSecret.arg(displayAddress(url));
}

QString RedirectRefusal(const QUrl &from, const QUrl &to)
{
    // Two kinds of target are turned down outright: a scheme other than http or https, and a step
    // from https down to http. A target that passes still goes through the secret check, so http
    // to http is refused when the new address itself holds a credential.
    const QString scheme = to.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) ||
        (!secure && from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0))
        return http_messages::SInsecureRedirect.arg(displayAddress(from), displayAddress(to));
    return InsecureSecretRefusal(to, false);
}

// The state of one request, shared with the library's callbacks.
struct TzbvHttpSend::Transfer
{
    // Filled in by HTTPMethod before the handle is used. The callbacks are static functions, so
    // this pointer is their way back to the client's sink, hooks and DataMonitor.
    TzbvHttpSend *client = nullptr;
    const CurlFunctions *curl = nullptr;
    CURL *easy = nullptr;
    QByteArray body;
    QStringList headers;
    // Restarted by a connection, a header line, a piece of body or upload progress. HTTPMethod
    // compares it with Timeout, so a long transfer survives as long as something keeps moving.
    QElapsedTimer idle;
    qint64 received = 0;
    qint64 limit = 0;
    curl_off_t uploaded = 0;
    bool stopped = false;
    QString writeError;
    /// Why the client stopped the transfer by its own rules.
    QString refusal;
    // Address of the current hop. onHeader advances it at each accepted redirect, so relative
    // Location values resolve against the right base and a refusal names the page that caused it.
    QUrl address;
    int status = 0;

    void refuseTooLarge()
    {
        refusal = http_messages::STooLarge.arg(displayAddress(address)).arg(limit);
    }

    // Receives one piece of the body. Returning a number other than the length makes libcurl end
    // the transfer with a write error, so each early exit first records its reason in refusal,
    // writeError or stopped.
    static size_t onWrite(char *data, size_t size, size_t count, void *userdata)
    {
        auto *t = static_cast<Transfer *>(userdata);
        const size_t length = size * count;
        t->idle.restart();
        // Stopped before the piece is kept: an answer over the limit is never held whole.
        if (t->received + qint64(length) > t->limit) {
            // With a limit of 1000 and 900 bytes received, a piece of 200 would make 1100 and is
            // refused; a piece of 100 reaches exactly 1000 and is accepted.
            t->refuseTooLarge();
            return 0;
        }
        if (QIODevice *sink = t->client->m_responseSink) {
            if (sink->write(data, qint64(length)) != qint64(length)) {
                t->writeError = sink->errorString();
                return 0;
            }
        } else {
            t->body.append(data, qsizetype(length));
        }
        t->received += qint64(length);
        // Stays at -1 when the server announced no length, which lets DataMonitor tell an unknown
        // size from a real one.
        curl_off_t expected = -1;
        t->curl->easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (!t->client->DataMonitor(t->received, qint64(expected))) {
            t->stopped = true;
            return 0;
        }
        return length;
    }

    // Called by libcurl once per header line, for every answer in a redirect chain. It keeps the
    // headers of the latest answer only, and can end the transfer before any body arrives.
    static size_t onHeader(char *data, size_t size, size_t count, void *userdata)
    {
        auto *t = static_cast<Transfer *>(userdata);
        const size_t length = size * count;
        t->idle.restart();
        QString line = QString::fromLatin1(data, qsizetype(length));
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // A new status line starts the headers of the next answer (after a redirect or a 100).
        if (line.startsWith(QStringLiteral("HTTP/"))) {
            t->headers.clear();
            // The second word of the status line: "HTTP/1.1 404 Not Found" gives 404.
            t->status = line.section(u' ', 1, 1).toInt();
        }
        if (!line.isEmpty())
            t->headers.append(line);
        const qsizetype colon = line.indexOf(u':');
        const QString name = colon > 0 ? line.left(colon).trimmed().toLower() : QString();
        // Lengths on 1xx and 3xx answers are skipped, because those are interim answers or
        // redirects and not the content the limit is meant for.
        if (name == QLatin1String("content-length") && t->status / 100 != 1 &&
            t->status / 100 != 3) {
            bool ok = false;
            const qint64 announced = line.mid(colon + 1).trimmed().toLongLong(&ok);
            // Refused at once: nothing of the body is read.
            if (!ok || announced > t->limit) {
                t->refuseTooLarge();
                return 0;
            }
        } else if (name == QLatin1String("location") && t->status / 100 == 3) {
            // Location may be relative, so it is resolved against the current hop before being
            // judged: "../b" has no scheme or host of its own to check.
            const QUrl to = t->address.resolved(QUrl(line.mid(colon + 1).trimmed()));
            const QString refusal = RedirectRefusal(t->address, to);
            if (!refusal.isEmpty()) {
                t->refusal = refusal;
                return 0;
            }
            t->address = to;
        }
        return length;
    }

    static int onProgress(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto *t = static_cast<Transfer *>(userdata);
        // libcurl calls this regularly even when nothing moves, so only a changed upload count
        // restarts the clock. Without that comparison a stalled transfer would never reach the
        // idle time-out.
        if (ulnow != t->uploaded) {
            t->uploaded = ulnow;
            t->idle.restart();
        }
        return 0;
    }

    // libcurl calls this once the connection is established and before the request is sent on it,
    // so the connect hook fires ahead of any data. The hook receives the peer's address as
    // "ip:port".
    static int onConnected(void *userdata, char *ip, char *, int port, int)
    {
        auto *t = static_cast<Transfer *>(userdata);
        t->idle.restart();
        t->client->StatusProc(t->client, HR_Connect,
                              QStringLiteral("%1:%2").arg(QLatin1String(ip)).arg(port));
        return CURL_PREREQFUNC_OK;
    }

    // Adds the extra certificates to the store the library filled from the system's authorities.
    static CURLcode onSslContext(CURL *, void *sslContext, void *userdata)
    {
        const auto *pem = static_cast<const QByteArray *>(userdata);
        X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
        BIO *bio = BIO_new_mem_buf(pem->constData(), int(pem->size()));
        if (!bio || !store) {
            BIO_free(bio);
            return CURLE_SSL_CERTPROBLEM;
        }
        // Reads certificates until the text runs out, so one PEM block may hold several. The store
        // takes its own reference, which is why each certificate is freed here after being added.
        while (X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            // A certificate the store holds already is no failure.
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
        // The read that ends the loop leaves an "end of data" error in OpenSSL's per-thread queue.
        // Left there, it could be mistaken for a failure of the TLS calls that follow.
        ERR_clear_error();
        BIO_free(bio);
        return CURLE_OK;
    }

    static int onCloseSocket(void *userdata, curl_socket_t socket)
    {
        auto *t = static_cast<Transfer *>(userdata);
        // Once this callback is installed libcurl no longer closes the socket itself, so leaving
        // out this call would leak a descriptor per connection.
        const int rc = ::close(socket);
        t->client->StatusProc(t->client, HR_SocketClose, QString());
        return rc;
    }
};

TzbvHttpSend::TzbvHttpSend(QObject *parent)
    : QObject(parent), ProxyLookup(&TzbvHttpSend::EnvironmentProxy)
{
}

TzbvHttpSend::~TzbvHttpSend() = default;

// Resets the request body along with the last result, because both share Document. RequestHeaders,
// MimeType and the proxy settings are kept.
void TzbvHttpSend::Clear()
{
    Document.clear();
    Headers.Clear();
    ResultCode = 0;
    ResultString.clear();
}

// Reads the variable named after the protocol, lower case first: "https" tries https_proxy, then
// HTTPS_PROXY. The value may lack a scheme, as in "proxy:3128", which fromUserInput completes.
// Without a port in the value, Port stays empty.
TzbvProxySetting TzbvHttpSend::EnvironmentProxy(const QString &Protocol)
{
    const QString name = Protocol.toLower() + QStringLiteral("_proxy");
    QString value = Environment().variable(name);
    if (value.isEmpty())
        value = Environment().variable(name.toUpper());
    TzbvProxySetting setting;
    if (value.isEmpty())
        return setting;
    const QUrl url = QUrl::fromUserInput(value);
    setting.Host = url.host();
    if (url.port() > 0)
        setting.Port = QString::number(url.port());
    return setting;
}

// Looks the proxy up at the first request and again when the protocol differs from the last one.
// An empty answer leaves ProxyHost and ProxyPort as they were, so values set by the caller
// survive; a non-empty answer replaces both together.
void TzbvHttpSend::CheckProxy(const QString &Protocol)
{
    if (m_checkedForProxy && Protocol == m_currentProt)
        return;
    if (ProxyLookup) {
        const TzbvProxySetting setting = ProxyLookup(Protocol);
        if (!setting.Host.isEmpty() || !setting.Port.isEmpty()) {
            ProxyHost = setting.Host;
            ProxyPort = setting.Port;
        }
    }
    m_currentProt = Protocol;
    m_checkedForProxy = true;
}

// Central point for the connection hooks. m_socketOpened pairs the events: a close is passed on
// only after a connect was, so a socket that was closed without ever connecting stays silent.
void TzbvHttpSend::StatusProc(QObject *Sender, THookSocketReason Reason, const QString &Value)
{
    switch (Reason) {
    case HR_Connect:
        if (m_onConnect)
            m_onConnect(Sender, Value);
        m_socketOpened = true;
        break;
    case HR_SocketClose:
        if (m_socketOpened) {
            if (m_onCloseSocket)
                m_onCloseSocket(Sender, Value);
            m_socketOpened = false;
        }
        break;
    case HR_Error:
        if (m_onSocketError)
            m_onSocketError(Sender, Value);
        break;
    }
}

// The default lets every transfer continue. An override that returns false makes onWrite stop the
// transfer, and HTTPMethod then raises EAbort.
bool TzbvHttpSend::DataMonitor(qint64, qint64)
{
    return true;
}

namespace {
// Head of a linked list of the scopes alive on this thread. Being thread-local, it needs no lock,
// and a stop set up on one thread does not affect requests running on another.
thread_local const TzbvHttpStopScope *innermostStopScope = nullptr;
} // namespace

TzbvHttpStopScope::TzbvHttpStopScope(const std::atomic<bool> &stop)
    : m_stop(stop), m_previous(innermostStopScope)
{
    // Scopes have to be destroyed in reverse order of creation on the same thread, as local
    // variables are, because the destructor simply puts the previous head back. The flag is held
    // by reference and must outlive the scope.
    innermostStopScope = this;
}

TzbvHttpStopScope::~TzbvHttpStopScope()
{
    innermostStopScope = m_previous;
}

bool TzbvHttpStopScope::StopRequested()
{
    // Walks from the innermost scope outwards, so a flag raised for an outer operation also stops
    // requests made inside nested scopes.
    for (const TzbvHttpStopScope *scope = innermostStopScope; scope; scope = scope->m_previous)
        if (scope->m_stop.load())
            return true;
    return false;
}

// Runs one request to its end, blocking the calling thread. It returns true for any complete
// answer, whatever its status, so callers must check ResultCode: a 404 is a true result here.
// Failures are raised: EAbort when stopped, EzbvHttpRefused when the client's own rules forbid the
// request or its answer, EzbvSocketError for connection trouble and Exception for the rest.
// Document is the body to send on entry and holds the answer on return, unless a response sink
// takes it.
bool TzbvHttpSend::HTTPMethod(const QString &Method, const QString &URL)
{
    if (TzbvHttpStopScope::StopRequested())
        throw EAbort(QStringLiteral("The transfer was stopped"));
    const th::ValueRollback<bool> trying(m_tryingConnection, true);
    ++m_currentConnectionNumber;
    m_startingConnectionNumber = m_currentConnectionNumber;

    const QUrl url(URL);
    const QString protocol =
        url.scheme().isEmpty() ? QStringLiteral("http") : url.scheme().toLower();
    CheckProxy(protocol);

    // Clears what the previous request left, so a failure cannot be read as its answer. Document
    // is left alone here because it still holds the body about to be sent.
    Headers.Clear();
    ResultCode = 0;
    ResultString.clear();

    // Decided before any connection is made.
    bool headersCarrySecret = false;
    for (int i = 0; i < RequestHeaders.Count(); ++i)
        headersCarrySecret |= HeaderCarriesSecret(RequestHeaders[i]);
    // An address without a scheme goes out as http.
    const QUrl checked = url.scheme().isEmpty() ? QUrl(QStringLiteral("http://") + URL) : url;
    if (const QString refusal = InsecureSecretRefusal(checked, headersCarrySecret);
        !refusal.isEmpty())
        throw EzbvHttpRefused(refusal);

    // Fetched only after the refusal check, so a refused request does not even load the library.
    const CurlFunctions &curl = curlFunctions();
    // Declared before the guard below, and therefore destroyed after it: cleaning up the handles
    // can still call onCloseSocket, which uses this object.
    Transfer t;
    t.client = this;
    t.curl = &curl;
    t.address = url;
    // A negative limit is treated as 0, and with 0 the first non-empty piece of an answer is
    // refused.
    t.limit = qMax<qint64>(0, MaxResponseSize);
    t.easy = curl.easy_init();
    CURLM *multi = curl.multi_init();
    // Still null here and filled further down; the guard captures it by reference so that it frees
    // the finished list.
    curl_slist *requestHeaders = nullptr;
    // The socket closes, and OnCloseSocket fires, when the handles go.
    const th::ScopeGuard releaseHandles([&curl, multi, easy = t.easy, &requestHeaders] {
        curl.multi_remove_handle(multi, easy);
        curl.easy_cleanup(easy);
        curl.multi_cleanup(multi);
        curl.slist_free_all(requestHeaders);
    });
    if (!t.easy || !multi)
        throw Exception(QStringLiteral("The HTTP library could not start"));

    CURL *easy = t.easy;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray method = Method.toUpper().toLatin1();
    // CURLOPT_POSTFIELDS keeps the pointer instead of copying the data. This copy shares the bytes
    // and keeps them valid even if a hook changes Document during the transfer.
    const QByteArray requestBody = Document;
    curl.easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its time-outs, which is required when requests run on
    // several threads.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The header hook refuses a redirect to http with its own message; this is the library's
    // own guard behind it.
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     protocol == QLatin1String("https") ? "https" : "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // One attempt on a connection of its own: the library re-sends a request whose reused
    // connection turns out closed, and a POST sent twice is a message sent twice.
    curl.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl.easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // To libcurl a maximum of 0 means no limit, the opposite of its meaning here, so the option is
    // left out and the callbacks enforce a limit of 0.
    if (t.limit > 0)
        curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limit));
    // Caps the whole transfer, in addition to the idle time-out that Timeout sets. Zero or less
    // means no such cap.
    if (TotalTimeout > 0)
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(TotalTimeout));
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the host name; checking the chain alone
    // would accept a valid certificate issued for another host.
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = QFile::encodeName(CAFile);
    if (!CAFile.isEmpty()) {
        // A configured file takes the place of the default bundle, while ExtraTrustedCertificates
        // below adds to whichever authorities were loaded.
        curl.easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    } else {
        // The system's authorities from their hashed folder where there is one: the bundle file
        // would be parsed whole for every connection (tens of milliseconds each), the folder is
        // read only for the authority a peer names.
        char *folder = nullptr;
        if (curl.easy_getinfo(easy, CURLINFO_CAPATH, &folder) == CURLE_OK && folder &&
            QFileInfo(QFile::decodeName(folder)).isDir())
            curl.easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    }
    if (!ExtraTrustedCertificates.isEmpty()) {
        curl.easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onSslContext);
        // Hands over a pointer to the member itself, which onSslContext reads when a TLS
        // connection is set up, so it must not be changed while a request is running.
        curl.easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &ExtraTrustedCertificates);
    }
    const QByteArray agent = UserAgent.toUtf8();
    curl.easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    // At least 1 ms, because libcurl reads 0 as its own built-in default instead of as no waiting.
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, Timeout)));

    // Our own look-up decides the proxy; an empty one means a direct connection.
    QByteArray proxy;
    if (!ProxyHost.isEmpty())
        proxy = (QStringLiteral("http://") + ProxyHost +
                 (ProxyPort.isEmpty() ? QString() : u':' + ProxyPort))
                    .toUtf8();
    // constData of an empty QByteArray points to an empty string and is not null. The difference
    // matters: with a null pointer libcurl would consult the proxy variables by itself.
    curl.easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    QByteArray noProxy = Environment().variable(QStringLiteral("no_proxy")).toUtf8();
    if (noProxy.isEmpty())
        noProxy = Environment().variable(QStringLiteral("NO_PROXY")).toUtf8();
    noProxy += noProxy.isEmpty() ? "localhost,127.0.0.1,::1" : ",localhost,127.0.0.1,::1";
    curl.easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());

    // A GET normally ignores whatever Document holds, often the previous answer. With
    // BodyWithAnyMethod and a non-empty body it falls to the last branch and goes out as a custom
    // request with that body.
    if (method == "GET" && (!BodyWithAnyMethod || requestBody.isEmpty())) {
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl that no body will follow; naming HEAD as a custom method would leave it
        // waiting for the announced length.
        curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST")
            curl.easy_setopt(easy, CURLOPT_POST, 1L);
        else
            curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        // The size is given explicitly, since libcurl would otherwise measure the body with strlen
        // and cut binary data, such as an uploaded file, at its first zero byte.
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(requestBody.size()));
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody.constData());
    }
    QList<QByteArray> headerLines;
    for (int i = 0; i < RequestHeaders.Count(); ++i)
        if (!RequestHeaders[i].isEmpty())
            headerLines.append(RequestHeaders[i].toLatin1());
    if (!requestBody.isEmpty() || method == "POST")
        headerLines.append("Content-Type: " + MimeType.toLatin1());
    // A header name with nothing after the colon removes that header. Otherwise libcurl may add
    // "Expect: 100-continue" to larger bodies and pause for the server's consent before sending
    // them.
    headerLines.append("Expect:");
    // slist_append copies the text, so headerLines need not outlive the request, and it returns
    // the head of the list, which has to be stored each time.
    for (const QByteArray &line : headerLines)
        requestHeaders = curl.slist_append(requestHeaders, line.constData());
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders);

    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // Progress reporting is off by default; without this line onProgress would never run and a
    // long upload would hit the idle time-out.
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl.easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    curl.easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onCloseSocket);
    curl.easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &t);
    if (m_receiveBlockSize > 0)
        curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, long(m_receiveBlockSize));
    if (m_debug)
        curl.easy_setopt(easy, CURLOPT_VERBOSE, 1L);

    curl.multi_add_handle(multi, easy);
    // The wait is for the connection and then for each piece of the answer, as a socket's
    // time-out would be; the loop wakes often enough to notice it.
    t.idle.start();
    bool timedOut = false;
    int running = 1;
    while (running) {
        if (curl.multi_perform(multi, &running) != CURLM_OK)
            break;
        if (!running)
            break;
        // Checked on every round, and a round waits at most 50 ms, so a request to stop takes
        // effect quickly even when the server is silent.
        if (TzbvHttpStopScope::StopRequested()) {
            t.stopped = true;
            break;
        }
        // With a Timeout of 30000 and 29980 ms of silence, 20 ms are left, so the poll below waits
        // 20 ms instead of its usual 50.
        const qint64 left = qint64(Timeout) - t.idle.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        curl.multi_poll(multi, nullptr, 0, int(qMin<qint64>(left, 50)), nullptr);
    }

    CURLcode result = CURLE_OK;
    int pending = 0;
    bool finished = false;
    // The outcome of the transfer is delivered as a message, not by multi_perform, whose return
    // value covers only the multi handle itself. No message arrives when the loop was left early.
    while (CURLMsg *message = curl.multi_info_read(multi, &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
            finished = true;
        }
    }
    // A transfer without an outcome must not pass for a success, so it gets an error code. That
    // also sends a stopped transfer into the branch below, where t.stopped gives it the right
    // exception.
    if (timedOut || (!finished && result == CURLE_OK))
        result = CURLE_OPERATION_TIMEDOUT;

    if (result != CURLE_OK) {
        // The order matters: when a callback breaks off, libcurl reports only a general write
        // error, so the reasons recorded in Transfer are tested before its result is translated.
        if (!t.writeError.isEmpty())
            throw Exception(t.writeError);
        // libcurl's own size check can fire before ours; it is given the same refusal text so that
        // callers see one kind of error.
        if (result == CURLE_FILESIZE_EXCEEDED && t.refusal.isEmpty())
            t.refuseTooLarge();
        if (!t.refusal.isEmpty()) {
            const EzbvHttpRefused error(t.refusal);
            StatusProc(this, HR_Error, error.Message());
            throw error;
        }
        if (t.stopped)
            throw EAbort(QStringLiteral("The transfer was stopped"));
        long osErrno = 0;
        curl.easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        const EzbvSocketError error =
            makeSocketError(curl, result, osErrno, QString::fromUtf8(errorBuffer));
        StatusProc(this, HR_Error, error.Message());
        throw error;
    }

    long code = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    ResultCode = int(code);
    Headers.Clear();
    Headers.Assign(t.headers);
    // Everything after the second space of the status line: "HTTP/1.1 404 Not Found" gives "Not
    // Found". HTTP/2 sends no reason text, so the string is empty there.
    ResultString = t.headers.isEmpty() ? QString() : t.headers.first().section(u' ', 2);
    // With a sink the body has already been written to it, and Document keeps the value it had
    // before the request.
    if (!m_responseSink)
        Document = t.body;
    return true;
}

bool TzbvHttpSend::GetText(const QString &URL, TStringList &Datastrings)
{
    // Whole-number division accepts 200 to 299. For other statuses Datastrings is left untouched,
    // while Document holds the body of the error answer.
    if (!HTTPMethod(QStringLiteral("GET"), URL) || ResultCode / 100 != 2)
        return false;
    QBuffer buffer(&Document);
    buffer.open(QIODevice::ReadOnly);
    Datastrings.LoadFromStream(buffer);
    return true;
}

// The answer is gathered in Document and then copied to Response, so it is held in memory whole;
// the downloader's sink avoids that for large files. Response must be open for writing and
// seekable.
bool TzbvHttpSend::GetBinary(const QString &URL, QIODevice &Response)
{
    if (!HTTPMethod(QStringLiteral("GET"), URL) || ResultCode / 100 != 2)
        return false;
    Response.seek(0);
    Response.write(Document);
    return true;
}

bool TzbvHttpSend::GetFile(const QString &URL, const QString &FileLocation)
{
    // Opened before the request, so a path that cannot be created is reported without any network
    // traffic.
    QFile file(FileLocation);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileLocation, file.errorString()));
    return GetBinary(URL, file);
}

bool TzbvHttpSend::PostURL(const QString &URL, const QString &URLData, QIODevice &Data)
{
    // The text is sent as it stands, only converted to Windows-1252 bytes: names and values have
    // to be URL-encoded by the caller already.
    Document = EncodeText(URLData, TextEncoding::Windows1252);
    MimeType = QStringLiteral("application/x-www-form-urlencoded");
    try {
        if (!HTTPMethod(QStringLiteral("POST"), URL) || ResultCode / 100 != 2)
            return false;
    } catch (const Exception &e) {
        // With m_ignoreConnectionReset set, a server that drops the connection instead of
        // answering counts as success. Nothing is written to Data in that case, so true does not
        // guarantee an answer.
        if (m_ignoreConnectionReset && e.Message().contains(ResetText))
            return true;
        throw;
    }
    Data.write(Document);
    return true;
}

bool TzbvHttpSend::PostURL(const QString &URL, const QString &URLData, TStringList &DataStrings)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const bool result = PostURL(URL, URLData, buffer);
    // The buffer stands at its end after the writing, so it is rewound first. After an ignored
    // reset it is empty, and DataStrings is loaded from nothing.
    if (result) {
        buffer.seek(0);
        DataStrings.LoadFromStream(buffer);
    }
    return result;
}

QString TzbvHttpSend::MakeBoundary()
{
    const quint32 number = QRandomGenerator::global()->bounded(quint32(0x0FFFFFF7));
    // Eight upper-case hex digits padded with zeros: 255 gives "000000FF_Synapse_boundary".
    return QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("_Synapse_boundary");
}

// Sends a finished multipart body. The boundary named in the header must be the one the body was
// built with, otherwise the server cannot split the parts.
bool TzbvHttpSend::sendMultipart(const QString &URL, const QByteArray &body,
                                 const QString &boundary, TStrings &ResultData)
{
    Document = body;
    MimeType = QStringLiteral("multipart/form-data; boundary=") + boundary;
    if (!HTTPMethod(QStringLiteral("POST"), URL) || ResultCode / 100 != 2)
        return false;
    QBuffer buffer(&Document);
    buffer.open(QIODevice::ReadOnly);
    ResultData.LoadFromStream(buffer);
    return true;
}

bool TzbvHttpSend::PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                            QIODevice &Data, TStrings &ResultData)
{
    return PostFile(URL, FieldName, FileName, TzbvFormFields(), Data, ResultData);
}

// Builds the whole body in memory: one part per form field, then the file, then the closing
// boundary. The text around the file is converted to Windows-1252, while the file's bytes go in
// unchanged.
bool TzbvHttpSend::PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                            const TzbvFormFields &Data, QIODevice &FileData, TStrings &ResultData)
{
    const QString boundary = MakeBoundary();
    const QString crlf = QStringLiteral("\r\n");
    auto ansi = [](const QString &text) { return EncodeText(text, TextEncoding::Windows1252); };
    QByteArray body;
    for (const auto &[key, value] : Data)
        body += ansi(QStringLiteral("--") + boundary + crlf +
                     QStringLiteral("content-disposition: form-data; name=\"") + key + u'"' + crlf +
                     crlf + value + crlf);
    body += ansi(QStringLiteral("--") + boundary + crlf +
                 QStringLiteral("content-disposition: form-data; name=\"") + FieldName + u'"' +
                 u';' + QStringLiteral(" filename=\"") + ExtractFileName(FileName) + u'"' + crlf +
                 QStringLiteral("Content-Type: Application/octet-string") + crlf + crlf);
    // The file is read from its start wherever the caller left the position, so a device that was
    // just written can be passed directly.
    FileData.seek(0);
    body += FileData.readAll();
    // The line break before the boundary belongs to the delimiter and not to the file, and the two
    // trailing hyphens mark the end of the last part.
    body += ansi(crlf + QStringLiteral("--") + boundary + QStringLiteral("--") + crlf);
    return sendMultipart(URL, body, boundary, ResultData);
}

bool TzbvHttpSend::PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                            TStrings &ResultData, QString &ErrMsg)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    // A separate client is used, so proxy, headers and time-outs configured on another instance do
    // not apply to this upload.
    TzbvHttpSend client;
    try {
        if (client.PostFile(URL, FieldName, FileName, file, ResultData))
            return true;
        // An answer outside 2xx is reported as, for example, "404 Not Found". Socket errors and
        // refusals also end up in ErrMsg; other exceptions, such as a file that cannot be opened,
        // pass to the caller.
        ErrMsg = QString::number(client.ResultCode) + u' ' + client.ResultString;
    } catch (const EzbvSocketError &e) {
        ErrMsg = e.Message();
    }
    return false;
}

void TzbvHttpSend::ConvertToAnsiandStuffInStream(QIODevice &TargetStream, const QString &aString)
{
    // The detour through Windows-1252 limits the text to what that code page can represent; the
    // bytes finally written are UTF-8.
    const QString roundTrip =
        DecodeText(EncodeText(aString, TextEncoding::Windows1252), TextEncoding::Windows1252);
    TargetStream.write(roundTrip.toUtf8());
}

// ---- TzbvHTTPFileDownloader ----------------------------------------------------------------

TzbvHTTPFileDownloader::TzbvHTTPFileDownloader(QObject *parent) : TzbvHttpSend(parent)
{
    MaxResponseSize = DefaultMaxDownloadSize;
}

// Progress is reported only when the total is known. The hook runs before the cancel flag is read,
// so setting CancelDownload inside it stops the transfer at that same piece. The flag counts only
// while m_checkCancel is set, as DownloadFileWithIE does.
bool TzbvHTTPFileDownloader::DataMonitor(qint64 received, qint64 expected)
{
    if (m_downloading && m_onDownloadProgress && expected > 0)
        m_onDownloadProgress(this, expected, received);
    return !(m_checkCancel && CancelDownload);
}

bool TzbvHTTPFileDownloader::DownloadFile(const QString &URL, const QString &FileName, TStrings *)
{
    SetDoTimeOuts(false);
    Clear();
    // Written beside the target and put in its place only when complete.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    // The sink points to a local object; the guard below is destroyed before the file and clears
    // the pointer on every way out, exceptions included.
    m_responseSink = &file;
    m_downloading = true;
    const th::ScopeGuard reset([this] {
        m_responseSink = nullptr;
        m_downloading = false;
    });
    try {
        if (!HTTPMethod(QStringLiteral("GET"), URL)) {
            file.cancelWriting();
            return false;
        }
        // The status code, not the reply's wording, which newer protocol versions leave out.
        if (ResultCode != 200)
            throw Exception(QStringLiteral("Unable to get file at location: \"") + URL +
                            QStringLiteral("\"\r") + Headers.Text());
    } catch (Exception &e) {
        // Also reached by the status check above, so the body of an error page, already streamed
        // into the temporary file, never replaces the target.
        file.cancelWriting();
        // makeSocketError puts 10060 into the text of every time-out. Only the wording changes:
        // the rethrow passes on the same exception object with its type and error code.
        if (e.Message().contains(QStringLiteral("10060")))
            e.SetMessage(QStringLiteral(
                "No connection to internet.  A firewall may be preventing connection to the "
                "internet from this application."));
        throw;
    }
    if (!file.commit())
        throw Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
    return true;
}

// Reports connection failures as false where DownloadFile raises, and can be cancelled through
// CancelDownload. It also demands an announced length, so IsFileCurrent falls back to DownloadFile
// for servers that send none.
bool TzbvHTTPFileDownloader::DownloadFileWithIE(const QString &aSourceURL,
                                                const QString &aTargetFile)
{
    // Reset at the start, so only a cancel that arrives during this download counts.
    CancelDownload = false;
    // Agent and headers are replaced for this request only and put back at the end; without that,
    // the two no-cache lines would pile up with each call.
    const QString savedAgent = UserAgent;
    const TStringList savedHeaders = RequestHeaders;
    Clear();
    UserAgent = QStringLiteral("Microsoft Internet Explorer");
    RequestHeaders.Add(QStringLiteral("Pragma: no-cache"));
    RequestHeaders.Add(QStringLiteral("Cache-Control: no-cache"));

    QSaveFile file(aTargetFile);
    bool result = false;
    if (file.open(QIODevice::WriteOnly)) {
        m_responseSink = &file;
        m_downloading = true;
        m_checkCancel = true;
        // Asks for pieces of up to 2048 bytes, so that progress and the cancel flag are looked at
        // more often than with the library's larger default.
        m_receiveBlockSize = 2048;
        try {
            if (HTTPMethod(QStringLiteral("GET"), aSourceURL) && ResultCode == 200) {
                bool known = false;
                // Takes the first matching header: "Content-Length: 4096" gives 4096. known stays
                // false when the header is missing or its value is not a number.
                const qint64 expected = [&] {
                    for (int i = 0; i < Headers.Count(); ++i)
                        if (Headers[i].startsWith(QStringLiteral("Content-Length:"),
                                                  Qt::CaseInsensitive))
                            return Headers[i].section(u':', 1).trimmed().toLongLong(&known);
                    return qint64(0);
                }();
                // Without an announced length nothing is written.
                result = known && expected > 0 && file.size() == expected;
            }
        } catch (const Exception &) {
            result = false;
        }
        m_responseSink = nullptr;
        m_downloading = false;
        m_checkCancel = false;
        m_receiveBlockSize = 0;
        if (result)
            result = file.commit();
        else
            file.cancelWriting();
    }
    UserAgent = savedAgent;
    RequestHeaders = savedHeaders;
    return result;
}

// Fetches the published list to TargetIni and compares the number stored under the bare name of
// MainFileName with the one in StatusIni. With 12 published and 11 in the status file the answer
// is false; 12 or more gives true.
bool TzbvHTTPFileDownloader::IsFileCurrent(const QString &SourceURL, const QString &TargetIni,
                                           const QString &StatusIni, const QString &MainFileName)
{
    // Removed first, so a list from an earlier run cannot remain in place and pass for a fresh one
    // when the download fails.
    if (FileExists(TargetIni))
        DeleteFile(TargetIni);
    bool downloaded = DownloadFileWithIE(SourceURL, TargetIni);
    if (!downloaded) {
        try {
            downloaded = DownloadFile(SourceURL, TargetIni);
        } catch (const Exception &) {
            // The individual error is dropped on purpose of a single outcome: once both ways have
            // failed, the caller gets the general message below.
            downloaded = false;
        }
    }
    if (!downloaded)
        throw Exception(QStringLiteral(
            "No available connection to the internet.  Please verify no firewalls are "
            "blocking this application and you can view web sites through your browser."));
    TStringList target;
    target.LoadFromFile(TargetIni);
    const QString name = ExtractFileName(MainFileName);
    const QString current = target.Values(name);
    // A file that the list does not mention, or a missing status file, counts as not current, and
    // the numbers are then not compared.
    if (current.isEmpty() || !FileExists(StatusIni))
        return false;
    TStringList status;
    status.LoadFromFile(StatusIni);
    return StrToInt(status.Values(name)) >= StrToInt(current);
}
