#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace smtptest {
/// The local SMTP server of smtp_test_server.py, run for one test class. Recipients whose local
/// part starts with "bad" and senders starting with "refused" are refused; a recipient starting
/// with "drop" makes the server close the connection in the middle of the DATA (logged as
/// event "drop"), one starting with "spam" makes it refuse the message with 554 after the DATA
/// (event "refused").
class SmtpTestServer
{
public:
    SmtpTestServer() = default;
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    /// Whether python3 with aiosmtpd is there; otherwise *Why says what is missing.
    static bool Available(QString *Why);
    /// Starts the server with extra options ("--tls cert key", "--auth user password",
    /// "--delay-ms n" for a server that answers each recipient n milliseconds late).
    bool Start(const QStringList &Options = {});
    quint16 Port() const { return m_port; }
    /// The logged events, optionally only those of one kind ("mail", "rcpt", "data", "auth").
    QList<QJsonObject> Events(const QString &Kind = QString()) const;
    /// The bodies of the DATA commands, as received (dot-stuffing undone by the server).
    QList<QByteArray> Messages() const;
    void ClearLog();

private:
    void showErrors() const;

    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
};

/// The message as Python's email package decodes it (see --parse in smtp_test_server.py); empty
/// when the script fails.
QJsonObject ParseWithPython(const QByteArray &Message);

/// A self-signed certificate for 127.0.0.1 made with openssl in Folder.
bool MakeTestCertificate(const QString &Folder, QString *CertificatePath, QString *KeyPath);
} // namespace smtptest
