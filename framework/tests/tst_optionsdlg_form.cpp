// The options form on an embedded database, offscreen: what an administrator and a normal user
// see, Cancel putting every value back, OK storing the administrator's row or the user's personal
// value by option kind, a refused store kept open and reported, a mode round trip that writes
// nothing, sound search refused without the members' code column, and a screenshot when asked
// for one.

#include "controls/zbvDBPeriodSpin.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MainOptionRules.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/tests/OptionsTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {
// Root under which personalValueNames looks for personal values. Each option group is a subkey, so
// the group ID is read at this path followed by a backslash and ID.
const QString DlgOptionsKey = QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Options");
} // namespace

// The database, the connection and the scripted prompts live for the whole run, while init and
// cleanup give each test empty option tables, a new settings directory and no form. A typical test
// calls open, switches with toDefaults if it needs administrator rows, edits through control,
// presses OK or Cancel, then reads the stores back past the form with rowValue, optionRows or
// personal. Qt Test runs the slots in the order declared here, and soundSearchNeedsTheCodeColumn
// drops a column for good, so a new test that needs that column has to be declared before it.
class TestOptionsDialogForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensForAdministratorAndUser_data();
    void opensForAdministratorAndUser();
    void controlsAreMadeOnTheFirstShow();
    void cancelRestoresEveryValue();
    void okStoresPersonalValuesForUsers();
    void okStoresAdministratorRowsInDefaultsMode();
    void userCannotStoreAdministratorOptions();
    void modeRoundTripWritesNothing();
    void modifyFolderFillsTheFocusedFolderEdit();
    void refusedStoreIsReportedAndFormStaysOpen();
    void valuesOfTheWrongKindAreRefusedOnOK();
    void numberSpinsKeepToTheirRange_data();
    void numberSpinsKeepToTheirRange();
    void webDuesLetterWrittenOnlyWhenChanged();
    void soundSearchNeedsTheCodeColumn();
    void screenshot();

private:
    // The returned pointer is borrowed: m_form owns the form, and the pointer dies at cleanup or
    // at another call of open.
    TMainOptionForm *open(bool administrator, bool show = true);
    void toDefaults(TMainOptionForm *form);
    int optionRows();
    QString rowValue(const QString &code, bool *exists = nullptr);
    QVariant personal(const QString &group, const QString &name);
    /// The personal value names of every option group.
    QMap<QString, QStringList> personalValueNames();
    // A missing control and one of another class both give a null cast, and both end the run
    // through qFatal. The QVERIFY macros return from the enclosing function without a value, so
    // they don't fit a helper that must return a pointer. The option controls exist only after the
    // first Show, so a form opened with show set to false can't be asked yet.
    template <class T> T *control(TMainOptionForm *form, const QString &option)
    {
        auto *c = qobject_cast<T *>(form->OptionControl(option));
        if (!c)
            qFatal("no control for %s", qPrintable(option));
        return c;
    }

    // Members are destroyed in reverse order, so this order matters: the form goes first, then the
    // prompt scope before the service it refers to, and the connection before its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    std::unique_ptr<QTemporaryDir> m_settings;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    std::unique_ptr<TMainOptionForm> m_form;
};

// Runs once before all tests. The refusal used by refusedStoreIsReportedAndFormStaysOpen is a real
// database error: the trigger fires for each insert or update on OPTION_VALUE but raises only for
// the code Line3Info, so other options store normally. The exception has to exist before the
// trigger that names it can be compiled.
void TestOptionsDialogForm::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_OPTION_REFUSED 'refused'"));
    run(*m_db,
        QStringLiteral("CREATE TRIGGER OPTION_VALUE_REFUSE FOR OPTION_VALUE BEFORE INSERT OR "
                       "UPDATE AS BEGIN IF (NEW.OPTION_CODE = 'Line3Info') THEN "
                       "EXCEPTION E_OPTION_REFUSED; END"));
    m_c = std::make_unique<Connected>(*m_db);
    // From here on message and file questions are answered from m_prompts. A test scripts the
    // answer before the action that asks, then checks the counts of pending and unexpected
    // prompts.
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

// Runs before each test and each data row. Option values can come from the settings directory, the
// two tables or the ini file, so all of them are emptied, and a test starts from factory values
// such as LocalNumber "0000".
void TestOptionsDialogForm::init()
{
    // The new directory is made before the old one is deleted, so their paths differ. No form is
    // alive at this point, since cleanup has already destroyed the last one.
    m_settings = std::make_unique<QTemporaryDir>();
    TRegistry::SetStorageDirectory(m_settings->path());
    run(*m_db, QStringLiteral("DELETE FROM OPTION_VALUE"));
    run(*m_db, QStringLiteral("DELETE FROM OPTIONS"));
    // The result is ignored on purpose of simplicity: the file need not exist, and remove then
    // just returns false.
    QFile::remove(m_c->folder.dir.filePath(QStringLiteral("zbvapp.ini")));
    m_prompts.clear();
    // Inside the open periods of the factory settings, so the period check has nothing to say.
    m_c->folder.environment.setNow(QDateTime(QDate(2001, 3, 15), QTime(10, 0)));
}

// Runs after each test, also after a failed or skipped one, so a form left open by an early return
// doesn't reach the next test. The final check holds the form to its side of the bargain: once it
// is destroyed, MainOptions must be null again.
void TestOptionsDialogForm::cleanup()
{
    m_form.reset();
    SetMainOptionUserProvider(nullptr);
    QCOMPARE(MainOptions(), nullptr);
}

TMainOptionForm *TestOptionsDialogForm::open(bool administrator, bool show)
{
    // Set before the form is created, so that the form can ask who the user is while it loads. The
    // flag is captured by value because the provider is kept and called after open has returned.
    SetMainOptionUserProvider([administrator] {
        TMainOptionUser user;
        user.Administrator = administrator;
        user.UserID = administrator ? QStringLiteral("BOSS") : QStringLiteral("CLERK");
        user.Role = administrator ? QStringLiteral("ADM") : QStringLiteral("STAFF");
        return user;
    });
    // The new form is built before reset deletes the old one, so a second open within one test
    // would have two forms alive for a moment. The tests here open once each.
    m_form.reset(CreateMainOptionForm(nullptr));
    // Folder options are left unset in the test database; their question is answered here.
    m_form->GetOptions()->ValidationOn = false;
    if (show)
        m_form->Show();
    return m_form.get();
}

// Switches an administrator's form to editing the shared defaults. Index 0 of the radio group is
// the defaults mode and index 1 the personal one. The answer is scripted first because the click
// handler asks its question at once. A failed QVERIFY in here returns only from this helper: the
// test is marked failed, but its remaining lines still run.
void TestOptionsDialogForm::toDefaults(TMainOptionForm *form)
{
    m_prompts.expectMessage(mrOk, mainoption::SChangeModes);
    auto *mode = form->findChild<TRadioGroup *>(QStringLiteral("ModeRG"));
    mode->SetItemIndex(0);
    form->ModeRGClick();
    QVERIFY(form->DefaultsMode());
}

// Counts over an attachment and transaction of its own. Firebird doesn't show uncommitted changes
// to other transactions, so the count covers only rows that the form has really committed.
int TestOptionsDialogForm::optionRows()
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    fb::Statement s(a, t, QStringLiteral("SELECT COUNT(*) FROM OPTION_VALUE"));
    fb::ResultSet c = s.openCursor();
    // COUNT(*) yields one row even for an empty table, so the result of the fetch needs no check.
    c.fetchNext();
    return c.asString(0).toInt();
}

QString TestOptionsDialogForm::rowValue(const QString &code, bool *exists)
{
    return optionstest::rowValue(*m_db, code, exists);
}

// A value that was not stored comes back as an invalid QVariant, which lets the tests tell an
// untouched option from one stored as empty or False.
QVariant TestOptionsDialogForm::personal(const QString &group, const QString &name)
{
    return optionstest::personal(group, name);
}

// Collects names only, not their data, so comparing two results shows values added or removed, not
// values rewritten. A group whose key doesn't exist is left out of the map; a key that exists
// without values appears with an empty list, so a newly made empty key shows up as a difference
// too.
QMap<QString, QStringList> TestOptionsDialogForm::personalValueNames()
{
    QMap<QString, QStringList> names;
    for (const QString &group : options::OptionCatalogueGroups()) {
        TRegistry r;
        // Passing false opens the key without creating it, so that taking the snapshot doesn't
        // itself change what is compared.
        if (r.OpenKey(DlgOptionsKey + u'\\' + group, false))
            names.insert(group, r.GetValueNames());
    }
    return names;
}

void TestOptionsDialogForm::opensForAdministratorAndUser_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::newRow("administrator") << true;
    QTest::newRow("user") << false;
}

void TestOptionsDialogForm::opensForAdministratorAndUser()
{
    QFETCH(bool, administrator);
    // Taken before the form exists, so a write made while loading or showing would change the
    // count compared further down.
    const int rowsBefore = optionRows();
    TMainOptionForm *form = open(administrator);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Caption(), mainoption::SCaptionPersonal);
    QCOMPARE(MainOptionForm, form);
    QCOMPARE(MainOptions(), form->GetOptions());
    QCOMPARE(GlobalOptionByName(QStringLiteral("LocalNumber"))->AsString(), QStringLiteral("0000"));

    // Every declared option is an item with a control on one of the pages.
    const auto catalogue = options::OptionCatalogue();
    // The equal count rules out extra items that the catalogue doesn't know; the loop after it
    // rules out catalogue entries without a control.
    QCOMPARE(form->GetOptions()->FormItems().size(), qsizetype(catalogue.size()));
    for (const TzbvOptionCatalogueEntry &entry : catalogue)
        QVERIFY2(form->OptionControl(QString::fromUtf8(entry.Name)), entry.Name);
    for (const QString &caption : mainoption::OptionPageCaptions())
        QVERIFY2(form->PageByCaption(caption), qPrintable(caption));

    // A widget that doesn't exist counts as not visible, and so does one under a hidden parent.
    // The negative check on OverrideBtn therefore gets its weight from the administrator branch at
    // the end, where the same button must be found and visible.
    const auto visible = [form](const char *name) {
        auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    // Comparing with the flag covers both data rows in one line: shown for the administrator,
    // hidden for the user.
    QCOMPARE(visible("ModeRG"), administrator);
    QCOMPARE(visible("ColorCodesGB"), administrator);
    QVERIFY(!visible("OverrideBtn"));
    QVERIFY(!visible("ResetBtn"));
    QVERIFY(visible("OKBtn") && visible("CancelBtn"));

    // User values mode: administrator-only controls are locked, personal ones open.
    QVERIFY(!form->OptionControl(QStringLiteral("LocalNumber"))->isEnabled());
    QVERIFY(form->OptionControl(QStringLiteral("EMailHost"))->isEnabled());
    // The secret is typed unseen.
    QCOMPARE(control<TEdit>(form, QStringLiteral("EmailPassword"))->echoMode(),
             QLineEdit::Password);
    // Opening stores nothing.
    QCOMPARE(optionRows(), rowsBefore);
    QCOMPARE(m_prompts.unexpectedCount(), 0);

    if (administrator) {
        toDefaults(form);
        QCOMPARE(form->Caption(), mainoption::SCaptionDefaults);
        QVERIFY(visible("OverrideBtn"));
        QVERIFY(form->OptionControl(QStringLiteral("LocalNumber"))->isEnabled());
    }
}

// The option rows are inserted before open, because the values are loaded when the form is created
// and the controls are built later from those loaded values.
void TestOptionsDialogForm::controlsAreMadeOnTheFirstShow()
{
    // A period type other than the spins' own shows whether the late spins follow the load.
    run(*m_db, QStringLiteral("INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE, "
                              "USER_CAN_OVERRIDE) VALUES ('PeriodTypeStr', 'Q', 'F')"));
    run(*m_db, QStringLiteral("INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE, "
                              "USER_CAN_OVERRIDE) VALUES ('DefaultOfficeType', 'LOC', 'F')"));
    TMainOptionForm *form = open(true, false);
    // Loaded hidden, as the main window loads it: the options answer, no page is built yet.
    QCOMPARE(GlobalOptionByName(QStringLiteral("PeriodTypeStr"))->AsString(), QStringLiteral("Q"));
    QVERIFY(!form->OptionControlsMade());
    // Before the first Show the lookup answers null, so it is called directly here; control would
    // end the run.
    QCOMPARE(form->OptionControl(QStringLiteral("LocalNumber")), nullptr);

    form->Show();
    QVERIFY(form->OptionControlsMade());
    for (const TzbvOptionCatalogueEntry &entry : options::OptionCatalogue())
        QVERIFY2(form->OptionControl(QString::fromUtf8(entry.Name)), entry.Name);
    QCOMPARE(control<TEdit>(form, QStringLiteral("LocalNumber"))->Text(), QStringLiteral("0000"));
    QCOMPARE(control<TComboBox>(form, QStringLiteral("DefaultOfficeType"))->Text(),
             QStringLiteral("LOC"));
    // The stored 'Q' must arrive as ptQuarterly in all four spins, although they were made after
    // the options had been loaded.
    for (const char *name : {"FirstOpenPeriod", "LastOpenPeriod", "DefaultPeriod", "WorkingPeriod"})
        QCOMPARE(control<TzbvDBPeriodSpin>(form, QString::fromLatin1(name))->PeriodType(),
                 ptQuarterly);
    // The edition's own additions come with the pages.
    auto *duesLetter = form->findChild<TCheckBox *>(QStringLiteral("DuesLetterCB"));
    // isVisibleTo asks whether the box would be seen if its page were shown, so the Web page
    // needn't be the current one.
    QVERIFY(duesLetter && duesLetter->isVisibleTo(form->PageByCaption(QStringLiteral("Web"))));
    QCOMPARE(form->StoredDuesLetter(), QStringLiteral("True"));
    QVERIFY(form->findChild<TButton *>(QStringLiteral("ChangeRootBtn")));
}

// Takes a snapshot of every item, edits a check box, a text and a number, then cancels. The values
// are compared three ways: in the option items, in the personal store, and in the controls after
// the form is shown again.
void TestOptionsDialogForm::cancelRestoresEveryValue()
{
    TMainOptionForm *form = open(false);
    TzbvOptions *options = form->GetOptions();
    QHash<QString, QString> before;
    for (TzbvOptionItem *item : options->FormItems())
        before.insert(item->objectName(), item->AsStringNoOverride());

    control<TCheckBox>(form, QStringLiteral("ShowMaximized"))->SetChecked(false);
    auto *host = control<TEdit>(form, QStringLiteral("EMailHost"));
    // Typed keys are added to the text already there, so the edit is emptied first.
    host->clear();
    QTest::keyClicks(host, QStringLiteral("smtp.example.org"));
    control<TSpinEdit>(form, QStringLiteral("TransactionDisplayLimit"))->SetValue(55);
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("CancelBtn")), Qt::LeftButton);

    QVERIFY(!form->isVisible());
    for (TzbvOptionItem *item : options->FormItems())
        QVERIFY2(item->AsStringNoOverride() == before.value(item->objectName()),
                 qPrintable(item->objectName()));
    // The snapshot proves only that the items in memory were put back; these two lines show that
    // nothing was written to the personal store on the way.
    QCOMPARE(personal(QStringLiteral("ID"), QStringLiteral("EMailHost")), QVariant());
    QCOMPARE(personal(QStringLiteral("Startup"), QStringLiteral("ShowMaximized")), QVariant());
    // Any close sets the all-forms-maximised bit from the value in force (factory "True").
    QVERIFY(Application->Tag() & AllFormsMaximizedTagBit);

    // Shown again, the controls show the kept values, not the abandoned edits.
    form->Show();
    QCOMPARE(host->Text(), QString());
    QVERIFY(control<TCheckBox>(form, QStringLiteral("ShowMaximized"))->Checked());
}

// The user's counterpart of okStoresAdministratorRowsInDefaultsMode. The same ShowMaximized edit
// ends up as a personal value here and as a table row there, because the mode decides where OK
// writes.
void TestOptionsDialogForm::okStoresPersonalValuesForUsers()
{
    TMainOptionForm *form = open(false);
    auto *host = control<TEdit>(form, QStringLiteral("EMailHost"));
    QTest::keyClicks(host, QStringLiteral("smtp.example.org"));
    control<TCheckBox>(form, QStringLiteral("ShowMaximized"))->SetChecked(false);
    auto *password = control<TEdit>(form, QStringLiteral("EmailPassword"));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);

    QVERIFY(!form->isVisible());
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QCOMPARE(personal(QStringLiteral("ID"), QStringLiteral("EMailHost")).toString(),
             QStringLiteral("smtp.example.org"));
    QVERIFY(personal(QStringLiteral("Startup"), QStringLiteral("ShowMaximized")).isValid());
    QCOMPARE(GlobalOptionByName(QStringLiteral("ShowMaximized"))->AsBoolean(), false);
    // With ShowMaximized now False the bit must be clear, the opposite of the Cancel test, where
    // the kept value leaves it set.
    QVERIFY(!(Application->Tag() & AllFormsMaximizedTagBit));
    // Personal options never reach the shared table.
    bool exists = true;
    rowValue(QStringLiteral("EMailHost"), &exists);
    QVERIFY(!exists);
    // The secret is at rest only as cipher text, and the debug dump masks it.
    const QString stored =
        personal(QStringLiteral("ID"), QStringLiteral("EmailPassword")).toString();
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(QStringLiteral("s3cret")));
    auto *item =
        qobject_cast<TzbvOptionItem *>(GlobalOptionByName(QStringLiteral("EmailPassword")));
    // The item still gives the typed password back, which shows that the stored text can be
    // decrypted and wasn't merely scrambled.
    QCOMPARE(item->PlainText(), QStringLiteral("s3cret"));
    const QString dump = mainoption::OptionsDebugDump(*form->GetOptions()).join(u'\n');
    // Neither form of the secret may be dumped: this line rules out the cipher text, and the next
    // expects the mask in place of the value. The dump puts "Value:" straight after the option
    // name, hence the run-together words in the expected texts.
    QVERIFY(!dump.contains(stored));
    QVERIFY(dump.contains(QStringLiteral("Option: EmailPasswordValue: ********")));
    QVERIFY(dump.contains(QStringLiteral("Option: EMailHostValue: smtp.example.org")));

    // Untouched controls wrote nothing: a date shown as "03/31/2001" is still the default.
    QCOMPARE(personal(QStringLiteral("Financial"), QStringLiteral("TransactionDisplayLimit")),
             QVariant());
    QCOMPARE(personal(QStringLiteral("DataEntry"), QStringLiteral("ZoomPercent")), QVariant());
}

// OK in the defaults mode writes to OPTION_VALUE, returns the form to the personal mode and
// reloads, so the new LocalNumber is in force without opening the form again.
void TestOptionsDialogForm::okStoresAdministratorRowsInDefaultsMode()
{
    TMainOptionForm *form = open(true);
    toDefaults(form);
    auto *local = control<TEdit>(form, QStringLiteral("LocalNumber"));
    local->clear();
    QTest::keyClicks(local, QStringLiteral("1234"));
    control<TCheckBox>(form, QStringLiteral("ShowMaximized"))->SetChecked(false);
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);

    QVERIFY(!form->isVisible());
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QCOMPARE(rowValue(QStringLiteral("LocalNumber")), QStringLiteral("1234"));
    // A personal option edited in the defaults mode sets the administrator's default.
    QCOMPARE(rowValue(QStringLiteral("ShowMaximized")), QStringLiteral("False"));
    QCOMPARE(personal(QStringLiteral("Startup"), QStringLiteral("ShowMaximized")), QVariant());
    // OK left the defaults mode; the value in force is read back.
    QVERIFY(!form->DefaultsMode());
    QCOMPARE(GlobalOptionByName(QStringLiteral("LocalNumber"))->AsString(), QStringLiteral("1234"));
    QCOMPARE(form->Caption(), mainoption::SCaptionPersonal);
}

void TestOptionsDialogForm::modifyFolderFillsTheFocusedFolderEdit()
{
    TMainOptionForm *form = open(true);
    toDefaults(form);
    form->activateWindow();
    // Keyboard focus goes only to a widget in the active window, so the window is activated and
    // the events are processed before the focus is relied on.
    QApplication::setActiveWindow(form);
    auto *folder = control<TEdit>(form, QStringLiteral("AddedReportDirectory"));
    folder->setFocus();
    QCoreApplication::processEvents();
    // The rest of the test depends on the form having noted this edit as the last option control.
    // Where focus can't be given, the test is skipped, because a failure would say nothing about
    // the button.
    if (form->LastOptionControl() != folder)
        QSKIP("the window system gives no focus here");
    auto *modify = form->findChild<TButton *>(QStringLiteral("ModifyFolderBtn"));
    QVERIFY(modify);

    // Cancelled: the edit keeps its text.
    folder->SetText(QStringLiteral("kept"));
    // An empty file name stands for a cancelled folder choice.
    m_prompts.expectFile(QString());
    modify->Click();
    QCOMPARE(folder->Text(), QStringLiteral("kept"));

    // Chosen: the folder with a trailing separator.
    const QString chosen = m_settings->path();
    m_prompts.expectFile(chosen);
    modify->Click();
    QCOMPARE(folder->Text(), chosen + QDir::separator());
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

// The edit is disabled for a user, so its text is set by code. OK must still drop the 9999: no row
// appears and the value in force stays "0000".
void TestOptionsDialogForm::userCannotStoreAdministratorOptions()
{
    TMainOptionForm *form = open(false);
    // Even a locked control changed by code is not copied back for a user.
    control<TEdit>(form, QStringLiteral("LocalNumber"))->SetText(QStringLiteral("9999"));
    form->OKBtnClick();
    bool exists = true;
    rowValue(QStringLiteral("LocalNumber"), &exists);
    QVERIFY(!exists);
    QCOMPARE(GlobalOptionByName(QStringLiteral("LocalNumber"))->AsString(), QStringLiteral("0000"));
}

// Both snapshots are taken before the first switch, so writes made on entering the defaults mode
// would be noticed as well as those made on leaving it.
void TestOptionsDialogForm::modeRoundTripWritesNothing()
{
    TMainOptionForm *form = open(true);
    const int rows = optionRows();
    const QMap<QString, QStringList> personalBefore = personalValueNames();
    toDefaults(form);
    // Each switch asks its own question and uses up one scripted answer; the one in toDefaults
    // covers only the way in.
    m_prompts.expectMessage(mrOk, mainoption::SChangeModes);
    form->findChild<TRadioGroup *>(QStringLiteral("ModeRG"))->SetItemIndex(1);
    form->ModeRGClick();
    QVERIFY(!form->DefaultsMode());
    QCOMPARE(optionRows(), rows);
    QCOMPARE(personalValueNames(), personalBefore);

    // Cancelling the question leaves the mode as it was.
    m_prompts.expectMessage(mrCancel, mainoption::SChangeModes);
    form->findChild<TRadioGroup *>(QStringLiteral("ModeRG"))->SetItemIndex(0);
    form->ModeRGClick();
    QVERIFY(!form->DefaultsMode());
    // The test had already moved the radio group to 0, so the form must set it back to 1 for the
    // group to agree with the mode still in force.
    QCOMPARE(form->findChild<TRadioGroup *>(QStringLiteral("ModeRG"))->ItemIndex(), 1);
}

// After a successful OK the form is hidden and back in the personal mode. After a refused one it
// must stay visible and in the defaults mode, so that the administrator can correct the value and
// try again.
void TestOptionsDialogForm::refusedStoreIsReportedAndFormStaysOpen()
{
    TMainOptionForm *form = open(true);
    toDefaults(form);
    QTest::keyClicks(control<TEdit>(form, QStringLiteral("Line3Info")), QStringLiteral("refused"));
    m_prompts.expectMessage(mrOk, zbvoptions::SStoreFailed);
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);

    // No pending prompt means that the failure was reported; no unexpected one means that nothing
    // else was asked. Both are needed to prove exactly one message.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QVERIFY(m_prompts.messageTexts().join(u'\n').contains(QStringLiteral("Line3Info")));
    QVERIFY(form->isVisible());
    QVERIFY(form->DefaultsMode());
    bool exists = true;
    rowValue(QStringLiteral("Line3Info"), &exists);
    QVERIFY(!exists);
}

// Two time fields get text that isn't a time: one out of range, one a date. Only one message is
// scripted, so both complaints have to come in a single box. The second half corrects the fields
// on the same form and shows that OK then works.
void TestOptionsDialogForm::valuesOfTheWrongKindAreRefusedOnOK()
{
    TMainOptionForm *form = open(true);
    toDefaults(form);
    const int rows = optionRows();
    QTest::keyClicks(control<TEdit>(form, QStringLiteral("AutoShutdownStartTime")),
                     QStringLiteral("25:99"));
    QTest::keyClicks(control<TEdit>(form, QStringLiteral("AutoShutdownEndTime")),
                     QStringLiteral("03/31/2001"));
    QTest::keyClicks(control<TEdit>(form, QStringLiteral("LocalNumber")), QStringLiteral("12"));
    m_prompts.expectMessage(mrOk, SOptionValuesInvalid);
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);

    QCOMPARE(m_prompts.unexpectedCount(), 0);
    const QString said = m_prompts.messageTexts().join(u'\n');
    QVERIFY(said.contains(QStringLiteral("\"25:99\" is not a time of day")));
    QVERIFY(said.contains(QStringLiteral("\"03/31/2001\" is not a time of day")));
    // Nothing was stored, not even the valid edit, and the form stays open to correct them.
    QVERIFY(form->isVisible());
    QCOMPARE(optionRows(), rows);

    auto *start = control<TEdit>(form, QStringLiteral("AutoShutdownStartTime"));
    start->clear();
    QTest::keyClicks(start, QStringLiteral("17:30"));
    // Emptied and not corrected: a blank time is accepted, so the second OK goes through.
    control<TEdit>(form, QStringLiteral("AutoShutdownEndTime"))->clear();
    QTest::mouseClick(form->findChild<TButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(rowValue(QStringLiteral("AutoShutdownStartTime")), QStringLiteral("17:30"));
}

void TestOptionsDialogForm::numberSpinsKeepToTheirRange_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("zoom percent") << "ZoomPercent" << 50 << 300;
    QTest::newRow("a percent") << "MinimumResources" << 0 << 100;
    QTest::newRow("a port") << "EmailPort" << 0 << 65535;
    QTest::newRow("a count") << "TransactionDisplayLimit" << 0 << 1000000;
}

// For each data row, first compares the limits set on the spin, then types beyond them to see that
// Value stays inside them even before the edit is finished.
void TestOptionsDialogForm::numberSpinsKeepToTheirRange()
{
    QFETCH(QString, option);
    QFETCH(int, min);
    QFETCH(int, max);
    TMainOptionForm *form = open(false);
    auto *spin = control<TSpinEdit>(form, option);
    QCOMPARE(spin->minimum(), min);
    QCOMPARE(spin->maximum(), max);
    // A minus sign or an eighth digit is not taken as typed.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("-5"));
    // In the zoom row a 5 left over from a refused minus is still below the minimum of 50, so
    // half-typed text must not come out as the value.
    QVERIFY(spin->Value() >= min);
    spin->selectAll();
    // Larger than every maximum in the table, the highest being 1000000.
    QTest::keyClicks(spin, QStringLiteral("99999999"));
    QVERIFY(spin->Value() <= max);
}

// This setting is kept in OPTIONS, not in OPTION_VALUE, so optionRows wouldn't see it and the
// table is queried directly. The first OK leaves the box alone and must write no row; the second
// follows a change and must write one.
void TestOptionsDialogForm::webDuesLetterWrittenOnlyWhenChanged()
{
    TMainOptionForm *form = open(true);
    QCOMPARE(form->StoredDuesLetter(), QStringLiteral("True"));
    auto *box = form->findChild<TCheckBox *>(QStringLiteral("DuesLetterCB"));
    QVERIFY(box->Checked());
    QCOMPARE(box->Caption(), mainoption::SDuesLetterVisible);
    form->OKBtnClick();
    QCOMPARE(Genutil::GetGenericSQLCount(QStringLiteral("SELECT COUNT(*) FROM OPTIONS")), 0);

    // The same form is shown again after OK, so box still points to a living control.
    form->Show();
    toDefaults(form);
    QVERIFY(box->isEnabled());
    box->SetChecked(false);
    // The caption states the current choice, so it has to follow the check box even when that is
    // changed by code.
    QCOMPARE(box->Caption(), mainoption::SDuesLetterHidden);
    form->OKBtnClick();
    QCOMPARE(mainoption::ReadWebDuesLetter(QStringLiteral("Tallyhall32Q")),
             QStringLiteral("False"));
    QCOMPARE(Genutil::GetThisGenericSQLReturnValue(
                 QStringLiteral(
                     "SELECT OVERRIDE FROM OPTIONS WHERE OPTIONCODE = 'WebShowKRQDuesLetter'"),
                 QStringLiteral("Tallyhall32Q"), QString()),
             QStringLiteral("F"));
}

// The same open form is clicked with the column present and again after it is gone. The second
// result differs only if the form looks for the column at the click and doesn't rely on what it
// found when it was opened.
void TestOptionsDialogForm::soundSearchNeedsTheCodeColumn()
{
    TMainOptionForm *form = open(true);
    toDefaults(form);
    auto *sound = control<TCheckBox>(form, QStringLiteral("SoundSearchEnabled"));
    auto *autoSound = control<TCheckBox>(form, QStringLiteral("SoundSearchAuto"));
    // Gives the box a known state, so that the click after it is sure to switch it on.
    sound->SetChecked(false);
    QTest::mouseClick(sound, Qt::LeftButton);
    QVERIFY(sound->Checked());
    QVERIFY(autoSound->isEnabled());
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QTest::mouseClick(sound, Qt::LeftButton);
    QVERIFY(!sound->Checked());

    // Last in this executable: the database loses the column.
    run(*m_db, QStringLiteral("DROP INDEX IX_MEMBER_METAPHONE"));
    run(*m_db, QStringLiteral("DROP INDEX IX_MEMBER_METAPHONE_NAME"));
    run(*m_db, QStringLiteral("ALTER TABLE MEMBER DROP METAPHONE_LAST_NAME"));
    m_prompts.expectMessage(mrOk, mainoption::SSoundSearchMissing);
    QTest::mouseClick(sound, Qt::LeftButton);
    // The refused click is taken back, and the dependent automatic option is locked along with it.
    QVERIFY(!sound->Checked());
    QVERIFY(!autoSound->isEnabled());
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

// Without the environment variable the test passes and does nothing. With it, the target directory
// has to exist already: save then returns false for a file it can't write, and the test fails.
void TestOptionsDialogForm::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    TMainOptionForm *form = open(true);
    toDefaults(form);
    form->resize(900, 640);
    // Lets the resize and the layout that follows it take effect before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(form->grab().save(QDir(dir).filePath(QStringLiteral("options-form.png"))));
}

// Makes the application object and runs the slots. The moc include below is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestOptionsDialogForm)
#include "tst_optionsdlg_form.moc"
