/*
 * Connects the printing and letter code to the rest of the program. InstallOutput runs once and
 * puts service objects in force; the frame and main-window ones wrap those found there and pass on
 * what they don't handle. The printer routing shared by all of them is built by PrinterControl on
 * its first use. Switches set through the main-window services are stored in that routing, where
 * later print jobs and reports find them.
 */
#include "output/OutputInstall.h"
#include "framework/core/ReportDataView.h"

#include "output/CustLetterChoiceWizard.h"
#include "output/CustReportManager.h"
#include "output/CustzbvLetterChoice.h"
#include "output/CustzbvMergeProcess.h"
#include "output/LabelForm.h"
#include "output/LetterServices.h"
#include "output/RTFEditor.h"

#include "data/zbvDatabase.h"
#include "framework/core/GenutilFiles.h"
#include "output/QtPrinterSystem.h"
#include "output/core/zbvPrinter.h"
#include "output/zbvPrintDlg.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "shell/CustMAIN.h"
#include "shell/CustYvqMAIN.h"
#include "shell/FrameCommands.h"
#include "shell/MAIN.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace outmsg = output_messages;

namespace {

/// The file the program's PDF printer writes: the one the PDF settings name while their
/// "ByPassSaveAs" is "1", otherwise the one the user chooses.
QString pdfOutputFile()
{
    TRegistry registry;
    registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
    const QString target = registry.ReadString(reportlauncher::OutputFileValue);
    // Both values are needed: with the switch on but no file named, the user is still asked.
    if (registry.ReadString(reportlauncher::ByPassSaveAsValue) == QLatin1String("1") &&
        !target.isEmpty())
        return target;
    // Falls back to the home folder when the documents folder is unknown or does not exist, so the
    // dialog starts in a usable place.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString title =
        Printer()->Title().isEmpty() ? QStringLiteral("Print") : Printer()->Title();
    QString file = Prompts().chooseSaveFile(QString::fromLatin1(outmsg::SSavePdfCaption),
                                            QDir(folder).filePath(title + QStringLiteral(".pdf")),
                                            QString::fromLatin1(outmsg::SPdfFilter));
    // "labels" becomes "labels.pdf" and "labels.PDF" stays as it is. An empty answer must stay
    // empty, or a cancelled dialog would yield a file called ".pdf".
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    return file;
}

/// The job's routed printer is installed.
bool jobHasInstalledPrinter(const QString &JobType)
{
    // The PDF printer does not count here, even when the system lists it, and a routing that can't
    // be read counts as no printer.
    try {
        const QString name = PrinterControl().GetPrinterNameForJob(JobType);
        return !name.isEmpty() && PrinterSystem().IndexOfPrinter(name) >= 0 &&
               name.compare(LogicalPdfPrinter().Name, Qt::CaseInsensitive) != 0;
    } catch (const Exception &) {
        return false;
    }
}

// Asks the routing and the printer system anew on each call, so reports see changes made after the
// install.
class OutputReportPrinting : public IReportPrinting
{
public:
    TzbvPrinter *Routing() override { return &PrinterControl(); }
    QString PreferredPDFPrinterName() override { return PrinterControl().PreferredPDFPrinterName; }
    QStringList InstalledPrinters() override { return PrinterSystem().Printers(); }
    QString CurrentPrinterName() override { return PrinterSystem().PrinterName(); }
};

/// Takes over the printer set-up and selection and hands every other frame service to the
/// services in force before.
class OutputFrameServices : public TFrameCommandServices
{
public:
    explicit OutputFrameServices(TFrameCommandServices *previous) : m_previous(previous) {}
    void ShowPrinterSetup(const QString &JobType) override
    {
        // Only a notice: the set-up dialog opens afterwards in either case.
        if (!output::TQtPrinterSystem::HasSystemPrinter())
            ShowMessage(
                QString::fromLatin1(outmsg::SNoPrinterForSetup).arg(LogicalPdfPrinter().Name));
        PrinterControl().ShowSetupDialog(JobType, true);
    }
    bool SetCurrentPrinter(const QString &JobType) override
    {
        // Without a printer of its own the machine still prints, to the PDF printer, when the
        // user agrees; a job already routed there asks nothing.
        if (!output::TQtPrinterSystem::HasSystemPrinter() &&
            PrinterControl().GetPrinterNameForJob(JobType).compare(LogicalPdfPrinter().Name,
                                                                   Qt::CaseInsensitive) != 0 &&
            !jobHasInstalledPrinter(JobType)) {
            if (MessageDlg(QString::fromLatin1(outmsg::SNoPrinterPrintToPdf), mtConfirmation,
                           TMsgDlgButtons(mbYes | mbNo)) != mrYes)
                return false;
            PrinterControl().SetPrinterNameForJob(JobType, LogicalPdfPrinter().Name);
        }
        return PrinterControl().SetCurrentPrinter(JobType, true);
    }
    void ShowConnectedUsers() override { m_previous->ShowConnectedUsers(); }
    void CheckUpdateYvqApp(const QString &UserName) override
    {
        m_previous->CheckUpdateYvqApp(UserName);
    }
    bool RunTallyhallUpdate(QString &Message) override
    {
        return m_previous->RunTallyhallUpdate(Message);
    }
    void RestartApplication() override { m_previous->RestartApplication(); }
    void ShowObjectInformation() override { m_previous->ShowObjectInformation(); }
    void ShowFieldInformation() override { m_previous->ShowFieldInformation(); }
    void ShowSpecialObjects() override { m_previous->ShowSpecialObjects(); }
    bool RefreshMemberStyleForm(TForm *Form) override
    {
        return m_previous->RefreshMemberStyleForm(Form);
    }
    QWidget *AlignedControlForMenu(TForm *ActiveForm) override
    {
        return m_previous->AlignedControlForMenu(ActiveForm);
    }

private:
    // Not owned, and used by nearly every method here, so the earlier services must live as long
    // as this object.
    TFrameCommandServices *m_previous;
};

/// Sets the routing's switches as the main window is shown and hands every other main-window
/// service to the services in force before.
class OutputMainWindowServices : public TMainWindowServices
{
public:
    explicit OutputMainWindowServices(TMainWindowServices *previous) : m_previous(previous) {}
    void LoadOptionsForm(TForm *OptionsForm) override { m_previous->LoadOptionsForm(OptionsForm); }
    bool OptionsFileChanged(TForm *OptionsForm) override
    {
        return m_previous->OptionsFileChanged(OptionsForm);
    }
    QObject *CreateCommunicationsService(const QString &DatabaseName, QObject *Owner) override
    {
        return m_previous->CreateCommunicationsService(DatabaseName, Owner);
    }
    void InitializeSSNHelper(const QString &UnionInits, const QString &LocalNumber) override
    {
        m_previous->InitializeSSNHelper(UnionInits, LocalNumber);
    }
    void SetupHiddenAudit() override { m_previous->SetupHiddenAudit(); }
    void SetPrinterDebugButton(bool Visible) override
    {
        PrinterControl().ShowDebugButton = Visible;
        // Shown after the log-in: SYSDBA and remote sessions always print on one printer.
        PrinterControl().AlwaysUseSamePrinter =
            (AppDB &&
             AppDB->GetCurrentUserID().compare(custmain::SysdbaUser, Qt::CaseInsensitive) == 0) ||
            ThisIsRunningOnATerminalServer();
        m_previous->SetPrinterDebugButton(Visible);
    }
    void SetPreferredPdfPrinter(const QString &PrinterName) override
    {
        // Stored in the routing as well as passed on; OutputReportPrinting reads its preferred PDF
        // printer from there.
        PrinterControl().PreferredPDFPrinterName = PrinterName;
        m_previous->SetPreferredPdfPrinter(PrinterName);
    }
    void HidePrinterDefaultChoice(bool Hide) override
    {
        PrinterControl().HideUseDefaultPrinterOption = Hide;
        m_previous->HidePrinterDefaultChoice(Hide);
    }
    void CreateBarCodeForm() override { m_previous->CreateBarCodeForm(); }
    void ShutdownSetup() override { m_previous->ShutdownSetup(); }
    void CloneRights() override { m_previous->CloneRights(); }
    void SetMailHeaderTexts(const QString &Union, const QString &LocalNumber,
                            const QString &AppAgent, const QString &SenderEmail) override
    {
        m_previous->SetMailHeaderTexts(Union, LocalNumber, AppAgent, SenderEmail);
    }

private:
    TMainWindowServices *m_previous;
};

std::unique_ptr<output::TzbvPrinter> &routing()
{
    // A static inside the function exists from the first call on, whatever the order in which
    // other files' globals are set up. It holds null until PrinterControl fills it.
    static std::unique_ptr<output::TzbvPrinter> value;
    return value;
}

} // namespace

output::TzbvPrinter &PrinterControl()
{
    if (!routing()) {
        // The routing gets its dialog, busy cursor and test page as callbacks, so each use of the
        // windows is set here. It is stored only once fully wired: if a step throws, the next call
        // starts afresh.
        auto control = std::make_unique<output::TzbvPrinter>();
        control->PrinterList = MainWindowJobTypes();
        control->DialogRunner = [](output::TzbvPrintDlgModel &Model) {
            return output::RunPrintDlg(Model);
        };
        control->OnBusyCursor = [](bool Busy) {
            // The screen object may be absent, and then the cursor is left alone.
            if (ScreenObject())
                ScreenObject()->SetCursor(Busy ? crHourGlass : crDefault);
        };
        control->OnTestPrint = [](const QString &JobType, TField *Top, TField *Left,
                                  const TzbvPrinterListItem &, TClientDataSet *PrinterCDS) {
            // The test page needs the main window and is skipped without it; a missing margin
            // field counts as 0.
            if (MainForm)
                MainForm->PrinterControlTestPrint(JobType, Top ? Top->AsInteger() : 0,
                                                  Left ? Left->AsInteger() : 0, nullptr,
                                                  PrinterCDS);
        };
        routing() = std::move(control);
    }
    return *routing();
}

void InstallOutput()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the work starts, so a call made from within one of the steps returns at once.
    installed = true;
    // Registered for the report designer; nothing offers it until the report pack has one.
    output::RegisterMemberNotesData();
    // Static, like the service objects below, because only its address is handed over and it must
    // last until the program ends.
    static output::TQtPrinterSystem system;
    // Passes the function itself, not its result, so the PDF settings are read when a file is
    // wanted and not at start-up.
    SetLogicalPdfPrinter({zbv_printer_files::DefaultPdfPrinter, pdfOutputFile});
    output::InstallLetterServices();
    output::RegisterRTFEditorForm();
    InstallReportManager();
    output::InstallMergeProcess();
    // Keeps the engine in force at this moment for merge forms, so an engine meant to make them
    // has to be set before this step.
    output::InstallLabelWizard();
    output::InstallAutoLetterForms();
    output::InstallLetterChoiceWizard();
    SetPrinterSystem(&system);
    static OutputReportPrinting printing;
    SetReportPrinting(&printing);
    // The services in force are captured before the next line replaces them. The other way round,
    // the object would wrap itself and each forwarded call would never end. The main-window
    // services below follow the same order.
    static OutputFrameServices frame(FrameCommandServices());
    SetFrameCommandServices(&frame);
    static OutputMainWindowServices mainWindow(MainWindowServices());
    SetMainWindowServices(&mainWindow);
    // Qt runs this while the application object is being destroyed, so the printer is reset
    // however the windows were closed. It takes a plain function pointer, so the lambda can't
    // capture anything.
    qAddPostRoutine([] { output::ResetCurrentPrinterBack(); });
}
