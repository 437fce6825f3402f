#pragma once

// The decisions of the member window's money side that need no widget: the payment history's
// columns, filter, sort order and colours, the captions of service-fee members, the footer and
// current-charge colours, the permit status, which receipt a history row prints, and the few
// checks and paths of the payment commands.

#include "platform/core/Colors.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace members {

namespace payment_messages {
inline const QString SInactivePayment =
    QStringLiteral("Payments cannot be made for inactive members");
inline const QString SReconciledPayment =
    QStringLiteral("This payment cannot be edited as it has already been reconciled.");
inline const QString SChargeReceipt = QStringLiteral("A charge has no receipt.");
inline const QString SChargeCreated = QStringLiteral("Charge created.");
inline const QString SWaiverCreated = QStringLiteral("Waiver created.");
inline const QString SDckoCharge = QStringLiteral("DCKO Charge ");
inline const QString STaxStatementSubject = QStringLiteral("Sending Report: Tax Statement");
inline const QString SPaymentHistoryReport = QStringLiteral("Payment History.rtm");
inline const QString SPermitNotFound = QStringLiteral("Permit not found");
inline const QString SPermitInvalid = QStringLiteral("Permit invalid");
inline const QString SPermitExpired = QStringLiteral("Permit expired");
inline const QString SPermitValidThru = QStringLiteral("Permit valid thru ");
inline const QString SFooterBalance = QStringLiteral("Balance:");
} // namespace payment_messages

/// Orange as the grids draw it.
inline constexpr TColor clPaymentOrange = 0x0080FF;

/// The payment history grid's designed columns ("FIELD<TAB>WIDTH<TAB>TITLE") and layout version.
QStringList TransHistoryColumns();
inline const QString TransHistoryGridVersion = QStringLiteral("PP3");

/// The history filter: rows not marked 'X'; the member's division unless other divisions are
/// shown; no charges unless charges are shown; nothing but charges unless payments are shown.
QString TransFilter(const QString &memberDivision, bool otherDivisions, bool charges,
                    bool payments);

/// The two local sort orders of the history and the one a title click on `fieldName` selects.
inline const QString IndexDescendingDate = QStringLiteral("DescendingDate");
inline const QString IndexDescendingPaidThruDate = QStringLiteral("DescendingPaidThruDate");
QString TransSortIndexFor(const QString &fieldName);

/// The columns appended to a saved layout of an older version that lacks them: none for the
/// grid's own version, the employer or the two permit columns for the versions that added them.
QStringList TransColumnsToAppend(const QString &currentVersion, const QString &lastVersion,
                                 const QStringList &selected);

/// Members of these types pay service fees instead of dues.
bool PaysServiceFees(const QString &memberType);

/// The captions that change for service-fee members.
struct TTransCaptions
{
    QString DuesAmount, DuesBalance, DuesFrom, DuesThru;
    QString LYBalance, YTDOwed, LYOwed, LYPaidNonDCO, LYPaidDCO, QtrAmount;
};
TTransCaptions TransCaptions(const QString &memberType);

/// What the colour rules read of one history row.
struct TTransRow
{
    QString Reconciled;
    QString AdjustmentCode;
    QString Voided;
    QString DivisionCode;
    int DuesChargeTableID = 0;
    int LastDcoBalanceCTID = 0;
};

struct TCellColors
{
    TColor Background = clNone;
    TColor Font = clNone;
};

/// The colours of the cell of `fieldName` in `row` for a member of `memberDivision`; clNone
/// leaves the grid's own colour. Voided rows win over everything, then the check-off balance
/// cells, the row kind and the unreconciled mark.
TCellColors TransCellColors(const TTransRow &row, const QString &fieldName,
                            const QString &memberDivision);

/// A footer cell's background: lime with a "$", orange with a "-", else the caption colour.
TColor FooterColor(const QString &text);

/// A balance counts as owed below -0.001 (charges owed are negative).
bool BalanceOwed(const Decimal &balance);
/// Lime for a settled balance, orange for one owed.
TColor ChargeBalanceColor(const Decimal &balance);
/// Two amounts differ once rounded to cents.
bool DiffersInCents(const Decimal &a, const Decimal &b);

/// The current-charge codes the Basic page shows.
bool ShownChargeCode(const QString &chargeCode);
/// "DUES" or "SERV. FEES" for dues, else the charge type's description.
QString ChargeDescription(const QString &chargeCode, const QString &typeDescription,
                          const QString &memberType);

struct TPermitStatus
{
    QString Text;
    TColor Color = clNone;
};
/// The permit status: no permit charge, a paid-through date missing or before 9 Jan 1900, a
/// paid-through date on or before today, or the date the permit runs to.
TPermitStatus PermitStatus(bool found, const std::optional<QDate> &paidThru, const QDate &today);

/// Payments can be made for active and probationary members.
bool PaymentAllowedForStatus(const QString &status);
/// Unreconciled payments and refunds can be edited in the payment form.
bool PaymentOKForEditing(const QString &reconciled, const QString &adjustmentCode);

enum class TReceiptKind { Payment, Waiver, None };
/// Waivers print the waiver receipt of their dues charge, charges have none, everything else
/// prints the payment receipt of its transaction.
TReceiptKind ReceiptKindFor(const QString &adjustmentCode);

/// `fileName` in `folder`, with one separator between them.
QString JoinReportPath(const QString &folder, const QString &fileName);
/// The tax statement the tax summary leaves in `tempFolder` for e-mailing.
QString TaxStatementFile(const QString &tempFolder, int memberTableID);

} // namespace members
