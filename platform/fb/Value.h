#pragma once

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

namespace fb {

enum class ValueType {
    Null,
    Bool,
    Int16,
    Int32,
    Int64,
    Float,
    Double,
    Decimal,
    String,
    Bytes,
    Date,
    Time,
    DateTime
};

/// A TIMESTAMP as the engine keeps it: a wall-clock date and time in no time zone. Values read
/// from the database hold these fields; the local QDateTime, whose making looks the time zone up
/// in the C library each time, is made only when toDateTime() asks for it.
struct LocalTimestamp
{
    QDate date;
    QTime time;

    /// The local date-time a timestamp has always been read as.
    QDateTime toDateTime() const { return QDateTime(date, time); }
    friend bool operator==(const LocalTimestamp &, const LocalTimestamp &) = default;
};

/// One database value: NULL or a typed value. Scaled NUMERIC/DECIMAL columns arrive as Decimal,
/// text (CHAR, VARCHAR, text blobs) as QString, binary blobs and OCTETS text as QByteArray.
/// The to...() conversions raise EConvertError where no sensible conversion exists;
/// NULL converts to 0, "", an invalid date. A timestamp is held either as the QDateTime it was
/// made from or, when read, as a LocalTimestamp; both are ValueType::DateTime and compare as the
/// local date-times they stand for.
class Value
{
public:
    using Variant =
        std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, float, double,
                     ::Decimal, QString, QByteArray, QDate, QTime, QDateTime, LocalTimestamp>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_v(v) {}
    Value(std::int16_t v) : m_v(v) {}
    Value(int v) : m_v(std::int32_t(v)) {}
    Value(long v) : m_v(std::int64_t(v)) {}
    Value(long long v) : m_v(std::int64_t(v)) {}
    Value(float v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(::Decimal v) : m_v(v) {}
    Value(const QString &v) : m_v(v) {}
    Value(QString &&v) : m_v(std::move(v)) {}
    Value(const char *utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(const char8_t *utf8) : m_v(QString::fromUtf8(utf8)) {}
    /// Other pointers would silently become bool.
    template <class T> Value(const T *) = delete;
    Value(const QByteArray &v) : m_v(v) {}
    Value(QByteArray &&v) : m_v(std::move(v)) {}
    Value(QDate v) : m_v(v) {}
    Value(QTime v) : m_v(v) {}
    Value(const QDateTime &v) : m_v(v) {}
    Value(const LocalTimestamp &v) : m_v(v) {}

    ValueType type() const
    {
        return std::holds_alternative<LocalTimestamp>(m_v) ? ValueType::DateTime
                                                           : ValueType(m_v.index());
    }
    bool isNull() const { return m_v.index() == 0; }
    const Variant &variant() const { return m_v; }

    bool toBool() const;
    std::int64_t toInt64() const;
    int toInt() const;
    double toDouble() const;
    ::Decimal toDecimal() const;
    /// Text form: numbers in C locale, Decimal without trailing zeros, dates ISO
    /// ("2024-02-29", "13:45:10.123", "2024-02-29 13:45:10.123"), bytes as UTF-8.
    QString toString() const;
    QByteArray toBytes() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;

    friend bool operator==(const Value &a, const Value &b);

private:
    Variant m_v;
};

/// CHAR values keep the engine's trailing blanks; this drops them.
QString trimTrailingBlanks(const QString &text);

} // namespace fb
