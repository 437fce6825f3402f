#pragma once

#include <QString>
#include <compare>
#include <cstdint>

/// An exact fixed-point number: a 64-bit integer scaled by 10 000 (four decimals).
/// Money, the class library's Currency and BCD values all travel as Decimal, never as double.
/// Arithmetic that overflows 64 bits raises EConvertError ("Decimal overflow").
class Decimal
{
public:
    static constexpr int Scale = 4;
    static constexpr std::int64_t Factor = 10000;

    constexpr Decimal() = default;
    /// Whole units: Decimal(12) is 12.0000.
    constexpr Decimal(int units) : m_raw(std::int64_t(units) * Factor) {}

    /// The scaled value itself: fromRaw(12345) is 1.2345.
    static constexpr Decimal fromRaw(std::int64_t raw)
    {
        Decimal d;
        d.m_raw = raw;
        return d;
    }
    /// value / 10^scale, exactly when scale <= 4, else rounded half to even to four places.
    /// This is how Firebird's scaled NUMERIC/DECIMAL values arrive (scale as a positive count).
    static Decimal fromScaled(std::int64_t value, int scale);
    /// Rounds half to even to four places, reading the double as its 15 significant digits
    /// (0.00015 is a half, not the 0.000149999... it is in binary).
    static Decimal fromDouble(double value);
    /// Parses "-1234.5678", "1,234.56" (thousands commas allowed), "+3", ".5". Raises
    /// EConvertError for anything else or more than four decimals that are not zeros.
    static Decimal fromString(const QString &text);
    /// Like fromString but returns false instead of raising.
    static bool tryFromString(const QString &text, Decimal &out);

    constexpr std::int64_t raw() const { return m_raw; }
    /// The value scaled to `scale` decimals (0..4), rounded half to even: for writing
    /// NUMERIC(p,scale).
    std::int64_t toScaled(int scale) const;
    double toDouble() const;
    /// Plain text with exactly `places` decimals (0..4), rounded half to even, '.' as separator,
    /// no thousands separators: "-1234.50".
    QString toString(int places) const;
    /// Plain text with trailing zero decimals removed: "12.5", "3", "-0.0001".
    QString toString() const;

    /// Rounds half to even to `places` decimals (0..4).
    Decimal roundedHalfEven(int places) const;
    /// Rounds half away from zero to `places` decimals (0..4).
    Decimal roundedHalfUp(int places) const;
    /// Drops the decimals beyond `places` (towards zero).
    Decimal truncated(int places) const;

    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    Decimal abs() const { return m_raw < 0 ? -*this : *this; }

    Decimal operator-() const { return Decimal() - *this; }
    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    /// The exact product rounded half to even to four places.
    Decimal operator*(Decimal other) const;
    /// The quotient rounded half to even to four places; raises EConvertError on division by zero.
    Decimal operator/(Decimal other) const;
    Decimal &operator+=(Decimal other) { return *this = *this + other; }
    Decimal &operator-=(Decimal other) { return *this = *this - other; }
    Decimal &operator*=(Decimal other) { return *this = *this * other; }
    Decimal &operator/=(Decimal other) { return *this = *this / other; }

    friend constexpr bool operator==(Decimal a, Decimal b) { return a.m_raw == b.m_raw; }
    friend constexpr auto operator<=>(Decimal a, Decimal b) { return a.m_raw <=> b.m_raw; }

private:
    std::int64_t m_raw = 0;
};

/// The class library's Currency is the same four-decimal fixed point.
using Currency = Decimal;

/// Rounds a double half to even to a whole number (the class library's Round, used for pixels).
std::int64_t RoundHalfEven(double value);
