// The self-updating SQL dataset against the engine's floor for the same work, on the 100 000-row
// table (18 of its 20 columns, see SelectAll):
//  - walk: open the dataset over its SELECT (all rows fetched) and read every field of every
//    row, against the client library's cursor fetching the same rows into its message buffer
//    with no conversion;
//  - edits: 1 000 single-row edits, each posted at once (row read again by key, compared,
//    written, committed), against the same select by key and update by key prepared once on
//    the client library, run per row in a transaction of its own and committed.
// Prints each floor's rate, the program's and their ratio; exits non-zero when a ratio lies
// outside the rule of bench/RatioReporter.h.

#include "bench/BareAttachment.h"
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

/// The text an edit of run `iteration` writes. The count runs on over both benchmarks and their
/// repetitions, so that no run writes what the one before it left.
QString nameFor(std::int64_t iteration, int id)
{
    return QStringLiteral("Edited %1 / %2").arg(QLatin1Char(iteration % 2 ? 'A' : 'B')).arg(id);
}
std::int64_t editRuns = 0;

void BM_FloorWalk(benchmark::State &state)
{
    bench::BareAttachment bare(fixture().params.database);
    for (auto _ : state) {
        Firebird::ITransaction *t = bare.start(true);
        int count = 0;
        {
            bench::BareStatement statement(bare, t, SelectAll);
            count = statement.fetchAll(t);
        }
        bare.commit(t);
        if (count != RowCount)
            state.SkipWithError("wrong row count");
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

void BM_FloorEdits(benchmark::State &state)
{
    bench::BareAttachment bare(fixture().params.database);
    // Prepared once; each edit is its own transaction, as each post is committed at once.
    Firebird::ITransaction *prepare = bare.start();
    bench::BareStatement select(bare, prepare, SelectByKey);
    bench::BareStatement update(bare, prepare, UpdateByKey);
    bare.commit(prepare);
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t iteration = ++editRuns;
        std::vector<QByteArray> names;
        for (int id = 0; id < EditRows; ++id)
            names.push_back(nameFor(iteration, id).toUtf8());
        state.ResumeTiming();
        int found = 0;
        for (int id = 0; id < EditRows; ++id) {
            Firebird::ITransaction *t = bare.start();
            select.setInt(0, id);
            found += select.fetchAll(t);
            update.setText(0, names[size_t(id)]);
            update.setInt(1, id);
            update.execute(t);
            bare.commit(t);
        }
        if (found != EditRows)
            state.SkipWithError("wrong rows found");
    }
    state.SetItemsProcessed(state.iterations() * EditRows);
}

void BM_SQLDataSetEdits(benchmark::State &state)
{
    database();
    TzbvSQLDataSet ds;
    ds.SetDatabaseName(QString::fromLatin1(DatabaseName));
    ds.SQL().SetText(QString::fromLatin1(SelectEdited));
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t iteration = ++editRuns;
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

BENCHMARK(BM_FloorWalk)->Apply(bench::comparedRuns);
BENCHMARK(BM_SQLDataSetWalk)->Apply(bench::comparedRuns);
BENCHMARK(BM_FloorEdits)->Apply(bench::comparedRuns);
BENCHMARK(BM_SQLDataSetEdits)->Apply(bench::comparedRuns);

} // namespace

int main(int argc, char **argv)
{
    bench::initializeInterleaved(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judgeCpu("open and walk 100000 rows through the SQL dataset", "BM_SQLDataSetWalk",
                      "BM_FloorWalk", 1.3, RowCount, "rows");
    reporter.judgeCpu("1000 single-row edits posted at once", "BM_SQLDataSetEdits", "BM_FloorEdits",
                      1.2, EditRows, "edits");
    benchmark::Shutdown();
    return bench::exitCode();
}
