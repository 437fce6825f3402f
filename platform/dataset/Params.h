#pragma once

#include "platform/dataset/FieldType.h"
#include "platform/dataset/Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataSet;
class TField;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

/// One parameter of a statement or procedure: name, type, direction and value.
class TParam
{
public:
    TParam() = default;
    TParam(const QString &name, TFieldType dataType, TParamType paramType)
        : m_name(name), m_dataType(dataType), m_paramType(paramType)
    {
    }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType t) { m_dataType = t; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType t) { m_paramType = t; }
    int Size() const { return m_size; }
    void SetSize(int s) { m_size = s; }
    int Precision() const { return m_precision; }
    void SetPrecision(int p) { m_precision = p; }
    int NumericScale() const { return m_scale; }
    void SetNumericScale(int s) { m_scale = s; }
    bool Bound() const { return m_bound; }
    void SetBound(bool b) { m_bound = b; }

    const Variant &Value() const { return m_value; }
    /// Sets the value; an unknown data type takes the value's kind.
    void SetValue(const Variant &value);
    bool IsNull() const { return m_value.isNull(); }
    void Clear() { m_value = Variant::null(); }
    QString AsString() const { return m_value.toString(); }
    void SetAsString(const QString &v) { setTyped(Variant(v), ftString); }
    std::int32_t AsInteger() const { return m_value.toInt(); }
    void SetAsInteger(std::int32_t v) { setTyped(Variant(int(v)), ftInteger); }
    std::int64_t AsLargeInt() const { return m_value.toInt64(); }
    void SetAsLargeInt(std::int64_t v) { setTyped(Variant(qint64(v)), ftLargeint); }
    double AsFloat() const { return m_value.toDouble(); }
    void SetAsFloat(double v) { setTyped(Variant(v), ftFloat); }
    Decimal AsCurrency() const { return m_value.toDecimal(); }
    void SetAsCurrency(Decimal v) { setTyped(Variant(v), ftCurrency); }
    Decimal AsBCD() const { return m_value.toDecimal(); }
    void SetAsBCD(Decimal v) { setTyped(Variant(v), ftBCD); }
    Decimal AsFMTBCD() const { return m_value.toDecimal(); }
    void SetAsFMTBCD(Decimal v) { setTyped(Variant(v), ftFMTBcd); }
    TDateTime AsDateTime() const { return m_value.toDateTime(); }
    void SetAsDateTime(TDateTime v) { setTyped(Variant(v), ftDateTime); }
    void SetAsDate(TDateTime v) { setTyped(Variant(v.dateOnly()), ftDate); }
    bool AsBoolean() const { return m_value.toBool(); }
    void SetAsBoolean(bool v) { setTyped(Variant(v), ftBoolean); }
    QByteArray AsBlob() const { return m_value.toBytes(); }
    void SetAsBlob(const QByteArray &v) { setTyped(Variant(v), ftBlob); }
    void SetAsMemo(const QString &v) { setTyped(Variant(v), ftMemo); }
    QVariant AsVariant() const { return m_value.toQVariant(); }
    void SetAsVariant(const QVariant &v) { SetValue(Variant::fromQVariant(v)); }

    /// Copies name, types, size and value.
    void Assign(const TParam &source);
    /// Takes the field's value and, when unknown, its data type.
    void AssignField(const TField *field);
    void AssignFieldValue(const TField *field, const Variant &value);

private:
    void setTyped(const Variant &v, TFieldType type);
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptUnknown;
    int m_size = 0;
    int m_precision = 0;
    int m_scale = 0;
    bool m_bound = false;
    Variant m_value = Variant::null();
};

/// The parameters of a statement, in order of appearance. A name can occur once.
class TParams
{
public:
    TParams() = default;
    TParams(const TParams &other);
    TParams &operator=(const TParams &other);

    int Count() const { return int(m_items.size()); }
    TParam &operator[](int i) { return *m_items[size_t(i)]; }
    const TParam &operator[](int i) const { return *m_items[size_t(i)]; }
    TParam &Items(int i) { return *m_items[size_t(i)]; }
    /// nullptr when not found (case-insensitive).
    TParam *FindParam(const QString &name) const;
    /// Raises EDatabaseError "Parameter 'X' not found".
    TParam &ParamByName(const QString &name) const;
    TParam &CreateParam(TFieldType dataType, const QString &name, TParamType paramType);
    TParam &AddParam(const TParam &param);
    void RemoveParam(const QString &name);
    void Clear() { m_items.clear(); }
    bool IsEmpty() const { return m_items.empty(); }
    /// Copies everything from `source`.
    void Assign(const TParams &source);
    /// Copies the values (and types) of same-named parameters from `source`.
    void AssignValues(const TParams &source);
    /// Takes each parameter's value from the dataset's field of the same name (master binding).
    void AssignFieldValues(const TDataSet *dataSet);
    /// Replaces the list with the parameters of `sql` (:NAME outside literals and comments),
    /// keeping type and value of those whose names were already there. Returns the SQL text with
    /// each parameter replaced by '?' when `positional`, else unchanged.
    QString ParseSQL(const QString &sql, bool createParams, bool positional = false);
    QString ParamNames() const;

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

/// The names of the :NAME parameters in `sql` in order (repeated names repeat), skipping
/// string literals ('..', ".."), quoted identifiers, -- and /* */ comments, "::" and
/// ":" followed by a non-name character. Names may be quoted (:"Name").
QStringList ParseParamNames(const QString &sql, QString *positionalSql = nullptr);
