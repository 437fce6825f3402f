/*
 * Computes the items and total of one member charge and moves the member's charged-through date or
 * count along with it. ComputeCharge is the entry point: it checks the range and the records,
 * removes the charge's earlier items, undoes the old charge, computes each set-up item and writes
 * the sums back. FilterTo and SetSwitches select the old or the new charge code, and the helpers
 * work on whichever is selected, so their order matters. The calculators read member fields
 * through FieldText while a computation runs. An exception restores the payment-date and history
 * rows before it leaves; Finish then drops the caller's data.
 */
#include "dues/engine/CustomChargeCalcForm.h"

#include "dues/data/Flags.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GlobalOptionsAdapter.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>

namespace {

// A null character matches no set. The blank that firstChar returns for an empty type matches none
// of the sets below either, so a charge without a type takes no period branch.
bool isIn(QChar c, const char *set)
{
    return !c.isNull() && QByteArray(set).contains(char(c.toLatin1()));
}

// The reversal set is the forward set plus Z, and the early-check set is a subset of both. A type
// added to one list has to be weighed against the other two, since they decide the range check,
// the undo and the move forward separately.
const char *const cEarlyCheckTypes = "BMQSWY";
const char *const cReversalTypes = "4BCFHMQSWYZ";
const char *const cForwardTypes = "4BCFHMQSWY";

QChar firstChar(const QString &text)
{
    return text.isEmpty() ? QChar(' ') : text.at(0).toUpper();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString dateText(TDateTime date)
{
    return date.toDate().toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// Returns the first row whose code matches exactly, including case. The pointer refers to a row
// inside the set-up, so the set-up must outlive its use; Finish clears m_type for that reason.
const ChargeTypeRow *ChargeSetup::FindType(const QString &code) const
{
    for (const ChargeTypeRow &row : Types)
        if (row.CHARGE_CODE == code)
            return &row;
    return nullptr;
}

// The stable sort keeps items with equal numbers in their set-up order, so the items are computed
// in the same order on each run.
std::vector<const ChargeTypeItemRow *> ChargeSetup::ItemsOf(const QString &code) const
{
    std::vector<const ChargeTypeItemRow *> items;
    for (const ChargeTypeItemRow &row : Items)
        if (row.CHARGE_CODE == code)
            items.push_back(&row);
    std::stable_sort(items.begin(), items.end(),
                     [](auto *a, auto *b) { return a->ITEM_NUMBER < b->ITEM_NUMBER; });
    return items;
}

PaidThruRow *PaidThruStore::Find(int memberId, const QString &code)
{
    auto it = Rows.find({memberId, code});
    return it == Rows.end() ? nullptr : &it->second;
}

// An existing row for this member and code is returned with its other fields unchanged; a missing
// one is created.
PaidThruRow &PaidThruStore::Insert(int memberId, const QString &code)
{
    PaidThruRow &row = Rows[{memberId, code}];
    row.MEMBER_TABLE_ID = memberId;
    row.CHARGE_CODE = code;
    return row;
}

TCustomChargeCalcForm::TCustomChargeCalcForm(QObject *AOwner, const IOptionsAdapter *options)
    : TChargeCalcCatalogue(AOwner), Today([] { return Date(); }),
      DatabaseName(framework::MainDatabaseName)
{
    // This calculator stands in for items without a calculator name and yields zero, so such an
    // item needs no special case later.
    GeneralMethodCalc = new TzbvMethodCalc(this);
    GeneralMethodCalc->setObjectName(QStringLiteral("GeneralMethodCalc"));
    GeneralMethodCalc->OnGetValue = [](TzbvCustomCalc *, Decimal &value) { value = Decimal(); };
    UserConstantCalc = new TzbvConstantCalc(this);
    UserConstantCalc->setObjectName(QStringLiteral("UserConstantCalc"));
    GenericChargeItemMethodCalc = new TzbvMethodCalc(this);
    GenericChargeItemMethodCalc->setObjectName(QStringLiteral("GenericChargeItemMethodCalc"));
    GenericChargeItemMethodCalc->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
        value = GenericChargeItemAmount();
    };
    const TGlobalOptionsAdapter global;
    const IOptionsAdapter &opts = options ? *options : global;
    // Both modes are read once at construction; a later change of the options does not affect this
    // object. The first is on only for the value 1.
    SpecialReversalMode = opts.ValueDef(QStringLiteral("DiscChargeReversalMode"), 0).toInt() == 1;
    SpecialDiscNewChargeMode =
        opts.ValueDef(QStringLiteral("DiscNewChargeSetToCurrent"), false).toBool();
}

TCustomChargeCalcForm::~TCustomChargeCalcForm() = default;

// Gathers the state of the running computation for a database look-up. EffectiveDate changes with
// each period step, so the same item can get a different amount per step. m_item is set only while
// ComputeDetailCharge runs; outside it the item fields keep their defaults. No result counts as
// zero.
Decimal TCustomChargeCalcForm::GenericChargeItemAmount()
{
    GenericChargeItemAmountParams p;
    p.CHARGE_CODE = ChargeCode;
    p.TARGET_PERIOD = EffectiveDate;
    p.MEMBER_TYPE_CODE = FieldText(QStringLiteral("MEMBER.MEMBER_TYPE_CODE")).value_or(QString());
    p.CATEGORY_CODE = GetLookupValue();
    p.GROSS = GetGross();
    p.HOURS_WORKED = GetHours();
    p.PAYRATE = Decimal::fromDouble(GetRate());
    if (m_item) {
        p.ITEM_NUMBER = m_item->ITEM_NUMBER;
        p.USE_EFFECTIVE_DATE = m_item->USE_EFFECTIVE_DATE;
        p.USE_LOOKUP_VALUE = m_item->USE_LOOKUP_VALUE;
    }
    p.MTID = MemberID;
    p.PRS = GetPayrateSource();
    if (Data.Charge) {
        p.IN_UNIT_COST = Data.Charge->CHARGE_UNIT_COST;
        p.CTID = Data.Charge->CHARGE_TABLE_ID;
    }
    return QueryGenericChargeItemAmount(DatabaseName, p).value_or(Decimal());
}

std::vector<ChargeItemAmountRow>
TCustomChargeCalcForm::GetAllChargeItemAmounts(const AllChargeItemAmountsParams &p)
{
    return QueryAllChargeItemAmounts(DatabaseName, p);
}

// ---- Look-ups -----------------------------------------------------------------------------------

TzbvCustomCalc *TCustomChargeCalcForm::GetCalcObject(const QString &name) const
{
    // A blank name means the zero-valued calculator, while a name that is not found raises. The
    // distinction keeps a misspelt set-up from quietly charging nothing.
    if (name.trimmed().isEmpty())
        return GeneralMethodCalc;
    if (TzbvCustomCalc *calc = FindCalc(name.trimmed()))
        return calc;
    throw Exception(engine_messages::SCalcNotFound + name);
}

QStringList TCustomChargeCalcForm::GetTableFieldListNeeded(const QString &name) const
{
    TzbvCustomCalc *calc = name.trimmed().isEmpty() ? GeneralMethodCalc : FindCalc(name.trimmed());
    if (!calc)
        throw Exception(name + engine_messages::SMissingOnForm);
    return GetCalcFieldList(calc);
}

// The dot in the prefix matters: "MEMBER." matches MEMBER.X but not MEMBER_HISTORY.X, which a bare
// table name would also match.
QString TCustomChargeCalcForm::MakeFieldListForTable(const QStringList &list,
                                                     const QString &tableName)
{
    QStringList found;
    const QString prefix = tableName + QLatin1Char('.');
    for (const QString &entry : list)
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            found << entry;
    return found.join(QLatin1Char(','));
}

bool TCustomChargeCalcForm::MemberHistoryIsUsed(const QString &name) const
{
    return !MakeFieldListForTable(GetTableFieldListNeeded(name), QStringLiteral("MEMBER_HISTORY"))
                .isEmpty();
}

// A charge without a master id counts as its own master, as does one whose master id is its own
// id.
bool TCustomChargeCalcForm::IsMaster(const ChargeRow &charge)
{
    return !charge.MASTER_CHARGE_TABLE_ID ||
           *charge.MASTER_CHARGE_TABLE_ID == charge.CHARGE_TABLE_ID;
}

Currency TCustomChargeCalcForm::MakeCurrency(Currency amount)
{
    return amount.roundedHalfUp(2);
}

// Looks up a "TABLE.FIELD" name in the caller's records. An absent value means the table or field
// is not available, which differs from an empty string; FieldDataType depends on that difference.
std::optional<QString> TCustomChargeCalcForm::FieldText(const QString &tableField) const
{
    const int dot = tableField.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString table = tableField.left(dot).toUpper();
    const QString field = tableField.mid(dot + 1).toUpper();
    auto fromRecord = [&](const MemberRecord *record) -> std::optional<QString> {
        if (!record || !record->Active || !record->Fields.contains(field))
            return std::nullopt;
        return record->Fields.value(field);
    };
    if (table == QLatin1String("MEMBER"))
        return fromRecord(Data.Member);
    if (table == QLatin1String("MEMBER_WORK"))
        return fromRecord(Data.MemberWork);
    if (table == QLatin1String("MEMBER_PAYMENT_DATE")) {
        const PaidThruRow *row = CurrentPaidThru();
        if (!row)
            return std::nullopt;
        if (field == QLatin1String("CHARGE_THRU_DATE"))
            return dateText(row->CHARGE_THRU_DATE);
        if (field == QLatin1String("PAID_THRU_DATE"))
            return dateText(row->PAID_THRU_DATE);
        if (field == QLatin1String("CHARGE_THRU_COUNT"))
            return QString::number(row->CHARGE_THRU_COUNT.value_or(0));
        if (field == QLatin1String("CHARGE_CODE"))
            return row->CHARGE_CODE;
        return std::nullopt;
    }
    // History can be read only once a step has set m_historyDate. Time of day is ignored in the
    // comparison, and a row that lacks the field is passed over.
    if (table == QLatin1String("MEMBER_HISTORY") && Data.MemberHistory && m_historyDate) {
        for (const MemberHistoryDateRow &row : *Data.MemberHistory)
            if (row.HISTORY_DATE.dateOnly() == m_historyDate->dateOnly() &&
                row.Fields.contains(field))
                return row.Fields.value(field);
    }
    return std::nullopt;
}

TFieldType TCustomChargeCalcForm::FieldDataType(const QString &tableField) const
{
    return FieldText(tableField) ? ftString : ftUnknown;
}

// ---- Switches and payment-date rows
// ---------------------------------------------------------------

void TCustomChargeCalcForm::FilterTo(const QString &code)
{
    // Sets both the charge type and the code CurrentPaidThru looks under. SetSwitches must follow,
    // or the switches would still describe the code selected before.
    m_filterCode = code;
    m_type = Data.Setup ? Data.Setup->FindType(code) : nullptr;
}

// Recomputes the switches from the selected type and the charge's own flags. Without a type the
// type-based switches are off and the date type is a blank.
void TCustomChargeCalcForm::SetSwitches()
{
    const ChargeRow &charge = *Data.Charge;
    ChargeDateVariableType = m_type ? firstChar(m_type->DATE_VARIABLE_TYPE) : QChar(' ');
    const int paidThruFlags = m_type ? m_type->PAID_THRU_FLAGS : 0;
    DiscontinuousCharge = paidThruFlags & flDiscontinuous;
    PriorityPayment = paidThruFlags & flPriorityPayment;
    PreserveZeroChargeItem = paidThruFlags & flPreserveZeroChargeItem;
    DeleteZeroCharge = paidThruFlags & flDeleteZeroCharge;
    AllowMultipleCumulativeCharges = m_type && (m_type->SPLIT_CHARGE_FLAGS & flAllowMultiple);
    // The charge's own flag also counts, so a charge once marked as having a user-set cost stays
    // so even if its type no longer asks for one.
    UserSetsUnitCost = (m_type && m_type->USER_INPUTS_COST == QLatin1String("T")) ||
                       (charge.CONTROL_FLAG & flUserChangesUnitCost);
    OverrideDeleteZeroCharge = charge.CONTROL_FLAG & flOverrideDeleteZeroCharge;
    PartialPayCharge = IsPartialPayCharge();
}

TzbvPeriodType TCustomChargeCalcForm::CodePeriodType() const
{
    return StrToPeriodType(QString(ChargeDateVariableType));
}

// Moves today into its period and steps back one, so a row started from this date has the current
// period as the next one to charge.
TDateTime TCustomChargeCalcForm::EndOfPreviousPeriod() const
{
    const TzbvPeriodType pt = CodePeriodType();
    return AddPeriod(ForcePeriod(Today(), pt), pt, -1, true);
}

QString TCustomChargeCalcForm::MemberKey() const
{
    return QString::number(MemberID);
}

// Looks under m_filterCode, not ChargeCode, so during the reversal pass this is the row of the old
// charge code.
PaidThruRow *TCustomChargeCalcForm::CurrentPaidThru() const
{
    return Data.PaidThru ? Data.PaidThru->Find(MemberID, m_filterCode) : nullptr;
}

PaidThruRow &TCustomChargeCalcForm::RequirePaidThru() const
{
    if (!Data.PaidThru)
        throw Exception(engine_messages::SPaidThruMissing);
    PaidThruRow *row = CurrentPaidThru();
    if (!row)
        throw Exception(engine_messages::SNoPaidThru + quoted(MemberKey()) +
                        engine_messages::SForChargeCode + quoted(m_filterCode));
    return *row;
}

// Makes sure the selected code has a usable payment-date row. An ordinary charge must already have
// one, with both dates when its type is in the early-check set. A discontinuous charge may have a
// row created or its dates reset to the end of the previous period, but not for a partial-pay
// charge that is not the master; in that case a missing row stays missing.
void TCustomChargeCalcForm::CheckPaidThruRecord()
{
    if (!Data.PaidThru)
        throw Exception(engine_messages::SPaidThruMissing);
    const bool masterOrWhole = !PartialPayCharge || IsMaster(*Data.Charge);
    if (PaidThruRow *row = CurrentPaidThru()) {
        if (!isIn(ChargeDateVariableType, cEarlyCheckTypes))
            return;
        const bool datesMissing = row->CHARGE_THRU_DATE == 0 || row->PAID_THRU_DATE == 0;
        if (DiscontinuousCharge) {
            // In this mode a charge without a unit cost restarts at the current period even if the
            // row already has dates.
            const bool noUnitCost = SpecialDiscNewChargeMode && !Data.Charge->CHARGE_UNIT_COST;
            if ((datesMissing || noUnitCost) && masterOrWhole)
                row->CHARGE_THRU_DATE = row->PAID_THRU_DATE = EndOfPreviousPeriod();
        } else if (datesMissing) {
            throw Exception(engine_messages::SInvalidPaidThru + quoted(MemberKey()) +
                            engine_messages::SForChargeCode + quoted(m_filterCode));
        }
        return;
    }
    if (!DiscontinuousCharge)
        throw Exception(engine_messages::SNoPaidThru + quoted(MemberKey()) +
                        engine_messages::SForChargeCode + quoted(m_filterCode));
    if (!masterOrWhole)
        return;
    const TDateTime end = EndOfPreviousPeriod();
    PaidThruRow &row = Data.PaidThru->Insert(MemberID, m_filterCode);
    row.CHARGE_THRU_DATE = row.PAID_THRU_DATE = end;
}

// A type without a restriction, or with one outside the early-check set, passes. Otherwise the
// whole run of ChargeQty periods from the charged-through date has to fit the restriction period,
// and a zero date raises.
bool TCustomChargeCalcForm::RangeTestPasses(TDateTime chargeThru)
{
    const QString restriction = m_type ? m_type->RESTRICTION_PERIOD.trimmed() : QString();
    if (restriction.isEmpty() || !isIn(firstChar(restriction), cEarlyCheckTypes))
        return true;
    const TzbvPeriodType restrictionType = StrToPeriodType(restriction);
    if (chargeThru == 0)
        throw Exception(engine_messages::SChargeThruRequired);
    return IsRangeWithinPeriod(chargeThru, CodePeriodType(), ChargeQty, restrictionType);
}

// ---- Reversal -----------------------------------------------------------------------------------

void TCustomChargeCalcForm::ResetChargeThruDate()
{
    // Takes back what the old charge added to the payment-date row, so the new computation starts
    // from the state before it. A blank old code or a quantity of 0 means there was nothing to
    // undo.
    if (OldChargeCode.trimmed().isEmpty() || OldChargeQty == 0)
        return;
    CheckPaidThruRecord();
    const ChargeRow &charge = *Data.Charge;
    if (ChargeDateVariableType == QLatin1Char('C')) {
        PaidThruRow &row = RequirePaidThru();
        // A count of 12 with an old quantity of 3 goes back to 9.
        row.CHARGE_THRU_COUNT = row.CHARGE_THRU_COUNT.value_or(0) - OldChargeQty;
        return;
    }
    if (PartialPayCharge && IsMaster(charge)) {
        if (UpdatePaidThruDatasetWithPartialPayment(m_filterCode, charge.CHARGE_AMOUNT)) {
            PaidThruRow &row = RequirePaidThru();
            // With cumulative charges the row may hold other charges' amounts too, so only this
            // charge's part is subtracted. Otherwise the amount belongs to one charge and is
            // cleared.
            if (AllowMultipleCumulativeCharges)
                row.CHARGE_AMOUNT = row.CHARGE_AMOUNT.value_or(Decimal()) - charge.CHARGE_AMOUNT;
            else
                row.CHARGE_AMOUNT.reset();
        }
        return;
    }
    // A charge without a paid-through date has no date move to take back.
    if (charge.PAID_THRU_DATE == 0)
        return;
    PaidThruRow &row = RequirePaidThru();
    // A discontinuous row is moved back only if it still stands at or beyond this charge's date.
    // If it stands earlier, the charge's periods are not in it and going back would remove others.
    const bool move = !DiscontinuousCharge || (row.CHARGE_THRU_DATE >= charge.PAID_THRU_DATE &&
                                               (!PartialPayCharge || IsMaster(charge)));
    if (move)
        row.CHARGE_THRU_DATE =
            AddPeriod(row.CHARGE_THRU_DATE, CodePeriodType(), -OldChargeQty, true);
}

// ---- Items --------------------------------------------------------------------------------------

void TCustomChargeCalcForm::ComputeNewChargeItems()
{
    // A deletion computes no items, so the total stays zero and the reversal is what remains in
    // effect.
    if (Deleting || !Data.Setup)
        return;
    const auto items = Data.Setup->ItemsOf(ChargeCode);
    m_itemCount = int(items.size());
    if (items.empty())
        return;
    // Must be set before the loop, because ComputeDetailCharge uses it to accept a sole item even
    // when that item is not marked active.
    OneAndOnlyOneChargeItem = items.size() == 1;
    for (const ChargeTypeItemRow *item : items)
        ComputeDetailCharge(*item);
}

void TCustomChargeCalcForm::SetLookup(TzbvCustomCalc *dateCalc, const QString &name,
                                      const QString &value)
{
    auto *lookup = qobject_cast<TzbvCustomLookupCalc *>(dateCalc);
    if (!lookup)
        throw Exception(engine_messages::SLookupFailed + name);
    lookup->SetLookUpValue(value);
}

// Picks the way of computing by the item's date type, rounds the result and records an item when
// it is large enough. A type that fits no branch leaves the amount at zero.
void TCustomChargeCalcForm::ComputeDetailCharge(const ChargeTypeItemRow &item)
{
    if (!OneAndOnlyOneChargeItem && item.ACTIVE_CHARGE != QLatin1String("T"))
        return;
    m_item = &item;
    ChargeRow &charge = *Data.Charge;
    TzbvCustomCalc *calc = GetCalcObject(item.CALC_NAME);
    auto *constant = qobject_cast<TzbvConstantCalc *>(calc);
    // The item may overwrite a shared constant with the typed unit cost; other items and the
    // next charge must see the set-up value again, also after a failure.
    const Decimal savedConstant = constant ? constant->ConstantValue : Decimal();
    auto restore = qScopeGuard([&] {
        if (constant)
            constant->ConstantValue = savedConstant;
        m_item = nullptr;
    });
    const QString itemType = item.DATE_VARIABLE_TYPE.trimmed();
    ChargeItemDateVariableType = itemType.isEmpty() ? QChar() : itemType.at(0).toUpper();
    UserConstantCalc->ConstantValue = Decimal();
    const Decimal unitCost = charge.CHARGE_UNIT_COST.value_or(Decimal());

    // A typed unit cost replaces the constant for this item. Without one, the constant's value
    // becomes the charge's unit cost, so the charge shows the cost that was used and the test
    // further down sees it.
    if (UserSetsUnitCost && constant) {
        if (!unitCost.isZero())
            constant->ConstantValue = unitCost;
        else
            charge.CHARGE_UNIT_COST = constant->GetBaseValue();
    }

    Decimal amt;
    const QChar type = ChargeItemDateVariableType;
    const Decimal qty(ChargeQty);
    const QString dateCalcName = item.DATE_VARIABLE_CALC_NAME.trimmed();
    TzbvCustomCalc *dateCalc = dateCalcName.isEmpty() ? nullptr : FindCalc(dateCalcName);
    // With one item and a known cost, no periods are stepped: a cost of 12.50 and a quantity of 3
    // give 37.50. The cost is read from the charge again because the block above may just have
    // filled it in.
    if (UserSetsUnitCost && OneAndOnlyOneChargeItem && type != QLatin1Char('X') &&
        !charge.CHARGE_UNIT_COST.value_or(Decimal()).isZero()) {
        UserConstantCalc->ConstantValue = *charge.CHARGE_UNIT_COST;
        amt = UserConstantCalc->GetBaseValue() * qty;
    } else {
        if (UserSetsUnitCost)
            UserConstantCalc->ConstantValue = charge.CHARGE_UNIT_COST.value_or(Decimal());
        if (type.isNull() || type == QLatin1Char('N')) {
            EffectiveDate = Today();
            amt = calc->GetBaseValue() * qty;
        } else if (isIn(type, cEarlyCheckTypes)) {
            amt = StepPeriods(item, calc, dateCalc, m_override);
        } else if (type == QLatin1Char('C')) {
            const PaidThruRow &row = RequirePaidThru();
            const int sign = ChargeQty < 0 ? -1 : 1;
            // A reversal starts one higher so that the first step lands on the last charged count.
            // From a count of 5, quantity 2 evaluates counts 6 and 7, and quantity -2 evaluates 5
            // and 4 and subtracts them.
            EffectiveCount = row.CHARGE_THRU_COUNT.value_or(0) + (ChargeQty < 0 ? 1 : 0);
            for (int s = 1; s <= std::abs(ChargeQty); ++s) {
                EffectiveCount += sign;
                Iteration = s;
                amt += calc->GetBaseValue() * Decimal(sign);
            }
        } else if (type == QLatin1Char('E')) {
            if (!dateCalc)
                throw Exception(engine_messages::SDateCalcNotFound + dateCalcName);
            // The amount is looked up once for the charged-through date and multiplied by the
            // quantity; the date itself is not advanced for this item type.
            const TDateTime chargeThru = RequirePaidThru().CHARGE_THRU_DATE;
            SetLookup(dateCalc, dateCalcName, dateText(chargeThru));
            EffectiveDate = chargeThru;
            m_historyDate = chargeThru;
            RecordChargeID(chargeThru);
            amt = calc->GetBaseValue() * qty;
        } else if (type == QLatin1Char('T') || type == QLatin1Char('Z')) {
            const TDateTime today = Today();
            // Here the date calculator is optional, but a name that cannot be found still raises.
            if (dateCalc)
                SetLookup(dateCalc, dateCalcName, dateText(today));
            else if (!dateCalcName.isEmpty())
                throw Exception(engine_messages::SDateCalcNotFound + dateCalcName);
            EffectiveDate = today;
            RecordChargeID(today);
            amt = calc->GetBaseValue() * qty;
        } else if (type == QLatin1Char('X')) {
            // Without a named constant there is nothing to receive the charge's amount.
            auto *target = qobject_cast<TzbvConstantCalc *>(dateCalc);
            if (!target)
                throw Exception(engine_messages::SConstantCalcNotFound + dateCalcName);
            // The named constant receives the charge's amount, or the typed unit cost for a master
            // with a user-set cost. When the target is the item's own calculator it is left alone,
            // as a typed cost was already placed in it above.
            const bool master = IsMaster(charge);
            if (!(UserSetsUnitCost && master))
                target->ConstantValue = charge.CHARGE_AMOUNT;
            if (master && UserSetsUnitCost && target != calc)
                target->ConstantValue = unitCost;
            amt = calc->GetBaseValue() * qty;
        }
    }

    // Rounding to cents comes first, then the local rule, and only then the choice to ignore the
    // item, so an ignored item ends at exactly zero.
    amt = ApplySpecialLocalRounding(amt.roundedHalfEven(2), ChargeQty);
    if (IgnoreThisChargeItem())
        amt = Decimal();
    // An amount at or below the threshold creates no item and adds nothing to the total, unless
    // the type asks to keep zero items.
    if (amt.abs() > Decimal::fromRaw(10) || PreserveZeroChargeItem)
        CreateChargeItemRecord(amt);
}

// Evaluates the calculator once per period and adds up the results, because the rate may differ
// between periods. A negative quantity walks backwards and subtracts. The payment-date row is not
// changed here; SummarizeCharges does that.
Decimal TCustomChargeCalcForm::StepPeriods(const ChargeTypeItemRow &item, TzbvCustomCalc *calc,
                                           TzbvCustomCalc *dateCalc, TDateTime override)
{
    const TzbvPeriodType itemType = StrToPeriodType(QString(ChargeItemDateVariableType));
    const bool usesHistory = Data.MemberHistory && MemberHistoryIsUsed(item.CALC_NAME);
    const QString dateCalcName = item.DATE_VARIABLE_CALC_NAME.trimmed();
    const int steps = std::abs(ChargeQty);
    const int sign = ChargeQty < 0 ? -1 : 1;
    const bool quarterOnMonthly = ChargeDateVariableType == QLatin1Char('M') &&
                                  ChargeItemDateVariableType == QLatin1Char('Q');
    TDateTime date = RequirePaidThru().CHARGE_THRU_DATE;
    // Each step moves the date before evaluating. For a reversal the start is therefore one period
    // later, so that the first step lands on the charged-through period itself. The special
    // reversal mode for discontinuous charges skips this and begins one period earlier.
    if (ChargeQty < 0 && !(DiscontinuousCharge && SpecialReversalMode))
        date = AddPeriod(date, itemType, 1, true);
    Decimal amt;
    for (int s = 1; s <= steps; ++s) {
        date = AddPeriod(date, itemType, sign, true);
        if (usesHistory) {
            m_historyDate = date;
            RecordChargeID(date);
        }
        TDateTime period = date;
        // The override names the last period of the run. With three steps the offsets are -2, -1
        // and 0. The history date above keeps following the row's own date.
        if (DiscontinuousCharge && override != 0)
            period = AddPeriod(override, CodePeriodType(), s - steps, true);
        if (dateCalc)
            SetLookup(dateCalc, dateCalcName, dateText(period));
        EffectiveDate = period;
        // A quarterly item on a monthly charge counts once per three steps: a quantity of 6
        // evaluates at steps 1 and 4. The test comes after the date and history updates, so the
        // skipped steps still carry out both.
        if (quarterOnMonthly && s % 3 != 1)
            continue;
        Iteration = s;
        amt += calc->GetBaseValue() * Decimal(sign);
    }
    return amt;
}

// Also adds the amount to the running total, so the total matches the recorded items.
void TCustomChargeCalcForm::CreateChargeItemRecord(Currency amount)
{
    ChargeItemRow row;
    row.CHARGE_CODE = ChargeCode;
    row.CHARGE_TABLE_ID = ChargeID;
    row.MEMBER_TABLE_ID = MemberID;
    row.ITEM_NUMBER = m_item ? m_item->ITEM_NUMBER : 0;
    row.ITEM_QUANTITY = ChargeQty;
    // A quarterly item on a monthly charge stores whole quarters: 6 becomes 2 and 7 also becomes
    // 2. Quantities of 2 or less, including negative ones, are stored unchanged.
    if (ChargeDateVariableType == QLatin1Char('M') &&
        ChargeItemDateVariableType == QLatin1Char('Q') && ChargeQty > 2)
        row.ITEM_QUANTITY = ChargeQty / 3;
    row.ITEM_AMOUNT = amount;
    Data.ChargeItems->push_back(row);
    TotalChargeItemAmount += amount;
}

QString TCustomChargeCalcForm::GetLookupValue()
{
    return FieldText(QStringLiteral("MEMBER.JOB_CLASS_CODE")).value_or(QString());
}

// Returning true lets the engine update the charged amount on the payment-date row itself; an
// override that returns false makes both callers skip that step.
bool TCustomChargeCalcForm::UpdatePaidThruDatasetWithPartialPayment(const QString &, Currency)
{
    return true;
}

// ---- History marks ------------------------------------------------------------------------------

void TCustomChargeCalcForm::RecordChargeID(TDateTime period)
{
    // Marks the period in the member's history with this charge's id, reusing an existing mark for
    // the same code, date, member and field. Without history rows, a type or a field code, nothing
    // is marked.
    if (!Data.MemberHistoryValues || !m_type)
        return;
    const QString historyCode = m_type->CHARGE_HISTORY_FIELD_CODE.trimmed();
    const QString fieldCode =
        m_type->FIELD_CODE.trimmed().isEmpty() ? historyCode : m_type->FIELD_CODE.trimmed();
    if (fieldCode.isEmpty())
        return;
    MemberHistoryValueRow *mark = nullptr;
    for (MemberHistoryValueRow &row : *Data.MemberHistoryValues)
        if (row.CHARGE_CODE == ChargeCode && row.HISTORY_DATE.dateOnly() == period.dateOnly() &&
            row.MEMBER_TABLE_ID == MemberID && row.FIELD_CODE == fieldCode)
            mark = &row;
    if (!mark) {
        Data.MemberHistoryValues->push_back(
            MemberHistoryValueRow{ChargeCode, period, MemberID, fieldCode, QString(), {}});
        // The pointer is taken after the insertion because adding to the vector may move its rows.
        mark = &Data.MemberHistoryValues->back();
    }
    mark->CHARGE_TABLE_ID = ChargeID;
    QString value = historyCode;
    if (historyCode.isEmpty() && Data.MemberHistoryStructure) {
        for (const MemberHistoryStructureRow &s : *Data.MemberHistoryStructure)
            if (s.FIELD_CODE == fieldCode &&
                s.TABLE_NAME.compare(QLatin1String("MEMBER"), Qt::CaseInsensitive) == 0)
                value = FieldText(QStringLiteral("MEMBER.") + s.FIELD_NAME).value_or(QString());
    }
    // A value already in the mark is kept, so marking the same period again changes the charge id
    // but not the recorded text.
    if (mark->PARAMETER_STRING.isEmpty())
        mark->PARAMETER_STRING = value;
    if (historyCode.isEmpty())
        Data.Charge->CHARGE_SUBCODE = mark->PARAMETER_STRING;
}

// ---- Summary ------------------------------------------------------------------------------------

void TCustomChargeCalcForm::SummarizeCharges()
{
    // Advances the payment-date row and copies the totals to the charge. It must run after the
    // items, since their steps start from the date as it stood before this move.
    ChargeRow &charge = *Data.Charge;
    const bool master = IsMaster(charge);
    std::optional<int> newCount;
    TDateTime newChargeThru;
    if (isIn(ChargeDateVariableType, cForwardTypes)) {
        PaidThruRow *row = CurrentPaidThru();
        if (ChargeDateVariableType == QLatin1Char('C')) {
            PaidThruRow &r = RequirePaidThru();
            r.CHARGE_THRU_COUNT = r.CHARGE_THRU_COUNT.value_or(0) + ChargeQty;
            newCount = r.CHARGE_THRU_COUNT;
        } else if (!PartialPayCharge || master) {
            PaidThruRow &r = row ? *row : RequirePaidThru();
            newChargeThru = AddPeriod(r.CHARGE_THRU_DATE, CodePeriodType(), ChargeQty, true);
            r.CHARGE_THRU_DATE = newChargeThru;
        }
    }
    if (PartialPayCharge && master) {
        PaidThruRow *row = CurrentPaidThru();
        if (UpdatePaidThruDatasetWithPartialPayment(row ? row->CHARGE_CODE : QString(),
                                                    TotalChargeItemAmount)) {
            if (!Data.PaidThru)
                throw Exception(engine_messages::SPaidThruMissing);
            PaidThruRow &r = row ? *row : Data.PaidThru->Insert(MemberID, m_filterCode);
            // With cumulative charges, 40.00 on the row plus a new 25.00 gives 65.00. Otherwise
            // the row holds just the 25.00 and its paid amount starts again at zero.
            r.CHARGE_AMOUNT = AllowMultipleCumulativeCharges
                                  ? r.CHARGE_AMOUNT.value_or(Decimal()) + TotalChargeItemAmount
                                  : TotalChargeItemAmount;
            if (!AllowMultipleCumulativeCharges)
                r.PAID_AMOUNT = Decimal();
            ValidateDuesDisplay();
        }
        charge.CONTROL_FLAG |= m_type ? m_type->SPLIT_CHARGE_FLAGS : 0;
    }
    if (ChargeDateVariableType == QLatin1Char('E'))
        newChargeThru = RequirePaidThru().CHARGE_THRU_DATE;
    // For a deletion the payment-date changes above stand, while the charge's amount, code and
    // quantity are left as they were.
    if (Deleting)
        return;
    // A near-zero charge created by an activity is marked deleted instead of being filled in, if
    // its type asks for that and the charge does not override it.
    if ((charge.CONTROL_FLAG & flActivityCreatedCharge) &&
        TotalChargeItemAmount.abs() < Decimal::fromRaw(1) && DeleteZeroCharge &&
        !OverrideDeleteZeroCharge) {
        charge.Deleted = true;
        return;
    }
    charge.CHARGE_AMOUNT = TotalChargeItemAmount;
    // Flags are only added here, so those already on the charge remain; AdjustFlags runs after
    // them and sees the full set.
    charge.CONTROL_FLAG |= m_type ? m_type->PAID_THRU_FLAGS : 0;
    if (UserSetsUnitCost)
        charge.CONTROL_FLAG |= flUserChangesUnitCost;
    if (DiscontinuousCharge)
        charge.CONTROL_FLAG |= flDiscontinuous;
    if (PriorityPayment)
        charge.CONTROL_FLAG |= flPriorityPayment;
    AdjustFlags();
    if (ChargeDateVariableType == QLatin1Char('C')) {
        // A resulting count of 0 is stored as no count.
        charge.CHARGE_COUNT = newCount.value_or(0) == 0 ? std::nullopt : newCount;
    } else if (!PartialPayCharge || master) {
        // In the special mode a discontinuous charge keeps a paid-through date it already has; the
        // new date is used only when that one is zero.
        if (!(DiscontinuousCharge && SpecialDiscNewChargeMode) || charge.PAID_THRU_DATE == 0)
            charge.PAID_THRU_DATE = newChargeThru;
    }
    charge.CHARGE_CODE = ChargeCode;
    charge.CHARGE_QUANTITY = ChargeQty;
    if (PartialPayCharge && master && charge.HasMasterChargeAmount)
        charge.MASTER_CHARGE_AMOUNT = charge.CHARGE_AMOUNT;
}

// Checks charges with a single set-up item and logs a quantity mismatch or an amount without an
// item. It changes nothing, and has to run before Finish drops the data it reads.
void TCustomChargeCalcForm::DebugChecks()
{
    if (!DebugCharge || m_itemCount != 1 || !DebugLog || Data.Charge->Deleted)
        return;
    const ChargeRow &charge = *Data.Charge;
    const QString tail =
        (Deleting ? QStringLiteral("Deleting = true") : QStringLiteral("Deleting = false")) +
        QStringLiteral("; InChargeCode: ") + ChargeCode + QStringLiteral("; InChargeQty: ") +
        QString::number(ChargeQty);
    const ChargeItemRow *item = nullptr;
    for (const ChargeItemRow &row : *Data.ChargeItems)
        if (row.CHARGE_TABLE_ID == ChargeID)
            item = &row;
    if (item && item->ITEM_QUANTITY != charge.CHARGE_QUANTITY)
        DebugLog(engine_messages::SItemMismatch + tail);
    else if (!item && ChargeQty != 0 && charge.CHARGE_AMOUNT.abs() > Decimal::fromRaw(10))
        DebugLog(engine_messages::SNoItems + tail);
}

// ---- The computation ----------------------------------------------------------------------------

void TCustomChargeCalcForm::Finish()
{
    // Runs on each way out of ComputeCharge, so that no calculator can read the caller's records
    // after the call and no history date carries over to the next charge.
    Data = ChargeCalcData();
    SetRecordSource(nullptr);
    m_type = nullptr;
    m_historyDate.reset();
}

int TCustomChargeCalcForm::ComputeCharge(int inMemberID, const QString &inOldChargeCode,
                                         const QString &inChargeCode, int inOldChargeQty,
                                         int inChargeQty, bool inDeleting,
                                         const ChargeCalcData &data, TDateTime OverrideChargePeriod)
{
    // Save points: the rows the engine changes besides the caller's charge and items.
    const std::optional<PaidThruStore> paidThruSaved =
        data.PaidThru ? std::optional(*data.PaidThru) : std::nullopt;
    const std::optional<std::vector<MemberHistoryValueRow>> historySaved =
        data.MemberHistoryValues ? std::optional(*data.MemberHistoryValues) : std::nullopt;

    // The caller must supply a charge, whose id is read here before any check. This state is
    // shared by all the steps, so one object can compute just one charge at a time.
    MemberID = inMemberID;
    OldChargeCode = inOldChargeCode;
    ChargeCode = inChargeCode;
    OldChargeQty = inOldChargeQty;
    ChargeQty = inChargeQty;
    Deleting = inDeleting;
    Data = data;
    m_override = OverrideChargePeriod;
    ChargeID = data.Charge->CHARGE_TABLE_ID;
    m_itemCount = 0;
    OneAndOnlyOneChargeItem = false;
    SetRecordSource(this);
    try {
        FilterTo(ChargeCode);
        SetSwitches();
        // The range is tested before the old items are removed. For an unchanged code the old
        // quantity is taken back from the date first: with 3 old monthly periods charged through
        // June, the test starts from March. A refusal returns 1 rather than raising.
        if (isIn(ChargeDateVariableType, cEarlyCheckTypes)) {
            CheckPaidThruRecord();
            TDateTime chargeThru = RequirePaidThru().CHARGE_THRU_DATE;
            if (OldChargeCode == ChargeCode && chargeThru != 0)
                chargeThru = AddPeriod(chargeThru, CodePeriodType(), -OldChargeQty, true);
            if (!RangeTestPasses(chargeThru) && VerifyWeAreCheckingforChargeRange()) {
                Finish();
                return 1;
            }
        }
        if (!Data.Member || !Data.Member->Active)
            throw Exception(engine_messages::SMemberNotOpen);
        if (Data.Member->Fields.value(QStringLiteral("MEMBER_TABLE_ID")) !=
            QString::number(MemberID))
            throw Exception(engine_messages::SNotOnMember);
        // A quantity of 0 is accepted on a charge that is not being edited.
        if (ChargeQty != 0 && !Data.Charge->Editing)
            throw Exception(engine_messages::SNotEditing);

        // This charge's earlier items and history marks are removed first, so computing the charge
        // again does not leave them twice.
        std::erase_if(*Data.ChargeItems,
                      [&](const ChargeItemRow &row) { return row.CHARGE_TABLE_ID == ChargeID; });
        if (Data.MemberHistoryValues)
            std::erase_if(*Data.MemberHistoryValues, [&](const MemberHistoryValueRow &row) {
                return row.CHARGE_TABLE_ID == ChargeID;
            });

        // The old code may be of another type, so its switches are loaded for the undo and the new
        // code's are loaded again afterwards. Deleting a discontinuous charge leaves its date
        // alone.
        FilterTo(OldChargeCode);
        SetSwitches();
        if (isIn(ChargeDateVariableType, cReversalTypes) && !(Deleting && DiscontinuousCharge))
            ResetChargeThruDate();

        FilterTo(ChargeCode);
        SetSwitches();
        // Checked again because the switches and the row now belong to the new code, and the undo
        // may have changed the row.
        if (isIn(ChargeDateVariableType, cForwardTypes))
            CheckPaidThruRecord();

        TotalChargeItemAmount = Currency();
        TotalChargeItemCount = 0;
        ComputeNewChargeItems();
        SummarizeCharges();
        DebugChecks();
    } catch (...) {
        // Puts back the saved payment-date and history rows. The charge and its items are not
        // restored here, so the caller has to discard them when an exception arrives.
        if (paidThruSaved)
            *data.PaidThru = *paidThruSaved;
        if (historySaved)
            *data.MemberHistoryValues = *historySaved;
        Finish();
        throw;
    }
    Finish();
    return 0;
}
