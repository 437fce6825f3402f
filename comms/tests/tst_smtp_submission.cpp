#include "SmtpTestServer.h"

#include "comms/SmtpClient.h"
#include "comms/SmtpSubmission.h"
#include "platform/core/Exception.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace smtptest {
/// What one submission reported: status lines, failure reports, pauses and the messages built.
struct SubmissionRecord
{
    QStringList lines;
    QStringList mailStatus;
    QList<int> pauses;
    QStringList builtFor;
    QStringList badAddresses;
};

QByteArray testMessage(const QString &Body)
{
    return "From: sender@x.org\r\nTo: to@x.org\r\nSubject: Test\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
           Body.toUtf8();
}

TSmtpSubmission submissionTo(quint16 Port, SubmissionRecord &Record)
{
    TSmtpSubmission s;
    s.MailHost = QStringLiteral("127.0.0.1");
    s.Port = Port;
    s.From = QStringLiteral("Sender Name <sender@x.org>");
    s.EmailTo = QStringLiteral("to@x.org");
    s.BuildMessage = [&Record](const QString &BatchBcc) {
        Record.builtFor << BatchBcc;
        return testMessage(QStringLiteral("Hello\n"));
    };
    s.Report = [&Record](int, int, const QString &Text) { Record.lines << Text; };
    s.MailStatus = [&Record](const QString &Address, const QString &Message, const QString &Status,
                             const QString &Name) {
        Record.mailStatus << Address << Message << Status << Name;
    };
    s.Pause = [&Record](int Ms) { Record.pauses << Ms; };
    s.BadAddresses = &Record.badAddresses;
    return s;
}

QStringList rcptAddresses(const QList<QJsonObject> &Events)
{
    QStringList addresses;
    for (const QJsonObject &event : Events)
        addresses << event.value(QStringLiteral("address")).toString();
    return addresses;
}
} // namespace smtptest

/// SMTP submission in Bcc batches against a local SMTP server.
class SmtpSubmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void bccBatchesOfMaxRecipients();
    void singleMessageKeepsDotLinesAndCountsBytes();
    void caseDuplicateGetsOneRcpt();
    void refusedRecipientCancelledByHandler();
    void refusedRecipientWithoutHandler_data();
    void refusedRecipientWithoutHandler();
    void allRecipientsRefused();
    void refusedSenderRaises();
    void credentialsNeverWithoutTls();
    void startTlsAndAuthWithoutCredentialsInLog();
    void untrustedCertificateFailsLogin();

private:
    bool startTlsServer();

    smtptest::SmtpTestServer m_server;
    smtptest::SmtpTestServer m_tlsServer;
    QTemporaryDir m_dir;
    QString m_certificate;
};

void SmtpSubmissionTest::initTestCase()
{
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    // The plain server offers AUTH without TLS, as a careless server would.
    QVERIFY(m_server.Start({QStringLiteral("--auth"), QStringLiteral("mailuser"),
                            QStringLiteral("s3cr3t-Pa55"), QStringLiteral("--auth-without-tls")}));
}

void SmtpSubmissionTest::init()
{
    m_server.ClearLog();
    m_tlsServer.ClearLog();
}

bool SmtpSubmissionTest::startTlsServer()
{
    if (m_tlsServer.Port() != 0)
        return true;
    QString key;
    return smtptest::MakeTestCertificate(m_dir.path(), &m_certificate, &key) &&
           m_tlsServer.Start({QStringLiteral("--tls"), m_certificate, key, QStringLiteral("--auth"),
                              QStringLiteral("mailuser"), QStringLiteral("s3cr3t-Pa55")});
}

void SmtpSubmissionTest::bccBatchesOfMaxRecipients()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    QStringList bcc;
    for (int i = 0; i < 120; ++i)
        bcc << QStringLiteral("b%1@x.org").arg(i, 3, 10, QLatin1Char('0'));
    s.BCC = bcc.join(u',');
    SendSmtpBatches(s);

    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 3);
    QList<int> bccPerMessage;
    QStringList delivered;
    for (const QJsonObject &event : data) {
        QStringList rcpts;
        for (const QJsonValue &rcpt : event.value(QStringLiteral("rcpts")).toArray())
            rcpts << rcpt.toString();
        QVERIFY(rcpts.contains(QStringLiteral("to@x.org")));
        QCOMPARE(event.value(QStringLiteral("sender")).toString(), QStringLiteral("sender@x.org"));
        rcpts.removeAll(QStringLiteral("to@x.org"));
        bccPerMessage << int(rcpts.size());
        delivered << rcpts;
    }
    QCOMPARE(bccPerMessage, (QList<int>{49, 49, 22}));
    delivered.sort();
    QCOMPARE(delivered, bcc);
    QCOMPARE(record.builtFor.size(), 3);
    QCOMPARE(record.builtFor.first().split(u',').size(), 49);
    QCOMPARE(record.pauses, (QList<int>{100, 100, 100}));
}

void SmtpSubmissionTest::singleMessageKeepsDotLinesAndCountsBytes()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.RateLimit = 0;
    // Lone LF line ends, a non-ASCII body, a line of one dot and one starting with two.
    const QByteArray message = QStringLiteral("From: sender@x.org\nTo: to@x.org\nSubject: Test\n\n"
                                              "Grüße – 10 €\n.\n..twice\nlast line\n")
                                   .toUtf8();
    s.BuildMessage = [&message](const QString &) { return message; };
    SendSmtpBatches(s);

    const QByteArray sent = QByteArray(message).replace("\n", "\r\n");
    QCOMPARE(m_server.Messages(), QList<QByteArray>{sent});
    const QJsonArray options =
        m_server.Events(QStringLiteral("mail")).first().value(QStringLiteral("options")).toArray();
    QCOMPARE(options.size(), 1);
    QCOMPARE(options.first().toString(), QStringLiteral("SIZE=%1").arg(sent.size()));
    QVERIFY(record.pauses.isEmpty());
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): recipients: to@x.org")));
}

void SmtpSubmissionTest::caseDuplicateGetsOneRcpt()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("Ann Lee <Ann@X.org>, zed@x.org");
    s.CC = QStringLiteral("\"Lee, Ann\" <ANN@x.org>");
    s.BCC = QStringLiteral("ann@x.org");
    SendSmtpBatches(s);

    QCOMPARE(smtptest::rcptAddresses(m_server.Events(QStringLiteral("rcpt"))),
             (QStringList{"Ann@X.org", "zed@x.org"}));
    QCOMPARE(m_server.Events(QStringLiteral("data")).size(), 1);
}

void SmtpSubmissionTest::refusedRecipientCancelledByHandler()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("ok@x.org, bad1@x.org");
    QStringList offered;
    s.RecipientsRejected = [&offered](const QStringList &Rejected, bool &ContinueSending) {
        offered = Rejected;
        ContinueSending = false;
    };
    SendSmtpBatches(s);

    QCOMPARE(offered, QStringList{"bad1@x.org"});
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
    QVERIFY(record.lines.contains(QStringLiteral(
        "TzbvMailMsg.MailWithSynapse(): send cancelled after rejected recipients were found")));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): email not sent - cancelled by user")));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): Before SMTP.Logout()")));
}

void SmtpSubmissionTest::refusedRecipientWithoutHandler_data()
{
    QTest::addColumn<bool>("includeReason");
    QTest::addColumn<QString>("badEntry");
    QTest::newRow("address") << false << "bad1@x.org";
    QTest::newRow("reason") << true
                            << "Rejected by SMTP server: 550 5.1.1 <bad1@x.org>: Recipient "
                               "address rejected";
}

void SmtpSubmissionTest::refusedRecipientWithoutHandler()
{
    QFETCH(bool, includeReason);
    QFETCH(QString, badEntry);
    smtptest::SubmissionRecord record;
    record.badAddresses << QStringLiteral("earlier@x.org");
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("ok@x.org, bad1@x.org");
    s.IncludeBadAddressReason = includeReason;
    SendSmtpBatches(s);

    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().value(QStringLiteral("rcpts")).toArray(), QJsonArray{"ok@x.org"});
    QCOMPARE(record.badAddresses, (QStringList{"earlier@x.org", badEntry}));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): SMTP.MailTo(bad1@x.org) rejected")));
    QVERIFY(record.lines.contains(QStringLiteral(
        "TzbvMailMsg.MailWithSynapse(): The following bad addresses were detected")));
}

void SmtpSubmissionTest::allRecipientsRefused()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("bad1@x.org; bad2@x.org");
    bool handlerAsked = false;
    s.RecipientsRejected = [&handlerAsked](const QStringList &, bool &) { handlerAsked = true; };
    try {
        SendSmtpBatches(s);
        QFAIL("the send should have been refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpNoRecipients));
    }
    QVERIFY(handlerAsked);
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
    QCOMPARE(record.badAddresses, (QStringList{"bad1@x.org", "bad2@x.org"}));
}

void SmtpSubmissionTest::refusedSenderRaises()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.From = QStringLiteral("refused@x.org");
    try {
        SendSmtpBatches(s);
        QFAIL("a refused sender must not pass for a sent message");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpSenderRejected));
    }
    QVERIFY(m_server.Events(QStringLiteral("rcpt")).isEmpty());
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): Before SMTP.Logout()")));
}

void SmtpSubmissionTest::credentialsNeverWithoutTls()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("s3cr3t-Pa55");
    s.Verbose = true;
    s.SocketLogging = true;
    try {
        SendSmtpBatches(s);
        QFAIL("credentials must not travel without TLS");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpLoginFailed));
    }
    QCOMPARE(record.mailStatus,
             (QStringList{"", "Email server authentication failed", "error", ""}));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): SMTP.Login() failed")));
    QVERIFY(m_server.Events(QStringLiteral("auth")).isEmpty());
    QVERIFY(m_server.Events(QStringLiteral("mail")).isEmpty());
    QVERIFY(!record.lines.join(u'\n').contains(QStringLiteral("s3cr3t")));
}

void SmtpSubmissionTest::startTlsAndAuthWithoutCredentialsInLog()
{
    QVERIFY(startTlsServer());
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_tlsServer.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("s3cr3t-Pa55");
    s.Verbose = true;
    s.SocketLogging = true;
    s.ExtraCaCertificates = QSslCertificate::fromPath(m_certificate);
    QCOMPARE(s.ExtraCaCertificates.size(), 1);
    SendSmtpBatches(s);

    const QList<QJsonObject> data = m_tlsServer.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 1);
    QVERIFY(data.first().value(QStringLiteral("tls")).toBool());
    QVERIFY(data.first().value(QStringLiteral("authenticated")).toBool());

    const QString log = record.lines.join(u'\n');
    QVERIFY(log.contains(QStringLiteral("TzbvMailMsg.SynapseMonitor() : STARTTLS")));
    QVERIFY(log.contains(QStringLiteral("TzbvMailMsg.SocketStatus()   : StartTLS, 127.0.0.1")));
    QVERIFY(log.contains(QStringLiteral("TzbvMailMsg.SynapseMonitor() : AUTH ")));
    for (const QByteArray &secret :
         {QByteArray("s3cr3t"), QByteArray("s3cr3t-Pa55").toBase64(),
          QByteArray("mailuser").toBase64(), QByteArray("\0mailuser\0s3cr3t-Pa55", 21).toBase64()})
        QVERIFY2(!log.contains(QString::fromLatin1(secret)), secret.constData());
}

void SmtpSubmissionTest::untrustedCertificateFailsLogin()
{
    QVERIFY(startTlsServer());
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_tlsServer.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("s3cr3t-Pa55");
    try {
        SendSmtpBatches(s);
        QFAIL("an unverified certificate must end the log-in");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpLoginFailed));
    }
    QVERIFY(m_tlsServer.Events(QStringLiteral("auth")).isEmpty());
}

QTEST_GUILESS_MAIN(SmtpSubmissionTest)
#include "tst_smtp_submission.moc"
