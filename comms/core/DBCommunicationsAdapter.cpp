/*
 * Turns the records of a member or employer dataset into message recipients. The channel and
 * recipient type choose a destination field and a key field; SetRecipients then reads addresses
 * straight from the dataset, looks them up by key in batches, or marks the records unsent. Both
 * the direct and the looked-up path end in CreateRecipients, which makes the recipient kind that
 * fits the channel. After a look-up the adapter's own query replaces the caller's dataset, so
 * later reads of the recipient dataset see that query.
 */
#include "comms/core/DBCommunicationsAdapter.h"

#include "comms/core/EmailCommunicationsMessage.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"

#include <QRegularExpression>

using namespace comms_adapter_messages;

namespace {

struct DefaultFields
{
    const char *destination;
    const char *key;
};

DefaultFields defaultFields(TCommunicationsChannelType channel, TRecipientType type)
{
    // Empty names match no field in resultField, so unless a destination name is set later,
    // SetRecipients takes its unsent branch for this type.
    if (type == rtUnspecified)
        return {"", ""};
    const bool member = type == rtMember;
    switch (channel) {
    case cctEmail:
        return member ? DefaultFields{"home_e_mail", "member_table_id"}
                      : DefaultFields{"EMAIL_ADDRESS", "employer_code"};
    case cctSMS:
        return member ? DefaultFields{"home_mobile_phone", "member_table_id"}
                      : DefaultFields{"EmployerOffice.Phone", "employer_code"};
    case cctPushNotification:
        break;
    }
    // Push addresses are entity ids for members. For employers the code itself is the address, so
    // destination and key name the same column.
    return member ? DefaultFields{"entity_id", "member_table_id"}
                  : DefaultFields{"employer.employer_code", "employer_code"};
}

/// Field names reach the look-up's SQL text, so only plain (optionally table-qualified)
/// identifiers pass.
const QString &checkedIdentifier(const QString &name)
{
    // One dot at most is accepted: "EmployerOffice.Phone" passes, while "a.b.c", an empty name or
    // a name with a space raises the exception.
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!identifier.match(name).hasMatch())
        throw Exception(generator_messages::SInvalidName.arg(name));
    return name;
}

/// Firebird takes at most 1500 items in an IN list; the keys go in batches well below that.
constexpr int LookupBatchSize = 500;

/// An employer's addresses are those of its main office (the first one when it has several).
/// The office is joined as "EmployerOffice", so a destination may name any of its columns.
const QString SEmployerLookup = QStringLiteral(
    "select %1,%2 from employer left join employer_office EmployerOffice on "
    "EmployerOffice.employer_office_table_id = (select min(o.employer_office_table_id) from "
    "employer_office o where o.employer_code = employer.employer_code and o.office_type_code = "
    "'MAIN') where employer.employer_code in (%3)");
const QString SMemberLookup =
    QStringLiteral("select %1,%2 from member where member_table_id in (%3)");

/// The employer's e-mail address has no column of that name: it is the main office's EMAIL.
QString employerColumn(const QString &name)
{
    // The alias matters after the query has run: resultField searches for the destination name
    // EMAIL_ADDRESS, which a bare EMAIL column would not answer to.
    if (name.compare(QLatin1String("EMAIL_ADDRESS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("EmployerOffice.EMAIL as EMAIL_ADDRESS");
    // Both tables have EMPLOYER_CODE: an unqualified name is the employer's.
    return name.contains(u'.') ? name : QStringLiteral("employer.") + name;
}

/// The field of a result row that holds a column named, possibly table-qualified, in a select
/// list: the engine names it by its column name alone.
TField *resultField(TDataSet &dataset, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // The full name is tried first, then the part after the last dot: "EmployerOffice.Phone" is
    // found as "Phone".
    if (TField *f = dataset.FindField(name))
        return f;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? nullptr : dataset.FindField(name.mid(dot + 1));
}

} // namespace

TDBCommunicationsAdapter::TDBCommunicationsAdapter(TDataSet *recipientDS,
                                                   const QString &databaseName,
                                                   TRecipientType recipientType,
                                                   TCommunicationsChannelType channelType)
    : TCommunicationsAdapter(channelType, databaseName), FRecipientDS(recipientDS),
      FRecipientType(recipientType)
{
    const DefaultFields d = defaultFields(channelType, recipientType);
    FDestinationFieldname = QString::fromLatin1(d.destination);
    FKeyFieldname = QString::fromLatin1(d.key);
}

// Defined here because the header only forward-declares TLiteQuery, and destroying the unique_ptr
// to it needs the complete type.
TDBCommunicationsAdapter::~TDBCommunicationsAdapter() = default;

std::unique_ptr<TCommunicationsMessage> TDBCommunicationsAdapter::GetCommunicationsMessage()
{
    switch (CommunicationChannelType()) {
    case cctEmail:
        return std::make_unique<TEmailCommunicationsMessage>();
    case cctSMS:
        return std::make_unique<TSMSCommunicationsMessage>();
    case cctPushNotification:
        break;
    }
    return std::make_unique<TPushCommunicationsMessage>();
}

void TDBCommunicationsAdapter::SetRecipients(TCommunicationsMessage &message)
{
    // Clearing first keeps a repeated call from adding the same recipients twice.
    message.ClearRecipients();
    if (resultField(*FRecipientDS, FDestinationFieldname))
        CreateRecipients(message, *FRecipientDS);
    else if (resultField(*FRecipientDS, FKeyFieldname))
        lookUpRecipients(message);
    else
        CreateRecipients(message, *FRecipientDS, SUnsent, SFieldMissing.arg(FDestinationFieldname));
}

void TDBCommunicationsAdapter::lookUpRecipients(TCommunicationsMessage &message)
{
    const bool member = FRecipientType == rtMember;
    QStringList keys;
    TField *keyField = resultField(*FRecipientDS, FKeyFieldname);
    // The keys are gathered in full before the look-up query is created, because the end of this
    // method switches the recipient dataset over to that query. SetRecipients has already
    // established that the key field exists.
    for (FRecipientDS->First(); !FRecipientDS->Eof(); FRecipientDS->Next())
        keys << keyField->AsString();

    const QString key = checkedIdentifier(FKeyFieldname);
    const QString destination = checkedIdentifier(FDestinationFieldname);
    // Filling the third place with "%1" leaves one open marker for each batch's parameter list.
    // For members and e-mail this gives "select member_table_id,home_e_mail from member where
    // member_table_id in (%1)".
    const QString select =
        member ? SMemberLookup.arg(key, destination, QStringLiteral("%1"))
               : SEmployerLookup.arg(employerColumn(key), employerColumn(destination),
                                     QStringLiteral("%1"));
    FLookupQuery = std::make_unique<TLiteQuery>();
    FLookupQuery->SetDatabaseName(DatabaseName());
    // 1200 keys make three queries, starting at 0, 500 and 1000, the last with 200 keys. Without
    // keys the loop does not run and no recipient is added.
    for (qsizetype start = 0; start < keys.size(); start += LookupBatchSize) {
        const QStringList batch = keys.mid(start, LookupBatchSize);
        QStringList markers;
        // Three keys give ":K0,:K1,:K2". The numbering restarts with each batch and must agree
        // with the names bound below.
        for (qsizetype i = 0; i < batch.size(); ++i)
            markers << QStringLiteral(":K%1").arg(i);
        FLookupQuery->Close();
        FLookupQuery->SQL().SetText(select.arg(markers.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            TParam &p = FLookupQuery->ParamByName(QStringLiteral("K%1").arg(i));
            // Member ids are bound as integers, and text that is no number becomes 0. Employer
            // codes are text and are bound exactly as read, without trimming.
            if (member)
                p.SetAsInteger(batch[i].trimmed().toInt());
            else
                p.SetAsString(batch[i]);
        }
        FLookupQuery->Open();
        CreateRecipients(message, *FLookupQuery);
    }
    FLookupQuery->Close();
    // FRecipientDS does not own what it points to; FLookupQuery keeps this dataset alive for as
    // long as the adapter holds it.
    FRecipientDS = FLookupQuery.get();
}

void TDBCommunicationsAdapter::CreateRecipients(TCommunicationsMessage &message, TDataSet &dataset,
                                                const QString &status, const QString &statusMessage)
{
    TField *keyField = resultField(dataset, FKeyFieldname);
    TField *destination = resultField(dataset, FDestinationFieldname);
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        const QString key = keyField ? keyField->AsString() : QString();
        std::unique_ptr<TCommunicationsRecipient> r;
        // With a status, or without a destination field, the recipient carries just its key and
        // the status texts, and no address is read.
        if (!status.isEmpty() || !destination) {
            r = std::make_unique<TCommunicationsRecipient>(key, FRecipientType);
            r->SetStatus(status);
            r->SetStatusMessage(statusMessage);
        } else {
            const QString address = destination->AsString();
            switch (CommunicationChannelType()) {
            case cctEmail:
                r = TCommunicationsRecipient::createWithEmail(key, address, FRecipientType);
                break;
            case cctSMS:
                r = TCommunicationsRecipient::createWithPhoneNumber(key, address, FRecipientType);
                break;
            case cctPushNotification:
                r = TCommunicationsRecipient::createWithEntityId(key, address, FRecipientType);
                break;
            }
        }
        message.AddRecipient(std::move(r));
    }
}

QString TDBCommunicationsAdapter::RecipientQuerySQL() const
{
    // The cast yields null for a dataset of another class, so the two query classes are tried in
    // turn before falling back to an empty text.
    if (auto *lite = qobject_cast<TLiteQuery *>(FRecipientDS))
        return lite->Text();
    if (auto *query = qobject_cast<TQuery *>(FRecipientDS))
        return query->Text();
    return QString();
}
