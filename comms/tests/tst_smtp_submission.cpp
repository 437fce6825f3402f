/*
 * Drives SendSmtpBatches, and once the whole TzbvMailMsg component, against a local SMTP server
 * and judges the result from both ends. submissionTo wires the callbacks of a TSmtpSubmission to a
 * SubmissionRecord, so a test reads the client's side from the record and the server's side from
 * its event log. One plain server is started up front and shared by the tests; a second one with
 * TLS starts when a test first asks for it. Both logs are emptied before each test, so event
 * counts refer to that test alone. The last test has Python parse the message to check the MIME
 * encoding independently.
 */
#include "SmtpTestServer.h"

#include "comms/SmtpClient.h"
#include "comms/SmtpSubmission.h"
#include "comms/zbvSendMail.h"
#include "platform/core/Exception.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace smtptest {
/// What one submission reported: status lines, failure reports, pauses and the messages built.
struct SubmissionRecord
{
    // Status texts in the order they were reported; the two numbers that come with each one are
    // dropped.
    QStringList lines;
    // Flat list: each failure report adds four strings in the order address, message, status,
    // name, so a single report compares against a list of four.
    QStringList mailStatus;
    // Milliseconds asked for by each pause; nothing really waits, which keeps the batch tests
    // quick.
    QList<int> pauses;
    // The Bcc text handed to BuildMessage, one entry for each message built.
    QStringList builtFor;
    QStringList badAddresses;
};

// Puts a complete header block before Body. The header lines already end in CRLF, while Body is
// appended with whatever line ends the caller gave it.
QByteArray testMessage(const QString &Body)
{
    return "From: sender@x.org\r\nTo: to@x.org\r\nSubject: Test\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
           Body.toUtf8();
}

// Returns a submission for one recipient that needs no login. Its callbacks and BadAddresses point
// into Record, so Record has to outlive the submission; the tests declare it first for that
// reason.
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

// Keeps the order in which the server saw the RCPT commands, so a test can check order as well as
// content.
QStringList rcptAddresses(const QList<QJsonObject> &Events)
{
    QStringList addresses;
    for (const QJsonObject &event : Events)
        addresses << event.value(QStringLiteral("address")).toString();
    return addresses;
}

// Envelope recipients of one delivered message, sorted so that expected lists can be written
// alphabetically whatever order the client used.
QStringList dataRecipients(const QJsonObject &DataEvent)
{
    QStringList rcpts;
    for (const QJsonValue &rcpt : DataEvent.value(QStringLiteral("rcpts")).toArray())
        rcpts << rcpt.toString();
    rcpts.sort();
    return rcpts;
}

/// Display names and addresses of one address header as Python read it: "name|address".
QStringList pythonMailboxes(const QJsonObject &Parsed, const QString &Header)
{
    // A header missing from Parsed gives an empty array and so an empty list, which fails a
    // comparison instead of crashing.
    QStringList mailboxes;
    for (const QJsonValue &v : Parsed.value(Header).toArray())
        mailboxes << v[QStringLiteral("name")].toString() + u'|' +
                         v[QStringLiteral("address")].toString();
    return mailboxes;
}
} // namespace smtptest

/// SMTP submission in Bcc batches against a local SMTP server.
class SmtpSubmissionTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order: initTestCase once, init before each test and
    // each data row. A slot ending in _data is no test itself but supplies the rows for the slot
    // of the same name.
    void initTestCase();
    void init();

    void bccBatchesOfMaxRecipients();
    void singleMessageKeepsDotLinesAndCountsBytes();
    void caseDuplicateGetsOneRcpt();
    void refusedRecipientCancelledByHandler();
    void refusedRecipientHandlerContinues();
    void refusedRecipientWithoutHandler_data();
    void refusedRecipientWithoutHandler();
    void allRecipientsRefused();
    void refusedSenderRaises();
    void linkDroppedDuringData_data();
    void linkDroppedDuringData();
    void credentialsNeverWithoutTls();
    void wrongPasswordFailsLogin();
    void startTlsAndAuthWithoutCredentialsInLog();
    void untrustedCertificateFailsLogin();
    void pythonDecodesComponentMessage();

private:
    bool startTlsServer();

    // Speaks without TLS and runs from initTestCase onwards.
    smtptest::SmtpTestServer m_server;
    // Stays unstarted, with port 0, until a test calls startTlsServer.
    smtptest::SmtpTestServer m_tlsServer;
    // Holds the test certificate and the attachment file; QTemporaryDir removes the folder when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the TLS server's certificate, filled by startTlsServer. A test that wants to trust
    // the certificate must call that method first, otherwise this is empty.
    QString m_certificate;
};

// A QSKIP here skips the whole test class, so a machine that cannot run the server reports a skip
// with the reason instead of a row of failures.
void SmtpSubmissionTest::initTestCase()
{
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    // The plain server offers AUTH without TLS, as a careless server would.
    QVERIFY(m_server.Start({QStringLiteral("--auth"), QStringLiteral("mailuser"),
                            QStringLiteral("s3cr3t-Pa55"), QStringLiteral("--auth-without-tls")}));
}

// The TLS server is cleared too, although it may not have been started yet at this point.
void SmtpSubmissionTest::init()
{
    m_server.ClearLog();
    m_tlsServer.ClearLog();
}

// Starts the TLS server on first use and does nothing afterwards, so the tests that need it can
// run alone or in any order. False means that either the certificate could not be made or the
// server did not start; callers wrap it in QVERIFY.
bool SmtpSubmissionTest::startTlsServer()
{
    if (m_tlsServer.Port() != 0)
        return true;
    QString key;
    return smtptest::MakeTestCertificate(m_dir.path(), &m_certificate, &key) &&
           m_tlsServer.Start({QStringLiteral("--tls"), m_certificate, key, QStringLiteral("--auth"),
                              QStringLiteral("mailuser"), QStringLiteral("s3cr3t-Pa55")});
}

// With the default limit each message carries the To address plus at most 49 Bcc addresses, so 120
// Bcc addresses need three messages of 49, 49 and 22.
void SmtpSubmissionTest::bccBatchesOfMaxRecipients()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    QStringList bcc;
    // Padding to three digits gives b000 to b119, whose text order equals their number order. That
    // lets the sorted deliveries be compared directly with bcc further down.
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
        // The To address belongs to the envelope of every batch; it is taken out afterwards so
        // that the Bcc addresses can be counted alone.
        QVERIFY(rcpts.contains(QStringLiteral("to@x.org")));
        QCOMPARE(event.value(QStringLiteral("sender")).toString(), QStringLiteral("sender@x.org"));
        rcpts.removeAll(QStringLiteral("to@x.org"));
        bccPerMessage << int(rcpts.size());
        delivered << rcpts;
    }
    QCOMPARE(bccPerMessage, (QList<int>{49, 49, 22}));
    delivered.sort();
    // Equality of the full lists shows that no Bcc address was lost or delivered twice at a batch
    // border.
    QCOMPARE(delivered, bcc);
    QCOMPARE(record.builtFor.size(), 3);
    // The callback receives the Bcc addresses of its own batch, not the full list of 120.
    QCOMPARE(record.builtFor.first().split(u',').size(), 49);
    // Three batches give three pauses, so the count follows the number of messages and not the
    // gaps between them.
    QCOMPARE(record.pauses, (QList<int>{100, 100, 100}));
}

// The client must turn lone LF into CRLF, escape leading dots for the transfer and announce the
// right size. The server's copy has the escapes undone, so it must equal the message with nothing
// but its line ends changed.
void SmtpSubmissionTest::singleMessageKeepsDotLinesAndCountsBytes()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    // A rate limit of 0 switches the pauses off, which the check on record.pauses relies on.
    s.RateLimit = 0;
    // Lone LF line ends, a non-ASCII body, a line of one dot and one starting with two.
    const QByteArray message = QStringLiteral("From: sender@x.org\nTo: to@x.org\nSubject: Test\n\n"
                                              "Grüße – 10 €\n.\n..twice\nlast line\n")
                                   .toUtf8();
    s.BuildMessage = [&message](const QString &) { return message; };
    SendSmtpBatches(s);

    // Works on a copy because replace changes the array in place. The message has eight line ends,
    // so sent is eight bytes longer than message.
    const QByteArray sent = QByteArray(message).replace("\n", "\r\n");
    QCOMPARE(m_server.Messages(), QList<QByteArray>{sent});
    const QJsonArray options =
        m_server.Events(QStringLiteral("mail")).first().value(QStringLiteral("options")).toArray();
    QCOMPARE(options.size(), 1);
    // SIZE counts bytes after the line-end change and without the added dots. Bytes and characters
    // differ here: the line "Grüße – 10 €" has 12 characters but 18 bytes in UTF-8.
    QCOMPARE(options.first().toString(), QStringLiteral("SIZE=%1").arg(sent.size()));
    QVERIFY(record.pauses.isEmpty());
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): recipients: to@x.org")));
}

// One mailbox appears in To, Cc and Bcc in three spellings. Duplicates are found without regard to
// case and across the three fields, and the first spelling is the one sent.
void SmtpSubmissionTest::caseDuplicateGetsOneRcpt()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("Ann Lee <Ann@X.org>, zed@x.org");
    // The comma inside the quoted name must not split the entry into two addresses.
    s.CC = QStringLiteral("\"Lee, Ann\" <ANN@x.org>");
    s.BCC = QStringLiteral("ann@x.org");
    SendSmtpBatches(s);

    QCOMPARE(smtptest::rcptAddresses(m_server.Events(QStringLiteral("rcpt"))),
             (QStringList{"Ann@X.org", "zed@x.org"}));
    // The Bcc list holds nothing but a duplicate, and still exactly one message goes out.
    QCOMPARE(m_server.Events(QStringLiteral("data")).size(), 1);
}

// When the handler says no, the whole message is dropped, even for the recipient that was
// accepted. This counts as a user's decision, so SendSmtpBatches returns normally, and an
// exception here would fail the test.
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

    // The handler is offered the refused addresses alone, not the accepted ones.
    QCOMPARE(offered, QStringList{"bad1@x.org"});
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
    QVERIFY(record.lines.contains(QStringLiteral(
        "TzbvMailMsg.MailWithSynapse(): send cancelled after rejected recipients were found")));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): email not sent - cancelled by user")));
    // Cancelling still goes through the regular end of the session.
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): Before SMTP.Logout()")));
}

// Consent to go on drops the refused address from its own batch and leaves the next batch
// untouched.
void SmtpSubmissionTest::refusedRecipientHandlerContinues()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    // Two Bcc per batch: the refused one is in the first batch, the second batch still goes.
    s.MaxRecipients = 3;
    s.EmailTo = QStringLiteral("ok@x.org");
    s.BCC = QStringLiteral("b1@x.org, bad2@x.org, b3@x.org, b4@x.org");
    QList<QStringList> offered;
    // Each call appends its own list, so a needless second question for the clean batch would show
    // up in offered.
    s.RecipientsRejected = [&offered](const QStringList &Rejected, bool &ContinueSending) {
        offered << Rejected;
        ContinueSending = true;
    };
    SendSmtpBatches(s);

    QCOMPARE(offered, QList<QStringList>{QStringList{"bad2@x.org"}});
    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 2);
    // The To address takes one of the three places, which makes the batches b1 with bad2 and b3
    // with b4. Without bad2, the first message goes to b1 and ok.
    QCOMPARE(smtptest::dataRecipients(data.at(0)), (QStringList{"b1@x.org", "ok@x.org"}));
    QCOMPARE(smtptest::dataRecipients(data.at(1)),
             (QStringList{"b3@x.org", "b4@x.org", "ok@x.org"}));
    // An address is recorded as bad even though the handler chose to continue.
    QCOMPARE(record.badAddresses, QStringList{"bad2@x.org"});
    QVERIFY(!record.lines.join(u'\n').contains(QStringLiteral("cancelled")));
    QCOMPARE(record.lines.count(
                 QStringLiteral("TzbvMailMsg.MailWithSynapse(): SMTP.MailData() accepted")),
             2);
}

// The two rows differ in what is stored for a refused address: the bare address, or a text with
// the server's reply, which itself names the address.
void SmtpSubmissionTest::refusedRecipientWithoutHandler_data()
{
    QTest::addColumn<bool>("includeReason");
    QTest::addColumn<QString>("badEntry");
    QTest::newRow("address") << false << "bad1@x.org";
    QTest::newRow("reason") << true
                            << "Rejected by SMTP server: 550 5.1.1 <bad1@x.org>: Recipient "
                               "address rejected";
}

// Without a handler nobody is asked: the message goes to the accepted recipients and the refusal
// is noted in BadAddresses and in the status lines.
void SmtpSubmissionTest::refusedRecipientWithoutHandler()
{
    QFETCH(bool, includeReason);
    QFETCH(QString, badEntry);
    smtptest::SubmissionRecord record;
    // An entry from before the send, which must survive: the submission appends to the list and
    // does not clear it.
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

// With no recipient left there is nothing to send, so the result is an exception and not a quiet
// return. The handler is still asked first and leaves the continue flag as it was given.
void SmtpSubmissionTest::allRecipientsRefused()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    // A semicolon separates addresses just as the comma does in the other tests.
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

// A refusal of MAIL FROM has to end the attempt before any RCPT is sent. It raises, but the
// session is still closed in the usual way.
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

void SmtpSubmissionTest::linkDroppedDuringData_data()
{
    QTest::addColumn<int>("bodyLines");
    // A short message is written whole before the server goes; a long one is cut off while the
    // client is still writing it.
    QTest::newRow("while waiting for the answer") << 3;
    QTest::newRow("while writing") << 200000;
}

// The server hangs up in the middle of DATA for this recipient. Whichever side of the transfer is
// hit, the caller must get an exception and the log must not claim a delivery.
void SmtpSubmissionTest::linkDroppedDuringData()
{
    QFETCH(int, bodyLines);
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.EmailTo = QStringLiteral("drop1@x.org");
    const QByteArray body = QByteArray("line of the message body\r\n").repeated(bodyLines);
    s.BuildMessage = [&body](const QString &) {
        return smtptest::testMessage(QString::fromLatin1(body));
    };
    QVERIFY_THROWS_EXCEPTION(Exception, SendSmtpBatches(s));

    QCOMPARE(m_server.Events(QStringLiteral("drop")).size(), 1);
    QVERIFY(m_server.Events(QStringLiteral("data")).isEmpty());
    const QString log = record.lines.join(u'\n');
    // Neither the acceptance line nor the recipients line may appear, since a reader of the log
    // would take either for a sent message.
    QVERIFY(!log.contains(QStringLiteral("SMTP.MailData() accepted")));
    QVERIFY(!log.contains(QStringLiteral("recipients: ")));
    // The session is still closed and its report written.
    QVERIFY(log.contains(QStringLiteral("TzbvMailMsg.MailWithSynapse(): Before SMTP.Logout()")));
}

// The plain server offers AUTH, but the client must prefer a failed login to sending the password
// in clear.
void SmtpSubmissionTest::credentialsNeverWithoutTls()
{
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_server.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("s3cr3t-Pa55");
    // Both logging switches are on so that the search for the password runs over the fullest log
    // there is.
    s.Verbose = true;
    s.SocketLogging = true;
    try {
        SendSmtpBatches(s);
        QFAIL("credentials must not travel without TLS");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpLoginFailed));
    }
    // The two empty strings are the address and the name: a failed login concerns no particular
    // recipient.
    QCOMPARE(record.mailStatus,
             (QStringList{"", "Email server authentication failed", "error", ""}));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): SMTP.Login() failed")));
    // No AUTH at the server proves that the credentials were held back, not merely turned down.
    QVERIFY(m_server.Events(QStringLiteral("auth")).isEmpty());
    QVERIFY(m_server.Events(QStringLiteral("mail")).isEmpty());
    QVERIFY(!record.lines.join(u'\n').contains(QStringLiteral("s3cr3t")));
}

// The login must succeed over TLS, and the full protocol log must show that AUTH took place
// without giving away the user name or the password.
void SmtpSubmissionTest::startTlsAndAuthWithoutCredentialsInLog()
{
    QVERIFY(startTlsServer());
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_tlsServer.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("s3cr3t-Pa55");
    s.Verbose = true;
    s.SocketLogging = true;
    // The certificate is made for this test, so no system store knows it; it has to be added for
    // the check to pass.
    s.ExtraCaCertificates = QSslCertificate::fromPath(m_certificate);
    // fromPath returns an empty list when it cannot read the file. Checking here keeps that apart
    // from a real TLS failure.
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
    // Looks for the secrets as they would travel: in clear, as the separate base64 answers of AUTH
    // LOGIN, and as the single base64 string of AUTH PLAIN. The last one contains NUL bytes, so
    // its length of 21 (1 + 8 + 1 + 11) is given explicitly; otherwise the text would end at the
    // first byte.
    for (const QByteArray &secret :
         {QByteArray("s3cr3t"), QByteArray("s3cr3t-Pa55").toBase64(),
          QByteArray("mailuser").toBase64(), QByteArray("\0mailuser\0s3cr3t-Pa55", 21).toBase64()})
        QVERIFY2(!log.contains(QString::fromLatin1(secret)), secret.constData());
}

// The certificate is trusted here, so the password is the one thing that can make the login fail.
void SmtpSubmissionTest::wrongPasswordFailsLogin()
{
    QVERIFY(startTlsServer());
    smtptest::SubmissionRecord record;
    TSmtpSubmission s = smtptest::submissionTo(m_tlsServer.Port(), record);
    s.UserName = QStringLiteral("mailuser");
    s.Password = QStringLiteral("not-the-Pa55");
    s.ExtraCaCertificates = QSslCertificate::fromPath(m_certificate);
    try {
        SendSmtpBatches(s);
        QFAIL("a refused log-in must not pass for a sent message");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QString::fromLatin1(SSmtpLoginFailed));
    }
    const QList<QJsonObject> auth = m_tlsServer.Events(QStringLiteral("auth"));
    // One attempt and no more: the client does not try the refused password again by another
    // mechanism.
    QCOMPARE(auth.size(), 1);
    QVERIFY(!auth.first().value(QStringLiteral("ok")).toBool());
    QVERIFY(m_tlsServer.Events(QStringLiteral("mail")).isEmpty());
    QCOMPARE(record.mailStatus,
             (QStringList{"", QString::fromLatin1(SSmtpAuthFailedStatus), "error", ""}));
    QVERIFY(record.lines.contains(
        QStringLiteral("TzbvMailMsg.MailWithSynapse(): SMTP.Login() failed")));
    // The server's refusal is what the log shows, not a time-out.
    QVERIFY(record.lines.contains(QStringLiteral(
        "TzbvMailMsg.MailWithSynapse(): 535 5.7.8 Authentication credentials invalid")));
}

// The password is right and the certificate is not added, the reverse of the test before. The
// login must stop at the certificate check, before AUTH is sent.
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

// Sends through the component's public properties and compares what Python decodes with what was
// set. Names, subject, file name and an X- header contain non-ASCII text, so each must be encoded
// in a way that another implementation can read.
void SmtpSubmissionTest::pythonDecodesComponentMessage()
{
    // The file is created under this name on disk because the component takes the attachment's
    // name from its path.
    const QString attachmentName =
        QStringLiteral("Quittung für Zoë Ångström – Beitrag März bis Dezember №17.pdf");
    const QString path = m_dir.filePath(attachmentName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n% receipt\n");
    file.close();
    const QString subject =
        QStringLiteral("Ihre Quittung – Grüße aus dem Büro, Zoë Ångström; Beitrag für März €");
    const QString html = QStringLiteral("<html><body><p>Grüße, Zoë – 10 €</p></body></html>");

    TzbvMailMsg m;
    // Method 2 sends through an external SMTP server; with no user name set, the message goes out
    // without a login.
    m.SetMailMethod(2);
    m.SetMailHost(QStringLiteral("127.0.0.1"));
    m.SetPort(m_server.Port());
    // Replaces the wait between batches, so the test does not spend time on it.
    m.PauseBetweenBatches = [](int) {};
    m.SetFrom(QStringLiteral("office@x.org"));
    m.SetReplyToName(QStringLiteral("Büro Łódź"));
    m.SetReplyToEmail(QStringLiteral("reply@x.org"));
    // The quoted name holds a comma and a non-ASCII letter, so it must be kept together while
    // parsing and encoded while writing.
    m.SetEmailTo(QStringLiteral("José Müller <jose@x.org>, \"Lee, Ånn\" <ann@x.org>"));
    m.SetCC(QStringLiteral("Frédéric Ü <fred@x.org>"));
    m.SetBCC(QStringLiteral("Geheim Ö <hidden1@x.org>, hidden2@x.org"));
    m.SetSubject(subject);
    m.SetContentType(ctHTML);
    m.SetMessageBody(html);
    m.AttachmentFileList() << path;
    m.SetUnion(QStringLiteral("Local 12 Union"));
    m.SetLocalNum(QStringLiteral("12"));
    m.SetZBVData(QStringLiteral("MTID=4711; Büro"));
    m.MailItEx();

    const QList<QJsonObject> data = m_server.Events(QStringLiteral("data"));
    QCOMPARE(data.size(), 1);
    // The envelope holds all five addresses, the hidden ones included; the checks on the headers
    // further down show that the message itself does not mention them.
    QCOMPARE(
        smtptest::dataRecipients(data.first()),
        (QStringList{"ann@x.org", "fred@x.org", "hidden1@x.org", "hidden2@x.org", "jose@x.org"}));
    const QJsonObject parsed = smtptest::ParseWithPython(m_server.Messages().first());
    QVERIFY2(!parsed.isEmpty(), "python could not read the message");
    QCOMPARE(parsed.value(QStringLiteral("defects")).toArray(), QJsonArray());
    QCOMPARE(parsed.value(QStringLiteral("subject")).toString(), subject);
    // The From name comes from the reply-to name, because no separate name was set in From.
    QCOMPARE(smtptest::pythonMailboxes(parsed, QStringLiteral("from")),
             QStringList{"Büro Łódź|office@x.org"});
    QCOMPARE(smtptest::pythonMailboxes(parsed, QStringLiteral("to")),
             (QStringList{"José Müller|jose@x.org", "Lee, Ånn|ann@x.org"}));
    QCOMPARE(smtptest::pythonMailboxes(parsed, QStringLiteral("cc")),
             QStringList{"Frédéric Ü|fred@x.org"});
    const QJsonArray headers = parsed.value(QStringLiteral("headers")).toArray();
    QVERIFY(!headers.contains(QStringLiteral("bcc")));
    // Searches the raw message, so a hidden address would be found in any unencoded place and not
    // just in a Bcc header.
    QVERIFY(!QString::fromLatin1(m_server.Messages().first()).contains(QStringLiteral("hidden")));
    const QJsonObject x = parsed.value(QStringLiteral("x")).toObject();
    QCOMPARE(x.value(QStringLiteral("x-union-code")).toString(), QStringLiteral("Local 12 Union"));
    QCOMPARE(x.value(QStringLiteral("x-local-num")).toString(), QStringLiteral("12"));
    QCOMPARE(x.value(QStringLiteral("x-zbv-data")).toString(), QStringLiteral("MTID=4711; Büro"));

    QCOMPARE(parsed.value(QStringLiteral("type")).toString(), QStringLiteral("multipart/mixed"));
    const QJsonArray parts = parsed.value(QStringLiteral("parts")).toArray();
    QCOMPARE(parts.size(), 2);
    const QJsonObject body = parts.at(0).toObject();
    QCOMPARE(body.value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
    // Transfer may change line ends and add one at the end of the body, so both are evened out
    // before comparing.
    QCOMPARE(body.value(QStringLiteral("text")).toString().remove(u'\r').trimmed(), html);
    const QJsonObject attachment = parts.at(1).toObject();
    QCOMPARE(attachment.value(QStringLiteral("type")).toString(),
             QStringLiteral("application/pdf"));
    QCOMPARE(attachment.value(QStringLiteral("disposition")).toString(),
             QStringLiteral("attachment"));
    QCOMPARE(attachment.value(QStringLiteral("filename")).toString(), attachmentName);
    // The two lines written to the file are 9 and 10 bytes long; 19 shows that the attachment was
    // not altered by any line-end change.
    QCOMPARE(attachment.value(QStringLiteral("size")).toInt(), 19);
}

// Runs with a QCoreApplication and therefore without a display; no widget may be created on the
// paths tested here.
QTEST_GUILESS_MAIN(SmtpSubmissionTest)
#include "tst_smtp_submission.moc"
