/*
 * Decides what happens at start-up and when the user moves between the member window and the
 * payments window. The start-up side is made of small functions from plain values to an answer,
 * plus a runner for the timer's steps. The reconciliation acts through the ReconcileWindows
 * interface and keeps its memory in ReconcileState, which the caller must pass again on the next
 * call. KeepMemberAndDuesReconciled compares the sender with the last visited class, hands a
 * change of window to one of two helpers, then records a save.
 */
#include "shell/core/EditionMainRules.h"

#include "platform/core/Exception.h"

#include <QScopedValueRollback>
#include <exception>

namespace yvqmain {

bool RoleIs(const QString &currentRole, const QString &wanted)
{
    return currentRole.trimmed() == wanted;
}

// A required 1.48 against a stored 1.47 compares 148 with 147 and asks for maintenance; an equal
// or newer stored version does not.
bool DatabaseMaintenanceNeeded(double requiredVersion, double storedVersion)
{
    // Versions are written with two decimals; compare them as hundredths so that "1.48" read
    // from text equals the built-in 1.48.
    return qRound64(requiredVersion * 100) > qRound64(storedVersion * 100);
}

void RunStartupTimer(const StartupTimerSteps &steps, bool &periodStartupOK)
{
    if (steps.loadToolbarPositions)
        steps.loadToolbarPositions();
    if (steps.readResourceLimits)
        steps.readResourceLimits();
    std::exception_ptr periodError;
    if (!steps.skipPeriodCheck && steps.periodStartup) {
        try {
            periodStartupOK = steps.periodStartup();
        } catch (...) {
            periodError = std::current_exception();
        }
    }
    if (steps.autoStart)
        steps.autoStart();
    if (steps.openStartupForms)
        steps.openStartupForms();
    // If auto-start or the start-up forms raise, that error leaves first and the held one is not
    // raised.
    if (periodError)
        std::rethrow_exception(periodError);
}

OnlineFormItems OnlineFormsVisibility(bool optionExists, bool optionOn, bool isSysdba)
{
    OnlineFormItems items;
    items.onlineForms = optionExists && optionOn;
    items.config = items.onlineForms && isSysdba;
    return items;
}

VerificationState VerificationItemState(bool batchDivisionEnabled, bool batchAddressEnabled)
{
    VerificationState state;
    state.enabled = batchDivisionEnabled || batchAddressEnabled;
    state.hint = state.enabled ? SVerificationHint : SVerificationHintDisabled;
    return state;
}

QString AuthorizedDivisionsMessage(const QStringList &divisionNames)
{
    if (divisionNames.isEmpty())
        return SNoAuthorizedDivisions;
    QStringList names;
    // Taken by value because replace changes the string in place; "Pay & Dues" becomes "Pay &&
    // Dues" without touching the caller's list.
    for (QString name : divisionNames)
        names << name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return SAuthorizedDivisions + QStringLiteral("\n\n") + names.join(QLatin1Char('\n'));
}

QString AutoActivityNotSetUp(const QString &code)
{
    return SBatchActivityStart + code + SNotProperlySetUp;
}

QString AutoChargeNotSetUp(const QString &code)
{
    return SBatchChargeStart + code + SNotProperlySetUp;
}

ReconcileWindowKind KindOfWindowClass(const QString &className)
{
    if (className == SPaymentsFormClass)
        return ReconcileWindowKind::Payments;
    if (className == SMemberFormClass || className == QLatin1String("TMemberForm2"))
        return ReconcileWindowKind::Member;
    return ReconcileWindowKind::Other;
}

ReconcileWindows::~ReconcileWindows() = default;

namespace {

/// Sets the moving-focus flag for one step; cleared again also when the step raises.
template <class Step> void whileMovingFocus(ReconcileState &state, Step step)
{
    // While the flag is set, a nested KeepMemberAndDuesReconciled call with this state does not
    // see a change of window, so a click or show made here starts no second round of saves and
    // refreshes through it.
    QScopedValueRollback<bool> moving(state.inMovingFocus, true);
    step();
}

void fromPaymentsWindow(ReconcileState &state, ReconcileWindows &windows, QObject *senderForm,
                        const QString &senderClass, bool saving)
{
    QObject *member = windows.memberWindow();
    QObject *payments = windows.paymentsWindow();
    QObject *data = windows.paymentsData();
    // Saving the member comes before the reopening below, so the details are read after the Save
    // click.
    if (member && data && windows.memberWindowMemberID(member) == windows.paymentsMemberID(data)) {
        whileMovingFocus(state, [&] {
            if (!windows.paymentsChangesMade(data) &&
                (windows.memberWindowHasUpdates(member) || saving))
                windows.clickMemberSave(member);
        });
    }
    if (!saving && data) {
        whileMovingFocus(state, [&] {
            const int shown = windows.paymentsMemberID(data);
            if (state.lastFormToSaveKind == ReconcileWindowKind::Member &&
                shown == state.lastMemberIDChanged) {
                windows.reopenTransactionDetails(data);
                // Handing the last save over to the payments window stops the details from being
                // reopened on later visits until a member window's save is recorded again.
                state.lastFormToSave = senderClass;
                state.lastFormToSaveKind = ReconcileWindowKind::Payments;
            }
            if (shown == 0) {
                state.lastFormToSave = senderClass;
                state.lastFormToSaveKind = ReconcileWindowKind::Payments;
            }
        });
    }
    whileMovingFocus(state, [&] { windows.showWindow(payments ? payments : senderForm); });
}

void fromMemberWindow(ReconcileWindows &windows, QObject *senderForm, bool editing)
{
    QObject *payments = windows.paymentsWindow();
    QObject *data = windows.paymentsData();
    if (!payments || !data || windows.paymentsReadOnly(payments))
        return;
    const int shown = windows.paymentsMemberID(data);
    // Payments without a member (0) still goes on; a different member leaves both windows alone.
    if (shown != 0 && shown != windows.memberWindowMemberID(senderForm))
        return;
    if (!editing) {
        windows.clickMemberRefresh(senderForm);
        return;
    }
    if (windows.paymentsChangesMade(data)) {
        // The first %s has to be filled by position, because the second replace fills all that
        // remain. The text then names the Dues window first and the Member window second.
        windows.warn(
            QString(SMustSaveChanges)
                .replace(SMustSaveChanges.indexOf(QLatin1String("%s")), 2, QStringLiteral("Dues"))
                .replace(QLatin1String("%s"), QStringLiteral("Member")));
        windows.cancelMemberEdits(senderForm);
        throw EAbort();
    }
}

} // namespace

void KeepMemberAndDuesReconciled(ReconcileState &state, ReconcileWindows &windows,
                                 QObject *senderForm, const QString &senderClass, bool saving,
                                 int memberTableID, bool editing)
{
    if (!senderForm || windows.isBeingDestroyed(senderForm))
        return;
    // Whatever happens below, also the refused edit, the sender is the last window visited.
    struct RecordVisit
    {
        ReconcileState &state;
        const QString &senderClass;
        ~RecordVisit() { state.lastFormVisited = senderClass; }
    } recordVisit{state, senderClass};

    const ReconcileWindowKind kind = KindOfWindowClass(senderClass);
    // The first call finds no earlier window and reconciles nothing. Classes are compared, not
    // objects, so two windows of one class count as the same.
    const bool cameFromOtherWindow = !state.inMovingFocus && !state.lastFormVisited.isEmpty() &&
                                     state.lastFormVisited != senderClass;
    if (cameFromOtherWindow) {
        if (kind == ReconcileWindowKind::Payments)
            fromPaymentsWindow(state, windows, senderForm, senderClass, saving);
        else if (kind == ReconcileWindowKind::Member)
            fromMemberWindow(windows, senderForm, editing);
    }
    // A key of -1 records no save. From a fresh state, a save of member 42 in TMemberForm stores
    // 42 and Member; the next non-saving call from the payments window showing 42 then reopens its
    // transaction details.
    if (saving && memberTableID != -1 &&
        (state.lastFormToSave.isEmpty() || senderClass != state.lastFormToSave)) {
        state.lastMemberIDChanged = memberTableID;
        state.lastFormToSave = senderClass;
        state.lastFormToSaveKind = kind;
    }
}

} // namespace yvqmain
