#pragma once

// The union-administration layer's decisions that need no widget: the reconciliation of the
// member window and the payments window, the start-up timer's order, the role tests, the
// database-version gate and the texts of the layer's commands.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace yvqmain {

// ---- messages, byte for byte
inline const QString SMustSaveChanges = QStringLiteral(
    "Changes made in the %s window must be saved before you can edit in the %s window.");
inline const QString SBatchActivityStart = QStringLiteral("Batch Activity (");
inline const QString SBatchChargeStart = QStringLiteral("Batch Charge (");
inline const QString SNotProperlySetUp =
    QStringLiteral(") has not been properly set up.  Please call for support.");
inline const QString SFlexImportNotEnabled =
    QStringLiteral("The flex import feature has not been enabled.  Please contact ZWQ Support.");
inline const QString SVerificationHint =
    QStringLiteral("Correction of addresses and political divisions");
inline const QString SVerificationHintDisabled =
    QStringLiteral("Correction of addresses and political divisions. Must be enabled in Options.");
inline const QString SDidFormPrint =
    QStringLiteral("Did the form print correctly? (Click NO if a blank page printed!)");
inline const QString SDidFormPrintThisTime =
    QStringLiteral("Did the form print correctly this time?");
inline const QString SContactAdministrator =
    QStringLiteral("Please contact your Network Administrator for Technical Support");
inline const QString SScreenPrintsJob = QStringLiteral("Screen Prints");
inline const QString STestException = QStringLiteral("Test Exception");
inline const QString SAuthorizedDivisions =
    QStringLiteral("You are authorized to view the following divisions:");
inline const QString SNoAuthorizedDivisions =
    QStringLiteral("You are not authorized to view any divisions.");
inline const QString SNoDelimiter = QStringLiteral("No delimitor provided, canceling process.");
inline const QString SImportComplete = QStringLiteral("Import Complete.");
inline const QString SToolbarsRegistryKey = QStringLiteral("SOFTWARE\\ZBV\\Tallyhall\\Toolbars");
inline const QString SModificationTable = QStringLiteral("YVQ_Database_Modifications");

/// The window classes the reconciliation knows.
inline const QString SMemberFormClass = QStringLiteral("TMemberForm");
inline const QString SPaymentsFormClass = QStringLiteral("TDuesActivityForm");
inline const QString SPaymentsDataClass = QStringLiteral("TDuesActivityDataForm");

/// The session statement that names the user to the database's triggers; the name is a parameter.
inline const QString SSetUserContext =
    QStringLiteral("select rdb$set_context('USER_SESSION', 'ZBV_USER_NAME', :USER_NAME) "
                   "from rdb$database");

/// The database roles of the edition's user kinds.
inline const QString SOffshoreRole = QStringLiteral("OFFSHORE_REMOTE");
inline const QString SFVOXRole = QStringLiteral("FVOX_OFFICIAL");
inline const QString SBrevalleRole = QStringLiteral("BREVALLE_OFFICIAL");
/// The schema version this build needs.
inline constexpr double RequiredDBVersion = 1.48;

/// The role, trimmed, is exactly `wanted` (case counts).
bool RoleIs(const QString &currentRole, const QString &wanted);
/// The database maintenance must run before the program goes on.
bool DatabaseMaintenanceNeeded(double requiredVersion, double storedVersion);

/// The start-up forms: the option that asks for each and the menu item that opens it, in the
/// order they open.
struct StartupForm
{
    const char *option;
    const char *itemName;
};
inline constexpr StartupForm StartupForms[] = {{"TaskStartup", "ToDo1"},
                                               {"ReminderStartup", "Reminders1"},
                                               {"MemberStartup", "Members1"},
                                               {"ProcessStartup", "Processes1"}};

/// The steps of the one-shot start-up timer.
struct StartupTimerSteps
{
    std::function<void()> loadToolbarPositions;
    std::function<void()> readResourceLimits;
    bool skipPeriodCheck = false;
    /// The options form's period check with warnings; may raise.
    std::function<bool()> periodStartup;
    std::function<void()> autoStart;
    /// Opens the start-up forms (and what the edition adds after them).
    std::function<void()> openStartupForms;
};
/// Runs the steps in order. Whatever the period check does, the options' auto-start and the
/// start-up forms still run; an error of the period check is raised again after them.
/// `periodStartupOK` takes the check's result (unchanged when skipped or when it raised).
void RunStartupTimer(const StartupTimerSteps &steps, bool &periodStartupOK);

/// Visibility of the two online-form items at first show.
struct OnlineFormItems
{
    bool onlineForms = false;
    bool config = false;
};
OnlineFormItems OnlineFormsVisibility(bool optionExists, bool optionOn, bool isSysdba);

/// The Verification item of the Other menu: enabled by either batch verification option, with
/// the hint that says so.
struct VerificationState
{
    bool enabled = false;
    QString hint;
};
VerificationState VerificationItemState(bool batchDivisionEnabled, bool batchAddressEnabled);

/// The message of Help, My Authorized Divisions (every "&" of a name doubled).
QString AuthorizedDivisionsMessage(const QStringList &divisionNames);

/// "Batch Activity (<code>) has not been properly set up. ..." and its charge counterpart.
QString AutoActivityNotSetUp(const QString &code);
QString AutoChargeNotSetUp(const QString &code);

// ---- keeping the member window and the payments window on the same member

/// What the sender of KeepMemberAndDuesReconciled is.
enum class ReconcileWindowKind { Other, Member, Payments };
/// The kind of a window class: the payments window, a member window, or another.
ReconcileWindowKind KindOfWindowClass(const QString &className);

/// The member window, payments window and payments data module as the reconciliation uses them.
/// The member and money subsystems supply the real operations; windows are opaque here.
class ReconcileWindows
{
public:
    virtual ~ReconcileWindows();
    virtual QObject *memberWindow() = 0;
    virtual QObject *paymentsWindow() = 0;
    virtual QObject *paymentsData() = 0;
    /// The member key a member window shows.
    virtual int memberWindowMemberID(QObject *memberWindow) = 0;
    /// The member window has updates it has not applied yet.
    virtual bool memberWindowHasUpdates(QObject *memberWindow) = 0;
    /// Clicks the member window's Save button when it is enabled.
    virtual void clickMemberSave(QObject *memberWindow) = 0;
    /// Clicks the member window's Refresh button (reloads the member record).
    virtual void clickMemberRefresh(QObject *memberWindow) = 0;
    /// Cancels the member window's pending edits through its dataset assistant.
    virtual void cancelMemberEdits(QObject *memberWindow) = 0;
    /// The member key of the payments data module (0: no member).
    virtual int paymentsMemberID(QObject *paymentsData) = 0;
    /// The payments data module holds unsaved changes.
    virtual bool paymentsChangesMade(QObject *paymentsData) = 0;
    virtual bool paymentsReadOnly(QObject *paymentsWindow) = 0;
    /// Reopens the data module's transaction details (with its refreshing-from-member flag set).
    virtual void reopenTransactionDetails(QObject *paymentsData) = 0;
    virtual void showWindow(QObject *window) = 0;
    /// Shows a warning with an OK button.
    virtual void warn(const QString &text) = 0;
    virtual bool isBeingDestroyed(QObject *window) = 0;
};

/// What the main window remembers between calls.
struct ReconcileState
{
    QString lastFormVisited;
    QString lastFormToSave;
    ReconcileWindowKind lastFormToSaveKind = ReconcileWindowKind::Other;
    int lastMemberIDChanged = 0;
    bool inMovingFocus = false;
};

/// Keeps the member window and the payments window on the same member (see the main window's
/// KeepMemberAndDuesReconciled). Raises EAbort when an edit of the member window is refused
/// because the payments window holds unsaved changes of that member.
void KeepMemberAndDuesReconciled(ReconcileState &state, ReconcileWindows &windows,
                                 QObject *senderForm, const QString &senderClass, bool saving,
                                 int memberTableID, bool editing);

} // namespace yvqmain
