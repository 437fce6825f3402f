#pragma once

// The corrections of single payment-history rows without widgets: which context-menu items a row
// offers and their captions, which amount a charge correction works on and in which sign the
// user sees it, and the texts of the transfer question.

#include "platform/core/Decimal.h"

#include <QString>
#include <optional>

namespace members {

/// Messages of the corrections, byte for byte.
namespace membercorrection_messages {
inline const QString SCannotVoidCharge =
    QStringLiteral("Cannot void a charge;  Please make correction by adding a new charge.");
inline const QString SProblemUpdatingCharge =
    QStringLiteral("Problem updating charge, please contact support");
inline const QString SWaiverNotModifiable =
    QStringLiteral("This is a waiver transaction and can not be modified.");
inline const QString SMoreRecentCharge =
    QStringLiteral("A more recent charge or waiver exists;  This charge/waiver cannot be edited.");
inline const QString SNoAmountFound =
    QStringLiteral("No amount found, please call support with this message");
inline const QString SDuesOwedCaption = QStringLiteral("Enter Dues Owed");
inline const QString SDuesOwedPrompt = QStringLiteral("Enter correct dues owed amount");
inline const QString SChargeAmountUpdated = QStringLiteral("Charge Amount has been updated");
inline const QString SNoChangeMade = QStringLiteral("No change was made.");
inline const QString STransactionVoided = QStringLiteral("Transaction has been voided");
inline const QString SChargeNoteCaption = QStringLiteral("Charge note");
inline const QString SChargeNotePrompt = QStringLiteral("Enter / edit charge note");
inline const QString SWaiverNoteCaption = QStringLiteral("Waiver note");
inline const QString SWaiverNotePrompt = QStringLiteral("Enter / edit waiver note");
inline const QString SRemoveChargeQuestion =
    QStringLiteral("Removing charge will affect balances owed.  Continue?");
inline const QString SChargeDeleted = QStringLiteral("Charge was deleted");
inline const QString SClearDatesQuestion =
    QStringLiteral("Clear paid-from and paid-to dates on this Dues Check-off transaction?");
inline const QString SNewDatesPrompt = QStringLiteral("Please enter new dates: (from/to)");
inline const QString SDatesUpdated = QStringLiteral("Paid From/To dates have been updated");
inline const QString SNewPayPeriodPrompt =
    QStringLiteral("Please enter new pay period dates: (from/to)");
inline const QString SPayPeriodUpdated = QStringLiteral("Pay period dates have been updated");
inline const QString STransferComplete = QStringLiteral("Transfer complete");
/// The writing routine's refusal when the user lacks the role a waiver or refund needs.
inline const QString SNotAllowedToCorrect =
    QStringLiteral("You are not allowed to change this transaction.");
/// The guarded write found the row changed since it was read (another workstation).
inline const QString SChangedMeanwhile = QStringLiteral(
    "This charge was changed by another user since it was read.  Please refresh and try again.");
} // namespace membercorrection_messages

/// Captions of the context-menu items that change with the row.
namespace membercorrection_captions {
inline const QString SVoid = QStringLiteral("Void This Transaction");
inline const QString SAdjustAmount = QStringLiteral("Adjust Charge Amount");
inline const QString SEditChargeNote = QStringLiteral("Edit Charge Note");
inline const QString SEditWaiverNote = QStringLiteral("Edit Waiver Note");
inline const QString SRemoveCharge = QStringLiteral("Remove Charge");
inline const QString SClearDates = QStringLiteral("Clear Dues/Service Fee Dates");
inline const QString SAdjustPayPeriod = QStringLiteral("Adjust Pay Period Dates");
inline const QString SAdjustPaidDates = QStringLiteral("Adjust Dues/Service Fee Dates");
inline const QString SAdjustPermitDates = QStringLiteral("Adjust Permit Fee Dates");
} // namespace membercorrection_captions

/// The adjustment codes of history rows.
namespace adjustment_codes {
inline const QString SPayment = QStringLiteral("PAYMENT");
inline const QString SCharge = QStringLiteral("CHARGE");
inline const QString SWaiver = QStringLiteral("WAIVER");
inline const QString SRefund = QStringLiteral("REFUND");
} // namespace adjustment_codes

/// What of a history row decides the context menu.
struct TCorrectionRow
{
    QString Code;
    QString PaymentTypeCode;
    int DuesChargeTableID = 0;
    bool HasDuesPaidFromOrThru = false;
    /// PERMIT_EXPIRE_DATE in days from 30 December 1899 (0 when empty).
    double PermitExpireDate = 0;
    int MemberTableID = 0;
};

/// The transfer target and the record of the last transfer.
struct TTransferState
{
    int FormMemberTableID = 0;
    int LastSourceMTID = 0;
    int LastTargetMTID = 0;
    int TargetMTID = 0;
    QString TargetName;
    QString TargetDivision;
};

/// Visibility and captions of the history's context-menu items.
struct TCorrectionMenu
{
    bool Void = false;
    bool AdjustAmount = false;
    bool EditNote = false;
    QString EditNoteCaption;
    bool RemoveCharge = false;
    bool ClearDates = false;
    bool AdjustPayPeriod = false;
    bool AdjustPaidDates = false;
    bool AdjustPermitDates = false;
    bool Transfer = false;
    QString TransferCaption;
    bool TransferToLast = false;
    QString TransferToLastCaption;
};

/// The menu for a row; without a current row (HasRow false) both transfer items stay hidden.
TCorrectionMenu CorrectionMenuFor(const TCorrectionRow &Row, bool WaiverEditor, bool HasRow,
                                  const TTransferState &Transfer);

/// The amount a charge correction works on and its charge code.
struct TChargeAmount
{
    Currency Amount;
    QString ChargeCode;
};
/// Dues ("A") when present, else initiation ("2"), else late fee ("1"); none: no value.
std::optional<TChargeAmount> PickChargeAmount(const std::optional<Currency> &Dues,
                                              const std::optional<Currency> &Initiation,
                                              const std::optional<Currency> &LateFee);
/// The amount as the user sees and enters it: an owed charge (negative in the ledger) is shown
/// positive; a waiver keeps its sign. The same rule turns an entry back.
Currency AmountAsEntered(Currency Amount, bool Waiver);

/// The question before a payment, charge or waiver moves to another member.
QString TransferQuestion(const QString &Code, Currency Amount, const QString &FullName,
                         const QString &Division, const QString &TargetName,
                         const QString &TargetDivision);

/// A waiver or refund row needs a waiver editor, in the menu and in the routine that writes.
bool CorrectionNeedsWaiverEditor(const QString &Code);

} // namespace members
