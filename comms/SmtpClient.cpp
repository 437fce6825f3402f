/*
 * Carries on an SMTP conversation in blocking steps over one socket, from connection and optional
 * TLS upgrade to log-in, envelope, message and QUIT. Commands share one path that writes a line,
 * reads the complete answer into the result fields and compares its code with the expected one. A
 * refusal comes back as false, while a broken or silent connection raises an exception. Login or
 * Connect must come first, since the later commands use the socket made there; then MailFrom,
 * MailTo for each recipient, MailData and Logout. The capabilities from the last EHLO decide on
 * TLS, authentication and SIZE.
 */
#include "comms/SmtpClient.h"

#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {
const QByteArray SmtpCrlf = QByteArrayLiteral("\r\n");
const QByteArray SmtpHiddenText = QByteArrayLiteral("*****");

} // namespace

QByteArray TSmtpClient::NormaliseLineEnds(const QByteArray &Message)
{
    QByteArray out;
    out.reserve(Message.size() + Message.size() / 40 + 2);
    for (qsizetype i = 0; i < Message.size(); ++i) {
        const char c = Message.at(i);
        // A CR takes a directly following LF with it, otherwise an existing CR LF would become two
        // line ends. "a\r\nb\nc\rd" therefore has exactly three CR LF pairs afterwards.
        if (c == '\r') {
            out += SmtpCrlf;
            if (i + 1 < Message.size() && Message.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n')
            out += SmtpCrlf;
        else
            out += c;
    }
    return out;
}

namespace {
/// An address that could end or add an SMTP command is refused before it reaches the wire.
bool isSafeSmtpAddress(const QString &Address)
{
    for (const QChar c : Address)
        if (c == u'\r' || c == u'\n' || c == u'<' || c == u'>' || c == u'\0')
            return false;
    return true;
}
} // namespace

TSmtpClient::TSmtpClient() = default;

TSmtpClient::~TSmtpClient()
{
    // Drops the connection without QUIT, so destruction does not wait for the server; Logout is
    // the orderly end.
    if (m_socket)
        m_socket->abort();
}

bool TSmtpClient::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TSmtpClient::status(const QString &Reason, const QString &Value)
{
    if (OnStatus)
        OnStatus(Reason, Value);
}

void TSmtpClient::writeRaw(const QByteArray &Data, const QByteArray &Shown)
{
    if (OnMonitor)
        OnMonitor(true, Shown);
    m_socket->write(Data);
    // One wait may cover only part of the data, so it repeats until the buffer is empty.
    // ReadTimeoutMs limits each wait, not the whole write.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(ReadTimeoutMs)) {
            status(QStringLiteral("Error"), m_socket->errorString());
            throw ESmtpError(QStringLiteral("SMTP write to %1 failed: %2")
                                 .arg(TargetHost, m_socket->errorString()));
        }
    }
}

bool TSmtpClient::readResponse()
{
    m_resultCode = 0;
    m_resultString.clear();
    QStringList lines;
    for (;;) {
        while (!m_socket->canReadLine()) {
            if (!m_socket->waitForReadyRead(ReadTimeoutMs)) {
                status(QStringLiteral("Error"), m_socket->errorString());
                throw ESmtpError(QStringLiteral("SMTP answer from %1 not received: %2")
                                     .arg(TargetHost, m_socket->errorString()));
            }
        }
        const QByteArray line = m_socket->readLine();
        if (OnMonitor)
            OnMonitor(false, line);
        const QString text = QString::fromUtf8(line).trimmed();
        lines << text;
        // A hyphen after the code announces another line: "250-SIZE 1000" continues, "250 OK" ends
        // the answer. A line without a number gives code 0, which matches no expected code.
        if (text.size() < 4 || text.at(3) != u'-') {
            m_resultCode = text.left(3).toInt();
            m_resultString = lines.join(u'\n');
            return true;
        }
    }
}

bool TSmtpClient::command(const QByteArray &Line, int Expected, bool Redact)
{
    if (Redact) {
        // The monitor sees the command word (AUTH PLAIN ...), never the credentials.
        const qsizetype blank = Line.startsWith("AUTH ") ? Line.indexOf(' ', 5) : -1;
        const QByteArray shown = (blank > 0 ? Line.left(blank + 1) : QByteArray()) + SmtpHiddenText;
        writeRaw(Line + SmtpCrlf, shown + SmtpCrlf);
    } else
        writeRaw(Line + SmtpCrlf, Line + SmtpCrlf);
    readResponse();
    // Only the hundreds count, so 251 passes where 250 is expected.
    return m_resultCode / 100 == Expected / 100;
}

bool TSmtpClient::ehlo()
{
    QString name = HeloName.trimmed();
    if (name.isEmpty())
        name = QHostInfo::localHostName();
    // The name becomes part of a command line, so one containing a line break is replaced.
    if (name.isEmpty() || name.contains(u'\r') || name.contains(u'\n'))
        name = QStringLiteral("localhost");
    // Cleared before each EHLO, because what the server announced before TLS no longer holds
    // afterwards. If only HELO is accepted the list stays empty, and neither STARTTLS nor AUTH
    // counts as offered.
    m_capabilities.clear();
    if (command("EHLO " + name.toUtf8(), 250)) {
        const QStringList lines = m_resultString.split(u'\n');
        // The first line is the greeting. In the others, mid(4) cuts the code and separator:
        // "250-SIZE 1000" becomes "SIZE 1000".
        for (int i = 1; i < lines.size(); ++i)
            m_capabilities << lines.at(i).mid(4).trimmed();
        return true;
    }
    return command("HELO " + name.toUtf8(), 250);
}

QString TSmtpClient::findCapability(const QString &Keyword) const
{
    for (const QString &capability : m_capabilities) {
        const QString word = capability.section(u' ', 0, 0);
        // An empty result has to mean "not offered", so a keyword without parameters returns
        // itself: "STARTTLS" gives "STARTTLS", while "SIZE 1000" gives "1000".
        if (word.compare(Keyword, Qt::CaseInsensitive) == 0)
            return capability.mid(word.size()).trimmed().isEmpty()
                       ? Keyword
                       : capability.mid(word.size()).trimmed();
    }
    return QString();
}

bool TSmtpClient::startTls()
{
    if (!command("STARTTLS", 220))
        return false;
    status(QStringLiteral("StartTLS"), TargetHost);
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(ReadTimeoutMs)) {
        // The sslErrors handler may already have stored the certificate's fault, which says more
        // than the socket's general error.
        if (m_tlsError.isEmpty())
            m_tlsError = m_socket->errorString();
        status(QStringLiteral("TLSError"), m_tlsError);
        throw ESmtpError(QStringLiteral("TLS with %1 failed: %2").arg(TargetHost, m_tlsError));
    }
    m_tls = true;
    // The session starts afresh after the handshake, and servers often announce AUTH only now, so
    // the capabilities are asked for again.
    return ehlo();
}

bool TSmtpClient::greetAndUpgrade()
{
    readResponse();
    if (m_resultCode != 220)
        return false;
    if (!ehlo())
        return false;
    // Without an offer the conversation goes on unencrypted, and Login decides whether a password
    // may be sent. A refused STARTTLS, by contrast, fails the connection.
    if (AutoTLS && !m_tls && !findCapability(QStringLiteral("STARTTLS")).isEmpty())
        return startTls();
    return true;
}

bool TSmtpClient::Connect()
{
    m_tlsError.clear();
    m_tls = false;
    m_capabilities.clear();
    // Each connection gets a new socket. Its TLS settings and error handler must be in place
    // before startTls begins the handshake.
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = m_socket->sslConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!ExtraCaCertificates.isEmpty())
        config.addCaCertificates(ExtraCaCertificates);
    m_socket->setSslConfiguration(config);
    m_socket->setPeerVerifyName(TargetHost);
    QObject::connect(m_socket.get(), &QSslSocket::sslErrors,
                     [this](const QList<QSslError> &Errors) {
                         QStringList texts;
                         for (const QSslError &error : Errors)
                             texts << error.errorString();
                         m_tlsError = texts.join(QStringLiteral("; "));
                         status(QStringLiteral("TLSError"), m_tlsError);
                         // Mail servers delivering to each other accept any certificate; the
                         // fault is kept in TlsError for the log.
                         if (!VerifyPeer)
                             m_socket->ignoreSslErrors();
                     });

    bool portOk = false;
    // toUShort rejects text and numbers above 65535, so "70000" fails here just as "0" does.
    const quint16 port = TargetPort.trimmed().toUShort(&portOk);
    if (!portOk || port == 0)
        throw ESmtpError(QStringLiteral("Invalid SMTP port: %1").arg(TargetPort));
    m_socket->connectToHost(TargetHost, port);
    if (!m_socket->waitForConnected(ConnectTimeoutMs)) {
        const QString error = m_socket->errorString();
        status(QStringLiteral("Error"), error);
        const bool timedOut = m_socket->error() == QAbstractSocket::SocketTimeoutError;
        m_socket->abort();
        // A time-out has its own exception type, so callers can tell a server that never answered
        // from one that could not be reached for another reason.
        if (timedOut)
            throw ESmtpConnectTimeout(
                QStringLiteral("Connect to %1:%2 timed out").arg(TargetHost).arg(port));
        throw ESmtpError(
            QStringLiteral("Connect to %1:%2 failed: %3").arg(TargetHost).arg(port).arg(error));
    }
    status(QStringLiteral("Connect"), TargetHost + u':' + QString::number(port));
    return greetAndUpgrade();
}

bool TSmtpClient::authenticate()
{
    const QString mechanisms = findCapability(QStringLiteral("AUTH")).toUpper();
    // Split into whole words, so a method whose name merely contains PLAIN or LOGIN does not
    // match. PLAIN is preferred and needs a single exchange.
    const QStringList offered = mechanisms.split(u' ', Qt::SkipEmptyParts);
    if (offered.contains(QStringLiteral("PLAIN"))) {
        // The token is a zero byte, the user, a zero byte and the password. The first zero is
        // built by length because a "\0" literal would count as an empty string.
        const QByteArray token = QByteArray(1, '\0') + UserName.toUtf8() + '\0' + Password.toUtf8();
        return command("AUTH PLAIN " + token.toBase64(), 235, true);
    }
    if (offered.contains(QStringLiteral("LOGIN"))) {
        // The server prompts with 334 for the user name and again for the password; each step must
        // be accepted before the next is sent.
        if (!command("AUTH LOGIN", 334))
            return false;
        if (!command(UserName.toUtf8().toBase64(), 334, true))
            return false;
        return command(Password.toUtf8().toBase64(), 235, true);
    }
    m_resultCode = 0;
    m_resultString = QStringLiteral("The server offers no supported authentication method");
    return false;
}

bool TSmtpClient::Login()
{
    if (!Connect())
        return false;
    // Without a user name, a greeted connection is all that is wanted.
    if (UserName.isEmpty())
        return true;
    if (!m_tls && RequireTlsForAuth) {
        // Code 0 marks a refusal made on this side, with no answer from the server behind it.
        m_resultCode = 0;
        m_resultString = QStringLiteral("The server offers no TLS; the password is not sent");
        status(QStringLiteral("Error"), m_resultString);
        return false;
    }
    return authenticate();
}

bool TSmtpClient::MailFrom(const QString &BareAddress, qint64 SizeBytes)
{
    // An empty sender passes and yields "MAIL FROM:<>", the null return path used for bounce
    // messages. MailTo refuses an empty address.
    if (!isSafeSmtpAddress(BareAddress)) {
        m_resultCode = 0;
        m_resultString = QStringLiteral("Invalid sender address");
        return false;
    }
    QByteArray line = "MAIL FROM:<" + BareAddress.toUtf8() + '>';
    if (!findCapability(QStringLiteral("SIZE")).isEmpty() && SizeBytes > 0)
        line += " SIZE=" + QByteArray::number(SizeBytes);
    return command(line, 250);
}

bool TSmtpClient::MailTo(const QString &BareAddress)
{
    if (!isSafeSmtpAddress(BareAddress) || BareAddress.trimmed().isEmpty()) {
        m_resultCode = 0;
        m_resultString = QStringLiteral("Invalid recipient address");
        return false;
    }
    return command("RCPT TO:<" + BareAddress.toUtf8() + '>', 250);
}

QByteArray TSmtpClient::PrepareData(const QByteArray &Message)
{
    const QByteArray text = NormaliseLineEnds(Message);
    QByteArray out;
    out.reserve(text.size() + 64);
    bool lineStart = true;
    for (const char c : text) {
        // The receiver removes one dot from a line that starts with one, and a lone dot ends the
        // message. So ".a" becomes "..a\r\n.\r\n" in full.
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // The final dot must stand on its own line. An empty message needs no added line end, as the
    // DATA command's own precedes the dot.
    if (!out.isEmpty() && !out.endsWith(SmtpCrlf))
        out += SmtpCrlf;
    out += ".\r\n";
    return out;
}

bool TSmtpClient::MailData(const QByteArray &Message)
{
    // The text may follow only after the server's go-ahead, 354.
    if (!command("DATA", 354))
        return false;
    const QByteArray data = PrepareData(Message);
    writeRaw(data, data);
    readResponse();
    // This second answer, after the final dot, is the one that says whether the server took the
    // message.
    return m_resultCode / 100 == 2;
}

void TSmtpClient::Logout()
{
    if (!m_socket)
        return;
    if (IsConnected()) {
        try {
            // QUIT overwrites ResultCode and ResultString, so a caller who needs the previous
            // answer must read it before Logout.
            command("QUIT", 221);
        } catch (const Exception &) {
            // The server may close first; the session is over either way.
        }
        m_socket->disconnectFromHost();
        // Waits at most one second for the close; abort() below ends whatever is left.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    status(QStringLiteral("SocketClose"), TargetHost);
    m_socket->abort();
    m_socket.reset();
    m_tls = false;
}
