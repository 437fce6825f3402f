#pragma once

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

// The compression of archived reports: the LZH stream of method -lh5- (an 8192-byte sliding
// dictionary with static Huffman blocks) and the 16-bit CRC the archive header sums. Both are
// this program's own code. The decoder reads untrusted bytes: every code table is checked to be
// a complete prefix code, every count against its limit, and it never writes more than the
// size it is asked for.

inline const QString SLzhBadDecodeTable = QStringLiteral("Bad decode table in archive!");

/// A block's code lengths are not a complete prefix code, or the stream ends inside a code.
class ELZHBADDECODETABLE : public Exception
{
public:
    ELZHBADDECODETABLE();
};

/// CRC-16/ARC: polynomial 0x8005 reflected, initial value 0, no final XOR. One table of 256
/// entries per object; the archive routines make one for each operation.
class TKzwCrc16
{
public:
    TKzwCrc16();
    quint16 Update(quint16 crc, const char *data, qint64 size) const;
    quint16 Calculate(const QByteArray &data) const
    {
        return Update(0, data.constData(), data.size());
    }

private:
    std::array<quint16, 256> m_table;
};

inline constexpr int kzwLzhDictionarySize = 8192;
/// The encoder ends a block when its code buffer (one byte per literal, three per match and one
/// flag byte per eight codes) would pass this size.
inline constexpr int kzwLzhBlockBufferLimit = 16360;

/// Compresses a byte stream as it is written. An empty stream gives no bytes; otherwise the
/// last block is followed by 7 zero bits and the stream ends on a byte boundary.
class TLzhEncoder
{
public:
    using Sink = std::function<void(const char *data, qint64 size)>;

    explicit TLzhEncoder(Sink sink);
    ~TLzhEncoder();
    TLzhEncoder(const TLzhEncoder &) = delete;
    TLzhEncoder &operator=(const TLzhEncoder &) = delete;

    void Write(const char *data, qint64 size);
    /// Encodes what is left and writes the end of the stream.
    void Finish();
    /// Bytes handed to the sink so far.
    qint64 BytesOut() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

/// Expands one -lh5- stream. `source` fills a buffer and answers the bytes it gave (0 at the
/// end); `sink` receives exactly `fullSize` bytes in pieces of at most the dictionary size.
/// Raises ELZHBADDECODETABLE for a broken table or a stream that ends too early.
class TLzhDecoder
{
public:
    using Source = std::function<qint64(char *data, qint64 maxSize)>;
    using Sink = std::function<void(const char *data, qint64 size)>;

    static void Decode(const Source &source, qint64 fullSize, const Sink &sink);
};

/// The whole of `data` compressed, and back (for tests and benchmarks).
QByteArray LzhCompress(const QByteArray &data);
QByteArray LzhExpand(const QByteArray &stream, qint64 fullSize);
