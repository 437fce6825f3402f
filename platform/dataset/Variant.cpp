/*
 * Converts a value held as one of several kinds to the type a caller asks for, and orders two
 * values even when their kinds differ. Null and unassigned values convert to zero, false or an
 * empty result, while text the local parsers cannot read raises EConvertError. compare is built on
 * these conversions: it picks a common kind for both sides and falls back to text when a string
 * does not convert. operator== answers same-kind cases itself and leaves mixed kinds to compare.
 */
#include "platform/dataset/Variant.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <limits>

namespace {

[[noreturn]] void raiseConvert(const QString &text, const char *what)
{
    // Both arguments go into one arg call, so a "%2" inside the quoted text is not mistaken for a
    // placeholder.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

std::int64_t parseInt64(const QString &text)
{
    bool ok = false;
    // Only whole numbers pass: " 42 " gives 42, but "42.0" and empty text raise. The message
    // quotes the text untrimmed.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        raiseConvert(text, "integer value");
    return v;
}

double parseDouble(const QString &text)
{
    bool ok = false;
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    const double v = t.toDouble(&ok);
    if (!ok)
        raiseConvert(text, "floating point value");
    return v;
}

bool parseBool(const QString &text)
{
    // Words are tried first, in any case, and empty text counts as false. Anything else must be a
    // number, where nonzero means true: "2" is true, "0.0" is false and "maybe" raises.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0 || t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    raiseConvert(text, "boolean value");
}

bool isNumericKind(Variant::Kind k)
{
    return k == Variant::Int32 || k == Variant::Int64 || k == Variant::Double ||
           k == Variant::DecimalKind || k == Variant::Bool || k == Variant::DateTime;
}

} // namespace

std::int32_t Variant::toInt() const
{
    // Going through 64 bits lets a value outside the 32-bit range raise instead of being cut:
    // 3000000000 held as Int64 throws.
    const std::int64_t v = toInt64();
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    return std::int32_t(v);
}

std::int64_t Variant::toInt64() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return 0;
    case Int32:
        return std::get<std::int32_t>(m_v);
    case Int64:
        return std::get<std::int64_t>(m_v);
    case Double:
        return RoundHalfEven(std::get<double>(m_v));
    case DecimalKind:
        // raw() is scaled by Decimal::Factor, so the division brings the rounded value back to
        // whole units.
        return std::get<Decimal>(m_v).roundedHalfEven(0).raw() / Decimal::Factor;
    case Bool:
        return std::get<bool>(m_v) ? -1 : 0;
    case DateTime:
        // Dates are truncated rather than rounded, which drops the time part: a value of 2.75
        // gives 2.
        return std::int64_t(std::trunc(std::get<TDateTime>(m_v).value()));
    case String:
        return parseInt64(std::get<QString>(m_v));
    case Bytes:
        return parseInt64(QString::fromUtf8(std::get<QByteArray>(m_v)));
    }
    return 0;
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return 0;
    case Int32:
        return std::get<std::int32_t>(m_v);
    case Int64:
        return double(std::get<std::int64_t>(m_v));
    case Double:
        return std::get<double>(m_v);
    case DecimalKind:
        return std::get<Decimal>(m_v).toDouble();
    case Bool:
        return std::get<bool>(m_v) ? -1 : 0;
    case DateTime:
        return std::get<TDateTime>(m_v).value();
    case String:
        // Text takes the double parser here and the integer parser in toInt64, so "2.5" converts
        // here but raises there.
        return parseDouble(std::get<QString>(m_v));
    case Bytes:
        return parseDouble(QString::fromUtf8(std::get<QByteArray>(m_v)));
    }
    return 0;
}

Decimal Variant::toDecimal() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return Decimal();
    case Int32:
        return Decimal(std::get<std::int32_t>(m_v));
    case Int64:
        return Decimal::fromScaled(std::get<std::int64_t>(m_v), 0);
    case Double:
        return Decimal::fromDouble(std::get<double>(m_v));
    case DecimalKind:
        return std::get<Decimal>(m_v);
    case Bool:
        return Decimal(std::get<bool>(m_v) ? -1 : 0);
    case DateTime:
        return Decimal::fromDouble(std::get<TDateTime>(m_v).value());
    case String: {
        Decimal d;
        // On failure the message shows the text as stored, not the trimmed copy that was tried.
        if (!Decimal::tryFromString(std::get<QString>(m_v).trimmed(), d))
            raiseConvert(std::get<QString>(m_v), "BCD value");
        return d;
    }
    case Bytes:
        // The bytes are wrapped as a string so that they follow the string case above, including
        // its error.
        return Variant(QString::fromUtf8(std::get<QByteArray>(m_v))).toDecimal();
    }
    return Decimal();
}

bool Variant::toBool() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return false;
    case Bool:
        return std::get<bool>(m_v);
    case String:
        return parseBool(std::get<QString>(m_v));
    case Bytes:
        return parseBool(QString::fromUtf8(std::get<QByteArray>(m_v)));
    case DecimalKind:
        // Decimals are tested directly, without a detour through double.
        return !std::get<Decimal>(m_v).isZero();
    default:
        // Integers, doubles and dates arrive here; a date is false only when its numeric value is
        // 0.
        return toDouble() != 0;
    }
}

TDateTime Variant::toDateTime() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return TDateTime();
    case DateTime:
        return std::get<TDateTime>(m_v);
    case String:
        return StrToDateTime(std::get<QString>(m_v));
    case Bytes:
        return StrToDateTime(QString::fromUtf8(std::get<QByteArray>(m_v)));
    default:
        return TDateTime(toDouble());
    }
}

QString Variant::toString() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return QString();
    case Int32:
        return QString::number(std::get<std::int32_t>(m_v));
    case Int64:
        return QString::number(qint64(std::get<std::int64_t>(m_v)));
    case Double:
        return FloatToStr(std::get<double>(m_v));
    case DecimalKind:
        return std::get<Decimal>(m_v).toString();
    case Bool:
        // parseBool accepts both words, so a boolean survives a trip through text.
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case DateTime:
        return DateTimeToStr(std::get<TDateTime>(m_v));
    case String:
        return std::get<QString>(m_v);
    case Bytes:
        return QString::fromUtf8(std::get<QByteArray>(m_v));
    }
    return QString();
}

QByteArray Variant::toBytes() const
{
    // Stored bytes are returned directly. Passing them through toString would decode them as UTF-8
    // and alter any sequence that is not valid UTF-8.
    if (const QByteArray *b = std::get_if<QByteArray>(&m_v))
        return *b;
    if (isNull())
        return QByteArray();
    return toString().toUtf8();
}

QVariant Variant::toQVariant() const
{
    switch (kind()) {
    case Unassigned:
    case Null:
        return QVariant();
    case Int32:
        return QVariant(int(std::get<std::int32_t>(m_v)));
    case Int64:
        return QVariant(qlonglong(std::get<std::int64_t>(m_v)));
    case Double:
        return QVariant(std::get<double>(m_v));
    case DecimalKind:
        return QVariant::fromValue(std::get<Decimal>(m_v));
    case Bool:
        return QVariant(std::get<bool>(m_v));
    case DateTime: {
        const TDateTime dt = std::get<TDateTime>(m_v);
        // A zero time part yields a QDate, so a timestamp at exactly midnight also comes out as a
        // date. Callers must be ready for either type.
        if (dt.timeOnly().value() == 0)
            return QVariant(dt.toDate());
        return QVariant(dt.toDateTime());
    }
    case String:
        return QVariant(std::get<QString>(m_v));
    case Bytes:
        return QVariant(std::get<QByteArray>(m_v));
    }
    return QVariant();
}

Variant Variant::fromQVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Variant::null();
    // Decimal is a custom type whose id is assigned at run time, so it cannot be a case label and
    // is tested before the switch.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return Variant(value.value<Decimal>());
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Unsigned 32-bit values are widened because they may not fit Int32: 3000000000 stays
        // intact as Int64. The same goes for long, whose width depends on the platform.
        return Variant(qint64(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(value.toDouble());
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::QDate:
        return Variant(TDateTime::fromDate(value.toDate()));
    case QMetaType::QTime:
        return Variant(TDateTime::fromTime(value.toTime()));
    case QMetaType::QDateTime:
        return Variant(TDateTime::fromDateTime(value.toDateTime()));
    case QMetaType::QByteArray:
        return Variant(value.toByteArray());
    default:
        // Types without a case of their own are kept as whatever text QVariant makes of them.
        return Variant(value.toString());
    }
}

bool Variant::operator==(const Variant &other) const
{
    // Null equals only null, never zero or an empty string.
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    if (m_v.index() == other.m_v.index()) {
        // The change log compares every field of every changed row: the common kinds
        // directly, not through the variant's visitor.
        switch (kind()) {
        case Int32:
            return *std::get_if<std::int32_t>(&m_v) == *std::get_if<std::int32_t>(&other.m_v);
        case Int64:
            return *std::get_if<std::int64_t>(&m_v) == *std::get_if<std::int64_t>(&other.m_v);
        case String: {
            // A field the edit left alone still shares its text with the value read.
            const QString &a = *std::get_if<QString>(&m_v), &b = *std::get_if<QString>(&other.m_v);
            // The size is checked along with the pointer, since equal start addresses alone do not
            // prove equal length. If either differs, the text itself is compared.
            return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
        }
        default:
            return m_v == other.m_v;
        }
    }
    // Mixed kinds can be equal: Int32 5 equals Double 5.0. Code that must notice a change of kind
    // has to compare kind() as well, as TDeltaRow::Changed does.
    return compare(*this, other) == 0;
}

// Returns -1, 0 or 1. The steps run from the most exact comparison to the loosest: nulls, same
// kind, numeric, string converted to the other side's kind, and finally plain text.
int Variant::compare(const Variant &a, const Variant &b, bool caseInsensitive)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const Kind ka = a.kind(), kb = b.kind();
    if (ka == String && kb == String) {
        const int c = std::get<QString>(a.m_v).compare(
            std::get<QString>(b.m_v), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == kb) {
        switch (ka) {
        case Int32: {
            auto x = std::get<std::int32_t>(a.m_v), y = std::get<std::int32_t>(b.m_v);
            // The second comparison converts to 1 or 0, which completes the three-way result.
            return x < y ? -1 : x > y;
        }
        case Int64: {
            auto x = std::get<std::int64_t>(a.m_v), y = std::get<std::int64_t>(b.m_v);
            return x < y ? -1 : x > y;
        }
        case DecimalKind: {
            auto x = std::get<Decimal>(a.m_v), y = std::get<Decimal>(b.m_v);
            return x < y ? -1 : x > y;
        }
        case Bool: {
            // Between two booleans false sorts before true. Against a number true counts as -1, so
            // it is less than 0 and not equal to 1.
            int x = std::get<bool>(a.m_v), y = std::get<bool>(b.m_v);
            return x < y ? -1 : x > y;
        }
        case Bytes: {
            int c = std::get<QByteArray>(a.m_v).compare(std::get<QByteArray>(b.m_v));
            return c < 0 ? -1 : c > 0;
        }
        // Two doubles or two dates leave the switch here and are compared as doubles below.
        default:
            break;
        }
    }
    if (isNumericKind(ka) && isNumericKind(kb)) {
        // A decimal against an integer or boolean is compared as decimal. Once a double or date is
        // involved, both sides go through double.
        if ((ka == DecimalKind || kb == DecimalKind) && ka != Double && kb != Double &&
            ka != DateTime && kb != DateTime) {
            const Decimal x = a.toDecimal(), y = b.toDecimal();
            return x < y ? -1 : x > y;
        }
        // Integers stay in 64 bits because a double has 53 bits of precision: 9007199254740993 and
        // 9007199254740992 would compare as equal.
        if ((ka == Int32 || ka == Int64) && (kb == Int32 || kb == Int64)) {
            const auto x = a.toInt64(), y = b.toInt64();
            return x < y ? -1 : x > y;
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y;
    }
    // A string against a number or date: compare in the other value's terms when the text
    // converts, else as text.
    try {
        // "10" against 9 converts to 10 and gives 1, whereas as text it would sort first. "abc"
        // against 9 raises inside the conversion, is caught, and ends in the text comparison. The
        // recursive call has two numeric sides, so it goes no deeper.
        if (ka == String && isNumericKind(kb)) {
            const Variant conv = kb == DateTime ? Variant(a.toDateTime())
                                                : (kb == DecimalKind ? Variant(a.toDecimal())
                                                                     : Variant(a.toDouble()));
            return compare(conv, b, caseInsensitive);
        }
        // Swapping the sides reuses the branch above, and the minus sign restores the order. The
        // inner call handles its own conversion failure.
        if (kb == String && isNumericKind(ka))
            return -compare(b, a, caseInsensitive);
    } catch (const EConvertError &) {
    }
    // Bytes against another kind also end here. They are never parsed as numbers, so the bytes "7"
    // equal Int32 7 but "007" does not, although the string "007" does.
    const int c = a.toString().compare(b.toString(),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
