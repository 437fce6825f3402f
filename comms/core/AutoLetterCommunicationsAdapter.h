#pragma once

#include "comms/core/DBCommunicationsAdapter.h"

namespace comms_sources {
inline const QString SBulkText = QStringLiteral("Bulk Text");
inline const QString SBulkEmail = QStringLiteral("Bulk Email");
inline const QString SBulkPushNotification = QStringLiteral("Bulk Push Notification");
} // namespace comms_sources

/// A bulk message from a stored communication template (one AUTO_LETTER row) to the records of
/// a recipient dataset: members when the row's "recipients" is "M", employers otherwise.
class TAutoLetterCommunicationsAdapter : public TDBCommunicationsAdapter
{
public:
    /// Raises the dataset's field-not-found error when the letter row has no "recipients".
    static std::unique_ptr<TAutoLetterCommunicationsAdapter>
    CreateWithDatasets(TDataSet *letterDS, const QString &user, const QString &databaseName,
                       TCommunicationsChannelType channelType, TDataSet *recipientDS);

    TAutoLetterCommunicationsAdapter(TDataSet *letterDS, const QString &user,
                                     const QString &databaseName,
                                     TCommunicationsChannelType channelType, TDataSet *recipientDS,
                                     TRecipientType recipientType);

    /// E-mail: body = message_text; text: subject = message_text; push: subject =
    /// EMAIL_SUBJECT_LINE and body = message_text. Then template, query file, user and SQL.
    void SetMessageSubjectAndBody(TCommunicationsMessage &message) override;

private:
    TDataSet *FLetterDS;
    QString FUser;
};
