// The security settings form on an embedded database: tabs, rights rows and their flag word,
// and the divisions each user may see.

#include "shell/security/Security.h"

#include "framework/tests/EntryTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Transaction.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using testsupport::TestDatabase;

class TestSecurityForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabsInOrder();
    void checkBoxStoresFlagWord();
    void formsRowsForbidChanges();
    void divisionsWrittenOnlyWhenChangedOrReturning();

private:
    void showTab(const QString &caption);
    int scalar(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::ProgramFolder> m_folder;
    TLoginSettings m_settings;
    std::unique_ptr<TzbvDatabase> m_connection;
    QObject m_owner;
    ScriptedPromptService m_prompts;
    TSecurityForm *m_form = nullptr;
};

int TestSecurityForm::scalar(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toInt();
}

void TestSecurityForm::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                                          "DIVISION_NAME) VALUES ('10', 'Deck')"));
    facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                                          "DIVISION_NAME) VALUES ('20', 'Engine')"));
    facadetest::run(*m_db, QStringLiteral("GRANT CLERK TO ALICE"));
    facadetest::run(*m_db, QStringLiteral("GRANT CLERK TO BOB"));
    m_folder = std::make_unique<facadetest::ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    AppDB = m_connection.get();
    m_form = TForm::Create<TSecurityForm>(nullptr);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestSecurityForm::cleanupTestCase()
{
    const QString shots = qEnvironmentVariable("TH_SECURITY_SHOT");
    if (!shots.isEmpty()) {
        showTab(QStringLiteral("Roles"));
        m_form->RoleGrid->selectRow(1);
        m_form->grab().save(shots);
    }
    delete m_form;
    AppDB = nullptr;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
}

void TestSecurityForm::showTab(const QString &caption)
{
    m_form->csPageControl1->setCurrentIndex(m_form->TabCaptions().indexOf(caption));
}

void TestSecurityForm::tabsInOrder()
{
    const QStringList captions = m_form->TabCaptions();
    QCOMPARE(captions.first(), QStringLiteral("Roles"));
    QCOMPARE(captions.mid(captions.size() - 2), (QStringList{"Divisions", "Port"}));
    QVERIFY(captions.indexOf(QStringLiteral("Objects")) < captions.indexOf("Auto Shutdown"));
    QVERIFY(m_form->RoleGrid->rowCount() >= 3);
}

void TestSecurityForm::checkBoxStoresFlagWord()
{
    showTab(QStringLiteral("Auto Shutdown"));
    QTableWidget *grid = m_form->RightsGrids.value(QStringLiteral("Auto Shutdown"));
    m_form->findChild<QPushButton *>(QStringLiteral("AutoShutdownAddBtn"))->click();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("DEFAULT"));
    grid->item(0, 1)->setCheckState(Qt::Checked);
    QCOMPARE(scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = 'OPTION' "
                                   "AND SUBOBJECT_NAME = '$SHUTDOWN'")),
             128);
    grid->item(0, 1)->setCheckState(Qt::Unchecked);
    QCOMPARE(scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = 'OPTION' "
                                   "AND SUBOBJECT_NAME = '$SHUTDOWN'")),
             0);
}

void TestSecurityForm::formsRowsForbidChanges()
{
    showTab(QStringLiteral("Forms"));
    m_form->ObjectPickers.value(QStringLiteral("Forms"))->setCurrentText(QStringLiteral("TMemberForm"));
    m_form->findChild<QPushButton *>(QStringLiteral("FormsAddBtn"))->click();
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = "
                                   "'TMemberForm' AND SUBOBJECT_NAME = '$FORM'")),
             56);
    QTableWidget *grid = m_form->RightsGrids.value(QStringLiteral("Forms"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 2)->checkState(), Qt::Checked); // No Update
}

void TestSecurityForm::divisionsWrittenOnlyWhenChangedOrReturning()
{
    showTab(QStringLiteral("Divisions"));
    QCOMPARE(m_form->DivisionUserList->count(), 2);
    QCOMPARE(m_form->DivisionCaption->text(),
             QStringLiteral("Divisions Authorized for user ALICE"));
    const QString alice =
        QStringLiteral("SELECT COUNT(*) FROM USER_DIVISION_CODE WHERE RDB$USER = 'ALICE'");
    m_form->DivisionGrid->item(0, 0)->setCheckState(Qt::Checked);
    m_form->DivisionUserList->setCurrentRow(1); // leaving ALICE writes her change
    QCOMPARE(scalar(alice), 1);

    // BOB unchanged: leaving him writes nothing, even when the rows changed behind the form.
    facadetest::run(*m_db, QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, "
                                          "MEMBER_DIVISION_CODE) VALUES ('BOB', '20')"));
    m_form->DivisionUserList->setCurrentRow(0);
    const QString bob =
        QStringLiteral("SELECT COUNT(*) FROM USER_DIVISION_CODE WHERE RDB$USER = 'BOB'");
    QCOMPARE(scalar(bob), 1);

    // Coming back to the tab rewrites the current user's divisions as shown.
    facadetest::run(*m_db, QStringLiteral("DELETE FROM USER_DIVISION_CODE WHERE RDB$USER = "
                                          "'ALICE'"));
    showTab(QStringLiteral("Port"));
    showTab(QStringLiteral("Divisions"));
    QCOMPARE(scalar(alice), 1);
}

QTEST_MAIN(TestSecurityForm)
#include "tst_securitysettings_form.moc"
