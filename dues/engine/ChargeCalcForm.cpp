/*
 * Computes charge item amounts and the sums a member owes. The constructor sets up calculators
 * whose lambdas read the current charge, the item number and Iteration each time they are asked
 * for a value, so the shared Data must describe the right charge by then. Monthly amounts go
 * through monthAfter to pick the month and GetOneMonthDues to price it, which throws when no price
 * is found. Outside data comes through callables such as MonthlyDuesAmount and UnappliedCharges,
 * and an unset one is treated as having no result.
 */
#include "dues/engine/ChargeCalcForm.h"

#include <cstdlib>

using namespace edition_messages;

namespace {

const Currency cApprenticeRate = Currency::fromString(QStringLiteral("2.50"));
const Currency cApprenticeDeduction = Currency::fromString(QStringLiteral("2.25"));
const Currency cDeathAmount = Currency::fromString(QStringLiteral("5.00"));
const Currency cUnitCostThreshold = Currency::fromRaw(10); // 0.001

} // namespace

TChargeCalcForm::TChargeCalcForm(QObject *AOwner) : TKrqChargeCalcForm(AOwner)
{
    // VISACalc is not created here, so the base constructor must already have made it.
    VISACalc->OnGetValue = [](TzbvCustomCalc *, Decimal &value) { value = GetVisaFeeAmount(); };
    MonthlyDuesCalc = method("MonthlyDuesCalc", [this](TzbvCustomCalc *, Decimal &value) {
        const ChargeRow &c = charge();
        if (ChargeCode == QLatin1String("1")) {
            // A unit cost on the charge overrides the look-up, whatever its sign. The limit itself
            // does not count: 0.001 still goes to the look-up, while 0.0011 is used as the amount.
            if (unitCost().abs() > cUnitCostThreshold) {
                value = unitCost();
                return;
            }
            // Months are counted from the member's paid-thru date: paid through March, Iteration 2
            // prices May. Without a paid-thru row the count starts from a default TDateTime, not
            // from today.
            const PaidThruRow *row =
                Data.PaidThru ? Data.PaidThru->Find(MemberID, ChargeCode) : nullptr;
            const TDateTime paidThru = row ? row->PAID_THRU_DATE : TDateTime();
            value = GetOneMonthDues(monthAfter(paidThru, Iteration), c.SHOP_FIELD_CODE,
                                    c.CHARGE_SUBCODE);
            return;
        }
        // Here the job class follows from the charge code, not from the subcode, and the months
        // are counted from the charge period. Codes other than "2" and "3" pass an empty job
        // class.
        const QString jobClass = ChargeCode == QLatin1String("2")   ? QStringLiteral("SK")
                                 : ChargeCode == QLatin1String("3") ? QStringLiteral("OW")
                                                                    : QString();
        value = GetOneMonthDues(monthAfter(c.CHARGE_PERIOD, Iteration), QString(), jobClass);
    });
    PermitDuesCalc = method("PermitDuesCalc", [this](TzbvCustomCalc *, Decimal &value) {
        if (unitCost().abs() > cUnitCostThreshold) {
            value = unitCost();
            return;
        }
        // Starting one month back makes Iteration 1 the current month: in June the start is May,
        // and one month later is June again.
        const TDateTime previousMonthEnd = AddPeriod(Today(), ptMonthly, -1, true);
        value = GetOneMonthDues(monthAfter(previousMonthEnd, Iteration), charge().SHOP_FIELD_CODE,
                                charge().CHARGE_SUBCODE);
    });
    // Items below 4 get the negated amount. With monthly dues of 30.00 the difference is 27.75, so
    // item 3 gets -27.75 and item 4 gets 27.75.
    ApprSubsidyCalc = method("ApprSubsidyCalc", [this](TzbvCustomCalc *, Decimal &value) {
        value = GetOneMonthDues(monthAfter(charge().CHARGE_PERIOD, Iteration),
                                charge().SHOP_FIELD_CODE, QStringLiteral("OW")) -
                cApprenticeDeduction;
        if (itemNumber() < 4)
            value = -value;
    });
    SickSubsidyCalc = method("SickSubsidyCalc", [this](TzbvCustomCalc *, Decimal &value) {
        value = -GetOneMonthDues(monthAfter(charge().CHARGE_PERIOD, Iteration),
                                 charge().SHOP_FIELD_CODE, QStringLiteral("SK"));
    });
    DeathBenniesMethodCalc = method(
        "DeathBenniesMethodCalc", [](TzbvCustomCalc *, Decimal &value) { value = GetDBAmount(); });
    DeathAssmtSubsidyCalc =
        method("DeathAssmtSubsidyCalc", [this](TzbvCustomCalc *, Decimal &value) {
            value = charge().CHARGE_SUBCODE == QLatin1String("SK") ? -cDeathAmount : Decimal();
        });
    // Item 3 offsets the others: a unit cost of 100.00 gives it -100.00 and any other item 100.00.
    ApprInitFeeSubsidyCalc =
        method("ApprInitFeeSubsidyCalc", [this](TzbvCustomCalc *, Decimal &value) {
            value = itemNumber() == 3 ? -unitCost() : unitCost();
        });
    UserSetCalc = new TzbvConstantCalc(this);
    UserSetCalc->setObjectName(QStringLiteral("UserSetCalc"));
    FakeRangeCalc = new TzbvRangeCalc(this);
    FakeRangeCalc->setObjectName(QStringLiteral("FakeRangeCalc"));
    FakeRangeCalc->LookupType = ftDate;
    auto *range = static_cast<TzbvRangeCalcListItem *>(FakeRangeCalc->List().Add());
    range->SetRangeFrom(QStringLiteral("1/1/1900"));
    range->SetRangeTo(QStringLiteral("1/1/2099"));
    CreditPastPreInitCalc = method("CreditPastPreInitCalc", nullptr);
}

TzbvMethodCalc *TChargeCalcForm::method(const char *name, TzbvMethodCalcEvent event)
{
    auto *calc = new TzbvMethodCalc(this);
    calc->setObjectName(QString::fromLatin1(name));
    calc->OnGetValue = std::move(event);
    return calc;
}

// n may be zero or negative: GetDuesOwedInfo passes 0 for the current month, and
// GetMonthlyDuesOwed steps backwards.
TDateTime TChargeCalcForm::monthAfter(TDateTime date, int n)
{
    return AddPeriod(date, ptMonthly, n, true);
}

// Without a current charge this returns a blank row, so the calculators need no null test. The row
// is static because a reference is returned.
const ChargeRow &TChargeCalcForm::charge() const
{
    static const ChargeRow none;
    return Data.Charge ? *Data.Charge : none;
}

Currency TChargeCalcForm::unitCost() const
{
    return charge().CHARGE_UNIT_COST.value_or(Currency());
}

// The base call must come first: it appends the row that back() then reads. For codes "2" and "3"
// the amount of item 1 also becomes the charge's master amount, so Data.Charge must be set.
void TChargeCalcForm::CreateChargeItemRecord(Currency amount)
{
    TKrqChargeCalcForm::CreateChargeItemRecord(amount);
    const ChargeItemRow &item = Data.ChargeItems->back();
    if ((ChargeCode == QLatin1String("2") || ChargeCode == QLatin1String("3")) &&
        item.ITEM_NUMBER == 1)
        Data.Charge->MASTER_CHARGE_AMOUNT = item.ITEM_AMOUNT;
}

bool TChargeCalcForm::GetClassRecord(const QString &classCode)
{
    return FindClass(classCode) != nullptr;
}

bool TChargeCalcForm::DuplicateChargeExists(const QString &chargeCode, TDateTime date, int memberId)
{
    return DuplicateChargeQuery && DuplicateChargeQuery(chargeCode, date, memberId);
}

// Both totals are cleared first, so a member without unapplied charges gets zeros and not the
// caller's old values.
void TChargeCalcForm::GetUnpaidChargeAmountForMember(const QString &chargeCode, int memberId,
                                                     Currency &unpaidAmount, Currency &originalCost)
{
    unpaidAmount = originalCost = Currency();
    if (!UnappliedCharges)
        return;
    for (const auto &[cost, amount] : UnappliedCharges(chargeCode, memberId)) {
        unpaidAmount += amount;
        originalCost += cost;
    }
}

Currency TChargeCalcForm::GetDefaultChargeAmountForMember(const QString &chargeCode, int memberId)
{
    return DefaultChargeAmount ? DefaultChargeAmount(chargeCode, memberId).value_or(Currency())
                               : Currency();
}

// Takes the shop/field code before the job class, while MonthlyDuesAmount takes them the other way
// round; both are strings, so the compiler will not catch a mix-up.
Currency TChargeCalcForm::GetOneMonthDues(TDateTime month, const QString &shopFieldCode,
                                          const QString &jobClass)
{
    const std::optional<Currency> dues =
        MonthlyDuesAmount ? MonthlyDuesAmount(month, jobClass, shopFieldCode) : std::nullopt;
    if (!dues)
        throw Exception(SDuesOwed);
    return *dues;
}

// Walks back from the current month: 3 months in June adds June, May and April. If May has no
// amount, the result is June's alone. Zero or fewer months gives zero without a look-up.
Currency TChargeCalcForm::GetMonthlyDuesOwed(int months, const QString &shopFieldCode,
                                             const QString &jobClass)
{
    Currency sum;
    for (int i = 0; i < months; ++i) {
        try {
            sum += GetOneMonthDues(monthAfter(Today(), -i), shopFieldCode, jobClass);
        } catch (const Exception &) {
            // A look-up, not a computation step: report and give what was found so far.
            if (ReportError)
                ReportError(SDuesOwed);
            return sum;
        }
    }
    return sum;
}

// The apprentice months are priced apart from the rest. With 5 months owed and apprenticeQty 2,
// three months are looked up and apprenticeAmount is added. With 1 owed and apprenticeQty 2, the
// amount is 1 x 2.50 and apprenticeAmount is not used.
TChargeOwedRecord TChargeCalcForm::GetDuesOwedInfo(TDateTime paidThru, const QString &jobClass,
                                                   const QString &shopFieldCode, int apprenticeQty,
                                                   Currency apprenticeAmount)
{
    TChargeOwedRecord owed;
    owed.QuantityOwed = PeriodCount(paidThru, monthAfter(Today(), 0), ptMonthly);
    if (owed.QuantityOwed <= 0)
        return TChargeOwedRecord();
    if (owed.QuantityOwed > apprenticeQty)
        owed.AmountOwed =
            GetMonthlyDuesOwed(owed.QuantityOwed - apprenticeQty, shopFieldCode, jobClass);
    if (apprenticeQty > 0) {
        if (owed.QuantityOwed < apprenticeQty)
            owed.AmountOwed = Currency(owed.QuantityOwed) * cApprenticeRate;
        else
            owed.AmountOwed += apprenticeAmount;
    }
    return owed;
}

// A paidCount of -1 is a marker that yields nothing owed. Otherwise a count of 12 with 9 paid
// gives 3 and 15.00; a zero or negative difference is reset, so no negative quantity gets out.
TChargeOwedRecord TChargeCalcForm::GetDBsOwedInfo(int currentCount, int paidCount)
{
    TChargeOwedRecord owed;
    if (paidCount == -1)
        return owed;
    owed.QuantityOwed = currentCount - paidCount;
    if (owed.QuantityOwed > 0)
        owed.AmountOwed = cDeathAmount * Currency(owed.QuantityOwed);
    else
        owed = TChargeOwedRecord();
    return owed;
}
