/*
 * Keeps the channel's account, sender id and hub address in fields and converts them from and to
 * the configuration XML. Each send makes its own hub client and logs in first, because posting the
 * message uses the token and organization that login stores in that client.
 */
#include "comms/core/ZwqPushNotificationGateway.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/uMessageHubRestClient.h"
#include "platform/core/PromptService.h"

void TZwqPushNotificationGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    const TPushChannelSettings settings = TPushChannelSettings::FromXML(document);
    FUserName = settings.UserName;
    FPassword = settings.Password;
    FMessageSenderId = settings.MessageSenderId;
    FBaseUrl = settings.BaseUrl;
}

QString TZwqPushNotificationGateway::ToXML() const
{
    // Filled by position, so the values must stay in the order in which TPushChannelSettings
    // declares its fields.
    return TPushChannelSettings{FUserName, FPassword, FMessageSenderId, FBaseUrl}.ToXML();
}

QString TZwqPushNotificationGateway::GatewayNotes() const
{
    return QStringLiteral("This is the Tallyhall push notification service; contact Tallyhall "
                          "through its web page to set up a push notification account.");
}

void TZwqPushNotificationGateway::Send(TCommunicationsMessage &message)
{
    FIsSilent = message.IsSilent();
    TMessageHubRestClient client(FBaseUrl);
    if (OnSendProgress)
        OnSendProgress(1, 1, push_gateway_messages::SAuthenticating);
    client.login(FUserName, FPassword);
    if (OnSendProgress)
        OnSendProgress(1, 1, push_gateway_messages::SSending);
    client.SendMessage(FMessageSenderId, message);
    // login and SendMessage throw on failure, so this confirmation appears only after the hub has
    // accepted the message.
    if (!FIsSilent)
        ShowMessage(push_gateway_messages::SEnqueued);
}
