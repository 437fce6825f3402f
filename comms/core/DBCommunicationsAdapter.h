#pragma once

#include "comms/core/CommunicationsAdapter.h"

class TDataSet;
class TLiteQuery;

namespace comms_adapter_messages {
inline const QString SFieldMissing = QStringLiteral("Field %1 was missing from the query.");
inline const QString SUnsent = QStringLiteral("Unsent");
} // namespace comms_adapter_messages

/// An adapter whose recipients are the records of a dataset of members or employers.
///
/// When the dataset lacks the address field but has the key field, the addresses are looked up
/// by key (members in MEMBER by MEMBER_TABLE_ID, employers in EMPLOYER by EMPLOYER_CODE), with
/// the keys as parameters, and the look-up query becomes the recipient dataset. Without either
/// field every record becomes an "Unsent" recipient.
class TDBCommunicationsAdapter : public TCommunicationsAdapter
{
public:
    TDBCommunicationsAdapter(TDataSet *recipientDS, const QString &databaseName,
                             TRecipientType recipientType, TCommunicationsChannelType channelType);
    ~TDBCommunicationsAdapter() override;

    const QString &DestinationFieldname() const { return FDestinationFieldname; }
    void SetDestinationFieldname(const QString &fieldName) { FDestinationFieldname = fieldName; }
    const QString &KeyFieldname() const { return FKeyFieldname; }
    TRecipientType RecipientType() const { return FRecipientType; }
    TDataSet *RecipientDS() const { return FRecipientDS; }

    void SetRecipients(TCommunicationsMessage &message) override;
    /// A message of the adapter's channel type.
    std::unique_ptr<TCommunicationsMessage> GetCommunicationsMessage() override;

protected:
    /// Adds one recipient per record of `dataset`: with the status when one is given, otherwise
    /// with the destination field's text as address of the channel's kind.
    void CreateRecipients(TCommunicationsMessage &message, TDataSet &dataset,
                          const QString &status = QString(),
                          const QString &statusMessage = QString());
    /// The SELECT text of the recipient dataset when it is a query; empty otherwise.
    QString RecipientQuerySQL() const;

private:
    void lookUpRecipients(TCommunicationsMessage &message);

    TDataSet *FRecipientDS;
    TRecipientType FRecipientType;
    QString FDestinationFieldname;
    QString FOptInFieldname;
    QString FKeyFieldname;
    std::unique_ptr<TLiteQuery> FLookupQuery;
};
