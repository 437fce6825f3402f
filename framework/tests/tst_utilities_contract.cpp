// The contract check on a real database: the contract, employer and bond rows joined by the
// check's statement, the messages shown and the warning asked.

#include "data/tests/FacadeTestSupport.h"
#include "framework/GenUtils.h"
#include "framework/core/GenutilContract.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {
// Connected registers the test database under this name and each check is given it as its first
// argument, so the two uses have to stay the same.
const QString ContractDb = QStringLiteral("ContractTestDb");
}

// The test functions share one set of rows loaded in initTestCase and add none themselves, so
// changing a row there can shift the expected result in several of them. rowsRead covers the
// verdict without messages, messagesShown and warningAsked cover what the user sees, and
// utilityObjectQuery repeats two checks through a TGenUtils object.
class TestUtilitiesContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowsRead_data();
    void rowsRead();
    void messagesShown();
    void warningAsked();
    void utilityObjectQuery();

private:
    std::unique_ptr<TestDatabase> m_db;
    // Built from *m_db, so it has to go first; being declared after m_db it is also destroyed
    // first.
    std::unique_ptr<Connected> m_c;
};

void TestUtilitiesContract::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    const QString contract =
        QStringLiteral("INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE, "
                       "CONTRACT_EXPIRE_DATE, INACTIVE_CONTRACT, INACTIVE_DATE) VALUES ");
    // Each row gives one reason for a verdict against the fixed date of 5 March 2024: IW runs into
    // 2025, OLD ended four days earlier, SOON turns inactive 27 days later, and BONDED has no end
    // date of its own but a bond ending that very day. GHOST has a contract but deliberately no
    // EMPLOYER row.
    const QStringList rows{
        QStringLiteral(
            "INSERT INTO EMPLOYER (EMPLOYER_CODE, INACTIVE_RECORD) VALUES ('ACME', 'F')"),
        QStringLiteral(
            "INSERT INTO EMPLOYER (EMPLOYER_CODE, INACTIVE_RECORD) VALUES ('SLEEPY', 'T')"),
        contract + QStringLiteral("('ACME', 'IW', '2025-01-01', 'F', NULL)"),
        contract + QStringLiteral("('ACME', 'OLD', '2024-03-01', 'F', NULL)"),
        contract + QStringLiteral("('ACME', 'SOON', NULL, 'F', '2024-04-01')"),
        contract + QStringLiteral("('ACME', 'BONDED', NULL, 'F', NULL)"),
        QStringLiteral("INSERT INTO EMPLOYER_BOND (EMPLOYER_CODE, CONTRACT_CODE, "
                       "BOND_EXPIRATION_DATE) VALUES ('ACME', 'BONDED', '2024-03-05')"),
        contract + QStringLiteral("('SLEEPY', 'IW', NULL, 'F', NULL)"),
        contract + QStringLiteral("('GHOST', 'IW', NULL, 'F', NULL)"),
    };
    for (const QString &sql : rows)
        run(*m_db, sql);
    m_c = std::make_unique<Connected>(*m_db, ContractDb);
    // With the clock fixed, the verdicts do not depend on the day the tests run. Moving this date
    // past 1 April 2024 or before 1 March 2024 would change what SOON and OLD stand for.
    m_c->folder.environment.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
}

void TestUtilitiesContract::cleanupTestCase()
{
    m_c.reset();
    m_db.reset();
}

void TestUtilitiesContract::rowsRead_data()
{
    QTest::addColumn<QString>("employer");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<bool>("skipBond");
    QTest::addColumn<bool>("valid");

    QTest::newRow("current") << "ACME"
                             << "IW" << false << true;
    QTest::newRow("unknown contract") << "ACME"
                                      << "NONE" << false << false;
    QTest::newRow("expired") << "ACME"
                             << "OLD" << false << false;
    QTest::newRow("inactivated later: a warning only") << "ACME"
                                                       << "SOON" << false << true;
    // A bond counts as ended on its expiration date itself: 2024-03-05 is today, and the check
    // refuses.
    QTest::newRow("bond ends today") << "ACME"
                                     << "BONDED" << false << false;
    // The same contract passes once the bond is skipped, which shows that nothing but the bond
    // caused the refusal above.
    QTest::newRow("bond ends today, skipped") << "ACME"
                                              << "BONDED" << true << true;
    // The SLEEPY contract has no end date and is not inactive, so only the employer's
    // INACTIVE_RECORD of 'T' can refuse it.
    QTest::newRow("inactive employer") << "SLEEPY"
                                       << "IW" << false << false;
    QTest::newRow("employer row missing") << "GHOST"
                                          << "IW" << false << false;
    // A quote pasted unescaped into the statement would end the SQL text early and make it fail; a
    // plain "not valid" is expected instead.
    QTest::newRow("value with a quote") << "O'NEIL"
                                        << "IW" << false << false;
}

void TestUtilitiesContract::rowsRead()
{
    QFETCH(QString, employer);
    QFETCH(QString, contract);
    QFETCH(bool, skipBond);
    QFETCH(bool, valid);
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    QCOMPARE(IsValidContract(ContractDb, employer, contract, false, skipBond), valid);
    // With the fourth argument false the check has to stay silent, even for the refused rows and
    // for the SOON warning.
    QCOMPARE(prompts.prompts().size(), 0);
}

void TestUtilitiesContract::messagesShown()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // The answer is queued before the call because the message appears while the check is running.
    // The stored 2024-03-01 is shown month first, as 03/01/2024.
    prompts.expectMessage(mrOk, QStringLiteral("The contractor ACME cannot be dispatched to.  A "
                                               "problem with their \"OLD\" contract was found: "
                                               "Contract expired on 03/01/2024."));
    QVERIFY(
        !IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("OLD"), true, false));
    // A missing employer row gives the same message as an inactive one, although the GHOST
    // contract itself exists.
    prompts.expectMessage(mrOk,
                          QStringLiteral("Contractor was not found or is listed as Inactive."));
    QVERIFY(
        !IsValidContract(ContractDb, QStringLiteral("GHOST"), QStringLiteral("IW"), true, false));
    QVERIFY(IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("IW"), true, false));
    // The valid contract just checked has no answer queued, so a message from it would count as
    // unexpected; the pending count catches a queued message that never came.
    QVERIFY2(prompts.unexpectedCount() == 0 && prompts.pendingCount() == 0,
             qPrintable(prompts.unexpectedReport()));
}

void TestUtilitiesContract::warningAsked()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    const QString question = QStringLiteral("Warning: The \"SOON\" contract for ACME will be "
                                            "inactivated on 04/01/2024\rDo you want to continue?");
    prompts.expectMessage(mrYes, question);
    QVERIFY(
        IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("SOON"), true, false));
    // The same row and the same question now get No: the user's answer alone turns the result from
    // true to false.
    prompts.expectMessage(mrNo, question);
    QVERIFY(
        !IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("SOON"), true, false));
    QVERIFY2(prompts.unexpectedCount() == 0 && prompts.pendingCount() == 0,
             qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.prompts().at(0).type, mtWarning);
}

void TestUtilitiesContract::utilityObjectQuery()
{
    TGenUtils utils;
    // The object's own query has to hold as many statement lines as the shared ValidContractSQL.
    QCOMPARE(utils.ValidContractQuery->SQL().Count(), ValidContractSQL.size());
    QVERIFY(utils.IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("IW"), false,
                                  false));
    QVERIFY(!utils.IsValidContract(ContractDb, QStringLiteral("ACME"), QStringLiteral("BONDED"),
                                   false, false));
    // After two checks on the same object the query is closed again, whether the contract passed
    // or was refused.
    QVERIFY(!utils.ValidContractQuery->Active());
}

QTEST_MAIN(TestUtilitiesContract)
#include "tst_utilities_contract.moc"
