#pragma once

// The one entry point for bulk e-mail, text messages and push notifications: the registry of
// communication sources and the service that sends a message on the channel assigned to its
// source, records the send in COMMUNICATION_BATCH and logs it.

#include "comms/core/CommunicationsClasses.h"
#include "comms/core/CommunicationsGateway.h"
#include "comms/core/zbvDBLogger.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <memory>

class TCommunicationsAdapter;
class TCommunicationsMessage;

namespace comms_service_messages {
inline const QString SAlreadyRegistered = QStringLiteral(" has already been registered.");
inline const QString SServiceMustBeEnabled =
    QStringLiteral("Communications Service must be enabled.");
/// Count of recipients, the reason, and who the message went to.
inline const QString SSentNotRecorded =
    QStringLiteral("The message went out to %1 recipient(s), but the send could not be recorded "
                   "in the communication log: %2\r\nSent to:\r\n%3");
inline const QString SMoreRecipients = QStringLiteral("... and %1 more");
} // namespace comms_service_messages

/// The registered communication sources, in registration order.
QList<TCommunicationSource> RegisteredCommunicators();
/// Registers a source; raises ECommunicationsException "<name> has already been registered."
/// for a name registered before (ignoring case).
void RegisterCommunicationSource(const QString &sourceName,
                                 TCommunicationsChannelTypes channelTypes);
bool IsCommunicationSourceRegistered(const QString &sourceName);

/// Sends messages through the gateway of the channel assigned to their source. One instance
/// lives as long as the main window; all work runs on the calling (main) thread.
class TCommunicationsService : public QObject
{
    Q_OBJECT

public:
    /// Takes ownership of `logger`; without one the base logger is used, which refuses to log.
    /// Reads the channel assignments (RefreshChannels).
    TCommunicationsService(std::unique_ptr<TzbvCommunicationsLogger> logger,
                           const QString &databaseName, QObject *owner = nullptr);
    ~TCommunicationsService() override;

    /// The database name of the service made last (the text gateway finds its user there).
    static QString CurrentDatabaseName();

    const QString &DatabaseName() const { return FDatabaseName; }
    TzbvCommunicationsLogger &Logger() const { return *FLogger; }
    /// The assignments as read: source name and configuration text, in the join's order.
    const QList<QPair<QString, QString>> &ChannelMappings() const { return FChannelMappings; }

    TProgressProc OnSendProgress;
    TGatewayNotifyEvent OnSendStart;
    TGatewayNotifyEvent OnSendEnd;

    /// Re-reads which channel configuration each source uses.
    void RefreshChannels();
    /// Appends each registered source once per channel type (e-mail, SMS, push) that it allows
    /// and that is in `channelTypes`.
    void LoadRegisteredSources(QStringList &list, TCommunicationsChannelTypes channelTypes) const;

    /// Sends the adapter's message under the adapter's source.
    void Notify(TCommunicationsAdapter &adapter);
    /// Sends through a gateway made from the configuration of the first assignment of
    /// `sourceName` (ignoring case); the gateway is freed afterwards, also on failure.
    void Notify(TCommunicationsMessage &message, const QString &sourceName);
    /// Sends, then writes (with at least one recipient) the COMMUNICATION_BATCH row, setting
    /// the message's Batch, and the logger's rows as one unit: all of them or none. A failing
    /// send writes and logs nothing. When the send went out but the unit fails, nothing of it is
    /// kept, Batch is 0, and ECommunicationsException (SSentNotRecorded) says who the message
    /// went to and why it was not recorded.
    void Notify(TCommunicationsMessage &message, TCommunicationsGateway &gateway);

private:
    int writeBatchRow(const TCommunicationsMessage &message, const QString &source);

    std::unique_ptr<TzbvCommunicationsLogger> FLogger;
    QString FDatabaseName;
    QList<QPair<QString, QString>> FChannelMappings;
};
