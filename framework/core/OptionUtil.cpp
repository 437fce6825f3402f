/*
 * Keeps one process-wide pointer to the options component and lets callers find option items by
 * name through it. Administrator edits switch the component into setup mode, write the value and
 * switch back, optionally committing afterwards. SetMainOptions has to run first, since without a
 * component look-ups end at the shared dummy item and the mode switches do nothing.
 */
#include "framework/core/OptionUtil.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"

#include <QPointer>

namespace {
// Becomes null by itself when the component is destroyed, so no caller is left with a dangling
// pointer.
QPointer<TzbvNoFormOptions> g_mainOptions;
} // namespace

void SetMainOptions(TzbvNoFormOptions *options)
{
    g_mainOptions = options;
}

TzbvNoFormOptions *MainOptions()
{
    return g_mainOptions.data();
}

TzbvNoFormOptionItem *DummyOption()
{
    static TzbvNoFormOptionItem dummy;
    return &dummy;
}

// Never returns null, which is why callers here chain straight onto the result.
TzbvNoFormOptionItem *GlobalOptionByName(const QString &AnOption, bool DoRefresh)
{
    TzbvNoFormOptionItem *item = g_mainOptions ? g_mainOptions->OptionByName(AnOption) : nullptr;
    if (!item) {
        MessageDlg(QStringLiteral("Programmer error: TzbvOption named ") + AnOption +
                       QStringLiteral(" was not found."),
                   mtError, TMsgDlgButtons(mbOK));
        return DummyOption();
    }
    if (DoRefresh)
        item->RefreshCurrentDefault();
    return item;
}

bool OptionExists(const QString &AnOption)
{
    return g_mainOptions && g_mainOptions->OptionByName(AnOption);
}

void StartOptionEdit()
{
    if (!g_mainOptions)
        return;
    g_mainOptions->SetIsAdministrator(true);
    g_mainOptions->SetAdminSetupMode(true);
}

void EndOptionEdit()
{
    // Undoes StartOptionEdit in reverse order. Calls are not counted: one call clears both flags.
    if (!g_mainOptions)
        return;
    g_mainOptions->SetAdminSetupMode(false);
    g_mainOptions->SetIsAdministrator(false);
}

bool UpdateAdminOption(const QString &OptValue, const QString &OptCode, bool ForceCommit,
                       TDatabase *TargetDatabase)
{
    StartOptionEdit();
    {
        // The inner block ends edit mode before the commit below, and also when setting the value
        // throws.
        const th::ScopeGuard endEdit([] { EndOptionEdit(); });
        GlobalOptionByName(OptCode)->SetAsString(OptValue);
    }
    if (ForceCommit && TargetDatabase) {
        TDatabase *update = ConnectionServices().GetUpdateDataBase(TargetDatabase);
        if (update && update->InTransaction())
            update->Commit();
    }
    return true;
}

void CheckWorkingPeriodIsKosher(TDateTime &WorkingPeriod, TDateTime &FirstOpenPeriod)
{
    if (g_mainOptions && g_mainOptions->OptionTable() && g_mainOptions->OptionTable()->Active())
        g_mainOptions->OptionTable()->Refresh();
    FirstOpenPeriod = GlobalOptionByName(QStringLiteral("FirstOpenPeriod"), true)->AsDate();
    TzbvNoFormOptionItem *working = GlobalOptionByName(QStringLiteral("WorkingPeriod"));
    WorkingPeriod = working->AsDate();
    // Equal dates are left alone. Otherwise both the stored option and the caller's variable are
    // raised, so they agree.
    if (WorkingPeriod.value() < FirstOpenPeriod.value()) {
        working->SetAsDate(FirstOpenPeriod);
        WorkingPeriod = FirstOpenPeriod;
    }
}
