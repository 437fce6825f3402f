/*
 * Runs a Python script as a child process that plays the SMTP server, and reads back what it saw.
 * Start waits for the port the script prints; the script's events go to a JSON lines file in a
 * temporary folder, from which Events and Messages read afresh at each call. Tests should ask
 * Available first, as Start depends on the same interpreter. The free functions use the script to
 * decode a message and openssl to make a certificate.
 */
#include "SmtpTestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

namespace smtptest {
namespace {
QString python()
{
    // The system interpreter has Debian's python3-aiosmtpd even when another python3 is first
    // on the path.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
}

QString script()
{
    // TH_SOURCE_DIR names the source root. Without it the script is looked for beside this source
    // file, which works only while the compiled-in path still exists.
    const QString root = qEnvironmentVariable("TH_SOURCE_DIR");
    if (root.isEmpty())
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
               QStringLiteral("/smtp_test_server.py");
    return root + QStringLiteral("/comms/tests/smtp_test_server.py");
}
} // namespace

SmtpTestServer::~SmtpTestServer()
{
    if (m_process) {
        // Closing its input gives the script an end of file and up to two seconds to leave; after
        // that it is killed. This happens before the members are destroyed, so the server is
        // stopped before its folder is removed.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(2000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
}

bool SmtpTestServer::Available(QString *Why)
{
    // -1 means not checked yet. The outcome, 0 or 1, is kept for the whole process, so the
    // interpreter is started for this check only once.
    static int state = -1;
    static QString reason;
    if (state < 0) {
        QProcess check;
        check.start(python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        // An interpreter that cannot be started, hangs for 20 seconds, crashes or fails the import
        // all count as not available.
        state = check.waitForFinished(20000) && check.exitStatus() == QProcess::NormalExit &&
                check.exitCode() == 0;
        if (!state)
            reason = QStringLiteral("python3 with aiosmtpd is not installed");
    }
    // Empty when the server is available.
    if (Why)
        *Why = reason;
    return state == 1;
}

bool SmtpTestServer::Start(const QStringList &Options)
{
    m_process = std::make_unique<QProcess>();
    // The server's own complaints (a client dropping a refused TLS handshake) stay in a file,
    // shown only when the server does not come up.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.err")));
    m_process->start(python(), QStringList{script(), QStringLiteral("--log"),
                                           m_dir.filePath(QStringLiteral("log.jsonl"))} +
                                   Options);
    if (!m_process->waitForStarted(20000))
        return false;
    bool ready = true;
    // Output may arrive in pieces, so this waits for a full line. A wait that brings nothing
    // within 20 seconds, or the end of the process, stops the loop.
    while (ready && !m_process->canReadLine())
        ready = m_process->waitForReadyRead(20000);
    const QByteArray line = ready ? m_process->readLine().trimmed() : QByteArray();
    if (!line.startsWith("PORT ")) {
        showErrors();
        return false;
    }
    // "PORT 40123" gives 40123. Text that is no number, or one above 65535, gives 0 and so a
    // failed start.
    m_port = line.mid(5).toUShort();
    return m_port != 0;
}

void SmtpTestServer::showErrors() const
{
    QFile errors(m_dir.filePath(QStringLiteral("server.err")));
    if (errors.open(QIODevice::ReadOnly))
        qWarning("%s", errors.readAll().constData());
}

QList<QJsonObject> SmtpTestServer::Events(const QString &Kind) const
{
    QList<QJsonObject> events;
    QFile file(m_dir.filePath(QStringLiteral("log.jsonl")));
    // No file means nothing has been logged, which is an empty list and not an error.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QJsonObject event = QJsonDocument::fromJson(file.readLine()).object();
        if (Kind.isEmpty() || event.value(QStringLiteral("event")).toString() == Kind)
            events << event;
    }
    return events;
}

QList<QByteArray> SmtpTestServer::Messages() const
{
    QList<QByteArray> messages;
    // The content is base64 in the log because JSON text cannot carry arbitrary bytes.
    for (const QJsonObject &event : Events(QStringLiteral("data")))
        messages << QByteArray::fromBase64(
            event.value(QStringLiteral("content")).toString().toLatin1());
    return messages;
}

void SmtpTestServer::ClearLog()
{
    QFile::remove(m_dir.filePath(QStringLiteral("log.jsonl")));
}

QJsonObject ParseWithPython(const QByteArray &Message)
{
    QProcess parser;
    parser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    parser.start(python(), {script(), QStringLiteral("--parse")});
    if (!parser.waitForStarted(20000))
        return {};
    parser.write(Message);
    // Tells the script that the message is complete; QProcess closes the channel only after the
    // pending bytes are written.
    parser.closeWriteChannel();
    if (!parser.waitForFinished(20000) || parser.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
}

bool MakeTestCertificate(const QString &Folder, QString *CertificatePath, QString *KeyPath)
{
    *CertificatePath = Folder + QStringLiteral("/server.crt");
    *KeyPath = Folder + QStringLiteral("/server.key");
    QProcess openssl;
    // The key has no passphrase, so a server can load it unattended. The address is also given as
    // subjectAltName, since TLS clients match an IP address there and not in the common name.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), *KeyPath, QStringLiteral("-out"), *CertificatePath,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return openssl.waitForFinished(20000) && openssl.exitCode() == 0 &&
           QFileInfo::exists(*CertificatePath);
}
} // namespace smtptest
