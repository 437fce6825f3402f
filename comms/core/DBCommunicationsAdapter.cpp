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
    return member ? DefaultFields{"entity_id", "member_table_id"}
                  : DefaultFields{"employer.employer_code", "employer_code"};
}

/// Field names reach the look-up's SQL text, so only plain (optionally table-qualified)
/// identifiers pass.
const QString &checkedIdentifier(const QString &name)
{
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!identifier.match(name).hasMatch())
        throw Exception(generator_messages::SInvalidName.arg(name));
    return name;
}

/// Firebird takes at most 1500 items in an IN list; the keys go in batches well below that.
constexpr int LookupBatchSize = 500;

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
    message.ClearRecipients();
    if (!FDestinationFieldname.isEmpty() && FRecipientDS->FindField(FDestinationFieldname))
        CreateRecipients(message, *FRecipientDS);
    else if (!FKeyFieldname.isEmpty() && FRecipientDS->FindField(FKeyFieldname))
        lookUpRecipients(message);
    else
        CreateRecipients(message, *FRecipientDS, SUnsent, SFieldMissing.arg(FDestinationFieldname));
}

void TDBCommunicationsAdapter::lookUpRecipients(TCommunicationsMessage &message)
{
    const bool member = FRecipientType == rtMember;
    QStringList keys;
    TField *keyField = FRecipientDS->FieldByName(FKeyFieldname);
    for (FRecipientDS->First(); !FRecipientDS->Eof(); FRecipientDS->Next())
        keys << keyField->AsString();

    const QString select =
        QStringLiteral("select %1,%2 from %3 where %4 in (%5)")
            .arg(checkedIdentifier(FKeyFieldname), checkedIdentifier(FDestinationFieldname),
                 member ? QStringLiteral("member") : QStringLiteral("employer"),
                 member ? QStringLiteral("member_table_id") : QStringLiteral("employer_code"));
    FLookupQuery = std::make_unique<TLiteQuery>();
    FLookupQuery->SetDatabaseName(DatabaseName());
    for (qsizetype start = 0; start < keys.size(); start += LookupBatchSize) {
        const QStringList batch = keys.mid(start, LookupBatchSize);
        QStringList markers;
        for (qsizetype i = 0; i < batch.size(); ++i)
            markers << QStringLiteral(":K%1").arg(i);
        FLookupQuery->Close();
        FLookupQuery->SQL().SetText(select.arg(markers.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            TParam &p = FLookupQuery->ParamByName(QStringLiteral("K%1").arg(i));
            if (member)
                p.SetAsInteger(batch[i].trimmed().toInt());
            else
                p.SetAsString(batch[i]);
        }
        FLookupQuery->Open();
        CreateRecipients(message, *FLookupQuery);
    }
    FLookupQuery->Close();
    FRecipientDS = FLookupQuery.get();
}

void TDBCommunicationsAdapter::CreateRecipients(TCommunicationsMessage &message, TDataSet &dataset,
                                                const QString &status, const QString &statusMessage)
{
    TField *keyField = FKeyFieldname.isEmpty() ? nullptr : dataset.FindField(FKeyFieldname);
    TField *destination =
        FDestinationFieldname.isEmpty() ? nullptr : dataset.FindField(FDestinationFieldname);
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        const QString key = keyField ? keyField->AsString() : QString();
        std::unique_ptr<TCommunicationsRecipient> r;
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
    if (auto *lite = qobject_cast<TLiteQuery *>(FRecipientDS))
        return lite->Text();
    if (auto *query = qobject_cast<TQuery *>(FRecipientDS))
        return query->Text();
    return QString();
}
