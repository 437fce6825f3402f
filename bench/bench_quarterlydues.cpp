// Quarterly dues of one division against a set-based INSERT ... SELECT of the same charges, on
// divisions of 10 000 and 100 000 active members. Each run writes its charges in a transaction
// that is rolled back outside the timing, so every iteration charges the same members:
//  - baseline: one INSERT ... SELECT of the division's charges (the charge triggers included);
//  - procedure: CREATE_DIVISION_QUARTERLY_DUES, which also files each charge so that a member
//    is charged once per quarter.
// Prints the procedure's time as a ratio to the baseline of the same size, and the growth from
// 10 000 to 100 000 members.

#include "bench/RatioReporter.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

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
    "-M.DUES_AMOUNT, '2025-03-01', '2025-03-31', '2025-01-01', '2025-03-31', 'F', 0, "
    "M.EMPLOYER_CODE, 'L' from MEMBER M where M.MEMBER_DIVISION_CODE = ? and "
    "M.MEMBER_STATUS_CODE = 'A' and M.DUES_AMOUNT > 0";
const char *const Procedure = "select CHARGECOUNT from CREATE_DIVISION_QUARTERLY_DUES(?, "
                              "'2025-03-31', '2025-03-01')";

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

/// Runs `sql` for the division in a transaction rolled back outside the timing.
void run(benchmark::State &state, const char *sql, int expected)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    const QString division = expected == SmallDivision ? QStringLiteral("4") : QStringLiteral("7");
    for (auto _ : state) {
        fb::Transaction t(attachment);
        int count = 0;
        if (QString::fromLatin1(sql).startsWith(QLatin1String("select")))
            count = attachment.queryValue(t, QString::fromLatin1(sql), {division}).toInt();
        else
            count = int(attachment.execute(t, QString::fromLatin1(sql), {division}));
        if (count != expected)
            state.SkipWithError("wrong charge count");
        state.PauseTiming();
        t.rollback();
        state.ResumeTiming();
    }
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
    ->Iterations(3);
BENCHMARK(BM_Quarterly)
    ->Arg(SmallDivision)
    ->Arg(LargeDivision)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("quarterly dues of 10 000 members / set-based INSERT ... SELECT",
                        "BM_Quarterly/10000", "BM_SetBased/10000", 5);
    reporter.printRatio("quarterly dues of 100 000 members / set-based INSERT ... SELECT",
                        "BM_Quarterly/100000", "BM_SetBased/100000", 5);
    reporter.printRatio("quarterly dues, 100 000 / 10 000 members (linear: 10)",
                        "BM_Quarterly/100000", "BM_Quarterly/10000", 12);
    reporter.printRatio("set-based INSERT ... SELECT, 100 000 / 10 000 members (for comparison)",
                        "BM_SetBased/100000", "BM_SetBased/10000", 12);
    benchmark::Shutdown();
    return 0;
}
