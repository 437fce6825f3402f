// Adapters over in-memory datasets: recipients in dataset order with their keys, the letter
// template's recipient type and its subject and body per channel, and records without an
// address field.

#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

namespace tst_comms_adapters {

/// One AUTO_LETTER row.
std::unique_ptr<TClientDataSet> letter(const QString &recipients, bool withCode = true)
{
    // The values in the record below follow the order in which the fields are added here, and the
    // fields must all be defined before CreateDataSet.
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("recipients"), ftString, 1);
    ds->FieldDefs().Add(QStringLiteral("message_text"), ftString, 200);
    ds->FieldDefs().Add(QStringLiteral("EMAIL_SUBJECT_LINE"), ftString, 100);
    // Without the code the column is missing altogether, not just empty, so that employerTemplate
    // can check a letter that lacks the field.
    if (withCode)
        ds->FieldDefs().Add(QStringLiteral("AUTO_LETTER_CODE"), ftString, 35);
    ds->CreateDataSet();
    TVariantArray row{Variant(recipients), Variant(QStringLiteral("The text")),
                      Variant(QStringLiteral("The subject"))};
    if (withCode)
        row.push_back(Variant(QStringLiteral("DUES01")));
    ds->AppendRecord(row);
    return ds;
}

// Builds a dataset of text fields, 50 characters each. Values go to fields by position, so each
// inner list follows the order of fields; an empty list of values gives a dataset without records.
std::unique_ptr<TClientDataSet> rows(const QStringList &fields, const QList<QStringList> &values)
{
    auto ds = std::make_unique<TClientDataSet>();
    for (const QString &f : fields)
        ds->FieldDefs().Add(f, ftString, 50);
    ds->CreateDataSet();
    for (const QStringList &v : values) {
        TVariantArray row;
        for (const QString &s : v)
            row.push_back(Variant(s));
        ds->AppendRecord(row);
    }
    return ds;
}

} // namespace tst_comms_adapters

using namespace tst_comms_adapters;

// Each test builds a letter row and a recipient dataset in memory, creates the adapter from them
// and checks the message it returns. The adapter gets raw pointers while the test keeps ownership,
// so the datasets are declared before the adapter and outlive it.
class CommsAdaptersTest : public QObject
{
    Q_OBJECT

private slots:
    void templateByChannel_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // The letter row does have a subject line, yet the e-mail message is expected to leave its
        // subject empty and carry only the body.
        QTest::newRow("e-mail") << int(cctEmail) << "Bulk Email"
                                << ""
                                << "The text";
        // A text message carries its text as the subject and has no body. TzbvDBLogger relies on
        // this when it fills both columns from the subject.
        QTest::newRow("text") << int(cctSMS) << "Bulk Text"
                              << "The text"
                              << "";
        // The push notification is the one channel here that uses both the subject line and the
        // text of the letter.
        QTest::newRow("push") << int(cctPushNotification) << "Bulk Push Notification"
                              << "The subject"
                              << "The text";
    }
    void templateByChannel()
    {
        QFETCH(int, channel);
        QFETCH(QString, source);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const auto letterRow = letter(QStringLiteral("M"));
        // The first member has usable addresses. The second has an e-mail address without an @ and
        // a phone number of nine digits, so it has a valid value only for push notifications.
        const auto members =
            rows({"member_table_id", "home_e_mail", "home_mobile_phone", "entity_id"},
                 {{"5", "a@x.org", "555-000-0005", "ent5"}, {"6", "bad", "555-000-006", "ent6"}});
        auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
            letterRow.get(), QStringLiteral("CLERK"), QStringLiteral("DB"),
            TCommunicationsChannelType(channel), members.get());
        // Built from the two datasets: the letter gives texts and template code, the members give
        // one recipient per record.
        const auto message = adapter->GetMessage();
        QCOMPARE(message->CommunicationSource(), source);
        QCOMPARE(message->CommunicationChannelType(), TCommunicationsChannelType(channel));
        QCOMPARE(message->MessageSubject(), subject);
        QCOMPARE(message->GetMessageBody(), body);
        QCOMPARE(message->CommunicationsTemplate(), QStringLiteral("DUES01"));
        QCOMPARE(message->User(), QStringLiteral("CLERK"));
        QCOMPARE(message->QueryFile(), QString());
        // Both keys are listed in record order, also on the channels where the second member's
        // address is invalid.
        QCOMPARE(message->GetKeyFieldCommaText(), QStringLiteral("5,6"));
        QCOMPARE(message->GetRecipient(0)->RecipientType(), rtMember);
        // Invalid addresses still make recipients, with an empty address.
        const QStringList expected[] = {{"a@x.org", ""}, {"5550000005", ""}, {"ent5", "ent6"}};
        const TCommunicationsRecipient *r0 = message->GetRecipient(0);
        const TCommunicationsRecipient *r1 = message->GetRecipient(1);
        const QStringList got =
            channel == cctEmail ? QStringList{r0->EmailAddress(), r1->EmailAddress()}
            : channel == cctSMS ? QStringList{r0->SMSPhoneNumber(), r1->SMSPhoneNumber()}
                                : QStringList{r0->EntityId(), r1->EntityId()};
        // The channel number is the index into expected, so the rows there must stay in the order
        // of the enum: e-mail 0, text 1, push 2. For text, "555-000-0005" is expected as
        // 5550000005, with the dashes gone, and the nine-digit number as an empty string.
        QCOMPARE(got, expected[channel]);
    }

    void employerTemplate()
    {
        // "E" addresses the letter to employers, where "M" in the other tests means members. The
        // recipient's key then comes from employer_code.
        const auto letterRow = letter(QStringLiteral("E"), false);
        const auto employers =
            rows({"employer_code", "EMAIL_ADDRESS"}, {{"ACME", "office@acme.example"}});
        auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
            letterRow.get(), QString(), QStringLiteral("DB"), cctEmail, employers.get());
        const auto message = adapter->GetMessage();
        QCOMPARE(message->RecipientCount(), 1);
        QCOMPARE(message->GetRecipient(0)->RecipientType(), rtEmployer);
        QCOMPARE(message->GetRecipient(0)->Id(), QStringLiteral("ACME"));
        QCOMPARE(message->GetCommaText(), QStringLiteral("office@acme.example"));
        // A letter without the AUTO_LETTER_CODE field is accepted and gives an empty template.
        QCOMPARE(message->CommunicationsTemplate(), QString());
    }

    void recordsWithoutAddressOrKey()
    {
        const auto letterRow = letter(QStringLiteral("M"));
        // Holds neither an address field nor a member key. Both records must still become
        // recipients, so that the failure shows on each of them instead of the records vanishing.
        const auto other = rows({"LAST_NAME"}, {{"Walker"}, {"Ng"}});
        auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
            letterRow.get(), QString(), QStringLiteral("DB"), cctSMS, other.get());
        const auto message = adapter->GetMessage();
        QCOMPARE(message->RecipientCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // The status is set while the message is built, before any gateway sees it, and its
            // text names the field the text channel looks for.
            QCOMPARE(message->GetRecipient(i)->Status(), QStringLiteral("Unsent"));
            QCOMPARE(message->GetRecipient(i)->StatusMessage(),
                     QStringLiteral("Field home_mobile_phone was missing from the query."));
            QCOMPARE(message->GetRecipient(i)->Id(), QString());
        }
    }

    void letterWithoutRecipientsField()
    {
        // This dataset takes the place of the letter and lacks the recipients field. The error is
        // expected from creating the adapter, not later from GetMessage.
        const auto bad = rows({"message_text"}, {{"x"}});
        const auto members = rows({"member_table_id"}, {});
        QVERIFY_THROWS_EXCEPTION(
            Exception, TAutoLetterCommunicationsAdapter::CreateWithDatasets(
                           bad.get(), QString(), QStringLiteral("DB"), cctSMS, members.get()));
    }

    void lookUpRefusesOddFieldNames()
    {
        const auto letterRow = letter(QStringLiteral("M"));
        const auto members = rows({"member_table_id"}, {{"1"}});
        auto adapter = TAutoLetterCommunicationsAdapter::CreateWithDatasets(
            letterRow.get(), QString(), QStringLiteral("DB"), cctSMS, members.get());
        // The name is no plain field name and is not in the dataset either. Setting it must not
        // raise, as this line is outside the try block; the refusal is expected from GetMessage.
        adapter->SetDestinationFieldname(QStringLiteral("phone from member; --"));
        try {
            adapter->GetMessage();
            QFAIL("no error");
        } catch (const Exception &e) {
            // Only a fragment is compared, so the rest of the wording can change without breaking
            // the test.
            QVERIFY2(e.Message().contains(QStringLiteral("is not a valid")),
                     qPrintable(e.Message()));
        }
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included at the end because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CommsAdaptersTest)
#include "tst_comms_adapters.moc"
