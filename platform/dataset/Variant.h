#pragma once

#include "platform/core/Decimal.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <variant>
#include <vector>

/// A field, parameter or key value, as the class library's Variant: unassigned, NULL, or one of
/// the value kinds the datasets hold. Dates and times travel as TDateTime. Money and BCD values
/// are Decimal, never double.
///
/// Conversions (toInt, toString, ...) follow the class library's variant rules and raise
/// EConvertError when the value cannot be converted ("'abc' is not a valid integer value").
/// NULL converts to 0, "", false; Unassigned behaves as NULL except where the change log tells a
/// changed field from an unchanged one.
class Variant
{
public:
    enum Kind {
        Unassigned,
        Null,
        Int32,
        Int64,
        Double,
        DecimalKind,
        Bool,
        DateTime,
        String,
        Bytes
    };

    Variant() : m_v(std::monostate()) {}
    Variant(int v) : m_v(std::int32_t(v)) {}
    Variant(qint64 v) : m_v(std::int64_t(v)) {}
    Variant(long v) : m_v(std::int64_t(v)) {}
    Variant(double v) : m_v(v) {}
    Variant(Decimal v) : m_v(v) {}
    Variant(bool v) : m_v(v) {}
    Variant(TDateTime v) : m_v(v) {}
    Variant(const QDate &v) : m_v(TDateTime::fromDate(v)) {}
    Variant(const QDateTime &v) : m_v(TDateTime::fromDateTime(v)) {}
    Variant(const QString &v) : m_v(v) {}
    Variant(QString &&v) : m_v(std::move(v)) {}
    Variant(const char *v) : m_v(QString::fromUtf8(v)) {}
    Variant(const QByteArray &v) : m_v(v) {}
    Variant(QByteArray &&v) : m_v(std::move(v)) {}

    static Variant null()
    {
        Variant v;
        v.m_v = NullTag();
        return v;
    }

    Kind kind() const { return Kind(m_v.index()); }
    bool isUnassigned() const { return m_v.index() == 0; }
    /// NULL or unassigned (VarIsNull or VarIsEmpty).
    bool isNull() const { return m_v.index() <= 1; }

    std::int32_t toInt() const;
    std::int64_t toInt64() const;
    double toDouble() const;
    Decimal toDecimal() const;
    bool toBool() const;
    TDateTime toDateTime() const;
    QString toString() const;
    QByteArray toBytes() const;

    /// Qt's view of the value: null QVariant for NULL/unassigned, Decimal through fromValue,
    /// TDateTime as QDateTime.
    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &value);

    /// Same kind and value (two NULLs are equal, NULL differs from every value).
    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

    /// Orders values for sorting and key search: NULL first, numbers by value across kinds,
    /// strings by code point (or ignoring case). Values of unrelated kinds compare as text.
    static int compare(const Variant &a, const Variant &b, bool caseInsensitive = false);

    const QString *stringPtr() const { return std::get_if<QString>(&m_v); }

private:
    struct NullTag
    {
        bool operator==(const NullTag &) const { return true; }
    };
    std::variant<std::monostate, NullTag, std::int32_t, std::int64_t, double, Decimal, bool,
                 TDateTime, QString, QByteArray>
        m_v;
};

using TVariantArray = std::vector<Variant>;
