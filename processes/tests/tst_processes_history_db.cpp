// History processing on a real database: 2,500 members committed in groups of 1,000, keep
// versus replace, interactive and calculated fields, a field the query does not return, and a
// query without MEMBER_TABLE_ID.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/HistoryProcessing.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using processes::HistoryProcessing;
using processes::HistoryRun;
using testsupport::TestDatabase;
namespace messages = processes::history_messages;

// Runs the history writer without any window against 2,500 members and checks the rows it leaves.
// initTestCase commits the members and four field definitions once; each test then describes a
// run, builds its field list and passes both to the batch writer. The database is shared and
// nothing is rolled back, so a test that changes members puts them back, and one that needs an
// empty history clears it first.
class ProcessesHistoryDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldsAndCommits();
    void keepVersusReplace();
    void interactiveFieldsKeepTheRestWritten();
    void queryWithoutMemberKey();
    void offeredPeriod_data();
    void offeredPeriod();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    QString value(const QString &sql);
    HistoryRun run(bool keep, bool skipInteractive) const;
    // Declared before the attachment, so that the attachment is destroyed first and the database
    // is not removed from under it.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
};

void ProcessesHistoryDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_a);
    m_a.execute(t, sql, params);
    // Committed at once, because the history code and value work in transactions of their own and
    // would not see pending changes.
    t.commit();
}

QString ProcessesHistoryDbTest::value(const QString &sql)
{
    // A new transaction for each read, so rows committed by the batch just before are visible.
    fb::Transaction t(m_a);
    return m_a.queryValue(t, sql).toString().trimmed();
}

// Describes one run; the tests vary only the two flags. The order of the selected columns matters,
// since a field is tied to its column by a position counted from 0: the status is 1 and the user
// is 2. LAST_UPDATE_USER is left out of the query, so the MISS definition finds no column.
HistoryRun ProcessesHistoryDbTest::run(bool keep, bool skipInteractive) const
{
    HistoryRun r;
    r.ChargeCode = QStringLiteral("HC");
    r.PeriodDate = TDateTime::fromDate(QDate(2024, 5, 31));
    r.KeepExisting = keep;
    r.SkipInteractive = skipInteractive;
    r.SQLText = QStringLiteral("SELECT M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE, M.CREATE_USER, "
                               "M.DUES_AMOUNT FROM MEMBER M ORDER BY M.MEMBER_TABLE_ID");
    return r;
}

void ProcessesHistoryDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    fb::Transaction t(m_a);
    // Prepared once and executed for each member with new values, all in the one transaction
    // committed at the end.
    fb::Statement member(m_a, t,
                         QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                                        "CREATE_USER, DUES_AMOUNT) VALUES (?, 'A', ?, 12.5)"));
    // 2,500 is not a multiple of 1,000, so the last group is a partial one. Each member gets its
    // own user, U1 to U2500, which lets a test tell whose value was written.
    for (int i = 1; i <= 2500; ++i) {
        member.setValues({i, QStringLiteral("U%1").arg(i)});
        member.execute();
    }
    // One definition for each case: STAT is plain, USER is interactive, CALC is calculated and
    // MISS names a column the query lacks. USER is written in lower case to show that table and
    // column names match regardless of case, and its order number 1 puts it before STAT although
    // it is inserted later.
    const char *const structure[] = {
        "INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, TABLE_NAME, FIELD_NAME, "
        "FIELD_ORDER, CALC_FIELD, INTERACTIVE) VALUES ('STAT', 'HC', 'MEMBER', "
        "'MEMBER_STATUS_CODE', 2, 'F', 'F')",
        "INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, TABLE_NAME, FIELD_NAME, "
        "FIELD_ORDER, CALC_FIELD, INTERACTIVE) VALUES ('USER', 'HC', 'member', 'create_user', 1, "
        "'F', 'T')",
        "INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, TABLE_NAME, FIELD_NAME, "
        "FIELD_ORDER, CALC_FIELD, INTERACTIVE) VALUES ('CALC', 'HC', 'MEMBER', 'DUES_AMOUNT', 3, "
        "'T', 'F')",
        "INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, TABLE_NAME, FIELD_NAME, "
        "FIELD_ORDER, CALC_FIELD, INTERACTIVE) VALUES ('MISS', 'HC', 'MEMBER', "
        "'LAST_UPDATE_USER', 4, 'F', 'F')",
    };
    for (const char *sql : structure)
        m_a.execute(t, QString::fromUtf8(sql));
    t.commit();
}

void ProcessesHistoryDbTest::fieldsAndCommits()
{
    HistoryProcessing p(m_a);
    QStringList mismatches;
    // Collects the reports about definitions that cannot be matched with the query.
    p.Mismatch = [&](const QString &m) { mismatches << m; };
    const HistoryRun r = run(true, true);
    const auto fields = p.BuildFieldLists(r);
    // One of four remains: USER is skipped as interactive, CALC as calculated, and MISS has no
    // column.
    QCOMPARE(fields.size(), size_t(1));
    QCOMPARE(fields[0].FieldCode, QStringLiteral("STAT"));
    QCOMPARE(fields[0].Column, 1);
    // Only MISS is reported. Leaving out the interactive and calculated fields is normal and gives
    // no message.
    QCOMPARE(mismatches, QStringList{messages::FieldNotInQuery(QStringLiteral("LAST_UPDATE_USER"),
                                                               QStringLiteral("MEMBER"))});
    const int count = p.CountMembers(r.SQLText);
    QCOMPARE(count, 2500);
    QList<int> commits;
    QString last;
    p.OnCommit = [&](int done) { commits << done; };
    p.ShowProgress = [&](const QString &text) { last = text; };
    QCOMPARE(p.WriteBatch(r, fields, count), 2500);
    // The callback receives the running total, not the size of the group: two full groups, then
    // the remaining 500 bring it to 2500.
    QCOMPARE(commits, (QList<int>{1000, 2000, 2500}));
    // Only the last text is kept, which shows that the progress reaches the full count.
    QCOMPARE(last, messages::Progress(2500, 2500));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE CHARGE_CODE = 'HC' "
                                  "AND FIELD_CODE = 'STAT' AND PARAMETER_STRING = 'A'")),
             QStringLiteral("2500"));
    // Calculated fields are never written.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE FIELD_CODE IN "
                                  "('CALC', 'MISS')")),
             QStringLiteral("0"));
}

void ProcessesHistoryDbTest::keepVersusReplace()
{
    HistoryProcessing p(m_a);
    const HistoryRun keep = run(true, true);
    const auto fields = p.BuildFieldLists(keep);
    // Writes the period first, so the test does not depend on rows left by an earlier one.
    p.WriteBatch(keep, fields, 2500);
    // Ten members now differ from their stored history, which makes kept and replaced rows
    // distinguishable by count.
    exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'I' WHERE MEMBER_TABLE_ID <= 10"));
    const QString changed = QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE "
                                           "FIELD_CODE = 'STAT' AND PARAMETER_STRING = 'I'");
    // Kept: the same period again changes nothing.
    p.WriteBatch(keep, fields, 2500);
    QCOMPARE(value(changed), QStringLiteral("0"));
    // Replaced: the current values.
    p.WriteBatch(run(false, true), fields, 2500);
    QCOMPARE(value(changed), QStringLiteral("10"));
    // Puts the ten members back, since the next test expects status A for member 1.
    exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'A' WHERE MEMBER_TABLE_ID <= 10"));
}

void ProcessesHistoryDbTest::interactiveFieldsKeepTheRestWritten()
{
    exec(QStringLiteral("DELETE FROM MEMBER_HISTORY"));
    // The member form kept USER for member 1 already.
    exec(QStringLiteral("INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, HISTORY_DATE, "
                        "FIELD_CODE, PARAMETER_STRING) VALUES (1, 'HC', '2024-05-31', 'USER', "
                        "'typed')"));
    HistoryProcessing p(m_a);
    // Replaces existing values and takes in the interactive fields.
    const HistoryRun replace = run(false, false);
    const auto fields = p.BuildFieldLists(replace);
    // USER joins STAT, while CALC and MISS stay out. No mismatch callback is set here, so it is
    // optional even though MISS still has no column.
    QCOMPARE(fields.size(), size_t(2));
    // The list follows FIELD_ORDER: USER with 1 comes before STAT with 2.
    QCOMPARE(fields[0].FieldCode, QStringLiteral("USER"));
    // Member 1 already has a USER row and no STAT row, so this batch has to update one field and
    // insert the next for the same member.
    p.WriteBatch(replace, fields, 2500);
    QCOMPARE(value(QStringLiteral("SELECT PARAMETER_STRING FROM MEMBER_HISTORY WHERE "
                                  "MEMBER_TABLE_ID = 1 AND FIELD_CODE = 'USER'")),
             QStringLiteral("U1"));
    // The field after the updated interactive one is written too.
    QCOMPARE(value(QStringLiteral("SELECT PARAMETER_STRING FROM MEMBER_HISTORY WHERE "
                                  "MEMBER_TABLE_ID = 1 AND FIELD_CODE = 'STAT'")),
             QStringLiteral("A"));
    // Keeping leaves an interactive value alone.
    exec(QStringLiteral("UPDATE MEMBER_HISTORY SET PARAMETER_STRING = 'typed' WHERE "
                        "MEMBER_TABLE_ID = 2 AND FIELD_CODE = 'USER'"));
    // Interactive fields are still in the list, so it is the keep flag alone that protects the
    // typed value of member 2.
    p.WriteBatch(run(true, false), fields, 2500);
    QCOMPARE(value(QStringLiteral("SELECT PARAMETER_STRING FROM MEMBER_HISTORY WHERE "
                                  "MEMBER_TABLE_ID = 2 AND FIELD_CODE = 'USER'")),
             QStringLiteral("typed"));
}

void ProcessesHistoryDbTest::queryWithoutMemberKey()
{
    HistoryProcessing p(m_a);
    HistoryRun r = run(true, true);
    r.SQLText = QStringLiteral("SELECT M.MEMBER_STATUS_CODE FROM MEMBER M");
    // Earlier tests leave rows behind, so the count is compared with its value before the call and
    // not with zero.
    const QString before = value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY"));
    try {
        // The field list is empty, so the refusal can only come from the query lacking the member
        // key.
        p.WriteBatch(r, {}, 1);
        // QFAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot hide it.
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), messages::SNeedsMemberTableID);
    }
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY")), before);
}

void ProcessesHistoryDbTest::offeredPeriod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("expected");
    const QDate today(2024, 5, 14);
    // A reminder offers the end of the period holding the next date. 2024 is a leap year, so 10
    // February gives 29 February.
    QTest::newRow("reminder") << "R" << QDate(2024, 2, 10) << QDate(2024, 2, 29);
    QTest::newRow("automatic") << "A" << QDate(2024, 3, 1) << QDate(2024, 3, 31);
    // The next date is ignored for this method. The result comes from the current date that
    // offeredPeriod passes, 14 May 2024, whose month ends on 31 May.
    QTest::newRow("none: today") << "N" << QDate(2024, 2, 10) << QDate(2024, 5, 31);
    QTest::newRow("no date: today") << "R" << QDate() << QDate(2024, 5, 31);
    Q_UNUSED(today);
}

void ProcessesHistoryDbTest::offeredPeriod()
{
    QFETCH(QString, method);
    QFETCH(QDate, next);
    QFETCH(QDate, expected);
    // Runs once for each data row, so it updates the charge type if it is already there. The value
    // M is what makes the period monthly below.
    exec(QStringLiteral("UPDATE OR INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) "
                        "VALUES ('HC', 'M') MATCHING (CHARGE_CODE)"));
    HistoryProcessing p(m_a);
    const TzbvPeriodType type = p.HistoryPeriodType(QStringLiteral("HC"));
    QCOMPARE(type, ptMonthly);
    // The current date is an argument and not read from the clock, so the expected dates stay
    // valid on whatever day the test runs. An invalid next date is passed on as an empty
    // TDateTime.
    const TDateTime offered = HistoryProcessing::OfferedPeriod(
        method, next.isValid() ? TDateTime::fromDate(next) : TDateTime(),
        TDateTime::fromDate(QDate(2024, 5, 14)), type);
    QCOMPARE(offered.toDate(), expected);
}

// No windows are involved, so a core application without a display is enough.
QTEST_GUILESS_MAIN(ProcessesHistoryDbTest)
#include "tst_processes_history_db.moc"
