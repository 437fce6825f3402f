// Reading a result row by row through the program's query dataset (a client dataset fetching
// 10-row packets from its internal query, as export, report runs, grids and copy read), every
// field of every row, for 10 000, 100 000 and 1 000 000 rows of a table in a temporary embedded
// database. The floor is the client library's own cursor fetching the same rows into its
// message buffer with no conversion. The sizes run in rounds, one size after the other (10 000,
// 100 000, 1 000 000, 10 000, ...), each size's floor just before it, and each figure is the
// median of its rounds: the machine's speed drifts over minutes, and so it moves every size
// alike instead of the one that ran while it was slow. Prints the time per row of each size,
// the ratio of the largest size's time per row to the smallest's (reading stays linear) and
// each size's floor, rate and ratio to the floor (exits non-zero when a ratio lies outside the
// rule of bench/RatioReporter.h or reading is not linear). Closing the dataset, which frees the
// rows, is timed apart and printed beside them (its median).

#include "bench/BareAttachment.h"
#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "data/core/NoBDE.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <firebird/Interface.h>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Sizes[] = {10000, 100000, 1000000};
constexpr int TableRows = 1000000;

// Each size reads the table's first rows in the order they were stored, the count a parameter.
#define TH_SELECT_FIRST_ROWS(bound)                                                                \
    "select ID, MEMBER_NAME, CITY, AMOUNT, BORN, ENTERED, STATUS from ROW_READ rows " bound

const char *const SelectFirstRows = TH_SELECT_FIRST_ROWS("?");
const char *const SelectFirstRowsNamed = TH_SELECT_FIRST_ROWS(":LIMIT");

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("rowread.fdb"));
        fb::Attachment attachment;
        attachment.create(params);
        {
            fb::Transaction ddl(attachment);
            attachment.executeImmediate(
                ddl, QStringLiteral("create table ROW_READ (ID integer not null, "
                                    "MEMBER_NAME varchar(40), CITY varchar(30), "
                                    "AMOUNT numeric(18,4), BORN date, ENTERED timestamp, "
                                    "STATUS char(1))"));
            ddl.commit();
        }
        // One block inside the engine: the million rows take seconds, not minutes.
        fb::Transaction fill(attachment);
        attachment.executeImmediate(
            fill, QStringLiteral("execute block as declare i integer = 0; begin "
                                 "while (i < %1) do begin "
                                 "insert into ROW_READ values (:i, 'Member ' || :i, "
                                 "'City ' || mod(:i, 500), :i * 0.0125, "
                                 "dateadd(mod(:i, 25000) day to date '1940-01-01'), "
                                 "dateadd(:i second to timestamp '2021-03-01 08:00:00'), "
                                 "iif(mod(:i, 7) = 0, 'I', 'A')); "
                                 "i = i + 1; end end")
                      .arg(TableRows));
        fill.commit();
        attachment.detach();
        bench::openNamedDatabase("RowReadBench", params);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

/// Rounds of all sizes, each size's figure the median of its rounds.
constexpr int Rounds = 5;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Every close of the dataset timed for each size, in milliseconds.
std::map<int, std::vector<double>> closeTimes;

void BM_DataSetRead(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TQuery query;
    query.SetDatabaseName(QStringLiteral("RowReadBench"));
    query.SQL().SetText(QString::fromLatin1(SelectFirstRowsNamed));
    for (auto _ : state) {
        query.ParamByName(QStringLiteral("LIMIT")).SetAsInteger(rows);
        query.Open();
        const int columns = query.FieldCount();
        std::int64_t count = 0;
        while (!query.Eof()) {
            for (int c = 0; c < columns; ++c) {
                const Variant &v = query.Fields()[c]->Value();
                benchmark::DoNotOptimize(&v);
            }
            ++count;
            query.Next();
        }
        // Closing frees every row; timed apart, since it is no part of reading them.
        state.PauseTiming();
        const auto closing = std::chrono::steady_clock::now();
        query.Close();
        const double closeMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing)
                .count();
        state.ResumeTiming();
        closeTimes[rows].push_back(closeMs);
        if (count != rows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// --- the floor ------------------------------------------------------------------------------

using namespace Firebird;

void BM_BareFetch(benchmark::State &state)
{
    const int rows = int(state.range(0));
    bench::BareAttachment bare(fixture().params.database);
    IAttachment *att = bare.att;
    CheckStatusWrapper &status = bare.status;
    using bench::check;

    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait, isc_tpb_read};
    // The statement is prepared once, as the dataset keeps its own: only the cursor's work is
    // timed, so nothing but fetching stands between the floor and the dataset.
    ITransaction *tra = att->startTransaction(&status, sizeof(tpb), tpb);
    check(status);
    IStatement *stmt =
        att->prepare(&status, tra, 0, SelectFirstRows, 3, IStatement::PREPARE_PREFETCH_METADATA);
    check(status);
    IMessageMetadata *inMeta = stmt->getInputMetadata(&status);
    std::vector<std::int64_t> input(inMeta->getMessageLength(&status) / 8 + 1);
    auto *in = reinterpret_cast<unsigned char *>(input.data());
    *reinterpret_cast<std::int32_t *>(in + inMeta->getOffset(&status, 0)) = rows;
    *reinterpret_cast<short *>(in + inMeta->getNullOffset(&status, 0)) = 0;
    IMessageMetadata *outMeta = stmt->getOutputMetadata(&status);
    std::vector<std::int64_t> output(outMeta->getMessageLength(&status) / 8 + 1);
    auto *buffer = reinterpret_cast<unsigned char *>(output.data());
    for (auto _ : state) {
        IResultSet *cursor = stmt->openCursor(&status, tra, inMeta, in, outMeta, 0);
        check(status);
        std::int64_t count = 0;
        while (cursor->fetchNext(&status, buffer) == IStatus::RESULT_OK) {
            benchmark::DoNotOptimize(buffer);
            ++count;
        }
        check(status);
        if (count != rows)
            state.SkipWithError("wrong row count");
        cursor->close(&status);
    }
    outMeta->release();
    inMeta->release();
    stmt->free(&status);
    tra->commit(&status);
    check(status);
    state.SetItemsProcessed(state.iterations() * rows);
}

// Each size's floor runs just before it, so that both see the same load on a shared machine;
// main() runs all of them once per round.
void configure(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
BENCHMARK(BM_BareFetch)->Arg(Sizes[0])->Apply(configure);
BENCHMARK(BM_DataSetRead)->Arg(Sizes[0])->Apply(configure);
BENCHMARK(BM_BareFetch)->Arg(Sizes[1])->Apply(configure);
BENCHMARK(BM_DataSetRead)->Arg(Sizes[1])->Apply(configure);
BENCHMARK(BM_BareFetch)->Arg(Sizes[2])->Apply(configure);
BENCHMARK(BM_DataSetRead)->Arg(Sizes[2])->Apply(configure);

/// Keeps the time per iteration of each benchmark in every round.
class RoundsReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args + "/";
            times[name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// The median of the rounds' times in milliseconds, 0 when the benchmark did not run.
    double time(const std::string &name) const
    {
        const auto found = times.find(name);
        return found == times.end() ? 0 : median(found->second);
    }

private:
    std::map<std::string, std::vector<double>> times;
};

std::string named(const char *benchmark, int rows)
{
    return std::string(benchmark) + "/" + std::to_string(rows) + "/";
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        fixture();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_rowread: cannot make the table: %s\n", e.what());
        return 1;
    }
    RoundsReporter reporter;
    for (int round = 0; round < Rounds; ++round)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    double firstPerRow = 0, lastPerRow = 0;
    for (int rows : Sizes) {
        const double dataset = reporter.time(named("BM_DataSetRead", rows));
        const double bare = reporter.time(named("BM_BareFetch", rows));
        if (dataset <= 0 || bare <= 0)
            continue;
        // Times are in milliseconds per iteration; per row in microseconds.
        const double perRow = dataset * 1000.0 / rows;
        std::printf("%7d rows: dataset %.3f us/row, bare fetch %.3f us/row; closing the dataset "
                    "%.3f us/row\n",
                    rows, perRow, bare * 1000.0 / rows,
                    median(closeTimes[rows]) * 1000.0 / rows);
        const std::string what = "reading " + std::to_string(rows) + " rows through the dataset";
        bench::judgeFloor(what.c_str(), dataset / 1000.0, bare / 1000.0, rows, "rows", 2);
        if (firstPerRow == 0)
            firstPerRow = perRow;
        lastPerRow = perRow;
    }
    const bool linear = firstPerRow > 0 && lastPerRow > 0 && lastPerRow / firstPerRow <= 1.3;
    if (firstPerRow > 0 && lastPerRow > 0)
        std::printf("dataset time per row, largest size / smallest = %.3f (goal <= 1.3)%s\n",
                    lastPerRow / firstPerRow, linear ? "" : "  FAILED");
    benchmark::Shutdown();
    return linear ? bench::exitCode() : 1;
}
