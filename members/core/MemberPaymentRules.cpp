/*
 * Decides from plain values how the payment history, the current charges and the payment commands
 * look and behave. Data passes straight from arguments to result; no function changes shared
 * state, so there is no required order of calls. Two helpers keep related answers in step:
 * PaysServiceFees picks the wording for both captions and charge descriptions, and BalanceOwed
 * sets the limit that ChargeBalanceColor paints. Adjustment codes are compared exactly, so a code
 * in another case is treated as a different kind of row.
 */
#include "members/core/MemberPaymentRules.h"

#include "members/core/MemberFormRules.h"

namespace members {

namespace {

const QString SCharge = QStringLiteral("CHARGE");
const QString SWaiver = QStringLiteral("WAIVER");
const QString SRefund = QStringLiteral("REFUND");
const QString SPayment = QStringLiteral("PAYMENT");

/// -0.001: at or above it a balance is settled.
constexpr Decimal OwedLimit = Decimal::fromRaw(-10);

} // namespace

QStringList TransHistoryColumns()
{
    return {QStringLiteral("PORT_CODE\t5\tPort"),
            QStringLiteral("EFFECTIVE_DATE\t14\tEffective Date"),
            QStringLiteral("TRANSACTION_NUMBER\t8\tTrans #"),
            QStringLiteral("DEPOSIT_NUMBER\t10\tReport #"),
            QStringLiteral("ADJUSTMENT_CODE\t9\tPay Code"),
            QStringLiteral("DEPOSIT_DATE\t12\tDeposit Date"),
            QStringLiteral("DUES_AMOUNT\t10\tDues Amt."),
            QStringLiteral("DCO_AMOUNT\t12\tUnapplied DCKO"),
            QStringLiteral("DCKO_PAY_PERIOD_START\t12\tPay Pd Start"),
            QStringLiteral("DCKO_PAY_PERIOD_END\t12\tPay Pd End"),
            QStringLiteral("DUES_BALANCE\t11\tDues Balance"),
            QStringLiteral("DUES_PAID_FROM_DATE\t12\tDues From"),
            QStringLiteral("DUES_PAID_THRU_DATE\t12\tDues Thru"),
            QStringLiteral("INITIATION_FEE_AMOUNT\t11\tInit Fee Amt."),
            QStringLiteral("LATE_FEE_AMOUNT\t12\tLate Fee Amt."),
            QStringLiteral("OTHER_AMOUNT\t10\tOther Amt."),
            QStringLiteral("TOTAL_PAYMENT_AMOUNT\t12\tTotal Payment"),
            QStringLiteral("USER_CODE\t12\tStaff"),
            QStringLiteral("CHECK_NUMBER\t12\tCheck #"),
            QStringLiteral("VOIDED\t6\tVoided"),
            QStringLiteral("PAYMENT_NOTE\t15\tNote"),
            QStringLiteral("MEMBER_DIVISION_CODE\t5\tDivision"),
            QStringLiteral("PAYMENT_TYPE\t12\tPay Method"),
            QStringLiteral("TRANSACTION_DATE\t12\tTrans Date"),
            QStringLiteral("EMPLOYER_NAME\t15\tEmployer"),
            QStringLiteral("PERMIT_AMOUNT\t16\tPermit Amt."),
            QStringLiteral("PERMIT_EXPIRE_DATE\t18\tPermit Expire")};
}

// Builds one AND chain on a condition that is always present, so each option can simply append its
// part. With charges and payments both off, the last two parts demand 'CHARGE' and not 'CHARGE' at
// once, and no row passes.
QString TransFilter(const QString &memberDivision, bool otherDivisions, bool charges, bool payments)
{
    QString filter = QStringLiteral("(ADJUSTMENT_CODE <> 'X')");
    if (!otherDivisions)
        filter += QStringLiteral(" AND (MEMBER_DIVISION_CODE = ") + FilterQuoted(memberDivision) +
                  QLatin1Char(')');
    if (!charges)
        filter += QStringLiteral(" AND (ADJUSTMENT_CODE <> 'CHARGE')");
    if (!payments)
        filter += QStringLiteral(" AND (ADJUSTMENT_CODE = 'CHARGE')");
    return filter;
}

QString TransSortIndexFor(const QString &fieldName)
{
    if (fieldName.compare(QLatin1String("DUES_PAID_FROM_DATE"), Qt::CaseInsensitive) == 0 ||
        fieldName.compare(QLatin1String("DUES_PAID_THRU_DATE"), Qt::CaseInsensitive) == 0)
        return IndexDescendingPaidThruDate;
    return IndexDescendingDate;
}

// Offers new columns only when the two version texts differ and currentVersion is one of the two
// names tested below; any other version adds nothing.
QStringList TransColumnsToAppend(const QString &currentVersion, const QString &lastVersion,
                                 const QStringList &selected)
{
    if (currentVersion == lastVersion)
        return {};
    // Searches the whole layout line, field name and title alike, in any case. One line mentioning
    // PERMIT is therefore enough to hold back both permit columns, which avoids adding a column
    // twice.
    auto mentions = [&selected](const QString &word) {
        for (const QString &line : selected)
            if (line.contains(word, Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (currentVersion == QLatin1String("EMPLOYER") && !mentions(QStringLiteral("EMPLOYER")))
        return {QStringLiteral("EMPLOYER_NAME\t9\tEmployer\tF")};
    if (currentVersion == QLatin1String("PERMIT") && !mentions(QStringLiteral("PERMIT")))
        return {QStringLiteral("PERMIT_AMOUNT\t9\tPermit Amt.\tF"),
                QStringLiteral("PERMIT_EXPIRE_DATE\t9\tPermit Expires\tF")};
    return {};
}

bool PaysServiceFees(const QString &memberType)
{
    return memberType == QLatin1String("APPLICANT") || memberType == QLatin1String("OBJECTOR") ||
           memberType == QLatin1String("PERMIT");
}

TTransCaptions TransCaptions(const QString &memberType)
{
    if (PaysServiceFees(memberType))
        return {QStringLiteral("Service Fees"),
                QStringLiteral("Service Fee Balance"),
                QStringLiteral("Service Fee From"),
                QStringLiteral("Service Fee Thru"),
                QStringLiteral("LY Service Fee Balance:"),
                QStringLiteral("YTD Service Fee Owed:"),
                QStringLiteral("LY Service Fee Owed:"),
                QStringLiteral("LY Service Fee Paid (non-DCO):"),
                QStringLiteral("LY Service Fee Paid (DCO):"),
                QStringLiteral("Serv. Fee Amt")};
    return {QStringLiteral("Dues Amt"),
            QStringLiteral("Dues Balance"),
            QStringLiteral("Dues From"),
            QStringLiteral("Dues Thru"),
            QStringLiteral("LY Dues Balance:"),
            QStringLiteral("YTD Dues Owed:"),
            QStringLiteral("LY Dues Owed:"),
            QStringLiteral("LY Dues Paid (non-DCO):"),
            QStringLiteral("LY Dues Paid (DCO):"),
            QStringLiteral("Qtr Dues Amt")};
}

// Works in layers, each overwriting the one before, so the order of the blocks is the priority. An
// unreconciled charge starts aqua with a black font and turns orange; its DUES_BALANCE cell turns
// yellow if it carries the last check-off balance; if voided, it ends in the button colour. Moving
// a block changes which rule wins.
TCellColors TransCellColors(const TTransRow &row, const QString &fieldName,
                            const QString &memberDivision)
{
    TCellColors colors;
    // Anything but 'T', an empty value included, counts as unreconciled. The black font set here
    // stays when a later layer replaces only the background.
    if (row.Reconciled != QLatin1String("T")) {
        colors.Background = clAqua;
        colors.Font = clBlack;
    }
    const QString field = fieldName.toUpper();
    if (row.AdjustmentCode == SCharge) {
        colors.Background = clPaymentOrange;
    } else if (row.AdjustmentCode == SWaiver) {
        // The kinds form one chain, so a charge or waiver from another division keeps its own
        // colour. A refund is red in just the three cells named next; its other cells fall through
        // to the division test.
        colors.Background = clLime;
    } else if (row.AdjustmentCode == SRefund && (field == QLatin1String("ADJUSTMENT_CODE") ||
                                                 field == QLatin1String("TOTAL_PAYMENT_AMOUNT") ||
                                                 field == QLatin1String("DUES_AMOUNT"))) {
        colors.Background = clRed;
    } else if (row.DivisionCode != memberDivision) {
        colors.Background = clYellow;
    }
    // The test against 0 matters because both keys default to 0; without it, rows with no dues
    // charge would match a missing last balance and turn yellow.
    if ((field == QLatin1String("DUES_PAID_THRU_DATE") || field == QLatin1String("DUES_BALANCE")) &&
        row.DuesChargeTableID != 0 && row.DuesChargeTableID == row.LastDcoBalanceCTID)
        colors.Background = clYellow;
    if (row.Voided == QLatin1String("T")) {
        colors.Background = clBtnFace;
        colors.Font = clBlack;
    }
    return colors;
}

TColor FooterColor(const QString &text)
{
    TColor color = clBtnFace;
    if (text.contains(QLatin1Char('$')))
        color = clLime;
    // Tested after the "$" so that it wins: "$-5.00" contains both signs and ends orange.
    if (text.contains(QLatin1Char('-')))
        color = clPaymentOrange;
    return color;
}

// The limit is raw -10 in units of 0.0001. A balance of -0.001 is still settled, -0.0011 is owed,
// and a positive balance is never owed.
bool BalanceOwed(const Decimal &balance)
{
    return balance < OwedLimit;
}

TColor ChargeBalanceColor(const Decimal &balance)
{
    return BalanceOwed(balance) ? clPaymentOrange : clLime;
}

// Rounding half to even sends 1.005 to 1.00 and 1.015 to 1.02, so 1.005 and 1.00 count as equal
// while 1.015 and 1.01 differ.
bool DiffersInCents(const Decimal &a, const Decimal &b)
{
    return a.roundedHalfEven(2) != b.roundedHalfEven(2);
}

bool ShownChargeCode(const QString &chargeCode)
{
    return chargeCode == QLatin1String("A") || chargeCode == QLatin1String("2") ||
           chargeCode == QLatin1String("4");
}

QString ChargeDescription(const QString &chargeCode, const QString &typeDescription,
                          const QString &memberType)
{
    if (chargeCode != QLatin1String("A"))
        return typeDescription;
    return PaysServiceFees(memberType) ? QStringLiteral("SERV. FEES") : QStringLiteral("DUES");
}

// The checks run from no permit to a usable one, and each later check relies on the earlier ones:
// the date is dereferenced only once it is known to exist.
TPermitStatus PermitStatus(bool found, const std::optional<QDate> &paidThru, const QDate &today)
{
    using namespace payment_messages;
    if (!found)
        return {SPermitNotFound, clYellow};
    // Day 10 of the class library's calendar: anything earlier is no real date.
    static const QDate firstRealDay(1900, 1, 9);
    if (!paidThru || !paidThru->isValid() || *paidThru < firstRealDay)
        return {SPermitInvalid, clRed};
    // The paid-through day itself already counts as expired; a permit paid through 5 March is last
    // valid on 4 March.
    if (today >= *paidThru)
        return {SPermitExpired, clRed};
    // Month and day are not padded but the year has two digits, so 5 March 2007 reads 3/5/07.
    return {SPermitValidThru + QStringLiteral("%1/%2/%3")
                                   .arg(paidThru->month())
                                   .arg(paidThru->day())
                                   .arg(paidThru->year() % 100, 2, 10, QLatin1Char('0')),
            clLime};
}

bool PaymentAllowedForStatus(const QString &status)
{
    return status == QLatin1String("A") || status == QLatin1String("P");
}

// Needs exactly 'F', so a row with an empty reconciled mark cannot be edited.
bool PaymentOKForEditing(const QString &reconciled, const QString &adjustmentCode)
{
    return reconciled == QLatin1String("F") &&
           (adjustmentCode == SPayment || adjustmentCode == SRefund);
}

TReceiptKind ReceiptKindFor(const QString &adjustmentCode)
{
    if (adjustmentCode == SWaiver)
        return TReceiptKind::Waiver;
    if (adjustmentCode == SCharge)
        return TReceiptKind::None;
    // Refunds and any unknown or empty code end up here too.
    return TReceiptKind::Payment;
}

QString JoinReportPath(const QString &folder, const QString &fileName)
{
    // An empty folder yields the bare file name, without a leading slash that would point at the
    // root. Both kinds of slash are accepted as an existing ending.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

QString TaxStatementFile(const QString &tempFolder, int memberTableID)
{
    return JoinReportPath(tempFolder, QStringLiteral("Tax Statement_") +
                                          QString::number(memberTableID) + QStringLiteral(".pdf"));
}

} // namespace members
