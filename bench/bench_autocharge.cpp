// An automatic-charge run (each member's monthly charge of one item computed by the charge
// calculator, written with its item and the member's new charge-through date, committed every
// 100 members) over 10 000 and over 100 000 members, each against a set-based INSERT ... SELECT
// of the same rows (charges, items and the charge-through update) for a twin charge code of the
// same members in the same run. Prints each ratio, the growth from 10 000 to 100 000 and the
// peak memory added by each run.

#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "dues/engine/ChargeCalcForm.h"
#include "dues/setup/zbvCustomCalc.h"
#include "framework/core/CustomForm.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/AutoChargeRun.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// TH_BENCH_AUTOCHARGE_MEMBERS sets a smaller office for a quick look.
const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_AUTOCHARGE_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_AUTOCHARGE_MEMBERS")
                            : 100000;
// A tenth of the office, 10 000 of 100 000 by default. It must stay below MemberCount and above
// the registrations, since constants of one source file are initialised in order and the
// registrations pass both as arguments.
const int SmallCount = MemberCount / 10;

/// The resident set now, in kB.
long residentKb()
{
    // Linux only: where this file cannot be opened, or has no VmRSS line, the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Drops the six-character label, trims the padding and keeps the first word, so "VmRSS:
        // 5120 kB" gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The office that both benchmarks work on: a new database in a temporary directory, filled by the
// constructor. The directory lives as long as this object, so the object must outlast every
// connection made with params.
struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    qint64 generateMs = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("autocharge.fdb"));
        QElapsedTimer timer;
        timer.start();
        fb::Attachment db;
        schema::createDatabase(db, params);
        fb::Transaction t(db);
        // S: the small office, A: all members; R codes are charged by the run, B codes by the
        // set-based baseline.
        for (const char *code : {"RS", "RA", "BS", "BA"}) {
            // The charge type goes in first, then its single item. That item names the calculation
            // BenchTen, which BM_AutoChargeRun has to provide under exactly that name.
            db.execute(t,
                       QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, "
                                      "DATE_VARIABLE_TYPE) VALUES (?, 1, 'M')"),
                       {QString::fromLatin1(code)});
            db.execute(t,
                       QStringLiteral("INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, "
                                      "CALC_NAME, DATE_VARIABLE_TYPE) VALUES (?, 1, "
                                      "'BenchTen', 'M')"),
                       {QString::fromLatin1(code)});
        }
        // Only the R codes get an automatic-charge definition. Its stored query selects the
        // members by their payment-date rows for the same code, so the number of those rows
        // decides how many members a run covers.
        for (const char *code : {"RS", "RA"})
            db.execute(t,
                       QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, "
                                      "CHARGE_CODE, CHARGE_QUERY, METHOD) VALUES (?, ?, ?, ?, "
                                      "'N')"),
                       {QString::fromLatin1(code), QStringLiteral("Bench"),
                        QString::fromLatin1(code),
                        QStringLiteral("SELECT MEMBER.MEMBER_TABLE_ID, "
                                       "MEMBER_PAYMENT_DATE.CHARGE_THRU_DATE, "
                                       "MEMBER_PAYMENT_DATE.PAID_THRU_DATE FROM MEMBER JOIN "
                                       "MEMBER_PAYMENT_DATE ON MEMBER_PAYMENT_DATE.MEMBER_TABLE_ID "
                                       "= MEMBER.MEMBER_TABLE_ID WHERE "
                                       "MEMBER_PAYMENT_DATE.CHARGE_CODE = '%1'")
                            .arg(QLatin1String(code))});
        // Both inserts are prepared once and executed with new values for each row, which spares a
        // prepare per row in the fill.
        fb::Statement member(db, t,
                             QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                            "LAST_NAME, FIRST_NAME, MEMBER_STATUS_CODE) VALUES "
                                            "(?, ?, ?, 'PAT', 'A')"));
        fb::Statement mpd(db, t,
                          QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                                         "CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES "
                                         "(?, ?, '2024-01-31', '2024-01-31')"));
        for (int id = 1; id <= MemberCount; ++id) {
            member.setValues({id, QStringLiteral("B%1").arg(id), QStringLiteral("NAME%1").arg(id)});
            member.execute();
            // Each member gets a row for RA and BA, and the first SmallCount members also for RS
            // and BS. With 100 000 members that makes 220 000 rows, and each run code has exactly
            // as many as its twin.
            QStringList codes{QStringLiteral("RA"), QStringLiteral("BA")};
            if (id <= SmallCount)
                codes << QStringLiteral("RS") << QStringLiteral("BS");
            for (const QString &code : codes) {
                mpd.setValues({id, code});
                mpd.execute();
            }
            // Commits in portions of 5000 members but keeps the transaction context, so the two
            // prepared statements can go on using it.
            if (id % 5000 == 0)
                t.commitRetaining();
        }
        t.commit();
        generateMs = timer.elapsed();
        db.detach();
    }
};

// Builds the office on the first call and returns the same one afterwards. The main function calls
// it before the benchmarks run, which keeps the fill out of their times.
Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// Resident-memory growth in kB under the run codes RS and RA, written by BM_AutoChargeRun and
// printed by main after the benchmarks.
std::map<std::string, long> addedKb;

/// The set-based writes of what a run makes: one charge of quantity 2 (February and March at 10
/// a month) with its item per member, and the members' new charge-through date.
void BM_SetBased(benchmark::State &state)
{
    // The benchmark argument picks the twin code whose rows match the member count, so this never
    // touches the rows that the automatic run charges.
    const QString code = state.range(0) == SmallCount ? QStringLiteral("BS") : QStringLiteral("BA");
    fb::Attachment db;
    db.attach(fixture().params);
    for (auto _ : state) {
        fb::Transaction t(db);
        // Charges come first because the item insert below reads their generated keys back from
        // CHARGE. The amount 20 is 2 months at 10.
        db.execute(t,
                   QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                  "CHARGE_BATCH_TABLE_ID, CHARGE_CODE, CHARGE_DATE, CHARGE_PERIOD, "
                                  "CHARGE_QUANTITY, PAID_THRU_DATE, APPLIED, CONTROL_FLAG, "
                                  "CHARGE_AMOUNT, CHARGE_ORIGIN) SELECT NEXT VALUE FOR "
                                  "CHARGE_TABLE_ID, MEMBER_TABLE_ID, 0, CHARGE_CODE, "
                                  "CURRENT_TIMESTAMP, '2024-03-31', 2, PAID_THRU_DATE, 'F', 0, 20, "
                                  "'O' FROM MEMBER_PAYMENT_DATE WHERE CHARGE_CODE = ?"),
                   {code});
        // Selects every charge of the code, so it is right only while the code has no older
        // charges: a second pass would add items to the first pass's charges again.
        db.execute(t,
                   QStringLiteral("INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, "
                                  "ITEM_QUANTITY, ITEM_UNIT_COST, ITEM_AMOUNT, MEMBER_TABLE_ID, "
                                  "CHARGE_CODE) SELECT CHARGE_TABLE_ID, 1, 2, 10, 20, "
                                  "MEMBER_TABLE_ID, CHARGE_CODE FROM CHARGE WHERE CHARGE_CODE = ?"),
                   {code});
        db.execute(t,
                   QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET CHARGE_THRU_DATE = '2024-03-31', "
                                  "CHARGE_AMOUNT = NULL WHERE CHARGE_CODE = ?"),
                   {code});
        // The commit is inside the timed loop, so its cost counts towards the baseline.
        t.commit();
    }
    state.counters["members"] = double(state.range(0));
}

// Times the program's own run for one code. The connections and the calculator are set up before
// the loop; reading the definition, loading it and the run itself are timed. The run's result
// becomes the members counter.
void BM_AutoChargeRun(benchmark::State &state)
{
    const char *code = state.range(0) == SmallCount ? "RS" : "RA";
    // Static, so the named database is opened once and serves both sizes. It has to be open before
    // the calculator is bound to the main database name.
    static TDatabase *named =
        bench::openNamedDatabase("Tallyhall32Q", fixture().params); // the calculator's look-ups
    Q_UNUSED(named);
    fb::Attachment db;
    db.attach(fixture().params);
    TChargeCalcForm calc;
    BindChargeCalcToDatabase(calc, framework::MainDatabaseName);
    auto *ten = new TzbvConstantCalc(&calc);
    // Must equal the CALC_NAME that the fixture stored with the charge items.
    ten->setObjectName(QStringLiteral("BenchTen"));
    // The same 10 a month that the baseline writes as its unit cost, so both sides produce charges
    // of 20.
    ten->ConstantValue = Decimal(10);
    // Read after the connections and the calculator exist, so their memory is not counted as added
    // by the run.
    const long before = residentKb();
    int done = 0;
    for (auto _ : state) {
        processes::AutoChargeRun run(db, calc);
        fb::Transaction t(db);
        // Fetches the stored query in a transaction of its own, committed before the definition is
        // loaded and the run starts.
        const QString sql = db.queryValue(t,
                                          QStringLiteral("SELECT CHARGE_QUERY FROM AUTO_CHARGE "
                                                         "WHERE AUTO_CHARGE_CODE = ?"),
                                          {QString::fromLatin1(code)})
                                .toString();
        t.commit();
        run.LoadDefinition(QString::fromLatin1(code), sql);
        processes::AutoChargeAnswers answers;
        answers.ChargeMethod = processes::TAutoChargeMethod::cmContToPeriod;
        // The members are charged through 31 January 2024, so continuing to 31 March gives two
        // months, February and March, the quantity the baseline inserts.
        answers.Period = TDateTime::fromDate(QDate(2024, 3, 31));
        answers.ChargeDateTime = TDateTime::fromDate(QDate(2024, 3, 1));
        done = run.Run(answers, int(state.range(0)));
        // Any error fails the benchmark, with the first one's text as the message; a run with
        // errors would not be comparable with the baseline.
        if (!run.Errors.empty())
            state.SkipWithError(run.Errors.front().Error_Message.toStdString().c_str());
    }
    // The growth between two readings, taken after the loop when the run object is already gone.
    addedKb[code] = residentKb() - before;
    state.counters["members"] = double(done);
}

// One pass each: a run changes the data it works on.
BENCHMARK(BM_SetBased)->Arg(SmallCount)->Unit(benchmark::kMillisecond)->Iterations(1);
// The small and the full run use different codes, so the small one leaves the payment dates of the
// full one as the fixture made them.
BENCHMARK(BM_AutoChargeRun)->Arg(SmallCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SetBased)->Arg(MemberCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AutoChargeRun)->Arg(MemberCount)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Forces the fill now, before any benchmark, and gives access to its duration for the line
    // printed below.
    const Fixture &office = fixture();
    std::printf("%d members with four payment-date rows each made in %lld ms\n", MemberCount,
                static_cast<long long>(office.generateMs));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Benchmark names look like BM_SetBased/10000/iterations:1. The closing slash matters: without
    // it the text for 10000 would also be the beginning of the name for 100000.
    const std::string small = "/" + std::to_string(SmallCount) + "/";
    const std::string all = "/" + std::to_string(MemberCount) + "/";
    // Each run is set against the baseline of the same size, with the member count passed along
    // for the figures per member.
    reporter.judge(("automatic charges of " + std::to_string(SmallCount) +
                    " members (floor: set-based INSERT ... SELECT)")
                       .c_str(),
                   ("BM_AutoChargeRun" + small).c_str(), ("BM_SetBased" + small).c_str(), 5.0,
                   SmallCount, "members");
    reporter.judge(("automatic charges of " + std::to_string(MemberCount) +
                    " members (floor: set-based INSERT ... SELECT)")
                       .c_str(),
                   ("BM_AutoChargeRun" + all).c_str(), ("BM_SetBased" + all).c_str(), 5.0,
                   MemberCount, "members");
    // Compares the full run with the small one instead of a baseline. Time growing in step with
    // the members would give 10, and the goal of 12 leaves a fifth on top for growth that is
    // slightly worse.
    reporter.printRatio("automatic charges, 10x the members / time",
                        ("BM_AutoChargeRun" + all).c_str(), ("BM_AutoChargeRun" + small).c_str(),
                        10.0 * 1.2);
    std::printf("resident memory added by the run: %ld kB for %d members, %ld kB for %d members\n",
                addedKb["RS"], SmallCount, addedKb["RA"], MemberCount);
    benchmark::Shutdown();
    return bench::exitCode();
}
