// The "Email Sync Management" window on a fresh database against a local HTTPS list service:
// the refresh that reconciles saved lists with the service's, a new row, a refused list read,
// the replacement of a list by its query's members (invalid and missing e-mails, progress, long
// names), the contact limit that leaves the service list alone, an unknown provider, and a
// provider without the office's access token, which is never asked; and a slow service, whose
// list read waits off the window's thread until it answers or Cancel stops it.

#include "comms/EmailSync.h"
#include "comms/TransmissionProgress.h"
#include "controls/core/zbvCryptoUtil.h"
#include "controls/frmProgress.h"
#include "controls/tests/HttpTestServer.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/CustomForm.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QSslKey>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

namespace tst_comms_emailsync {

// The reason phrase follows the status alone: 200, 202 and 204 all go out as "OK", and anything
// from 300 up carries the text of a 500. The tests rely on the number, not on the phrase.
TestResponse answer(const QByteArray &body, int status = 200)
{
    TestResponse response;
    response.status = status;
    response.reason = status < 300 ? "OK" : "Internal Server Error";
    response.body = body;
    return response;
}

/// The list service: its lists (or a failure) are set by the test; new lists are numbered.
struct ListService
{
    // Held by handle while it reads the fields below and by the tests while they change them,
    // because a request may be served while the test's own thread is running.
    QMutex mutex;
    QByteArray lists = "{\"result\":[]}";
    int listsStatus = 200;
    int deleteStatus = 204;
    // Source of the ids N1, N2 and so on. init sets it back to zero, so a test can expect N1 for
    // the first list it causes to be created.
    int created = 0;
    /// The second service's lists; its list read answers this late, or never when silent.
    QByteArray constantContactLists = "[]";
    // Atomic because handle reads it before it takes the mutex.
    std::atomic<int> constantContactDelayMs{0};
    std::atomic<bool> constantContactSilent{false};

    // Routes by method and path. The second service is told apart by its /v2/ path and dealt with
    // first, because its delay must pass without the lock; the remaining branches run under the
    // lock until they return.
    TestResponse handle(const TestRequest &request)
    {
        // The path is matched by its beginning because this read carries a query string; the /v3/
        // paths below are compared whole.
        if (request.method == "GET" && request.path.startsWith("/v2/lists?")) {
            // Sleeping before the lock is taken leaves the test's thread free to lock the mutex
            // and change the lists during the delay.
            QThread::msleep(ulong(constantContactDelayMs.load()));
            QMutexLocker lock(&mutex);
            TestResponse response = answer(constantContactLists);
            if (constantContactSilent)
                response.mode = TestResponse::Silent;
            return response;
        }
        QMutexLocker lock(&mutex);
        const QByteArray path = request.path;
        // The id e7_N given here for member_table_id is the key under which an upload must send
        // the member's number; updateUploadsValidMembers looks for it there.
        if (path == "/v3/marketing/field_definitions")
            return answer("{\"custom_fields\":[{\"id\":\"e7_N\",\"name\":\"member_table_id\"}]}");
        if (request.method == "GET" && path == "/v3/marketing/lists")
            return answer(lists, listsStatus);
        if (request.method == "POST" && path == "/v3/marketing/lists") {
            // The name is echoed from the request and the counter is raised before use, so posting
            // "Gone List" first yields id N1 with that name.
            const QString name = QJsonDocument::fromJson(request.body).object()["name"].toString();
            return answer(QJsonDocument(QJsonObject{{"id", QStringLiteral("N%1").arg(++created)},
                                                    {"name", name}})
                              .toJson(QJsonDocument::Compact));
        }
        // Any path is accepted here; the test checks afterwards, in the server's recorded
        // requests, which list was named. A successful delete has no body, as status 204 requires.
        if (request.method == "DELETE")
            return answer(deleteStatus < 300 ? QByteArray() : QByteArray("{\"errors\":[]}"),
                          deleteStatus);
        // The upload is acknowledged as a job with 202 and its contacts are not examined; the test
        // parses them from the recorded request.
        if (request.method == "PUT" && path == "/v3/marketing/contacts")
            return answer("{\"job_id\":\"job-1\"}", 202);
        return answer("{}", 404);
    }
};

// Reads the stored rows through the test database rather than through the window's datasets, so
// edits that were never saved do not show. A null column becomes an empty part: list L3 named
// Board without a query file reads "Board|L3|".
QStringList emailTableRows(const testsupport::TestDatabase &db)
{
    QStringList rows;
    for (const QStringList &row :
         db.queryRows(QStringLiteral("select EMAIL_SYNC_NAME, EMAIL_SYNC_LIST_ID, QUERY_FILE "
                                     "from EMAIL_SYNC_LISTS order by EMAIL_SYNC_NAME")))
        rows << row.join(QLatin1Char('|'));
    return rows;
}

} // namespace tst_comms_emailsync

using namespace tst_comms_emailsync;
namespace syncmsg = email_sync_messages;

// One database and one connection serve all the tests, while the server is made anew for each, so
// request counts start at zero. Saved lists are deleted between tests but members are not: the
// 30001 rows of the contact limit test stay, which is why Ten.kqb selects a closed key range.
class CommsEmailSyncTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once from the generated certificate and handed to each new server by init.
    QSslConfiguration m_serverTls;
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    // Declared before the server, whose handler calls into it, so it is destroyed after the
    // server.
    ListService m_service;
    std::unique_ptr<HttpTestServer> m_server;
    ScriptedPromptService m_prompts;
    // Keeps m_prompts installed as the program's prompt service. It is declared after m_prompts,
    // so the scope ends before the object it refers to.
    std::unique_ptr<PromptServiceScope> m_promptScope;
    // Read through the ReadOption callback at the time of the call, so a test has to set it before
    // it opens the window.
    QString m_provider = QStringLiteral("SendGrid");
    // An empty token stands for an office that has stored none.
    QString m_token = QStringLiteral("sg-token");

    void exec(const QString &sql) { facadetest::run(*m_db, sql); }

    // A failed QVERIFY in here marks the test as failed but returns from this helper alone. The
    // file is closed by its destructor, so the text is complete on disk when the helper returns.
    void writeQuery(const QString &name, const QString &sql)
    {
        QFile file(m_dir.filePath(QStringLiteral("queries/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sql.toUtf8());
    }

    /// The window made and shown as the menu makes it; its refresh has run.
    QPointer<TCustomEmailSyncForm> openForm()
    {
        // The form has no parent, so the test that opened it deletes it. The QPointer turns null
        // if the form deletes itself first, and deleting null does nothing.
        QPointer<TCustomEmailSyncForm> form = new TEmailSyncForm(nullptr);
        form->DoCreate();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    // Keeps the order of arrival. Filtering by method leaves out the GET reads, so a test can
    // count creations, deletions and uploads without caring how often the lists were read.
    QList<TestRequest> requests(const QByteArray &method) const
    {
        QList<TestRequest> found;
        for (const TestRequest &r : m_server->requests())
            if (r.method == method)
                found << r;
        return found;
    }

private slots:
    // Sets up what outlives a single test: TLS, database, connection, prompts, option callbacks,
    // members and the query file. The server's address is missing from the services here, because
    // init makes a new server for each test.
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
        // The key has to be read with the algorithm it was made for; with another one QSslKey
        // would be null and the server could not complete a handshake.
        m_serverTls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // Concerns the server's side: it asks the client for no certificate of its own.
        m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        // The certificate comes from no known authority, so it is added to the process-wide
        // default. Clients that start from that default then accept the local server with their
        // checks still on.
        client.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client);

        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("queries")));
        m_db = std::make_unique<testsupport::TestDatabase>();
        // Connected under the main database's name, the same name that the direct call of
        // UpdateThisList puts into its context.
        m_c = std::make_unique<facadetest::Connected>(*m_db, framework::MainDatabaseName);
        m_promptScope = std::make_unique<PromptServiceScope>(m_prompts);

        TEmailSyncServices services;
        services.ReadOption = [this](const QString &name) -> QString {
            if (name == QLatin1String("ExternalEmailProvider"))
                return m_provider;
            // The option holds ciphertext, so the plain token is encrypted on the way out. An
            // empty token stays an empty option; encrypting it would make it look like a stored
            // one.
            if (name == QLatin1String("ExternalEmailAccessToken"))
                return m_token.isEmpty() ? QString() : Encrypt(m_token);
            return QString();
        };
        services.QueryFolder = [this] { return m_dir.filePath(QStringLiteral("queries")); };
        // A query file that cannot be opened gives a null string instead of an error.
        services.QuerySQL = [this](const QString &file) {
            QFile query(m_dir.filePath(QStringLiteral("queries/") + file));
            return query.open(QIODevice::ReadOnly) ? QString::fromUtf8(query.readAll()) : QString();
        };
        SetEmailSyncServices(services);

        // Ten members: two without e-mail, one invalid, one with a 25-character last name.
        const char *members[] = {
            "'Ann', 'Able', 'ann@u.org'", "'Bob', 'Baker', null",
            "'Cy', 'Cole', 'cy@u.org'",   "'Di', 'Dunn', ''",
            "'Ed', 'Ely', 'ed@@u.org'",   "'Flo', 'Featherstonehaugh-Wolfe J', 'flo@u.org'",
            "'Gus', 'Gray', 'gus@u.org'", "'Hal', 'Hart', 'hal@u.org'",
            "'Ida', 'Ives', 'ida@u.org'", "'Jo', 'Jones', 'jo@u.org'"};
        // Keys run from 201 to 210 in the order of the array, so Ann is 201; the upload test
        // counts on that number.
        int memberKey = 201;
        for (const char *values : members) {
            exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME_MIXED, "
                                "LAST_NAME_MIXED, HOME_E_MAIL, CARD_NUMBER, MEMBER_STATUS_CODE) "
                                "values (%1, %2, 'K%1', 'A')")
                     .arg(memberKey)
                     .arg(QLatin1String(values)));
            ++memberKey;
        }
        writeQuery(QStringLiteral("Ten.kqb"),
                   QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, HOME_E_MAIL "
                                  "from MEMBER where MEMBER_TABLE_ID between 201 and 210"));
    }

    // The services go first because their callbacks hold this object, and the connection is
    // dropped before the database it is attached to.
    void cleanupTestCase()
    {
        SetEmailSyncServices({});
        m_promptScope.reset();
        m_c.reset();
        m_db.reset();
    }

    void init()
    {
        // A fresh server starts with an empty request log, which the tests compare against exact
        // counts.
        m_server = std::make_unique<HttpTestServer>(
            [this](const TestRequest &request) { return m_service.handle(request); }, m_serverTls);
        // The installed services are read back and changed in one field, so the callbacks from
        // initTestCase stay in place.
        TEmailSyncServices services = GetEmailSyncServices();
        services.ProviderHost = m_server->url(QString());
        SetEmailSyncServices(services);
        m_prompts.clear();
        exec(QStringLiteral("delete from EMAIL_SYNC_LISTS"));
        // The two constantContact switches are not reset here; the test that sets them restores
        // them itself.
        QMutexLocker lock(&m_service.mutex);
        m_service.lists = "{\"result\":[]}";
        m_service.listsStatus = 200;
        m_service.deleteStatus = 204;
        m_service.created = 0;
        m_provider = QStringLiteral("SendGrid");
        m_token = QStringLiteral("sg-token");
    }

    // Ends the server before the next init touches the service's fields, so no late request can
    // see them half reset.
    void cleanup() { m_server.reset(); }

    void refreshReconcilesSavedLists()
    {
        // The values are the row's key, name, list id and query file, in that order.
        exec(
            QStringLiteral("insert into EMAIL_SYNC_LISTS values (1, 'Stewards', 'L1', 'Ten.kqb')"));
        exec(QStringLiteral("insert into EMAIL_SYNC_LISTS values (2, 'Retirees', 'OLD9', null)"));
        exec(QStringLiteral("insert into EMAIL_SYNC_LISTS values (3, 'Gone List', 'OLD7', null)"));
        {
            QMutexLocker lock(&m_service.mutex);
            // L1 is found by its id and passes on its new name. OLD9 is unknown to the service, so
            // "Retirees" is matched with "RETIREES" regardless of case and takes over both the id
            // L2 and that spelling. OLD7 has neither an id nor a name to match, and L3 has no
            // saved row.
            m_service.lists = "{\"result\":[{\"id\":\"L1\",\"name\":\"Shop Stewards\"},"
                              "{\"id\":\"L2\",\"name\":\"RETIREES\"},"
                              "{\"id\":\"L3\",\"name\":\"Board\",\"contact_count\":4}]}";
        }
        QPointer<TCustomEmailSyncForm> form = openForm();
        QVERIFY2(m_prompts.messageTexts().isEmpty(),
                 qPrintable(m_prompts.messageTexts().join('\n')));
        // Renamed at the service; deleted there with a namesake; gone without one (a new list);
        // a service list without a row.
        QCOMPARE(emailTableRows(*m_db), (QStringList{"Board|L3|", "Gone List|N1|", "RETIREES|L2|",
                                                "Shop Stewards|L1|Ten.kqb"}));
        const QList<TestRequest> posts = requests("POST");
        // One creation proves that the matched rows did not cause new lists as well.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(posts[0].body).object()["name"].toString(),
                 QStringLiteral("Gone List"));

        // A new row posted without a list gets one at once.
        form->ListsSDS->Append();
        form->ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_NAME"))->SetAsString("Youth");
        // Post itself triggers the creation at the service. The counter already stands at 1 from
        // "Gone List", so this list becomes N2.
        form->ListsSDS->Post();
        // The cursor must still be on the new row after the list id has been written into it.
        QCOMPARE(form->ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_NAME"))->AsString(),
                 QStringLiteral("Youth"));
        QVERIFY(emailTableRows(*m_db).contains(QStringLiteral("Youth|N2|")));
        delete form.data();
    }

    void refusedListReadLeavesRowsAlone()
    {
        exec(QStringLiteral("insert into EMAIL_SYNC_LISTS values (1, 'Stewards', 'L1', null)"));
        {
            QMutexLocker lock(&m_service.mutex);
            m_service.listsStatus = 500;
            m_service.lists = "{\"errors\":[\"down\"]}";
        }
        // The message appears while the window opens, so it has to be announced before openForm.
        m_prompts.expectMessage(mrOk, syncmsg::SCouldntGetLists);
        QPointer<TCustomEmailSyncForm> form = openForm();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(emailTableRows(*m_db), QStringList{"Stewards|L1|"});
        // A failed read must not pass for an empty answer. If it did, L1 would seem to be gone and
        // "Stewards" would be created again, as "Gone List" is in the test above.
        QVERIFY(requests("POST").isEmpty());
        delete form.data();
    }

    void updateUploadsValidMembers()
    {
        exec(
            QStringLiteral("insert into EMAIL_SYNC_LISTS values (5, 'Stewards', 'L1', 'Ten.kqb')"));
        {
            QMutexLocker lock(&m_service.mutex);
            m_service.lists = "{\"result\":[{\"id\":\"L1\",\"name\":\"Stewards\"}]}";
        }
        QPointer<TCustomEmailSyncForm> form = openForm();
        // The window's member list shows everyone the query returns, including the three who
        // cannot be uploaded.
        QCOMPARE(form->QueryMembersCDS->RecordCount(), 10);
        form->UpdateOneBtnClick();

        // The replacement is a delete of L1, a creation that yields N1 and an upload to N1. The
        // saved row has to follow to the new id, or the next refresh would no longer find its list
        // by id.
        QCOMPARE(requests("DELETE").size(), 1);
        QCOMPARE(requests("DELETE")[0].path, QByteArray("/v3/marketing/lists/L1"));
        QCOMPARE(emailTableRows(*m_db), QStringList{"Stewards|N1|Ten.kqb"});
        const QList<TestRequest> puts = requests("PUT");
        // All contacts travel in a single request.
        QCOMPARE(puts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(puts[0].body).object();
        QCOMPARE(body["list_ids"].toArray(), QJsonArray{"N1"});
        const QJsonArray contacts = body["contacts"].toArray();
        QStringList emails;
        for (const QJsonValue &contact : contacts)
            emails << contact.toObject()["email"].toString();
        // Sorted so that the comparison does not depend on the order of upload. Of the ten members
        // Bob has a null address, Di an empty one and Ed one with two @ signs, which leaves seven.
        emails.sort();
        QCOMPARE(emails, (QStringList{"ann@u.org", "cy@u.org", "flo@u.org", "gus@u.org",
                                      "hal@u.org", "ida@u.org", "jo@u.org"}));
        // Progress counts members looked at, not contacts sent: ten steps for seven uploads.
        QCOMPARE(form->ProgressSteps, 10);
        QCOMPARE(form->ProgressBar->Position(), 10);
        // The 25 characters of the last name must arrive uncut.
        bool longName = false;
        for (const QJsonValue &contact : contacts)
            longName |= contact.toObject()["last_name"].toString() ==
                        QStringLiteral("Featherstonehaugh-Wolfe J");
        QVERIFY(longName);
        // The member's key is sent as a number under the service's field id. toInt gives 0 for a
        // JSON string, so "201" as text would fail here.
        QCOMPARE(contacts[0].toObject()["e7_N"].toInt(), 201);
        delete form.data();
    }

    // The old list could not be deleted: the update stops there, with no second list of that
    // name and the saved row still naming the old one.
    void refusedDeleteStopsTheUpdate()
    {
        exec(
            QStringLiteral("insert into EMAIL_SYNC_LISTS values (5, 'Stewards', 'L1', 'Ten.kqb')"));
        {
            QMutexLocker lock(&m_service.mutex);
            m_service.lists = "{\"result\":[{\"id\":\"L1\",\"name\":\"Stewards\"}]}";
            m_service.deleteStatus = 500;
        }
        QPointer<TCustomEmailSyncForm> form = openForm();
        try {
            // The error leaves the click handler as an exception, which lets the test see its type
            // and its text.
            form->UpdateOneBtnClick();
            QFAIL("a refused delete passed");
        } catch (const EEmailProviderError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("500")), qPrintable(e.Message()));
        }
        // The refused delete is not tried a second time.
        QCOMPARE(requests("DELETE").size(), 1);
        QVERIFY(requests("POST").isEmpty());
        QVERIFY(requests("PUT").isEmpty());
        QCOMPARE(emailTableRows(*m_db), QStringList{"Stewards|L1|Ten.kqb"});
        delete form.data();
    }

    void tooManyContactsLeaveTheServiceListAlone()
    {
        // The counter runs from 0 to 30000, which makes 30001 members with keys 100000 to 130000.
        // One block executed by the database avoids as many separate statements, and the card
        // numbers start with B to stay apart from the K numbers of the first ten.
        exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 30001) do begin "
            "insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME_MIXED, LAST_NAME_MIXED, HOME_E_MAIL, "
            "CARD_NUMBER, MEMBER_STATUS_CODE) values (:i + 100000, 'F', 'L', 'm' || :i || "
            "'@u.org', 'B' || :i, 'A'); i = i + 1; end end"));
        writeQuery(QStringLiteral("Many.kqb"),
                   QStringLiteral("select MEMBER_TABLE_ID from MEMBER where MEMBER_TABLE_ID >= "
                                  "100000"));
        // The saved row names no query file, so opening the window does not run the large query;
        // the file is named in the row passed to UpdateThisList below.
        exec(QStringLiteral("insert into EMAIL_SYNC_LISTS values (6, 'Everyone', 'L9', null)"));
        {
            QMutexLocker lock(&m_service.mutex);
            m_service.lists = "{\"result\":[{\"id\":\"L9\",\"name\":\"Everyone\"}]}";
        }
        QPointer<TCustomEmailSyncForm> form = openForm();
        // The direct call below dereferences the helper, so the provider must have been set up by
        // the time the window is open.
        QVERIFY(form->Helper);
        email_sync::TSyncListRow row{QStringLiteral("L9"), QStringLiteral("Many.kqb"), 6,
                                     QStringLiteral("Everyone")};
        email_sync::TSyncUpdateContext context;
        context.DatabaseName = framework::MainDatabaseName;
        context.QuerySQL = GetEmailSyncServices().QuerySQL;
        try {
            // Called without the window's button, so the limit's error arrives here as it was
            // thrown.
            email_sync::UpdateThisList(*form->Helper, row, *form->UpdateCDS, context);
            QFAIL("30001 contacts were accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), syncmsg::SMaxRecords);
        }
        // The limit has to be checked before the old list is deleted; afterwards the service would
        // be left without any list for this row.
        QVERIFY(requests("DELETE").isEmpty());
        QVERIFY(requests("POST").isEmpty());
        QCOMPARE(emailTableRows(*m_db), QStringList{"Everyone|L9|"});
        delete form.data();
    }

    // The office named a provider but stored no access token: the window stays, says so, shows
    // the saved lists with their members, and a command that needs the service only repeats it.
    void providerWithoutTokenShowsTheSavedLists_data()
    {
        // Both providers run through the same test, and the provider's name is also what the
        // expected message contains.
        QTest::addColumn<QString>("provider");
        QTest::newRow("SendGrid") << syncmsg::SSendGrid;
        QTest::newRow("ConstantContact") << syncmsg::SConstantContact;
    }

    void providerWithoutTokenShowsTheSavedLists()
    {
        QFETCH(QString, provider);
        m_provider = provider;
        // Makes ReadOption return an empty access token; the provider's name alone is set.
        m_token.clear();
        exec(
            QStringLiteral("insert into EMAIL_SYNC_LISTS values (4, 'Stewards', 'L1', 'Ten.kqb')"));
        QPointer<TCustomEmailSyncForm> form = openForm();
        QVERIFY(form && form->isVisible());
        QVERIFY(form->ServiceNotSetUp());
        const QString notSetUp = email_sync_window_messages::SNoAccount.arg(provider);
        QVERIFY(form->NotSetUpLbl->isVisible());
        QCOMPARE(form->NotSetUpLbl->Caption(), notSetUp);
        // On opening, the label carries the notice and no message box is shown.
        QVERIFY2(m_prompts.messageTexts().isEmpty(),
                 qPrintable(m_prompts.messageTexts().join('\n')));
        QCOMPARE(form->ListsSDS->RecordCount(), 1);
        QCOMPARE(form->QueryMembersCDS->RecordCount(), 10);

        // Announced once for the one click; the exact comparison of the texts below would show a
        // second message.
        m_prompts.expectMessage(mrOk, notSetUp);
        form->UpdateAllBtn->Click();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.messageTexts(), QStringList{notSetUp});
        form->RefreshBtn->Click();
        QCOMPARE(form->QueryMembersCDS->RecordCount(), 10);
        // Covers the opening, the update and the refresh together: none of them may reach the
        // service.
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(emailTableRows(*m_db), QStringList{"Stewards|L1|Ten.kqb"});
        delete form.data();
    }

    // A list service that answers the list read 600 ms late, through the program's runner: a
    // 100 ms timer of the window's thread keeps firing while the window waits, and the answer
    // is applied there. Then a read that is never answered: Cancel in the progress dialog stops
    // it at once, the log says so, and the saved rows stay as they were.
    void constantContactListReadWaitsOffTheWindowThread()
    {
        m_provider = syncmsg::SConstantContact;
        m_token = QStringLiteral("cc-token");
        exec(QStringLiteral("insert into EMAIL_SYNC_LISTS values (1, 'Stewards', 'L1', null)"));
        {
            QMutexLocker lock(&m_service.mutex);
            m_service.constantContactLists = "[{\"id\":\"L1\",\"name\":\"Shop Stewards\"}]";
        }
        // Set before the window opens, because the first list read happens during openForm.
        m_service.constantContactDelayMs = 600;
        // A failed check returns from the test early, so a guard restores the switches; otherwise
        // the delay or the silence would last into later tests.
        const auto quick = qScopeGuard([this] {
            m_service.constantContactDelayMs = 0;
            m_service.constantContactSilent = false;
        });
        // With this runner the transfer shows a progress dialog and the window's thread goes on
        // handling events. The other tests run without it.
        SetTransmissionRunner(RunTransmissionWithProgress);
        const auto restore = qScopeGuard([] { SetTransmissionRunner(nullptr); });
        int ticks = 0;
        bool cancel = false, cancelPressed = false;
        QTimer timer;
        timer.setInterval(100);
        // The lambda refers to the counters and flags above by reference. They are declared before
        // the timer, so they outlive it.
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            // During the first read cancel is false and the timer just counts. In the second it
            // waits for three ticks, about 300 ms, so that the request is on its way before Cancel
            // is pressed, and it presses once.
            if (!cancel || cancelPressed || ticks < 3)
                return;
            // The test's own code is held inside the click until the refresh ends, so the dialog
            // has to be found and pressed from this timer.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TfrmProgress *>(w); dialog && dialog->isVisible()) {
                    QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
                    cancelPressed = true;
                }
        });
        QElapsedTimer clock;
        clock.start();
        timer.start();
        QPointer<TCustomEmailSyncForm> form = openForm();
        qint64 elapsed = clock.elapsed();
        // Elapsed time must include the service's delay. A 100 ms timer would ideally tick once
        // per 100 ms and half of that is accepted: 900 ms needs at least 5 ticks. If the wait
        // blocked the thread, the timer could not keep up.
        QVERIFY2(elapsed >= 600 && ticks >= 3 && ticks * 200 >= elapsed,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY2(m_prompts.messageTexts().isEmpty(),
                 qPrintable(m_prompts.messageTexts().join('\n')));
        QCOMPARE(emailTableRows(*m_db), QStringList{"Shop Stewards|L1|"});

        m_service.constantContactSilent = true;
        {
            // The silent answer would carry a different name, so a saved row that still reads
            // "Shop Stewards" shows that nothing of it was applied.
            QMutexLocker lock(&m_service.mutex);
            m_service.constantContactLists = "[{\"id\":\"L1\",\"name\":\"Renamed\"}]";
        }
        form->LogMemo->SetText(QString());
        // Counting starts again, because the ticks of the first read would already satisfy the
        // wait for three.
        ticks = 0;
        cancel = true;
        clock.restart();
        // Returns when the refresh has ended, so the time measured next is that of the cancelled
        // read.
        QTest::mouseClick(form->RefreshBtn, Qt::LeftButton);
        elapsed = clock.elapsed();
        QVERIFY(cancelPressed);
        // The client would wait a minute for the answer.
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        // The second read did reach the service, so what was cancelled was a request under way and
        // not one still to be sent.
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY2(form->LogMemo->Text().contains(email_provider_messages::SRequestCancelled),
                 qPrintable(form->LogMemo->Text()));
        QVERIFY2(m_prompts.messageTexts().isEmpty(),
                 qPrintable(m_prompts.messageTexts().join('\n')));
        // The loading notice has to go away after a cancelled read too, not just after an answered
        // one.
        QVERIFY(!form->LoadingLbl->isVisible());
        QCOMPARE(emailTableRows(*m_db), QStringList{"Shop Stewards|L1|"});
        QCOMPARE(form->ListsSDS->RecordCount(), 1);
        delete form.data();
    }

    void unknownProviderClosesTheWindow()
    {
        // Provider names are compared with regard to case: "sendgrid" is not "SendGrid" and counts
        // as unknown.
        m_provider = QStringLiteral("sendgrid");
        m_prompts.expectMessage(mrOk, syncmsg::SNotConfigured);
        QPointer<TCustomEmailSyncForm> form = openForm();
        // Gives a close that was queued while the window opened the chance to run.
        QCoreApplication::processEvents();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.messageTexts(), QStringList{syncmsg::SNotConfigured});
        // The window may be hidden or already deleted; both count as closed.
        QVERIFY(!form || !form->isVisible());
        QVERIFY(m_server->requests().isEmpty());
        delete form.data();
    }
};

// The window and its dialogs are widgets, so this test needs the full application object.
QTEST_MAIN(CommsEmailSyncTest)
#include "tst_comms_emailsync.moc"
