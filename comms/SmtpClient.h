#pragma once

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSslSocket;

/// The connection to the SMTP server was not made within ConnectTimeoutMs.
class ESmtpConnectTimeout : public Exception
{
public:
    using Exception::Exception;
};

/// A socket or TLS failure during the SMTP conversation.
class ESmtpError : public Exception
{
public:
    using Exception::Exception;
};

/// A small synchronous SMTP client over QSslSocket. Every call blocks with time-outs, so it can
/// run on any thread (the socket belongs to the thread that connects). Commands go one at a
/// time; a refused command returns false and leaves the server's answer in ResultCode and
/// ResultString. Credentials are sent only over TLS unless RequireTlsForAuth is off.
class TSmtpClient
{
public:
    TSmtpClient();
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient &) = delete;
    TSmtpClient &operator=(const TSmtpClient &) = delete;

    QString TargetHost;
    QString TargetPort = QStringLiteral("25");
    QString UserName;
    QString Password;
    /// The name given in EHLO/HELO; the machine's host name when empty.
    QString HeloName;
    /// Upgrade with STARTTLS when the server offers it.
    bool AutoTLS = true;
    int ConnectTimeoutMs = 12000;
    int ReadTimeoutMs = 12000;
    bool RequireTlsForAuth = true;
    /// Off: a certificate that fails verification is noted in TlsError and the conversation goes
    /// on (mail servers delivering to each other do this).
    bool VerifyPeer = true;
    /// Extra trusted certificates (a site's own authority, a test server).
    QList<QSslCertificate> ExtraCaCertificates;

    /// Every chunk read (Writing false) or written; the credentials of AUTH are replaced by
    /// "*****".
    std::function<void(bool Writing, const QByteArray &Data)> OnMonitor;
    /// Socket events: Reason is the event's name ("Connect", "SocketClose", "Error", "StartTLS",
    /// "TLSError"), Value its text.
    std::function<void(const QString &Reason, const QString &Value)> OnStatus;

    /// Connects, greets, upgrades with STARTTLS when offered and AutoTLS, and authenticates when
    /// UserName is set. False when the server refuses any step or credentials would travel
    /// without TLS. Raises ESmtpConnectTimeout / ESmtpError on socket failures.
    bool Login();
    /// Connects, greets and upgrades as Login does, without authenticating.
    bool Connect();
    /// MAIL FROM, with SIZE (in bytes) when the server announced the extension.
    bool MailFrom(const QString &BareAddress, qint64 SizeBytes);
    /// RCPT TO for one address.
    bool MailTo(const QString &BareAddress);
    /// DATA with the message: line ends made CRLF, lines starting with "." doubled, final ".".
    bool MailData(const QByteArray &Message);
    /// QUIT (errors ignored) and close.
    void Logout();

    /// The last answer's text (all lines) and code.
    QString ResultString() const { return m_resultString; }
    int ResultCode() const { return m_resultCode; }
    /// Why the TLS upgrade or certificate check failed; empty when it did not.
    QString TlsError() const { return m_tlsError; }
    /// The extensions the server announced after EHLO (upper case keywords with their
    /// parameters).
    QStringList ESMTPcap() const { return m_capabilities; }
    bool IsConnected() const;

    /// The DATA payload of a message: CRLF line ends, dot-stuffed, ending in "\r\n.\r\n".
    static QByteArray PrepareData(const QByteArray &Message);
    /// The message with CR LF, lone LF and lone CR all made CR LF.
    static QByteArray NormaliseLineEnds(const QByteArray &Message);

private:
    bool command(const QByteArray &Line, int Expected, bool Redact = false);
    bool readResponse();
    bool greetAndUpgrade();
    bool ehlo();
    bool startTls();
    bool authenticate();
    void writeRaw(const QByteArray &Data, const QByteArray &Shown);
    void status(const QString &Reason, const QString &Value);
    QString findCapability(const QString &Keyword) const;

    std::unique_ptr<QSslSocket> m_socket;
    QStringList m_capabilities;
    QString m_resultString;
    int m_resultCode = 0;
    QString m_tlsError;
    bool m_tls = false;
};
