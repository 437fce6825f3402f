// The Plivo SMS gateway against a local HTTPS server that answers like the provider.

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/PlivoGateway.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/ScriptedPromptService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

namespace tst_comms_gw_plivo {

/// Queues every destination under a key made from its number, with quotes the gateway strips;
/// a sender of "bad" is refused with an error member.
TestResponse plivoProvider(const TestRequest &request)
{
    TestResponse response;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The refusal is decided before any keys are built, so the 400 answer has no message_uuid
    // member and leaves the gateway only the error text to report.
    if (body.value(QLatin1String("src")).toString() == QLatin1String("bad")) {
        response.status = 400;
        response.reason = "Bad Request";
        response.body = R"({"api_id":"a1","error":"invalid src \"bad\""})";
        return response;
    }
    QJsonArray keys;
    // mid(2) drops the "+1" in front of a ten-digit number: "+15552000101" becomes the key
    // k5552000101, wrapped in quotes. As the key names its number, a key handed to the wrong
    // recipient shows up in a comparison.
    for (const QString &dst : body.value(QLatin1String("dst")).toString().split(u'<'))
        keys.append(QStringLiteral("\"k%1\"").arg(dst.mid(2)));
    response.status = 202;
    response.reason = "Accepted";
    response.body =
        QJsonDocument(
            QJsonObject{{"api_id", "a1"}, {"message", "message(s) queued"}, {"message_uuid", keys}})
            .toJson(QJsonDocument::Compact);
    return response;
}

/// `count` recipients numbered 5552000000 onwards; those in `numberless` have no number.
std::unique_ptr<TSMSCommunicationsMessage> plivoText(int count, const QList<int> &numberless = {},
                                                     bool silent = false)
{
    auto message = std::make_unique<TSMSCommunicationsMessage>();
    // The index serves as the recipient's id and, padded to four digits, as the end of the number:
    // i = 7 gives 5552000007. Numbers stay ten digits long up to i = 9999.
    for (int i = 0; i < count; ++i)
        message->AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
            QString::number(i),
            numberless.contains(i) ? QString()
                                   : QStringLiteral("555200%1").arg(i, 4, 10, QLatin1Char('0')),
            rtMember));
    // Quotes, a backslash, angle brackets, an ampersand and non-ASCII characters all have to
    // survive JSON escaping and UTF-8 on the way to the provider.
    message->SetMessageSubject(QStringLiteral("Vote \"yes\" \\ <b> & Ünion – 投票"));
    message->SetIsSilent(silent);
    return message;
}

} // namespace tst_comms_gw_plivo

using namespace tst_comms_gw_plivo;

// Runs Send of the Plivo gateway against an HTTPS server that is new for each test. The TLS setup
// is made once and shared; its client half goes into Qt's process-wide default configuration and
// so holds for the whole run.
class CommsGatewayPlivoTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSslConfiguration m_serverTls;
    std::unique_ptr<HttpTestServer> m_server;

    // Must run before Send. The key contains a colon and a quote: Basic credentials split at the
    // first colon, so the account still reads as MA1 and the rest is the key.
    void useServer(TPlivoGateway &gateway, const QString &sender = QStringLiteral("+15550001111"))
    {
        gateway.BaseUrl = m_server->url(QString());
        gateway.SetAuthorizationId(QStringLiteral("MA1"));
        gateway.SetAuthorizationKey(QStringLiteral("s:cr\"t"));
        gateway.SetPlivoPhoneNumber(sender);
    }

private slots:
    // Runs once, before the first test. QVERIFY leaves the function when a check fails, so the
    // default configuration stays untouched if the certificate could not be made or read.
    void initTestCase()
    {
        const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
        const QString key = m_dir.filePath(QStringLiteral("server.key"));
        QVERIFY(MakeTestCertificate(certificate, key));
        QFile certificateFile(certificate), keyFile(key);
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate cert(certificateFile.readAll());
        // This copy is taken before the test certificate joins the default configuration, so later
        // changes on the client side do not reach the server.
        m_serverTls = QSslConfiguration::defaultConfiguration();
        m_serverTls.setLocalCertificate(cert);
        // The algorithm has to match the key that MakeTestCertificate wrote, otherwise QSslKey
        // comes out null and the server has no key to present.
        m_serverTls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The client verifies its peer: it trusts the test certificate like a public one.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client);
    }

    // Qt Test calls this before each test function and each data row, so the request list starts
    // empty and the counts below concern a single send.
    void init() { m_server = std::make_unique<HttpTestServer>(plivoProvider, m_serverTls); }
    void cleanup() { m_server.reset(); }

    // Ranges are cut by position in the recipient list, not by how many can be sent: 250
    // recipients give 0-99, 100-199 and 200-249. Skipped recipients shrink their own request and
    // are not made up for from the next range.
    void rangesOfHundredWithKeysInOrder()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // 100 opens the second range without a number; 150 carries an adapter's verdict.
        const auto message = plivoText(250, {100});
        message->GetRecipient(150)->SetStatus(QStringLiteral("Error"));
        TPlivoGateway gateway;
        useServer(gateway);
        // One dialog is scripted for all three requests, since the summary comes once, at the end
        // of the send.
        prompts.expectMessage(mrOk);
        gateway.Send(*message);

        const QList<TestRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QList<int> sizes;
        for (const TestRequest &request : requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path, QByteArray("/v1/Account/MA1/Message/"));
            QCOMPARE(request.header("Authorization"),
                     "Basic " + QByteArray("MA1:s:cr\"t").toBase64());
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            // QJsonObject returns its keys sorted, so this checks which members exist, and that
            // there are no others, but not their order in the request.
            QCOMPARE(body.keys(), QStringList({"dst", "src", "text"}));
            QCOMPARE(body.value(QLatin1String("src")).toString(), QStringLiteral("+15550001111"));
            QCOMPARE(body.value(QLatin1String("text")).toString(), message->MessageSubject());
            sizes << int(body.value(QLatin1String("dst")).toString().split(u'<').size());
        }
        // Recipients 100 and 150 both fall into the second range, so it carries 100 - 2 = 98
        // numbers; the third holds the remaining 50.
        QCOMPARE(sizes, QList<int>({100, 98, 50}));
        // Looks at the raw bytes, because a parsed body would not show whether "<" was escaped. It
        // also shows the "+1" put before the ten-digit number.
        QVERIFY(requests[0].body.contains("\"dst\":\"+15552000000<+15552000001<"));

        QCOMPARE(message->GetRecipient(0)->ReturnedKey(), QStringLiteral("k5552000000"));
        QCOMPARE(message->GetRecipient(100)->Status(), QStringLiteral("Unsent"));
        QCOMPARE(message->GetRecipient(100)->StatusMessage(),
                 QStringLiteral("No Mobile Phone Number found."));
        QVERIFY(message->GetRecipient(100)->ReturnedKey().isEmpty());
        // The second range's first key belongs to its first recipient that was sent.
        QCOMPARE(message->GetRecipient(101)->ReturnedKey(), QStringLiteral("k5552000101"));
        QCOMPARE(message->GetRecipient(101)->Status(), QStringLiteral("Queued"));
        QCOMPARE(message->GetRecipient(150)->Status(), QStringLiteral("Error"));
        QVERIFY(message->GetRecipient(150)->ReturnedKey().isEmpty());
        // Recipient 150 was not sent and must not use up a key. If it did, 151 would receive the
        // key of 152, and so would each later one in the range be off by one.
        QCOMPARE(message->GetRecipient(151)->ReturnedKey(), QStringLiteral("k5552000151"));
        QCOMPARE(message->GetRecipient(249)->ReturnedKey(), QStringLiteral("k5552000249"));
        QCOMPARE(message->DebugMessage(), QStringLiteral(" SMS message sent via Plivo to: "));

        // 250 recipients less the numberless one and the one already marked as an error.
        QCOMPARE(gateway.SentCount(), 248);
        QCOMPARE(prompts.messageTexts(),
                 QStringList{QStringLiteral("248 message(s) sent through Plivo.")});
        QCOMPARE(prompts.unexpectedCount(), 0);
    }

    void summaries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("numberless");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("shown");
        QList<int> firstRange;
        for (int i = 0; i < 100; ++i)
            firstRange << i;
        // The first 100 of 120 have no number, so that range sends nothing and is reported as
        // (0-100), the end being exclusive. The send goes on, and the other 20 are counted.
        QTest::newRow("range without numbers")
            << 120 << firstRange << "+15550001111"
            << "Problems were encountered:\r\n\r\nNo recipients found - if this seems incorrect, "
               "check the log to see the status of unsent recipients.(0-100)\r\n"
               "20 message(s) sent through Plivo.";
        // The provider's error text is shown with its quotes, followed by the range: three
        // recipients give (0-3), although only two of them were in the request.
        QTest::newRow("provider error")
            << 3 << QList<int>{1} << "bad"
            << "Problems were encountered:\r\n\r\ninvalid src \"bad\"(0-3)\r\n"
               "0 message(s) sent through Plivo.";
    }

    void summaries()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, numberless);
        QFETCH(QString, sender);
        QFETCH(QString, shown);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrOk);
        const auto message = plivoText(count, numberless);
        TPlivoGateway gateway;
        useServer(gateway, sender);
        gateway.Send(*message);
        QCOMPARE(prompts.messageTexts(), QStringList{shown});
        if (sender == QLatin1String("bad")) {
            // Each recipient the request carried is marked; the numberless one keeps its verdict.
            for (int i : {0, 2}) {
                QCOMPARE(message->GetRecipient(i)->Status(), QStringLiteral("Error"));
                // A recipient keeps its status message without double quotes.
                QCOMPARE(message->GetRecipient(i)->StatusMessage(),
                         QStringLiteral("invalid src bad"));
            }
            // The error of a request must not overwrite the status of a recipient that was left
            // out of it.
            QCOMPARE(message->GetRecipient(1)->Status(), QStringLiteral("Unsent"));
        }
    }

    // Uses the refused sender, so there is a problem that would be shown if the message were not
    // silent. The dialog is left out, but the recipient's status still records the error.
    void silentSendShowsNothing()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        const auto message = plivoText(3, {}, true);
        TPlivoGateway gateway;
        useServer(gateway, QStringLiteral("bad"));
        gateway.Send(*message);
        QVERIFY(prompts.prompts().isEmpty());
        QCOMPARE(message->GetRecipient(0)->Status(), QStringLiteral("Error"));
    }

    // A provider that refuses is reported in the summary; a provider that cannot be reached makes
    // Send throw, and the summary is never shown.
    void failedRequestEndsTheSend()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        const auto message = plivoText(3);
        TPlivoGateway gateway;
        useServer(gateway);
        // Has to follow useServer, which sets BaseUrl to the running server.
        gateway.BaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort());
        QVERIFY_THROWS_EXCEPTION(ESMSCommunicationsException, gateway.Send(*message));
        QVERIFY(prompts.prompts().isEmpty());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CommsGatewayPlivoTest)
#include "tst_comms_gw_plivo.moc"
