// Exact government-ID look-up among 100 000 members with encrypted IDs:
//  - find: the government-ID helper's FastFindSSN (masked-form query, every candidate decrypted
//    and compared);
//  - baseline: the same indexed query on the masked form run bare, reading the same rows.
// About ten members share each masked form (the last four digits). Prints the look-up as a ratio
// to its baseline measured in the same run.

#include "bench/RatioReporter.h"
#include "members/core/SSNUtils.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <string>

namespace {

// One static Fixture fills a new database with members whose IDs are stored twice, masked in
// MEMBER_ID and encoded in E_MEMBER_ID, and both benchmarks then read it through the fixture's
// single connection. The global SSNHelper is tied to that connection while the fixture is built,
// so the fixture has to exist before any look-up. The row count taken at the end of the fill is
// what the baseline is checked against, and the find is checked against member 1, who holds
// Target.
constexpr int MemberCount = 100000;
const QString Target = QStringLiteral("123-45-6789");

// Pads to nine digits before cutting 3-2-4, so small numbers keep their leading zeros: 1234567
// becomes 001234567 and then 001-23-4567.
QString formatted(quint32 n)
{
    const QString d = QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
    return d.left(3) + u'-' + d.mid(3, 2) + u'-' + d.mid(5);
}

struct Fixture
{
    // Declared first and so destroyed last: the connection is gone before the folder with its
    // database file is removed.
    QTemporaryDir dir;
    fb::ConnectionParams params;
    TSQLConnection connection;
    int candidates = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("ssnfind.fdb"));
        connection.SetLoginPrompt(false);
        {
            // The scope ends this attachment before the connection opens the same file.
            fb::Attachment attachment;
            schema::createDatabase(attachment, params);
        }
        connection.Params().SetValues(QStringLiteral("Database"), params.database);
        connection.Params().SetValues(QStringLiteral("User_Name"), params.user);
        connection.Open();
        // Must come after Open and before the first CoderSetSSN below; FastFindSSN later gets no
        // connection of its own.
        SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), &connection);
        fb::Attachment &a = connection.Attachment();
        fb::Transaction fill(a);
        fb::Statement insert(a, fill,
                             QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                            "E_MEMBER_ID, LAST_NAME) VALUES (?, ?, ?, 'X')"));
        // The fixed seed gives the same IDs, and so the same number of candidates, in every run.
        QRandomGenerator random(42);
        for (int i = 1; i <= MemberCount; ++i) {
            const QString id = i == 1 ? Target : formatted(random.bounded(999999999u));
            // Only the last four digits survive the mask, so Target is stored as 000-00-6789, the
            // value both queries for candidates use.
            insert.setValues(
                {i, QStringLiteral("000-00-") + id.right(4), SSNHelper.CoderSetSSN(id)});
            insert.execute();
        }
        fill.commit();
        fb::Transaction t(a);
        candidates = int(a.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                        "MEMBER_ID = '000-00-6789'"))
                             .toInt64());
        t.commit();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_BareMaskedQuery(benchmark::State &state)
{
    fb::Attachment &a = fixture().connection.Attachment();
    for (auto _ : state) {
        fb::Transaction t(a);
        fb::Statement s(a, t, ssn_sql::SFindByMaskedId);
        s.setValues({QStringLiteral("000-00-6789")});
        fb::ResultSet rows = s.openCursor();
        int count = 0;
        while (rows.fetchNext()) {
            // Both columns are fetched as values and kept from being optimized away, so the
            // baseline pays for reading them.
            fb::Value id = rows.value(0), encrypted = rows.value(1);
            benchmark::DoNotOptimize(id);
            benchmark::DoNotOptimize(encrypted);
            ++count;
        }
        rows.close();
        t.commit();
        if (count != fixture().candidates)
            state.SkipWithError("wrong row count");
    }
}

void BM_FastFindSSN(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        const TMemberTableIds ids = SSNHelper.FastFindSSN(Target);
        // The fill gives Target to MEMBER_TABLE_ID 1, which must come first in the result.
        if (ids.empty() || ids.front() != 1)
            state.SkipWithError("member not found");
        benchmark::DoNotOptimize(ids.data());
    }
}

BENCHMARK(BM_BareMaskedQuery)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FastFindSSN)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built here so that the fill falls outside the measured time.
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string what = "FastFindSSN among " + std::to_string(MemberCount) + " members (" +
                             std::to_string(fixture().candidates) +
                             " sharing the last four; floor: the bare indexed query)";
    // One iteration is one look-up, hence the count of 1.
    reporter.judge(what.c_str(), "BM_FastFindSSN", "BM_BareMaskedQuery", 3, 1, "look-ups");
    benchmark::Shutdown();
    return bench::exitCode();
}
