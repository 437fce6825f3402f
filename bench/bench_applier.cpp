// The payment applier over one batch of 10 000 members (each with one payment and three open
// monthly charges with a history field, all paid), against the engine's floor for the same
// work: the applier's writes alone, for another 10 000 like members of the same database, on the
// client library with the applier's own write statements prepared once and values written into
// their message buffers, in one transaction with a savepoint per member (all or nothing per
// member, as the applier). Per member: the member row's lock (a write in this engine: the lock
// is a new record version), three charge updates, three history inserts, three paid-thru updates
// (old values returned for the undo log), the undo log's paid-thru and payment rows, one payment
// update, the audit (an update that finds no row, then an insert) and one member update. The
// floor knows its members' keys and amounts; the applier reads them. Prints the floor's rate,
// the applier's and their ratio; exits non-zero when the ratio lies outside the rule of
// bench/RatioReporter.h.
//
// Each member costs the engine itself about 1.5 ms (the charge status kept by the charge
// trigger is most of it), so 10 000 members, a large monthly batch of an office, take about
// 15 s for the floor and 20-25 s for the applier. The office is made once and kept beside the
// executable: about a minute and a half on a busy disk, most of it the schema's own creation.
// TH_BENCH_APPLIER_MEMBERS sets another size for a run by hand.

#include "bench/BareAttachment.h"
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
                            : 10000;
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
    // Filled from the file cache: with forced writes each page the engine writes waits for the
    // disk.
    db.detach();
    bench::writeThroughCache(params.database);
    db.attach(params);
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
        bench::writeThroughCache(params.database);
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
    bench::BareAttachment bare(fixture().params.database);
    const QDate period(2024, 1, 31);
    const QDate paidThru[3] = {QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31)};
    // What the applier works out for each of these members: the 30.00 payment pays the three
    // 10.00 charges, and the credit balance goes from 30 to 0.
    constexpr int Total = 3000;
    const QByteArray oldBalance = Decimal::fromString(QStringLiteral("30")).toString().toUtf8();
    const QByteArray newBalance = Decimal().toString().toUtf8();
    const QByteArray paymentType("CK");
    const QByteArray code("HD");
    const QByteArray field("PAID");
    const QByteArray member("MEMBER");
    const QByteArray creditBalance("CREDIT_BALANCE");
    // The applier's statements, word for word (dues/engine/PaymentApplier.cpp).
    for (auto _ : state) {
        Firebird::ITransaction *t = bare.start();
        bench::BareStatement savepoint(bare, t, "SAVEPOINT APPLIER_MEMBER");
        bench::BareStatement release(bare, t, "RELEASE SAVEPOINT APPLIER_MEMBER");
        bench::BareStatement lock(bare, t,
                                  "SELECT CREDIT_BALANCE, RESTRICTED_CREDIT_BALANCE FROM MEMBER\n"
                                  "WHERE MEMBER_TABLE_ID = ? WITH LOCK");
        bench::BareStatement chargeEdit(
            bare, t,
            "UPDATE CHARGE SET APPLIED = 'T', PAYMENT_TABLE_ID = ?, PAID_PERIOD = ?\n"
            "WHERE CHARGE_TABLE_ID = ? AND APPLIED <> 'T' AND CHARGE_ORIGIN = 'O'");
        bench::BareStatement paymentEdit(
            bare, t,
            "UPDATE PAYMENT SET APPLIED = ?, CREDIT_AMOUNT = CREDIT_AMOUNT - ?\n"
            "WHERE PAYMENT_TABLE_ID = ? AND APPLIED <> 'T'");
        bench::BareStatement memberEdit(
            bare, t,
            "UPDATE MEMBER SET CREDIT_BALANCE = COALESCE(CREDIT_BALANCE, 0) - ?,\n"
            "RESTRICTED_CREDIT_BALANCE = COALESCE(RESTRICTED_CREDIT_BALANCE, 0) - ?\n"
            "WHERE MEMBER_TABLE_ID = ?");
        bench::BareStatement paidThruEdit(
            bare, t,
            "UPDATE MEMBER_PAYMENT_DATE SET PAID_THRU_DATE = ?, PAYMENT_TABLE_ID = ?\n"
            "WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?\n"
            "RETURNING OLD.PAID_THRU_DATE, OLD.PAYMENT_TABLE_ID, OLD.PAID_AMOUNT");
        bench::BareStatement history(
            bare, t,
            "INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, HISTORY_DATE, FIELD_CODE,\n"
            "PARAMETER_STRING) VALUES (?, ?, ?, ?, ?)");
        bench::BareStatement undoDate(
            bare, t,
            "INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, KIND, MEMBER_TABLE_ID, "
            "CHARGE_CODE,\nOLD_PAID_THRU_DATE, OLD_PAYMENT_TABLE_ID, OLD_PAID_AMOUNT) VALUES (?, "
            "'D', ?, ?, ?, ?, ?)");
        bench::BareStatement undoMark(
            bare, t,
            "INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, KIND, MEMBER_TABLE_ID, "
            "CHARGE_CODE)\nVALUES (?, 'P', ?, '')");
        bench::BareStatement auditUpdate(bare, t,
                                         "UPDATE AUTO_AUDIT SET NEW_VALUE = ?\n"
                                         "WHERE TRANSACTION_TABLE_ID = ? AND TABLE_NAME = ? AND "
                                         "FIELD_NAME = ?");
        bench::BareStatement auditInsert(
            bare, t,
            "INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, OLD_VALUE, "
            "NEW_VALUE)\nVALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < MemberCount; ++i) {
            const int memberKey = BareFirstMember + i;
            const int payment = memberKey;
            savepoint.execute(t);
            lock.setInt(0, memberKey);
            lock.fetchAll(t);
            for (int c = 0; c < 3; ++c) {
                chargeEdit.setInt(0, payment);
                chargeEdit.setDate(1, period);
                chargeEdit.setInt(2, memberKey * 3 + c);
                chargeEdit.execute(t);
                history.setInt(0, memberKey);
                history.setText(1, code);
                history.setDate(2, paidThru[c]);
                history.setText(3, field);
                history.setBlobText(4, t, paymentType);
                history.execute(t);
                paidThruEdit.setDate(0, paidThru[c]);
                paidThruEdit.setInt(1, payment);
                paidThruEdit.setInt(2, memberKey);
                paidThruEdit.setText(3, code);
                paidThruEdit.execute(t);
                if (c == 0) {
                    undoDate.setInt(0, payment);
                    undoDate.setInt(1, memberKey);
                    undoDate.setText(2, code);
                    for (unsigned column = 0; column < 3; ++column)
                        paidThruEdit.copyTo(undoDate, column, column + 3);
                    undoDate.execute(t);
                }
                ++bareCharges;
            }
            paymentEdit.setText(0, "T");
            paymentEdit.setCents(1, Total);
            paymentEdit.setInt(2, payment);
            paymentEdit.execute(t);
            undoMark.setInt(0, payment);
            undoMark.setInt(1, memberKey);
            undoMark.execute(t);
            auditUpdate.setText(0, newBalance);
            auditUpdate.setInt(1, payment);
            auditUpdate.setText(2, member);
            auditUpdate.setText(3, creditBalance);
            auditUpdate.execute(t);
            auditInsert.setInt(0, payment);
            auditInsert.setText(1, member);
            auditInsert.setText(2, creditBalance);
            auditInsert.setText(3, oldBalance);
            auditInsert.setText(4, newBalance);
            auditInsert.execute(t);
            memberEdit.setCents(0, Total);
            memberEdit.setCents(1, 0);
            memberEdit.setInt(2, memberKey);
            memberEdit.execute(t);
            release.execute(t);
        }
        bare.commit(t);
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
BENCHMARK(BM_EngineFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(BM_PaymentApplier)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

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
    if (appliedCharges != bareCharges)
        std::printf("the applier paid %d charges, the floor wrote %d: not the same work\n",
                    appliedCharges, bareCharges);
    reporter.judgeCpu("payment applier (a savepoint per member)", "BM_PaymentApplier",
                      "BM_EngineFloor", 1.5, MemberCount, "members");
    benchmark::Shutdown();
    return appliedCharges == bareCharges ? bench::exitCode() : 1;
}
