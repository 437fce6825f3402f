#pragma once

#include "comms/DirectDelivery.h"
#include "comms/core/MailMessage.h"
#include "comms/core/MailTypes.h"
#include "comms/core/MailUtils.h"
#include "platform/core/Component.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class TzbvMailMsg;

/// A progress or diagnostic line of a send.
using TEmailStatusEvent =
    std::function<void(TObject *Sender, TMailMessage *mailMessage, const QString &status,
                       TEmailLifeCycle lifeCycle, TLogType logType)>;
/// Asked when the SMTP server refuses recipients; clearing ContinueSending stops the send.
using TRecipientsRejectedEvent = std::function<void(
    TObject *Sender, const QStringList &RejectedRecipients, bool &ContinueSending)>;

/// Process-wide header defaults, used when the component's own value is empty. The main window
/// fills some of them at its first show.
extern QString ECom_Union, ECom_LocalNum, ECom_AppAgent, Ecom_SenderEmail, Ecom_ReplyToEmail,
    Ecom_ReplyToName, ECom_ZBVData;

inline constexpr int GlobalEmailMaxRecipients = 50;
inline constexpr int GlobalEmailRateLimit = 10;
/// The mailer name when neither AppAgent nor its default is set.
inline const QString DefaultMailerName = QStringLiteral("ZBVApplication");

/// Opens a URL or a local file with the desktop (the browser, the mail program, the file
/// manager); false when it could not. Tests install a recorder so nothing is launched.
using TMailUrlOpener = std::function<bool(const QUrl &Url)>;
extern TMailUrlOpener MailUrlOpener;

/// Site settings of the mail component, read from the system-wide key
/// "Software\ZBV\Tallyhall\Mail" (each value has a default).
struct TzbvMailSettings
{
    /// Host of the web-mail compose page (value "WebMailHost").
    QString WebMailHost = QStringLiteral("mail.webmail.example");
    /// Factory defaults of the program's e-mail form ("RelayHost", "RelayUser").
    QString RelayHost = QStringLiteral("smtp.relay.example");
    QString RelayUser = QStringLiteral("office@union.example");
    /// Factory default of the form's From ("RelayFrom").
    QString RelayFrom = QStringLiteral("apikey");
};
TzbvMailSettings MailSettings();
void SetMailSettings(const TzbvMailSettings &settings);
/// Reads the settings from the system-wide registry key and installs them.
TzbvMailSettings LoadMailSettings();

// Validation texts.
inline const QString SEmailSendingFailure = QStringLiteral("Email Sending Failure: ");
inline const QString SRecipientsNotAssigned = QStringLiteral("Recipients is not assigned.");
inline const QString SSenderNotAssigned = QStringLiteral("Sender is not assigned.");
inline const QString SNothingToSend =
    QStringLiteral("Message or Subject or Attachments need to be assigned.");
inline const QString SNoMailHost =
    QStringLiteral("For external SMTP (mail server) connection you must assign a host and "
                   "possibly a username and password.");
inline const QString SNoPickupDir =
    QStringLiteral("For IIS connections you must assign a pickup directory in PickupDir.");
inline const QString SPickupNoAttachments =
    QStringLiteral("IIS email connections cannot send attachments.");
inline const QString SThreadedMapiOrIis =
    QStringLiteral("Threaded email cannot be sent to Mapi or IIS.");
inline const QString SMapiNoRtf = QStringLiteral(
    "MAPI-based email (Outlook) cannot send RTF in the message body.  Send as an attachment.");
inline const QString SUnknownMailMethod = QStringLiteral("Unknown mail method: %1");
inline const QString SMapiProblem =
    QStringLiteral("Problem generating email via MAPI: Flags = %1; Result code = %2");
/// The progress dialog of a send to the mail server: its caption, and batch of batches.
inline const QString SSendingMail = QStringLiteral("Sending E-Mail");
inline const QString SSendingBatch = QStringLiteral("Sending batch %1 of %2");
inline const QString SAttachmentsNotCopied =
    QStringLiteral("One or more file attachments could not be copied: ");

/// The one mail-sending component: one outgoing e-mail with its delivery settings, sent by
/// MailIt through the mail method. Set MailMethod, the server settings, the addresses, subject,
/// body, attachments and events, then call MailIt or MailItEx; ClearEmailData before reusing
/// the component for another message.
///
/// Addresses are stored as given; under methods 2, 32 and 64 MailIt sanitises them first (so
/// the order of setting method and addresses does not matter) and lists refused entries in
/// BadAddresses.
class TzbvMailMsg : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int MailMethod READ MailMethod WRITE SetMailMethod)
    Q_PROPERTY(QString EmailTo READ EmailTo WRITE SetEmailTo)
    Q_PROPERTY(QString BCC READ BCC WRITE SetBCC)
    Q_PROPERTY(QString CC READ CC WRITE SetCC)
    Q_PROPERTY(QString From READ From WRITE SetFrom)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString MessageBody READ MessageBody WRITE SetMessageBody)
    Q_PROPERTY(QString MailHost READ MailHost WRITE SetMailHost)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(bool UseThread READ UseThread WRITE SetUseThread)
    Q_PROPERTY(QString PickupDir READ PickupDir WRITE SetPickupDir)

public:
    explicit TzbvMailMsg(QObject *AOwner = nullptr);
    ~TzbvMailMsg() override;

    // ---- sending
    /// Validates and sends by MailMethod; desktop-method problems are shown and the send goes
    /// on. KeepConnection is ignored.
    void MailIt(bool KeepConnection = false);
    /// The same; desktop-method problems are raised as EzbvMailException.
    void MailItEx(bool KeepConnection = false);
    /// Raises EzbvMailException when the message cannot be sent by its method.
    void ValidateProperties();
    /// Empties the message (addresses, subject, body, attachments, the reply-to values of the
    /// component, stream attachments); keeps method, server settings and BadAddresses.
    void ClearEmailData();
    /// Keeps a copy of `Data` as an attachment named `FileName`.
    void AddStreamAttachment(const QString &FileName, const QByteArray &Data);
    void ClearAttachmentStreamList();
    int StreamAttachmentCount() const { return int(FStreams.size()); }
    /// Closes the internal SMTP client's connection (nothing is kept open between sends).
    void Disconnect() {}
    static QString GetContentTypeText(TContentType ContentType);
    void EmailStatus(const QString &Status, TEmailLifeCycle LifeCycle, TLogType LogType);
    void MailStatus(const QString &RecipientAddress, const QString &aMessage, const QString &Status,
                    const QString &RecipientName);
    /// The sanitising rule under the current method (unchanged text for other methods).
    QString SanitizeAddresses(const QString &Addresses, const QString &AddressType, bool Single);
    /// Fills MailMessage for SMTP from the properties.
    void PrepSendMailSMTP();
    /// The duplicate test over the component's table, at the environment's clock.
    bool IsThisADupe(const QString &Key);
    /// This computer's internet name, for the HELO name.
    QString GetMyInternetDNS();

    // ---- properties
    int MailMethod() const { return FMailMethod; }
    /// Methods 4 and 8 switch UseThread off.
    void SetMailMethod(int Value);
    QString EmailTo() const { return FEmailTo; }
    void SetEmailTo(const QString &Value) { FEmailTo = Value; }
    QString BCC() const { return FBCC; }
    void SetBCC(const QString &Value) { FBCC = Value; }
    QString CC() const { return FCC; }
    void SetCC(const QString &Value) { FCC = Value; }
    QString From() const { return FFrom; }
    void SetFrom(const QString &Value) { FFrom = Value; }
    QString Subject() const { return FSubject; }
    void SetSubject(const QString &Value) { FSubject = Value; }
    /// The body stream's content when one is set, else the stored text.
    QString MessageBody() const;
    /// Every line break becomes CR LF.
    void SetMessageBody(const QString &Value);
    /// A body kept by the caller (not owned); nullptr for none.
    const QString *MessageBodyStream() const { return FMessageBodyStream; }
    void SetMessageBodyStream(const QString *Value) { FMessageBodyStream = Value; }
    const QStringList &AttachmentFileList() const { return FAttachmentFileList; }
    QStringList &AttachmentFileList() { return FAttachmentFileList; }
    void SetAttachmentFileList(const QStringList &Value) { FAttachmentFileList = Value; }
    QString ReadRecipient() const { return FReadRecipient; }
    void SetReadRecipient(const QString &Value) { FReadRecipient = Value; }
    bool DeliveryReceipt() const { return FDeliveryReceipt; }
    void SetDeliveryReceipt(bool Value) { FDeliveryReceipt = Value; }
    int DelayBetweenDupes() const { return FDelayBetweenDupes; }
    void SetDelayBetweenDupes(int Value) { FDelayBetweenDupes = Value; }
    bool SuppressDupes() const { return FSuppressDupes; }
    void SetSuppressDupes(bool Value) { FSuppressDupes = Value; }
    QString MailHost() const { return FMailHost; }
    void SetMailHost(const QString &Value) { FMailHost = Value; }
    void SetUserHost(const QString &Value) { SetMailHost(Value); }
    QString UserName() const { return FUserName; }
    void SetUserName(const QString &Value) { FUserName = Value; }
    void setUsername(const QString &Value) { SetUserName(Value); }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &Value) { FPassword = Value; }
    TContentType ContentType() const { return FContentType; }
    void SetContentType(TContentType Value) { FContentType = Value; }
    QString HeloName() const { return FHeloName; }
    void SetHeloName(const QString &Value) { FHeloName = Value; }
    bool UseThread() const { return FUseThread; }
    void SetUseThread(bool Value) { FUseThread = Value; }
    void setUseThread(bool Value) { SetUseThread(Value); }
    QString PickupDir() const { return FPickupDir; }
    /// Appends a "/" when the value does not end with a folder separator.
    void SetPickupDir(const QString &Value);
    QString RecipientName() const { return FRecipientName; }
    void SetRecipientName(const QString &Value) { FRecipientName = Value; }
    quintptr Apphandle() const { return FApphandle; }
    void SetApphandle(quintptr Value) { FApphandle = Value; }
    static bool UseOpenSsl();
    static void SetUseOpenSsl(bool Value);
    TMailMessage *MailMessage() { return &FMailMessage; }
    bool UseEncryption() const { return FUseEncryption; }
    void SetUseEncryption(bool Value) { FUseEncryption = Value; }
    int Port() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }
    QString Union() const;
    void SetUnion(const QString &Value) { FUnion = Value; }
    QString LocalNum() const;
    void SetLocalNum(const QString &Value) { FLocalNum = Value; }
    QString AppAgent() const;
    void SetAppAgent(const QString &Value) { FAppAgent = Value; }
    QString SenderEmail() const;
    void SetSenderEmail(const QString &Value) { FSenderEmail = Value; }
    QString ReplyToEmail() const;
    void SetReplyToEmail(const QString &Value) { FReplyToEmail = Value; }
    QString ReplyToName() const;
    void SetReplyToName(const QString &Value) { FReplyToName = Value; }
    QString ZBVData() const;
    void SetZBVData(const QString &Value) { FZBVData = Value; }
    int RateLimit() const { return FRateLimit; }
    /// Values below 1 are taken as 1 (the pause between batches is 1000 div RateLimit ms).
    void SetRateLimit(int Value) { FRateLimit = qMax(1, Value); }
    int MaxRecipients() const { return FMaxRecipients; }
    void SetMaxRecipients(int Value) { FMaxRecipients = Value; }
    const QStringList &BadAddresses() const { return FBadAddresses; }
    bool Verbose() const { return FVerbose; }
    void SetVerbose(bool Value) { FVerbose = Value; }
    bool SocketLogging() const { return FSocketLogging; }
    void SetSocketLogging(bool Value) { FSocketLogging = Value; }
    bool IncludeBadAddressReason() const { return FIncludeBadAddressReason; }
    void SetIncludeBadAddressReason(bool Value) { FIncludeBadAddressReason = Value; }

    // ---- events
    TEmailStatusEvent OnEmailStatus;
    TRecipientsRejectedEvent OnRecipientsRejected;
    /// Methods 2 and 64: called once the server accepted a batch's message, with the
    /// recipients it accepted for it, before the next batch goes out. What it raises ends the
    /// send.
    std::function<void(const QStringList &Accepted)> OnBatchSent;
    TMailStatusEvent OnMailStatus;
    void SetMailStatus(const TMailStatusEvent &Value) { OnMailStatus = Value; }

    /// The pause between SMTP batches (milliseconds); tests replace it. Unset: the thread sleeps.
    std::function<void(int Ms)> PauseBetweenBatches;

    // ---- transports (called by MailIt by method)
    void MailWithSynapse();
    void MailWithInternalSMTP();
    /// Delivers one recipient's copy on the calling thread; failures are reported, not raised.
    void ActualMailWithInternalSMTP(const QString &SingleRecipient);
    /// Clears Servers and fills it with the domain's exchangers ("pref=host", sorted).
    void GetMXDNS(const QString &DnsServer, const QString &Domain, QStringList *Servers);
    void MailWithMAPI(bool HandleErrors);
    void MailWithOutlook(bool HandleErrors);
    void MailWithGmail(bool HandleErrors);
    void MailWithIIS();
    void MailWithEML(bool HandleErrors);
    /// The web-mail compose address of the current message.
    QUrl GetGmailUrl() const;
    /// The file the last EML draft was written to, and the last pickup file.
    QString LastDraftFile() const { return FLastDraftFile; }
    QString LastPickupFile() const { return FLastPickupFile; }

private:
    void send(bool HandleErrors);
    void sanitiseForMethod();
    /// Message box or EzbvMailException for a desktop-method problem.
    void problem(const QString &Text, bool HandleErrors);
    [[noreturn]] void fail(const QString &Reason) const;
    TDirectDelivery directDelivery();

    int FMailMethod = 4;
    QString FEmailTo, FBCC, FCC, FFrom, FSubject, FMessageBody;
    const QString *FMessageBodyStream = nullptr;
    QStringList FAttachmentFileList;
    QString FReadRecipient;
    bool FDeliveryReceipt = false;
    int FDelayBetweenDupes = 6;
    bool FSuppressDupes = false;
    QString FMailHost, FUserName, FPassword;
    TContentType FContentType = ctText;
    QString FHeloName;
    bool FUseThread = true;
    QString FPickupDir;
    QString FRecipientName;
    quintptr FApphandle = 0;
    bool FUseEncryption = false;
    int FPort = 25;
    QString FUnion, FLocalNum, FAppAgent, FSenderEmail, FReplyToEmail, FReplyToName, FZBVData;
    int FRateLimit = GlobalEmailRateLimit;
    int FMaxRecipients = GlobalEmailMaxRecipients;
    QStringList FBadAddresses;
    bool FVerbose = false, FSocketLogging = false, FIncludeBadAddressReason = false;

    TMailMessage FMailMessage;
    QList<QPair<QString, QByteArray>> FStreams;
    TDupeTable FDupes;
    /// Bcc of the batch being built by the SMTP submission; unset outside it.
    std::optional<QString> FBatchBcc;
    QString FLastDraftFile, FLastPickupFile;
};
