/*
 * Describes dataset columns, converts their values and finds them by name. A field stores no value
 * of its own: reads and writes go through the dataset it is attached to, and the Coerce and
 * GetText overrides settle what kind of value a class holds and how it reads as text. A definition
 * produces a field in a fixed order, with class, settings and name first and attachment last. The
 * field list answers name look-ups from a hash table once it is long enough, and changes of order
 * or name mark that table stale. Hashing and comparing must ignore case in the same way, or equal
 * names would be missed.
 */
#include "platform/dataset/Field.h"

#include "platform/core/FileReaders.h"
#include "platform/dataset/DataSet.h"

#include <QRegularExpression>

#include <algorithm>

using namespace dataset_messages;

// Every open looks names up in lists of a hundred fields or more, so names of another length are
// passed over at once and plain ASCII names are compared without case folding.
bool SameFieldName(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i].unicode();
        char16_t d = y[i].unicode();
        if (c == d)
            continue;
        // Reached only when the two units differ. Case rules outside ASCII are left to Qt, which
        // compares the whole names again, so the ASCII folding done so far does not affect the
        // answer.
        if (c >= 0x80 || d >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (d >= u'a' && d <= u'z')
            d = char16_t(d - 32);
        if (c != d)
            return false;
    }
    return true;
}

TField::TField(QObject *AOwner) : TComponent(AOwner) {}

TField::~TField()
{
    // There is no CheckInactive here, unlike SetDataSet: a field may die while its dataset is
    // open, and a destructor must not throw. Leaving the list keeps the dataset from holding a
    // dangling pointer.
    if (m_dataSet)
        m_dataSet->RemoveField(this);
}

// Detaches from the old dataset before joining the new one, and both must be closed. m_dataSet is
// not assigned here; that is left to the dataset, which is a friend of the class.
void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        m_dataSet->CheckInactive();
        m_dataSet->RemoveField(this);
    }
    if (dataSet) {
        dataSet->CheckInactive();
        dataSet->AddField(this);
    }
}

void TField::SetFieldName(const QString &name)
{
    // Finding the field itself is no clash, so its present name can be set again. The test comes
    // before the assignment, so a refused name leaves the old one in place.
    if (m_dataSet && m_dataSet->FindField(name) && m_dataSet->FindField(name) != this)
        throw EDatabaseError(SDuplicateFieldName.arg(name));
    m_fieldName = name;
    // The index holds the hash of the old name, so it has to be dropped whenever the name of an
    // attached field changes.
    if (m_dataSet)
        m_dataSet->Fields().NameChanged();
}

int TField::DisplayWidth() const
{
    // Zero or less means no width was set. A string field of Size 30 then gives 30, while classes
    // without their own default give 10.
    return m_displayWidth > 0 ? m_displayWidth : DefaultDisplayWidth();
}

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(int index)
{
    // The test uses the requested place before it is limited to the list. With five fields, asking
    // for 9 on the last one (place 4) still goes through Move, ends at 4 and reports a layout
    // change.
    if (!m_dataSet || index == Index())
        return;
    m_dataSet->Fields().Move(this, index);
    changed();
}

void TField::changed()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

const Variant &TField::Value() const
{
    // The method returns a reference, so the null for an unattached field must outlive the call.
    static const Variant nullValue = Variant::null();
    if (!m_dataSet)
        return nullValue;
    return m_dataSet->FieldValueRef(this);
}

void TField::SetValue(const Variant &value)
{
    // Reading without a dataset gives null, but writing raises, because the value would have
    // nowhere to go.
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    m_dataSet->SetFieldValue(this, value);
}

Variant TField::OldValue() const
{
    return m_dataSet ? m_dataSet->GetOldValue(this) : Variant::null();
}

Variant TField::NewValue() const
{
    // Without a dataset this gives an empty Variant rather than null, since null would read as a
    // real new value. OldValue answers null in the same case.
    return m_dataSet ? m_dataSet->GetNewValue(this) : Variant();
}

void TField::SetNewValue(const Variant &value)
{
    if (m_dataSet)
        m_dataSet->SetNewValue(this, value);
}

Variant TField::CurValue() const
{
    return m_dataSet ? m_dataSet->GetCurValue(this) : Variant();
}

QString TField::GetText(bool /*displayText*/) const
{
    return GetAsString();
}

QString TField::Text() const
{
    QString text;
    // A handler replaces GetText altogether. The text it receives starts empty, so a handler that
    // leaves it alone produces an empty string.
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, false);
    else
        text = GetText(false);
    return text;
}

QString TField::DisplayText() const
{
    QString text;
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, true);
    else
        text = GetText(true);
    return text;
}

namespace {

const QString SFieldAmountError = QStringLiteral("'%1' is not a valid amount for field '%2'");

/// Text typed into a money or decimal field (a data-aware edit, a grid cell): read by the strict
/// reader the file imports use, never guessed at. "12,3,4" is not 1234, and a third decimal in a
/// column of cents is refused rather than rounded away. Blank clears the value. A decimal field
/// holds Size decimals; the currency type holds four.
void setTypedAmount(TCurrencyField *field, const QString &text)
{
    if (text.trimmed().isEmpty()) {
        field->SetValue(Variant::null());
        return;
    }
    TAmountFormat format;
    // A BCD field of Size 2 accepts two decimals. Size 0 and the currency type get the full
    // Decimal::Scale, and a larger Size is capped there because Decimal keeps no more.
    format.Decimals = field->DataType() != ftCurrency && field->Size() > 0
                          ? std::min(field->Size(), int(Decimal::Scale))
                          : int(Decimal::Scale);
    format.EmptyIsZero = false;
    Decimal amount;
    // A refusal raises before SetValue is called, so the field keeps the value it had.
    if (!ReadFileAmount(text, format, amount))
        throw EDatabaseError(SFieldAmountError.arg(text.trimmed(), field->DisplayName()));
    field->SetValue(Variant(amount));
}

} // namespace

void TField::SetText(const QString &text)
{
    // The order matters: a handler takes over completely, then money fields get the strict reader,
    // then the general conversion applies. The cast also matches TBCDField and TFMTBCDField, which
    // derive from TCurrencyField. SetAsString goes straight to SetAsStringValue and so passes by
    // both the handler and the strict reader.
    if (OnSetText)
        OnSetText(this, text);
    else if (auto *money = qobject_cast<TCurrencyField *>(this))
        setTypedAmount(money, text);
    else
        SetAsStringValue(text);
}

void TField::SetAsStringValue(const QString &text)
{
    // Empty text is a value of its own for the listed text types and is stored as such. For the
    // other types, a number for instance, it means no value and becomes null.
    if (text.isEmpty() && m_dataType != ftString && m_dataType != ftWideString &&
        m_dataType != ftFixedChar && m_dataType != ftMemo && m_dataType != ftWideMemo)
        SetValue(Variant::null());
    else
        SetValue(Variant(text));
}

bool TField::CanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    // Calculated, lookup and aggregate fields are refused here, whatever the dataset itself
    // allows.
    if (m_fieldKind != fkData && m_fieldKind != fkInternalCalc)
        return false;
    return m_dataSet->CanModify();
}

void TField::FocusControl()
{
    if (m_dataSet && m_dataSet->Active()) {
        // The event receives the address of this local pointer, so it is valid only until
        // DataEvent returns.
        TField *self = this;
        m_dataSet->DataEvent(deFocusControl, &self);
    }
}

void TField::Assign(TField *source)
{
    SetValue(source ? source->Value() : Variant::null());
}

// ---- string ----

TStringField::TStringField(QObject *AOwner) : TField(AOwner)
{
    SetDataType(ftString);
    // This is a default for fields made in code; CreateField overwrites it with the size from the
    // definition.
    SetSize(20);
}

Variant TStringField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    QString s = value.toString();
    // Text that is too long is cut without an error: with Size 5, "Springs" becomes "Sprin". The
    // length counts UTF-16 units, and Size 0 means no limit.
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return Variant(s);
}

TWideStringField::TWideStringField(QObject *AOwner) : TStringField(AOwner)
{
    SetDataType(ftWideString);
}

// ---- numbers ----

TNumericField::TNumericField(QObject *AOwner) : TField(AOwner)
{
    SetAlignment(taRightJustify);
}

QString TNumericField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    const QString &fmt = displayText ? DisplayFormat() : EditFormat();
    if (fmt.isEmpty())
        return GetAsString();
    const Variant &v = Value();
    // A Decimal goes to the Decimal overload so that it never passes through a double, which
    // cannot hold most decimal fractions exactly.
    if (v.kind() == Variant::DecimalKind)
        return FormatFloat(fmt, v.toDecimal());
    return FormatFloat(fmt, v.toDouble());
}

TIntegerField::TIntegerField(QObject *AOwner) : TNumericField(AOwner)
{
    SetDataType(ftInteger);
}

Variant TIntegerField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    // The value is read as 64 bits so that 3000000000 is caught by the range test below instead of
    // wrapping when it is narrowed to int.
    const std::int64_t v = value.toInt64();
    std::int64_t lo = m_lowLimit, hi = m_highLimit;
    // Both limits at zero mean none were set, and the range of the type applies. Otherwise the
    // pair replaces that range as a whole: setting MaxValue to 100 alone gives 0 to 100, so -1 is
    // refused.
    if (m_min != 0 || m_max != 0) {
        lo = m_min;
        hi = m_max;
    }
    if (v < lo || v > hi)
        throw EDatabaseError(SFieldRangeError.arg(v).arg(FieldName()).arg(lo).arg(hi));
    return Variant(int(v));
}

TSmallintField::TSmallintField(QObject *AOwner) : TIntegerField(AOwner)
{
    SetDataType(ftSmallint);
    // TIntegerField::Coerce reads these members, so a narrower integer class needs nothing but its
    // own limits.
    m_lowLimit = -32768;
    m_highLimit = 32767;
}

TWordField::TWordField(QObject *AOwner) : TIntegerField(AOwner)
{
    SetDataType(ftWord);
    m_lowLimit = 0;
    m_highLimit = 65535;
}

TAutoIncField::TAutoIncField(QObject *AOwner) : TIntegerField(AOwner)
{
    SetDataType(ftAutoInc);
}

TLargeintField::TLargeintField(QObject *AOwner) : TNumericField(AOwner)
{
    SetDataType(ftLargeint);
}

Variant TLargeintField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(qint64(value.toInt64()));
}

TFloatField::TFloatField(QObject *AOwner) : TNumericField(AOwner)
{
    SetDataType(ftFloat);
    // Fifteen significant decimal digits is what a double is sure to preserve.
    SetPrecision(15);
}

Variant TFloatField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(value.toDouble());
}

QString TFloatField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    // An explicit DisplayFormat switches this built-in money format off. Without one, -1234.5 is
    // shown as ($1,234.50) but edited as plain -1234.50, with no symbol, separators or brackets in
    // the edit text.
    if (m_currency && DisplayFormat().isEmpty())
        return displayText ? FormatFloat(QStringLiteral("$#,##0.00;($#,##0.00)"), AsFloat())
                           : FormatFloat(QStringLiteral("0.00"), AsFloat());
    return TNumericField::GetText(displayText);
}

TCurrencyField::TCurrencyField(QObject *AOwner) : TNumericField(AOwner)
{
    SetDataType(ftCurrency);
}

Variant TCurrencyField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(value.toDecimal());
}

QString TCurrencyField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    // Same rule as in TFloatField, but AsCurrency keeps the value a Decimal. Here m_currency
    // starts out true, so money formatting is the default.
    if (m_currency && DisplayFormat().isEmpty())
        return displayText ? FormatFloat(QStringLiteral("$#,##0.00;($#,##0.00)"), AsCurrency())
                           : FormatFloat(QStringLiteral("0.00"), AsCurrency());
    return TNumericField::GetText(displayText);
}

TBCDField::TBCDField(QObject *AOwner) : TCurrencyField(AOwner)
{
    SetDataType(ftBCD);
    // The base class turns money formatting on; a decimal column is a plain number unless
    // SetCurrency says otherwise. Size here is the number of decimals.
    m_currency = false;
    SetSize(4);
    SetPrecision(18);
}

TFMTBCDField::TFMTBCDField(QObject *AOwner) : TBCDField(AOwner)
{
    SetDataType(ftFMTBcd);
    SetPrecision(32);
}

// ---- boolean ----

TBooleanField::TBooleanField(QObject *AOwner) : TField(AOwner)
{
    SetDataType(ftBoolean);
}

Variant TBooleanField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    // The field's own words are tried first, ignoring case and outer blanks: with "Yes;No", " yes
    // " is true. Text matching neither word falls through to the general toBool conversion.
    if (value.kind() == Variant::String) {
        const QStringList parts = m_displayValues.split(QLatin1Char(';'));
        const QString t = value.toString().trimmed();
        if (!parts.value(0).isEmpty() && t.compare(parts.value(0), Qt::CaseInsensitive) == 0)
            return Variant(true);
        // The emptiness test keeps a setting such as "Yes;" from reading blank text as false.
        if (parts.size() > 1 && !parts[1].isEmpty() &&
            t.compare(parts[1], Qt::CaseInsensitive) == 0)
            return Variant(false);
    }
    return Variant(value.toBool());
}

QString TBooleanField::GetAsString() const
{
    if (IsNull())
        return QString();
    const QStringList parts = m_displayValues.split(QLatin1Char(';'));
    // QStringList::value gives an empty string for a missing part, so with just "Active"
    // configured, false shows as blank.
    return AsBoolean() ? parts.value(0) : parts.value(1);
}

QString TBooleanField::GetText(bool) const
{
    return GetAsString();
}

void TBooleanField::SetAsStringValue(const QString &text)
{
    if (text.isEmpty())
        SetValue(Variant::null());
    else
        SetValue(Variant(text));
}

// ---- dates ----

TDateTimeField::TDateTimeField(QObject *AOwner) : TField(AOwner)
{
    SetDataType(ftDateTime);
}

Variant TDateTimeField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(value.toDateTime());
}

QString TDateTimeField::GetAsString() const
{
    if (IsNull())
        return QString();
    // formatValue is virtual, which is how date and time fields get their own text without
    // overriding this method.
    return formatValue(AsDateTime());
}

QString TDateTimeField::GetText(bool displayText) const
{
    if (IsNull())
        return QString();
    // DisplayFormat applies to shown text only; text for editing keeps the standard form from
    // formatValue.
    if (displayText && !DisplayFormat().isEmpty())
        return FormatDateTime(DisplayFormat(), AsDateTime());
    return formatValue(AsDateTime());
}

TDateField::TDateField(QObject *AOwner) : TDateTimeField(AOwner)
{
    SetDataType(ftDate);
}

Variant TDateField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    // Drops the time of day, so two values from the same day become equal.
    return Variant(value.toDateTime().dateOnly());
}

TTimeField::TTimeField(QObject *AOwner) : TDateTimeField(AOwner)
{
    SetDataType(ftTime);
}

Variant TTimeField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(value.toDateTime().timeOnly());
}

// ---- bytes and blobs ----

TBytesField::TBytesField(QObject *AOwner) : TField(AOwner)
{
    SetDataType(ftBytes);
    SetSize(16);
}

Variant TBytesField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    // Size is not applied here: bytes are kept at full length, whereas strings are cut.
    return Variant(value.toBytes());
}

TVarBytesField::TVarBytesField(QObject *AOwner) : TBytesField(AOwner)
{
    SetDataType(ftVarBytes);
}

TBlobField::TBlobField(QObject *AOwner) : TField(AOwner)
{
    SetDataType(ftBlob);
}

Variant TBlobField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    return Variant(value.toBytes());
}

QString TBlobField::GetText(bool) const
{
    // A placeholder stands in for the content, and its case tells the two states apart: lower case
    // for null, capitals when there is data.
    return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
}

TMemoField::TMemoField(QObject *AOwner) : TBlobField(AOwner)
{
    SetDataType(ftMemo);
}

Variant TMemoField::Coerce(const Variant &value) const
{
    if (value.isNull())
        return Variant::null();
    // Overrides the byte conversion of TBlobField, since a memo is held as text.
    return Variant(value.toString());
}

QString TMemoField::GetText(bool displayText) const
{
    // A grid shows the placeholder, while an editor gets the real text.
    if (displayText)
        return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    return AsString();
}

TWideMemoField::TWideMemoField(QObject *AOwner) : TMemoField(AOwner)
{
    SetDataType(ftWideMemo);
}

TGraphicField::TGraphicField(QObject *AOwner) : TBlobField(AOwner)
{
    SetDataType(ftGraphic);
}

// ---- lists ----

namespace {

/// Lists shorter than this are searched in order.
constexpr size_t IndexedFieldCount = 16;

/// A hash that ignores the case of ASCII letters; false when the name is not all ASCII.
bool AsciiNameHash(const QString &name, quint32 &hash)
{
    quint32 h = 2166136261u;
    for (const QChar ch : name) {
        char16_t c = ch.unicode();
        // A name outside ASCII may still equal an ASCII one when case is ignored (the Kelvin sign
        // folds to k), so no hash of it could be relied on.
        if (c >= 0x80)
            return false;
        // This must fold exactly as SameFieldName does; otherwise names that count as equal would
        // land in different chains.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        h = (h ^ c) * 16777619u;
    }
    hash = h;
    return true;
}

} // namespace

// Fills the table in list order with linear probing. It is const and works on mutable members
// because look-ups call it, so even FindField may write to the object.
void TFields::buildIndex() const
{
    // Set even if the build gives up below, so that a list with a non-ASCII name is not tried
    // again at each look-up. The half-filled table is then guarded by m_indexUnusable.
    m_indexValid = true;
    m_indexUnusable = false;
    // A power of two lets a mask replace the modulo. At least twice as many slots as fields leaves
    // free ones, which the probing loops need in order to stop: 200 fields need 400 and get 512.
    size_t buckets = 64;
    while (buckets < m_list.size() * 2)
        buckets *= 2;
    // A place of -1 marks a free slot.
    m_index.assign(buckets, {0u, -1});
    for (size_t i = 0; i < m_list.size(); ++i) {
        quint32 hash = 0;
        if (!AsciiNameHash(m_list[i]->FieldName(), hash)) {
            m_indexUnusable = true;
            return;
        }
        size_t b = hash & (buckets - 1);
        while (m_index[b].second >= 0)
            b = (b + 1) & (buckets - 1);
        m_index[b] = {hash, int(i)};
    }
}

TField *TFields::FindField(const QString &name) const
{
    if (m_list.size() >= IndexedFieldCount) {
        if (!m_indexValid)
            buildIndex();
        quint32 hash = 0;
        if (!m_indexUnusable && AsciiNameHash(name, hash)) {
            // Equal names probe the same chain in the order they were entered, so the first
            // match is the earliest field of that name, as the plain search finds it.
            const size_t mask = m_index.size() - 1;
            for (size_t b = hash & mask; m_index[b].second >= 0; b = (b + 1) & mask) {
                // Neighbours in a chain often share only the slot, and comparing the full hash
                // skips them cheaply. The name is still compared afterwards, because different
                // names can have the same hash.
                if (m_index[b].first != hash)
                    continue;
                TField *f = m_list[size_t(m_index[b].second)];
                if (SameFieldName(f->FieldName(), name))
                    return f;
            }
            // The chain ended at a free slot and the table covers the whole list, so the name is
            // absent and no plain search is needed.
            return nullptr;
        }
    }
    // Serves short lists, lists with a non-ASCII name and searches for a non-ASCII name.
    for (TField *f : m_list)
        if (SameFieldName(f->FieldName(), name))
            return f;
    return nullptr;
}

TField *TFields::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(SFieldNotFound.arg(name));
    return f;
}

TField *TFields::FieldByNumber(int fieldNo) const
{
    for (TField *f : m_list)
        if (f->FieldNo() == fieldNo)
            return f;
    return nullptr;
}

int TFields::IndexOf(const TField *field) const
{
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i] == field)
            return int(i);
    return -1;
}

void TFields::Add(TField *field)
{
    m_list.push_back(field);
    // A stale index is rebuilt at the next look-up, and an unusable one cannot become usable by
    // adding a field.
    if (!m_indexValid || m_indexUnusable)
        return;
    // Datasets add their fields one by one, looking each name up first: the index grows with
    // the list rather than being made again.
    quint32 hash = 0;
    // The new field is already counted, which keeps the table at most half full: 64 slots serve 32
    // fields, and the 33rd drops the index so that the next look-up builds one of 128. A non-ASCII
    // name also forces a rebuild, which then marks the index unusable.
    if (m_list.size() * 2 > m_index.size() || !AsciiNameHash(field->FieldName(), hash)) {
        m_indexValid = false;
        return;
    }
    const size_t mask = m_index.size() - 1;
    size_t b = hash & mask;
    while (m_index[b].second >= 0)
        b = (b + 1) & mask;
    m_index[b] = {hash, int(m_list.size() - 1)};
}

void TFields::Remove(TField *field)
{
    const int i = IndexOf(field);
    if (i >= 0) {
        m_list.erase(m_list.begin() + i);
        // Later fields have moved down one place, so the places stored in the table no longer fit.
        // The field object itself is not deleted.
        m_indexValid = false;
    }
}

void TFields::Move(TField *field, int index)
{
    const int from = IndexOf(field);
    if (from < 0)
        return;
    m_list.erase(m_list.begin() + from);
    // The target place counts in the list without the field: moving A to 2 in A B C D gives B C A
    // D. The upper limit is the shortened size, which means the end.
    index = std::clamp(index, 0, int(m_list.size()));
    m_list.insert(m_list.begin() + index, field);
    m_indexValid = false;
}

TField *CreateFieldOfType(TFieldType type, QObject *owner)
{
    switch (type) {
    case ftString:
        return new TStringField(owner);
    case ftFixedChar: {
        auto *f = new TStringField(owner);
        f->SetFixedChar(true);
        return f;
    }
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
        // These fields report ftWideString from DataType, not the type asked for.
        return new TWideStringField(owner);
    case ftSmallint:
    case ftShortint:
    case ftByte:
        // The one-byte types share this class, so they report ftSmallint and take its range of
        // -32768 to 32767.
        return new TSmallintField(owner);
    case ftInteger:
        return new TIntegerField(owner);
    case ftWord:
        return new TWordField(owner);
    case ftAutoInc:
        return new TAutoIncField(owner);
    case ftLargeint:
    case ftLongWord:
        // An unsigned 32-bit value reaches 4294967295, beyond the int that TIntegerField stores.
        return new TLargeintField(owner);
    case ftBoolean:
        return new TBooleanField(owner);
    case ftFloat:
    case ftExtended:
    case ftSingle:
        return new TFloatField(owner);
    case ftCurrency:
        return new TCurrencyField(owner);
    case ftBCD:
        return new TBCDField(owner);
    case ftFMTBcd:
        return new TFMTBCDField(owner);
    case ftDate:
        return new TDateField(owner);
    case ftTime:
        return new TTimeField(owner);
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftTimeStampOffset: {
        auto *f = new TDateTimeField(owner);
        // Replaces the type set by the constructor, so DataType still tells the timestamp kinds
        // apart. The memo and blob cases below do the same.
        f->SetDataTypeInternal(type == ftDateTime ? ftDateTime : type);
        return f;
    }
    case ftBytes:
        return new TBytesField(owner);
    case ftVarBytes:
        return new TVarBytesField(owner);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: {
        auto *f = new TMemoField(owner);
        f->SetDataTypeInternal(type);
        return f;
    }
    case ftWideMemo:
        return new TWideMemoField(owner);
    case ftGraphic:
        return new TGraphicField(owner);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: {
        auto *f = new TBlobField(owner);
        f->SetDataTypeInternal(type);
        return f;
    }
    default: {
        // A type without a class of its own gets the base field, whose Coerce passes values
        // through unchanged.
        auto *f = new TField(owner);
        f->SetDataTypeInternal(type);
        return f;
    }
    }
}

TField *TFieldDef::CreateField(QObject *owner, TDataSet *dataSet) const
{
    TField *f = CreateFieldOfType(DataType, owner);
    // Size is copied only for types that use it, even when it is 0, which for strings lifts the
    // length limit. Other types keep what their constructor set.
    if (DataType == ftString || DataType == ftFixedChar || DataType == ftWideString ||
        DataType == ftFixedWideChar || DataType == ftBytes || DataType == ftVarBytes ||
        DataType == ftBCD || DataType == ftFMTBcd || IsBlobType(DataType))
        f->SetSize(Size);
    // Without a reported precision the class default stays, such as 18 for a BCD field.
    if (Precision > 0)
        f->SetPrecision(Precision);
    f->SetFieldName(Name);
    f->SetRequired(Required);
    f->SetReadOnly(Attributes.testFlag(faReadonly));
    f->SetVisible(!Attributes.testFlag(faHiddenCol));
    f->SetOrigin(Origin);
    f->SetProviderFlags(ProviderFlags);
    // Attaching comes last: the field then enters the list, and its name index, under its final
    // name, and the setters above raise no layout events. SetDataSet raises if the dataset is
    // open.
    if (dataSet)
        f->SetDataSet(dataSet);
    return f;
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    if (IndexOf(name) >= 0)
        throw EDatabaseError(SDuplicateFieldName.arg(name));
    // The reference points into a vector, so it is valid only until the next definition is added.
    TFieldDef &d = AddFieldDef();
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    // The flag and the Required member are separate. CreateField reads the member, and this keeps
    // both in step.
    if (required)
        d.Attributes |= faRequired;
    return d;
}

TFieldDef &TFieldDefs::AddFieldDef()
{
    m_items.emplace_back();
    // The size already includes the new item, so numbering starts at 1.
    m_items.back().FieldNo = int(m_items.size());
    m_updated = true;
    return m_items.back();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (SameFieldName(m_items[i].Name, name))
            return int(i);
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    // The pointer is good only until the list of definitions changes.
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

void TFieldDefs::Update()
{
    if (m_dataSet)
        m_dataSet->InitFieldDefs();
}

QStringList SplitFieldNames(const QString &names)
{
    // Called on every open and every master record change: no regular expression here.
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = names.size();
    // Runs one step past the last character so that the end acts as a separator and the last name
    // is taken too. "A; B,,C" gives A, B and C, the empty piece being dropped.
    for (qsizetype i = 0; i <= n; ++i) {
        // The bounds test must stay first, since there is no character to read at n.
        if (i < n && names[i] != QLatin1Char(';') && names[i] != QLatin1Char(','))
            continue;
        const QString t = names.mid(start, i - start).trimmed();
        if (!t.isEmpty())
            out << t;
        start = i + 1;
    }
    return out;
}
