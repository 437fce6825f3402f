// The message hub and SMS relay clients against a local server that records every request.

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/RestHttpClient.h"
#include "comms/core/ZwqPushNotificationGateway.h"
#include "comms/core/uMessageHubRestClient.h"
#include "controls/core/zbvHttpSend.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace tst_comms_gw_rest {

// Labels the body as JSON whatever it holds. Some refusals below pass plain text such as "bad
// account", so clients meet a failed answer that does not parse.
TestResponse json(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
{
    TestResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    response.headers.append("Content-Type: application/json");
    return response;
}

// Union and local sit inside the organization here, yet the tests read them from User(): the
// client has to carry them over after login.
const QByteArray HubLogin = "{\"token\":\"tok-1\",\"user\":{\"_id\":\"u9\",\"name\":\"Ann "
                            "Clerk\",\"nickName\":\"ann\",\"email\":\"a@u.org\","
                            "\"organization\":{\"_id\":\"o1\",\"name\":\"Local "
                            "Twelve\",\"nickName\":\"L12\",\"union\":\"U7\",\"local\":\"12\"}}}";
// Flat, unlike the hub's answer, and with other names: webUserName ends up as the user's id and
// clientName as the nickName.
const QByteArray RelayLogin = "{\"token\":\"rt-5\",\"user\":{\"webUserName\":\"web1\","
                              "\"clientName\":\"Local 12\",\"union\":\"U7\",\"local\":\"12\"}}";

/// The hub and the relay as the clients expect them; "refuse" in a login body refuses it.
TestResponse route(const TestRequest &request)
{
    // The path includes the query string, which is why routes that take limit and page are matched
    // by prefix and the others by equality.
    const QByteArray path = request.path;
    // The word is searched for in the whole body, so it works as a user name or as a password.
    if (path == "/auth/login" || path == "/Authentication/Login")
        return request.body.contains("refuse")
                   ? json("bad account", 401, "Unauthorized")
                   : json(path == "/auth/login" ? HubLogin : RelayLogin);
    // One contact has a string where a Boolean belongs, the other has null where a list belongs;
    // both must be read without an error.
    if (path.startsWith("/api/contact/"))
        return json("{\"objects\":[{\"_id\":\"c1\",\"entityId\":\"U7-12-42\",\"name\":\"Bo\","
                    "\"smsOptIn\":\"true\","
                    "\"emailOptIn\":true,\"devices\":[{\"identifier\":\"d1\",\"token\":\"pt\"}]},"
                    "{\"_id\":\"c2\",\"devices\":null}]}");
    if (path.startsWith("/api/message-gateway/send/"))
        return json("{\"accepted\":3}");
    // The two names differ only in case, and "push" comes first, so a lookup that ignores case
    // would return s1 for both.
    if (path.startsWith("/api/message-sender/list"))
        return json(
            "{\"objects\":[{\"_id\":\"s1\",\"name\":\"push\",\"pushNotificationEnabled\":true},"
            "{\"_id\":\"s2\",\"name\":\"Push\",\"smsEnabled\":true}]}");
    if (path == "/api/public/push-notifications-app/contact")
        return json("contact rejected", 500, "Internal Server Error");
    // The trigger is searched for in the whole body, so a message text of "fail" is enough to get
    // the 503.
    if (path == "/Bandwidth/SendSms")
        return request.body.contains("fail")
                   ? json("down", 503, "Service Unavailable")
                   : json("{\"transactionHash\":\"h1\",\"transactionString\":\"t1\","
                          "\"transactionDate\":\"2024-01-15\",\"message\":\"queued\"}");
    // Three outcomes chosen by the number asked about: a capital T, a small t, and an empty list
    // for a number without a record.
    if (path == "/OptIn/ListOptInPhoneEmail") {
        if (request.body.contains("5550000001"))
            return json("[{\"phoneEmail\":\"+15550000001\",\"optInSms\":\"T\"}]");
        if (request.body.contains("5550000002"))
            return json("[{\"phoneEmail\":\"+15550000002\",\"optInSms\":\"t\"}]");
        return json("[]");
    }
    if (path == "/big")
        return json(QByteArray(100000, 'x'));
    // Serves both history paths and the inbound one. A phone number of "nodata" yields valid JSON
    // that lacks the data member, which the client must treat as a failure.
    if (path.startsWith("/MessageHistory/"))
        return request.body.contains("nodata")
                   ? json("{\"rows\":[]}")
                   : json("{\"data\":[{\"id\":\"10\",\"direction\":\"in\",\"phoneNumberFrom\":\"+"
                          "15551234567\"}]}");
    // A path the clients should not use gets a 404, so a misspelt address shows up as a failed
    // call.
    return json("{}", 404, "Not Found");
}

// Drops the first request, taken to be the login. The check guards removeFirst, which must not be
// called on an empty list; callers that go on to use first() still need a second request.
QList<TestRequest> afterLogin(const HttpTestServer &server)
{
    QList<TestRequest> requests = server.requests();
    if (!requests.isEmpty())
        requests.removeFirst();
    return requests;
}

// Numbers go in exactly as written, so formatting and filtering are left to the client under test.
// The recipients share the id "1".
std::unique_ptr<TSMSCommunicationsMessage> textTo(const QStringList &numbers, const QString &body,
                                                  const QString &subject)
{
    auto message = std::make_unique<TSMSCommunicationsMessage>();
    for (const QString &number : numbers)
        message->AddRecipient(
            TCommunicationsRecipient::createWithPhoneNumber(QStringLiteral("1"), number, rtMember));
    message->SetMessageBody(body);
    message->SetMessageSubject(subject);
    return message;
}

} // namespace tst_comms_gw_rest

using namespace tst_comms_gw_rest;

// Tests for the hub client, the HTTP client beneath it, the push gateway and the SMS relay client.
// Each test that needs a server creates its own, so recorded requests never carry over from one
// test or data row to another.
class CommsGatewayRestTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty address makes the client take its base address from the environment variable. The
    // test then follows one login: the request sent, the callbacks made and the account read from
    // the answer.
    void hubLoginReadsAccountFromDefaultAddress()
    {
        HttpTestServer server(route);
        SettableEnvironment environment;
        environment.setVariable(hub_messages::SMessageHubUrlVariable, server.url(QString()));
        SetEnvironmentService(&environment);
        // Braces are needed: with parentheses this line would declare a function instead of a
        // client.
        TMessageHubRestClient client{QString()};
        // The service is taken away before login, so the login reaches the server only if the
        // constructor has already read the address. It also must not stay set, as the environment
        // object is local to this test.
        SetEnvironmentService(nullptr);
        int logins = 0;
        // Adds one only when the callback passes this very client, so the count checks the sender
        // as well as the number of calls.
        client.OnLogin = [&](TMessageHubRestClient *sender) { logins += sender == &client; };
        QStringList status;
        client.OnStatus = [&](const QString &text) { status << text; };
        client.login(QStringLiteral("ann"), QStringLiteral("pa\"ss"));

        const QList<TestRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        // Compared as raw bytes to fix the member order and to show the quote in the password
        // being escaped.
        QCOMPARE(requests[0].body, QByteArray("{\"username\":\"ann\",\"password\":\"pa\\\"ss\"}"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        QCOMPARE(requests[0].header("Accept"), QByteArray("*/*"));
        // No token exists before the first login, so the header must be absent.
        QVERIFY(requests[0].header("Authorization").isEmpty());
        QCOMPARE(logins, 1);
        QCOMPARE(client.Token(), QStringLiteral("tok-1"));
        QCOMPARE(client.User().name, QStringLiteral("Ann Clerk"));
        QCOMPARE(client.User().union_, QStringLiteral("U7"));
        QCOMPARE(client.User().local, QStringLiteral("12"));
        QCOMPARE(client.Organization().nickName, QStringLiteral("L12"));
        // The entity id is union, local and the given id joined by hyphens, so it depends on a
        // login having filled in the first two.
        QCOMPARE(client.BuildEntityId(QStringLiteral("42")), QStringLiteral("U7-12-42"));
        // The status text is compared letter for letter, including the spelling "BuldUrl".
        QCOMPARE(status, QStringList{"BuldUrl: " + server.url(QStringLiteral("/auth/login"))});
    }

    void hubContactsAndSenders()
    {
        HttpTestServer server(route);
        TMessageHubRestClient client(server.url(QString()));
        client.login(QStringLiteral("ann"), QStringLiteral("pw"));
        // true selects the pending-approval list; 2 is the page and 1000 the limit, which comes
        // first in the query.
        const QList<TContactMessageDto> contacts = client.ListContacts(true, 2, 1000);
        client.ListMessageSenders();

        const QList<TestRequest> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].method, QByteArray("GET"));
        QCOMPARE(requests[1].path,
                 QByteArray("/api/contact/pending-approval/list?limit=1000&page=2"));
        QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(requests[2].method, QByteArray("GET"));
        QCOMPARE(requests[2].path, QByteArray("/api/message-sender/list?limit=1000"));
        QCOMPARE(requests[2].body, QByteArray("{}"));
        // The sender list is requested without the token even though the client is logged in, and
        // as a GET that still carries the body "{}".
        QVERIFY(requests[2].header("Authorization").isEmpty());

        QCOMPARE(contacts.size(), 2);
        QCOMPARE(contacts[0].entityId, QStringLiteral("U7-12-42"));
        QVERIFY(!contacts[0].smsOptIn); // the string "true" is no Boolean
        QVERIFY(contacts[0].emailOptIn);
        QCOMPARE(contacts[0].devices.size(), 1);
        QCOMPARE(contacts[0].devices[0].token, QStringLiteral("pt"));
        // A null device list reads as an empty one.
        QVERIFY(contacts[1].devices.isEmpty());

        // Names match by exact case: "Push" finds the second sender although "push" stands before
        // it, and "PUSH" finds none and throws.
        QCOMPARE(client.FindMessageSenderByName(QStringLiteral("Push"))->Fid, QStringLiteral("s2"));
        QCOMPARE(client.FindMessageSenderByName(QStringLiteral("push"))->Fid, QStringLiteral("s1"));
        QVERIFY_THROWS_EXCEPTION(Exception, client.FindMessageSenderByName(QStringLiteral("PUSH")));
    }

    // Compares the whole body sent for a push message, so a member added, dropped or moved in the
    // client's JSON fails here.
    void hubPushMessageBody()
    {
        HttpTestServer server(route);
        TMessageHubRestClient client(server.url(QString()));
        client.login(QStringLiteral("ann"), QStringLiteral("pw"));
        TPushCommunicationsMessage message;
        // The recipient in the middle has no entity id. It stays in the contacts list with an
        // empty entityId instead of being left out.
        for (const char *entity : {"U7-12-1", "", "U7-12-3"})
            message.AddRecipient(TCommunicationsRecipient::createWithEntityId(
                QStringLiteral("1"), QString::fromLatin1(entity), rtMember));
        // The subject is trimmed and sent as the title; the member called subject stays empty.
        message.SetMessageSubject(QStringLiteral(" Strike vote "));
        message.SetMessageBody(QStringLiteral("Tonight at 7"));

        // A sender id of blanks is refused before anything is sent, so the login remains the only
        // request on record.
        QVERIFY_THROWS_EXCEPTION(Exception, client.SendMessage(QStringLiteral("   "), message));
        QCOMPARE(server.requests().size(), 1);
        // The blanks around the id are used only to judge whether it is empty. They are not cut
        // off and appear in the path as %20.
        client.SendMessage(QStringLiteral(" s1 "), message);

        const TestRequest request = server.requests().last();
        QCOMPARE(request.path, QByteArray("/api/message-gateway/send/%20s1%20"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        // The shape of a contact of which only the entity id is known: texts are empty, flags
        // false and lists empty, while a birth date that was never set goes out as 12/30/1899.
        const QByteArray contact =
            "{\"_id\":\"\",\"entityId\":\"%1\",\"name\":\"\",\"description\":\"\",\"phone\":\"\","
            "\"cellPhone\":\"\","
            "\"email\":\"\",\"approved\":false,\"union\":\"\",\"local\":\"\",\"contactType\":\"\","
            "\"contactTypeId\":\"\",\"unionId\":\"\",\"birthDate\":\"12/30/"
            "1899\",\"smsOptIn\":false,"
            "\"emailOptIn\":false,\"pushNotificationOptIn\":false,\"notifiables\":[],\"fields\":[],"
            "\"devices\":[]}";
        QByteArray contacts;
        // QByteArray::replace changes its object in place, so each round works on a fresh copy and
        // leaves the %1 in the pattern for the next entity.
        for (const char *entity : {"U7-12-1", "", "U7-12-3"})
            contacts += (contacts.isEmpty() ? "" : ",") + QByteArray(contact).replace("%1", entity);
        QCOMPARE(request.body,
                 "{\"union\":\"U7\",\"local\":\"12\",\"title\":\"Strike vote\",\"subject\":\"\","
                 "\"message\":\"Tonight at 7\",\"template\":\"\",\"postedAt\":\"\",\"contacts\":[" +
                     contacts + "],\"cc\":[],\"bcc\":[],\"attachments\":[]}");
    }

    // An exception has to carry the server's answer text. The login error adds the HTTP status,
    // the contact update error does not.
    void hubFailuresCarryTheAnswer()
    {
        HttpTestServer server(route);
        TMessageHubRestClient client(server.url(QString()));
        // Proves that a refused login throws. The same login is repeated below to read the
        // message, and that block alone would pass if nothing were thrown.
        QVERIFY_THROWS_EXCEPTION(Exception, client.login(QStringLiteral("refuse"), QString()));
        try {
            client.login(QStringLiteral("refuse"), QString());
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error Authenticating: bad account, HTTP: 401"));
        }
        // A successful login after two refused ones, needed so that the client knows the union and
        // local used below.
        client.login(QStringLiteral("ann"), QStringLiteral("pw"));
        TContactMessageDto contact;
        try {
            client.UpdateContact(contact);
            QFAIL("a refused update passed");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error updating contact: contact rejected"));
        }
        // The client writes its own union and local into the caller's object before sending, and
        // they stay there although the update failed.
        QCOMPARE(contact.union_, QStringLiteral("U7"));
        QVERIFY(server.requests().last().body.contains("\"union\":\"U7\",\"local\":\"12\""));
    }

    void bearerHeader_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("authorization");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("blanks") << QStringLiteral("   ") << QString();
        // The token is trimmed only to decide whether there is one. The header keeps its blanks,
        // so "Bearer " followed by " t1 " has two spaces in the middle.
        QTest::newRow("kept as given") << QStringLiteral(" t1 ") << QStringLiteral("Bearer  t1 ");
    }

    void bearerHeader()
    {
        QFETCH(QString, token);
        QFETCH(QString, authorization);
        const std::unique_ptr<TRestHttpClient> client = getHttpClient(token);
        QString found;
        // Headers holds whole "Name: value" lines. "Authorization: " is 15 characters long, hence
        // mid(15). Without such a line found stays empty, which is what the first two rows expect.
        for (const QString &line : client->Headers)
            if (line.startsWith(QLatin1String("Authorization: ")))
                found = line.mid(15);
        QCOMPARE(found, authorization);
        // Checked in each row, so it applies to clients without a token too.
        QCOMPARE(client->KeepAliveTimeout, 600);
    }

    // A peer that reads the request and closes without an answer: the request may have been
    // acted on, so it is never sent again and the caller learns that no answer came.
    void lostAnswerIsNotSentAgain_data()
    {
        QTest::addColumn<QString>("method");
        // GET is in the list as well: the rule holds even for a method that would be harmless to
        // repeat.
        for (const char *method : {"POST", "PUT", "PATCH", "DELETE", "GET"})
            QTest::newRow(method) << QString::fromLatin1(method);
    }

    void lostAnswerIsNotSentAgain()
    {
        QFETCH(QString, method);
        // The server still records the request before it closes the connection, which lets the
        // test count how often it arrived.
        HttpTestServer server([](const TestRequest &) {
            TestResponse response;
            response.mode = TestResponse::Close;
            return response;
        });
        TRestHttpClient client;
        client.Timeout = 10000;
        SetBasicAuthentication(client, QStringLiteral("MA1"), QStringLiteral("key"));
        if (method != QLatin1String("GET"))
            client.Document = R"({"src":"+15550001111","dst":"+15550002222","text":"hi"})";
        // The failure is reported by the return value, not by an exception, so callers have to
        // check it.
        QVERIFY(!client.HTTPMethod(method, server.url(QStringLiteral("/v1/Account/MA1/Message/"))));
        QVERIFY(!client.LastError.isEmpty());
        // Zero means that no HTTP status was received, as distinct from a status that reports an
        // error.
        QCOMPARE(client.ResultCode, 0);
        // Document holds the request body before the call and the answer after it. It must be
        // emptied on failure, or the caller could take its own request for the reply.
        QVERIFY(client.Document.isEmpty());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().method, method.toLatin1());
    }

    // Covers two limits of the HTTP client: the size of an answer it accepts and the addresses to
    // which it sends an account key.
    void refusedExchanges()
    {
        HttpTestServer server(route);
        TRestHttpClient client;
        QCOMPARE(client.MaxResponseSize, DefaultMaxResponseSize);
        client.MaxResponseSize = 1000;
        QVERIFY(!client.HTTPMethod(QStringLiteral("GET"), server.url(QStringLiteral("/big"))));
        // The message names the address and the limit in force, and ends with the result code,
        // which is 0 although the server did answer with 200.
        QCOMPARE(client.LastError,
                 http_messages::STooLarge.arg(server.url(QStringLiteral("/big"))).arg(1000) +
                     QStringLiteral(" (0)"));
        QVERIFY(client.Document.isEmpty());
        // The limit is inclusive: an answer of exactly 100000 bytes passes with a limit of 100000.
        // The same client is used again, so a refused answer does not spoil later requests.
        client.MaxResponseSize = 100000;
        QVERIFY(client.HTTPMethod(QStringLiteral("GET"), server.url(QStringLiteral("/big"))));
        QCOMPARE(client.Document.size(), 100000);

        // An account key is not sent over plain http: refused before any connection (the name
        // is a reserved one that never resolves).
        TRestHttpClient keyed;
        SetBasicAuthentication(keyed, QStringLiteral("MA1"), QStringLiteral("plivo-key"));
        keyed.Document = "{}";
        const QString address = QStringLiteral("http://example.invalid/v1/Account/MA1/Message/");
        QVERIFY(!keyed.HTTPMethod(QStringLiteral("POST"), address));
        QCOMPARE(keyed.LastError,
                 http_messages::SInsecureSecret.arg(address) + QStringLiteral(" (0)"));
        const qsizetype before = server.requests().size();
        // This server was created without a TLS configuration, yet the keyed request goes through:
        // the refusal above does not extend to the local test server.
        QVERIFY(keyed.HTTPMethod(QStringLiteral("POST"), server.url(QStringLiteral("/big"))));
        QCOMPARE(server.requests().size(), before + 1);
    }

    // The certificate made here is never added to the client's trusted ones, so the handshake must
    // fail before a user name or password is sent.
    void unknownCertificateIsRefused()
    {
        QTemporaryDir dir;
        const QString certificate = dir.filePath(QStringLiteral("server.pem"));
        const QString key = dir.filePath(QStringLiteral("server.key"));
        QVERIFY(MakeTestCertificate(certificate, key));
        QFile certificateFile(certificate), keyFile(key);
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // Concerns the server's view of its peer only. The client keeps its own default and goes
        // on verifying.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        HttpTestServer server(route, tls);
        TMessageHubRestClient client(server.url(QString()));
        try {
            client.login(QStringLiteral("ann"), QStringLiteral("pw"));
            QFAIL("a server with an unknown certificate was trusted");
        } catch (const Exception &e) {
            // No HTTP exchange took place, so the status in the login error is 0. The check covers
            // just the end, as the text before it depends on the TLS failure.
            QVERIFY2(e.Message().endsWith(QLatin1String("HTTP: 0")), qPrintable(e.Message()));
        }
        // An empty list shows that the credentials never arrived.
        QVERIFY(server.requests().isEmpty());
    }

    void pushGatewaySendsThroughHub_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("error");
        QTest::newRow("told") << false << "ann" << QStringList{push_gateway_messages::SEnqueued}
                              << QString();
        QTest::newRow("silent") << true << "ann" << QStringList() << QString();
        // The gateway passes on the hub client's login error unchanged and shows no dialog of its
        // own.
        QTest::newRow("refused login")
            << false << "refuse" << QStringList() << "Error Authenticating: bad account, HTTP: 401";
    }

    // The gateway logs in to the hub and then sends, reporting progress before each step. Silent
    // sending leaves out the closing dialog but makes the same requests.
    void pushGatewaySendsThroughHub()
    {
        QFETCH(bool, silent);
        QFETCH(QString, account);
        QFETCH(QStringList, shown);
        QFETCH(QString, error);
        HttpTestServer server(route);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // Only the row that expects a dialog scripts one; in the others messageTexts() has to stay
        // empty.
        if (!shown.isEmpty())
            prompts.expectMessage(mrOk, shown.first());
        TZwqPushNotificationGateway gateway;
        gateway.FBaseUrl = server.url(QString());
        gateway.FUserName = account;
        gateway.FMessageSenderId = QStringLiteral("s1");
        QStringList progress;
        gateway.OnSendProgress = [&](int current, int total, const QString &text) {
            progress << QStringLiteral("%1/%2 %3").arg(current).arg(total).arg(text);
        };
        TPushCommunicationsMessage message;
        message.SetIsSilent(silent);
        // A recipient without an entity id is not filtered out here either; the body is checked
        // for its empty entityId below.
        message.AddRecipient(
            TCommunicationsRecipient::createWithEntityId(QStringLiteral("7"), QString(), rtMember));
        message.SetMessageSubject(QStringLiteral("Vote"));
        try {
            gateway.Send(message);
            // Reached only if Send returned, so a row that expects an error fails here instead of
            // passing unnoticed.
            QVERIFY(error.isEmpty());
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
        QCOMPARE(prompts.messageTexts(), shown);
        if (error.isEmpty()) {
            QCOMPARE(progress, QStringList({"1/1 Authenticating...", "1/1 Sending message..."}));
            QCOMPARE(server.requests().last().path, QByteArray("/api/message-gateway/send/s1"));
            QVERIFY(server.requests().last().body.contains("\"entityId\":\"\""));
        } else {
            // The login is the only request: after a refusal no send is attempted.
            QCOMPARE(server.requests().size(), 1);
        }
    }

    // Follows one text through login and send, checking the numbers, the trimmed texts, the
    // account read from the login and the order of all callbacks.
    void relaySendsFormattedNumbers()
    {
        HttpTestServer server(route);
        TBandwidthRestClient client;
        client.SetBandwidthApiBaseUrl(server.url(QString()));
        // Status texts and events go into one list, so their order relative to each other can be
        // compared.
        QStringList trace;
        client.OnStatus = [&](const QString &text) { trace << text; };
        client.OnBeforeLogin = [&](TBandwidthRestClient *) { trace << QStringLiteral("<login"); };
        client.OnAfterLogin = [&](TBandwidthRestClient *) { trace << QStringLiteral("login>"); };
        client.OnBeforeSms = [&](TBandwidthRestClient *) { trace << QStringLiteral("<sms"); };
        client.OnAfterSms = [&](TBandwidthRestClient *) { trace << QStringLiteral("sms>"); };
        // The first two spellings both become +15551234567 and are sent once; "123-4567" has only
        // seven digits and is dropped; the last becomes +15557654321. The body is blank, so the
        // trimmed subject is sent in its place.
        const auto message =
            textTo({QStringLiteral("(555) 123-4567"), QStringLiteral("1-555-123-4567"),
                    QStringLiteral("123-4567"), QStringLiteral("555 765 4321")},
                   QStringLiteral("   "), QStringLiteral("  Meeting moved  "));
        const TBandwidthServiceResponse response =
            client.sendSms(QStringLiteral("acct"), QStringLiteral("key"),
                           QStringLiteral("+15550001111"), *message, QStringLiteral(" clerk "));

        const QList<TestRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QByteArray("/Authentication/Login"));
        QCOMPARE(requests[0].body, QByteArray("{\"username\":\"acct\",\"password\":\"key\"}"));
        QCOMPARE(requests[1].path, QByteArray("/Bandwidth/SendSms"));
        QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer rt-5"));
        QCOMPARE(
            requests[1].body,
            QByteArray(
                "{\"phoneNumberFrom\":\"+15550001111\",\"phoneNumbersTo\":[\"+15551234567\","
                "\"+15557654321\"],\"messageBody\":\"Meeting moved\",\"currentUser\":\"clerk\"}"));
        QCOMPARE(response.TransactionHash, QStringLiteral("h1"));
        QCOMPARE(response.MessageText, QStringLiteral("queued"));
        QCOMPARE(client.User().id, QStringLiteral("web1"));
        QCOMPARE(client.User().nickName, QStringLiteral("Local 12"));
        // Each step runs in the same order: status text, before event, status text, after event.
        // The SMS step starts only once the login step has finished.
        QCOMPARE(trace, QStringList({"Authorizing...", "<login", "Authorized", "login>",
                                     "Sending SMS...", "<sms", "SMS Sent.", "sms>"}));
    }

    void relayRefusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        const QStringList one{QStringLiteral("+15551234567")};
        // The length is measured with the blanks: 1 + 2047 + 1 = 2049 is over the limit, though
        // the trimmed text of 2047 would fit. The check comes before the login, hence no requests.
        QTest::newRow("2049 with blanks") << "acct" << (u' ' + QString(2047, u'x') + u' ') << one
                                          << 0 << relay_messages::SBodyTooLong;
        // An empty list of numbers is also refused before the login.
        QTest::newRow("no usable number")
            << "acct"
            << "hi" << QStringList() << 0 << relay_messages::SNoUsableNumbers;
        // Each layer puts its own prefix before the answer's text. One request is recorded, as the
        // send is not tried without a login.
        QTest::newRow("login refused") << "refuse"
                                       << "hi" << one << 1
                                       << "Bandwidth provider: Error authenticating: Bandwidth "
                                          "Error Authenticating: bad account";
        // The login succeeds and the send gets the 503. The error gives the reason phrase and
        // nothing after the dash; the body text "down" does not appear in it.
        QTest::newRow("send refused")
            << "acct"
            << "fail" << one << 2
            << "Bandwidth provider: Error sending sms: Service Unavailable - ";
    }

    void relayRefusals()
    {
        QFETCH(QString, account);
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        QFETCH(int, requests);
        QFETCH(QString, error);
        HttpTestServer server(route);
        TBandwidthRestClient client;
        client.SetBandwidthApiBaseUrl(server.url(QString()));
        try {
            client.sendSms(account, QStringLiteral("key"), QStringLiteral("+15550001111"), text,
                           numbers, QString());
            QFAIL("the send passed");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
        // The count shows how far the call got: 0 for a check made locally, 1 for the login, 2 for
        // the send.
        QCOMPARE(server.requests().size(), requests);
    }

    // The counterpart to the refused 2049 characters: exactly 2048 are accepted, and the two
    // requests are login and send. The sender number is empty here and is not refused.
    void relayLongestTextIsSent()
    {
        HttpTestServer server(route);
        TBandwidthRestClient client;
        client.SetBandwidthApiBaseUrl(server.url(QString()));
        client.sendSms(QStringLiteral("acct"), QStringLiteral("key"), QString(),
                       QString(2048, u'x'), {QStringLiteral("+15551234567")}, QString());
        QCOMPARE(server.requests().size(), 2);
    }

    // The client is created, used and destroyed on the worker thread. This thread is blocked in
    // wait() meanwhile, so the server has to answer without the help of this thread's event loop.
    void relayWorksOnAWorkerThread()
    {
        HttpTestServer server(route);
        QList<TSnsMessage> messages;
        QString error;
        QThread *worker = QThread::create([&] {
            // An exception that left the thread function would end the program, so it is caught
            // here and its text handed over.
            try {
                TBandwidthRestClient client;
                client.SetBandwidthApiBaseUrl(server.url(QString()));
                messages =
                    client.RecentInboundMessages(QStringLiteral("acct"), QStringLiteral("key"),
                                                 QStringLiteral("+15550001111"), 1, 200);
            } catch (const Exception &e) {
                error = e.Message();
            }
        });
        worker->start();
        // The results are read only after the thread has finished, so the variables captured by
        // reference need no lock. The wait is limited to 60 seconds.
        QVERIFY(worker->wait(60000));
        delete worker;
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(messages.size(), 1);
    }

    void relayOptInStatus_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("optedIn");
        QTest::newRow("T") << "+15550000001" << true;
        // Only a capital T counts as consent; the comparison is case-sensitive.
        QTest::newRow("lower-case t") << "+15550000002" << false;
        // An empty answer means not opted in and is no error.
        QTest::newRow("no record") << "+15550000003" << false;
    }

    void relayOptInStatus()
    {
        QFETCH(QString, number);
        QFETCH(bool, optedIn);
        HttpTestServer server(route);
        TBandwidthRestClient client;
        client.SetBandwidthApiBaseUrl(server.url(QString()));
        QCOMPARE(client.GetSingleOptInStatus(QStringLiteral("acct"), QStringLiteral("key"), number),
                 optedIn);
        // The single number is sent as a list with one entry, with its plus sign.
        QCOMPARE(afterLogin(server).first().body,
                 QStringLiteral("{\"emailPhones\":[\"%1\"]}").arg(number).toUtf8());
    }

    void relayHistory()
    {
        HttpTestServer server(route);
        TBandwidthRestClient client;
        client.SetBandwidthApiBaseUrl(server.url(QString()));
        // The last argument chooses the path: true asks for PaginateFullHistory, false, as used
        // further down, for Paginate.
        const QList<TSnsMessage> messages =
            client.MessageHistory(QStringLiteral("acct"), QStringLiteral("key"),
                                  QStringLiteral("+15551234567"), 2, 10, true);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].direction, QStringLiteral("in"));
        QCOMPARE(messages[0].phoneNumberFrom, QStringLiteral("+15551234567"));
        // Members missing from the answer are left empty.
        QVERIFY(messages[0].topicArn.isEmpty());
        const TestRequest request = afterLogin(server).first();
        QCOMPARE(request.path, QByteArray("/MessageHistory/PaginateFullHistory"));
        QCOMPARE(request.body,
                 QByteArray("{\"phoneNumber\":\"+15551234567\",\"page\":2,\"limit\":10}"));

        // Only the request matters here: the inbound query names its number numberFrom, where the
        // history query uses phoneNumber.
        client.RecentInboundMessages(QStringLiteral("acct"), QStringLiteral("key"),
                                     QStringLiteral("+1555"), 1, 200);
        QCOMPARE(server.requests().last().body,
                 QByteArray("{\"numberFrom\":\"+1555\",\"page\":1,\"limit\":200}"));
        try {
            client.MessageHistory(QStringLiteral("acct"), QStringLiteral("key"),
                                  QStringLiteral("nodata"), 1, 10, false);
            QFAIL("an answer without data passed");
        } catch (const Exception &e) {
            // Only the fixed start is compared, spelled as the client spells it; the detail that
            // follows is left open.
            QVERIFY(e.Message().startsWith(
                QLatin1String("Bandwidth provider: Error retreiving message history: ")));
        }
        // Holds although the call threw: the request was answered with 200, and the failure arose
        // while reading the answer.
        QCOMPARE(server.requests().last().path, QByteArray("/MessageHistory/Paginate"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CommsGatewayRestTest)
#include "tst_comms_gw_rest.moc"
