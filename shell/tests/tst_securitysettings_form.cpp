// The security settings form on an embedded database: tabs, rights rows and their flag word,
// and the divisions each user may see.

#include "shell/tests/SecurityFormFixture.h"

#include "framework/Formutil.h"
#include "platform/ui/StdCtrls.h"
#include "shell/UsersPasswords.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>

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
    void changeRoleUnderTechnicalAccount();

private:
    securitytest::SecurityFormFixture m_f;
};

void TestSecurityForm::initTestCase()
{
    m_f.open({QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                             "DIVISION_NAME) VALUES ('10', 'Deck')"),
              QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                             "DIVISION_NAME) VALUES ('20', 'Engine')"),
              QStringLiteral("GRANT CLERK TO ALICE"), QStringLiteral("GRANT CLERK TO BOB")});
}

void TestSecurityForm::cleanupTestCase()
{
    const QString shots = qEnvironmentVariable("TH_SECURITY_SHOT");
    if (!shots.isEmpty()) {
        m_f.showTab(QStringLiteral("Roles"));
        m_f.form->RoleGrid->selectRow(1);
        m_f.form->grab().save(shots);
    }
    m_f.close();
}

void TestSecurityForm::tabsInOrder()
{
    const QStringList captions = m_f.form->TabCaptions();
    QCOMPARE(captions.first(), QStringLiteral("Roles"));
    QCOMPARE(captions.mid(captions.size() - 2), (QStringList{"Divisions", "Port"}));
    QVERIFY(captions.indexOf(QStringLiteral("Objects")) < captions.indexOf("Auto Shutdown"));
    QVERIFY(m_f.form->RoleGrid->rowCount() >= 3);
}

void TestSecurityForm::checkBoxStoresFlagWord()
{
    m_f.showTab(QStringLiteral("Auto Shutdown"));
    QTableWidget *grid = m_f.form->RightsGrids.value(QStringLiteral("Auto Shutdown"));
    m_f.form->findChild<QPushButton *>(QStringLiteral("AutoShutdownAddBtn"))->click();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("DEFAULT"));
    grid->item(0, 1)->setCheckState(Qt::Checked);
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = 'OPTION' "
                                   "AND SUBOBJECT_NAME = '$SHUTDOWN'")),
             128);
    grid->item(0, 1)->setCheckState(Qt::Unchecked);
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = 'OPTION' "
                                   "AND SUBOBJECT_NAME = '$SHUTDOWN'")),
             0);
}

void TestSecurityForm::formsRowsForbidChanges()
{
    m_f.showTab(QStringLiteral("Forms"));
    m_f.form->ObjectPickers.value(QStringLiteral("Forms"))->setCurrentText(QStringLiteral("TMemberForm"));
    m_f.form->findChild<QPushButton *>(QStringLiteral("FormsAddBtn"))->click();
    QCOMPARE(m_f.prompts.unexpectedCount(), 0);
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = "
                                   "'TMemberForm' AND SUBOBJECT_NAME = '$FORM'")),
             56);
    QTableWidget *grid = m_f.form->RightsGrids.value(QStringLiteral("Forms"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 2)->checkState(), Qt::Checked); // No Update
}

void TestSecurityForm::divisionsWrittenOnlyWhenChangedOrReturning()
{
    m_f.showTab(QStringLiteral("Divisions"));
    QCOMPARE(m_f.form->DivisionUserList->count(), 2);
    QCOMPARE(m_f.form->DivisionCaption->text(),
             QStringLiteral("Divisions Authorized for user ALICE"));
    const QString alice =
        QStringLiteral("SELECT COUNT(*) FROM USER_DIVISION_CODE WHERE RDB$USER = 'ALICE'");
    m_f.form->DivisionGrid->item(0, 0)->setCheckState(Qt::Checked);
    m_f.form->DivisionUserList->setCurrentRow(1); // leaving ALICE writes her change
    QCOMPARE(m_f.scalar(alice), 1);

    // BOB unchanged: leaving him writes nothing, even when the rows changed behind the form.
    facadetest::run(*m_f.db, QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, "
                                          "MEMBER_DIVISION_CODE) VALUES ('BOB', '20')"));
    m_f.form->DivisionUserList->setCurrentRow(0);
    const QString bob =
        QStringLiteral("SELECT COUNT(*) FROM USER_DIVISION_CODE WHERE RDB$USER = 'BOB'");
    QCOMPARE(m_f.scalar(bob), 1);

    // Coming back to the tab rewrites the current user's divisions as shown.
    facadetest::run(*m_f.db, QStringLiteral("DELETE FROM USER_DIVISION_CODE WHERE RDB$USER = "
                                          "'ALICE'"));
    m_f.showTab(QStringLiteral("Port"));
    m_f.showTab(QStringLiteral("Divisions"));
    QCOMPARE(m_f.scalar(alice), 1);
}

// The main connection logs in with the technical account (SYSDBA here, as on the demo), which is
// no member of the user's roles: File > Change Role offers the user's roles and takes the chosen
// one without asking the server to grant it to the technical account.
void TestSecurityForm::changeRoleUnderTechnicalAccount()
{
    TzbvDatabase &connection = *m_f.connection;
    const bool newLogin = connection.UseNewLogin();
    const QString user = connection.GetCurrentUserID();
    const QString role = connection.GetCurrentRole();
    connection.SetUseNewLogin(true);
    connection.SetCurrentUserID(QStringLiteral("ALICE"));
    const auto restore = qScopeGuard([&] {
        connection.SetCurrentUserID(user);
        connection.SetCurrentRole(role);
        connection.SetUseNewLogin(newLogin);
    });
    QVERIFY(connection.Params()
                .Values(QStringLiteral("User_Name"))
                .compare(QStringLiteral("ALICE"), Qt::CaseInsensitive) != 0);

    // Made as File > Change Role makes it: by class name (the commands' tests of this folder
    // have a stand-in of that name of their own).
    InstallSecurityCommands();
    const TFormType type = FindFormType(QStringLiteral("TRoleChangeDlg"));
    QVERIFY(bool(type));
    TForm *dialog = type.factory(nullptr);
    const QScopedPointer<TForm> owned(dialog);
    dialog->DoCreate();
    dialog->show();
    auto *roles = dialog->findChild<TComboBox *>(QStringLiteral("RoleCombo"));
    auto *ok = dialog->findChild<TButton *>(QStringLiteral("OKBtn"));
    QVERIFY(roles && ok);
    QVERIFY(!ok->isEnabled());
    const int clerk = roles->findText(QStringLiteral("CLERK"));
    QVERIFY(clerk >= 0);
    roles->setCurrentIndex(clerk);
    emit roles->activated(clerk); // as a choice in the list does
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);

    QVERIFY2(m_f.prompts.messageTexts().isEmpty(),
             qPrintable(m_f.prompts.messageTexts().join(u'\n')));
    QCOMPARE(connection.GetCurrentRole(), QStringLiteral("CLERK"));
    QVERIFY(connection.Connected());
}

QTEST_MAIN(TestSecurityForm)
#include "tst_securitysettings_form.moc"
