/*
 * Drives a property saver sitting on real forms and components, and checks both the text it writes
 * and the state it brings back. A typical test fills a form, stores it and lets it go out of
 * scope, then loads into a new form of the same name, because the owner's name is part of the
 * storage key. The registry lives in a temporary directory and the program path is faked, so each
 * test starts with nothing stored. Tests that call Store and Load by hand switch automatic storing
 * off, so that a form's destruction adds no write of its own.
 */
#include "framework/csPropertySaver.h"
#include "platform/core/Colors.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

/// A grid stand-in: a component with a string-list property, told when its properties are back.
class ColumnHolder : public QWidget, public IPropertiesLoaded
{
    Q_OBJECT
    Q_PROPERTY(QStringList Selected MEMBER m_selected)

public:
    using QWidget::QWidget;
    // Counts calls rather than setting a flag, so a test can tell one notification per Load from
    // several.
    void PropertiesLoaded() override { ++loadedCalls; }
    QStringList selected() const { return m_selected; }
    void setSelected(const QStringList &lines) { m_selected = lines; }
    int loadedCalls = 0;

private:
    // The property is declared with MEMBER, so access through the meta-object reads and writes
    // this field directly and does not pass through setSelected.
    QStringList m_selected;
};

/// A batch list form as the forms carry the saver.
class BatchForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(double SplitRatio MEMBER m_splitRatio)

public:
    // Each control gets a name as soon as it is made, because the saver's items and the storage
    // sections are both built from names. The saver is created last, when the controls it has to
    // find and the form's own name are in place.
    explicit BatchForm(QWidget *owner = nullptr) : TForm(owner)
    {
        SetName(QStringLiteral("BatchForm"));
        cbMyBatchOnly = new TCheckBox(this);
        cbMyBatchOnly->SetName(QStringLiteral("cbMyBatchOnly"));
        edSearch = new TEdit(this);
        edSearch->SetName(QStringLiteral("edSearch"));
        Panel1 = new TPanel(this);
        Panel1->SetName(QStringLiteral("Panel1"));
        Panel1->SetBounds(0, 40, 200, 80);
        // The holder is a child of the panel, not of the form, so the saver has to look below the
        // first level to find it. Its values still go under BatchForm\BatchGRD, without Panel1 in
        // the path.
        BatchGRD = new ColumnHolder(Panel1);
        // This is a plain QWidget without SetName, so the Qt object name is what the saver
        // matches.
        BatchGRD->setObjectName(QStringLiteral("BatchGRD"));
        cbMyBatchOnly->OnClick = [this](TObject *) { ++clicks; };
        PropertySaver = new TcsPropertySaver(this);
        // Three forms of item are used: a component name with a property, a class name with a
        // property (TForm here, which also matches the derived BatchForm), and a bare property
        // name that is not tied to a component.
        PropertySaver->SetItems(
            {QStringLiteral("cbMyBatchOnly.Checked"), QStringLiteral("edSearch.Text"),
             QStringLiteral("Panel1.Height"), QStringLiteral("Panel1.Color"),
             QStringLiteral("BatchGRD.Selected"), QStringLiteral("TForm.ActiveControl"),
             QStringLiteral("SplitRatio")});
    }

    TCheckBox *cbMyBatchOnly;
    TEdit *edSearch;
    TPanel *Panel1;
    ColumnHolder *BatchGRD;
    TcsPropertySaver *PropertySaver;
    int clicks = 0;
    double m_splitRatio = 0.5;
};

// Qt Test calls init and cleanup around each test function and around each row of a data-driven
// one, so rows cannot see each other's stored values.
class SettingsPropertySaverTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storesAndRestoresChosenProperties();
    void itemsMatchWhateverTheirCase_data();
    void itemsMatchWhateverTheirCase();
    void formsAndUsersKeepTheirOwnValues();
    void missingComponentsAndProperties();
    void neverStoredCheckBoxStillRunsItsHandler_data();
    void neverStoredCheckBoxStillRunsItsHandler();
    void booleanTextMustBeExact_data();
    void booleanTextMustBeExact();
    void hiddenOrDisabledControlsKeepTheirValue();
    void automaticLoadAndStore();
    void noAutomaticLoadKeepsDesignValues();
    void storeOnClose();
    void iniFileStorage();
    void skipHeightWidthOnce();
    void programNameForGeneral_data();
    void programNameForGeneral();
    void componentOwnerStoresOnDestroy();
    void valueTexts();

private:
    QString registryValue(const QString &key, const QString &name) const;

    // The scope refers to the environment, so it is declared after it. Members are destroyed in
    // reverse order, which keeps the environment alive for as long as the scope needs it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
};

void SettingsPropertySaverTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The ini file is written beside the program file, so the folder of the faked program has to
    // exist.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin"))));
    TRegistry::SetStorageDirectory(m_dir->path());
    m_environment = std::make_unique<SettableEnvironment>();
    // The base name of this path, YvqKrq, turns up as the program part of the registry keys
    // checked below.
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("bin/YvqKrq.exe")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
}

// Undoes init in reverse: the scope goes before the environment it refers to, and the registry is
// pointed away from the temporary directory before that directory is deleted.
void SettingsPropertySaverTest::cleanup()
{
    m_scope.reset();
    m_environment.reset();
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

// Returns a marker for an absent key or value, so a failed check shows the difference between
// nothing stored and an empty text stored.
QString SettingsPropertySaverTest::registryValue(const QString &key, const QString &name) const
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name))
        return QStringLiteral("<missing>");
    return registry.ReadString(name);
}

void SettingsPropertySaverTest::storesAndRestoresChosenProperties()
{
    // Mixes quotes, a comma, an equals sign, a percent sign, a backslash, brackets and a non-ASCII
    // letter, which a text format could treat specially. The text has to come back unchanged.
    const QString odd = QStringLiteral("Smith, \"Jo\" = 100%\\ [ü]");
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.cbMyBatchOnly->SetChecked(true);
        form.edSearch->SetText(odd);
        form.Panel1->SetHeight(123);
        form.Panel1->SetColor(clWindow);
        form.BatchGRD->setSelected(
            {QStringLiteral("LAST_NAME\t20\tLast"), QStringLiteral("CITY\t9\tCity")});
        form.SetActiveControl(form.edSearch);
        form.setProperty("SplitRatio", 0.25);
        form.PropertySaver->Store();
    }
    const QString base = QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm");
    // The stored text is checked as well as the round trip, because a changed spelling could still
    // load back in the same build but would no longer match values already stored.
    QCOMPARE(registryValue(base + QStringLiteral("\\cbMyBatchOnly"), QStringLiteral("Checked")),
             QStringLiteral("TRUE"));
    QCOMPARE(registryValue(base + QStringLiteral("\\Panel1"), QStringLiteral("Color")),
             QStringLiteral("clWindow"));
    // The form's own properties sit directly in the form's key, while those of a component sit in
    // a subkey with its name. A component reference is stored as the name of the component.
    QCOMPARE(registryValue(base, QStringLiteral("ActiveControl")), QStringLiteral("edSearch"));
    // A string list becomes one text with CR LF after each line, the last one included. Tabs
    // inside a line are kept.
    QCOMPARE(registryValue(base + QStringLiteral("\\BatchGRD"), QStringLiteral("Selected")),
             QStringLiteral("LAST_NAME\t20\tLast\r\nCITY\t9\tCity\r\n"));

    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    int loadedEvents = 0;
    form.PropertySaver->OnLoaded = [&loadedEvents](TObject *) { ++loadedEvents; };
    form.PropertySaver->Load();
    QCOMPARE(form.cbMyBatchOnly->Checked(), true);
    QCOMPARE(form.edSearch->Text(), odd);
    QCOMPARE(form.Panel1->Height(), 123);
    // The colour comes back as the symbolic constant, not as the RGB value it stands for at the
    // time.
    QCOMPARE(form.Panel1->Color(), clWindow);
    QCOMPARE(form.BatchGRD->selected(),
             QStringList({QStringLiteral("LAST_NAME\t20\tLast"), QStringLiteral("CITY\t9\tCity")}));
    // The stored name is resolved to the control of this new form, not to the one that was active
    // when storing.
    QCOMPARE(form.ActiveControl(), form.edSearch);
    QCOMPARE(form.property("SplitRatio").toDouble(), 0.25);
    // One Load gives one notification to the component and one OnLoaded event, although several
    // properties were restored.
    QCOMPARE(form.BatchGRD->loadedCalls, 1);
    QCOMPARE(loadedEvents, 1);
}

// An empty section means the form's own key. The expected text is either what must be stored or
// the marker for nothing stored.
void SettingsPropertySaverTest::itemsMatchWhateverTheirCase_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("stored");
    QTest::newRow("name") << "EDSEARCH.text"
                          << "\\edSearch"
                          << "abc";
    QTest::newRow("class") << "tedit.TEXT"
                           << "\\edSearch"
                           << "abc";
    // This row and the next have a name one letter too long and one letter too short, so they fail
    // if the saver compares only the beginning of a name.
    QTest::newRow("another name") << "edSearchX.Text"
                                  << "\\edSearch"
                                  << "<missing>";
    QTest::newRow("name's start") << "edSearc.Text"
                                  << "\\edSearch"
                                  << "<missing>";
    QTest::newRow("form") << "tform.ACTIVECONTROL"
                          << ""
                          << "edSearch";
    // An item without a dot applies to whichever component has such a property; here that is the
    // form.
    QTest::newRow("every component") << "SPLITRATIO"
                                     << ""
                                     << "0.25";
}

void SettingsPropertySaverTest::itemsMatchWhateverTheirCase()
{
    QFETCH(QString, item);
    QFETCH(QString, section);
    QFETCH(QString, stored);
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        // Replaces the list set by the constructor, so a stored value can only come from the item
        // under test.
        form.PropertySaver->SetItems({item});
        form.edSearch->SetText(QStringLiteral("abc"));
        form.SetActiveControl(form.edSearch);
        form.setProperty("SplitRatio", 0.25);
        form.PropertySaver->Store();
    }
    const QString base = QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm");
    // Takes the part after the last dot: "EDSEARCH.text" gives "text". Without a dot lastIndexOf
    // returns -1, so mid starts at 0 and "SPLITRATIO" stays whole.
    const QString name = item.mid(item.lastIndexOf(u'.') + 1);
    TRegistry registry;
    QString found = QStringLiteral("<missing>");
    // If nothing matched, the key may not exist and the marker stays in place. Value names are
    // compared without case because the item's spelling may differ from the property's.
    if (registry.OpenKeyReadOnly(base + section))
        for (const QString &value : registry.GetValueNames())
            if (value.compare(name, Qt::CaseInsensitive) == 0)
                found = registry.ReadString(value);
    QCOMPARE(found, stored);
}

void SettingsPropertySaverTest::formsAndUsersKeepTheirOwnValues()
{
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.edSearch->SetText(QStringLiteral("batch form"));
        form.PropertySaver->Store();
    }
    {
        BatchForm other;
        // Renaming after construction is enough to separate the two forms, so the saver has to use
        // the name the form has when it stores, not the one it had when the saver was made.
        other.SetName(QStringLiteral("OtherForm"));
        other.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        other.edSearch->SetText(QStringLiteral("other form"));
        other.PropertySaver->Store();
    }
    // Another workstation user has a settings store of their own.
    QTemporaryDir otherUser;
    // Forms made from here on see an empty store, as a different user would. The first directory
    // is left untouched and is put back below to show that its value survived.
    TRegistry::SetStorageDirectory(otherUser.path());
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.PropertySaver->Load();
        QCOMPARE(form.edSearch->Text(), QString());
    }
    TRegistry::SetStorageDirectory(m_dir->path());
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form.PropertySaver->Load();
    QCOMPARE(form.edSearch->Text(), QStringLiteral("batch form"));
}

void SettingsPropertySaverTest::missingComponentsAndProperties()
{
    // Values left by an older form for a control and a property that are gone.
    {
        TRegistry registry;
        // The leading backslash makes the path absolute, as in the VCL, so the keys opened one
        // after another on this object do not nest.
        QVERIFY(registry.OpenKey(
            QStringLiteral("\\Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\cbGone"), true));
        registry.WriteString(QStringLiteral("Checked"), QStringLiteral("TRUE"));
        QVERIFY(registry.OpenKey(
            QStringLiteral("\\Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\Panel1"), true));
        registry.WriteString(QStringLiteral("Bevel"), QStringLiteral("3"));
        // Unlike the other leftovers this one belongs to a property that exists, but its text is
        // not a number.
        registry.WriteString(QStringLiteral("Height"), QStringLiteral("not a number"));
        QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm"),
                                 true));
        registry.WriteString(QStringLiteral("ActiveControl"), QStringLiteral("edRemoved"));
        registry.CloseKey();
    }
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    // The gone control and property are added to the items, so the saver is really asked for them
    // and has to pass over them without an error.
    form.PropertySaver->SetItems(form.PropertySaver->Items() << QStringLiteral("cbGone.Checked")
                                                             << QStringLiteral("Panel1.Bevel"));
    // Differs from the 80 set by the constructor, so the check after Load shows that the
    // unreadable text left the current height alone.
    form.Panel1->SetHeight(77);
    form.PropertySaver->Load();
    QCOMPARE(form.Panel1->Height(), 77);
    QCOMPARE(form.ActiveControl(), nullptr);
    QCOMPARE(form.cbMyBatchOnly->Checked(), false);
    form.PropertySaver->Store();
    // Storing replaces the unreadable text, so a bad value does not stay in the store for good.
    QCOMPARE(registryValue(QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\Panel1"),
                           QStringLiteral("Height")),
             QStringLiteral("77"));
}

void SettingsPropertySaverTest::neverStoredCheckBoxStillRunsItsHandler_data()
{
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("clicks");
    QTest::newRow("once") << false << 1;
    QTest::newRow("twice") << true << 2;
}

// Nothing is stored for the check box, so Load leaves it cleared, yet its click handler has to run
// so that whatever depends on the box is brought in line with it.
void SettingsPropertySaverTest::neverStoredCheckBoxStillRunsItsHandler()
{
    QFETCH(bool, twice);
    QFETCH(int, clicks);
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form.PropertySaver->SetExecTwice(twice);
    // Replaces the handler from the constructor. It counts before it throws, so in the "twice" row
    // a count of 2 shows that the second call is made although the first one failed.
    form.cbMyBatchOnly->OnClick = [&form](TObject *) {
        ++form.clicks;
        throw Exception(QStringLiteral("a failing handler does not stop the load"));
    };
    form.PropertySaver->Load();
    QCOMPARE(form.cbMyBatchOnly->Checked(), false);
    QCOMPARE(form.clicks, clicks);

    // With automatic execution off a further Load adds no click, so the same expected count still
    // holds.
    form.PropertySaver->SetAutoExec(false);
    form.PropertySaver->Load();
    QCOMPARE(form.clicks, clicks);
}

// Only the exact text TRUE ticks the box. Other spellings of a true value leave it cleared, so
// code that writes this value must use capitals.
void SettingsPropertySaverTest::booleanTextMustBeExact_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("lower case") << "true" << false;
    QTest::newRow("number") << "1" << false;
    QTest::newRow("empty") << "" << false;
}

void SettingsPropertySaverTest::booleanTextMustBeExact()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    TRegistry registry;
    QVERIFY(registry.OpenKey(
        QStringLiteral("\\Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\cbMyBatchOnly"), true));
    registry.WriteString(QStringLiteral("Checked"), stored);
    registry.CloseKey();
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form.PropertySaver->Load();
    QCOMPARE(form.cbMyBatchOnly->Checked(), checked);
}

void SettingsPropertySaverTest::hiddenOrDisabledControlsKeepTheirValue()
{
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.cbMyBatchOnly->SetChecked(true);
        form.edSearch->SetText(QStringLiteral("kept"));
        form.PropertySaver->Store();
    }
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    // The form is never shown in this test, so the check concerns the control's own visible and
    // enabled settings, not whether it can be seen on screen.
    form.cbMyBatchOnly->SetVisible(false);
    form.edSearch->SetEnabled(false);
    form.PropertySaver->Load();
    QCOMPARE(form.cbMyBatchOnly->Checked(), false);
    QCOMPARE(form.edSearch->Text(), QString());

    // The same form loads again from the same store, so the different result comes from this
    // switch alone.
    form.PropertySaver->SetDoVisibleObjectsOnly(false);
    form.PropertySaver->Load();
    QCOMPARE(form.cbMyBatchOnly->Checked(), true);
    QCOMPARE(form.edSearch->Text(), QStringLiteral("kept"));
}

// Covers the default settings: the first Show loads and destruction stores. Store and Load are not
// called here.
void SettingsPropertySaverTest::automaticLoadAndStore()
{
    {
        auto *form = TForm::Create<BatchForm>();
        form->cbMyBatchOnly->SetChecked(true);
        form->edSearch->SetText(QStringLiteral("on destroy"));
        form->Free();
    }
    auto *form = new BatchForm;
    int previousShows = 0;
    form->OnShow = [&previousShows](TObject *) { ++previousShows; };
    // Handlers assigned after the saver was made replace its hooks: set them up first.
    delete form->PropertySaver;
    // The new saver keeps the OnShow handler it finds and calls it too, which the counter shows.
    // Were the handler assigned after this line, it would replace the saver's hook and nothing
    // would be loaded.
    form->PropertySaver = new TcsPropertySaver(form);
    form->PropertySaver->SetItems({QStringLiteral("edSearch.Text")});
    // The creation step alone loads nothing by default, so the text is still empty until Show.
    form->DoCreate();
    QCOMPARE(form->edSearch->Text(), QString());
    form->Show();
    QCOMPARE(previousShows, 1);
    QCOMPARE(form->edSearch->Text(), QStringLiteral("on destroy"));
    // Only the first show loads.
    form->edSearch->SetText(QStringLiteral("typed"));
    // A second load here would overwrite "typed" with the stored "on destroy" and lose what the
    // user had entered.
    form->Hide();
    form->Show();
    QCOMPARE(previousShows, 2);
    QCOMPARE(form->edSearch->Text(), QStringLiteral("typed"));
    form->Free();
    QCOMPARE(registryValue(QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\edSearch"),
                           QStringLiteral("Text")),
             QStringLiteral("typed"));
}

void SettingsPropertySaverTest::noAutomaticLoadKeepsDesignValues()
{
    {
        BatchForm form;
        form.edSearch->SetText(QStringLiteral("stored"));
        form.PropertySaver->Store();
        // The explicit Store has already written the value; this only keeps the destructor from
        // storing again.
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    }
    auto *form = new BatchForm;
    form->PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    form->PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form->edSearch->SetText(QStringLiteral("designed"));
    form->DoCreate();
    form->Show();
    QCOMPARE(form->edSearch->Text(), QStringLiteral("designed"));
    // The automatic settings control only the hooks, so an explicit Load works even with alNone.
    form->PropertySaver->Load();
    QCOMPARE(form->edSearch->Text(), QStringLiteral("stored"));

    // alOnCreate loads from the form's creation step.
    auto *created = new BatchForm;
    // Set before DoCreate, the step that loads in this mode. Show is not called for this form.
    created->PropertySaver->SetAutoLoad(TcsAutoLoad::alOnCreate);
    created->PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    created->DoCreate();
    QCOMPARE(created->edSearch->Text(), QStringLiteral("stored"));
    form->Free();
    created->Free();
}

void SettingsPropertySaverTest::storeOnClose()
{
    auto *form = new BatchForm;
    // Starts with a value other than the expected caHide, so the check also shows that the earlier
    // handler was called.
    TCloseAction seen = caFree;
    form->OnClose = [&seen](TObject *, TCloseAction &Action) {
        seen = Action;
        Action = caFree;
    };
    delete form->PropertySaver;
    // Made after OnClose is assigned, so that the saver takes over that handler and both run when
    // the form closes.
    form->PropertySaver = new TcsPropertySaver(form);
    form->PropertySaver->SetItems({QStringLiteral("edSearch.Text")});
    form->PropertySaver->SetAutoStore(TcsAutoSave::asOnClose);
    form->DoCreate();
    form->Show();
    form->edSearch->SetText(QStringLiteral("closed"));
    QPointer<BatchForm> alive(form);
    form->Close();
    QCOMPARE(seen, caHide);
    // Checked before pending events run, so the value is known to be there as soon as Close
    // returns.
    QCOMPARE(registryValue(QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\BatchForm\\edSearch"),
                           QStringLiteral("Text")),
             QStringLiteral("closed"));
    // The form is freed through the event queue after caFree, so pending events have to be
    // processed before the guarded pointer can become null.
    QCoreApplication::processEvents();
    QVERIFY(alive.isNull());
}

void SettingsPropertySaverTest::iniFileStorage()
{
    const QStringList lines = {QStringLiteral("LAST_NAME\t20\tLast"), QStringLiteral("C:\\x")};
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.PropertySaver->SetStorage(stIniFile);
        // The name becomes a file name, so the colon and the question mark are each replaced by an
        // underscore.
        form.PropertySaver->SetAppName(QStringLiteral("Batch:List?"));
        QCOMPARE(form.PropertySaver->AppName(), QStringLiteral("Batch_List_"));
        form.BatchGRD->setSelected(lines);
        form.edSearch->SetText(QStringLiteral("ini"));
        form.PropertySaver->Store();
    }
    const QString fileName = m_dir->filePath(QStringLiteral("bin/Batch_List_.ini"));
    QVERIFY(QFile::exists(fileName));
    TMemIniFile ini(fileName);
    // An ini value has to fit on one line, so a line end is written as \n and a backslash is
    // doubled: the line C:\x is stored as C:\\x\n. Loading must undo both.
    QCOMPARE(ini.ReadString(QStringLiteral("BatchForm\\BatchGRD"), QStringLiteral("Selected"),
                            QString()),
             QStringLiteral("LAST_NAME\t20\tLast\\nC:\\\\x\\n"));
    QCOMPARE(
        ini.ReadString(QStringLiteral("BatchForm\\edSearch"), QStringLiteral("Text"), QString()),
        QStringLiteral("ini"));

    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    // Name and storage are set in the opposite order to the first form, because the resulting file
    // must not depend on which comes first.
    form.PropertySaver->SetAppName(QStringLiteral("Batch:List?"));
    form.PropertySaver->SetStorage(stIniFile);
    QCOMPARE(form.PropertySaver->AppName(), QStringLiteral("Batch_List_"));
    form.PropertySaver->Load();
    QCOMPARE(form.BatchGRD->selected(), lines);
    QCOMPARE(form.edSearch->Text(), QStringLiteral("ini"));
}

void SettingsPropertySaverTest::skipHeightWidthOnce()
{
    {
        BatchForm form;
        form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
        form.Panel1->SetHeight(150);
        form.PropertySaver->Store();
    }
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form.Panel1->SetHeight(60);
    // A flag for a single use: the next Load leaves the height at 60 and clears it, and the Load
    // after that restores the stored 150.
    form.PropertySaver->FSkipHeightWidth = true;
    form.PropertySaver->Load();
    QCOMPARE(form.Panel1->Height(), 60);
    QVERIFY(!form.PropertySaver->FSkipHeightWidth);
    form.PropertySaver->Load();
    QCOMPARE(form.Panel1->Height(), 150);
}

// The application name General is replaced by the program's base name, except in the Referral
// program, which keeps its values under General.
void SettingsPropertySaverTest::programNameForGeneral_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("key");
    QTest::newRow("general becomes the program") << "YvqKrq.exe"
                                                 << "Software\\ZBV\\Tallyhall\\YvqKrq";
    QTest::newRow("referral keeps general") << "Referral.exe"
                                            << "Software\\ZBV\\Tallyhall\\General";
}

void SettingsPropertySaverTest::programNameForGeneral()
{
    QFETCH(QString, program);
    QFETCH(QString, key);
    // Overrides the path from init before the form and its saver exist, so no earlier program name
    // can reach the key.
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("bin/") + program));
    BatchForm form;
    form.PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    form.PropertySaver->SetAppName(QStringLiteral("General"));
    form.PropertySaver->SetItems({QStringLiteral("edSearch.Text")});
    form.edSearch->SetText(QStringLiteral("x"));
    form.PropertySaver->Store();
    QCOMPARE(registryValue(key + QStringLiteral("\\BatchForm\\edSearch"), QStringLiteral("Text")),
             QStringLiteral("x"));
}

// The saver also works on an owner that is not a form. Such an owner has no show or close to hook
// into, so its destruction is the moment to store.
void SettingsPropertySaverTest::componentOwnerStoresOnDestroy()
{
    {
        auto *module = new TComponent;
        module->SetName(QStringLiteral("DMLookupData"));
        auto *settingsHolder = new TComponent(module);
        settingsHolder->SetName(QStringLiteral("Holder"));
        settingsHolder->SetTag(42);
        auto *saver = new TcsPropertySaver(module);
        saver->SetItems({QStringLiteral("Holder.Tag")});
        // Deletes the holder and the saver along with their owner. The stored 42 shows that the
        // saver still reached the holder while the module was being destroyed.
        delete module;
    }
    QCOMPARE(registryValue(QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq\\DMLookupData\\Holder"),
                           QStringLiteral("Tag")),
             QStringLiteral("42"));
}

void SettingsPropertySaverTest::valueTexts()
{
    QCOMPARE(ColorToPropertyText(clBtnFace), QStringLiteral("clBtnFace"));
    // A colour without a name is written as a decimal number: 0x123456 is 18 * 65536 + 13398 =
    // 1193046.
    QCOMPARE(ColorToPropertyText(0x123456), QStringLiteral("1193046"));
    int value = 0;
    // Names are read without regard to case and plain decimal numbers are accepted too. Other text
    // is refused through the return value.
    QVERIFY(PropertyTextToColor(QStringLiteral("clinfobk"), value));
    QCOMPARE(value, clInfoBk);
    QVERIFY(PropertyTextToColor(QStringLiteral("255"), value));
    QCOMPARE(value, 255);
    QVERIFY(!PropertyTextToColor(QStringLiteral("reddish"), value));
    QCOMPARE(CursorToPropertyText(crHourGlass), QStringLiteral("crHourGlass"));
    QVERIFY(PropertyTextToCursor(QStringLiteral("crHandPoint"), value));
    QCOMPARE(value, crHandPoint);
}

// Uses the variant that creates a QApplication, which the forms and controls need.
QTEST_MAIN(SettingsPropertySaverTest)
#include "tst_settings_propertysaver.moc"
