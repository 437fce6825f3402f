// Posting a payment file of 10 000 generic check-off lines through the import (one complete
// payment per line, each its own unit inside the run's transaction, on the program's main
// connection), against prepared inserts of the same rows (a transaction, its payment and its
// dues line per line) in one transaction on a bare attachment of the same database. Also
// times reading and matching the file (the members of the file looked up together, as the
// import window does), and checks that a second import of the same file adds
// no row. Prints import / prepared inserts.

#include "dues/batches/PaymentImportStore.h"
#include "dues/tests/ImportTestSupport.h"
#include "dues/tests/TxSearchTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// TH_BENCH_IMPORT_LINES sets a smaller file for a quick look.
const int LineCount = qEnvironmentVariableIsSet("TH_BENCH_IMPORT_LINES")
                          ? qEnvironmentVariableIntValue("TH_BENCH_IMPORT_LINES")
                          : 10000;
constexpr int ImportBatch = 801;
constexpr int BareBatch = 802;
constexpr int FirstMember = 100000;
constexpr int BareFirstKey = 5000000;

QString memberId(int i)
{
    return QStringLiteral("5%1").arg(i, 8, 10, QLatin1Char('0')).insert(3, u'-').insert(6, u'-');
}

void makeOffice(txtest::Fixture &fx)
{
    fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                           "VALUES ('E1', 'ACME SHIPPING', '1')"));
    for (const int batch : {ImportBatch, BareBatch})
        fx.exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                               "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, "
                               "BATCH_PERIOD, DIVISION_CODE, EMPLOYER_CODE, WORK_PERIOD_BEGIN, "
                               "WORK_PERIOD_END, PAYMENT_RECEIVED_DATE) VALUES (?, ?, 'DUES "
                               "CHECK-OFF', 'F', 'BOB', '2025-06-18', '2025-06-30', '1', 'E1', "
                               "'2025-05-01', '2025-05-31', '2025-06-17')"),
                {batch, QStringLiteral("BENCH %1").arg(batch)});
    fb::Transaction t(fx.admin);
    fb::Statement member(fx.admin, t,
                         QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                        "E_MEMBER_ID, LAST_NAME, MEMBER_DIVISION_CODE, "
                                        "MEMBER_STATUS_CODE, DUES_CHECK_OFF, EMPLOYER_CODE) VALUES "
                                        "(?, ?, ?, 'BENCH', '1', 'A', 'T', 'E1')"));
    for (int i = 0; i < LineCount; ++i) {
        const QString id = memberId(i);
        member.setValues({FirstMember + i, id, QStringLiteral("E:") + id});
        member.execute();
    }
    t.commit();
}

QStringList fileLines()
{
    QStringList lines;
    for (int i = 0; i < LineCount; ++i)
        lines << QStringLiteral("%1,%2.00,0").arg(memberId(i)).arg(20 + i % 7);
    return lines;
}

// Out of line, as bareInserts, so that a profile (valgrind --tool=callgrind) shows reading and
// matching, posting and the prepared inserts apart.
[[gnu::noinline]] std::vector<dues::ImportLine> readAndMatch(dues::PaymentImportStore &store,
                                                             const QStringList &text)
{
    dues::ImportContext context;
    context.Format = dues::iffGeneric;
    context.TargetDivision = QStringLiteral("1");
    context.ReceivedDate = QDate(2025, 6, 17);
    context.WorkPeriodBegin = QDate(2025, 5, 1);
    context.WorkPeriodEnd = QDate(2025, 5, 31);
    std::vector<dues::ImportLine> lines;
    lines.reserve(static_cast<size_t>(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        dues::ImportLine line;
        if (dues::ParseImportLine(context, text.at(i), i + 1, line) != dues::ImportLineKind::Row)
            continue;
        lines.push_back(line);
    }
    // As the import window does: the file's members are looked up together.
    std::vector<dues::ImportLine *> matched;
    for (dues::ImportLine &line : lines)
        matched.push_back(&line);
    store.MatchLines(matched, dues::iffGeneric, false);
    return lines;
}

[[gnu::noinline]] qint64 bareInserts(txtest::Fixture &fx)
{
    QElapsedTimer timer;
    timer.start();
    fb::Transaction t(fx.admin);
    fb::Statement mt(fx.admin, t,
                     QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                    "TRANSACTION_NUMBER, TRANSACTION_BATCH_TABLE_ID, "
                                    "MEMBER_TABLE_ID, DUES_CHECK_OFF, USER_CODE, COMMENTS, "
                                    "ADJUSTMENT_CODE, MEMBER_DIVISION_CODE, ACTIVITY_CODE, "
                                    "TRANSACTION_DATE, EFFECTIVE_DATE, VOIDED) VALUES (?, ?, ?, "
                                    "?, 'T', 'BOB', '', 'P', '1', 'X', ?, ?, 'F')"));
    fb::Statement payment(fx.admin, t,
                          QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                         "TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, "
                                         "PAYMENT_SOURCE_CODE, PAYMENT_NOTE, PAYMENT_AMOUNT, "
                                         "CREDIT_AMOUNT, APPLIED, RESTRICTED, PAYMENT_DATE, "
                                         "RECEIPT_PREFIX, PAY_PERIOD_BEGIN, PAY_PERIOD_END) VALUES "
                                         "(?, ?, 'DCKO', 'DCKO', '', ?, 0, 'T', 'F', ?, 'DU', ?, "
                                         "?)"));
    fb::Statement charge(fx.admin, t,
                         QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                        "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_PERIOD, CHARGE_DATE, "
                                        "PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, CHARGE_QUANTITY, "
                                        "CHARGE_SUBCODE, APPLIED) VALUES (?, ?, 'A', ?, ?, ?, ?, "
                                        "?, 1, '1', 'T')"));
    const QDateTime received(QDate(2025, 6, 17), QTime(0, 0));
    const QDateTime begin(QDate(2025, 5, 1), QTime(0, 0));
    const QDateTime end(QDate(2025, 5, 31), QTime(0, 0));
    for (int i = 0; i < LineCount; ++i) {
        const int key = BareFirstKey + i;
        const QString amount = QStringLiteral("%1.00").arg(20 + i % 7);
        mt.setValues({key, QString::number(key), BareBatch, FirstMember + i, received, received});
        mt.execute();
        payment.setValues({key, key, amount, received, begin, end});
        payment.execute();
        charge.setValues({key, FirstMember + i, amount, end, received, key, key});
        charge.execute();
    }
    t.commit();
    return timer.elapsed();
}

int rowsIn(txtest::Fixture &fx, int batch)
{
    return fx
        .value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                              "TRANSACTION_BATCH_TABLE_ID = ?"),
               {batch})
        .toInt();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    txtest::Fixture fx;
    fx.setUp();
    importtest::PlainGovIds ids;
    SetGovIdService(&ids);
    makeOffice(fx);
    const QStringList text = fileLines();

    dues::PaymentImportStore store(fx.module);
    dues::ImportPostOptions options;
    options.Format = dues::iffGeneric;
    options.Batch.BatchTableID = ImportBatch;
    options.Batch.EmployerCode = QStringLiteral("E1");
    options.BatchEmployerName = QStringLiteral("ACME SHIPPING");

    QElapsedTimer timer;
    timer.start();
    std::vector<dues::ImportLine> lines = readAndMatch(store, text);
    const qint64 matchMs = timer.elapsed();
    timer.restart();
    const dues::ImportPostResult posted = store.Post(lines, options);
    const qint64 postMs = timer.elapsed();
    const qint64 bareMs = bareInserts(fx);

    const int before = rowsIn(fx, ImportBatch);
    std::vector<dues::ImportLine> again = readAndMatch(store, text);
    const dues::ImportPostResult second = store.Post(again, options);
    const int added = rowsIn(fx, ImportBatch) - before;

    std::printf("%d lines: read and matched in %lld ms (%.0f lines/s, goal >= 50000)\n", LineCount,
                static_cast<long long>(matchMs), matchMs ? LineCount * 1000.0 / matchMs : 0.0);
    std::printf("posted %d (failed %d) in %lld ms; prepared inserts of the same rows %lld ms\n",
                posted.Imported, posted.Failed, static_cast<long long>(postMs),
                static_cast<long long>(bareMs));
    std::printf("import posting / prepared inserts = %.3f (goal <= 1.5)\n",
                bareMs ? double(postMs) / double(bareMs) : 0.0);
    std::printf("re-import: %d posted, %d rows added (goal 0)\n", second.Imported, added);
    SetGovIdService(nullptr);
    fx.tearDown();
    return 0;
}
