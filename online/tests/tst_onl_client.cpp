#include "OnlineTestSupport.h"

#include "online/core/OrvekClient.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

using namespace onlinetest;
using online::OrvekClientSettings;

namespace tst_onl_client {

namespace orvekmsg = online::orvek_messages;

// Created on first use and shared by the message handler, which must be a plain function, and the
// test that reads the lines.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// Keeps the text and passes nothing on, so while it is installed messages do not reach the
// previous handler.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines() << text;
}

// An unreadable file gives an empty array, not an error; a certificate or key made from it would
// then be null.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tst_onl_client

using namespace tst_onl_client;

class OnlineClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void verifyPostsTheAddress();
    void verifyFailures_data();
    void verifyFailures();
    void tlsPeerIsVerified();
    void tokenOnlyInClearToThisComputer_data();
    void tokenOnlyInClearToThisComputer();
    void districtDivisions();
    void districtFailures_data();
    void districtFailures();
    void divisionTypes();
    void credentialNeverLogged();

private:
    // Leaves client exceptions to the caller; `status` is a reference so that it can be checked
    // even after a throw.
    QJsonObject verifyOnce(int &status);

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    // Declared before the server, whose handler reads it for as long as the server runs.
    FakeService m_service;
    std::unique_ptr<HttpTestServer> m_server;
    QtMessageHandler m_previousHandler = nullptr;
};

void OnlineClientTest::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_connection = std::make_unique<facadetest::Connected>(*m_db);
    // The handler runs on the server's thread while tests change the answers; FakeService's mutex
    // keeps the two apart.
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &r) { return m_service.answer(r); });
    // Turns on the client's debug lines, which credentialNeverLogged() needs in order to have
    // something to search.
    QLoggingCategory::setFilterRules(QStringLiteral("tallyhall.online.debug=true"));
    m_previousHandler = qInstallMessageHandler(captureLog);
}

void OnlineClientTest::cleanupTestCase()
{
    // Restored first, so messages from the teardown below go to the previous handler again. The
    // server then stops before the connection and database are released.
    qInstallMessageHandler(m_previousHandler);
    m_server.reset();
    m_connection.reset();
    m_db.reset();
}

void OnlineClientTest::init()
{
    // The settings are one shared object, so a CA file or a 300 ms timeout set by one test would
    // otherwise carry over to the next.
    OrvekClientSettings() = {};
    // Generous for a loaded machine; only the silent service is waited out, briefly.
    OrvekClientSettings().TimeoutMs = 30000;
    // Both rows are written again each time because several tests replace or remove them.
    setEndpoint(*m_db, QStringLiteral("ORVEK_VERIFY"), QStringLiteral("ADDRESS_VERIFICATION"),
                endpointData(m_server->url(QStringLiteral("/verify"))));
    setEndpoint(*m_db, QStringLiteral("ORVEK_DISTRICTS"), QStringLiteral("POLITICAL_DISTRICT"),
                endpointData(m_server->url(QStringLiteral("/districts"))));
}

// Sends one fixed address; line2 is present but empty. The row in ENDPOINT and the answer in
// `m_service` alone decide how the call ends.
QJsonObject OnlineClientTest::verifyOnce(int &status)
{
    const QJsonObject input{{QStringLiteral("address"),
                             QJsonObject{{QStringLiteral("line1"), QStringLiteral("12 Elm St")},
                                         {QStringLiteral("line2"), QString()},
                                         {QStringLiteral("city"), QStringLiteral("Albany")},
                                         {QStringLiteral("state"), QStringLiteral("NY")},
                                         {QStringLiteral("zipCode"), QStringLiteral("12203")}}}};
    return online::VerifyAddressFromOrvek(input, status, m_connection->database.get());
}

void OnlineClientTest::verifyPostsTheAddress()
{
    // The 31 is the service's own Status inside the reply body. It is separate from the client's
    // `status`, which is 0 when the exchange worked, and the test checks both.
    m_service.set(json(verifyReply(31, {{QStringLiteral("City"), QStringLiteral("ALBANY")}})),
                  json("{}"));
    // The server's request list grows over the whole run, so its size now is the index of the
    // first request this test causes.
    const qsizetype before = m_server->requests().size();
    int status = 0;
    const QJsonObject reply = verifyOnce(status);
    QCOMPARE(status, 0);
    QCOMPARE(reply.value(QStringLiteral("verification"))
                 .toObject()
                 .value(QStringLiteral("Status"))
                 .toInt(),
             31);

    const TestRequest request = m_server->requests().at(before);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/verify"));
    QCOMPARE(request.header("Authorization"), "Bearer " + SToken.toUtf8());
    QVERIFY(request.header("Content-Type").startsWith("application/json"));
    const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
    QCOMPARE(sent.value(QStringLiteral("address"))
                 .toObject()
                 .value(QStringLiteral("zipCode"))
                 .toString(),
             QStringLiteral("12203"));
}

void OnlineClientTest::verifyFailures_data()
{
    QTest::addColumn<QString>("endpoint"); // "none", "notoken", "nourl", "url" or "closed"
    QTest::addColumn<int>("reply");        // 0 silent, else the status code
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("requestSent");

    const QString prefix = orvekmsg::SPrefix;
    // "none" matches no branch in verifyFailures(), so the data stays empty and setEndpoint()
    // deletes the row without inserting another.
    QTest::newRow("no endpoint row")
        << "none" << 200 << QByteArray() << 101 << prefix + orvekmsg::SNoEndpoint << false;
    QTest::newRow("empty token") << "notoken" << 200 << QByteArray() << 102
                                 << prefix + orvekmsg::SNoApiKey << false;
    QTest::newRow("empty address")
        << "nourl" << 200 << QByteArray() << 102 << prefix + orvekmsg::SNoURL << false;
    QTest::newRow("not found") << "url" << 404 << QByteArray("missing") << 103
                               << prefix + QStringLiteral("Not Found") << true;
    QTest::newRow("server error") << "url" << 500 << QByteArray("{}") << 103
                                  << prefix + QStringLiteral("Internal Server Error") << true;
    // The expected text is built from three parts: the common prefix, the invalid-data text and
    // the JSON parser's own message.
    QTest::newRow("reply not json")
        << "url" << 200 << QByteArray("<html>") << 103
        << prefix + orvekmsg::SInvalidData +
               QStringLiteral("Error in StrToJsonObject(): Unable to parse Json")
        << true;
    QTest::newRow("timeout") << "url" << 0 << QByteArray() << 103 << prefix + orvekmsg::STimedOut
                             << true;
    // The empty message means the wording is not fixed, as it comes from the failed connection;
    // only the prefix and some text after it are required. No request is expected, because the
    // port called is not the fake server's.
    QTest::newRow("nothing listens")
        << "closed" << 200 << QByteArray() << 103 << QString() << false;
    QTest::newRow("plain http to another computer")
        << "remote" << 200 << QByteArray() << 102 << prefix + orvekmsg::SPlainHttp << false;
}

void OnlineClientTest::verifyFailures()
{
    QFETCH(QString, endpoint);
    QFETCH(int, reply);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, requestSent);

    const QString url = m_server->url(QStringLiteral("/verify"));
    QJsonObject data;
    if (endpoint == QLatin1String("notoken"))
        data = endpointData(url, QString());
    else if (endpoint == QLatin1String("nourl"))
        data = endpointData(QString());
    else if (endpoint == QLatin1String("url"))
        data = endpointData(url);
    else if (endpoint == QLatin1String("closed"))
        data = endpointData(QStringLiteral("http://127.0.0.1:%1/verify").arg(ClosedPort()));
    else if (endpoint == QLatin1String("remote"))
        data = endpointData(QStringLiteral("http://192.0.2.10/verify"));
    setEndpoint(*m_db, QStringLiteral("ORVEK_VERIFY"), QStringLiteral("ADDRESS_VERIFICATION"),
                data);
    // The reason phrase matters here: the 404 and 500 rows expect it word for word in the
    // exception's message.
    m_service.set(reply == 0 ? silent()
                             : json(body, reply,
                                    reply == 404   ? "Not Found"
                                    : reply == 500 ? "Internal Server Error"
                                                   : "OK"),
                  json("{}"));
    // Shortened for the silent row alone, which has to wait the timeout out; init() puts 30000
    // back before the next row.
    if (reply == 0)
        OrvekClientSettings().TimeoutMs = 300;

    const qsizetype before = m_server->requests().size();
    int got = 0;
    try {
        verifyOnce(got);
        // Reached only if the client did not throw; QFAIL records the failure and returns from the
        // test.
        QFAIL("a failed verification came back as success");
    } catch (const Exception &e) {
        // The second condition rejects a message that is nothing but the prefix, which would tell
        // the user nothing about the cause.
        if (message.isEmpty())
            QVERIFY(e.Message().startsWith(orvekmsg::SPrefix) && e.Message() != orvekmsg::SPrefix);
        else
            QCOMPARE(e.Message(), message);
    }
    // The client must set the status before it throws, since callers read it after catching the
    // exception.
    QCOMPARE(got, status);
    QCOMPARE(m_server->requests().size() > before, requestSent);
}

void OnlineClientTest::tlsPeerIsVerified()
{
    QTemporaryDir dir;
    const QString certificate = dir.filePath(QStringLiteral("server.pem"));
    const QString key = dir.filePath(QStringLiteral("server.key"));
    QVERIFY(MakeTestCertificate(certificate, key));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readAll(certificate)));
    tls.setPrivateKey(QSslKey(readAll(key), QSsl::Ec));
    // Applies to the server's side only, so that it does not ask the client for a certificate.
    // Whether the client checks the server is what this test finds out.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    HttpTestServer server([](const TestRequest &) { return json(verifyReply(31, {})); }, tls);
    setEndpoint(*m_db, QStringLiteral("ORVEK_VERIFY"), QStringLiteral("ADDRESS_VERIFICATION"),
                endpointData(server.url(QStringLiteral("/verify"))));
    QVERIFY(server.url(QString()).startsWith(QLatin1String("https:")));

    int status = 0;
    // init() left CAFile unset, so the client has no reason to trust the test certificate and the
    // handshake must fail, reported as 103 like other failed exchanges.
    QVERIFY_THROWS_EXCEPTION(Exception, verifyOnce(status));
    QCOMPARE(status, 103);

    // Same server, same row: naming the certificate as the CA file is the only change, so the
    // success that follows shows that trust was the cause of the first failure.
    OrvekClientSettings().CAFile = certificate;
    status = 0;
    QCOMPARE(verifyOnce(status)
                 .value(QStringLiteral("verification"))
                 .toObject()
                 .value(QStringLiteral("Status"))
                 .toInt(),
             31);
}

void OnlineClientTest::tokenOnlyInClearToThisComputer_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("http, a remote name") << "http://api.example.com/verify" << false;
    QTest::newRow("http, a remote address") << "http://192.0.2.10:8080/verify" << false;
    QTest::newRow("http, upper case") << "HTTP://api.example.com/verify" << false;
    // Guards against comparing only the start of the host name: localhost.example.com is another
    // computer.
    QTest::newRow("http, a name that starts like localhost")
        << "http://localhost.example.com/verify" << false;
    // A private network address is still another computer, so the token would cross the network
    // unencrypted.
    QTest::newRow("http, a private address") << "http://10.0.0.5/verify" << false;
    QTest::newRow("https, a remote name") << "https://api.example.com/verify" << true;
    QTest::newRow("https, upper case") << "HTTPS://api.example.com/v" << true;
    QTest::newRow("http, 127.0.0.1") << "http://127.0.0.1:8080/verify" << true;
    QTest::newRow("http, 127.0.0.2") << "http://127.0.0.2/verify" << true;
    QTest::newRow("http, ::1") << "http://[::1]:8080/verify" << true;
    QTest::newRow("http, localhost") << "http://localhost/verify" << true;
    QTest::newRow("http, LOCALHOST") << "http://LOCALHOST:81/verify" << true;
    QTest::newRow("no scheme") << "api.example.com/verify" << false;
    QTest::newRow("another scheme") << "ftp://api.example.com/verify" << false;
    // The scheme alone is not enough; without a host there is nowhere to send the token.
    QTest::newRow("https without a host") << "https:///verify" << false;
}

void OnlineClientTest::tokenOnlyInClearToThisComputer()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(online::BearerTokenMayGoTo(QUrl(url)), allowed);
    if (allowed)
        return; // the fake service on 127.0.0.1 carries every other test over plain http
    // The district look-up refuses the same rows before anything is sent.
    setEndpoint(*m_db, QStringLiteral("ORVEK_DISTRICTS"), QStringLiteral("POLITICAL_DISTRICT"),
                endpointData(url));
    int status = 0;
    // The row is read from the database inside this call, so the refusal is tested on the path the
    // program takes and not just in the helper function. Status 102 marks it as an endpoint
    // problem, not a failed exchange.
    QVERIFY_THROWS_EXCEPTION(
        Exception, online::GetDistrictInfoFromOrvek(QStringLiteral("1 Main St ,Troy, NY, 12180"),
                                                    status, m_connection->database.get()));
    QCOMPARE(status, 102);
}

void OnlineClientTest::districtDivisions()
{
    // The last type:value part of a key decides the field: .../state:ny/cd:9 gives CongDist "9".
    // The bare key "county" takes its name from the value, a string that itself contains quotes,
    // which must be stripped to give Kings. QJsonObject keeps its keys sorted, so of the two
    // county_subdivision entries "second" comes last and wins.
    m_service.set(json("{}"), json(R"({"normalizedInput":{"zip":"10001"},"divisions":{
        "ocd-division/country:us":{"name":"United States"},
        "ocd-division/country:us/state:ny/cd:9":{"name":"NY-9"},
        "ocd-division/country:us/state:ny/sldl:12":{},
        "county":"\"Kings\"",
        "ocd-division/country:us/state:ny/county_subdivision:first":{},
        "ocd-division/country:us/state:ny/county_subdivision:second":{},
        "ocd-division/country:us/state:ny/place:new_york":{}}})"));
    const qsizetype before = m_server->requests().size();
    // Starts at -1 so that the 0 checked below must have been set by the call.
    int status = -1;
    const std::unique_ptr<TGoogleDistrictInfo> info = online::GetDistrictInfoFromOrvek(
        QStringLiteral("12 Elm St ,Brooklyn, NY, 11201"), status, m_connection->database.get());
    QCOMPARE(status, 0);
    QCOMPARE(info->Country, QStringLiteral("us"));
    QCOMPARE(info->CongDist, QStringLiteral("9"));
    QCOMPARE(info->House, QStringLiteral("12"));
    QCOMPARE(info->County, QStringLiteral("Kings"));
    QCOMPARE(info->Municipality, QStringLiteral("second"));
    // "place" is not a known division type, so that entry is skipped without an error and fills no
    // field.
    QVERIFY(info->Place.isEmpty());
    QVERIFY(info->KeyFieldID.isEmpty());

    const TestRequest request = m_server->requests().at(before);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Authorization"), "Bearer " + SToken.toUtf8());
    // The recorded path still has its query percent-encoded; decoding it fully shows that the
    // spaces and commas of the address arrived unchanged.
    const QUrlQuery query(QUrl(QString::fromUtf8(request.path)).query());
    QCOMPARE(query.queryItemValue(QStringLiteral("address"), QUrl::FullyDecoded),
             QStringLiteral("12 Elm St ,Brooklyn, NY, 11201"));
}

void OnlineClientTest::districtFailures_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // The fake service would answer this row normally, so 104 can only come from the missing
    // database.
    QTest::newRow("no database") << false << 200 << QByteArray("{}") << 104;
    QTest::newRow("no divisions") << true << 200 << QByteArray(R"({"other":{}})") << 103;
    // A divisions member of the wrong type counts as a bad reply, just like a missing one.
    QTest::newRow("divisions not an object")
        << true << 200 << QByteArray(R"({"divisions":[1]})") << 103;
    QTest::newRow("bad request") << true << 400 << QByteArray("{}") << 103;
    QTest::newRow("timeout") << true << 0 << QByteArray() << 103;
}

void OnlineClientTest::districtFailures()
{
    QFETCH(bool, database);
    QFETCH(int, reply);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // The reason is "Bad Request" even for the rows answering 200. That does no harm, because only
    // the message prefix is compared below.
    m_service.set(json("{}"), reply == 0 ? silent() : json(body, reply, "Bad Request"));
    if (reply == 0)
        OrvekClientSettings().TimeoutMs = 300;
    int got = 0;
    try {
        online::GetDistrictInfoFromOrvek(QStringLiteral("1 Main St ,Troy, NY, 12180"), got,
                                         database ? m_connection->database.get() : nullptr);
        QFAIL("a failed look-up came back as success");
    } catch (const Exception &e) {
        QVERIFY(e.Message().startsWith(orvekmsg::SPrefix));
    }
    QCOMPARE(got, status);
}

// Types are matched whole and by case: "county" and "county_district" give different kinds, and
// "CD" is unknown although "cd" is not. Unknown text gives gdNone and does not throw.
void OnlineClientTest::divisionTypes()
{
    const std::pair<const char *, TGoogleDistrict> table[] = {
        {"country", gdCountry},
        {"state", gdState},
        {"cd", gdCongDist},
        {"county", gdCounty},
        {"council_district", gdCouncil},
        {"school_district", gdSchool},
        {"sldu", gdSenate},
        {"sldl", gdHouse},
        {"city_district", gdCityCouncil},
        {"county_district", gdCountyCouncil},
        {"county_subdivision", gdMunicipality},
        {"place", gdNone},
        {"CD", gdNone}};
    for (const auto &[text, kind] : table)
        QCOMPARE(online::StringToGoogleDistrict(QLatin1String(text)), kind);
}

void OnlineClientTest::credentialNeverLogged()
{
    // Drops lines from earlier tests, so that only the calls below are searched.
    logLines().clear();
    // An empty divisions object is a valid reply, unlike a missing one, so the look-up below
    // returns normally and its log lines are covered too.
    m_service.set(json(verifyReply(31, {})), json(R"({"divisions":{}})"));
    int status = 0;
    verifyOnce(status);
    online::GetDistrictInfoFromOrvek(QStringLiteral("1 Main St ,Troy, NY, 12180"), status,
                                     m_connection->database.get());
    // The 401 takes the client through its error path, where details of the request could slip
    // into the message or the log.
    m_service.set(json("x", 401, "Unauthorized"), json("x", 401, "Unauthorized"));
    try {
        verifyOnce(status);
        QFAIL("a refused request came back as success");
    } catch (const Exception &e) {
        QVERIFY(!e.Message().contains(SToken));
    }

    // With no captured lines the loop below would pass without checking anything, for instance if
    // the category's name changed and the filter rule no longer matched.
    QVERIFY2(!logLines().isEmpty(), "the client's debug lines were not captured");
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(SToken), qPrintable(line));
}

// Runs without a GUI, so no display is needed. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(OnlineClientTest)
#include "tst_onl_client.moc"
