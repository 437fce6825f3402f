// The texts beside the communications service, against a local stand-in for the SMS relay on a
// fresh database: phone number routines and dial-out links, the relay account, the opt-in
// refresh, the chat program's configuration, the inbound poller, the member SMS tab and the
// inbound texts window.

#include "comms/CustMemberSmsInbound.h"
#include "comms/CustMemberSmsTab.h"
#include "comms/GatewaysInstall.h"
#include "comms/core/BandwidthUtils.h"
#include "comms/core/ChannelConfiguration.h"
#include "comms/core/MemberSms.h"
#include "comms/core/PhoneUtils.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Statement.h"
#include "shell/AppHooks.h"
#include "shell/core/InboundMessages.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>
#include <atomic>

namespace tst_comms_sms {

// Drives the member texting code end to end and checks what comes out: links handed to a launcher,
// requests recorded by an HTTP server, rows in the database, files on disk and widget text. One
// database, one facade connection and one HTTP server serve the whole run; rows and relay switches
// are cleared before each test, while the server's request list keeps growing, so tests compare
// request counts with one taken earlier. Relay answers come from a switchable object that can fail
// an opt-in list or block an inbound fetch. Tests that would bring up message boxes install a
// scripted prompt service first.
const QString SmsDatabase = QStringLiteral("Tallyhall32Q");

/// The relay stand-in: logs in anyone, answers opt-in lists ("T" for numbers ending in an even
/// digit), sends, and holds inbound answers at a gate when asked to.
struct Relay
{
    // Atomic because the tests flip it on their own thread while the server's callback reads it.
    // When set, the opt-in list request is answered with status 500 and no body.
    std::atomic<bool> failOptIn{false};
    std::atomic<bool> holdInbound{false};
    // A held inbound request blocks here until the test calls release(). One release lets one held
    // request through, so a test that holds a fetch has to release as many permits as it has
    // requests waiting.
    QSemaphore gate;
    // Plain data without a lock: set it before the fetch that will read it is started.
    QByteArray inboundAnswer;

    // Called by the HTTP server for each request, and it chooses the answer by path alone. It must
    // not run on the test's thread: while a fetch is held at the gate the test goes on running its
    // event loop, and it is the test that opens the gate.
    TestResponse answer(const TestRequest &request)
    {
        TestResponse r;
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (request.path == "/Authentication/Login") {
            r.body = R"({"token":"tok","user":{"webUserName":"u","clientName":"c","union":"1",)"
                     R"("local":"2"}})";
        } else if (request.path == "/OptIn/ListOptInPhoneEmail") {
            if (failOptIn) {
                r.status = 500;
                r.reason = "Internal Server Error";
                return r;
            }
            QJsonArray list;
            for (const QJsonValue &v : body.value(QStringLiteral("emailPhones")).toArray()) {
                // Keeps the last ten digits, so "(555) 100-0002" and "+15551000002" both become
                // 5551000002 and are answered as "+15551000002". The entry needs at least one
                // digit, because the flag below is taken from the last one.
                const QString digits = PhoneNumPurgeNonNumeric(v.toString()).right(10);
                list.append(
                    QJsonObject{{QStringLiteral("phoneEmail"), QStringLiteral("+1") + digits},
                                {QStringLiteral("optInSms"), digits.back().digitValue() % 2 == 0
                                                                 ? QStringLiteral("T")
                                                                 : QStringLiteral("F")}});
            }
            r.body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        } else if (request.path == "/Bandwidth/SendSms") {
            r.body = R"({"transactionHash":"h1","transactionString":"s1",)"
                     R"("transactionDate":"d1","message":"queued"})";
        } else if (request.path.startsWith("/OptIn/BatchImport")) {
            r.body = "accepted";
        } else if (request.path == "/MessageHistory/RecentInboundMessages") {
            // Blocks inside the answer, after the server has already recorded the request. That
            // lets a test see that the fetch has arrived and then act while it is still
            // unanswered.
            if (holdInbound)
                gate.acquire();
            r.body = inboundAnswer;
        } else if (request.path.startsWith("/MessageHistory/")) {
            // Other history paths get an empty list. The exact test for the recent inbound path
            // has to stay above this prefix test, which would match it as well.
            r.body = R"({"data":[]})";
        } else {
            r.status = 404;
        }
        return r;
    }
};

// Builds a relay answer from rows of four strings in the order id, sender, text, direction. A
// shorter row would index past its end. The request time is the same for each message, so tests
// cannot tell messages apart by time.
QByteArray inbound(const QList<QStringList> &messages)
{
    QJsonArray data;
    for (const QStringList &m : messages)
        data.append(
            QJsonObject{{QStringLiteral("id"), m[0]},
                        {QStringLiteral("phoneNumberFrom"), m[1]},
                        {QStringLiteral("snsMessageText"), m[2]},
                        {QStringLiteral("direction"), m[3]},
                        {QStringLiteral("requestTime"), QStringLiteral("2026-12-01T10:00:00")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson();
}

QList<QStringList> smsRows(const testsupport::TestDatabase &db, const QString &sql)
{
    return db.queryRows(sql);
}

// Reads the first column of the first row. A query without rows gives 0, as does a value that is
// no number, because value() falls back to an empty entry and toInt() to zero.
int count(const testsupport::TestDatabase &db, const QString &sql)
{
    return smsRows(db, sql).value(0).value(0).toInt();
}

} // namespace tst_comms_sms

using namespace tst_comms_sms;

// The fixture and its tests. Qt Test runs the private slots in the order they are declared, calls
// init() before each test and each data row, and feeds a slot from the one of the same name ending
// in _data.
class CommsSmsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on top of m_db, so it is created after it and released before it.
    std::unique_ptr<facadetest::Connected> m_c;
    Relay m_relay;
    // Its callback uses m_relay through this, so the relay object is declared earlier and outlives
    // the server.
    std::unique_ptr<HttpTestServer> m_server;

    // Counts recorded requests whose path is exactly the given one, since the server started.
    // Callers that want the requests of one step take the count before it and subtract.
    int relayRequests(const QByteArray &path) const
    {
        int n = 0;
        for (const TestRequest &r : m_server->requests())
            n += r.path == path;
        return n;
    }
    void exec(const QString &sql) { facadetest::run(*m_db, sql); }
    // Inserts and commits one member in its own transaction, so that code working in other
    // transactions can see it. The first name is Pat, the status A, and the card number comes from
    // the id: 7 gives C7. A null phone is stored as SQL null, while an empty but non-null string
    // is stored as text.
    void addMember(int id, const QString &phone, const QString &last = QStringLiteral("Member"),
                   const QString &inactive = QStringLiteral("F"))
    {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        a.execute(t,
                  QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, "
                                 "HOME_MOBILE_PHONE, INACTIVE_RECORD, CARD_NUMBER, "
                                 "MEMBER_STATUS_CODE) values (?, 'Pat', ?, ?, ?, ?, 'A')"),
                  {id, last, phone.isNull() ? fb::Value() : fb::Value(phone), inactive,
                   QStringLiteral("C%1").arg(id)});
        t.commit();
    }
    // Stores the relay account that the texting routines look up: user, password and sending
    // number, packed into the XML of the settings type. The insert names no columns, so its three
    // values must match the table's columns in number and order.
    void addSmsChannel()
    {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        a.execute(t, QStringLiteral("insert into COMMUNICATION_CHANNEL values ('TEXTS', 'SMS', ?)"),
                  {TZbvSmsChannelSettings{"relay-user", "relay-secret", "+15550009999"}.ToXML()});
        t.commit();
    }

private slots:
    // Order matters: the connection needs the database, and the relay address is not known until
    // the server exists, so the environment variable is set after it. The variable is what steers
    // the relay routines to the local server.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, SmsDatabase);
        m_server = std::make_unique<HttpTestServer>(
            [this](const TestRequest &r) { return m_relay.answer(r); });
        m_c->folder.environment.setVariable(relay_messages::SRelayUrlVariable,
                                            m_server->url(QString()));
        InstallCommunicationsGateways();
    }

    // Takes the connection down before the database it was opened on. The server goes last, so a
    // late request still finds a listener.
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
        m_server.reset();
    }

    // Runs before each data row too, so no row sees another's members or channel. The prepared
    // inbound answer is not reset here; a test that polls sets its own.
    void init()
    {
        // Without a channel row there is no relay account, so a test that needs one calls
        // addSmsChannel() itself.
        exec(QStringLiteral("delete from COMMUNICATION_CHANNEL"));
        // Log rows point at their batch through COMMUNICATION_BATCH_ID and therefore go first.
        exec(QStringLiteral("delete from COMMUNICATION_LOG"));
        exec(QStringLiteral("delete from COMMUNICATION_BATCH"));
        // This also clears MEMBER_COMMUNICATION, whose rows disappear with their member, as
        // optInRowGoesWithItsMember shows. The row counts in optInRefresh depend on it.
        exec(QStringLiteral("delete from MEMBER"));
        m_relay.failOptIn = false;
        m_relay.holdInbound = false;
    }

    // ------------------------------------------------------------ phone routines

    void numberRoutines_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("leading1");
        QTest::addColumn<QString>("withPlus");
        QTest::addColumn<QString>("formatted");
        // Seven digits count as a valid number but have no area code, so no international form can
        // be built and the result is empty. "Valid" and "can be formatted" are separate answers.
        QTest::newRow("seven") << "555-1234" << true << false << "+555-1234"
                               << "";
        QTest::newRow("six") << "555-123" << false << false << "+555-123"
                             << "";
        QTest::newRow("ten") << "(555) 123-4567" << true << false << "+(555) 123-4567"
                             << "+15551234567";
        // The leading 1 is not doubled: eleven digits starting with 1 and the ten digits without
        // it give the same +15551234567. The plus routine, by contrast, puts a plus before the
        // text as typed and leaves brackets and spaces in place.
        QTest::newRow("eleven") << "1 (555) 123-4567" << true << true << "+1 (555) 123-4567"
                                << "+15551234567";
        QTest::newRow("plus one") << "+1 555 123 4567" << true << true << "+1 555 123 4567"
                                  << "+15551234567";
        QTest::newRow("dashes") << "1-555-123-4567" << true << true << "+1-555-123-4567"
                                << "+15551234567";
        QTest::newRow("points") << "555.123.4567" << true << false << "+555.123.4567"
                                << "+15551234567";
        // The extension's digits are counted with the rest: 1 + 10 + 2 makes 13, so the number is
        // neither valid nor formattable, although it still has a leading 1.
        QTest::newRow("extension")
            << "1 (555) 123-4567 x12" << false << true << "+1 (555) 123-4567 x12"
            << "";
        // Eleven digits pass the length check, but the first is not the country code 1 handed to
        // the formatter, so the formatted result is empty.
        QTest::newRow("eleven not 1") << "25551234567" << true << false << "+25551234567"
                                      << "";
        QTest::newRow("with plus") << "+15551234567" << true << true << "+15551234567"
                                   << "+15551234567";
        QTest::newRow("empty") << "" << false << false << "+"
                               << "";
    }

    // Runs the four routines on the same input independently, so a row can be valid and still have
    // no formatted form.
    void numberRoutines()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(bool, leading1);
        QFETCH(QString, withPlus);
        QFETCH(QString, formatted);
        QCOMPARE(IsValidPhoneNumber(number), valid);
        QCOMPARE(PhoneNumHasLeading1(number), leading1);
        QCOMPARE(PhoneNumAddFrontPlus(number), withPlus);
        QCOMPARE(GetFormattedPhoneNumber(number, QStringLiteral("1")), formatted);
    }

    // The same number is used for each row, and only the link scheme differs. The generic provider
    // keeps the plus of the international form, while the other providers here take the bare
    // digits 15551234567 in a query parameter.
    void dialOutLinks_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("generic dial") << "Generic" << false << "tel:+15551234567";
        QTest::newRow("generic text") << "Generic" << true << "tel:text+15551234567";
        QTest::newRow("ringcentral dial")
            << "RingCentral" << false << "rcmobile://call?number=15551234567";
        QTest::newRow("ringcentral text")
            << "RingCentral" << true << "rcmobile://sms?number=15551234567";
        QTest::newRow("att") << "AT&T Office@Hand" << false << "attoh://call?number=15551234567";
        QTest::newRow("telus") << "Telus" << false << "rctelus://call?number=15551234567";
    }

    void dialOutLinks()
    {
        QFETCH(QString, provider);
        QFETCH(bool, text);
        QFETCH(QString, link);
        QStringList opened;
        // Replaces the desktop hand-over with a recorder that accepts the link. The second slot,
        // which starts programs, stays empty because the providers listed in the data work through
        // links.
        SetPhoneLauncher({[&](const QString &target, QString &) {
                              opened << target;
                              return true;
                          },
                          {}});
        // Declared after the list that the launcher captures by reference, so the launcher is
        // replaced before that list is destroyed, also when a check ends the test early.
        auto restore = qScopeGuard([] { SetPhoneLauncher({}); });
        std::unique_ptr<TPhone> phone = CreatePhone(provider);
        QVERIFY(phone);
        SetPhone(phone.get());
        if (text)
            phone->Text(QStringLiteral("1 (555) 123-4567"));
        else
            phone->Dial(QStringLiteral("1 (555) 123-4567"));
        // One link and no more: a second hand-over would lengthen the list and fail the
        // comparison.
        QCOMPARE(opened, QStringList{link});
        QVERIFY(!phone->Failure());
    }

    void dialOutProblemsAreRecorded()
    {
        QList<QPair<QString, QStringList>> started;
        QStringList opened;
        // Links are refused with an error text and program starts succeed, so one launcher serves
        // both the failure checks and the 3CX check.
        SetPhoneLauncher({[&](const QString &link, QString &error) {
                              opened << link;
                              error = QStringLiteral("no handler");
                              return false;
                          },
                          [&](const QString &program, const QStringList &arguments) {
                              started.append({program, arguments});
                              return true;
                          }});
        auto restore = qScopeGuard([] {
            SetPhoneLauncher({});
            SetPhone(nullptr);
        });
        QStringList providers;
        for (const TPhoneProvider &p : RegisteredPhoneProviders())
            providers << p.Name;
        // Pins the registration order too: Generic leads, and the others follow by name.
        QCOMPARE(providers,
                 QStringList({"Generic", "3CX", "AT&T Office@Hand", "RingCentral", "Telus"}));

        std::unique_ptr<TPhone> threeCX = CreatePhone(QStringLiteral("3CX"));
        SetPhone(threeCX.get());
        QVERIFY(!threeCX->GetIsTextingEnabled());
        // This provider starts a program instead of opening a link, and it passes the ten digits
        // without country code: "1 (555) 123-4567" becomes makecall:5551234567.
        threeCX->Dial(QStringLiteral("1 (555) 123-4567"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].first, Get3CXProgramPath());
        QCOMPARE(started[0].second, QStringList({"-cmd", "makecall:5551234567"}));

        std::unique_ptr<TPhone> phone = CreatePhone(QStringLiteral("Generic"));
        SetPhone(phone.get());
        // An empty number is stopped before the launcher. The failure is recorded with its own
        // message, and the list of opened links stays empty.
        phone->Dial(QString());
        QVERIFY(phone->Failure());
        QCOMPARE(phone->FailureMessage(), phone_messages::SEmpty);
        QVERIFY(opened.isEmpty());

        // A refused hand-over is recorded with the link; a new dial clears it first.
        phone->Dial(QStringLiteral("5551234567"));
        QVERIFY(phone->FailureMessage().contains(QLatin1String("tel:+15551234567")));

        // A plain edit is no known source of a number: recorded, number kept.
        QLineEdit plain;
        plain.setText(QStringLiteral("5559990000"));
        phone->SetNumber(&plain);
        QCOMPARE(phone->FailureMessage(), phone_messages::SUnknownObject);
        // The number from the last dial survives the rejected source, in the form it was given and
        // not in the +1 form used for the link.
        QCOMPARE(phone->DialOut()->GetRawPhoneNumber(), QStringLiteral("5551234567"));
    }

    // ------------------------------------------------------------ relay routines

    void noChannelRaisesBeforeAnyLogin()
    {
        // Counts requests of any path, so a login alone would already show up in the comparison
        // after the loop.
        const int before = int(m_server->requests().size());
        QString user, password, from;
        QVERIFY(!GetTextCredentials(user, password, from, SmsDatabase));
        QVERIFY(user.isEmpty() && password.isEmpty() && from.isEmpty());
        // Sending, bulk opt-in and history are put through the same check: each must raise the
        // missing-channel error on its own, before contacting the relay.
        for (const std::function<void()> &call : std::vector<std::function<void()>>{
                 [] { SendText(QStringLiteral("5551234567"), QStringLiteral("hi"), SmsDatabase); },
                 [] { BulkOptIn({QStringLiteral("5551234567")}, SmsDatabase); },
                 [] { MessageHistory(QStringLiteral("5551234567"), 1, 10, SmsDatabase, true); }}) {
            try {
                call();
                // Reached if the call returns normally. QFAIL leaves the test function, so the
                // remaining calls are not tried.
                QFAIL("no error");
            } catch (const ECommunicationsException &e) {
                QCOMPARE(e.Message(), bandwidth_messages::SNoTextChannel);
            }
        }
        QCOMPARE(int(m_server->requests().size()), before);

        addSmsChannel();
        // The same lookup succeeds as soon as the row exists, so the earlier miss was not
        // remembered.
        QVERIFY(GetTextCredentials(user, password, from, SmsDatabase));
        QCOMPARE(QStringList({user, password, from}),
                 QStringList({"relay-user", "relay-secret", "+15550009999"}));
    }

    // Covers the refresh over a whole member query: how numbers are batched, which rows are
    // written, and what a failure leaves behind.
    void optInRefresh()
    {
        // 1 200 active members with numbers, one of them inactive; 500 rows without a valid
        // number come last, so the fourth batch asks nothing.
        {
            fb::Attachment a = m_db->attach();
            fb::Transaction t(a);
            // One prepared statement inside one transaction inserts the 1701 rows, which is far
            // cheaper than calling addMember() with its own attachment for each.
            fb::Statement insert(a, t,
                                 QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                                "HOME_MOBILE_PHONE, INACTIVE_RECORD, "
                                                "MEMBER_STATUS_CODE) values (?, 'M', ?, ?, 'A')"));
            for (int i = 1; i <= 1700; ++i) {
                // Gives distinct numbers with the id as last digits: 2 becomes (555) 100-0002 and
                // 1200 becomes (555) 101-1200. An even id thus leads to the answer T and an odd
                // one to F. From 1201 on the text has four digits and is no valid number.
                const QString phone = i <= 1200 ? QStringLiteral("(555) %1-%2")
                                                      .arg(100 + i / 1000, 3, 10, QLatin1Char('0'))
                                                      .arg(i % 10000, 4, 10, QLatin1Char('0'))
                                                : QStringLiteral("12-34");
                insert.setValues({i, phone, i == 1201 ? QStringLiteral("T") : QStringLiteral("F")});
                insert.execute();
            }
            // A valid number ending in an even digit, which the relay would answer with T, on an
            // inactive member. The checks below expect F and no request for it.
            insert.setValues({1701, QStringLiteral("(555) 777-0002"), QStringLiteral("T")});
            insert.execute();
            t.commit();
        }
        addSmsChannel();
        const int before = relayRequests("/OptIn/ListOptInPhoneEmail");
        const TTextCredentialSet c = RequireTextCredentials(SmsDatabase);
        // The routine gets the member query as text and the name of its phone column separately,
        // so the two have to agree.
        UpdateAllTextingOptInStatuses(c.UserName, c.Password,
                                      QStringLiteral("select MEMBER_TABLE_ID, HOME_MOBILE_PHONE "
                                                     "from MEMBER"),
                                      QStringLiteral("HOME_MOBILE_PHONE"), SmsDatabase);
        // Collects the sizes from the entire run, not just this test, which is why only the last
        // three are compared.
        QList<int> sizes;
        for (const TestRequest &r : m_server->requests())
            if (r.path == "/OptIn/ListOptInPhoneEmail")
                sizes << int(QJsonDocument::fromJson(r.body)
                                 .object()
                                 .value(QStringLiteral("emailPhones"))
                                 .toArray()
                                 .size());
        QCOMPARE(relayRequests("/OptIn/ListOptInPhoneEmail") - before, 3);
        // With 500 rows to a batch, the first two are full of valid numbers and the third holds
        // 1001 to 1500, of which 200 are valid. The fourth has nothing to ask and sends no
        // request.
        QCOMPARE(sizes.mid(sizes.size() - 3), QList<int>({500, 500, 200}));
        // Rows without a usable number and inactive members get an opt-in row as well, hence 1701
        // and not 1200.
        QCOMPARE(count(*m_db, QStringLiteral("select count(*) from MEMBER_COMMUNICATION")), 1701);
        QCOMPARE(smsRows(*m_db, QStringLiteral("select MEMBER_TABLE_ID, TEXT_OPT_IN from "
                                            "MEMBER_COMMUNICATION where MEMBER_TABLE_ID in (2, "
                                            "3, 1300, 1701) order by 1")),
                 QList<QStringList>({{"2", "T"}, {"3", "F"}, {"1300", "F"}, {"1701", "F"}}));

        // A relay failure changes nothing, shows the database message and ends silently.
        exec(QStringLiteral("update MEMBER_COMMUNICATION set TEXT_OPT_IN = 'X'"));
        // The rows were just set to X, a value the refresh does not produce, so a single row
        // written before the failure would show in the count at the end of this step.
        m_relay.failOptIn = true;
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrOk, bandwidth_messages::SDatabaseIssue);
        // The caller's open transaction is left alone.
        m_c->database->StartTransaction();
        QVERIFY_THROWS_EXCEPTION(EAbort, UpdateAllTextingOptInStatuses(
                                             c.UserName, c.Password,
                                             QStringLiteral("select MEMBER_TABLE_ID, "
                                                            "HOME_MOBILE_PHONE from MEMBER"),
                                             QStringLiteral("HOME_MOBILE_PHONE"), SmsDatabase));
        QVERIFY(m_c->database->InTransaction());
        m_c->database->Rollback();
        // Nothing pending means the expected database message really was shown before the abort.
        QCOMPARE(prompts.pendingCount(), 0);
        QCOMPARE(count(*m_db, QStringLiteral("select count(*) from MEMBER_COMMUNICATION where "
                                             "TEXT_OPT_IN <> 'X'")),
                 0);

        // A phone field that is no column name never reaches the statement text.
        prompts.expectMessage(mrOk, bandwidth_messages::SDatabaseIssue);
        // The relay works again, so the abort that follows can only come from the field name.
        m_relay.failOptIn = false;
        QVERIFY_THROWS_EXCEPTION(EAbort, UpdateAllTextingOptInStatuses(
                                             c.UserName, c.Password,
                                             QStringLiteral("select 1 from rdb$database"),
                                             QStringLiteral("x) from member; --"), SmsDatabase));
    }

    // A merge moves a member's rows to the survivor and deletes the merged member: its opt-in
    // row goes with it, the survivor's stays.
    void optInRowGoesWithItsMember()
    {
        addMember(21, QStringLiteral("5550002121"));
        addMember(22, QStringLiteral("5550002222"));
        // Two members with different flags, so the check shows that the right row went and that
        // the other one kept its value.
        member_sms::SetMemberOptIn(21, QStringLiteral("T"), SmsDatabase);
        member_sms::SetMemberOptIn(22, QStringLiteral("F"), SmsDatabase);
        exec(QStringLiteral("delete from MEMBER where MEMBER_TABLE_ID = 22"));
        QCOMPARE(
            smsRows(*m_db, QStringLiteral("select MEMBER_TABLE_ID, TEXT_OPT_IN from "
                                       "MEMBER_COMMUNICATION where MEMBER_TABLE_ID in (21, 22)")),
            QList<QStringList>({{"21", "T"}}));
        // No member has the id 99, so setting its flag raises instead of leaving an opt-in row
        // without a member.
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 member_sms::SetMemberOptIn(99, QStringLiteral("T"), SmsDatabase));
    }

    // Checks both sides of a send: the answer the caller gets back and the JSON body the relay
    // received.
    void sendsAndOptIns()
    {
        addSmsChannel();
        const QString answer = SendText(QStringLiteral("(555) 123-4567"),
                                        QStringLiteral("Line 1\nLine 2"), SmsDatabase);
        QVERIFY(answer.contains(QLatin1String("queued")));
        // The login comes before the send, so the last recorded request is the message itself.
        const TestRequest sent = m_server->requests().last();
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        // Even a single recipient travels as an array, already converted from "(555) 123-4567" to
        // the +1 form. The sender comes from the stored channel.
        QCOMPARE(body.value(QStringLiteral("phoneNumbersTo")).toArray(),
                 QJsonArray({QStringLiteral("+15551234567")}));
        QCOMPARE(body.value(QStringLiteral("phoneNumberFrom")).toString(),
                 QStringLiteral("+15550009999"));
        // Seven digits pass the validity check but have no international form (see the "seven" row
        // of numberRoutines_data), so the send raises.
        QVERIFY_THROWS_EXCEPTION(
            ECommunicationsException,
            SendText(QStringLiteral("555-1234"), QStringLiteral("hi"), SmsDatabase));
        // Numbers that cannot be formatted are dropped and counted and the rest keep their order:
        // "555.123" has six digits, so two numbers come back and the count is 1.
        int skipped = 0;
        QCOMPARE(FormatPhoneNumbers({"5551234567", "555.123", "+1 555 000 1111"}, &skipped),
                 QStringList({"+15551234567", "+15550001111"}));
        QCOMPARE(skipped, 1);
        // The relay's body is handed back to the caller as it came.
        QCOMPARE(BulkOptOut({QStringLiteral("5551234567")}, SmsDatabase),
                 QStringLiteral("accepted"));
    }

    // Shows that the channel name decides where an error text goes, and that a log file which
    // cannot be opened does not raise.
    void logErrorToChannel()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Parleyo.log"));
        // Fixes the clock so that the time stamps in the file are known in advance.
        m_c->folder.environment.setNow(QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
        LogErrorToChannel(file, QStringLiteral("first"), QStringLiteral("file"));
        // The channel name is matched without regard to case and the line is appended after the
        // first. The EMAIL call that follows writes nothing to this file.
        LogErrorToChannel(file, QStringLiteral("second"), QStringLiteral("FILE"));
        LogErrorToChannel(file, QStringLiteral("third"), QStringLiteral("EMAIL"));
        LogErrorToChannel(dir.filePath(QStringLiteral("no/such/folder.log")),
                          QStringLiteral("lost"), QStringLiteral("FILE"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared as raw bytes, because the file was opened without text mode: each line must end
        // in CR LF.
        QCOMPARE(f.readAll(), QByteArray("2026-12-01 09:05:07 - first\r\n"
                                         "2026-12-01 09:05:07 - second\r\n"));
    }

    // ------------------------------------------------------------ chat program

    void chatProgram()
    {
        QTemporaryDir programs;
        // A stand-in chat program: keeps a copy of its configuration, then ends.
        const QString program = programs.filePath(bandwidth_messages::SChatProgramName);
        const QString copy = programs.filePath(QStringLiteral("seen.ini"));
        {
            // The inner scope closes the file, so the script is completely written before it is
            // made executable and started.
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The shell removes the prefix --config= from the first argument and copies the file
            // it names. This also checks the form of the command line: with another prefix the
            // copy would fail and the later reads would find nothing.
            script.write(
                QStringLiteral("#!/bin/sh\ncp \"${1#--config=}\" '%1'\n").arg(copy).toUtf8());
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess *process = ExecuteChatApplication(
            QStringLiteral("https://relay.test"), QStringLiteral("key"), QStringLiteral("s3cret"),
            42, QStringLiteral("Pat Member"), QStringLiteral("+15550009999"),
            QStringLiteral("(555) 123-4567"), QStringLiteral("CLERK"), program);
        QVERIFY(process);
        // While the program has yet to be seen ending, its configuration is listed as live; the
        // path is kept because the list is empty afterwards.
        const QStringList live = LiveChatConfigFiles();
        QCOMPARE(live.size(), 1);
        const QString config = live.first();
        // The file holds the API secret as readable text, so group and others may have neither
        // read nor write permission. The owner must still be able to read it, or the chat program
        // could not.
        QCOMPARE(QFileInfo(config).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(QFileInfo(config).permissions().testFlag(QFile::ReadOwner));
        // Removal follows the end of the program, which is noticed through the event loop, hence
        // the waiting check instead of a direct one.
        QTRY_VERIFY(!QFile::exists(config));
        QVERIFY(LiveChatConfigFiles().isEmpty());

        // Reads the script's copy, since the original has been deleted by now.
        TMemIniFile seen(copy);
        // Section and key order are compared along with the names, so reordering the writer's
        // lines fails here.
        QCOMPARE(seen.ReadSections(), QStringList({"API", "Chat", "Application"}));
        QCOMPARE(seen.ReadSection(QStringLiteral("API")),
                 QStringList({"BaseUrl", "ApiKey", "ApiSecret"}));
        QCOMPARE(seen.ReadSection(QStringLiteral("Chat")),
                 QStringList({"ContactId", "ContactName", "OriginPhone", "DestinationPhone"}));
        QCOMPARE(seen.ReadSection(QStringLiteral("Application")),
                 QStringList({"ParentProcessId", "CreatedAt", "CurrentUser"}));
        QCOMPARE(seen.ReadString("API", "ApiSecret", {}), QStringLiteral("s3cret"));
        QCOMPARE(seen.ReadString("Chat", "ContactId", {}), QStringLiteral("42"));
        QCOMPARE(seen.ReadString("Chat", "DestinationPhone", {}), QStringLiteral("(555) 123-4567"));
        // The parent is the process that launched the chat, here the test program itself.
        QCOMPARE(seen.ReadString("Application", "ParentProcessId", {}),
                 QString::number(QCoreApplication::applicationPid()));

        // Neither the given path, the program's folder nor the developer folder holds it.
        m_c->folder.environment.setVariable(bandwidth_messages::SChatDevFolderVariable,
                                            programs.filePath(QStringLiteral("none")));
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // Counted before the failing launch, so files that were already in the runtime folder do
        // not matter. An equal count afterwards shows that no configuration, with its secret, was
        // left behind.
        const int filesBefore =
            int(QDir(runtime).entryList({QStringLiteral("Parleyo_*.ini")}).size());
        try {
            ExecuteChatApplication(QString(), {}, {}, 1, {}, {}, {}, {},
                                   programs.filePath(QStringLiteral("missing")));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), bandwidth_messages::SChatNotFound);
        }
        QCOMPARE(int(QDir(runtime).entryList({QStringLiteral("Parleyo_*.ini")}).size()),
                 filesBefore);
    }

    // ------------------------------------------------------------ poller

    void stoppedPollerDeliversNothing()
    {
        m_relay.inboundAnswer = inbound({{"1", "+15551234567", "hi", "in"}});
        m_relay.holdInbound = true;
        // Both callbacks raise the same counter, so an error report after the stop would fail the
        // test just as a message delivery would.
        int delivered = 0;
        auto *thread = TRecentInboundMessagesThread::CreateWithCredentials(
            1, 1, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("+15550009999"),
            [&](const QList<TSnsMessage> &) { ++delivered; },
            [&](const QString &) { ++delivered; });
        // The thread object deletes itself when it is done. QPointer turns null at that moment, so
        // the test can wait for the end without touching a deleted object.
        QPointer<TRecentInboundMessagesThread> alive(thread);
        thread->start();
        // Waits until the fetch is held in the relay, so that the stop hits a request in flight.
        // Comparing with zero is enough because no test declared earlier polls; one that did would
        // make this true too soon.
        QTRY_VERIFY(relayRequests("/MessageHistory/RecentInboundMessages") > 0);
        // Stopping must come before the release. The other way round, the answer could be
        // delivered before the stop takes effect.
        thread->Stop();
        m_relay.gate.release();
        QTRY_VERIFY(alive.isNull());
        // Runs what may still be queued for this thread, so that a late delivery would be counted
        // before the check.
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);

        // Not stopped: one delivery on this thread.
        m_relay.holdInbound = false;
        QList<TSnsMessage> got;
        QThread *on = nullptr;
        // The returned pointer is not kept, as the thread object looks after its own lifetime.
        TRecentInboundMessagesThread::CreateWithCredentials(
            1, 1, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("+15550009999"),
            [&](const QList<TSnsMessage> &m) {
                got = m;
                on = QThread::currentThread();
            },
            {})
            ->start();
        QTRY_COMPARE(got.size(), 1);
        // The callback runs on the application's main thread and not on the polling one, which is
        // what allows a receiver to touch widgets.
        QCOMPARE(on, QCoreApplication::instance()->thread());
    }

    // Follows one poll from the main window's timer handler to its two effects: a notification,
    // and the message id noted in the users file.
    void mainWindowPollUpdatesUsersFile()
    {
        addSmsChannel();
        m_relay.inboundAnswer = inbound({{"901", "+15551234567", "hi", "in"}});
        QTemporaryDir dir;
        TAppHooksHost host;
        host.Database = m_c->database.get();
        host.CurrentUserName = [] { return QStringLiteral("CLERK"); };
        TAppHooks hooks(host);
        hooks.Install();
        // Points the users file at a temporary folder, so the run does not touch a real one.
        hooks.InboundFolderProvider = [&] { return dir.path(); };
        QStringList shown;
        // The presenter is global and captures a local list, so the guard below clears it before
        // the list goes out of scope.
        NotificationPresenter = [&](const QString &, const QString &title, const QString &,
                                    const QString &) { shown << title; };
        auto reset = qScopeGuard([] { NotificationPresenter = nullptr; });
        // Calls the timer's handler directly instead of waiting for an interval. The fetch itself
        // runs in the background, so the result is awaited.
        hooks.InboundSmsTimerTimer();
        QTRY_COMPARE(shown.size(), 1);
        TMemIniFile users(dir.filePath(PARLEYO_USER_INI_FILE_NAME));
        // The id is stored under the user's name, so each user has an entry of their own in the
        // shared file.
        QCOMPARE(users.ReadString(shell::InboundUsersSection, QStringLiteral("CLERK"), {}),
                 QStringLiteral("901"));
    }

    // ------------------------------------------------------------ member SMS tab

    void counter_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("messages");
        // Picks the edges of the 160-character limit: 160 still fits one message, 161 needs two,
        // and an empty text counts as zero messages, not one.
        for (const auto &[n, m] : {std::pair{0, 0}, {5, 1}, {159, 1}, {160, 1}, {161, 2}})
            QTest::addRow("%d", n) << n << m;
    }

    void counter()
    {
        QFETCH(int, length);
        QFETCH(int, messages);
        QCOMPARE(
            member_sms::MessageCounterText(QString(length, QLatin1Char('a'))),
            QStringLiteral("Character count: %1 - Message Count: %2").arg(length).arg(messages));
    }

    // Plays through the message box's focus handling by calling its enter and exit handlers
    // directly, so the test does not depend on the window system giving it focus.
    void dialogCounter()
    {
        std::unique_ptr<TCustMemberSmsDlgForm> dialog(TForm::Create<TCustMemberSmsDlgForm>());
        QVERIFY(dialog->ConfirmBtn->isEnabled());
        QVERIFY(dialog->CounterLabel->text().isEmpty());
        // Entering removes the placeholder and leaves an empty memo, and with nothing typed the
        // confirm button is disabled.
        dialog->MessageMemoEnter();
        QVERIFY(dialog->MessageMemo->toPlainText().isEmpty());
        QVERIFY(!dialog->ConfirmBtn->isEnabled());
        QTest::keyClicks(dialog->MessageMemo, QStringLiteral("Hello"));
        QCOMPARE(dialog->CounterLabel->text(),
                 QStringLiteral("Character count: 5 - Message Count: 1"));
        dialog->MessageMemo->clear();
        dialog->MessageMemoExit();
        // The placeholder is real text inside the memo, so MessageText() has to tell it from a
        // typed message and return nothing for it. Code that wants the message should ask
        // MessageText() and not the memo.
        QCOMPARE(dialog->MessageMemo->toPlainText(), member_sms_messages::SPlaceholder);
        QVERIFY(dialog->MessageText().isEmpty());
    }

    // Takes one member through the tab: refused while not opted in, opted in after a question,
    // then sent a text, with the log rows checked at each stage. It ends with a failing log
    // insert.
    void tabOptInAndDirectText()
    {
        addSmsChannel();
        addMember(7, QStringLiteral("(555) 123-4567"));
        std::unique_ptr<TCustMemberSmsTabForm> tab(TForm::Create<TCustMemberSmsTabForm>());
        tab->CurrentUser = [] { return QStringLiteral("CLERK"); };
        int asked = 0;
        // Mixes both kinds of line break on purpose. The log row is later compared with this exact
        // text, so any normalising on the way to the database would show.
        QString typed = QStringLiteral("Meeting at 6.\r\nBring your card.\nThanks");
        // Takes the place of the message dialog. Returning true means confirmed, and the counter
        // shows whether the tab got as far as asking.
        tab->AskMessage = [&](QString &text) {
            ++asked;
            text = typed;
            return true;
        };
        tab->SetShowOptInButton(false);
        // The member has no opt-in row yet; the refresh creates one, with F.
        tab->RefreshNotifications(7, SmsDatabase);
        QCOMPARE(smsRows(*m_db, QStringLiteral("select TEXT_OPT_IN from MEMBER_COMMUNICATION where "
                                            "MEMBER_TABLE_ID = 7")),
                 QList<QStringList>{{"F"}});
        // Button hidden: "F" reads as no record, with the member's number.
        QCOMPARE(tab->StatusLabel->text(),
                 member_sms_messages::SNoRecord.arg(QStringLiteral("(555) 123-4567"),
                                                    member_sms::OptInSiteUrl()));
        QVERIFY(!tab->SendSmsBtn->isEnabled());
        tab->SetShowOptInButton(true);
        // The same F now reads as "cannot receive", because the status text depends on whether the
        // opt-in button is shown as well as on the flag.
        tab->ShowOptInStatus(QStringLiteral("F"));
        QCOMPARE(tab->StatusLabel->text(), member_sms_messages::SCannotReceive);

        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // Not opted in: the refusal and no dialog.
        prompts.expectMessage(mrOk, QStringLiteral("not currently opted-in"));
        // Calls the handler directly, so the refusal comes from its own check and not from a
        // disabled button.
        tab->SendSmsBtnClick();
        QCOMPARE(asked, 0);
        // An opt-in answered No changes nothing.
        prompts.expectMessage(mrNo, member_sms_messages::SConfirmOptIn);
        tab->OptInBtnClick();
        QCOMPARE(count(*m_db, QStringLiteral("select count(*) from COMMUNICATION_LOG")), 0);
        prompts.expectMessage(mrYes, member_sms_messages::SConfirmOptIn);
        tab->OptInBtnClick();
        QCOMPARE(tab->OptInFlag(), QStringLiteral("T"));
        QCOMPARE(tab->StatusLabel->text(), member_sms_messages::SCanReceive);
        // An opt-in is logged too, with the clerk's name and the relay's answer. The earlier No
        // left no row, so this is the only one.
        QCOMPARE(
            smsRows(*m_db, QStringLiteral("select STATUS, STATUS_MESSAGE from COMMUNICATION_LOG")),
            QList<QStringList>({{"STATUS", "OPT-IN BY CLERK | RESPONSE: accepted"}}));

        prompts.expectMessage(mrOk, member_sms_messages::SMessageSent);
        tab->SendSmsBtnClick();
        QCOMPARE(asked, 1);
        QCOMPARE(prompts.unexpectedCount(), 0);
        // The batch row says SMS where the log row says DIRECT SMS. The join also proves that the
        // log row points at a batch that exists.
        QCOMPARE(smsRows(*m_db, QStringLiteral("select l.MESSAGE_BODY, l.MESSAGE_SUBJECT, "
                                            "l.COMMUNICATION_SOURCE, b.COMMUNICATION_SOURCE, "
                                            "b.USER_CODE from COMMUNICATION_LOG l join "
                                            "COMMUNICATION_BATCH b on b.COMMUNICATION_BATCH_ID = "
                                            "l.COMMUNICATION_BATCH_ID where l.STATUS = 'SENT'")),
                 QList<QStringList>({{typed, "DIRECT SMS", "DIRECT SMS", "SMS", "CLERK"}}));
        // The opt-in and the sent text: the grid is up to date after the send without another
        // refresh by the caller.
        QCOMPARE(tab->LogGrid->rowCount(), 2);

        // A failure at the log insert leaves no batch row either.
        const int batches =
            count(*m_db, QStringLiteral("select count(*) from COMMUNICATION_BATCH"));
        // Makes each insert into the log fail from here on, which brings about a failure in the
        // second half of writing a batch and its log row.
        exec(QStringLiteral("create exception NO_LOG 'refused'"));
        exec(QStringLiteral("create trigger NO_LOG for COMMUNICATION_LOG before insert as begin "
                            "exception NO_LOG; end"));
        // The trigger uses the exception, so it has to be dropped first. The guard does this also
        // when a check fails, since the database is shared with the tests that follow.
        auto drop = qScopeGuard([this] {
            exec(QStringLiteral("drop trigger NO_LOG"));
            exec(QStringLiteral("drop exception NO_LOG"));
        });
        member_sms::TDirectSmsLog entry;
        entry.MemberTableId = 7;
        entry.Status = QStringLiteral("SENT");
        entry.StatusMessage = QString(5000, QLatin1Char('s'));
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 member_sms::LogToCommunicationLogTable(entry, SmsDatabase));
        // An unchanged count shows that batch and log row stand or fall together: the batch insert
        // is undone when the log insert raises.
        QCOMPARE(count(*m_db, QStringLiteral("select count(*) from COMMUNICATION_BATCH")), batches);
    }

    // Separates sending from recording: when the log insert fails after the relay has accepted the
    // text, the user must not be led to send it again.
    void directTextSentButNotLogged()
    {
        addSmsChannel();
        addMember(8, QStringLiteral("(555) 123-4588"));
        std::unique_ptr<TCustMemberSmsTabForm> tab(TForm::Create<TCustMemberSmsTabForm>());
        tab->CurrentUser = [] { return QStringLiteral("CLERK"); };
        tab->AskMessage = [](QString &text) {
            text = QStringLiteral("Ballots are in the mail.");
            return true;
        };
        tab->RefreshNotifications(8, SmsDatabase);
        // Sets the flag on the tab directly, so the send is allowed whatever the refresh found.
        tab->ShowOptInStatus(QStringLiteral("T"));
        exec(QStringLiteral("create exception NO_LOG 'refused'"));
        exec(QStringLiteral("create trigger NO_LOG for COMMUNICATION_LOG before insert as begin "
                            "exception NO_LOG; end"));
        auto drop = qScopeGuard([this] {
            exec(QStringLiteral("drop trigger NO_LOG"));
            exec(QStringLiteral("drop exception NO_LOG"));
        });
        // Taken before the click, to show later that the failing log did not cause a second send.
        const int sends = relayRequests("/Bandwidth/SendSms");
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // The text went out: the user hears that, and that only its record is missing.
        prompts.expectMessage(
            mrOk, member_sms_messages::SSentNotLogged.section(QStringLiteral("%1"), 0, 0));
        tab->SendSmsBtnClick();
        QCOMPARE(prompts.unexpectedCount(), 0);
        QCOMPARE(prompts.messageTexts().size(), 1);
        // The part of the message behind the fixed text carries the database error, in which the
        // name of the raised exception appears.
        QVERIFY(prompts.messageTexts().first().contains(QStringLiteral("NO_LOG")));
        QCOMPARE(relayRequests("/Bandwidth/SendSms"), sends + 1);
        QCOMPARE(count(*m_db, QStringLiteral("select count(*) from COMMUNICATION_LOG where "
                                             "STATUS = 'SENT'")),
                 0);
    }

    // ------------------------------------------------------------ inbound texts

    void inboundMatching()
    {
        addSmsChannel();
        // Stored with country code and punctuation, yet it must match the relay's +15551234567, so
        // the two are compared in a normalised form.
        addMember(1, QStringLiteral("+1 (555) 123-4567"), QStringLiteral("Alder"));
        // The extension makes twelve digits, which is no formattable number, so a text from
        // +15551234568 must not be matched to this member.
        addMember(2, QStringLiteral("(555) 123-4568 x12"), QStringLiteral("Birch"));
        // This member and the next hold the same number in two spellings, so a text from it cannot
        // be assigned to either.
        addMember(3, QStringLiteral("555-000-1111"), QStringLiteral("Cedar"));
        addMember(4, QStringLiteral("5550001111"), QStringLiteral("Dogwood"));
        TCustMemberSmsInboundForm::DatabaseName = SmsDatabase;
        std::unique_ptr<TCustMemberSmsInboundForm> form(TForm::Create<TCustMemberSmsInboundForm>());
        TSnsMessage out;
        out.id = QStringLiteral("5");
        out.phoneNumberFrom = QStringLiteral("+15551234567");
        out.direction = QStringLiteral("out");
        auto in = [](const char *id, const char *from) {
            TSnsMessage m;
            m.id = QString::fromLatin1(id);
            m.phoneNumberFrom = QString::fromLatin1(from);
            // Blanks and capitals around the direction are deliberate: the message must still
            // count as inbound.
            m.direction = QStringLiteral(" IN ");
            m.snsMessageText = QStringLiteral("text ") + m.id;
            return m;
        };
        form->FillInboundSmsDataSet(
            {in("1", "+15551234567"), out, in("2", "+15551234568"), in("3", "+15550001111")});
        const auto &r = form->Rows();
        // Four messages go in and three rows come out, since the outbound one is left out. The
        // others keep their order, so the row indexes below follow the input.
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].MemberTableId, 1);
        QCOMPARE(r[0].MemberNames, QStringLiteral("Alder Pat"));
        QCOMPARE(r[0].CardNumber, QStringLiteral("C1"));
        // Id 0 stands for "no member", used both for an unknown sender and for a number shared by
        // several. The Info text tells the two apart.
        QCOMPARE(r[1].MemberTableId, 0);
        QCOMPARE(r[1].Info, member_sms_messages::SMemberNotFound.arg("+15551234568"));
        QCOMPARE(r[2].MemberTableId, 0);
        QCOMPARE(r[2].MemberNames, QString());
        QCOMPARE(r[2].Info, member_sms_messages::SMultipleMembers.arg("+15550001111"));

        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrOk, member_sms_messages::SNoMemberToChat.arg("+15550001111"));
        // Row 2 is the ambiguous number, so the button explains that there is no member to chat
        // with instead of starting a chat.
        form->ChatBtnEditButtonClick(2);
        QCOMPARE(prompts.unexpectedCount(), 0);
        QCOMPARE(prompts.pendingCount(), 0);
    }

    // Closes the window while its fetch is held, then checks that the answer reaches nobody; after
    // that, the normal case of a window that stays open.
    void closedInboundWindowGetsNothing()
    {
        addSmsChannel();
        TCustMemberSmsInboundForm::DatabaseName = SmsDatabase;
        m_relay.inboundAnswer = inbound({{"1", "+15551234567", "hi", "in"}});
        m_relay.holdInbound = true;
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        const int before = relayRequests("/MessageHistory/RecentInboundMessages");
        auto *form = TForm::Create<TCustMemberSmsInboundForm>();
        form->show();
        QTRY_VERIFY(form->InboundLoading());
        // Loading alone is not enough: the request must have reached the relay before the form is
        // deleted, or the fetch might not have started yet.
        QTRY_VERIFY(relayRequests("/MessageHistory/RecentInboundMessages") > before);
        // Deleted before the gate opens, so the answer arrives when its receiver is already gone.
        delete form;
        m_relay.gate.release();
        // The polling thread ends by itself after the window has gone. Waiting for a live count of
        // 0 also keeps it from running into the next part.
        QTRY_COMPARE(TRecentInboundMessagesThread::LiveCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(prompts.unexpectedCount(), 0);

        // Open: one fetch, shown; showing again fetches nothing more.
        m_relay.holdInbound = false;
        std::unique_ptr<TCustMemberSmsInboundForm> open(TForm::Create<TCustMemberSmsInboundForm>());
        open->show();
        QTRY_COMPARE(open->Rows().size(), 1);
        QVERIFY(!open->InboundLoading());
        // Counted after the first load, so that hiding and showing the same window can be shown to
        // add no request.
        const int fetches = relayRequests("/MessageHistory/RecentInboundMessages");
        open->hide();
        open->show();
        QCoreApplication::processEvents();
        QCOMPARE(relayRequests("/MessageHistory/RecentInboundMessages"), fetches);
        QCOMPARE(open->RecentLabel->text(), QStringLiteral("Recent Messages"));
    }

    // An office without a text-message channel (or with one that holds no account) opens the
    // window on an empty list that says so: no error box, no thread, no request to the relay.
    void inboundWindowWithoutChannelSaysSo_data()
    {
        QTest::addColumn<bool>("blankChannel");
        QTest::newRow("no channel") << false;
        QTest::newRow("channel without account") << true;
    }

    // Runs the same expectations for both rows: having no channel row and having one without
    // account data must look alike to the user.
    void inboundWindowWithoutChannelSaysSo()
    {
        QFETCH(bool, blankChannel);
        if (blankChannel) {
            fb::Attachment a = m_db->attach();
            fb::Transaction t(a);
            a.execute(
                t, QStringLiteral("insert into COMMUNICATION_CHANNEL values ('TEXTS', 'SMS', ?)"),
                {TZbvSmsChannelSettings{"", "", ""}.ToXML()});
            t.commit();
        }
        TCustMemberSmsInboundForm::DatabaseName = SmsDatabase;
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // Counts requests of any path, so even a login attempt would be noticed.
        const int before = int(m_server->requests().size());
        std::unique_ptr<TCustMemberSmsInboundForm> form(TForm::Create<TCustMemberSmsInboundForm>());
        form->show();
        QTRY_COMPARE(form->RecentLabel->text(), member_sms_inbound_messages::SNoChannel);
        QCoreApplication::processEvents();
        QVERIFY(!form->InboundLoading());
        QCOMPARE(TRecentInboundMessagesThread::LiveCount(), 0);
        QCOMPARE(form->InboundGrid->rowCount(), 0);
        QCOMPARE(int(m_server->requests().size()), before);
        QCOMPARE(prompts.unexpectedCount(), 0);
        // Prints the texts of the boxes that were shown, so a failure tells at once what the
        // window complained about.
        QVERIFY2(prompts.messageTexts().isEmpty(), qPrintable(prompts.messageTexts().join('\n')));
    }

    // Saves pictures of the tab and the inbound window to the paths given in two environment
    // variables, and is skipped when neither is set. With one set, both windows are still built
    // and checked, but only that picture is written.
    void screenshots()
    {
        const QString tabPng = qEnvironmentVariable("TH_SMS_TAB_PNG");
        const QString inboundPng = qEnvironmentVariable("TH_SMS_INBOUND_PNG");
        if (tabPng.isEmpty() && inboundPng.isEmpty())
            QSKIP("no pictures asked for");
        addSmsChannel();
        addMember(7, QStringLiteral("(555) 123-4567"), QStringLiteral("Young"));
        addMember(8, QStringLiteral("555-201-3344"), QStringLiteral("Martin"));
        member_sms::SetMemberOptIn(7, QStringLiteral("T"), SmsDatabase);
        // The entry is filled by position, so the values have to follow the field order of
        // TDirectSmsLog.
        member_sms::LogToCommunicationLogTable(
            {7, "SENT", "SENT BY CLERK | RESPONSE: {\"message\":\"queued\"}", "DIRECT SMS",
             "Your dues reminder: the quarter ends on the 31st.", "(555) 123-4567", "CLERK"},
            SmsDatabase);
        QWidget host;
        host.setWindowTitle(QStringLiteral("Member - Comms"));
        auto *layout = new QVBoxLayout(&host);
        auto *tab = TForm::Create<TCustMemberSmsTabForm>(&host);
        // Turns the form from a window of its own into an ordinary child widget, so that it sits
        // in the host's layout and is part of the host's picture.
        tab->setWindowFlags(Qt::Widget);
        layout->addWidget(tab);
        host.resize(900, 560);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        tab->RefreshNotifications(7, SmsDatabase);
        if (!tabPng.isEmpty())
            QVERIFY(host.grab().save(tabPng));

        TCustMemberSmsInboundForm::DatabaseName = SmsDatabase;
        m_relay.inboundAnswer =
            inbound({{"12", "+15551234567", "Thanks, I will be at the meeting.", "in"},
                     {"11", "+15559990000", "Who is this?", "in"},
                     {"10", "+15552013344", "Can I pay my dues online?", "in"}});
        std::unique_ptr<TCustMemberSmsInboundForm> form(TForm::Create<TCustMemberSmsInboundForm>());
        form->show();
        QTRY_COMPARE(form->Rows().size(), 3);
        if (!inboundPng.isEmpty())
            QVERIFY(form->grab().save(inboundPng));
    }
};

// Supplies main() with the application object that the widgets need. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CommsSmsTest)
#include "tst_comms_sms.moc"
