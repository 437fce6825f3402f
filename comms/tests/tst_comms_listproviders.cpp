// The two e-mail list services against a local HTTPS server that records every request: the
// member-key field, uploads, pages, contacts in several lists, error answers, the bulk activity
// of the second service with its polling, and what reaches the request log.

#include "comms/TransmissionProgress.h"
#include "comms/core/ConstantContactUtils.h"
#include "comms/core/SendGridUtils.h"
#include "controls/frmProgress.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QScopeGuard>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <tuple>

namespace tst_comms_listproviders {

// The body is sent as given, for error statuses too. Callers that pass 202 without a reason keep
// the text "OK", so the reason matters only where a test sets it.
TestResponse providersJson(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
{
    TestResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    response.headers.append("Content-Type: application/json");
    return response;
}

// Only the second definition can serve as the member key, so a helper made from this answer uses
// "e2_N". The first one checks that other custom fields are passed over.
const QByteArray Fields = "{\"custom_fields\":[{\"id\":\"e1_N\",\"name\":\"Dues_Paid\"},"
                          "{\"id\":\"e2_N\",\"name\":\"Member_Table_ID\"}]}";

/// Answers by "METHOD path" (the path without its query when no entry has the query); every
/// answer not set is a 404. A list of answers for one key is given out in turn.
struct FakeService
{
    // Guards answers. The server's handler reads the map while a test may be replacing entries, so
    // set, answer and init each take the lock.
    QMutex mutex;
    QMap<QByteArray, QList<TestResponse>> answers;

    // Replaces the whole list for the key, so a sequence that was partly given out starts afresh
    // with the new one.
    void set(const QByteArray &key, const QList<TestResponse> &list)
    {
        QMutexLocker lock(&mutex);
        answers[key] = list;
    }

    TestResponse answer(const TestRequest &request)
    {
        QMutexLocker lock(&mutex);
        // The exact path with its query is tried first. If that has no entry,
        // "/v3/marketing/lists/L-3/contacts?page_token=p2" falls back to the key without
        // "?page_token=p2", so one entry can serve all pages of a list.
        QByteArray key = request.method + ' ' + request.path;
        if (!answers.contains(key))
            key = request.method + ' ' + request.path.left(request.path.indexOf('?'));
        if (!answers.contains(key) || answers[key].isEmpty())
            return providersJson("{\"errors\":[{\"message\":\"not found\"}]}", 404, "Not Found");
        // Has to be a reference: takeFirst must shorten the list in the map, not a copy of it.
        QList<TestResponse> &list = answers[key];
        // The last answer is never taken out, so it repeats. QUEUED, RUNNING, COMPLETE gives
        // COMPLETE from the third request on, and a single ERROR is given for as long as it is
        // polled.
        return list.size() > 1 ? list.takeFirst() : list.first();
    }
};

/// The client dataset of a list's contacts as the synchronisation window makes it.
std::unique_ptr<TClientDataSet> contactsDataSet()
{
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add(QStringLiteral("id"), ftString, 50);
    cds->FieldDefs().Add(QStringLiteral("email_addresses"), ftString, 50);
    cds->FieldDefs().Add(QStringLiteral("first_name"), ftString, 35);
    cds->FieldDefs().Add(QStringLiteral("custom_fields"), ftString, 20);
    cds->CreateDataSet();
    return cds;
}

// LIST_ID holds one list, so a contact that is in several lists takes several rows.
std::unique_ptr<TClientDataSet> memberDataSet()
{
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add(QStringLiteral("id"), ftString, 50);
    cds->FieldDefs().Add(QStringLiteral("Member_Table_ID"), ftInteger);
    cds->FieldDefs().Add(QStringLiteral("LIST_ID"), ftString, 36);
    cds->FieldDefs().Add(QStringLiteral("EMAIL_ADDRESS"), ftString, 50);
    cds->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 35);
    cds->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 35);
    cds->CreateDataSet();
    return cds;
}

/// The update dataset: rows of e-mail, first name, last name, member key.
std::unique_ptr<TClientDataSet> updateDataSet(const QList<QStringList> &rows)
{
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add(QStringLiteral("EmailAddress"), ftString, 64);
    cds->FieldDefs().Add(QStringLiteral("FirstName"), ftString, 35);
    cds->FieldDefs().Add(QStringLiteral("LastName"), ftString, 35);
    // The key is a text here. One service gets it as a JSON number and the other as a text, and
    // the upload tests check both.
    cds->FieldDefs().Add(QStringLiteral("MemberTableID"), ftString, 20);
    cds->CreateDataSet();
    // Each row must have four entries, since they are read by fixed index.
    for (const QStringList &row : rows)
        cds->AppendRecord({Variant(row[0]), Variant(row[1]), Variant(row[2]), Variant(row[3])});
    return cds;
}

// Returns the values in dataset order and leaves the cursor at the end.
QStringList column(TDataSet &ds, const QString &field)
{
    QStringList values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(field)->AsString();
    return values;
}

// A body that is no JSON object gives an empty object, so a wrong upload fails in the comparisons
// and does not stop the test here.
QJsonObject parsedBody(const TestRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace tst_comms_listproviders

using namespace tst_comms_listproviders;
namespace msg = email_provider_messages;
namespace sgmsg = sendgrid_messages;
namespace ccmsg = constant_contact_messages;

// Each test gets a fresh server from init, sets the answers it needs, drives a helper that points
// at host(), and then checks the recorded requests together with the datasets, events or errors.
class CommsListProvidersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Prepared once in initTestCase and used for every server, so the certificate is made a single
    // time.
    QSslConfiguration m_serverTls;
    FakeService m_service;
    // Its handler reads m_service. Being declared after it, the server is destroyed first and
    // cannot ask a service that is gone.
    std::unique_ptr<HttpTestServer> m_server;

    // Drops a closing slash so that the helpers get just scheme, host and port to put their own
    // paths after. It reads the current m_server, so a helper made before the server is replaced
    // would keep the old address.
    QString host() const
    {
        QString url = m_server->url(QString());
        return url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
    }

    // Making this helper already sends a request: it reads the field definitions to find the
    // member key. That is why the tests count one request more than the calls they make, and why
    // requests[0] is the definitions.
    std::unique_ptr<TSendGridHelper> sendGrid(const QString &token = QStringLiteral("sg-tok"))
    {
        return TSendGridHelper::Create(QStringLiteral("sg-key"), token, host());
    }

    std::unique_ptr<TConstantContactHelper> constantContact(QList<int> *waits = nullptr)
    {
        auto helper = std::make_unique<TConstantContactHelper>(QStringLiteral("cc-key-k7"),
                                                               QStringLiteral("cc-tok-c5"), host());
        // Takes the place of the real pause, so polling tests run without delay and can check the
        // waits asked for. The list is captured by pointer and must outlive the helper.
        helper->Sleep = [waits](int ms) {
            if (waits)
                waits->append(ms);
        };
        return helper;
    }

private slots:
    void initTestCase()
    {
        const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
        const QString key = m_dir.filePath(QStringLiteral("server.key"));
        QVERIFY(MakeTestCertificate(certificate, key));
        QFile certificateFile(certificate), keyFile(key);
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate cert(certificateFile.readAll());
        m_serverTls = QSslConfiguration::defaultConfiguration();
        m_serverTls.setLocalCertificate(cert);
        // The key type has to be the one MakeTestCertificate writes, or the key would load as null
        // and no TLS connection could be made.
        m_serverTls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // The server asks its clients for no certificate; only the clients check the other side.
        m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The clients verify their peer: they trust the test certificate like a public one.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(cert);
        // The default configuration holds for the whole process, so it is set once, before the
        // first helper is made.
        QSslConfiguration::setDefaultConfiguration(client);
    }

    void init()
    {
        {
            // The inner block frees the mutex before the call of set below. That call locks the
            // same mutex, which is not recursive, and would hang if it were still held.
            QMutexLocker lock(&m_service.mutex);
            m_service.answers.clear();
        }
        // Every sendGrid() call reads this route while it is being made, so the answer must stand
        // before a test begins. A test that needs other definitions overwrites it.
        m_service.set("GET /v3/marketing/field_definitions", {providersJson(Fields)});
        // A new server for each test also means an empty list of requests, so the counts start
        // from zero.
        m_server = std::make_unique<HttpTestServer>(
            [this](const TestRequest &request) { return m_service.answer(request); }, m_serverTls);
    }

    // Stops the server after each test, before init clears and refills the answers it reads.
    void cleanup() { m_server.reset(); }

    void memberKeyField_data()
    {
        // An empty expected field stands for a refusal: no definition matches and the helper
        // cannot be made.
        QTest::addColumn<QByteArray>("definitions");
        QTest::addColumn<QString>("field");
        QTest::newRow("mixed case") << Fields << "e2_N";
        // The name also matches without underscores and in capitals.
        QTest::newRow("one word") << QByteArray("{\"custom_fields\":[{\"id\":\"w9\",\"name\":"
                                                "\"MEMBERTABLEID\"}]}")
                                  << "w9";
        // When two definitions match, the first in the answer wins.
        QTest::newRow("first of two")
            << QByteArray("{\"custom_fields\":[{\"id\":\"a\",\"name\":\"member_table_id\"},"
                          "{\"id\":\"b\",\"name\":\"MemberTableID\"}]}")
            << "a";
        // Underscores may be left out, but blanks in their place do not match.
        QTest::newRow("blanks are no match")
            << QByteArray("{\"custom_fields\":[{\"id\":\"x\",\"name\":\"member table id\"}]}")
            << QString();
        // An answer without any "custom_fields" member is handled like one without a match.
        QTest::newRow("no custom fields") << QByteArray("{\"reserved_fields\":[]}") << QString();
    }

    void memberKeyField()
    {
        QFETCH(QByteArray, definitions);
        QFETCH(QString, field);
        m_service.set("GET /v3/marketing/field_definitions", {providersJson(definitions)});
        if (field.isEmpty()) {
            try {
                sendGrid();
                // QFAIL returns from the test function; it raises no exception, so the catch below
                // does not see it.
                QFAIL("a provider without the member-key field was made");
            } catch (const EEmailProviderError &e) {
                QCOMPARE(e.Message(), sgmsg::SNoCustomField);
            }
            return;
        }
        QCOMPARE(sendGrid()->MTIDField, field);
        // The definitions request is the first one because it is part of making the helper.
        const TestRequest request = m_server->requests().first();
        QCOMPARE(request.path, QByteArray("/v3/marketing/field_definitions"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sg-tok"));
    }

    void uploadSkipsRowsWithoutEmail()
    {
        // An upload is answered with 202 and a job id: the service has taken the data but not yet
        // worked through it.
        m_service.set("PUT /v3/marketing/contacts", {providersJson("{\"job_id\":\"j-1\"}", 202)});
        auto helper = sendGrid();
        QStringList status;
        helper->OnStatus = [&status](const QString &text) { status << text; };
        // The second row has no address and must be left out without stopping the first.
        auto rows =
            updateDataSet({{"ann@example.org", "Ann", "Lee", "41"}, {"", "Bob", "Roe", "42"}});
        helper->UpdateList(QStringLiteral("L-1"), *rows);

        const QList<TestRequest> requests = m_server->requests();
        // The definitions read by sendGrid() and one PUT for the upload.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].method, QByteArray("PUT"));
        const QJsonObject body = parsedBody(requests[1]);
        QCOMPARE(body.value("list_ids").toArray(), QJsonArray{"L-1"});
        const QJsonArray contacts = body.value("contacts").toArray();
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts[0].toObject().value("email").toString(), "ann@example.org");
        // The member key goes out under the id from the definitions, not under its name, and the
        // text "41" of the dataset becomes a number.
        QCOMPARE(contacts[0].toObject().value("e2_N").toInt(), 41);
        QVERIFY(contacts[0].toObject().value("e2_N").isDouble());
        // The caption reaches the log although requests are not logged.
        QCOMPARE(status, QStringList{QStringLiteral("\n********** UPDATE LIST - L-1 **********\n"
                                                    "{\"job_id\":\"j-1\"}\n") +
                                     QString(43, QLatin1Char('*'))});

        // Rows that all lack an e-mail send nothing.
        auto none = updateDataSet({{"", "Cy", "Poe", "43"}});
        // The same helper is used again, so no new definitions request is made and the count of 2
        // stays unless a PUT goes out.
        helper->UpdateList(QStringLiteral("L-1"), *none);
        QCOMPARE(m_server->requests().size(), 2);
    }

    void blankFirstNameStopsTheUpload()
    {
        auto helper = sendGrid();
        // The second first name is made of blanks only, which counts as empty.
        auto rows = updateDataSet(
            {{"ann@example.org", "Ann", "Lee", "41"}, {"bob@example.org", "   ", "Roe", "42"}});
        try {
            // The good first row is held back too: the check covers the rows before anything is
            // sent, so the upload does not go out in part.
            helper->UpdateList(QStringLiteral("L-1"), *rows);
            QFAIL("a contact without first name was uploaded");
        } catch (const EEmailProviderError &e) {
            QCOMPARE(e.Message(), sgmsg::SEmptyFirstName.arg("bob@example.org"));
        }
        QCOMPARE(m_server->requests().size(), 1); // the field definitions only
    }

    void namesArriveIntact()
    {
        m_service.set("PUT /v3/marketing/contacts", {providersJson("{\"job_id\":\"j-2\"}", 202)});
        auto helper = sendGrid();
        // The two names hold an accented letter, quotes, a backslash and a tab, which need UTF-8
        // and JSON escaping to arrive unchanged.
        const QString first = QStringLiteral("Jos\u00e9 \"Pepe\"");
        const QString last = QStringLiteral("O\\Neil\ttab");
        auto rows = updateDataSet({{"jose@example.org", first, last, "7"}});
        helper->UpdateList(QStringLiteral("L-2"), *rows);
        // The last request is the upload; the definitions came before it.
        const TestRequest put = m_server->requests().last();
        QVERIFY(put.header("Content-Type").contains("charset=UTF-8"));
        const QJsonObject contact = parsedBody(put).value("contacts").toArray()[0].toObject();
        QCOMPARE(contact.value("first_name").toString(), first);
        QCOMPARE(contact.value("last_name").toString(), last);
    }

    void pagesAreFollowed()
    {
        // One key without a query serves all three pages in turn. The first link is a full address
        // on another host, the second a path without the "/v3/marketing" prefix, and the third
        // page has no link, which ends the reading.
        m_service.set(
            "GET /v3/marketing/lists/L-3/contacts",
            {providersJson("{\"results\":[{\"id\":\"c1\",\"first_name\":\"A\"}],\"meta\":{\"pagination\":"
                  "{\"next_link\":\"https://elsewhere.example/v3/marketing/lists/L-3/"
                  "contacts?page_token=p2\"}}}"),
             providersJson("{\"results\":[{\"id\":\"c2\",\"first_name\":\"B\"}],\"meta\":{\"pagination\":"
                  "{\"next_link\":\"/lists/L-3/contacts?page_token=p3\"}}}"),
             providersJson("{\"results\":[{\"id\":\"c3\",\"first_name\":\"C\"}],\"meta\":{}}")});
        auto helper = sendGrid();
        auto cds = contactsDataSet();
        // A row from an earlier read. It must be gone afterwards, since reading a list replaces
        // the contents of the dataset.
        cds->AppendRecord({Variant(QStringLiteral("stale")), Variant(), Variant(), Variant()});
        helper->GetMembersInList(QStringLiteral("L-3"), *cds);
        QCOMPARE(column(*cds, "id"), (QStringList{"c1", "c2", "c3"}));
        const QList<TestRequest> requests = m_server->requests();
        // The definitions and three pages.
        QCOMPARE(requests.size(), 4);
        // The next page is asked of the provider's own host, never of an address in an answer.
        QCOMPARE(requests[1].path, QByteArray("/v3/marketing/lists/L-3/contacts"));
        QCOMPARE(requests[2].path, QByteArray("/v3/marketing/lists/L-3/contacts?page_token=p2"));
        // The short link "/lists/L-3/contacts" was completed with the service's prefix before it
        // was asked for.
        QCOMPARE(requests[3].path, QByteArray("/v3/marketing/lists/L-3/contacts?page_token=p3"));
    }

    void contactInThreeListsGivesThreeRows()
    {
        // Three contacts on two pages: c1 in three lists with a key, c2 in one list without custom
        // fields, c3 in no list. This read finds the next page under "_metadata", not under "meta"
        // as the contacts of a single list do.
        m_service.set(
            "GET /v3/marketing/contacts",
            {providersJson("{\"result\":[{\"id\":\"c1\",\"email\":\"a@x.org\",\"first_name\":\"Al\","
                  "\"last_name\":\"Bo\",\"list_ids\":[\"L1\",\"L2\",\"L3\"],"
                  "\"custom_fields\":{\"MemberTableID\":77}},"
                  "{\"id\":\"c2\",\"email\":\"b@x.org\",\"list_ids\":[\"L1\"]}],"
                  "\"_metadata\":{\"next\":\"https://api.example/v3/marketing/"
                  "contacts?page_token=n2\"}}"),
             providersJson("{\"result\":[{\"id\":\"c3\",\"list_ids\":[]}],\"_metadata\":{}}")});
        auto helper = sendGrid();
        auto cds = memberDataSet();
        int progress = 0;
        helper->GetAllMembers(*cds, [&progress] { ++progress; });
        // c1 gives three rows and c2 one; c3 is in no list and gives none.
        QCOMPARE(column(*cds, "LIST_ID"), (QStringList{"L1", "L2", "L3", "L1"}));
        // The key of c1 is repeated in each of its rows, and c2, which has none, gets 0.
        QCOMPARE(column(*cds, "Member_Table_ID"), (QStringList{"77", "77", "77", "0"}));
        QCOMPARE(column(*cds, "id"), (QStringList{"c1", "c1", "c1", "c2"}));
        // The callback runs once for each contact and not for each row: c3 is counted without a
        // row, and c1 just once for its three.
        QCOMPARE(progress, 3);
        QCOMPARE(m_server->requests().last().path,
                 QByteArray("/v3/marketing/contacts?page_token=n2"));
    }

    void errorAnswers()
    {
        m_service.set(
            "GET /v3/marketing/contacts/imports/j-9",
            {providersJson("{\"errors\":[{\"message\":\"authorization required\"}]}", 401, "Unauthorized")});
        m_service.set("GET /v3/marketing/lists",
                      {providersJson("{\"errors\":[\"down\"]}", 500, "Internal Server Error")});
        auto helper = sendGrid();
        // A plain call hands the error body back as its answer.
        QCOMPARE(helper->APICall(QStringLiteral("contacts/imports/j-9")),
                 QStringLiteral("{\"errors\":[{\"message\":\"authorization required\"}]}"));
        // After a plain call the status is what tells an error body from a real answer, so the
        // caller has to look at it.
        QCOMPARE(helper->LastStatusCode(), 401);
        // A list read refuses it: "no lists" would make a refresh create them all again.
        TClientDataSet lists;
        lists.FieldDefs().Add(QStringLiteral("id"), ftString, 50);
        lists.FieldDefs().Add(QStringLiteral("name"), ftString, 35);
        QVERIFY_THROWS_EXCEPTION(EEmailProviderError, helper->GetContactLists(lists));
        // A server that is not there is a transfer failure.
        auto gone = std::make_unique<TConstantContactHelper>(
            QStringLiteral("k"), QStringLiteral("t"),
            QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()));
        // Nothing listens on the port, so no status ever arrives and the helper has to raise an
        // error of its own.
        try {
            gone->APICall(QStringLiteral("lists"));
            QFAIL("no failure without a server");
        } catch (const EEmailProviderError &e) {
            // Only the start is compared, because the text after it depends on how the connection
            // failed.
            QVERIFY2(e.Message().startsWith(msg::SCannotConnect), qPrintable(e.Message()));
        }
    }

    // Whatever a service answers with a status other than a success stops the operation with
    // an error, and nothing further is asked: a delete refused and taken as done would let an
    // update make a second list of the same name.
    void refusedCallsStopTheOperation_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<int>("status");
        // Each row names a call, the one route that is refused, and the status. ccUpdateList and
        // ccActivity make the same upload but break at different steps: the first when the
        // activity is started, the second when it is polled.
        const QList<std::tuple<const char *, const char *, int>> rows = {
            {"DeleteList", "DELETE /v3/marketing/lists/L1", 500},
            {"ClearList", "DELETE /v3/marketing/lists/L1", 500},
            {"ClearList", "DELETE /v3/marketing/lists/L1", 404},
            {"CreateList", "POST /v3/marketing/lists", 500},
            {"UpdateList", "PUT /v3/marketing/contacts", 500},
            {"RemoveFromList", "DELETE /v3/marketing/lists/L1/contacts", 500},
            {"ImportStatus", "GET /v3/marketing/contacts/imports/j-1", 500},
            {"MemberKeyField", "GET /v3/marketing/field_definitions", 500},
            {"ccClearList", "POST /v2/activities/clearlists", 404},
            {"ccUpdateList", "POST /v2/activities/addcontacts", 500},
            {"ccActivity", "GET /v2/activities/a-1", 500},
        };
        // The status is part of the row name because ClearList appears twice, with 500 and with
        // 404.
        for (const auto &[call, route, status] : rows)
            QTest::addRow("%s %d", call, status)
                << QString::fromLatin1(call) << QByteArray(route) << status;
    }

    void refusedCallsStopTheOperation()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, route);
        QFETCH(int, status);
        const TestResponse refused =
            providersJson("{\"errors\":[\"down\"]}", status,
                 status == 404 ? QByteArray("Not Found") : QByteArray("Internal Server Error"));
        // First every route gets an answer that lets its call go on, so a failure can only come
        // from the one route replaced at the end of this block.
        m_service.set("DELETE /v3/marketing/lists/L1", {providersJson(QByteArray(), 204, "No Content")});
        m_service.set("DELETE /v3/marketing/lists/L1/contacts", {providersJson("{\"job_id\":\"j\"}", 202)});
        m_service.set("POST /v3/marketing/lists", {providersJson("{\"id\":\"N1\",\"name\":\"New\"}", 201)});
        m_service.set("PUT /v3/marketing/contacts", {providersJson("{\"job_id\":\"j-1\"}", 202)});
        m_service.set("GET /v3/marketing/contacts/imports/j-1", {providersJson("{\"status\":\"pending\"}")});
        m_service.set("POST /v2/activities/clearlists", {providersJson("{\"id\":\"a-0\"}", 201, "Created")});
        m_service.set("POST /v2/activities/addcontacts",
                      {providersJson("{\"id\":\"a-1\"}", 201, "Created")});
        m_service.set("GET /v2/activities/a-1", {providersJson("{\"status\":\"RUNNING\"}")});
        // Must come after the answers above, since set overwrites what stands for the key.
        m_service.set(route, {refused});

        const auto update = updateDataSet({{"ann@x.org", "Ann", "Lee", "7"}});
        // Each entry makes its own helper inside the function. For MemberKeyField that is the
        // whole test, as reading the definitions happens while the helper is made.
        const QMap<QString, std::function<void()>> calls = {
            {"DeleteList", [&] { sendGrid()->DeleteList(QStringLiteral("L1")); }},
            {"ClearList", [&] { sendGrid()->ClearList(QStringLiteral("L1")); }},
            {"CreateList", [&] { sendGrid()->CreateList(QStringLiteral("New")); }},
            {"UpdateList", [&] { sendGrid()->UpdateList(QStringLiteral("L1"), *update); }},
            {"RemoveFromList",
             [&] { sendGrid()->RemoveFromList(QStringLiteral("L1"), {QStringLiteral("c1")}, {}); }},
            {"ImportStatus", [&] { sendGrid()->CheckImportContactStatus(QStringLiteral("j-1")); }},
            {"MemberKeyField", [&] { sendGrid(); }},
            {"ccClearList", [&] { constantContact()->ClearList(QStringLiteral("L1")); }},
            {"ccUpdateList", [&] { constantContact()->UpdateList(QStringLiteral("L1"), *update); }},
            {"ccActivity", [&] { constantContact()->UpdateList(QStringLiteral("L1"), *update); }},
        };
        try {
            // The name must be one of the keys above. A missing one gives an empty function, and
            // calling it throws an exception that the catch does not take.
            calls[call]();
            QFAIL("a refused call passed as done");
        } catch (const EEmailProviderError &e) {
            // The status must be in the message, so that a user can see what the service answered.
            QVERIFY2(e.Message().contains(QString::number(status)), qPrintable(e.Message()));
        }
        const TestRequest last = m_server->requests().last();
        // The refused route is also the last one asked, which shows that the operation ended
        // there. The query is cut off because the second service puts its key into each address.
        QCOMPARE(last.method + ' ' + last.path.split('?').first(), route);
    }

    void listsAreRead()
    {
        // The first service wraps its lists in a "result" member and the second sends a bare
        // array. Both must end up in the same dataset layout, and a missing "contact_count", as
        // for L2, must not stop the read.
        m_service.set("GET /v3/marketing/lists",
                      {providersJson("{\"result\":[{\"id\":\"L1\",\"name\":\"Stewards\","
                            "\"contact_count\":3},{\"id\":\"L2\",\"name\":\"Retirees\"}]}")});
        m_service.set("GET /v2/lists",
                      {providersJson("[{\"id\":\"9\",\"name\":\"Board\",\"contact_count\":2}]")});
        auto sg = sendGrid();
        auto cc = constantContact();
        // Both helpers run through the common base class; the casts give the loop's list a single
        // type.
        for (TEmailProvider *provider :
             {static_cast<TEmailProvider *>(sg.get()), static_cast<TEmailProvider *>(cc.get())}) {
            TClientDataSet lists;
            lists.FieldDefs().Add(QStringLiteral("id"), ftString, 50);
            lists.FieldDefs().Add(QStringLiteral("name"), ftString, 35);
            lists.FieldDefs().Add(QStringLiteral("contact_count"), ftSmallint);
            lists.CreateDataSet();
            // An old row again, to show that the read replaces the rows and does not add to them.
            lists.AppendRecord({Variant(QStringLiteral("old")), Variant(), Variant()});
            provider->GetContactLists(lists);
            const QStringList names = column(lists, "name");
            // Which names are right depends on the provider of this pass, so either full set is
            // accepted.
            QVERIFY(names == (QStringList{"Stewards", "Retirees"}) ||
                    names == QStringList{"Board"});
        }
        // The second service is asked last, and its key travels in the query.
        QCOMPARE(m_server->requests().last().path, QByteArray("/v2/lists?api_key=cc-key-k7"));
    }

    void constantContactUploadAndPolling()
    {
        // The key contains the query, so an upload without "api_key" would find no entry and be
        // answered with 404.
        m_service.set("POST /v2/activities/addcontacts?api_key=cc-key-k7",
                      {providersJson("{\"id\":\"a-1\",\"type\":\"ADD_CONTACTS\"}", 201, "Created")});
        // Three answers in turn make the helper poll three times before it sees COMPLETE.
        m_service.set("GET /v2/activities/a-1?api_key=cc-key-k7",
                      {providersJson("{\"status\":\"QUEUED\"}"), providersJson("{\"status\":\"RUNNING\"}"),
                       providersJson("{\"status\":\"COMPLETE\"}")});
        QList<int> waits;
        auto helper = constantContact(&waits);
        auto rows = updateDataSet({{"ann@example.org", "Ann \"Red\"", "Lee", "41"},
                                   {"bob@example.org", "Bob", "R\u00f6e", "42"}});
        helper->UpdateList(QStringLiteral("1893"), *rows);

        const QList<TestRequest> requests = m_server->requests();
        // One POST and three polls. Unlike sendGrid(), making this helper sends nothing.
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        // The direct client carries the token it was made with.
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer cc-tok-c5"));
        const QJsonObject body = parsedBody(requests[0]);
        QCOMPARE(body.value("lists").toArray(), QJsonArray{"1893"});
        QCOMPARE(body.value("column_names").toArray(),
                 (QJsonArray{"EMAIL", "FIRST NAME", "LAST NAME", "Custom Field 1"}));
        const QJsonArray data = body.value("import_data").toArray();
        QCOMPARE(data.size(), 2);
        const QJsonObject ann = data[0].toObject();
        QCOMPARE(ann.value("email_addresses").toArray(), QJsonArray{"ann@example.org"});
        // The quotes inside the name are taken out for this service: Ann "Red" arrives as Ann Red,
        // where the first service gets them escaped.
        QCOMPARE(ann.value("first_name").toString(), "Ann Red");
        // Here the member key stays a text and goes into a named custom field.
        QCOMPARE(ann.value("custom_fields").toArray()[0].toObject(),
                 (QJsonObject{{"name", "Custom Field 1"}, {"value", "41"}}));
        QCOMPARE(data[1].toObject().value("last_name").toString(), QStringLiteral("R\u00f6e"));
        // One wait for each poll, at the interval of 5000 ms that the helper has when PollInterval
        // is not set.
        QCOMPARE(waits, (QList<int>{5000, 5000, 5000}));
    }

    /// A service that answers each request 200 ms late, polled every 50 ms until the activity
    /// completes, through the program's runner: a 100 ms timer of the window's thread keeps
    /// firing meanwhile, and the events (request start and end, the log lines) come on that
    /// thread. Cancel then ends a wait that would go on.
    void constantContactWaitsOffTheWindowThread()
    {
        m_service.set("POST /v2/activities/removefromlists?api_key=cc-key-k7",
                      {providersJson("{\"id\":\"a-5\"}", 201, "Created")});
        m_service.set("GET /v2/activities/a-5?api_key=cc-key-k7",
                      {providersJson("{\"status\":\"QUEUED\"}"), providersJson("{\"status\":\"RUNNING\"}"),
                       providersJson("{\"status\":\"COMPLETE\"}")});
        // Replaces the server made by init with one that sleeps before each answer. The helper is
        // made further down so that host() gives it the new address.
        m_server = std::make_unique<HttpTestServer>(
            [this](const TestRequest &request) {
                QThread::msleep(200);
                return m_service.answer(request);
            },
            m_serverTls);
        // The runner is global to the program, so the guard on the next line takes it out again on
        // every way out, including the early return of a failed check.
        SetTransmissionRunner(RunTransmissionWithProgress);
        const auto restore = qScopeGuard([] { SetTransmissionRunner(nullptr); });
        // Made directly and not through constantContact(), because the real wait has to stay in
        // place for the timing to mean something.
        auto helper = std::make_unique<TConstantContactHelper>(QStringLiteral("cc-key-k7"),
                                                               QStringLiteral("cc-tok-c5"), host());
        helper->PollInterval = 50;
        helper->IsLogAllRequests = true;
        int events = 0;
        // Once false it stays false: a single event on another thread is enough to fail the checks
        // below.
        bool onWindowThread = true;
        const auto seen = [&] {
            ++events;
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
        };
        helper->OnStatus = [&](const QString &) { seen(); };
        helper->OnRequestStart = [&](TEmailProvider *) { seen(); };
        helper->OnRequestEnd = [&](TEmailProvider *) { seen(); };
        int ticks = 0;
        bool cancel = false, cancelPressed = false;
        QTimer timer;
        timer.setInterval(100);
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            // The timer only counts at first. When cancel is set it presses the button once and
            // afterwards counts again.
            if (!cancel || cancelPressed)
                return;
            // The dialog is made by the runner, so the test has no pointer to it and looks for a
            // visible one among the open windows.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TfrmProgress *>(w); dialog && dialog->isVisible()) {
                    QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
                    cancelPressed = true;
                }
        });
        QElapsedTimer clock;
        clock.start();
        timer.start();
        helper->RemoveFromList(QStringLiteral("5"), {QStringLiteral("\"a@x.org\"")}, {});
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(m_server->requests().size(), 4);
        // Four answers of 200 ms and three waits of 50 ms take about 950 ms, so 700 is a careful
        // lower bound. The last condition asks for at least one tick in 200 ms, half the timer's
        // rate: at 950 ms that is 5 ticks. A blocked window thread would give hardly any.
        QVERIFY2(elapsed >= 700 && ticks >= 3 && ticks * 200 >= elapsed,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
        // Two events and two log lines for each of the four requests.
        QCOMPARE(events, 16);
        QVERIFY(onWindowThread);

        // An activity that stays queued: Cancel ends the wait with the reason.
        m_service.set("GET /v2/activities/a-5?api_key=cc-key-k7",
                      {providersJson("{\"status\":\"QUEUED\"}")});
        // Set only now, so that the first run could finish without being cancelled.
        cancel = true;
        try {
            helper->RemoveFromList(QStringLiteral("5"), {QStringLiteral("\"a@x.org\"")}, {});
            QFAIL("the wait went on past Cancel");
        } catch (const EEmailProviderError &e) {
            QCOMPARE(e.Message(), ccmsg::SActivityNotAwaited.arg(QStringLiteral("a-5")));
        }
        // Shows that the dialog was found and clicked, so the wait did not end for some other
        // reason.
        QVERIFY(cancelPressed);
        QVERIFY(onWindowThread);
    }

    void constantContactPollLimit()
    {
        m_service.set("POST /v2/activities/removefromlists?api_key=cc-key-k7",
                      {providersJson("{\"id\":\"a-2\"}", 201, "Created")});
        // A single answer that repeats. ERROR does not end the polling; only the time limit does.
        m_service.set("GET /v2/activities/a-2?api_key=cc-key-k7", {providersJson("{\"status\":\"ERROR\"}")});
        QList<int> waits;
        auto helper = constantContact(&waits);
        // 20000 ms at 5000 ms a wait allows four waits, which is the count checked below. No time
        // really passes, since Sleep is replaced.
        helper->ActivityTimeLimit = 20000;
        try {
            helper->RemoveFromList(QStringLiteral("5"), {QStringLiteral("\"a@x.org\"")}, {});
            QFAIL("an activity that never completes ended");
        } catch (const EEmailProviderError &e) {
            // The message names the activity and the last status read, so the user can tell an
            // error from a slow job.
            QCOMPARE(e.Message(), ccmsg::SActivityTimedOut.arg("a-2", "0", "ERROR"));
        }
        QCOMPARE(waits.size(), 4);
        const QJsonObject body = parsedBody(m_server->requests().first());
        // The address was passed in with quotes around it and must be sent without them.
        QCOMPARE(body.value("import_data").toArray()[0].toObject().value("email_addresses"),
                 QJsonValue(QJsonArray{"a@x.org"}));
        QCOMPARE(body.value("lists").toArray(), QJsonArray{"5"});
    }

    void constantContactContactsAndKeys_data()
    {
        QTest::addColumn<QByteArray>("contact");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("email");
        QTest::newRow("key and address")
            << QByteArray("{\"id\":\"1\",\"email_addresses\":[{\"email_address\":\"a@x.org\"}],"
                          "\"custom_fields\":[{\"name\":\"Custom Field 1\",\"value\":\"88\"}],"
                          "\"lists\":[{\"id\":\"5\"}]}")
            << 88 << "a@x.org";
        // Without custom fields the key is 0, and an empty address list gives an empty text; the
        // contact still gets its row.
        QTest::newRow("no custom fields")
            << QByteArray("{\"id\":\"2\",\"email_addresses\":[],\"lists\":[{\"id\":\"5\"}]}") << 0
            << "";
        // "x1" is no number, so the key falls back to 0. This contact has no address member at
        // all, which must read like an empty list.
        QTest::newRow("text key") << QByteArray(
                                         "{\"id\":\"3\",\"custom_fields\":[{\"value\":\"x1\"}],"
                                         "\"lists\":[{\"id\":\"5\"}]}")
                                  << 0 << "";
    }

    void constantContactContactsAndKeys()
    {
        QFETCH(QByteArray, contact);
        QFETCH(int, key);
        QFETCH(QString, email);
        // The first page is asked for with "limit=500"; any other query would find no entry here
        // and be answered with 404.
        m_service.set("GET /v2/contacts?api_key=cc-key-k7&limit=500",
                      {providersJson("{\"results\":[" + contact + "],\"meta\":{\"pagination\":{}}}")});
        auto helper = constantContact();
        auto cds = memberDataSet();
        // An empty progress callback is allowed, so a caller that shows no progress can leave it
        // out.
        helper->GetAllMembers(*cds, {});
        QCOMPARE(cds->RecordCount(), 1);
        QCOMPARE(cds->FieldByName("Member_Table_ID")->AsInteger(), key);
        QCOMPARE(cds->FieldByName("EMAIL_ADDRESS")->AsString(), email);
        QCOMPARE(cds->FieldByName("LIST_ID")->AsString(), QStringLiteral("5"));
    }

    void requestLogHoldsNoSecrets()
    {
        m_service.set("GET /v2/lists/5/contacts?api_key=cc-key-k7",
                      {providersJson("{\"results\":[],\"meta\":{\"pagination\":{}}}")});
        m_service.set("POST /v2/activities/clearlists?api_key=cc-key-k7",
                      {providersJson("{\"id\":\"a-3\"}", 201, "Created")});
        m_service.set("POST /v2/activities/removefromlists?api_key=cc-key-k7",
                      {providersJson("{\"id\":\"a-4\"}", 201, "Created")});
        m_service.set("GET /v2/activities/a-4?api_key=cc-key-k7",
                      {providersJson("{\"status\":\"COMPLETE\"}")});
        auto helper = constantContact();
        QStringList log;
        helper->OnStatus = [&log](const QString &text) { log << text; };
        // Without this the request lines, the ones that carry the address with the key, would not
        // be written and the test would prove nothing.
        helper->IsLogAllRequests = true;
        auto cds = contactsDataSet();
        // A read, an upload with polling and a clearing, so that the log covers GET and POST as
        // well as the polls.
        helper->GetMembersInList(QStringLiteral("5"), *cds);
        helper->RemoveFromList(QStringLiteral("5"), {QStringLiteral("\"a@x.org\"")}, {});
        helper->ClearTheseLists({QStringLiteral("5")});
        QVERIFY(!log.isEmpty());
        const QString all = log.join(QLatin1Char('\n'));
        // The address stays in the log with the key masked. This also shows that such lines were
        // written, so the search for the secrets below does not pass on an empty log.
        QVERIFY2(all.contains(QStringLiteral("api_key=********")), qPrintable(all));
        for (const QString &secret : {QStringLiteral("cc-key-k7"), QStringLiteral("cc-tok-c5")})
            QVERIFY2(!all.contains(secret), qPrintable(all));
        // The last request is the clearing itself: this call does not poll its activity, for which
        // no answer is set either.
        QCOMPARE(parsedBody(m_server->requests().last()),
                 (QJsonObject{{"lists", QJsonArray{"5"}}}));
    }

    void requestLinesOnlyWhenAsked()
    {
        m_service.set("GET /v3/marketing/contacts/imports/j-5", {providersJson("{\"status\":\"pending\"}")});
        // An empty token, for the check at the end that no authorization header is sent.
        auto helper = sendGrid(QString());
        QStringList log;
        int starts = 0, ends = 0;
        helper->OnStatus = [&log](const QString &text) { log << text; };
        helper->OnRequestStart = [&starts](TEmailProvider *) { ++starts; };
        helper->OnRequestEnd = [&ends](TEmailProvider *) { ++ends; };
        helper->CheckImportContactStatus(QStringLiteral("j-5"));
        // With request logging off only the caption with the answer is written.
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].contains(QStringLiteral("IMPORT CONTACT STATUS")));
        helper->IsLogAllRequests = true;
        helper->CheckImportContactStatus(QStringLiteral("j-5"));
        // The second check adds three entries to the first one: the request, the response and then
        // the caption.
        QCOMPARE(log.size(), 4);
        QVERIFY(log[1].startsWith(QStringLiteral("Request - contacts/imports/j-5 : ")));
        QVERIFY(log[2].startsWith(QStringLiteral("Response(200 OK) | contacts/imports/j-5 |")));
        // The start and end events come whether or not requests are logged. The definitions
        // request is not counted, because it was sent before the handlers were set.
        QCOMPARE(starts, 2);
        QCOMPARE(ends, 2);
        // A blank token sends no authorization on the general client.
        QVERIFY(m_server->requests().last().header("Authorization").isEmpty());
    }

    void notImplementedByConstantContact()
    {
        auto helper = constantContact();
        try {
            helper->CreateList(QStringLiteral("New"));
            QFAIL("list created");
        } catch (const EEmailProviderError &e) {
            QCOMPARE(e.Message(), msg::SCreateListNotImplemented);
        }
        try {
            helper->CheckImportContactStatus(QStringLiteral("j"));
            QFAIL("job read");
        } catch (const EEmailProviderError &e) {
            QCOMPARE(e.Message(), msg::SCheckImportNotImplemented);
        }
        // Both calls are refused before anything is sent, and making the helper sends nothing
        // either.
        QVERIFY(m_server->requests().isEmpty());
    }
};

// The tests show a real progress dialog and click its button, so they need the full widget
// application this main makes.
QTEST_MAIN(CommsListProvidersTest)
#include "tst_comms_listproviders.moc"
