#include "comms/MailServices.h"

#include "comms/CustYvqAutoEmail.h"
#include "comms/CustYvqEmail.h"
#include "comms/zbvEMail.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/MainOptionServices.h"
#include "shell/CustMAIN.h"
#include "shell/core/ReportMail.h"

#include <memory>

namespace {

template <class Form> void showSettingsDialog(const std::function<void(Form *)> &prepare = {})
{
    std::unique_ptr<Form> form(TForm::Create<Form>(nullptr));
    if (prepare)
        prepare(form.get());
    form->ShowModal();
}

} // namespace

void InstallMailServices()
{
    LoadMailSettings();
    SetMailHeaderTextsHandler([](const QString &Union, const QString &LocalNumber,
                                 const QString &AppAgent, const QString &SenderEmail) {
        ECom_Union = Union;
        Ecom_ReplyToName = Union;
        ECom_LocalNum = LocalNumber;
        ECom_AppAgent = AppAgent;
        Ecom_SenderEmail = SenderEmail;
    });
    SetEmailConfigureHandlers([] { showSettingsDialog<TCustYvqEmailForm>(); },
                              [](const QString &databaseName) {
                                  showSettingsDialog<TCustomYvqAutoEmailForm>(
                                      [&databaseName](TCustomYvqAutoEmailForm *form) {
                                          if (!databaseName.isEmpty())
                                              form->SetDatabaseName(databaseName);
                                      });
                              });
    SetEmailReportFormFactory([] { return TForm::Create<TzbvEmailForm>(nullptr); });
    SetReportMailer([](const TReportMail &m) {
        EmailReport(m.Recipients, m.Sender, m.Subject, m.Body, m.CC, m.BCC, m.Attachments,
                    m.AllowUserEdit, m.HTMLFormat, m.ReplyToName, m.ReplyToEmail, m.BCCMode,
                    m.EmailMethod);
    });
    framework::SetChoiceSendEmail([](const QString &To, const QString &From, bool BccMode,
                                     const framework::TRosterMailStatus &OnStatus) {
        std::unique_ptr<TzbvEmailForm> form(TForm::Create<TzbvEmailForm>(nullptr));
        form->SetUseBCCMode(BccMode);
        form->zbvSendEmail(To, From, QString(), QString(), QString(), QString(), nullptr, OnStatus,
                           true, false, false, false);
    });
}
