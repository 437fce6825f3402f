// Fetching 100 000 rows of a 20-column table into typed values: through fb::ResultSet, and
// through a bare loop over the client library's message buffer that builds the same values.
// Prints the wrapper's time as a ratio to the bare loop.

#include "bench/BareAttachment.h"
#include "bench/BenchTable.h"
#include "bench/RatioReporter.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <firebird/Interface.h>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using bench::Fixture;
using bench::fixture;
using bench::RowCount;
using bench::SelectAll;

// Each iteration runs the query from start to end, with transaction, prepare, cursor, fetch and
// commit, as BM_RawFetch does, so the ratio compares equal work. The attachment comes from the
// fixture and is not part of the time.
void BM_WrapperFetch(benchmark::State &state)
{
    Fixture &f = fixture();
    fb::TransactionOptions options;
    // Matches the isc_tpb_read of the bare loop's transaction.
    options.readOnly = true;
    for (auto _ : state) {
        fb::Transaction t(f.attachment, options);
        fb::Statement statement(f.attachment, t, QString::fromLatin1(SelectAll));
        fb::ResultSet rows = statement.openCursor();
        const int columns = rows.columnCount();
        std::int64_t count = 0;
        while (rows.fetchNext()) {
            for (int c = 0; c < columns; ++c) {
                // Nothing reads the value, so DoNotOptimize keeps the compiler from dropping the
                // work of building it.
                fb::Value v = rows.value(c);
                benchmark::DoNotOptimize(v);
            }
            ++count;
        }
        // A fetch that ended early would otherwise pass for a fast one.
        if (count != RowCount)
            state.SkipWithError("wrong row count");
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

// --- the bare loop -------------------------------------------------------------------------

using namespace Firebird;

// What the row loop needs to know of a column, read from the metadata once per statement so that
// no metadata call is made per row.
struct RawColumn
{
    unsigned type;
    // A power of ten: with scale -4 the stored integer 12345 means 1.2345.
    int scale;
    unsigned offset;
    // Where the column's null indicator lies in the message buffer, a short that is 0 when the row
    // has a value.
    unsigned nullOffset;
};

void BM_RawFetch(benchmark::State &state)
{
    Fixture &f = fixture();
    bench::BareAttachment bare(f.params.database);
    IAttachment *att = bare.att;
    CheckStatusWrapper &status = bare.status;
    IUtil *util = bare.util;
    using bench::check;

    // Read-only and read committed. With rec_version and nowait a row that another transaction is
    // changing is read in its last committed version, without waiting.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait, isc_tpb_read};
    for (auto _ : state) {
        ITransaction *tra = att->startTransaction(&status, sizeof(tpb), tpb);
        check(status);
        // Length 0 tells the client that the SQL text ends at its null character. The prefetch
        // flag brings the column metadata along with the prepare, ready for the next call.
        IStatement *stmt =
            att->prepare(&status, tra, 0, SelectAll, 3, IStatement::PREPARE_PREFETCH_METADATA);
        check(status);
        IMessageMetadata *meta = stmt->getOutputMetadata(&status);
        const unsigned columns = meta->getCount(&status);
        std::vector<RawColumn> cols(columns);
        for (unsigned i = 0; i < columns; ++i) {
            // The lowest bit of a Firebird type code only says that the column may be null.
            // Clearing it lets the switch below match either form: 497 becomes 496, which is
            // SQL_LONG.
            cols[i] = {meta->getType(&status, i) & ~1u, meta->getScale(&status, i),
                       meta->getOffset(&status, i), meta->getNullOffset(&status, i)};
        }
        // 64-bit words keep the buffer aligned for the casts below. The +1 covers the remainder of
        // the division: 20 bytes give 3 words, or 24 bytes.
        std::vector<std::int64_t> storage(meta->getMessageLength(&status) / 8 + 1);
        auto *buffer = reinterpret_cast<unsigned char *>(storage.data());
        // The query has no parameters, hence the two nulls. Passing meta makes the rows arrive in
        // the layout from which the offsets were taken.
        IResultSet *cursor = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
        check(status);
        std::int64_t count = 0;
        // The loop ends at the last row and on an error alike; the status check after it tells the
        // two apart.
        while (cursor->fetchNext(&status, buffer) == IStatus::RESULT_OK) {
            for (const RawColumn &c : cols) {
                const unsigned char *p = buffer + c.offset;
                // Made anew for each column, so a null leaves a default Value and nothing of the
                // column before.
                fb::Value v;
                if (*reinterpret_cast<const short *>(buffer + c.nullOffset) == 0) {
                    switch (c.type) {
                    case SQL_SHORT:
                        v = fb::Value(*reinterpret_cast<const std::int16_t *>(p));
                        break;
                    case SQL_LONG:
                        v = fb::Value(int(*reinterpret_cast<const std::int32_t *>(p)));
                        break;
                    case SQL_INT64: {
                        const auto n = *reinterpret_cast<const std::int64_t *>(p);
                        v = c.scale == -4 ? fb::Value(Decimal::fromRaw(n))
                                          : fb::Value(static_cast<long long>(n));
                        break;
                    }
                    case SQL_DOUBLE:
                        v = fb::Value(*reinterpret_cast<const double *>(p));
                        break;
                    case SQL_VARYING:
                        // A varying text starts with a two-byte length and has no null at its end,
                        // so the length must be passed on.
                        v = fb::Value(
                            QString::fromUtf8(reinterpret_cast<const char *>(p + 2),
                                              *reinterpret_cast<const unsigned short *>(p)));
                        break;
                    case SQL_TYPE_DATE: {
                        unsigned y, m, d;
                        util->decodeDate(*reinterpret_cast<const ISC_DATE *>(p), &y, &m, &d);
                        v = fb::Value(QDate(int(y), int(m), int(d)));
                        break;
                    }
                    case SQL_TIMESTAMP: {
                        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
                        unsigned y, m, d, h, mi, s, fr;
                        util->decodeDate(ts->timestamp_date, &y, &m, &d);
                        util->decodeTime(ts->timestamp_time, &h, &mi, &s, &fr);
                        // The engine counts fractions in ten-thousandths of a second and QTime
                        // takes milliseconds: 1234 becomes 123.
                        v = fb::Value(
                            fb::LocalTimestamp{QDate(int(y), int(m), int(d)),
                                               QTime(int(h), int(mi), int(s), int(fr / 10))});
                        break;
                    }
                    default:
                        break;
                    }
                }
                benchmark::DoNotOptimize(v);
            }
            ++count;
        }
        check(status);
        if (count != RowCount)
            state.SkipWithError("wrong row count");
        // The cursor is closed before its statement is freed, and the transaction ends last. The
        // metadata is a counted reference of its own and is released separately.
        cursor->close(&status);
        meta->release();
        stmt->free(&status);
        tra->commit(&status);
        check(status);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WrapperFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double raw = 0, wrapper = 0;
    for (const auto &[name, time] : reporter.times) {
        // Compares only the start of the name, because the library appends the settings to it, as
        // in BM_RawFetch/min_time:2.000.
        if (name.rfind("BM_RawFetch", 0) == 0)
            raw = time;
        else if (name.rfind("BM_WrapperFetch", 0) == 0)
            wrapper = time;
    }
    // A time stays 0 when its benchmark did not run, for instance under a filter; then no ratio is
    // printed.
    if (raw > 0 && wrapper > 0) {
        std::printf("fetch 100000 rows x 20 columns: wrapper / bare client loop = %.3f "
                    "(goal <= 1.2)\n",
                    wrapper / raw);
    }
    benchmark::Shutdown();
    // The goal is only printed: a ratio above it does not change the exit code.
    return 0;
}
