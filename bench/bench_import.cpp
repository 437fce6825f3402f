// Posting a payment file of 10 000 generic check-off lines through the import (one complete
// payment per line, each its own unit inside the run's transaction, on the program's main
// connection), against prepared inserts of the same rows (a transaction, its payment and its
// dues line per line) in one transaction on a bare attachment of the same database. Also
// times reading and matching the file as the import window does (its bytes read and decoded,
// each line parsed, the members of the file looked up together, the duplicate guard asked)
// against the engine's own floor for the same work, measured in turns in the same run: the
// file part (its bytes read, decoded from UTF-8, split into lines and columns, one hash look-up
// per line) plus the engine part (on a bare attachment, with statements prepared once and rows
// fetched into the message buffer: the division's members with the columns the match reads,
// the duplicate guard's payments of the file's members, the employer's name). Checks that a
// second import of the same file adds no row.
// Prints import / prepared inserts, the floor's parts, the floor's rate, the reading's and their
// ratio; exits non-zero when that ratio lies outside the rule of bench/RatioReporter.h.
// TH_BENCH_IMPORT_LINES sets a smaller file; TH_BENCH_IMPORT_READ_ONLY=1 times the reading
// alone (no posting), for a profile.

#include "bench/BareAttachment.h"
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
#include <memory>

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

/// The engine's own part of matching, on a bare attachment with its statements prepared once
/// and its rows fetched into the message buffer, not converted: the members of the file's
/// division with the columns the match reads, the duplicate guard's payments of the file's
/// members a block at a time, and the name of their employer.
class EngineFloor
{
public:
    explicit EngineFloor(const QString &database)
        : m_bare(database), m_prepare(m_bare.start(true)),
          m_members(
              m_bare, m_prepare,
              (import_sql::SSecureMemberDivision + import_sql::SFVOXMembers).toUtf8().constData()),
          m_duplicates(m_bare, m_prepare, duplicateSql().constData()),
          m_employer(m_bare, m_prepare,
                     "SELECT EMPLOYER_NAME FROM EMPLOYER WHERE EMPLOYER_CODE = ?")
    {
        m_bare.commit(m_prepare);
    }

    /// The shortest time of each sub-part so far: the members, the duplicate guard.
    qint64 membersNs = 0, duplicatesNs = 0;

    /// Returns the members read.
    [[gnu::noinline]] int run()
    {
        QElapsedTimer timer;
        timer.start();
        Firebird::ITransaction *t = m_bare.start(true);
        m_members.setText(0, "1");
        const int rows = m_members.fetchAll(t);
        const qint64 members = timer.nsecsElapsed();
        const QDate received(2025, 6, 17);
        for (int first = 0; first < LineCount; first += dues::ImportKeysPerBlock) {
            for (int i = 0; i < dues::ImportKeysPerBlock; ++i)
                m_duplicates.setInt(unsigned(i),
                                    FirstMember + (first + i < LineCount ? first + i : first));
            m_duplicates.setDate(dues::ImportKeysPerBlock, received);
            m_duplicates.setDate(dues::ImportKeysPerBlock + 1, received.addDays(1));
            m_duplicates.fetchAll(t);
        }
        const qint64 duplicates = timer.nsecsElapsed() - members;
        membersNs = membersNs ? std::min(membersNs, members) : members;
        duplicatesNs = duplicatesNs ? std::min(duplicatesNs, duplicates) : duplicates;
        m_employer.setText(0, "E1");
        m_employer.fetchAll(t);
        m_bare.commit(t);
        return rows;
    }

private:
    static QByteArray duplicateSql()
    {
        QStringList marks;
        for (int i = 0; i < dues::ImportKeysPerBlock; ++i)
            marks << QStringLiteral("?");
        return import_sql::SDuplicateBatch.arg(marks.join(QStringLiteral(", "))).toUtf8();
    }

    bench::BareAttachment m_bare;
    Firebird::ITransaction *m_prepare;
    bench::BareStatement m_members, m_duplicates, m_employer;
};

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

    // Detached before the fixture goes.
    auto engine = std::make_unique<EngineFloor>(fx.admin.params().database);

    // Reading and matching against its floor, in turns so both see the same load; the best of
    // each stands, and the floor is the sum of its parts' best.
    std::vector<dues::ImportLine> lines;
    qint64 matchNs = 0, fileNs = 0, engineNs = 0;
    QElapsedTimer timer;
    for (int turn = 0; turn < 11; ++turn) {
        timer.start();
        const int found = floorReadAndLookUp(fileName, members);
        const qint64 file = timer.nsecsElapsed();
        if (found != LineCount)
            qFatal("the floor found %d of %d lines", found, LineCount);
        timer.start();
        const int rows = engine->run();
        const qint64 engineTurn = timer.nsecsElapsed();
        if (rows != LineCount)
            qFatal("the engine's read found %d of %d members", rows, LineCount);
        timer.start();
        lines = readAndMatch(store, fileName);
        const qint64 match = timer.nsecsElapsed();
        fileNs = turn == 0 ? file : std::min(fileNs, file);
        engineNs = turn == 0 ? engineTurn : std::min(engineNs, engineTurn);
        matchNs = turn == 0 ? match : std::min(matchNs, match);
    }
    const qint64 floorNs = fileNs + engineNs;
    int matchedLines = 0;
    for (const dues::ImportLine &line : lines)
        matchedLines += line.MemberTableID > 0 && line.Import ? 1 : 0;
    std::printf("%d lines, %d matched to their members\n", LineCount, matchedLines);
    std::printf("floor of reading and matching: file part %.3f ms (read, decoded, split, one hash "
                "look-up a line) + engine part %.3f ms (of which the division's members %.3f ms, "
                "the duplicate guard %.3f ms)\n",
                double(fileNs) / 1e6, double(engineNs) / 1e6, double(engine->membersNs) / 1e6,
                double(engine->duplicatesNs) / 1e6);
    engine.reset();
    bench::judgeFloor("payment file read and matched", double(matchNs) / 1e9, double(floorNs) / 1e9,
                      LineCount, "lines", 3);
    if (qEnvironmentVariableIntValue("TH_BENCH_IMPORT_READ_ONLY") == 1) {
        SetGovIdService(nullptr);
        fx.tearDown();
        return matchedLines == LineCount ? bench::exitCode() : 1;
    }

    timer.restart();
    const dues::ImportPostResult posted = store.Post(lines, options);
    const qint64 postMs = timer.elapsed();
    const qint64 bareMs = bareInserts(fx);

    const int before = rowsIn(fx, ImportBatch);
    std::vector<dues::ImportLine> again = readAndMatch(store, fileName);
    const dues::ImportPostResult second = store.Post(again, options);
    const int added = rowsIn(fx, ImportBatch) - before;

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
