// The search component's prefix search against the bare client layer, on 100 000 MEMBER rows
// of the schema (its index on LAST_NAME, FIRST_NAME serves both):
//  - search: the search component rewrites the search query's SELECT from the item
//    "LAST_NAME+<prefix>" (STARTING WITH), opens it and every field of every row is read;
//  - baseline: a prepared statement "... WHERE LAST_NAME STARTING WITH ?" run on its own
//    transaction, reading the same rows and columns.
// Prints the search as a ratio to its baseline measured in the same run.

#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "controls/core/zbvSearchCommon.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvQuery.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int MemberCount = 100000;
/// Last names start with two letters cycling through AA..ZZ, so a two-letter prefix selects
/// MemberCount / 676 rows (about 148).
const char *const Prefix = "KM";
const char *const DatabaseName = "BENCH_SEARCH";
const char *const SearchBase = "select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, CITY from MEMBER";
const char *const RawSearch = "select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, CITY from MEMBER "
                              "where LAST_NAME starting with ?";

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    int expectedRows = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("search.fdb"));
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        {
            fb::Transaction fill(attachment);
            attachment.executeImmediate(
                fill,
                QStringLiteral(
                    "execute block as declare i integer = 1; begin "
                    "while (i <= %1) do begin "
                    "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, CITY) "
                    "values (:i, 'M' || :i, "
                    "ascii_char(65 + mod(:i, 26)) || ascii_char(65 + mod(:i / 26, 26)) || 'SON' || "
                    ":i, "
                    "'FIRST' || mod(:i, 311), 'CITY ' || mod(:i, 97)); "
                    "i = i + 1; end end")
                    .arg(MemberCount));
            fill.commit();
        }
        {
            fb::Transaction t(attachment);
            fb::Statement count(
                attachment, t,
                QStringLiteral("select count(*) from MEMBER where LAST_NAME starting with ?"));
            count.setValue(0, fb::Value(QString::fromLatin1(Prefix)));
            fb::ResultSet rows = count.openCursor();
            if (rows.fetchNext())
                expectedRows = rows.value(0).toInt();
            rows.close();
            t.commit();
        }
        // The connection under test must not share the file with this attachment.
        attachment.detach();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

/// The connection the search query finds by its database name.
TDatabase &database()
{
    static TDatabase *db = bench::openNamedDatabase(DatabaseName, fixture().params);
    return *db;
}

void BM_RawPrefixSearch(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    fb::TransactionOptions options;
    options.readOnly = true;
    for (auto _ : state) {
        fb::Transaction t(attachment, options);
        fb::Statement statement(attachment, t, QString::fromLatin1(RawSearch));
        statement.setValue(0, fb::Value(QString::fromLatin1(Prefix)));
        fb::ResultSet rows = statement.openCursor();
        const int columns = rows.columnCount();
        int count = 0;
        while (rows.fetchNext()) {
            for (int c = 0; c < columns; ++c) {
                fb::Value v = rows.value(c);
                benchmark::DoNotOptimize(v);
            }
            ++count;
        }
        rows.close();
        if (count != fixture().expectedRows)
            state.SkipWithError("wrong row count");
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * fixture().expectedRows);
}

void BM_SearchComponent(benchmark::State &state)
{
    database();
    TzbvQuery query;
    query.SetDatabaseName(QString::fromLatin1(DatabaseName));
    query.SQL().SetText(QString::fromLatin1(SearchBase));
    TzbvSQLSearchComponent search;
    search.SetDataSet(&query);
    const QString item = QStringLiteral("LAST_NAME+") + QString::fromLatin1(Prefix);
    for (auto _ : state) {
        search.FieldValuesList().Clear();
        search.FieldValuesList().Add(item);
        if (!search.ApplySQLSearch()) {
            state.SkipWithError("search did not rewrite the SQL");
            break;
        }
        std::vector<TField *> fields;
        for (int c = 0; c < query.FieldCount(); ++c)
            fields.push_back(query.Fields()[c]);
        int count = 0;
        for (; !query.Eof(); query.Next()) {
            for (TField *f : fields) {
                const Variant &v = f->Value();
                benchmark::DoNotOptimize(&v);
            }
            ++count;
        }
        if (count != fixture().expectedRows)
            state.SkipWithError("wrong row count");
        query.Close();
    }
    state.SetItemsProcessed(state.iterations() * fixture().expectedRows);
}

BENCHMARK(BM_RawPrefixSearch)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SearchComponent)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raw = reporter.time("BM_RawPrefixSearch"),
                 search = reporter.time("BM_SearchComponent");
    if (raw > 0 && search > 0)
        std::printf("prefix search of %d rows among %d members through the search component / "
                    "bare indexed query = %.3f (goal <= 1.5)\n",
                    fixture().expectedRows, MemberCount, search / raw);
    benchmark::Shutdown();
    return 0;
}
