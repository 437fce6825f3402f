#pragma once

// The edition's layer over the charge calculation engine: formula rows per charge item, the
// initiation fee, the payment-date rule of codes "1" and "5", and the generic formula look-ups.
// The formula rows, job classes and generic formulas are read once, on first use, through the
// loaders the owner sets; a change to those tables during a run is not seen by that run.

#include "dues/engine/CustomChargeCalcForm.h"

#include <functional>
#include <optional>
#include <vector>

namespace edition_messages {
inline const QString SNoFormulaRecord =
    QStringLiteral("No formula record present for charge item: ");
inline const QString SNoFormulaInEffect =
    QStringLiteral("No formula record is currently in effect for charge item: ");
inline const QString SRequiredField1 =
    QStringLiteral("Charge amount cannot be calculated, required field (");
inline const QString SRequiredField2 = QStringLiteral(") cannot be found");
inline const QString SDuesOwed =
    QStringLiteral("Cannot determine dues owed; Check job classification, shop/field properties");
} // namespace edition_messages

/// One CHARGE_TYPE_ITEM_FORMULA row.
struct ChargeTypeItemFormulaRow
{
    QString CHARGE_CODE;
    int ITEM_NUMBER = 0;
    TDateTime EFFECTIVE_DATE;
    QString FORMULA_CODE;
    std::optional<Decimal> CONSTANT_AMOUNT;
    double PERCENTAGE = 0;
    QString USE_MIN = QStringLiteral("F");
    QString USE_MAX = QStringLiteral("F");
    Decimal MIN_AMT;
    Decimal MAX_AMT;
    QString ROUNDOFF_METHOD;
    int ROUNDOFF_DECIMAL_PLACES = 2;
    QString REQUIRED_FIELDS;
};

/// One CALC_FORMULA row.
struct CalcFormulaRow
{
    QString FORMULA_CATEGORY_CODE;
    QString FORMULA_LOOKUP_VALUE;
    QString CALCULATION_TYPE_CODE;
    TDateTime EFFECTIVE_DATE;
    std::optional<Decimal> CONSTANT_AMOUNT;
    double MULTIPLIER = 1;
};

/// One JOB_CLASS_CODE row.
struct JobClassRow
{
    QString JOB_CLASS_CODE;
    QString JOB_CLASS_DESCRIPTION;
    QString JOB_CLASS_TYPE_CODE;
    Decimal SHOP_INITIATION_FEE;
    Decimal FIELD_INITIATION_FEE;
};

class TKrqChargeCalcForm : public TCustomChargeCalcForm
{
    Q_OBJECT
public:
    explicit TKrqChargeCalcForm(QObject *AOwner = nullptr);

    /// Loaders of the tables this layer reads; unset ones give no rows.
    std::function<std::vector<ChargeTypeItemFormulaRow>()> LoadItemFormulas;
    std::function<std::vector<JobClassRow>()> LoadJobClasses;
    std::function<std::vector<CalcFormulaRow>()> LoadCalcFormulas;
    /// Whether the member has a MEMBER_CODE row of the category; unset: no.
    std::function<bool(int memberId, const QString &code)> MemberCodeExists;

    virtual bool IgnoreThisIteration() { return false; }
    virtual QString GetJobClassCode();

    Currency GetDefaultInitFee(const QString &jobClass, const QString &shopFieldCode);
    /// Raises when there is no member record or no such field.
    QString GetMemberFieldValue(const QString &fieldName) const;
    bool PrepareFormulaTable(const QString &category, const QString &lookupValue,
                             TDateTime targetDate);
    Currency GetGenericFormulaResult(const QString &category, const QString &lookupValue,
                                     TDateTime targetDate);
    double GetGenericFormulaMultiplier(const QString &category, const QString &lookupValue,
                                       TDateTime targetDate);
    bool FindGenericFormula(const QString &category, const QString &lookupValue,
                            TDateTime targetDate);
    Currency GetGenericBasicLocalDues(const QString &jobClass, TDateTime targetDate);
    bool MemberHasThisCode(int memberId, const QString &code);

    TzbvMethodCalc *InitiationFeeCalc;
    TzbvMethodCalc *VISACalc;

protected:
    using TCustomChargeCalcForm::GetDefaultInitFee;
    void CheckPaidThruRecord() override;
    bool VerifyWeAreCheckingforChargeRange() override { return true; }
    /// The job class row, loading the classes on first use; null for an unknown class.
    const JobClassRow *FindClass(const QString &code);

private:
    void FormulaValue(Decimal &value);
    const std::vector<ChargeTypeItemFormulaRow> &ItemFormulas();
    const std::vector<CalcFormulaRow> &CalcFormulas();
    const CalcFormulaRow *InEffect(const QString &category, const QString &lookupValue,
                                   TDateTime targetDate);

    std::optional<std::vector<ChargeTypeItemFormulaRow>> m_itemFormulas;
    std::optional<std::vector<JobClassRow>> m_classes;
    std::optional<std::vector<CalcFormulaRow>> m_calcFormulas;
    const CalcFormulaRow *m_formulaRow = nullptr;
};
