#pragma once

#include "platform/core/Component.h"
#include "platform/dataset/FieldType.h"
#include "platform/dataset/Variant.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TFieldDefs;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TProviderFlag { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4, pfHidden = 0x8 };
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TFieldAttribute {
    faHiddenCol = 0x1,
    faReadonly = 0x2,
    faRequired = 0x4,
    faLink = 0x8,
    faUnNamed = 0x10,
    faFixed = 0x20
};
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFieldAttributes)

using TFieldNotifyEvent = std::function<void(TField *Sender)>;
using TFieldGetTextEvent = std::function<void(TField *Sender, QString &Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField *Sender, const QString &Text)>;

/// One column of a dataset: its description and access to its value in the dataset's active
/// record (or edit, key or old-value buffer). Fields made in code before the dataset opens are
/// persistent; otherwise the dataset makes them from its field definitions at open and owns them.
class TField : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE SetDisplayWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)

public:
    explicit TField(QObject *AOwner = nullptr);
    ~TField() override;

    /// Puts the field into `dataSet`'s field list (nullptr removes it). Raises EDatabaseError
    /// while that dataset is open.
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const { return m_dataSet; }

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label)
    {
        m_displayLabel = label;
        changed();
    }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width)
    {
        m_displayWidth = width;
        changed();
    }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible)
    {
        m_visible = visible;
        changed();
    }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    const QString &Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind) { m_fieldKind = kind; }
    bool Calculated() const { return m_fieldKind == fkCalculated || m_fieldKind == fkInternalCalc; }
    bool Lookup() const { return m_fieldKind == fkLookup; }
    TFieldType DataType() const { return m_dataType; }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }
    const QString &EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format)
    {
        m_displayFormat = format;
        changed();
    }
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment)
    {
        m_alignment = alignment;
        changed();
    }
    /// Position in the dataset's field list.
    int Index() const;
    /// Moves the field to `index` in the dataset's field list (limited to the list's range);
    /// an open dataset reports a layout change.
    void SetIndex(int index);
    /// 1-based number of a data field in the record; 0 for calculated and lookup fields.
    int FieldNo() const { return m_fieldNo; }
    virtual bool IsBlob() const { return false; }

    // Lookup fields: the value of LookupResultField in LookupDataSet where LookupKeyFields equal
    // this dataset's KeyFields.
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &v) { m_keyFields = v; }
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *v) { m_lookupDataSet = v; }
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &v) { m_lookupKeyFields = v; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &v) { m_lookupResultField = v; }

    // Values in the dataset's active buffer.
    const Variant &Value() const;
    void SetValue(const Variant &value);
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(Variant::null()); }
    QString AsString() const { return GetAsString(); }
    void SetAsString(const QString &v) { SetAsStringValue(v); }
    std::int32_t AsInteger() const { return Value().toInt(); }
    void SetAsInteger(std::int32_t v) { SetValue(Variant(int(v))); }
    std::int64_t AsLargeInt() const { return Value().toInt64(); }
    void SetAsLargeInt(std::int64_t v) { SetValue(Variant(qint64(v))); }
    double AsFloat() const { return Value().toDouble(); }
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    Decimal AsCurrency() const { return Value().toDecimal(); }
    void SetAsCurrency(Decimal v) { SetValue(Variant(v)); }
    Decimal AsBCD() const { return Value().toDecimal(); }
    void SetAsBCD(Decimal v) { SetValue(Variant(v)); }
    TDateTime AsDateTime() const { return Value().toDateTime(); }
    void SetAsDateTime(TDateTime v) { SetValue(Variant(v)); }
    bool AsBoolean() const { return Value().toBool(); }
    void SetAsBoolean(bool v) { SetValue(Variant(v)); }
    QByteArray AsBytes() const { return Value().toBytes(); }
    void SetAsBytes(const QByteArray &v) { SetValue(Variant(v)); }
    QVariant AsVariant() const { return Value().toQVariant(); }
    void SetAsVariant(const QVariant &v) { SetValue(Variant::fromQVariant(v)); }

    /// The value when the record was read (before the current edit and the change log).
    Variant OldValue() const;
    /// The value being written; Unassigned when an update does not change this field.
    Variant NewValue() const;
    void SetNewValue(const Variant &value);
    /// The value in the database during reconcile; Unassigned when not known.
    Variant CurValue() const;

    /// Text for editing (OnGetText with DisplayText false) and for showing.
    QString Text() const;
    void SetText(const QString &text);
    QString DisplayText() const;
    /// Whether the value can be changed now (dataset editable, field not read-only).
    bool CanModify() const;
    void FocusControl();
    /// Copies the value of `source` (nullptr clears).
    void Assign(TField *source);

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    /// Converts a value to the kind this field holds; raises EConvertError.
    virtual Variant Coerce(const Variant &value) const { return value; }

    // Internal wiring used by the dataset.
    void SetFieldNo(int n) { m_fieldNo = n; }
    void SetDataTypeInternal(TFieldType t) { m_dataType = t; }
    int ValueIndex() const { return m_valueIndex; }
    void SetValueIndex(int i) { m_valueIndex = i; }
    bool IsDynamic() const { return m_dynamic; }
    void SetDynamic(bool d) { m_dynamic = d; }

protected:
    void SetDataType(TFieldType t) { m_dataType = t; }
    virtual QString GetAsString() const { return Value().toString(); }
    virtual void SetAsStringValue(const QString &text);
    /// The class library's GetText: formatted text for display or for editing.
    virtual QString GetText(bool displayText) const;
    virtual int DefaultDisplayWidth() const { return 10; }
    void changed();

private:
    friend class TDataSet;
    TDataSet *m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    int m_size = 0;
    int m_precision = 0;
    QString m_origin;
    TFieldKind m_fieldKind = fkData;
    TFieldType m_dataType = ftUnknown;
    TProviderFlags m_providerFlags = TProviderFlags(pfInUpdate | pfInWhere);
    QString m_editMask;
    QString m_displayFormat;
    QString m_editFormat;
    TAlignment m_alignment = taLeftJustify;
    int m_fieldNo = 0;
    int m_valueIndex = -1;
    bool m_dynamic = false;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    TDataSet *m_lookupDataSet = nullptr;
};

class TStringField : public TField
{
    Q_OBJECT
public:
    explicit TStringField(QObject *AOwner = nullptr);
    bool FixedChar() const { return m_fixedChar; }
    void SetFixedChar(bool v)
    {
        m_fixedChar = v;
        SetDataType(v ? ftFixedChar : ftString);
    }
    Variant Coerce(const Variant &value) const override;

protected:
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }

private:
    bool m_fixedChar = false;
};

class TWideStringField : public TStringField
{
    Q_OBJECT
public:
    explicit TWideStringField(QObject *AOwner = nullptr);
};

/// Base of the number fields: right-aligned, DisplayFormat and EditFormat in FormatFloat notation.
class TNumericField : public TField
{
    Q_OBJECT
public:
    explicit TNumericField(QObject *AOwner = nullptr);

protected:
    QString GetText(bool displayText) const override;
};

class TIntegerField : public TNumericField
{
    Q_OBJECT
public:
    explicit TIntegerField(QObject *AOwner = nullptr);
    std::int64_t MinValue() const { return m_min; }
    std::int64_t MaxValue() const { return m_max; }
    void SetMinValue(std::int64_t v) { m_min = v; }
    void SetMaxValue(std::int64_t v) { m_max = v; }
    Variant Coerce(const Variant &value) const override;

protected:
    std::int64_t m_lowLimit = INT32_MIN, m_highLimit = INT32_MAX;
    std::int64_t m_min = 0, m_max = 0;
};

class TSmallintField : public TIntegerField
{
    Q_OBJECT
public:
    explicit TSmallintField(QObject *AOwner = nullptr);
};

class TWordField : public TIntegerField
{
    Q_OBJECT
public:
    explicit TWordField(QObject *AOwner = nullptr);
};

class TAutoIncField : public TIntegerField
{
    Q_OBJECT
public:
    explicit TAutoIncField(QObject *AOwner = nullptr);
};

class TLargeintField : public TNumericField
{
    Q_OBJECT
public:
    explicit TLargeintField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;
};

class TFloatField : public TNumericField
{
    Q_OBJECT
public:
    explicit TFloatField(QObject *AOwner = nullptr);
    bool Currency() const { return m_currency; }
    void SetCurrency(bool v) { m_currency = v; }
    Variant Coerce(const Variant &value) const override;

protected:
    QString GetText(bool displayText) const override;
    bool m_currency = false;
};

/// Money: held exactly as Decimal (four decimals), shown as currency.
class TCurrencyField : public TNumericField
{
    Q_OBJECT
public:
    explicit TCurrencyField(QObject *AOwner = nullptr);
    bool Currency() const { return m_currency; }
    void SetCurrency(bool v) { m_currency = v; }
    Variant Coerce(const Variant &value) const override;

protected:
    QString GetText(bool displayText) const override;
    bool m_currency = true;
};

/// Exact decimal with Precision digits and Size decimals (at most four are kept).
class TBCDField : public TCurrencyField
{
    Q_OBJECT
public:
    explicit TBCDField(QObject *AOwner = nullptr);
};

class TFMTBCDField : public TBCDField
{
    Q_OBJECT
public:
    explicit TFMTBCDField(QObject *AOwner = nullptr);
};

class TBooleanField : public TField
{
    Q_OBJECT
public:
    explicit TBooleanField(QObject *AOwner = nullptr);
    /// "True;False" by default; the texts shown and accepted for true and false.
    const QString &DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString &v) { m_displayValues = v; }
    Variant Coerce(const Variant &value) const override;

protected:
    QString GetAsString() const override;
    QString GetText(bool displayText) const override;
    void SetAsStringValue(const QString &text) override;

private:
    QString m_displayValues = QStringLiteral("True;False");
};

class TDateTimeField : public TField
{
    Q_OBJECT
public:
    explicit TDateTimeField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;

protected:
    QString GetAsString() const override;
    QString GetText(bool displayText) const override;
    virtual QString formatValue(TDateTime value) const { return DateTimeToStr(value); }
};

class TDateField : public TDateTimeField
{
    Q_OBJECT
public:
    explicit TDateField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;

protected:
    QString formatValue(TDateTime value) const override { return DateToStr(value); }
};

class TTimeField : public TDateTimeField
{
    Q_OBJECT
public:
    explicit TTimeField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;

protected:
    QString formatValue(TDateTime value) const override { return TimeToStr(value); }
};

class TBytesField : public TField
{
    Q_OBJECT
public:
    explicit TBytesField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;
};

class TVarBytesField : public TBytesField
{
    Q_OBJECT
public:
    explicit TVarBytesField(QObject *AOwner = nullptr);
};

class TBlobField : public TField
{
    Q_OBJECT
public:
    explicit TBlobField(QObject *AOwner = nullptr);
    bool IsBlob() const override { return true; }
    Variant Coerce(const Variant &value) const override;
    void SetBlobType(TFieldType t) { SetDataType(t); }

protected:
    QString GetText(bool displayText) const override;
};

/// Long text: held as QString.
class TMemoField : public TBlobField
{
    Q_OBJECT
public:
    explicit TMemoField(QObject *AOwner = nullptr);
    Variant Coerce(const Variant &value) const override;

protected:
    QString GetText(bool displayText) const override;
};

class TWideMemoField : public TMemoField
{
    Q_OBJECT
public:
    explicit TWideMemoField(QObject *AOwner = nullptr);
};

class TGraphicField : public TBlobField
{
    Q_OBJECT
public:
    explicit TGraphicField(QObject *AOwner = nullptr);
};

/// The dataset's fields in order. Does not own them (their owner component does).
class TFields
{
public:
    int Count() const { return int(m_list.size()); }
    TField *operator[](int i) const { return m_list[size_t(i)]; }
    TField *Fields(int i) const { return m_list[size_t(i)]; }
    /// nullptr when no field has that name (case-insensitive).
    TField *FindField(const QString &name) const;
    /// Raises EDatabaseError "Field 'X' not found".
    TField *FieldByName(const QString &name) const;
    TField *FieldByNumber(int fieldNo) const;
    int IndexOf(const TField *field) const;
    void Add(TField *field);
    void Remove(TField *field);
    /// Moves `field` to `index`, limited to the list's range.
    void Move(TField *field, int index);
    void Clear()
    {
        m_list.clear();
        m_indexValid = false;
    }
    /// A field of the list was renamed: the name index is made again at the next look-up.
    void NameChanged() { m_indexValid = false; }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    void buildIndex() const;

    std::vector<TField *> m_list;
    // Long lists (a member row has about two hundred columns) are searched by name many times
    // per record: an open-addressed table of (case-blind hash, place) pairs, made on demand.
    mutable std::vector<std::pair<quint32, int>> m_index;
    mutable bool m_indexValid = false;
    // Some name is not plain ASCII: its case folding is left to the plain search.
    mutable bool m_indexUnusable = false;
};

/// The description of one column as the data source reports it.
class TFieldDef
{
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    TFieldAttributes Attributes;
    int FieldNo = 0;
    /// "TABLE.COLUMN" where the source knows it.
    QString Origin;
    TProviderFlags ProviderFlags = TProviderFlags(pfInUpdate | pfInWhere);

    /// Makes the field class that holds this type, owned by `owner`, for `dataSet`.
    TField *CreateField(QObject *owner, TDataSet *dataSet) const;
};

/// Creates an unattached field of the class that holds `type` (TStringField for ftString, ...).
TField *CreateFieldOfType(TFieldType type, QObject *owner);

class TFieldDefs
{
public:
    explicit TFieldDefs(TDataSet *dataSet = nullptr) : m_dataSet(dataSet) {}

    int Count() const { return int(m_items.size()); }
    TFieldDef &operator[](int i) { return m_items[size_t(i)]; }
    const TFieldDef &operator[](int i) const { return m_items[size_t(i)]; }
    TFieldDef &Items(int i) { return m_items[size_t(i)]; }
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    TFieldDef &AddFieldDef();
    void Clear()
    {
        m_items.clear();
        m_updated = false;
    }
    int IndexOf(const QString &name) const;
    /// nullptr when not found.
    const TFieldDef *Find(const QString &name) const;
    /// Reads the definitions from the dataset's source (the dataset's InitFieldDefs).
    void Update();
    bool Updated() const { return m_updated; }
    void SetUpdated(bool v) { m_updated = v; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TDataSet *m_dataSet;
    std::vector<TFieldDef> m_items;
    bool m_updated = false;
};

/// Splits "A;B;C" field lists (semicolons or commas, blanks trimmed).
QStringList SplitFieldNames(const QString &names);
/// Whether two field names are the same name, as the dataset layer compares them (ignoring case).
bool SameFieldName(const QString &a, const QString &b);
