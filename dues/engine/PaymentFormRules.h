#pragma once

// The plain rules of the payment window: which members may pay into which batch, the proposed
// paid-from and paid-through dates of a dues payment, the charge lines and their total, the
// checks a payment passes before it is saved, and what the save does with each line. No
// database, no widgets.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <optional>
#include <vector>

/// Messages of the payment window, byte for byte.
namespace paymentform_messages {
inline const QString SInactiveMember =
    QStringLiteral("Payments cannot be made for inactive members");
inline const QString SDivisionMismatch = QStringLiteral("Member division does not match Batch");
inline const QString SNoTransaction = QStringLiteral("Could not find transaction");
inline const QString SNoBatchOpen = QStringLiteral("No batch is currently open");
inline const QString SNoMemberPayment = QStringLiteral("No member/payment present");
inline const QString SNewBatchProblem =
    QStringLiteral("Problem creating new batch.  Please call support");
inline const QString SLastBatchClosed =
    QStringLiteral("The last batch you worked on is no longer open.  A new batch will be "
                   "selected/created now.  Continue?");
inline const QString SDeleteQuestion = QStringLiteral("Delete this payment?");
inline const QString SDeleted = QStringLiteral("Payment was deleted");
inline const QString SBatchGone =
    QStringLiteral("The batch for this payment is no longer available.  Do you want to save this "
                   "payment to a new batch?");
inline const QString STypeRequired = QStringLiteral("Payment type is required");
inline const QString STypeNeedsNumber =
    QStringLiteral("The payment type \"%1\" requires a value in the Check # field.");
inline const QString SDuesNeedDates = QStringLiteral("Dues charges require a paid from / to date");
inline const QString SOwesLateFee = QStringLiteral("Owes Late Fee: ");
/// A payment of a closed batch is part of posted totals: it changes only by void and re-entry.
inline const QString SClosedBatchDelete =
    QStringLiteral("This payment's batch is closed and the payment cannot be deleted.  Void it "
                   "instead.");
inline const QString SClosedBatchSave =
    QStringLiteral("The batch of this payment was closed.  The payment was not saved.");
} // namespace paymentform_messages

namespace dues {

/// Batch type whose payments come from the employer (dues check-off).
inline const QString SCheckOffBatchType = QStringLiteral("DUES CHECK-OFF");
inline const QString SLateFeeCode = QStringLiteral("1");
inline const QString SVacationDuesCode = QStringLiteral("V");
inline const QString SLateFeeDescription = QStringLiteral("Late Fee");
inline const QString SPermitDescription = QStringLiteral("Permit Fee");
/// A key that matches no row.
inline constexpr int FakeTableID = -29292929;

/// Members of status "A" and "P" may pay.
bool MemberMayPay(const QString &StatusCode);
/// Every batch fits except a check-off batch of another division than the member's.
bool ValidBatchForPayment(const QString &BatchTypeCode, const QString &BatchDivisionCode,
                          const QString &MemberDivisionCode);

/// A date counts as empty before 10 January 1900.
bool DateIsEmpty(TDateTime Value);
/// The first day of the calendar quarter of Value.
QDate FirstDayOfQuarter(const QDate &Value);

/// What the proposal of a dues line's dates starts from.
struct PaidDatesInput
{
    Currency PayAmount;
    QString PaymentTypeCode;
    /// The line's dates as they stand (empty ones are proposed).
    TDateTime PaidFrom;
    TDateTime PaidThru;
    /// The last dues payment's paid-through date; at most 1 when there is none.
    TDateTime LastPaidThru;
    QDate Today;
    /// The member's quarterly dues rate and division.
    Currency DuesAmount;
    QString DivisionCode;
};

struct PaidDates
{
    TDateTime PaidFrom;
    TDateTime PaidThru;
};

/// The dates a dues line gets when its pay amount changes: both cleared for an amount that is
/// below 0.001 in cents (so 0.005 clears them) or a check-off payment; otherwise an empty paid-from
/// date follows the last payment (or starts the current quarter), and an empty paid-through date is
/// counted quarter by quarter from it at the member's rate (100.00 for division "1" with a rate of
/// at least 100.00 before 31 December 2022). An empty date is TDateTime(0).
PaidDates ProposePaidDates(const PaidDatesInput &Input);

/// One line of the charges to pay: a charge code of the member's charge status or of this
/// payment's rows.
struct PaymentLine
{
    QString ChargeCode;
    QString Description;
    /// The pay amount.
    Currency ChargeAmount;
    /// The pay amount as loaded (0 for a line without a row).
    Currency OriginalAmount;
    /// 0 for a line without a CHARGE row yet.
    int ChargeTableID = 0;
    QString Applied;
    TDateTime PaidFrom, PaidThru;
    TDateTime OriginalPaidFrom, OriginalPaidThru;
    TDateTime CurrentChargeThru, CurrentPaidThru;
    QString ChargeSubcode;
    /// Negative: owed.
    Currency ChargeBalance;

    /// The balance after this payment's change (0 on late-fee lines in the grid).
    Currency CalcBalanceOwed() const { return ChargeAmount - OriginalAmount + ChargeBalance; }
    bool IsDues() const;
};

/// The grid lists a non-dues line with an amount, an owed balance, a late fee, or all of them
/// when every balance is asked for.
bool LineListed(const PaymentLine &Line, bool ShowAll);
/// The payment total: the sum of the pay amounts.
Currency PaymentTotal(const std::vector<PaymentLine> &Lines);
/// Index of the line of Code; appends one (original amount 0, not applied) when there is none.
/// Pressing Late Fee twice leaves one line.
size_t EnsureChargeLine(std::vector<PaymentLine> &Lines, const QString &Code,
                        const QString &Description, const QString &Division);
/// Empty dates of a permit line become today and the line's charge-through date.
void ProposePermitDates(std::vector<PaymentLine> &Lines, const QDate &Today);

enum TUpdateType { utIgnore = 0, utInsert = 1, utUpdate = 2, utDelete = 3 };
/// What the save does with a line. Dues, vacation-dues and permit lines are rewritten also when
/// only their dates changed.
TUpdateType ChargeUpdateType(const PaymentLine &Line);
/// Dates are written for dues and permit lines of a payment other than check-off, and for a
/// vacation-dues line whose dates were edited.
bool WritesPaidDates(const PaymentLine &Line, const QString &PaymentTypeCode);

/// The payment's entries the checks look at.
struct PaymentCheckInput
{
    QString PaymentTypeCode;
    bool DuesCheckOff = false;
    bool TypeRequiresNumber = false;
    QString TypeDescription;
    QString CheckNumber;
    /// The dues line, when there is one.
    std::optional<PaymentLine> Dues;
};

enum class PaymentCheckFocus { None, PaymentType, CheckNumber, PaidFrom, PaidThru };

struct PaymentCheckResult
{
    bool Ok = true;
    QString Message;
    PaymentCheckFocus Focus = PaymentCheckFocus::None;
};

/// The checks after the batch check, in their order: a payment type, a check number when the
/// type requires one, and both dates on a dues amount (not for check-off).
PaymentCheckResult CheckPaymentEntries(const PaymentCheckInput &Input);

} // namespace dues
