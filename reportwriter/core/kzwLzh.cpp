#include "reportwriter/core/kzwLzh.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <vector>

namespace kzwlzh {

constexpr int DICBIT = 13;
constexpr int DICSIZ = 1 << DICBIT;
constexpr int DICMASK = DICSIZ - 1;
constexpr int MAXMATCH = 256;
constexpr int THRESHOLD = 3;
constexpr int NC = 256 + MAXMATCH - THRESHOLD + 1; // 510
constexpr int CBIT = 9;
constexpr int NP = DICBIT + 1; // 14
constexpr int PBIT = 4;
constexpr int NT = 16 + 3; // 19
constexpr int TBIT = 5;
constexpr int MAXBITS = 16;
constexpr int CTABLEBITS = 12;
constexpr int PTTABLEBITS = 8;

// ---- Code lengths and codes ------------------------------------------------------------------

// Huffman code lengths for `freq`, none longer than 16 bits. Answers how many symbols occur and,
// when it is one or none, which (0 when none): such a table is written in its one-symbol form.
int makeLengths(const quint32 *freq, int n, quint8 *len, int &single)
{
    std::fill(len, len + n, 0);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (freq[i])
            used.push_back(i);
    single = used.empty() ? 0 : used.front();
    if (used.size() < 2)
        return int(used.size());

    // Nodes 0..n-1 are the symbols; inner nodes follow.
    std::vector<quint64> weight(freq, freq + n);
    std::vector<int> parent(size_t(n), -1);
    using Item = std::pair<quint64, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s : used)
        heap.push({freq[s], s});
    while (heap.size() > 1) {
        const Item a = heap.top();
        heap.pop();
        const Item b = heap.top();
        heap.pop();
        const int node = int(weight.size());
        weight.push_back(a.first + b.first);
        parent.push_back(-1);
        parent[size_t(a.second)] = node;
        parent[size_t(b.second)] = node;
        heap.push({a.first + b.first, node});
    }
    std::vector<int> depth(weight.size(), 0);
    for (int node = int(weight.size()) - 2; node >= 0; --node)
        if (parent[size_t(node)] >= 0)
            depth[size_t(node)] = depth[size_t(parent[size_t(node)])] + 1;

    int lenCount[MAXBITS + 1] = {};
    bool tooLong = false;
    for (int s : used) {
        const int d = depth[size_t(s)];
        tooLong = tooLong || d > MAXBITS;
        ++lenCount[std::min(d, MAXBITS)];
        len[s] = quint8(std::min(d, MAXBITS));
    }
    if (!tooLong)
        return int(used.size());

    // Squeeze the over-long codes into 16 bits and keep the code complete, then give the
    // shortest codes to the most frequent symbols.
    quint32 cum = 0;
    for (int i = 1; i <= MAXBITS; ++i)
        cum += quint32(lenCount[i]) << (MAXBITS - i);
    while (cum != (1u << MAXBITS)) {
        --lenCount[MAXBITS];
        for (int i = MAXBITS - 1; i > 0; --i) {
            if (lenCount[i]) {
                --lenCount[i];
                lenCount[i + 1] += 2;
                break;
            }
        }
        --cum;
    }
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    size_t k = 0;
    for (int i = 1; i <= MAXBITS; ++i)
        for (int c = 0; c < lenCount[i]; ++c)
            len[used[k++]] = quint8(i);
    return int(used.size());
}

// Canonical codes: shorter codes first, symbols in order within a length.
void makeCodes(const quint8 *len, int n, quint16 *code)
{
    quint16 count[MAXBITS + 2] = {};
    for (int i = 0; i < n; ++i)
        ++count[len[i]];
    quint16 start[MAXBITS + 2] = {};
    for (int i = 1; i <= MAXBITS; ++i)
        start[i + 1] = quint16((start[i] + count[i]) << 1);
    for (int i = 0; i < n; ++i)
        code[i] = len[i] ? start[len[i]]++ : 0;
}

// ---- Decoding tables -------------------------------------------------------------------------

// A table from the next 16 bits of the stream to a symbol: a direct table for codes up to
// `bits` long, and a canonical search for longer ones.
struct DecodeTable
{
    int bits = 0;
    bool single = false;
    int singleSymbol = 0;
    std::vector<quint16> direct; // symbol << 5 | length; 0 for a longer code
    quint32 limit[MAXBITS + 1] = {};
    quint32 first[MAXBITS + 1] = {};
    int offset[MAXBITS + 1] = {};
    std::vector<quint16> sorted;

    void setSingle(int symbol)
    {
        single = true;
        singleSymbol = symbol;
    }

    void build(const quint8 *len, int n, int tableBits)
    {
        single = false;
        bits = tableBits;
        int count[MAXBITS + 1] = {};
        for (int i = 0; i < n; ++i)
            ++count[len[i]];
        quint32 total = 0;
        for (int i = 1; i <= MAXBITS; ++i)
            total += quint32(count[i]) << (MAXBITS - i);
        if (total != (1u << MAXBITS))
            throw ELZHBADDECODETABLE();
        quint32 next = 0;
        int index = 0;
        for (int i = 1; i <= MAXBITS; ++i) {
            first[i] = next;
            offset[i] = index;
            next += quint32(count[i]) << (MAXBITS - i);
            limit[i] = next;
            index += count[i];
        }
        sorted.assign(size_t(index), 0);
        int fill[MAXBITS + 1];
        std::copy(offset, offset + MAXBITS + 1, fill);
        for (int i = 0; i < n; ++i)
            if (len[i])
                sorted[size_t(fill[len[i]]++)] = quint16(i);
        direct.assign(size_t(1) << bits, 0);
        for (int l = 1; l <= bits; ++l) {
            for (int k = 0; k < count[l]; ++k) {
                const quint32 code = (first[l] >> (MAXBITS - l)) + quint32(k);
                const quint32 from = code << (bits - l);
                const quint16 entry = quint16(sorted[size_t(offset[l] + k)] << 5 | l);
                std::fill(direct.begin() + from, direct.begin() + from + (1u << (bits - l)), entry);
            }
        }
    }
};

// ---- Bits in and out -------------------------------------------------------------------------

class BitReader
{
public:
    explicit BitReader(const TLzhDecoder::Source &source) : m_source(source) {}

    quint32 peek16()
    {
        if (m_count < 16)
            refill();
        return quint32(m_buffer >> (m_count - 16)) & 0xFFFF;
    }

    void skip(int n)
    {
        if (m_count < n)
            refill();
        m_count -= n;
        // Bits past the end of the input are zeros the stream never wrote.
        if (m_count < m_padding)
            throw ELZHBADDECODETABLE();
    }

    quint32 get(int n)
    {
        if (n == 0)
            return 0;
        if (m_count < n)
            refill();
        const quint32 value = quint32(m_buffer >> (m_count - n)) & ((1u << n) - 1);
        skip(n);
        return value;
    }

    /// True when what is left of the input is only the zero bits that end a stream (the
    /// encoder's 7 and those completing its last byte).
    bool atEnd()
    {
        int realBits = m_count - m_padding;
        if (realBits > 0 && (m_buffer >> m_padding) & ((quint64(1) << realBits) - 1))
            return false;
        realBits += 8 * (m_end - m_pos);
        for (int i = m_pos; i < m_end; ++i)
            if (m_chunk[size_t(i)])
                return false;
        if (!m_ended) {
            std::array<char, 16> rest{};
            const qint64 got = m_source(rest.data(), qint64(rest.size()));
            for (qint64 i = 0; i < got; ++i)
                if (rest[size_t(i)])
                    return false;
            realBits += 8 * int(std::max<qint64>(got, 0));
        }
        return realBits <= 14;
    }

private:
    void refill()
    {
        while (m_count <= 56) {
            if (m_pos == m_end && !m_ended) {
                const qint64 got = m_source(m_chunk.data(), qint64(m_chunk.size()));
                m_pos = 0;
                m_end = got > 0 ? int(got) : 0;
                m_ended = got <= 0;
            }
            quint8 byte = 0;
            if (m_pos < m_end) {
                byte = quint8(m_chunk[size_t(m_pos++)]);
            } else {
                m_padding += 8;
                if (m_padding > 64)
                    throw ELZHBADDECODETABLE();
            }
            m_buffer = (m_buffer << 8) | byte;
            m_count += 8;
        }
    }

    const TLzhDecoder::Source &m_source;
    std::array<char, kzwLzhDictionarySize> m_chunk{};
    int m_pos = 0;
    int m_end = 0;
    bool m_ended = false;
    quint64 m_buffer = 0;
    int m_count = 0;
    int m_padding = 0;
};

class BitWriter
{
public:
    explicit BitWriter(TLzhEncoder::Sink &sink) : m_sink(sink)
    {
        m_out.reserve(kzwLzhDictionarySize);
    }

    void put(int n, quint32 value)
    {
        if (n == 0)
            return;
        m_buffer = (m_buffer << n) | (value & ((1u << n) - 1));
        m_count += n;
        while (m_count >= 8) {
            m_count -= 8;
            m_out.push_back(char(m_buffer >> m_count));
            if (int(m_out.size()) == kzwLzhDictionarySize)
                flush();
        }
    }

    void finish()
    {
        if (m_count > 0)
            put(8 - m_count, 0);
        flush();
    }

    void flush()
    {
        if (!m_out.empty()) {
            m_sink(m_out.data(), qint64(m_out.size()));
            m_written += qint64(m_out.size());
            m_out.clear();
        }
    }

    qint64 written() const { return m_written + qint64(m_out.size()); }

private:
    TLzhEncoder::Sink &m_sink;
    std::vector<char> m_out;
    quint64 m_buffer = 0;
    int m_count = 0;
    qint64 m_written = 0;
};

int positionCode(int p)
{
    int code = 0;
    while (p) {
        ++code;
        p >>= 1;
    }
    return code;
}

} // namespace kzwlzh
using namespace kzwlzh;

ELZHBADDECODETABLE::ELZHBADDECODETABLE() : Exception(SLzhBadDecodeTable) {}

TKzwCrc16::TKzwCrc16()
{
    for (quint32 i = 0; i < 256; ++i) {
        quint32 r = i;
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        m_table[i] = quint16(r);
    }
}

quint16 TKzwCrc16::Update(quint16 crc, const char *data, qint64 size) const
{
    for (qint64 i = 0; i < size; ++i)
        crc = quint16((crc >> 8) ^ m_table[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

// ---- Encoder ---------------------------------------------------------------------------------

struct TLzhEncoder::State
{
    static constexpr int HashBits = 15;
    static constexpr int HashSize = 1 << HashBits;
    static constexpr int MaxChain = 48;
    // Matches reach back at most one byte less than the dictionary, so a position's chain link
    // is never overwritten while it can still be found.
    static constexpr int MaxDistance = DICSIZ - 1;

    explicit State(Sink s) : sink(std::move(s)), bits(sink)
    {
        head.assign(HashSize, -1);
        prev.assign(DICSIZ, -1);
        codes.reserve(kzwLzhBlockBufferLimit);
    }

    struct Code
    {
        quint16 c;
        quint16 p;
    };

    Sink sink;
    BitWriter bits;
    std::vector<quint8> window; // input from absolute position `base`
    qint64 base = 0;
    qint64 pos = 0; // next position to encode
    qint64 end = 0; // bytes written so far
    std::vector<qint64> head;
    std::vector<qint64> prev;
    std::vector<Code> codes;
    int bufferBytes = 0;
    quint32 cFreq[NC] = {};
    quint32 pFreq[NP] = {};
    quint32 tFreq[NT] = {};
    quint8 cLen[NC] = {};
    quint16 cCode[NC] = {};
    quint8 ptLen[NT] = {};
    quint16 ptCode[NT] = {};
    bool any = false;

    quint8 at(qint64 p) const { return window[size_t(p - base)]; }

    int hashAt(qint64 p) const
    {
        const quint8 *b = &window[size_t(p - base)];
        return int(((quint32(b[0]) << 10) ^ (quint32(b[1]) << 5) ^ b[2]) & (HashSize - 1));
    }

    void insert(qint64 p)
    {
        const int h = hashAt(p);
        prev[size_t(p & DICMASK)] = head[size_t(h)];
        head[size_t(h)] = p;
    }

    void findMatch(qint64 p, qint64 avail, int &bestLen, int &bestDist) const
    {
        bestLen = 0;
        bestDist = 0;
        const int maxLen = int(std::min<qint64>(MAXMATCH, avail));
        if (maxLen < THRESHOLD)
            return;
        const quint8 *cur = &window[size_t(p - base)];
        qint64 cand = head[size_t(hashAt(p))];
        int chain = MaxChain;
        while (cand >= 0 && p - cand <= MaxDistance && chain-- > 0) {
            const quint8 *m = &window[size_t(cand - base)];
            if (m[bestLen] == cur[bestLen] && m[0] == cur[0]) {
                int l = 0;
                while (l < maxLen && m[l] == cur[l])
                    ++l;
                if (l > bestLen) {
                    bestLen = l;
                    bestDist = int(p - cand);
                    if (l == maxLen)
                        break;
                }
            }
            const qint64 next = prev[size_t(cand & DICMASK)];
            if (next >= cand)
                break;
            cand = next;
        }
        if (bestLen < THRESHOLD)
            bestLen = 0;
    }

    void addCode(quint16 c, quint16 p, bool match)
    {
        const int need = (match ? 3 : 1) + ((codes.size() % 8) == 0 ? 1 : 0);
        if (bufferBytes + need > kzwLzhBlockBufferLimit)
            sendBlock();
        bufferBytes += (match ? 3 : 1) + ((codes.size() % 8) == 0 ? 1 : 0);
        codes.push_back({c, p});
        ++cFreq[c];
        if (match)
            ++pFreq[positionCode(p)];
    }

    // Encodes positions while a full match can be seen ahead (or, at the end, all of them).
    void process(bool final)
    {
        while (pos < end && (final || end - pos >= MAXMATCH + THRESHOLD)) {
            const qint64 avail = end - pos;
            int len = 0;
            int dist = 0;
            if (avail >= THRESHOLD)
                findMatch(pos, avail, len, dist);
            if (len >= THRESHOLD) {
                addCode(quint16(256 + len - THRESHOLD), quint16(dist - 1), true);
                for (int k = 0; k < len; ++k, ++pos)
                    if (end - pos >= THRESHOLD)
                        insert(pos);
            } else {
                addCode(at(pos), 0, false);
                if (avail >= THRESHOLD)
                    insert(pos);
                ++pos;
            }
        }
        // Keep one dictionary behind the position; drop the rest.
        const qint64 keep = pos - DICSIZ;
        if (keep - base > 4 * DICSIZ) {
            window.erase(window.begin(), window.begin() + (keep - base));
            base = keep;
        }
    }

    void countTFreq(int n)
    {
        std::fill(tFreq, tFreq + NT, 0);
        int i = 0;
        while (i < n) {
            const int k = cLen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2)
                    tFreq[0] += quint32(count);
                else if (count <= 18)
                    ++tFreq[1];
                else if (count == 19) {
                    ++tFreq[0];
                    ++tFreq[1];
                } else
                    ++tFreq[2];
            } else {
                ++tFreq[k + 2];
            }
        }
    }

    void writePtLen(int n, int nbit, int special)
    {
        while (n > 0 && ptLen[n - 1] == 0)
            --n;
        bits.put(nbit, quint32(n));
        int i = 0;
        while (i < n) {
            const int k = ptLen[i++];
            if (k <= 6)
                bits.put(3, quint32(k));
            else
                bits.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                while (i < 6 && ptLen[i] == 0)
                    ++i;
                bits.put(2, quint32(i - 3));
            }
        }
    }

    void writeCLen(int n)
    {
        bits.put(CBIT, quint32(n));
        int i = 0;
        while (i < n) {
            const int k = cLen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) {
                    for (int j = 0; j < count; ++j)
                        bits.put(ptLen[0], ptCode[0]);
                } else if (count <= 18) {
                    bits.put(ptLen[1], ptCode[1]);
                    bits.put(4, quint32(count - 3));
                } else if (count == 19) {
                    bits.put(ptLen[0], ptCode[0]);
                    bits.put(ptLen[1], ptCode[1]);
                    bits.put(4, 15);
                } else {
                    bits.put(ptLen[2], ptCode[2]);
                    bits.put(CBIT, quint32(count - 20));
                }
            } else {
                bits.put(ptLen[k + 2], ptCode[k + 2]);
            }
        }
    }

    void sendBlock()
    {
        if (codes.empty())
            return;
        any = true;
        bits.put(16, quint32(codes.size()));
        int single = 0;
        if (makeLengths(cFreq, NC, cLen, single) >= 2) {
            makeCodes(cLen, NC, cCode);
            int n = NC;
            while (n > 0 && cLen[n - 1] == 0)
                --n;
            countTFreq(n);
            int tSingle = 0;
            if (makeLengths(tFreq, NT, ptLen, tSingle) >= 2) {
                makeCodes(ptLen, NT, ptCode);
                writePtLen(NT, TBIT, 3);
            } else {
                std::fill(ptLen, ptLen + NT, 0);
                bits.put(TBIT, 0);
                bits.put(TBIT, quint32(tSingle));
            }
            writeCLen(n);
        } else {
            std::fill(cLen, cLen + NC, 0);
            bits.put(TBIT, 0);
            bits.put(TBIT, 0);
            bits.put(CBIT, 0);
            bits.put(CBIT, quint32(single));
        }
        int pSingle = 0;
        if (makeLengths(pFreq, NP, ptLen, pSingle) >= 2) {
            makeCodes(ptLen, NP, ptCode);
            writePtLen(NP, PBIT, -1);
        } else {
            std::fill(ptLen, ptLen + NP, 0);
            bits.put(PBIT, 0);
            bits.put(PBIT, quint32(pSingle));
        }
        for (const Code &code : codes) {
            bits.put(cLen[code.c], cCode[code.c]);
            if (code.c >= 256) {
                const int pc = positionCode(code.p);
                bits.put(ptLen[pc], ptCode[pc]);
                if (pc > 1)
                    bits.put(pc - 1, code.p);
            }
        }
        codes.clear();
        bufferBytes = 0;
        std::fill(cFreq, cFreq + NC, 0);
        std::fill(pFreq, pFreq + NP, 0);
    }
};

TLzhEncoder::TLzhEncoder(Sink sink) : d(std::make_unique<State>(std::move(sink))) {}

TLzhEncoder::~TLzhEncoder() = default;

void TLzhEncoder::Write(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    d->window.insert(d->window.end(), reinterpret_cast<const quint8 *>(data),
                     reinterpret_cast<const quint8 *>(data) + size);
    d->end += size;
    d->process(false);
}

void TLzhEncoder::Finish()
{
    d->process(true);
    d->sendBlock();
    if (d->any) {
        d->bits.put(7, 0);
        d->bits.finish();
    }
}

qint64 TLzhEncoder::BytesOut() const
{
    return d->bits.written();
}

// ---- Decoder ---------------------------------------------------------------------------------

namespace kzwlzh {

struct Decoder
{
    BitReader in;
    DecodeTable cTable;
    DecodeTable ptTable; // code-length codes while reading a block head, then positions
    quint8 cLen[NC] = {};
    quint8 ptLen[NT] = {};
    quint32 blockSize = 0;

    explicit Decoder(const TLzhDecoder::Source &source) : in(source) {}

    int decode(const DecodeTable &table)
    {
        if (table.single)
            return table.singleSymbol;
        const quint32 v = in.peek16();
        const quint16 entry = table.direct[v >> (MAXBITS - table.bits)];
        if (entry) {
            in.skip(entry & 31);
            return entry >> 5;
        }
        for (int l = table.bits + 1; l <= MAXBITS; ++l) {
            if (v < table.limit[l]) {
                in.skip(l);
                return table
                    .sorted[size_t(table.offset[l]) + ((v - table.first[l]) >> (MAXBITS - l))];
            }
        }
        throw ELZHBADDECODETABLE();
    }

    void readPtLen(int nn, int nbit, int special)
    {
        const int n = int(in.get(nbit));
        if (n == 0) {
            const int c = int(in.get(nbit));
            if (c >= nn)
                throw ELZHBADDECODETABLE();
            std::fill(ptLen, ptLen + NT, 0);
            ptTable.setSingle(c);
            return;
        }
        if (n > nn)
            throw ELZHBADDECODETABLE();
        int i = 0;
        while (i < n) {
            int c = int(in.get(3));
            if (c == 7) {
                while (in.get(1)) {
                    if (++c > MAXBITS)
                        throw ELZHBADDECODETABLE();
                }
            }
            ptLen[i++] = quint8(c);
            if (i == special) {
                int zeros = int(in.get(2));
                if (i + zeros > nn)
                    throw ELZHBADDECODETABLE();
                while (zeros-- > 0)
                    ptLen[i++] = 0;
            }
        }
        while (i < nn)
            ptLen[i++] = 0;
        ptTable.build(ptLen, nn, PTTABLEBITS);
    }

    void readCLen()
    {
        const int n = int(in.get(CBIT));
        if (n == 0) {
            const int c = int(in.get(CBIT));
            if (c >= NC)
                throw ELZHBADDECODETABLE();
            std::fill(cLen, cLen + NC, 0);
            cTable.setSingle(c);
            return;
        }
        if (n > NC)
            throw ELZHBADDECODETABLE();
        int i = 0;
        while (i < n) {
            const int c = decode(ptTable);
            if (c <= 2) {
                int count = c == 0 ? 1 : c == 1 ? int(in.get(4)) + 3 : int(in.get(CBIT)) + 20;
                if (i + count > n)
                    throw ELZHBADDECODETABLE();
                while (count-- > 0)
                    cLen[i++] = 0;
            } else {
                cLen[i++] = quint8(c - 2);
            }
        }
        while (i < NC)
            cLen[i++] = 0;
        cTable.build(cLen, NC, CTABLEBITS);
    }

    int decodeC()
    {
        if (blockSize == 0) {
            blockSize = in.get(16);
            if (blockSize == 0)
                throw ELZHBADDECODETABLE();
            readPtLen(NT, TBIT, 3);
            readCLen();
            readPtLen(NP, PBIT, -1);
        }
        --blockSize;
        return decode(cTable);
    }

    int decodeP()
    {
        int j = decode(ptTable);
        if (j > 1)
            j = int((1u << (j - 1)) + in.get(j - 1));
        return j;
    }
};

} // namespace kzwlzh

void TLzhDecoder::Decode(const Source &source, qint64 fullSize, const Sink &sink)
{
    if (fullSize <= 0)
        return;
    Decoder decoder(source);
    std::vector<char> ring(DICSIZ, ' ');
    int loc = 0;
    qint64 produced = 0;
    auto put = [&](char c) {
        ring[size_t(loc++)] = c;
        if (loc == DICSIZ) {
            sink(ring.data(), DICSIZ);
            loc = 0;
        }
    };
    while (produced < fullSize) {
        const int c = decoder.decodeC();
        if (c < 256) {
            put(char(c));
            ++produced;
            continue;
        }
        const qint64 length = std::min<qint64>(c - 256 + THRESHOLD, fullSize - produced);
        int from = (loc - decoder.decodeP() - 1) & DICMASK;
        for (qint64 k = 0; k < length; ++k) {
            put(ring[size_t(from)]);
            from = (from + 1) & DICMASK;
        }
        produced += length;
    }
    // A stream ends with its last block: a longer block count or more data is damage.
    if (decoder.blockSize != 0 || !decoder.in.atEnd())
        throw ELZHBADDECODETABLE();
    if (loc > 0)
        sink(ring.data(), loc);
}

QByteArray LzhCompress(const QByteArray &data)
{
    QByteArray out;
    TLzhEncoder encoder([&out](const char *bytes, qint64 size) { out.append(bytes, size); });
    encoder.Write(data.constData(), data.size());
    encoder.Finish();
    return out;
}

QByteArray LzhExpand(const QByteArray &stream, qint64 fullSize)
{
    QByteArray out;
    qint64 at = 0;
    TLzhDecoder::Decode(
        [&](char *buffer, qint64 max) {
            const qint64 n = std::min(max, qint64(stream.size()) - at);
            std::memcpy(buffer, stream.constData() + at, size_t(n));
            at += n;
            return n;
        },
        fullSize, [&out](const char *bytes, qint64 size) { out.append(bytes, size); });
    return out;
}
