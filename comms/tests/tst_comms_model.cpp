// The communications message model: what a recipient keeps of the addresses and results it is
// given, and what a message of each kind reports about its recipients.

#include "comms/core/CommunicationsMessage.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "platform/core/SettableEnvironment.h"

#include <QBuffer>
#include <QtTest>

namespace tst_comms_model {

// The unique_ptr makes the caller the owner. A result is either read within one expression or
// handed over as a temporary to AddRecipient, so the tests keep no pointer to a recipient once it
// is in a message.
std::unique_ptr<TCommunicationsRecipient> smsRecipient(const QString &key, const QString &phone)
{
    return TCommunicationsRecipient::createWithPhoneNumber(key, phone, rtMember);
}

} // namespace tst_comms_model

using namespace tst_comms_model;

// Qt Test finds the private slots through the meta-object and runs each as its own test, with
// phoneNumbers called once per row of phoneNumbers_data. Every slot builds its own messages and
// recipients, so none relies on another having run. A failed QCOMPARE returns from the slot at
// once, skipping the checks after it.
class CommsModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin one rule: parentheses, blanks and dashes are dropped, and what is left is kept
    // only if it is ten digits. "1-555-123-4567" leaves eleven digits and "123-4567" seven, so
    // both give an empty string, while points and a plus sign are not dropped and spoil the
    // number.
    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("parentheses, blank, dash") << "(555) 123-4567"
                                                  << "5551234567";
        QTest::newRow("plain ten digits") << "5551234567"
                                          << "5551234567";
        QTest::newRow("points between groups") << "555.123.4567"
                                               << "";
        QTest::newRow("leading country code") << "+1 555 123 4567"
                                              << "";
        QTest::newRow("country code without plus") << "1-555-123-4567"
                                                   << "";
        QTest::newRow("seven digits") << "123-4567"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void phoneNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(smsRecipient(QStringLiteral("1"), typed)->SMSPhoneNumber(), kept);
    }

    void emailAndResults()
    {
        // An address without an @ is replaced by an empty one, yet the recipient is still created.
        auto bad = TCommunicationsRecipient::createWithEmail("7", "member.example.org", rtMember);
        QCOMPARE(bad->EmailAddress(), QString());
        auto good = TCommunicationsRecipient::createWithEmail("7", "a@example.org", rtMember);
        QCOMPARE(good->EmailAddress(), QStringLiteral("a@example.org"));
        // Unlike the result texts below, an entity id keeps its outer blanks and its quote mark
        // exactly as given.
        auto pushed = TCommunicationsRecipient::createWithEntityId("7", " e\"1 ", rtMember);
        QCOMPARE(pushed->EntityId(), QStringLiteral(" e\"1 "));

        good->SetStatus(QStringLiteral("\"Queued\""));
        // Double quotes go from inside the text as well as from its ends.
        good->SetStatusMessage(QStringLiteral("said \"no\" twice"));
        good->SetReturnedKey(QStringLiteral("\"abc-1\""));
        QCOMPARE(good->Status(), QStringLiteral("Queued"));
        QCOMPARE(good->StatusMessage(), QStringLiteral("said no twice"));
        QCOMPARE(good->ReturnedKey(), QStringLiteral("abc-1"));
    }

    void commaTexts()
    {
        TSMSCommunicationsMessage sms;
        TEmailCommunicationsMessage email;
        TPushCommunicationsMessage push;
        // The list type is spelled out because three different pointer types would not deduce to a
        // common one.
        for (TCommunicationsMessage *m :
             std::initializer_list<TCommunicationsMessage *>{&sms, &email, &push}) {
            QCOMPARE(m->GetCommaText(), QString());
            QCOMPARE(m->GetKeyFieldCommaText(), QString());
        }
        sms.AddRecipient(smsRecipient("11", "555-111-2222"));
        QCOMPARE(sms.GetCommaText(), QStringLiteral("5551112222"));
        QCOMPARE(sms.GetKeyFieldCommaText(), QStringLiteral("11"));
        // The points make this number invalid, but the recipient keeps its place: the text becomes
        // "5551112222,,5551114444" beside the keys "11,12,13", so the nth entry of one still
        // belongs to the nth entry of the other.
        sms.AddRecipient(smsRecipient("12", "555.111.3333"));
        sms.AddRecipient(smsRecipient("13", "5551114444"));
        QCOMPARE(sms.GetCommaText(), QStringLiteral("5551112222,,5551114444"));
        QCOMPARE(sms.GetKeyFieldCommaText(), QStringLiteral("11,12,13"));

        email.AddRecipient(TCommunicationsRecipient::createWithEmail("E1", "x@y.org", rtEmployer));
        email.AddRecipient(TCommunicationsRecipient::createWithEmail("E2", "z@y.org", rtEmployer));
        QCOMPARE(email.GetCommaText(), QStringLiteral("x@y.org,z@y.org"));
        // A push message has no address text even with a recipient present.
        push.AddRecipient(TCommunicationsRecipient::createWithEntityId("5", "ent", rtMember));
        QCOMPARE(push.GetCommaText(), QString());

        sms.ClearRecipients();
        QCOMPARE(sms.GetRecipientCount(), 0);
    }

    void debugLines()
    {
        SettableEnvironment environment;
        // Declared after the environment, so it is destroyed first and never outlives the object
        // it refers to. The messages are not passed the clock; they reach it through this scope.
        EnvironmentScope scope(environment);
        // Different, single-digit day and month values show that the date is written month first
        // and padded with zeros.
        environment.setNow(QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9)));
        TSMSCommunicationsMessage sms;
        sms.AddRecipient(smsRecipient("1", "(555) 123-4567"));
        sms.AddRecipient(smsRecipient("2", "555 765 4321"));
        QCOMPARE(sms.GetDebugMessage(),
                 QStringLiteral("03/04/2026 07:08:09 SMS message sent to: 5551234567,5557654321"));
        TPushCommunicationsMessage push;
        push.AddRecipient(TCommunicationsRecipient::createWithEntityId("1", "ent", rtMember));
        QCOMPARE(push.GetDebugMessage(),
                 QStringLiteral("03/04/2026 07:08:09 Push Notification message sent to: "));
        // A plain base message reports the email channel by default, but its debug line is
        // labelled "External".
        TCommunicationsMessage plain;
        QCOMPARE(plain.CommunicationChannelType(), cctEmail);
        QCOMPARE(plain.GetDebugMessage(),
                 QStringLiteral("03/04/2026 07:08:09 External message sent to: "));
    }

    void emailBodyAndAttachments()
    {
        TEmailCommunicationsMessage email;
        email.SetMessageBody(QStringLiteral("typed body"));
        QCOMPARE(email.GetMessageBody(), QStringLiteral("typed body"));
        QBuffer stream;
        // The data must be set before open, since QBuffer ignores setData while it is open. The
        // accented letter takes two bytes in UTF-8, so the body matches only if it is decoded as
        // such.
        stream.setData(QStringLiteral("streamed \u00e9 body").toUtf8());
        stream.open(QIODevice::ReadOnly);
        // Starting at byte 4 shows that the body and the attachment are both read from the
        // beginning, and that the position is back at 4 afterwards.
        stream.seek(4);
        email.SetMessageBodyStream(&stream);
        QCOMPARE(email.GetMessageBody(), QStringLiteral("streamed \u00e9 body"));

        // A null stream adds no entry, which leaves the list with one attachment below.
        email.AddStreamAttachment(QStringLiteral("none.txt"), nullptr);
        email.AddStreamAttachment(QStringLiteral("body.txt"), &stream);
        QCOMPARE(stream.pos(), qint64(4));
        // Closing before the comparison shows that the attachment holds its own bytes and no
        // longer needs the stream.
        stream.close();
        QCOMPARE(email.AttachmentStreamList().size(), 1);
        QCOMPARE(email.AttachmentStreamList().first().first, QStringLiteral("body.txt"));
        QCOMPARE(email.AttachmentStreamList().first().second,
                 QStringLiteral("streamed \u00e9 body").toUtf8());

        // The stream is closed by now, so it is detached before the body is read again. After the
        // clear, the text typed at the start must not reappear either.
        email.SetMessageBodyStream(nullptr);
        email.SetEmailTo(QStringLiteral("a@b.org"));
        email.SetMessageSubject(QStringLiteral("S"));
        email.SetAttachmentFileList({QStringLiteral("/tmp/x.pdf")});
        email.ClearEmailData();
        QCOMPARE(email.EmailTo(), QString());
        QCOMPARE(email.Subject(), QString());
        QCOMPARE(email.GetMessageBody(), QString());
        QVERIFY(email.AttachmentFileList().isEmpty());
    }

    void sources()
    {
        const TCommunicationSource both(QStringLiteral("Both"), {cctEmail, cctSMS});
        // The mask is a sum of one bit per channel: email and SMS together make 3, and 4 stands
        // for push alone.
        QCOMPARE(both.ChannelTypes().mask(), 3);
        QVERIFY(both.AllowEmail() && both.AllowSMS());
        QVERIFY(!both.AllowChannel(cctPushNotification));
        QCOMPARE(TCommunicationsChannelTypes::fromMask(4),
                 TCommunicationsChannelTypes({cctPushNotification}));
        QCOMPARE(ChannelTypeToDBString(cctEmail), QStringLiteral("Email"));
        QCOMPARE(ChannelTypeToDBString(cctSMS), QStringLiteral("SMS"));
        QCOMPARE(ChannelTypeToDBString(cctPushNotification), QStringLiteral("PUSH"));
        // A value outside the named channels falls back to "Generic".
        QCOMPARE(ChannelTypeToDBString(TCommunicationsChannelType(7)), QStringLiteral("Generic"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include has to follow
// the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(CommsModelTest)
#include "tst_comms_model.moc"
