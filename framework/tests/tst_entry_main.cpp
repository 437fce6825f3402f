// The entry form base and the main entry form on an embedded database: a sample employer form
// with a worksite detail, opened through the form utility, placed, secured by role rights on its
// first show, and driven through its buttons (navigator, table mode, filter, sort, count,
// insert, save, revert, delete), and the base's captions and close rules on small fixture forms.
// With TH_SCREENSHOT_DIR set, it also saves pictures of the shown sample forms there.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvFilterDialog.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvSortCombo.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/DetailEntry.h"
#include "framework/Formutil.h"
#include "framework/MainEntry.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>

using namespace facadetest;
using namespace framework;
using testsupport::TestDatabase;

namespace {
// The sample datasets and the generators set up in initTestCase share this name, so that new keys
// are drawn on the database the datasets write to.
const QString EntryDb = QStringLiteral("Tallyhall32Q");
}

/// The sample main entry form: employers, with their worksites on the first page.
class TSampleEmployerForm : public TMainEntryForm
{
    Q_OBJECT
public:
    // Builds the form in code on top of what the base constructor has made: PrimaryDataSource and
    // TabSheet1 must exist before this body runs. The employers are attached to PrimaryDataSource
    // first, since the worksites then take that source as their master.
    explicit TSampleEmployerForm(QWidget *AOwner = nullptr) : TMainEntryForm(AOwner)
    {
        SetCaption(QStringLiteral("Sample Employers"));
        Employers = dataSet("EmployerSDS",
                            "select EMPLOYER_ID, EMPLOYER_CODE, EMPLOYER_NAME from SAMPLE_EMPLOYER",
                            "SAMPLE_EMPLOYER");
        PrimaryDataSource->SetDataSet(Employers);
        Worksites = dataSet("WorksiteSDS",
                            "select WORKSITE_ID, EMPLOYER_ID, WORKSITE_NAME from SAMPLE_WORKSITE",
                            "SAMPLE_WORKSITE");
        // The index field of the detail is paired with the master field below, so the worksites
        // follow the current employer: on employer 1 the grid lists worksites 11 and 12, on
        // employer 2 none. The link also fills EMPLOYER_ID in an inserted worksite, which
        // postAndCancelMasterAndDetail relies on.
        Worksites->SetIndexFieldNames(QStringLiteral("EMPLOYER_ID"));
        Worksites->SetMasterSource(PrimaryDataSource);
        Worksites->SetMasterFields(QStringLiteral("EMPLOYER_ID"));
        WorksiteSource = new TDataSource(this);
        WorksiteSource->setObjectName(QStringLiteral("WorksiteSource"));
        WorksiteSource->SetDataSet(Worksites);

        CodeLabel = label("CodeLabel", "Code", 8, 12);
        CodeEdit = edit("CodeEdit", "EMPLOYER_CODE", 100, 8, 120);
        NameLabel = label("NameLabel", "Name", 8, 42);
        NameEdit = edit("NameEdit", "EMPLOYER_NAME", 100, 38, 300);
        // The focus control is the path from a label to a field, and so to a caption: label, edit,
        // data field.
        CodeLabel->SetFocusControl(CodeEdit);
        NameLabel->SetFocusControl(NameEdit);
        WorksiteGrid = new TzbvDBGrid(TabSheet1);
        WorksiteGrid->setObjectName(QStringLiteral("WorksiteGrid"));
        WorksiteGrid->SetBounds(8, 72, 400, 160);
        WorksiteGrid->SetDataSource(WorksiteSource);
    }

    TzbvSQLDataSet *Employers;
    TzbvSQLDataSet *Worksites;
    TDataSource *WorksiteSource;
    TLabel *CodeLabel, *NameLabel;
    TDBEdit *CodeEdit, *NameEdit;
    TzbvDBGrid *WorksiteGrid;
    // Counts the runs of the show handler, so a test can tell a form that was merely found again
    // from one that was shown again.
    int Shows = 0;

protected:
    // The base handler runs first, so a show that fails there with an exception is not counted.
    void FormShow(TObject *Sender) override
    {
        TMainEntryForm::FormShow(Sender);
        ++Shows;
    }

private:
    // Makes a dataset owned by the form and still closed; a test opens it itself or through table
    // mode. The object name is set apart from the SQL and the table name, which must agree with
    // each other.
    TzbvSQLDataSet *dataSet(const char *name, const char *sql, const char *table)
    {
        auto *ds = new TzbvSQLDataSet(this);
        ds->setObjectName(QLatin1String(name));
        ds->SetDatabaseName(EntryDb);
        ds->SQL().SetText(QLatin1String(sql));
        // The table entry tells the dataset where to post and that a new record's key comes from a
        // generator. That is why the tests insert records without setting an ID.
        ds->TableList().Add(QLatin1String(table))->SetGeneratorType(gtPositiveGenerator);
        return ds;
    }
    // Labels are 80 wide from left 8, so they end at 88 and leave 12 pixels before the edits at
    // 100.
    TLabel *label(const char *name, const char *caption, int left, int top)
    {
        auto *l = new TLabel(TabSheet1);
        l->setObjectName(QLatin1String(name));
        l->SetCaption(QLatin1String(caption));
        l->SetBounds(left, top, 80, 16);
        return l;
    }
    // Binds to PrimaryDataSource, so this helper suits employer fields only. An edit is 23 high:
    // the one at top 38 ends at 61, above the worksite grid at 72.
    TDBEdit *edit(const char *name, const char *field, int left, int top, int width)
    {
        auto *e = new TDBEdit(TabSheet1);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(PrimaryDataSource);
        e->SetDataField(QLatin1String(field));
        e->SetBounds(left, top, width, 23);
        return e;
    }
};

/// Labels and check boxes over a client dataset whose fields exist before the captions are set.
class TCaptionFixtureForm : public TEntryForm
{
    Q_OBJECT
public:
    // Gives the caption rules one control for each case. The dataset gets just its field
    // definitions here; it is created in FormCreate, after the controls are already bound by field
    // name.
    explicit TCaptionFixtureForm(QWidget *AOwner = nullptr) : TEntryForm(AOwner)
    {
        Data = new TClientDataSet(this);
        Data->setObjectName(QStringLiteral("Data"));
        Data->FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
        Data->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        Data->FieldDefs().Add(QStringLiteral("ACTIVE"), ftString, 1);
        Source = new TDataSource(this);
        Source->setObjectName(QStringLiteral("Source"));
        Source->SetDataSet(Data);
        CodeEdit = edit("CodeEdit", "CODE");
        NameEdit = edit("NameEdit", "NAME");
        // Bound to a name the dataset lacks, to show that its label then keeps the designed
        // caption and that creating the form does not fail.
        MissingEdit = edit("MissingEdit", "NO_SUCH_FIELD");
        // Bound to a real field, so that being invisible is what sets this edit apart from
        // NameEdit.
        HiddenEdit = edit("HiddenEdit", "NAME");
        HiddenEdit->SetVisible(false);
        UnboundEdit = new TEdit(this);
        UnboundEdit->setObjectName(QStringLiteral("UnboundEdit"));
        // A check box carries its own caption, so it has no label or focus control: the text comes
        // from the field it is bound to, here turning "designed" into "Active".
        ActiveBox = new TDBCheckBox(this);
        ActiveBox->setObjectName(QStringLiteral("ActiveBox"));
        ActiveBox->SetCaption(QStringLiteral("designed"));
        ActiveBox->SetDataSource(Source);
        ActiveBox->SetDataField(QStringLiteral("ACTIVE"));
        // The labels start with the same text, so a caption that was kept can be told from one
        // taken from a field. NoFocusLabel is left without a focus control below.
        for (const char *name : {"CodeLabel", "KeptLabel", "PairedLabel", "UnpairedLabel",
                                 "HiddenLabel", "MissingLabel", "UnboundLabel", "NoFocusLabel"}) {
            auto *l = new TLabel(this);
            l->setObjectName(QLatin1String(name));
            l->SetCaption(QStringLiteral("designed"));
            // The data rows of captionsFromFields look labels up by these names. A name missing
            // here would give a null pointer there, so a new row needs its label added to the list
            // above.
            Labels.insert(QLatin1String(name), l);
        }
        Labels["CodeLabel"]->SetFocusControl(CodeEdit);
        Labels["KeptLabel"]->SetFocusControl(CodeEdit);
        // The tag is a set of bits, not a number: with bit 8, as the test row calls it, the value
        // is 1 shifted left by 8, which is 256.
        Labels["KeptLabel"]->SetTag(1 << EntryKeepCaptionTagBit);
        Labels["PairedLabel"]->SetFocusControl(CodeEdit);
        // This bit asks for the field's caption only if the field carries the same bit. CODE gets
        // it in FormCreate, so this label becomes "Employer Code"; NAME does not, so UnpairedLabel
        // below keeps "designed".
        Labels["PairedLabel"]->SetTag(1 << EntryPairedCaptionTagBit);
        Labels["UnpairedLabel"]->SetFocusControl(NameEdit);
        Labels["UnpairedLabel"]->SetTag(1 << EntryPairedCaptionTagBit);
        Labels["HiddenLabel"]->SetFocusControl(HiddenEdit);
        Labels["MissingLabel"]->SetFocusControl(MissingEdit);
        Labels["UnboundLabel"]->SetFocusControl(UnboundEdit);
    }

    TClientDataSet *Data;
    TDataSource *Source;
    TDBEdit *CodeEdit, *NameEdit, *MissingEdit, *HiddenEdit;
    TEdit *UnboundEdit;
    TDBCheckBox *ActiveBox;
    // Keyed by object name; the labels themselves are owned by the form.
    QMap<QString, TLabel *> Labels;

protected:
    // The dataset must be created before FieldByName can find its fields. The display labels are
    // set after the base handler has returned, so that handler cannot be the place where the
    // captions are read from them.
    void FormCreate(TObject *Sender) override
    {
        TEntryForm::FormCreate(Sender);
        Data->CreateDataSet();
        Data->FieldByName(QStringLiteral("CODE"))->SetDisplayLabel(QStringLiteral("Employer Code"));
        // The field's half of the pair tested by PairedLabel. NAME is deliberately given no such
        // tag.
        Data->FieldByName(QStringLiteral("CODE"))->SetTag(1 << EntryPairedCaptionTagBit);
        Data->FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Employer Name"));
        Data->FieldByName(QStringLiteral("ACTIVE"))->SetDisplayLabel(QStringLiteral("Active"));
    }

private:
    TDBEdit *edit(const char *name, const char *field)
    {
        auto *e = new TDBEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(Source);
        e->SetDataField(QLatin1String(field));
        return e;
    }
};

/// An entry form that can refuse to close, be told to stay in memory, or have a fixed border.
class TCloseFixtureForm : public TEntryForm
{
    Q_OBJECT
public:
    // As an MDI child the form gets a sub-window, whose geometry the placement tests set and
    // compare. fixedBorderNeverPlaced changes the style again before the first show.
    explicit TCloseFixtureForm(QWidget *AOwner = nullptr) : TEntryForm(AOwner)
    {
        SetCaption(QStringLiteral("Close fixture"));
        SetFormStyle(fsMDIChild);
    }
    // Read through FormCompleted when the form is asked to close: false refuses the close, and
    // setting it back to true lets the same form close later.
    bool Completed = true;
    bool FormCompleted() override { return Completed; }
};

// Runs the entry forms against one database and one connection that last for the whole run, while
// the rows, the rights, INIForm and FormUtility are made afresh for each test and each data row.
// Forms are reached through TFormUtility; results are read from the form, from the saved placement
// rows in INIForm, or from the server by serverText.
class EntryMainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openedOnceThroughFormUtility();
    void placementRestoredAndSavedOnClose();
    void roleRightsAppliedOnFirstShowOnly();
    void tableModeFilterSortAndCount();
    void postAndCancelMasterAndDetail();
    void deleteEndsInactiveOutsideTableView_data();
    void deleteEndsInactiveOutsideTableView();
    void postingErrorOnCloseIsReported();
    void captionsFromFields_data();
    void captionsFromFields();
    void refusedCloseKeepsFormAndPlacement();
    void hideActionKeepsFormInMemory();
    void fixedBorderNeverPlaced();
    void screenshots();

private:
    TSampleEmployerForm *showSample();
    // Stores a placement for a form class before the form is shown.
    void setRow(const QString &className, const QRect &bounds);
    QString serverText(const QString &sql);
    // Adds a role right on the server; it has no effect until the roles are loaded again.
    void right(const QString &object, const QString &sub, int flags);

    // Declared before the connection, so it is destroyed after it: members go in reverse order,
    // and the database must outlast whoever is attached to it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection on purpose. The connection is a child of this object and is
    // also held by a unique pointer; destroyed first, it leaves its parent, so it is not deleted
    // twice.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Holds the registry data of the run in a temporary folder, apart from the user's own
    // settings.
    QTemporaryDir m_registry;
    // Answers prompts from a script. A test states the expected message before the click that
    // causes it, and cleanup fails on a prompt too many or one too few.
    ScriptedPromptService m_prompts;
    // Texts of the exceptions that reached the application's handler. An error raised inside a
    // button click ends up here and not in the test's call, so the tests check this list after
    // clicking.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// Sets up what lasts for the run. Form types are registered before any form is opened through the
// utility, the tables exist before the generators are set, and the main form stands before the
// first MDI child is shown.
void EntryMainTest::initTestCase()
{
    RegisterFormType<TSampleEmployerForm>();
    RegisterFormType<TCaptionFixtureForm>();
    RegisterFormType<TCloseFixtureForm>();
    InitializeDPIUtil();
    // The updater is emptied before the values below are set, so that it cannot replace them.
    // Fixed at 96 DPI and 100 percent, the pixel sizes compared in the tests do not depend on the
    // screen.
    SetDPIVariablesUpdater({});
    DPIMode = dmWindows;
    ActualWindowsDPI = 96;
    AdditionalZoomPercent = 100;
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // EMPLOYER_CODE is NOT NULL, and postingErrorOnCloseIsReported depends on it: a record with
    // just a name cannot be posted.
    run(*m_db,
        QStringLiteral("CREATE TABLE SAMPLE_EMPLOYER (EMPLOYER_ID INTEGER NOT NULL PRIMARY KEY, "
                       "EMPLOYER_CODE VARCHAR(20) NOT NULL, EMPLOYER_NAME VARCHAR(60))"));
    run(*m_db,
        QStringLiteral("CREATE TABLE SAMPLE_WORKSITE (WORKSITE_ID INTEGER NOT NULL PRIMARY KEY, "
                       "EMPLOYER_ID INTEGER, WORKSITE_NAME VARCHAR(60))"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // An ordinary role: the administrator's role would skip the rights.
    m_connection->SetCurrentRole(QStringLiteral("CLERK"));
    // Starts the keys well above the fixed rows of init, which use 1 to 3 and 11 to 12, so a
    // generated key cannot clash with them and a test can recognise one by its being at least 100.
    InitGenerator(EntryDb, QStringLiteral("EMPLOYER_ID"), 100, true);
    InitGenerator(EntryDb, QStringLiteral("WORKSITE_ID"), 100, true);

    // The frame for the MDI children. It is made with new and not by the form utility, so its
    // create step is called by hand. At 1100 by 800 it has room for the largest placement used,
    // which reaches 40 + 720 = 760 across and 30 + 540 = 570 down.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 800);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes things down in reverse: the application lets go of the main form before it is deleted, and
// the connection is closed while the database still exists. The global prompt service and registry
// folder are reset because they refer to members of this object.
void EntryMainTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Puts back the same rows before each test, so that no test depends on what an earlier one
// inserted, deleted or granted.
void EntryMainTest::init()
{
    // One attachment for the whole fixture: each attachment of the embedded engine costs time.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // The rows are chosen so that orders differ: ZED is last by code and by ID but first by name,
    // Aardvark Freight, which makes a sort by name visible. BAY is the one code starting with
    // "BA", and it has no worksites.
    for (const char *sql :
         {"delete from SAMPLE_WORKSITE", "delete from SAMPLE_EMPLOYER", "delete from ZBV_ROLE_DATA",
          "insert into SAMPLE_EMPLOYER values (1, 'ACME', 'Acme Shipping')",
          "insert into SAMPLE_EMPLOYER values (2, 'BAY', 'Bayside Terminals')",
          "insert into SAMPLE_EMPLOYER values (3, 'ZED', 'Aardvark Freight')",
          "insert into SAMPLE_WORKSITE values (11, 1, 'North Pier')",
          "insert into SAMPLE_WORKSITE values (12, 1, 'South Pier')"})
        a.executeImmediate(t, QString::fromLatin1(sql));
    // The rows must be committed before the roles are loaded below, which goes through another
    // attachment. Loading them again also drops rights left in memory by
    // roleRightsAppliedOnFirstShowOnly.
    t.commit();
    QString master;
    m_connection->LoadRoles(QStringLiteral("CLERK"), master);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

// Deletes the forms a test left open before the utility and the settings form they were opened
// with. It also checks the prompt script, so a test that expects a message needs no check of its
// own.
void EntryMainTest::cleanup()
{
    for (TForm *form : Screen->Forms()) {
        // These two are skipped because they are deleted elsewhere: FormUtility at the end of this
        // method, the main form in cleanupTestCase.
        if (form != FormUtility && form != m_main)
            delete form;
    }
    // The hook is static and would otherwise still answer the filter dialog in the next test.
    TzbvFilterDialog::DefaultShowDialog = {};
    TEntryForm::SetDesignerRunningCheck({});
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // A message still pending was expected but never shown, for example when a button did nothing.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Goes through the utility, so a second call while the form is open returns the same form.
TSampleEmployerForm *EntryMainTest::showSample()
{
    return TFormUtility::ShowForm<TSampleEmployerForm>();
}

// The row is found by the C++ class name with its leading T, not by the form's object name.
void EntryMainTest::setRow(const QString &className, const QRect &bounds)
{
    SavedFormPlacement placement;
    placement.bounds = bounds;
    SaveFormRow(*INIForm, className, placement);
}

// Reads through its own attachment, so it sees committed data only: a value found here proves that
// the form's post reached the server and was committed. Null becomes "<null>", which keeps it
// apart from an empty string.
QString EntryMainTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// The row is stored for the role DEFAULT, while the connection runs as CLERK;
// roleRightsAppliedOnFirstShowOnly expects it to apply all the same.
void EntryMainTest::right(const QString &object, const QString &sub, int flags)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(
        t,
        QStringLiteral("insert into ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, SUPEROBJECT_NAME, "
                       "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) values (next value for "
                       "ZBV_ROLE_DATA_ID, 'DEFAULT', 'DUES', ?, ?, ?)"),
        {fb::Value(object), fb::Value(sub), fb::Value(flags)});
    t.commit();
}

void EntryMainTest::openedOnceThroughFormUtility()
{
    TSampleEmployerForm *first = showSample();
    QVERIFY(first->isVisible());
    QVERIFY(first->SubWindow());
    // The object name is the class name without its T, while the placement row below is kept under
    // the full class name.
    QCOMPARE(first->Name(), QStringLiteral("SampleEmployerForm"));
    QCOMPARE(first->Tag(), 100);
    QVERIFY(first->FormActive());
    // The row is there after the first show, before any close.
    QVERIFY(FindFormRow(*INIForm, QStringLiteral("TSampleEmployerForm")) >= 0);
    // Asking again must give the open form without running its show handler, so Shows stays at 1.
    TSampleEmployerForm *second = showSample();
    QCOMPARE(second, first);
    QCOMPARE(first->Shows, 1);
    // The labels took the fields' names only where the dataset had fields at creation: a
    // closed SQL dataset has none, so they keep their design.
    QCOMPARE(first->CodeLabel->Caption(), QStringLiteral("Code"));
}

void EntryMainTest::placementRestoredAndSavedOnClose()
{
    // Must come before the show, since that is when the stored bounds are applied.
    setRow(QStringLiteral("TSampleEmployerForm"), QRect(20, 10, 700, 520));
    QPointer<TSampleEmployerForm> form = showSample();
    QCOMPARE(form->SubWindow()->geometry(), QRect(20, 10, 700, 520));

    form->SubWindow()->setGeometry(40, 30, 720, 540);
    form->CloseBtn->Click();
    // The form is freed through the event loop, not inside the click, so the pointer turns null
    // only after the events are processed.
    QCoreApplication::processEvents();
    QVERIFY2(form.isNull(), "an MDI child is freed on close");
    const int row = FindFormRow(*INIForm, QStringLiteral("TSampleEmployerForm"));
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(40, 30)));
    // The size is packed height first: 540 is the height and 720 the width. The position above is
    // packed left first.
    QCOMPARE(INIForm->FormSizes()[row], QString::number(PackFormSize(540, 720)));

    form = showSample();
    QCOMPARE(form->SubWindow()->geometry(), QRect(40, 30, 720, 540));
}

void EntryMainTest::roleRightsAppliedOnFirstShowOnly()
{
    // With the flag 1 the button ends up hidden, as checked after the show.
    right(QStringLiteral("TSampleEmployerForm"), QStringLiteral("FindButton"), 1);
    QString master;
    // init loaded the roles before this right existed, so they are loaded again.
    m_connection->LoadRoles(QStringLiteral("CLERK"), master);
    // Creates the form without showing it, which makes it possible to see that the rights are not
    // applied yet.
    auto *form = static_cast<TSampleEmployerForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TSampleEmployerForm>()));
    QVERIFY(form->FindButton->Visible());
    QVERIFY(!form->AlreadySecured());
    form->Show();
    QVERIFY(form->AlreadySecured());
    QVERIFY(!form->FindButton->Visible());
    QVERIFY(form->InsertButton->Visible());

    // A second show neither secures nor scales again.
    form->Hide();
    // Undoes the right by hand. If the second show applied the rights again, the button would be
    // hidden and the check below would fail; Shows at 2 proves that the show handler did run.
    form->FindButton->SetVisible(true);
    form->Show();
    QVERIFY(form->FindButton->Visible());
    QCOMPARE(form->Shows, 2);
}

void EntryMainTest::tableModeFilterSortAndCount()
{
    TSampleEmployerForm *form = showSample();
    QVERIFY(!form->Employers->Active());
    QVERIFY(!form->SetFilterButton->Enabled());
    // Taken before table mode, to check both that the form grows by the height of the bottom panel
    // and that it returns to exactly this height.
    const int height = form->SubWindow()->height();

    // Checking the box does several things at once: it swaps the pages for the grid, makes the
    // form taller and opens the dataset, which was closed until now.
    form->QueryCB->SetChecked(true);
    QVERIFY(form->TableViewShowing());
    QVERIFY(!form->MainPageControl->isVisible());
    QVERIFY(form->MainGrid->isVisible());
    QCOMPARE(form->BottomPanel->Height(), ScaleInteger(MainEntryBottomPanelHeight));
    QCOMPARE(form->SubWindow()->height(), height + ScaleInteger(MainEntryBottomPanelHeight));
    QVERIFY(form->Employers->Active());
    QCOMPARE(form->Employers->RecordCount(), 3);
    QVERIFY(form->FormActive());
    QVERIFY(form->SetFilterButton->Enabled());
    QVERIFY(form->CountRecordsButton->Enabled());

    // Navigator.
    form->MainNavigator->BtnClick(nbLast);
    QVERIFY(form->Employers->Eof());
    form->MainNavigator->BtnClick(nbFirst);
    QVERIFY(form->Employers->Bof());

    // Sort by a grid title: the statement is run again ordered by the field.
    form->MainGridTitleButtonClick(form->MainGrid, QStringLiteral("EMPLOYER_NAME"));
    QCOMPARE(form->zbvSortComboBox1->currentText(), QStringLiteral("EMPLOYER_NAME"));
    // Moves to the top so that the check does not depend on where the new run left the cursor. ZED
    // comes first because Aardvark Freight sorts before Acme Shipping and Bayside Terminals.
    form->Employers->First();
    QCOMPARE(form->Employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("ZED"));

    // Count.
    m_prompts.expectMessage(mrOk, zbvNavCountText(3));
    form->CountRecordsButton->Click();

    // Filter through the navigator's filter dialog: one employer whose code starts with "BA".
    TzbvFilterDialog::DefaultShowDialog = [](TzbvFilterDialog &dialog) {
        TwwFieldFilter criterion;
        criterion.FieldName = QStringLiteral("EMPLOYER_CODE");
        criterion.MatchType = fdMatchStart;
        criterion.FilterValue = QStringLiteral("BA");
        // Assigns the whole list and does not append, so the criteria are exactly this one
        // whatever the dialog held before.
        dialog.FieldInfo() = {criterion};
        dialog.ApplyFilter();
        return true;
    };
    form->SetFilterButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(form->Employers->RecordCount(), 1);
    QCOMPARE(form->Employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("BAY"));
    QVERIFY(form->FormActive());

    // A filter that finds nothing leaves the form inactive.
    TzbvFilterDialog::DefaultShowDialog = [](TzbvFilterDialog &dialog) {
        TwwFieldFilter criterion;
        criterion.FieldName = QStringLiteral("EMPLOYER_CODE");
        criterion.MatchType = fdMatchStart;
        criterion.FilterValue = QStringLiteral("NONE");
        dialog.FieldInfo() = {criterion};
        dialog.ApplyFilter();
        return true;
    };
    form->SetFilterButton->Click();
    QVERIFY(!form->FormActive());

    // Clearing opens the closed dataset on its own statement once; no refresh reads it again.
    int refreshes = 0;
    // The handler refers to a local variable, so it is taken off again right after the click.
    form->Employers->AfterRefresh = [&refreshes](TDataSet *) { ++refreshes; };
    form->ClearFilterButton->Click();
    form->Employers->AfterRefresh = nullptr;
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(refreshes, 0);
    QCOMPARE(form->Employers->RecordCount(), 3);
    QVERIFY(form->FormActive());
    // The sort chosen before stays in force after the filter is cleared.
    form->Employers->First();
    QCOMPARE(form->Employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("ZED"));

    // Grid double-click shows the form view; table mode off shrinks the form again.
    form->MainGridDblClick(form->MainGrid);
    QVERIFY(!form->TableViewShowing());
    QVERIFY(form->MainPageControl->isVisible());
    form->QueryCB->SetChecked(false);
    QCOMPARE(form->BottomPanel->Height(), 0);
    QCOMPARE(form->SubWindow()->height(), height);
    QVERIFY(!form->SetFilterButton->Enabled());
}

void EntryMainTest::postAndCancelMasterAndDetail()
{
    TSampleEmployerForm *form = showSample();
    form->QueryCB->SetChecked(true);
    QVERIFY(form->InsertButton->Enabled());
    QVERIFY(!form->SaveButton->Enabled());

    // Insert a master through the form's buttons.
    form->InsertButton->Click();
    // An insert started from the grid switches to the pages, where the fields can be edited.
    QVERIFY(!form->TableViewShowing());
    QCOMPARE(form->MainPageControl->ActivePage(), form->TabSheet1);
    QCOMPARE(form->Employers->State(), dsInsert);
    QVERIFY(form->SaveButton->Enabled());
    QVERIFY(form->CancelButton->Enabled());
    form->Employers->FieldByName(QStringLiteral("EMPLOYER_CODE"))
        ->SetAsString(QStringLiteral("NEW"));
    form->Employers->FieldByName(QStringLiteral("EMPLOYER_NAME"))
        ->SetAsString(QStringLiteral("New Harbour"));
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(form->Employers->State(), dsBrowse);
    QVERIFY(!form->SaveButton->Enabled());
    // The test never set this ID; the generator supplied it when the record was saved.
    const int id = form->Employers->FieldByName(QStringLiteral("EMPLOYER_ID"))->AsInteger();
    QVERIFY(id >= 100);
    QCOMPARE(serverText(
                 QStringLiteral("select EMPLOYER_NAME from SAMPLE_EMPLOYER where EMPLOYER_ID = %1")
                     .arg(id)),
             QStringLiteral("New Harbour"));

    // A detail row for it, posted, then an edit of it cancelled.
    form->Worksites->Open();
    // The table does hold two worksites, but they belong to employer 1, so the link shows none for
    // the new employer.
    QCOMPARE(form->Worksites->RecordCount(), 0);
    form->Worksites->Insert();
    form->Worksites->FieldByName(QStringLiteral("WORKSITE_NAME"))
        ->SetAsString(QStringLiteral("Dock 4"));
    form->Worksites->Post();
    // EMPLOYER_ID was not set above, so finding the new employer's ID on the server shows that the
    // master link supplied it.
    QCOMPARE(serverText(QStringLiteral(
                 "select EMPLOYER_ID from SAMPLE_WORKSITE where WORKSITE_NAME = 'Dock 4'")),
             QString::number(id));
    form->Worksites->Edit();
    form->Worksites->FieldByName(QStringLiteral("WORKSITE_NAME"))
        ->SetAsString(QStringLiteral("Dock 5"));
    form->Worksites->Cancel();
    QCOMPARE(form->Worksites->FieldByName(QStringLiteral("WORKSITE_NAME"))->AsString(),
             QStringLiteral("Dock 4"));
    // The check above sees the record in the form; this one makes sure that the cancelled text did
    // not reach the table either.
    QCOMPARE(serverText(QStringLiteral(
                 "select count(*) from SAMPLE_WORKSITE where WORKSITE_NAME = 'Dock 5'")),
             QStringLiteral("0"));

    // Revert an edit of the master.
    form->Employers->Edit();
    form->Employers->FieldByName(QStringLiteral("EMPLOYER_NAME"))
        ->SetAsString(QStringLiteral("Changed"));
    QVERIFY(form->CancelButton->Enabled());
    form->CancelButton->Click();
    QCOMPARE(form->Employers->State(), dsBrowse);
    QCOMPARE(form->Employers->FieldByName(QStringLiteral("EMPLOYER_NAME"))->AsString(),
             QStringLiteral("New Harbour"));
    QCOMPARE(serverText(
                 QStringLiteral("select EMPLOYER_NAME from SAMPLE_EMPLOYER where EMPLOYER_ID = %1")
                     .arg(id)),
             QStringLiteral("New Harbour"));
}

// The second column is the expected state after the delete, both of the form and of its dataset.
void EntryMainTest::deleteEndsInactiveOutsideTableView_data()
{
    QTest::addColumn<bool>("tableMode");
    QTest::addColumn<bool>("active");
    QTest::newRow("table mode stays active while records remain") << true << true;
    QTest::newRow("form view ends inactive") << false << false;
}

void EntryMainTest::deleteEndsInactiveOutsideTableView()
{
    QFETCH(bool, tableMode);
    QFETCH(bool, active);
    TSampleEmployerForm *form = showSample();
    form->QueryCB->SetChecked(true);
    if (!tableMode) {
        // Form view of the loaded records, as a descendant's search would leave it.
        form->QueryCB->SetChecked(false);
        // The dataset is opened directly and not by the form's own controls, so the form has to be
        // told to work out its buttons again before DeleteButton is used.
        form->Employers->Open();
        form->UpdateButtonState();
    }
    // Picks the record explicitly, so the delete does not depend on where the cursor was. Two of
    // the three employers are left, so the table mode case still has records to stay active on.
    form->Employers->Locate(QStringLiteral("EMPLOYER_CODE"), Variant(QStringLiteral("BAY")), {});
    m_prompts.expectMessage(mrOk, zbvdbnav_messages::SDeleteRecordQuestion);
    form->DeleteButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(serverText(QStringLiteral("select count(*) from SAMPLE_EMPLOYER")),
             QStringLiteral("2"));
    QCOMPARE(form->FormActive(), active);
    QCOMPARE(form->Employers->Active(), active);
}

void EntryMainTest::postingErrorOnCloseIsReported()
{
    QPointer<TSampleEmployerForm> form = showSample();
    form->QueryCB->SetChecked(true);
    form->InsertButton->Click();
    // The code is left empty, so the post that the close attempts must fail.
    form->Employers->FieldByName(QStringLiteral("EMPLOYER_NAME"))
        ->SetAsString(QStringLiteral("No code"));
    form->Close();
    QCoreApplication::processEvents();
    QVERIFY(!form.isNull());
    // Exactly one error: the failed post is reported, and not twice. The form stays open with the
    // record still in insert state, so the entry is not lost.
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(form->Employers->State(), dsInsert);
    QVERIFY(form->isVisible());
    QCOMPARE(serverText(QStringLiteral("select count(*) from SAMPLE_EMPLOYER")),
             QStringLiteral("3"));
}

// Each row names a label of TCaptionFixtureForm with the caption and visibility it must have once
// the form is created.
void EntryMainTest::captionsFromFields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::newRow("display label of the field") << "CodeLabel"
                                                << "Employer Code" << true;
    QTest::newRow("bit 8 keeps the design") << "KeptLabel"
                                            << "designed" << true;
    QTest::newRow("bit 10 with a paired field") << "PairedLabel"
                                                << "Employer Code" << true;
    QTest::newRow("bit 10 without a paired field") << "UnpairedLabel"
                                                   << "designed" << true;
    QTest::newRow("hidden focus control hides the label") << "HiddenLabel"
                                                          << "designed" << false;
    QTest::newRow("field not in the dataset") << "MissingLabel"
                                              << "designed" << true;
    QTest::newRow("focus control without data source") << "UnboundLabel"
                                                       << "designed" << true;
    QTest::newRow("no focus control") << "NoFocusLabel"
                                      << "designed" << true;
}

void EntryMainTest::captionsFromFields()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    // The form is created but never shown, so the captions checked here must have been set during
    // creation.
    auto *form = static_cast<TCaptionFixtureForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TCaptionFixtureForm>()));
    QCOMPARE(form->Labels[label]->Caption(), caption);
    // Uses the label's own Visible and not isVisible: in a form that is not shown, isVisible would
    // be false for every label.
    QCOMPARE(form->Labels[label]->Visible(), visible);
    QCOMPARE(form->ActiveBox->Caption(), QStringLiteral("Active"));
    QCOMPARE(form->Tag(), 96);
    QVERIFY(form->VerifyUnposted());
}

void EntryMainTest::refusedCloseKeepsFormAndPlacement()
{
    QPointer<TCloseFixtureForm> form = TFormUtility::ShowForm<TCloseFixtureForm>();
    form->SubWindow()->setGeometry(50, 60, 500, 400);
    form->Completed = false;
    form->Close();
    QCoreApplication::processEvents();
    QVERIFY(!form.isNull());
    QVERIFY(form->isVisible());
    // A refusal is an answer, not an error, so nothing may have been reported.
    QVERIFY(m_errors.isEmpty());
    const int row = FindFormRow(*INIForm, QStringLiteral("TCloseFixtureForm"));
    QVERIFY(row >= 0);
    // The refused close must not have saved the new position. The same row is compared again after
    // the close that succeeds, and then it must hold 50, 60.
    QVERIFY(INIForm->FormPositions()[row] != QString::number(PackFormPosition(50, 60)));

    form->Completed = true;
    form->Close();
    QCoreApplication::processEvents();
    QVERIFY(form.isNull());
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(50, 60)));
}

void EntryMainTest::hideActionKeepsFormInMemory()
{
    QPointer<TCloseFixtureForm> form = TFormUtility::ShowForm<TCloseFixtureForm>();
    // The handler replaces the action for an MDI child, which is otherwise freed on close, as
    // placementRestoredAndSavedOnClose shows.
    form->OnClose = [](TObject *, TCloseAction &Action) { Action = caHide; };
    form->Close();
    QCoreApplication::processEvents();
    QVERIFY(!form.isNull());
    QVERIFY(!form->isVisible());
}

void EntryMainTest::fixedBorderNeverPlaced()
{
    setRow(QStringLiteral("TCloseFixtureForm"), QRect(100, 50, 650, 480));
    // Created without a show, so that the style and border can be changed before the first show,
    // when a placement would be applied.
    QPointer<TCloseFixtureForm> form = static_cast<TCloseFixtureForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TCloseFixtureForm>()));
    form->SetFormStyle(fsNormal);
    form->SetBorderStyle(bsDialog);
    form->move(30, 40);
    form->Show();
    QVERIFY(form->CancelFormSizing());
    // Still at 30, where the test moved it, and not at the stored 100.
    QCOMPARE(form->Left(), 30);
    form->move(10, 10);
    form->OnClose = [](TObject *, TCloseAction &Action) { Action = caHide; };
    form->Close();
    const int row = FindFormRow(*INIForm, QStringLiteral("TCloseFixtureForm"));
    // Closed at 10, 10, but the row still holds 100, 50: a form with a fixed border neither reads
    // nor writes its placement.
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(100, 50)));
}

// Makes pictures and compares nothing, so it is skipped unless the folder is given.
void EntryMainTest::screenshots()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    TSampleEmployerForm *form = showSample();
    // Opens both datasets directly so that the first picture shows the pages with data; table mode
    // would show the grid instead. The buttons are then brought up to date by hand.
    form->Employers->Open();
    form->Worksites->Open();
    form->UpdateButtonState();
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("main_entry_form.png"))));
    form->QueryCB->SetChecked(true);
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("main_entry_table_view.png"))));
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("main_entry_in_frame.png"))));
}

// Makes a main function with a QApplication, which the widgets need. The moc output is included
// after it because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(EntryMainTest)
#include "tst_entry_main.moc"
