/*
 * Implements the mail component: it holds one message's properties and hands it to one of several
 * delivery routes chosen by FMailMethod. MailIt and MailItEx both go through send, which cleans
 * the addresses, validates the properties and then dispatches. The SMTP routes fill FMailMessage
 * from the properties and turn it into MIME bytes, while the desktop, web and file routes open a
 * program or write a file. Site settings and some fallback values are process-wide, so they are
 * shared by all instances.
 */
#include "comms/zbvSendMail.h"

#include "comms/MxResolver.h"
#include "comms/SmtpSubmission.h"
#include "comms/core/Transmission.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

// Process-wide fallbacks: the getters of TzbvMailMsg return these when the instance has no value
// of its own.
QString ECom_Union, ECom_LocalNum, ECom_AppAgent, Ecom_SenderEmail, Ecom_ReplyToEmail,
    Ecom_ReplyToName, ECom_ZBVData;

// Held in a variable so that the program used to open links, folders and drafts can be replaced;
// false from it is treated as "could not open".
TMailUrlOpener MailUrlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

namespace {

bool mailUseOpenSsl = false;
TzbvMailSettings installedMailSettings;

QString mailOrDefault(const QString &own, const QString &fallback)
{
    return own.isEmpty() ? fallback : own;
}

// The methods whose address fields are cleaned before a send; for the others the text is passed on
// as the caller wrote it.
bool mailMethodSanitises(int method)
{
    return method == 2 || method == 32 || method == 64;
}

} // namespace

TzbvMailSettings MailSettings()
{
    return installedMailSettings;
}

void SetMailSettings(const TzbvMailSettings &settings)
{
    installedMailSettings = settings;
}

// Reads the machine-wide registry key and installs the result for MailSettings. If the key cannot
// be opened, the defaults of TzbvMailSettings are installed, replacing whatever was set before.
TzbvMailSettings LoadMailSettings()
{
    TzbvMailSettings s;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Mail"))) {
        const auto read = [&reg](const char *name, QString &target) {
            const QString value = QString::fromLatin1(name);
            // A value that is absent leaves the default in place; reading it regardless could
            // overwrite the default with an empty text.
            if (reg.ValueExists(value))
                target = reg.ReadString(value);
        };
        read("WebMailHost", s.WebMailHost);
        read("RelayHost", s.RelayHost);
        read("RelayUser", s.RelayUser);
        read("RelayFrom", s.RelayFrom);
        reg.CloseKey();
    }
    SetMailSettings(s);
    return s;
}

// ---------------------------------------------------------------------------------------------

TzbvMailMsg::TzbvMailMsg(QObject *AOwner) : TComponent(AOwner) {}

TzbvMailMsg::~TzbvMailMsg() = default;

bool TzbvMailMsg::UseOpenSsl()
{
    return mailUseOpenSsl;
}

void TzbvMailMsg::SetUseOpenSsl(bool Value)
{
    mailUseOpenSsl = Value;
}

// Methods 4 and 8 cannot run in a thread, so choosing one switches threading off. Changing to
// another method later does not switch it on again.
void TzbvMailMsg::SetMailMethod(int Value)
{
    FMailMethod = Value;
    if (Value == 4 || Value == 8)
        FUseThread = false;
}

// A body supplied through FMessageBodyStream wins over FMessageBody, even when it is empty; code
// that needs the body should call this and not read the field.
QString TzbvMailMsg::MessageBody() const
{
    return FMessageBodyStream ? *FMessageBodyStream : FMessageBody;
}

// Brings any mix of line ends to CRLF. Everything is reduced to LF first, since replacing single
// characters straight away would double an existing CRLF. "a\r\nb\rc\n" becomes "a\nb\nc\n" and
// then "a\r\nb\r\nc\r\n".
void TzbvMailMsg::SetMessageBody(const QString &Value)
{
    QString text = Value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    FMessageBody = text;
}

// Stored with a closing separator, because MailWithIIS appends the file name directly. Both kinds
// of slash are accepted.
void TzbvMailMsg::SetPickupDir(const QString &Value)
{
    FPickupDir = Value.endsWith(u'/') || Value.endsWith(u'\\') ? Value : Value + u'/';
}

// Like the getters below, looks up the fallback at each call, so a later change of the global
// shows through as long as the instance's own value is empty.
QString TzbvMailMsg::Union() const
{
    return mailOrDefault(FUnion, ECom_Union);
}

QString TzbvMailMsg::LocalNum() const
{
    return mailOrDefault(FLocalNum, ECom_LocalNum);
}

QString TzbvMailMsg::AppAgent() const
{
    return mailOrDefault(FAppAgent, ECom_AppAgent);
}

QString TzbvMailMsg::SenderEmail() const
{
    return mailOrDefault(FSenderEmail, Ecom_SenderEmail);
}

QString TzbvMailMsg::ReplyToEmail() const
{
    return mailOrDefault(FReplyToEmail, Ecom_ReplyToEmail);
}

QString TzbvMailMsg::ReplyToName() const
{
    return mailOrDefault(FReplyToName, Ecom_ReplyToName);
}

QString TzbvMailMsg::ZBVData() const
{
    return mailOrDefault(FZBVData, ECom_ZBVData);
}

QString TzbvMailMsg::GetContentTypeText(TContentType ContentType)
{
    switch (ContentType) {
    case ctRTF:
        return QStringLiteral("text/rtf");
    case ctHTML:
        return QStringLiteral("text/html");
    default:
        return QStringLiteral("text/plain");
    }
}

void TzbvMailMsg::EmailStatus(const QString &Status, TEmailLifeCycle LifeCycle, TLogType LogType)
{
    if (OnEmailStatus)
        OnEmailStatus(this, &FMailMessage, Status, LifeCycle, LogType);
}

void TzbvMailMsg::MailStatus(const QString &RecipientAddress, const QString &aMessage,
                             const QString &Status, const QString &RecipientName)
{
    if (OnMailStatus)
        OnMailStatus(RecipientAddress, aMessage, Status, RecipientName);
}

QString TzbvMailMsg::SanitizeAddresses(const QString &Addresses, const QString &AddressType,
                                       bool Single)
{
    if (!mailMethodSanitises(FMailMethod))
        return Addresses;
    return SanitizeAddressText(Addresses, AddressType, Single, FIncludeBadAddressReason,
                               FBadAddresses);
}

// Writes the cleaned text back into the properties, so after a send they hold what was used and
// not what was entered. From and ReplyTo are treated as single addresses, the other three as
// lists.
void TzbvMailMsg::sanitiseForMethod()
{
    if (!mailMethodSanitises(FMailMethod))
        return;
    FEmailTo = SanitizeAddresses(FEmailTo, QStringLiteral("To"), false);
    FCC = SanitizeAddresses(FCC, QStringLiteral("Cc"), false);
    FBCC = SanitizeAddresses(FBCC, QStringLiteral("Bcc"), false);
    FFrom = SanitizeAddresses(FFrom, QStringLiteral("From"), true);
    FReplyToEmail = SanitizeAddresses(FReplyToEmail, QStringLiteral("ReplyTo"), true);
}

// Forgets the message but keeps how it is sent: method, host, port and login stay for the next
// one.
void TzbvMailMsg::ClearEmailData()
{
    FMailMessage.Clear();
    FEmailTo.clear();
    FBCC.clear();
    FCC.clear();
    FFrom.clear();
    FSubject.clear();
    FMessageBody.clear();
    FRecipientName.clear();
    FAttachmentFileList.clear();
    FSenderEmail.clear();
    FReplyToName.clear();
    FReplyToEmail.clear();
    FZBVData.clear();
    // Stream attachments belong to one message: kept, they would go out with the next one too.
    ClearAttachmentStreamList();
}

void TzbvMailMsg::AddStreamAttachment(const QString &FileName, const QByteArray &Data)
{
    FStreams.append({FileName, Data});
}

void TzbvMailMsg::ClearAttachmentStreamList()
{
    FStreams.clear();
}

// Does not return: it raises with the reason and with the component's name, class and owner, so a
// report can be traced to the instance. ValidateProperties relies on this and has no return after
// a call.
void TzbvMailMsg::fail(const QString &Reason) const
{
    QString text = SEmailSendingFailure + u'\r' + Reason + u'\r' +
                   QStringLiteral("Programmer info: ") + objectName() + QStringLiteral(" (") +
                   QString::fromLatin1(metaObject()->className()) + u')';
    if (parent())
        text += QStringLiteral(" on owner ") + parent()->objectName();
    throw EzbvMailException(text);
}

// Raises at the first rule that is broken, so the order of the checks decides which message the
// user sees.
void TzbvMailMsg::ValidateProperties()
{
    const int m = FMailMethod;
    // Methods 4 and 6 open a compose window in which the user can still fill in recipients and
    // text, so nothing is demanded of them here.
    if (m != 4 && m != 6) {
        if (FEmailTo.trimmed().isEmpty())
            fail(SRecipientsNotAssigned);
        if (FFrom.trimmed().isEmpty())
            fail(SSenderNotAssigned);
        // Any one of body, subject, file or stream attachment is enough; a subject alone makes a
        // valid message.
        if (MessageBody().isEmpty() && FSubject.isEmpty() && FAttachmentFileList.isEmpty() &&
            FStreams.isEmpty())
            fail(SNothingToSend);
    }
    if (m == 2 && FMailHost.isEmpty())
        fail(SNoMailHost);
    if (m == 8 && FPickupDir.isEmpty())
        fail(SNoPickupDir);
    if (m == 8 && (!FAttachmentFileList.isEmpty() || !FStreams.isEmpty()))
        fail(SPickupNoAttachments);
    // SetMailMethod clears the flag for these methods, so this catches threading that was switched
    // on after the method was chosen.
    if (FUseThread && (m == 4 || m == 8))
        fail(SThreadedMapiOrIis);
    if (m == 4 && FApphandle == 0)
        FApphandle = 1; // no window handle on this platform; kept only for callers that read it
    if (m == 4 && FContentType == ctRTF)
        fail(SMapiNoRtf);
}

// Differs from MailItEx in the flag passed on: here problems of the desktop and draft routes are
// shown in a dialog, there they are raised. The SMTP and pickup routes raise in both cases.
void TzbvMailMsg::MailIt(bool KeepConnection)
{
    Q_UNUSED(KeepConnection);
    send(true);
}

void TzbvMailMsg::MailItEx(bool KeepConnection)
{
    Q_UNUSED(KeepConnection);
    send(false);
}

void TzbvMailMsg::send(bool HandleErrors)
{
    // Comes before validation so that the rules are applied to the cleaned addresses and not to
    // the text as entered.
    sanitiseForMethod();
    ValidateProperties();
    switch (FMailMethod) {
    case 1:
    case 4:
        MailWithMAPI(HandleErrors);
        break;
    case 2:
    case 64:
        MailWithSynapse();
        break;
    case 5:
        MailWithOutlook(true);
        break;
    case 6:
        MailWithGmail(true);
        break;
    case 8:
        MailWithIIS();
        break;
    case 16:
        MailWithInternalSMTP();
        break;
    case 32:
        break;
    case 128:
        MailWithEML(HandleErrors);
        break;
    default:
        // A send that silently does nothing would look like a sent message to the caller.
        throw EzbvMailException(SUnknownMailMethod.arg(FMailMethod));
    }
}

// Fills FMailMessage afresh from the properties. The result stays in that member, which is also
// what EmailStatus passes to its handler.
void TzbvMailMsg::PrepSendMailSMTP()
{
    TMailMessage &m = FMailMessage;
    m.Clear();
    m.Body = MessageBody();
    m.Date = Environment().now();
    m.From = FFrom;
    m.To = FEmailTo;
    // During a batched send FBatchBcc holds the current batch's addresses and replaces the full
    // list; otherwise FBCC is used.
    m.Bcc = FBatchBcc ? *FBatchBcc : FBCC;
    m.Cc = FCC;
    m.Subject = FSubject;
    m.ReceiptRecipient = FReadRecipient;
    m.ContentType = GetContentTypeText(FContentType);
    m.Sender = FSenderEmail;
    // A reply-to name without an address sets no reply header, but it still becomes the display
    // name of From just below.
    if (!ReplyToEmail().isEmpty()) {
        m.ReplyTo = ReplyToEmail();
        m.ReplyToName = ReplyToName();
    }
    if (!ReplyToName().isEmpty())
        m.FromName = ReplyToName();
    if (!ZBVData().isEmpty())
        m.ExtraHeaders.append({QStringLiteral("X-ZBV-Data"), ZBVData()});
    if (!Union().isEmpty())
        m.ExtraHeaders.append({QStringLiteral("X-Union-Code"), Union()});
    if (!LocalNum().isEmpty())
        m.ExtraHeaders.append({QStringLiteral("X-Local-Num"), LocalNum()});
    // Added in any case: without an agent on the instance or in the global, the default mailer
    // name is used.
    m.ExtraHeaders.append(
        {QStringLiteral("X-Mailer"), mailOrDefault(AppAgent(), DefaultMailerName)});
    m.AttachmentFiles = FAttachmentFileList;
    m.StreamAttachments = FStreams;
}

// The time comes from Environment and not straight from the system clock, as it does for the
// message date.
bool TzbvMailMsg::IsThisADupe(const QString &Key)
{
    return FDupes.IsThisADupe(Key, Environment().now(), FDelayBetweenDupes);
}

// ---- external SMTP ---------------------------------------------------------------------------

void TzbvMailMsg::MailWithSynapse()
{
    // The batches go out through the transmission runner, which keeps the network waits off
    // the window's thread behind a progress dialog with Cancel. Whatever the send hands back
    // (the message of a batch, status lines, the rejected-recipients question, an accepted
    // batch) is done on this thread, and the send waits for it, as when it ran here.
    const TCallerThread caller;
    // The callbacks below refer to this and the other locals, so RunTransmission must not return
    // before the work has ended.
    TSendCancellation cancellation;
    TSmtpSubmission s;
    s.MailHost = FMailHost;
    s.Port = FPort;
    s.UserName = FUserName;
    s.Password = FPassword;
    s.HeloName = FHeloName;
    s.From = FFrom;
    s.EmailTo = FEmailTo;
    s.CC = FCC;
    s.BCC = FBCC;
    s.MaxRecipients = FMaxRecipients;
    // Zero or a negative limit is raised to 1 here, although SendSmtpBatches itself takes 0 to
    // mean no pauses.
    s.RateLimit = qMax(1, FRateLimit);
    s.Verbose = FVerbose;
    s.SocketLogging = FSocketLogging;
    s.IncludeBadAddressReason = FIncludeBadAddressReason;
    // Building uses FBatchBcc and FMailMessage, which belong to the calling thread, so the whole
    // sequence runs there in one call. FBatchBcc is reset right after use, so that later messages
    // take the full Bcc list again.
    s.BuildMessage = [this, &caller](const QString &batchBcc) {
        QByteArray bytes;
        caller.call([&] {
            FBatchBcc = batchBcc;
            PrepSendMailSMTP();
            FBatchBcc.reset();
            bytes = MimeBytes(FMailMessage, false);
        });
        return bytes;
    };
    // The handler is tested before the change of thread, so a send without a listener does not
    // wait on the calling thread for each log line.
    s.Report = [this, &caller](int category, int logType, const QString &text) {
        if (OnEmailStatus)
            caller.call([&] { EmailStatus(text, TEmailLifeCycle(category), TLogType(logType)); });
    };
    s.MailStatus = [this, &caller](const QString &address, const QString &message,
                                   const QString &status, const QString &name) {
        caller.call([&] { MailStatus(address, message, status, name); });
    };
    // Set only when there is someone to ask: without this callback the submission carries on with
    // the accepted recipients.
    if (OnRecipientsRejected) {
        s.RecipientsRejected = [this, &caller](const QStringList &rejected, bool &continueSending) {
            caller.call([&] { OnRecipientsRejected(this, rejected, continueSending); });
        };
    }
    if (OnBatchSent) {
        s.BatchSent = [this, &caller](const QStringList &accepted) {
            caller.call([&] { OnBatchSent(accepted); });
        };
    }
    s.BadAddresses = &FBadAddresses;
    // A pause supplied by the caller has priority. The default waits through the cancellation
    // object and not with a plain sleep, because the same object carries the Cancel of the dialog.
    s.Pause = PauseBetweenBatches
                  ? PauseBetweenBatches
                  : std::function<void(int)>([&cancellation](int ms) { cancellation.waitFor(ms); });
    s.Cancelled = [&cancellation] { return cancellation.cancelled(); };

    TTransmission transmission;
    transmission.Caption = SSendingMail;
    transmission.Work = [&s](const TProgressProc &progress) {
        // Batches are counted from 1 but progress shows finished work: at the start of batch 2 of
        // 3 the bar stands at 1 of 3.
        s.Progress = [&progress](int batch, int batches) {
            progress(batch - 1, batches, SSendingBatch.arg(batch).arg(batches));
        };
        SendSmtpBatches(s);
    };
    transmission.Cancel = [&cancellation] { cancellation.cancel(); };
    RunTransmission(transmission, {});
}

// ---- direct delivery ------------------------------------------------------------------------

TDirectDelivery TzbvMailMsg::directDelivery()
{
    TDirectDelivery d;
    d.From = FFrom;
    d.To = FEmailTo;
    d.Cc = FCC;
    d.Bcc = FBCC;
    d.HeloName = FHeloName;
    d.UserName = FUserName;
    d.RecipientName = FRecipientName;
    // Direct delivery talks to the recipients' own mail servers, which listen on port 25; FPort
    // applies to the external server and is not used.
    d.Port = 25;
    d.Body = MessageBody();
    // The delivery may report after this object has been deleted; the guarded pointer is then null
    // and the report is dropped.
    QPointer<TzbvMailMsg> self(this);
    d.MailStatus = [self](const QString &address, const QString &message, const QString &status,
                          const QString &name) {
        if (self)
            self->MailStatus(address, message, status, name);
    };
    return d;
}

void TzbvMailMsg::MailWithInternalSMTP()
{
    // One message for every recipient, built here as for the external server (reply-to, the
    // X- headers and stream attachments included); Bcc is never written into it.
    PrepSendMailSMTP();
    const QByteArray message = MimeBytes(FMailMessage, false);
    TDirectDelivery d = directDelivery();
    // The thread is given the finished bytes, so later changes to the properties do not reach a
    // message already on its way. The method returns at once, before the delivery is done.
    if (FUseThread) {
        EmailStatus(QStringLiteral("TMailThread.Create(): Top"), elcBeforeSend, ltInfo);
        new TEmailThread(d, message, this);
        return;
    }
    // The same bytes serve each request, whatever Bcc text is passed in.
    d.BuildMessage = [message](const QString &) { return message; };
    DeliverUnthreaded(d);
}

// Builds the message as MailWithInternalSMTP does, but delivers to SingleRecipient on the calling
// thread even when FUseThread is set.
void TzbvMailMsg::ActualMailWithInternalSMTP(const QString &SingleRecipient)
{
    PrepSendMailSMTP();
    const QByteArray message = MimeBytes(FMailMessage, false);
    TDirectDelivery d = directDelivery();
    d.BuildMessage = [message](const QString &) { return message; };
    ::ActualMailWithInternalSMTP(d, SingleRecipient);
}

void TzbvMailMsg::GetMXDNS(const QString &DnsServer, const QString &Domain, QStringList *Servers)
{
    ::GetMXDNS(DnsServer, Domain, Servers);
}

QString TzbvMailMsg::GetMyInternetDNS()
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::GetMyInternetDNS();
}

// ---- desktop and file methods ----------------------------------------------------------------

void TzbvMailMsg::problem(const QString &Text, bool HandleErrors)
{
    // With HandleErrors the dialog is shown and control returns, so callers go on with what is
    // still possible; without it the exception ends the send.
    if (!HandleErrors)
        throw EzbvMailException(Text);
    MessageDlg(Text, mtError, mbOK);
}

namespace {

/// The desktop mail program and the file manager read attachments after the call that hands
/// them over has returned, while callers delete their temporary files as soon as it has: they
/// get copies in a folder of this user's own, cleared of copies older than a day on later sends.
QString mailHandOffFolder()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/mail-handoff");
    QDir().mkpath(root);
    // The copies may be private, so no rights are given to group or others.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &old : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Judged by the folder's modification time: one last changed 25 hours ago (90000 s against
        // 86400 s) is removed with its contents, one from this morning stays for a program that
        // may still be reading it.
        if (old.lastModified().secsTo(now) > 24 * 60 * 60)
            QDir(old.filePath()).removeRecursively();
    }
    // A random name per send keeps equal file names from different messages apart.
    const QString folder = root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    return folder;
}

/// Copies of `files` under their own names in a fresh hand-off folder; a name already taken
/// goes into a numbered subfolder. A file that cannot be copied is handed over as it is.
QStringList handOffCopies(const QStringList &files)
{
    // Leaves before a folder is created, so a mail without attachments leaves nothing on disk.
    if (files.isEmpty())
        return files;
    const QString folder = mailHandOffFolder();
    QStringList copies;
    for (int i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files.at(i)).fileName();
        QString copy = folder + u'/' + name;
        // For a/x.pdf and b/x.pdf the first becomes x.pdf and the second 1/x.pdf, so both keep the
        // name the recipient will see.
        if (QFileInfo::exists(copy)) {
            QDir().mkpath(folder + u'/' + QString::number(i));
            copy = folder + u'/' + QString::number(i) + u'/' + name;
        }
        // One entry is added per input file, so number and order match the list passed in.
        copies << (QFile::copy(files.at(i), copy) ? copy : files.at(i));
    }
    return copies;
}

} // namespace

// Opens the desktop mail program with the message filled in. Missing attachments are reported
// first; if that is done by dialog, the window still opens with the files that exist.
void TzbvMailMsg::MailWithMAPI(bool HandleErrors)
{
    QStringList existing;
    const QStringList missing = MissingFiles(FAttachmentFileList);
    for (const QString &file : std::as_const(FAttachmentFileList)) {
        if (!file.isEmpty() && !missing.contains(file))
            existing << file;
    }
    if (!missing.isEmpty())
        problem(MissingAttachmentsText(missing), HandleErrors);
    const QStringList args =
        DesktopMailArguments(FEmailTo, FCC, FBCC, FSubject, MessageBody(), handOffCopies(existing));
    QString error;
    if (!MailLauncher(MailProgram, args, error))
        problem(SMapiProblem.arg(8).arg(error), HandleErrors);
}

void TzbvMailMsg::MailWithOutlook(bool HandleErrors)
{
    // No mail-program automation here: the compose window of the desktop's mail program is
    // opened the same way as for the desktop client.
    MailWithMAPI(HandleErrors);
}

// The address carries recipients, subject and text but no attachments, which is why MailWithGmail
// puts those in a folder for the user.
QUrl TzbvMailMsg::GetGmailUrl() const
{
    return WebMailComposeUrl(MailSettings().WebMailHost, FEmailTo, FCC, FBCC, FSubject,
                             MessageBody());
}

// Opens the compose page, then copies the attachments to one folder and opens that too, so the
// user can add them by hand.
void TzbvMailMsg::MailWithGmail(bool HandleErrors)
{
    if (!MailUrlOpener(GetGmailUrl()))
        problem(QStringLiteral("Cannot open ") + GetGmailUrl().toString(), HandleErrors);
    const QStringList files = FAttachmentFileList;
    if (files.isEmpty())
        return;
    // Beside the first attachment, unless that lies in the temporary folder, where the caller
    // removes it before the user has picked the copies up.
    QString base = QFileInfo(files.first()).absolutePath();
    // Both paths are made canonical before comparing, since the temporary folder may be reached
    // through a symbolic link. The added slash keeps a neighbour such as /tmp2 from matching /tmp.
    const QString temporary = QDir(QDir::tempPath()).canonicalPath();
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    if (canonicalBase == temporary || canonicalBase.startsWith(temporary + u'/'))
        base = mailHandOffFolder();
    const QDir folder(base + u'/' + WebMailAttachmentsFolderName(Environment().now()));
    QDir().mkpath(folder.path());
    QStringList missing, notCopied;
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        if (!QFileInfo(file).isFile()) {
            missing << file;
            continue;
        }
        const QString copy = folder.filePath(QFileInfo(file).fileName());
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        if (QFileInfo::exists(copy))
            QFile::remove(copy);
        if (!QFile::copy(file, copy))
            notCopied << file;
    }
    // Opened before the problems are reported, so the files that were copied are within reach even
    // if problem raises.
    MailUrlOpener(QUrl::fromLocalFile(folder.path()));
    if (!missing.isEmpty())
        problem(MissingAttachmentsText(missing), HandleErrors);
    if (!notCopied.isEmpty())
        problem(SAttachmentsNotCopied + notCopied.join(u'\r'), HandleErrors);
}

void TzbvMailMsg::MailWithIIS()
{
    const QString body = MessageBody();
    // A repeat within the allowed delay is dropped without an error, and FLastPickupFile keeps its
    // earlier value. Sender, recipients, subject and body together decide what counts as the same
    // mail.
    if (FSuppressDupes && IsThisADupe(FFrom + FEmailTo + FSubject + body))
        return;
    const QByteArray text = PickupFileText(FEmailTo, FFrom, FSubject, body).toUtf8();
    // A fresh name each time; an existing file is never overwritten.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The number lies between 0 and 16777214, since the upper bound is excluded; collisions
        // are possible and lead to another attempt.
        const QString name = FPickupDir +
                             QString::number(QRandomGenerator::global()->bounded(16777215)) +
                             QStringLiteral(".txt");
        QFile file(name);
        // NewOnly makes the check and the creation one step, so two processes cannot both take the
        // same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.write(text) != text.size() || !file.flush())
                throw EzbvMailException(QStringLiteral("Cannot write ") + name +
                                        QStringLiteral(": ") + file.errorString());
            FLastPickupFile = name;
            return;
        }
        // If no such file exists, the failure was not a name clash but something like a missing
        // folder or right, and trying other names would not help.
        if (!file.exists())
            throw EzbvMailException(QStringLiteral("Cannot create ") + name + QStringLiteral(": ") +
                                    file.errorString());
    }
    throw EzbvMailException(QStringLiteral("Cannot create a pickup file in ") + FPickupDir);
}

// Writes the message as a draft file and opens it in the program registered for it, so the user
// does the sending. It fills a message of its own and leaves FMailMessage untouched.
void TzbvMailMsg::MailWithEML(bool HandleErrors)
{
    const QStringList missing = MissingFiles(FAttachmentFileList);
    if (!missing.isEmpty())
        problem(MissingAttachmentsText(missing), HandleErrors);
    TMailMessage m;
    m.Date = Environment().now();
    m.From = FFrom;
    m.Subject = FSubject;
    m.To = FEmailTo;
    m.Cc = FCC;
    m.Bcc = FBCC;
    m.ReceiptRecipient = FReadRecipient;
    m.Sender = SenderEmail();
    if (!ReplyToEmail().isEmpty()) {
        m.ReplyTo = ReplyToEmail();
        m.ReplyToName = ReplyToName();
    }
    if (!ReplyToName().isEmpty())
        m.FromName = ReplyToName();
    // Mail programs that know this header open the file as an unsent message for editing and not
    // as received mail.
    m.ExtraHeaders.append({QStringLiteral("X-Unsent"), QStringLiteral("1")});
    m.ContentType = GetContentTypeText(FContentType);
    m.Body = MessageBody();
    // Files already reported as missing are left out, so the draft can still be made from the
    // others.
    for (const QString &file : std::as_const(FAttachmentFileList)) {
        if (!file.isEmpty() && !missing.contains(file))
            m.AttachmentFiles << file;
    }
    m.StreamAttachments = FStreams;
    const QByteArray bytes = MimeBytes(m, true);

    // The folder name is derived from the message's own date, so the two agree even if the clock
    // moves on meanwhile.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u'/' +
                           EmlDraftFolderName(m.Date);
    if (!QDir().mkpath(folder))
        throw EzbvMailException(QStringLiteral("Cannot create the folder ") + folder);
    const QString name = folder + QStringLiteral("/draft_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QStringLiteral(".eml");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw EzbvMailException(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") +
                                file.errorString());
    // Closed before it is opened elsewhere, so the mail program finds a complete file that is no
    // longer held here.
    file.close();
    // Recorded before the opening is tried, so the caller can find the draft even if no program
    // opens it.
    FLastDraftFile = name;
    if (!MailUrlOpener(QUrl::fromLocalFile(name)))
        problem(QStringLiteral("Cannot open ") + name, HandleErrors);
}
