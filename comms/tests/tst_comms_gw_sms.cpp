// The maker's SMS gateway: the older messaging service (login, batches, retries, per-number
// results, log files, logout) and the hand-over to the SMS relay.

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/ZbvSmsGateway.h"
#include "comms/core/uMessageHubRestClient.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace tst_comms_gw_sms {

// The reason phrase matters as much as the status: on a failed login the gateway quotes it in its
// error, so a 500 has to carry "Internal Server Error" for refusedLogin() to match.
TestResponse smsJson(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
{
    TestResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    return response;
}

/// Every number of a transmission is queued under its digits.
QByteArray queuedAll(const QByteArray &request)
{
    // The pattern wants the quotes, "+1" and exactly ten digits, so it picks the entries of the
    // phoneNumbers list and leaves ordinary message text alone.
    static const QRegularExpression number(QStringLiteral("\"(\\+1\\d{10})\""));
    QByteArray results;
    for (const QRegularExpressionMatch &m : number.globalMatch(QString::fromUtf8(request))) {
        const QByteArray phone = m.captured(1).toUtf8();
        // The id handed back is the number without "+1": "+15552000119" gives "5552000119". Tests
        // can therefore foretell the returned key of any recipient from the phone number alone.
        results += QByteArray(results.isEmpty() ? "" : ",") + "{\"phoneNumber\":\"" + phone +
                   "\",\"result\":true,\"SNS_MESSAGE_TABLE_ID\":\"" + phone.mid(2) + "\"}";
    }
    return "{\"result\":true,\"messageResults\":[" + results + "]}";
}

/// The older service. `busyAnswers` transmissions are answered with a page that is no JSON.
struct Service
{
    // An atomic member makes the struct impossible to copy, which is why tests pass it to the
    // server through std::ref. The test and the server then also work on the same counter.
    std::atomic<int> busyAnswers{0};
    QByteArray loginAnswer = "{\"result\":true,\"SID\":\"S1\"}";
    int loginStatus = 200;

    // One handler plays both the older service and the relay, so a single server shows which of
    // the two the gateway chose. Transmissions and logouts match only with SID=S1, the id given
    // out by the login; a request without that session ends in the 404.
    TestResponse operator()(const TestRequest &request)
    {
        if (request.path.endsWith("/sms_login/"))
            return smsJson(loginAnswer, loginStatus,
                        loginStatus == 200 ? "OK" : "Internal Server Error");
        // The counter is read before it is lowered: with 2, the first two posts see 2 and 1 and
        // get the busy page, and the third sees 0 and is accepted. After that it goes below zero
        // and every later post is accepted.
        if (request.path.contains("/sms_transmsg?SID=S1"))
            return busyAnswers-- > 0 ? smsJson("<html>busy</html>", 503, "Service Unavailable")
                                     : smsJson(queuedAll(request.body));
        if (request.path.contains("/sms_logout?SID=S1"))
            return smsJson("{}");
        if (request.path == "/Authentication/Login")
            return smsJson("{\"token\":\"r1\",\"user\":{\"clientName\":\"L12\"}}");
        if (request.path == "/Bandwidth/SendSms")
            return smsJson("{\"transactionHash\":\"h\",\"transactionString\":\"s\","
                        "\"transactionDate\":\"d\",\"message\":\"m\"}");
        return smsJson("{}", 404, "Not Found");
    }
};

// Builds recipients with ids from 1 and numbers from 555-200-0000 upwards, so index 119 has
// 555-200-0119. The numbers are all different, which keeps the gateway from merging them. Tests
// that keep the silent default script no prompts; pass false to get the confirmation and the
// closing message.
std::unique_ptr<TSMSCommunicationsMessage> smsTextTo(int count, const QString &subject,
                                                  bool silent = true)
{
    auto message = std::make_unique<TSMSCommunicationsMessage>();
    for (int i = 0; i < count; ++i)
        message->AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
            QString::number(i + 1), QStringLiteral("555-200-%1").arg(i, 4, 10, QLatin1Char('0')),
            rtMember));
    message->SetMessageSubject(subject);
    message->SetIsSilent(silent);
    return message;
}

// A gateway pointed at the test server, with its pauses, user name and progress replaced by
// recorders. The hooks capture this, so a Fixture has to stay where it was built and must outlive
// the send.
struct Fixture
{
    QTemporaryDir logs;
    TZbvSmsGateway gateway;
    QList<int> sleeps;
    QStringList progress;

    explicit Fixture(const HttpTestServer &server)
    {
        gateway.ServiceUrl = server.url(QStringLiteral("/msg/service.dll"));
        // The folder is only named here, not created. The gateway has to make it when it writes
        // its first log, and until then logFiles() returns an empty list.
        gateway.LogFolder = logs.filePath(QStringLiteral("sms_log"));
        gateway.SetAuthorizationId(QStringLiteral("acct"));
        // The quote in the key is deliberate: it must be escaped in the JSON login body but go
        // unescaped into the Basic authorization header.
        gateway.SetAuthorizationKey(QStringLiteral("k\"ey"));
        // No real waiting takes place. The recorded lengths tell the kinds of pause apart: 500 ms
        // goes with a finished batch, 5000 ms with a busy answer.
        gateway.Sleep = [this](int ms) { sleeps.append(ms); };
        gateway.CurrentUser = [] { return QStringLiteral("CLERK"); };
        gateway.OnSendProgress = [this](int current, int total, const QString &text) {
            progress << QStringLiteral("%1/%2 %3").arg(current).arg(total).arg(text);
        };
    }
    QStringList logFiles() const
    {
        // Sorting by name puts the logs in batch order as long as they share a time stamp and the
        // batch number has one digit.
        return QDir(gateway.LogFolder).entryList(QDir::Files, QDir::Name);
    }
};

// Leaves out login and logout, so the size of the result is the number of posts, repeated attempts
// included.
QList<TestRequest> transmissions(const HttpTestServer &server)
{
    QList<TestRequest> found;
    for (const TestRequest &request : server.requests())
        if (request.path.contains("/sms_transmsg"))
            found.append(request);
    return found;
}

/// Sends 120 texts as a user who confirms the send; the closing message is expected too.
std::unique_ptr<TSMSCommunicationsMessage> sendConfirmedBatch(Fixture &f,
                                                              ScriptedPromptService &prompts)
{
    // The environment is a local, so the global pointer to it is cleared before returning. No time
    // is set on it; the 01_15_2024_09_00_00 in the expected log names is the clock it starts with.
    SettableEnvironment environment;
    SetEnvironmentService(&environment);
    // The caller must already have put its prompts in force with a PromptServiceScope, because
    // Send() asks for confirmation before it contacts the service.
    prompts.expectMessage(mrYes, QStringLiteral("You are about to send 120 message(s)"));
    prompts.expectMessage(mrOk, QStringLiteral("120 message(s) sent through Tallyhall SMS."));
    auto message = smsTextTo(120, QStringLiteral("Vote"), false);
    f.gateway.Send(*message);
    SetEnvironmentService(nullptr);
    return message;
}

} // namespace tst_comms_gw_sms

using namespace tst_comms_gw_sms;

// Most tests run a whole Send() against a local server with a fresh Service and then inspect the
// requests, recipients, log files and prompts it left. content() and perNumberResults() skip the
// network and call CreateContent() and ProcessResponse() on a batch directly. Functions ending in
// _data supply the rows for the test of the same name.
class CommsGatewaySmsTest : public QObject
{
    Q_OBJECT

private slots:
    // Follows 120 recipients through a full session: login, batches of 50, 50 and 20, then logout.
    // One log file is written for each batch.
    void batchesOfFiftyWithLogFiles()
    {
        Service service;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        const auto message = sendConfirmedBatch(f, prompts);

        QCOMPARE(prompts.unexpectedCount(), 0);
        const QList<TestRequest> requests = server.requests();
        QCOMPARE(requests.first().path, QByteArray("/msg/service.dll/sms_login/"));
        // The body is compared byte for byte, blanks included, so a change in how the login text
        // is put together fails here even if the JSON means the same.
        QCOMPARE(requests.first().body,
                 QByteArray("{ \"USER_NAME\" : \"acct\", \"PASSWORD\" : \"k\\\"ey\" }"));
        QCOMPARE(requests.first().header("Authorization"),
                 "Basic " + QByteArray("acct:k\"ey").toBase64());
        QCOMPARE(requests.last().method, QByteArray("GET"));
        QCOMPARE(requests.last().path, QByteArray("/msg/service.dll/sms_logout?SID=S1"));
        const QList<TestRequest> sent = transmissions(server);
        QCOMPARE(sent.size(), 3);
        QList<int> sizes;
        // Each phone number opens with a quote and +1, so counting that sequence gives the number
        // of recipients in a post.
        for (const TestRequest &request : sent)
            sizes << int(request.body.count("\"+1"));
        QCOMPARE(sizes, QList<int>({50, 50, 20}));
        QVERIFY(sent[0].body.startsWith(
            "{\"messageText\":\"Vote\",\"phoneNumbers\":[\"+15552000000\","));
        // Index 119 is the last recipient of the short third batch, which shows that answers are
        // matched to recipients beyond the first batch.
        QCOMPARE(message->GetRecipient(119)->Status(), QStringLiteral("Queued"));
        QCOMPARE(message->GetRecipient(119)->ReturnedKey(), QStringLiteral("5552000119"));
        // One pause follows each batch, the last one included, hence three for three batches
        // rather than two.
        QCOMPARE(f.sleeps, QList<int>({500, 500, 500}));
        QCOMPARE(f.progress.first(), QStringLiteral("1/3 Processing Batch: 1 of 3"));
        QCOMPARE(f.progress.last(), QStringLiteral("3/3 Processed Batch: 3 of 3"));

        QCOMPARE(f.logFiles(), QStringList({"01_15_2024_09_00_00_SUCCESS_1.csv",
                                            "01_15_2024_09_00_00_SUCCESS_2.csv",
                                            "01_15_2024_09_00_00_SUCCESS_3.csv"}));
        // The third batch starts at index 100, so its first row should show 555-200-0100 and the
        // batch number 3.
        QFile last(QDir(f.gateway.LogFolder).filePath(f.logFiles().last()));
        QVERIFY(last.open(QIODevice::ReadOnly));
        // Log lines end in CR LF. Splitting at the line feed leaves the carriage return on each
        // line, so the expected texts below end in \r.
        const QList<QByteArray> lines = last.readAll().split('\n');
        QCOMPARE(lines.size(), 22); // header, 20 recipients, empty tail
        QCOMPARE(lines[0], zbv_sms_messages::SLogHeader.toUtf8() + "\r");
        QCOMPARE(
            lines[1],
            QByteArray(
                "3,\"5552000100\",\"\",\"\",\"Queued\",\"\",\"5552000100\",\"OK\",\"SUCCESS\"\r"));
    }

    // The expected column holds either the finished request body or, where no request can be
    // built, the text of the exception; content() compares both the same way.
    void content_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("expected");
        const QStringList one{QStringLiteral("555-123-4567")};
        // Subject and body are joined with "> ". The rows with only one of the two show that the
        // separator is then left out.
        QTest::newRow("subject and body")
            << "Vote"
            << "Tonight" << one
            << "{\"messageText\":\"Vote> Tonight\",\"phoneNumbers\":[\"+15551234567\"]}";
        // A single percent sign is doubled while an existing pair is kept, so text that was
        // already doubled does not grow to four signs.
        QTest::newRow("lone percent doubled, pair kept")
            << "5% up, 10%% down"
            << "" << one
            << "{\"messageText\":\"5%% up, 10%% down\",\"phoneNumbers\":[\"+15551234567\"]}";
        // Here a slash is escaped as well, unlike with EscapeJsonString(), whose tests leave it
        // alone. Do not swap one routine for the other without changing the expected bytes.
        QTest::newRow("escaped") << "" << QString::fromUtf8("Caf\xc3\xa9 \"a/b\"\\\n") << one
                                 << "{\"messageText\":\"Caf\\u00E9 "
                                    "\\\"a\\/b\\\"\\\\\\n\",\"phoneNumbers\":[\"+15551234567\"]}";
        // Only numbers of exactly ten digits survive. The leading 1 makes eleven digits, and that
        // number is dropped rather than shortened; punctuation and blanks do not count.
        QTest::newRow("unusable numbers dropped")
            << "Hi"
            << "" << QStringList({"1-555-123-4567", "(555) 765 4321", ""})
            << "{\"messageText\":\"Hi\",\"phoneNumbers\":[\"+15557654321\"]}";
        // Two memberships of one person: one text.
        QTest::newRow("shared number once")
            << "Hi"
            << "" << QStringList({"555-765-4321", "(555) 765 4321", "5551234567"})
            << "{\"messageText\":\"Hi\",\"phoneNumbers\":[\"+15557654321\",\"+15551234567\"]}";
        // With neither subject nor body CreateContent() throws instead of building an empty text.
        // The next row does the same when seven digits are all there is to send to.
        QTest::newRow("no text") << ""
                                 << "" << one << zbv_sms_messages::SNoText;
        QTest::newRow("no usable number")
            << "Hi"
            << "" << QStringList({"123-4567"}) << zbv_sms_messages::SNoValidNumbers;
    }

    void content()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QStringList, numbers);
        QFETCH(QString, expected);
        TSMSCommunicationsMessage message;
        for (const QString &number : numbers)
            message.AddRecipient(
                TCommunicationsRecipient::createWithPhoneNumber(QString(), number, rtMember));
        message.SetMessageSubject(subject);
        message.SetMessageBody(body);
        TZwqSmsBatchManager manager(message, 50);
        // The call is more than a check: hasMoreBatches() comes before Batch() here and in
        // perNumberResults(), which calls it without looking at the answer.
        QVERIFY(manager.hasMoreBatches());
        TZbvSmsGateway gateway;
        QString content;
        try {
            content = gateway.CreateContent(manager.Batch());
        } catch (const Exception &e) {
            content = e.Message();
        }
        QCOMPARE(content, expected);
    }

    // Feeds hand-written answers to ProcessResponse() to show how results find their recipients:
    // by phone number, not by position.
    void perNumberResults()
    {
        TSMSCommunicationsMessage message;
        // The fourth number is the first one with dashes, so both become +15550000001 and share a
        // single result.
        for (const char *number : {"5550000001", "5550000002", "5550000003", "555-000-0001"})
            message.AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
                QString(), QString::fromLatin1(number), rtMember));
        message.SetIsSilent(true);
        TZwqSmsBatchManager manager(message, 50);
        manager.hasMoreBatches();
        TZbvSmsGateway gateway;
        // The answer mixes an accepted number with an unquoted id, a refused one, one with neither
        // result nor id, and one that nobody in the batch has. The last must not disturb the
        // others.
        gateway.ProcessResponse(
            manager.Batch(),
            "{\"result\":true,\"messageResults\":[{\"phoneNumber\":\"+15550000001\",\"result\":"
            "true,"
            "\"SNS_MESSAGE_TABLE_ID\":77},{\"phoneNumber\":\"+15550000002\",\"result\":false,"
            "\"message\":\"opted out\"},{\"phoneNumber\":\"+15550000003\"},"
            "{\"phoneNumber\":\"+15559999999\",\"result\":true}]}");
        QCOMPARE(message.GetRecipient(0)->Status(), QStringLiteral("Queued"));
        QCOMPARE(message.GetRecipient(0)->ReturnedKey(), QStringLiteral("77"));
        QCOMPARE(message.GetRecipient(1)->Status(), QStringLiteral("Error"));
        QCOMPARE(message.GetRecipient(1)->StatusMessage(), QStringLiteral("opted out"));
        // Without an id in the answer the key gets this fixed text, so the recipient is not left
        // with a blank key.
        QCOMPARE(message.GetRecipient(2)->ReturnedKey(), QStringLiteral("No SNS_MESSAGE_TABLE_ID"));
        // The recipient who shares the first number was reached by the same text.
        QCOMPARE(message.GetRecipient(3)->Status(), QStringLiteral("Queued"));
        QCOMPARE(message.GetRecipient(3)->ReturnedKey(), QStringLiteral("77"));

        // A false result at the top level applies to the batch as a whole and has no per-number
        // list. It overwrites the Queued status that the first answer gave this recipient.
        gateway.ProcessResponse(manager.Batch(), "{\"result\":false,\"message\":\"quota\"}");
        QCOMPARE(message.GetRecipient(0)->Status(), QStringLiteral("Error"));
        QCOMPARE(message.GetRecipient(0)->StatusMessage(), QStringLiteral("quota"));
        QVERIFY_THROWS_EXCEPTION(Exception, gateway.ProcessResponse(manager.Batch(), "busy"));
    }

    void busyServiceIsRetried_data()
    {
        QTest::addColumn<int>("busy");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("logFile");
        // Two busy answers take three posts, and the batch still ends as a success with a single
        // log file.
        QTest::newRow("two busy answers") << 2 << 3 << "Queued"
                                          << "01_15_2024_09_00_00_SUCCESS_1.csv";
        // 1000 is simply more than the gateway will try. It gives up after 24 posts, marks the
        // recipients as Error and writes a FAIL log.
        QTest::newRow("never accepted") << 1000 << 24 << "Error"
                                        << "01_15_2024_09_00_00_FAIL_1.csv";
    }

    void busyServiceIsRetried()
    {
        QFETCH(int, busy);
        QFETCH(int, posts);
        QFETCH(QString, status);
        QFETCH(QString, logFile);
        Service service;
        service.busyAnswers = busy;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        SettableEnvironment environment;
        SetEnvironmentService(&environment);
        const auto message = smsTextTo(2, QStringLiteral("Vote"));
        f.gateway.Send(*message);
        SetEnvironmentService(nullptr);
        QCOMPARE(transmissions(server).size(), posts);
        // A wait follows each busy answer, even the last one before giving up. Success after 3
        // posts gives 3 - 1 = 2 waits; failure after 24 posts gives 24 - 1 + 1 = 24.
        QCOMPARE(f.sleeps.count(5000), posts - 1 + (status == QLatin1String("Error")));
        QVERIFY(f.progress.contains(
            QStringLiteral("1/1 Server is busy waiting... Batch: 1 of 1 - Attempt: 1")));
        QCOMPARE(message->GetRecipient(1)->Status(), status);
        QCOMPARE(f.logFiles(), QStringList({logFile}));
        // The session is closed whether or not the batch was accepted.
        QVERIFY(server.requests().last().path.contains("/sms_logout"));
    }

    // The two rows fail at different levels: a proper answer that refuses the login, where the
    // service's own message is quoted, and an HTTP error, where the reason phrase is quoted and
    // the body ignored.
    void refusedLogin_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << QByteArray("{\"result\":false,\"message\":\"bad key\"}") << 200
                                 << "Login to Tallyhall SMS failed, reason: bad key";
        QTest::newRow("server error")
            << QByteArray("oops") << 500
            << "Unable to connect to Tallyhall SMS, reason: Internal Server Error";
    }

    void refusedLogin()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, error);
        Service service;
        service.loginAnswer = answer;
        service.loginStatus = status;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        const auto message = smsTextTo(3, QStringLiteral("Vote"));
        try {
            f.gateway.Send(*message);
            QFAIL("the send passed");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
        // The login is the only request: nothing is transmitted, and there is no logout because no
        // session was opened.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(f.logFiles().isEmpty());
    }

    void senderNumberUsesTheRelay()
    {
        Service service;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        SettableEnvironment environment;
        environment.setVariable(relay_messages::SRelayUrlVariable, server.url(QString()));
        SetEnvironmentService(&environment);
        // A sender number is what turns Send() from the older service to the relay. ServiceUrl
        // still points at the same server, so a request to the wrong service would show up in the
        // list.
        f.gateway.SetNumberFrom(QStringLiteral("+15550001111"));
        const auto message = smsTextTo(2, QStringLiteral("Vote"));
        // A third recipient with a blank number, which should be marked as an error without
        // holding up the other two.
        message->AddRecipient(
            TCommunicationsRecipient::createWithPhoneNumber(QString(), QString(), rtMember));
        f.gateway.Send(*message);
        SetEnvironmentService(nullptr);

        const QList<TestRequest> requests = server.requests();
        // Both usable numbers travel in one SendSms post; the request before it belongs to the
        // relay's login. Neither sms_login nor sms_logout is called.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].path, QByteArray("/Bandwidth/SendSms"));
        QVERIFY(requests[1].body.contains("\"currentUser\":\"CLERK\""));
        QVERIFY(f.logFiles().isEmpty());
        // The relay's answer has no results per number, so an accepted recipient keeps an empty
        // status. Only the blank number is marked.
        QVERIFY(message->GetRecipient(0)->Status().isEmpty());
        QCOMPARE(message->GetRecipient(2)->Status(), QStringLiteral("Error"));
        QVERIFY(f.progress.contains(QStringLiteral("1/1 SMS Sent.")));
    }

    // The reached column is the number of recipients who end as Queued; the rest of the 120 must
    // be Unsent. In the first row the cancel comes after one post, which leaves 50 queued and 70
    // unsent.
    void cancelEndsTheSendAndMarksTheRest_data()
    {
        QTest::addColumn<int>("busy");
        QTest::addColumn<int>("cancelAtWait");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("reached");
        QTest::addColumn<QStringList>("logFiles");
        // Waits are counted over the whole send: the pause after batch 1 is the first.
        QTest::newRow("in the pause after the first batch")
            << 0 << 1 << 1 << 50 << QStringList{"01_15_2024_09_00_00_SUCCESS_1.csv"};
        // Post, wait, post, wait, cancel: two posts and nobody reached. Unlike a batch that ran
        // out of attempts, a cancelled one leaves no FAIL log.
        QTest::newRow("while the service is busy") << 1000 << 2 << 2 << 0 << QStringList{};
    }

    void cancelEndsTheSendAndMarksTheRest()
    {
        QFETCH(int, busy);
        QFETCH(int, cancelAtWait);
        QFETCH(int, posts);
        QFETCH(int, reached);
        QFETCH(QStringList, logFiles);
        Service service;
        service.busyAnswers = busy;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        // Cancelling from inside the pause fixes the moment exactly, without timing, and makes the
        // call on the thread that does the transmission.
        f.gateway.Sleep = [&f, cancelAtWait](int ms) {
            f.sleeps.append(ms);
            if (f.sleeps.size() == cancelAtWait)
                f.gateway.Cancel();
        };
        // The transmission runs on a thread of its own, as the program's runner has it; the
        // messages to the user come afterwards, on this thread.
        Qt::HANDLE workThread = nullptr;
        // The join keeps the captured references alive while the worker uses them. It also makes
        // workThread readable afterwards without a lock.
        SetTransmissionRunner([&workThread](TTransmission &t, const TProgressProc &progress) {
            std::thread worker([&] {
                workThread = QThread::currentThreadId();
                t.Work(progress);
            });
            worker.join();
        });
        // The runner is global and captures a local variable. The guard removes it even when a
        // failed check returns from the test early.
        const auto restore = qScopeGuard([] { SetTransmissionRunner(nullptr); });
        SettableEnvironment environment;
        SetEnvironmentService(&environment);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // Prompts are scripted in the order they must appear: the confirmation, one message for
        // each busy answer (none in the first row, two in the second), then the closing message
        // about the cancel.
        prompts.expectMessage(mrYes, QStringLiteral("You are about to send 120 message(s)"));
        // Each busy answer's message waits until the transmission is over.
        for (int i = 0; i < qMin(busy, posts); ++i)
            prompts.expectMessage(mrOk, zbv_sms_messages::SPostError);
        prompts.expectMessage(mrOk, zbv_sms_messages::SSendCancelled.arg(reached).arg(120).arg(
                                        QStringLiteral("Tallyhall SMS")));
        const auto message = smsTextTo(120, QStringLiteral("Vote"), false);
        f.gateway.Send(*message);
        SetEnvironmentService(nullptr);

        QVERIFY(workThread && workThread != QThread::currentThreadId());
        QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
        // An empty queue proves that each scripted message was really shown; the count of
        // unexpected ones would not notice a missing message.
        QCOMPARE(prompts.pendingCount(), 0);
        QCOMPARE(transmissions(server).size(), posts);
        // Every recipient must be in one of two states, Queued or Unsent with the cancel text, so
        // nobody is left without a status after a cancel.
        int queued = 0;
        for (int i = 0; i < 120; ++i) {
            const TCommunicationsRecipient *r = message->GetRecipient(i);
            if (r->Status() == QLatin1String("Queued")) {
                ++queued;
            } else {
                QCOMPARE(r->Status(), QStringLiteral("Unsent"));
                QCOMPARE(r->StatusMessage(), zbv_sms_messages::SCancelledRecipient);
            }
        }
        QCOMPARE(queued, reached);
        QCOMPARE(f.logFiles(), logFiles);
        QVERIFY(server.requests().last().path.contains("/sms_logout"));
    }

    void logFileFailureNeverStopsTheSend()
    {
        Service service;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        // A file where the log folder should be: no log file can be made.
        QFile blocker(f.logs.filePath(QStringLiteral("not_a_folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Replaces the folder the fixture chose with the path of an ordinary file, so creating the
        // folder or a file in it has to fail for each batch.
        f.gateway.LogFolder = blocker.fileName();
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        const auto message = sendConfirmedBatch(f, prompts);

        QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
        QCOMPARE(transmissions(server).size(), 3);
        QCOMPARE(message->GetRecipient(119)->Status(), QStringLiteral("Queued"));
        // The failures are gathered into the closing message, one line of text per batch with its
        // number and path, instead of interrupting the send with prompts of their own.
        const QString closing = prompts.messageTexts().last();
        for (int batch = 1; batch <= 3; ++batch)
            QVERIFY2(closing.contains(zbv_sms_messages::SLogFileFailed.arg(batch).arg(
                         QDir::toNativeSeparators(blocker.fileName()))),
                     qPrintable(closing));
    }

    void declinedConfirmationSendsNothing()
    {
        Service service;
        HttpTestServer server(std::ref(service));
        Fixture f(server);
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrNo, QStringLiteral("You are about to send 3 message(s)"));
        const auto message = smsTextTo(3, QStringLiteral("Vote"), false);
        // Declining raises EAbort, and it does so before the login, so the server sees no request
        // at all.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.gateway.Send(*message));
        QVERIFY(server.requests().isEmpty());
    }
};

// The guiless main starts a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CommsGatewaySmsTest)
#include "tst_comms_gw_sms.moc"
