// The year-end and quarterly dues work on an embedded database: quarterly dues per division
// (a second run of a quarter charges nobody), balance adjustments (all divisions, one division,
// a failure writing nothing), bulk termination (write-offs, the status, one transaction for the
// run), the year-end adjustment file (the file cases, validation, a decimal-comma locale, bad
// lines), the refusal to delete a settled charge batch and the check-off clean-up's cut-off.

#include "data/tests/FacadeTestSupport.h"
#include "dues/tests/YearEndTestSupport.h"
#include "dues/yearend/core/YearEndRules.h"
#include "framework/core/GenutilGovId.h"

#include <QLocale>
#include <QtTest>
#include <memory>

using facadetest::Connected;
using namespace yearend;
using namespace yearend_messages;

namespace {

} // namespace

// The tests share one database that is not emptied between them, and they run in the order
// written. A test that counts therefore begins by moving earlier members out of its way, or
// compares totals before and after. Helpers at the top write members and ledger rows directly; the
// checks read the tables back through rows, value, count and balance.
class DuesYearEndDbTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on the database above and so released before it, both in cleanupTestCase and by the
    // reverse order of member destruction.
    std::unique_ptr<Connected> m_c;
    yearendtest::FakeGovIdService m_ids;
    // Member keys are handed out here, from 101 upwards. They rise in order of creation, and
    // checks that sort by key or use a key range depend on it.
    int m_nextMember = 100;

    void exec(const QString &sql) { Genutil::RunThisGenericSQLStatement(sql); }

    QString value(const QString &sql) { return Genutil::GetThisGenericSQLReturnValue(sql); }

    // Gives one string per record with its fields joined by colons, so that a whole result
    // compares in one step. Numbers come without trailing zeros: a charge of 45.50 reads "-45.5"
    // here, while a CAST to VARCHAR in value() gives "-45.50".
    QStringList rows(const QString &sql)
    {
        TLiteQuery q;
        q.SetDatabaseName(Genutil::MainDatabaseName);
        // The statements passed in carry their literals, quotes included, in the text, so the
        // quote check is turned off for this query.
        q.SetCheckQuoteProblem(false);
        q.SQL().Add(sql);
        q.Open();
        QStringList result;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields()[i]->AsString();
            result << values.join(u':');
        }
        return result;
    }

    /// A new member; answers its key.
    int member(const QString &division, const QString &status, const QString &dues = "0",
               const QString &extra = QString(), const QString &extraValues = QString())
    {
        const int key = ++m_nextMember;
        // The key fills %2 twice, giving names such as M101. The extra columns and values go in as
        // SQL, so text values must bring their own quotes, as in "'T', 'MEMBER'", and both lists
        // need the same length.
        exec(QStringLiteral(
                 "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, MEMBER_DIVISION_CODE, "
                 "MEMBER_STATUS_CODE, DUES_AMOUNT%1) VALUES (%2, 'M%2', '%3', '%4', %5%6)")
                 .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
                 .arg(key)
                 .arg(division, status, dues,
                      extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues));
        return key;
    }

    /// A ledger row of the member (negative: owed).
    void ledger(int member, const QString &code, const QString &amount, const QString &date)
    {
        // The row belongs to no batch and has no note, so queries that join either table do not
        // see it.
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE, CHARGE_ORIGIN) VALUES (NEXT VALUE FOR "
                            "CHARGE_TABLE_ID, %1, '%2', %3, '%4', 'L')")
                 .arg(member)
                 .arg(code, amount, date));
    }

    // Reads the member's balance for one charge code as text with two decimals. The ledger helper
    // writes to CHARGE alone and the balance still follows, so the database itself keeps
    // MEMBER_CHARGE_STATUS. A missing row counts as 0.
    QString balance(int member, const QString &code = QStringLiteral("A"))
    {
        return value(QStringLiteral("SELECT CAST(COALESCE((SELECT CHARGE_BALANCE FROM "
                                    "MEMBER_CHARGE_STATUS WHERE MEMBER_TABLE_ID = %1 AND "
                                    "CHARGE_CODE = '%2'), 0) AS VARCHAR(20)) FROM RDB$DATABASE")
                         .arg(member)
                         .arg(code));
    }

    int count(const QString &sql) { return Genutil::GetGenericSQLCount(sql); }

    // Builds the list entry by hand. The dues balance is not read from the ledger, so a test must
    // pass the amount it wrote there. An invalid effective date stands for a member not to be
    // terminated.
    static TSuspendedMember suspended(int key, const QString &duesBalance, const QDate &effective)
    {
        TSuspendedMember m;
        m.MemberTableID = key;
        m.DivisionCode = QStringLiteral("1");
        m.SuspensionDate = QDate(2024, 3, 15);
        m.DuesBalance = Decimal::fromString(duesBalance);
        m.EffectiveDate = effective;
        return m;
    }

    /// Makes every charge written for `member` fail, as a refused write would.
    void failChargesOf(int member)
    {
        // Works through the trigger made in initTestCase. The entry stays until a test deletes
        // from FAIL_MEMBER, so later tests that may touch such a member clear the table first.
        exec(QStringLiteral("INSERT INTO FAIL_MEMBER VALUES (%1)").arg(member));
    }

private slots:
    void initTestCase()
    {
        // The services under test ask this object for IDs. It is registered by address, which is
        // why cleanupTestCase takes it out again.
        SetGovIdService(&m_ids);
        m_db = std::make_unique<testsupport::TestDatabase>();
        facadetest::run(*m_db,
                        QStringLiteral("CREATE TABLE FAIL_MEMBER (MEMBER_TABLE_ID INTEGER)"));
        facadetest::run(*m_db, QStringLiteral("CREATE EXCEPTION TEST_REFUSED 'refused'"));
        // The refusal comes from the database on insert, so the code under test meets a real error
        // in the middle of its transaction. A member not listed in FAIL_MEMBER is charged as
        // usual.
        facadetest::run(*m_db,
                        QStringLiteral("CREATE TRIGGER FAIL_MEMBER_BI FOR CHARGE BEFORE INSERT AS "
                                       "BEGIN IF (EXISTS (SELECT 1 FROM FAIL_MEMBER F WHERE "
                                       "F.MEMBER_TABLE_ID = NEW.MEMBER_TABLE_ID)) THEN EXCEPTION "
                                       "TEST_REFUSED; END"));
        m_c = std::make_unique<Connected>(*m_db);
        // UPDATE OR INSERT with MATCHING works whether or not the code already exists in the new
        // database.
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                            "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES ('4', 'Inland', 'Inland') "
                            "MATCHING (MEMBER_DIVISION_CODE)"));
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                            "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES ('5', 'Fifth', 'Fifth') "
                            "MATCHING (MEMBER_DIVISION_CODE)"));
        // The check-off clean-up test gives its members this type.
        exec(
            QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
                           "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Member', "
                           "'ALL') MATCHING (MEMBER_TYPE_CODE)"));
    }

    void cleanupTestCase()
    {
        // The connection is closed before the database it uses is removed.
        m_c.reset();
        m_db.reset();
        SetGovIdService(nullptr);
    }

    // The dates take a quarter's first day, a day in the middle and its last day. 31 December must
    // stay as it is and not move on to the next quarter.
    void quarterEndIsTheLastDayOfTheQuarter()
    {
        QCOMPARE(QuarterEnd(QDate(2025, 1, 1)), QDate(2025, 3, 31));
        QCOMPARE(QuarterEnd(QDate(2025, 5, 17)), QDate(2025, 6, 30));
        QCOMPARE(QuarterEnd(QDate(2025, 12, 31)), QDate(2025, 12, 31));
    }

    /// Two divisions: one line each, each active member with a dues amount charged once; the
    /// same quarter again charges nobody.
    void quarterlyDuesChargeEachMemberOncePerQuarter()
    {
        // Removes members of these two divisions, so that the counts of 1 below come from this
        // test's members alone.
        exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_DIVISION_CODE IN ('4', '7')"));
        const int a = member("4", "A", "45.50");
        const int b = member("7", "A", "30");
        member("7", "S", "30"); // suspended: not charged
        member("4", "A", "0");  // no dues amount: not charged
        const QDate quarter(2025, 3, 31);
        const QDateTime chargeDate(QDate(2025, 3, 1), QTime(0, 0));
        const QVector<TQuarterlyDivision> boxes{{"4", "Inland"}, {"7", "Affiliated Group"}};
        // One line per division, in the order of the boxes and each ending in a line break,
        // including the last.
        QCOMPARE(CreateQuarterlyCharges(boxes, quarter, chargeDate),
                 QStringLiteral("1 Charges created for Inland\n1 Charges created for Affiliated "
                                "Group\n"));
        // The dues of 45.50 become a debit of -45.5. The paid period is the whole quarter, worked
        // back from its end 03/31 to 01/01, while the charge keeps its own date.
        QCOMPARE(rows(QStringLiteral("SELECT CHARGE_AMOUNT, CHARGE_SUBCODE, CHARGE_DATE, "
                                     "PAID_FROM_DATE, PAID_THRU_DATE, CHARGE_ORIGIN FROM CHARGE "
                                     "WHERE MEMBER_TABLE_ID = %1")
                          .arg(a)),
                 QStringList{"-45.5:4:03/01/2025:01/01/2025:03/31/2025:L"});
        QCOMPARE(balance(a), QStringLiteral("-45.50"));
        QCOMPARE(balance(b), QStringLiteral("-30.00"));
        // The same quarter again: both counts are 0, yet the lines are still reported.
        QCOMPARE(CreateQuarterlyCharges(boxes, quarter, chargeDate),
                 QStringLiteral("0 Charges created for Inland\n0 Charges created for Affiliated "
                                "Group\n"));
        // The charge date is unchanged and only the quarter differs, so it is the quarter that
        // decides whether a member was already charged. The second charge takes the balance from
        // -45.50 to -91.00.
        QCOMPARE(CreateDivisionQuarterlyDues("4", QDate(2025, 6, 30), chargeDate), 1);
        QCOMPARE(balance(a), QStringLiteral("-91.00"));
    }

    /// A refused charge rolls the division's call back whole.
    void quarterlyDuesFailureWritesNothing()
    {
        exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_DIVISION_CODE = '5'"));
        // This member can be charged without trouble. Its charge must vanish as well when the
        // second member's is refused.
        member("5", "A", "10");
        failChargesOf(member("5", "A", "10"));
        QVERIFY_THROWS_EXCEPTION(
            Exception,
            CreateDivisionQuarterlyDues("5", QDate(2025, 3, 31), QDateTime::currentDateTime()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE C JOIN MEMBER M ON "
                                      "M.MEMBER_TABLE_ID = C.MEMBER_TABLE_ID WHERE "
                                      "M.MEMBER_DIVISION_CODE = '5'")),
                 0);
        // The record of the quarter must be rolled back with the charges. If it stayed, it would
        // speak of a charge that does not exist.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QUARTERLY_DUES_CHARGE WHERE "
                                      "DIVISION_CODE = '5'")),
                 0);
        // A failed call must end its transaction itself, or the next caller would work inside it.
        QVERIFY(!m_c->database->InTransaction());
    }

    /// The year-end balance of active members is brought to zero by one adjustment dated at the
    /// year's end; all divisions (null) or one division by its code; a second run adjusts nobody.
    void balanceAdjustmentsClearTheYearEndBalance()
    {
        // Sets earlier tests' active members to inactive, because the run over all divisions below
        // counts every active member with a balance.
        exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'I' WHERE "
                            "MEMBER_STATUS_CODE = 'A'"));
        // Owes 80 at the end of 2024 and 20 more from January, which separates the balance as of
        // the date from the current one.
        const int owes = member("9", "A", "20");
        ledger(owes, "A", "-80", "2024-06-30");
        ledger(owes, "A", "-20", "2025-01-15"); // after the year: stays
        const int credit = member("1", "A", "20");
        ledger(credit, "A", "15", "2024-10-01");
        // Charged 10 and paid 10 within the year, so its balance is zero and it must not be
        // listed.
        const int even = member("9", "A", "20");
        ledger(even, "A", "-10", "2024-03-31");
        ledger(even, "A", "10", "2024-04-02");

        TLiteQuery list;
        list.SetDatabaseName(Genutil::MainDatabaseName);
        list.SQL().Add(yearend_sql::SBalanceAdjustmentQuery);
        const TBalanceSelection division9{QDate(2024, 12, 31), QStringLiteral("9"), std::nullopt};
        // The list is read with the same parameters the selection gives, bound by name, so their
        // order does not matter here.
        for (const auto &[name, v] : BalanceAdjustmentParams(division9))
            list.ParamByName(name).SetValue(v);
        list.Open();
        QCOMPARE(list.FieldByName("MEMBER_TABLE_ID")->AsInteger(), owes);
        // As of 12/31/2024 the balance is -80, today it is -80 - 20 = -100. The adjustment is the
        // opposite of the first, +80, which leaves -100 + 80 = -20.
        QCOMPARE(list.FieldByName("BALANCE_AS_OF")->AsString(), QStringLiteral("-80"));
        QCOMPARE(list.FieldByName("CURRENT_BALANCE")->AsString(), QStringLiteral("-100"));
        QCOMPARE(list.FieldByName("ADJUSTMENT_AMOUNT")->AsString(), QStringLiteral("80"));
        QCOMPARE(list.FieldByName("NEW_BALANCE")->AsString(), QStringLiteral("-20"));
        // There is no second row: one other member is even, and the one with the credit belongs to
        // division 1.
        list.Next();
        QVERIFY(list.Eof());
        list.Close();

        QCOMPARE(CreateBalanceAdjustments(division9), 1);
        QCOMPARE(balance(owes), QStringLiteral("-20.00"));
        QCOMPARE(balance(credit), QStringLiteral("15.00"));
        // The adjustment is dated at the year's end and so counts in the balance as of that day.
        // That balance is now zero, and a repeated run finds nothing to do.
        QCOMPARE(CreateBalanceAdjustments(division9), 0);
        const TBalanceSelection all{QDate(2024, 12, 31), std::nullopt, std::nullopt};
        // An unset division is passed as null, meaning all divisions. The check goes by position,
        // so the division must remain the second parameter.
        QCOMPARE(BalanceAdjustmentParams(all)[1].second.isNull(), true);
        // Division 9 is already settled, which leaves the credit of 15. It is cleared by a charge
        // of -15, so adjustments go in both directions.
        QCOMPARE(CreateBalanceAdjustments(all), 1);
        QCOMPARE(balance(credit), QStringLiteral("0.00"));
        QCOMPARE(rows(QStringLiteral("SELECT C.CHARGE_AMOUNT, C.CHARGE_DATE, B.BATCH_CODE, "
                                     "N.CHARGE_NOTE FROM CHARGE C JOIN CHARGE_BATCH B ON "
                                     "B.CHARGE_BATCH_TABLE_ID = C.CHARGE_BATCH_TABLE_ID JOIN "
                                     "CHARGE_NOTE N ON N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID "
                                     "WHERE C.MEMBER_TABLE_ID = %1")
                          .arg(credit)),
                 QStringList{"-15:12/31/2024:Balance adjustments ALL 2024:Year-end balance "
                             "adjustment"});
    }

    void balanceAdjustmentFailureWritesNothing()
    {
        exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'I' WHERE "
                            "MEMBER_STATUS_CODE = 'A'"));
        const int first = member("9", "A", "20");
        ledger(first, "A", "-40", "2023-05-01");
        const int second = member("9", "A", "20");
        ledger(second, "A", "-40", "2023-05-01");
        // The first member can be adjusted and the second is refused, so the rollback has
        // something to undo.
        failChargesOf(second);
        // Earlier tests have left charges and batches behind, so the totals before and after are
        // compared instead of expecting zero.
        const int charges = count(QStringLiteral("SELECT COUNT(*) FROM CHARGE"));
        const int batches = count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH"));
        QVERIFY_THROWS_EXCEPTION(
            Exception, CreateBalanceAdjustments({QDate(2023, 12, 31), QStringLiteral("9"), {}}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE")), charges);
        // The batch row is part of the same transaction; a failure must not leave an empty batch.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH")), batches);
        QCOMPARE(balance(first), QStringLiteral("-40.00"));
    }

    /// Inactive members' balances of every code are cleared in a fresh batch that has its row.
    void inactiveAdjustmentsUseAFreshBatch()
    {
        // The reverse of the setup above: members with these inactive statuses are made active, so
        // that the retired one created next is the only one to clear.
        exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'A' WHERE "
                            "MEMBER_STATUS_CODE IN ('I', 'R', 'D', 'Z')"));
        // The previous test left its refused member in this table.
        exec(QStringLiteral("DELETE FROM FAIL_MEMBER"));
        const int retired = member("1", "R", "20");
        ledger(retired, "A", "-60", "2024-01-01");
        ledger(retired, "2", "-100", "2024-01-01");
        int first = 0;
        // The result counts charges, not members: one member with balances under codes A and 2
        // gives 2. The batch key comes back through the argument.
        QCOMPARE(CreateInactiveBalanceAdjustments(first), 2);
        QCOMPARE(balance(retired), QStringLiteral("0.00"));
        QCOMPARE(balance(retired, "2"), QStringLiteral("0.00"));
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = %1")
                      .arg(first)),
            2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH WHERE "
                                      "CHARGE_BATCH_TABLE_ID = %1")
                           .arg(first)),
                 1);
        // With nothing left to clear the count is 0, and the key must not be that of the first
        // run's batch.
        int second = 0;
        QCOMPARE(CreateInactiveBalanceAdjustments(second), 0);
        QVERIFY(second != first);
    }

    /// Owing 120 of dues: the activity, a write-off of +120.00 with its note, status 'Z' and a
    /// dues balance of 0; nothing owed: the activity only; no date: left alone; a second run
    /// terminates nobody.
    void terminationWritesOffTheBalances()
    {
        exec(QStringLiteral("DELETE FROM FAIL_MEMBER"));
        const int owes = member("1", "S", "20");
        ledger(owes, "A", "-120", "2024-01-01");
        const int clear = member("1", "S", "20");
        const int undated = member("1", "S", "20");
        // The balances repeat what the ledger holds: -120 for the first, nothing for the others.
        // The last has no effective date.
        QVector<TSuspendedMember> list{suspended(owes, "-120", QDate(2025, 3, 15)),
                                       suspended(clear, "0", QDate(2025, 3, 15)),
                                       suspended(undated, "0", QDate())};
        // Counts the two members with a date. The undated one is passed over and is no error.
        QCOMPARE(TerminateMembers(list), 2);
        QCOMPARE(rows(QStringLiteral("SELECT MEMBER_STATUS_CODE FROM MEMBER WHERE MEMBER_TABLE_ID "
                                     "IN (%1, %2, %3) ORDER BY MEMBER_TABLE_ID")
                          .arg(owes)
                          .arg(clear)
                          .arg(undated)),
                 (QStringList{"Z", "Z", "S"}));
        // The write-off is +120, the opposite of the debt, dated on the effective date. It belongs
        // to no transaction or payment, which COALESCE shows as 0. The original charge has no
        // note, so the join leaves it out.
        QCOMPARE(rows(QStringLiteral("SELECT C.CHARGE_CODE, C.CHARGE_AMOUNT, C.CHARGE_DATE, "
                                     "COALESCE(C.TRANSACTION_TABLE_ID, 0), "
                                     "COALESCE(C.PAYMENT_TABLE_ID, 0), N.CHARGE_NOTE FROM CHARGE "
                                     "C JOIN CHARGE_NOTE N ON N.CHARGE_TABLE_ID = "
                                     "C.CHARGE_TABLE_ID WHERE C.MEMBER_TABLE_ID = %1")
                          .arg(owes)),
                 QStringList{"A:120:03/15/2025:0:0:TERM NGS"});
        QCOMPARE(balance(owes), QStringLiteral("0.00"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = %1")
                           .arg(clear)),
                 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID "
                                      "IN (%1, %2) AND NEW_VALUE = 'Z' AND USER_CODE = 'BULK "
                                      "TERMINATION'")
                           .arg(owes)
                           .arg(clear)),
                 2);
        // The function marks the members it handled in the caller's list. That mark is what a
        // second call with the same list meets.
        QVERIFY(list[0].Processed && list[1].Processed && !list[2].Processed);
        QCOMPARE(TerminateMembers(list), 0);
        // The default effective date is one year after the suspension.
        QCOMPARE(DefaultEffectiveDate(QDate(2024, 3, 15)), QDate(2025, 3, 15));
    }

    /// An error at member 3 of 5 leaves all five as they were.
    void terminationErrorWritesNothing()
    {
        QVector<TSuspendedMember> list;
        for (int i = 0; i < 5; ++i) {
            const int key = member("1", "S", "20");
            ledger(key, "A", "-50", "2024-01-01");
            list << suspended(key, "-50", QDate(2025, 1, 1));
        }
        // Two members have already been worked on when the third is refused, and two have not been
        // reached.
        failChargesOf(list[2].MemberTableID);
        // Caught by hand and not with the macro, since the text of the message is checked as well.
        // It must begin with the general termination error.
        try {
            TerminateMembers(list);
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY(e.Message().startsWith(SErrorTerminating));
        }
        for (const TSuspendedMember &m : list) {
            // The marks in the list must agree with the database: after the rollback the first two
            // may not remain marked as processed.
            QVERIFY(!m.Processed);
            QCOMPARE(value(QStringLiteral("SELECT MEMBER_STATUS_CODE FROM MEMBER WHERE "
                                          "MEMBER_TABLE_ID = %1")
                               .arg(m.MemberTableID)),
                     QStringLiteral("S"));
            QCOMPARE(balance(m.MemberTableID), QStringLiteral("-50.00"));
        }
        // The five keys were handed out one after another, so the range covers exactly these
        // members.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID "
                                      "BETWEEN %1 AND %2")
                           .arg(list[0].MemberTableID)
                           .arg(list[4].MemberTableID)),
                 0);
    }

    // The splitter leaves amounts as text. Turning them into numbers, or refusing them, comes
    // later in the import.
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("adjust");
        QTest::addColumn<QString>("dues");
        QTest::newRow("three columns") << "123456789,250.00,45.50"
                                       << "123456789"
                                       << "250.00"
                                       << "45.50";
        // The comma inside the quotes does not separate columns. The quotes are removed, while the
        // dollar sign and the thousands comma stay.
        QTest::newRow("quoted comma") << "12345,\"$1,250.00\""
                                      << "12345"
                                      << "$1,250.00"
                                      << "";
        // Spaces around the ID are cut off, and missing columns give empty strings.
        QTest::newRow("id only") << " 12345 "
                                 << "12345"
                                 << ""
                                 << "";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, id);
        QFETCH(QString, adjust);
        QFETCH(QString, dues);
        const TYearEndLine split = SplitYearEndLine(line);
        QCOMPARE(split.Id, id);
        QCOMPARE(split.AdjustText, adjust);
        QCOMPARE(split.DuesText, dues);
    }

    /// The file cases of the year-end import, in one run for division 4.
    void yearEndImportWritesTheAdjustments()
    {
        exec(QStringLiteral("DELETE FROM FAIL_MEMBER"));
        // The ID is stored in the fake service's encoded form, with dashes. The file gives nine
        // bare digits, so the import must add the dashes and encode before it looks the member up.
        const int bySsn = member("4", "A", "40", "E_MEMBER_ID", "'ENC:123-45-6789'");
        const int byFvox = member("4", "A", "40", "FVOX_MEMBER_ID", "12345");
        member("7", "A", "40", "FVOX_MEMBER_ID", "23456"); // other division: not found
        // One line per case: two good ones, then a missing amount, an unreadable amount, a blank
        // line, a member of another division and a blank ID. "stop" ends the import, so the good
        // line after it must not be booked.
        const QStringList lines{"123456789,250.00,45.50",
                                "12345,\"$1,250.00\"",
                                "12345,",
                                "12345,abc",
                                "",
                                "23456,10",
                                ",10",
                                "stop",
                                "12345,99"};
        // The spaces around the division and the double quotes in the note are deliberate: the
        // batch code below has a plain 4, and the stored note has single quotes.
        TYearEndOptions options{2024,
                                QStringLiteral(" 4 "),
                                QStringLiteral("Inland"),
                                QStringLiteral("adjust.csv"),
                                QStringLiteral("Year \"end\""),
                                false};
        const TYearEndResult result = ImportYearEndAdjustments(lines, options);
        QVERIFY(result.BatchKey > 0);
        QCOMPARE(result.Lines, 9);
        QCOMPARE(result.Updated, 2);
        QCOMPARE(result.Bad, 5);
        // An amount in the file is what the member owes and is stored negative: 250.00 becomes
        // -250 and $1,250.00 becomes -1250. The three dates are the last day of the chosen year.
        // The order by charge key is the order of the lines.
        QCOMPARE(rows(QStringLiteral("SELECT C.MEMBER_TABLE_ID, C.CHARGE_CODE, C.CHARGE_AMOUNT, "
                                     "C.CHARGE_DATE, C.PAID_FROM_DATE, C.PAID_THRU_DATE, "
                                     "C.CHARGE_SUBCODE, C.CONTROL_FLAG, C.APPLIED, N.CHARGE_NOTE "
                                     "FROM CHARGE C JOIN CHARGE_NOTE N ON N.CHARGE_TABLE_ID = "
                                     "C.CHARGE_TABLE_ID WHERE C.CHARGE_BATCH_TABLE_ID = %1 ORDER "
                                     "BY C.CHARGE_TABLE_ID")
                          .arg(result.BatchKey)),
                 (QStringList{QStringLiteral("%1:A:-250:12/31/2024:12/31/2024:12/31/2024:4:3:F:"
                                             "Year 'end'")
                                  .arg(bySsn),
                              QStringLiteral("%1:A:-1250:12/31/2024:12/31/2024:12/31/2024:4:3:"
                                             "F:Year 'end'")
                                  .arg(byFvox)}));
        QCOMPARE(value(QStringLiteral("SELECT CAST(DUES_AMOUNT AS VARCHAR(20)) FROM MEMBER WHERE "
                                      "MEMBER_TABLE_ID = %1")
                           .arg(bySsn)),
                 QStringLiteral("45.50"));
        // The second line has no dues column, so this member keeps the 40 it had. An empty column
        // does not mean dues of zero.
        QCOMPARE(value(QStringLiteral("SELECT CAST(DUES_AMOUNT AS VARCHAR(20)) FROM MEMBER WHERE "
                                      "MEMBER_TABLE_ID = %1")
                           .arg(byFvox)),
                 QStringLiteral("40.00"));
        QCOMPARE(value(QStringLiteral("SELECT BATCH_CODE FROM CHARGE_BATCH WHERE "
                                      "CHARGE_BATCH_TABLE_ID = %1")
                           .arg(result.BatchKey)),
                 QStringLiteral("Year-end adjustments 4 2024"));
        const QString debug = result.Debug.join(u'\n');
        QVERIFY(debug.contains(">>> Skipped Line 3  because Adjustment Amount is 0"));
        QVERIFY(
            debug.contains(">>> Skipped Line 4  because it does not have both an ID and Amount"));
        QVERIFY(debug.contains(">>> Skipped Line 5  because it is blank"));
        QVERIFY(debug.contains(SMemberNotFound));
        QVERIFY(debug.contains(">>> Skipped Line 7  Because Member_Id/FVOX_ID is blank"));
        // Nothing is logged for the line after "stop", which shows that reading really ended
        // there.
        QVERIFY(!debug.contains("Line 9 : "));
        QVERIFY(result.Audit.contains("Error Line 4:2 : 12345,abc"));
        QCOMPARE(
            result.Summary,
            (QStringList{
                "Records to Process : 9", "Records Updated : 2", "Records Failed to Update : 5",
                QStringLiteral("Adjustment charge batch Number: %1").arg(result.BatchKey)}));
        QCOMPARE(balance(bySsn), QStringLiteral("-250.00"));
    }

    /// Validation writes nothing and counts the lines verified; a decimal-comma locale stores
    /// the same amounts.
    void yearEndValidationAndLocale()
    {
        const int key = member("4", "A", "40", "FVOX_MEMBER_ID", "777");
        const int charges = count(QStringLiteral("SELECT COUNT(*) FROM CHARGE"));
        const int batches = count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH"));
        TYearEndOptions options{2024, "4", "Inland", "f.csv", "n", true};
        const TYearEndResult check =
            ImportYearEndAdjustments({"777,12.34,50.25", "778,5"}, options);
        // No batch is made when validating, and the key stays 0. Member 778 does not exist, which
        // gives the one failed record.
        QCOMPARE(check.BatchKey, 0);
        QCOMPARE(check.Summary, (QStringList{"Records to Process : 2", "Records Verified OK : 1",
                                             "Records Failed Verification : 1"}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE")), charges);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH")), batches);

        // A default-constructed QLocale takes over the current default, so this keeps it for
        // restoring.
        const QLocale saved;
        // German writes 12.34 with a comma. Amounts read or written through the default locale
        // would go wrong here.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        options.ValidateOnly = false;
        const TYearEndResult run = ImportYearEndAdjustments({"777,12.34,50.25"}, options);
        // Restored before the first comparison, because a failing QCOMPARE leaves the function at
        // once and would carry the German locale into the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(run.Updated, 1);
        QCOMPARE(value(QStringLiteral("SELECT CAST(CHARGE_AMOUNT AS VARCHAR(20)) FROM CHARGE "
                                      "WHERE CHARGE_BATCH_TABLE_ID = %1")
                           .arg(run.BatchKey)),
                 QStringLiteral("-12.34"));
        QCOMPARE(value(QStringLiteral("SELECT CAST(DUES_AMOUNT AS VARCHAR(20)) FROM MEMBER WHERE "
                                      "MEMBER_TABLE_ID = %1")
                           .arg(key)),
                 QStringLiteral("50.25"));
    }

    /// Malformed files: each bad line is logged by its number, and a line that fails to write
    /// leaves nothing of itself.
    void yearEndMalformedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QByteArray garbage;
        // Bytes 1 to 255, with the comma replaced by 1, so that the only comma in the line is the
        // one before the 5. Zero is left out.
        for (int i = 1; i < 256; ++i)
            garbage.append(char(i == ',' ? 1 : i));
        QTest::newRow("binary garbage")
            << QString::fromLatin1(garbage) + QStringLiteral(",5") << "Member_id not found";
        // A number of 100000 digits must be refused as an amount and not overflow. The expected
        // message names just the first digits of the text.
        QTest::newRow("very long line") << QStringLiteral("12345,") + QString(100000, u'9')
                                        << "Adjustment Amount is not an amount : 999";
        QTest::newRow("missing columns") << QStringLiteral("12345") << "Adjustment Amount is 0";
        // The line itself is good. It fails in the database, because the test puts this member on
        // the refusal list.
        QTest::newRow("write refused") << QStringLiteral("31337,5,60") << "Database Update Failed";
        // Amounts the file cannot hold: the whole line is refused, its text named.
        const QString adjust = QStringLiteral(" because Adjustment Amount is not an amount : ");
        const QString dues = QStringLiteral(" because Dues Amount is not an amount : ");
        // These include a formula, an exponent, a date, a hexadecimal number, a gap, a fraction
        // below one cent, a sign without digits and a minus in the middle. Each must be refused as
        // a whole, not read up to the first odd character.
        const QStringList adjustments = {"=100+200", "1e3",    "1/2/2024", "0x10",
                                         "12 50",    "-0.001", "-$",       "5.00-5"};
        for (const QString &text : adjustments)
            QTest::newRow(qPrintable(QStringLiteral("adjustment ") + text))
                << QStringLiteral("12345,") + text << adjust + text;
        // Quoted, so that the comma stays within the column. Reading the text up to the comma
        // would give 1.25 where 1250 was meant.
        QTest::newRow("adjustment with decimal comma")
            << QStringLiteral("12345,\"1.250,00\"") << adjust + QStringLiteral("1.250,00");
        // The character is a digit in Unicode but not one of 0 to 9, so the line counts as having
        // no amount.
        QTest::newRow("adjustment in Arabic-Indic digits")
            << QStringLiteral("12345,") + QString::fromUtf8("\u0665")
            << "does not have both an ID and Amount";
        // Brackets and a minus sign are accepted for an adjustment, where they mean a credit. Dues
        // can't be negative, so here the same forms are errors.
        QTest::newRow("dues in parentheses")
            << QStringLiteral("12345,5,(41.00)") << dues + QStringLiteral("(41.00)");
        QTest::newRow("dues negative")
            << QStringLiteral("12345,5,-41") << dues + QStringLiteral("-41");
        QTest::newRow("dues sub-cent")
            << QStringLiteral("12345,5,0.001") << dues + QStringLiteral("0.001");
        QTest::newRow("dues N/A") << QStringLiteral("12345,5,N/A") << dues + QStringLiteral("N/A");
    }

    void yearEndMalformedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        // This runs for each data row and creates both members anew. Taking the IDs from the
        // previous row's members keeps each ID with one member.
        exec(QStringLiteral("UPDATE MEMBER SET FVOX_MEMBER_ID = NULL WHERE FVOX_MEMBER_ID IN "
                            "(12345, 31337)"));
        failChargesOf(member("4", "A", "40", "FVOX_MEMBER_ID", "31337"));
        member("4", "A", "40", "FVOX_MEMBER_ID", "12345");
        const int charges = count(QStringLiteral("SELECT COUNT(*) FROM CHARGE"));
        // The sum over all members shows whether any dues amount was changed, whichever member it
        // belonged to.
        const QString dues = value(QStringLiteral("SELECT SUM(DUES_AMOUNT) FROM MEMBER"));
        // The empty first line makes the tested one number 2, which proves that the log goes by
        // the line's place in the file. It is bad as well, hence the count of 2.
        const TYearEndResult result =
            ImportYearEndAdjustments({"", line}, {2024, "4", "Inland", "bad.csv", "n", false});
        QCOMPARE(result.Bad, 2);
        QVERIFY2(result.Audit.join(u'\n').contains(QStringLiteral("Error Line 2:2 : ")),
                 qPrintable(result.Audit.join(u'\n').left(300)));
        QVERIFY2(result.Debug.join(u'\n').contains(message),
                 qPrintable(result.Debug.join(u'\n').right(300)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE")), charges);
        QCOMPARE(value(QStringLiteral("SELECT SUM(DUES_AMOUNT) FROM MEMBER")), dues);
        // No line was booked, so the run must not leave an empty batch behind.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_BATCH WHERE "
                                      "CHARGE_BATCH_TABLE_ID = %1")
                           .arg(result.BatchKey)),
                 0);
    }

    /// A credit may be written in any of the usual negative forms; each is a credit, never the
    /// amount owed with its sign lost.
    void yearEndCreditForms()
    {
        // Brackets, a trailing minus, a minus before the currency sign, and brackets after it with
        // a thousands comma inside.
        const QStringList forms{"(5.00)", "5.00-", "-$5.00", "$(1,005.00)"};
        QStringList lines;
        QList<int> keys;
        for (int i = 0; i < forms.size(); ++i) {
            keys << member("4", "A", "40", "FVOX_MEMBER_ID", QString::number(8100 + i));
            // The amount is quoted because the last form contains a comma. Dues of 41.00 are added
            // to show that a credit does not stop the dues from being updated.
            lines << QStringLiteral("%1,\"%2\",41.00").arg(8100 + i).arg(forms.at(i));
        }
        const TYearEndResult result =
            ImportYearEndAdjustments(lines, {2024, "4", "Inland", "credits.csv", "n", false});
        QCOMPARE(result.Bad, 0);
        QCOMPARE(result.Updated, int(forms.size()));
        for (int i = 0; i < keys.size(); ++i) {
            // The sign is turned as for any line: minus 5.00 in the file becomes a charge of
            // +5.00, which reduces what the member owes. A lost minus would show as -5.00.
            QCOMPARE(value(QStringLiteral("SELECT CAST(CHARGE_AMOUNT AS VARCHAR(20)) || ':' || "
                                          "CAST(M.DUES_AMOUNT AS VARCHAR(20)) FROM CHARGE C JOIN "
                                          "MEMBER M ON M.MEMBER_TABLE_ID = C.MEMBER_TABLE_ID "
                                          "WHERE C.CHARGE_BATCH_TABLE_ID = %1 AND "
                                          "C.MEMBER_TABLE_ID = %2")
                               .arg(result.BatchKey)
                               .arg(keys.at(i))),
                     i == 3 ? QStringLiteral("1005.00:41.00") : QStringLiteral("5.00:41.00"));
        }
    }

    /// A batch with a settled charge or an open item stays; another goes with its notes.
    void deleteBatchRefusesSettledCharges()
    {
        exec(QStringLiteral("DELETE FROM FAIL_MEMBER"));
        const int key = member("4", "A", "40", "FVOX_MEMBER_ID", "4242");
        // Two lines for one member give two charges, -10 and -20, so the batch totals -30.
        const TYearEndResult run = ImportYearEndAdjustments(
            {"4242,10", "4242,20"}, {2024, "4", "Inland", "f.csv", "note", false});
        QCOMPARE(ChargeBatchTotals(run.BatchKey).Count, 2);
        QCOMPARE(ChargeBatchTotals(run.BatchKey).Amount, Decimal::fromString("-30"));
        // Settles one of the two charges. That is enough to block the deletion of the whole batch.
        exec(QStringLiteral("UPDATE CHARGE SET APPLIED = 'T' WHERE CHARGE_BATCH_TABLE_ID = %1 "
                            "AND CHARGE_AMOUNT = -10")
                 .arg(run.BatchKey));
        QVERIFY_THROWS_EXCEPTION(Exception, DeleteChargeBatch(run.BatchKey));
        // The refusal must come before anything is deleted, or be rolled back: the unsettled
        // charge is still there too.
        QCOMPARE(ChargeBatchTotals(run.BatchKey).Count, 2);
        exec(QStringLiteral("UPDATE CHARGE SET APPLIED = 'F' WHERE CHARGE_BATCH_TABLE_ID = %1")
                 .arg(run.BatchKey));
        // Answers the number of charges deleted.
        QCOMPARE(DeleteChargeBatch(run.BatchKey), 2);
        QCOMPARE(
            count(
                QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = %1").arg(key)),
            0);
        // Looks for notes without a charge in the whole table, so notes orphaned by this deletion
        // would be found.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE_NOTE N WHERE NOT EXISTS "
                                      "(SELECT 1 FROM CHARGE C WHERE C.CHARGE_TABLE_ID = "
                                      "N.CHARGE_TABLE_ID)")),
                 0);
    }

    /// The default cut-off lists a member last paid by check-off 100 days ago, not one paid 80
    /// days ago; one never paid by check-off counts as paid on 1/1/2011.
    void dcoCleanupCutoff()
    {
        // A fixed day keeps the cut-off the same whenever the test is run.
        const QDate today(2025, 6, 1);
        // Takes the check-off from members of earlier tests, leaving the three created below as
        // the only candidates.
        exec(QStringLiteral("UPDATE MEMBER SET DUES_CHECK_OFF = 'F'"));
        // Creates a check-off member who owes 30, last paid the given number of days before today.
        // A negative number writes no payment at all.
        const auto dcoMember = [&](int daysAgo) {
            const int key =
                member("1", "A", "30", "DUES_CHECK_OFF, MEMBER_TYPE_CODE", "'T', 'MEMBER'");
            ledger(key, "A", "-30", "2025-01-01");
            if (daysAgo >= 0)
                exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                    "MEMBER_TABLE_ID, TRANSACTION_DATE, DUES_CHECK_OFF) VALUES "
                                    "(NEXT VALUE FOR TRANSACTION_TABLE_ID, %1, '%2', 'T')")
                         .arg(key)
                         .arg(today.addDays(-daysAgo).toString(Qt::ISODate)));
            return key;
        };
        // 100 days before 1 June 2025 is 21 February, and the 80 days of the next member lead to
        // 13 March. The default cut-off must fall between the two.
        const int stale = dcoMember(100);
        dcoMember(80);
        const int never = dcoMember(-1);
        // Reduces the list to its keys and sorts them, so the comparison does not depend on the
        // order in which the query returns the members.
        const auto keys = [](const QVector<TDCOMember> &list) {
            QList<int> result;
            for (const TDCOMember &m : list)
                result << m.MemberTableID;
            std::sort(result.begin(), result.end());
            return result;
        };
        QCOMPARE(keys(ReadDCOCleanup(DefaultDCOCutoff(today))), (QList<int>{stale, never}));
        // A member without a payment counts as paid on 1 January 2011. It is before this cut-off
        // but not before that of the next check, so the date must be strictly earlier than the
        // cut-off.
        QCOMPARE(keys(ReadDCOCleanup(QDate(2011, 1, 2))), QList<int>{never});
        QCOMPARE(keys(ReadDCOCleanup(QDate(2011, 1, 1))), QList<int>{});
        // Just one of the two listed members is passed, and the checks below show that the other
        // keeps the check-off.
        ClearDuesCheckOff({{stale, "1", "x"}}, QDateTime(today, QTime(10, 0)));
        QCOMPARE(
            value(QStringLiteral("SELECT DUES_CHECK_OFF FROM MEMBER WHERE MEMBER_TABLE_ID = %1")
                      .arg(stale)),
            QStringLiteral("F"));
        QCOMPARE(
            value(QStringLiteral("SELECT DUES_CHECK_OFF FROM MEMBER WHERE MEMBER_TABLE_ID = %1")
                      .arg(never)),
            QStringLiteral("T"));
    }
};

// Supplies main() and runs the slots of the class. The moc file included below is needed because
// the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(DuesYearEndDbTest)
#include "tst_dues_yearend_db.moc"
