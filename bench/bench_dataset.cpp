// The dataset stack against the engine's floor for the same work, on a 100 000-row, 20-column
// table:
//  - walk: open a client dataset over TSQLQuery and TDataSetProvider (all rows fetched) and read
//    every field of every row, against the client library's cursor fetching the same rows into
//    its message buffer with no conversion;
//  - apply: ApplyUpdates of 10 000 modified rows (where-key-only), against the UPDATE the
//    provider writes, prepared once on the client library (the provider keeps its statement
//    prepared from one apply to the next) and run for each row in one transaction of the kind
//    the provider starts, its values written into the message buffer, each row's count of rows
//    changed read back as the provider must (none means another user changed or deleted the
//    row); both read the rows first, untimed, and every iteration of either writes texts that
//    differ from those stored.
// Prints each floor's rate, the program's and their ratio; exits non-zero when a ratio lies
// outside the rule of bench/RatioReporter.h.

#include "bench/BareAttachment.h"
#include "bench/BenchTable.h"
#include "bench/RatioReporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using bench::RowCount;
using bench::SelectAll;

/// The stack opens its own attachment, so the table's maker lets go of the file.
bench::Fixture &fixture()
{
    return bench::fixture(true);
}
constexpr int ApplyRows = 10000;

const char *const SelectApplied =
    "select ID, I1, I2, I3, I4, S1, B1, B2, M1, M2, M3, V1, V2, V3, V4, D1, T1, T2, F1, F2 "
    "from BENCH_ROWS where ID < 10000 order by ID";
const char *const UpdateByKey = "UPDATE BENCH_ROWS SET V1 = ? WHERE ID = ?";

void configure(TSQLConnection &c)
{
    const fb::ConnectionParams &p = fixture().params;
    c.SetLoginPrompt(false);
    c.Params().SetValues(QStringLiteral("Database"), p.database);
    c.Params().SetValues(QStringLiteral("User_Name"), p.user);
}

// --- walk -----------------------------------------------------------------------------------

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

void BM_DataSetWalk(benchmark::State &state)
{
    TSQLConnection connection;
    configure(connection);
    connection.Open();
    TSQLQuery query;
    query.SetSQLConnection(&connection);
    query.SQL().SetText(QString::fromLatin1(SelectAll));
    TDataSetProvider provider;
    provider.SetDataSet(&query);
    TClientDataSet cds;
    cds.SetProvider(&provider);
    cds.SetPacketRecords(-1);
    for (auto _ : state) {
        cds.Open();
        const int columns = cds.FieldCount();
        std::vector<TField *> fields;
        for (int c = 0; c < columns; ++c)
            fields.push_back(cds.Fields()[c]);
        std::int64_t count = 0;
        for (; !cds.Eof(); cds.Next()) {
            for (TField *f : fields) {
                const Variant &v = f->Value();
                benchmark::DoNotOptimize(&v);
            }
            ++count;
        }
        if (count != RowCount)
            state.SkipWithError("wrong row count");
        cds.Close();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

// --- apply ----------------------------------------------------------------------------------

/// Each iteration writes a different text so every update really changes the row; both loops
/// write texts of the same length, so the engine stores the rows alike. The count runs on over
/// both benchmarks and their repetitions: a count that started again would write what the last
/// run left, and the client dataset sends no update for a value that did not change.
QString nameFor(std::int64_t iteration, int id)
{
    return QStringLiteral("Changed %1 / %2").arg(QLatin1Char(iteration % 2 ? 'A' : 'B')).arg(id);
}
std::int64_t applyRuns = 0;

void BM_FloorApply(benchmark::State &state)
{
    bench::BareAttachment bare(fixture().params.database);
    Firebird::ITransaction *prepare = bare.start();
    bench::BareStatement update(bare, prepare, UpdateByKey);
    bare.commit(prepare);
    for (auto _ : state) {
        // The same untimed read the client dataset does before its edits: reading visits the
        // previous iteration's back versions, and the engine's clean-up of them is then written
        // by the next commit in both loops alike.
        state.PauseTiming();
        {
            Firebird::ITransaction *r = bare.start(true);
            {
                bench::BareStatement select(bare, r, SelectApplied);
                select.fetchAll(r);
            }
            bare.commit(r);
        }
        const std::int64_t iteration = ++applyRuns;
        std::vector<QByteArray> names;
        names.reserve(ApplyRows);
        for (int id = 0; id < ApplyRows; ++id)
            names.push_back(nameFor(iteration, id).toUtf8());
        state.ResumeTiming();
        Firebird::ITransaction *t = bare.start();
        for (int id = 0; id < ApplyRows; ++id) {
            update.setText(0, names[size_t(id)]);
            update.setInt(1, id);
            update.execute(t);
            if (update.affected() != 1)
                state.SkipWithError("row not updated");
        }
        bare.commit(t);
    }
    state.SetItemsProcessed(state.iterations() * ApplyRows);
}

void BM_DataSetApply(benchmark::State &state)
{
    TSQLConnection connection;
    configure(connection);
    connection.Open();
    TSQLQuery query;
    query.SetSQLConnection(&connection);
    query.SQL().SetText(QString::fromLatin1(SelectApplied));
    TDataSetProvider provider;
    provider.SetDataSet(&query);
    provider.SetUpdateMode(upWhereKeyOnly);
    TClientDataSet cds;
    cds.SetProvider(&provider);
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t iteration = ++applyRuns;
        cds.Open();
        TField *id = cds.FieldByName(QStringLiteral("ID"));
        TField *v1 = cds.FieldByName(QStringLiteral("V1"));
        for (; !cds.Eof(); cds.Next()) {
            cds.Edit();
            v1->SetAsString(nameFor(iteration, id->AsInteger()));
            cds.Post();
        }
        state.ResumeTiming();
        const int errors = cds.ApplyUpdates(0);
        state.PauseTiming();
        if (errors != 0 || cds.ChangeCount() != 0)
            state.SkipWithError("apply failed");
        cds.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ApplyRows);
}

BENCHMARK(BM_FloorWalk)->Apply(bench::comparedRuns);
BENCHMARK(BM_DataSetWalk)->Apply(bench::comparedRuns);
BENCHMARK(BM_FloorApply)->Apply(bench::comparedRuns);
BENCHMARK(BM_DataSetApply)->Apply(bench::comparedRuns);

} // namespace

int main(int argc, char **argv)
{
    bench::initializeInterleaved(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judgeCpu("open and walk 100000 rows x 20 columns through the client dataset",
                      "BM_DataSetWalk", "BM_FloorWalk", 1.3, RowCount, "rows");
    reporter.judgeCpu("apply 10000 modified rows through the provider", "BM_DataSetApply",
                      "BM_FloorApply", 1.2, ApplyRows, "rows");
    benchmark::Shutdown();
    return bench::exitCode();
}
