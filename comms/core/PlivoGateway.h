#pragma once

// The Plivo SMS gateway: the provider's REST interface, up to 100 destinations a request, and
// the provider's message key recorded for every recipient a request carried.

#include "comms/core/CommunicationsGateway.h"

class TCallerThread;
class TCommunicationsRecipient;
class TSendCancellation;

namespace plivo_messages {
inline const QString SDebugPhrase = QStringLiteral(" SMS message sent via Plivo to: ");
inline const QString SNoTls = QStringLiteral(
    "Secure Socket Layer requires ssleay32.dll and libeay32.dll on each workstation.");
inline const QString SUnsent = QStringLiteral("Unsent");
inline const QString SNoMobileNumber = QStringLiteral("No Mobile Phone Number found.");
inline const QString SNoRecipients =
    QStringLiteral("No recipients found - if this seems incorrect, check the log to see the "
                   "status of unsent recipients.");
inline const QString SProblems = QStringLiteral("Problems were encountered:\r\n");
inline const QString SSentThrough = QStringLiteral(" message(s) sent through Plivo.");
inline const QString SContentType = QStringLiteral("application/json; charset=UTF-8");
inline const QString SMessagePath = QStringLiteral("/v1/Account/%1/Message/");
/// The provider's public API host; TALLYHALL_PLIVO_URL overrides (a test's own server).
inline const QString SDefaultUrl = QStringLiteral("https://api.plivo.com");
inline const QString SUrlVariable = QStringLiteral("TALLYHALL_PLIVO_URL");
/// The connection's error: no answer came, though the request may have reached the provider.
inline const QString SAnswerLost =
    QStringLiteral("No answer from Plivo (%1); the text may have been sent");
/// A status other than 2xx with no "error" in the answer: status code and reason.
inline const QString SHttpFailure = QStringLiteral("Plivo answered %1 %2; the text was not sent");
/// A 2xx answer that is no JSON object: the reader's message.
inline const QString SAnswerUnreadable =
    QStringLiteral("Plivo's answer could not be read (%1); the text may have been sent");
/// One of the texts above, then the first and last recipient of the request (1-based).
inline const QString SForRecipients = QStringLiteral("%1 to recipients %2 to %3.");
/// The progress of a send: first and last recipient of the request under way, and all.
inline const QString SSendingRange = QStringLiteral("Sending to recipients %1 to %2 of %3");
/// Cancel stopped the send: the first recipient not sent to, and all.
inline const QString SCancelledBefore =
    QStringLiteral("Sending was cancelled before recipient %1 of %2.");
} // namespace plivo_messages

class TPlivoGateway : public TCommunicationsGateway
{
    Q_OBJECT
    Q_PROPERTY(QString AuthorizationId MEMBER FAuthId)
    Q_PROPERTY(QString AuthorizationKey MEMBER FAuthKey)
    Q_PROPERTY(QString PlivoPhoneNumber MEMBER FPhoneNumber)

public:
    /// At most this many destinations go in one request.
    static constexpr int RangeSize = 100;

    TPlivoGateway();
    ~TPlivoGateway() override;

    QString AuthorizationId() const { return FAuthId; }
    void SetAuthorizationId(const QString &v) { FAuthId = v; }
    QString AuthorizationKey() const { return FAuthKey; }
    void SetAuthorizationKey(const QString &v) { FAuthKey = v; }
    QString PlivoPhoneNumber() const { return FPhoneNumber; }
    void SetPlivoPhoneNumber(const QString &v) { FPhoneNumber = v; }

    /// The API host the requests go to.
    QString BaseUrl;

    /// "+1" and the number; empty text stays empty.
    QString ConvertDestination(const QString &destination) const override;
    /// The key with every double quote removed.
    static QString FixProviderKey(const QString &key);
    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    /// Sends the ranges in turn off the window's thread (RunTransmission), reports each range to
    /// OnRecipientsDone on the calling thread as it ends, and ends
    /// with a summary for the user (none when silent). An answer naming an "error" marks its
    /// range "Error" and the send goes on. The send stops with ESMSCommunicationsException,
    /// after reporting the range, when no answer comes (SAnswerLost, its recipients "unknown":
    /// the request may have gone out), when another answer is not 2xx (SHttpFailure, "Error")
    /// or when a 2xx answer is no JSON object (SAnswerUnreadable, "unknown"), and after Cancel
    /// before the next range (SCancelledBefore). No request is ever sent twice.
    void Send(TCommunicationsMessage &message) override;
    QString FriendlyName() const override { return QStringLiteral("Plivo SMS"); }
    TCommunicationsChannelType ChannelType() const override { return cctSMS; }
    QString GatewayNotes() const override;
    bool IsMaskedProperty(const QString &propertyName) const override;

    /// The sent count and the problem lines of the last Send.
    int SentCount() const { return FSentCount; }
    const QString &ProblemText() const { return FProblemText; }

private:
    void sendRanges(TCommunicationsMessage &message, TSendCancellation &cancellation,
                    const TProgressProc &progress);
    /// Hands the range to OnRecipientsDone on the thread Send was called on.
    void rangeDone(TCommunicationsMessage &message, const QList<int> &range);
    void addResult(const QString &text, int first, int end, int queued);
    /// Marks the carried recipients, reports the range and raises `text` for it.
    [[noreturn]] void stopAt(TCommunicationsMessage &message, const QList<int> &range,
                             const QList<TCommunicationsRecipient *> &carried,
                             const QString &status, const QString &text);

    QString FAuthId, FAuthKey, FPhoneNumber;
    int FSentCount = 0;
    QString FProblemText;
    const TCallerThread *FCaller = nullptr;
};
