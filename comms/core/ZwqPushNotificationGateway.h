#pragma once

// The maker's push notification gateway: logs in to the message hub with the channel's account
// and hands the whole message to one of the hub's message senders.

#include "comms/core/CommunicationsGateway.h"

namespace push_gateway_messages {
inline const QString SAuthenticating = QStringLiteral("Authenticating...");
inline const QString SSending = QStringLiteral("Sending message...");
inline const QString SEnqueued =
    QStringLiteral("Push notifications enqueued successfully. Thank you for using Tally Hall.");
} // namespace push_gateway_messages

class TZwqPushNotificationGateway : public TCommunicationsGateway
{
    Q_OBJECT
    Q_PROPERTY(QString UserName MEMBER FUserName)
    Q_PROPERTY(QString Password MEMBER FPassword)
    Q_PROPERTY(QString MessageSenderId MEMBER FMessageSenderId)
    Q_PROPERTY(QString BaseUrl MEMBER FBaseUrl)

public:
    QString FUserName, FPassword, FMessageSenderId, FBaseUrl;

    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    void Send(TCommunicationsMessage &message) override;
    QString FriendlyName() const override { return QStringLiteral("Tallyhall Push Notification"); }
    TCommunicationsChannelType ChannelType() const override { return cctPushNotification; }
    QString GatewayNotes() const override;

private:
    bool FIsSilent = false;
};
