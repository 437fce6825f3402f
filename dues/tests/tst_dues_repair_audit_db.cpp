// The repair window's Save All through the central data module: the changed field lands in the
// member's hidden audit transaction, written in the same database transaction as the repair, so
// a refused save leaves neither the change nor its audit behind.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"
#include "dues/engine/TransMedic.h"
#include "dues/tests/DuesTestSupport.h"
#include "dues/tests/RepairTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "shell/Startup.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {
// Given both to duesPointLoginAt() and to duesGrantProgramRights(), so the login settings and the
// rights always speak of the same account.
const QString repairTechnicalUser = QStringLiteral("THTECH");
} // namespace

class DuesRepairAuditDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void savedFieldInHiddenAudit();
    void refusedSaveLeavesNoAudit();

private:
    TKrqTransMedicForm *open();
    QString value(const QString &sql);
    QString auditOfMember();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // Declared after m_db, so this attachment is destroyed before the database it belongs to.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    TzbvNoFormOptions m_options;
    // Made by the login in init() and deleted in cleanup(); between tests it is null.
    TDataForm *m_module = nullptr;
};

void DuesRepairAuditDbTest::initTestCase()
{
    InstallTransMedicForm();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAt(*m_db, *m_folder, m_settings, repairTechnicalUser);
    fb::Transaction t(m_admin);
    duesGrantProgramRights(m_admin, t, repairTechnicalUser);
    m_admin.executeImmediate(t, QStringLiteral("GRANT CLERK TO BOB"));
    // The grants must be committed here, because init() logs BOB in on another connection, which
    // cannot see uncommitted rights.
    t.commit();
    SetAuthorizedDivisionsLoader([](const QString &) {});
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
    // BOB is granted only the CLERK role in this setup, so the window's administrator check is
    // answered with true; otherwise the window would refuse to open.
    dues::SetTransRepairAdministratorCheck([] { return true; });
}

void DuesRepairAuditDbTest::cleanupTestCase()
{
    // The globals set in initTestCase() are taken back, since several of them point at members of
    // this object and would dangle once it is destroyed.
    dues::SetTransRepairAdministratorCheck({});
    SetMainOptions(nullptr);
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesRepairAuditDbTest::init()
{
    // The clock and the working period are pinned to the same month, so the result does not depend
    // on the day the test runs.
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    m_options.OptionByName(QStringLiteral("WorkingPeriod"))->SetAsDate(EncodeDate(2025, 6, 30));
    m_prompts.clear();
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    repairFixture([this](const QLatin1String &sql) { duesExec(m_admin, sql); });
    duesExec(m_admin, QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
    m_module = duesLoginAs(QStringLiteral("BOB"));
    QVERIFY(m_module->DatabaseYvq->Connected());
    // Reached only with an open connection, because a failed QVERIFY above returns from init()
    // first.
    m_module->SetupHiddenAudit();
    DataForm = m_module;
}

void DuesRepairAuditDbTest::cleanup()
{
    // The global is cleared before the module is deleted, so nothing can reach the freed module
    // through it during the rest of the teardown.
    DataForm = nullptr;
    delete m_module;
    m_module = nullptr;
    delete FormUtility;
    FormUtility = nullptr;
    delete INIForm;
    INIForm = nullptr;
    // Checked last because a failing QVERIFY2 returns at once and would skip the deletes above.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QString DuesRepairAuditDbTest::value(const QString &sql)
{
    // Reads over the administrator's attachment, not the module's connection, so a change shows up
    // here only after the save has committed it.
    return duesValue(m_admin, sql).trimmed();
}

QString DuesRepairAuditDbTest::auditOfMember()
{
    // The key of the hidden transaction is not known beforehand, so it is found as whatever member
    // 77 has besides the fixture's transactions 800 and 900. LIST joins the rows with commas, so a
    // second audited field would lengthen the text and fail an exact comparison.
    return value(QStringLiteral(
        "SELECT LIST(A.TABLE_NAME || '.' || A.FIELD_NAME || ':' || A.OLD_VALUE || '>' || "
        "A.NEW_VALUE) FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION MT ON MT.TRANSACTION_TABLE_ID = "
        "A.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID = 77 AND MT.TRANSACTION_TABLE_ID NOT IN "
        "(800, 900)"));
}

TKrqTransMedicForm *DuesRepairAuditDbTest::open()
{
    auto *form = qobject_cast<TKrqTransMedicForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TKrqTransMedicForm")), nullptr));
    if (!form)
        return nullptr;
    // The key has to be set before Show(), as the tests expect the lists to be loaded for it once
    // the window is up.
    form->TransactionTableID = 900;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

void DuesRepairAuditDbTest::savedFieldInHiddenAudit()
{
    TKrqTransMedicForm *form = open();
    QVERIFY(form);
    QVERIFY(form->ChargePaidBDS->Locate(QStringLiteral("CHARGE_TABLE_ID"), 1, {}));
    // The toggle works on the current charge, hence the Locate() first. Charge 1 starts at 1024,
    // and 1024 + 32 gives the 1056 expected below.
    form->ToggleChargeFlag(32);
    QVERIFY(form->SaveAllBtn->isEnabled());
    form->SaveAllBtn->Click();
    QVERIFY(!form->Changed());
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1056"));
    QCOMPARE(auditOfMember(), QStringLiteral("CHARGE.CONTROL_FLAG:1024>1056"));
    // The repaired transaction's own audit list is left as it was.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = "
                                  "900")),
             QStringLiteral("0"));
    form->Free();
}

void DuesRepairAuditDbTest::refusedSaveLeavesNoAudit()
{
    TKrqTransMedicForm *form = open();
    QVERIFY(form);
    QVERIFY(form->ChargePaidBDS->Locate(QStringLiteral("CHARGE_TABLE_ID"), 1, {}));
    form->ToggleChargeFlag(32);
    form->ChargePaidBDS->Post();
    form->PaymentBDS->Edit();
    // No transaction 4242 exists, so the payment is refused although the charge change is valid by
    // itself. Finding the charge still at 1024 afterwards shows that the two stand or fall
    // together.
    form->PaymentBDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->SetAsInteger(4242);
    form->PaymentBDS->Post();
    // The answer is queued before the click because the message comes up while Click() is still
    // running.
    m_prompts.expectMessage(mrOk, dues::transrepair_messages::SNothingSaved);
    form->SaveAllBtn->Click();
    QVERIFY(form->Changed());
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1024"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
    // The two rows are the fixture's 800 and 900; a hidden audit transaction that outlived the
    // refused save would make three.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")), QStringLiteral("2"));
    form->Free();
}

QTEST_MAIN(DuesRepairAuditDbTest)
#include "tst_dues_repair_audit_db.moc"
