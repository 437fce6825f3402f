// The demo office as its clerk finds it, with every subsystem installed as at start-up: the
// options and rights rows of the demo show the windows of inbound texts, e-mail lists and tax
// statements to CLERK, and the windows of texts and e-mail lists, opened from the main window's
// menu, say what the office has not set up instead of failing with the service's error.

#include "app/tests/ProgramTestSupport.h"
#include "comms/CustMemberSmsInbound.h"
#include "comms/EmailSync.h"
#include "framework/Formutil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

class OnlineDemoReachTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clerkReachesTheOfficesWindows_data();
    void clerkReachesTheOfficesWindows();
    void inboundTextsSayNoChannel();
    void emailListsSayNoAccount();

private:
    TMenuItem *item(const QString &name) const
    {
        return m_program.form->findChild<TMenuItem *>(name);
    }
    template <typename Form> Form *openFromMenu(const char *itemName);

    programtest::OpenProgram m_program;
    QStringList m_errors;
};

void OnlineDemoReachTest::initTestCase()
{
    m_program.open();
    Application->SetMainForm(m_program.form);
    // As the form utility makes the main window: its commands are wired on creation.
    m_program.form->DoCreate();
    // The program's main connection, as the data module hands it over at the first show.
    AppDB = m_program.connection.get();
    Application->OnException = [this](TObject *, Exception &E) { m_errors << E.Message(); };
    QString master;
    m_program.connection->SetCurrentRole(QStringLiteral("CLERK"));
    m_program.connection->LoadRoles(QStringLiteral("CLERK"), master);
    m_program.connection->SetDataControls(m_program.form, false, false);
    // The first show loads the office's options, as after the login; its later steps need parts
    // of the program this fixture does not make, and what they raise is not tested here.
    m_program.form->show();
    QCoreApplication::processEvents();
    m_errors.clear();
}

void OnlineDemoReachTest::cleanupTestCase()
{
    Application->OnException = nullptr;
    AppDB = nullptr;
    m_program.close();
}

void OnlineDemoReachTest::clerkReachesTheOfficesWindows_data()
{
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("window");
    // The edition hides Tax Statement; the clerk's rights row shows it.
    QTest::newRow("Tax Statement") << "TaxStatement1" << QString() << "TTaxForm";
    // Shown by an option of the office.
    QTest::newRow("Inbound Text Messages") << "InboundTextMessages1"
                                           << "ShowMemberSmsTabInboundTimer"
                                           << "TCustMemberSmsInboundForm";
    QTest::newRow("Manage External Emails") << "ManageExternalEmails1"
                                            << "EnableExternalEmailMgmt"
                                            << "TEmailSyncForm";
}

void OnlineDemoReachTest::clerkReachesTheOfficesWindows()
{
    QFETCH(QString, itemName);
    QFETCH(QString, option);
    QFETCH(QString, window);
    QVERIFY2(FindFormType(window), qPrintable(window + QStringLiteral(" is not registered")));
    if (!option.isEmpty()) {
        QVERIFY(OptionExists(option));
        QCOMPARE(GlobalOptionByName(option)->AsString(), QStringLiteral("True"));
    }
    TMenuItem *menuItem = item(itemName);
    QVERIFY(menuItem);
    if (option.isEmpty()) {
        // The item and every menu above it are shown and enabled.
        for (const TMenuItem *at = menuItem; at && at->Parent(); at = at->Parent())
            QVERIFY2(at->Enabled() && at->Visible(), qPrintable(at->objectName()));
    } else {
        // The main window shows it when the option is on (the last steps of its first show,
        // which this partly assembled program does not reach); the clerk's rows do not
        // disable it.
        QVERIFY(menuItem->Enabled());
    }
}

template <typename Form> Form *OnlineDemoReachTest::openFromMenu(const char *itemName)
{
    m_program.prompts.clear();
    m_errors.clear();
    item(QString::fromLatin1(itemName))->Click();
    QCoreApplication::processEvents();
    for (TForm *form : Screen->Forms())
        if (auto *found = qobject_cast<Form *>(form))
            return found;
    return nullptr;
}

void OnlineDemoReachTest::inboundTextsSayNoChannel()
{
    auto *form = openFromMenu<TCustMemberSmsInboundForm>("InboundTextMessages1");
    QVERIFY(form);
    QTRY_COMPARE(form->RecentLabel->text(), member_sms_inbound_messages::SNoChannel);
    QVERIFY(!form->InboundLoading());
    QCOMPARE(form->InboundGrid->rowCount(), 0);
    QVERIFY2(m_program.prompts.messageTexts().isEmpty(),
             qPrintable(m_program.prompts.messageTexts().join(u'\n')));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    delete form;
}

void OnlineDemoReachTest::emailListsSayNoAccount()
{
    auto *form = openFromMenu<TEmailSyncForm>("ManageExternalEmails1");
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(form->ServiceNotSetUp());
    QCOMPARE(form->NotSetUpLbl->Caption(),
             email_sync_window_messages::SNoAccount.arg(QStringLiteral("SendGrid")));
    QVERIFY(form->NotSetUpLbl->isVisible());
    QVERIFY2(m_program.prompts.messageTexts().isEmpty(),
             qPrintable(m_program.prompts.messageTexts().join(u'\n')));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    delete form;
}

QTEST_MAIN(OnlineDemoReachTest)
#include "tst_onl_demo_reach.moc"
