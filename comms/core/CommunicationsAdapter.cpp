/*
 * Assembles a message in a fixed order: GetMessage obtains the message object from an overridable
 * method, stamps the communication source on it, then has the derived adapter fill in recipients
 * before subject and body, so the last step can rely on the earlier ones.
 */
#include "comms/core/CommunicationsAdapter.h"

TCommunicationsAdapter::TCommunicationsAdapter(TCommunicationsChannelType channelType,
                                               const QString &databaseName)
    : FCommunicationChannelType(channelType), FDatabaseName(databaseName)
{
}

TCommunicationsAdapter::~TCommunicationsAdapter() = default;

std::unique_ptr<TCommunicationsMessage> TCommunicationsAdapter::GetCommunicationsMessage()
{
    return std::make_unique<TCommunicationsMessage>();
}

QString TCommunicationsAdapter::GetCommunicationSource() const
{
    return FCommunicationSource;
}

std::unique_ptr<TCommunicationsMessage> TCommunicationsAdapter::GetMessage()
{
    std::unique_ptr<TCommunicationsMessage> message = GetCommunicationsMessage();
    message->SetCommunicationSource(GetCommunicationSource());
    SetRecipients(*message);
    SetMessageSubjectAndBody(*message);
    return message;
}
