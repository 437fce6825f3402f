#include "admin/DatabaseAdminInstall.h"

#include "admin/CustDBMaintenance.h"
#include "admin/FBManager.h"
#include "admin/MonitorForm.h"
#include "admin/YvqUpdateDlg.h"
#include "admin/core/VerInfo.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilAdminPassword.h"
#include "shell/CustYvqMAIN.h"
#include "shell/FrameCommands.h"

namespace {

/// Takes over the connected-users command and hands every other frame service to the services
/// that were in force before.
class TDatabaseAdminFrameServices : public TFrameCommandServices
{
public:
    explicit TDatabaseAdminFrameServices(TFrameCommandServices *previous) : m_previous(previous) {}
    void ShowConnectedUsers() override { ShowMonitorForm(AppDB.data()); }
    void ShowPrinterSetup(const QString &JobType) override
    {
        m_previous->ShowPrinterSetup(JobType);
    }
    bool SetCurrentPrinter(const QString &JobType) override
    {
        return m_previous->SetCurrentPrinter(JobType);
    }
    void CheckUpdateYvqApp(const QString &UserName) override { ::CheckUpdateYvqApp(UserName); }
    bool RunTallyhallUpdate(QString &Message) override
    {
        return admin::RunTallyhallUpdate(Message, admin::ProgramPackageUpdateEnvironment());
    }
    void RestartApplication() override { ::RestartApplication(); }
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
    TFrameCommandServices *m_previous;
};

/// Answers the main window's schema maintenance; every other union-layer service goes on to
/// the services installed before.
class TDBMaintenanceUnionServices : public TChainedUnionWindowServices
{
public:
    bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                           const QString &ModificationTableName, double &ExistingVersion,
                           double RequiredVersion) override
    {
        return ::ShowDBMaintenance(AdminMode, DatabaseName, ModificationTableName, ExistingVersion,
                                   RequiredVersion);
    }
};

TDBMaintenanceUnionServices maintenanceServices;

} // namespace

void InstallDatabaseAdminForms()
{
    // One instance for each showing.
    RegisterFormType<TDBMaintenanceForm>(framework::FormInstances::Multiple);
    if (UnionWindowServices() != &maintenanceServices) {
        maintenanceServices.next = UnionWindowServices();
        SetUnionWindowServices(&maintenanceServices);
    }
    RegisterFormType<TMonitorForm>();
    RegisterFormType<TFBManagerForm>();
    RegisterFormType<TYvqUpdateDlgForm>();
    // The site's own administrator password, kept encrypted beside the program's folder.
    CustomAdministratorPasswordSource = [] { return admin::InstalledCustomPassword(); };
    static TDatabaseAdminFrameServices services(FrameCommandServices());
    SetFrameCommandServices(&services);
    // The program file carries its version resource only when something refers to it.
    static const void *const versionResource = admin::ProgramVersionResource();
    Q_UNUSED(versionResource);
}
