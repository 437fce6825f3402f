#include "app/ProgramInstall.h"

#include "admin/DataSurgery.h"
#include "admin/DatabaseAdminInstall.h"
#include "comms/CommunicationsInstall.h"
#include "comms/EmailSyncInstall.h"
#include "comms/GatewaysInstall.h"
#include "comms/MailServices.h"
#include "controls/FilerProgress.h"
#include "controls/ImageMap.h"
#include "controls/MultipleInstances.h"
#include "controls/zbvFilterDialogForm.h"
#include "data/ConcurrencyErrorForm.h"
#include "data/core/zbvNoBdeQueryFactory.h"
#include "dispatch/CourseInstall.h"
#include "dispatch/DispatchInstall.h"
#include "dispatch/EducationInstall.h"
#include "documents/DocumentsInstall.h"
#include "documents/SharePointLoginDlg.h"
#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchReportEngines.h"
#include "dues/data/Data.h"
#include "dues/data/MemberActivityInstall.h"
#include "dues/data/MemberCorrectionsInstall.h"
#include "dues/data/MemberDuesInstall.h"
#include "dues/engine/ApplyPayments.h"
#include "dues/engine/Payment.h"
#include "dues/engine/TransMedic.h"
#include "dues/engine/TransactionDialogsInstall.h"
#include "dues/setup/ChargeEdit.h"
#include "dues/setup/DuesStructure.h"
#include "dues/setup/PcfReceipt.h"
#include "dues/yearend/YearEndInstall.h"
#include "framework/GenUtils.h"
#include "framework/LookupEntry.h"
#include "framework/SearchFormClasses.h"
#include "framework/core/zbvFastDirExist.h"
#include "imports/ImportsInstall.h"
#include "members/CustFieldAuditHistory.h"
#include "members/MemberWindowServices.h"
#include "members/MergeMember.h"
#include "members/NewMemberEnter.h"
#include "members/core/DispatchServices.h"
#include "members/core/SSNUtils.h"
#include "members/lists/MemberListsInstall.h"
#include "members/query/GeneralMemberQuery.h"
#include "members/zbvSearchMember.h"
#include "online/MemberWebView.h"
#include "online/OnlineInstall.h"
#include "organisation/CodeGroupInstall.h"
#include "organisation/EmployerInstall.h"
#include "organisation/GrievanceInstall.h"
#include "organisation/OrganisingInstall.h"
#include "organisation/StewardInstall.h"
#include "output/CustzbvLetterChoiceWizard.h"
#include "output/OutputInstall.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Dialogs.h"
#include "processes/AutoActivityChoice.h"
#include "processes/AutoChargeChoice.h"
#include "processes/AutoCheckChoice.h"
#include "processes/AutoHistoryChoice.h"
#include "processes/AutoVerifyChoice.h"
#include "processes/GeneratorChoice.h"
#include "processes/HousekeepingInstall.h"
#include "processes/MailingInstall.h"
#include "processes/ProcessForm.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbQBE.h"
#include "reportwriter/ReportWriterInstall.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/zorvviewer.h"
#include "shell/MAIN.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"
#include "shell/UsersPasswords.h"
#include "shell/core/HelpViewerService.h"
#include "shell/security/MenuDesigner.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QThreadPool>

namespace {

/// Reads the system's font configuration and font list on a worker while the parts install: the
/// first text of start-up (the splash window's) would otherwise wait for it on the window's
/// thread. The font database is shared and locked, so that thread takes it over when it is
/// ready, or waits for the rest of it. The pool's worker is waited for when the application ends.
void readFontDatabaseAhead()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

/// The communications wizard's recipient groups through the query tool's builder: names
/// without folder, the wizard's own save (no save dialog of the builder's).
class WizardQueryBuilder : public IWizardQueryBuilder
{
public:
    WizardQueryBuilder()
    {
        m_builder.UsePathInFilename = false;
        m_builder.FSkipCustomSave = true;
    }
    void SetDatabaseName(const QString &Name) override { m_builder.SetDatabaseName(Name); }
    void SetDataModel(IQorlDataModel *Model) override { m_builder.SetDataModel(Model); }
    void SetQueryFolder(const QString &Folder) override { m_builder.SetQueryFolder(Folder); }
    void SetRequirements(const QStringList &Tables, const QStringList &Fields) override
    {
        m_builder.RequiredTables = Tables;
        m_builder.RequiredFields = Fields;
        m_builder.AutoSetup = m_builder.AutoValidate = !Tables.isEmpty();
    }
    bool MakeAndSaveQuery(const QString &FileName) override
    {
        return m_builder.MakeAndSaveQuery(FileName);
    }
    bool Activate(const QString &FileName) override { return m_builder.Activate(FileName); }
    QStringList GetSQLStrings(const QString &FileName) override
    {
        m_builder.FileName = FileName;
        QStringList lines;
        m_builder.GetSQLStrings(lines);
        return lines;
    }

private:
    TzbvQueryBuilder m_builder;
};

} // namespace

void InstallProgramParts()
{
    readFontDatabaseAhead();
    InstallNoBdeQueryFactory();
    InstallUpdateErrorDialogs();
    UseProgressDialogForFilers();
    // Without it a filter button (an entry window's Set, the search's Query/Filter Set) shows
    // nothing at all.
    UseFilterDialogForm();
    InstallGenUtilsServices();
    zbvFastDirExist::InstallHandlers();
    RegisterMainWindowClasses();
    RegisterMenuDesignerForm();
    RegisterLookupEntryForm();
    RegisterFrameworkSearchForms();
    RegisterMemberSearchForms();
    RegisterMemberForms();
    InstallFieldAuditHistoryServices();
    InstallProgramMainWindowServices();
    InstallEntryMainWindowServices();
    SetGovIdInitializer(
        [](const QString &UnionInits, const QString &LocalNumber, TSQLConnection *Connection) {
            SSNHelper.Initialize(UnionInits, LocalNumber, Connection);
        });
    RegisterDuesDataModule();
    InstallMemberDuesServices();
    InstallReceiptServices();
    InstallMemberActivityServices();
    InstallMemberCorrectionServices();
    InstallTransactionDialogServices();
    members::LoadDispatchSettings();
    RegisterNewMemberEnterForm();
    RegisterMemberListForms();
    InstallMemberQueryForms();
    InstallMailServices();
    InstallCommunicationsServices();
    InstallCommunicationsGateways();
    InstallEmailSyncForm();
    InstallPaymentForm();
    InstallPcfReceiptServices();
    InstallDuesStructureForms();
    InstallSecurityCommands();
    InstallApplyPaymentsForm();
    InstallBatchNGoForm();
    dues::InstallBatchReports();
    RegisterChargeEditForms();
    InstallHistoryProcessingForms();
    InstallHousekeepingForms();
    InstallTransMedicForm();
    InstallGeneratedCodeForms();
    InstallMemberDeleteAndMerge();
    InstallProcessRunner();
    InstallAutoChargeForms();
    InstallAutoCheckForms();
    InstallAutoVerifyForms();
    InstallAutoActivityForms();
    InstallYearEndForms();
    InstallMailingAndReportBatchForms();
    InstallDataSurgeryForm();
    InstallDatabaseAdminForms();
    InstallDispatchForms();
    InstallCourseForms();
    InstallEmployerForms();
    InstallCodeGroupForms();
    InstallOrganisingForms();
    InstallEducationForms();
    InstallGrievanceForms();
    InstallReportWriter();
    InstallQueryTool();
    // The query tool's help goes to the program's help viewer.
    SetHelpViewer([](const TkqbHelpRequest &request) {
        THTMLHelpViewer &viewer = HTMLHelpViewer();
        switch (request.command) {
        case TkqbHelpRequest::KeywordSearch:
            viewer.DisplaySearch(QString());
            break;
        case TkqbHelpRequest::Contents:
            viewer.ShowTableOfContents();
            break;
        case TkqbHelpRequest::Context:
            viewer.DisplayHelpByContext(request.context, request.file);
            break;
        }
    });
    // Stored queries and reports build and run their statements through the query tool.
    TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
    // The query designer's table boxes are stored at the density of the report read last.
    TkqbJoinsEditor::SetStoredPixelsPerInch([] { return StoredPixelsPerInch; });
    // The report wizard runs the main window's stored reports and reads query files; the main
    // window audits the reports it opens.
    InstallZorvViewer();
    zorvviewer::SetReportAudit([](const QString &FileName) {
        if (MainForm)
            MainForm->DoOptionalZorvAudit(FileName);
    });
    InstallStewardForms();
    InstallDocumentForms();
    InstallSharePointLogin();
    InstallOnlineServices();
    InstallMemberWebView();
    InstallImportForms();
    // Last: the printing services chain onto the main-window and frame services installed above.
    InstallOutput();
    SetWizardQueryBuilderFactory([] { return std::make_unique<WizardQueryBuilder>(); });
}

void UseProgramMainWindow(StartupSequence &Startup)
{
    Startup.steps().createMainWindow = [] {
        TMainForm *form = nullptr;
        Application->CreateForm(form);
        return form;
    };
    Startup.steps().setTitle = [](TForm *form) {
        static_cast<TCustomMainForm *>(form)->SetTitle();
    };
}
