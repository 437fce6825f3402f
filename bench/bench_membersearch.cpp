// Member search on the demo office with 100 000 members, as the member search form runs it:
//  - prefix: the search component rewrites the member search query from "LAST_NAME+SMI",
//    reopens it and every field of every row is read;
//  - sound: the same with "METAPHONE_LAST_NAME=" and the sound-alike code of a typed name (a
//    column the query compares without selecting it);
//  - baselines: the same SELECT with the value bound, run bare on its own transaction, reading
//    the same rows and columns.
// Prints each search as a ratio to its baseline measured in the same run, and each case's 95th
// percentile time per search.

#include "bench/BenchDatabase.h"
#include "bench/PerCallTimes.h"
#include "bench/RatioReporter.h"
#include "controls/core/zbvSearchCommon.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvQuery.h"
#include "framework/core/zbvMetaphone.h"
#include "members/core/MemberWrite.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int MemberCount = 100000;
const char *const DatabaseName = "BENCH_MEMBERSEARCH";
const QString Prefix = QStringLiteral("SMI");
/// Typed for the sound search: spelt unlike any demo name, it finds the SMITHs.
const QString TypedName = QStringLiteral("SMYTHE");
const QString SearchBase = QStringLiteral(
    "Select MEMBER_ID, LAST_NAME, FIRST_NAME, NICKNAME, MI, MEMBER_STATUS_CODE, "
    "MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, MEMBER_TABLE_ID, NAME_SUFFIX, CITY, "
    "INACTIVE_RECORD, HOME_PHONE, HOME_MOBILE_PHONE, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
    "FVOX_MEMBER_ID, HOME_E_MAIL FROM MEMBER");
const QString SoundBase = SearchBase;
const QString PrefixWhere = QStringLiteral(" where LAST_NAME starting with ?");
const QString SoundWhere = QStringLiteral(" where METAPHONE_LAST_NAME = ?");

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    int prefixRows = 0;
    int soundRows = 0;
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
        options.soundCode = members::lastNameMetaphone;
        schema::loadDemoData(attachment, options);
        generateMs = timer.elapsed();
        fb::Transaction t(attachment);
        const auto count = [&](const QString &where, const QString &value) {
            return int(
                attachment
                    .queryValue(t, QStringLiteral("select count(*) from MEMBER") + where, {value})
                    .toInt64());
        };
        prefixRows = count(PrefixWhere, Prefix);
        soundRows = count(SoundWhere, Metaphone(TypedName));
        t.commit();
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

void bareSearch(benchmark::State &state, const char *name, const QString &select,
                const QString &where, const QString &value, int rows)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    fb::TransactionOptions options;
    options.readOnly = true;
    bench::PerCallTimes times(state, name);
    for (auto _ : state) {
        times.start();
        fb::Transaction t(attachment, options);
        fb::Statement statement(attachment, t, select + where);
        statement.setValue(0, fb::Value(value));
        fb::ResultSet cursor = statement.openCursor();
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
        if (count != rows) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void componentSearch(benchmark::State &state, const char *name, const QString &select,
                     const QString &item, int rows)
{
    database();
    TzbvQuery query;
    query.SetDatabaseName(QString::fromLatin1(DatabaseName));
    query.SQL().SetText(select);
    TzbvSQLSearchComponent search;
    search.SetDataSet(&query);
    bench::PerCallTimes times(state, name);
    for (auto _ : state) {
        times.start();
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
        query.Close();
        times.stop();
        if (count != rows) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BarePrefixSearch(benchmark::State &state)
{
    bareSearch(state, "BM_BarePrefixSearch", SearchBase, PrefixWhere, Prefix, fixture().prefixRows);
}

void BM_BareSoundSearch(benchmark::State &state)
{
    bareSearch(state, "BM_BareSoundSearch", SoundBase, SoundWhere, Metaphone(TypedName),
               fixture().soundRows);
}

void BM_PrefixSearch(benchmark::State &state)
{
    componentSearch(state, "BM_PrefixSearch", SearchBase, QStringLiteral("LAST_NAME+") + Prefix,
                    fixture().prefixRows);
}

void BM_SoundSearch(benchmark::State &state)
{
    // The search form replaces the typed name by its code and searches the code column.
    componentSearch(state, "BM_SoundSearch", SoundBase,
                    QStringLiteral("METAPHONE_LAST_NAME=") + Metaphone(TypedName),
                    fixture().soundRows);
}

BENCHMARK(BM_BarePrefixSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PrefixSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSoundSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SoundSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Fixture &office = fixture();
    std::printf("demo office of %d members made in %lld ms; \"%s\" prefix: %d rows, sound-alike "
                "of \"%s\": %d rows\n",
                MemberCount, static_cast<long long>(office.generateMs), qPrintable(Prefix),
                office.prefixRows, qPrintable(TypedName), office.soundRows);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("last-name prefix search through the search component / bare indexed "
                        "query",
                        "BM_PrefixSearch", "BM_BarePrefixSearch", 3);
    reporter.printRatio("sound-alike search through the search component / bare indexed query",
                        "BM_SoundSearch", "BM_BareSoundSearch", 3);
    for (const auto &[name, p95] : bench::percentiles())
        std::printf("%s p95 = %.2f ms (goal < 20)\n", name.c_str(), p95);
    benchmark::Shutdown();
    return 0;
}
