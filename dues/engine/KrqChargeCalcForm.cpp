/*
 * Supplies the charge engine with amounts taken from formula tables and job classes. Calc objects
 * call back while a charge is computed: the general one goes through FormulaValue, the initiation
 * fee one through GetDefaultInitFee. The generic look-ups share PrepareFormulaTable, which picks a
 * row by category, lookup value and date, and InEffect, which refuses a row dated after the
 * target. Loaders have to be set before the first look-up, because the result is kept even when it
 * is empty.
 */
#include "dues/engine/KrqChargeCalcForm.h"

#include <algorithm>

using namespace edition_messages;

namespace {

const QString cDefaultLookup = QStringLiteral("DEFAULT");

/// Rows sorted by effective date; the latest not after `target`, else the first (which then
/// takes effect later). Null when there are none.
template <typename Row> const Row *rowFor(std::vector<const Row *> rows, TDateTime target)
{
    if (rows.empty())
        return nullptr;
    // The sort is stable and the loop below keeps the last match, so of two rows with the same
    // date the later loaded one wins. With rows of 1 January and 1 March, a target of 15 February
    // gives the January row; a target in the December before also gives it, so callers must
    // compare the date themselves.
    std::stable_sort(rows.begin(), rows.end(),
                     [](auto *a, auto *b) { return a->EFFECTIVE_DATE < b->EFFECTIVE_DATE; });
    const Row *found = rows.front();
    for (const Row *row : rows)
        if (row->EFFECTIVE_DATE <= target)
            found = row;
    return found;
}

TzbvRoundOffMethod roundOffOf(const QString &method)
{
    // Only the first letter counts, in either case. An empty method becomes character 0 and falls
    // to rmNone, as does an unknown letter.
    switch (method.isEmpty() ? char(0) : method.at(0).toUpper().toLatin1()) {
    case 'D':
        return rmDown;
    case 'N':
        return rmNormal;
    case 'U':
        return rmUp;
    default:
        return rmNone;
    }
}

} // namespace

TKrqChargeCalcForm::TKrqChargeCalcForm(QObject *AOwner) : TCustomChargeCalcForm(AOwner)
{
    // FormulaValue also sets the limits and rounding of this same calc, so they are chosen anew at
    // each callback.
    GeneralMethodCalc->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
        FormulaValue(value);
    };
    InitiationFeeCalc = new TzbvMethodCalc(this);
    InitiationFeeCalc->setObjectName(QStringLiteral("InitiationFeeCalc"));
    InitiationFeeCalc->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
        // Charge code "7" has a fixed amount, whatever the job class. For the others the member
        // type selects between the shop and the field fee.
        if (ChargeCode == QLatin1String("7"))
            value = Decimal(500);
        else
            value = GetDefaultInitFee(
                GetJobClassCode(),
                Data.Member ? Data.Member->Fields.value(QStringLiteral("MEMBER_TYPE_CODE"))
                            : QString());
    };
    VISACalc = new TzbvMethodCalc(this);
    VISACalc->setObjectName(QStringLiteral("VISACalc"));
    VISACalc->OnGetValue = [](TzbvCustomCalc *, Decimal &) {};
}

const std::vector<ChargeTypeItemFormulaRow> &TKrqChargeCalcForm::ItemFormulas()
{
    // The optional tells "not loaded" from "loaded but empty", so an empty table is not read
    // again.
    if (!m_itemFormulas)
        m_itemFormulas =
            LoadItemFormulas ? LoadItemFormulas() : std::vector<ChargeTypeItemFormulaRow>();
    return *m_itemFormulas;
}

const std::vector<CalcFormulaRow> &TKrqChargeCalcForm::CalcFormulas()
{
    if (!m_calcFormulas)
        m_calcFormulas = LoadCalcFormulas ? LoadCalcFormulas() : std::vector<CalcFormulaRow>();
    return *m_calcFormulas;
}

const JobClassRow *TKrqChargeCalcForm::FindClass(const QString &code)
{
    if (!m_classes)
        m_classes = LoadJobClasses ? LoadJobClasses() : std::vector<JobClassRow>();
    // The returned pointer refers into m_classes, which is filled once and not changed afterwards.
    for (const JobClassRow &row : *m_classes)
        if (row.JOB_CLASS_CODE == code)
            return &row;
    return nullptr;
}

void TKrqChargeCalcForm::FormulaValue(Decimal &value)
{
    // Without a current item the number is 0, and only formula rows of item 0 can match.
    const int itemNumber = CurrentItem() ? CurrentItem()->ITEM_NUMBER : 0;
    const QString itemText = ChargeCode + QLatin1Char('-') + QString::number(itemNumber);
    std::vector<const ChargeTypeItemFormulaRow *> rows;
    for (const ChargeTypeItemFormulaRow &row : ItemFormulas())
        if (row.CHARGE_CODE == ChargeCode && row.ITEM_NUMBER == itemNumber)
            rows.push_back(&row);
    if (rows.empty())
        throw Exception(SNoFormulaRecord + itemText);
    // Today's row, not the charged period's: the rate in force when the charge is made.
    const TDateTime today = Today();
    const ChargeTypeItemFormulaRow *row = rowFor(rows, today);
    // rowFor falls back to the earliest row when none has started yet, so a future row has to be
    // refused here.
    if (row->EFFECTIVE_DATE > today)
        throw Exception(SNoFormulaInEffect + itemText);
    GeneralMethodCalc->UseMin = row->USE_MIN == QLatin1String("T");
    GeneralMethodCalc->UseMax = row->USE_MAX == QLatin1String("T");
    GeneralMethodCalc->Min = row->MIN_AMT;
    GeneralMethodCalc->Max = row->MAX_AMT;
    GeneralMethodCalc->RoundOffMethod = roundOffOf(row->ROUNDOFF_METHOD);
    GeneralMethodCalc->RoundOffDecimalPlaces = row->ROUNDOFF_DECIMAL_PLACES;
    const Decimal unitCost =
        Data.Charge && Data.Charge->CHARGE_UNIT_COST ? *Data.Charge->CHARGE_UNIT_COST : Decimal();
    // A unit cost on the charge replaces the formula's constant only when it is above zero: 25
    // against a constant of 10 gives 25, while 0, a negative or a missing cost gives 10. The
    // limits and rounding set above apply in both cases.
    value = unitCost > Decimal() ? unitCost : row->CONSTANT_AMOUNT.value_or(Decimal());
}

void TKrqChargeCalcForm::CheckPaidThruRecord()
{
    const QString code = FilterCode();
    // For codes "5" and "1" a missing record is created, dated today with a count of 0, before the
    // base class makes its own check.
    if (Data.PaidThru && !Data.PaidThru->Find(MemberID, code) &&
        (code == QLatin1String("5") || code == QLatin1String("1"))) {
        PaidThruRow &row = Data.PaidThru->Insert(MemberID, code);
        row.CHARGE_THRU_COUNT = 0;
        row.CHARGE_THRU_DATE = row.PAID_THRU_DATE = Today();
    }
    TCustomChargeCalcForm::CheckPaidThruRecord();
}

QString TKrqChargeCalcForm::GetJobClassCode()
{
    return Data.Member ? Data.Member->Fields.value(QStringLiteral("JOB_CLASS_CODE")) : QString();
}

Currency TKrqChargeCalcForm::GetDefaultInitFee(const QString &jobClass,
                                               const QString &shopFieldCode)
{
    const JobClassRow *row = FindClass(jobClass);
    if (!row)
        return Currency();
    // Only an exact "F" selects the field fee; an empty or other code gets the shop fee.
    return shopFieldCode == QLatin1String("F") ? row->FIELD_INITIATION_FEE
                                               : row->SHOP_INITIATION_FEE;
}

QString TKrqChargeCalcForm::GetMemberFieldValue(const QString &fieldName) const
{
    const QString field = fieldName.toUpper();
    if (!Data.Member || !Data.Member->Active || !Data.Member->Fields.contains(field))
        throw Exception(SRequiredField1 + fieldName + SRequiredField2);
    return Data.Member->Fields.value(field);
}

bool TKrqChargeCalcForm::PrepareFormulaTable(const QString &category, const QString &lookupValue,
                                             TDateTime targetDate)
{
    auto rowsOf = [&](const QString &lookup) {
        std::vector<const CalcFormulaRow *> rows;
        for (const CalcFormulaRow &row : CalcFormulas())
            if (row.FORMULA_CATEGORY_CODE == category && row.FORMULA_LOOKUP_VALUE == lookup)
                rows.push_back(&row);
        return rows;
    };
    auto rows = rowsOf(lookupValue);
    // DEFAULT is used only if the lookup value has no rows at all. A value whose rows all start
    // later keeps its own row and does not fall back.
    if (rows.empty())
        rows = rowsOf(cDefaultLookup);
    m_formulaRow = rowFor(rows, targetDate);
    // True means a row was found, not that it is in effect. m_formulaRow is replaced at each call
    // and is null after a failed one.
    return m_formulaRow != nullptr;
}

const CalcFormulaRow *TKrqChargeCalcForm::InEffect(const QString &category,
                                                   const QString &lookupValue, TDateTime targetDate)
{
    if (!PrepareFormulaTable(category, lookupValue, targetDate) ||
        m_formulaRow->EFFECTIVE_DATE > targetDate)
        return nullptr;
    return m_formulaRow;
}

Currency TKrqChargeCalcForm::GetGenericFormulaResult(const QString &category,
                                                     const QString &lookupValue,
                                                     TDateTime targetDate)
{
    const CalcFormulaRow *row = InEffect(category, lookupValue, targetDate);
    // Zero stands for no row as well as for a row without a constant; FindGenericFormula tells the
    // two apart.
    return row ? row->CONSTANT_AMOUNT.value_or(Currency()) : Currency();
}

double TKrqChargeCalcForm::GetGenericFormulaMultiplier(const QString &category,
                                                       const QString &lookupValue,
                                                       TDateTime targetDate)
{
    const CalcFormulaRow *row = InEffect(category, lookupValue, targetDate);
    return row ? row->MULTIPLIER : 0;
}

bool TKrqChargeCalcForm::FindGenericFormula(const QString &category, const QString &lookupValue,
                                            TDateTime targetDate)
{
    return InEffect(category, lookupValue, targetDate) != nullptr;
}

Currency TKrqChargeCalcForm::GetGenericBasicLocalDues(const QString &jobClass, TDateTime targetDate)
{
    return GetGenericFormulaResult(QStringLiteral("BLD"), jobClass, targetDate);
}

bool TKrqChargeCalcForm::MemberHasThisCode(int memberId, const QString &code)
{
    return MemberCodeExists && MemberCodeExists(memberId, code);
}
