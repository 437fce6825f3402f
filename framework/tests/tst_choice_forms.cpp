// The choice forms on an embedded database: a sample letter list (the no-items panel, the offer
// to create the first letter, what a read-only edit dataset leaves, navigation requests), a
// sample roster (member search order, e-mail to the whole list through a fake mail call), a
// sample process form (the reminder schedule), and the employer tree with its editor. With
// TH_SCREENSHOT_DIR set, it also saves a picture of the employer tree and the employer editor.

#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBTreeView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLClause.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustEmployerChoice.h"
#include "framework/CustEmployerEdit.h"
#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"
#include "framework/Formutil.h"
#include "framework/ProcessEntry.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>

using namespace facadetest;
using namespace framework;
using namespace framework::choice_messages;
using testsupport::TestDatabase;

namespace {
// The sample datasets find their database by this name and not through a pointer to the
// connection, so the main connection must be set up before one of them is opened.
const QString ChoiceDb = QStringLiteral("Tallyhall32Q");

// Makes a closed dataset that belongs to the given owner. Only the datasets the tests edit through
// pass a table name; the list and roster queries leave TableList empty.
TzbvSQLDataSet *choiceSqlDataSet(QObject *owner, const QString &sql,
                                 const QString &table = QString())
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->SetDatabaseName(ChoiceDb);
    sds->SQL().SetText(sql);
    if (!table.isEmpty())
        sds->TableList().Add(table);
    return sds;
}
} // namespace

/// The detail editor the letter list opens.
class TSampleLetterEditForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
};

/// A list of letters; the edit dataset is read-only when ReadOnlyEdit is set at creation.
class TSampleLetterChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    // Static because the test does not construct the form itself: TFormUtility creates it from its
    // registered type, which leaves no place for a constructor argument. It has to be set before
    // the form is created, and init() puts it back to false.
    static inline bool ReadOnlyEdit = false;

    // View supplies the rows of the list, while Edit fetches the single letter whose key is bound
    // to :LETTER_CODE. The viewer gets both, with LETTER_CODE as the index field that connects a
    // list entry to its record.
    explicit TSampleLetterChoiceForm(QWidget *AOwner = nullptr) : TListChoiceEntryForm(AOwner)
    {
        View = choiceSqlDataSet(this,
                                QStringLiteral("select LETTER_CODE, DESCRIPTION from CH_LETTER"));
        Edit =
            choiceSqlDataSet(this,
                             QStringLiteral("select LETTER_CODE, DESCRIPTION from CH_LETTER where "
                                            "LETTER_CODE = :LETTER_CODE"),
                             QStringLiteral("CH_LETTER"));
        Edit->SetReadOnly(ReadOnlyEdit);
        DBListViewer->SetDataSetDescription(QStringLiteral("Letter"));
        DBListViewer->SetViewDataSet(View);
        DBListViewer->SetEditDataSet(Edit);
        DBListViewer->SetIndexField(QStringLiteral("LETTER_CODE"));
        DBListViewer->SetDisplayFields(TStringList(QStringList{QStringLiteral("DESCRIPTION")}));
        // The editor is given by class name, so TSampleLetterEditForm must be registered under
        // this name before a letter is opened; initTestCase does that.
        DBListViewer->SetEditFormType(QStringLiteral("TSampleLetterEditForm"));
    }
    TzbvSQLDataSet *View;
    TzbvSQLDataSet *Edit;
};

/// A roster of members with their e-mail addresses.
class TSampleRosterForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    // The dataset stays closed here and the tests open it after adding their rows. The fixed order
    // by MEMBER_TABLE_ID makes the address list and the first and last row predictable.
    explicit TSampleRosterForm(QWidget *AOwner = nullptr) : TDetailRosterEntryForm(AOwner)
    {
        Roster =
            choiceSqlDataSet(this, QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, HOME_E_MAIL "
                                                  "from CH_ROSTER order by MEMBER_TABLE_ID"));
        RosterSource->SetDataSet(Roster);
    }
    TzbvSQLDataSet *Roster;
};

/// One automatic process definition with its reminder schedule.
class TSampleProcessForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    // Leaves :PROCESS_CODE unbound: whoever creates the form must set the parameter and open
    // Process before showing it.
    explicit TSampleProcessForm(QWidget *AOwner = nullptr) : TProcessEntryForm(AOwner)
    {
        Process =
            choiceSqlDataSet(this,
                             QStringLiteral("select PROCESS_CODE, METHOD, FREQUENCY, "
                                            "REMINDER_DAY, NEXT_ACTIVITY_DATE from CH_PROCESS "
                                            "where PROCESS_CODE = :PROCESS_CODE"),
                             QStringLiteral("CH_PROCESS"));
        DetailEditSource->SetDataSet(Process);
    }
    TzbvSQLDataSet *Process;
};

// Drives the forms as the program does, through TFormUtility and the forms' own handlers, against
// one database and one main connection that last for the whole run. init() gives each data row
// empty tables, new INIForm and FormUtility objects and a fake mail call. cleanup() closes what
// the row opened and then fails it on an unplanned prompt, an expected prompt that did not come,
// or an exception that reached Application.
class ChoiceFormsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyListOffersOnce_data();
    void emptyListOffersOnce();
    void editDatasetRights_data();
    void editDatasetRights();
    void navigationRequests_data();
    void navigationRequests();
    void memberSearchSortsByName_data();
    void memberSearchSortsByName();
    void rosterEmailSkipsEmptyAddresses();
    void rosterSingleEmailAndFailures();
    void reminderScheduleFollowsMethod_data();
    void reminderScheduleFollowsMethod();
    void employerTreeLevels();
    void treeMenuCaptionsPerLevel_data();
    void treeMenuCaptionsPerLevel();
    void newEmployerThroughEditor();
    void screenshot();

private:
    template <class T> T *openForm();
    TCustomEmployerChoiceForm *openTree();
    TTreeNode *treeNode(TzbvDBTreeView *tree, const QString &path);
    QString serverText(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // Handed over by address as the login settings override, so it has to live until
    // cleanupTestCase clears that override.
    TLoginSettings m_settings;
    // Owner of the connection, which m_connection also holds. Members are destroyed in reverse
    // order, so the connection goes first and leaves its owner before the owner itself is
    // destroyed.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Registry values are kept in this temporary folder, so the tests neither read nor change the
    // settings of the user who runs them.
    QTemporaryDir m_registry;
    // Answers the message boxes from a queue filled by the test; a prompt that nobody queued is
    // counted and fails the row in cleanup().
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    TForm *m_main = nullptr;

    // One call of the fake mail function, with the recipients joined in a single string as the
    // form passed them.
    struct SentMail
    {
        QString to, from;
        bool bcc = false;
    };
    QList<SentMail> m_sent;
    // Addresses for which the fake mail call reports a failure; empty means that the mail goes
    // through.
    QStringList m_sendFailures;
};

// Registers the form types, then replaces the registry storage and the prompts before the
// connection and the first form exist, so that neither can touch real settings or wait for a user.
// The CH_ tables are made for the sample forms; the employer tables are already part of the test
// database.
void ChoiceFormsTest::initTestCase()
{
    RegisterFormClass<TSampleLetterEditForm>();
    RegisterFormType<TSampleLetterChoiceForm>();
    RegisterFormType<TSampleRosterForm>();
    RegisterFormType<TSampleProcessForm>();
    RegisterEmployerChoiceForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Collects exceptions that end up in the application's handler, where they would not fail a
    // test by themselves; cleanup() checks that the list is empty.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE TABLE CH_LETTER (LETTER_CODE VARCHAR(35) NOT NULL PRIMARY "
                              "KEY, DESCRIPTION VARCHAR(50))"));
    run(*m_db, QStringLiteral("CREATE TABLE CH_ROSTER (MEMBER_TABLE_ID INTEGER NOT NULL PRIMARY "
                              "KEY, LAST_NAME VARCHAR(35), HOME_E_MAIL VARCHAR(80))"));
    run(*m_db, QStringLiteral("CREATE TABLE CH_PROCESS (PROCESS_CODE VARCHAR(35) NOT NULL "
                              "PRIMARY KEY, METHOD CHAR(1), FREQUENCY CHAR(1), REMINDER_DAY "
                              "VARCHAR(10), NEXT_ACTIVITY_DATE DATE)"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // The sample tables are created before this point, so the main connection already finds them
    // when it opens.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // The forms under test open as MDI children, so a shown main form of the MDI kind has to exist
    // first. Its size of 1000 by 700 also sets the room for the screenshot.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 700);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes things down against the order of initTestCase: the main form is withdrawn from Application
// before it is deleted, and the connection is closed while the login settings and prompts it may
// use are still in place.
void ChoiceFormsTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Empties the tables before each data row. The employer tables go from the lowest level up, work
// area to employer, so no parent row is deleted while rows below it remain.
void ChoiceFormsTest::init()
{
    for (const char *table :
         {"CH_LETTER", "CH_ROSTER", "CH_PROCESS", "WORK_AREA", "BUILDING", "WORKSITE", "EMPLOYER"})
        run(*m_db, QStringLiteral("delete from %1").arg(QLatin1String(table)));
    TSampleLetterChoiceForm::ReadOnlyEdit = false;
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    m_sent.clear();
    m_sendFailures.clear();
    // Stands in for the mail subsystem: it records the call and sends nothing. For each address in
    // m_sendFailures it reports a fixed error through OnStatus before it returns, so the form
    // shows its message during the click.
    SetChoiceSendEmail([this](const QString &To, const QString &From, bool BccMode,
                              const TRosterMailStatus &OnStatus) {
        m_sent.append({To, From, BccMode});
        for (const QString &failure : m_sendFailures)
            OnStatus(failure, QStringLiteral("Mailbox unavailable"), QStringLiteral("550"),
                     QStringLiteral("Pat Doe"));
    });
}

void ChoiceFormsTest::cleanup()
{
    // Detail editors belong to the list or tree that opened them and go with it.
    QList<QPointer<TForm>> forms;
    // Collects the forms before deleting any, because deleting changes the screen's list. The main
    // form serves the whole run, and FormUtility is deleted separately at the end.
    for (TForm *form : Screen->Forms())
        if (form != FormUtility && form != m_main)
            forms.append(form);
    // Deleting a list form takes its editor along. The QPointer for that editor is null by then,
    // and deleting null does nothing, so no form is deleted twice.
    for (const QPointer<TForm> &form : forms)
        delete form.data();
    // Drops the fake mail function, which captures this test object.
    SetChoiceServices({});
    // Checked after the forms are gone, so a prompt or error raised while they close counts too.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The opposite case: a prompt was expected and never appeared.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    delete FormUtility;
    delete INIForm;
}

// Creates, shows and settles a form. The cast is unchecked, so T must be the registered type
// itself; events are processed so that work queued by showing the form is done before the test
// looks at it.
template <class T> T *ChoiceFormsTest::openForm()
{
    auto *form = static_cast<T *>(TFormUtility::CreateOrReadForm(FormTypeOf<T>()));
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

// Looks the form type up by its name, as registered by RegisterEmployerChoiceForms, and returns it
// as the base class; employerTreeLevels checks the actual class.
TCustomEmployerChoiceForm *ChoiceFormsTest::openTree()
{
    auto *form = static_cast<TCustomEmployerChoiceForm *>(
        TFormUtility::ShowForm(FindFormType(QStringLiteral("TEmployerChoiceForm"))));
    QCoreApplication::processEvents();
    return form;
}

/// The node at "ACME/W1/B1" (keys from the root); nullptr when a key is missing.
TTreeNode *ChoiceFormsTest::treeNode(TzbvDBTreeView *tree, const QString &path)
{
    // Null stands for the level above the top nodes. An empty path has no keys, so the loop does
    // not run and the result is null.
    TTreeNode *current = nullptr;
    // Goes one level down per key: for "ACME/W1" it first searches the top-level nodes for ACME,
    // then the children of that node for W1.
    for (const QString &key : path.split(u'/', Qt::SkipEmptyParts)) {
        TTreeNode *found = nullptr;
        const int count = current ? current->Count() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            auto *child =
                current ? current->Item(i) : static_cast<TTreeNode *>(tree->topLevelItem(i));
            // Compares the record key and not the visible text, which may also hold a description.
            if (TzbvDBTreeView::NodeKey(child) == key)
                found = child;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// Reads through a new attachment and transaction, which see committed data only. A match therefore
// proves that the form's change reached the server and is not just in the dataset's buffer. NULL
// becomes "<null>" to tell it from an empty text.
QString ChoiceFormsTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// ---------------------------------------------------------------------------------------------
// List-choice form

void ChoiceFormsTest::emptyListOffersOnce_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void ChoiceFormsTest::emptyListOffersOnce()
{
    QFETCH(bool, accept);
    const QString offer =
        QStringLiteral("There are no Letter items. Would you like to set up a new one?");
    // Queued before the form opens, because showing it on an empty table may already bring up the
    // offer.
    m_prompts.expectMessage(accept ? mrYes : mrNo, offer);
    auto *form = openForm<TSampleLetterChoiceForm>();
    QVERIFY(form->NoItemsPanel->Visible());
    QVERIFY(!form->DBListViewer->Visible());
    QCOMPARE(form->NoItemsLabel->Caption(), QStringLiteral("You have not created a Letter."));
    QCOMPARE(form->NoItemsButton->Caption(), QStringLiteral("Click here to create a Letter."));
    QCOMPARE(form->InfoLabel->Caption(),
             QStringLiteral("(To create a new Letter, right-click or click Edit. To edit or use "
                            "an item, double-click on it.)"));

    // Whether or not the window system activated the form already, the offer is made once.
    form->FormActivate(form);
    form->FormActivate(form);
    QCOMPARE(m_prompts.messageTexts(), QStringList{offer});
    // Accepting puts the edit dataset into insert state at once; declining leaves it alone, with
    // neither an editor nor a running timer.
    QCOMPARE(form->Edit->State() == dsInsert, accept);
    if (!accept) {
        QVERIFY(!form->DBListViewer->DetailForm());
        QVERIFY(!form->DetailFormTimer->Enabled());
        return;
    }
    QVERIFY(form->DetailFormTimer->Enabled());
    // The editor is opened by a timer after the offer. The test calls the handler directly instead
    // of waiting, and the handler must switch the timer off so that it opens one editor only.
    form->DetailFormTimerTimer(form->DetailFormTimer);
    QVERIFY(!form->DetailFormTimer->Enabled());
    QVERIFY(qobject_cast<TSampleLetterEditForm *>(form->DBListViewer->DetailForm()));

    // The first letter saved through its editor replaces the panel by the list.
    form->Edit->FieldByName(QStringLiteral("LETTER_CODE"))->SetAsString(QStringLiteral("WELCOME"));
    form->Edit->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Hello"));
    // Posting through the dataset is enough to refresh the list: one item appears and the panel
    // and the list swap places without a call on the form.
    form->Edit->Post();
    QCOMPARE(form->DBListViewer->ItemCount(), 1);
    QVERIFY(!form->NoItemsPanel->Visible());
    QVERIFY(form->DBListViewer->Visible());
    QCOMPARE(serverText(QStringLiteral("select DESCRIPTION from CH_LETTER")),
             QStringLiteral("Hello"));

    // Deleting the last letter brings the panel back.
    form->DBListViewer->SetSelected(form->DBListViewer->Items(0));
    // Deleting brings up one message, answered here with OK.
    m_prompts.expectMessage(mrOk);
    form->DBListViewer->DeleteSelectedNode(form);
    QVERIFY(form->NoItemsPanel->Visible());
    QVERIFY(!form->DBListViewer->Visible());
}

// The middle row is the special case: with a read-only dataset, Edit stays enabled as a way to
// look at the letter, while New and Delete are off. Only when editing is not allowed as well does
// the toolbar button go too.
void ChoiceFormsTest::editDatasetRights_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("allowEdit");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("remove");
    QTest::newRow("writable") << false << true << true << true << true << true;
    QTest::newRow("read-only: view only") << true << true << true << true << false << false;
    QTest::newRow("read-only, no edit") << true << false << false << false << false << false;
}

void ChoiceFormsTest::editDatasetRights()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, allowEdit);
    QFETCH(bool, button);
    QFETCH(bool, edit);
    QFETCH(bool, insert);
    QFETCH(bool, remove);
    // One letter keeps the list from being empty, so no offer to create one comes up.
    run(*m_db, QStringLiteral("insert into CH_LETTER values ('DUES', 'Dues notice')"));
    TSampleLetterChoiceForm::ReadOnlyEdit = readOnly;
    // Does not use openForm, because AllowEdit is to be set between creating and showing the form.
    auto *form = static_cast<TSampleLetterChoiceForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TSampleLetterChoiceForm>()));
    form->SetAllowEdit(allowEdit);
    form->Show();
    QVERIFY(!form->NoItemsPanel->Visible());
    QCOMPARE(form->EditTB->Enabled(), button);
    form->DBListViewer->SetSelected(form->DBListViewer->Items(0));
    // Calls the popup handler directly: it sets the captions and enabled states checked below,
    // without a menu on the screen.
    form->EditMenuPopup(form->EditMenu);
    QCOMPARE(form->Edit1->Enabled(), edit);
    QCOMPARE(form->New1->Enabled(), insert);
    QCOMPARE(form->Delete1->Enabled(), remove);
    QCOMPARE(form->Refresh1->Enabled(), true);
    QCOMPARE(form->Edit1->Caption(), QStringLiteral("&Edit Letter"));
    QCOMPARE(form->New1->Caption(), QStringLiteral("&New Letter"));
    QCOMPARE(form->Delete1->Caption(), QStringLiteral("&Delete Letter"));
    QCOMPARE(form->Refresh1->Caption(), QStringLiteral("&Refresh List"));

    // After the first click (which drops the menu down) the button opens the selected letter.
    form->MenuFirstTime = false;
    form->EditTBClick(form->EditTB);
    // An editor must open exactly when the Edit command was enabled, so the button cannot get
    // round the rights shown in the menu.
    QCOMPARE(form->DBListViewer->DetailForm() != nullptr, edit);
    form->EditMenu->Items()->SubMenu()->close();
}

// A request is an action word and a "field=value" line. SEARCH only selects and OPEN also opens
// the editor, both in any letter case. No match leaves the selection empty without an error, and
// another action is ignored; a missing line or an empty value raises an error.
void ChoiceFormsTest::navigationRequests_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("error");
    // The value may be the start of a key: WEL finds WELCOME.
    QTest::newRow("search by start") << "SEARCH"
                                     << "LETTER_CODE=WEL"
                                     << "WELCOME" << false << "";
    QTest::newRow("any case") << "search"
                              << "LETTER_CODE=wel"
                              << "WELCOME" << false << "";
    QTest::newRow("open") << "Open"
                          << "LETTER_CODE=DUES"
                          << "DUES" << true << "";
    QTest::newRow("no match") << "SEARCH"
                              << "LETTER_CODE=ZZZ"
                              << "" << false << "";
    QTest::newRow("other action") << "EDIT"
                                  << ""
                                  << "" << false << "";
    QTest::newRow("no key") << "SEARCH"
                            << "LETTER_CODE="
                            << "" << false << "Missing correct search field information.";
    QTest::newRow("no line") << "OPEN"
                             << ""
                             << "" << false << "Missing correct search field information.";
}

void ChoiceFormsTest::navigationRequests()
{
    QFETCH(QString, action);
    QFETCH(QString, line);
    QFETCH(QString, selected);
    QFETCH(bool, opened);
    QFETCH(QString, error);
    run(*m_db, QStringLiteral("insert into CH_LETTER values ('DUES', 'Dues notice')"));
    run(*m_db, QStringLiteral("insert into CH_LETTER values ('WELCOME', 'Welcome letter')"));
    auto *form = openForm<TSampleLetterChoiceForm>();
    // Clears the selection first, so whatever is selected afterwards comes from the request.
    form->DBListViewer->SetSelected(nullptr);
    TStringList values;
    // An empty line in the data means a list with no lines at all, which differs from the "no key"
    // row, where the line is there but has no value.
    if (!line.isEmpty())
        values.Add(line);
    // Covers both outcomes: without an exception the expected error must be empty, and with one
    // its text must match, so an unexpected exception fails on the comparison with the empty text.
    try {
        form->GetFormRecord(action, &values);
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), error);
    }
    TListItem *item = form->DBListViewer->Selected();
    QCOMPARE(item ? item->Caption() : QString(), selected);
    QCOMPARE(form->DBListViewer->DetailForm() != nullptr, opened);

    // SetSelection wants the whole key, unlike the search: DUES is found, but its beginning DUE is
    // not.
    QVERIFY(form->SetSelection(QStringLiteral("DUES")));
    QVERIFY(!form->SetSelection(QStringLiteral("DUE")));
}

// ---------------------------------------------------------------------------------------------
// Roster form

void ChoiceFormsTest::memberSearchSortsByName_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("orderBy");
    // Without an order, both names are added.
    QTest::newRow("no order") << "select * from MEMBER where MEMBER_ID = 'X'"
                              << "MEMBER.LAST_NAME,MEMBER.FIRST_NAME";
    // An order by last name alone is completed with the first name, so that members who share a
    // last name are sorted as well.
    QTest::newRow("last name only") << "select * from MEMBER order by MEMBER.LAST_NAME"
                                    << "MEMBER.LAST_NAME,MEMBER.FIRST_NAME";
    QTest::newRow("both names kept") << "select * from MEMBER order by LAST_NAME desc, FIRST_NAME"
                                     << "LAST_NAME desc, FIRST_NAME";
    QTest::newRow("other order kept") << "select * from MEMBER order by MEMBER_ID"
                                      << "MEMBER_ID";
    // The column name must match as a whole: a search for the text LAST_NAME alone would wrongly
    // take this order for one by last name.
    QTest::newRow("LAST_NAMES is not LAST_NAME") << "select * from MEMBER order by LAST_NAMES"
                                                 << "LAST_NAMES";
}

void ChoiceFormsTest::memberSearchSortsByName()
{
    QFETCH(QString, sql);
    QFETCH(QString, orderBy);
    auto *form = openForm<TSampleRosterForm>();
    TStringList lines;
    lines.SetText(sql);
    TParams params;
    bool runSQL = true;
    // Calls the lookup dialog's handler as the dialog would just before searching. The handler
    // rewrites the statement in lines, so no query has to run against a MEMBER table.
    form->MemberLookupDlg->OnBeforeSearch(form->MemberLookupDlg, nullptr, lines, params, runSQL);
    TzbvSQLParser parser;
    parser.SetSQL(lines);
    parser.Parse();
    QCOMPARE(parser.OrderBy().Text().trimmed(), orderBy);
    // Changing the order must not lose the condition; rows whose statement has no where clause
    // pass by the second half.
    QVERIFY(parser.WhereClause().Text().contains(QLatin1String("MEMBER_ID")) ||
            !sql.contains(QLatin1String("where")));
}

void ChoiceFormsTest::rosterEmailSkipsEmptyAddresses()
{
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (1, 'Abel', 'abel@x.org')"));
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (2, 'Baker', '')"));
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (3, 'Cole', NULL)"));
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (4, 'Dunn', ' dunn@x.org ')"));
    auto *form = openForm<TSampleRosterForm>();
    form->SetUseBCCMode(true);
    form->Roster->Open();
    // Starts from the last row, so that the check for row 1 at the end shows the command moved
    // through the roster and finished at its beginning.
    form->Roster->Last();
    form->RosterPopupMenuPopup(form->RosterPopupMenu);
    QVERIFY(form->Emailentirelist1->Enabled());
    QVERIFY(form->MemberButton->Enabled());

    form->Emailentirelist1->Click();
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent[0].to, QStringLiteral("abel@x.org,dunn@x.org"));
    QVERIFY(m_sent[0].bcc);
    QCOMPARE(form->Roster->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 1);
    QVERIFY(form->Roster->Bof());
}

void ChoiceFormsTest::rosterSingleEmailAndFailures()
{
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (1, 'Abel', 'abel@x.org')"));
    run(*m_db, QStringLiteral("insert into CH_ROSTER values (2, 'Baker', NULL)"));
    auto *form = openForm<TSampleRosterForm>();
    form->Roster->Open();

    // The last member has no address, so mailing this person is disabled, while the whole list
    // stays available because of Abel.
    form->Roster->Last();
    form->RosterPopupMenuPopup(form->RosterPopupMenu);
    QVERIFY(!form->Emailthisperson1->Enabled());
    QVERIFY(form->Emailentirelist1->Enabled());

    form->Roster->First();
    form->RosterPopupMenuPopup(form->RosterPopupMenu);
    QVERIFY(form->Emailthisperson1->Enabled());
    // Set before the click, since the fake mail call reads the list while the command runs.
    m_sendFailures = {QStringLiteral("abel@x.org")};
    // The text combines the four values from OnStatus: the error, the status code, the address and
    // the recipient's name.
    m_prompts.expectMessage(mrOk, QStringLiteral("E-mail error: Mailbox unavailable\r\n"
                                                 "Status: 550\r\n"
                                                 "Sent to address: abel@x.org\r\n"
                                                 "Recipient Name: Pat Doe"));
    form->Emailthisperson1->Click();
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent[0].to, QStringLiteral("abel@x.org"));
    QVERIFY(!m_sent[0].bcc);

    // Without the mail subsystem and the member form, the commands say so.
    SetChoiceServices({});
    m_prompts.expectMessage(mrOk, SFeatureNotEnabled);
    form->Emailentirelist1->Click();
    m_prompts.expectMessage(mrOk, SFeatureNotEnabled);
    form->ShowMemberInfo1->Click();
    // Still the one mail from before: with the services gone, the commands only showed their
    // message.
    QCOMPARE(m_sent.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Process form

void ChoiceFormsTest::reminderScheduleFollowsMethod_data()
{
    // Methods R and A have a schedule to show. N and a NULL method, written here as an empty text,
    // have none.
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("shown");
    QTest::newRow("reminder only") << "R" << true;
    QTest::newRow("run automatically") << "A" << true;
    QTest::newRow("no reminder") << "N" << false;
    QTest::newRow("not set") << "" << false;
}

void ChoiceFormsTest::reminderScheduleFollowsMethod()
{
    // An empty method becomes the SQL word NULL; the others are put in quotes, so R gives 'R'.
    QFETCH(QString, method);
    QFETCH(bool, shown);
    run(*m_db, QStringLiteral("insert into CH_PROCESS values ('P1', %1, 'M', 'First', NULL)")
                   .arg(method.isEmpty() ? QStringLiteral("NULL") : u'\'' + method + u'\''));
    // Created without showing it, because the process must be selected and opened before the form
    // appears and reads the method.
    auto *form = static_cast<TSampleProcessForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TSampleProcessForm>()));
    form->Process->QueryParams().ParamByName(QStringLiteral("PROCESS_CODE")).SetAsString("P1");
    form->Process->Open();
    form->Show();
    QCOMPARE(form->ReminderFrequencyPanel->Visible(), shown);
    // The stored frequency M shows as Monthly in each row, also when the panel that holds the
    // schedule is hidden.
    QCOMPARE(form->ReminderFrequencyCombo->Text(), QStringLiteral("Monthly"));

    // Choosing "No Reminder" hides frequency, day and next date; a reminder shows them again.
    const auto choose = [combo = form->ReminderMethodCombo](const char *text) {
        // Imitates a user's choice. Qt emits activated only when the user picks an entry, not for
        // setCurrentIndex, so the signal the form reacts to is sent by hand.
        const int index = combo->IndexOf(QLatin1String(text));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    choose("No Reminder");
    QVERIFY(!form->ReminderFrequencyPanel->Visible());
    QCOMPARE(form->Process->FieldByName(QStringLiteral("METHOD"))->AsString(), QStringLiteral("N"));
    choose("Run Automatically");
    QVERIFY(form->ReminderFrequencyPanel->Visible());
    // Drops the changed method, so the form is not closed with an unsaved edit.
    form->Process->Cancel();
}

// ---------------------------------------------------------------------------------------------
// Employer tree

void ChoiceFormsTest::employerTreeLevels()
{
    // Parents go in before the rows below them: employer, worksite, building, work area. Each
    // lower row repeats the whole key of its parents, and that is how it finds its place in the
    // tree.
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('BOLT', 'Bolt Ltd')"));
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('ACME', 'Acme Co')"));
    run(*m_db, QStringLiteral("insert into WORKSITE (EMPLOYER_CODE, WORKSITE_CODE, "
                              "WORKSITE_DESCRIPTION) values ('ACME', 'W1', 'Main site')"));
    run(*m_db, QStringLiteral("insert into BUILDING values ('ACME', 'W1', 'B1', 'Office')"));
    run(*m_db, QStringLiteral("insert into WORK_AREA values ('ACME', 'W1', 'B1', 'A1', 'Dock')"));
    TCustomEmployerChoiceForm *form = openTree();
    QVERIFY(qobject_cast<TEmployerChoiceForm *>(form));
    QCOMPARE(form->Caption(), QStringLiteral("Employer Tree"));
    TzbvDBTreeView *tree = form->TreeView();
    QCOMPARE(tree->objectName(), QStringLiteral("TestTreeView2"));
    QCOMPARE(form->EmployerViewSDS->Tag(), 1);
    QCOMPARE(tree->topLevelItemCount(), 2);
    // A node shows its code, a tab and the description in brackets.
    QCOMPARE(treeNode(tree, "ACME")->Text(), QStringLiteral("ACME\t (Acme Co)"));
    QCOMPARE(treeNode(tree, "BOLT")->Count(), 0);
    QCOMPARE(treeNode(tree, "ACME/W1")->Text(), QStringLiteral("W1\t (Main site)"));
    // This edition's building view reads the keys only: the node shows its code.
    QCOMPARE(treeNode(tree, "ACME/W1/B1")->Text(), QStringLiteral("B1"));
    QCOMPARE(treeNode(tree, "ACME/W1/B1/A1")->Text(), QStringLiteral("A1\t (Dock)"));
    QVERIFY(form->EditTB->Enabled());
    // One sort entry per level; the one for work areas is disabled, and the Sort menu as a whole
    // is hidden.
    QCOMPARE(form->Sort1->Count(), 4);
    QCOMPARE(form->Sort1->Items(3)->Caption(), QStringLiteral("by Work Area"));
    QVERIFY(!form->Sort1->Items(3)->Enabled());
    QVERIFY(!form->Sort1->Visible());
}

// The sibling entry creates another record of the selected level and the child entry one of the
// level below. An employer has no sibling entry, as New Employer is always offered, and a work
// area has no child entry, being the lowest level.
void ChoiceFormsTest::treeMenuCaptionsPerLevel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("sibling"); // empty: hidden
    QTest::addColumn<QString>("child");   // empty: hidden
    // Without a selection there is no level name to add, so the captions end with the blank after
    // the verb.
    QTest::newRow("nothing selected") << ""
                                      << "&Edit "
                                      << "&Delete "
                                      << ""
                                      << "";
    QTest::newRow("employer") << "ACME"
                              << "&Edit Employer"
                              << "&Delete Employer"
                              << ""
                              << "New Worksite";
    QTest::newRow("worksite") << "ACME/W1"
                              << "&Edit Worksite"
                              << "&Delete Worksite"
                              << "New Worksite"
                              << "New Building";
    QTest::newRow("building") << "ACME/W1/B1"
                              << "&Edit Building"
                              << "&Delete Building"
                              << "New Building"
                              << "New Work Area";
    QTest::newRow("work area") << "ACME/W1/B1/A1"
                               << "&Edit Work Area"
                               << "&Delete Work Area"
                               << "New Work Area"
                               << "";
}

void ChoiceFormsTest::treeMenuCaptionsPerLevel()
{
    QFETCH(QString, path);
    QFETCH(QString, edit);
    QFETCH(QString, remove);
    QFETCH(QString, sibling);
    QFETCH(QString, child);
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('ACME', 'Acme Co')"));
    run(*m_db, QStringLiteral("insert into WORKSITE (EMPLOYER_CODE, WORKSITE_CODE) values "
                              "('ACME', 'W1')"));
    run(*m_db, QStringLiteral("insert into BUILDING values ('ACME', 'W1', 'B1', 'Office')"));
    run(*m_db, QStringLiteral("insert into WORK_AREA values ('ACME', 'W1', 'B1', 'A1', 'Dock')"));
    TCustomEmployerChoiceForm *form = openTree();
    TzbvDBTreeView *tree = form->TreeView();
    tree->SetSelected(path.isEmpty() ? nullptr : treeNode(tree, path));
    form->EditMenuPopup(form->EditMenu);
    QCOMPARE(form->NewRoot->Caption(), QStringLiteral("&New Employer"));
    QVERIFY(form->NewRoot->Enabled());
    QCOMPARE(form->Edit1->Caption(), edit);
    QCOMPARE(form->Edit1->Enabled(), !path.isEmpty());
    QCOMPARE(form->Delete1->Caption(), remove);
    QCOMPARE(form->Delete1->Enabled(), !path.isEmpty());
    // An empty text in the data means that the entry is both hidden and disabled; its caption is
    // then not compared.
    QCOMPARE(form->NewSibling->Visible(), !sibling.isEmpty());
    QCOMPARE(form->NewSibling->Enabled(), !sibling.isEmpty());
    if (!sibling.isEmpty())
        QCOMPARE(form->NewSibling->Caption(), sibling);
    QCOMPARE(form->NewChild->Visible(), !child.isEmpty());
    QCOMPARE(form->NewChild->Enabled(), !child.isEmpty());
    if (!child.isEmpty())
        QCOMPARE(form->NewChild->Caption(), child);
}

// Follows a new employer from the menu through the editor to the server and back into the tree.
void ChoiceFormsTest::newEmployerThroughEditor()
{
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('BOLT', 'Bolt Ltd')"));
    TCustomEmployerChoiceForm *form = openTree();
    // The popup handler runs before the click, as it does for a user, so the menu entry has its
    // current state when it is clicked.
    form->EditMenuPopup(form->EditMenu);
    form->NewRoot->Click();
    auto *editor = qobject_cast<TEmployerEditForm *>(form->TreeView()->DetailForm());
    QVERIFY(editor);
    QCOMPARE(editor->Caption(), QStringLiteral("Employers"));
    QCOMPARE(editor->HelpContext(), 31510);
    // The editor works on the tree form's own dataset, which is why the tree learns of the new
    // record when it is saved.
    QCOMPARE(editor->DetailEditSource->DataSet(), form->EmployerSDS);
    QCOMPARE(form->EmployerSDS->State(), dsInsert);
    // This edition's employers have no contact or phone columns: those boxes stay closed.
    QVERIFY(editor->EmployerNameEdit->isEnabled());
    QVERIFY(!editor->Phone1Edit->isEnabled());

    // Types into the boxes as a user would, so the link from each box to its field is tested too.
    QTest::keyClicks(editor->EmployerCodeEdit, QStringLiteral("ACME"));
    QTest::keyClicks(editor->EmployerNameEdit, QStringLiteral("Acme Co"));
    editor->BitBtn2->click();
    QCOMPARE(serverText(
                 QStringLiteral("select EMPLOYER_NAME from EMPLOYER where EMPLOYER_CODE = 'ACME'")),
             QStringLiteral("Acme Co"));
    // The new node must be there and selected without reopening or refreshing the tree.
    TTreeNode *added = treeNode(form->TreeView(), "ACME");
    QVERIFY(added);
    QCOMPARE(added->Text(), QStringLiteral("ACME\t (Acme Co)"));
    QCOMPARE(form->TreeView()->Selected(), added);
}

void ChoiceFormsTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    // Creates missing parent folders as well and succeeds when the folder already exists.
    QVERIFY(QDir().mkpath(folder));
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('ACME', 'Acme Co')"));
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('BOLT', 'Bolt Ltd')"));
    run(*m_db, QStringLiteral("insert into WORKSITE (EMPLOYER_CODE, WORKSITE_CODE, "
                              "WORKSITE_DESCRIPTION) values ('ACME', 'W1', 'Main site')"));
    TCustomEmployerChoiceForm *form = openTree();
    form->TreeView()->FullExpand();
    form->TreeView()->SetSelected(treeNode(form->TreeView(), "ACME"));
    form->TreeView()->NewDblClick(form->TreeView());
    TForm *editor = form->TreeView()->DetailForm();
    QVERIFY(editor);
    // Places both windows side by side: the tree covers 10 to 430 and the editor 440 to 980, which
    // fits the main form's width of 1000.
    form->SubWindow()->setGeometry(10, 10, 420, 360);
    editor->SubWindow()->setGeometry(440, 10, 540, 360);
    // Lets the windows take their new places and paint before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("employer-tree.png"))));
}

// The forms are widgets, so this test needs the full application object and not the guiless one.
QTEST_MAIN(ChoiceFormsTest)
#include "tst_choice_forms.moc"
