#pragma once

// The poll for inbound text messages: the service that fetches them (filled in by the
// communications subsystem at start-up; until then a service that does nothing) and the
// bookkeeping of which message each user was last told about.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace shell {

/// One inbound text message as the service reports it.
struct TInboundMessage
{
    QString Id;
    QString From;
    QString Text;
    QDateTime Received;
};
using TInboundMessageList = QList<TInboundMessage>;

/// The text-message account of one database.
struct TTextCredentials
{
    QString UserName;
    QString Password;
    QString SendingNumber;
};

using TInboundSuccessCallback = std::function<void(const TInboundMessageList &AMessages)>;
using TInboundErrorCallback = std::function<void(const QString &AErrorMessage)>;

/// The text-message service as the main window uses it.
class IInboundMessageService
{
public:
    virtual ~IInboundMessageService();
    /// The account of the database of that name; throws when it cannot be read.
    virtual TTextCredentials GetTextCredentials(const QString &DatabaseName) = 0;
    /// Starts a request for the newest inbound messages and returns at once. The callbacks may
    /// be called on any thread, once each request, one or the other.
    virtual void StartRecentInboundMessages(const TTextCredentials &Credentials, int Page,
                                            int PerPage, TInboundSuccessCallback OnSuccess,
                                            TInboundErrorCallback OnError) = 0;
};

/// The installed service (one that has no account and never calls back until one is set).
IInboundMessageService &InboundMessageService();
/// Installs `service` (not owned; nullptr restores the do-nothing one).
void SetInboundMessageService(IInboundMessageService *service);

/// File names of the poll, in the standard report folder.
inline const QString InboundUsersFileName = QStringLiteral("Parleyo_Users.ini");
inline const QString InboundLogFileName = QStringLiteral("Parleyo.log");
inline const QString InboundUsersSection = QStringLiteral("LAST_SNS_ID");

/// `folder` with a trailing separator.
QString WithTrailingDelimiter(const QString &folder);

/// Records the newest message `messageId` for `userName` in the users file of `folder`. True
/// when it differs from the one recorded (the user is to be told); the file is updated then.
/// Calls are serialised.
bool RecordNewestInboundMessage(const QString &folder, const QString &userName,
                                const QString &messageId);
/// Appends one dated line to the log file of `folder`. Calls are serialised.
void AppendInboundError(const QString &folder, const QString &message, const QDateTime &now);

/// The notification texts for message `messageId`.
inline const QString InboundNotificationName = QStringLiteral("Tallyhall");
inline const QString InboundNotificationText =
    QStringLiteral("For more information go to Tallyhall/Tools/Inbound Text Messages");
QString InboundNotificationTitle(const QString &messageId);

} // namespace shell
