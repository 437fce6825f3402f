// The program's main-window services on an embedded database: the options form the first show
// makes is loaded and answers every option by name, and each of its "Configure" buttons opens a
// window or says why it cannot.

#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustMainOption.h"
#include "framework/CustYvqMainOption.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/MainOptionRules.h"
#include "framework/core/MainOptionServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/MAIN.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"
#include "shell/core/MainWindowRules.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace facadetest;

namespace {

/// A government-ID service that, like the program's helper, works only once it has a key.
class FirstShowGovIds : public IGovIdService
{
public:
    // The arguments of the latest Initialize call. A null connection is what marks the service as
    // not yet keyed.
    QString localType, localNumber;
    TSQLConnection *connection = nullptr;

    // Only the connection decides whether the service works afterwards; the type is kept so that a
    // test can compare it with what the main window passed.
    void Initialize(const QString &LocalType, const QString &LocalNumber,
                    TSQLConnection *Connection)
    {
        localType = LocalType;
        localNumber = LocalNumber;
        connection = Connection;
    }
    void CheckInitialized() const override
    {
        // Encrypt and Decrypt both come through here first, so a conversion started before
        // Initialize has run ends in this exception and its message, not in a stored value.
        if (!connection)
            throw Exception(govid_messages::SNoGovIdService);
    }
    // The prefix makes a converted value easy to recognise in the table: "123-45-6789" becomes
    // "E:123-45-6789".
    QString Encrypt(const QString &Value) override
    {
        CheckInitialized();
        return QStringLiteral("E:") + Value;
    }
    QString Decrypt(const QString &Value) override
    {
        CheckInitialized();
        // A value without the prefix counts as plain text and comes back unchanged, so "E:12" and
        // "12" both give "12".
        return Value.startsWith(QLatin1String("E:")) ? Value.mid(2) : Value;
    }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

} // namespace

// The class has no fields: each slot builds its database, settings folder and prompts as locals.
// Globals such as AppDB, DataForm and the main options outlive a slot, so a slot that sets one of
// them must reset it before its locals are gone.
class TestMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void optionsFormLoadsEveryOption();
    void optionsFormAsksTheMainConnectionWhoTheUserIs();
    void nightlyBackupRecord();
    // QtTest calls the slot with the _data suffix first and then runs the slot of the same name
    // once for each row it made.
    void optionsConfigureButtonsAnswer_data();
    void optionsConfigureButtonsAnswer();
    void sysdbaConvertsIdsWithTheServiceTheFirstShowKeyed();
    void communicationsServiceGetsTheMainConnection();
    void closingOptionsNeedsNoReportWriter_data();
    void closingOptionsNeedsNoReportWriter();
    void autoStartClicksTheItemsTheRightsStart();
};

void TestMainWindowServices::optionsFormLoadsEveryOption()
{
    QTemporaryDir settings;
    // Stored settings go to a temporary folder, so the test does not depend on the settings of the
    // account that runs it.
    TRegistry::SetStorageDirectory(settings.path());
    ScriptedPromptService prompts;
    // The scope refers to the prompts object above it. Locals are destroyed in reverse order, so
    // the scope ends while that object still exists.
    PromptServiceScope scope(prompts);
    testsupport::TestDatabase db;
    Connected connection(db);

    InstallProgramMainWindowServices();
    const TFormType type = FindFormType(QStringLiteral("TMainOptionForm"));
    QVERIFY(type);
    TForm *form = TFormUtility::CreateOrReadForm(type);
    QVERIFY(form);
    MainWindowServices()->LoadOptionsForm(form);

    // The load has to leave this same object as the global options form and keep it hidden: it is
    // made for its values, not to be seen.
    QCOMPARE(static_cast<TForm *>(MainOptionForm), form);
    QVERIFY(form->isHidden());
    QVERIFY(OptionExists(QStringLiteral("AutoShutdownMinutes")));
    // Nothing in this test writes an option, so these are the answers on a new database, read once
    // as a number and once as a boolean.
    QCOMPARE(GlobalOptionByName(QStringLiteral("BackupsToKeep"))->AsInteger(), 0);
    QCOMPARE(GlobalOptionByName(QStringLiteral("USE_NT_AUTHENTICATION"))->AsBoolean(), false);
    QVERIFY2(prompts.messageTexts().isEmpty(), qPrintable(prompts.messageTexts().join(u'\n')));
    // The options are withdrawn before the form is deleted, so that a later lookup by name does
    // not reach a deleted form.
    SetMainOptions(nullptr);
    delete form;
}

// The backup times come back from the database as text in the program's own format; a reader
// that misses it takes every record for one from 1899 and warns on every start.
void TestMainWindowServices::nightlyBackupRecord()
{
    testsupport::TestDatabase db;
    // A fixed noon keeps the age of each backup below constant, whatever day the test runs.
    const TDateTime now = TDateTime::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    // Leaves exactly one record in the table and asks for the warning over a connection opened
    // after the write. The two arguments go into the SQL text as they stand, so a caller supplies
    // the quotes around a time, or the bare word null for a time that is not there.
    auto warningWith = [&](const QString &good, const QString &fail) {
        run(db, QStringLiteral("delete from ZBV_NIGHTLY"));
        run(db, QStringLiteral("insert into ZBV_NIGHTLY (last_good_backup, last_fail_backup) "
                               "values (%1, %2)")
                    .arg(good, fail));
        Connected connection(db);
        return NightlyBackupWarningFromDatabase(now);
    };
    {
        // The table does not exist yet, and that must give no warning instead of an error. The
        // inner block closes this connection before the table is created.
        Connected connection(db);
        QVERIFY(!NightlyBackupWarningFromDatabase(now));
    }
    run(db, QStringLiteral("create table ZBV_NIGHTLY (last_good_backup timestamp, "
                           "last_fail_backup timestamp)"));

    // The good backup is 13.5 hours old and no failure is recorded: no warning.
    QVERIFY(!warningWith(QStringLiteral("'2024-03-14 22:30:00'"), QStringLiteral("null")));
    // The good backup is 71.5 hours old, just under three days, and the failure is older than it.
    // A failure that a good backup has followed no longer counts.
    QVERIFY(!warningWith(QStringLiteral("'2024-03-12 12:30:00'"),
                         QStringLiteral("'2024-03-01 01:00:00'")));
    // This good backup is 85 hours old, so it is too old even without a failure. Together with the
    // case before, it brackets the age limit. The message carries the date of the good backup as
    // month, day and two-digit year.
    const auto old = warningWith(QStringLiteral("'2024-03-11 23:00:00'"), QStringLiteral("null"));
    QVERIFY(old);
    QCOMPARE(*old, custmain::SBackupProblemStart + QStringLiteral("03/11/24") +
                       custmain::SBackupProblemEnd);
    // The good backup is only ten hours old, but a failure came an hour after it, and that alone
    // is enough to warn. Both times fall on the same day, so the date check does not tell which of
    // them the message names.
    const auto failed = warningWith(QStringLiteral("'2024-03-15 02:00:00'"),
                                    QStringLiteral("'2024-03-15 03:00:00'"));
    QVERIFY(failed);
    QVERIFY(failed->contains(QStringLiteral("03/15/24")));
}

void TestMainWindowServices::optionsFormAsksTheMainConnectionWhoTheUserIs()
{
    InstallProgramMainWindowServices();
    QVERIFY(!CurrentMainOptionUser().Administrator); // no connection yet: an ordinary user

    // The options form is made before the main window publishes AppDB: the central data
    // module's connection answers then.
    TForm module;
    // The module owns the connection and frees it when the module goes out of scope.
    auto *db = new TzbvDatabase(&module);
    db->setObjectName(QStringLiteral("DatabaseYvq"));
    db->SetUseNewLogin(true);
    db->SetProgrammerDBAOverride(true);
    db->Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    // Called after the properties are set, as at the end of reading a form. The test never opens
    // the connection: the user name and the two login settings have to be enough to identify the
    // user.
    db->Loaded();
    DataForm = &module;
    const TMainOptionUser user = CurrentMainOptionUser();
    // Cleared before the checks, because a failing QVERIFY returns from the function at once and
    // would leave the global pointing at a local that is gone.
    DataForm = nullptr;
    QVERIFY(user.Administrator);
    QCOMPARE(user.Role, QStringLiteral("ADM"));
    QCOMPARE(user.UserID, QStringLiteral("SYSDBA"));
}

// As SYSDBA the first show of the main window keys the government-ID service on the main
// connection, so that Tools > Convert to Encrypted SSNS converts instead of reporting that the
// helper was never initialised.
void TestMainWindowServices::sysdbaConvertsIdsWithTheServiceTheFirstShowKeyed()
{
    QTemporaryDir settings;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Filled by setUp and handed back to tearDown, so it has to live until the guard below has
    // run.
    std::unique_ptr<TzbvOptions> options;
    mainwindowtest::setUp(settings.path(), options);
    testsupport::TestDatabase db;
    // E_MEMBER_ID is not given a value, so it starts as null, which the reader further down
    // returns as an empty string.
    run(db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                           "FIRST_NAME_MIXED) VALUES (1, '123-45-6789', 'Young', 'Ann')"));
    ProgramFolder folder;
    TLoginSettings login;
    // The central data module's stand-in; the forms' clean-up frees it.
    auto *module = new TForm();
    auto *connection = new TzbvDatabase(module);
    entrytest::openMainConnection(db, folder, login, *connection);
    DataForm = module;
    AppDB = connection;
    // Declared before the guard, so it still exists when the guard withdraws the service pointer
    // and the initializer that refers to it.
    FirstShowGovIds ids;
    SetGovIdService(&ids);
    RegisterMainWindowClasses();
    InstallProgramMainWindowServices();
    // What the program installs for the member subsystem's helper.
    SetGovIdInitializer(
        [&ids](const QString &UnionInits, const QString &LocalNumber, TSQLConnection *Connection) {
            ids.Initialize(UnionInits, LocalNumber, Connection);
        });
    // Runs on a failed check too, and its order matters. The globals are cleared first and the
    // connection is closed next, because closeOpenForms frees the module and the connection with
    // it; the local pointer must not be used after that.
    const auto restore = qScopeGuard([&] {
        SetGovIdInitializer({});
        SetGovIdService(nullptr);
        Application->SetMainForm(nullptr);
        AppDB = nullptr;
        DataForm = nullptr;
        connection->Close();
        mainwindowtest::closeOpenForms();
        SetMainOptions(nullptr);
        SetLoginSettingsOverride(nullptr);
        mainwindowtest::tearDown(options);
        TRegistry::SetStorageDirectory(QString());
    });

    auto *form = new TMainForm();
    // The parameters are set before DoCreate, so they are in place when the form's creation code
    // runs.
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    Application->SetMainForm(form);
    form->Show();
    QVERIFY(form->ConvertEncryptedSSN->Visible());
    // Both fields start empty and the test never calls Initialize itself, so these values can only
    // have come through the initializer during Show.
    QCOMPARE(ids.localType, QStringLiteral("KRQ"));
    QCOMPARE(static_cast<void *>(ids.connection), static_cast<void *>(connection));

    // A separate attachment reads the table, so a converted ID shows up here only once the program
    // has committed it.
    fb::Attachment a = db.attach();
    // Each call uses a transaction of its own, so the read after the conversion is not tied to
    // what the earlier read could see.
    const auto storedId = [&a] {
        fb::Transaction t(a);
        return a
            .queryValue(t, QStringLiteral("SELECT E_MEMBER_ID FROM MEMBER WHERE "
                                          "MEMBER_TABLE_ID = 1"))
            .toString();
    };
    // The question names the member count and that there is no way back; No changes nothing.
    prompts.expectMessage(mrNo, QStringLiteral("the government IDs of 1 members"));
    // Click returns only after the question has been answered, so the answer has to be queued
    // before it.
    form->ConvertEncryptedSSN->Click();
    QVERIFY(prompts.messageTexts().last().contains(QStringLiteral("cannot be undone")));
    QCOMPARE(storedId(), QString());

    prompts.expectMessage(mrYes, QStringLiteral("cannot be undone"));
    // The second run needs two answers in this order: Yes to the question, then OK to the closing
    // message.
    prompts.expectMessage(mrOk, QStringLiteral("Member SSN Conversion complete."));
    form->ConvertEncryptedSSN->Click();
    const QStringList shown = prompts.messageTexts();
    // Checked before the stored value, so that an unkeyed service shows up as its own message and
    // not merely as a missing ID.
    QVERIFY2(!shown.join(u'\n').contains(govid_messages::SNoGovIdService),
             qPrintable(shown.join(u'\n')));
    QCOMPARE(storedId(), QStringLiteral("E:123-45-6789"));
}

// The first show makes the communications service before AppDB is assigned: the service must
// still be told the main connection, or its first query fails for want of one.
void TestMainWindowServices::communicationsServiceGetsTheMainConnection()
{
    QTemporaryDir settings;
    std::unique_ptr<TzbvOptions> options;
    mainwindowtest::setUp(settings.path(), options);
    auto *module = new TForm();
    auto *connection = new TzbvDatabase(module);
    connection->setObjectName(QStringLiteral("DatabaseYvq"));
    // The name the factory is expected to receive.
    connection->SetDatabaseName(QStringLiteral("Tallyhall32"));
    DataForm = module;
    // Set to null on purpose to reproduce the state during the first show, which leaves DataForm
    // as the way to the connection.
    AppDB = nullptr;
    // This start value tells a factory that was never called from one that was called with an
    // empty name.
    QString asked = QStringLiteral("(not asked)");
    // Only the name matters here. Returning null means no service is made, and InitCommunications
    // has to accept that.
    SetCommunicationsServiceFactory([&asked](const QString &name, QObject *) -> QObject * {
        asked = name;
        return nullptr;
    });
    RegisterMainWindowClasses();
    InstallProgramMainWindowServices();
    // The factory holds a reference to the local string, so it is removed before that string goes
    // out of scope.
    const auto restore = qScopeGuard([&] {
        SetCommunicationsServiceFactory({});
        DataForm = nullptr;
        mainwindowtest::closeOpenForms();
        mainwindowtest::tearDown(options);
        TRegistry::SetStorageDirectory(QString());
    });
    auto *form = new TMainForm();
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    form->InitCommunications();
    QCOMPARE(asked, QStringLiteral("Tallyhall32"));
}

void TestMainWindowServices::closingOptionsNeedsNoReportWriter_data()
{
    // The column holds the object name by which the test finds the button on the options form.
    QTest::addColumn<QString>("button");
    QTest::newRow("OK") << QStringLiteral("OKBtn");
    QTest::newRow("Cancel") << QStringLiteral("CancelBtn");
}

// No report writer is installed: Tools > Options closes without "Feature not enabled", whichever
// button closes it.
void TestMainWindowServices::closingOptionsNeedsNoReportWriter()
{
    QFETCH(QString, button);
    QTemporaryDir settings;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    std::unique_ptr<TzbvOptions> options;
    mainwindowtest::setUp(settings.path(), options);
    testsupport::TestDatabase db;
    Connected connection(db);
    RegisterMainWindowClasses();
    InstallProgramMainWindowServices();
    auto *form = new TMainForm();
    const auto restore = qScopeGuard([&] {
        Application->SetMainForm(nullptr);
        mainwindowtest::closeOpenForms();
        SetMainOptions(nullptr);
        mainwindowtest::tearDown(options);
        TRegistry::SetStorageDirectory(QString());
    });
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    Application->SetMainForm(form);

    bool clicked = false;
    // The timer is set before the click because the click does not return until the options form
    // is closed. The handler runs in the form's own event loop, looks for the visible options form
    // among the top-level windows and presses the button that closes it.
    QTimer::singleShot(0, form, [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *optionsForm = qobject_cast<TMainOptionForm *>(window);
                optionsForm && optionsForm->isVisible()) {
                if (auto *b = optionsForm->findChild<TButton *>(button)) {
                    clicked = true;
                    b->Click();
                }
            }
    });
    form->Options1->Click();
    // Without this check the test would also pass if the form or the button never appeared, since
    // then no message would be shown either.
    QVERIFY(clicked);
    QVERIFY2(!prompts.messageTexts().contains(custmain::SFeatureNotEnabled),
             qPrintable(prompts.messageTexts().join(u'\n')));
}

void TestMainWindowServices::optionsConfigureButtonsAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("mailInstalled");
    QTest::addColumn<QString>("window"); // the window that opens, else the message is shown
    const QString none;
    // The literals are const char pointers, which QtTest stores as QString in a column of that
    // type.
    QTest::newRow("e-mail, no mail subsystem") << "EmailConfigureBtn" << false << none;
    QTest::newRow("e-mail settings") << "EmailConfigureBtn" << true << "EmailSettings";
    QTest::newRow("automatic e-mail, no mail subsystem")
        << "AutoEmailConfigureBtn" << false << none;
    // The second word is the database name passed to the handler, which openWindow adds to the
    // caption. The row therefore checks the argument as well as the window.
    QTest::newRow("automatic e-mail settings")
        << "AutoEmailConfigureBtn" << true << "AutoEmailSettings Tallyhall32Q";
    // The mail handlers are installed for these two rows and the message is still expected: they
    // do not serve these buttons.
    QTest::newRow("communications channels") << "CommunicationsConfigureBtn" << true << none;
    QTest::newRow("online forms") << "OnlineFormsConfigureBtn" << true << none;
}

void TestMainWindowServices::optionsConfigureButtonsAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, mailInstalled);
    QFETCH(QString, window);
    QTemporaryDir settings;
    TRegistry::SetStorageDirectory(settings.path());
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    testsupport::TestDatabase db;
    Connected connection(db);

    // What the mail subsystem installs at start-up, with windows that say which one opened.
    QList<QPointer<TForm>> opened;
    // The first word becomes the object name and the whole text the caption. The list holds
    // guarded pointers, so a window that has already been deleted reads as null and the clean-up
    // can delete each entry without checking.
    const auto openWindow = [&opened](const QString &name) {
        auto *form = new TForm;
        form->setObjectName(name.section(u' ', 0, 0));
        form->SetCaption(name);
        form->Show();
        opened << form;
    };
    if (mailInstalled)
        SetEmailConfigureHandlers([&] { openWindow(QStringLiteral("EmailSettings")); },
                                  [&](const QString &database) {
                                      openWindow(QStringLiteral("AutoEmailSettings ") + database);
                                  });
    // The handlers refer to locals of this slot, so they have to go before those locals do, also
    // when a check fails half-way.
    const th::ScopeGuard restore([&opened] {
        SetEmailConfigureHandlers({}, {});
        SetMainOptionUserProvider(nullptr);
        SetMainOptionHost(nullptr);
        for (TForm *shown : opened)
            delete shown;
    });

    InstallProgramMainWindowServices();
    // Set after the services are installed, so that this user is the one in force when the options
    // form is made.
    SetMainOptionUserProvider([] {
        TMainOptionUser user;
        user.Administrator = true;
        user.UserID = QStringLiteral("SYSDBA");
        user.Role = QStringLiteral("ADM");
        return user;
    });
    std::unique_ptr<TMainOptionForm> form(CreateMainOptionForm(nullptr));
    form->GetOptions()->ValidationOn = false;
    form->Show();
    // The automatic e-mail settings are the site's: open to an administrator in defaults mode.
    prompts.expectMessage(mrOk, mainoption::SChangeModes);
    // The index is set first and the click handler is then called by hand. Index 0 is the defaults
    // mode, as the check after it confirms, and the handler shows the message queued above.
    form->findChild<TRadioGroup *>(QStringLiteral("ModeRG"))->SetItemIndex(0);
    form->ModeRGClick();
    QVERIFY(form->DefaultsMode());

    auto *configure = form->findChild<TButton *>(button);
    QVERIFY(configure);
    // Walks from the button up to the window and activates each tab page on the way, so nested
    // pages come to the front too. A button on a page that is not active is not visible and the
    // checks below would fail.
    for (QWidget *w = configure; w; w = w->parentWidget())
        if (auto *page = qobject_cast<TTabSheet *>(w))
            page->PageControl()->SetActivePage(page);
    QVERIFY(configure->isVisible());
    QVERIFY(configure->isEnabled());
    if (window.isEmpty())
        prompts.expectMessage(mrOk, custmain::SFeatureNotEnabled);
    QTest::mouseClick(configure, Qt::LeftButton);

    // Catches the opposite mistake as well: a message shown in a row that expects a window was
    // never queued and counts as unexpected.
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    if (window.isEmpty()) {
        QCOMPARE(prompts.messageTexts().last(), custmain::SFeatureNotEnabled);
        QVERIFY(opened.isEmpty());
    } else {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->Caption(), window);
        QVERIFY(opened.first()->isVisible());
    }
    form.reset();
    SetMainOptions(nullptr);
}

namespace {
/// A main window host whose menu the auto-start walks.
class MenuHost : public TMainOptionHost
{
public:
    // Not owned: the test keeps the menu alive for as long as the host is in use.
    TMainMenu *menu = nullptr;
    TMainMenu *MainMenu() const override { return menu; }
};
} // namespace

// The auto-start clicks the main menu's items whose rights row for the main window sets bit
// 10, matching the item's name in any case and without the row's spaces; the last row for an
// item decides.
void TestMainWindowServices::autoStartClicksTheItemsTheRightsStart()
{
    QTemporaryDir settings;
    TRegistry::SetStorageDirectory(settings.path());
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    testsupport::TestDatabase db;
    // Bit 10 is the value 1024.
    const int start = 1 << 10;
    // Two rows differ from the item name in case or in trailing spaces and must still match.
    // LettersItem first gets the start bit and then a row with 1, so it must not start. DuesItem
    // never has the bit.
    const struct
    {
        const char *subObject;
        int flags;
    } rights[] = {{"membersitem", start}, {"ReportsItem  ", start}, {"LettersItem", start},
                  {"LettersItem", 1},     {"DuesItem", 1},          {"HiddenSubItem", start}};
    // Rows go in with rising IDs from the generator, in the order of the array; this makes the row
    // with 1 the last one for LettersItem.
    for (const auto &r : rights)
        run(db,
            QStringLiteral("insert into ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                           "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) values (gen_id(ZBV_ROLE_DATA_ID, "
                           "1), 'DEFAULT', 'TMainForm', '%1', %2)")
                .arg(QString::fromLatin1(r.subObject))
                .arg(r.flags));
    Connected connection(db);
    InstallProgramMainWindowServices();
    const TFormType type = FindFormType(QStringLiteral("TMainOptionForm"));
    QVERIFY(type);
    std::unique_ptr<TForm> form(TFormUtility::CreateOrReadForm(type));
    auto *options = qobject_cast<TCustomYvqMainOptionForm *>(form.get());
    QVERIFY(options);

    TMainMenu menu;
    QStringList clicked;
    // Each item records its own name when clicked. The item pointer is captured by value, because
    // the local variable is gone by the time of the click.
    auto add = [&clicked](TMenuItem *parent, const char *name) {
        auto *item = new TMenuItem(parent);
        item->setObjectName(QString::fromLatin1(name));
        item->OnClick = [&clicked, item](TObject *) { clicked << item->objectName(); };
        parent->Add(item);
        return item;
    };
    TMenuItem *file = add(menu.Items(), "FileItem");
    add(file, "MembersItem");
    add(file, "ReportsItem");
    add(menu.Items(), "LettersItem");
    add(menu.Items(), "DuesItem");
    // ToolsItem has no rights row, yet its child has one: the walk must go into an item that it
    // does not click itself.
    add(add(menu.Items(), "ToolsItem"), "HiddenSubItem");
    add(menu.Items(), "UnnamedItem");
    MenuHost host;
    host.menu = &menu;
    SetMainOptionHost(&host);
    // Declared after the host and the menu, so the global pointer is cleared before either is
    // destroyed.
    const auto restore = qScopeGuard([] { SetMainOptionHost(nullptr); });
    options->AutoStart();
    // The comparison covers order and number too: one click for each started item, and none for
    // the parents FileItem and ToolsItem.
    QCOMPARE(clicked, QStringList({QStringLiteral("MembersItem"), QStringLiteral("ReportsItem"),
                                   QStringLiteral("HiddenSubItem")}));
    // Withdrawn here because the form is destroyed at the end of the function.
    SetMainOptions(nullptr);
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the test class is declared in this source file.
QTEST_MAIN(TestMainWindowServices)
#include "tst_mainwindow_services.moc"
