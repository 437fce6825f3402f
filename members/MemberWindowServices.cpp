/*
 * Connects the member windows and the main window in both directions. The query functions first
 * ask a replaceable slot in one shared environment and fall back to the main window or the
 * database connection when that slot is empty. The two service classes work the other way: they
 * recognise a member window among the windows handed to them, act on it, and pass other calls down
 * a chain to the object installed before them. RegisterMemberForms links that chain, so it has to
 * run before the main window can reach a member window through it.
 */
#include "members/MemberWindowServices.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "members/Member.h"
#include "members/Member2.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/Buttons.h"
#include "shell/CustYvqMAIN.h"
#include "shell/MAIN.h"
#include "shell/core/MemberSearchHooks.h"
#include "framework/core/ReportServices.h"

#include <QPointer>

namespace members {

namespace {

// Shared by the Main functions below. Its slots are empty until SetMemberFormEnvironment is
// called, and calling an empty std::function throws, so each slot is tested before it is used.
MemberFormEnvironment environment;

// Can be null, for example in a test that runs without a main window, so callers test the result
// before using it.
TMainForm *mainWindow()
{
    return MainForm.data();
}

} // namespace

void SetMemberFormEnvironment(MemberFormEnvironment Environment)
{
    // Replaces the whole set: a slot left empty in the new environment goes back to the fallback
    // even if it was filled before.
    environment = std::move(Environment);
}

bool MainDebugModeOn()
{
    if (environment.DebugModeOn)
        return environment.DebugModeOn();
    return mainWindow() && mainWindow()->DebugModeOn();
}

bool MainOffshoreUser()
{
    if (environment.OffshoreUser)
        return environment.OffshoreUser();
    return mainWindow() && mainWindow()->OffshoreUser();
}

QString MainDatabaseRole()
{
    if (environment.DatabaseRole)
        return environment.DatabaseRole();
    // The fallback here is the database connection, not the main window, so the role is known even
    // when no main window exists.
    return AppDB ? AppDB->GetCurrentRole() : QString();
}

bool MainIsSysdba()
{
    if (environment.IsSysdba)
        return environment.IsSysdba();
    return AppDB &&
           AppDB->GetCurrentUserID().compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0;
}

QStringList MainHeaderParts()
{
    if (environment.HeaderParts)
        return environment.HeaderParts();
    // Without a main window there is no chosen header layout, so the header is reduced to the
    // name.
    if (!mainWindow())
        return {QStringLiteral("Name")};
    QStringList parts;
    // The order of HeaderTypes carries over: htBook followed by htName gives "Book", "Name". A
    // type without a case below adds nothing.
    for (TzbvHeaderType type : mainWindow()->HeaderTypes) {
        switch (type) {
        case htID:
            parts << QStringLiteral("ID");
            break;
        case htName:
            parts << QStringLiteral("Name");
            break;
        case htBook:
            parts << QStringLiteral("Book");
            break;
        case htStatus:
            parts << QStringLiteral("Status");
            break;
        case htType:
            parts << QStringLiteral("Type");
            break;
        }
    }
    return parts;
}

void MainKeepMemberAndDuesReconciled(TForm *Sender, bool Saving, int MemberTableID, bool Editing)
{
    // A filled slot replaces the main window's reconciliation; the two never both run for one
    // call.
    if (environment.KeepMemberAndDuesReconciled) {
        environment.KeepMemberAndDuesReconciled(Sender, Saving, MemberTableID, Editing);
        return;
    }
    if (mainWindow())
        mainWindow()->KeepMemberAndDuesReconciled(Sender, Saving, MemberTableID, Editing);
}

void MainPrintReportBuilderReport(const QString &ReportFile, const QString &ParameterName,
                                  int Value)
{
    // There is no environment slot for this one, so a test without a main window gets the
    // exception.
    if (!mainWindow())
        throw Exception(custmain::SFeatureNotEnabled);
    // The report is shared, so it is loaded first, then given its parameter, then printed; the
    // parameter is passed as text.
    mainWindow()->LoadReportBuilderReport(ReportFile);
    mainWindow()->ppReport1->SetParameter(ParameterName, QString::number(Value));
    mainWindow()->PrintReportBuilderReport(raPrint, QString());
}

void MainRunIndLabel(TDataSet *DataSet, bool Single, bool AutoMode, bool ShowSingleMultipleChoice,
                     const QString &TemplateName)
{
    if (environment.RunIndLabel) {
        environment.RunIndLabel(DataSet, Single, AutoMode, ShowSingleMultipleChoice, TemplateName);
        return;
    }
    if (!mainWindow())
        throw Exception(custmain::SFeatureNotEnabled);
    mainWindow()->RunIndLabel(DataSet, Single, AutoMode, ShowSingleMultipleChoice, TemplateName);
}

QString MainStaffCode()
{
    if (environment.StaffCode)
        return environment.StaffCode();
    return mainWindow() ? mainWindow()->StaffCode : QString();
}

QString MainUserEmailAddress()
{
    if (environment.UserEmailAddress)
        return environment.UserEmailAddress();
    return mainWindow() ? mainWindow()->UserEmailAddress : QString();
}

} // namespace members

namespace {

// Gives null for a null pointer and for a window of another class. The overrides below read null
// as "not ours".
TMemberForm *memberWindowOf(QObject *window)
{
    return qobject_cast<TMemberForm *>(window);
}

bool memberLoaded(TMemberForm *form)
{
    return form && form->MemberSDS->Active() && !form->MemberSDS->IsEmpty();
}

/// The Members command's calls on the member window; the rest passes to the services installed
/// before.
class MemberWindowServices : public TChainedUnionWindowServices
{
public:
    // Needs next to be set for any window that is not a member window; RegisterMemberForms sets it
    // before installing the object. The same holds for the other overrides.
    void VerifyAddressAndApplyUpdates(TForm *Window) override
    {
        if (TMemberForm *form = memberWindowOf(Window))
            form->VerifyAddressAndApplyUpdates();
        else
            next->VerifyAddressAndApplyUpdates(Window);
    }
    void GetMemberRecord(TForm *Window, const QString &TargetID) override
    {
        if (TMemberForm *form = memberWindowOf(Window))
            form->GetMemberRecord(TargetID);
        else
            next->GetMemberRecord(Window, TargetID);
    }
    void UpdateButtonState(TForm *Window) override
    {
        if (TMemberForm *form = memberWindowOf(Window))
            form->UpdateButtonState();
        else
            next->UpdateButtonState(Window);
    }
    bool HasMemberRecord(TForm *Window) override
    {
        if (TMemberForm *form = memberWindowOf(Window))
            return memberLoaded(form);
        // A member window without a loaded record answers false itself; only other windows are
        // asked of next.
        return next->HasMemberRecord(Window);
    }
};

/// The member window's side of keeping it and the payments window on one member; the payments
/// side passes to the reconciliation installed before.
class MemberReconcileWindows : public yvqmain::ReconcileWindows
{
public:
    yvqmain::ReconcileWindows *next = nullptr;

    // Which windows are open is still decided by the earlier reconciliation; this class only acts
    // on the member window it is handed.
    QObject *memberWindow() override { return next->memberWindow(); }
    QObject *paymentsWindow() override { return next->paymentsWindow(); }
    QObject *paymentsData() override { return next->paymentsData(); }
    int memberWindowMemberID(QObject *window) override
    {
        TMemberForm *form = memberWindowOf(window);
        // 0 stands for "not a member window".
        return form ? form->MemberTableID() : 0;
    }
    bool memberWindowHasUpdates(QObject *window) override
    {
        TMemberForm *form = memberWindowOf(window);
        return form && form->MainDatasetAssistant->CanApplyUpdates();
    }
    void clickMemberSave(QObject *window) override
    {
        // Goes through the button, so the save runs as if the user had clicked it. A disabled
        // button is left alone and nothing is saved.
        if (TMemberForm *form = memberWindowOf(window); form && form->SaveButton->Enabled())
            form->SaveButton->Click();
    }
    void clickMemberRefresh(QObject *window) override
    {
        // Calls the handler directly, so unlike the save it does not depend on the button being
        // enabled.
        if (TMemberForm *form = memberWindowOf(window))
            form->RefreshButtonClick(form->RefreshButton);
    }
    void cancelMemberEdits(QObject *window) override
    {
        if (TMemberForm *form = memberWindowOf(window))
            form->MainDatasetAssistant->Cancel();
    }
    int paymentsMemberID(QObject *data) override { return next->paymentsMemberID(data); }
    bool paymentsChangesMade(QObject *data) override { return next->paymentsChangesMade(data); }
    bool paymentsReadOnly(QObject *window) override { return next->paymentsReadOnly(window); }
    void reopenTransactionDetails(QObject *data) override { next->reopenTransactionDetails(data); }
    void showWindow(QObject *window) override { next->showWindow(window); }
    void warn(const QString &text) override { next->warn(text); }
    bool isBeingDestroyed(QObject *window) override { return next->isBeingDestroyed(window); }
};

// Both objects are installed by address and therefore have static lifetime; the same addresses let
// RegisterMemberForms recognise them.
MemberWindowServices windowServices;
MemberReconcileWindows reconcileWindows;

} // namespace

void RegisterMemberForms()
{
    RegisterFormType<TMemberForm>();
    RegisterFormType<TMemberForm2>();
    InstallDispatchEligibility();
    InstallCredentialDocumentMail();
    // Without this test a repeated call would make the object its own next, and the first window
    // of another class would send it into endless recursion. The reconciliation below is guarded
    // the same way.
    if (UnionWindowServices() != &windowServices) {
        windowServices.next = UnionWindowServices();
        SetUnionWindowServices(&windowServices);
    }
    if (ReconcileWindows() != &reconcileWindows) {
        reconcileWindows.next = ReconcileWindows();
        SetReconcileWindows(&reconcileWindows);
    }
    // MemberForm is read when the insert is asked for, not when the function is installed, so it
    // follows the window being opened and closed. False tells the caller that nothing was
    // inserted.
    SetMemberWindowInsert([](const TMemberSearchEntries &entries) {
        if (!MemberForm)
            return false;
        MemberForm->InsertFromSearch(entries.SearchSIN, entries.SearchLastName,
                                     entries.SearchFirstName, entries.SearchMI,
                                     entries.SearchSuffix, entries.SearchPhone);
        return true;
    });
}
