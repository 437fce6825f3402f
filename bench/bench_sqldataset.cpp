// The self-updating SQL dataset against the bare client layer, on the 100 000-row table
// (18 of its 20 columns, see SelectAll):
//  - walk: open the dataset over its SELECT (all rows fetched) and read every field of every
//    row, against a loop over fb::ResultSet reading the same values;
//  - edits: 1 000 single-row edits, each posted at once (row read again by key, compared,
//    written, committed), against a loop that per row starts a transaction, reads the row by
//    key, updates it by key and commits.
// Prints each as a ratio to its baseline measured in the same run.

#include "bench/BenchDatabase.h"
#include "bench/BenchTable.h"
#include "bench/RatioReporter.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using bench::RowCount;

/// The table's columns but its two 64-bit integer ones: the facade's queries read those as
/// 32-bit integers (a value that does not fit raises), and the table fills them beyond that.
const char *const SelectAll =
    "select ID, I1, I2, I3, I4, S1, M1, M2, M3, V1, V2, V3, V4, D1, T1, T2, F1, F2 from BENCH_ROWS";

bench::Fixture &fixture()
{
    return bench::fixture(true);
}

constexpr int EditRows = 1000;
const char *const SelectEdited =
    "select ID, I1, I2, I3, I4, S1, M1, M2, M3, V1, V2, V3, V4, D1, T1, T2, F1, F2 "
    "from BENCH_ROWS where ID < 1000 order by ID";
const char *const SelectByKey = "select * from BENCH_ROWS where ID = ?";
const char *const UpdateByKey = "UPDATE BENCH_ROWS SET V1 = ? WHERE ID = ?";
const char *const DatabaseName = "BENCH";

/// The connection the dataset finds by its database name.
TDatabase &database()
{
    static TDatabase *db = bench::openNamedDatabase(DatabaseName, fixture().params);
    return *db;
}

QString nameFor(std::int64_t iteration, int id)
{
    return QStringLiteral("Edited %1 / %2").arg(QLatin1Char(iteration % 2 ? 'A' : 'B')).arg(id);
}

void BM_RawWalk(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    fb::TransactionOptions options;
    options.readOnly = true;
    for (auto _ : state) {
        fb::Transaction t(attachment, options);
        fb::Statement statement(attachment, t, QString::fromLatin1(SelectAll));
        fb::ResultSet rows = statement.openCursor();
        const int columns = rows.columnCount();
        std::int64_t count = 0;
        while (rows.fetchNext()) {
            for (int c = 0; c < columns; ++c) {
                fb::Value v = rows.value(c);
                benchmark::DoNotOptimize(v);
            }
            ++count;
        }
        if (count != RowCount)
            state.SkipWithError("wrong row count");
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_SQLDataSetWalk(benchmark::State &state)
{
    database();
    TzbvSQLDataSet ds;
    ds.SetDatabaseName(QString::fromLatin1(DatabaseName));
    ds.SQL().SetText(QString::fromLatin1(SelectAll));
    for (auto _ : state) {
        ds.Open();
        std::vector<TField *> fields;
        for (int c = 0; c < ds.FieldCount(); ++c)
            fields.push_back(ds.Fields()[c]);
        std::int64_t count = 0;
        for (; !ds.Eof(); ds.Next()) {
            for (TField *f : fields) {
                const Variant &v = f->Value();
                benchmark::DoNotOptimize(&v);
            }
            ++count;
        }
        if (count != RowCount)
            state.SkipWithError("wrong row count");
        ds.Close();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_RawEdits(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        ++iteration;
        std::int64_t affected = 0;
        for (int id = 0; id < EditRows; ++id) {
            fb::Transaction t(attachment);
            {
                fb::Statement select(attachment, t, QString::fromLatin1(SelectByKey));
                select.setValue(0, fb::Value(id));
                fb::ResultSet row = select.openCursor();
                while (row.fetchNext())
                    for (int c = 0; c < row.columnCount(); ++c)
                        benchmark::DoNotOptimize(row.value(c));
                row.close();
            }
            fb::Statement update(attachment, t, QString::fromLatin1(UpdateByKey));
            update.setValue(0, fb::Value(nameFor(iteration, id)));
            update.setValue(1, fb::Value(id));
            affected += update.execute();
            t.commit();
        }
        if (affected != EditRows)
            state.SkipWithError("wrong rows affected");
    }
    state.SetItemsProcessed(state.iterations() * EditRows);
}

void BM_SQLDataSetEdits(benchmark::State &state)
{
    database();
    TzbvSQLDataSet ds;
    ds.SetDatabaseName(QString::fromLatin1(DatabaseName));
    ds.SQL().SetText(QString::fromLatin1(SelectEdited));
    std::int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++iteration;
        ds.Open();
        TField *id = ds.FieldByName(QStringLiteral("ID"));
        TField *v1 = ds.FieldByName(QStringLiteral("V1"));
        state.ResumeTiming();
        int edits = 0;
        for (; !ds.Eof(); ds.Next()) {
            ds.Edit();
            v1->SetAsString(nameFor(iteration, id->AsInteger()));
            ds.Post();
            ++edits;
        }
        state.PauseTiming();
        if (edits != EditRows)
            state.SkipWithError("wrong edit count");
        ds.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EditRows);
}

BENCHMARK(BM_RawWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SQLDataSetWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawEdits)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SQLDataSetEdits)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("open and walk 100000 rows through the SQL dataset / bare client loop",
                        "BM_SQLDataSetWalk", "BM_RawWalk", 1.15);
    reporter.printRatio("1000 single-row edits posted at once / bare read-update-commit loop",
                        "BM_SQLDataSetEdits", "BM_RawEdits", 1.1);
    benchmark::Shutdown();
    return 0;
}
