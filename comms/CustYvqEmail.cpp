/*
 * Moves mail settings between the program's global options and the message object of the inherited
 * form. Loading fills zbvMailMsg() once and then returns early until a save clears
 * FGotDataFromStore; saving takes the fields of a visible form first, then writes every setting
 * back under the option name it was loaded from. YvqSendEmail is a narrower entrance to the
 * inherited zbvSendEmail.
 */
#include "comms/CustYvqEmail.h"

#include "controls/core/zbvCryptoUtil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

TCustYvqEmailForm::TCustYvqEmailForm(QWidget *AOwner) : TCustzbvEmailForm(AOwner) {}

void TCustYvqEmailForm::FormCreate()
{
    TCustzbvEmailForm::FormCreate();
    zbvMailMsg()->SetApphandle(1);
    SetUseBCCMode(true);
}

void TCustYvqEmailForm::GetAllValuesFromStore()
{
    // A second load would overwrite values changed in the message since the first, so it is
    // skipped until they have been saved.
    if (FGotDataFromStore)
        return;
    const auto option = [](const char *name) {
        return GlobalOptionByName(QString::fromLatin1(name));
    };
    TzbvMailMsg *m = zbvMailMsg();
    m->SetMailMethod(option("EMailMethod")->AsInteger());
    m->SetUserName(option("EMailUserName")->AsString());
    m->SetPassword(DecryptStoredPassword(option("EMailPassword")->AsString()));
    m->SetMailHost(option("EMailHost")->AsString());
    m->SetHeloName(option("EMailHeloName")->AsString());
    m->SetFrom(option("EMailFrom")->AsString());
    m->SetPort(option("EMailPort")->AsInteger());
    m->SetUseEncryption(option("EMailUseEncryption")->AsBoolean());
    m->SetReplyToName(option("EMailReplyToName")->AsString());
    m->SetReplyToEmail(option("EMailReplyToEmail")->AsString());
    FGotDataFromStore = true;
}

void TCustYvqEmailForm::SaveAllValuesToStore()
{
    // When the form is hidden its fields are not consulted, and the values in the message are
    // stored as they are.
    if (isVisible())
        SetAllmailValuesFromForm();
    const auto option = [](const char *name) {
        return GlobalOptionByName(QString::fromLatin1(name));
    };
    const TzbvMailMsg *m = zbvMailMsg();
    option("EMailMethod")->SetAsInteger(m->MailMethod());
    option("EMailUserName")->SetAsString(m->UserName());
    // An empty password is stored as an empty option and does not pass through Encrypt; any other
    // is encrypted here and decrypted again on loading.
    option("EMailPassword")
        ->SetAsString(m->Password().isEmpty() ? QString() : Encrypt(m->Password()));
    option("EMailHost")->SetAsString(m->MailHost());
    option("EMailHeloName")->SetAsString(m->HeloName());
    option("EMailFrom")->SetAsString(m->From());
    option("EMailPort")->SetAsInteger(m->Port());
    option("EMailUseEncryption")->SetAsBoolean(m->UseEncryption());
    option("EMailReplyToName")->SetAsString(m->ReplyToName());
    option("EMailReplyToEmail")->SetAsString(m->ReplyToEmail());
    // Makes the next load read the options afresh.
    FGotDataFromStore = false;
}

void TCustYvqEmailForm::YvqSendEmail(const QString &SendTo, const QString &SendFrom,
                                     const QString &SendSubject, const QString &SendBody,
                                     const QString &SendCC, const QString &SendBCC,
                                     const QStringList *AttachmentList,
                                     const TMailStatusEvent &MailStatusEvent, bool AllowUserEdit,
                                     bool ReadReceipt, bool aDeliveryReceipt)
{
    zbvSendEmail(SendTo, SendFrom, SendSubject, SendBody, SendCC, SendBCC, AttachmentList,
                 MailStatusEvent, AllowUserEdit, ReadReceipt, aDeliveryReceipt, false);
}
