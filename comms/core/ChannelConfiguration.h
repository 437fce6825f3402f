#pragma once

// The stored configuration of each gateway kind: the settings a gateway keeps and how they are
// written into and read back from COMMUNICATION_CHANNEL_CONFIG. Every account key and password
// is stored encrypted with the program's credential cipher; a clear one stored before is read
// as it stands and written encrypted by the next save. Reading raises (EConvertError, or the
// cipher's error) for a setting that does not convert.

#include "comms/core/CommunicationsGateway.h"

/// "Plivo SMS" (TPlivoGateway): account id and sender number plain, the key encrypted.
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

/// "Exchange Server" (TExchangeGateway): host, port and encryption flag as typed, the password
/// encrypted.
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
/// true only for "1"; the password is stored encrypted. Password is the clear text for GMail;
/// the Zbv Email gateway holds its password as cipher text, so for that kind Password is the
/// cipher text (a clear one is encrypted on writing and on reading). Only that kind writes the
/// reply-to settings.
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
