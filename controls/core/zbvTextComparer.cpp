/*
 * Compares and hashes text without regard to case. Equals and GetHashCode both work on
 * QString::toUpper(), which keeps the rule a hash table depends on: texts that compare equal have
 * the same hash. GetHashCode lays the upper-cased text out as bytes in a fixed order and passes
 * them to HashLittle, which folds 12-byte blocks with mix and finishes the tail with finalMix.
 */
#include "controls/core/zbvTextComparer.h"

#include <QtEndian>
#include <algorithm>

namespace {

// k must stay within 1 to 31, as it does in the calls below; a shift by 32 would be undefined.
inline std::uint32_t rot(std::uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline void mix(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c)
{
    a -= c;
    a ^= rot(c, 4);
    c += b;
    b -= a;
    b ^= rot(a, 6);
    a += c;
    c -= b;
    c ^= rot(b, 8);
    b += a;
    a -= c;
    a ^= rot(c, 16);
    c += b;
    b -= a;
    b ^= rot(a, 19);
    a += c;
    c -= b;
    c ^= rot(b, 4);
    b += a;
}

inline void finalMix(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c)
{
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
}

} // namespace

std::uint32_t HashLittle(const void *key, std::size_t length, std::uint32_t initval)
{
    const auto *k = static_cast<const unsigned char *>(key);
    std::uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + std::uint32_t(length) + initval;

    // Byte-wise reads give the little-endian result on any machine and any alignment.
    auto word = [](const unsigned char *p, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint32_t(p[i]) << (8 * i);
        return v;
    };
    // The test is > 12, not >=, so a last full block is left for finalMix: 24 bytes take one pass
    // here and leave 12.
    while (length > 12) {
        a += word(k, 4);
        b += word(k + 4, 4);
        c += word(k + 8, 4);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    if (length == 0)
        return c;
    a += word(k, std::min<std::size_t>(length, 4));
    if (length > 4)
        b += word(k + 4, std::min<std::size_t>(length - 4, 4));
    if (length > 8)
        c += word(k + 8, length - 8);
    finalMix(a, b, c);
    return c;
}

bool TTextEqualityComparer::Equals(const QString &Left, const QString &Right) const
{
    return Left.toUpper() == Right.toUpper();
}

int TTextEqualityComparer::GetHashCode(const QString &Value) const
{
    if (Value.isEmpty())
        return 0;
    const QString upper = Value.toUpper();
    // Sized from the upper-cased text, which can be longer than Value: "ß" becomes "SS", 4 bytes.
    QByteArray bytes(upper.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < upper.size(); ++i)
        qToLittleEndian<quint16>(upper[i].unicode(), bytes.data() + 2 * i);
    return int(HashLittle(bytes.constData(), std::size_t(bytes.size()), 0));
}
