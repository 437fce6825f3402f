// The payment applier over one batch of 100 000 members (each with one payment and three open
// monthly charges with a history field, all paid), against the engine's floor for the same
// work: a bare loop on the client library, prepared statements only, that makes the same reads
// and writes the same rows for another 100 000 like members of the same database, each member
// under a savepoint of its own (all or nothing per member, as the applier), committed every 500
// members. Per member: the member row locked, payments and charges read, three charge updates,
// three history inserts, three paid-thru updates (old values returned for the undo log), the
// undo log's paid-thru and payment rows, one payment update, one audit insert and one member
// update. Both read a member's payments through the member's index, as the applier does.
// Prints applier / engine floor. TH_BENCH_APPLIER_MEMBERS sets a smaller office for a run by
// hand: with 10 000 members the office took two minutes to make (once, kept beside the
// executable) and the two runs four minutes on a busy machine; 100 000 members take ten times
// as long.

#include "bench/RatioReporter.h"
#include "dues/engine/PaymentApplier.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_APPLIER_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_APPLIER_MEMBERS")
                            : 100000;
constexpr int AppliedBatch = 1;
constexpr int BareBatch = 2;
constexpr int BareFirstMember = 1000000;

QDateTime benchDate(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

/// Members first..first+count-1, their transaction and payment (same key as the member) in
/// `batch`, three charges and a payment-date row each.
void writeMembers(fb::Attachment &db, int first, int batch)
{
    fb::Transaction t(db);
    fb::Statement member(db, t,
                         QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, CREDIT_BALANCE) "
                                        "VALUES (?, 30)"));
    fb::Statement mt(db, t,
                     QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                    "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
                                    "TRANSACTION_DATE) VALUES (?, ?, ?, ?)"));
    fb::Statement payment(db, t,
                          QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                         "TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, "
                                         "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED) VALUES "
                                         "(?, ?, 'CK', 30, 30, 'F')"));
    fb::Statement charge(db, t,
                         QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                        "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_QUANTITY, "
                                        "PAID_THRU_DATE, CHARGE_DATE, APPLIED, CHARGE_ORIGIN) "
                                        "VALUES (?, ?, 'HD', 10, 1, ?, ?, 'F', 'O')"));
    fb::Statement mpd(db, t,
                      QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                                     "CHARGE_CODE) VALUES (?, 'HD')"));
    const QDateTime paidThru[3] = {benchDate(2024, 1, 31), benchDate(2024, 2, 29),
                                   benchDate(2024, 3, 31)};
    for (int i = 0; i < MemberCount; ++i) {
        const int id = first + i;
        member.setValues({id});
        member.execute();
        mt.setValues({id, id, batch, benchDate(2024, 1, 5)});
        mt.execute();
        payment.setValues({id, id});
        payment.execute();
        for (int c = 0; c < 3; ++c) {
            charge.setValues({id * 3 + c, id, paidThru[c], benchDate(2024, 1, 1 + c)});
            charge.execute();
        }
        mpd.setValues({id});
        mpd.execute();
        if (i % 10000 == 9999)
            t.commitRetaining();
    }
    t.commit();
}

/// The office of MemberCount members, made once and kept beside the executable as a pristine
/// copy: a run applies payments and so changes its database, and making 200 000 members takes
/// longer than applying them. The copy is named after the member count and a digest of the
/// schema scripts and of this office's layout, so a changed schema makes a new one.
QString pristineOffice()
{
    // Raise when writeMembers or makeOffice write something else.
    constexpr int OfficeLayout = 1;
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(QByteArray::number(OfficeLayout));
    const QDir scripts(QStringLiteral(":/schema/sql"));
    for (const QString &name : scripts.entryList(QDir::Files, QDir::Name)) {
        QFile script(scripts.filePath(name));
        if (script.open(QIODevice::ReadOnly))
            digest.addData(script.readAll());
    }
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.dir().filePath(QStringLiteral("bench_applier_%1_%2.fdb")
                                  .arg(MemberCount)
                                  .arg(QString::fromLatin1(digest.result().toHex().left(12))));
}

void makeOffice(const fb::ConnectionParams &params)
{
    fb::Attachment db;
    schema::createDatabase(db, params);
    {
        fb::Transaction t(db);
        db.execute(t, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, "
                                     "DATE_VARIABLE_TYPE, FIELD_CODE_2) VALUES ('HD', 1, 'M', "
                                     "'PAID')"));
        for (int batch : {AppliedBatch, BareBatch})
            db.execute(t,
                       QStringLiteral("INSERT INTO TRANSACTION_BATCH "
                                      "(TRANSACTION_BATCH_TABLE_ID, BATCH_PERIOD, RECONCILED) "
                                      "VALUES (?, ?, 'F')"),
                       {batch, benchDate(2024, 1, 31)});
        // Part rows would take keys from the sequence: keep it clear of the fixture's.
        db.executeImmediate(t, QStringLiteral("ALTER SEQUENCE CHARGE_TABLE_ID RESTART WITH "
                                              "10000000"));
        t.commit();
    }
    writeMembers(db, 1, AppliedBatch);
    writeMembers(db, BareFirstMember, BareBatch);
    db.detach();
}

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    qint64 generateMs = -1;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("applier.fdb"));
        const QString pristine = pristineOffice();
        if (!QFileInfo::exists(pristine)) {
            QElapsedTimer timer;
            timer.start();
            fb::ConnectionParams making = params;
            making.database = dir.filePath(QStringLiteral("making.fdb"));
            makeOffice(making);
            // Renamed only when complete: an interrupted build leaves no half office behind.
            const QString partial = pristine + QStringLiteral(".part");
            QFile::remove(partial);
            if (!QFile::copy(making.database, partial) || !QFile::rename(partial, pristine))
                qFatal("cannot keep the office in %s", qPrintable(pristine));
            QFile::remove(making.database);
            generateMs = timer.elapsed();
        }
        if (!QFile::copy(pristine, params.database))
            qFatal("cannot copy %s", qPrintable(pristine));
        QFile::setPermissions(params.database, QFile::ReadOwner | QFile::WriteOwner);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

int appliedCharges = 0;
int bareCharges = 0;

void BM_EngineFloor(benchmark::State &state)
{
    fb::Attachment db;
    db.attach(fixture().params);
    for (auto _ : state) {
        fb::TransactionOptions options;
        options.wait = true;
        fb::Transaction t(db, options);
        fb::Statement members(db, t,
                              QStringLiteral("SELECT DISTINCT MEMBER_TABLE_ID FROM "
                                             "MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID "
                                             "= ? ORDER BY 1"));
        fb::Statement savepoint(db, t, QStringLiteral("SAVEPOINT FLOOR_MEMBER"));
        fb::Statement release(db, t, QStringLiteral("RELEASE SAVEPOINT FLOOR_MEMBER"));
        fb::Statement lock(db, t,
                           QStringLiteral("SELECT CREDIT_BALANCE FROM MEMBER WHERE "
                                          "MEMBER_TABLE_ID = ? WITH LOCK"));
        fb::Statement payments(
            db, t,
            QStringLiteral("SELECT P.PAYMENT_TABLE_ID, P.CREDIT_AMOUNT, P.PAYMENT_TYPE_CODE, "
                           "T.TRANSACTION_DATE FROM MEMBER_TRANSACTION T LEFT OUTER JOIN PAYMENT "
                           "P ON T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE "
                           "T.MEMBER_TABLE_ID = ? AND P.APPLIED <> 'T' AND "
                           "T.TRANSACTION_BATCH_TABLE_ID + 0 = ? ORDER BY T.TRANSACTION_DATE"));
        fb::Statement charges(
            db, t,
            QStringLiteral("SELECT C.CHARGE_TABLE_ID, C.CHARGE_AMOUNT, C.PAID_THRU_DATE FROM "
                           "CHARGE C JOIN CHARGE_TYPE T ON C.CHARGE_CODE = T.CHARGE_CODE WHERE "
                           "C.MEMBER_TABLE_ID = ? AND C.APPLIED <> 'T' AND C.CHARGE_ORIGIN = 'O' "
                           "ORDER BY T.PRIORITY, C.CHARGE_DATE, C.PAID_THRU_DATE"));
        fb::Statement chargeEdit(db, t,
                                 QStringLiteral("UPDATE CHARGE SET APPLIED = 'T', PAYMENT_TABLE_ID "
                                                "= ?, PAID_PERIOD = ? WHERE CHARGE_TABLE_ID = ?"));
        fb::Statement paymentEdit(db, t,
                                  QStringLiteral("UPDATE PAYMENT SET APPLIED = 'T', CREDIT_AMOUNT "
                                                 "= CREDIT_AMOUNT - ? WHERE PAYMENT_TABLE_ID = ?"));
        fb::Statement memberEdit(db, t,
                                 QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = CREDIT_BALANCE "
                                                "- ? WHERE MEMBER_TABLE_ID = ?"));
        fb::Statement paidThru(db, t,
                               QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET PAID_THRU_DATE = ?, "
                                              "PAYMENT_TABLE_ID = ? WHERE MEMBER_TABLE_ID = ? AND "
                                              "CHARGE_CODE = 'HD' RETURNING OLD.PAID_THRU_DATE, "
                                              "OLD.PAYMENT_TABLE_ID, OLD.PAID_AMOUNT"));
        fb::Statement history(db, t,
                              QStringLiteral("INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, "
                                             "CHARGE_CODE, HISTORY_DATE, FIELD_CODE, "
                                             "PARAMETER_STRING) VALUES (?, 'HD', ?, 'PAID', ?)"));
        fb::Statement undoDate(
            db, t,
            QStringLiteral("INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, "
                           "KIND, MEMBER_TABLE_ID, CHARGE_CODE, "
                           "OLD_PAID_THRU_DATE, OLD_PAYMENT_TABLE_ID, "
                           "OLD_PAID_AMOUNT) VALUES (?, 'D', ?, 'HD', ?, ?, ?)"));
        fb::Statement undoMark(db, t,
                               QStringLiteral("INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, "
                                              "KIND, MEMBER_TABLE_ID, CHARGE_CODE) VALUES (?, "
                                              "'P', ?, '')"));
        fb::Statement audit(db, t,
                            QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, "
                                           "TABLE_NAME, FIELD_NAME, OLD_VALUE, NEW_VALUE) VALUES "
                                           "(?, 'MEMBER', 'CREDIT_BALANCE', ?, ?)"));
        members.setValues({BareBatch});
        std::vector<int> keys;
        {
            fb::ResultSet r = members.openCursor();
            while (r.fetchNext())
                keys.push_back(r.asInt(0));
        }
        const QDateTime period = benchDate(2024, 1, 31);
        int position = 1;
        for (const int member : keys) {
            savepoint.execute();
            lock.setValues({member});
            Decimal balance;
            {
                fb::ResultSet r = lock.openCursor();
                r.fetchNext();
                balance = r.asDecimal(0);
            }
            payments.setValues({member, BareBatch});
            std::vector<std::pair<int, QString>> paid;
            {
                fb::ResultSet r = payments.openCursor();
                while (r.fetchNext())
                    paid.emplace_back(r.asInt(0), r.asString(2));
            }
            std::vector<std::pair<int, QDateTime>> open;
            Decimal total;
            {
                charges.setValues({member});
                fb::ResultSet r = charges.openCursor();
                while (r.fetchNext()) {
                    open.emplace_back(r.asInt(0), r.asDateTime(2));
                    total += r.asDecimal(1);
                }
            }
            for (const auto &[payment, type] : paid) {
                bool logged = false;
                for (const auto &[charge, thru] : open) {
                    chargeEdit.setValues({payment, period, charge});
                    chargeEdit.execute();
                    history.setValues({member, thru, type});
                    history.execute();
                    paidThru.setValues({thru, payment, member});
                    paidThru.execute();
                    if (!logged) {
                        const fb::Row &old = paidThru.outputRow();
                        undoDate.setValues(
                            {payment, member, old.value(0), old.value(1), old.value(2)});
                        undoDate.execute();
                        logged = true;
                    }
                    ++bareCharges;
                }
                paymentEdit.setValues({total, payment});
                paymentEdit.execute();
                undoMark.setValues({payment, member});
                undoMark.execute();
                audit.setValues({payment, balance.toString(), (balance - total).toString()});
                audit.execute();
            }
            memberEdit.setValues({total, member});
            memberEdit.execute();
            release.execute();
            if (++position % 500 == 0) {
                t.commit();
                t.start();
            }
        }
        t.commit();
    }
}

void BM_PaymentApplier(benchmark::State &state)
{
    fb::Attachment db;
    db.attach(fixture().params);
    for (auto _ : state) {
        dues::KrqPaymentApplier applier(db, dues::KrqPaymentApplier::DefaultRules());
        dues::ApplyPaymentsSelection selection;
        selection.TargetBatchID = QString::number(AppliedBatch);
        selection.BatchPeriod = TDateTime::fromDate(QDate(2024, 1, 31));
        applier.Run(selection);
        appliedCharges = applier.Counters().ChargesDone;
    }
}

// One pass each: a run changes the data it works on.
BENCHMARK(BM_EngineFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PaymentApplier)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Fixture &office = fixture();
    if (office.generateMs >= 0)
        std::printf("2 x %d members with payments and charges made in %lld ms (kept for the "
                    "next run)\n",
                    MemberCount, static_cast<long long>(office.generateMs));
    else
        std::printf("2 x %d members with payments and charges: kept office %s\n", MemberCount,
                    qPrintable(pristineOffice()));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("charges paid: applier %d, engine floor %d\n", appliedCharges, bareCharges);
    reporter.printRatio("payment applier / engine floor (same writes, a savepoint per member)",
                        "BM_PaymentApplier", "BM_EngineFloor", 1.5);
    benchmark::Shutdown();
    return 0;
}
