// Charge and batch deletion on a real database: dates moved back by each code's own period,
// paid charges and the batch row kept, items and history marks removed, commits in groups of
// 500, the open group rolled back after an error, and (seeded) a whole charge run undone.

#include "platform/core/TDateTime.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/ChargeBatchDeletion.h"
#include "testsupport/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>

using processes::ChargeBatchDeletion;
using testsupport::TestDatabase;
namespace cdmsg = processes::charge_deletion_messages;

namespace {
// Builds members, batches and charges in a test database, lets ChargeBatchDeletion delete a batch,
// and compares the counts it returns with the rows and charge-through dates left behind. The tests
// share one database and attachment set up in initTestCase, and running id counters keep their
// rows apart. Helpers commit their own work, so a deletion starts from committed data and each
// later check reads in a fresh transaction. Hooks on the deletion let tests record commits, raise
// an error or change a charge midway. Dates are month ends, found by going to the first of the
// next month and back one day: February 2024 gives March 1, then February 29.
QDate deletionMonthEnd(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}
} // namespace

class ProcessesChargeDeletionDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unpaidChargesMoveDatesBack_data();
    void unpaidChargesMoveDatesBack();
    void commitsInGroups();
    void errorRollsBackOpenGroup();
    void chargeSettledMeanwhileStays();
    void chargeRunUndone();
    void messages_data();
    void messages();

private:
    int newMember(const QDate &chargeThru, const QDate &paidThru, const QString &code);
    int newBatch();
    int addCharge(int batch, int member, const QString &code, const QDate &paidThru, int quantity,
                  bool applied = false);
    QDate chargeThru(int member, const QString &code);
    int count(const QString &sql, int id);

    // Declared before m_a, so it is destroyed after it: the shared attachment goes away while the
    // database object still exists. It is also the source of the second attachment in
    // chargeSettledMeanwhileStays.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
    // The counters are never reset between tests. Ids therefore stay unique in the shared
    // database, and a count by member or batch id sees only the rows of its own case.
    int m_nextMember = 1;
    int m_nextCharge = 1;
    int m_nextBatch = 1;
};

// Qt Test runs this once before the other slots. The three charge codes are committed here because
// every later case refers to one of them.
void ProcessesChargeDeletionDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    fb::Transaction t(m_a);
    // MON is continuous and monthly, QTR continuous and quarterly, FEE charged by the month
    // but not continuous.
    m_a.execute(t, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE, "
                                  "PAID_THRU_FLAGS) VALUES ('MON', 'M', 0)"));
    m_a.execute(t, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE, "
                                  "PAID_THRU_FLAGS) VALUES ('QTR', 'Q', 0)"));
    m_a.execute(t, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE, "
                                  "PAID_THRU_FLAGS) VALUES ('FEE', 'M', 4096)"));
    t.commit();
}

// Creates a member with one payment date row for the given code. An invalid paidThru is stored as
// NULL, which is how the cases describe a member who has no paid-through date.
int ProcessesChargeDeletionDbTest::newMember(const QDate &chargeThru, const QDate &paidThru,
                                             const QString &code)
{
    const int id = m_nextMember++;
    fb::Transaction t(m_a);
    m_a.execute(t, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (?, ?)"),
                {id, QStringLiteral("Member %1").arg(id)});
    m_a.execute(t,
                QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                               "CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES (?, ?, ?, ?)"),
                {id, code, QDateTime(chargeThru, QTime(0, 0)),
                 paidThru.isValid() ? fb::Value(QDateTime(paidThru, QTime(0, 0))) : fb::Value()});
    t.commit();
    return id;
}

int ProcessesChargeDeletionDbTest::newBatch()
{
    const int id = m_nextBatch++;
    fb::Transaction t(m_a);
    m_a.execute(t,
                QStringLiteral("INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, BATCH_CODE, "
                               "BATCH_DATE) VALUES (?, ?, CURRENT_TIMESTAMP)"),
                {id, QStringLiteral("AUTO %1").arg(id)});
    t.commit();
    return id;
}

// An automatic charge as the charge run writes it: an open item with one item row, and a
// history row the run marked with it.
int ProcessesChargeDeletionDbTest::addCharge(int batch, int member, const QString &code,
                                             const QDate &paidThru, int quantity, bool applied)
{
    // The member's CHARGE_THRU_DATE is not touched here. Callers must set it to the date of the
    // newest charge themselves, through newMember or a later update, or the deletion would start
    // from a date that does not fit the charges.
    const int id = m_nextCharge++;
    fb::Transaction t(m_a);
    m_a.execute(t,
                QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                               "CHARGE_BATCH_TABLE_ID, CHARGE_CODE, CHARGE_QUANTITY, "
                               "CHARGE_AMOUNT, PAID_THRU_DATE, APPLIED, CHARGE_ORIGIN) VALUES "
                               "(?, ?, ?, ?, ?, 25, ?, ?, 'O')"),
                {id, member, batch, code, quantity, QDateTime(paidThru, QTime(0, 0)),
                 QString::fromLatin1(applied ? "T" : "F")});
    m_a.execute(
        t,
        QStringLiteral("INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, "
                       "ITEM_AMOUNT, MEMBER_TABLE_ID, CHARGE_CODE) VALUES (?, 1, 25, ?, ?)"),
        {id, member, code});
    // The history row carries the charge id, which ties it to this one charge. With one item and
    // one history row per charge, the tests can expect the same remaining count in all three
    // tables.
    m_a.execute(t,
                QStringLiteral("INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, "
                               "HISTORY_DATE, FIELD_CODE, CHARGE_TABLE_ID) VALUES (?, ?, ?, "
                               "'RATE', ?)"),
                {member, code, QDateTime(paidThru, QTime(0, 0)), id});
    t.commit();
    return id;
}

// Reads through a new transaction on each call, so a value fetched after a deletion reflects what
// was committed and not an older view.
QDate ProcessesChargeDeletionDbTest::chargeThru(int member, const QString &code)
{
    fb::Transaction t(m_a);
    return m_a
        .queryValue(t,
                    QStringLiteral("SELECT CHARGE_THRU_DATE FROM MEMBER_PAYMENT_DATE WHERE "
                                   "MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?"),
                    {member, code})
        .toDateTime()
        .date();
}

// The statement must contain exactly one parameter, which receives id, and must return a single
// number.
int ProcessesChargeDeletionDbTest::count(const QString &sql, int id)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, {id}).toInt();
}

void ProcessesChargeDeletionDbTest::unpaidChargesMoveDatesBack_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<QDate>>("paidThru"); // the batch's charges, oldest first
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("paidIndex"); // the one already applied, or -1
    QTest::addColumn<QDate>("memberPaidThru");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QDate>("expectedChargeThru");
    QTest::addColumn<bool>("batchDeleted");

    // Kept oldest first because the test takes the last entry as the member's charge-through date.
    const QList<QDate> months{deletionMonthEnd(2024, 1), deletionMonthEnd(2024, 2),
                              deletionMonthEnd(2024, 3)};
    // Three single months come off March 31, which leads back to December 31, 2023. Nothing
    // remains in the batch, so its row goes too.
    QTest::newRow("three unpaid monthly")
        << "MON" << months << 1 << -1 << deletionMonthEnd(2023, 12) << 3
        << deletionMonthEnd(2023, 12) << true;
    // January is the applied charge. March and February are deleted, the date stops at January 31,
    // and the batch row stays because a charge still belongs to it.
    QTest::newRow("one of three paid") << "MON" << months << 1 << 0 << deletionMonthEnd(2023, 12)
                                       << 2 << deletionMonthEnd(2024, 1) << false;
    // The member is paid through March 31, the date of the newest charge, so for this continuous
    // code no charge is deleted although none is marked applied.
    QTest::newRow("continuous paid beyond")
        << "MON" << months << 1 << -1 << deletionMonthEnd(2024, 3) << 0 << deletionMonthEnd(2024, 3)
        << false;
    // Each charge moves the date by three months: June 30 to March 31, then to December 31. Moving
    // by single months would end at April 30.
    QTest::newRow("quarterly by quarters")
        << "QTR" << QList<QDate>{deletionMonthEnd(2024, 3), deletionMonthEnd(2024, 6)} << 1 << -1
        << QDate() << 2 << deletionMonthEnd(2023, 12) << true;
    // One charge with quantity 2 must take the date back two quarters in one step, from June 30 to
    // December 31. Ignoring the quantity would stop at March 31.
    QTest::newRow("two quarters at once")
        << "QTR" << QList<QDate>{deletionMonthEnd(2024, 6)} << 2 << -1 << QDate() << 1
        << deletionMonthEnd(2023, 12) << true;
    // Not continuous: every unpaid charge goes, even with the member paid beyond.
    QTest::newRow("not continuous") << "FEE" << months << 1 << -1 << deletionMonthEnd(2024, 3) << 3
                                    << deletionMonthEnd(2023, 12) << true;
}

void ProcessesChargeDeletionDbTest::unpaidChargesMoveDatesBack()
{
    QFETCH(QString, code);
    QFETCH(QList<QDate>, paidThru);
    QFETCH(int, quantity);
    QFETCH(int, paidIndex);
    QFETCH(QDate, memberPaidThru);
    QFETCH(int, deleted);
    QFETCH(QDate, expectedChargeThru);
    QFETCH(bool, batchDeleted);

    // The member is charged through the newest charge, the state a finished charge run leaves.
    const int member = newMember(paidThru.last(), memberPaidThru, code);
    const int batch = newBatch();
    QList<int> charges;
    for (int i = 0; i < paidThru.size(); ++i)
        charges << addCharge(batch, member, code, paidThru[i], quantity, i == paidIndex);

    ChargeBatchDeletion deletion(m_a);
    // The option's period type must not be what moves a quarterly code.
    deletion.DefaultPeriodType = ptYearly;
    // Taken before the deletion, since afterwards the unpaid charges it counts may be gone.
    const int unpaid = deletion.UnpaidCount(batch);
    QCOMPARE(unpaid, int(paidThru.size()) - (paidIndex >= 0 ? 1 : 0));
    const auto result = deletion.DeleteBatch(batch);
    QCOMPARE(result.Deleted, deleted);
    // Kept counts unpaid charges that stayed, not ones already applied at the start. With one of
    // three paid, unpaid is 2 and deleted is 2, so Kept is 0 even though the batch row remains.
    QCOMPARE(result.Kept, unpaid - deleted);
    QCOMPARE(result.BatchDeleted, batchDeleted);
    QCOMPARE(chargeThru(member, code), expectedChargeThru);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH WHERE "
                                  "CHARGE_BATCH_TABLE_ID = ?"),
                   batch),
             batchDeleted ? 0 : 1);
    // Unlike Kept, this includes the applied charge: 3 charges less 2 deleted leaves 1 row.
    const int remaining = int(paidThru.size()) - deleted;
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = ?"), batch),
        remaining);
    // Items and history marks go with their charges, and only with them.
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_ITEM WHERE MEMBER_TABLE_ID = ?"), member),
        remaining);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE MEMBER_TABLE_ID = ?"),
                   member),
             remaining);
    // The counts alone would also match if the wrong charge had survived, so the applied one is
    // looked up by its id.
    if (paidIndex >= 0)
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_TABLE_ID = ?"),
                       charges[paidIndex]),
                 1);
}

void ProcessesChargeDeletionDbTest::commitsInGroups()
{
    const int batch = newBatch();
    QList<int> members;
    // 400 members with 3 charges each make 1200, which is two full groups of 500 and a rest of
    // 200. Since 500 is not divisible by 3, a group boundary can also fall between the charges of
    // one member.
    for (int m = 0; m < 400; ++m) {
        const int member = newMember(deletionMonthEnd(2024, 3), QDate(), QStringLiteral("MON"));
        members << member;
        for (int month = 1; month <= 3; ++month)
            addCharge(batch, member, QStringLiteral("MON"), deletionMonthEnd(2024, month), 1);
    }
    ChargeBatchDeletion deletion(m_a);
    QList<int> commits;
    QList<int> progress;
    deletion.OnCommit = [&](int n) { commits << n; };
    deletion.ShowProgress = [&](int n) { progress << n; };
    const auto result = deletion.DeleteBatch(batch);
    QCOMPARE(result.Deleted, 1200);
    // The hook receives the running total, not the size of the group, and the incomplete last
    // group is committed as well.
    QCOMPARE(commits, (QList<int>{500, 1000, 1200}));
    QCOMPARE(progress.size(), 13);
    QCOMPARE(progress.last(), 1200);
    QVERIFY(result.BatchDeleted);
    // Checks every member, including those whose charges were split over two commits: three months
    // back from March 31 is December 31 for all of them.
    for (int member : members)
        QCOMPARE(chargeThru(member, QStringLiteral("MON")), deletionMonthEnd(2023, 12));
}

void ProcessesChargeDeletionDbTest::errorRollsBackOpenGroup()
{
    const int batch = newBatch();
    QList<int> members;
    int failAt = 0;
    for (int m = 0; m < 300; ++m) {
        const int member = newMember(deletionMonthEnd(2024, 2), QDate(), QStringLiteral("MON"));
        members << member;
        for (int month = 1; month <= 2; ++month) {
            const int charge =
                addCharge(batch, member, QStringLiteral("MON"), deletionMonthEnd(2024, month), 1);
            // Set twice for this member, so the February charge, the newer one, is what remains.
            // Members 0 to 259 have 520 charges, so the error strikes after the first commit at
            // 500, with 20 deletions still open to be rolled back.
            if (m == 260)
                failAt = charge;
        }
    }
    ChargeBatchDeletion deletion(m_a);
    // Throwing from the hook stands for a failure in the middle of a group. The exception has to
    // reach the caller of DeleteBatch as well as cause the rollback.
    deletion.BeforeCharge = [&](int charge) {
        if (charge == failAt)
            throw Exception(QStringLiteral("disk full"));
    };
    QVERIFY_THROWS_EXCEPTION(Exception, deletion.DeleteBatch(batch));
    // The first group of 500 (250 members) stays deleted; the open group left nothing behind.
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = ?"), batch),
        100);
    // The first 250 members are back at December 31. Members 250 to 259 had been processed in the
    // open group, so finding them at February 29 shows that their dates were rolled back together
    // with their charges.
    for (int i = 0; i < members.size(); ++i)
        QCOMPARE(chargeThru(members[i], QStringLiteral("MON")),
                 i < 250 ? deletionMonthEnd(2023, 12) : deletionMonthEnd(2024, 2));
    // The batch row must outlive a failed deletion, because 100 charges still refer to it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH WHERE "
                                  "CHARGE_BATCH_TABLE_ID = ?"),
                   batch),
             1);
}

// Another workstation applies the member's latest charge while the deletion runs: it stays,
// the date stays, and the earlier charges are no longer the latest.
void ProcessesChargeDeletionDbTest::chargeSettledMeanwhileStays()
{
    const int member = newMember(deletionMonthEnd(2024, 3), QDate(), QStringLiteral("MON"));
    const int batch = newBatch();
    addCharge(batch, member, QStringLiteral("MON"), deletionMonthEnd(2024, 2), 1);
    const int latest =
        addCharge(batch, member, QStringLiteral("MON"), deletionMonthEnd(2024, 3), 1);
    ChargeBatchDeletion deletion(m_a);
    // Runs just before a charge is handled. The change is made on a separate attachment and
    // committed there, so the deletion meets a charge that was unpaid when the batch was started
    // and is applied by the time its turn comes.
    deletion.BeforeCharge = [&](int charge) {
        if (charge != latest)
            return;
        fb::Attachment other = m_db->attach();
        fb::Transaction t(other);
        other.execute(t,
                      QStringLiteral("UPDATE CHARGE SET APPLIED = 'T' WHERE CHARGE_TABLE_ID = ?"),
                      {latest});
        t.commit();
    };
    const auto result = deletion.DeleteBatch(batch);
    QCOMPARE(result.Deleted, 0);
    // Both charges count as kept: the one settled midway and the February one. Deleting February
    // alone would leave a gap under a date that still stands at March 31.
    QCOMPARE(result.Kept, 2);
    QVERIFY(!result.BatchDeleted);
    QCOMPARE(chargeThru(member, QStringLiteral("MON")), deletionMonthEnd(2024, 3));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE MEMBER_TABLE_ID = ?"),
                   member),
             2);
}

// A charge run over members with seeded starting dates, codes and quantities, each member
// charged one to three times in a row; deleting the run's batch restores every date.
void ProcessesChargeDeletionDbTest::chargeRunUndone()
{
    // A fixed seed makes each run produce the same members and charges, and the failure messages
    // print it so that a failing case can be traced.
    const quint32 seed = 4920;
    QRandomGenerator random(seed);
    const QStringList codes{QStringLiteral("MON"), QStringLiteral("QTR"), QStringLiteral("FEE")};
    const int batch = newBatch();
    std::map<std::pair<int, QString>, QDate> before;
    for (int m = 0; m < 80; ++m) {
        const QString code = codes[random.bounded(codes.size())];
        const TzbvPeriodType type = code == QStringLiteral("QTR") ? ptQuarterly : ptMonthly;
        // Goes back 0 to 5 periods from December 31, 2023, in the code's own period. For a
        // quarterly code, 5 periods lead to September 30, 2022.
        const QDate start = AddPeriod(TDateTime::fromDate(deletionMonthEnd(2023, 12)), type,
                                      -random.bounded(6), true)
                                .toDate();
        // Paid up to the start, or less.
        const QDate paid =
            AddPeriod(TDateTime::fromDate(start), type, -random.bounded(3), true).toDate();
        // About one member in four gets no paid-through date. The others are paid no further than
        // start, so no charge made below is already covered and the whole batch can be deleted.
        const int member = newMember(start, random.bounded(4) == 0 ? QDate() : paid, code);
        before[{member, code}] = start;
        QDate thru = start;
        const int charges = 1 + random.bounded(3);
        QList<std::pair<QDate, int>> made;
        for (int c = 0; c < charges; ++c) {
            const int quantity = 1 + random.bounded(2);
            // Each charge begins where the previous one ended. A monthly code starting at November
            // 30 with quantities 2 and 1 gives charges through January 31 and February 29.
            thru = AddPeriod(TDateTime::fromDate(thru), type, quantity, true).toDate();
            made << std::pair{thru, quantity};
        }
        // Charges are written in a random order; the deletion sorts them itself.
        while (!made.isEmpty()) {
            const auto c = made.takeAt(random.bounded(made.size()));
            addCharge(batch, member, code, c.first, c.second);
        }
        // newMember stored the starting date. Now that the chain is known, the row is moved to its
        // end, as a real run would have left it.
        fb::Transaction t(m_a);
        m_a.execute(t,
                    QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET CHARGE_THRU_DATE = ? WHERE "
                                   "MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?"),
                    {QDateTime(thru, QTime(0, 0)), member, code});
        t.commit();
    }
    ChargeBatchDeletion deletion(m_a);
    // A small interval forces many commits over the 80 to 240 charges, so the dates must also come
    // out right when a member's charges fall into different groups.
    deletion.CommitInterval = 7;
    const auto result = deletion.DeleteBatch(batch);
    QVERIFY2(result.BatchDeleted, qPrintable(QStringLiteral("seed %1").arg(seed)));
    QCOMPARE(result.Kept, 0);
    // The map was filled before any charge was added, so the comparison is against the starting
    // dates and not against something computed from the charges.
    for (const auto &[key, date] : before)
        QVERIFY2(chargeThru(key.first, key.second) == date,
                 qPrintable(QStringLiteral("seed %1, member %2").arg(seed).arg(key.first)));
}

// The second row has fewer unpaid charges than charges in all, which adds the paragraph about paid
// charges. The first row has equal numbers and must not show it, and it also checks the thousands
// separator.
void ProcessesChargeDeletionDbTest::messages_data()
{
    QTest::addColumn<int>("unpaid");
    QTest::addColumn<int>("all");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all unpaid") << 1200 << 1200
                                << "This will delete 1,200 of 1,200 records.\n\nDeleted charges "
                                   "cannot be restored. \n\nContinue?";
    QTest::newRow("some paid")
        << 2 << 3
        << "This will delete 2 of 3 records.\n\nDeleted charges cannot be restored. \n\nThe "
           "Charge Batch and some Charges will not be deleted because some charges have been "
           "paid. \n\nContinue?";
}

void ProcessesChargeDeletionDbTest::messages()
{
    QFETCH(int, unpaid);
    QFETCH(int, all);
    QFETCH(QString, expected);
    QCOMPARE(cdmsg::ConfirmDelete(unpaid, all), expected);
    // 308505 with one decimal place is 30850.5, so the text must add both the separator and a
    // second decimal: $30,850.50.
    QCOMPARE(cdmsg::BatchDetails(1234, Decimal::fromScaled(308505, 1)),
             QStringLiteral("Total Charges in Batch: 1,234\n\nTotal Charge Amount: $30,850.50"));
}

QTEST_GUILESS_MAIN(ProcessesChargeDeletionDbTest)
#include "tst_processes_chargedeletion_db.moc"
