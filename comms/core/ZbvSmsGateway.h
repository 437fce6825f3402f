#pragma once

// The maker's SMS gateway. With a sender number it hands the whole message to the SMS relay;
// without one it uses the older messaging service: login, batches of 50 numbers with retries,
// a per-number result, one CSV log file per batch, logout.

#include "comms/core/CommunicationsGateway.h"
#include "comms/core/Transmission.h"

#include <QList>
#include <functional>

class TCommunicationsRecipient;
class TRestHttpClient;

namespace zbv_sms_messages {
inline const QString SConfirmSend =
    QStringLiteral("You are about to send %1 message(s), Would you like to continue ?");
inline const QString SRelayEnqueued =
    QStringLiteral("Sms enqueued successfully. Thank you for using Tally Hall Sms");
inline const QString SLoginFailed = QStringLiteral("Login to %1 failed, reason: %2");
inline const QString SUnableToConnect = QStringLiteral("Unable to connect to %1, reason: %2");
inline const QString SPostError =
    QStringLiteral("Error encountered posting SMS Message via HTTP:  ");
inline const QString SProcessingBatch = QStringLiteral("Processing Batch: %1 of %2");
inline const QString SServerBusy =
    QStringLiteral("Server is busy waiting... Batch: %1 of %2 - Attempt: %3");
inline const QString SProcessedBatch = QStringLiteral("Processed Batch: %1 of %2");
inline const QString SSentThrough = QStringLiteral("%1 message(s) sent through %2.");
inline const QString SNoText = QStringLiteral("There is no message subject or text to send");
inline const QString SNoValidNumbers = QStringLiteral(
    "There are no valid phone numbers in the list of recipients.  Recipients must have a phone "
    "number including area code.");
inline const QString SProblems =
    QStringLiteral("Problems were encountered:\r\n%1\r\n%2 message(s) sent through %3");
inline const QString SMissingResultCode =
    QStringLiteral("unable to determine message status, missing result code in response");
inline const QString SMissingMessage =
    QStringLiteral("unable to determine message status, missing message value in response");
inline const QString SNoTls = QStringLiteral(
    "Secure Socket Layer requires ssleay32.dll and libeay32.dll on each workstation.");
inline const QString SBatchNotAccepted =
    QStringLiteral("The messaging service did not accept the batch after %1 attempts.");
inline const QString SNoUsableNumber = QStringLiteral("No valid mobile phone number.");
inline const QString SCancelledRecipient =
    QStringLiteral("Sending was cancelled before this message went out.");
inline const QString SSendCancelled =
    QStringLiteral("Sending was cancelled: %1 of %2 message(s) went out through %3.");
inline const QString SLogFileFailed =
    QStringLiteral("The log file of batch %1 could not be written: %2");
inline const QString SLogFileNotWritten = QStringLiteral("%1 (%2)");
inline const QString SStoppedAtBatch = QStringLiteral("Sending stopped at batch %1 of %2: %3");
inline const QString SLogHeader = QStringLiteral(
    "batch,phone_number,query_name,identifier,status,status_message,returned_key,result_string,"
    "debug_message");
/// The older messaging service; TALLYHALL_SMS_SERVICE_URL overrides.
inline const QString SDefaultServiceUrl =
    QStringLiteral("https://sms.tallyhall.net/msg/service.dll");
inline const QString SServiceUrlVariable = QStringLiteral("TALLYHALL_SMS_SERVICE_URL");
} // namespace zbv_sms_messages

/// Escapes text for the messaging service's JSON: control characters, the double quote, the
/// slash and the backslash, and every character from U+0080 as \uXXXX (upper-case digits).
class TZwqJsonStringParser
{
public:
    explicit TZwqJsonStringParser(const QString &text) : FValue(EscapeValue(text)) {}
    const QString &Value() const { return FValue; }
    static QString EscapeValue(const QString &text);

private:
    QString FValue;
};

/// One batch: a slice of the whole message's recipients (not owned).
struct TZwqSmsBatch
{
    const TCommunicationsMessage *Whole = nullptr;
    QList<TCommunicationsRecipient *> Recipients;
};

/// Cuts a message into batches and writes each batch's log file.
class TZwqSmsBatchManager
{
public:
    TZwqSmsBatchManager(const TCommunicationsMessage &message, int batchSize);

    int getTotalMessageCount() const;
    /// Hands out the next batch; false when none is left.
    bool hasMoreBatches();
    const TZwqSmsBatch &Batch() const { return FBatch; }
    int CurrentBatch() const { return FCurrentBatch; }
    int BatchCount() const { return FBatchCount; }
    bool IsLastBatch() const { return FIsLastBatch; }

    bool FIsLog = false;
    /// Where the log files go.
    QString LogFolder;
    /// Writes the current batch's CSV file when logging is on; raises Exception naming the file
    /// when it cannot be written.
    void createLogFile(const QString &aHttpResultStr, const QString &aDebugMsg,
                       const QString &aDebugStatus);

private:
    const TCommunicationsMessage *FCommMessageCurrent;
    int FCurrentBatch = 0;
    int FBatchCount = 0;
    int FBatchSize = 0;
    TZwqSmsBatch FBatch;
    bool FIsLastBatch = false;
};

class TZbvSmsGateway : public TCommunicationsGateway
{
    Q_OBJECT
    Q_PROPERTY(QString AuthorizationId MEMBER FAuthID)
    Q_PROPERTY(QString AuthorizationKey MEMBER FAuthKey)
    Q_PROPERTY(QString NumberFrom MEMBER FNumberFrom)

public:
    TZbvSmsGateway();
    ~TZbvSmsGateway() override;

    QString AuthorizationId() const { return FAuthID; }
    void SetAuthorizationId(const QString &v) { FAuthID = v; }
    QString AuthorizationKey() const { return FAuthKey; }
    void SetAuthorizationKey(const QString &v) { FAuthKey = v; }
    QString NumberFrom() const { return FNumberFrom; }
    void SetNumberFrom(const QString &v) { FNumberFrom = v; }

    /// The older service's address ("…/msg/service.dll").
    QString ServiceUrl;
    /// Where the per-batch CSV files go.
    QString LogFolder;
    /// Waits between attempts and after each batch (milliseconds); by default a wait that
    /// Cancel ends at once. Tests put in one that never sleeps.
    std::function<void(int)> Sleep;
    /// The database user the relay records as the sender; empty when it cannot be read.
    std::function<QString()> CurrentUser;

    /// "+1" and the digits when exactly ten remain; empty text otherwise.
    QString ConvertDestination(const QString &destination) const override;
    TCommunicationsRecipient *RecipientByPhoneNumber(const TZwqSmsBatch &batch,
                                                     const QString &phoneNumber) const;
    void SetFromXML(const TCommunicationsXmlDocument &document) override;
    QString ToXML() const override;
    /// Asks, then sends. The older service's batches run through RunTransmission, so the
    /// widget layer keeps them off the window's thread with progress and Cancel; its messages
    /// to the user are shown afterwards on the calling thread. After Cancel, or a failure once
    /// texts went out, the recipients not reached are marked and Send returns normally, so the
    /// caller records what went out. A log file that cannot be written never stops the send:
    /// the closing message names it.
    void Send(TCommunicationsMessage &message) override;
    /// Ends a running send of the older service after the current request: waits end at once
    /// and no further batch goes out. Callable from any thread.
    void Cancel() { FCancel.cancel(); }
    QString FriendlyName() const override { return QStringLiteral("Tallyhall SMS"); }
    TCommunicationsChannelType ChannelType() const override { return cctSMS; }
    QString GatewayNotes() const override;
    bool IsMaskedProperty(const QString &propertyName) const override;

    /// The request body of a batch; raises SNoText or SNoValidNumbers.
    QString CreateContent(const TZwqSmsBatch &batch) const;
    /// Reads one transmission answer into the batch's recipients; raises when it is no object.
    void ProcessResponse(const TZwqSmsBatch &batch, const QByteArray &answer);

private:
    void sendThroughRelay(TCommunicationsMessage &message, const QString &user);
    void sendThroughService(TZwqSmsBatchManager &manager);
    void login();
    void logout();
    enum class Outcome { Accepted, NotAccepted, Cancelled };
    /// Posts one batch until it is processed, the attempts run out or the send is cancelled;
    /// the HTTP result text.
    Outcome transmit(const TZwqSmsBatch &batch, const QString &content, int batchNumber,
                     int batchCount, QString &resultText);
    void writeLogFile(TZwqSmsBatchManager &manager, const QString &resultText,
                      const QString &debugMessage, const QString &debugStatus);
    std::unique_ptr<TRestHttpClient> newClient() const;
    void progress(int current, int total, const QString &text);
    void tell(const QString &text) const;

    QString FSID;
    QString FAuthID, FAuthKey, FNumberFrom;
    int FTotalMessageCount = 0;
    bool FIsSilent = false;
    TSendCancellation FCancel;
    /// While the transmission runs: where progress goes, and the messages kept for afterwards.
    TProgressProc FReport;
    bool FDeferTells = false;
    mutable QStringList FToldLater;
    QStringList FLogProblems;
};
