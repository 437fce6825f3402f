/*
 * Evaluates calcs on demand: GetBaseValue guards against re-entry, calls the subclass's GetValue,
 * then rounds and clamps the result. List calcs turn a lookup text into an item, either by
 * scanning their list or by searching sorted rows copied from the list or a dataset, and an item
 * with a sub-calc passes control to that calc's GetBaseValue, so evaluation walks a tree. The rows
 * are built once, when fast lookup or a dataset is first set, so LookupType, the items and the
 * dataset field names have to be in place before that call. The field list at the end walks the
 * same tree without evaluating it.
 */
#include "dues/setup/zbvCustomCalc.h"

#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <variant>

using namespace calc_messages;

namespace {

const QString SException = QStringLiteral("Exception");

QString exceptionClassName(const Exception &e)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer that the caller must release with free. The text
    // is copied into a QString before that, and free accepts the null left by a failed call.
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString out = status == 0 && name ? QString::fromLatin1(name) : SException;
    std::free(name);
    return out;
}

/// A lookup value converted to its type; one alternative per type, so keys of one type compare.
using Key = std::variant<QString, qint64, Decimal, double>;

// Has to list the same types that toKey converts. indexKey treats a listed type that fails to
// convert as an error, while an unlisted one, such as ftBoolean, is compared as text.
bool comparableType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return true;
    default:
        return false;
    }
}

/// The text as a value of `type`; nothing when it does not convert or the type is not comparable.
std::optional<Key> toKey(TFieldType type, const QString &text)
{
    bool ok = false;
    switch (type) {
    case ftString:
        return Key(text);
    case ftSmallint:
    case ftInteger:
    case ftWord: {
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<Key>(v) : std::nullopt;
    }
    case ftFloat:
    case ftCurrency: {
        double v = 0;
        if (!TryStrToFloat(text, v))
            return std::nullopt;
        // Going through Decimal makes amounts compare at its four places rather than as raw
        // doubles.
        return Key(Decimal::fromDouble(v));
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        TDateTime v;
        const bool converted = type == ftDate   ? TryStrToDate(text, v)
                               : type == ftTime ? TryStrToTime(text, v)
                                                : TryStrToDateTime(text, v);
        return converted ? std::optional<Key>(v.value()) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/// Key of the internal table: types that do not compare are kept as text.
Key indexKey(TFieldType type, const QString &text)
{
    if (!comparableType(type))
        return Key(text);
    // A comparable type must convert. Falling back to text here would mix two variant alternatives
    // in one table, and std::variant orders those by alternative before it looks at the value.
    if (auto key = toKey(type, text))
        return *key;
    throw EConvertError(QStringLiteral("'%1' is not a valid value of the lookup type").arg(text));
}

/// Whether a lower bound lies at or above the lowest value of the type.
bool aboveLowest(TFieldType type, const Key &key)
{
    // The key must come from indexKey with the same type; std::get throws when the variant holds
    // another alternative.
    switch (type) {
    case ftSmallint:
        return std::get<qint64>(key) >= -32768;
    case ftInteger:
        return std::get<qint64>(key) >= -2147483648LL;
    case ftWord:
        return std::get<qint64>(key) >= 0;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return std::get<double>(key) >= 0;
    default:
        return true;
    }
}

} // namespace

EzbvCalcError::EzbvCalcError(const QString &message, const QString &originalExceptionClass,
                             TzbvCustomCalc *calc)
    : Exception(message), CalcObject(calc), OriginalExceptionClass(originalExceptionClass)
{
}

QString CalcTableOfDatasource(const QString &datasourceName)
{
    // The last two characters are cut without checking what they are, so the name must really end
    // in the suffix.
    return datasourceName.left(datasourceName.size() - 2).toUpper();
}

TzbvCustomCalc *TzbvCalcOwner::FindCalc(const QString &name) const
{
    // The cast gives null both for an unknown name and for a component that is not a calc.
    return qobject_cast<TzbvCustomCalc *>(FindComponent(name));
}

QList<TzbvCustomCalc *> TzbvCalcOwner::Calcs() const
{
    QList<TzbvCustomCalc *> out;
    for (QObject *child : ComponentsOf(this)) {
        if (auto *calc = qobject_cast<TzbvCustomCalc *>(child))
            out.append(calc);
    }
    return out;
}

Decimal GenericApplyRoundOffMaxMin(TzbvRoundOffMethod method, bool useMin, bool useMax,
                                   int decimalPlaces, Decimal max, Decimal min, Decimal value)
{
    // A negative number of places, or one at or beyond Decimal::Scale, skips rounding, but the
    // bounds below still apply.
    if (method != rmNone && decimalPlaces >= 0 && decimalPlaces < Decimal::Scale) {
        switch (method) {
        case rmNormal:
            value = value.roundedHalfUp(decimalPlaces);
            break;
        case rmDown:
            value = value.truncated(decimalPlaces);
            break;
        case rmUp: {
            // Away from zero, and only when something lies beyond the places kept.
            const Decimal kept = value.truncated(decimalPlaces);
            if (kept != value) {
                // Builds one unit of the last kept place in raw form. With 2 places the loop runs
                // twice and gives 100, which is 0.01, so 1.2301 is cut to 1.23 and becomes 1.24.
                // The sign is taken from value because kept may be zero: -0.0010 is cut to 0 and
                // becomes -0.01.
                std::int64_t unit = 1;
                for (int i = decimalPlaces; i < Decimal::Scale; ++i)
                    unit *= 10;
                value = kept + Decimal::fromRaw(value.isNegative() ? -unit : unit);
            }
            break;
        }
        case rmNone:
            break;
        }
    }
    // Bounds come after rounding and are not rounded themselves: with Max 9.995, a value rounded
    // to 10.00 is returned as 9.995.
    if (useMin && value < min)
        value = min;
    if (useMax && value > max)
        value = max;
    return value;
}

// ---------------------------------------------------------------------------------------------
// Base calc

TzbvCustomCalc::TzbvCustomCalc(QObject *AOwner) : TComponent(AOwner) {}

Decimal TzbvCustomCalc::ApplyRoundOffMaxMin(Decimal value) const
{
    return GenericApplyRoundOffMaxMin(RoundOffMethod, UseMin, UseMax, RoundOffDecimalPlaces, Max,
                                      Min, value);
}

Decimal TzbvCustomCalc::GetBaseValue()
{
    // The flag is still set when a chain of sub-calcs leads back here. If A calls B and B calls A,
    // the second call on A raises with A as the failing calc, and unwinding then clears the flags
    // of B and A.
    if (m_firing)
        throw EzbvCalcError(SRecursion + Name(), SException, this);
    try {
        Decimal value;
        {
            m_firing = true;
            // The guard clears the flag on an exception too; otherwise one failed evaluation would
            // make later calls report recursion.
            const auto reset = qScopeGuard([this] { m_firing = false; });
            value = GetValue();
        }
        return ApplyRoundOffMaxMin(value);
    } catch (const EzbvCalcError &) {
        // Must precede the handler below, since EzbvCalcError is itself an Exception. Wrapping it
        // again at each level would replace the innermost calc and the original class name with
        // those of the outer calc.
        throw;
    } catch (const Exception &e) {
        throw EzbvCalcError(e.Message(), exceptionClassName(e), this);
    }
}

Decimal TzbvMethodCalc::GetValue()
{
    Decimal value;
    // At design time a missing handler is accepted and the amount stays 0.
    if (OnGetValue)
        OnGetValue(this, value);
    else if (!Designing())
        throw EzbvCalcError(SNoOnGetValue + Name(), SException, this);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Lookup calcs

QString TzbvCustomLookupCalc::tableField(const QString &datasource, const QString &field)
{
    // An empty result means the source is not configured, and callers skip it.
    if (datasource.isEmpty() || field.isEmpty())
        return {};
    return CalcTableOfDatasource(datasource) + QLatin1Char('.') + field.toUpper();
}

QString TzbvCustomLookupCalc::GetLookupValue() const
{
    if (!m_lookUpValue.isEmpty())
        return m_lookUpValue;
    if (const TzbvCalcOwner *owner = CalcOwner(); owner && owner->RecordSource()) {
        for (const QString &field : {LookupField1(), LookupField2()}) {
            if (field.isEmpty())
                continue;
            // The first field that yields a text wins, even if that text is empty; source 2 is
            // tried only when source 1 is not configured or gives nothing. Upper-casing matches
            // the way list items store their values.
            if (const auto text = owner->RecordSource()->FieldText(field))
                return text->toUpper();
        }
    }
    if (Designing())
        return {};
    throw EzbvCalcError(SNoLookupValue1 + Name() + SNoLookupValue2, SException,
                        const_cast<TzbvCustomLookupCalc *>(this));
}

// Used to check item values as they are entered. Matching at evaluation time goes by LookupType,
// which is set separately.
TFieldType TzbvCustomLookupCalc::LookupFieldDataType() const
{
    const TzbvCalcOwner *owner = CalcOwner();
    if (!owner || !owner->RecordSource())
        return ftUnknown;
    for (const QString &field : {LookupField1(), LookupField2()}) {
        if (field.isEmpty())
            continue;
        const TFieldType type = owner->RecordSource()->FieldDataType(field);
        if (type != ftUnknown)
            return type;
    }
    return ftUnknown;
}

// ---------------------------------------------------------------------------------------------
// List items

void TzbvCustomCalcListItem::SetCalc(TzbvCustomCalc *calc)
{
    m_calc = calc;
    SetCalcName(calc ? calc->Name() : QString());
}

void TzbvCustomCalcListItem::Assign(const TzbvCustomCalcListItem &source)
{
    SetCalc(source.Calc());
    // SetCalc clears the name when the source has no live calc, so the source's name is copied
    // again afterwards. Swapping these lines would lose a name whose calc is gone.
    m_calcName = source.m_calcName;
    Constant = source.Constant;
}

void TzbvCustomCalcListItem::CheckValueDataType(const QString &value) const
{
    if (!m_owner)
        return;
    const QString what = m_owner->Name() + QStringLiteral(": ") + value;
    // Goes by the record field's type, not by LookupType. Types without a case here, such as
    // ftString or ftCurrency, are accepted unchecked.
    switch (m_owner->LookupFieldDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord: {
        bool ok = false;
        value.trimmed().toLongLong(&ok);
        if (!ok)
            throw EzbvCalcError(SNotInteger + what, SException, m_owner);
        break;
    }
    case ftBoolean:
        if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE"))
            throw EzbvCalcError(SNotBoolean + what, SException, m_owner);
        break;
    case ftFloat: {
        double v = 0;
        if (!TryStrToFloat(value, v))
            throw EzbvCalcError(SNotFloat + what, SException, m_owner);
        break;
    }
    case ftDate:
    case ftDateTime: {
        TDateTime v;
        if (!TryStrToDate(value, v))
            throw EzbvCalcError(SNotDate + what, SException, m_owner);
        break;
    }
    default:
        break;
    }
}

void TzbvCaseCalcListItem::SetCaseValue(const QString &value)
{
    // The check comes first so that a rejected text leaves the stored value unchanged.
    CheckValueDataType(value);
    m_caseValue = value.toUpper();
}

QString TzbvCaseCalcListItem::GetDisplayName() const
{
    return m_caseValue.isEmpty() ? QStringLiteral("TzbvCaseCalcListItem") : m_caseValue;
}

void TzbvCaseCalcListItem::Assign(const TzbvCustomCalcListItem &source)
{
    // A source of another item class passes on just the shared parts: calc, calc name and
    // constant. The value goes through the setter, so it is checked against this item's owner, not
    // the source's.
    if (auto *item = dynamic_cast<const TzbvCaseCalcListItem *>(&source))
        SetCaseValue(item->CaseValue());
    TzbvCustomCalcListItem::Assign(source);
}

void TzbvRangeCalcListItem::SetRangeFrom(const QString &value)
{
    CheckValueDataType(value);
    m_rangeFrom = value.toUpper();
}

void TzbvRangeCalcListItem::SetRangeTo(const QString &value)
{
    CheckValueDataType(value);
    m_rangeTo = value.toUpper();
}

QString TzbvRangeCalcListItem::GetDisplayName() const
{
    if (m_rangeFrom.isEmpty() || m_rangeTo.isEmpty())
        return QStringLiteral("TzbvRangeCalcListItem");
    return m_rangeFrom + QStringLiteral(" to ") + m_rangeTo;
}

void TzbvRangeCalcListItem::Assign(const TzbvCustomCalcListItem &source)
{
    // The bounds are set one after the other; if the upper one is rejected, the new lower one has
    // already been stored.
    if (auto *item = dynamic_cast<const TzbvRangeCalcListItem *>(&source)) {
        SetRangeFrom(item->RangeFrom());
        SetRangeTo(item->RangeTo());
    }
    TzbvCustomCalcListItem::Assign(source);
}

TzbvCustomCalcListItem *TzbvCustomCalcList::Add()
{
    // The item class must follow the list type, because the case and range calcs static_cast their
    // items without a check. The list keeps ownership; the returned pointer stays valid as the
    // list grows, until the item is deleted.
    if (m_listType == ltCase)
        m_items.push_back(std::make_unique<TzbvCaseCalcListItem>(m_owner));
    else
        m_items.push_back(std::make_unique<TzbvRangeCalcListItem>(m_owner));
    return m_items.back().get();
}

void TzbvCustomCalcList::Delete(int index)
{
    // The index must lie within 0 to Count() - 1; unlike Items, this does no range check.
    m_items.erase(m_items.begin() + index);
}

void TzbvCustomCalcList::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

std::optional<int> CompareCalcValues(TFieldType type, const QString &a, const QString &b)
{
    // The type decides the order: "10" against "9" gives 1 as ftInteger but -1 as ftString.
    const auto ka = toKey(type, a);
    const auto kb = toKey(type, b);
    if (!ka || !kb)
        return std::nullopt;
    if (*ka < *kb)
        return -1;
    return *kb < *ka ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// List calcs

TzbvCustomLookupListCalc::TzbvCustomLookupListCalc(QObject *AOwner, TzbvCalcListType listType)
    : TzbvCustomLookupCalc(AOwner), m_list(this, listType)
{
}

TzbvCustomLookupListCalc::~TzbvCustomLookupListCalc() = default;

void TzbvCustomLookupListCalc::SetFastLookup(bool on)
{
    // Switching off keeps the built rows but sends GetValue back to scanning the list, unless a
    // dataset is set. Items changed after the build reach the rows only through another CopyList.
    m_fastLookup = on;
    if (on)
        SetupInternalDataset();
}

void TzbvCustomLookupListCalc::SetListDataset(TDataSet *dataset)
{
    m_listDataset = dataset;
    if (dataset)
        SetupInternalDataset();
}

bool TzbvCustomLookupListCalc::IsFinalCalc() const
{
    // Only the items count; a ListElseCalc does not make the calc non-final.
    for (int i = 0; i < m_list.Count(); ++i) {
        if (m_list.Items(i)->Calc())
            return false;
    }
    return true;
}

void TzbvCustomLookupListCalc::SetupInternalDataset()
{
    if (m_tableBuilt)
        return;
    m_tableBuilt = true;
    if (m_listDataset)
        CopyListDataset();
    else
        CopyList();
}

void TzbvCustomLookupListCalc::CopyList()
{
    std::vector<Row> rows;
    for (int i = 0; i < m_list.Count(); ++i) {
        const TzbvCustomCalcListItem &item = *m_list.Items(i);
        Row row = rowOfItem(item);
        row.constant = item.Constant;
        // The name is kept only while the calc exists, so an item whose calc is gone yields its
        // constant, just as in the scan path.
        row.calcName = item.Calc() ? item.CalcName() : QString();
        rows.push_back(row);
    }
    setRows(std::move(rows));
}

void TzbvCustomLookupListCalc::setRows(std::vector<Row> rows)
{
    std::vector<std::pair<Key, Row>> keyed;
    // std::move is only a cast here; the row is emptied when the pair is built, after indexKey has
    // read row.from.
    for (Row &row : rows)
        keyed.emplace_back(indexKey(LookupType, row.from), std::move(row));
    // Sorts by converted key, so integers "10" and "9" end up as 9, 10. Equal keys keep their
    // order, which matters for duplicates: the case search takes the first of them, the range
    // search the last.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The old rows are dropped only after every key has converted, so a bad value raises with the
    // previous table intact.
    m_rows.clear();
    for (auto &entry : keyed)
        m_rows.push_back(std::move(entry.second));
}

Decimal TzbvCustomLookupListCalc::GetValue()
{
    const QString value = GetLookupValue();
    bool found = false;
    Decimal constant;
    TzbvCustomCalc *sub = nullptr;
    if (m_listDataset || m_fastLookup) {
        SetupInternalDataset();
        QString calcName;
        found = GetValueInfo(value, constant, calcName);
        // An empty name, or one the owner cannot find, leaves sub null, and the row's constant is
        // used.
        if (found && !calcName.isEmpty()) {
            if (const TzbvCalcOwner *owner = CalcOwner())
                sub = owner->FindCalc(calcName);
        }
    } else {
        // Only the scan path treats an empty list as an error; an empty table falls through to the
        // else result.
        if (m_list.Count() == 0 && !Designing())
            throw EzbvCalcError(SNoItems + Name(), SException, this);
        for (int i = 0; i < m_list.Count() && !found; ++i) {
            if (IsItThisItem(value, i)) {
                found = true;
                constant = m_list.Items(i)->Constant;
                sub = m_list.Items(i)->Calc();
            }
        }
    }
    // The sub-calc's amount is already rounded and clamped by its own settings, and GetBaseValue
    // then applies this calc's settings on top. A sub-calc result of 1.25 under an outer rmDown
    // with 1 place gives 1.2.
    if (found)
        return sub ? sub->GetBaseValue() : constant;
    if (ListElseCalc)
        return ListElseCalc->GetBaseValue();
    return ListElseConstant;
}

// Case

bool TzbvCaseCalc::IsItThisItem(const QString &value, int index) const
{
    // Compares plain text whatever LookupType is, so "07" does not match "7" here, whereas the
    // table search with ftInteger converts both to 7 and matches.
    return static_cast<const TzbvCaseCalcListItem *>(List().Items(index))->CaseValue() == value;
}

TzbvCustomLookupListCalc::Row TzbvCaseCalc::rowOfItem(const TzbvCustomCalcListItem &item) const
{
    return Row{static_cast<const TzbvCaseCalcListItem &>(item).CaseValue(), {}, {}, {}};
}

bool TzbvCaseCalc::GetValueInfo(const QString &value, Decimal &constant, QString &calcName)
{
    // A lookup value that does not convert raises here instead of falling to the else result. For
    // text types the lookup value arrives upper-cased while dataset rows keep their stored case,
    // so a row stored with lower-case letters does not match.
    const Key key = indexKey(LookupType, value);
    for (const Row &row : m_rows) {
        if (indexKey(LookupType, row.from) == key) {
            constant = row.constant;
            calcName = row.calcName;
            return true;
        }
    }
    return false;
}

void TzbvCaseCalc::CopyListDataset()
{
    if (Designing())
        return;
    TDataSet *dataset = ListDataset();
    if (!dataset)
        throw EzbvCalcError(SCaseNoListDataset + Name(), SException, this);
    TField *valueField = dataset->FindField(CaseValueField);
    if (CaseValueField.isEmpty() || !valueField)
        throw EzbvCalcError(SCaseNoValueField + Name(), SException, this);
    // One result field is enough. Without a constant field the row's constant keeps its default,
    // and without a name field the name stays empty.
    if (!dataset->FindField(ConstantResultField) && !dataset->FindField(CalcNameField))
        throw EzbvCalcError(SCaseNoResultField + Name(), SException, this);
    dataset->Open();
    std::vector<Row> rows;
    // Reads from the first record whatever the current position, and leaves the dataset open with
    // its cursor at the end.
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
        Row row;
        row.from = dataset->FindField(CaseValueField)->AsString();
        if (TField *f = dataset->FindField(ConstantResultField))
            row.constant = f->AsCurrency();
        if (TField *f = dataset->FindField(CalcNameField))
            row.calcName = f->AsString();
        rows.push_back(row);
    }
    setRows(std::move(rows));
}

// Range

bool TzbvRangeCalc::IsItThisItem(const QString &value, int index) const
{
    const auto *item = static_cast<const TzbvRangeCalcListItem *>(List().Items(index));
    // A value or bound that does not convert means no match rather than an error. For an ftInteger
    // range 1 to 10, the value 10 gives low 1 and high 0 and matches; 11 gives high 1 and does
    // not.
    const auto low = CompareCalcValues(LookupType, value, item->RangeFrom());
    const auto high = CompareCalcValues(LookupType, value, item->RangeTo());
    return low && high && *low >= 0 && *high <= 0;
}

TzbvCustomLookupListCalc::Row TzbvRangeCalc::rowOfItem(const TzbvCustomCalcListItem &item) const
{
    const auto &range = static_cast<const TzbvRangeCalcListItem &>(item);
    return Row{range.RangeFrom(), range.RangeTo(), {}, {}};
}

bool TzbvRangeCalc::GetValueInfo(const QString &value, Decimal &constant, QString &calcName)
{
    const Row *last = nullptr;
    if (!comparableType(LookupType)) {
        if (!m_rows.empty())
            last = &m_rows.back();
        if (!last)
            return false;
    } else {
        const Key key = indexKey(LookupType, value);
        // Rows are in ascending order of lower bound, so the last one accepted has the highest
        // bound not above the value. Rows whose lower bound is under the type's minimum are passed
        // over.
        for (const Row &row : m_rows) {
            const Key from = indexKey(LookupType, row.from);
            if (aboveLowest(LookupType, from) && !(key < from))
                last = &row;
        }
        if (!last)
            return false;
        // Only the chosen row's upper bound is tested, so this search relies on ranges that do not
        // overlap. With 1 to 100 and 10 to 20, the value 50 picks the row from 10, fails its limit
        // of 20 and is not found, though a list scan would match the first range.
        const auto above = CompareCalcValues(LookupType, value, last->to);
        if (!above || *above > 0)
            return false;
    }
    constant = last->constant;
    calcName = last->calcName;
    return true;
}

void TzbvRangeCalc::CopyListDataset()
{
    if (Designing())
        return;
    TDataSet *dataset = ListDataset();
    // These checks raise a plain Exception. GetBaseValue converts it to EzbvCalcError during
    // evaluation, but a caller of SetListDataset receives it as it is.
    if (!dataset)
        throw Exception(SRangeNoListDataset);
    if (!dataset->FindField(RangeFromField) || !dataset->FindField(RangeToField))
        throw Exception(SRangeNoBoundFields);
    if (!dataset->FindField(ConstantResultField) && !dataset->FindField(CalcNameField))
        throw Exception(SRangeNoResultField);
    dataset->Open();
    std::vector<Row> rows;
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
        Row row;
        row.from = dataset->FindField(RangeFromField)->AsString();
        // The upper bound is not converted while the table is filled. A bad one shows up at
        // lookup, as a row that does not match, whereas a bad lower bound makes setRows raise.
        row.to = dataset->FindField(RangeToField)->AsString();
        if (TField *f = dataset->FindField(ConstantResultField))
            row.constant = f->AsCurrency();
        if (TField *f = dataset->FindField(CalcNameField))
            row.calcName = f->AsString();
        rows.push_back(row);
    }
    setRows(std::move(rows));
}

// ---------------------------------------------------------------------------------------------
// Field list

namespace {

void collectFields(TzbvCustomCalc *calc, QStringList &out, QSet<const TzbvCustomCalc *> &visited)
{
    if (!calc || visited.contains(calc))
        return;
    // Marked before descending, so that a cycle stops at the check above.
    visited.insert(calc);
    if (auto *list = qobject_cast<TzbvCustomLookupListCalc *>(calc)) {
        // Lookup names are already upper-cased by tableField, so an exact comparison is enough
        // between them.
        for (const QString &field : {list->LookupField1(), list->LookupField2()}) {
            if (!field.isEmpty() && !out.contains(field))
                out.append(field);
        }
        collectFields(list->ListElseCalc, out, visited);
        // Follows the calcs attached to list items; calcs named only in dataset rows are not
        // visited.
        for (int i = 0; i < list->List().Count(); ++i)
            collectFields(list->List().Items(i)->Calc(), out, visited);
    } else if (auto *method = qobject_cast<TzbvMethodCalc *>(calc)) {
        for (const QString &field : method->RequiredFields) {
            // Required fields keep the spelling they were given, hence the comparison that ignores
            // case.
            if (!out.contains(field, Qt::CaseInsensitive))
                out.append(field);
        }
    }
}

} // namespace

QStringList GetCalcFieldList(TzbvCustomCalc *calc)
{
    QStringList out;
    QSet<const TzbvCustomCalc *> visited;
    collectFields(calc, out, visited);
    return out;
}
