/*
 * Prints or e-mails a receipt from a report template and hands this ability to the member screens.
 * The payment and the waiver entry points differ in template, key parameter and mail texts alone,
 * and both go through printReceipt, which either makes a PDF in a temporary folder and mails it or
 * sends the report to paper or screen. One report object is created on first use and kept in the
 * data module, so its template and parameter are set anew for each receipt. The installed services
 * look the module up at call time rather than keeping a pointer to it.
 */
#include "dues/data/Data.h"

#include "framework/core/GenutilFiles.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "framework/core/ReportLauncherRules.h"
#include "shell/core/ReportMail.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace receipt_messages;

namespace {

/// What one kind of receipt is made of.
struct ReceiptKind
{
    // These are references, not copies: the parameter literal passed in lives until the
    // printReceipt call ends, so a ReceiptKind must not be stored for later.
    const QString &templateName;
    const QString &parameter;
    const QString &subject;
    const QString &body;
};

const QString SysdbaUser = QStringLiteral("SYSDBA");

QString standardReportPath()
{
    return MainForm ? MainForm->StandardReportPath : QString();
}

bool debugBoxChecked()
{
    return MainForm && MainForm->cbDebug && MainForm->cbDebug->Checked();
}

bool debuggingMenuChecked()
{
    return MainForm && MainForm->Debug1 && MainForm->Debug1->Checked();
}

void printReceipt(TDataForm &module, const ReceiptKind &kind, int key, bool DoEmail,
                  const QString &EmailAddress)
{
    // The printer is asked for before the report is touched, so a refusal leaves everything as it
    // was. Mailing needs no printer and skips the question.
    if (!DoEmail && !SelectRoutedPrinter(SReceiptJobType, false))
        return;
    if (!module.ReceiptReport)
        module.ReceiptReport = ReportPackEngine().CreateReport();
    IReportPackReport &report = *module.ReceiptReport;
    // The report still holds the previous receipt's template. The file name must be set before the
    // load, and the key is set on the template once it is loaded.
    report.NewTemplate();
    report.SetTemplateFileName(standardReportPath() + kind.templateName);
    report.LoadTemplate();
    report.SetParameter(kind.parameter, QString::number(key));

    if (DoEmail) {
        // A folder of this receipt's own: no other user or receipt can read or replace the file
        // between its making and its sending, and nothing is left behind.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw Exception(folder.errorString());
        const QString file = folder.filePath(SReceiptFile);
        // With the PDF printer available the file comes from its driver; otherwise, also without a
        // main form, the report engine's own PDF device writes it.
        if (MainForm && MainForm->PDFAvailable()) {
            module.CreateOneRBPDFFile(file);
        } else {
            report.SetDeviceType(QStringLiteral("PDF"));
            report.SetTextFileName(file);
            report.Print();
        }
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // The folder and the file vanish when this block is left, so the mail must have taken in
        // the attachment before SendEmail returns.
        module.SendEmail(file, EmailAddress, kind.subject, kind.body);
        return;
    }

    // The administrator's receipts always go to paper, also while debugging.
    const bool sysdba = module.CurrentUserID().compare(SysdbaUser, Qt::CaseInsensitive) == 0;
    // Example: with the debug box checked, "sysdba" still gets "Printer" while another user gets
    // "Screen"; with it unchecked both get "Printer".
    report.SetDeviceType(!sysdba && debugBoxChecked() ? QStringLiteral("Screen")
                                                      : QStringLiteral("Printer"));
    if (MainForm)
        MainForm->SetRBPrinter(&report, debuggingMenuChecked(), false);
    report.Print();
}

} // namespace

void TDataForm::PrintThisReceipt(int TTID, bool DoEmail, const QString &EmailAddress)
{
    printReceipt(
        *this, ReceiptKind{SReceiptTemplate, QStringLiteral("TTID"), SReceiptSubject, SReceiptBody},
        TTID, DoEmail, EmailAddress);
}

void TDataForm::PrintThisWaiverReceipt(int CTID, bool DoEmail, const QString &EmailAddress)
{
    printReceipt(
        *this,
        ReceiptKind{SWaiverReceiptTemplate, QStringLiteral("CTID"), SWaiverSubject, SWaiverBody},
        CTID, DoEmail, EmailAddress);
}

void TDataForm::CreateOneRBPDFFile(const QString &TextFileName)
{
    using namespace reportlauncher;
    if (!ReceiptReport)
        ReceiptReport = ReportPackEngine().CreateReport();
    ReceiptReport->SetPrinterName(TallyhallPdfPrinter);
    {
        TRegistry registry;
        // The driver takes its target from the registry, so both values must be there before
        // Print() or it would ask for a file name. Passing true creates a missing key.
        registry.OpenKey(TallyhallPdfKey, true);
        registry.WriteString(ByPassSaveAsValue, QStringLiteral("1"));
        registry.WriteString(OutputFileValue, TextFileName);
    }
    // The driver must ask again for the next print, whatever became of this one.
    const auto resetBypass = qScopeGuard([] {
        // This runs when the function is left, also by an exception from Print(), and needs its
        // own registry object because the first one ended with its block.
        TRegistry registry;
        registry.OpenKey(TallyhallPdfKey, true);
        registry.WriteString(ByPassSaveAsValue, QStringLiteral("0"));
    });
    ReceiptReport->SetDeviceType(QStringLiteral("Printer"));
    ReceiptReport->SetShowPrintDialog(false);
    ReceiptReport->Print();
}

void TDataForm::SendEmail(const QString &AttachmentFilePath, const QString &RecipientName,
                          const QString &Subject, const QString &Body)
{
    using genutil_files_messages::SEmailFailed;
    TReportMail mail;
    mail.Recipients = RecipientName;
    mail.Sender = MainForm ? MainForm->UserEmailAddress : QString();
    mail.Subject = Subject;
    mail.Body = Body;
    if (!AttachmentFilePath.isEmpty())
        mail.Attachments << AttachmentFilePath;
    try {
        MailReport(mail);
    } catch (const EAbort &) {
        // EAbort is itself an Exception, so it must be caught first; otherwise a silent cancel
        // would turn into an e-mail failure message.
        throw;
    } catch (const Exception &e) {
        // A message that already starts with the failure text passes unchanged, so the prefix does
        // not appear twice.
        if (e.Message().startsWith(SEmailFailed))
            throw;
        throw Exception(SEmailFailed + e.Message());
    }
}

void InstallReceiptServices()
{
    auto services = members::GetMemberMoneyServices();
    // MoneyFeatureNotEnabled() is relied on not to return here, because the callers dereference
    // the result at once.
    const auto module = [] {
        TDataForm *found = CentralDataForm();
        if (!found)
            members::MoneyFeatureNotEnabled();
        return found;
    };
    services.PrintThisReceipt = [module](int TTID, bool Email, const QString &Address) {
        module()->PrintThisReceipt(TTID, Email, Address);
    };
    services.PrintThisWaiverReceipt = [module](int CTID, bool Email, const QString &Address) {
        module()->PrintThisWaiverReceipt(CTID, Email, Address);
    };
    // The service takes Body before Subject while the method takes Subject before Body. Both are
    // strings, so the compiler would not notice a mix-up.
    services.SendEmail = [module](const QString &File, const QString &Recipient,
                                  const QString &Body, const QString &Subject) {
        module()->SendEmail(File, Recipient, Subject, Body);
    };
    members::SetMemberMoneyServices(std::move(services));
}
