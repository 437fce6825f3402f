/*
 * Holds the payment rules as plain functions of their arguments, without a database.
 * PlanCompletePayment splits a payment into charge lines, using AmountCounts to leave out empty
 * amounts; the others decide on pay period dates and voids.
 */
#include "dues/data/PaymentRules.h"

#include "platform/core/SysUtils.h"

namespace dues {

namespace {

/// A tenth of a cent, the smallest amount that counts.
constexpr Decimal SvcMinimumAmount = Decimal::fromRaw(10);

/// Dates up to this value (9 January 1900) stand for "no date".
constexpr double SvcNoDateLimit = 10;

constexpr double SvcVoidAgeLimitDays = 30;

} // namespace

// Compares the absolute value, so a refund of -5.00 counts just as 5.00 does.
bool AmountCounts(Currency Amount)
{
    return Amount.abs() >= SvcMinimumAmount;
}

CompletePaymentPlan PlanCompletePayment(const CompletePaymentRequest &Request)
{
    CompletePaymentPlan plan;
    TDateTime paidFrom = Request.PaidFromDate;
    TDateTime paidTo = Request.PaidToDate;
    // Check-off dates describe the pay period, not the charges. With dues 50.00 for 1 to 31
    // January, the plan gets that period and the dues line gets empty dates. An initiation amount
    // alone sets no period.
    if (Request.PaymentTypeCode == SDuesCheckOff) {
        if (AmountCounts(Request.DuesPaymentAmount) || AmountCounts(Request.PermitPaymentAmount)) {
            plan.PayPeriodBegin = paidFrom;
            plan.PayPeriodEnd = paidTo;
        }
        paidFrom = TDateTime();
        paidTo = TDateTime();
    }
    plan.PaymentAmount =
        Request.DuesPaymentAmount + Request.InitPaymentAmount + Request.PermitPaymentAmount;
    // Captures by reference and so sees the dates as cleared above; it must stay below that block.
    const auto add = [&](const QString &code, Currency amount, bool withPaidDates) {
        if (!AmountCounts(amount))
            return;
        plan.Lines.push_back({code, amount, paidTo, withPaidDates ? paidFrom : TDateTime(),
                              withPaidDates ? paidTo : TDateTime()});
    };
    add(SDuesCode, Request.DuesPaymentAmount, true);
    add(SPermitCode, Request.PermitPaymentAmount, true);
    add(SInitiationCode, Request.InitPaymentAmount, false);
    return plan;
}

bool KeepsPayPeriodDate(const QString &PaymentSourceCode, TDateTime Value)
{
    return PaymentSourceCode == SDuesCheckOff && Value.value() > SvcNoDateLimit;
}

// Exactly 30 days is still allowed and 31 is too old. A time of day in TransactionDate does not
// change this, as it takes off less than one day.
bool VoidIsTooOld(const QDate &Today, TDateTime TransactionDate)
{
    return TDateTime::fromDate(Today).value() - TransactionDate.value() > SvcVoidAgeLimitDays;
}

QString VoidReconciledQuestion(TDateTime TransactionDate, Currency PaymentAmount)
{
    return QStringLiteral("This will void the payment dated ") +
           FormatDateTime(QStringLiteral("mmm dd, yyyy"), TransactionDate) +
           QStringLiteral(" in the amount of ") +
           FormatCurr(QStringLiteral("$0.00"), PaymentAmount) + QStringLiteral(".  Proceed?");
}

} // namespace dues
