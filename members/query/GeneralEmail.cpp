/*
 * Runs the dialog that sends one e-mail to many members. TargetRecipients and TargetSql must be
 * set before its buttons are used; the user adds subject, text, attachments and an extra BCC
 * address. Sending checks the input, lets BuildMessage gather fields and options, collects the
 * addresses, hands everything to SendBulkEmail, then shows errors and the count and closes. The
 * report button instead flags unverified addresses among the same recipients and opens a report on
 * them.
 */
#include "members/query/GeneralEmail.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"

#include <QDialog>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using namespace generalemail_messages;
using namespace members::bulkemail_messages;

namespace {

QString emailOptionText(const QString &name)
{
    // The existence test comes first, so an option that is not defined reads as empty text, just
    // like a blank one. Callers rely on this: a missing EmailPort, for instance, becomes port 0 in
    // BuildMessage.
    return OptionExists(name) ? GlobalOptionByName(name)->AsString().trimmed() : QString();
}

} // namespace

TGeneralEmailDlg::TGeneralEmailDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GeneralEmailDlg"));
    SetCaption(generalemail_messages::SCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(640);
    SetClientHeight(520);
    auto label = [this](const QString &caption, int left, int top) {
        auto *l = new TLabel(this);
        l->SetCaption(caption);
        l->SetBounds(left, top, 300, 18);
    };
    label(QStringLiteral("Subject"), 12, 10);
    SubjectEdit = new TEdit(this);
    SubjectEdit->setObjectName(QStringLiteral("SubjectEdit"));
    SubjectEdit->SetBounds(12, 30, 616, 23);
    label(QStringLiteral("Additional BCC address (one address max)"), 12, 60);
    ExtraBCCEdit = new TEdit(this);
    ExtraBCCEdit->setObjectName(QStringLiteral("ExtraBCCEdit"));
    ExtraBCCEdit->SetBounds(12, 80, 616, 23);
    label(QStringLiteral("   Message"), 12, 110);
    MessageMemo = new TMemo(this);
    MessageMemo->setObjectName(QStringLiteral("MessageMemo"));
    MessageMemo->SetBounds(12, 130, 616, 220);
    HTMLCheckBox = new TCheckBox(this);
    HTMLCheckBox->setObjectName(QStringLiteral("HTMLCheckBox"));
    HTMLCheckBox->SetCaption(QStringLiteral("Send as HTML"));
    HTMLCheckBox->SetBounds(12, 358, 140, 21);
    PreviewHTMLButton = new TButton(this);
    PreviewHTMLButton->setObjectName(QStringLiteral("PreviewHTMLButton"));
    PreviewHTMLButton->SetCaption(QStringLiteral("Preview HTML"));
    PreviewHTMLButton->SetBounds(160, 356, 110, 25);
    PreviewHTMLButton->setVisible(false);
    // The preview lives on the stack and exec() blocks, so the dialog and its children are gone
    // when the handler returns. QTextBrowser supports only a subset of HTML, so a mail program may
    // render the same text differently.
    PreviewHTMLButton->OnClick = [this](TObject *) {
        QDialog preview(this);
        preview.setWindowTitle(QStringLiteral("Preview HTML"));
        auto *browser = new QTextBrowser(&preview);
        browser->setHtml(MessageMemo->Text());
        auto *layout = new QVBoxLayout(&preview);
        layout->addWidget(browser);
        preview.resize(640, 480);
        preview.exec();
    };
    HTMLCheckBox->OnClick = [this](TObject *) {
        PreviewHTMLButton->setVisible(HTMLCheckBox->Checked());
    };
    DebugCheckBox = new TCheckBox(this);
    DebugCheckBox->setObjectName(QStringLiteral("DebugCheckBox"));
    DebugCheckBox->SetCaption(QStringLiteral("Debug"));
    DebugCheckBox->SetBounds(560, 358, 70, 21);
    DebugCheckBox->setVisible(false);
    AttachButton = new TButton(this);
    AttachButton->setObjectName(QStringLiteral("AttachButton"));
    AttachButton->SetCaption(QStringLiteral("Attach:"));
    AttachButton->SetBounds(12, 388, 80, 25);
    AttachButton->OnClick = [this](TObject *) { AttachButtonClick(); };
    AttachmentList = new TListBox(this);
    AttachmentList->setObjectName(QStringLiteral("AttachmentList"));
    AttachmentList->SetBounds(100, 388, 528, 80);
    // The item's text is the full path, so no separate data is kept. The file may have gone since
    // it was attached, hence the check: a missing file raises, while one that no program opens
    // only brings a message.
    connect(AttachmentList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const QString path = item->text();
        if (!QFileInfo::exists(path))
            throw Exception(SFileDoesNotExist.arg(path));
        if (!HandToDesktop(path))
            MessageDlg(genutil_files_messages::SNoProgramOpened.arg(path), mtError, mbOK);
    });
    SendButton = new TButton(this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->SetCaption(QStringLiteral("Send"));
    SendButton->SetBounds(452, 480, 85, 27);
    SendButton->OnClick = [this](TObject *) { SendButtonClick(); };
    ReportButton = new TButton(this);
    ReportButton->setObjectName(QStringLiteral("ReportButton"));
    ReportButton->SetCaption(QStringLiteral("Report"));
    ReportButton->SetBounds(543, 480, 85, 27);
    ReportButton->OnClick = [this](TObject *) { ReportButtonClick(); };
    ProgressPanel = new TPanel(this);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    // Shares the bottom strip with the buttons: it ends at 12 + 420 = 432, short of the Send
    // button at 452.
    ProgressPanel->SetBounds(12, 480, 420, 27);
    ProgressPanel->setVisible(false);
    // Being a child of the panel, the bar is shown and hidden with it.
    Gauge = new TProgressBar(ProgressPanel);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->SetBounds(4, 4, 412, 19);
    // SendButtonClick sets the position to this same 4700 to show a full bar, so the two numbers
    // must change together.
    Gauge->SetMax(4700);
    OpenDialog = new TOpenDialog(this);
    // Read once for the life of the dialog, unlike the sender, port and password, which
    // BuildMessage reads at each send.
    MyEmailServer = emailOptionText(QStringLiteral("EmailHost"));
    MyEmailUserName = emailOptionText(QStringLiteral("EmailUserName"));
}

void TGeneralEmailDlg::FormShow()
{
    TScaledLibraryForm::FormShow();
    // A Debug box the user cannot see must not stay ticked from an earlier showing.
    if (!DebugCheckBox->isVisible())
        DebugCheckBox->SetChecked(false);
}

void TGeneralEmailDlg::AttachButtonClick()
{
    if (OpenDialog->Execute())
        AttachmentList->addItem(OpenDialog->FileName());
}

QString TGeneralEmailDlg::GetRecipients() const
{
    // SendButtonClick collects with the same two arguments, so this text lists the addresses a
    // send would use at this moment.
    return members::CollectRecipientAddresses(TargetRecipients, ExtraBCCEdit->Text())
        .join(QLatin1Char(','));
}

members::TMemberMail TGeneralEmailDlg::BuildMessage() const
{
    members::TMemberMail mail;
    mail.From = SMembershipDepartment + QStringLiteral(" <") +
                emailOptionText(QStringLiteral("EmailFrom")) + QLatin1Char('>');
    // The members' addresses are not part of the message; SendButtonClick passes them to
    // SendBulkEmail separately.
    mail.To = SNoReplyAddress;
    mail.Subject = SubjectEdit->Text();
    mail.Body = MessageMemo->Text();
    mail.Html = HTMLCheckBox->Checked();
    mail.MailMethod = 2;
    mail.Host = MyEmailServer;
    mail.UserName = MyEmailUserName;
    mail.UseEncryption = true;
    mail.Port = emailOptionText(QStringLiteral("EmailPort")).toInt();
    QString password;
    // A stored password that does not decrypt raises nothing here: mail.Password keeps its
    // default, and the message is still built.
    if (zbvoptions::TryDecryptOptionValue(emailOptionText(QStringLiteral("EmailPassword")),
                                          password))
        mail.Password = password;
    for (const QString &path : AttachmentList->Items())
        if (!path.trimmed().isEmpty())
            mail.Attachments << path.trimmed();
    return mail;
}

void TGeneralEmailDlg::SendButtonClick()
{
    // Both required fields are checked before the database is looked up or the panel shown. Text
    // of blanks alone counts as empty, and the focus moves before the throw so that the user lands
    // on the field to fill.
    if (SubjectEdit->Text().trimmed().isEmpty()) {
        SubjectEdit->setFocus();
        throw Exception(SSubjectRequired);
    }
    if (MessageMemo->Text().trimmed().isEmpty()) {
        MessageMemo->setFocus();
        throw Exception(SMessageRequired);
    }
    TDatabase *database = Session.FindDatabase(MainConnectionDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database %1 not found").arg(MainConnectionDatabaseName));
    // Built before the panel appears, so a failure here leaves no panel to hide.
    const members::TMemberMail mail = BuildMessage();
    ProgressPanel->setVisible(true);
    Gauge->SetPosition(0);
    QStringList addresses;
    // A failure at this stage keeps the dialog open with the user's text and puts the cause behind
    // a fixed introduction.
    try {
        addresses = members::CollectRecipientAddresses(TargetRecipients, ExtraBCCEdit->Text());
    } catch (const std::exception &error) {
        ProgressPanel->setVisible(false);
        throw Exception(SErrorSettingRecipients + QString::fromUtf8(error.what()));
    }
    members::TBulkEmailOutcome outcome;
    const auto services = members::GetMemberQueryServices();
    // A failed send, by contrast, closes the dialog and passes the original exception on
    // unchanged. Catching everything makes sure the panel is hidden whatever type was thrown.
    try {
        outcome = members::SendBulkEmail(database->Attachment(), mail, TargetSql, addresses,
                                         members::BulkEmailChunkSize(), services.SendMail);
    } catch (...) {
        ProgressPanel->setVisible(false);
        Close();
        throw;
    }
    if (!TargetRecipients.empty())
        Gauge->SetPosition(4700);
    ProgressPanel->setVisible(false);
    // Errors gathered in the outcome do not end the method: they are shown together, one to a
    // line, then the number sent still follows and the dialog closes.
    if (!outcome.Errors.isEmpty())
        MessageDlg(outcome.Errors.join(QStringLiteral("\r\n")), mtError, {mbOK});
    ShowMessage(members::SendingCompleteText(outcome.Sent));
    Close();
}

void TGeneralEmailDlg::ReportButtonClick()
{
    TDatabase *database = Session.FindDatabase(MainConnectionDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("Database %1 not found").arg(MainConnectionDatabaseName));
    // A result of 0 ends here with a message and no report. Only TargetRecipients is passed, so
    // the extra BCC address is not checked.
    if (members::FlagUnverifiedAddresses(database->Attachment(), TargetRecipients) == 0) {
        ShowMessage(SNoBadAddresses);
        return;
    }
    // The cast gives null when the main form is of another class or absent. In that case, or when
    // the report fails to initialise, the method ends without showing anything.
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (main &&
        main->InitializeZorvanReport(SValidationReport, true, false, QStringLiteral("Reports")))
        main->DisplayOrPrintKZWReport(true, false, false, false, true);
}
