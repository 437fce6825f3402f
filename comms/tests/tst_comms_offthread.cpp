// Bulk sends to slow local services through the program's transmission runner: while the
// messages go out the window's thread keeps turning (a 100 ms timer keeps firing), and Cancel
// in the progress dialog stops the send after the part under way, with every recipient either
// logged with its row or named as not sent in the closing message. The e-mail settings form's
// look-up of the office's Internet name waits off the window's thread likewise.

#include "comms/CustzbvEmail.h"
#include "comms/DirectDelivery.h"
#include "comms/MxResolver.h"
#include "comms/SMTPGateway.h"
#include "comms/SmtpSubmission.h"
#include "comms/TransmissionProgress.h"
#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "comms/core/PlivoGateway.h"
#include "comms/tests/SmtpTestServer.h"
#include "comms/zbvSendMail.h"
#include "controls/frmProgress.h"
#include "controls/tests/HttpTestServer.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>

namespace tst_comms_offthread {

const QString DatabaseName = QStringLiteral("Tallyhall32Q");

TfrmProgress *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TfrmProgress *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

/// A 100 ms timer on the window's thread, as a window's own would be: counts its ticks while a
/// send runs, and presses Cancel in the progress dialog once `cancelWhen` holds.
class WindowThreadWatch
{
public:
    explicit WindowThreadWatch(std::function<bool()> cancelWhen)
        : m_cancelWhen(std::move(cancelWhen))
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++ticks;
            if (cancelPressed || !m_cancelWhen())
                return;
            if (TfrmProgress *dialog = shownProgress()) {
                QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
                cancelPressed = true;
            }
        });
        m_clock.start();
        m_timer.start();
    }

    /// The ticks against the time since the start: a window thread held by the send would
    /// have none at all.
    void verifyTurning()
    {
        m_timer.stop();
        const qint64 elapsed = m_clock.elapsed();
        QVERIFY2(elapsed >= 500, qPrintable(QString::number(elapsed)));
        QVERIFY2(ticks >= 3 && ticks * 200 >= elapsed,
                 qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));
    }

    int ticks = 0;
    bool cancelPressed = false;

private:
    std::function<bool()> m_cancelWhen;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

QString address(int i)
{
    return QStringLiteral("m%1@x.org").arg(i, 3, 10, QLatin1Char('0'));
}

QString phone(int i)
{
    return QStringLiteral("555300%1").arg(i, 4, 10, QLatin1Char('0'));
}

/// The first 20 of `addresses`, as the service names them, and how many are left over.
QString named(const QStringList &addresses)
{
    QStringList list = addresses.mid(0, 20);
    if (addresses.size() > 20)
        list << comms_service_messages::SMoreRecipients.arg(addresses.size() - 20);
    return list.join(QStringLiteral(", "));
}

/// Every domain's exchanger is this machine; the echoed address has a name.
class LocalResolver : public IMxResolver
{
public:
    QList<QPair<int, QString>> LookupMx(const QString &, QString *) override
    {
        return {{10, QStringLiteral("127.0.0.1")}};
    }
    QString LookupPtr(const QString &Ip, QString *) override
    {
        return Ip == QLatin1String("203.0.113.7") ? QStringLiteral("office.example.org")
                                                  : QString();
    }
};

} // namespace tst_comms_offthread

namespace oft = tst_comms_offthread;

class CommsOffThreadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    std::unique_ptr<TCommunicationsService> m_service;

    /// The logged recipients of the batch: address and status, by address.
    QList<QStringList> logged(int batch) const
    {
        return m_db->queryRows(QStringLiteral("select communication_address, status from "
                                              "communication_log where communication_batch_id = "
                                              "%1 order by 1")
                                   .arg(batch));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, oft::DatabaseName);
        m_service = std::make_unique<TCommunicationsService>(
            std::make_unique<TzbvDBLogger>(oft::DatabaseName), oft::DatabaseName);
        SetTransmissionRunner(RunTransmissionWithProgress);
    }

    void cleanupTestCase()
    {
        SetTransmissionRunner(nullptr);
        m_service.reset();
        m_c.reset();
        m_db.reset();
    }

    /// 300 hidden recipients to a mail server that answers each one 5 ms late, in batches of
    /// 49 beside the office's own address; Cancel once two batches are out.
    void bulkEmailToASlowServerKeepsTheWindowTurningAndCancels()
    {
        QString why;
        if (!smtptest::SmtpTestServer::Available(&why))
            QSKIP(qPrintable(why));
        smtptest::SmtpTestServer server;
        QVERIFY(server.Start({QStringLiteral("--delay-ms"), QStringLiteral("5")}));
        TExchangeGateway gateway;
        gateway.FHost = QStringLiteral("127.0.0.1");
        gateway.FPort = server.Port();
        gateway.FDefaultFrom = QStringLiteral("office@u.org");
        gateway.FBCCMode = true;
        gateway.SetCommunicationSource(comms_sources::SBulkEmail);
        gateway.Deliver = [](TzbvMailMsg &mail) {
            mail.SetRateLimit(100);
            mail.MailIt();
        };
        constexpr int Count = 300;
        TEmailCommunicationsMessage message;
        message.SetCommunicationSource(comms_sources::SBulkEmail);
        message.SetMessageSubject(QStringLiteral("Dues notice"));
        message.SetMessageBody(QStringLiteral("Your dues are due."));
        for (int i = 0; i < Count; ++i)
            message.AddRecipient(TCommunicationsRecipient::createWithEmail(
                QString::number(3000 + i), oft::address(i), rtMember));

        oft::WindowThreadWatch watch(
            [&server] { return server.Events(QStringLiteral("data")).size() >= 2; });
        QString closing;
        try {
            m_service->Notify(message, gateway);
        } catch (const ECommunicationsException &e) {
            closing = e.Message();
        }
        watch.verifyTurning();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(watch.cancelPressed);
        QVERIFY(!oft::shownProgress());

        // Whole batches went out; the server has each of their recipients, and nobody else.
        QStringList sent;
        for (const QJsonObject &data : server.Events(QStringLiteral("data")))
            for (const QJsonValue &rcpt : data.value(QStringLiteral("rcpts")).toArray())
                if (rcpt.toString() != QLatin1String("office@u.org"))
                    sent << rcpt.toString();
        sent.sort();
        const int batches = int(server.Events(QStringLiteral("data")).size());
        QVERIFY2(batches >= 2 && batches < 7, qPrintable(closing));
        QCOMPARE(sent.size(), 49 * batches);
        QCOMPARE(server.Events(QStringLiteral("mail")).size(), batches);

        // Each of them is logged with its row, and only they; the closing message counts them
        // and names who got nothing.
        QVERIFY(message.Batch() != 0);
        const QList<QStringList> rows = logged(message.Batch());
        QStringList loggedAddresses;
        for (const QStringList &row : rows)
            loggedAddresses << row.first();
        QCOMPARE(loggedAddresses, sent);
        QStringList notSent;
        for (int i = 0; i < Count; ++i)
            if (!sent.contains(oft::address(i)))
                notSent << oft::address(i);
        using namespace comms_service_messages;
        QCOMPARE(closing,
                 SSendStopped.arg(QString::fromLatin1(SSmtpSendCancelled).arg(batches).arg(7)) +
                     QStringLiteral("\r\n") + SSentOf.arg(sent.size()).arg(Count) +
                     SNotSent.arg(oft::named(notSent)));
    }

    /// The settings form looks the office's Internet name up through an echo page that answers
    /// 600 ms late: the window keeps turning and the name arrives. Then a page that never
    /// answers: Cancel stops the request at once (the client would wait 90 s), the form says so
    /// and keeps the name it had.
    void internetNameLookUpKeepsTheWindowTurningAndCancels()
    {
        std::atomic<bool> silent{false};
        HttpTestServer server([&silent](const TestRequest &) {
            QThread::msleep(600);
            TestResponse response;
            response.body = "203.0.113.7\r\n";
            if (silent)
                response.mode = TestResponse::Silent;
            return response;
        });
        QTemporaryDir dir;
        TRegistry::SetStorageDirectory(dir.path());
        SetMxResolver(std::make_shared<oft::LocalResolver>());
        const auto restore = qScopeGuard([] {
            SetMxResolver(nullptr);
            TRegistry::SetStorageDirectory(QString());
        });
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Mail"), true));
            registry.WriteString(QStringLiteral("IpEchoHost"), server.url(QString()));
        }
        std::unique_ptr<TCustzbvEmailForm> form(TForm::Create<TCustzbvEmailForm>(nullptr));

        oft::WindowThreadWatch watch([] { return false; });
        form->LookupButton->Click();
        watch.verifyTurning();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form->HELONameEdit->Text(), QStringLiteral("office.example.org"));

        silent = true;
        form->ExplanationMemo->SetText(QString());
        oft::WindowThreadWatch cancelling([] { return true; });
        QElapsedTimer clock;
        clock.start();
        form->LookupButton->Click();
        QVERIFY(cancelling.cancelPressed);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(form->ExplanationMemo->Text(), SLookupCancelled);
        QCOMPARE(form->HELONameEdit->Text(), QStringLiteral("office.example.org"));
        QVERIFY(!oft::shownProgress());
    }

    /// Direct delivery to five recipients whose exchanger takes each one 500 ms late: the
    /// window keeps turning, the reports come on its thread, and Cancel once the first copy is
    /// out reports every recipient left as not sent.
    void directDeliveryToASlowExchangerKeepsTheWindowTurningAndCancels()
    {
        QString why;
        if (!smtptest::SmtpTestServer::Available(&why))
            QSKIP(qPrintable(why));
        smtptest::SmtpTestServer server;
        QVERIFY(server.Start({QStringLiteral("--delay-ms"), QStringLiteral("500")}));
        SetMxResolver(std::make_shared<oft::LocalResolver>());
        const auto restore = qScopeGuard([] { SetMxResolver(nullptr); });
        QStringList recipients;
        for (int i = 0; i < 5; ++i)
            recipients << oft::address(i);
        TDirectDelivery d;
        d.From = QStringLiteral("office@u.org");
        d.HeloName = QStringLiteral("office.u.org");
        d.Port = server.Port();
        d.Body = QStringLiteral("Body text");
        d.To = recipients.join(QStringLiteral(", "));
        d.BuildMessage = [](const QString &) {
            return QByteArray("From: office@u.org\r\nSubject: Notice\r\n\r\nBody text\r\n");
        };
        QList<QStringList> reports;
        bool onWindowThread = true;
        d.MailStatus = [&](const QString &address, const QString &, const QString &status,
                           const QString &) {
            reports << QStringList{address, status};
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
        };

        oft::WindowThreadWatch watch(
            [&server] { return !server.Events(QStringLiteral("data")).isEmpty(); });
        DeliverUnthreaded(d);
        watch.verifyTurning();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(watch.cancelPressed);
        QVERIFY(!oft::shownProgress());

        QStringList delivered;
        for (const QJsonObject &data : server.Events(QStringLiteral("data")))
            for (const QJsonValue &rcpt : data.value(QStringLiteral("rcpts")).toArray())
                delivered << rcpt.toString();
        QVERIFY2(!delivered.isEmpty() && delivered.size() < 5, qPrintable(delivered.join(' ')));
        QCOMPARE(delivered, recipients.mid(0, delivered.size()));
        QList<QStringList> notSent;
        for (const QString &address : recipients.mid(delivered.size()))
            notSent << QStringList{address, direct_delivery_messages::SNotSentCancelled};
        QCOMPARE(reports, notSent);
        QVERIFY(onWindowThread);
    }

    /// 300 texts through a provider that takes 5 ms a recipient to answer, 100 to a request;
    /// Cancel once the first range is logged.
    void bulkTextToASlowServiceKeepsTheWindowTurningAndCancels()
    {
        HttpTestServer server([](const TestRequest &request) {
            const QStringList numbers = QJsonDocument::fromJson(request.body)
                                            .object()
                                            .value(QLatin1String("dst"))
                                            .toString()
                                            .split(u'<');
            QThread::msleep(5 * ulong(numbers.size()));
            QJsonArray keys;
            for (const QString &number : numbers)
                keys.append(QStringLiteral("k") + number.mid(2));
            TestResponse response;
            response.status = 202;
            response.reason = "Accepted";
            response.body =
                QJsonDocument(QJsonObject{{"message", "message(s) queued"}, {"message_uuid", keys}})
                    .toJson(QJsonDocument::Compact);
            return response;
        });
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TPlivoGateway gateway;
        gateway.BaseUrl = server.url(QString());
        gateway.SetAuthorizationId(QStringLiteral("MA1"));
        gateway.SetPlivoPhoneNumber(QStringLiteral("+15550001111"));
        gateway.SetCommunicationSource(comms_sources::SBulkText);
        constexpr int Count = 300;
        TSMSCommunicationsMessage message;
        message.SetCommunicationSource(comms_sources::SBulkText);
        message.SetMessageSubject(QStringLiteral("Strike vote Thursday"));
        for (int i = 0; i < Count; ++i)
            message.AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
                QString::number(4000 + i), oft::phone(i), rtMember));

        int firstBatch = 0;
        oft::WindowThreadWatch watch([&] {
            if (!firstBatch)
                firstBatch = m_db->queryValue(QStringLiteral("select max(communication_batch_id) "
                                                             "from communication_batch"))
                                 .toInt();
            return firstBatch && !logged(firstBatch).isEmpty();
        });
        QString closing;
        try {
            m_service->Notify(message, gateway);
        } catch (const ESMSCommunicationsException &e) {
            closing = e.Message();
        }
        watch.verifyTurning();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(watch.cancelPressed);
        QVERIFY(prompts.prompts().isEmpty());

        const int requests = int(server.requests().size());
        QVERIFY2(requests >= 1 && requests < 3, qPrintable(closing));
        const int sent = 100 * requests;
        const QList<QStringList> rows = logged(message.Batch());
        QCOMPARE(rows.size(), sent);
        for (const QStringList &row : rows)
            QCOMPARE(row.last(), QStringLiteral("Queued"));
        QCOMPARE(rows.last().first(), oft::phone(sent - 1));
        QStringList notSent;
        for (int i = sent; i < Count; ++i)
            notSent << oft::phone(i);
        using namespace comms_service_messages;
        QCOMPARE(closing,
                 SSendStopped.arg(plivo_messages::SCancelledBefore.arg(sent + 1).arg(Count)) +
                     QStringLiteral("\r\n") + SSentOf.arg(sent).arg(Count) +
                     SNotSent.arg(oft::named(notSent)));
    }
};

QTEST_MAIN(CommsOffThreadTest)
#include "tst_comms_offthread.moc"
