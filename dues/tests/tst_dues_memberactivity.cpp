// The member dialogs' activity and charge services, installed from the central data module, on a
// real embedded database: they write through the module and join the transaction the caller
// holds, so a caller's rollback leaves neither row.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/data/MemberActivityInstall.h"
#include "dues/tests/DuesTestSupport.h"
#include "members/core/MemberActivityServices.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/sql/TransactionScope.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Runs one test on a single login that lasts for the whole class. The setup creates the database,
// logs in and publishes the data module; the test then clears, installs and calls the services.
// They write through the module, while the row checks read through m_admin, a second attachment
// that sees only committed rows. The same two writes are made twice, first rolled back and then
// committed, so the counts show whether the services kept to the caller's transaction.
class DuesMemberActivityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void servicesJoinTheCallersTransaction();

private:
    // Declared before the folder and the attachment, so it is destroyed after both of them.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    TDataForm *m_module = nullptr;
};

void DuesMemberActivityTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAtAsClerkBob(*m_db, *m_folder, m_settings);
    m_module = duesLoginAs(QStringLiteral("bob"));
    QVERIFY(m_module->DatabaseYvq->Connected());
    // The start-up keeps the logged-in module here; the installed services reach it through it.
    DataForm = m_module;
}

// The services and DataForm are cleared before the module is deleted, so neither is left pointing
// at a dead module. The login settings and the prompt service are members of this object, so the
// global pointers to them are reset while they still exist.
void DuesMemberActivityTest::cleanupTestCase()
{
    members::SetMemberActivityServices({});
    DataForm = nullptr;
    delete m_module;
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesMemberActivityTest::servicesJoinTheCallersTransaction()
{
    // Before the install the member dialogs are told the feature is missing.
    members::SetMemberActivityServices({});
    QVERIFY_THROWS_EXCEPTION(Exception, members::MakeMeACharge(1, "A", Currency(), 0, 0, 0, 0, 1,
                                                               "1", 0, 0, "F", QString(), 0));
    InstallMemberActivityServices();
    // The member is stored without a MEMBER_TYPE_CODE, so the type found at the end can only have
    // come from the activity written below.
    duesExec(m_admin, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME_MIXED, "
                                     "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (501, "
                                     "'Doe', '1', 'A')"));
    const TDateTime effective = EncodeDate(2025, 5, 2);
    const TDateTime quarterEnd = EncodeDate(2025, 6, 30);
    // Shared by both rounds so that they differ only in how the transaction ends. The amount -45.5
    // reads back as -45.50, effective becomes PAID_FROM_DATE and quarterEnd becomes
    // PAID_THRU_DATE.
    auto writeBoth = [&] {
        members::MakeMeACharge(501, QStringLiteral("A"),
                               Decimal::fromString(QStringLiteral("-45.5")), quarterEnd, Now(), 0,
                               0, 1, QStringLiteral("1"), quarterEnd, effective,
                               QStringLiteral("F"), QString(), 0);
        members::CreateActivity(
            QStringLiteral("MEMBER TYPE"), QStringLiteral("FROM BLANK TO Member"), QString(),
            QStringLiteral("MEMBER"), QStringLiteral("1"), QStringLiteral("MEMBER_TYPE_CODE"),
            QStringLiteral("NEW RECORD"), 501, effective);
    };
    // Gives charges, a slash, then activities as one string. RDB$DATABASE holds exactly one row,
    // so the query yields exactly one value.
    const QString counts = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = 501) || '/' || (SELECT "
        "COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID = 501) FROM RDB$DATABASE");
    {
        TransactionScope caller(*m_module->DatabaseYvq->GetUpdateDataBase());
        writeBoth();
        QVERIFY(caller.ownsTransaction());
        // Not committed: the caller's rollback takes both rows.
    }
    // A service that committed on its own would show here as a 1 on its side of the slash.
    QCOMPARE(duesValue(m_admin, counts), QStringLiteral("0/0"));
    {
        TransactionScope caller(*m_module->DatabaseYvq->GetUpdateDataBase());
        writeBoth();
        caller.commit();
    }
    // Also proves that the first round left nothing behind, since a surviving row would make a
    // count 2.
    QCOMPARE(duesValue(m_admin, counts), QStringLiteral("1/1"));
    // The two tables are paired only by member number, so the result is a single row only because
    // the counts above are 1 and 1. Casting through DATE drops the time and gives the
    // year-month-day text that is compared.
    QCOMPARE(duesValue(m_admin,
                       QStringLiteral("SELECT C.CHARGE_CODE || ' ' || C.CHARGE_AMOUNT || ' ' || "
                                      "CAST(CAST(C.PAID_FROM_DATE AS DATE) AS VARCHAR(10)) || ' ' "
                                      "|| CAST(CAST(C.PAID_THRU_DATE AS DATE) AS VARCHAR(10)) || "
                                      "' ' || A.NEW_VALUE || ' ' || A.USER_CODE FROM CHARGE C, "
                                      "MEMBER_ACTIVITY A WHERE C.MEMBER_TABLE_ID = 501 AND "
                                      "A.MEMBER_TABLE_ID = 501")),
             QStringLiteral("A -45.50 2025-05-02 2025-06-30 MEMBER BOB"));
    // The activity's trigger gave the member its type.
    QCOMPARE(duesValue(m_admin, QStringLiteral("SELECT MEMBER_TYPE_CODE FROM MEMBER WHERE "
                                               "MEMBER_TABLE_ID = 501")),
             QStringLiteral("MEMBER"));
}

QTEST_MAIN(DuesMemberActivityTest)
#include "tst_dues_memberactivity.moc"
