// The payment window's save against a Firebird server while a second workstation closes the
// batch just before the save: the save is refused and nothing lands in the closed batch.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "dues/data/Data.h"
#include "dues/engine/Payment.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/StdCtrls.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

#include <QUuid>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Drives one payment save over two connections to the same server database: the program's own,
// opened by a scripted login, and a second one that closes the batch from a hook inside the save.
// initTestCase has to finish first, because the login needs the alias file, the accounts and their
// rights. The prompt service, the login settings and the registry folder are process-wide and
// point at members of this object. cleanupTestCase therefore clears them and drops the accounts
// while the database object is still alive.
class DuesPaymentServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void batchClosedJustBeforeTheSave();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    QTemporaryDir m_registry;
    // Registered by address in SetPromptService, as m_settings is in SetLoginSettingsOverride, so
    // both must live until cleanupTestCase passes nullptr.
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    // Holds just the accounts whose CREATE USER succeeded, so the cleanup drops nothing that this
    // run did not create.
    QStringList m_users;
    QString m_clerk;
};

void DuesPaymentServerTest::initTestCase()
{
    QString why;
    // A failure returns here with m_users still empty, so the cleanup loop does not touch the null
    // m_db.
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    InstallLoginForm();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    m_folder = std::make_unique<ProgramFolder>();
    // Maps the alias to the path of the database just created, so m_db must exist before this file
    // is written.
    ProgramFolder::write(
        m_folder->runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(m_db->params().database));
    // Firebird accounts belong to the server, not to one database, so eight random hex digits keep
    // parallel runs apart. Upper case matches how the server folds unquoted names: PYCLERK_ plus
    // 1A2B3C4D stays the same in CREATE USER and GRANT.
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    m_settings = logintest::testSettings();
    m_settings.CheckUser = QStringLiteral("PYCHK_") + suffix;
    m_settings.TechnicalUser = QStringLiteral("PYTECH_") + suffix;
    m_settings.TechnicalPassword = QStringLiteral("techpw9");
    SetLoginSettingsOverride(&m_settings);
    m_clerk = QStringLiteral("PYCLERK_") + suffix;
    const auto user = [this](const QString &name, const QString &password) {
        run(*m_db, QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(name, password));
        m_users << name;
    };
    user(m_settings.CheckUser, m_settings.TechnicalPassword);
    user(m_settings.TechnicalUser, m_settings.TechnicalPassword);
    user(m_clerk, QStringLiteral("pw"));
    run(*m_db, QStringLiteral("GRANT RDB$ADMIN TO %1").arg(m_settings.TechnicalUser));
    run(*m_db, QStringLiteral("GRANT CLERK TO %1").arg(m_clerk));
    // The program's rights, as a site grants them, for the accounts the login uses.
    fb::Attachment admin = m_db->attach();
    fb::Transaction grants(admin);
    for (const QString &name : {m_settings.CheckUser, m_settings.TechnicalUser, m_clerk})
        duesGrantProgramRights(admin, grants, name);
    // Other connections see the grants only after this commit, and the login later opens its own.
    grants.commit();
    SetAuthorizedDivisionsLoader([](const QString &) {});
}

void DuesPaymentServerTest::cleanupTestCase()
{
    SetAuthorizedDivisionsLoader({});
    for (const QString &name : m_users) {
        // Each drop has its own try block, so one failure is logged and the remaining accounts are
        // still dropped.
        try {
            run(*m_db, QStringLiteral("DROP USER %1").arg(name));
        } catch (...) {
            qWarning() << "could not drop" << name;
        }
    }
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesPaymentServerTest::batchClosedJustBeforeTheSave()
{
    fb::Attachment other = m_db->attach();
    duesExec(other, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                   "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT) VALUES "
                                   "(501, 'SERVER', 'SAM', '1', 'A', 150)"));
    // RECONCILED = 'F' leaves batch 77 open, so the payment can be started before the hook closes
    // it.
    duesExec(other, QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                   "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_DATE) VALUES "
                                   "(77, 'B77', 'PAYMENTS', 'F', CURRENT_TIMESTAMP)"));

    std::unique_ptr<TDataForm> module(TForm::Create<TDataForm>(nullptr));
    module->DatabaseYvq->OnNewLoginShow = OnLoginDialog([this](TzbvPasswordDlg *dialog) {
        // The zero timer fires once the dialog's event loop runs, after this handler has returned.
        // With the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, this] {
            // Typed in lower case although the account name is upper case, so the login must also
            // work with the other spelling.
            dialog->UserEdit->SetText(m_clerk.toLower());
            dialog->PasswordEdit->SetText(QStringLiteral("pw"));
            dialog->BitBtn1->Click();
            if (!dialog->Accepted()) {
                // Never leave the dialog waiting: the failed press ends the login.
                qWarning() << "login refused:" << dialog->StatusLabel->Text();
                dialog->Cancelbitbtn->Click();
            }
        });
    });
    module->DatabaseYvq->Open();
    QVERIFY(module->DatabaseYvq->Connected());
    DataForm = module.get();
    std::unique_ptr<TPaymentForm> form(TForm::Create<TPaymentForm>(nullptr));
    form->StartNewPayment(501, 77);
    form->CheckNumberEdit->SetText(QStringLiteral("1001"));
    form->SetDuesAmount(Currency(150));

    // The other workstation closes the batch once the save has begun, before its first write.
    bool closed = false;
    module->BeforeServiceStatement = [&] {
        // The hook may run for several statements; the flag lets only the first one close the
        // batch.
        if (closed)
            return;
        closed = true;
        duesExec(other, QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                                       "TRANSACTION_BATCH_TABLE_ID = 77"));
    };
    QVERIFY_THROWS_EXCEPTION(Exception, form->ValidatePayment());
    // Proves the hook ran. Without this check, an exception raised before any statement would pass
    // as the expected refusal.
    QVERIFY(closed);
    // The hook captures locals by reference, so it is removed before they go out of scope.
    module->BeforeServiceStatement = nullptr;
    if (module->DatabaseYvq->InTransaction())
        module->DatabaseYvq->Rollback();

    // Read through the second connection, which sees only committed work. RDB$DATABASE has exactly
    // one row, so the three counts come back as one string. PAYMENT is counted without a filter
    // and so must start empty.
    QCOMPARE(duesValue(other, QStringLiteral("SELECT (SELECT COUNT(*) FROM MEMBER_TRANSACTION "
                                             "WHERE TRANSACTION_BATCH_TABLE_ID = 77) || '/' || "
                                             "(SELECT COUNT(*) FROM PAYMENT) || '/' || (SELECT "
                                             "COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = 501) "
                                             "FROM RDB$DATABASE")),
             QStringLiteral("0/0/0"));
    // The form goes first, then the global pointer, then the module it points to, so nothing is
    // left referring to a destroyed object.
    form.reset();
    DataForm = nullptr;
    module.reset();
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

QTEST_MAIN(DuesPaymentServerTest)
#include "tst_dues_payment_server.moc"
