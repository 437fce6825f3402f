/*
 * Connects other parts of the program to the mail component and the mail forms by handing them
 * callbacks. InstallMailServices loads the mail settings first and then sets the handlers, which
 * do their work only when they are called later. Member mail is built as a message object here,
 * while roster mail goes through a TzbvEmailForm made for that one mailing.
 */
#include "comms/MailServices.h"

#include "comms/CustYvqAutoEmail.h"
#include "comms/CustYvqEmail.h"
#include "comms/zbvEMail.h"
#include "comms/zbvSendMail.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/MainOptionServices.h"
#include "members/query/core/MemberQueryServices.h"
#include "shell/CustMAIN.h"
#include "shell/core/ReportMail.h"

#include <memory>

namespace {

// The form has no owner, so the unique_ptr destroys it once ShowModal returns or an exception
// leaves the function. A given prepare runs before the form is shown.
template <class Form> void showSettingsDialog(const std::function<void(Form *)> &prepare = {})
{
    std::unique_ptr<Form> form(TForm::Create<Form>(nullptr));
    if (prepare)
        prepare(form.get());
    form->ShowModal();
}

/// One e-mail of the member features through the mail component, on the calling thread.
void sendMemberMail(const members::TMemberMail &mail)
{
    TzbvMailMsg message;
    message.SetMailMethod(mail.MailMethod);
    message.SetFrom(mail.From);
    // Optional texts are passed on only when filled, so an empty reply-to, host, login or HELO
    // name leaves the message object's own value in place.
    if (!mail.ReplyToName.isEmpty())
        message.SetReplyToName(mail.ReplyToName);
    if (!mail.ReplyToEmail.isEmpty())
        message.SetReplyToEmail(mail.ReplyToEmail);
    message.SetEmailTo(mail.To);
    message.SetCC(mail.CC);
    message.SetBCC(mail.BCC);
    message.SetSubject(mail.Subject);
    message.SetMessageBody(mail.Body);
    message.SetContentType(mail.Html ? ctHTML : ctText);
    if (!mail.Host.isEmpty())
        message.SetMailHost(mail.Host);
    if (!mail.UserName.isEmpty())
        message.SetUserName(mail.UserName);
    if (!mail.Password.isEmpty())
        message.SetPassword(mail.Password);
    if (!mail.HeloName.isEmpty())
        message.SetHeloName(mail.HeloName);
    // A port of zero or less counts as not given.
    if (mail.Port > 0)
        message.SetPort(mail.Port);
    message.SetUseEncryption(mail.UseEncryption);
    // The message is a local object destroyed on return; with threading off, the sending takes
    // place within its lifetime.
    message.SetUseThread(false);
    message.SetAttachmentFileList(mail.Attachments);
    message.MailItEx();
}

} // namespace

void InstallMailServices()
{
    LoadMailSettings();
    SetMailHeaderTextsHandler([](const QString &Union, const QString &LocalNumber,
                                 const QString &AppAgent, const QString &SenderEmail) {
        // The union's name serves twice, as the union and as the reply-to name.
        ECom_Union = Union;
        Ecom_ReplyToName = Union;
        ECom_LocalNum = LocalNumber;
        ECom_AppAgent = AppAgent;
        Ecom_SenderEmail = SenderEmail;
    });
    SetEmailConfigureHandlers([] { showSettingsDialog<TCustYvqEmailForm>(); },
                              [](const QString &databaseName) {
                                  // Capturing the name by reference works because
                                  // showSettingsDialog runs this lambda before it returns.
                                  showSettingsDialog<TCustomYvqAutoEmailForm>(
                                      [&databaseName](TCustomYvqAutoEmailForm *form) {
                                          // With an empty name the form keeps its own database.
                                          if (!databaseName.isEmpty())
                                              form->SetDatabaseName(databaseName);
                                      });
                              });
    // The services are read, changed in one member and written back whole. Starting from a fresh
    // object would wipe what was set in the other members.
    members::MemberQueryServices memberQuery = members::GetMemberQueryServices();
    memberQuery.SendMail = sendMemberMail;
    members::SetMemberQueryServices(memberQuery);
    SetEmailReportFormFactory([] { return TForm::Create<TzbvEmailForm>(nullptr); });
    SetReportMailer([](const TReportMail &m) {
        EmailReport(m.Recipients, m.Sender, m.Subject, m.Body, m.CC, m.BCC, m.Attachments,
                    m.AllowUserEdit, m.HTMLFormat, m.ReplyToName, m.ReplyToEmail, m.BCCMode,
                    m.EmailMethod);
    });
    framework::SetChoiceSendEmail([](const QString &To, const QString &From, bool BccMode,
                                     const framework::TRosterMailStatus &OnStatus) {
        // BCC mode is set on the new form before zbvSendEmail starts, so that it applies to this
        // mailing.
        std::unique_ptr<TzbvEmailForm> form(TForm::Create<TzbvEmailForm>(nullptr));
        form->SetUseBCCMode(BccMode);
        form->zbvSendEmail(To, From, QString(), QString(), QString(), QString(), nullptr, OnStatus,
                           true, false, false, false);
    });
}
