// The employer form over the demo office: an employer with its main office, personnel,
// contracts with a bond and a variant, notes and an alternative name, as a person first sees it.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "online/tests/WebAccountTestSupport.h"
#include "organisation/EmployerForm.h"
#include "organisation/EmployerInstall.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"

#include <QStandardPaths>
#include <QtTest>

using testsupport::TestDatabase;

// Runs the real employer form once against the test database and checks what it shows for one
// employer. initTestCase sets the process-wide hooks, opens the connection and registers a main
// form; the single test then creates the form under m_main, loads "PACTANK" and compares its
// datasets. No rows are inserted here, so the expected values must be kept in step with the demo
// data.
class OrgEmpDemoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void demoEmployerShows();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, which is built with it as owner, so it is destroyed after the
    // connection.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // The program's options (the contacts' web account editor reads its list options there).
    std::unique_ptr<webaccounttest::ProgramOptions> m_options;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
};

void OrgEmpDemoTest::initTestCase()
{
    InstallEmployerForms();
    QStandardPaths::setTestModeEnabled(true);
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    // m_prompts answers for the user from here on, so a question raised while the form works is
    // counted instead of blocking the run.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 60);
    m_folder = std::make_unique<facadetest::ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_options = std::make_unique<webaccounttest::ProgramOptions>();
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
}

void OrgEmpDemoTest::cleanupTestCase()
{
    // Unregistered before the delete, so Application is not left pointing at a form that is gone.
    Application->SetMainForm(nullptr);
    delete m_main;
    delete FormUtility;
    FormUtility = nullptr;
    delete INIForm;
    INIForm = nullptr;
    m_options.reset();
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void OrgEmpDemoTest::demoEmployerShows()
{
    auto *form = qobject_cast<TAdvancedEmployerForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAdvancedEmployerForm")), m_main));
    form->Show();
    form->GetEmpRecord(QStringLiteral("PACTANK"));
    QVERIFY(form->PagesEnabled());
    QCOMPARE(form->MainEmployerOfficeSDS->FieldByName(QStringLiteral("CITY"))->AsString(),
             QStringLiteral("Long Beach"));
    QCOMPARE(form->AllContactSDS->RecordCount(), 2);
    QCOMPARE(form->EmployerContractSDS->FieldByName(QStringLiteral("BOND_NUMBER"))->AsString(),
             QStringLiteral("B-1001"));
    QCOMPARE(form->EmployerContractSDS->FieldByName(QStringLiteral("VARIANT_CODE"))->AsString(),
             QStringLiteral("TANKER"));
    // Only presence is checked here; the rule for the date itself is pinned in
    // loadsEmployerAndNone.
    QVERIFY(!form->EmployerContractSDS->FieldByName(QStringLiteral("NOTIFICATION_DATE"))->IsNull());
    QCOMPARE(form->EmployerNotesSDS->RecordCount(), 2);
    QCOMPARE(form->EmployerAliasSDS->RecordCount(), 1);
    // Set this variable to a folder to keep a picture of the loaded form. The pending events are
    // handled first so that the picture shows the finished layout. Without the variable the step
    // is skipped.
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QCoreApplication::processEvents();
        form->grab().save(QDir(dir).filePath(QStringLiteral("emp.png")));
    }
    form->Free();
    // No prompt was expected, so one question is enough to fail. The check comes after Free, so it
    // covers closing the form as well.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(OrgEmpDemoTest)
#include "tst_org_emp_demo.moc"
