// Quarterly dues of one division against a set-based INSERT ... SELECT of the same charges, on
// divisions of 10 000 and 100 000 active members, timed as the program runs them: the call and
// its commit. Each benchmark works on a copy of the same office of its own, and each iteration
// charges the next quarter, so every iteration charges every member of the division once:
//  - baseline: one INSERT ... SELECT of the division's charges (the charge triggers included);
//  - procedure: CREATE_DIVISION_QUARTERLY_DUES, which also files each charge so that a member
//    is charged once per quarter.
// Runs are committed, not rolled back: the engine does not undo a rolled-back transaction of
// 100 000 members row by row but leaves its rows behind as garbage, and the next run that reads
// those tables pays for clearing it (a third more page fetches), which made the larger division
// look 15-16 times as slow as the smaller one for 10 times the members.
// Prints the procedure's time as a ratio to the baseline of the same size, and the growth from
// 10 000 to 100 000 members.

#include "bench/RatioReporter.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int SmallDivision = 10000;
constexpr int LargeDivision = 100000;

const char *const SetBased =
    "insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, "
    "CHARGE_QUANTITY, CHARGE_UNIT_COST, CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD, PAID_FROM_DATE, "
    "PAID_THRU_DATE, APPLIED, CONTROL_FLAG, EMPLOYER_CODE, CHARGE_ORIGIN) select next value for "
    "CHARGE_TABLE_ID, M.MEMBER_TABLE_ID, 'A', M.MEMBER_DIVISION_CODE, 1, M.DUES_AMOUNT, "
    "-M.DUES_AMOUNT, '2025-03-01', ?, '2025-01-01', ?, 'F', 0, "
    "M.EMPLOYER_CODE, 'L' from MEMBER M where M.MEMBER_DIVISION_CODE = ? and "
    "M.MEMBER_STATUS_CODE = 'A' and M.DUES_AMOUNT > 0";
int officeCopies = 0;
const char *const Procedure = "select CHARGECOUNT from CREATE_DIVISION_QUARTERLY_DUES(?, ?, "
                              "'2025-03-01')";

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("quarterly.fdb"));
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        fb::Transaction fill(attachment);
        // Division 4 holds the small and division 7 the large set of members.
        attachment.executeImmediate(
            fill, QStringLiteral("execute block as declare i integer = 1; begin "
                                 "while (i <= %1) do begin "
                                 "insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                 "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT) values "
                                 "(:i, 'M', iif(:i <= %2, '4', '7'), 'A', 45.5); "
                                 "i = i + 1; end end")
                      .arg(SmallDivision + LargeDivision)
                      .arg(SmallDivision));
        fill.commit();
        attachment.detach();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

/// Runs `sql` for the division once per iteration, each time for the next quarter, on a copy of
/// the office of its own; each run is committed, as the program commits it.
void run(benchmark::State &state, const char *sql, int expected)
{
    fb::ConnectionParams params = fixture().params;
    params.database = fixture().dir.filePath(QStringLiteral("copy%1.fdb").arg(++officeCopies));
    if (!QFile::copy(fixture().params.database, params.database))
        state.SkipWithError("cannot copy the office");
    fb::Attachment attachment;
    attachment.attach(params);
    const QString division = expected == SmallDivision ? QStringLiteral("4") : QStringLiteral("7");
    const bool procedure = QString::fromLatin1(sql).startsWith(QLatin1String("select"));
    QDate quarter(2025, 3, 31);
    for (auto _ : state) {
        const QDateTime end(quarter, QTime(0, 0));
        fb::Transaction t(attachment);
        const int count =
            procedure ? attachment.queryValue(t, QString::fromLatin1(sql), {division, end}).toInt()
                      : int(attachment.execute(t, QString::fromLatin1(sql), {end, end, division}));
        t.commit();
        if (count != expected)
            state.SkipWithError("wrong charge count");
        quarter = quarter.addDays(1).addMonths(3).addDays(-1);
    }
    attachment.detach();
    QFile::remove(params.database);
}

void BM_SetBased(benchmark::State &state)
{
    run(state, SetBased, int(state.range(0)));
}
void BM_Quarterly(benchmark::State &state)
{
    run(state, Procedure, int(state.range(0)));
}

BENCHMARK(BM_SetBased)
    ->Arg(SmallDivision)
    ->Arg(LargeDivision)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_Quarterly)
    ->Arg(SmallDivision)
    ->Arg(LargeDivision)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("quarterly dues of 10 000 members (floor: set-based INSERT ... SELECT)",
                   "BM_Quarterly/10000", "BM_SetBased/10000", 5, 10000, "members");
    reporter.judge("quarterly dues of 100 000 members (floor: set-based INSERT ... SELECT)",
                   "BM_Quarterly/100000", "BM_SetBased/100000", 5, 100000, "members");
    reporter.printRatio("quarterly dues, 100 000 / 10 000 members (linear: 10)",
                        "BM_Quarterly/100000", "BM_Quarterly/10000", 12);
    reporter.printRatio("set-based INSERT ... SELECT, 100 000 / 10 000 members (for comparison)",
                        "BM_SetBased/100000", "BM_SetBased/10000", 12);
    benchmark::Shutdown();
    return bench::exitCode();
}
