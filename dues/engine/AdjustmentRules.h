#pragma once

// The decisions of the adjustment charge dialogs that need no widget: the order of the OK
// checks, the sign of a typed adjustment, the charge-code limit of some roles, and the year-end
// check-off adjustment's period, proposal window and texts.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>

namespace dues {

namespace adjust_messages {
inline const QString SAmountRequired = QStringLiteral("Amount Required");
inline const QString SChargeCodeRequired = QStringLiteral("Charge Code Required");
inline const QString SPaidDatesRequired = QStringLiteral("Paid From/To Date required");
inline const QString SChargeDateRequired = QStringLiteral("Charge Date required");
inline const QString SCreateNewChargeCaption = QStringLiteral("Create New Charge");
inline const QString SCreateNewChargeDlgCaption = QStringLiteral("Create new charge");
inline const QString SWaiverCaption = QStringLiteral("Create Dues Waiver");
inline const QString SDCKOCaption = QStringLiteral("Create or Edit year-end Adjustment charge");
inline const QString SDebitHint =
    QStringLiteral("(Enter positive amount to increase amount owed;  negative amount to "
                   "decrease amount owed)");
inline const QString SWaiverHint =
    QStringLiteral("(Enter positive amount to indicate the amount of dues being waived)");
inline const QString SMoreThanOneAdjustment =
    QStringLiteral("More than one end of year adjustment charge found.  Please cancel this form "
                   "and delete all but one of these charges");
inline const QString SChargeActionEdited = QStringLiteral("edited");
inline const QString SChargeActionCreated = QStringLiteral("created");
} // namespace adjust_messages

/// The code of dues charges, waivers and year-end adjustments.
inline const QString SDuesChargeCode = QStringLiteral("A");
/// The batch key of dues waivers (no batch row).
inline constexpr int WaiverBatchTableID = -99;
inline const QString SWaiverAdjustmentCode = QStringLiteral("W");
/// Control flags of adjustment rows.
inline constexpr int AdjustmentAppliedFlag = 3;
inline constexpr int AdjustmentNotAppliedFlag = 4;
inline constexpr int WaiverFlag = 2;

/// The control that fails an OK check (None: all checks pass).
enum class TChargeEntryField { None, Amount, Charge, PaidTo, ChargeDate };

/// What the OK checks read of the dialog.
struct TChargeEntry
{
    bool IsWaiver = false;
    QString AmountText;
    /// The text the charge look-up shows, and its code.
    QString ChargeText;
    QString ChargeCode;
    /// Dates as the pickers hold them; a null date is an empty picker.
    QDate PaidTo;
    QDate ChargeDate;
};

struct TChargeEntryCheck
{
    TChargeEntryField Field = TChargeEntryField::None;
    QString Message;
    /// The amount text to show (a waiver's empty amount becomes "0").
    QString AmountText;
};

/// The OK checks in their order; the first failure is answered.
TChargeEntryCheck CheckChargeEntry(const TChargeEntry &entry);

/// An amount typed by hand that the strict reader refuses: the text, then the field's caption.
inline const QString SNotAnAmount = QStringLiteral("'%1' is not a valid amount for %2.");

/// An amount typed by hand, read as the file imports read amounts (ReadFileAmount): "12,3,4"
/// is no amount. For a field whose refusal ends the command: raises Exception(SNotAnAmount)
/// naming `caption`.
Decimal TypedAmount(const QString &text, const QString &caption, bool blankIsZero = true);

/// Roles that may only make charges of code "11".
bool RoleLimitedToCode11(const QString &role);
inline const QString SCode11Filter = QStringLiteral("CHARGE_CODE = '11'");

/// December 31 of `year`.
QDate YearEndOf(int year);
/// The year-end adjustment period shown first: the end of last year.
QDate DefaultAdjustmentYearEnd(const QDate &today);
/// The proposal counts pay periods ending after the returned date (one year before
/// `yearEnd`) and at or before `yearEnd`.
QDate ProposalWindowStart(const QDate &yearEnd);

/// The note label for an existing adjustment of `year` (`chargeAmount` as stored).
QString ExistingAdjustmentNote(int year, const Decimal &chargeAmount, bool flagUpdateNeeded);
/// The note label when the year has no adjustment yet.
QString NewAdjustmentNote(int year);
/// The note a new adjustment starts with.
QString NewAdjustmentChargeNote(int year);
/// An amount as "0.00".
QString AmountText(const Decimal &amount);

} // namespace dues
