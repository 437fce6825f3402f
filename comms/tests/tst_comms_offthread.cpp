// Bulk sends to slow local services through the program's transmission runner: while the
// messages go out the window's thread keeps turning (a 100 ms timer keeps firing), and Cancel
// in the progress dialog stops the send after the part under way, with every recipient either
// logged with its row or named as not sent in the closing message.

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
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QtTest>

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
