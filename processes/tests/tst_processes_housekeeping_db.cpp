// Old history deletion and the database objects of generated-code ranges on a real database:
// the cut-off clamped to the first open period, newer rows of the same member kept, one
// transaction per category; range objects named, created, stepped, reset, repaired and dropped
// (checked in the system tables), and codes that are not plain identifiers refused before any
// statement runs.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/GeneratedCodes.h"
#include "processes/core/OldHistoryDeletion.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace processes;
using testsupport::TestDatabase;

// Runs old history deletion and generated-code ranges against a real Firebird database that is
// created once and shared by the tests in this class. The helpers exec, count and next each open
// their own transaction on m_a, so the checks see what the tested classes have committed and not
// work still pending elsewhere. Qt Test runs the slots in declaration order and nothing clears the
// tables in between, so rows and range objects left by one test are there for the next. Each test
// therefore uses its own code or ids, and counts over a whole table depend on what ran earlier.
class ProcessesHousekeepingDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutOff_data();
    void cutOff();
    void oldHistoryKeepsNewerRows();
    void oldHistoryNothingChosen();
    void rangeObjectsMadeAndStepped();
    void resetLastValue();
    void repairRestoresNamesAndObjects();
    void dropRemovesBoth();
    void badCodes_data();
    void badCodes();
    void saveWarnings_data();
    void saveWarnings();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    qint64 next(const QString &procedure);
    GeneratorRangeValues range(const QString &code, int id, qint64 first) const;
    // Declared before m_a so that the attachment, destroyed in reverse order, closes before the
    // database it is attached to goes away.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
};

// Commits at once, because the classes under test work in transactions of their own and would not
// see uncommitted rows.
void ProcessesHousekeepingDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    t.commit();
}

int ProcessesHousekeepingDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql, params).toInt();
}

// Steps the range by selecting from its procedure with the argument 1. Firebird generators stand
// outside transaction control, so a call uses up a value for good and a later LastValue shows it.
qint64 ProcessesHousekeepingDbTest::next(const QString &procedure)
{
    fb::Transaction t(m_a);
    const qint64 v =
        m_a.queryValue(t, QStringLiteral("SELECT NEXT_VALUE FROM %1(1)").arg(procedure)).toInt64();
    t.commit();
    return v;
}

GeneratorRangeValues ProcessesHousekeepingDbTest::range(const QString &code, int id,
                                                        qint64 first) const
{
    GeneratorRangeValues r;
    r.Code = code;
    r.RangeId = id;
    r.First = first;
    // A range covers 1000 codes: a first of 1000 gives 1000 to 1999.
    r.Last = first + 999;
    r.Interval = 1;
    return r;
}

// The database must exist before attach can be called on it. This runs once, so the tests share
// one attachment.
void ProcessesHousekeepingDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
}

// The three cases are the period asked for lying after the first open period, lying before it, and
// no open period at all, given as an invalid QDate. The earlier date wins, and without an open
// period the date asked for stands.
void ProcessesHousekeepingDbTest::cutOff_data()
{
    QTest::addColumn<QDate>("periodEnd");
    QTest::addColumn<QDate>("firstOpen");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("later period clamped")
        << QDate(2024, 6, 30) << QDate(2024, 3, 31) << QDate(2024, 3, 31);
    QTest::newRow("earlier period kept")
        << QDate(2023, 12, 31) << QDate(2024, 3, 31) << QDate(2023, 12, 31);
    QTest::newRow("no first open period") << QDate(2024, 6, 30) << QDate() << QDate(2024, 6, 30);
}

void ProcessesHousekeepingDbTest::cutOff()
{
    QFETCH(QDate, periodEnd);
    QFETCH(QDate, firstOpen);
    QFETCH(QDate, expected);
    QCOMPARE(OldHistoryCutOff(periodEnd, firstOpen), expected);
}

// Puts rows on both sides of the cut-off for one member, counts them, deletes them, then checks
// that the counts agreed and that the newer rows are still there.
void ProcessesHousekeepingDbTest::oldHistoryKeepsNewerRows()
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (501)"));
    // Transactions on, and a day after, the clamped cut-off (the period asked for is later).
    const std::pair<int, QDateTime> transactions[] = {
        {7001, QDateTime(QDate(2024, 1, 15), QTime(9, 0))},
        {7002, QDateTime(QDate(2024, 3, 31), QTime(17, 30))},
        {7003, QDateTime(QDate(2024, 4, 1), QTime(8, 0))}};
    // Each transaction gets one detail value and one audit row, so the expected counts of both
    // equal the number of transactions up to the cut-off.
    for (const auto &[id, date] : transactions) {
        exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                            "MEMBER_TABLE_ID, TRANSACTION_DATE) VALUES (?, 501, ?)"),
             {id, date});
        exec(QStringLiteral("INSERT INTO ACTIVITY_DETAIL_VALUE (TRANSACTION_TABLE_ID, "
                            "PARAMETER_CODE, PARAMETER_STRING) VALUES (?, 'P', 'x')"),
             {id});
        exec(QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, "
                            "FIELD_NAME, OLD_VALUE, NEW_VALUE) VALUES (?, 'MEMBER', 'F', 'a', "
                            "'b')"),
             {id});
    }
    // Two history rows fall on or before 2024-03-31. The third, 2024-05-31, lies before the period
    // asked for but after the clamped date, so it would be lost if the clamp were not applied.
    for (const QDateTime &date :
         {QDateTime(QDate(2023, 12, 31), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(12, 0)),
          QDateTime(QDate(2024, 5, 31), QTime(0, 0))})
        exec(QStringLiteral("INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, "
                            "HISTORY_DATE, FIELD_CODE, PARAMETER_STRING) VALUES (501, 'HC', ?, "
                            "'STAT', 'A')"),
             {date});

    // 2024-06-30 is clamped to 2024-03-31, the first open period.
    const QDate cut = OldHistoryCutOff(QDate(2024, 6, 30), QDate(2024, 3, 31));
    OldHistoryDeletion deletion(m_a);
    const OldHistoryCounts asked = deletion.Count(cut, true, true);
    // Transactions 7001 and 7002 count, 7003 does not. 7002 is stamped 17:30 on the cut-off day,
    // so the whole day belongs to the deletion; comparing with midnight of that day would give 1.
    QCOMPARE(asked.DetailValues, 2);
    QCOMPARE(asked.AuditRows, 2);
    QCOMPARE(asked.HistoryRows, 2);

    // The deletions must report the same figures as Count, since nothing changed in between.
    const OldHistoryCounts removed = deletion.DeleteTransactionDetails(cut);
    QCOMPARE(removed.DetailValues, 2);
    QCOMPARE(removed.AuditRows, 2);
    QCOMPARE(deletion.DeleteMemberHistory(cut), 2);

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_DETAIL_VALUE WHERE "
                                  "TRANSACTION_TABLE_ID = 7003")),
             1);
    // Together with the check on 7003 this shows that the one row left is the right one. It needs
    // the table to hold no rows from elsewhere.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_DETAIL_VALUE")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = "
                                  "7003")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), 1);
    // The same member's newer history stays.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE MEMBER_TABLE_ID = "
                                  "501")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE HISTORY_DATE = "
                                  "?"),
                   {QDateTime(QDate(2024, 5, 31), QTime(0, 0))}),
             1);
    // The transactions themselves are not history.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                  "MEMBER_TABLE_ID = 501")),
             3);
}

// The date in 2100 would take in the rows that oldHistoryKeepsNewerRows leaves behind, so the zero
// comes from both categories being switched off and not from the cut-off.
void ProcessesHousekeepingDbTest::oldHistoryNothingChosen()
{
    OldHistoryDeletion deletion(m_a);
    QCOMPARE(deletion.Count(QDate(2100, 1, 1), false, false).Total(), 0);
}

void ProcessesHousekeepingDbTest::rangeObjectsMadeAndStepped()
{
    // The code is folded to upper case, then _GEN and the range id are added; the procedure name
    // adds _PROC to that. "tag" with id 1 gives TAG_GEN1 and TAG_GEN1_PROC.
    QCOMPARE(RangeGeneratorName(QStringLiteral("tag"), 1), QStringLiteral("TAG_GEN1"));
    QCOMPARE(RangeProcedureName(QStringLiteral("TAG"), 1), QStringLiteral("TAG_GEN1_PROC"));

    GeneratedCodeRanges ranges(m_a);
    const RangeRepair made = ranges.CreateRange(range(QStringLiteral("TAG"), 1, 1000));
    QVERIFY(made.GeneratorCreated);
    QVERIFY(made.ProcedureCreated);
    // count reads the system tables in a new transaction, so the objects must already be committed
    // to be found.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                  "= 'TAG_GEN1'")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                  "= 'TAG_GEN1_PROC'")),
             1);
    // The owner created it: the technical login may run it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE "
                                  "RDB$RELATION_NAME = 'TAG_GEN1_PROC' AND RDB$USER = 'QZVK' "
                                  "AND RDB$PRIVILEGE = 'X'")),
             1);
    // A new generator stands one interval before First: 1000 - 1 = 999. The first step then hands
    // out 1000 itself and not 1001.
    QCOMPARE(ranges.LastValue(QStringLiteral("TAG"), 1), std::optional<qint64>(999));
    QCOMPARE(next(QStringLiteral("TAG_GEN1_PROC")), 1000);
    // Reading the last value does not step the generator, so it equals what next just returned.
    QCOMPARE(ranges.LastValue(QStringLiteral("TAG"), 1), std::optional<qint64>(1000));
}

void ProcessesHousekeepingDbTest::resetLastValue()
{
    GeneratedCodeRanges ranges(m_a);
    ranges.CreateRange(range(QStringLiteral("RESET"), 1, 1000));
    // SetLastValue takes the value last handed out, not the next one, so after 1999 the procedure
    // gives 2000. That is already past the range's Last of 1999: stepping alone does not stop at
    // the end of a range.
    ranges.SetLastValue(QStringLiteral("RESET"), 1, 1999);
    QCOMPARE(next(QStringLiteral("RESET_GEN1_PROC")), 2000);
    QCOMPARE(ranges.LastValue(QStringLiteral("RESET"), 1), std::optional<qint64>(2000));
}

// Repair gets the range and the two names stored in its row, and compares them with the names
// built from code and id.
void ProcessesHousekeepingDbTest::repairRestoresNamesAndObjects()
{
    GeneratedCodeRanges ranges(m_a);
    const GeneratorRangeValues card = range(QStringLiteral("CARD"), 2, 50);
    // Names wrong in the row and no objects at all: both names and both objects come back.
    RangeRepair r = ranges.Repair(card, QStringLiteral("OTHER_GEN"), QStringLiteral("OTHER_PROC"));
    QVERIFY(r.Repaired());
    QVERIFY(r.NamesChanged);
    QVERIFY(r.GeneratorCreated);
    QVERIFY(r.ProcedureCreated);
    QCOMPARE(r.GeneratorName, QStringLiteral("CARD_GEN2"));
    QCOMPARE(r.ProcedureName, QStringLiteral("CARD_GEN2_PROC"));
    // The recreated generator starts one interval before First, at 49, so the first code is 50
    // again.
    QCOMPARE(next(QStringLiteral("CARD_GEN2_PROC")), 50);
    // Shown again with the names written back: nothing to repair, the count goes on.
    r = ranges.Repair(card, QStringLiteral("card_gen2"), QStringLiteral("CARD_GEN2_PROC"));
    // The lower-case generator name counts as equal, so a difference in case alone is no damage.
    QVERIFY(!r.Repaired());
    // Still 50: repairing a sound range must not set its generator back, or codes already handed
    // out would be given again.
    QCOMPARE(ranges.LastValue(QStringLiteral("CARD"), 2), std::optional<qint64>(50));
    QCOMPARE(gencode_messages::Damaged(2),
             QStringLiteral("The generated code record for range 2 was damaged and has been "
                            "repaired.\n\nPlease confirm the settings for First, Last, and Last "
                            "Value Assigned."));
}

// DropRange returns a list of problems, so an empty list means both objects were dropped.
void ProcessesHousekeepingDbTest::dropRemovesBoth()
{
    GeneratedCodeRanges ranges(m_a);
    ranges.CreateRange(range(QStringLiteral("GONE"), 3, 1));
    QVERIFY(ranges.DropRange(QStringLiteral("GONE"), 3).isEmpty());
    QVERIFY(!ranges.GeneratorExists(QStringLiteral("GONE_GEN3")));
    QVERIFY(!ranges.ProcedureExists(QStringLiteral("GONE_GEN3_PROC")));
    // STARTING WITH also finds leftovers under another range id, which the exact names above would
    // miss.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                  "STARTING WITH 'GONE'")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                  "STARTING WITH 'GONE'")),
             0);
    // Dropping what is not there is reported, not hidden.
    QCOMPARE(ranges.DropRange(QStringLiteral("GONE"), 3).size(), 2);
}

// These codes would end up inside DDL, where names cannot be passed as parameters, so each must be
// refused by its form. The last one is made of letters only but is too long: 26 letters plus
// _GEN1_PROC make a procedure name of 36 characters.
void ProcessesHousekeepingDbTest::badCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("statement separator") << "A;B";
    QTest::newRow("quote") << "A\"B";
    QTest::newRow("apostrophe") << "O'NEIL";
    QTest::newRow("comment") << "A--B";
    QTest::newRow("space") << "A B";
    QTest::newRow("leading digit") << "1TAG";
    QTest::newRow("empty") << "";
    QTest::newRow("too long for its objects") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

void ProcessesHousekeepingDbTest::badCodes()
{
    QFETCH(QString, code);
    // Taken as a starting figure because earlier tests leave their own generators in the database.
    const int generatorsBefore = count(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS"));
    GeneratedCodeRanges ranges(m_a);
    QVERIFY(!IsValidGeneratorCode(code));
    // Each of the three calls must throw by itself; checking the code with IsValidGeneratorCode
    // beforehand is not left to the caller.
    QVERIFY_THROWS_EXCEPTION(Exception, ranges.CreateRange(range(code, 1, 1)));
    QVERIFY_THROWS_EXCEPTION(Exception, ranges.SetLastValue(code, 1, 5));
    QVERIFY_THROWS_EXCEPTION(Exception, ranges.DropRange(code, 1));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS")), generatorsBefore);
}

void ProcessesHousekeepingDbTest::saveWarnings_data()
{
    // Qt Test compares the type of each streamed value with its column at run time, so the qint64
    // casts in the rows are needed; a plain 100 would be an int and stop the test.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qint64>("lastAssigned"); // -1: not read
    QTest::addColumn<QStringList>("expected");
    using namespace gencode_messages;
    // 150 lies inside 100 to 200 and the next code, 151, does too, so there is nothing to warn
    // about.
    QTest::newRow("sound") << qint64(100) << qint64(200) << 1 << true << qint64(150)
                           << QStringList();
    QTest::newRow("positive interval backwards")
        << qint64(100) << qint64(50) << 1 << true << qint64(-1) << QStringList{SPositiveInterval};
    QTest::newRow("negative interval downwards")
        << qint64(100) << qint64(50) << -1 << true << qint64(-1) << QStringList();
    QTest::newRow("negative interval upwards")
        << qint64(50) << qint64(100) << -1 << true << qint64(-1) << QStringList{SNegativeInterval};
    QTest::newRow("zero interval")
        << qint64(1) << qint64(10) << 0 << true << qint64(-1) << QStringList{SIntervalZero};
    // The last code assigned is already Last: the next would be 11 in a range that ends at 10.
    QTest::newRow("exhausted") << qint64(1) << qint64(10) << 1 << true << qint64(10)
                               << QStringList{SOutOfRange};
    // The other side: after 50 the next code would be 51, below First of 100.
    QTest::newRow("before first") << qint64(100) << qint64(200) << 1 << true << qint64(50)
                                  << QStringList{SOutOfRange};
    // Interval zero and a last value of 500 outside the range would each give a warning in an
    // active range; an inactive one gives none.
    QTest::newRow("inactive not checked")
        << qint64(100) << qint64(50) << 0 << false << qint64(500) << QStringList();
}

void ProcessesHousekeepingDbTest::saveWarnings()
{
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, interval);
    QFETCH(bool, active);
    QFETCH(qint64, lastAssigned);
    QFETCH(QStringList, expected);
    GeneratorRangeValues r;
    r.Code = QStringLiteral("W");
    r.RangeId = 1;
    r.First = first;
    r.Last = last;
    r.Interval = interval;
    r.Active = active;
    // -1 in the data leaves LastAssigned untouched, so those rows test First, Last and Interval
    // without the range check joining in.
    if (lastAssigned >= 0)
        r.LastAssigned = lastAssigned;
    // The whole list is compared, so an extra warning fails the test as much as a missing one.
    QCOMPARE(RangeSaveWarnings(r, false), expected);
}

// Nothing here needs widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(ProcessesHousekeepingDbTest)
#include "tst_processes_housekeeping_db.moc"
