// The e-mail gateways: how a communications message fills the mail component, the fixed
// servers of the Gmail and maker's configurations, and a send to a local SMTP server.

#include "SmtpTestServer.h"

#include "comms/GatewaysInstall.h"
#include "comms/SMTPGateway.h"
#include "comms/core/ChannelConfiguration.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "comms/zbvSendMail.h"
#include "controls/core/zbvCryptoUtil.h"
#include "framework/Formutil.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace tst_comms_gw_mail {

/// What the gateway handed to the mail component.
struct Sent
{
    // The members are filled by position in capture, so their order must match the list there. Two
    // swapped texts would still compile and end up in each other's field.
    QString host, user, password, to, bcc, from, readReceipt;
    // These defaults are what a test sees when the gateway did not deliver anything, for instance
    // an empty host and port 0.
    int port = 0, method = 0, streams = 0;
    bool encryption = false, thread = false;
    TContentType contentType = ctText;
    QStringList files;
};

// Sends the message through the gateway but puts a function in place of Deliver, so the filled
// mail component is read and nothing goes over the network.
Sent capture(TSMTPGateway &gateway, TCommunicationsMessage &message)
{
    Sent sent;
    gateway.Deliver = [&](TzbvMailMsg &mail) {
        sent = {mail.MailHost(),      mail.UserName(),
                mail.Password(),      mail.EmailTo(),
                mail.BCC(),           mail.From(),
                mail.ReadRecipient(), mail.Port(),
                mail.MailMethod(),    mail.StreamAttachmentCount(),
                mail.UseEncryption(), mail.UseThread(),
                mail.ContentType(),   mail.AttachmentFileList()};
    };
    gateway.Send(message);
    return sent;
}

// The recipients keep the order of the addresses, so tests can fetch them by index. An empty
// address still makes a recipient, which the last test relies on.
std::unique_ptr<TEmailCommunicationsMessage> mailTo(const QStringList &addresses)
{
    auto message = std::make_unique<TEmailCommunicationsMessage>();
    for (const QString &address : addresses)
        message->AddRecipient(
            TCommunicationsRecipient::createWithEmail(QStringLiteral("1"), address, rtMember));
    message->SetMessageSubject(QStringLiteral("Dues notice"));
    message->SetMessageBody(QStringLiteral("Your dues are due."));
    return message;
}

// The password is passed on as given: clear text for a GMail configuration, cipher text for one
// written with ZbvEmailXML.
TSmtpChannelSettings smtpSettings(const QString &user, const QString &password, const QString &from,
                                  bool html = false, bool readReceipt = false, bool bccMode = false)
{
    TSmtpChannelSettings settings;
    settings.UserId = user;
    settings.Password = password;
    settings.DefaultFrom = from;
    settings.UseHTML = html;
    settings.ReadReceipt = readReceipt;
    settings.BCCMode = bccMode;
    return settings;
}

std::unique_ptr<TSMTPGateway> configured(const QString &configuration)
{
    std::unique_ptr<TCommunicationsGateway> gateway = CreateGateway(configuration);
    // For null or a gateway that is not an SMTP one the cast gives null, and the caller's QVERIFY
    // reports it.
    auto *smtp = dynamic_cast<TSMTPGateway *>(gateway.get());
    if (!smtp)
        return nullptr;
    // Ownership is given up only after the cast has succeeded. On the early return above, the
    // first pointer still owns the gateway and deletes it.
    gateway.release();
    return std::unique_ptr<TSMTPGateway>(smtp);
}

} // namespace tst_comms_gw_mail

using namespace tst_comms_gw_mail;

class CommsGatewayMailTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallCommunicationsGateways(); }

    void everyGatewayRegisteredOnce()
    {
        // The gateways were already installed in initTestCase. This second call must change
        // nothing, which is why the counts below are compared with 1.
        InstallCommunicationsGateways();
        const auto names = [](const QList<TGatewayClass> &classes) {
            QStringList list;
            for (const TGatewayClass &c : classes)
                list << c.FriendlyName;
            return list;
        };
        const QStringList sms = names(RegisteredSMSGateways());
        QCOMPARE(sms.count(QStringLiteral("Tallyhall SMS")), 1);
        QCOMPARE(sms.count(QStringLiteral("Plivo SMS")), 1);
        // The place in the list is fixed too: Plivo SMS comes before Tallyhall SMS.
        QVERIFY(sms.indexOf(QStringLiteral("Plivo SMS")) <
                sms.indexOf(QStringLiteral("Tallyhall SMS")));
        QCOMPARE(names(RegisteredPushGateways()), QStringList{"Tallyhall Push Notification"});
        const QStringList email = names(RegisteredEmailGateways());
        for (const char *name : {"Exchange Server", "GMail", "Zbv Email"})
            QCOMPARE(email.count(QString::fromLatin1(name)), 1);
        // Only the concrete mail kinds are on offer; a general SMTP entry must not appear among
        // them.
        QVERIFY(!email.contains(QStringLiteral("SMTP Server")));
        // The options form's "Configure" and the main menu open these by class name.
        QVERIFY(FindFormType(QStringLiteral("TCustZbvCommunicationsGateway")));
        QVERIFY(FindFormType(QStringLiteral("TMessageHubContactSyncForm")));
    }

    void bccMode_data()
    {
        QTest::addColumn<bool>("bccMode");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("bcc");
        const QStringList three{"a@x.org", "b@x.org", "c@x.org"};
        // With several recipients the addresses move to BCC and the default sender becomes the
        // visible recipient. The message's own BCC address is then not in the expected list.
        QTest::newRow("three hidden") << true << three << "office@u.org"
                                      << "a@x.org,b@x.org,c@x.org";
        // A single recipient has nobody to be hidden from, so the mode has no effect: the address
        // stays in To and the message's BCC is kept.
        QTest::newRow("one is not hidden") << true << QStringList{"a@x.org"} << "a@x.org"
                                           << "boss@u.org";
        QTest::newRow("bcc mode off") << false << three << "a@x.org,b@x.org,c@x.org"
                                      << "boss@u.org";
    }

    void bccMode()
    {
        QFETCH(bool, bccMode);
        QFETCH(QStringList, recipients);
        QFETCH(QString, to);
        QFETCH(QString, bcc);
        // The two flags before bccMode turn HTML off and the read receipt on; the receipt is
        // expected to go to the default sender below.
        const std::unique_ptr<TSMTPGateway> gateway = configured(
            smtpSettings("user@gmail.com", "pw", "office@u.org", false, true, bccMode).GMailXML());
        QVERIFY(gateway);
        const auto message = mailTo(recipients);
        message->SetBCC(QStringLiteral("boss@u.org"));
        const Sent sent = capture(*gateway, *message);
        QCOMPARE(sent.to, to);
        QCOMPARE(sent.bcc, bcc);
        QCOMPARE(sent.from, QStringLiteral("office@u.org"));
        QCOMPARE(sent.readReceipt, QStringLiteral("office@u.org"));
        QCOMPARE(sent.method, 2);
    }

    void fixedAndConfiguredServers_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<QString>("password");
        // This kind takes host, port and encryption from its configuration, so values unlike the
        // fixed ones of the other rows are used.
        QTest::newRow("exchange as configured")
            << TExchangeChannelSettings{"me", "pw", "mail.u.org", 2525, false}.ToXML()
            << "mail.u.org" << 2525 << false << "pw";
        // A host and port in the stored text must not redirect the login: the gateway keeps its
        // fixed server, port 587 and encryption.
        QTest::newRow("gmail ignores a host")
            << "<GMail type='EMail' class='TGMailGateway'><UserId><![CDATA[me]]></UserId>"
               "<Password><![CDATA[pw]]></Password><Host><![CDATA[evil.example]]></Host>"
               "<Port>25</Port></GMail>"
            << smtp_gateway_messages::SDefaultGMailHost << 587 << true << "pw";
        // The password goes in as cipher text, and the mail component must receive it decrypted.
        QTest::newRow("maker's service decrypts")
            << smtpSettings("me", Encrypt("s3cret"), "o@u.org").ZbvEmailXML()
            << smtp_gateway_messages::SDefaultZbvEmailHost << 587 << true << "s3cret";
    }

    void fixedAndConfiguredServers()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, encryption);
        QFETCH(QString, password);
        const std::unique_ptr<TSMTPGateway> gateway = configured(configuration);
        QVERIFY(gateway);
        const auto message = mailTo({QStringLiteral("a@x.org")});
        const Sent sent = capture(*gateway, *message);
        QCOMPARE(sent.host, host);
        QCOMPARE(sent.port, port);
        QCOMPARE(sent.encryption, encryption);
        QCOMPARE(sent.password, password);
        QCOMPARE(sent.user, QStringLiteral("me"));
        QVERIFY(sent.thread);
        // Saves the gateway and loads it again. GetPassword gives the clear password for every
        // kind, whatever form the gateway holds it in.
        QCOMPARE(configured(gateway->ToXML())->GetPassword(), password);
        // Only the row of the maker's service uses this password. Its property must hold cipher
        // text, so the clear password exists just where it is handed over.
        if (password == QLatin1String("s3cret")) {
            const QString held = gateway->property("Password").toString();
            QVERIFY(held != password);
            QCOMPARE(Decrypt(held), password);
        }
    }

    void attachmentsByContentType()
    {
        // The directory is deleted with this object, so it has to live until the last send of the
        // loop.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("minutes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("minutes") > 0);
        // Closing writes the buffered bytes to disk, so the gateway finds the full content when it
        // opens the file by its path.
        file.close();
        for (const bool html : {true, false}) {
            const std::unique_ptr<TSMTPGateway> gateway =
                configured(smtpSettings("me", "pw", "o@u.org", html).GMailXML());
            const auto message = mailTo({QStringLiteral("a@x.org")});
            // The empty second path must be skipped, so one attachment is expected and not two.
            message->SetAttachmentFileList({path, QString()});
            const Sent sent = capture(*gateway, *message);
            QCOMPARE(sent.contentType, html ? ctHTML : ctText);
            // An HTML mail carries the file as a stream attachment and leaves the file list empty;
            // a text mail does the reverse. For the one file that gives 1 stream and no path, or
            // no stream and 1 path.
            QCOMPARE(sent.streams, html ? 1 : 0);
            QCOMPARE(sent.files, html ? QStringList() : QStringList{path});
        }
    }

    void refusedAndMissingAddressesAreFailures()
    {
        QString why;
        if (!smtptest::SmtpTestServer::Available(&why))
            QSKIP(qPrintable(why));
        smtptest::SmtpTestServer server;
        QVERIFY(server.Start());
        // The Exchange kind is used because its host and port come from the configuration, so it
        // can be pointed at the local server; the GMail kind would go to its fixed one.
        const std::unique_ptr<TSMTPGateway> gateway = configured(
            TExchangeChannelSettings{QString(), QString(), "127.0.0.1", server.Port(), false}
                .ToXML());
        // The Exchange configuration has no element for the default sender, so it is set on the
        // gateway directly.
        gateway->FDefaultFrom = QStringLiteral("office@u.org");
        const auto message =
            mailTo({QStringLiteral("good@x.org"), QStringLiteral("bad@x.org"), QString()});
        // Deliver is not replaced here, so this is a real SMTP exchange. A refused or missing
        // address must not throw but be noted on its recipient.
        gateway->Send(*message);

        const QList<QJsonObject> data = server.Events(QStringLiteral("data"));
        // The one message goes out despite the two bad addresses, with the good address as its
        // single accepted recipient. This check also comes before data[0], which needs an entry.
        QCOMPARE(data.size(), 1);
        QCOMPARE(data[0].value(QStringLiteral("rcpts")).toArray().size(), 1);
        // An empty status is the sign of success here; the other two recipients carry different
        // messages for a refusal by the server and for a missing address.
        QVERIFY(message->GetRecipient(0)->Status().isEmpty());
        QCOMPARE(message->GetRecipient(1)->Status(), QStringLiteral("Error"));
        QCOMPARE(message->GetRecipient(1)->StatusMessage(), smtp_gateway_messages::SRefused);
        QCOMPARE(message->GetRecipient(2)->StatusMessage(), smtp_gateway_messages::SNoAddress);
    }
};

QTEST_GUILESS_MAIN(CommsGatewayMailTest)
#include "tst_comms_gw_mail.moc"
