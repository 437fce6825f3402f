/*
 * Builds a bulk text message for member recipients. The constructor fixes the base adapter to
 * members and the SMS channel, so the inherited recipient code reads or looks up mobile numbers,
 * while this class supplies the text, the user and the source label.
 */
#include "comms/core/CustSMSCommunicationsAdapter.h"

#include "comms/core/AutoLetterCommunicationsAdapter.h"

std::unique_ptr<TCustSMSCommunicationsAdapter>
TCustSMSCommunicationsAdapter::CreateWithDataset(TDataSet *recipientDS, const QString &text,
                                                 const QString &user, const QString &databaseName)
{
    return std::make_unique<TCustSMSCommunicationsAdapter>(recipientDS, text, user, databaseName);
}

TCustSMSCommunicationsAdapter::TCustSMSCommunicationsAdapter(TDataSet *recipientDS,
                                                             const QString &text,
                                                             const QString &user,
                                                             const QString &databaseName)
    : TDBCommunicationsAdapter(recipientDS, databaseName, rtMember, cctSMS), FUser(user),
      FTextMessage(text)
{
    SetCommunicationSource(comms_sources::SBulkText);
}

void TCustSMSCommunicationsAdapter::SetMessageSubjectAndBody(TCommunicationsMessage &message)
{
    message.SetMessageSubject(FTextMessage);
    message.SetUser(FUser);
    // A recipient dataset that is no query gives an empty text, and the message's query SQL is
    // then left untouched.
    if (const QString sql = RecipientQuerySQL(); !sql.isEmpty())
        message.SetQuerySQL(sql);
}
