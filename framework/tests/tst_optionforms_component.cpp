// The options component on a form, on an embedded database: items bound to controls, values
// shown and read back, Cancel, read-only modes, override events, bad dates, the master property
// store, the audit rows, encrypted options and failed stores.

#include "controls/core/zbvCryptoUtil.h"
#include "controls/zbvDBPeriodSpin.h"
#include "controls/zbvDBPhoneEdits.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/MasterPropertySaver.h"
#include "framework/core/OptionUtil.h"
#include "framework/tests/OptionsTestSupport.h"
#include "framework/zbvOptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {
// The key given to each options object built here. The master property test opens it again to
// check that nothing was copied there.
const QString OptionsKey = QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Options");
const QString OptionsGroup = QStringLiteral("General");

// One option as a test declares it, turned into a live item by makeOptions. The tests fill it by
// position, so the order of the fields matters; a declaration that stops after the factory default
// leaves control null, which means an option without a control.
struct ItemDecl
{
    QString name;
    TzbvOptionType type = otPersonalOverrideOK;
    TzbvOptionDataType dataType = odtString;
    QString factory;
    QWidget *control = nullptr;
};
} // namespace

// The database, its connection and the prompt script live for the whole run, while the form and
// the registry folder are made anew for each test. A test builds its controls on m_form, binds
// them through makeOptions and then works on items or controls. The fixtures are locals of the
// test, so they are gone before cleanup deletes the form.
class TestOptionFormsComponent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsShowAndStoreValues();
    void cancelRestoresEveryValue();
    void readOnlyModes();
    void overrideEventsChangeAsStringOnly();
    void badDateGivesMessage();
    void masterPropertyStoreTakesPersonalValues();
    void auditRows();
    void encryptedOptionStoredEncrypted();
    void failedStoreIsReported();
    void folderChecks();
    void controlsSetUpFromOptions();
    void periodAndSpinEdits();

private:
    // Both objects live on the heap, so returning a Fixture from makeOptions does not move them
    // and the table pointer held by the options stays valid.
    struct Fixture
    {
        // Declared before options because members are destroyed in reverse order: the options hold
        // a plain pointer to this table and have to go first.
        std::unique_ptr<TzbvSQLDataSet> table;
        std::unique_ptr<TzbvOptions> options;
    };
    Fixture makeOptions(const QList<ItemDecl> &items, bool activate = true);
    QString rowValue(const QString &code, bool *exists = nullptr);
    QVariant personal(const QString &name);
    // Finds an item without side effects. The qualified call goes straight to the base class
    // lookup; calling OptionByName on the options object itself can show an error box for a bad
    // folder, as folderChecks expects. The result is used unchecked by the tests, so the name has
    // to be one the test declared.
    TzbvOptionItem *item(Fixture &f, const QString &name)
    {
        return qobject_cast<TzbvOptionItem *>(f.options->TzbvNoFormOptions::OptionByName(name));
    }

    // The order of these members matters on destruction: the connection below goes before the
    // database it was opened on, and m_scope goes before the m_prompts it was built with.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QWidget> m_form;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

// Runs once, before the first test. The schema is built in order of dependence: a trigger can only
// be created when its table, and the generator or exception it names, already exist.
void TestOptionFormsComponent::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // An audit table of the test's own, and a store the database refuses for one option.
    run(*m_db, QStringLiteral("CREATE TABLE OPTION_AUDIT (AUDIT_ID INTEGER NOT NULL PRIMARY KEY, "
                              "AUDIT_TIME TIMESTAMP, USER_ID VARCHAR(64), OPTION_NAME VARCHAR(64), "
                              "OLD_VALUE VARCHAR(1024), NEW_VALUE VARCHAR(1024))"));
    // Deleting the audit rows between tests does not reset this generator, so the keys go on
    // rising through the run. The audit test therefore relies on their order and not on their
    // values.
    run(*m_db, QStringLiteral("CREATE GENERATOR G_OPTION_AUDIT"));
    // Numbers a row that arrives without a key. With a step of 1 the keys follow the order of
    // insertion, which lets auditRows sort by AUDIT_ID.
    run(*m_db, QStringLiteral("CREATE TRIGGER OPTION_AUDIT_KEY FOR OPTION_AUDIT BEFORE INSERT AS "
                              "BEGIN IF (NEW.AUDIT_ID IS NULL) THEN "
                              "NEW.AUDIT_ID = GEN_ID(G_OPTION_AUDIT, 1); END"));
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_OPTION_REFUSED 'refused'"));
    // Only a row with the code 'Refused' raises the exception, on insert as well as on update.
    // Other options are stored as usual, so this trigger can stay in place for all tests.
    run(*m_db,
        QStringLiteral("CREATE TRIGGER OPTION_VALUE_REFUSE FOR OPTION_VALUE BEFORE INSERT OR "
                       "UPDATE AS BEGIN IF (NEW.OPTION_CODE = 'Refused') THEN "
                       "EXCEPTION E_OPTION_REFUSED; END"));
    m_c = std::make_unique<Connected>(*m_db);
    // Stays in force for the whole run, so message boxes reach m_prompts in every test. That is
    // why init has to clear the script and the recorded texts.
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

// Runs before each test and removes what the last one may have left: registry values, option rows,
// audit rows and recorded messages. Checks such as "no row exists" depend on this empty start.
void TestOptionFormsComponent::init()
{
    // Assigning the new folder deletes the old one with its contents, so the registry has to be
    // pointed at the new path straight away.
    m_settings = std::make_unique<QTemporaryDir>();
    TRegistry::SetStorageDirectory(m_settings->path());
    run(*m_db, QStringLiteral("DELETE FROM OPTION_VALUE"));
    run(*m_db, QStringLiteral("DELETE FROM OPTION_AUDIT"));
    m_prompts.clear();
    m_form = std::make_unique<QWidget>();
    // Qt reports a child as visible only while its parent is shown. Without this call the
    // isVisible() checks in readOnlyModes could not succeed.
    m_form->show();
}

// QtTest calls this even when a check has failed and left the test early. MasterProperties is
// global, so switching it off here keeps a failed master property test from changing where later
// tests store their values.
void TestOptionFormsComponent::cleanup()
{
    m_form.reset();
    MasterProperties.Active = false;
}

// Builds an options object with one item for each declaration, all in the same group. Pass false
// for activate when an item needs more than ItemDecl can say, such as a pick list, encryption or a
// read-only mode; the test then sets that and calls SetActive(true) itself.
TestOptionFormsComponent::Fixture
TestOptionFormsComponent::makeOptions(const QList<ItemDecl> &items, bool activate)
{
    Fixture f;
    f.table = optionstest::optionTable();
    f.options = std::make_unique<TzbvOptions>();
    f.options->setObjectName(QStringLiteral("Options"));
    f.options->SetOptionGroups({OptionsGroup});
    f.options->SetRegistryKey(OptionsKey);
    f.options->SetOptionTable(f.table.get());
    for (const ItemDecl &decl : items) {
        // The options object supplies the item class itself, so the test works with the same class
        // of item that the component makes for its own use.
        auto *it = qobject_cast<TzbvOptionItem *>(
            f.options->CreateaSheep(f.options->GetSheepClass(), f.options.get(), decl.name));
        Q_ASSERT(it);
        it->SetOptionType(decl.type);
        it->SetDataType(decl.dataType);
        it->SetFactoryDefault(decl.factory);
        it->SetGroup(OptionsGroup);
        // Bound last, when the type, data type, default and group of the item are known.
        it->SetWinControl(decl.control);
    }
    if (activate)
        f.options->SetActive(true);
    return f;
}

// The exists flag tells a missing row from a row whose value is empty; the returned string alone
// could not.
QString TestOptionFormsComponent::rowValue(const QString &code, bool *exists)
{
    return optionstest::rowValue(*m_db, code, exists);
}

// Reads a value from the user's own store, past the options object. An invalid QVariant means that
// nothing was stored, which is how the tests prove that a value was not written.
QVariant TestOptionFormsComponent::personal(const QString &name)
{
    return optionstest::personal(OptionsGroup, name);
}

// Takes values round the full circle: factory defaults to controls, user edits to items and store,
// and from the store into a second form.
void TestOptionFormsComponent::controlsShowAndStoreValues()
{
    auto *nameEdit = new TEdit(m_form.get());
    auto *flag = new TCheckBox(m_form.get());
    auto *style = new TComboBox(m_form.get());
    auto *start = new TDateTimePicker(m_form.get());
    auto *reports = new TEdit(m_form.get());
    Fixture f = makeOptions({{QStringLiteral("LocalName"), otPersonalOverrideOK, odtString,
                              QStringLiteral("Local 12"), nameEdit},
                             {QStringLiteral("ShowFlag"), otPersonalOverrideOK, odtBoolean,
                              QStringLiteral("False"), flag},
                             {QStringLiteral("VisualStyle"), otPersonalOverrideOK, odtString,
                              QStringLiteral("Windows"), nullptr},
                             {QStringLiteral("StartDate"), otPersonalOverrideOK, odtDate,
                              QStringLiteral("03/31/2001"), start},
                             {QStringLiteral("Reports"), otPersonalOverrideOK, odtString,
                              QStringLiteral("/srv/reports/"), reports}},
                            false);
    // This item was declared without a control so that its pick list is in place before the combo
    // box is bound. The combo box gets its entries from that list, as the check on Items() shows.
    item(f, QStringLiteral("VisualStyle"))
        ->SetPickList(
            {QStringLiteral("Windows"), QStringLiteral("Fusion"), QStringLiteral("Dark")});
    item(f, QStringLiteral("VisualStyle"))->SetWinControl(style);
    item(f, QStringLiteral("Reports"))->SetValidationType(ovtFolder);
    f.options->SetActive(true);

    // Item -> control.
    QCOMPARE(nameEdit->Text(), QStringLiteral("Local 12"));
    QVERIFY(!flag->Checked());
    QCOMPARE(style->Items(), QStringList({"Windows", "Fusion", "Dark"}));
    QCOMPARE(style->Text(), QStringLiteral("Windows"));
    QCOMPARE(start->Date().toDate(), QDate(2001, 3, 31));
    QCOMPARE(reports->Text(), QStringLiteral("/srv/reports/"));

    // Control -> item, as the user edits them.
    nameEdit->clear();
    QTest::keyClicks(nameEdit, QStringLiteral("Harbour Local"));
    // The click is aimed at the box near the left edge. The middle of a wide check box without a
    // caption can lie outside the part that reacts to the mouse.
    QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(5, flag->height() / 2));
    style->SetItemIndex(2);
    start->SetDate(TDateTime::fromDate(QDate(2024, 5, 1)));
    reports->SetText(QStringLiteral("/srv/other/"));
    QVERIFY(f.options->ReadFromOptionForm());
    QCOMPARE(item(f, QStringLiteral("LocalName"))->AsString(), QStringLiteral("Harbour Local"));
    QCOMPARE(item(f, QStringLiteral("ShowFlag"))->AsString(), QStringLiteral("True"));
    QCOMPARE(item(f, QStringLiteral("VisualStyle"))->AsString(), QStringLiteral("Dark"));
    // Dates are kept as text with the month first, so 1 May 2024 becomes 05/01/2024, the same form
    // as the factory default 03/31/2001.
    QCOMPARE(item(f, QStringLiteral("StartDate"))->AsString(), QStringLiteral("05/01/2024"));
    QCOMPARE(item(f, QStringLiteral("Reports"))->AsString(), QStringLiteral("/srv/other/"));
    // All five values changed, but Reports is the one item with a validation type, so it alone is
    // queued for checking. The list holds names in upper case.
    QCOMPARE(f.options->ValidationList(), QStringList{QStringLiteral("REPORTS")});
    QCOMPARE(personal(QStringLiteral("LocalName")).toString(), QStringLiteral("Harbour Local"));

    // A second form reads the stored values back into its controls.
    m_form = std::make_unique<QWidget>();
    // Replacing m_form has deleted the first form and its controls, although f lives on to the end
    // of the test. From here on only g is used.
    auto *nameEdit2 = new TEdit(m_form.get());
    auto *flag2 = new TCheckBox(m_form.get());
    auto *start2 = new TDateTimePicker(m_form.get());
    // The factory defaults are the same as before and differ from the edited values, so the checks
    // below can only pass if the values come from the store.
    Fixture g = makeOptions({{QStringLiteral("LocalName"), otPersonalOverrideOK, odtString,
                              QStringLiteral("Local 12"), nameEdit2},
                             {QStringLiteral("ShowFlag"), otPersonalOverrideOK, odtBoolean,
                              QStringLiteral("False"), flag2},
                             {QStringLiteral("StartDate"), otPersonalOverrideOK, odtDate,
                              QStringLiteral("03/31/2001"), start2}});
    QCOMPARE(nameEdit2->Text(), QStringLiteral("Harbour Local"));
    QVERIFY(flag2->Checked());
    QCOMPARE(start2->Date().toDate(), QDate(2024, 5, 1));
    QVERIFY(m_prompts.messageTexts().isEmpty());
}

// Covers text, check box, combo box and date picker together. The edits are made in the controls
// alone, and refreshing has to bring the old values back without storing anything.
void TestOptionFormsComponent::cancelRestoresEveryValue()
{
    auto *edit = new TEdit(m_form.get());
    auto *check = new TCheckBox(m_form.get());
    auto *combo = new TComboBox(m_form.get());
    auto *picker = new TDateTimePicker(m_form.get());
    Fixture f = makeOptions(
        {{QStringLiteral("A"), otPersonalOverrideOK, odtString, QStringLiteral("alpha"), edit},
         {QStringLiteral("B"), otPersonalOverrideOK, odtBoolean, QStringLiteral("True"), check},
         {QStringLiteral("C"), otPersonalOverrideOK, odtInteger, QStringLiteral("1"), combo},
         {QStringLiteral("D"), otPersonalOverrideOK, odtDate, QStringLiteral("01/15/2020"),
          picker}},
        false);
    // For an integer option the combo box works by index: the default "1" selects the second
    // entry, "one". The entries have to be there before activation, since an empty list has no
    // entry to select.
    combo->SetItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
    f.options->SetActive(true);
    QCOMPARE(combo->ItemIndex(), 1);

    edit->SetText(QStringLiteral("changed"));
    check->SetChecked(false);
    combo->SetItemIndex(2);
    picker->SetDate(TDateTime::fromDate(QDate(2030, 1, 1)));
    f.options->RefreshOptionsData(); // what the form's Cancel does

    QCOMPARE(edit->Text(), QStringLiteral("alpha"));
    QVERIFY(check->Checked());
    QCOMPARE(combo->ItemIndex(), 1);
    QCOMPARE(picker->Date().toDate(), QDate(2020, 1, 15));
    // An invalid value for each name shows that the discarded edits never reached the user's
    // store.
    for (const char *name : {"A", "B", "C", "D"})
        QVERIFY2(!personal(name).isValid(), qPrintable(name));
}

// Runs the same five controls through user mode, administrator setup and user mode again. Whether
// a control is enabled, shown or coloured depends on the option type, the mode and the item's
// WhenReadOnly setting.
void TestOptionFormsComponent::readOnlyModes()
{
    auto *adminOnly = new TEdit(m_form.get());
    auto *invisible = new TEdit(m_form.get());
    auto *allow = new TEdit(m_form.get());
    auto *mine = new TEdit(m_form.get());
    auto *designedHidden = new TEdit(m_form.get());
    // Hidden before the item is bound, as a form's designer might do. The component has to respect
    // this even for an option that the user may change.
    designedHidden->setVisible(false);
    Fixture f = makeOptions(
        {{QStringLiteral("AdminOnly"), otAdminOnly, odtString, QStringLiteral("a"), adminOnly},
         {QStringLiteral("Invisible"), otAdminOnly, odtString, QStringLiteral("b"), invisible},
         {QStringLiteral("Allow"), otAdminCanAllowOverride, odtString, QStringLiteral("c"), allow},
         {QStringLiteral("Mine"), otPersonalOverrideOK, odtString, QStringLiteral("d"), mine},
         {QStringLiteral("Hidden"), otPersonalOverrideOK, odtString, QStringLiteral("e"),
          designedHidden}},
        false);
    // AdminOnly keeps the default setting, so one administrator option is expected greyed but
    // visible and this one hidden, for the same lack of permission.
    item(f, QStringLiteral("Invisible"))->SetWhenReadOnly(roInvisible);
    item(f, QStringLiteral("Allow"))->SetWhenReadOnly(roInvisible);
    f.options->SetActive(true);

    // A normal user.
    QVERIFY(!adminOnly->isEnabled());
    QVERIFY(adminOnly->isVisible());
    QVERIFY(!invisible->isVisible());
    QVERIFY(!allow->isVisible());
    QVERIFY(mine->isEnabled() && mine->isVisible());
    QVERIFY(!designedHidden->isVisible());
    QCOMPARE(adminOnly->Color(), clWindow);

    // OK in user mode does not copy an option the user may not change, even if edited.
    adminOnly->SetText(QStringLiteral("edited"));
    // Skipping a protected option does not count as a failure, so the call still returns true.
    QVERIFY(f.options->ReadFromOptionForm());
    QCOMPARE(item(f, QStringLiteral("AdminOnly"))->AsString(), QStringLiteral("a"));
    // Starts as true so that the check below passes only if the lookup itself reports that there
    // is no row.
    bool exists = true;
    rowValue(QStringLiteral("AdminOnly"), &exists);
    QVERIFY(!exists);

    // The administrator setting the defaults.
    f.options->SetIsAdministrator(true);
    f.options->SetAdminSetupMode(true);
    QVERIFY(adminOnly->isEnabled() && adminOnly->isVisible());
    QVERIFY(invisible->isVisible());
    QVERIFY(allow->isEnabled() && allow->isVisible());
    QVERIFY(!designedHidden->isVisible()); // stays hidden in every mode
    // In setup mode the colour shows who controls an option: red for administrator only, yellow
    // for one that could be opened to users but is not, lime once it is, and the plain window
    // colour for a personal one.
    QCOMPARE(adminOnly->Color(), clRed);
    QCOMPARE(allow->Color(), clYellow);
    QCOMPARE(mine->Color(), clWindow);
    // Granting the override recolours the control at once, without a new activation or a change of
    // mode.
    item(f, QStringLiteral("Allow"))->SetCanOverride(true);
    QCOMPARE(allow->Color(), clLime);
    adminOnly->SetText(QStringLiteral("site value"));
    QVERIFY(f.options->ReadFromOptionForm());
    // In setup mode the same save that skipped this option before writes it to the shared table.
    QCOMPARE(rowValue(QStringLiteral("AdminOnly")), QStringLiteral("site value"));

    // Back to user mode: the permitted option is open to the user now.
    f.options->SetAdminSetupMode(false);
    QVERIFY(allow->isEnabled() && allow->isVisible());
    QVERIFY(!adminOnly->isEnabled());
    QCOMPARE(adminOnly->Text(), QStringLiteral("site value"));
}

// The override events change what AsString returns, while the stored value stays readable through
// AsStringNoOverride. ReportDir and Plain start with the same text, so any difference between them
// comes from the validation type.
void TestOptionFormsComponent::overrideEventsChangeAsStringOnly()
{
    Fixture f = makeOptions(
        {{QStringLiteral("ReportDir"), otPersonalOverrideOK, odtString, QStringLiteral("/old/")},
         {QStringLiteral("Plain"), otPersonalOverrideOK, odtString, QStringLiteral("/old/")},
         {QStringLiteral("Forced"), otPersonalOverrideOK, odtString, QStringLiteral("x")}});
    TzbvOptionItem *dir = item(f, QStringLiteral("ReportDir"));
    dir->SetValidationType(ovtFolder);
    // The handler edits the value in place. It is applied to folder options, so "/old/" becomes
    // "/mapped/" for ReportDir only.
    f.options->OnOverideDirectoryOption = [](TzbvOptionItem *, QString &value) {
        value.replace(QStringLiteral("/old/"), QStringLiteral("/mapped/"));
    };
    QCOMPARE(dir->AsString(), QStringLiteral("/mapped/"));
    QCOMPARE(dir->AsStringNoOverride(), QStringLiteral("/old/"));
    QCOMPARE(item(f, QStringLiteral("Plain"))->AsString(),
             QStringLiteral("/old/")); // no folder option
    // The folder edit shows and stores the stored folder, never the mapped one.
    auto *edit = new TEdit(m_form.get());
    dir->SetWinControl(edit);
    f.options->WriteToOptionForm();
    QCOMPARE(edit->Text(), QStringLiteral("/old/"));
    // If the edit had shown the mapped folder, this save would have written "/mapped/" over the
    // stored "/old/".
    QVERIFY(f.options->ReadFromOptionForm());
    QCOMPARE(dir->AsStringNoOverride(), QStringLiteral("/old/"));

    // The overridden flag tells the caller that the text was replaced. Plain is not named here, so
    // the flag stays as it was passed in.
    f.options->OnGenericOverrideOption = [](TzbvOptionItem *it, QString &value, bool &overridden) {
        if (it->objectName() == QLatin1String("Forced") ||
            it->objectName() == QLatin1String("ReportDir")) {
            value = QStringLiteral("generic");
            overridden = true;
        }
    };
    QCOMPARE(item(f, QStringLiteral("Forced"))->AsString(), QStringLiteral("generic"));
    QCOMPARE(item(f, QStringLiteral("Forced"))->AsStringNoOverride(), QStringLiteral("x"));
    QCOMPARE(dir->AsString(), QStringLiteral("generic")); // asked first, wins over the folder map
    // Typed reads go through the overrides too.
    TzbvNoFormOptionItem *base = item(f, QStringLiteral("Forced"));
    // The call is made through a base class pointer. The text it has to judge is "generic", which
    // does not count as True.
    QVERIFY(!base->AsBoolean());
}

void TestOptionFormsComponent::badDateGivesMessage()
{
    Fixture f = makeOptions(
        {{QStringLiteral("Period"), otPersonalOverrideOK, odtDate, QStringLiteral("03/31/2001")}});
    TzbvOptionItem *period = item(f, QStringLiteral("Period"));
    // Expected messages are queued before the calls that cause them. Two are needed, covering the
    // bad write and the read that follows it.
    m_prompts.expectMessage(mrOk, QStringLiteral("Cannot write/save date option for: Period"));
    m_prompts.expectMessage(mrOk, QStringLiteral("Cannot write/save date option for: Period"));
    TDateTime value;
    period->SetAsString(QStringLiteral("no date")); // stores today's date in its place
    value = period->AsDate();                       // no exception
    QCOMPARE(value.toDate(), Date().toDate());
    QCOMPARE(m_prompts.messageTexts().size(), 2);
    // Together with the count above, this shows that the boxes were exactly the two that were
    // scripted.
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // A good date reads silently.
    period->SetAsString(QStringLiteral("03-15-2001"));
    // Dashes are accepted between the parts as well as slashes, with the month still first.
    QCOMPARE(period->AsDate().toDate(), QDate(2001, 3, 15));
    QCOMPARE(m_prompts.messageTexts().size(), 2);
}

// While the global master property store is active, it replaces the storage type set on the
// options object. Personal values then go to an INI file for each user and not to the usual store.
void TestOptionFormsComponent::masterPropertyStoreTakesPersonalValues()
{
    QTemporaryDir network;
    // Only a path inside the temporary folder; the test does not create "users" itself.
    MasterProperties.NetworkIniFolder = network.filePath(QStringLiteral("users"));
    // Supplies the user part of the file name, so the file checked below ends in "_tester.ini".
    MasterProperties.OnGetUserID = [](QString &id) { id = QStringLiteral("tester"); };
    Fixture f = makeOptions(
        {{QStringLiteral("Colour"), otPersonalOverrideOK, odtString, QStringLiteral("blue")}},
        false);
    f.options->SetStorageType(stpIniFileToRegistry);
    MasterProperties.Active = true;
    // The type set above was stpIniFileToRegistry. The object reports plain INI storage as soon as
    // the master store is switched on, even before it is activated itself.
    QCOMPARE(f.options->StorageType(), stpIniFile);
    const QString file = f.options->UserINIFileName();
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("tallyhall_tester.ini"));
    f.options->SetActive(true);
    item(f, QStringLiteral("Colour"))->SetAsString(QStringLiteral("green"));

    // Reads the file directly, so the check does not depend on the options object that wrote it.
    TIniFile ini(file);
    QCOMPARE(ini.ReadString(OptionsGroup, QStringLiteral("Colour"), QString()),
             QStringLiteral("green"));
    QVERIFY(!personal(QStringLiteral("Colour")).isValid());
    TRegistry r;
    // Passing false keeps OpenKey from creating the key. A missing key is already proof enough,
    // and ValueExists is asked only when the key could be opened.
    QVERIFY(!r.OpenKey(OptionsKey, false) ||
            !r.ValueExists(QStringLiteral("Options"))); // no copy to the registry

    // The object's own setting was covered and not lost: it shows again once the master store is
    // off.
    MasterProperties.Active = false;
    QCOMPARE(f.options->StorageType(), stpIniFileToRegistry);
}

// Makes five assignments and expects three audit rows, which shows when a row is written and what
// it may reveal.
void TestOptionFormsComponent::auditRows()
{
    // Declared before the fixture, so it is destroyed after the options object that keeps a
    // pointer to it.
    TzbvSQLDataSet audit;
    audit.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    audit.SQL().SetText(QStringLiteral("Select * From Option_Audit"));
    audit.TableList().Add(QStringLiteral("OPTION_AUDIT"));
    Fixture f = makeOptions(
        {{QStringLiteral("Line1Info"), otAdminOnly, odtString, QStringLiteral("Tallyhall")},
         {QStringLiteral("MailPassword"), otAdminOnly, odtString, QString()},
         {QStringLiteral("Quiet"), otAdminOnly, odtString, QString()}});
    item(f, QStringLiteral("MailPassword"))->SetEncrypted(true);
    item(f, QStringLiteral("Quiet"))->SetAudit(false);
    f.options->SetOptionAuditTable(&audit);
    f.options->SetIsAdministrator(true);
    f.options->SetAdminSetupMode(true);
    item(f, QStringLiteral("Line1Info"))->SetAsString(QStringLiteral("Harbour Union"));
    // The same value a second time: nothing changes, so no row is expected for it.
    item(f, QStringLiteral("Line1Info"))->SetAsString(QStringLiteral("Harbour Union"));
    item(f, QStringLiteral("Line1Info"))->SetAsString(QStringLiteral("Tallyhall"));
    item(f, QStringLiteral("MailPassword"))->SetAsString(QStringLiteral("hunter2"));
    item(f, QStringLiteral("Quiet"))->SetAsString(QStringLiteral("x"));

    // Reads through a connection of its own. Firebird does not show uncommitted rows to other
    // transactions, so the rows are found only if the component has committed them.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    fb::Statement s(a, t,
                    QStringLiteral("SELECT OPTION_NAME, OLD_VALUE, NEW_VALUE, USER_ID, AUDIT_TIME "
                                   "FROM OPTION_AUDIT ORDER BY AUDIT_ID"));
    fb::ResultSet c = s.openCursor();
    QStringList rows;
    while (c.fetchNext()) {
        rows << c.asString(0) + u':' + c.asString(1) + u'>' + c.asString(2);
        // Compared without regard to case or padding, since the database may give the user name in
        // upper case.
        QCOMPARE(c.asString(3).trimmed().toUpper(), m_db->params().user.toUpper());
        QVERIFY(!c.isNull(4));
    }
    QVERIFY2(m_prompts.messageTexts().isEmpty(), qPrintable(m_prompts.messageTexts().join(u'|')));
    // The repeated value and the option with auditing switched off leave no row. For the password
    // the old value is empty and the new one is masked by eight asterisks, although "hunter2" has
    // seven characters, so the row does not give away the length either.
    QCOMPARE(rows, QStringList({QStringLiteral("Line1Info:Tallyhall>Harbour Union"),
                                QStringLiteral("Line1Info:Harbour Union>Tallyhall"),
                                QStringLiteral("MailPassword:>********")}));
}

void TestOptionFormsComponent::encryptedOptionStoredEncrypted()
{
    auto *edit = new TEdit(m_form.get());
    Fixture f = makeOptions(
        {{QStringLiteral("AutoEmailPassword"), otAdminOnly, odtString, QString(), edit}}, false);
    // Set before activation, so that the item already counts as encrypted when its value is
    // loaded.
    item(f, QStringLiteral("AutoEmailPassword"))->SetEncrypted(true);
    f.options->SetActive(true);
    f.options->SetIsAdministrator(true);
    f.options->SetAdminSetupMode(true);
    edit->SetText(QStringLiteral("s3cret"));
    QVERIFY(f.options->ReadFromOptionForm());
    const QString stored = rowValue(QStringLiteral("AutoEmailPassword"));
    // Checked first because an empty string would also pass the next check, which only looks for
    // the missing plain text.
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(QStringLiteral("s3cret")));
    QCOMPARE(Decrypt(stored), QStringLiteral("s3cret"));
    // Unchanged on the next OK: the cipher text is kept, not made anew.
    QVERIFY(f.options->ReadFromOptionForm());
    QCOMPARE(rowValue(QStringLiteral("AutoEmailPassword")), stored);

    // Read back by another form: the control shows the plain text, the option keeps cipher text.
    m_form = std::make_unique<QWidget>();
    auto *edit2 = new TEdit(m_form.get());
    Fixture g = makeOptions(
        {{QStringLiteral("AutoEmailPassword"), otAdminOnly, odtString, QString(), edit2}}, false);
    // This fixture stays in user mode. The option is not open to the user, yet its control is
    // still filled.
    TzbvOptionItem *secret = item(g, QStringLiteral("AutoEmailPassword"));
    secret->SetEncrypted(true);
    QStringList debug;
    // Collects the debug output of loading, which must contain neither the cipher text nor the
    // plain text.
    g.options->OnDebug = [&debug](const QString &text) { debug << text; };
    g.options->SetActive(true);
    QCOMPARE(edit2->Text(), QStringLiteral("s3cret"));
    QCOMPARE(secret->AsString(), stored);
    QCOMPARE(secret->PlainText(), QStringLiteral("s3cret"));
    QVERIFY(!debug.join(u'\n').contains(stored));
    QVERIFY(!debug.join(u'\n').contains(QStringLiteral("s3cret")));

    // A personal encrypted option is kept encrypted in the user's store as well.
    Fixture h = makeOptions(
        {{QStringLiteral("EmailPassword"), otPersonalOverrideOK, odtString, QString()}}, false);
    item(h, QStringLiteral("EmailPassword"))->SetEncrypted(true);
    h.options->SetActive(true);
    // No control is involved here: the item takes plain text and encrypts it on its own way to the
    // user's store.
    item(h, QStringLiteral("EmailPassword"))->SetAsString(QStringLiteral("pw"));
    const QString mine = personal(QStringLiteral("EmailPassword")).toString();
    QVERIFY(mine != QLatin1String("pw"));
    QCOMPARE(Decrypt(mine), QStringLiteral("pw"));
}

// The option name matches the trigger made in initTestCase, so the database itself refuses the
// row. A form save gathers its failures into one box and returns false.
void TestOptionFormsComponent::failedStoreIsReported()
{
    auto *edit = new TEdit(m_form.get());
    Fixture f = makeOptions({{QStringLiteral("Refused"), otAdminOnly, odtString, QString(), edit}});
    f.options->SetIsAdministrator(true);
    f.options->SetAdminSetupMode(true);
    edit->SetText(QStringLiteral("site value"));
    m_prompts.expectMessage(mrOk, QStringLiteral("These options could not be saved"));
    QVERIFY(!f.options->ReadFromOptionForm());
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    // The box names the option that failed, followed by a colon and the reason.
    QVERIFY(m_prompts.messageTexts().first().contains(QStringLiteral("Refused: ")));
    QCOMPARE(f.options->StoreFailures().size(), 1);
    bool exists = true;
    rowValue(QStringLiteral("Refused"), &exists);
    QVERIFY(!exists);

    // Outside a form save the failure is reported at once.
    m_prompts.expectMessage(mrOk, QStringLiteral("These options could not be saved"));
    item(f, QStringLiteral("Refused"))->SetAsString(QStringLiteral("other"));
    QCOMPARE(m_prompts.messageTexts().size(), 2);
}

// Checks folder options in two ways: as a list whose failures are gathered into one text, and one
// at a time when an option is looked up.
void TestOptionFormsComponent::folderChecks()
{
    // Replaces the real disk check, so the result does not depend on the machine. Only the path
    // with a closing slash exists, while the option holds "/srv/reports"; it passes because the
    // slash is added before the question is asked.
    zbvoptions::PathChecker().DirectoryExists = [](const QString &path) {
        return path == QLatin1String("/srv/reports/");
    };
    // No host can be reached, so a network path fails on its host before its folder matters.
    zbvoptions::PathChecker().HostExists = [](const QString &) { return false; };
    Fixture f = makeOptions(
        {{QStringLiteral("StandardReportDirectory"), otAdminOnly, odtString,
          QStringLiteral("/srv/reports")},
         {QStringLiteral("LabelDirectory"), otAdminOnly, odtString, QStringLiteral("/srv/none")},
         {QStringLiteral("PhotoStorageDirectory"), otAdminOnly, odtString, QString()},
         {QStringLiteral("QueryDirectory"), otAdminOnly, odtString, QStringLiteral("\\\\nas\\q")},
         {QStringLiteral("ExportFormatDirectory"), otAdminOnly, odtString,
          QStringLiteral("%APPDATA%/x")}});
    for (const char *name :
         {"StandardReportDirectory", "LabelDirectory", "QueryDirectory", "ExportFormatDirectory"}) {
        item(f, QLatin1String(name))->SetValidationType(ovtFolder);
        f.options->AddToValidationList(QLatin1String(name));
    }
    // Its value is empty, and this type accepts that, so the option is listed but does not fail.
    item(f, QStringLiteral("PhotoStorageDirectory"))->SetValidationType(ovtFolderAllowBlank);
    f.options->AddToValidationList(QStringLiteral("photostoragedirectory"));
    QCOMPARE(f.options->ValidationList().size(), 5);

    // Listed options collect their failures into the message; no box.
    QVERIFY(!f.options->PerformValidations());
    QVERIFY(m_prompts.messageTexts().isEmpty());
    // Failures appear in the order in which the options were listed, with the line break between
    // entries and none after the last. Paths are shown with their closing separator, a backslash
    // for the network path.
    QCOMPARE(f.options->GetValidationMessage(),
             QStringLiteral("LabelDirectory : Path /srv/none/ does not exist\n\r"
                            "QueryDirectory : Host in path \\\\nas\\q\\ does not exist\n\r"
                            "ExportFormatDirectory : Path %APPDATA%/x/ does not exist"));
    QVERIFY(!item(f, QStringLiteral("StandardReportDirectory"))->FailedValidation());
    QVERIFY(!item(f, QStringLiteral("PhotoStorageDirectory"))->FailedValidation());
    QCOMPARE(item(f, QStringLiteral("QueryDirectory"))->ValidationFailureType(), vftHostNotFound);
    // The host is cut out of the network path: "\\nas\q" gives "nas".
    QCOMPARE(f.options->BadHosts(), QStringList{QStringLiteral("nas")});

    // Off the list, a failed folder is shown in the error box; a "%" path never is.
    f.options->ClearValidationList();
    m_prompts.expectMessage(mrOk, QStringLiteral("An administrative option which identifies the "
                                                 "location/folder for LabelDirectory is invalid.\n"
                                                 "The system administrator must correct this value "
                                                 "in:  Main menu | Tools | Options."));
    // Called on the options object and not through item(), because this lookup is the one that
    // checks the folder and shows the box.
    QVERIFY(f.options->OptionByName(QStringLiteral("LabelDirectory")));
    QVERIFY(f.options->OptionByName(QStringLiteral("ExportFormatDirectory")));
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // The checker is shared by the whole process, so the real one has to be put back for the code
    // that runs afterwards.
    zbvoptions::ResetPathChecker();
}

void TestOptionFormsComponent::controlsSetUpFromOptions()
{
    // The working period lies before the first open period: it is moved up to it.
    Fixture f = makeOptions(
        {{QStringLiteral("FirstOpenPeriod"), otAdminOnly, odtDate, QStringLiteral("02/28/2001")},
         {QStringLiteral("LastOpenPeriod"), otAdminOnly, odtDate, QStringLiteral("05/31/2001")},
         {QStringLiteral("WorkingPeriod"), otPersonalOverrideOK, odtDate,
          QStringLiteral("01/31/2001")},
         {QStringLiteral("AllowMultiplePeriods"), otAdminOnly, odtBoolean, QStringLiteral("True")},
         {QStringLiteral("UserIsMultiple"), otZBVOnly, odtBoolean, QStringLiteral("False")},
         {QStringLiteral("AreaCodeMode"), otAdminOnly, odtInteger, QStringLiteral("2")},
         {QStringLiteral("DefaultAreaCode"), otAdminOnly, odtString, QStringLiteral("604")},
         {QStringLiteral("DialingEnabled"), otPersonalOverrideOK, odtBoolean,
          QStringLiteral("True")},
         {QStringLiteral("PostalCodeMode"), otAdminOnly, odtInteger, QStringLiteral("1")},
         {QStringLiteral("PlusFourMode"), otAdminOnly, odtInteger, QStringLiteral("2")}});
    // The setup functions below take only a control and find their options through this global
    // pointer, so it has to be set before the first of them is called.
    SetMainOptions(f.options.get());

    TzbvDBPeriodSpin spin;
    SetupPeriodSpinner(&spin, true);
    // January lies before the first open period, February 2001, so the spinner is moved to
    // 02/28/2001. The limits checked next are the period numbers of the two open-period options.
    QCOMPARE(spin.GetDate().toDate(), QDate(2001, 2, 28));
    QCOMPARE(spin.MinValue(), DateToPeriod(TDateTime::fromDate(QDate(2001, 2, 28)), ptMonthly));
    QCOMPARE(spin.MaxValue(), DateToPeriod(TDateTime::fromDate(QDate(2001, 5, 31)), ptMonthly));
    QVERIFY(!spin.isEnabled()); // multiple periods allowed, but not for this user
    // The moved date is written back to the option as well, not just shown in the spinner.
    QCOMPARE(f.options->OptionByName(QStringLiteral("WorkingPeriod"))->AsDate().toDate(),
             QDate(2001, 2, 28));

    TzbvDBPhoneMaskEdit phone;
    SetPhoneMaskEditProps(&phone);
    // The integer options are read as modes: 2 gives amOptionalDefault here, and below 1 gives
    // pmCanada and 2 gives pfOptional.
    QCOMPARE(phone.AreaCodeMode(), amOptionalDefault);
    QCOMPARE(phone.DefaultAreaCode(), QStringLiteral("604"));
    QVERIFY(phone.DialingEnabled());

    TzbvDBPostalEdit postal;
    SetPostalEditProps(&postal);
    QCOMPARE(postal.PostalCodeMode(), pmCanada);
    QCOMPARE(postal.PlusFourMode(), pfOptional);
    // The options object is destroyed when the test returns, so the global pointer has to be
    // cleared first.
    SetMainOptions(nullptr);
}

void TestOptionFormsComponent::periodAndSpinEdits()
{
    auto *period = new TzbvDBPeriodSpin(m_form.get());
    auto *count = new TSpinEdit(m_form.get());
    auto *rate = new QDoubleSpinBox(m_form.get());
    // With two decimals the box can hold 2.04 itself, so the shorter text checked further down
    // comes from the saving step.
    rate->setDecimals(2);
    Fixture f = makeOptions(
        {{QStringLiteral("Period"), otPersonalOverrideOK, odtDate, QStringLiteral("03/31/2001"),
          period},
         {QStringLiteral("Count"), otPersonalOverrideOK, odtInteger, QStringLiteral("2.6"), count},
         {QStringLiteral("Rate"), otPersonalOverrideOK, odtFloat, QStringLiteral("1"), rate}});
    QCOMPARE(period->GetDate().toDate(), QDate(2001, 3, 31));
    QCOMPARE(count->Value(), 3); // a decimal value is shown rounded, not as 0

    // A period stores its end date; an emptied period edit stores no date instead of failing.
    period->SetDate(TDateTime::fromDate(QDate(2024, 2, 10)));
    rate->setValue(2.04);
    QVERIFY(f.options->ReadFromOptionForm());
    // 10 February 2024 lies in the period that ends on the 29th, as 2024 is a leap year, and that
    // end date is what gets stored.
    QCOMPARE(item(f, QStringLiteral("Period"))->AsString(), QStringLiteral("02/29/2024"));
    QCOMPARE(item(f, QStringLiteral("Rate"))->AsString(), QStringLiteral("2"));

    period->SetText(QString());
    QVERIFY(f.options->ReadFromOptionForm());
    // An empty period reads back as date value zero. Unlike the unreadable text in
    // badDateGivesMessage, it raises no message.
    QCOMPARE(item(f, QStringLiteral("Period"))->AsDate().value(), 0.0);
    QVERIFY(m_prompts.messageTexts().isEmpty());
}

QTEST_MAIN(TestOptionFormsComponent)
#include "tst_optionforms_component.moc"
