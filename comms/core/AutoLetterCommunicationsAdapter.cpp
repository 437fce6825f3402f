/*
 * Fills bulk messages from the current row of a letter dataset, while the base class works on the
 * recipient dataset. The channel decides both the source label and which message parts receive the
 * letter's text. The letter dataset is read at each call and not owned, so it must outlive the
 * adapter and stay on its row.
 */
#include "comms/core/AutoLetterCommunicationsAdapter.h"

#include "platform/dataset/DataSet.h"

namespace {

QString letterText(TDataSet &letter, const char *field)
{
    return letter.FieldByName(QString::fromLatin1(field))->AsString();
}

QString sourceFor(TCommunicationsChannelType channelType)
{
    switch (channelType) {
    case cctEmail:
        return comms_sources::SBulkEmail;
    case cctSMS:
        return comms_sources::SBulkText;
    case cctPushNotification:
        break;
    }
    return comms_sources::SBulkPushNotification;
}

} // namespace

std::unique_ptr<TAutoLetterCommunicationsAdapter>
TAutoLetterCommunicationsAdapter::CreateWithDatasets(TDataSet *letterDS, const QString &user,
                                                     const QString &databaseName,
                                                     TCommunicationsChannelType channelType,
                                                     TDataSet *recipientDS)
{
    // The comparison is exact, so a lower-case "m" counts as employers.
    const TRecipientType type =
        letterText(*letterDS, "recipients") == QLatin1String("M") ? rtMember : rtEmployer;
    return std::make_unique<TAutoLetterCommunicationsAdapter>(letterDS, user, databaseName,
                                                              channelType, recipientDS, type);
}

TAutoLetterCommunicationsAdapter::TAutoLetterCommunicationsAdapter(
    TDataSet *letterDS, const QString &user, const QString &databaseName,
    TCommunicationsChannelType channelType, TDataSet *recipientDS, TRecipientType recipientType)
    : TDBCommunicationsAdapter(recipientDS, databaseName, recipientType, channelType),
      FLetterDS(letterDS), FUser(user)
{
    SetCommunicationSource(sourceFor(channelType));
}

void TAutoLetterCommunicationsAdapter::SetMessageSubjectAndBody(TCommunicationsMessage &message)
{
    switch (CommunicationChannelType()) {
    case cctEmail:
        message.SetMessageBody(letterText(*FLetterDS, "message_text"));
        break;
    case cctSMS:
        message.SetMessageSubject(letterText(*FLetterDS, "message_text"));
        break;
    case cctPushNotification:
        message.SetMessageSubject(letterText(*FLetterDS, "EMAIL_SUBJECT_LINE"));
        message.SetMessageBody(letterText(*FLetterDS, "message_text"));
        break;
    }
    // These two columns are optional: FindField gives null for a missing one, whereas FieldByName,
    // used for the texts, raises an error.
    if (TField *code = FLetterDS->FindField(QStringLiteral("AUTO_LETTER_CODE")))
        message.SetCommunicationsTemplate(code->AsString());
    if (TField *file = FLetterDS->FindField(QStringLiteral("QUERY_FILE")))
        message.SetQueryFile(file->AsString());
    message.SetUser(FUser);
    // An empty query leaves the message's SQL as it was.
    if (const QString sql = RecipientQuerySQL(); !sql.isEmpty())
        message.SetQuerySQL(sql);
}
