/*
 * Converts the variant inside a Value to the type a caller asks for. Numeric, boolean and text
 * targets visit the variant with one lambda per kind, while date and time targets test the few
 * kinds they accept in turn. NULL gives a zero, empty or invalid result, and a kind with no
 * sensible conversion raises EConvertError. Equality treats the two ways of holding a timestamp as
 * one kind.
 */
#include "platform/fb/Value.h"

#include "platform/core/Exception.h"

#include <cmath>
#include <limits>

namespace fb {

namespace {

// Merges several lambdas into one visitor. A lambda that names the held type wins over the generic
// auto one, which therefore gets just the numeric kinds not listed. A new alternative in the
// variant would also land in the auto lambda unless it gets its own.
template <class... F> struct Overload : F...
{
    using F::operator()...;
};
// Deduces the base types from the lambdas, whose types cannot be written out.
template <class... F> Overload(F...) -> Overload<F...>;

// Being noreturn, it lets a lambda with a declared result type end in this call without a return
// statement.
[[noreturn]] void cannotConvert(const char *from, const char *to)
{
    throw EConvertError(QStringLiteral("Cannot convert a %1 value to %2")
                            .arg(QLatin1String(from), QLatin1String(to)));
}

std::int64_t roundedToInt64(double v)
{
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        throw EConvertError(QStringLiteral("Value out of range"));
    return std::llround(v);
}

QString timeText(QTime t)
{
    // Milliseconds appear only when there are some: "13:45:10" but "13:45:10.123".
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

bool Value::toBool() const
{
    return std::visit(Overload{
                          [](std::monostate) { return false; },
                          [](bool v) { return v; },
                          [](const ::Decimal &v) { return !v.isZero(); },
                          [](const QString &v) {
                              // Case and surrounding blanks do not matter. Text outside this list
                              // is false and raises nothing, so "2" is false although the number 2
                              // is true.
                              const QString t = v.trimmed().toUpper();
                              return t == QLatin1String("T") || t == QLatin1String("TRUE") ||
                                     t == QLatin1String("Y") || t == QLatin1String("1");
                          },
                          [](const QByteArray &) -> bool { cannotConvert("binary", "boolean"); },
                          [](QDate) -> bool { cannotConvert("date", "boolean"); },
                          [](QTime) -> bool { cannotConvert("time", "boolean"); },
                          [](const QDateTime &) -> bool { cannotConvert("timestamp", "boolean"); },
                          [](const LocalTimestamp &) -> bool {
                              cannotConvert("timestamp", "boolean");
                          },
                          [](auto v) { return v != 0; },
                      },
                      m_v);
}

std::int64_t Value::toInt64() const
{
    return std::visit(
        Overload{
            [](std::monostate) -> std::int64_t { return 0; },
            [](bool v) -> std::int64_t { return v ? 1 : 0; },
            [](float v) { return roundedToInt64(v); },
            [](double v) { return roundedToInt64(v); },
            [](const ::Decimal &v) -> std::int64_t {
                // Rounding to no decimals first leaves a raw value that is a multiple of Factor,
                // so the division is exact. 2.5 becomes 2 and 3.5 becomes 4.
                return v.roundedHalfEven(0).raw() / ::Decimal::Factor;
            },
            [](const QString &v) -> std::int64_t {
                bool ok = false;
                // The whole trimmed text must be an integer: empty text and "12.0" both raise.
                const qlonglong n = v.trimmed().toLongLong(&ok);
                if (!ok)
                    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
                return n;
            },
            [](const QByteArray &) -> std::int64_t { cannotConvert("binary", "integer"); },
            [](QDate) -> std::int64_t { cannotConvert("date", "integer"); },
            [](QTime) -> std::int64_t { cannotConvert("time", "integer"); },
            [](const QDateTime &) -> std::int64_t { cannotConvert("timestamp", "integer"); },
            [](const LocalTimestamp &) -> std::int64_t { cannotConvert("timestamp", "integer"); },
            [](auto v) -> std::int64_t { return v; },
        },
        m_v);
}

int Value::toInt() const
{
    const std::int64_t v = toInt64();
    // Checked on the 64-bit value, since narrowing first would wrap a large number into a
    // plausible one.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EConvertError(QStringLiteral("Value out of range"));
    return int(v);
}

double Value::toDouble() const
{
    return std::visit(
        Overload{
            [](std::monostate) { return 0.0; },
            [](bool v) { return v ? 1.0 : 0.0; },
            [](const ::Decimal &v) { return v.toDouble(); },
            [](const QString &v) {
                bool ok = false;
                const double d = v.trimmed().toDouble(&ok);
                if (!ok)
                    throw EConvertError(
                        QStringLiteral("'%1' is not a valid floating point value").arg(v));
                return d;
            },
            [](const QByteArray &) -> double { cannotConvert("binary", "float"); },
            [](QDate) -> double { cannotConvert("date", "float"); },
            [](QTime) -> double { cannotConvert("time", "float"); },
            [](const QDateTime &) -> double { cannotConvert("timestamp", "float"); },
            [](const LocalTimestamp &) -> double { cannotConvert("timestamp", "float"); },
            [](auto v) { return double(v); },
        },
        m_v);
}

::Decimal Value::toDecimal() const
{
    // Floating-point kinds and text go through Decimal's own conversions, while the remaining
    // integers are taken as whole numbers with scale 0.
    return std::visit(
        Overload{
            [](std::monostate) { return ::Decimal(); },
            [](bool v) { return ::Decimal(v ? 1 : 0); },
            [](float v) { return ::Decimal::fromDouble(v); },
            [](double v) { return ::Decimal::fromDouble(v); },
            [](const ::Decimal &v) { return v; },
            [](const QString &v) { return ::Decimal::fromString(v.trimmed()); },
            [](const QByteArray &) -> ::Decimal { cannotConvert("binary", "decimal"); },
            [](QDate) -> ::Decimal { cannotConvert("date", "decimal"); },
            [](QTime) -> ::Decimal { cannotConvert("time", "decimal"); },
            [](const QDateTime &) -> ::Decimal { cannotConvert("timestamp", "decimal"); },
            [](const LocalTimestamp &) -> ::Decimal { cannotConvert("timestamp", "decimal"); },
            [](auto v) { return ::Decimal::fromScaled(std::int64_t(v), 0); },
        },
        m_v);
}

QString Value::toString() const
{
    // Floats are written with 7 and doubles with 15 significant digits, so 0.1f reads "0.1" and
    // not the digits of its binary form. The text is for reading: a double may not come back bit
    // for bit from it.
    return std::visit(
        Overload{
            [](std::monostate) { return QString(); },
            [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
            [](float v) { return QString::number(v, 'g', 7); },
            [](double v) { return QString::number(v, 'g', 15); },
            [](const ::Decimal &v) { return v.toString(); },
            [](const QString &v) { return v; },
            [](const QByteArray &v) { return QString::fromUtf8(v); },
            [](QDate v) { return v.toString(Qt::ISODate); },
            [](QTime v) { return timeText(v); },
            [](const QDateTime &v) {
                // A blank stands between date and time instead of the ISO "T"; toDateTime()
                // accepts this form again.
                return v.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(v.time());
            },
            [](const LocalTimestamp &v) {
                return v.date.toString(Qt::ISODate) + QLatin1Char(' ') + timeText(v.time);
            },
            [](auto v) { return QString::number(v); },
        },
        m_v);
}

QByteArray Value::toBytes() const
{
    // Binary data is returned untouched; going through toString() would decode it as UTF-8 and
    // damage bytes that are not valid text.
    if (const auto *bytes = std::get_if<QByteArray>(&m_v))
        return *bytes;
    if (isNull())
        return {};
    return toString().toUtf8();
}

QDate Value::toDate() const
{
    if (const auto *d = std::get_if<QDate>(&m_v))
        return *d;
    // The stored field is used directly, so no local date-time has to be built and no time zone
    // can shift the day.
    if (const auto *ts = std::get_if<LocalTimestamp>(&m_v))
        return ts->date;
    if (const auto *dt = std::get_if<QDateTime>(&m_v))
        return dt->date();
    if (const auto *s = std::get_if<QString>(&m_v)) {
        // The first ten characters are the date part, so "2024-02-29 13:45:10" gives 2024-02-29.
        const QDate d = QDate::fromString(s->trimmed().left(10), Qt::ISODate);
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(*s));
        return d;
    }
    if (isNull())
        return {};
    cannotConvert("non-date", "date");
}

QTime Value::toTime() const
{
    if (const auto *t = std::get_if<QTime>(&m_v))
        return *t;
    if (const auto *ts = std::get_if<LocalTimestamp>(&m_v))
        return ts->time;
    if (const auto *dt = std::get_if<QDateTime>(&m_v))
        return dt->time();
    if (const auto *s = std::get_if<QString>(&m_v)) {
        const QTime t = QTime::fromString(s->trimmed(), Qt::ISODateWithMs);
        if (!t.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(*s));
        return t;
    }
    if (isNull())
        return {};
    cannotConvert("non-time", "time");
}

QDateTime Value::toDateTime() const
{
    if (const auto *ts = std::get_if<LocalTimestamp>(&m_v))
        return ts->toDateTime();
    if (const auto *dt = std::get_if<QDateTime>(&m_v))
        return *dt;
    // A date alone stands for its midnight in local time.
    if (const auto *d = std::get_if<QDate>(&m_v))
        return QDateTime(*d, QTime(0, 0));
    if (const auto *s = std::get_if<QString>(&m_v)) {
        QString text = s->trimmed();
        // Position 10 follows "yyyy-MM-dd"; the blank that toString() writes there becomes the ISO
        // separator.
        if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        // Text that is no full date-time gets a second try as a bare date, taken at midnight.
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid timestamp").arg(*s));
        return dt;
    }
    if (isNull())
        return {};
    cannotConvert("non-timestamp", "timestamp");
}

// Without a LocalTimestamp on either side the variants are compared, and there the kind counts as
// well: an Int32 7 is not equal to an Int64 7.
bool operator==(const Value &a, const Value &b)
{
    const auto *ta = std::get_if<LocalTimestamp>(&a.m_v);
    const auto *tb = std::get_if<LocalTimestamp>(&b.m_v);
    if (!ta && !tb)
        return a.m_v == b.m_v;
    // Equal fields make equal date-times; otherwise the local date-times decide, as they did
    // when every timestamp was read as one.
    if (ta && tb && *ta == *tb)
        return true;
    // At least one side is a timestamp here, so a partner of another kind, NULL included, is
    // unequal.
    if (a.type() != ValueType::DateTime || b.type() != ValueType::DateTime)
        return false;
    return a.toDateTime() == b.toDateTime();
}

QString trimTrailingBlanks(const QString &text)
{
    // Only the blank character is dropped, tabs stay. Text without trailing blanks is returned as
    // it is, and text made of blanks becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == text.size() ? text : text.left(end);
}

} // namespace fb
