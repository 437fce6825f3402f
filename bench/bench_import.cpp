// Posting a payment file of 10 000 generic check-off lines through the import (one complete
// payment per line, each its own unit inside the run's transaction, on the program's main
// connection), against prepared inserts of the same rows (a transaction, its payment and its
// dues line per line) in one transaction on a bare attachment of the same database. Also
// times reading and matching the file (its bytes read and decoded, each line parsed, the
// members of the file looked up together, as the import window does) against the floor of
// reading, decoding and splitting the same file with one hash look-up per line, measured in
// turns in the same run, and checks that a second import of the same file adds no row.
// Prints import / prepared inserts, and the floor's rate, the reading's and their ratio;
// exits non-zero when that ratio lies outside the rule of bench/RatioReporter.h. Beside them it
// prints what the engine alone takes to hand over the rows of the file's members (the columns
// the match reads, fetched into the message buffer and not converted), which no reading that
// matches against the database can go below.

#include "bench/RatioReporter.h"
#include "dues/batches/PaymentImportRules.h"
#include "dues/batches/PaymentImportStore.h"
#include "dues/tests/ImportTestSupport.h"
#include "dues/tests/TxSearchTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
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

QByteArray fileBytes()
{
    QByteArray bytes;
    for (int i = 0; i < LineCount; ++i)
        bytes += QStringLiteral("%1,%2.00,0\r\n").arg(memberId(i)).arg(20 + i % 7).toUtf8();
    return bytes;
}

// Out of line, as bareInserts, so that a profile (valgrind --tool=callgrind) shows reading and
// matching, its floor, posting and the prepared inserts apart.
/// As the import window reads a file: its bytes read and decoded, each line parsed, and the
/// file's members looked up together.
[[gnu::noinline]] std::vector<dues::ImportLine> readAndMatch(dues::PaymentImportStore &store,
                                                             const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    const QStringList text = dues::DecodeImportFile(in.readAll());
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
    std::vector<dues::ImportLine *> matched;
    for (dues::ImportLine &line : lines)
        matched.push_back(&line);
    store.MatchLines(matched, dues::iffGeneric, false);
    return lines;
}

/// The floor of reading the same file: its bytes read, decoded from UTF-8, split into lines and
/// each line into its columns, and one hash look-up of the line's ID per line. Returns the
/// lines whose ID was found.
[[gnu::noinline]] int floorReadAndLookUp(const QString &fileName,
                                         const QHash<QString, int> &members)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    const QString text = QString::fromUtf8(in.readAll());
    int found = 0;
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> columns = line.trimmed().split(u',');
        if (members.contains(columns.front().toString()))
            ++found;
    }
    return found;
}

/// The engine's own part of matching: the rows of the file's division with the columns the
/// match reads, fetched and not converted. Returns the rows.
[[gnu::noinline]] int engineMemberRows(txtest::Fixture &fx)
{
    fb::TransactionOptions readOnly;
    readOnly.readOnly = true;
    fb::Transaction t(fx.admin, readOnly);
    fb::Statement members(fx.admin, t,
                          import_sql::SSecureMemberDivision + import_sql::SFVOXMembers);
    members.setValue(0, QStringLiteral("1"));
    fb::ResultSet rows = members.openCursor();
    int count = 0;
    while (rows.fetchNext())
        ++count;
    return count;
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
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("payments.csv"));
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly) || out.write(fileBytes()) < 0)
            qFatal("cannot write %s", qPrintable(fileName));
    }
    // The floor's members by ID, as an index of the database would find them.
    QHash<QString, int> members;
    for (int i = 0; i < LineCount; ++i)
        members.insert(memberId(i), FirstMember + i);

    dues::PaymentImportStore store(fx.module);
    dues::ImportPostOptions options;
    options.Format = dues::iffGeneric;
    options.Batch.BatchTableID = ImportBatch;
    options.Batch.EmployerCode = QStringLiteral("E1");
    options.BatchEmployerName = QStringLiteral("ACME SHIPPING");

    // Reading and matching against its floor, in turns so both see the same load; the best of
    // each stands.
    std::vector<dues::ImportLine> lines;
    qint64 matchNs = 0, floorNs = 0, engineNs = 0;
    QElapsedTimer timer;
    for (int turn = 0; turn < 5; ++turn) {
        timer.start();
        const int found = floorReadAndLookUp(fileName, members);
        const qint64 floor = timer.nsecsElapsed();
        if (found != LineCount)
            qFatal("the floor found %d of %d lines", found, LineCount);
        timer.start();
        lines = readAndMatch(store, fileName);
        const qint64 match = timer.nsecsElapsed();
        timer.start();
        if (engineMemberRows(fx) != LineCount)
            qFatal("the engine's read missed members");
        const qint64 engine = timer.nsecsElapsed();
        floorNs = turn == 0 ? floor : std::min(floorNs, floor);
        matchNs = turn == 0 ? match : std::min(matchNs, match);
        engineNs = turn == 0 ? engine : std::min(engineNs, engine);
    }
    int matchedLines = 0;
    for (const dues::ImportLine &line : lines)
        matchedLines += line.MemberTableID > 0 ? 1 : 0;
    timer.restart();
    const dues::ImportPostResult posted = store.Post(lines, options);
    const qint64 postMs = timer.elapsed();
    const qint64 bareMs = bareInserts(fx);

    const int before = rowsIn(fx, ImportBatch);
    std::vector<dues::ImportLine> again = readAndMatch(store, fileName);
    const dues::ImportPostResult second = store.Post(again, options);
    const int added = rowsIn(fx, ImportBatch) - before;

    std::printf("%d lines, %d matched to their members\n", LineCount, matchedLines);
    bench::judgeFloor("payment file read and matched", double(matchNs) / 1e9, double(floorNs) / 1e9,
                      LineCount, "lines", 3);
    std::printf("of which the engine's read of the members alone: %.3f ms (%.1f x the floor)\n",
                double(engineNs) / 1e6, double(engineNs) / double(floorNs));
    std::printf("posted %d (failed %d) in %lld ms; prepared inserts of the same rows %lld ms\n",
                posted.Imported, posted.Failed, static_cast<long long>(postMs),
                static_cast<long long>(bareMs));
    std::printf("import posting / prepared inserts = %.3f (goal <= 1.5)\n",
                bareMs ? double(postMs) / double(bareMs) : 0.0);
    std::printf("re-import: %d posted, %d rows added (goal 0)\n", second.Imported, added);
    SetGovIdService(nullptr);
    fx.tearDown();
    return matchedLines == LineCount && added == 0 ? bench::exitCode() : 1;
}
