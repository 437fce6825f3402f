#pragma once

// The stored configuration of each gateway kind: the settings a gateway keeps and how they are
// written into and read back from COMMUNICATION_CHANNEL_CONFIG. The maker's SMS and push
// gateways keep their account secrets encrypted in the text; the others store them as typed.
// Reading raises (EConvertError, or the cipher's error) for a setting that does not convert.

#include "comms/core/CommunicationsGateway.h"

/// "Plivo SMS" (TPlivoGateway): account id, key and sender number, plain.
struct TPlivoChannelSettings
{
    QString AuthId, AuthKey, SourcePhone;

    QString ToXML() const;
    static TPlivoChannelSettings FromXML(const TCommunicationsXmlDocument &document);
};

/// "Tallyhall SMS" (TZbvSmsGateway): account name and key encrypted, sender number trimmed.
struct TZbvSmsChannelSettings
{
    QString AuthId, AuthKey, NumberFrom;

    QString ToXML() const;
    static TZbvSmsChannelSettings FromXML(const TCommunicationsXmlDocument &document);
};

/// "Exchange Server" (TExchangeGateway): host, port and encryption flag as typed.
struct TExchangeChannelSettings
{
    QString UserId, Password, Host;
    int Port = 0;
    bool Encryption = false;

    QString ToXML() const;
    /// A Port that is no integer or an Encryption that is no Boolean fails the load.
    static TExchangeChannelSettings FromXML(const TCommunicationsXmlDocument &document);
};

/// "GMail" (TGMailGateway) and "Zbv Email" (TAwsSmtpGateway): the flags are "1" or "0" and read
/// true only for "1". The Zbv Email password is kept as held, already encrypted; only that
/// kind writes the reply-to settings.
struct TSmtpChannelSettings
{
    QString UserId, Password, DefaultFrom;
    bool UseHTML = false, ReadReceipt = false, DeliveryReceipt = false, BCCMode = false;
    QString ReplyToEMail, ReplyToName;

    QString GMailXML() const;
    QString ZbvEmailXML() const;
    static TSmtpChannelSettings FromXML(const TCommunicationsXmlDocument &document);
};

/// "Tallyhall Push Notification" (TZwqPushNotificationGateway): password encrypted, sender id
/// and base address trimmed.
struct TPushChannelSettings
{
    QString UserName, Password, MessageSenderId, BaseUrl;

    QString ToXML() const;
    static TPushChannelSettings FromXML(const TCommunicationsXmlDocument &document);
};
