#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class IMxResolver;

/// One message for direct delivery to each recipient's mail exchanger.
struct TDirectDelivery
{
    QString From, To, Cc, Bcc, HeloName, UserName, RecipientName;
    int Port = 25;
    /// The complete message for one recipient (headers and body, no closing dot line).
    std::function<QByteArray(const QString &Recipient)> BuildMessage;
    std::function<void(const QString &RecipientAddress, const QString &Message,
                       const QString &Status, const QString &RecipientName)>
        MailStatus;
    /// Passed back as the report's message text.
    QString Body;
};

namespace direct_delivery_messages {
/// The progress dialog while the recipients' exchangers are asked and spoken to.
inline const QString SDeliveringCaption = QStringLiteral("Delivering mail");
inline const QString SDeliveringTo = QStringLiteral("Delivering to %1 (%2 of %3)");
/// The report of a recipient that Cancel left without its copy.
inline const QString SNotSentCancelled =
    QStringLiteral("Not sent: the delivery was cancelled before this recipient.");
} // namespace direct_delivery_messages

/// Delivers to every recipient in turn, without a thread of the component's own: To, then Bcc,
/// then Cc, one connection each. A connect time-out moves on to the next exchanger. Every
/// failure is reported through MailStatus (and the debug log), never raised; the next
/// recipient is tried. The look-ups and conversations go through the transmission runner, so
/// from the window's thread they wait on a worker behind a progress dialog; BuildMessage and
/// MailStatus are called on the calling thread. Cancel ends the delivery before the next
/// recipient, and each recipient left is reported as SNotSentCancelled.
void DeliverUnthreaded(const TDirectDelivery &D);

/// Delivers one recipient's copy; false when it failed (reported as DeliverUnthreaded does).
bool ActualMailWithInternalSMTP(const TDirectDelivery &D, const QString &SingleRecipient);

/// Direct delivery on a thread of its own. The messages are built on the creating thread, so
/// the thread works only on its own copies. Only the first exchanger of a domain is tried and
/// the first failure ends the delivery; the failure is written to the debug log and, while the
/// owner given at creation still exists, reported through MailStatus on the main thread, one
/// report at a time. The object deletes itself when the thread ends; threads still running when
/// the application quits are waited for.
class TEmailThread : public QThread
{
    Q_OBJECT
public:
    /// Builds each recipient's message with D.BuildMessage and starts at once.
    TEmailThread(const TDirectDelivery &D, QObject *Owner);
    /// One message for every recipient; starts at once.
    TEmailThread(const TDirectDelivery &D, const QByteArray &Message, QObject *Owner);
    ~TEmailThread() override;

    /// The failure text of the delivery, empty while none happened.
    QString ErrorMessage() const;

    /// Waits for every running thread of this kind, at most Ms milliseconds in all; true when
    /// none is left running.
    static bool WaitForAll(int Ms);

protected:
    void run() override;

private:
    void init(QObject *Owner);
    void deliver();
    void SendErrorMessageToWorld(const QString &Status);

    TDirectDelivery m_delivery;
    QHash<QString, QByteArray> m_messages;
    QByteArray m_message;
    bool m_oneMessage = false;
    QPointer<QObject> m_owner;
    std::shared_ptr<IMxResolver> m_resolver;
    bool m_hadOwner = false;
    QString m_currentHost;
    QString m_errorMessage;
};

/// This computer's internet name: its public address from the IP-echo page (host from the
/// settings; empty result when none is set or the request fails), then that address's PTR name,
/// or the address itself when it has none. Socket errors of the HTTP client pass through.
QString GetMyInternetDNS();

/// "No mail server found in DNS search."
extern const char *const SNoMailServerFound;
/// "Could not find mail server address through DNS."
extern const char *const SMailServerDnsFailed;
/// "No recipient(s) specified"
extern const char *const SNoRecipientsSpecified;
