// Closing a check-off batch and its statistics on a batch of 50 000 transactions with payments,
// each against the engine's floor for the same work: the same statements prepared once on the
// client library, values in their message buffers:
//  - close: the guarded close (update of the batch row, the payment total under its lock,
//    commit); the batch is reopened outside the timing after each close;
//  - details: the batch statistics (counts, applied and unapplied, totals, gross and hours).
// Prints each floor's rate, the program's and their ratio; exits non-zero when a ratio lies
// outside the rule of bench/RatioReporter.h.

#include "bench/BareAttachment.h"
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
// The statements the close and the statistics run, their parameters in the same order.
const char *const CloseSql = "UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', RECONCILE_DATE = ? "
                             "WHERE TRANSACTION_BATCH_TABLE_ID = ? AND RECONCILED = 'F'";
const char *const CloseFiguresSql =
    "SELECT B.BATCH_TYPE_CODE, COALESCE(B.CHECK_AMOUNT, 0), "
    "IIF(B.BATCH_TYPE_CODE = ?, (SELECT COALESCE(SUM(P.PAYMENT_AMOUNT), 0) FROM PAYMENT P "
    "JOIN MEMBER_TRANSACTION MT ON MT.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID "
    "WHERE MT.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID), 0) "
    "FROM TRANSACTION_BATCH B WHERE B.TRANSACTION_BATCH_TABLE_ID = ?";
const char *const ReopenSql = "UPDATE TRANSACTION_BATCH SET RECONCILED = 'F', RECONCILE_DATE = "
                              "NULL WHERE TRANSACTION_BATCH_TABLE_ID = ?";
const char *const DetailsSql =
    "SELECT COUNT(*), COUNT(P.APPLIED), COUNT(IIF(P.APPLIED = 'T', 1, NULL)), "
    "COALESCE(SUM(P.PAYMENT_AMOUNT), 0), COALESCE(SUM(P.CREDIT_AMOUNT), 0), "
    "CAST(COALESCE(SUM(W.GROSS), 0) AS NUMERIC(15,4)), CAST(COALESCE(SUM(W.HOURS), 0) AS "
    "DOUBLE PRECISION) "
    "FROM MEMBER_TRANSACTION T "
    "LEFT JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
    "LEFT JOIN WORKING_FEE W ON W.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID "
    "WHERE T.TRANSACTION_BATCH_TABLE_ID = ? AND BIN_AND(COALESCE(T.STATUS, 0), 8192) <> 8192";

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
        bench::writeThroughCache(params.database);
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

/// The close on the client library: its update and the figures read under its lock in one
/// transaction, statements prepared once; the batch reopened outside the timing.
void BM_FloorClose(benchmark::State &state)
{
    bench::BareAttachment bare(fixture().params.database);
    Firebird::ITransaction *prepare = bare.start();
    bench::BareStatement close(bare, prepare, CloseSql);
    bench::BareStatement figures(bare, prepare, CloseFiguresSql);
    bench::BareStatement reopen(bare, prepare, ReopenSql);
    bare.commit(prepare);
    close.setDate(0, QDate(2025, 6, 18));
    close.setInt(1, BatchID);
    figures.setText(0, QByteArrayLiteral("DUES CHECK-OFF"));
    figures.setInt(1, BatchID);
    reopen.setInt(0, BatchID);
    for (auto _ : state) {
        Firebird::ITransaction *t = bare.start();
        close.execute(t);
        if (figures.fetchAll(t) != 1)
            state.SkipWithError("no batch");
        bare.commit(t);
        state.PauseTiming();
        Firebird::ITransaction *r = bare.start();
        reopen.execute(r);
        bare.commit(r);
        state.ResumeTiming();
    }
}

/// The statistics on the client library: the same statement prepared once, its row fetched into
/// the message buffer in a read-only transaction.
void BM_FloorDetails(benchmark::State &state)
{
    bench::BareAttachment bare(fixture().params.database);
    Firebird::ITransaction *prepare = bare.start(true);
    bench::BareStatement details(bare, prepare, DetailsSql);
    bare.commit(prepare);
    details.setInt(0, BatchID);
    for (auto _ : state) {
        Firebird::ITransaction *t = bare.start(true);
        if (details.fetchAll(t) != 1 || details.intAt(0) != TransactionCount)
            state.SkipWithError("wrong transaction count");
        bare.commit(t);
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

BENCHMARK(BM_FloorClose)->Apply(bench::comparedRuns);
BENCHMARK(BM_CloseBatch)->Apply(bench::comparedRuns);
BENCHMARK(BM_FloorDetails)->Apply(bench::comparedRuns);
BENCHMARK(BM_BatchDetails)->Apply(bench::comparedRuns);

} // namespace

int main(int argc, char **argv)
{
    bench::initializeInterleaved(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judgeCpu("close of a 50 000-transaction check-off batch", "BM_CloseBatch",
                      "BM_FloorClose", 1.5, 1, "closes");
    reporter.judgeCpu("batch details of that batch", "BM_BatchDetails", "BM_FloorDetails", 1.5, 1,
                      "statistics");
    benchmark::Shutdown();
    return bench::exitCode();
}
