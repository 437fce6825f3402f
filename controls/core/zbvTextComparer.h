#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

/// Bob Jenkins' lookup3 hash of a byte block, little-endian form.
std::uint32_t HashLittle(const void *key, std::size_t length, std::uint32_t initval);

/// Case-insensitive text keys for dictionaries: texts equal after upper-casing are one key.
/// Usable as both the hash and the equality of a std::unordered_map.
class TTextEqualityComparer
{
public:
    virtual ~TTextEqualityComparer() = default;
    virtual bool Equals(const QString &Left, const QString &Right) const;
    /// 0 for empty text; otherwise HashLittle (initial value 0) over the UTF-16 bytes of the
    /// upper-cased text.
    virtual int GetHashCode(const QString &Value) const;

    bool operator()(const QString &Left, const QString &Right) const { return Equals(Left, Right); }
    std::size_t operator()(const QString &Value) const { return std::uint32_t(GetHashCode(Value)); }
};
