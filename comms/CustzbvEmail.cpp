/*
 * Holds the mail settings dialog, sends messages through one TzbvMailMsg, and offers the
 * EmailReport functions that other code calls to send mail. Settings travel from the ini file into
 * the mail object, from there into the edits, and back the same way when the user accepts.
 * FzbvMailMsg is the shared state: the dialog fills it, the store code reads and writes it, and
 * zbvSendEmail adds the message itself. FormCreate must have run before any of this, because it
 * makes that object. Each report call builds its own form, sends through zbvSendEmail and destroys
 * the form again.
 */
#include "comms/CustzbvEmail.h"

#include "comms/EMailCreation.h"
#include "comms/core/Transmission.h"
#include "controls/core/zbvCryptoUtil.h"
#include "controls/core/zbvHttpSend.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <atomic>

namespace {

// Empty until SetEmailReportFormFactory is called; while it is empty, sendReport creates a plain
// TCustzbvEmailForm. Once set, it applies to every later report call.
TEmailReportFormFactory emailReportFormFactory;

// These two words are what goes into the ini file, and storedTrue reads them back, so the spelling
// has to stay in step with it.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Ignores letter case, so "True" and "TRUE" both count. Anything else is false, including "1" and
// the empty string that a missing key yields.
bool storedTrue(const QString &value)
{
    return value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

/// Methods whose messages carry in-memory attachments.
bool carriesStreamAttachments(int method)
{
    // Method 2 is the "Server" choice of the dialog, so HTML mail sent that way takes its
    // attachments as bytes. Method 4, the desktop client, returns false here and gets file names
    // instead.
    return method == 2 || method == 64 || method == 128;
}

const QString explanationServer = QStringLiteral(
    "This method connects to an external mail server to send your mail.\r\n\r\nThis is the "
    "preferred method. The server may be on the internet or in your office.  This is the most "
    "reliable way to send email because your server will be recognized on the internet as "
    "legitimate and it will match your return email address.  You must add information to log "
    "on to the server. Please ask your network administrator for this information if you do "
    "not know it.");
const QString explanationDesktop = QStringLiteral(
    "This method uses your desktop client (often Outlook or Outlook Express) to send your mail. "
    "\r\n\r\nYou will see your prepared email before it is sent and you will have to press a "
    "button to send each email. This method is slower but appropriate if you are sending just "
    "a few emails.");
const QString explanationInternal = QStringLiteral(
    "This method uses a mail engine inside this application to send your mail. \r\n\r\nIt "
    "ignores all your regular email programs and servers and is most appropriate if you only "
    "have web-based email (eg gmail, yahoo).  To keep from being identified as spam by by some "
    "recipients, you will have to fill in your current location on the internet. ");

} // namespace

// Only the controls and the two replaceable callables are set up here. The mail object does not
// exist yet; it follows in FormCreate.
TCustzbvEmailForm::TCustzbvEmailForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    SetName(QStringLiteral("zbvEmailForm"));
    SetCaption(QStringLiteral("Set Email Values"));
    buildControls();
    // Shows the message for editing and writes the result back into v. On Cancel, or when OKToSend
    // refuses, it returns false before the first assignment, so v keeps what the caller put in.
    // Addresses and subject come back trimmed, but the body keeps its leading and trailing white
    // space.
    EditMessage = [this](TEmailEditValues &v) {
        std::unique_ptr<TEMailCreationDlg> dlg(TForm::Create<TEMailCreationDlg>(this));
        dlg->SetBccMode(v.BccMode);
        dlg->ToMemo->SetText(v.To);
        dlg->FromMemo->SetText(v.From);
        dlg->CCMemo->SetText(v.CC);
        dlg->SubjectMemo->SetText(v.Subject);
        dlg->BodyMemo->SetText(v.Body);
        dlg->SetAttachments(v.Attachments);
        if (dlg->ShowModal() != mrOk || !dlg->OKToSend())
            return false;
        v.To = dlg->ToMemo->Text().trimmed();
        v.From = dlg->FromMemo->Text().trimmed();
        v.CC = dlg->CCMemo->Text().trimmed();
        v.Subject = dlg->SubjectMemo->Text().trimmed();
        v.Body = dlg->BodyMemo->Text();
        v.Attachments = dlg->Attachments();
        return true;
    };
    // zbvSendEmail goes through this callable when the settings cannot be loaded, so a replacement
    // changes what the user sees without touching the send path.
    ShowSettingsDialog = [](TCustzbvEmailForm *form) { form->ShowModal(); };
}

TCustzbvEmailForm::~TCustzbvEmailForm() = default;

// Builds all controls in code. The three sheets are pages of one control and share the window with
// the From edit, the test group and the buttons, which stay visible whichever method is chosen.
void TCustzbvEmailForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    methodRG = new TRadioGroup(this);
    methodRG->SetName(QStringLiteral("methodRG"));
    methodRG->SetCaption(QStringLiteral("Method to send mail."));
    // The position in this list is the index that methodRGClick, SetAllMailValuesToForm and
    // ValidateSelections test: 0 is the server, 1 the desktop client. Reordering the entries would
    // attach the wrong mail method to each.
    methodRG->SetItems({QStringLiteral("Server "), QStringLiteral("Desktop Client")});
    methodRG->OnClick = [this](TObject *) { methodRGClick(); };
    ExplanationMemo = new TMemo(this);
    ExplanationMemo->SetName(QStringLiteral("ExplanationMemo"));
    ExplanationMemo->SetReadOnly(true);
    auto *top = new QHBoxLayout;
    top->addWidget(methodRG);
    top->addWidget(ExplanationMemo, 1);
    layout->addLayout(top);

    PageControl1 = new TPageControl(this);
    PageControl1->SetName(QStringLiteral("PageControl1"));
    // The tabs are hidden because methodRGClick picks the page; a user switching tabs by hand
    // would see a page that does not match the method.
    PageControl1->tabBar()->hide();
    layout->addWidget(PageControl1, 1);
    const auto edit = [](QWidget *parent, const char *name) {
        auto *e = new TEdit(parent);
        e->SetName(QString::fromLatin1(name));
        return e;
    };
    const auto note = [](QWidget *parent, const QString &text) {
        auto *l = new TLabel(parent);
        l->SetCaption(text);
        l->setWordWrap(true);
        return l;
    };

    Serversheet = new TTabSheet(PageControl1);
    Serversheet->SetName(QStringLiteral("Serversheet"));
    auto *server = new QFormLayout(Serversheet);
    ServerEdit = edit(Serversheet, "ServerEdit");
    server->addRow(QStringLiteral("Mail Server:"), ServerEdit);
    server->addRow(QString(),
                   note(Serversheet, QStringLiteral("(e.g. smtp.yourdomain.org or the "
                                                    "name of a server on your network)")));
    PortEdit = edit(Serversheet, "PortEdit");
    // The same default of 25 is used by readPort for an empty edit and by GetAllValuesFromStore
    // for a missing Port entry.
    PortEdit->SetText(QStringLiteral("25"));
    server->addRow(QStringLiteral("Port:"), PortEdit);
    EncryptedCB = new TCheckBox(Serversheet);
    EncryptedCB->SetName(QStringLiteral("EncryptedCB"));
    EncryptedCB->setText(QStringLiteral("Encrypted (STARTTLS)"));
    server->addRow(QString(), EncryptedCB);
    UserEdit = edit(Serversheet, "UserEdit");
    server->addRow(QStringLiteral("User Name:"), UserEdit);
    PasswordEdit = edit(Serversheet, "PasswordEdit");
    PasswordEdit->SetPasswordChar(QStringLiteral("*"));
    server->addRow(QStringLiteral("Password:"), PasswordEdit);
    server->addRow(QString(),
                   note(Serversheet, QStringLiteral("(Keep these settings at these defaults if you "
                                                    "don't know; GMail needs port 587 and "
                                                    "encryption.)")));
    server->addRow(QString(), note(Serversheet, QStringLiteral("(The below settings are for ZBV "
                                                               "Amazon use only)")));
    ReplyToNameEdit = edit(Serversheet, "ReplyToNameEdit");
    server->addRow(QStringLiteral("Reply To Name:"), ReplyToNameEdit);
    ReplyToEmailEdit = edit(Serversheet, "ReplyToEmailEdit");
    server->addRow(QStringLiteral("Reply To Email:"), ReplyToEmailEdit);
    UseOpenSslCB = new TCheckBox(Serversheet);
    UseOpenSslCB->SetName(QStringLiteral("UseOpenSslCB"));
    UseOpenSslCB->setText(QStringLiteral("Use OpenSSL ?"));
    server->addRow(QString(), UseOpenSslCB);
    server->addRow(QString(), note(Serversheet, QStringLiteral("(Schannel will fallback if 'Use "
                                                               "OpenSSL' is unchecked)")));

    MAPISheet = new TTabSheet(PageControl1);
    MAPISheet->SetName(QStringLiteral("MAPISheet"));
    auto *mapi = new QVBoxLayout(MAPISheet);
    mapi->addWidget(note(MAPISheet, QStringLiteral("(No Additional Settings Needed)")));
    mapi->addStretch();

    InternalSheet = new TTabSheet(PageControl1);
    InternalSheet->SetName(QStringLiteral("InternalSheet"));
    auto *internal = new QFormLayout(InternalSheet);
    HELONameEdit = edit(InternalSheet, "HELONameEdit");
    LookupButton = new TButton(InternalSheet);
    LookupButton->SetName(QStringLiteral("LookupButton"));
    LookupButton->SetCaption(QStringLiteral("Lookup"));
    LookupButton->OnClick = [this](TObject *) { LookupClick(); };
    auto *helo = new QHBoxLayout;
    helo->addWidget(HELONameEdit, 1);
    helo->addWidget(LookupButton);
    internal->addRow(QStringLiteral("Your Internet Address:"), helo);
    internal->addRow(QString(),
                     note(InternalSheet, QStringLiteral("Enter the internet address you are "
                                                        "using now, so that receiving servers do "
                                                        "not take your mail for spam.")));

    auto *from = new QFormLayout;
    // Parented to the form and not to a sheet, since the sender address applies to every method.
    MainFromEdit = edit(this, "MainFromEdit");
    from->addRow(QStringLiteral("Email From:"), MainFromEdit);
    layout->addLayout(from);

    auto *test = new QGroupBox(QStringLiteral("Test Current EMail Settings "), this);
    auto *testLayout = new QHBoxLayout(test);
    testLayout->addWidget(new QLabel(QStringLiteral("To: "), test));
    TestMailEdit = edit(test, "TestMailEdit");
    testLayout->addWidget(TestMailEdit, 1);
    SendTestMailButton = new TButton(test);
    SendTestMailButton->SetName(QStringLiteral("SendTestMailButton"));
    SendTestMailButton->SetCaption(QStringLiteral("Send Test Mail"));
    SendTestMailButton->OnClick = [this](TObject *) { SendTestMailClick(); };
    testLayout->addWidget(SendTestMailButton);
    layout->addWidget(test);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new TButton(this);
    OkButton->SetName(QStringLiteral("OkButton"));
    OkButton->SetCaption(QStringLiteral("Ok"));
    // Ok gets no modal result of its own, unlike Cancel, because OkClick may refuse to close when
    // a field is missing.
    OkButton->OnClick = [this](TObject *) { OkClick(); };
    CancelButton = new TButton(this);
    CancelButton->SetName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    // The modal result ends a modal run; Close covers the case where the form was opened without
    // one.
    CancelButton->OnClick = [this](TObject *) { Close(); };
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(620, 560);
}

// Makes the mail object first, because methodRGClick writes the method into it. The explicit call
// then brings the object, the visible page and the explanation in line with entry 0, so a form
// whose store is never read starts with method 2.
void TCustzbvEmailForm::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    FzbvMailMsg = new TzbvMailMsg(this);
    FzbvMailMsg->SetName(QStringLiteral("zbvMailMsg1"));
    methodRG->SetItemIndex(0);
    methodRGClick();
}

// Loads the store at most once per cycle, as GetAllValuesFromStore returns early when it has
// already run, but copies the mail object into the edits on each show.
void TCustzbvEmailForm::FormShow()
{
    TScaledLibraryForm::FormShow();
    try {
        GetAllValuesFromStore();
        SetAllMailValuesToForm();
    } catch (const Exception &) {
        // A store that cannot be read yet is what this dialog is for; the edits stay as they are.
    }
}

// Keeps three things in step with the chosen entry: the method number in the mail object, the
// sheet and the explanation. This is how the user's choice reaches the mail object;
// SetAllmailValuesFromForm does not copy it. Entry 0 gives method 2, entry 1 gives 4 and entry 2
// gives 16. With no entry selected, the explanation is emptied and the method stays as it was.
void TCustzbvEmailForm::methodRGClick()
{
    ExplanationMemo->SetText(QString());
    switch (methodRG->ItemIndex()) {
    case 0:
        FzbvMailMsg->SetMailMethod(2);
        PageControl1->SetActivePage(Serversheet);
        ExplanationMemo->SetText(explanationServer);
        break;
    case 1:
        FzbvMailMsg->SetMailMethod(4);
        PageControl1->SetActivePage(MAPISheet);
        ExplanationMemo->SetText(explanationDesktop);
        break;
    case 2:
        FzbvMailMsg->SetMailMethod(16);
        PageControl1->SetActivePage(InternalSheet);
        ExplanationMemo->SetText(explanationInternal);
        break;
    default:
        break;
    }
}

// Turns a password that cannot be decrypted into a warning and an empty string, so that the
// remaining settings still load and the user only has to type the password again. An empty entry
// means no password was stored and gives no warning.
QString TCustzbvEmailForm::DecryptStoredPassword(const QString &Stored)
{
    if (Stored.isEmpty())
        return QString();
    try {
        return Decrypt(Stored);
    } catch (const Exception &) {
        MessageDlg(SStoredPasswordUnreadable, mtWarning, mbOK);
        return QString();
    }
}

// The folder belongs to the current user and need not exist yet, which is why SaveAllValuesToStore
// creates it before writing.
QString TCustzbvEmailForm::GetStoreFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/zbvMailInfo.ini");
}

// Fills the mail object from the ini file. Throws when the file cannot be opened; FormShow
// swallows that, while zbvSendEmail offers the settings dialog.
void TCustzbvEmailForm::GetAllValuesFromStore()
{
    // Later calls do nothing until a save clears the flag, so values set on the mail object in
    // between are not overwritten by the file.
    if (FGotDataFromStore)
        return;
    QFile file(GetStoreFileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(GetStoreFileName(), file.errorString()));
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Splits at the first equals sign only, so a value may contain more of them:
        // "Password=ab=" gives the key "password" and the value "ab=". Lines without a key are
        // skipped, and when a key occurs twice the later line wins. Keys are lowered here and in
        // the look-up below, so their case in the file does not matter.
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    const auto value = [&values](const char *key) {
        return values.value(QString::fromLatin1(key).toLower());
    };
    TzbvMailMsg *m = FzbvMailMsg;
    m->SetUserName(value("UserName"));
    m->SetPassword(DecryptStoredPassword(value("Password")));
    m->SetMailHost(value("MailHost"));
    m->SetHeloName(value("HeloName"));
    m->SetMailMethod(StrToInt(value("MailMethod")));
    m->SetFrom(value("EMailFrom"));
    m->SetReplyToName(value("ReplyToName"));
    m->SetReplyToEmail(value("ReplyToEmail"));
    // An absent or empty Port entry falls back to 25; anything else has to convert to a number.
    m->SetPort(value("Port").isEmpty() ? 25 : StrToInt(value("Port")));
    m->SetUseEncryption(storedTrue(value("Encrypted")));
    // This setting is static in TzbvMailMsg, so it is shared by all mail objects and not tied to
    // this form.
    TzbvMailMsg::SetUseOpenSsl(storedTrue(value("UseOpenSsl")));
    // Set last on purpose: if a conversion above throws, the flag stays false and the next call
    // reads the file again.
    FGotDataFromStore = true;
}

// Writes the mail object to the ini file. While the form is visible the edits are copied in first,
// which can abort on a bad port before the file is touched; a hidden form saves what the mail
// object already holds.
void TCustzbvEmailForm::SaveAllValuesToStore()
{
    if (isVisible())
        SetAllmailValuesFromForm();
    const TzbvMailMsg *m = FzbvMailMsg;
    const QStringList lines{
        QStringLiteral("UserName=") + m->UserName(),
        QStringLiteral("Password=") +
            (m->Password().isEmpty() ? QString() : Encrypt(m->Password())),
        QStringLiteral("MailHost=") + m->MailHost(),
        QStringLiteral("HeloName=") + m->HeloName(),
        QStringLiteral("EMailFrom=") + m->From(),
        QStringLiteral("Port=") + QString::number(m->Port()),
        QStringLiteral("Encrypted=") + boolText(m->UseEncryption()),
        QStringLiteral("MailMethod=") + QString::number(m->MailMethod()),
        QStringLiteral("ReplyToName=") + m->ReplyToName(),
        QStringLiteral("ReplyToEmail=") + m->ReplyToEmail(),
        QStringLiteral("UseOpenSsl=") + boolText(TzbvMailMsg::UseOpenSsl()),
    };
    const QString name = GetStoreFileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place of the old one on commit, so a
    // failure part way leaves the earlier settings intact. The permissions are set before the
    // first line is written, so the password is never in the file under wider ones.
    QSaveFile file(name);
    // The file holds the (reversibly) encrypted password: only its owner may read it.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(name, file.errorString()));
    for (const QString &line : lines)
        file.write(HeaderSafe(line).toUtf8() + "\r\n");
    if (!file.commit())
        throw Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(name, file.errorString()));
    // Makes the next GetAllValuesFromStore read the new file instead of returning early.
    FGotDataFromStore = false;
}

// The reverse of SetAllmailValuesFromForm, plus the method. The method number is turned back into
// a list position, for example 4 into entry 1; a number without an entry, such as 64, leaves the
// selection alone.
void TCustzbvEmailForm::SetAllMailValuesToForm()
{
    const TzbvMailMsg *m = FzbvMailMsg;
    switch (m->MailMethod()) {
    case 2:
        methodRG->SetItemIndex(0);
        break;
    case 4:
        methodRG->SetItemIndex(1);
        break;
    case 16:
        methodRG->SetItemIndex(2);
        break;
    default:
        break;
    }
    UserEdit->SetText(m->UserName());
    PasswordEdit->SetText(m->Password());
    ServerEdit->SetText(m->MailHost());
    MainFromEdit->SetText(m->From());
    HELONameEdit->SetText(m->HeloName());
    PortEdit->SetText(QString::number(m->Port()));
    EncryptedCB->SetChecked(m->UseEncryption());
    ReplyToNameEdit->SetText(m->ReplyToName());
    ReplyToEmailEdit->SetText(m->ReplyToEmail());
    UseOpenSslCB->SetChecked(TzbvMailMsg::UseOpenSsl());
}

// Puts 25 into an edit that is empty or holds only blanks, so the user sees the value that will be
// used. Text that is not a whole number shows a message and returns false, and the caller must
// then not use Port.
bool TCustzbvEmailForm::readPort(int &Port)
{
    if (PortEdit->Text().trimmed().isEmpty())
        PortEdit->SetText(QStringLiteral("25"));
    if (!TryStrToInt(PortEdit->Text().trimmed(), Port)) {
        MessageDlg(SPortNumberOnly, mtError, mbOK);
        return false;
    }
    return true;
}

// Copies the edits into the mail object, but only while the form is visible. A form that is merely
// used for sending has edits that were never filled, and copying them would wipe the loaded
// settings.
void TCustzbvEmailForm::SetAllmailValuesFromForm()
{
    if (!isVisible())
        return;
    TzbvMailMsg *m = FzbvMailMsg;
    m->SetUserName(UserEdit->Text());
    m->SetPassword(PasswordEdit->Text());
    m->SetMailHost(ServerEdit->Text());
    m->SetHeloName(HELONameEdit->Text());
    m->SetFrom(MainFromEdit->Text());
    int port = 25;
    // Abort raises EAbort, which also ends the caller: OkClick then neither saves nor closes, and
    // SendTestMailClick sends nothing. readPort has already told the user why.
    if (!readPort(port))
        Abort();
    m->SetPort(port);
    m->SetUseEncryption(EncryptedCB->Checked());
    m->SetReplyToName(ReplyToNameEdit->Text());
    m->SetReplyToEmail(ReplyToEmailEdit->Text());
    TzbvMailMsg::SetUseOpenSsl(UseOpenSslCB->Checked());
}

// Reports the first missing field in the explanation memo, not in a message box, and returns
// false. The server method needs a server, a user name and a password; the desktop client needs
// nothing.
bool TCustzbvEmailForm::ValidateSelections()
{
    QString problem;
    if (methodRG->ItemIndex() == 0) {
        if (ServerEdit->Text().isEmpty())
            problem = SEnterMailServer;
        else if (UserEdit->Text().isEmpty())
            problem = SEnterUserName;
        else if (PasswordEdit->Text().isEmpty())
            problem = SEnterPassword;
    } else if (methodRG->ItemIndex() == 2 && HELONameEdit->Text().isEmpty()) {
        problem = SEnterInternetAddress;
    }
    if (problem.isEmpty())
        return true;
    ExplanationMemo->SetText(problem);
    return false;
}

// Sends a fixed subject and body with the values now in the edits, without saving them, so
// settings can be tried before Ok is pressed.
void TCustzbvEmailForm::SendTestMailClick()
{
    if (!ValidateSelections())
        return;
    SetAllmailValuesFromForm();
    TzbvMailMsg *m = FzbvMailMsg;
    m->SetApphandle(1);
    // Assigned without checking for an earlier handler, unlike in zbvSendEmail, so problems with a
    // test always come to this dialog.
    m->OnMailStatus = [this](const QString &a, const QString &b, const QString &c,
                             const QString &d) { GenericMailStatusEvent(a, b, c, d); };
    m->OnRecipientsRejected = [this](TObject *s, const QStringList &r, bool &c) {
        HandleRecipientsRejected(s, r, c);
    };
    m->ClearEmailData();
    m->SetEmailTo(TestMailEdit->Text());
    m->SetFrom(MainFromEdit->Text());
    m->SetSubject(STestSubject);
    m->SetMessageBody(STestBody);
    ExplanationMemo->SetText(QString());
    if (FHandleErrors)
        m->MailIt();
    else
        m->MailItEx();
    if (ExplanationMemo->Text().isEmpty())
        ExplanationMemo->SetText(SMailSent);
}

// The order matters: the modal result is set only after a successful save, so a missing field, a
// bad port or a failed write leaves the dialog open with the user's input.
void TCustzbvEmailForm::OkClick()
{
    if (!ValidateSelections())
        return;
    SetAllmailValuesFromForm();
    SaveAllValuesToStore();
    SetModalResult(mrOk);
    // Setting the result ends a modal run by itself; a form shown without one has to be closed
    // here.
    if (!Modal())
        Close();
}

void TCustzbvEmailForm::LookupClick()
{
    // The echo service and the name look-up wait off the window's thread behind the progress
    // dialog; its Cancel stops the request and leaves the address as it was.
    QString name;
    // Atomic because Cancel sets it while the request is running on the other thread. Work and
    // Cancel refer to these locals, which is sound only as long as RunTransmission does not return
    // before the work has ended.
    std::atomic<bool> stop{false};
    TTransmission lookup;
    lookup.Caption = SLookingUpAddress;
    lookup.Work = [&](const TProgressProc &) {
        // Created inside Work, so it covers just this request and is undone when the work returns.
        const TzbvHttpStopScope stopOnCancel(stop);
        name = FzbvMailMsg->GetMyInternetDNS();
    };
    lookup.Cancel = [&stop] { stop = true; };
    try {
        RunTransmission(lookup, {});
    } catch (const EAbort &) {
        // An abort that follows Cancel is expected and ends here; one from any other cause is
        // passed on.
        if (!stop)
            throw;
    }
    // Checks the name as well as the flag: if the answer arrived just before Cancel was pressed,
    // it is still used.
    if (stop && name.isEmpty()) {
        ExplanationMemo->SetText(SLookupCancelled);
        return;
    }
    HELONameEdit->SetText(name);
}

// Uses only the address and the status text; the other two values of the event are ignored.
void TCustzbvEmailForm::GenericMailStatusEvent(const QString &RecipientAddress, const QString &,
                                               const QString &Status, const QString &)
{
    MessageDlg(SProblemSendingTo + RecipientAddress + QStringLiteral(": ") + Status, mtError, mbOK);
}

// Ok continues with the recipients that were accepted; any other way of closing the box stops the
// sending.
void TCustzbvEmailForm::HandleRecipientsRejected(TObject *, const QStringList &RejectedRecipients,
                                                 bool &ContinueSending)
{
    ContinueSending = MessageDlg(SRecipientsRejected.arg(RejectedRecipients.join(u',')), mtWarning,
                                 mbOKCancel) == mrOk;
}

// Sends one message: loads the settings, lets the user edit if allowed, fills the mail object and
// mails it. EAbort means that the send was given up and the user already knows, so callers should
// let it pass without another message.
void TCustzbvEmailForm::zbvSendEmail(const QString &SendTo, const QString &SendFrom,
                                     const QString &SendSubject, const QString &SendBody,
                                     const QString &SendCC, const QString &SendBCC,
                                     const QStringList *AttachmentList,
                                     const TMailStatusEvent &MailStatusEvent, bool AllowUserEdit,
                                     bool ReadReceipt, bool aDeliveryReceipt, bool HTMLFormat,
                                     const QString &SendReplyToName,
                                     const QString &SendReplyToEmail, int aEmailMethod)
{
    try {
        GetAllValuesFromStore();
    } catch (const EAbort &) {
        // Caught separately so that an abort during loading does not lead to the question below.
        throw;
    } catch (const Exception &e) {
        if (MessageDlg(SEmailConfigurationCannotBeSet.arg(e.Message()), mtWarning, mbYesNo) ==
            mrYes)
            ShowSettingsDialog(this);
        // Runs whether or not the settings dialog was opened, so this message is not sent even if
        // the user has just corrected the settings; the caller has to send again.
        Abort();
    }
    TzbvMailMsg *m = FzbvMailMsg;
    // -1 keeps the stored method. The override has to come after loading, which sets the method
    // from the file, and before the tests of MailMethod below.
    if (aEmailMethod != -1)
        m->SetMailMethod(aEmailMethod);

    TEmailEditValues v;
    v.To = SendTo;
    // The preview shows the stored sender when none was given. Without a preview, from stays empty
    // and the mail object keeps its stored sender, so both ways end with the same address.
    v.From = SendFrom.isEmpty() ? m->From() : SendFrom;
    v.CC = SendCC;
    v.Subject = SendSubject;
    v.Body = SendBody;
    if (AttachmentList)
        v.Attachments = *AttachmentList;
    v.Attachments += FAdditionalAttachmentList;
    v.BccMode = FUseBCCMode;
    QString to = SendTo, from = SendFrom, cc = SendCC, subject = SendSubject, body = SendBody;
    // Method 4 skips the preview because the desktop client shows the message itself before it
    // goes out.
    if (m->MailMethod() != 4 && AllowUserEdit && !FNoServerPreview) {
        if (!EditMessage(v)) {
            ShowMessage(SNoMessageWasSent);
            Abort();
        }
        to = v.To;
        from = v.From;
        cc = v.CC;
        subject = v.Subject;
        body = v.Body;
    }
    // Taken from v in both cases, so it holds the files the user kept in the preview, or else the
    // caller's list followed by the additional ones.
    const QStringList attachments = v.Attachments;

    // A handler that is already set wins over the MailStatusEvent argument; the generic message
    // box is used when there is neither.
    if (!m->OnMailStatus) {
        m->OnMailStatus = MailStatusEvent
                              ? MailStatusEvent
                              : TMailStatusEvent([this](const QString &a, const QString &b,
                                                        const QString &c, const QString &d) {
                                    GenericMailStatusEvent(a, b, c, d);
                                });
    }
    if (!m->OnRecipientsRejected) {
        m->OnRecipientsRejected = [this](TObject *s, const QStringList &r, bool &c) {
            HandleRecipientsRejected(s, r, c);
        };
    }
    if (!from.isEmpty())
        m->SetFrom(from);
    m->SetSubject(subject);
    m->SetMessageBody(body);
    // Only ever switches to HTML and never back to plain text. zbvEmailHTML depends on this, since
    // it sets the content type itself and passes false for HTMLFormat.
    if (HTMLFormat)
        m->SetContentType(ctHTML);
    LastSendBody = m->MessageBody();
    if (!SendReplyToName.isEmpty())
        m->SetReplyToName(SendReplyToName);
    if (!SendReplyToEmail.isEmpty())
        m->SetReplyToEmail(SendReplyToEmail);

    // Each message carries just its own attachments. HTML mail carries them in memory where the
    // method can; every other method gets them as files, so none is dropped.
    m->AttachmentFileList().clear();
    m->ClearAttachmentStreamList();
    if (HTMLFormat && carriesStreamAttachments(m->MailMethod())) {
        for (const QString &file : attachments) {
            // Empty names are skipped in both branches, so a blank entry in the list does not turn
            // into a failed open.
            if (file.isEmpty())
                continue;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw Exception(
                    QStringLiteral("Cannot open file \"%1\". %2").arg(file, f.errorString()));
            m->AddStreamAttachment(QFileInfo(file).fileName(), f.readAll());
        }
    } else {
        for (const QString &file : attachments) {
            if (!file.isEmpty())
                m->AttachmentFileList() << file;
        }
    }

    m->SetCC(cc);
    // In BCC mode a list of recipients is hidden from one another: for "ann;bob" both go into BCC
    // and the sender becomes the visible recipient. A single name such as "ann" has no separator
    // and is addressed normally, even in BCC mode.
    if (!FUseBCCMode || (!to.contains(u',') && !to.contains(u';'))) {
        m->SetEmailTo(to);
        m->SetBCC(SendBCC);
    } else {
        m->SetEmailTo(from.isEmpty() ? m->From() : from);
        m->SetBCC(to);
    }
    m->SetReadRecipient(ReadReceipt ? from : QString());
    m->SetDeliveryReceipt(aDeliveryReceipt);
    if (FHandleErrors)
        m->MailIt();
    else
        m->MailItEx();
}

// Sends an HTML body with the preview allowed. HTMLFormat is passed as false because the content
// type is already set here; as a result the attachments take the file branch of zbvSendEmail, not
// the in-memory one.
void TCustzbvEmailForm::zbvEmailHTML(const QString &SendTo, const QString &SendFrom,
                                     const QString &SendSubject, const QString &SendBody,
                                     const QString &SendCC, const QString &SendBCC,
                                     const QString *SendBodyStream,
                                     const QStringList *AttachmentList,
                                     const TMailStatusEvent &MailStatusEvent)
{
    FzbvMailMsg->SetContentType(ctHTML);
    FzbvMailMsg->SetMessageBodyStream(SendBodyStream);
    zbvSendEmail(SendTo, SendFrom, SendSubject, SendBody, SendCC, SendBCC, AttachmentList,
                 MailStatusEvent, true, false, false, false);
}

// ---- EmailReport -----------------------------------------------------------------------------

void SetEmailReportFormFactory(const TEmailReportFormFactory &Factory)
{
    emailReportFormFactory = Factory;
}

namespace {

// Common end of all the report functions. The form lives only for this call and is owned here,
// also when it comes from the factory, so a factory must return a new form each time. The empty
// status event makes the form use its own message box.
void sendReport(const QString &Recipients, const QString &Sender, const QString &Subject,
                const QString &MailMsg, const QString &CC, const QString &BCC,
                const QStringList &AttachmentList, bool AllowUserEdit, bool HTMLFormat,
                const QString &ReplyToName, const QString &ReplyToEmail, bool BCCMode,
                int aEmailMethod, bool HandleErrors)
{
    std::unique_ptr<TCustzbvEmailForm> form(emailReportFormFactory
                                                ? emailReportFormFactory()
                                                : TForm::Create<TCustzbvEmailForm>(nullptr));
    form->SetUseBCCMode(BCCMode);
    form->SetHandleErrors(HandleErrors);
    try {
        form->zbvSendEmail(Recipients, Sender, Subject, MailMsg, CC, BCC, &AttachmentList, {},
                           AllowUserEdit, false, false, HTMLFormat, ReplyToName, ReplyToEmail,
                           aEmailMethod);
    } catch (const EAbort &) {
        // Passed on unchanged, so that a send the user cancelled is not reported as a failure;
        // other errors get the introductory text in front of their message.
        throw;
    } catch (const Exception &e) {
        throw Exception(SEmailFailedDueTo + e.Message());
    }
}

// An empty name means no attachment, so it becomes an empty list and not a list with one blank
// entry.
QStringList oneFile(const QString &FileName)
{
    return FileName.isEmpty() ? QStringList() : QStringList{FileName};
}

} // namespace

// Convenience form for a single attachment; the -1 selects the overload with a list and keeps the
// stored mail method.
void EmailReport(const QString &Recipients, const QString &Sender, const QString &Subject,
                 const QString &MailMsg, const QString &CC, const QString &BCC,
                 const QString &AttachmentFileName, bool AllowUserEdit, bool HTMLFormat,
                 const QString &ReplyToName, const QString &ReplyToEmail, bool BCCMode)
{
    EmailReport(Recipients, Sender, Subject, MailMsg, CC, BCC, oneFile(AttachmentFileName),
                AllowUserEdit, HTMLFormat, ReplyToName, ReplyToEmail, BCCMode, -1);
}

// Lets the form handle send errors by using MailIt, whereas EmailReportEx goes through MailItEx.
// Errors raised before that point, such as an attachment that cannot be opened, reach the caller
// from both.
void EmailReport(const QString &Recipients, const QString &Sender, const QString &Subject,
                 const QString &MailMsg, const QString &CC, const QString &BCC,
                 const QStringList &AttachmentList, bool AllowUserEdit, bool HTMLFormat,
                 const QString &ReplyToName, const QString &ReplyToEmail, bool BCCMode,
                 int aEmailMethod)
{
    sendReport(Recipients, Sender, Subject, MailMsg, CC, BCC, AttachmentList, AllowUserEdit,
               HTMLFormat, ReplyToName, ReplyToEmail, BCCMode, aEmailMethod, true);
}

void EmailReportEx(const QString &Recipients, const QString &Sender, const QString &Subject,
                   const QString &MailMsg, const QString &CC, const QString &BCC,
                   const QString &AttachmentFileName, bool AllowUserEdit, bool HTMLFormat,
                   const QString &ReplyToName, const QString &ReplyToEmail)
{
    EmailReportEx(Recipients, Sender, Subject, MailMsg, CC, BCC, oneFile(AttachmentFileName),
                  AllowUserEdit, HTMLFormat, ReplyToName, ReplyToEmail);
}

// Always uses the stored mail method and normal addressing: the false and -1 stand for no BCC mode
// and no override, and the last false selects MailItEx.
void EmailReportEx(const QString &Recipients, const QString &Sender, const QString &Subject,
                   const QString &MailMsg, const QString &CC, const QString &BCC,
                   const QStringList &AttachmentList, bool AllowUserEdit, bool HTMLFormat,
                   const QString &ReplyToName, const QString &ReplyToEmail)
{
    sendReport(Recipients, Sender, Subject, MailMsg, CC, BCC, AttachmentList, AllowUserEdit,
               HTMLFormat, ReplyToName, ReplyToEmail, false, -1, false);
}
