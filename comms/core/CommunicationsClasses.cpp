/*
 * Gives the stored text for a channel type and tells whether a source may use a type by testing it
 * against the source's set.
 */
#include "comms/core/CommunicationsClasses.h"

QString ChannelTypeToDBString(TCommunicationsChannelType type)
{
    switch (type) {
    case cctEmail:
        return QStringLiteral("Email");
    case cctSMS:
        return QStringLiteral("SMS");
    case cctPushNotification:
        return QStringLiteral("PUSH");
    }
    // Reached only by a value outside the enumeration, since each named case returns.
    return QStringLiteral("Generic");
}

TCommunicationSource::TCommunicationSource(const QString &name,
                                           TCommunicationsChannelTypes channelTypes)
    : FSourceName(name), FChannelTypes(channelTypes)
{
}

bool TCommunicationSource::GetAllowChannelType(TCommunicationsChannelType type) const
{
    return FChannelTypes.contains(type);
}
