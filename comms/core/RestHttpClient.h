#pragma once

// The HTTP client every JSON REST client of the program makes its requests with: one object
// per request, a body that the answer replaces, extra header lines, a content type, and a call
// that says whether the exchange completed. It runs on the program's HTTP client (TzbvHttpSend):
// TLS peers are always verified against the system's authorities and those of the default TLS
// configuration, and each request is made once. A client may have its exchange wait on a worker
// behind the program's progress dialog, whose Cancel stops it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace rest_http_messages {
/// The progress dialog while an exchange waits off the window's thread: its caption, and the
/// request (method and address without its query, which may carry a key).
inline const QString SRequestCaption = QStringLiteral("Waiting for the web service");
inline const QString SRequestUnderWay = QStringLiteral("%1 %2");
/// LastError of an exchange that the user's Cancel stopped before its answer came.
inline const QString SRequestCancelled =
    QStringLiteral("The request was cancelled before its answer came.");
} // namespace rest_http_messages

class TRestHttpClient
{
public:
    /// The request body before HTTPMethod, the answer's body after it.
    QByteArray Document;
    /// Extra request lines, each "Name: value".
    QStringList Headers;
    QString MimeType = QStringLiteral("text/html");
    /// Seconds an idle connection may be kept open.
    int KeepAliveTimeout = 0;
    /// Milliseconds the whole exchange may take.
    int Timeout = 60000;
    /// Bytes of answer body taken at most; a longer answer fails the exchange.
    qint64 MaxResponseSize;

    /// The answer's status code and reason text (0 and empty when none came).
    int ResultCode = 0;
    QString ResultString;
    /// What went wrong with the connection itself (refused, timed out, TLS refused, the answer
    /// lost, too large or redirected from https to http, a credential refused for plain http);
    /// empty when an answer came.
    QString LastError;
    /// Made from the application's thread with the transmission runner installed, the exchange
    /// waits on a worker behind a progress dialog with Cancel while this thread keeps turning.
    /// Off by default: a caller must be ready for the events its window's thread then handles.
    bool WaitOffWindowThread = false;
    /// The user's Cancel stopped the last exchange before its answer came (LastError says so).
    bool Cancelled = false;

    TRestHttpClient();

    /// Sends the method (any verb; the body goes with it whenever there is one) to the URL, once:
    /// it is never sent again, even when the connection closes before an answer. True when an
    /// answer came, whatever its status; false when the exchange did not complete, which says
    /// nothing of whether the peer acted on the request. With WaitOffWindowThread the wait may
    /// go to a worker (see there), whose Cancel ends it at once (Cancelled); a thread's stop
    /// scope (TzbvHttpStopScope) that stops the exchange counts as a Cancel too.
    bool HTTPMethod(const QString &method, const QString &url);

private:
    bool exchange(const QString &method, const QString &url);
};

/// A new client with a keep-alive of 600 seconds, the content type
/// "application/json;charset=UTF-8", the header "Accept: */*" and, only when the token is not
/// blank, "Authorization: Bearer <token>" with the token as given.
std::unique_ptr<TRestHttpClient> getHttpClient(const QString &bearerToken);
/// Appends the text's UTF-8 bytes (no byte-order mark) to the stream.
void WriteUtf8ToStream(QByteArray &stream, const QString &text);
/// Adds an HTTP basic authorization line for the account to the client's headers.
void SetBasicAuthentication(TRestHttpClient &client, const QString &user, const QString &password);

/// The base address of one of the maker's services: the environment variable of that name
/// when it is set (an installation's or a test's own server), otherwise the built-in address.
QString ServiceBaseAddress(const QString &environmentVariable, const QString &builtIn);
