#pragma once

// Reading and writing communication channels and their source assignments for the channel
// configuration dialog, and a gateway's published settings as a list the dialog edits.

#include "comms/core/CommunicationsGateway.h"

#include <QList>
#include <QMetaType>
#include <QVariant>

struct TChannelRow
{
    QString Code, Config, Type;
};

/// Every channel, in code order.
QList<TChannelRow> LoadCommunicationChannels(const QString &databaseName);
/// The sources assigned to `code` (handled) or to any other channel (not handled).
QStringList ChannelSources(const QString &databaseName, const QString &code, bool handled);
/// True when two configuration texts say the same: equal but for the cipher text of secrets
/// that decrypt to the same text (every encryption of a secret reads differently).
bool SameChannelConfiguration(const QString &first, const QString &second);
/// Writes one channel and its source rows as one unit: a new row when `oldCode` is empty,
/// otherwise the row of `oldCode` takes the new code (its source rows follow through the
/// cascading key) and configuration, its stored text kept when it says the same
/// (SameChannelConfiguration); then the channel's source rows become `sources`.
void ApplyCommunicationChannel(const QString &databaseName, const QString &oldCode,
                               const QString &code, const QString &typeText,
                               const QString &configuration, const QStringList &sources);
/// Deletes the channel; its source rows go with it through the cascading key.
void DeleteCommunicationChannel(const QString &databaseName, const QString &code);

/// One published setting of a gateway: integer, Boolean or text.
struct TGatewaySetting
{
    QString Name;
    QMetaType::Type Type = QMetaType::QString;
    QVariant Value;
    bool Masked = false;
};

/// The writable integer, Boolean and text properties, base class first, with their values.
QList<TGatewaySetting> GatewaySettings(const TCommunicationsGateway &gateway);
/// Sets each named property from the list.
void SetGatewaySettings(TCommunicationsGateway &gateway, const QList<TGatewaySetting> &settings);
