// Archived reports: the -lh5- codec compressing and expanding a 50 MB page store (item records
// of a long report with its texts), against zlib's deflate and inflate of the same bytes at
// zlib's default level, measured in the same run. Goals: compress <= 3, expand <= 2.

#include "bench/RatioReporter.h"
#include "reportwriter/core/kzwLzh.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

namespace {

// Builds one 50 MB buffer of synthetic page data and times four jobs on it: zlib deflate, -lh5-
// compression, and the expansion of each result. The buffer is made once and shared, so both
// codecs see identical bytes. The compressing benchmarks report output size over input size as a
// counter, and the expanding ones compare their output with the buffer. The main function fills
// the buffer before the benchmarks start, then prints each -lh5- time against its zlib counterpart
// by benchmark name.
constexpr int StoreBytes = 50 * 1024 * 1024;

/// Bytes shaped like the item and binary files of a store: 24-byte records whose coordinates
/// and offsets move on, and the member lines they point to.
QByteArray pageStore()
{
    QByteArray bytes;
    bytes.reserve(StoreBytes);
    int line = 0;
    while (bytes.size() < StoreBytes) {
        char record[24] = {0};
        record[1] = char(line % 60 * 16);
        record[2] = char(line % 60 * 16 >> 8);
        record[3] = char(96 + line % 3 * 200);
        record[15] = char(line * 37);
        record[16] = char(line * 37 >> 8);
        record[19] = char(12 + line % 20);
        bytes.append(record, 24);
        bytes += QByteArray("Member ") + QByteArray::number(100000 + line) + " Local 4" +
                 QByteArray::number(line % 17) + "  Dues paid " + QByteArray::number(line % 250) +
                 ".00";
        ++line;
    }
    // The loop ends on the first record that reaches the limit, so the last one may be cut short
    // to make the size exact.
    bytes.truncate(StoreBytes);
    return bytes;
}

const QByteArray &store()
{
    static const QByteArray bytes = pageStore();
    return bytes;
}

QByteArray deflated(const QByteArray &in)
{
    // On entry size is the capacity, here zlib's worst case for this input; compress2 replaces it
    // with the length written, which the truncate below relies on.
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(in.constData()), uLong(in.size()),
              Z_DEFAULT_COMPRESSION);
    out.truncate(int(size));
    return out;
}

void BM_ZlibDeflate(benchmark::State &state)
{
    const QByteArray &in = store();
    qint64 outSize = 0;
    for (auto _ : state)
        outSize = deflated(in).size();
    state.counters["ratio"] = double(outSize) / in.size();
    state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_LzhCompress(benchmark::State &state)
{
    const QByteArray &in = store();
    qint64 outSize = 0;
    for (auto _ : state)
        outSize = LzhCompress(in).size();
    state.counters["ratio"] = double(outSize) / in.size();
    state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_ZlibInflate(benchmark::State &state)
{
    const QByteArray &in = store();
    const QByteArray packed = deflated(in);
    QByteArray out(in.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // Set anew on each pass because uncompress overwrites it with the number of bytes
        // produced.
        uLongf size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(packed.constData()), uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Checked once after the loop, on what the last pass left, so the comparison is not timed.
    if (out != in)
        state.SkipWithError("different bytes");
    state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_LzhExpand(benchmark::State &state)
{
    const QByteArray &in = store();
    const QByteArray packed = LzhCompress(in);
    QByteArray out(in.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // Both positions restart on each pass, so every decode reads the packed data from its
        // start and refills the same buffer.
        qint64 at = 0;
        qint64 written = 0;
        TLzhDecoder::Decode(
            [&](char *buffer, qint64 max) {
                // Hands out at most what is left, and 0 once the packed data is used up.
                const qint64 n = std::min(max, qint64(packed.size()) - at);
                std::memcpy(buffer, packed.constData() + at, size_t(n));
                at += n;
                return n;
            },
            in.size(),
            [&](const char *data, qint64 size) {
                std::memcpy(out.data() + written, data, size_t(size));
                written += size;
            });
    }
    if (out != in)
        state.SkipWithError("different bytes");
    state.SetBytesProcessed(state.iterations() * in.size());
}

BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LzhCompress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LzhExpand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    store();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("compress a 50 MB page store: -lh5- / zlib deflate", "BM_LzhCompress",
                        "BM_ZlibDeflate", 3);
    reporter.printRatio("expand a 50 MB page store: -lh5- / zlib inflate", "BM_LzhExpand",
                        "BM_ZlibInflate", 2);
    benchmark::Shutdown();
    return 0;
}
