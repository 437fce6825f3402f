/*
 * Checks the input of the adjustment charge dialogs and builds the dates and texts they show, from
 * passed values alone and without keeping state. CheckChargeEntry reports a failure as a result
 * that names the field, while TypedAmount throws; both read amounts through ReadFileAmount, so one
 * reader decides what counts as a number.
 */
#include "dues/engine/AdjustmentRules.h"

#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/core/SysUtils.h"

namespace dues {

using namespace adjust_messages;

Decimal TypedAmount(const QString &text, const QString &caption, bool blankIsZero)
{
    Decimal amount;
    // Blank text is refused here only when blankIsZero is false; otherwise ReadFileAmount decides.
    if ((!blankIsZero && text.trimmed().isEmpty()) || !ReadFileAmount(text, amount))
        throw Exception(SNotAnAmount.arg(text.trimmed(), caption));
    return amount;
}

TChargeEntryCheck CheckChargeEntry(const TChargeEntry &entry)
{
    TChargeEntryCheck check;
    check.AmountText = entry.AmountText;
    if (entry.IsWaiver && entry.AmountText.trimmed().isEmpty())
        check.AmountText = QStringLiteral("0");
    Decimal amount;
    const bool isNumber = ReadFileAmount(check.AmountText, amount);
    // Fills the shared result and returns a copy, so a failure still carries the AmountText set
    // above.
    auto fail = [&check](TChargeEntryField field, const QString &message) {
        check.Field = field;
        check.Message = message;
        return check;
    };
    // A charge needs a nonzero number of either sign: "-5" passes, "0.00" is refused. Waivers skip
    // this test.
    if (!entry.IsWaiver && (!isNumber || amount.isZero()))
        return fail(TChargeEntryField::Amount, SAmountRequired);
    if (entry.ChargeText.trimmed().isEmpty())
        return fail(TChargeEntryField::Charge, SChargeCodeRequired);
    // A date before 10 January 1900 is the picker's empty date.
    const QDate earliest(1900, 1, 10);
    // Applies only to charges of the dues code. A paid-to date of 9 January 1900 fails, 10 January
    // 1900 passes.
    if (!entry.IsWaiver && entry.ChargeCode == SDuesChargeCode &&
        (!entry.PaidTo.isValid() || entry.PaidTo < earliest))
        return fail(TChargeEntryField::PaidTo, SPaidDatesRequired);
    if (!entry.ChargeDate.isValid() || entry.ChargeDate < earliest)
        return fail(TChargeEntryField::ChargeDate, SChargeDateRequired);
    return check;
}

bool RoleLimitedToCode11(const QString &role)
{
    const QString r = role.trimmed();
    // The role is trimmed, but the comparison is case-sensitive.
    return r == QLatin1String("OFFSHORE_REMOTE") || r == QLatin1String("PCF_EDIT") ||
           r == QLatin1String("OFFSHORE_GRIEVANCE");
}

QDate YearEndOf(int year)
{
    return QDate(year, 12, 31);
}

QDate DefaultAdjustmentYearEnd(const QDate &today)
{
    // Any day in 2024 gives 31 December 2023.
    return YearEndOf(today.year() - 1);
}

QDate ProposalWindowStart(const QDate &yearEnd)
{
    // For 31 December 2023 this is 31 December 2022; as the start itself is excluded, the window
    // covers exactly the year 2023.
    return yearEnd.addYears(-1);
}

QString AmountText(const Decimal &amount)
{
    return FormatFloat(QStringLiteral("0.00"), amount);
}

QString ExistingAdjustmentNote(int year, const Decimal &chargeAmount, bool flagUpdateNeeded)
{
    QString text = QStringLiteral("Year-end charge for ") + QString::number(year) +
                   QStringLiteral(" exists (") + FormatCurr(QStringLiteral("$0.00"), chargeAmount) +
                   QStringLiteral(") ");
    if (flagUpdateNeeded)
        text += QStringLiteral("but has not been applied.  Pressing \"OK\" will ") +
                QStringLiteral("apply this charge along with all associated DCO payments.");
    else
        text += QStringLiteral(" and is already applied.  Pressing \"OK\" will ") +
                QStringLiteral("update the adjustment charge amount.");
    return text;
}

QString NewAdjustmentNote(int year)
{
    return QStringLiteral("No charge exists for ") + QString::number(year) +
           QStringLiteral(": a new charge will be created ") +
           QStringLiteral("and applied along with all associated DCO payments");
}

QString NewAdjustmentChargeNote(int year)
{
    return QStringLiteral("Year-end DCKO charge for ") + QString::number(year);
}

} // namespace dues
