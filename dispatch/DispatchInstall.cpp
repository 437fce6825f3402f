#include "dispatch/DispatchInstall.h"

#include "dispatch/DispatchMember.h"
#include "dispatch/EmployerVesselLookup.h"
#include "dispatch/JobRequestDlg.h"
#include "dispatch/ProDispatch.h"
#include "dispatch/RegistrationDetail.h"
#include "framework/Formutil.h"
#include "members/core/DispatchServices.h"
#include "platform/core/Exception.h"
#include "shell/CustMAIN.h"
#include "shell/core/MainWindowRules.h"
#include "shell/core/ReportMail.h"
#include "framework/core/ReportServices.h"

namespace {

/// The printer group every dispatch report is opened with (the local's labels and routing).
const QString SReportsPrinter = QStringLiteral("Reports");
/// The e-mail settings' own SMTP server: the assignment letter goes without the desktop's mail
/// program and without a window to edit it.
constexpr int ExternalSmtpMethod = 2;

/// Opens a stored report of the report writer on the main window's viewer, filtered on one key,
/// and prints it: to the run's PDF file through the PDF printer without a question, or to the
/// printer the clerk picks. False when the report could not be opened or made nothing.
bool runDispatchReport(const members::TKzwReportRun &Run)
{
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (!main)
        throw Exception(custmain::SFeatureNotEnabled);
    if (!main->InitializeZorvanReport(Run.FileName, true, false, SReportsPrinter))
        return false;
    IZorvViewer &viewer = *main->ZorvViewerForm;
    if (!Run.FilterField.isEmpty())
        viewer.SetZorvaanFilter(Run.FilterField, {QString::number(Run.FilterValue)}, zfoEqual);
    if (!Run.PdfFile.isEmpty())
        return !viewer.PrintZorvaanReportToPDF(Run.PdfFile, true, QString()).isEmpty();
    return main->DisplayOrPrintKZWReport(false, true, false, false, true);
}

/// Sends the assignment letter through the e-mail settings' server; a send that is not
/// confirmed raises with its reason.
void sendDispatchEmail(const members::TDispatchEmail &Email)
{
    TReportMail mail;
    mail.Recipients = Email.Recipients.join(u';');
    mail.Subject = Email.Subject;
    mail.Body = Email.Body;
    if (!Email.AttachmentFile.isEmpty())
        mail.Attachments << Email.AttachmentFile;
    mail.AllowUserEdit = false;
    mail.HTMLFormat = Email.HTMLFormat;
    mail.EmailMethod = ExternalSmtpMethod;
    MailReport(mail);
}

} // namespace

void InstallDispatchForms()
{
    RegisterFormType<TJobDispatchDlg>();
    members::DispatchServices services = members::GetDispatchServices();
    services.RegistrationDetail = dispatch::RunRegistrationDetail;
    services.ReviewAssignmentDates = dispatch::RunReviewAssignmentDates;
    services.DispatchMember = dispatch::RunDispatchMember;
    services.PRORegistrationDetail = dispatch::RunPRORegistrationDetail;
    services.PRODispatchMember = dispatch::RunPRODispatchMember;
    services.PickEmployerAndVessel = dispatch::PickEmployerAndVessel;
    services.RunReport = runDispatchReport;
    services.SendEmail = sendDispatchEmail;
    members::SetDispatchServices(std::move(services));
}
