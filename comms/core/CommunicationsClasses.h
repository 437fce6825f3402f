#pragma once

// The vocabulary of the communications framework: channel types, recipient types and the
// communication sources that may send on certain channels.

#include "comms/core/MailTypes.h"

#include <QString>
#include <initializer_list>

enum TCommunicationsChannelType { cctEmail, cctSMS, cctPushNotification };

/// A set of channel types; as a bit mask e-mail is 1, SMS 2 and push 4.
class TCommunicationsChannelTypes
{
public:
    constexpr TCommunicationsChannelTypes() = default;
    constexpr TCommunicationsChannelTypes(std::initializer_list<TCommunicationsChannelType> types)
    {
        for (TCommunicationsChannelType t : types)
            m_mask |= bit(t);
    }
    static constexpr TCommunicationsChannelTypes fromMask(int mask)
    {
        TCommunicationsChannelTypes s;
        s.m_mask = mask & 7;
        return s;
    }
    constexpr int mask() const { return m_mask; }
    constexpr bool contains(TCommunicationsChannelType t) const { return (m_mask & bit(t)) != 0; }
    constexpr bool operator==(const TCommunicationsChannelTypes &) const = default;

private:
    static constexpr int bit(TCommunicationsChannelType t) { return 1 << int(t); }
    int m_mask = 0;
};

enum TRecipientType { rtMember, rtEmployer, rtUnspecified };

/// Body format of an e-mail message: the mail component's content kinds.
using TEmailContentType = TContentType;

/// The text stored for a channel type: "Email", "SMS", "PUSH", or "Generic" for any other value.
QString ChannelTypeToDBString(TCommunicationsChannelType type);

/// A named sender of messages and the channel types it may use.
class TCommunicationSource
{
public:
    TCommunicationSource(const QString &name, TCommunicationsChannelTypes channelTypes);

    const QString &SourceName() const { return FSourceName; }
    TCommunicationsChannelTypes ChannelTypes() const { return FChannelTypes; }
    bool GetAllowChannelType(TCommunicationsChannelType type) const;
    bool AllowChannel(TCommunicationsChannelType type) const { return GetAllowChannelType(type); }
    bool AllowEmail() const { return GetAllowChannelType(cctEmail); }
    bool AllowSMS() const { return GetAllowChannelType(cctSMS); }

private:
    QString FSourceName;
    TCommunicationsChannelTypes FChannelTypes;
};
