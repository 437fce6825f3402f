// The transaction repair window on a real database: refused to a non-administrator; the paid-by
// and made-by lists and the items of the selected charge; "Cannot Pay" ticked through the flag
// menu written only by Save All, with its audit row; Revert; a refused dataset leaving the
// database as it was and the window holding its changes; the data-surgery console embedded.

#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dues/engine/TransMedic.h"
#include "dues/tests/RepairTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

/// Stands in for the data-surgery console: records what the repair window hands it.
class TDataSurgeryForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
    // Q_INVOKABLE lets this be called by name through the meta-object, without the caller knowing
    // the class. Its name and argument types are then part of the contract: a mismatch shows up
    // only at run time.
    Q_INVOKABLE void InitDatabase(const QString &DatabaseName, QObject *Connection)
    {
        givenName = DatabaseName;
        givenConnection = Connection;
    }
    QString givenName;
    QObject *givenConnection = nullptr;
};

class DuesRepairWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void administratorsOnly();
    void listsAndFlagSavedByTheButton();
    void revertLeavesDatabase();
    void refusedSaveKeepsChanges();
    void memberFormSlotOpensModally();
    void screenshot();

private:
    TKrqTransMedicForm *open(int transaction);
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, which takes it as owner, so the connection is destroyed while
    // its owner still exists.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that end in the application's handler rather than in the test. They
    // would otherwise pass unseen, so the flag test checks that the list is empty.
    QStringList m_errors;
};

QString DuesRepairWindowTest::value(const QString &sql)
{
    // Each query attaches anew, apart from the window's connection, so it sees committed data
    // only. That is how the tests tell a cached change from a saved one.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

void DuesRepairWindowTest::initTestCase()
{
    InstallTransMedicForm();
    RegisterFormClass<TDataSurgeryForm>();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
}

void DuesRepairWindowTest::cleanupTestCase()
{
    dues::SetTransRepairAdministratorCheck({});
    m_connection->Close();
    // The connection goes while the login settings are still in force; only then are the globals
    // that point at members of this object cleared.
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesRepairWindowTest::init()
{
    // Set again for every test, because administratorsOnly() replaces the check with one that
    // refuses.
    dues::SetTransRepairAdministratorCheck([] { return true; });
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    repairFixture([this](const QLatin1String &sql) { run(*m_db, sql); });
}

void DuesRepairWindowTest::cleanup()
{
    // The repair windows a test opened, then the test's settings and form utility.
    QList<QPointer<TForm>> forms;
    // The list is copied before anything is deleted, because deleting a form changes the screen's
    // own list. FormUtility is left out, as it is deleted separately below. Windows turn up here
    // when a failed check returned before Free().
    for (TForm *form : Screen->Forms())
        if (form != FormUtility)
            forms << form;
    // Deleting a repair window also deletes the console embedded in it, which may be in the list
    // too. The QPointer is then null and deleting it does nothing, where a plain pointer would be
    // freed twice.
    for (const QPointer<TForm> &form : forms)
        delete form.data();
    delete FormUtility;
    FormUtility = nullptr;
    delete INIForm;
    INIForm = nullptr;
}

TKrqTransMedicForm *DuesRepairWindowTest::open(int transaction)
{
    // The form is made by its registered class name, so InstallTransMedicForm() must have run. The
    // result is null if no form of that class comes back, and callers check for it.
    auto *form = qobject_cast<TKrqTransMedicForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TKrqTransMedicForm")), nullptr));
    if (!form)
        return nullptr;
    form->TransactionTableID = transaction;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

void DuesRepairWindowTest::administratorsOnly()
{
    dues::SetTransRepairAdministratorCheck([] { return false; });
    // The exception leaves open() before a pointer is returned, so a window that was already
    // created can only be removed by cleanup().
    QVERIFY_THROWS_EXCEPTION(Exception, open(900));
}

void DuesRepairWindowTest::listsAndFlagSavedByTheButton()
{
    TKrqTransMedicForm *form = open(900);
    QVERIFY(form);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(form->windowTitle(), dues::transrepair_messages::SCaption);
    QCOMPARE(form->TransactionTableIDEdit->Text(), QStringLiteral("900"));
    QCOMPARE(form->ChargePaidBDS->RecordCount(), 3);
    QCOMPARE(form->ChargeMadeBDS->RecordCount(), 1);
    // Moving to charge 1 has to carry the rest of the window along: ChargeTableID follows the
    // cursor and the item list narrows to that charge's two items.
    QVERIFY(form->ChargePaidBDS->Locate(QStringLiteral("CHARGE_TABLE_ID"), 1, {}));
    QCOMPARE(form->ChargeTableID, 1);
    QCOMPARE(form->ChargeItemBDS->RecordCount(), 2);
    QVERIFY(!form->SaveAllBtn->isEnabled());

    // The data-surgery page holds the console, pointed at the main database.
    auto *console = qobject_cast<TDataSurgeryForm *>(form->DataSurgeryForm.data());
    QVERIFY(console);
    QCOMPARE(console->parentWidget(), form->DataSurgerySheet);
    QCOMPARE(console->givenName, MainConnectionDatabaseName);

    // "Cannot Pay" on 1024 makes 1056 in the cache only.
    QMenu *menu = form->ChargeFlagMenu();
    QAction *cannotPay = nullptr;
    // The entry is looked up by its text, so the lookup does not depend on the menu's order.
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Cannot Pay"))
            cannotPay = action;
    QVERIFY(cannotPay);
    QVERIFY(!cannotPay->isChecked());
    cannotPay->trigger();
    QCOMPARE(form->ChargePaidBDS->FieldByName(QStringLiteral("CONTROL_FLAG"))->AsInteger(), 1056);
    QVERIFY(form->ChangesMadeSomewhere());
    QVERIFY(form->Changed());
    // GetBtn has to stay disabled for as long as there are unsaved changes.
    QVERIFY(!form->GetBtn->isEnabled());
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1024"));

    form->SaveAllBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(!form->Changed());
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 1")),
             QStringLiteral("1056"));
    QCOMPARE(value(QStringLiteral("SELECT TABLE_NAME || '.' || FIELD_NAME || ':' || OLD_VALUE || "
                                  "'>' || NEW_VALUE FROM AUTO_AUDIT")),
             QStringLiteral("CHARGE.CONTROL_FLAG:1024>1056"));
    // The menu is asked for again, since its ticks have to reflect the current charge's flag word,
    // now 1056.
    QVERIFY(form->ChargeFlagMenu()->actions().at(2)->isChecked());
    form->Free();
}

void DuesRepairWindowTest::revertLeavesDatabase()
{
    TKrqTransMedicForm *form = open(900);
    QVERIFY(form);
    // Index 1 switches to the made-by list, so ToggleChargeFlag() edits ChargeMadeBDS. Without the
    // switch the Post() below would address a list that is not being edited.
    form->ViewChargesGroup->SetItemIndex(1);
    form->ToggleChargeFlag(4);
    form->ChargeMadeBDS->Post();
    form->PaymentBDS->Edit();
    form->PaymentBDS->FieldByName(QStringLiteral("CHECK_NUMBER"))->SetAsString(QStringLiteral("9"));
    form->PaymentBDS->Post();
    QVERIFY(form->Changed());
    form->RevertBtn->Click();
    QVERIFY(!form->Changed());
    // Both checks are needed: Changed() is the window's own state, ChangesMadeSomewhere() asks
    // about its datasets.
    QVERIFY(!form->ChangesMadeSomewhere());
    QCOMPARE(form->PaymentBDS->FieldByName(QStringLiteral("CHECK_NUMBER"))->AsString(),
             QStringLiteral("101"));
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 4")),
             QStringLiteral("0"));
    // There is no WHERE clause here, so the check relies on the fixture holding a single payment.
    QCOMPARE(value(QStringLiteral("SELECT CHECK_NUMBER FROM PAYMENT")), QStringLiteral("101"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
    form->Free();
}

void DuesRepairWindowTest::refusedSaveKeepsChanges()
{
    TKrqTransMedicForm *form = open(900);
    QVERIFY(form);
    form->ViewChargesGroup->SetItemIndex(1);
    // Valid by itself: charge 4 would go from 0 to 2. It is there to show that a good change is
    // held back along with the refused one.
    form->ToggleChargeFlag(2);
    form->ChargeMadeBDS->Post();
    // The payment moved to a transaction that does not exist: the engine refuses it.
    form->PaymentBDS->Edit();
    form->PaymentBDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->SetAsInteger(4242);
    form->PaymentBDS->Post();
    // Queued before the click, because the message appears while the save is running. The count of
    // unexpected prompts then shows that no other message came up.
    m_prompts.expectMessage(mrOk, dues::transrepair_messages::SNothingSaved);
    form->SaveAllBtn->Click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The window must still count as changed, so that the user can correct the payment and save
    // again without entering everything anew.
    QVERIFY(form->Changed());
    QVERIFY(form->ChangesMadeSomewhere());
    QCOMPARE(value(QStringLiteral("SELECT CONTROL_FLAG FROM CHARGE WHERE CHARGE_TABLE_ID = 4")),
             QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT TRANSACTION_TABLE_ID FROM PAYMENT")),
             QStringLiteral("900"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
    form->Free();
}

void DuesRepairWindowTest::memberFormSlotOpensModally()
{
    const auto &show = members::GetMemberMoneyServices().ShowTransMedic;
    QVERIFY(show);
    QString shownKey;
    bool wasModal = false;
    // Queued before show(), which blocks until the window closes. The timer fires inside the modal
    // event loop, reads the key and closes the window, and that lets show() return. The locals
    // captured by reference are still alive then, as this function is waiting in show().
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TKrqTransMedicForm *>(QApplication::activeModalWidget());
        // With no repair window on top, wasModal stays false and the check after show() fails.
        if (!form)
            return;
        wasModal = true;
        shownKey = form->TransactionTableIDEdit->Text();
        form->close();
    });
    show(900);
    QVERIFY(wasModal);
    QCOMPARE(shownKey, QStringLiteral("900"));
    // The window is freed when it closes.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TKrqTransMedicForm *>(w));
}

void DuesRepairWindowTest::screenshot()
{
    // Skipped unless the variable names a folder, so an ordinary run writes no picture.
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    TKrqTransMedicForm *form = open(900);
    QVERIFY(form);
    form->resize(1000, 640);
    // Lets the new size and the layout take effect before the window is grabbed.
    QCoreApplication::processEvents();
    form->grab().save(QDir(dir).filePath(QStringLiteral("transmedic.png")));
    form->Free();
}

// Real windows are shown, so this needs the full QApplication that QTEST_MAIN sets up when widgets
// are in use.
QTEST_MAIN(DuesRepairWindowTest)
#include "tst_dues_repair_window.moc"
