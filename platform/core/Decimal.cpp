/*
 * Does four-decimal arithmetic on 64-bit integers that hold the value times 10 000. Products,
 * quotients and changes of scale are formed in 128 bits, brought down by divideRounded and
 * narrowed by checked, which raises EConvertError when the result does not fit. Sums and
 * differences stay in 64 bits and test for overflow directly. Text is read digit by digit without
 * passing through a double, and doubles are first turned into fifteen-digit text so that halves
 * are seen as written.
 */
#include "platform/core/Decimal.h"

#include "platform/core/Exception.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace {

const char *const DecimalOverflowMessage = "Decimal overflow";
const char *const DivisionByZeroMessage = "Division by zero";
const char *const InvalidDecimalMessage = "'%1' is not a valid floating point value";

using Wide = __int128;

// Index n holds 10^n. The last entry, 10^18, is the largest power of ten that fits 64 bits, so
// callers must keep the index within 0 to 18.
constexpr std::int64_t Powers10[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000LL,
                                     100000000000LL,
                                     1000000000000LL,
                                     10000000000000LL,
                                     100000000000000LL,
                                     1000000000000000LL,
                                     10000000000000000LL,
                                     100000000000000000LL,
                                     1000000000000000000LL};

[[noreturn]] void raiseOverflow()
{
    throw EConvertError(QString::fromLatin1(DecimalOverflowMessage));
}

std::int64_t checked(Wide value)
{
    if (value > Wide(std::numeric_limits<std::int64_t>::max()) ||
        value < Wide(std::numeric_limits<std::int64_t>::min()))
        raiseOverflow();
    return std::int64_t(value);
}

enum class Rounding { HalfEven, HalfUp, Truncate };

/// num / den (den > 0) rounded as asked; the remainder decides, so no precision is lost.
Wide divideRounded(Wide num, Wide den, Rounding mode)
{
    // Division truncates towards zero and the remainder takes the sign of num.
    Wide quotient = num / den;
    const Wide remainder = num % den;
    if (remainder == 0 || mode == Rounding::Truncate)
        return quotient;
    // Doubling the remainder compares it with one half exactly, also when den is odd.
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    // The sign comes from num because the quotient may be 0: -3 / 4 gives quotient 0 and remainder
    // -3, and must become -1.
    const int sign = num < 0 ? -1 : 1;
    // On an exact half, 25 / 10 stays 2 with HalfEven because 2 is even, while 35 / 10 becomes 4.
    // HalfUp moves away from zero: 25 / 10 gives 3 and -25 / 10 gives -3.
    if (twice > den || (twice == den && (mode == Rounding::HalfUp || (quotient % 2) != 0)))
        quotient += sign;
    return quotient;
}

int checkedPlaces(int places)
{
    // This range also keeps the index Scale - places inside Powers10.
    if (places < 0 || places > Decimal::Scale)
        throw EConvertError(QStringLiteral("Invalid number of decimal places: %1").arg(places));
    return places;
}

std::int64_t roundRaw(std::int64_t raw, int places, Rounding mode)
{
    // For 1.2350 at two places the unit is 100: 12350 / 100 is 123 with a half left, 123 is odd,
    // so it becomes 124 and then 12400, which is 1.24. Multiplying back can pass the 64-bit limit,
    // hence the check.
    const std::int64_t unit = Powers10[Decimal::Scale - checkedPlaces(places)];
    return checked(divideRounded(raw, unit, mode) * unit);
}

// Returns false for malformed text but raises when the number is too large, so callers must handle
// both. On false, out is left as it was.
bool parse(const QString &source, std::int64_t &out)
{
    const QString text = source.trimmed();
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Wide whole = 0;
    int wholeDigits = 0;
    bool lastWasComma = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            whole = whole * 10 + (c.unicode() - '0');
            // Testing after each digit keeps whole below 2^63, so neither it nor its product with
            // Factor can overflow 128 bits, however long the text is.
            if (whole > Wide(std::numeric_limits<std::int64_t>::max()))
                raiseOverflow();
            ++wholeDigits;
            lastWasComma = false;
        } else if (c == u',') {
            // Thousands separators only between digits of the whole part.
            if (wholeDigits == 0 || lastWasComma)
                return false;
            lastWasComma = true;
        } else {
            break;
        }
    }
    // A comma must be followed by another digit, so "1," and "1,.5" are refused.
    if (lastWasComma)
        return false;
    Wide fraction = 0;
    int fractionDigits = 0;
    if (i < n && text[i] == u'.') {
        for (++i; i < n; ++i) {
            const QChar c = text[i];
            if (!(c.isDigit() && c.unicode() < 128))
                return false;
            const int digit = c.unicode() - '0';
            // Digits past the fourth decimal are accepted only as zeros: "1.23450" parses,
            // "1.23456" does not.
            if (fractionDigits < Decimal::Scale) {
                fraction = fraction * 10 + digit;
            } else if (digit != 0) {
                return false;
            }
            ++fractionDigits;
        }
    }
    // Leftover characters or a text without digits fail; "5." and ".5" both pass.
    if (i != n || (wholeDigits == 0 && fractionDigits == 0))
        return false;
    // Pads the fraction to four digits: ".5" has read 5 and becomes 5000.
    for (int d = std::min(fractionDigits, int(Decimal::Scale)); d < Decimal::Scale; ++d)
        fraction *= 10;
    Wide value = whole * Decimal::Factor + fraction;
    // The sign is applied before the range check because the lowest 64-bit value has no positive
    // counterpart.
    if (negative)
        value = -value;
    out = checked(value);
    return true;
}

} // namespace

Decimal Decimal::fromScaled(std::int64_t value, int scale)
{
    // Zero is zero at any scale, so it must not reach the overflow test below.
    if (value == 0)
        return Decimal();
    if (scale < 0) {
        // Anything scaled up by more than 10^15 no longer fits.
        if (-scale > 15)
            raiseOverflow();
        // With at most 10^15 times Factor, the product of a 64-bit value still fits 128 bits.
        return fromRaw(checked(Wide(value) * Powers10[-scale] * Factor));
    }
    if (scale <= Scale)
        return fromRaw(checked(Wide(value) * Powers10[Scale - scale]));
    if (scale - Scale > 18)
        return Decimal();
    // For example 1234550 at scale 6 is divided by 100: 12345 with a half left, rounded to the
    // even 12346, which is 1.2346.
    return fromRaw(checked(divideRounded(value, Powers10[scale - Scale], Rounding::HalfEven)));
}

Decimal Decimal::fromDouble(double value)
{
    const double scaled = value * double(Factor);
    // 2^63 is the first double outside the 64-bit range.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
        scaled < -9223372036854775808.0)
        raiseOverflow();
    if (value == 0)
        return Decimal();
    // Rounded from the fifteen significant digits a double stands for, so that 0.00015 is
    // read as the half it was written as rather than the 1.4999... it is in binary.
    const QString text = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = text.indexOf(u'e');
    // The mantissa has fifteen digits, so the value is mantissa * 10^(e - 14). For 0.00015 it is
    // 150000000000000 and shift is -14; the division gives 1 and an exact half, which rounds to 2,
    // that is 0.0002.
    const Wide mantissa = text.left(e).remove(u'.').toLongLong();
    const int shift = text.mid(e + 1).toInt() - 14 + Scale;
    Wide raw = 0;
    if (shift >= 0)
        raw = shift > 18 ? Wide(1) << 100 : mantissa * Powers10[shift];
    else
        raw = -shift > 18 ? 0 : divideRounded(mantissa, Powers10[-shift], Rounding::HalfEven);
    return fromRaw(checked(value < 0 ? -raw : raw));
}

Decimal Decimal::fromString(const QString &text)
{
    std::int64_t raw = 0;
    if (!parse(text, raw))
        throw EConvertError(QString::fromLatin1(InvalidDecimalMessage).arg(text));
    return fromRaw(raw);
}

bool Decimal::tryFromString(const QString &text, Decimal &out)
{
    // An overflow in parse arrives as an exception and is reported as false too; out changes only
    // on success.
    try {
        std::int64_t raw = 0;
        if (!parse(text, raw))
            return false;
        out = fromRaw(raw);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

std::int64_t Decimal::toScaled(int scale) const
{
    // No range check is needed: dividing by 1 or more cannot make the magnitude larger.
    return std::int64_t(
        divideRounded(m_raw, Powers10[Scale - checkedPlaces(scale)], Rounding::HalfEven));
}

double Decimal::toDouble() const
{
    // Whole and fraction apart, so values beyond 2^53 / 10^4 keep their decimals' accuracy.
    return double(m_raw / Factor) + double(m_raw % Factor) / double(Factor);
}

QString Decimal::toString(int places) const
{
    const Wide scaled =
        divideRounded(m_raw, Powers10[Scale - checkedPlaces(places)], Rounding::HalfEven);
    // The sign is taken after rounding, so -0.001 at two places prints "0.00" without a minus.
    const bool negative = scaled < 0;
    // Unsigned so that the most negative value prints too.
    unsigned __int128 magnitude =
        negative ? (unsigned __int128)(-scaled) : (unsigned __int128)scaled;
    // Written backwards into a buffer that holds any value: 40 digits, the point, the sign and
    // the leading zeros of up to Scale places.
    char16_t buffer[64];
    char16_t *p = std::end(buffer);
    int written = 0;
    // Runs at least once so that zero yields a digit. The point goes in once the decimals are
    // written; with places 0 the count never matches and no point appears.
    do {
        // The digits below 2^64 are divided on 64 bits: a 128-bit division is a library call.
        const int digit = magnitude <= UINT64_MAX ? int(std::uint64_t(magnitude) % 10)
                                                  : int(magnitude % 10);
        magnitude = magnitude <= UINT64_MAX ? std::uint64_t(magnitude) / 10 : magnitude / 10;
        *--p = char16_t(u'0' + digit);
        if (++written == places)
            *--p = u'.';
    } while (magnitude != 0);
    // Fills in zeros when the number has fewer digits than decimals: raw 5 at four places gives
    // ".0005" here.
    while (written < places) {
        *--p = u'0';
        if (++written == places)
            *--p = u'.';
    }
    // The digits ended exactly at the point, so the whole part still needs its zero: ".1234"
    // becomes "0.1234".
    if (places > 0 && written == places)
        *--p = u'0';
    if (negative)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), std::end(buffer) - p);
}

QString Decimal::toString() const
{
    QString text = toString(Scale);
    qsizetype length = text.size();
    // Four decimals are always printed, so the trimming stops at the point at the latest and zeros
    // of the whole part stay: "100.0000" gives "100".
    while (text.at(length - 1) == u'0')
        --length;
    if (text.at(length - 1) == u'.')
        --length;
    text.truncate(length);
    return text;
}

Decimal Decimal::roundedHalfEven(int places) const
{
    return fromRaw(roundRaw(m_raw, places, Rounding::HalfEven));
}

Decimal Decimal::roundedHalfUp(int places) const
{
    // At one place 0.25 gives 0.3 here and 0.2 with roundedHalfEven; -0.25 gives -0.3.
    return fromRaw(roundRaw(m_raw, places, Rounding::HalfUp));
}

Decimal Decimal::truncated(int places) const
{
    return fromRaw(roundRaw(m_raw, places, Rounding::Truncate));
}

Decimal Decimal::operator+(Decimal other) const
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(m_raw, other.m_raw, &sum))
        raiseOverflow();
    return fromRaw(sum);
}

Decimal Decimal::operator-(Decimal other) const
{
    std::int64_t difference = 0;
    // Negation also comes through here as zero minus the value, so negating the lowest value
    // raises.
    if (__builtin_sub_overflow(m_raw, other.m_raw, &difference))
        raiseOverflow();
    return fromRaw(difference);
}

Decimal Decimal::operator*(Decimal other) const
{
    // Both operands carry Factor, so the product carries it twice and one is divided out: 1.5 *
    // 0.5 is 15000 * 5000 / 10000 = 7500, which is 0.75.
    return fromRaw(
        checked(divideRounded(Wide(m_raw) * Wide(other.m_raw), Factor, Rounding::HalfEven)));
}

Decimal Decimal::operator/(Decimal other) const
{
    if (other.m_raw == 0)
        throw EConvertError(QString::fromLatin1(DivisionByZeroMessage));
    // The quotient of two raw values would lose Factor, so it is multiplied in first: 1 / 3 is
    // 100000000 / 30000 = 3333, which is 0.3333.
    Wide num = Wide(m_raw) * Factor;
    Wide den = other.m_raw;
    // divideRounded needs a positive divisor. Negating in 128 bits also works for the lowest
    // 64-bit value.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromRaw(checked(divideRounded(num, den, Rounding::HalfEven)));
}

std::int64_t RoundHalfEven(double value)
{
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        raiseOverflow();
    const double floor = std::floor(value);
    const double difference = value - floor;
    auto result = std::int64_t(floor);
    // The floor lies below the value for negatives too, so rounding only ever steps up: -2.5 has
    // floor -3, which is odd, and becomes -2, while 2.5 stays at the even 2.
    if (difference > 0.5 || (difference == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}
