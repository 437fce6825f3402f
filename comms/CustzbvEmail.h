#pragma once

#include "comms/zbvSendMail.h"
#include "controls/ScaledLibraryForm.h"

#include <QStringList>

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TMemo;
class TPageControl;
class TRadioGroup;
class TTabSheet;

// Texts of the e-mail settings and sending form.
inline const QString SEmailConfigurationCannotBeSet = QStringLiteral(
    "Email configuration cannot be set.\rThe exception message is: %1\r\rWould you like to set "
    "the email options now?");
inline const QString SNoMessageWasSent = QStringLiteral("No message was sent.");
inline const QString SEmailFailedDueTo = QStringLiteral("Error: Email failed due to: ");
inline const QString SProblemSendingTo = QStringLiteral("Problem in sending email to ");
inline const QString SRecipientsRejected = QStringLiteral(
    "Recipients were rejected by the mail server and will NOT receive this email:\r%1\r\rClick "
    "OK to send this email to the remaining valid recipients, or Cancel to stop and send "
    "nothing.");
inline const QString SPortNumberOnly = QStringLiteral("Please enter a number only for port value.");
inline const QString SEnterMailServer = QStringLiteral("Please enter a Mail Server");
inline const QString SEnterUserName = QStringLiteral("Please enter a UserName");
inline const QString SEnterPassword = QStringLiteral("Please enter a Password");
inline const QString SEnterInternetAddress = QStringLiteral("Please enter your Internet Address");
inline const QString STestSubject = QStringLiteral("Test email from ZBV Application.");
inline const QString STestBody =
    QStringLiteral("This message was generated and sent by a ZBV Application.");
inline const QString SMailSent = QStringLiteral("MailSent");
/// The look-up of the office's Internet name: the progress dialog's caption while it waits,
/// and what the form says when Cancel stopped it.
inline const QString SLookingUpAddress = QStringLiteral("Looking up your Internet address");
inline const QString SLookupCancelled =
    QStringLiteral("Cancelled: your Internet address was not looked up.");
inline const QString SNoMailMethodStored = QStringLiteral("No mail method is set.");
/// Shown when a stored password cannot be decrypted (it is then taken as empty).
inline const QString SStoredPasswordUnreadable = QStringLiteral(
    "The stored e-mail password could not be read and has been left empty. Please enter it "
    "again in the e-mail settings.");

/// The values the "Create EMail" dialog shows and gives back.
struct TEmailEditValues
{
    QString To, From, CC, Subject, Body;
    QStringList Attachments;
    bool BccMode = false;
};

/// "Set Email Values": as a dialog it chooses how the workstation sends e-mail and keeps the
/// server settings; kept hidden it is the object through which a feature sends one e-mail
/// (zbvSendEmail). Where the settings live is decided by the five virtual store methods; this
/// class keeps them in "zbvMailInfo.ini" in the user's configuration folder (mode 0600).
class TCustzbvEmailForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TCustzbvEmailForm(QWidget *AOwner = nullptr);
    ~TCustzbvEmailForm() override;

    /// Sends one message (see the class comment). aEmailMethod -1 keeps the stored method.
    /// Returns when the message was handed over; raises otherwise, the silent abort included.
    void zbvSendEmail(const QString &SendTo, const QString &SendFrom, const QString &SendSubject,
                      const QString &SendBody, const QString &SendCC, const QString &SendBCC,
                      const QStringList *AttachmentList, const TMailStatusEvent &MailStatusEvent,
                      bool AllowUserEdit, bool ReadReceipt, bool aDeliveryReceipt, bool HTMLFormat,
                      const QString &SendReplyToName = QString(),
                      const QString &SendReplyToEmail = QString(), int aEmailMethod = -1);
    /// An HTML message whose body is `SendBodyStream`, by the stored method.
    void zbvEmailHTML(const QString &SendTo, const QString &SendFrom, const QString &SendSubject,
                      const QString &SendBody, const QString &SendCC, const QString &SendBCC,
                      const QString *SendBodyStream, const QStringList *AttachmentList,
                      const TMailStatusEvent &MailStatusEvent);

    TzbvMailMsg *zbvMailMsg() const { return FzbvMailMsg; }
    bool UseBCCMode() const { return FUseBCCMode; }
    void SetUseBCCMode(bool Value) { FUseBCCMode = Value; }
    bool NoServerPreview() const { return FNoServerPreview; }
    void SetNoServerPreview(bool Value) { FNoServerPreview = Value; }
    bool HandleErrors() const { return FHandleErrors; }
    void SetHandleErrors(bool Value) { FHandleErrors = Value; }
    QStringList &AdditionalAttachmentList() { return FAdditionalAttachmentList; }
    void SetAdditionalAttachmentList(const QStringList &Value)
    {
        FAdditionalAttachmentList = Value;
    }
    QString LastSendBody;

    virtual void SetAllMailValuesToForm();
    virtual void SetAllmailValuesFromForm();
    virtual QString GetStoreFileName();
    virtual void SaveAllValuesToStore();
    virtual void GetAllValuesFromStore();

    /// The first failing check of the dialog's selections, shown in the explanation memo; true
    /// when all pass.
    bool ValidateSelections();
    void SendTestMailClick();
    void OkClick();
    void LookupClick();
    /// Shows the method's page and explanation and sets the component's method.
    void methodRGClick();

    /// The form's failure report and rejected-recipient question.
    void GenericMailStatusEvent(const QString &RecipientAddress, const QString &aMessage,
                                const QString &Status, const QString &RecipientName);
    void HandleRecipientsRejected(TObject *Sender, const QStringList &RejectedRecipients,
                                  bool &ContinueSending);

    /// Shows the message in "Create EMail"; true when the user pressed "Send". Tests replace it.
    std::function<bool(TEmailEditValues &Values)> EditMessage;
    /// Shows this form modally as the settings dialog (the configuration question's Yes).
    std::function<void(TCustzbvEmailForm *Form)> ShowSettingsDialog;

    // Controls.
    TRadioGroup *methodRG = nullptr;
    TMemo *ExplanationMemo = nullptr;
    TPageControl *PageControl1 = nullptr;
    TTabSheet *Serversheet = nullptr, *MAPISheet = nullptr, *InternalSheet = nullptr;
    TEdit *ServerEdit = nullptr, *PortEdit = nullptr, *UserEdit = nullptr, *PasswordEdit = nullptr,
          *ReplyToNameEdit = nullptr, *ReplyToEmailEdit = nullptr, *HELONameEdit = nullptr,
          *MainFromEdit = nullptr, *TestMailEdit = nullptr;
    TCheckBox *EncryptedCB = nullptr, *UseOpenSslCB = nullptr;
    TButton *LookupButton = nullptr, *SendTestMailButton = nullptr, *OkButton = nullptr,
            *CancelButton = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    /// The settings have been loaded into the component since the last save.
    bool FGotDataFromStore = false;
    /// A stored password, decrypted; an unreadable one warns and reads as empty.
    static QString DecryptStoredPassword(const QString &Stored);

private:
    void buildControls();
    bool readPort(int &Port);

    TzbvMailMsg *FzbvMailMsg = nullptr;
    bool FUseBCCMode = false;
    bool FNoServerPreview = false;
    bool FHandleErrors = true;
    QStringList FAdditionalAttachmentList;
};

/// E-mails a file (or nothing when AttachmentFileName is empty) through the program's e-mail
/// form; failures are raised again with "Error: Email failed due to: " in front.
void EmailReport(const QString &Recipients, const QString &Sender, const QString &Subject,
                 const QString &MailMsg, const QString &CC, const QString &BCC,
                 const QString &AttachmentFileName, bool AllowUserEdit, bool HTMLFormat,
                 const QString &ReplyToName, const QString &ReplyToEmail, bool BCCMode);
void EmailReport(const QString &Recipients, const QString &Sender, const QString &Subject,
                 const QString &MailMsg, const QString &CC, const QString &BCC,
                 const QStringList &AttachmentList, bool AllowUserEdit, bool HTMLFormat,
                 const QString &ReplyToName, const QString &ReplyToEmail, bool BCCMode,
                 int aEmailMethod);
/// The same with HandleErrors off (desktop methods raise), BCC mode off and the stored method.
void EmailReportEx(const QString &Recipients, const QString &Sender, const QString &Subject,
                   const QString &MailMsg, const QString &CC, const QString &BCC,
                   const QString &AttachmentFileName, bool AllowUserEdit, bool HTMLFormat,
                   const QString &ReplyToName, const QString &ReplyToEmail);
void EmailReportEx(const QString &Recipients, const QString &Sender, const QString &Subject,
                   const QString &MailMsg, const QString &CC, const QString &BCC,
                   const QStringList &AttachmentList, bool AllowUserEdit, bool HTMLFormat,
                   const QString &ReplyToName, const QString &ReplyToEmail);

/// Makes the form EmailReport sends through (the program's TzbvEmailForm, registered at
/// start-up; tests install their own). Unset: a TCustzbvEmailForm.
using TEmailReportFormFactory = std::function<TCustzbvEmailForm *()>;
void SetEmailReportFormFactory(const TEmailReportFormFactory &Factory);
