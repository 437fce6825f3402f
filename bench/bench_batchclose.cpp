// Closing a check-off batch and its statistics on a batch of 50 000 transactions with payments,
// against the bare client layer:
//  - baseline: a prepared "COUNT(*), SUM(PAYMENT_AMOUNT)" over the batch's transactions joined
//    to their payments, on its own read-only transaction;
//  - close: the guarded close (update of the batch row, the payment total under its lock,
//    commit); the batch is reopened outside the timing after each close;
//  - details: the batch statistics (counts, applied and unapplied, totals, gross and hours).
// Prints each as a ratio to the baseline measured in the same run.

#include "bench/RatioReporter.h"
#include "dues/batches/BatchOps.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int TransactionCount = 50000;
constexpr int BatchID = 900;
/// Every payment is 12.34, so the check is 50 000 x 12.34.
const char *const CheckAmount = "617000.00";
const char *const RawTotal =
    "select count(*), sum(P.PAYMENT_AMOUNT) from MEMBER_TRANSACTION T join PAYMENT P on "
    "P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID where T.TRANSACTION_BATCH_TABLE_ID = ?";

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("batchclose.fdb"));
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        fb::Transaction fill(attachment);
        attachment.executeImmediate(
            fill,
            QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (1, 'X')"));
        attachment.executeImmediate(
            fill, QStringLiteral("insert into TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                 "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_PERIOD, "
                                 "CHECK_AMOUNT) values (%1, 'BENCH', 'DUES CHECK-OFF', 'F', "
                                 "'2025-06-30', %2)")
                      .arg(BatchID)
                      .arg(QString::fromLatin1(CheckAmount)));
        attachment.executeImmediate(
            fill, QStringLiteral("execute block as declare i integer = 1; begin "
                                 "while (i <= %1) do begin "
                                 "insert into MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                 "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, VOIDED, STATUS) "
                                 "values (:i, 1, %2, 'F', 0); "
                                 "insert into PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                 "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED) values (:i, :i, 12.34, "
                                 "0, 'T'); "
                                 "i = i + 1; end end")
                      .arg(TransactionCount)
                      .arg(BatchID));
        fill.commit();
        attachment.detach();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

TSQLConnection &connection()
{
    static std::unique_ptr<TSQLConnection> c = [] {
        auto made = std::make_unique<TSQLConnection>();
        made->SetLoginPrompt(false);
        made->Params().SetValues(QStringLiteral("Database"), fixture().params.database);
        made->Params().SetValues(QStringLiteral("User_Name"), fixture().params.user);
        made->Params().SetValues(QStringLiteral("Password"), fixture().params.password);
        made->Open();
        return made;
    }();
    return *c;
}

void BM_RawCountSum(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    fb::TransactionOptions options;
    options.readOnly = true;
    for (auto _ : state) {
        fb::Transaction t(attachment, options);
        fb::Statement statement(attachment, t, QString::fromLatin1(RawTotal));
        statement.setValue(0, fb::Value(BatchID));
        fb::ResultSet rows = statement.openCursor();
        if (!rows.fetchNext() || rows.value(0).toInt() != TransactionCount)
            state.SkipWithError("wrong row count");
        fb::Value total = rows.value(1);
        benchmark::DoNotOptimize(total);
        rows.close();
        t.commit();
    }
}

void BM_CloseBatch(benchmark::State &state)
{
    TSQLConnection &c = connection();
    const TDateTime now = TDateTime::fromDate(QDate(2025, 6, 18));
    for (auto _ : state) {
        const batchops::CloseOutcome outcome = batchops::CloseBatch(c, BatchID, now);
        if (outcome.Result != batchops::CloseResult::Closed)
            state.SkipWithError("the batch did not close");
        state.PauseTiming();
        batchops::ReopenBatch(c, BatchID, QDate(2025, 6, 30));
        state.ResumeTiming();
    }
}

void BM_BatchDetails(benchmark::State &state)
{
    TSQLConnection &c = connection();
    for (auto _ : state) {
        const batchops::BatchDetails details = batchops::GetBatchDetails(c, {BatchID});
        if (details.Transactions != TransactionCount)
            state.SkipWithError("wrong transaction count");
        benchmark::DoNotOptimize(details);
    }
}

BENCHMARK(BM_RawCountSum)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CloseBatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BatchDetails)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("close of a 50 000-transaction check-off batch / bare COUNT+SUM",
                        "BM_CloseBatch", "BM_RawCountSum", 1.5);
    reporter.printRatio("batch details of that batch / bare COUNT+SUM", "BM_BatchDetails",
                        "BM_RawCountSum", 1.5);
    benchmark::Shutdown();
    return 0;
}
