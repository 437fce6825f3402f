/*
 * Turns a list of document files and web links into one e-mail, lets the user check it and hands
 * it to a sender. EmailDocumentFiles builds the message and passes it by reference to the review,
 * whose dialog writes the edited fields back only on Send. The private send function then picks
 * the desktop's mail program or the registered mail service by MailMethod. Review and mail program
 * are reached through replaceable function objects. Failures travel as exceptions and become a
 * message box at the end of EmailDocumentFiles.
 */
#include "members/query/zbvDocEmail.h"

#include "members/query/core/DocEmailRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>

using namespace members::docemail_messages;

namespace {

constexpr int RowHeight = 28;

bool startMailProgram(const QString &program, const QStringList &arguments)
{
    // A detached start returns at once, so true means only that the program was launched, not that
    // a mail was sent.
    return QProcess::startDetached(program, arguments);
}

bool reviewInDialog(members::TMemberMail &mail)
{
    auto *dialog = TForm::Create<TDocEmailPreviewForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->Load(mail);
    // The guard is tested after the modal loop has ended, so a dialog that went away meanwhile is
    // not read. On this path the mail keeps the values it came with.
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    dialog->Store(mail);
    return true;
}

void send(members::TMemberMail &mail)
{
    if (mail.MailMethod == members::MailProgramMethod) {
        // The mail program reports failure by its return value; raising here gives both ways of
        // sending the same error path in EmailDocumentFiles.
        if (!MailProgramRunner(QStringLiteral("xdg-email"), members::XdgEmailArguments(mail)))
            throw Exception(QStringLiteral("The mail program could not be started."));
        return;
    }
    const bool hourglass = mail.MailMethod != 1 && mail.MailMethod != 5 && mail.MailMethod != 6 &&
                           mail.MailMethod != 128;
    // The cast gives null when the running application is not a QApplication, and the cursor is
    // then left alone.
    if (hourglass && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so the one set above needs exactly one restore. Doing it in a
    // destructor covers a SendMail that throws as well.
    struct Restore
    {
        bool on;
        ~Restore()
        {
            if (on && qobject_cast<QApplication *>(QCoreApplication::instance()))
                QGuiApplication::restoreOverrideCursor();
        }
    } restore{hourglass};
    members::GetMemberQueryServices().SendMail(mail);
}

} // namespace

TMailProgramRunner MailProgramRunner = startMailProgram;
TDocEmailReview DocEmailReview = reviewInDialog;

TDocEmailPreviewForm::TDocEmailPreviewForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("DocEmailPreviewForm"));
    SetCaption(SReviewCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(624);
    SetClientHeight(520);
    setMinimumSize(480, 420);
    // FNextTop is the running top edge. From stands at 8, the four edit rows at 36, 64, 92 and
    // 120, the attachments at 148 and the message caption at 224.
    FNextTop = 8;
    auto *fromCaption = new TLabel(this);
    fromCaption->SetCaption(QStringLiteral("From:"));
    fromCaption->SetBounds(8, FNextTop + 3, 80, 18);
    FromLabel = new TLabel(this);
    FromLabel->setObjectName(QStringLiteral("FromLabel"));
    FromLabel->SetBounds(90, FNextTop + 3, 526, 18);
    FNextTop += RowHeight;
    ToEdit = addRow(QStringLiteral("To:"));
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    CCEdit = addRow(QStringLiteral("CC:"));
    CCEdit->setObjectName(QStringLiteral("CCEdit"));
    BCCEdit = addRow(QStringLiteral("BCC:"));
    BCCEdit->setObjectName(QStringLiteral("BCCEdit"));
    SubjectEdit = addRow(QStringLiteral("Subject:"));
    SubjectEdit->setObjectName(QStringLiteral("SubjectEdit"));
    auto *attachCaption = new TLabel(this);
    attachCaption->SetCaption(QStringLiteral("Attachments:"));
    attachCaption->SetBounds(8, FNextTop + 3, 80, 18);
    AttachmentsList = new TListBox(this);
    AttachmentsList->setObjectName(QStringLiteral("AttachmentsList"));
    AttachmentsList->SetBounds(90, FNextTop, 526, 70);
    FNextTop += 76;
    auto *messageCaption = new TLabel(this);
    messageCaption->SetCaption(QStringLiteral("Message:"));
    messageCaption->SetBounds(8, FNextTop, 80, 18);
    FNextTop += 20;
    BodyMemo = new TMemo(this);
    BodyMemo->setObjectName(QStringLiteral("BodyMemo"));
    BodyMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    BodyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo takes what is left: its top is 244, so its height is 520 - 244 - 44 = 232. It ends
    // at 476, 8 above the buttons.
    BodyMemo->SetBounds(8, FNextTop, 608, 520 - FNextTop - 44);
    SendButton = new TButton(this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->SetCaption(QStringLiteral("Send"));
    SendButton->SetDefault(true);
    SendButton->SetModalResult(mrOk);
    SendButton->SetBounds(440, 484, 85, 27);
    // The button's mrOk closes the dialog unless this handler sets the result back to mrNone.
    SendButton->OnClick = [this](TObject *) { SendButtonClick(); };
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetBounds(531, 484, 85, 27);
    SetActiveControl(ToEdit);
}

TEdit *TDocEmailPreviewForm::addRow(const QString &caption)
{
    auto *label = new TLabel(this);
    label->SetCaption(caption);
    label->SetBounds(8, FNextTop + 3, 80, 18);
    auto *edit = new TEdit(this);
    edit->SetBounds(90, FNextTop, 526, 23);
    FNextTop += RowHeight;
    return edit;
}

void TDocEmailPreviewForm::Load(const members::TMemberMail &Mail)
{
    // The placeholder for a missing sender is display only; Store never reads the label, so it
    // cannot get into the message.
    FromLabel->SetCaption(Mail.From.isEmpty() ? SFromNotSet : Mail.From);
    ToEdit->SetText(Mail.To);
    CCEdit->SetText(Mail.CC);
    BCCEdit->SetText(Mail.BCC);
    SubjectEdit->SetText(Mail.Subject);
    AttachmentsList->SetItems(members::AttachmentListLines(Mail.Attachments));
    BodyMemo->SetText(Mail.Body);
}

void TDocEmailPreviewForm::Store(members::TMemberMail &Mail) const
{
    Mail.To = ToEdit->Text().trimmed();
    Mail.CC = CCEdit->Text().trimmed();
    Mail.BCC = BCCEdit->Text().trimmed();
    Mail.Subject = SubjectEdit->Text();
    Mail.Body = BodyMemo->Text();
}

void TDocEmailPreviewForm::SendButtonClick()
{
    if (!ToEdit->Text().trimmed().isEmpty())
        return;
    SetModalResult(mrNone);
    MessageDlg(SEnterRecipient, mtWarning, {mbOK});
    ToEdit->setFocus();
}

void EmailDocumentFiles(const QStringList &Files, const QStringList &WebLinks,
                        const QString &DefaultRecipient, const QStringList &Settings,
                        const QString &Subject)
{
    if (Files.isEmpty() && WebLinks.isEmpty())
        return;
    members::TMemberMail mail;
    // Set before the settings are applied, so it serves as the method when they name none.
    mail.MailMethod = members::MailProgramMethod;
    members::ApplyEmailSettings(mail, Settings, members::GetMemberQueryServices().Decrypt,
                                [](const QString &text) { MessageDlg(text, mtWarning, {mbOK}); });
    // These fields are filled after the settings, so the documents' own values win over anything
    // the settings put there.
    mail.Attachments = Files;
    mail.Subject = Subject;
    mail.Body = members::DocEmailBody(Files, WebLinks);
    mail.To = DefaultRecipient.trimmed();
    if (members::ReviewBeforeSending(mail.MailMethod) && !DocEmailReview(mail))
        return;
    // An abort goes on to the caller without a message, while other failures end in the error box.
    // The EAbort clause has to stay first, since handlers are tried in order.
    try {
        send(mail);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &error) {
        MessageDlg(SUnableToEmail + QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}
