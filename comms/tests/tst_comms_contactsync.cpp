// The message hub contact sync window against a fake hub on a fresh database: how contacts are
// tied to members, matching by hand, what the write-back sends and where it stops, and that the
// account's secrets reach neither the log nor the debug output.

#include "comms/MessageHubContactSync.h"
#include "comms/core/ChannelConfiguration.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace tst_comms_contactsync {

// The name that the connection is set up under and that ReadPushAccount is called with.
const QString SyncDatabaseName = QStringLiteral("Tallyhall32q");
// The token and the password are distinctive texts, so finding either one in a log line can only
// mean that it was leaked there.
const QByteArray Token = "tok-SECRET-7";
const QString Password = QStringLiteral("hub-pass-9");

TestResponse hubJson(const QByteArray &body, int status = 200)
{
    TestResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Internal Server Error";
    response.body = body;
    return response;
}

// Plays the hub by request path alone, without checking credentials, and answers an unknown path
// with 404. Both list addresses return the same four contacts, so the expected matches do not
// depend on which list a test loads.
TestResponse fakeHub(const TestRequest &request)
{
    if (request.path == "/auth/login")
        return hubJson("{\"token\":\"" + Token +
                       "\",\"user\":{\"_id\":\"u9\",\"name\":\"Ann Clerk\",\"organization\":"
                       "{\"_id\":\"o1\",\"name\":\"Local Twelve\",\"union\":\"U7\","
                       "\"local\":\"12\"}}}");
    // Compared by prefix so that a query string may follow. The contacts cover one case each: c1
    // has blanks around its entity id and also Ann's e-mail, c2 has an address two members share,
    // c3 has Ann's address in other capitals, and c4 fits nobody.
    if (request.path.startsWith("/api/contact/list") ||
        request.path.startsWith("/api/contact/pending-approval/list"))
        return hubJson(
            R"({"objects":[
            {"_id":"c1","entityId":" E-100 ","name":"By Entity","email":"ann@u.org"},
            {"_id":"c2","name":"Shared Mail","email":"Dup@U.org"},
            {"_id":"c3","name":"By Mail","email":"ANN@u.org","pushNotificationOptIn":true,
             "devices":[{"identifier":"phone-1","token":"push-token-1"}]},
            {"_id":"c4","name":"Nobody","email":"nobody@u.org"}]})");
    // The hub refuses an update whose body contains "Failing". failedUpdateStopsTheLoop gives a
    // member that last name to bring this about.
    if (request.path == "/api/public/push-notifications-app/contact")
        return request.body.contains("Failing") ? hubJson("contact rejected", 500) : hubJson("{}");
    return hubJson("{}", 404);
}

// A Qt message handler is a plain function and cannot carry state, so the lines it receives are
// collected in this namespace variable.
QStringList captured;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

} // namespace tst_comms_contactsync

using namespace tst_comms_contactsync;

// One fake hub and one database serve the whole run, and there is no reset between tests. A test
// that changes a row therefore puts it back with a scope guard, and one that counts requests first
// notes how many there were.
class CommsContactSyncTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    std::unique_ptr<HttpTestServer> m_hub;

    void exec(const QString &sql) { facadetest::run(*m_db, sql); }
    // The administrator answer is set before DoCreate, so the form opens as an ordinary user's.
    // Opening it already logs in to the hub and loads the contact list, so each call adds requests
    // to m_hub.
    std::unique_ptr<TMessageHubContactSyncForm> openForm()
    {
        std::unique_ptr<TMessageHubContactSyncForm> f(new TMessageHubContactSyncForm(nullptr));
        f->IsAdministrator = [] { return false; };
        f->DoCreate();
        f->show();
        return f;
    }
    // The hub keeps its requests for the whole run, so the result includes updates sent by earlier
    // tests. Callers note the count first and look only at what came after.
    QList<TestRequest> updates() const
    {
        QList<TestRequest> found;
        for (const TestRequest &r : m_hub->requests())
            if (r.path == "/api/public/push-notifications-app/contact")
                found << r;
        return found;
    }

private slots:
    // The hub is started before the channel is stored, because the channel's configuration
    // contains the hub's address.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, SyncDatabaseName);
        m_hub = std::make_unique<HttpTestServer>(fakeHub);
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        a.execute(t, QStringLiteral("insert into COMMUNICATION_CHANNEL values ('HUB', 'PUSH', ?)"),
                  {TPushChannelSettings{"hubuser", Password, "S1", m_hub->url(QString())}.ToXML()});
        a.executeImmediate(t, QStringLiteral("insert into COMMUNICATION_SOURCE_CHANNEL values "
                                             "('HUB', 'Bulk Push Notification')"));
        t.commit();
        // Each text begins a VALUES list, which the insert below completes with the status 'A'.
        // Dee and Dan share an address apart from its capitals, and neither has an entity id. Ann
        // can be found by e-mail only, and Eve has an entity id but fits no contact.
        const char *members[] = {
            "101, 'Bea', 'Entity', 'x@u.org', 'E-100', '1975-06-01', 'C101', '5550000101'",
            "102, 'Ann', 'Mail', 'ann@u.org', null, '1980-02-29', 'C102', '5550000102'",
            "103, 'Dee', 'One', 'dup@u.org', null, null, 'C103', null",
            "104, 'Dan', 'Two', 'DUP@u.org', null, null, 'C104', null",
            "105, 'Eve', 'Five', 'eve@u.org', 'E-105', null, 'C105', null"};
        for (const char *values : members)
            exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, "
                                "HOME_E_MAIL, ENTITY_ID, BIRTHDATE, CARD_NUMBER, "
                                "HOME_MOBILE_PHONE, MEMBER_STATUS_CODE) values (%1, 'A')")
                     .arg(QLatin1String(values)));
    }

    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
        m_hub.reset();
    }

    void contactsTiedToMembers()
    {
        captured.clear();
        // The handler is in place only while the form opens, which is when the login takes place.
        // It is put back before the checks, so their own output goes the normal way.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        const auto f = openForm();
        qInstallMessageHandler(previous);

        // Opening lists the contacts pending approval, as "List Options" starts.
        QVERIFY(m_hub->requests().last().path.startsWith("/api/contact/pending-approval/list"));
        QCOMPARE(f->cbListOptions->currentText(), QStringLiteral("Pending Approval"));
        // Rows come in the hub's order, and 0 means no member. c1 gives 101 through " E-100 "
        // although its e-mail is Ann's, c2 fits both 103 and 104 and so gives 0, c3 gives 102, and
        // c4 gives 0.
        QList<int> matched;
        for (const TSyncContactRow &row : f->Rows())
            matched << row.MemberTableId;
        // Entity id wins over a matching e-mail; an e-mail two members share (in any case)
        // matches neither; e-mail compares ignoring case.
        QCOMPARE(matched, QList<int>({101, 0, 102, 0}));
        // The union id is taken from the member's CARD_NUMBER.
        QCOMPARE(f->Rows()[2].UnionId, QStringLiteral("C102"));
        QCOMPARE(f->Rows()[2].BirthDate, QDate(1980, 2, 29));
        // Not the administrator: no Login or List, but the list loaded anyway.
        QVERIFY(f->btnLogin->isHidden());
        QVERIFY(f->btnList->isHidden());
        QCOMPARE(f->windowTitle(),
                 QStringLiteral("User: Ann Clerk | Organization: Local Twelve - (U7/12)"));
        const QString log = f->mmLog->toPlainText();
        QVERIFY(log.contains(QLatin1String("Username: hubuser")));
        // Each secret is looked for both in the log shown on the form and in the debug lines
        // captured while it opened.
        for (const QString &secret : {Password, QString::fromLatin1(Token)}) {
            QVERIFY(!log.contains(secret));
            for (const QString &line : captured)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // A push channel without a service address says so before any request is tried.
    void channelWithoutServiceSaysSo()
    {
        fb::Attachment a = m_db->attach();
        // The address is part of the stored XML, so the whole configuration is written anew. The
        // commit makes the change visible to the code under test, which reads through a connection
        // of its own.
        const auto setUrl = [&a](const QString &url) {
            fb::Transaction t(a);
            a.execute(t,
                      QStringLiteral("update COMMUNICATION_CHANNEL set "
                                     "COMMUNICATION_CHANNEL_CONFIG = ? where "
                                     "COMMUNICATION_CHANNEL_CODE = 'HUB'"),
                      {TPushChannelSettings{"hubuser", Password, "S1", url}.ToXML()});
            t.commit();
        };
        // Blanks, and not an empty text: an address of spaces alone has to count as missing too.
        setUrl(QStringLiteral("  "));
        // Later tests read the same channel row, so the hub's address is put back even if a check
        // fails.
        const auto restore = qScopeGuard([&] { setUrl(m_hub->url(QString())); });
        const qsizetype before = m_hub->requests().size();
        // The first call proves that an exception is raised; the try block alone would pass
        // silently without one. The second call is there to read its message.
        QVERIFY_THROWS_EXCEPTION(Exception, ReadPushAccount(SyncDatabaseName));
        try {
            ReadPushAccount(SyncDatabaseName);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), contact_sync_messages::SNoService);
        }
        QCOMPARE(m_hub->requests().size(), before);
    }

    // Only c1 and c3 are tied to members, so two of the four contacts are sent, in list order.
    // sent[1] is therefore c3, the contact matched by e-mail.
    void syncWritesMatchedContactsOnly()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrOk, contact_sync_messages::SSynchronized);
        const auto f = openForm();
        const int before = int(updates().size());
        f->SyncContacts();
        QCOMPARE(prompts.unexpectedCount(), 0);
        const QList<TestRequest> sent = updates().mid(before);
        QCOMPARE(sent.size(), 2);
        const QJsonObject byMail = QJsonDocument::fromJson(sent[1].body).object();
        QCOMPARE(byMail.value("_id").toString(), QStringLiteral("c3"));
        // The name now comes from the member: the hub had this contact as "By Mail".
        QCOMPARE(byMail.value("name").toString(), QStringLiteral("Ann Mail"));
        QCOMPARE(byMail.value("contactType").toString(), QStringLiteral("MEMBER"));
        QCOMPARE(byMail.value("contactTypeId").toString(), QStringLiteral("102"));
        QCOMPARE(byMail.value("cellPhone").toString(), QStringLiteral("5550000102"));
        QCOMPARE(byMail.value("birthDate").toString(), QStringLiteral("02/29/1980"));
        // The opt-in and the devices have no counterpart in the member rows. They are the hub's
        // own values and must go back unchanged, or the update would lose them.
        QCOMPARE(byMail.value("pushNotificationOptIn").toBool(), true);
        QCOMPARE(byMail.value("devices").toArray(),
                 QJsonArray({QJsonObject{{"identifier", "phone-1"}, {"token", "push-token-1"}}}));
        QVERIFY(sent[1].header("Authorization").contains(Token));
    }

    // Row 1 is c2, which automatic matching leaves open. ChooseMember takes the place of the
    // member picker. Member 103 has no entity id and is refused, while 105 has one and is
    // accepted.
    void matchingByHand()
    {
        const auto f = openForm();
        f->ChooseMember = [] { return 103; };
        QVERIFY_THROWS_EXCEPTION(Exception, f->SearchMember(1));
        try {
            f->SearchMember(1);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Entity ID not found for the member table id: 103"));
        }
        // The refused choice must leave the row without a member.
        QCOMPARE(f->Rows()[1].MemberTableId, 0);
        f->ChooseMember = [] { return 105; };
        f->SearchMember(1);
        const TSyncContactRow &row = f->Rows()[1];
        QCOMPARE(row.MemberTableId, 105);
        QCOMPARE(row.EntityID, QStringLiteral("E-105"));
        // Matching by hand also approves the contact and opts it in for push, SMS and e-mail.
        QVERIFY(row.Approved && row.OptInPush && row.OptInSms && row.OptInEmail);
    }

    void failedUpdateStopsTheLoop()
    {
        exec(QStringLiteral("update MEMBER set LAST_NAME = 'Failing' where MEMBER_TABLE_ID = 102"));
        // The member row is shared with the other tests, so the name is restored on every way out.
        auto restore = qScopeGuard([this] {
            exec(
                QStringLiteral("update MEMBER set LAST_NAME = 'Mail' where MEMBER_TABLE_ID = 102"));
        });
        const auto f = openForm();
        const int before = int(updates().size());
        try {
            f->SyncContacts();
            QFAIL("the sync went on past a refused contact");
        } catch (const Exception &e) {
            // c1 was accepted before c3 was refused, hence a count of 1. The message names the
            // contact by member name and hub id, so the user can find it.
            QVERIFY2(e.Message().startsWith(QLatin1String(
                         "1 contact(s) synchronized; contact Ann Failing (c3) could not be "
                         "updated: ")),
                     qPrintable(e.Message()));
        }
        // Two requests: the accepted c1 and the refused c3, which is not tried again.
        QCOMPARE(updates().size() - before, 2);
        // The progress bar must return to 0 after a failure as well.
        QCOMPARE(f->pbGauge->value(), 0);
    }

    // Saves a picture only when the environment variable gives a file name; otherwise it just
    // checks that the window appears.
    void screenshot()
    {
        const auto f = openForm();
        f->resize(1400, 600);
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const QString out = qEnvironmentVariable("TH_CONTACT_SYNC_PNG");
        if (!out.isEmpty())
            QVERIFY(f->grab().save(out));
    }
};

// The contact sync form is a widget, so this main function has to create a QApplication.
QTEST_MAIN(CommsContactSyncTest)
#include "tst_comms_contactsync.moc"
