// The general member query with its default filters (active applicants and members) on the demo
// office with 100 000 members, as the query window runs it: the statement built from the
// filters, run with its values bound, every row fetched into the window's model and sorted by
// last and first name. The baseline runs the same statement text bare on the client library:
// prepared, executed with the same values, every row and column read, in one read-only
// transaction. Prints the query as a ratio to its baseline measured in the same run.

#include "bench/PerCallTimes.h"
#include "bench/RatioReporter.h"
#include "members/query/GeneralMemberQuery.h"
#include "members/query/core/MemberQueryRules.h"
#include "platform/dataset/Params.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int MemberCount = 100000;
const QDate Today(2026, 5, 15);

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    int rows = 0;
    qint64 generateMs = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("members.fdb"));
        QElapsedTimer timer;
        timer.start();
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        schema::DemoOptions options;
        options.members = MemberCount;
        schema::loadDemoData(attachment, options);
        generateMs = timer.elapsed();
        attachment.detach();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

fb::TransactionOptions readOnly()
{
    fb::TransactionOptions options;
    options.readOnly = true;
    return options;
}

void BM_BareMemberQuery(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    const members::TMemberQueryStatement statement =
        members::BuildMemberQuery(members::TMemberQueryFilters(), Today);
    QString positional;
    const QStringList names = ParseParamNames(statement.Sql, &positional);
    std::vector<fb::Value> values;
    for (const QString &name : names)
        values.push_back(statement.Params.at(name.toUpper()));
    bench::PerCallTimes times(state, "BM_BareMemberQuery");
    for (auto _ : state) {
        times.start();
        fb::Transaction t(attachment, readOnly());
        fb::Statement query(attachment, t, positional);
        query.setValues(values);
        fb::ResultSet cursor = query.openCursor();
        const int columns = cursor.columnCount();
        int count = 0;
        while (cursor.fetchNext()) {
            for (int c = 0; c < columns; ++c) {
                fb::Value v = cursor.value(c);
                benchmark::DoNotOptimize(v);
            }
            ++count;
        }
        cursor.close();
        t.commit();
        times.stop();
        fixture().rows = count;
    }
}

void BM_MemberQuery(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    TMemberQueryModel model;
    bench::PerCallTimes times(state, "BM_MemberQuery");
    for (auto _ : state) {
        times.start();
        const members::TMemberQueryStatement statement =
            members::BuildMemberQuery(members::TMemberQueryFilters(), Today);
        fb::Transaction t(attachment, readOnly());
        members::TMemberQueryResult result = members::RunMemberQuery(attachment, t, statement);
        t.commit();
        model.SetResult(std::move(result));
        model.SortBy(generalmemberquery_messages::SDefaultSort.split(QLatin1Char(';')));
        times.stop();
        if (model.rowCount() != fixture().rows) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
}

BENCHMARK(BM_BareMemberQuery)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_MemberQuery)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Fixture &office = fixture();
    std::printf("demo office of %d members made in %lld ms\n", MemberCount,
                static_cast<long long>(office.generateMs));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("default filters: %d rows\n", fixture().rows);
    reporter.judge("general member query (default filters, fetched, sorted; floor: the bare query)",
                   "BM_MemberQuery", "BM_BareMemberQuery", 1.5, fixture().rows, "rows");
    for (const auto &[name, p95] : bench::percentiles())
        std::printf("%s p95 = %.2f ms\n", name.c_str(), p95);
    benchmark::Shutdown();
    return bench::exitCode();
}
