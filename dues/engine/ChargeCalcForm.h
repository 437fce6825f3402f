#pragma once

// The calculator every caller creates: the edition's layer plus the programmed dues calcs
// (monthly and permit dues, subsidies, death benefit and assessment amounts).

#include "dues/engine/KrqChargeCalcForm.h"

struct TChargeOwedRecord
{
    int QuantityOwed = 0;
    Currency AmountOwed;
};

class TChargeCalcForm : public TKrqChargeCalcForm
{
    Q_OBJECT
public:
    explicit TChargeCalcForm(QObject *AOwner = nullptr);

    /// GET_MONTHLY_DUES_AMOUNT: one month's dues; nothing when no rate is set up.
    std::function<std::optional<Currency>(TDateTime month, const QString &jobClass,
                                          const QString &shopFieldCode)>
        MonthlyDuesAmount;
    /// DUPLICATE_CHARGE_EXISTS answering "T".
    std::function<bool(const QString &code, TDateTime date, int memberId)> DuplicateChargeQuery;
    /// The member's unapplied charges of a code as (CHARGE_UNIT_COST, CHARGE_AMOUNT).
    std::function<std::vector<std::pair<Currency, Currency>>(const QString &code, int memberId)>
        UnappliedCharges;
    /// DEFAULT_CHARGE_AMOUNT of the member's payment-date row for the code.
    std::function<std::optional<Currency>(const QString &code, int memberId)> DefaultChargeAmount;
    /// Where a look-up that gives up reports why; nothing when unset.
    std::function<void(const QString &)> ReportError;

    bool IgnoreThisIteration() override { return std::abs(ChargeQty) > 1 && Iteration > 1; }

    bool GetClassRecord(const QString &classCode);
    bool DuplicateChargeExists(const QString &chargeCode, TDateTime date, int memberId);
    Currency GetDefaultPreInitFee() { return GetDefaultInitFee(); }
    void GetUnpaidChargeAmountForMember(const QString &chargeCode, int memberId,
                                        Currency &unpaidAmount, Currency &originalCost);
    Currency GetDefaultChargeAmountForMember(const QString &chargeCode, int memberId);
    static Currency GetVisaFeeAmount() { return Currency::fromString(QStringLiteral("5.00")); }
    static Currency GetDBAmount() { return Currency::fromString(QStringLiteral("5.00")); }
    /// Raises the dues-owed message when no rate is set up for the month.
    Currency GetOneMonthDues(TDateTime month, const QString &shopFieldCode,
                             const QString &jobClass);
    Currency GetMonthlyDuesOwed(int months, const QString &shopFieldCode, const QString &jobClass);
    TChargeOwedRecord GetDuesOwedInfo(TDateTime paidThru, const QString &jobClass,
                                      const QString &shopFieldCode, int apprenticeQty,
                                      Currency apprenticeAmount);
    static TChargeOwedRecord GetDBsOwedInfo(int currentCount, int paidCount);

    TzbvMethodCalc *MonthlyDuesCalc;
    TzbvMethodCalc *PermitDuesCalc;
    TzbvMethodCalc *ApprSubsidyCalc;
    TzbvMethodCalc *SickSubsidyCalc;
    TzbvMethodCalc *DeathBenniesMethodCalc;
    TzbvMethodCalc *DeathAssmtSubsidyCalc;
    TzbvMethodCalc *ApprInitFeeSubsidyCalc;
    TzbvConstantCalc *UserSetCalc;
    TzbvRangeCalc *FakeRangeCalc;
    TzbvMethodCalc *CreditPastPreInitCalc;

protected:
    void CreateChargeItemRecord(Currency amount) override;
    void AdjustFlags() override {}

private:
    TzbvMethodCalc *method(const char *name, TzbvMethodCalcEvent event);
    /// The end of the month `n` months after `date`.
    static TDateTime monthAfter(TDateTime date, int n);
    const ChargeRow &charge() const;
    Currency unitCost() const;
    int itemNumber() const { return CurrentItem() ? CurrentItem()->ITEM_NUMBER : 0; }
};
