#pragma once

#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

class QIODevice;
class QUrl;

namespace http_messages {
inline const QString STooLarge =
    QStringLiteral("The answer from %1 is larger than the %2 bytes allowed; it was refused.");
inline const QString SInsecureRedirect =
    QStringLiteral("A redirect from the secure address %1 to the insecure address %2 was refused.");
inline const QString SInsecureSecret = QStringLiteral(
    "A key, token or session id may only be sent over https; the address %1 was refused.");
/// %1 the loader's reason.
inline const QString SHttpLibraryNotLoaded =
    QStringLiteral("The HTTP library could not be loaded: %1");
} // namespace http_messages

/// The largest answer body a request takes unless its caller allows more.
inline constexpr qint64 DefaultMaxResponseSize = qint64(64) * 1024 * 1024;
/// The largest file TzbvHTTPFileDownloader writes (to disk, never held in memory).
inline constexpr qint64 DefaultMaxDownloadSize = qint64(1024) * 1024 * 1024;

/// A failure of the connection itself: refused, timed out, reset, host not found, TLS refused.
/// ErrorCode keeps the socket error numbers the program's messages were written for (10060
/// timed out, 10061 refused, 10054 reset, 11001 host not found; 0 for TLS and other failures),
/// and the message ends with the number in brackets.
class EzbvSocketError : public Exception
{
public:
    EzbvSocketError(int errorCode, const QString &message);
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

/// An exchange the client refused by its own rules: a secret bound for plain http, a redirect
/// from https to http, an answer over the size limit. A connection failure to its callers (the
/// error number is 0); nothing is retried.
class EzbvHttpRefused : public EzbvSocketError
{
public:
    explicit EzbvHttpRefused(const QString &message);
};

/// True for 127.0.0.0/8, ::1 and "localhost" (any case): addresses that never leave the machine.
bool IsLoopbackHost(const QString &host);
/// True for a header line ("Name: value") that carries a credential: Authorization,
/// Proxy-Authorization, Cookie, or a name that speaks of a key, token, secret, password or session.
bool HeaderCarriesSecret(const QString &line);
/// True when the address carries a credential: a user or password before the host, or a query
/// item whose name speaks of a key, token, secret, password, signature or session ("SID").
bool UrlCarriesSecret(const QUrl &url);
/// Why a request must not go out: a credential (in the address or, when `headersCarrySecret`,
/// in its header lines) bound for plain http on a host that is not loopback. Empty when it may.
QString InsecureSecretRefusal(const QUrl &url, bool headersCarrySecret);
/// Why a redirect must not be followed: from https to anything but https, to a scheme other
/// than http or https, or to an address InsecureSecretRefusal refuses. Empty when it may.
QString RedirectRefusal(const QUrl &from, const QUrl &to);

/// While one lives, every request that its thread runs through TzbvHttpSend ends within a
/// moment of `stop` turning true (set by another thread: a progress dialog's Cancel), raising
/// EAbort; a request is not started once it is true. Scopes nest: any of the thread's scopes
/// told to stop stops the request.
class TzbvHttpStopScope
{
public:
    explicit TzbvHttpStopScope(const std::atomic<bool> &stop);
    ~TzbvHttpStopScope();
    TzbvHttpStopScope(const TzbvHttpStopScope &) = delete;
    TzbvHttpStopScope &operator=(const TzbvHttpStopScope &) = delete;

    /// True when one of this thread's scopes has been told to stop.
    static bool StopRequested();

private:
    const std::atomic<bool> &m_stop;
    const TzbvHttpStopScope *m_previous;
};

enum THookSocketReason { HR_Connect, HR_SocketClose, HR_Error };

using TConnectEvent = std::function<void(QObject *Sender, const QString &Value)>;
using TCloseSocketEvent = std::function<void(QObject *Sender, const QString &Value)>;
using TSocketError = std::function<void(QObject *Sender, const QString &Value)>;
using TUploadProgressEvent =
    std::function<void(QObject *Sender, qint64 BytestoSend, qint64 BytesSent)>;

/// A proxy as the system names it for one protocol; both empty for a direct connection.
struct TzbvProxySetting
{
    QString Host;
    QString Port;
};
using TzbvProxyLookup = std::function<TzbvProxySetting(const QString &Protocol)>;

/// Form fields sent before the file of a multipart upload, in this order.
using TzbvFormFields = QList<QPair<QString, QString>>;

/// The program's HTTP client for simple requests: GET of text, binary data or a file, POST of
/// form data, and multipart upload. TLS certificates are always verified (CAFile adds a trusted
/// certificate file). Connection failures raise EzbvSocketError after OnSocketError; an answer of
/// any status makes HTTPMethod true, while the Get and Post routines count only a 2xx answer as
/// success (ResultCode tells the rest). Every request is made once on a connection of its own:
/// a request whose answer is lost fails and is never sent again. An answer body over
/// MaxResponseSize, a redirect from https to http and a credential bound for plain http (loopback
/// excepted) raise EzbvHttpRefused.
class TzbvHttpSend : public QObject
{
public:
    explicit TzbvHttpSend(QObject *parent = nullptr);
    ~TzbvHttpSend() override;

    // ---- The request and its answer ----
    /// The request body before a request, the response body after it.
    QByteArray Document;
    /// Extra request lines ("Name: value") sent with every request.
    TStringList RequestHeaders;
    /// The response headers of the last request, the status line first.
    TStringList Headers;
    int ResultCode = 0;
    QString ResultString;
    /// Content type of a request body.
    QString MimeType = QStringLiteral("text/html");
    QString UserAgent = QStringLiteral("Mozilla/4.0 (compatible; Tallyhall)");
    QString ProxyHost;
    QString ProxyPort;
    /// Milliseconds to wait for the connection and then for each piece of the answer.
    int Timeout = 90000;
    /// A PEM file of extra trusted certificates (for a site's own authority).
    QString CAFile;
    /// Where the proxy for a protocol is looked up; the environment's settings by default.
    TzbvProxyLookup ProxyLookup;
    /// Bytes of answer body a request takes at most; the transfer stops as soon as an announced
    /// or received length passes it.
    qint64 MaxResponseSize = DefaultMaxResponseSize;
    /// Milliseconds the whole exchange may take (0: no bound beyond Timeout).
    int TotalTimeout = 0;
    /// PEM certificates trusted besides the system's authorities (or CAFile).
    QByteArray ExtraTrustedCertificates;
    /// Sends a non-empty Document with GET too (some JSON services read one); otherwise GET
    /// and HEAD go without a body.
    bool BodyWithAnyMethod = false;

    /// Forgets the request and answer (body, headers, result).
    void Clear();

    /// Runs one request. True when an answer came, whatever its status; raises EzbvSocketError
    /// when the connection fails or times out.
    virtual bool HTTPMethod(const QString &Method, const QString &URL);
    /// Looks the proxy up for the protocol unless the last look-up was for the same one.
    void CheckProxy(const QString &Protocol);
    /// The socket's status hook: connection events.
    virtual void StatusProc(QObject *Sender, THookSocketReason Reason, const QString &Value);

    bool GetText(const QString &URL, TStringList &Datastrings);
    /// Writes the whole body into Response from its start.
    bool GetBinary(const QString &URL, QIODevice &Response);
    /// Creates or overwrites the file, which stays (possibly empty) when the request fails.
    bool GetFile(const QString &URL, const QString &FileLocation);
    /// A form-encoded POST of URLData in Windows-1252. A reset connection counts as success
    /// when IgnoreConnectionReset is set.
    bool PostURL(const QString &URL, const QString &URLData, QIODevice &Data);
    bool PostURL(const QString &URL, const QString &URLData, TStringList &DataStrings);
    /// Multipart upload of one file's content, with form fields before it.
    bool PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                  QIODevice &Data, TStrings &ResultData);
    bool PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                  const TzbvFormFields &Data, QIODevice &FileData, TStrings &ResultData);
    /// Uploads a file from disk with a separate client of default settings. Connection
    /// failures and refused answers come back in ErrMsg with false; a file that cannot be
    /// opened raises.
    bool PostFile(const QString &URL, const QString &FieldName, const QString &FileName,
                  TStrings &ResultData, QString &ErrMsg);

    /// Writes the text, after a round trip through Windows-1252, into the stream as UTF-8.
    static void ConvertToAnsiandStuffInStream(QIODevice &TargetStream, const QString &aString);
    /// The proxy named by the environment for a protocol ("<protocol>_proxy").
    static TzbvProxySetting EnvironmentProxy(const QString &Protocol);
    /// The multipart boundary: eight hexadecimal digits and a fixed suffix.
    static QString MakeBoundary();

    bool Debug() const { return m_debug; }
    void SetDebug(bool value) { m_debug = value; }
    bool DoTimeOuts() const { return m_doTimeOuts; }
    void SetDoTimeOuts(bool value) { m_doTimeOuts = value; }
    bool IgnoreConnectionReset() const { return m_ignoreConnectionReset; }
    void SetIgnoreConnectionReset(bool value) { m_ignoreConnectionReset = value; }
    const TConnectEvent &OnConnect() const { return m_onConnect; }
    void SetOnConnect(const TConnectEvent &value) { m_onConnect = value; }
    const TSocketError &OnSocketError() const { return m_onSocketError; }
    void SetOnSocketError(const TSocketError &value) { m_onSocketError = value; }
    const TCloseSocketEvent &OnCloseSocket() const { return m_onCloseSocket; }
    void SetOnCloseSocket(const TCloseSocketEvent &value) { m_onCloseSocket = value; }

    bool TryingConnection() const { return m_tryingConnection; }
    int CurrentConnectionNumber() const { return m_currentConnectionNumber; }

protected:
    /// When set, the response body goes here instead of Document.
    QIODevice *m_responseSink = nullptr;
    /// Largest piece of the body handed over at once (0: the library's own).
    int m_receiveBlockSize = 0;
    /// Called after each piece of the body with the bytes so far and the announced size (-1 when
    /// none); returning false stops the transfer.
    virtual bool DataMonitor(qint64 received, qint64 expected);

private:
    struct Transfer;
    bool sendMultipart(const QString &URL, const QByteArray &body, const QString &boundary,
                       TStrings &ResultData);

    bool m_tryingConnection = false;
    int m_currentConnectionNumber = 0;
    int m_startingConnectionNumber = 0;
    bool m_doTimeOuts = false;
    bool m_checkedForProxy = false;
    bool m_debug = false;
    QString m_currentProt;
    TConnectEvent m_onConnect;
    TSocketError m_onSocketError;
    TCloseSocketEvent m_onCloseSocket;
    bool m_socketOpened = false;
    bool m_ignoreConnectionReset = false;
};

/// Downloads to a file with progress, and checks a program's version against a downloaded list.
/// A file may be up to DefaultMaxDownloadSize, since it goes to disk.
class TzbvHTTPFileDownloader : public TzbvHttpSend
{
public:
    explicit TzbvHTTPFileDownloader(QObject *parent = nullptr);

    /// Set by the owner (for instance from OnDownloadProgress) to stop DownloadFileWithIE.
    bool CancelDownload = false;

    const TUploadProgressEvent &OnDownloadProgress() const { return m_onDownloadProgress; }
    void SetOnDownloadProgress(const TUploadProgressEvent &value) { m_onDownloadProgress = value; }

    /// GETs the URL into the file. True only for a 200 answer; any other answer raises "Unable
    /// to get file at location: "<URL>"" with the reply headers. The file is replaced only when
    /// the whole body arrived: on failure nothing is left behind and an older file is kept.
    bool DownloadFile(const QString &URL, const QString &FileName, TStrings *ResultData = nullptr);
    /// The plain download path: no cache, 2048-byte blocks, progress after each, stops when
    /// CancelDownload is set. True only when the announced length arrived in full with a 200
    /// answer; never raises.
    bool DownloadFileWithIE(const QString &aSourceURL, const QString &aTargetFile);
    /// Downloads the name=value list at SourceURL to TargetIni and tells whether StatusIni's
    /// number for MainFileName is at least the list's.
    bool IsFileCurrent(const QString &SourceURL, const QString &TargetIni, const QString &StatusIni,
                       const QString &MainFileName);

protected:
    bool DataMonitor(qint64 received, qint64 expected) override;

private:
    bool m_downloading = false;
    bool m_checkCancel = false;
    TUploadProgressEvent m_onDownloadProgress;
};
