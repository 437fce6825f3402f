// The communications service on a fresh database with a fake gateway: a send through the
// channel assigned to its source writes one COMMUNICATION_BATCH row and one communication_log
// row per recipient with the gateway's result; failures, empty sends, the log's rules for keys,
// long texts and odd characters, the adapters' address look-up, the service the main window
// starts as the member query's texts reach it, and an older batch table. Sends that fail
// part-way run the real gateways against a local HTTP server and the local SMTP server.

#include "comms/CommunicationsInstall.h"
#include "comms/SMTPGateway.h"
#include "comms/SmtpSubmission.h"
#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/CustSMSCommunicationsAdapter.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "comms/core/PlivoGateway.h"
#include "comms/tests/FakeGateway.h"
#include "comms/tests/SmtpTestServer.h"
#include "comms/zbvSendMail.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "members/query/core/MemberQueryServices.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Statement.h"
#include "shell/CustMAIN.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

namespace tst_comms_service {

// The test database is connected under this name, and the service, its logger and the adapters are
// given the same one, so what they write lands where the checks read.
const QString DatabaseName = QStringLiteral("Tallyhall32Q");
// Stands for SQL null in the rows read back. Without it a null employer code and an empty status
// message would look alike, and the checks below expect the one in some columns and the other in
// others.
const QString Null = QStringLiteral("<null>");

QList<QStringList> serviceRows(const testsupport::TestDatabase &db, const QString &sql)
{
    return db.queryRows(sql, Null);
}

// The tests pick columns by position: 0 to 2 are member key, employer code and batch, 5 the
// provider key, 6 and 7 the status and its message, 8 the address, 9 the subject and 10 the body.
// A column added in the middle shifts those indices. Ordering by the log's own key gives the rows
// in the order of the recipients.
const QString SLogRows = QStringLiteral(
    "select member_table_id, employer_code, communication_batch_id, communication_source, "
    "communication_channel, provider_key, status, status_message, communication_address, "
    "message_subject, message_body from communication_log order by communication_log_id");

/// Members (key and mobile number) as a dataset of the member query.
std::unique_ptr<TClientDataSet> memberRows(const QList<QPair<int, QString>> &members,
                                           bool withPhone = true)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger);
    // Without this column the adapter finds no number in the dataset and has to look it up by
    // member key, which addressesLookedUpByKey relies on.
    if (withPhone)
        ds->FieldDefs().Add(QStringLiteral("HOME_MOBILE_PHONE"), ftString, 20);
    ds->CreateDataSet();
    for (const auto &[id, phone] : members)
        ds->AppendRecord(withPhone ? TVariantArray{Variant(id), Variant(phone)}
                                   : TVariantArray{Variant(id)});
    return ds;
}

// A recipient that already has the status Queued, so that tests which hand a message straight to
// the logger, with no gateway in between, have a status to store. Ownership passes to the caller
// and from there to the message.
std::unique_ptr<TCommunicationsRecipient> recipient(const QString &key, TRecipientType type,
                                                    const QString &phone = {})
{
    auto r = TCommunicationsRecipient::createWithPhoneNumber(key, phone, type);
    r->SetStatus(QStringLiteral("Queued"));
    return r;
}

/// The first `shown` of the addresses made by `address` from `first` on, as the service names
/// them, and how many of `total` are left over.
QString named(const std::function<QString(int)> &address, int first, int total)
{
    QStringList list;
    // Stops at 20 names or at the end of the group, whichever comes first. With first 100 and
    // total 150 it lists 100 to 119 and the line after the loop reports 130 more; with a total of
    // 20 or less nothing is added.
    for (int i = first; i < first + 20 && i < first + total; ++i)
        list << address(i);
    if (total > 20)
        list << comms_service_messages::SMoreRecipients.arg(total - 20);
    return list.join(QStringLiteral(", "));
}

// Ten digits of fixed width, so phone(100) is 5552000100. The padding makes text order equal
// number order, which the queries sorted by address need, and gives each number the same length
// when it is cut out of a request.
QString phone(int i)
{
    return QStringLiteral("555200%1").arg(i, 4, 10, QLatin1Char('0'));
}

/// A provider that queues the first range, fails the second as `failure` says (an error status,
/// 0 for a dropped connection, 202 for an answer that is no JSON) and queues any other.
TestHandler plivoFailingRangeTwo(int failure)
{
    // Keeps no count of requests: the range is recognised by its first number alone, so a repeated
    // request for the same range would fail the same way and show up in the server's request list.
    return [failure](const TestRequest &request) {
        TestResponse response;
        const QString dst =
            QJsonDocument::fromJson(request.body).object().value(QLatin1String("dst")).toString();
        // Ranges hold 100 recipients, so the second one begins with phone(100), sent as
        // +15552000100.
        if (dst.startsWith(QLatin1String("+1") + phone(100))) {
            if (failure == 0) {
                // The connection goes without an answer, so the sender cannot tell whether the
                // texts were taken.
                response.mode = TestResponse::Reset;
            } else if (failure == 202) {
                response.status = 202;
                response.reason = "Accepted";
                response.body = "<html>queued</html>";
            } else {
                response.status = failure;
                response.reason = "Internal Server Error";
                // Has a message but no "error" member, so only the HTTP status tells the sender
                // that the range failed.
                response.body = R"({"api_id":"a2","message":"try later"})";
            }
            return response;
        }
        // One key for each number, in the order asked for. The first two characters, +1, are
        // dropped, so phone(99) gets the key k5552000099, which the test later looks for in that
        // recipient's log row.
        QJsonArray keys;
        for (const QString &number : dst.split(u'<'))
            keys.append(QStringLiteral("k") + number.mid(2));
        response.status = 202;
        response.reason = "Accepted";
        response.body =
            QJsonDocument(QJsonObject{{"message", "message(s) queued"}, {"message_uuid", keys}})
                .toJson(QJsonDocument::Compact);
        return response;
    };
}

} // namespace tst_comms_service

using namespace tst_comms_service;

// The tests share one database and one service and run in the order they are declared. Only the
// log, the batch table and the fake gateway's settings are reset between them; the channel, the
// members and employers added on the way, and any change to a table, stay for the tests that
// follow.
class CommsServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    std::unique_ptr<TCommunicationsService> m_service;

    void exec(const QString &sql) { facadetest::run(*m_db, sql); }
    // The argument is pasted in after "from", so it may carry a where clause as well as a table
    // name; employerAddressesFromTheMainOffice uses that to count a single employer.
    int count(const QString &table)
    {
        return serviceRows(*m_db, QStringLiteral("select count(*) from ") + table).first().first().toInt();
    }

private slots:
    // Gateway class, source and channel rows are in place before the service is made at the end.
    // The first test then expects exactly one channel mapping, so a second channel added here
    // would break it.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, DatabaseName);
        RegisterGateway<TFakeSmsGateway>();
        // Registering a source a second time raises an exception, as sourceErrors shows, so this
        // asks first in case it is already there.
        if (!IsCommunicationSourceRegistered(comms_sources::SBulkText))
            RegisterCommunicationSource(comms_sources::SBulkText, {cctSMS});
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // The configuration goes in as a parameter, so whatever characters it holds need no
        // quoting in the statement.
        a.execute(t,
                  QStringLiteral("insert into COMMUNICATION_CHANNEL (COMMUNICATION_CHANNEL_CODE, "
                                 "COMMUNICATION_CHANNEL_TYPE, COMMUNICATION_CHANNEL_CONFIG) "
                                 "values ('TEXTS', 'SMS', ?)"),
                  {fakegateway::Configuration()});
        // Assigned under another spelling: sources match ignoring case.
        a.executeImmediate(t, QStringLiteral("insert into COMMUNICATION_SOURCE_CHANNEL "
                                             "values ('TEXTS', 'BULK TEXT')"));
        // Until the commit the two rows are visible to this transaction only; the service, which
        // reads through another one, would find no channel for its source.
        t.commit();
        m_service = std::make_unique<TCommunicationsService>(
            std::make_unique<TzbvDBLogger>(DatabaseName), DatabaseName);
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of their making: the service works through the
        // connection, and the connection refers to the test database.
        m_service.reset();
        m_c.reset();
        m_db.reset();
    }

    void init()
    {
        // Log rows carry the number of their batch, so they go first and no row is left pointing
        // at a batch that has gone.
        exec(QStringLiteral("delete from communication_log"));
        exec(QStringLiteral("delete from COMMUNICATION_BATCH"));
        // The fake gateway's outcome and counter are static and outlive a test. Without this
        // reset, a test that asks for an error would make the next one fail too, and the send
        // counts would add up across tests.
        TFakeSmsGateway::NextOutcome = TFakeSmsGateway::Outcome::Queued;
        TFakeSmsGateway::SendCount = 0;
    }

    void bulkTextEndToEnd()
    {
        QCOMPARE(m_service->CurrentDatabaseName(), DatabaseName);
        QCOMPARE(m_service->ChannelMappings().size(), 1);
        const auto members =
            memberRows({{101, "(555) 201-0001"}, {102, "555.201.0002"}, {103, "555 201 0003"}});
        // The text holds an apostrophe on purpose: it has to reach the batch row and the log
        // unchanged, whatever way the statements are put together.
        auto adapter = TCustSMSCommunicationsAdapter::CreateWithDataset(
            members.get(), QStringLiteral("Meeting moved to Hall B, O'Brien presiding"),
            QStringLiteral("CLERK"), DatabaseName);
        m_service->Notify(*adapter);

        QCOMPARE(TFakeSmsGateway::LastSource, QStringLiteral("Bulk Text"));
        const auto batches = serviceRows(
            *m_db,
            QStringLiteral(
                "select COMMUNICATION_BATCH_ID, COMMUNICATION_SOURCE, MESSAGE_SUBJECT, USER_CODE, "
                "TEMPLATE_NAME, BATCH_DATE from COMMUNICATION_BATCH"));
        QCOMPARE(batches.size(), 1);
        const QString batch = batches[0][0];
        // Source, subject, user and template. The template is expected as an empty text and not as
        // null.
        QCOMPARE(
            batches[0].mid(1, 4),
            (QStringList{"Bulk Text", "Meeting moved to Hall B, O'Brien presiding", "CLERK", ""}));
        // The date differs from run to run, so the check is only that one was stored.
        QVERIFY(batches[0][5] != Null);

        // A text message has no subject of its own: the same words are expected in the log's
        // subject and body columns.
        const QString text = QStringLiteral("Meeting moved to Hall B, O'Brien presiding");
        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 3);
        // The number is logged as bare digits: (555) 201-0001 becomes 5552010001. The employer
        // code is null because the recipient is a member.
        QCOMPARE(log[0], (QStringList{"101", Null, batch, "Bulk Text", "SMS", "KEY-1", "Queued", "",
                                      "5552010001", text, text}));
        // The dotted form 555.201.0002 is expected to give an empty address, yet the member still
        // gets a provider key and a log row, so three members make three rows.
        QCOMPARE(log[1].mid(0, 9),
                 (QStringList{"102", Null, batch, "Bulk Text", "SMS", "KEY-2", "Queued", "", ""}));
        QCOMPARE(log[2][0], QStringLiteral("103"));
        QCOMPARE(log[2][8], QStringLiteral("5552010003"));
    }

    // Here the gateway returns normally and marks the recipients instead of raising. Notify
    // therefore throws nothing, the batch row stays, and each log row carries the error text and
    // an empty provider key.
    void gatewayErrorsAreLoggedPerRecipient()
    {
        TFakeSmsGateway::NextOutcome = TFakeSmsGateway::Outcome::ErrorPerRecipient;
        const auto members = memberRows({{201, "5550000201"}, {202, "5550000202"}});
        auto adapter = TCustSMSCommunicationsAdapter::CreateWithDataset(
            members.get(), QStringLiteral("Dues reminder"), QString(), DatabaseName);
        m_service->Notify(*adapter);
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 1);
        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 2);
        for (const QStringList &row : log) {
            QCOMPARE(row[6], QStringLiteral("Error"));
            QCOMPARE(row[7], fakegateway::SProviderDown);
            QCOMPARE(row[5], QString());
        }
    }

    // This outcome raises for the send as a whole. Notify has to let the exception through and
    // leave no trace: no batch row, no log row, and a batch number of 0 in the message, which is
    // how a message without a batch looks.
    void failedSendWritesNothing()
    {
        TFakeSmsGateway::NextOutcome = TFakeSmsGateway::Outcome::Raise;
        TSMSCommunicationsMessage message;
        message.AddRecipient(recipient(QStringLiteral("1"), rtMember, "5550000001"));
        QVERIFY_THROWS_EXCEPTION(ESMSCommunicationsException,
                                 m_service->Notify(message, comms_sources::SBulkText));
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 0);
        QCOMPARE(count(QStringLiteral("communication_log")), 0);
        QCOMPARE(message.Batch(), 0);
    }

    // A dataset without rows gives a message without recipients. Notify still calls the gateway
    // once, but a query that matches nobody adds nothing to the batch table or the log.
    void emptySendReachesGatewayOnly()
    {
        const auto members = memberRows({});
        auto adapter = TCustSMSCommunicationsAdapter::CreateWithDataset(
            members.get(), QStringLiteral("Nobody"), QString(), DatabaseName);
        m_service->Notify(*adapter);
        QCOMPARE(TFakeSmsGateway::SendCount, 1);
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 0);
        QCOMPARE(count(QStringLiteral("communication_log")), 0);
    }

    void sourceErrors()
    {
        TEmailCommunicationsMessage message;
        try {
            // Only the bulk text source was given a channel in initTestCase, so this one has no
            // gateway to go through.
            m_service->Notify(message, QStringLiteral("Bulk Email"));
            // QFAIL marks the test as failed and returns from the function, so the catch below
            // sees only what Notify throws.
            QFAIL("no error");
        } catch (const ECommunicationsException &e) {
            QCOMPARE(e.Message(), comms_gateway_messages::SNoGatewayConfigured);
        }
        try {
            // The spelling differs from the registered one by case alone and is still refused. The
            // error repeats the name as it was passed in, not as first registered.
            RegisterCommunicationSource(QStringLiteral("bulk text"), {cctSMS});
            QFAIL("no error");
        } catch (const ECommunicationsException &e) {
            QCOMPARE(e.Message(), QStringLiteral("bulk text has already been registered."));
        }
        QStringList texts;
        // The list is filtered by channel type: a source registered for texts only has to appear
        // here and be absent from the e-mail list below.
        m_service->LoadRegisteredSources(texts, {cctSMS});
        QVERIFY(texts.contains(comms_sources::SBulkText));
        QStringList mails;
        m_service->LoadRegisteredSources(mails, {cctEmail});
        QVERIFY(!mails.contains(comms_sources::SBulkText));
    }

    void logKeysAndBatch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("batch");
        QTest::addColumn<QStringList>("expected");
        // The expected values are the first three columns of SLogRows: member key, employer code
        // and batch. The recipient's type decides which of the two key columns is filled; the
        // other stays null.
        QTest::newRow("member") << int(rtMember) << "42" << 7 << QStringList{"42", Null, "7"};
        // The quote in the code must be stored as part of the value and not end a text in the
        // statement.
        QTest::newRow("employer with a quote")
            << int(rtEmployer) << "O'NEIL CO" << 7 << QStringList{Null, "O'NEIL CO", "7"};
        // A recipient of no particular kind fills neither key column, and batch 0 is written as
        // null instead of as a number.
        QTest::newRow("test recipient, no batch")
            << int(rtUnspecified) << "" << 0 << QStringList{Null, Null, Null};
        // The member column takes numbers only. A key that is not one is stored as null, and the
        // row is still written, so the message stays on record.
        QTest::newRow("member key that is no number")
            << int(rtMember) << "1 or 1=1" << 7 << QStringList{Null, Null, "7"};
    }
    void logKeysAndBatch()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QFETCH(int, batch);
        QFETCH(QStringList, expected);
        TSMSCommunicationsMessage message;
        message.SetBatch(batch);
        message.SetMessageSubject(QStringLiteral("Hi"));
        message.AddRecipient(recipient(key, TRecipientType(type), "5550001111"));
        // Calls the logger without the service, so no batch row is made and the number set above
        // is the one that must be logged.
        TzbvDBLogger(DatabaseName).LogMessage(message);
        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].mid(0, 3), expected);
    }

    void longTextMessage()
    {
        // The 2048th character is a blank, so the logged body is one shorter after trimming.
        const QString text =
            QString(2047, QLatin1Char('a')) + QLatin1Char(' ') + QString(952, QLatin1Char('b'));
        // The text is 2047 + 1 + 952 = 3000 characters long. The body is cut to 2048, and trimming
        // then takes the blank at the end, which leaves 2047.
        TSMSCommunicationsMessage message;
        message.SetMessageSubject(text);
        for (const char *id : {"1", "2", "3"})
            message.AddRecipient(recipient(QString::fromLatin1(id), rtMember, "5550001111"));
        message.GetRecipient(1)->SetStatusMessage(QString(3000, QLatin1Char('x')));
        TzbvDBLogger(DatabaseName).LogMessage(message);
        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 3);
        // Checked for three recipients because the message's own subject ends up shortened to 255.
        // A body taken again from that subject for a later recipient would show in the second or
        // third row.
        for (const QStringList &row : log) {
            QCOMPARE(row[10], QString(2047, QLatin1Char('a')));
            QCOMPARE(row[9], QString(255, QLatin1Char('a')));
        }
        // A status message of 3000 characters is cut to 1024 instead of making the insert fail.
        QCOMPARE(log[1][7].size(), 1024);
        QCOMPARE(message.MessageSubject().size(), 255);
    }

    void loggedTextRules()
    {
        TEmailCommunicationsMessage email;
        email.SetCommunicationSource(QStringLiteral("Bulk Email"));
        email.SetMessageSubject(QStringLiteral("The \"big\" meeting"));
        email.SetMessageBody(QStringLiteral("Line one\r\nLine 'two'"));
        email.AddRecipient(TCommunicationsRecipient::createWithEmail("9", "m@x.org", rtMember));
        TzbvDBLogger(DatabaseName).LogMessage(email);
        TPushCommunicationsMessage push;
        push.SetMessageSubject(QStringLiteral("Push"));
        push.AddRecipient(TCommunicationsRecipient::createWithEntityId("9", "ent-9", rtMember));
        TzbvDBLogger(DatabaseName).LogMessage(push);
        // No recipients, so the logger must write no row: three messages are logged in this test
        // and two rows are expected.
        TSMSCommunicationsMessage none;
        TzbvDBLogger(DatabaseName).LogMessage(none);

        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0][4], QStringLiteral("Email"));
        QCOMPARE(log[0][8], QStringLiteral("m@x.org"));
        // Double quotes are dropped from the subject, while the single quotes in the body below
        // are kept.
        QCOMPARE(log[0][9], QStringLiteral("The big meeting"));
        // The line break is stored as two visible characters, a backslash and an n, so the body
        // stays on one line in the log.
        QCOMPARE(log[0][10], QStringLiteral("Line one\\nLine 'two'"));
        QCOMPARE(log[1][4], QStringLiteral("PUSH"));
        // A push recipient has an entity id and neither phone number nor e-mail address; the id is
        // not put in the address column.
        QCOMPARE(log[1][8], QString());
    }

    void baseLoggerRefuses()
    {
        // With no logger passed in, the service falls back on one that raises as soon as it is
        // asked to log. The send itself still goes through the fake gateway.
        TCommunicationsService bare(nullptr, DatabaseName);
        TSMSCommunicationsMessage message;
        message.AddRecipient(recipient(QStringLiteral("1"), rtMember, "5550001111"));
        try {
            bare.Notify(message, comms_sources::SBulkText);
            QFAIL("no error");
        } catch (const Exception &e) {
            // The logger's refusal is reported with what went out, and the batch row goes
            // with the log rows that could not be written.
            QVERIFY(e.Message().startsWith(
                comms_service_messages::SSentNotRecorded.arg(1).section(u':', 0, 0)));
            QVERIFY(e.Message().contains(QStringLiteral(
                "No Logging Mechinism Defined: Attempted to log the following message:\n\r")));
            QVERIFY(e.Message().contains(QStringLiteral(" SMS message sent to: 5550001111")));
            // The closing lines name each recipient with its status, so the user can still see who
            // was reached although nothing was recorded.
            QVERIFY(e.Message().endsWith(QStringLiteral("Sent to:\r\n5550001111 (Queued)")));
        }
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 0);
    }

    void batchSubjectIsStoredAsTyped()
    {
        TSMSCommunicationsMessage message;
        message.SetMessageSubject(QStringLiteral("O'Brien ") + QString(300, QLatin1Char('s')));
        message.AddRecipient(recipient(QStringLiteral("1"), rtMember, "5550001111"));
        m_service->Notify(message, comms_sources::SBulkText);
        const auto batch = serviceRows(
            *m_db, QStringLiteral(
                       "select COMMUNICATION_BATCH_ID, MESSAGE_SUBJECT from COMMUNICATION_BATCH"));
        // The subject is 8 + 300 = 308 characters and the column keeps 255: the name with its
        // apostrophe and blank, then 247 letters.
        QCOMPARE(batch[0][1],
                 (QStringLiteral("O'Brien ") + QString(300, QLatin1Char('s'))).left(255));
        // After a send the message carries the number of its batch row; other tests use it to find
        // the rows that belong to their send.
        QCOMPARE(QString::number(message.Batch()), batch[0][0]);
    }

    void addressesLookedUpByKey()
    {
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                            "HOME_MOBILE_PHONE) values (301, 'A', '555-030-0001')"));
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                            "HOME_MOBILE_PHONE) values (302, 'A', '555-030-0002')"));
        // The dataset has keys and no phone column, so the numbers come from the MEMBER table. Key
        // 399 has no row there and drops out, which leaves two recipients out of three.
        const auto members = memberRows({{301, {}}, {302, {}}, {399, {}}}, false);
        TCustSMSCommunicationsAdapter adapter(members.get(), QStringLiteral("Hello"), QString(),
                                              DatabaseName);
        const auto message = adapter.GetMessage();
        QCOMPARE(message->GetKeyFieldCommaText(), QStringLiteral("301,302"));
        // The dashes are gone: 555-030-0001 is turned into 5550300001.
        QCOMPARE(message->GetCommaText(), QStringLiteral("5550300001,5550300002"));
        QVERIFY(
            message->QuerySQL().contains(QStringLiteral("from member where member_table_id in")));
    }

    void mainWindowServiceSendsMemberQueryTexts()
    {
        InstallCommunicationsServices();
        // The service made in initTestCase does not count as running; only one created through the
        // main window's services does.
        QVERIFY(!members::GetMemberQueryServices().CommunicationsServiceRunning());
        auto owner = std::make_unique<QObject>();
        QObject *made =
            MainWindowServices()->CreateCommunicationsService(DatabaseName, owner.get());
        QVERIFY(qobject_cast<TCommunicationsService *>(made));
        QCOMPARE(RunningCommunicationsService(), made);
        const members::MemberQueryServices services = members::GetMemberQueryServices();
        QVERIFY(services.CommunicationsServiceRunning());

        members::TBulkTextRequest request;
        // Phones and member keys are paired by position: 901 belongs to the first number and 902
        // to the second, as the log check below confirms.
        request.Phones = QStringList{"555-000-9001", "5550009002"};
        request.MemberTableIds = {901, 902};
        request.Text = QStringLiteral("Strike vote Thursday");
        request.UserName = QStringLiteral("CLERK");
        request.DatabaseAlias = DatabaseName;
        request.QuerySql = QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER");
        services.NotifyBulkText(request);
        const auto batch =
            serviceRows(*m_db,
                 QStringLiteral(
                     "select COMMUNICATION_SOURCE, USER_CODE, QUERY_SQL from COMMUNICATION_BATCH"));
        QCOMPARE(batch, (QList<QStringList>{{"Bulk Text", "CLERK", request.QuerySql}}));
        const auto log = serviceRows(*m_db, SLogRows);
        QCOMPARE(log.size(), 2);
        QCOMPARE((QStringList{log[0][0], log[0][8], log[1][0], log[1][8]}),
                 (QStringList{"901", "5550009001", "902", "5550009002"}));

        // The service belongs to the owner and is destroyed with it. The services fetched earlier
        // must notice this at the time of the call: they report that nothing is running, and a
        // further request raises an error instead of reaching a deleted object.
        owner.reset();
        QVERIFY(!services.CommunicationsServiceRunning());
        try {
            services.NotifyBulkText(request);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), comms_service_messages::SServiceMustBeEnabled);
        }
    }

    void sendThatCannotBeRecordedIsReported_data()
    {
        QTest::addColumn<QString>("constraint");
        QTest::addColumn<bool>("sent");
        // The test's message has exactly this subject, so the batch insert fails, and the text
        // must not go out.
        QTest::newRow("batch row refused")
            << "alter table COMMUNICATION_BATCH add constraint CK_TEST_REFUSED check "
               "(MESSAGE_SUBJECT <> 'Refused')"
            << false;
        // The first recipient's row would be accepted and the second one's is not. By then both
        // texts have been sent, so the error has to report them while the database keeps neither
        // row.
        QTest::newRow("second log row refused")
            << "alter table communication_log add constraint CK_TEST_REFUSED check "
               "(communication_address <> '5550002222')"
            << true;
    }

    void sendThatCannotBeRecordedIsReported()
    {
        QFETCH(QString, constraint);
        QFETCH(bool, sent);
        exec(constraint);
        // The third word of the statement: from "alter table COMMUNICATION_BATCH add ..." it takes
        // COMMUNICATION_BATCH, so the guard below drops the constraint from the right table.
        const QString table = constraint.section(QLatin1Char(' '), 2, 2);
        // A failed check returns at once. The guard drops the constraint on that path too;
        // otherwise later tests would write to a table that refuses their rows.
        const auto drop = qScopeGuard([&] {
            exec(QStringLiteral("alter table %1 drop constraint CK_TEST_REFUSED").arg(table));
        });
        TSMSCommunicationsMessage message;
        message.SetMessageSubject(QStringLiteral("Refused"));
        message.AddRecipient(recipient(QStringLiteral("1"), rtMember, "5550001111"));
        message.AddRecipient(recipient(QStringLiteral("2"), rtMember, "5550002222"));
        try {
            m_service->Notify(message, comms_sources::SBulkText);
            QFAIL("an unrecorded send passed silently");
        } catch (const ECommunicationsException &e) {
            // A send that cannot be recorded from the start does not go out; one that went out
            // says who it reached.
            const QString expected = sent ? comms_service_messages::SSentNotRecorded.arg(2)
                                          : comms_service_messages::SBatchNotRecorded;
            // Only the part before the first colon is compared, because the cause from the
            // database comes after it and its wording is not fixed here. The next check looks for
            // the constraint's name in it.
            QVERIFY2(e.Message().startsWith(expected.section(u':', 0, 0)), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("CK_TEST_REFUSED")),
                     qPrintable(e.Message()));
            if (sent)
                QVERIFY(e.Message().endsWith(
                    QStringLiteral("5550001111 (Queued)\r\n5550002222 (Queued)")));
        }
        // The batch row is written before the gateway is called, so when it is refused the send
        // count stays 0. The log rows come afterwards, when the single call has already been made.
        QCOMPARE(TFakeSmsGateway::SendCount, sent ? 1 : 0);
        // Batch row and log rows are one unit: neither is left without the other.
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 0);
        QCOMPARE(count(QStringLiteral("communication_log")), 0);
        QCOMPARE(message.Batch(), 0);
    }

    void textSendStopsAtFailedRange_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("counts");
        using namespace comms_service_messages;
        // Only the first range of 100 counts as sent. In the first case ranges two and three are
        // both known not to have gone out, which makes 150: twenty are named and 130 are given as
        // a number.
        const QString sentOf = SSentOf.arg(100).arg(250);
        // An answer with an error status but no "error" member once passed for queued texts.
        QTest::newRow("500 without error")
            << 500 << "Error"
            << plivo_messages::SHttpFailure.arg(500).arg(QStringLiteral("Internal Server Error"))
            << sentOf + SNotSent.arg(named(phone, 100, 150));
        // The request may have reached the provider: its recipients are neither sent nor unsent.
        const QString notKnown =
            sentOf + SNotSent.arg(named(phone, 200, 50)) + SNotKnown.arg(named(phone, 100, 100));
        // The text before the first parenthesis is enough to recognise the cause; what follows is
        // detail that this test does not fix. Only the third range, 50 recipients, is named as not
        // sent, and the second range's 100 are listed apart as not known.
        QTest::newRow("connection dropped")
            << 0 << "unknown" << plivo_messages::SAnswerLost.section(u'(', 0, 0) << notKnown;
        QTest::newRow("accepted, answer unreadable")
            << 202 << "unknown" << plivo_messages::SAnswerUnreadable.section(u'(', 0, 0)
            << notKnown;
    }

    void textSendStopsAtFailedRange()
    {
        QFETCH(int, failure);
        QFETCH(QString, status);
        QFETCH(QString, cause);
        QFETCH(QString, counts);
        HttpTestServer server(plivoFailingRangeTwo(failure));
        // Stands in for the message boxes, so a prompt raised during the send would be recorded
        // instead of waiting for an answer. The check further down expects none: the failure must
        // arrive as an exception only.
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TPlivoGateway gateway;
        gateway.BaseUrl = server.url(QString());
        gateway.SetAuthorizationId(QStringLiteral("MA1"));
        gateway.SetPlivoPhoneNumber(QStringLiteral("+15550001111"));
        gateway.SetCommunicationSource(comms_sources::SBulkText);
        TSMSCommunicationsMessage message;
        message.SetCommunicationSource(comms_sources::SBulkText);
        message.SetMessageSubject(QStringLiteral("Strike vote Thursday"));
        // 250 recipients make three ranges: 0 to 99, 100 to 199 and 200 to 249.
        for (int i = 0; i < 250; ++i)
            message.AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
                QString::number(1000 + i), phone(i), rtMember));

        try {
            m_service->Notify(message, gateway);
            QFAIL("a failed range passed for sent");
        } catch (const ESMSCommunicationsException &e) {
            QVERIFY2(e.Message().startsWith(comms_service_messages::SSendStopped.arg(cause)),
                     qPrintable(e.Message()));
            // The message counts from 1, so phone(100) to phone(199) are recipients 101 to 200.
            QVERIFY2(e.Message().contains(QStringLiteral(" to recipients 101 to 200.")),
                     qPrintable(e.Message()));
            // The line break in front makes sure the counts stand on a line of their own and
            // nothing comes between it and them.
            QVERIFY2(e.Message().endsWith(u'\n' + counts), qPrintable(e.Message()));
        }
        QVERIFY(prompts.prompts().isEmpty());

        // The first range stays logged under the batch, the failed one with its outcome; the
        // third was never sent.
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 1);
        QVERIFY(message.Batch() != 0);
        QList<QStringList> outcomes{{"Queued", "100"}, {status, "100"}};
        // The query returns its groups by status, and the failed status may come before Queued
        // (Error) or after it (unknown), so the expected rows are put in the same order.
        std::sort(outcomes.begin(), outcomes.end());
        QCOMPARE(serviceRows(*m_db, QStringLiteral("select status, count(*) from communication_log "
                                            "where communication_batch_id = %1 group by status "
                                            "order by 1")
                                 .arg(message.Batch())),
                 outcomes);
        // The two recipients on either side of the boundary: the last of the first range has its
        // provider key, and the first of the failed range has the failure's status and no key.
        QCOMPARE(serviceRows(*m_db, QStringLiteral("select status, provider_key from communication_log "
                                            "where communication_address in ('%1', '%2') order "
                                            "by communication_address")
                                 .arg(phone(99), phone(100))),
                 (QList<QStringList>{{"Queued", "k" + phone(99)}, {status, ""}}));
        // Counts requests by the first 12 characters of the number list, which are +1 and ten
        // digits: the range's first number.
        QMap<QString, int> requests;
        for (const TestRequest &r : server.requests())
            ++requests[QJsonDocument::fromJson(r.body)
                           .object()
                           .value(QLatin1String("dst"))
                           .toString()
                           .left(12)];
        QCOMPARE(requests.value(QLatin1String("+1") + phone(0)), 1);
        // One request per range, whatever became of its answer: nobody gets a text twice.
        QCOMPARE(requests.value(QLatin1String("+1") + phone(100)), 1);
        // The third range must not even be tried once the second has failed.
        QVERIFY(!requests.contains(QLatin1String("+1") + phone(200)));
    }

    void mailSendStopsAtRefusedBatch()
    {
        QString why;
        if (!smtptest::SmtpTestServer::Available(&why))
            QSKIP(qPrintable(why));
        smtptest::SmtpTestServer server;
        QVERIFY(server.Start());
        TExchangeGateway gateway;
        gateway.FHost = QStringLiteral("127.0.0.1");
        gateway.FPort = server.Port();
        gateway.FDefaultFrom = QStringLiteral("office@u.org");
        gateway.FBCCMode = true;
        gateway.SetCommunicationSource(QStringLiteral("Bulk Email"));
        gateway.Deliver = [](TzbvMailMsg &mail) {
            // Replaces the wait between batches with nothing, so the test does not sit through it.
            mail.PauseBetweenBatches = [](int) {};
            mail.MailIt();
        };
        // 120 hidden recipients go in batches of 49 beside the office's own address; the
        // server refuses the second batch's message.
        const auto address = [](int i) {
            return QStringLiteral("%1%2@x.org")
                .arg(i == 60 ? QStringLiteral("spam") : QStringLiteral("m"))
                .arg(i, 3, 10, QLatin1Char('0'));
        };
        TEmailCommunicationsMessage message;
        message.SetCommunicationSource(QStringLiteral("Bulk Email"));
        message.SetMessageSubject(QStringLiteral("Dues notice"));
        message.SetMessageBody(QStringLiteral("Your dues are due."));
        for (int i = 0; i < 120; ++i)
            message.AddRecipient(TCommunicationsRecipient::createWithEmail(
                QString::number(2000 + i), address(i), rtMember));

        try {
            m_service->Notify(message, gateway);
            QFAIL("a refused batch passed for sent");
        } catch (const ECommunicationsException &e) {
            using namespace comms_service_messages;
            // The first batch of 49 was accepted, which leaves 120 - 49 = 71 not sent: the whole
            // refused batch and the third one. Twenty of them are named, from address 49 on, and
            // 51 are counted.
            QCOMPARE(e.Message(), SSendStopped.arg(QString::fromLatin1(SSmtpDataRejected)) +
                                      QStringLiteral("\r\n") + SSentOf.arg(49).arg(120) +
                                      SNotSent.arg(named(address, 49, 71)));
        }
        QCOMPARE(server.Events(QStringLiteral("data")).size(), 1);
        QCOMPARE(server.Events(QStringLiteral("refused")).size(), 1);
        // Two messages were begun, one accepted and one refused. A third would mean that the send
        // went on after the refusal.
        QCOMPARE(server.Events(QStringLiteral("mail")).size(), 2);
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 1);
        const auto logged = serviceRows(*m_db, QStringLiteral("select communication_address, status from "
                                                       "communication_log where "
                                                       "communication_batch_id = %1 order by 1")
                                            .arg(message.Batch()));
        QCOMPARE(logged.size(), 49);
        // Accepted mail is logged with an empty status. In text order address(0) to address(48)
        // are the first batch from end to end, so the two ends and the count of 49 pin down who
        // was logged.
        QCOMPARE(logged.first(), (QStringList{address(0), ""}));
        QCOMPARE(logged.last(), (QStringList{address(48), ""}));
        // The refused recipient is marked in the message itself, although the log has no row for
        // it.
        QCOMPARE(message.GetRecipient(60)->Status(), QStringLiteral("Error"));
    }

    void employerAddressesFromTheMainOffice_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("sent");
        // The employer without an office stays in the message with an empty address, so the caller
        // can see that it was not reached.
        QTest::newRow("e-mail") << int(cctEmail)
                                << QStringList{"ACME main@acme.example", "BOLT bolt@bolt.example",
                                               "NOOF "};
        QTest::newRow("text") << int(cctSMS)
                              << QStringList{"ACME 5550100002", "BOLT 5550100003", "NOOF "};
    }

    void employerAddressesFromTheMainOffice()
    {
        QFETCH(int, channel);
        QFETCH(QStringList, sent);
        // The test runs once for each data row and init() does not clear employers, so the rows
        // are inserted the first time only; a second insert would repeat their keys.
        if (count(QStringLiteral("EMPLOYER where EMPLOYER_CODE = 'ACME'")) == 0) {
            for (const char *code : {"ACME", "BOLT", "NOOF"})
                exec(QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                                    "('%1', '%1 Inc')")
                         .arg(QLatin1String(code)));
            // ACME's other office has the lower key and is inserted first, so taking simply the
            // first office found would give the branch's address and fail the test.
            exec(QStringLiteral(
                "insert into EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, "
                "OFFICE_TYPE_CODE, PHONE, EMAIL) values (9001, 'ACME', 'OTHER', '555-010-0001', "
                "'branch@acme.example')"));
            exec(QStringLiteral(
                "insert into EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, "
                "OFFICE_TYPE_CODE, PHONE, EMAIL) values (9002, 'ACME', 'MAIN', '555-010-0002', "
                "'main@acme.example')"));
            exec(QStringLiteral(
                "insert into EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, "
                "OFFICE_TYPE_CODE, PHONE, EMAIL) values (9003, 'BOLT', 'MAIN', '555-010-0003', "
                "'bolt@bolt.example')"));
        }
        TClientDataSet letter;
        letter.FieldDefs().Add(QStringLiteral("recipients"), ftString, 1);
        letter.FieldDefs().Add(QStringLiteral("message_text"), ftString, 200);
        letter.CreateDataSet();
        // The E in the recipients column asks for employers; the codes come from the separate
        // dataset below.
        letter.AppendRecord({Variant(QStringLiteral("E")), Variant(QStringLiteral("Hello"))});
        TClientDataSet employers;
        employers.FieldDefs().Add(QStringLiteral("employer_code"), ftString, 35);
        employers.CreateDataSet();
        for (const char *code : {"ACME", "BOLT", "NOOF"})
            employers.AppendRecord({Variant(QString::fromLatin1(code))});
        auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
            &letter, QString(), DatabaseName, TCommunicationsChannelType(channel), &employers);
        const auto message = adapter->GetMessage();
        QStringList got;
        for (int i = 0; i < message->GetRecipientCount(); ++i) {
            const TCommunicationsRecipient &r = *message->GetRecipient(i);
            QCOMPARE(r.RecipientType(), rtEmployer);
            got << r.Id() + u' ' + (channel == cctEmail ? r.EmailAddress() : r.SMSPhoneNumber());
        }
        // The order of the recipients is no part of this test, so both lists are compared sorted.
        got.sort();
        QCOMPARE(got, sent);
    }

    // Last: it changes the table.
    void olderBatchTable()
    {
        // A batch table without this column must still take a send. The shared service has already
        // written batches to the fuller table, so it has to cope with the column being gone after
        // its first sends.
        exec(QStringLiteral("alter table COMMUNICATION_BATCH drop QUERY_SQL"));
        TSMSCommunicationsMessage message;
        message.SetMessageSubject(QStringLiteral("Old table"));
        // Gives the message a query that has nowhere to be stored, so the batch row has to be
        // written without it.
        message.SetQuerySQL(QStringLiteral("select 1 from rdb$database"));
        message.AddRecipient(recipient(QStringLiteral("1"), rtMember, "5550001111"));
        m_service->Notify(message, comms_sources::SBulkText);
        QCOMPARE(count(QStringLiteral("COMMUNICATION_BATCH")), 1);
        QCOMPARE(count(QStringLiteral("communication_log")), 1);
    }
};

// No window is opened here, so a core application is enough; it still gives the sockets and the
// local servers their event loop.
QTEST_GUILESS_MAIN(CommsServiceTest)
#include "tst_comms_service.moc"
