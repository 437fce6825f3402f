// Two workstations run the same automatic charge at once on a Firebird server: the definition
// lock lets one run and refuses the other, so no member is charged twice; a run started after
// the first has finished finds nobody left to charge up to the same period. The same holds for
// an automatic activity whose definition another workstation is creating.

#include "dues/engine/ChargeCalcForm.h"
#include "dues/engine/TransactionMaker.h"
#include "dues/setup/zbvCustomCalc.h"
#include "processes/core/AutoActivity.h"
#include "processes/core/AutoChargeRun.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <atomic>
#include <thread>

using testsupport::TestDatabase;

// Runs automatic charging and automatic activity creation against a Firebird server from two
// attachments at once, and checks what each side reports and what is left in the tables. The
// charge test commits its setup rows, then starts two threads that each attach, load the same
// definition and wait for each other before running. Results come back as text, empty for success,
// so the checks stay in the main thread. The activity test needs no threads: one attachment keeps
// a row locked in an open transaction while the other tries to create.
class ProcessesAutoChargeServerTest : public QObject
{
    Q_OBJECT

private slots:
    void twoRunsAtOnceChargeEachMemberOnce();
    void activityLockedAcrossWorkstations();
};

namespace {

// Gives a single statement its own transaction and commits it, because rows left uncommitted here
// would be invisible to the other attachments the tests open.
void acServerExec(fb::Attachment &db, const QString &sql, const std::vector<fb::Value> &p = {})
{
    fb::Transaction t(db);
    db.execute(t, sql, p);
    t.commit();
}

/// One workstation's run: its own attachment and calculator.
QString acServerRun(const fb::ConnectionParams &params, std::atomic<int> &ready)
{
    fb::Attachment db;
    db.attach(params);
    TChargeCalcForm calc;
    auto *ten = new TzbvConstantCalc(&calc);
    // The object name has to equal CALC_NAME in the CHARGE_TYPE_ITEM row inserted by the test,
    // which is how the item refers to this calculator.
    ten->setObjectName(QStringLiteral("SrvTen"));
    ten->ConstantValue = Decimal(10);
    processes::AutoChargeRun run(db, calc);
    run.LoadDefinition(QStringLiteral("AC"),
                       QStringLiteral("SELECT MEMBER.MEMBER_TABLE_ID, "
                                      "MEMBER_PAYMENT_DATE.CHARGE_THRU_DATE, "
                                      "MEMBER_PAYMENT_DATE.PAID_THRU_DATE FROM MEMBER JOIN "
                                      "MEMBER_PAYMENT_DATE ON MEMBER_PAYMENT_DATE.MEMBER_TABLE_ID "
                                      "= MEMBER.MEMBER_TABLE_ID WHERE "
                                      "MEMBER_PAYMENT_DATE.CHARGE_CODE = 'DU'"));
    processes::AutoChargeAnswers answers;
    answers.Period = TDateTime::fromDate(QDate(2024, 4, 30));
    answers.ChargeDateTime = TDateTime::fromDate(QDate(2024, 4, 1));
    run.CommitInterval = 10;
    // A rendezvous: each thread adds one and spins until the count is 2. Attaching and loading are
    // then finished on both sides, so neither gets a head start and the two runs really compete.
    ++ready;
    while (ready < 2)
        std::this_thread::yield();
    try {
        int count = run.CountMembers(answers);
        run.Run(answers, count);
        // A failure can arrive in two ways, as an entry in Errors or as an exception. Both end up
        // as the returned text, and an empty string means the run went through.
        if (!run.Errors.empty())
            return run.Errors.front().Error_Message;
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

void ProcessesAutoChargeServerTest::twoRunsAtOnceChargeEachMemberOnce()
{
    QString why;
    // Without a configured server the test fails here with the reason in why, rather than passing
    // without having tested anything.
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    TestDatabase server(TestDatabase::Where::OnServer);
    fb::Attachment setup = server.attach();
    acServerExec(setup, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) "
                                       "VALUES ('DU', 'M')"));
    acServerExec(setup, QStringLiteral("INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, "
                                       "CALC_NAME, DATE_VARIABLE_TYPE) VALUES ('DU', 1, 'SrvTen', "
                                       "'M')"));
    acServerExec(setup, QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, "
                                       "CHARGE_CODE, METHOD) VALUES ('AC', 'Dues', 'DU', 'N')"));
    // Members start at three different dates. An id divisible by 3 is charged through January 31,
    // remainder 1 through February 29 and remainder 2 through March 31, so reaching April 30 takes
    // 3, 2 or 1 months.
    for (int id = 1; id <= 120; ++id) {
        acServerExec(setup,
                     QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES "
                                    "(?, 'M')"),
                     {id});
        acServerExec(
            setup,
            QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                           "CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES (?, 'DU', ?, ?)"),
            {id, QDate(2024, 1 + id % 3, 1).addMonths(1).addDays(-1),
             QDate(2024, 1 + id % 3, 1).addMonths(1).addDays(-1)});
    }
    std::atomic<int> ready{0};
    QString first, second;
    std::thread a([&] { first = acServerRun(server.params(), ready); });
    std::thread b([&] { second = acServerRun(server.params(), ready); });
    // Both joins must come before the strings are read. Each thread writes only its own string, so
    // no other locking is needed for them.
    a.join();
    b.join();
    // One ran; the other was refused or, started after it, found nobody left.
    const QStringList outcomes{first, second};
    QVERIFY2(outcomes.count(QString()) >= 1, qPrintable(outcomes.join(" | ")));
    for (const QString &o : outcomes)
        QVERIFY2(o.isEmpty() || o == autocharge_messages::SInUse ||
                     o == autocharge_messages::SNoMembers,
                 qPrintable(o));
    // Opened only after both threads have ended, so it sees what either run committed.
    fb::Transaction t(setup);
    QCOMPARE(setup
                 .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER_PAYMENT_DATE WHERE "
                                               "CHARGE_THRU_DATE <> '2024-04-30'"))
                 .toInt(),
             0);
    // Each member's months are charged once: the quantities add up to the months moved.
    QCOMPARE(setup
                 .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM (SELECT MEMBER_TABLE_ID, "
                                               "SUM(CHARGE_QUANTITY) Q FROM CHARGE GROUP BY 1) "
                                               "WHERE Q <> 4 - MOD(MEMBER_TABLE_ID, 3) - 1"))
                 .toInt(),
             0);
    // The sums above cover only members that have a charge, so a member left out entirely would go
    // unnoticed there. This count closes that gap.
    QCOMPARE(setup
                 .queryValue(t, QStringLiteral("SELECT COUNT(DISTINCT MEMBER_TABLE_ID) FROM "
                                               "CHARGE"))
                 .toInt(),
             120);
}

void ProcessesAutoChargeServerTest::activityLockedAcrossWorkstations()
{
    QString why;
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    TestDatabase server(TestDatabase::Where::OnServer);
    fb::Attachment one = server.attach();
    fb::Attachment two = server.attach();
    acServerExec(one, QStringLiteral("INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, "
                                     "ACTIVITY_CODE) VALUES ('ACT', 'X')"));
    acServerExec(one, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (1)"));
    // Workstation one is creating: it holds the definition for the whole creation.
    fb::Transaction creating(one);
    // WITH LOCK makes Firebird hold the row until the transaction ends, so creating has to stay
    // open across the call to Create below.
    one.queryValue(creating, QStringLiteral("SELECT AUTO_ACTIVITY_CODE FROM AUTO_ACTIVITY WITH "
                                            "LOCK"));
    TCustomTransMakerForm maker;
    processes::activity::ActivityCreator other(two, maker);
    // The one member is selected on purpose: with somebody to create for, an empty selection
    // cannot be the cause of the refusal.
    processes::activity::PreparedData data =
        processes::activity::BuildPreparedData(two,
                                               QStringLiteral("SELECT MEMBER_TABLE_ID FROM "
                                                              "MEMBER"),
                                               false);
    processes::activity::CreationSettings s;
    s.AutoActivityCode = QStringLiteral("ACT");
    QString refused;
    try {
        other.Create(s, data);
    } catch (const Exception &e) {
        refused = e.Message();
    }
    // If Create had not thrown, refused would still be empty and this comparison would fail.
    QCOMPARE(refused, activity_messages::SInUse);
    // Releases the row lock. The count that follows shows that the refused creation left no
    // transaction rows behind.
    creating.rollback();
    fb::Transaction t(two);
    QCOMPARE(two.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")).toInt(),
             0);
}

QTEST_MAIN(ProcessesAutoChargeServerTest)
#include "tst_processes_autocharge_server.moc"
