// The program: start-up and login on the main connection, then the main window.
//
//   tallyhall [--database CONNECTION] [--site-settings FOLDER] [Debug] [Override_Debug] ...
//
// --database replaces the alias file's entry for the main connection (a file path for the
// embedded engine, host:path for a server). --site-settings names the folder whose
// ZBV/Tallyhall.conf holds the machine-wide settings (the login's technical accounts) in place of
// the system's settings folder; the demo script writes one there.

#include "shell/MAIN.h"
#include "admin/DataSurgery.h"
#include "comms/CommunicationsInstall.h"
#include "comms/GatewaysInstall.h"
#include "admin/DatabaseAdminInstall.h"
#include "comms/MailServices.h"
#include "controls/FilerProgress.h"
#include "controls/ImageMap.h"
#include "controls/MultipleInstances.h"
#include "data/ConcurrencyErrorForm.h"
#include "data/core/zbvNoBdeQueryFactory.h"
#include "dispatch/DispatchInstall.h"
#include "dispatch/CourseInstall.h"
#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchReportEngines.h"
#include "dues/data/Data.h"
#include "dues/data/MemberActivityInstall.h"
#include "dues/data/MemberCorrectionsInstall.h"
#include "dues/data/MemberDuesInstall.h"
#include "dues/engine/TransactionDialogsInstall.h"
#include "dues/yearend/YearEndInstall.h"
#include "dispatch/EducationInstall.h"
#include "processes/AutoHistoryChoice.h"
#include "processes/ProcessForm.h"
#include "processes/AutoChargeChoice.h"
#include "processes/AutoCheckChoice.h"
#include "processes/AutoVerifyChoice.h"
#include "processes/AutoActivityChoice.h"
#include "organisation/EmployerInstall.h"
#include "documents/DocumentsInstall.h"
#include "processes/HousekeepingInstall.h"
#include "reportwriter/ReportWriterInstall.h"
#include "querytool/QueryToolInstall.h"
#include "dues/engine/TransMedic.h"
#include "processes/GeneratorChoice.h"
#include "processes/MailingInstall.h"
#include "dues/engine/Payment.h"
#include "dues/engine/ApplyPayments.h"
#include "dues/setup/ChargeEdit.h"
#include "dues/setup/DuesStructure.h"
#include "dues/setup/PcfReceipt.h"
#include "framework/GenUtils.h"
#include "framework/LookupEntry.h"
#include "framework/SearchFormClasses.h"
#include "framework/core/zbvFastDirExist.h"
#include "members/MergeMember.h"
#include "organisation/CodeGroupInstall.h"
#include "organisation/OrganisingInstall.h"
#include "members/NewMemberEnter.h"
#include "members/CustFieldAuditHistory.h"
#include "members/MemberWindowServices.h"
#include "members/lists/MemberListsInstall.h"
#include "members/core/DispatchServices.h"
#include "members/core/SSNUtils.h"
#include "members/zbvSearchMember.h"
#include "organisation/GrievanceInstall.h"
#include "members/query/GeneralMemberQuery.h"
#include "organisation/StewardInstall.h"
#include "online/OnlineInstall.h"
#include "output/OutputInstall.h"
#include "imports/ImportsInstall.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"
#include "shell/UsersPasswords.h"
#include "shell/security/MenuDesigner.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QApplication>
#include <QSettings>

namespace {

/// The value after `name` on the command line; empty when it is not given.
QString switchValue(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    images::InstallIconTheme();
    const QStringList arguments = QApplication::arguments();

    const QString siteSettings = switchValue(arguments, QStringLiteral("--site-settings"));
    if (!siteSettings.isEmpty())
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, siteSettings);
    SetMainDatabaseOverride(switchValue(arguments, QStringLiteral("--database")));

    if (!MultipleInstancesStartup())
        return 0;

    InstallNoBdeQueryFactory();
    InstallUpdateErrorDialogs();
    UseProgressDialogForFilers();
    InstallGenUtilsServices();
    zbvFastDirExist::InstallHandlers();
    WidgetPromptService prompts;
    SetPromptService(&prompts);
    RegisterMainWindowClasses();
    RegisterMenuDesignerForm();
    RegisterLookupEntryForm();
    RegisterFrameworkSearchForms();
    RegisterMemberSearchForms();
    RegisterMemberForms();
    InstallFieldAuditHistoryServices();
    InstallProgramMainWindowServices();
    SetGovIdInitializer([](const QString &UnionInits, const QString &LocalNumber,
                           TSQLConnection *Connection) {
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
    InstallStewardForms();
    InstallDocumentForms();
    InstallOnlineServices();
    InstallImportForms();
    // Last: the printing services chain onto the main-window and frame services installed above.
    InstallOutput();

    StartupSequence startup(arguments);
    startup.steps().createMainWindow = [] {
        TMainForm *form = nullptr;
        Application->CreateForm(form);
        InstallDesktopHelp(form);
        return form;
    };
    startup.steps().setTitle = [](TForm *form) {
        static_cast<TCustomMainForm *>(form)->SetTitle();
    };
    const int result = startup.Run();
    SetPromptService(nullptr);
    return result;
}
