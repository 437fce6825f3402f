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
/// The reason; nothing went out.
inline const QString SBatchNotRecorded =
    QStringLiteral("Nothing was sent: the send could not be recorded in the communication log: %1");
/// Why the send stopped part-way.
inline const QString SSendStopped = QStringLiteral("The send stopped: %1");
/// Recipients reached, all recipients; then SNotSent and SNotKnown as they apply.
inline const QString SSentOf = QStringLiteral("Sent to %1 of %2 recipients");
inline const QString SNotSent = QStringLiteral("; not sent: %1");
inline const QString SNotKnown =
    QStringLiteral("; not known whether sent (the answer was lost, check with the provider "
                   "before sending to them again): %1");
/// The status message of recipients a stopped send never reached.
inline const QString SNotAttempted = QStringLiteral("Not sent: the send stopped before them.");
/// The reason, when nothing of what went unrecorded was sent.
inline const QString SOutcomeNotRecorded =
    QStringLiteral("The outcome could not be recorded in the communication log: %1");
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
    /// With at least one recipient, first writes the COMMUNICATION_BATCH row and sets the
    /// message's Batch; when that fails nothing is sent (SBatchNotRecorded). Then sends. Each
    /// part the gateway reports done is logged at once in a transaction of its own, so what was
    /// sent stays logged whatever happens later; the recipients no part named are logged when
    /// the send has ended. Nothing is ever sent again.
    ///
    /// A send the gateway stops keeps the parts logged so far; the recipients it never reported
    /// are not logged. A log write that fails stops the send. Either way
    /// ECommunicationsException says why (SSendStopped, SSentNotRecorded), how many of all
    /// recipients were reached and who was not or may not have been (SSentOf and what follows),
    /// naming at most 20 of each. When no log row at all was written, the batch row is removed
    /// again and Batch is 0.
    void Notify(TCommunicationsMessage &message, TCommunicationsGateway &gateway);

private:
    int writeBatchRow(const TCommunicationsMessage &message, const QString &source);
    void removeBatchRow(int batch);

    std::unique_ptr<TzbvCommunicationsLogger> FLogger;
    QString FDatabaseName;
    QList<QPair<QString, QString>> FChannelMappings;
};
