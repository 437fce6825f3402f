// The hidden audit trail on a real embedded database, through the central data module as the
// member save will drive it: prepare, one call per changed field, finish. Logged in as
// ordinary users through the login dialog, with the working period from the options.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/data/yvqAudit.h"
#include "dues/tests/DuesTestSupport.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

const QString auditTechnicalUser = QStringLiteral("THTECH");

/// One member save's changes: table, field, old, new.
struct AuditChange
{
    const char *table;
    const char *field;
    const char *oldValue;
    const char *newValue;
    bool force = false;
};

} // namespace

class DuesAuditDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstSaveMakesTheClosedBatch();
    void onlyAuditedFieldsAreRecorded();
    void changedBackWritesNothing();
    void sameDaySavesMergeOtherUsersSplit();
    void callersTransactionDecides();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    void login(const QString &user);
    /// One member save as the member form makes it.
    void save(int member, const std::vector<AuditChange> &changes);
    /// "TABLE.FIELD:old>new" of every audit row of the member, sorted.
    QStringList auditRows(int member);
    int hiddenTransactions(int member);
    qint64 generatorValue();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    TzbvNoFormOptions m_options;
    TDataForm *m_module = nullptr;
};

void DuesAuditDbTest::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAt(*m_db, *m_folder, m_settings, auditTechnicalUser);
    // The technical account gets the program's rights object by object, as a site grants them.
    fb::Transaction t(m_admin);
    duesGrantProgramRights(m_admin, t, auditTechnicalUser);
    for (const char *user : {"BOB", "CAROL"})
        m_admin.executeImmediate(t, QStringLiteral("GRANT CLERK TO %1").arg(QLatin1String(user)));
    t.commit();
    SetAuthorizedDivisionsLoader([](const QString &) {});

    exec(QStringLiteral("INSERT INTO AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) VALUES ('MEMBER', "
                        "'LAST_NAME')"));
    exec(QStringLiteral("INSERT INTO AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) VALUES ('MEMBER', "
                        "'ADDRESS_1')"));
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
}

void DuesAuditDbTest::cleanupTestCase()
{
    SetMainOptions(nullptr);
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesAuditDbTest::init()
{
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    m_options.OptionByName(QStringLiteral("WorkingPeriod"))->SetAsDate(EncodeDate(2025, 6, 30));
    m_prompts.clear();
    exec(QStringLiteral("DELETE FROM AUTO_AUDIT"));
    exec(QStringLiteral("DELETE FROM MEMBER_TRANSACTION"));
    exec(QStringLiteral("DELETE FROM TRANSACTION_BATCH"));
    exec(QStringLiteral("DELETE FROM MEMBER"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME) VALUES (601, 'SMITH')"));
}

void DuesAuditDbTest::cleanup()
{
    delete m_module;
    m_module = nullptr;
    QVERIFY(!TallyhallAuditForm);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QString DuesAuditDbTest::value(const QString &sql, const std::vector<fb::Value> &params)
{
    return duesValue(m_admin, sql, params);
}

void DuesAuditDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    duesExec(m_admin, sql, params);
}

void DuesAuditDbTest::login(const QString &user)
{
    delete m_module;
    m_module = duesLoginAs(user);
    QVERIFY(m_module->DatabaseYvq->Connected());
    // The writer is made with the module; the first show sets it up.
    QVERIFY(TallyhallAuditForm);
    QCOMPARE(TallyhallAuditForm->parent(), m_module);
    m_module->SetupHiddenAudit();
}

void DuesAuditDbTest::save(int member, const std::vector<AuditChange> &changes)
{
    m_module->PrepareAuditTransaction(member);
    for (const AuditChange &c : changes)
        m_module->AuditMeThis(QLatin1String(c.table), QLatin1String(c.field),
                              QString::fromUtf8(c.oldValue), QString::fromUtf8(c.newValue),
                              c.force);
    m_module->FinishAuditTransaction();
}

QStringList DuesAuditDbTest::auditRows(int member)
{
    fb::Transaction t(m_admin);
    QStringList rows;
    for (const fb::Value &v : m_admin.queryColumn(
             t,
             QStringLiteral("SELECT A.TABLE_NAME || '.' || A.FIELD_NAME || ':' || "
                            "COALESCE(A.OLD_VALUE, '<null>') || '>' || COALESCE(A.NEW_VALUE, "
                            "'<null>') FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION MT ON "
                            "MT.TRANSACTION_TABLE_ID = A.TRANSACTION_TABLE_ID WHERE "
                            "MT.MEMBER_TABLE_ID = ?"),
             {member}))
        rows << v.toString();
    rows.sort();
    return rows;
}

int DuesAuditDbTest::hiddenTransactions(int member)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = "
                                "? AND ACTIVITY_CODE = 'CN'"),
                 {member})
        .toInt();
}

qint64 DuesAuditDbTest::generatorValue()
{
    return value(QStringLiteral("SELECT GEN_ID(TRANSACTION_TABLE_ID_GEN, 0) FROM RDB$DATABASE"))
        .toLongLong();
}

// ------------------------------------------------------------------ batch and transaction

void DuesAuditDbTest::firstSaveMakesTheClosedBatch()
{
    login(QStringLiteral("bob"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH")), QStringLiteral("0"));
    const qint64 before = generatorValue();
    save(601, {{"MEMBER", "LAST_NAME", "SMITH", "SMYTH"}});

    // The period's batch of the user, made closed, of type "MEM".
    QCOMPARE(value(QStringLiteral("SELECT BATCH_CODE || '|' || BATCH_TYPE_CODE || '|' || "
                                  "RECONCILED || '|' || BATCH_OWNER || '|' || CAST(BATCH_PERIOD "
                                  "AS DATE) || '|' || CAST(RECONCILE_DATE AS DATE) FROM "
                                  "TRANSACTION_BATCH")),
             QStringLiteral("MEMBER AUDIT - BOB - 06/25|MEM|T|BOB|2025-06-30|2025-06-30"));
    const int batch =
        value(QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID FROM TRANSACTION_BATCH")).toInt();
    QCOMPARE(m_module->GetHiddenAuditBatchID(), batch);

    // The hidden transaction: a negative key from the generator stepped by -1, number "-999".
    const int key =
        value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION")).toInt();
    QCOMPARE(qint64(key), before - 1);
    QVERIFY(key < 0);
    QCOMPARE(value(QStringLiteral("SELECT TRANSACTION_NUMBER || '|' || ACTIVITY_CODE || '|' || "
                                  "USER_CODE || '|' || MEMBER_TABLE_ID || '|' || "
                                  "TRANSACTION_BATCH_TABLE_ID || '|' || CAST(EFFECTIVE_DATE AS "
                                  "DATE) || '|' || CAST(TRANSACTION_DATE AS DATE) FROM "
                                  "MEMBER_TRANSACTION")),
             QStringLiteral("-999|CN|BOB|601|%1|2025-06-30|2025-06-18").arg(batch));
    QCOMPARE(auditRows(601), QStringList{QStringLiteral("MEMBER.LAST_NAME:SMITH>SMYTH")});
    QCOMPARE(m_module->GetAuditHistory(QStringLiteral("LAST_NAME"), key), QStringLiteral("SMITH"));
    QCOMPARE(m_module->GetAuditHistory(QStringLiteral("ADDRESS_1"), key), QString());

    // A new working period gets a batch of its own (once the user sets up again).
    m_options.OptionByName(QStringLiteral("WorkingPeriod"))->SetAsDate(EncodeDate(2025, 7, 31));
    login(QStringLiteral("bob"));
    QCOMPARE(m_module->GetHiddenAuditBatchID(), m_module->GetHiddenAuditBatchID());
    QCOMPARE(value(QStringLiteral("SELECT LIST(BATCH_CODE, ',') FROM (SELECT BATCH_CODE FROM "
                                  "TRANSACTION_BATCH ORDER BY BATCH_CODE)")),
             QStringLiteral("MEMBER AUDIT - BOB - 06/25,MEMBER AUDIT - BOB - 07/25"));
}

// ------------------------------------------------------------------ what is recorded

void DuesAuditDbTest::onlyAuditedFieldsAreRecorded()
{
    login(QStringLiteral("bob"));
    save(601, {{"MEMBER", "LAST_NAME", "SMITH", "JONES"},
               {"MEMBER", "FIRST_NAME", "ANN", "ANNE"},
               {"MEMBER", "E_MEMBER_ID", "x1", "x2"},
               {"MEMBER", "MI", "", "Q", true},
               {"member", "address_1", "1 MAIN ST", ""}});
    // Not listed and not forced: FIRST_NAME. E_MEMBER_ID always; empty values are null.
    QCOMPARE(auditRows(601), (QStringList{QStringLiteral("MEMBER.E_MEMBER_ID:x1>x2"),
                                          QStringLiteral("MEMBER.LAST_NAME:SMITH>JONES"),
                                          QStringLiteral("MEMBER.MI:<null>>Q"),
                                          QStringLiteral("member.address_1:1 MAIN ST><null>")}));

    // A save that touches nothing audited writes no transaction at all.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (602)"));
    save(602, {{"MEMBER", "FIRST_NAME", "ANN", "ANNE"}});
    QCOMPARE(hiddenTransactions(602), 0);
}

void DuesAuditDbTest::changedBackWritesNothing()
{
    login(QStringLiteral("bob"));
    // Changed and back in one save: nothing written, no key taken.
    const qint64 before = generatorValue();
    save(601,
         {{"MEMBER", "LAST_NAME", "SMITH", "SMYTH"}, {"MEMBER", "LAST_NAME", "SMYTH", "SMITH"}});
    QCOMPARE(hiddenTransactions(601), 0);
    QCOMPARE(generatorValue(), before);

    // Changed in one save and back in the next the same day: the day's transaction and its
    // rows go.
    save(601, {{"MEMBER", "LAST_NAME", "SMITH", "SMYTH"}});
    QCOMPARE(hiddenTransactions(601), 1);
    save(601, {{"MEMBER", "LAST_NAME", "SMYTH", "SMITH"}});
    QCOMPARE(hiddenTransactions(601), 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
}

void DuesAuditDbTest::sameDaySavesMergeOtherUsersSplit()
{
    login(QStringLiteral("bob"));
    save(601, {{"MEMBER", "LAST_NAME", "SMITH", "SMYTH"}});
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 18), QTime(15, 30)));
    save(601, {{"MEMBER", "LAST_NAME", "SMYTH", "SMYTHE"}, {"MEMBER", "ADDRESS_1", "A", "B"}});
    QCOMPARE(hiddenTransactions(601), 1);
    QCOMPARE(auditRows(601), (QStringList{QStringLiteral("MEMBER.ADDRESS_1:A>B"),
                                          QStringLiteral("MEMBER.LAST_NAME:SMITH>SMYTHE")}));
    // The reused transaction carries the time of the last save.
    QCOMPARE(value(QStringLiteral("SELECT EXTRACT(HOUR FROM TRANSACTION_DATE) FROM "
                                  "MEMBER_TRANSACTION")),
             QStringLiteral("15"));

    // Another user: a second transaction, in that user's own batch.
    login(QStringLiteral("carol"));
    save(601, {{"MEMBER", "ADDRESS_1", "B", "C"}});
    QCOMPARE(hiddenTransactions(601), 2);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(DISTINCT TRANSACTION_BATCH_TABLE_ID) FROM "
                                  "MEMBER_TRANSACTION")),
             QStringLiteral("2"));

    // The next day starts a new transaction for the same user.
    login(QStringLiteral("carol"));
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 19), QTime(9, 0)));
    save(601, {{"MEMBER", "ADDRESS_1", "C", "D"}});
    QCOMPARE(hiddenTransactions(601), 3);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH")), QStringLiteral("2"));
}

// ------------------------------------------------------------------ transactions

void DuesAuditDbTest::callersTransactionDecides()
{
    login(QStringLiteral("bob"));
    TDatabase *db = m_module->DatabaseYvq;
    const QString seen = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM TRANSACTION_BATCH) || '|' || (SELECT COUNT(*) FROM "
        "MEMBER_TRANSACTION) || '|' || (SELECT COUNT(*) FROM AUTO_AUDIT) || '|' || (SELECT "
        "LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 601) FROM RDB$DATABASE");
    const auto stillOpen = [&] {
        QVERIFY(db->InTransaction());
        QCOMPARE(value(seen), QStringLiteral("0|0|0|SMITH"));
    };

    // The save: member row, then the audit, then a failure before the caller's commit.
    db->StartTransaction();
    TLiteQuery update;
    update.SetDatabaseName(db->DatabaseName());
    update.SQL().SetText(
        QStringLiteral("UPDATE MEMBER SET LAST_NAME = 'SMYTH' WHERE MEMBER_TABLE_ID = 601"));
    update.ExecSQL();
    m_module->PrepareAuditTransaction(601);
    stillOpen();
    m_module->AuditMeThis(QStringLiteral("MEMBER"), QStringLiteral("LAST_NAME"),
                          QStringLiteral("SMITH"), QStringLiteral("SMYTH"), false);
    m_module->FinishAuditTransaction();
    stillOpen();
    // Inside the transaction the rows are there for the caller to see.
    TLiteQuery inside;
    inside.SetDatabaseName(db->DatabaseName());
    inside.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT"));
    inside.Open();
    QCOMPARE(inside.Fields()[0]->AsInteger(), 1);
    inside.Close();
    db->Rollback();
    QCOMPARE(value(seen), QStringLiteral("0|0|0|SMITH"));

    // The batch made in the rolled-back transaction is made again, not referred to.
    save(601, {{"MEMBER", "LAST_NAME", "SMITH", "SMYTH"}});
    QVERIFY(!db->InTransaction());
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION MT JOIN "
                                  "TRANSACTION_BATCH TB ON TB.TRANSACTION_BATCH_TABLE_ID = "
                                  "MT.TRANSACTION_BATCH_TABLE_ID")),
             QStringLiteral("1"));

    // Committed by the caller: everything is there.
    db->StartTransaction();
    save(601, {{"MEMBER", "ADDRESS_1", "A", "B"}});
    QVERIFY(db->InTransaction());
    QCOMPARE(auditRows(601), QStringList{QStringLiteral("MEMBER.LAST_NAME:SMITH>SMYTH")});
    db->Commit();
    QCOMPARE(auditRows(601), (QStringList{QStringLiteral("MEMBER.ADDRESS_1:A>B"),
                                          QStringLiteral("MEMBER.LAST_NAME:SMITH>SMYTH")}));
}

QTEST_MAIN(DuesAuditDbTest)
#include "tst_dues_audit_db.moc"
