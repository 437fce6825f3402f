// The server monitor service client against a local HTTP server: paths with backslashes, the
// answer's format and its errors, the client identifier, refusals before any request, the
// database status read from the sweep-interval answer.

#include "admin/core/ServerMonitorClient.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/Registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <openssl/evp.h>

namespace tst_admin_servermonitor {

// Wraps the fields in the answer format the client reads. One element of class TSidResult becomes
// {"result":[{"type":"ServerMonitorResultTypes.TSidResult","id":1,"fields":{...}}]}. Further
// elements repeat the same fields with ids 2, 3 and so on, which is how the error test gets an
// array of the wrong size.
QByteArray answer(const QString &type, const QJsonObject &fields, int elements = 1)
{
    QJsonArray array;
    for (int i = 0; i < elements; ++i)
        array.append(QJsonObject{
            {"type", "ServerMonitorResultTypes." + type}, {"id", i + 1}, {"fields", fields}});
    return QJsonDocument(QJsonObject{{"result", array}}).toJson(QJsonDocument::Compact);
}

/// The service: a session identifier, a status message, and "done" for every command.
struct MonitorService
{
    // The client reads its database status out of this text, so statusFromTheSweepAnswer replaces
    // it for each row.
    QString statusMessage = QStringLiteral("Database is in multi-user mode, force write on");
    // Kept as text so that a row can also send something that is no number, such as "x".
    QString sweepInterval = QStringLiteral("20000");

    // Chooses the answer by path alone. Any path that is neither a session request nor a
    // sweep-interval request gets the same doShutdown result, so a test can check a command's
    // message here but not its operation name.
    TestResponse operator()(const TestRequest &request) const
    {
        TestResponse response;
        response.headers << "Content-Type: application/json";
        const QByteArray path = request.path;
        if (path.endsWith("/sid")) {
            response.body = answer("TSidResult", {{"FSID", "SID-42"}, {"FResultCode", 0}});
        } else if (path.contains("/GetSweepInterval/")) {
            response.body = answer("TDatabaseOperationResult", {{"FOperation", "doSweepInterval"},
                                                                {"FValue", sweepInterval},
                                                                {"FMessage", statusMessage},
                                                                {"FResultCode", 0}});
        } else {
            response.body =
                answer("TDatabaseOperationResult",
                       {{"FOperation", "doShutdown"}, {"FMessage", "done"}, {"FResultCode", 0}});
        }
        return response;
    }
};

// The prefix has 32 characters and the suffix 31. clidKnownAnswer checks both sizes, so changing
// either text means changing those numbers too.
const admin::TMonitorClidKeys TestKeys{QStringLiteral("0123456789abcdefghijklmnopqrstuv"),
                                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")};

// The client appends the method name and its arguments to this address as further path segments,
// for example /sweep/db/ and then the CLID.
QString base(const HttpTestServer &server)
{
    return server.url(QStringLiteral("/datasnap/rest/TServerMonitor"));
}

} // namespace tst_admin_servermonitor

using namespace tst_admin_servermonitor;

// Each test that talks to the service builds its own server and client, so the positions in the
// request list start from zero every time.
class AdminServerMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void backslashesTravelEncoded();
    // Qt Test calls the function ending in _data first and then runs the test of the same name
    // once for each row it added.
    void answerErrors_data();
    void answerErrors();
    void clidKnownAnswer();
    void refusedCommandMakesNoRequest_data();
    void refusedCommandMakesNoRequest();
    void statusFromTheSweepAnswer_data();
    void statusFromTheSweepAnswer();
    void keysAreKeptEncrypted();
};

// Backslashes must leave as %5C in the database path as well as in the backup directory.
void AdminServerMonitorTest::backslashesTravelEncoded()
{
    HttpTestServer server(MonitorService{});
    admin::TServerMonitorClient client(base(server), QStringLiteral("C:\\Data\\UNION.FDB"),
                                       admin::MonitorHttpGet, TestKeys);
    // Without the C++ escapes the directory is \\fileserver\backups\. Its last backslash must
    // survive as %5C in front of the slash that ends the segment.
    const auto result = client.Backup(QStringLiteral("\\\\fileserver\\backups\\"));
    QCOMPARE(result->FMessage, QStringLiteral("done"));
    const QList<TestRequest> requests = server.requests();
    // The four are the status request made on construction, the session identifier, the backup
    // command and the status request after it. The check also guards the access to index 2 below.
    QVERIFY(requests.size() >= 4);
    QVERIFY2(requests.first().path.endsWith("/GetSweepInterval/C:%5CData%5CUNION.FDB"),
             requests.first().path.constData());
    const QByteArray backup = requests.at(2).path;
    QVERIFY2(backup.contains("/backupdatabase/C:%5CData%5CUNION.FDB/"
                             "%5C%5Cfileserver%5Cbackups%5C/"),
             backup.constData());
    QVERIFY(!backup.contains('\\'));
    // A database path with "/" stays one segment.
    admin::TServerMonitorClient unix(base(server), QStringLiteral("/srv/db/union.fdb"),
                                     admin::MonitorHttpGet, TestKeys);
    // Constructing the client is enough to send this request. Unencoded slashes would split the
    // path into several segments, and the service would see several arguments instead of one.
    QVERIFY(server.requests().last().path.endsWith("/GetSweepInterval/%2Fsrv%2Fdb%2Funion.fdb"));
}

void AdminServerMonitorTest::answerErrors_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // An answer of white space alone counts as empty, not as malformed JSON.
    QTest::newRow("blank") << QByteArray("  \r\n") << monitor_messages::SEmptyAnswer;
    // The result is present but is an object, and the client insists on an array.
    QTest::newRow("no array") << QByteArray(R"({"result":{"type":"x"}})")
                              << monitor_messages::SNoArray;
    // Both elements are valid by themselves. The count is what is refused, and the message names
    // it.
    QTest::newRow("two elements") << answer("TJsonResult", {{"FResultCode", 0}}, 2)
                                  << monitor_messages::SWrongSize.arg(2);
    // The envelope is correct and only the class name is unknown to the client.
    QTest::newRow("unknown class")
        << answer("TOther", {{"FResultCode", 0}}) << monitor_messages::SCannotUnmarshal;
    // The single element has neither type nor fields, which ends in the same message as an unknown
    // class.
    QTest::newRow("not marshalled")
        << QByteArray(R"({"result":[{"a":1}]})") << monitor_messages::SCannotUnmarshal;
}

void AdminServerMonitorTest::answerErrors()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    try {
        admin::UnmarshalMonitorAnswer(body);
        // Reached only if nothing was thrown. The catch then compares the exact text, so a failure
        // for a different reason does not pass.
        QFAIL("no error");
    } catch (const Exception &error) {
        QCOMPARE(error.Message(), message);
    }
}

// Checks the CLID twice: first as a plain function result, then as it appears in the path of a
// real command. Both use SID-42, the identifier the service hands out, so one expected digest
// serves for both.
void AdminServerMonitorTest::clidKnownAnswer()
{
    // The digest computed here with OpenSSL over the UTF-16LE bytes of the joined text.
    const QString text = TestKeys.prefix + QStringLiteral("SID-42") + TestKeys.suffix;
    QByteArray bytes;
    // Writes the low byte of each UTF-16 unit first, so "S" (U+0053) becomes 53 00. The 32 + 6 +
    // 31 = 69 characters give 138 bytes.
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    unsigned char digest[32];
    unsigned int length = 0;
    QVERIFY(EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(),
                       nullptr));
    // The 32 digest bytes become 64 lower-case hex digits. The comparison is case-sensitive, so
    // upper-case digits from the client would fail.
    const QString expected =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), 32).toHex());
    QCOMPARE(admin::MonitorClid(TestKeys, QStringLiteral("SID-42")), expected);
    QCOMPARE(TestKeys.prefix.size(), 32);
    QCOMPARE(TestKeys.suffix.size(), 31);

    HttpTestServer server(MonitorService{});
    admin::TServerMonitorClient client(base(server), QStringLiteral("db"), admin::MonitorHttpGet,
                                       TestKeys);
    client.Sweep();
    const QList<TestRequest> requests = server.requests();
    // A fresh session identifier for the command, the command with the CLID last, the status.
    QVERIFY(requests.at(1).path.endsWith("/sid"));
    // Index 0 is the status request from construction, so the command stands at index 2. Comparing
    // the whole path also proves that nothing follows the CLID.
    QCOMPARE(requests.at(2).path, ("/datasnap/rest/TServerMonitor/sweep/db/" + expected).toUtf8());
    QVERIFY(requests.at(3).path.contains("/GetSweepInterval/"));
}

void AdminServerMonitorTest::refusedCommandMakesNoRequest_data()
{
    // The number selects the call in the switch of the test below: 0 to 2 have their own case and
    // 3 falls to the default.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("shutdown") << 0 << monitor_messages::SShutdownRefused;
    QTest::newRow("validate") << 1 << monitor_messages::SValidateRefused;
    QTest::newRow("forced writes") << 2 << monitor_messages::SForcedWritesRefused;
    QTest::newRow("sweep interval") << 3 << monitor_messages::SSweepIntervalRefused;
}

void AdminServerMonitorTest::refusedCommandMakesNoRequest()
{
    QFETCH(int, command);
    QFETCH(QString, message);
    HttpTestServer server(MonitorService{});
    admin::TServerMonitorClient client(base(server), QStringLiteral("db"), admin::MonitorHttpGet,
                                       TestKeys);
    // The handler fills the list by reference and refuses through the flag. The client must honour
    // the flag and also keep the list, which the last check reads back.
    client.OnConnectedUsers = [](admin::TServerMonitorClient *, admin::TConnectedUsers &users,
                                 bool &proceed) {
        users.push_back({QStringLiteral("CLERK"), QStringLiteral("PC1"), QStringLiteral("x")});
        proceed = false;
    };
    // Construction has already asked for the status, so the count is compared with this value and
    // not with zero.
    const qsizetype before = server.requests().size();
    std::unique_ptr<admin::TDatabaseOperationResult> result;
    switch (command) {
    case 0:
        result = client.Shutdown();
        break;
    case 1:
        result = client.Validate();
        break;
    case 2:
        result = client.ChangeForcedWrites(false);
        break;
    default:
        result = client.ChangeSweepInterval(100);
    }
    // No request went out, so the client made this result itself. The code -100 is the same for
    // all four commands and the message tells them apart.
    QCOMPARE(result->FResultCode, -100);
    QCOMPARE(result->FMessage, message);
    QCOMPARE(server.requests().size(), before);
    QCOMPARE(client.ConnectedUsers().size(), std::size_t(1));
}

void AdminServerMonitorTest::statusFromTheSweepAnswer_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("forcedWrites");
    QTest::addColumn<int>("interval");
    QTest::newRow("multi-user") << "Attributes: multi-user"
                                << "20000" << false << false << 20000;
    // Both words are found in one text, and the interval 0 is a real value sent by the service.
    QTest::newRow("shutdown") << "Attributes: force write, shutdown"
                              << "0" << true << true << 0;
    // Single-user maintenance counts as shut down although the word "shutdown" is missing, and the
    // unreadable interval "x" becomes 0.
    QTest::newRow("maintenance") << "single-user maintenance"
                                 << "x" << true << false << 0;
}

void AdminServerMonitorTest::statusFromTheSweepAnswer()
{
    QFETCH(QString, message);
    QFETCH(QString, value);
    QFETCH(bool, shutdown);
    QFETCH(bool, forcedWrites);
    QFETCH(int, interval);
    // The texts must be set before the client exists, because its constructor already fetches the
    // status. No command is called here, so the checks see just that first reading.
    MonitorService service;
    service.statusMessage = message;
    service.sweepInterval = value;
    HttpTestServer server(service);
    admin::TServerMonitorClient client(base(server), QStringLiteral("db"), admin::MonitorHttpGet,
                                       TestKeys);
    QCOMPARE(client.Status().GetShutdown(), shutdown);
    QCOMPARE(client.Status().FForcedWrites, forcedWrites);
    QCOMPARE(client.Status().FSweepInterval, interval);
}

// Checks the round trip through the two key functions, then looks at the registry value directly,
// since the round trip alone would also succeed with plain text.
void AdminServerMonitorTest::keysAreKeptEncrypted()
{
    admin::SetMonitorClidKeys(TestKeys);
    const admin::TMonitorClidKeys read = admin::MonitorClidKeys();
    QCOMPARE(read.prefix, TestKeys.prefix);
    QCOMPARE(read.suffix, TestKeys.suffix);
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    QVERIFY(registry.OpenKeyReadOnly(QStringLiteral("Software\\ZBV\\Tallyhall\\Monitor")));
    const QString stored = registry.ReadString(QStringLiteral("ClidPrefix"));
    QVERIFY(!stored.isEmpty());
    // Looks for the prefix anywhere in the value, so plain text with something added around it
    // would fail as well.
    QVERIFY(!stored.contains(TestKeys.prefix));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(AdminServerMonitorTest)
#include "tst_admin_servermonitor.moc"
