// The detail entry form's query group and the custom SQL edit dialog on an embedded database: the
// source chosen from the record, a query file turned into custom text, the close questions and
// what they clear, the close with a modal result, browsing for a query file, and the SQL tests,
// which never keep a change. With TH_SCREENSHOT_DIR set, it also saves a picture of the sample
// detail form there.

#include "controls/DPIUtil.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustMemoEdit.h"
#include "framework/DetailEntry.h"
#include "framework/Formutil.h"
#include "framework/core/DetailEntryQuery.h"
#include "framework/core/Ini.h"
#include "framework/core/UserSQLTest.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QTimer>

using namespace facadetest;
using namespace framework;
using namespace detailentry_messages;
using namespace custmemoedit_messages;
using testsupport::TestDatabase;

namespace {
// The sample form's data set opens under this name, and memoEditStoresTextOnOK expects the SQL
// dialog to report the same one, so form and dialog work on one database.
const QString DetailDb = QStringLiteral("Tallyhall32Q");

/// The query tool as the detail form sees it: a folder, and one query file's SQL.
class FakeQueryBuilder : public IEntryQueryBuilder
{
public:
    // These are static because the factory makes a new builder for each request, so a test has no
    // instance to prepare before the form exists. init() clears SavedName and Activated before
    // each test; Folder is set once in initTestCase() and must stay.
    static inline QString Folder;
    static inline QString SavedName;
    static inline QStringList Activated;

    QString QueryFolder() const override { return Folder; }
    bool UsePathInFilename() const override { return m_usePath; }
    void SetUsePathInFilename(bool value) override { m_usePath = value; }
    QString FileName() const override { return m_fileName; }
    void SetFileName(const QString &value) override { m_fileName = value; }
    QString GetSQLText() override
    {
        return QStringLiteral("select * from SAMPLE_QUERY_ITEM /* %1 */")
            .arg(QFileInfo(m_fileName).fileName());
    }
    // Logs the file it was asked to open and answers with SavedName, as if the user had saved
    // under that name. An empty argument stands for a new query.
    QString Activate(const QString &controlFileName) override
    {
        Activated << controlFileName;
        return SavedName;
    }

private:
    bool m_usePath = false;
    QString m_fileName;
};
} // namespace

/// The sample detail form: one stored query item with its query group in use.
class TSampleQueryItemForm : public TDetailEntryForm
{
    Q_OBJECT
public:
    // Wires the data set to the form's own edit source and leaves it closed, since ITEM_ID has no
    // value until LoadItem() sets it.
    explicit TSampleQueryItemForm(QWidget *AOwner = nullptr) : TDetailEntryForm(AOwner)
    {
        SetCaption(QStringLiteral("Sample Query Item"));
        Items = new TzbvSQLDataSet(this);
        Items->setObjectName(QStringLiteral("ItemSDS"));
        Items->SetDatabaseName(DetailDb);
        Items->SQL().SetText(
            QStringLiteral("select ITEM_ID, DESCRIPTION, QUERY_FILE, QUERY_TEXT from "
                           "SAMPLE_QUERY_ITEM where ITEM_ID = :ITEM_ID"));
        Items->TableList().Add(QStringLiteral("SAMPLE_QUERY_ITEM"));
        DetailEditSource->SetDataSet(Items);
        DBText1->SetDataField(QStringLiteral("DESCRIPTION"));
        QueryGroup->SetVisible(true);
        // The file edit and the memo share one data source, so switching the query source can
        // empty one column and fill the other within a single edit of the same record.
        QueryFileEdit->SetDataSource(DetailEditSource);
        QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
        CustomQueryMemo->SetDataSource(DetailEditSource);
        CustomQueryMemo->SetDataField(QStringLiteral("QUERY_TEXT"));
    }
    // Created with the form as its owner, so it must not be touched once a test has seen the form
    // go.
    TzbvSQLDataSet *Items;

    /// Loads one item before the form shows, as the list that opens it does.
    void LoadItem(int id)
    {
        // Closing first lets Open() run the select afresh with the new ITEM_ID.
        Items->Close();
        Items->QueryParams().ParamByName(QStringLiteral("ITEM_ID")).SetAsInteger(id);
        Items->Open();
    }
};

// Drives real forms against a temporary database and checks both sides: the field values in the
// form's data set, and what a separate attachment finds on the server. Dialogs are answered by
// m_prompts, which must be scripted before the click that raises them. A test that expects no
// question simply scripts none, because cleanup() fails on an unexpected prompt, on an unused
// answer and on a leftover error.
class EntryDetailTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this pair once around the whole class, and init() and cleanup() around each
    // test and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sourceChosenFromRecord_data();
    void sourceChosenFromRecord();
    void switchingToCustomTakesTheQueryText();
    void switchingToCustomWithoutQueryToolKeepsFile();
    void emptyQueryFileAsksBeforeClosing();
    void leftoverFileNameClearedOnYes();
    void modalResultCloseSkipsQuestions();
    void failedPostOnCloseKeepsForm();
    void browseStoresNameInQueryFolder();
    void newQueryStoresSavedName();
    void prepareAndExecuteTests();
    void executeTestNeverKeepsChanges();
    void executeTestTakesPromptsAsParameters();
    void memoEditStoresTextOnOK();
    void screenshot();

private:
    // The caller does not own the returned form: it either closes itself or is deleted by
    // cleanup(). Tests that close it hold it in a QPointer.
    TSampleQueryItemForm *showItem(int id);
    QString serverText(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner, so it is destroyed first and the owner never deletes it a second
    // time.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_queries;
    ScriptedPromptService m_prompts;
    // Filled by Application->OnException. A test that provokes an error must check and clear this
    // list, or cleanup() fails it.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// The order matters: the registry folder, prompts and builder factory are in place before the
// first form, and the database, its table and the program folder exist before the main connection
// is opened on them.
void EntryDetailTest::initTestCase()
{
    RegisterFormType<TSampleQueryItemForm>();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Stored settings go to a temporary folder, so the tests neither read nor change those of the
    // user running them.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Exceptions that reach the application are collected here, so an error raised behind a click
    // can still fail the test.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    SetEntryQueryBuilderFactory([] { return std::make_unique<FakeQueryBuilder>(); });
    FakeQueryBuilder::Folder = m_queries.path();

    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE SAMPLE_QUERY_ITEM (ITEM_ID INTEGER NOT NULL PRIMARY KEY, "
            "DESCRIPTION VARCHAR(60), QUERY_FILE VARCHAR(255), QUERY_TEXT BLOB SUB_TYPE TEXT)"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes down the global state while the objects it points to are still alive. The prompt service
// and the registry path refer to members of this class, so they must be reset before the test
// object is destroyed.
void EntryDetailTest::cleanupTestCase()
{
    // Unset before the delete, so the application does not keep a pointer to a dead form.
    Application->SetMainForm(nullptr);
    delete m_main;
    SetEntryQueryBuilderFactory({});
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Gives each test the same three records: item 1 has only a query file, item 2 only custom text,
// and item 3 neither. Tests rely on the count of three and on these descriptions.
void EntryDetailTest::init()
{
    run(*m_db, QStringLiteral("delete from SAMPLE_QUERY_ITEM"));
    run(*m_db, QStringLiteral(
                   "insert into SAMPLE_QUERY_ITEM values (1, 'Builder query', 'dues.kqb', NULL)"));
    run(*m_db, QStringLiteral("insert into SAMPLE_QUERY_ITEM values (2, 'Custom query', NULL, "
                              "'select 1 from RDB$DATABASE')"));
    // The file name is an empty string here, not NULL as in item 2, so the missing file question
    // is tested against a blank value.
    run(*m_db, QStringLiteral("insert into SAMPLE_QUERY_ITEM values (3, 'Nothing yet', '', NULL)"));
    // The file only has to exist. The fake builder makes its SQL from the name and never reads the
    // content.
    QFile file(QDir(m_queries.path()).filePath(QStringLiteral("dues.kqb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FakeQueryBuilder::SavedName.clear();
    FakeQueryBuilder::Activated.clear();
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

// Leftover forms go first, while FormUtility and INIForm still exist. The checks then make sure
// that each scripted answer was used and nothing else was asked.
void EntryDetailTest::cleanup()
{
    for (TForm *form : Screen->Forms()) {
        // FormUtility is deleted further down, and the main form lives until cleanupTestCase().
        if (form != FormUtility && form != m_main)
            delete form;
    }
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    delete FormUtility;
    delete INIForm;
}

// Loads the record before Show(), so the form can choose its query source from real field values.
// The cast holds because the form is requested by exactly this type.
TSampleQueryItemForm *EntryDetailTest::showItem(int id)
{
    auto *form = static_cast<TSampleQueryItemForm *>(
        TFormUtility::CreateOrReadForm(FormTypeOf<TSampleQueryItemForm>()));
    form->LoadItem(id);
    form->Show();
    return form;
}

// Reads through a new attachment and transaction, so it sees only committed data and not an edit
// still pending in the form. NULL comes back as "<null>", which keeps it apart from an empty
// string.
QString EntryDetailTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void EntryDetailTest::sourceChosenFromRecord_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("source");
    QTest::newRow("query file") << 1 << int(QuerySource::QueryBuilder);
    QTest::newRow("query text") << 2 << int(QuerySource::Custom);
}

void EntryDetailTest::sourceChosenFromRecord()
{
    QFETCH(int, id);
    QFETCH(int, source);
    TSampleQueryItemForm *form = showItem(id);
    // The form's folder ends in a slash, while the temporary folder's path has none.
    QCOMPARE(form->GetQuerydirectory(), m_queries.path() + QLatin1Char('/'));
    QCOMPARE(form->QuerySourceGroup->ItemIndex(), source);
    // The two sources exclude each other: with custom text the memo and its label show and the
    // file controls are disabled, and with a query file it is the other way round.
    const bool custom = source == int(QuerySource::Custom);
    QCOMPARE(form->CustomQueryMemo->Visible(), custom);
    QCOMPARE(form->CustomQueryLabel->Visible(), custom);
    QCOMPARE(form->BrowseQueryButton->Enabled(), !custom);
    QCOMPARE(form->QueryFileEdit->isEnabled(), !custom);
    QCOMPARE(form->QueryOpenDialog->InitialDir(), form->GetQuerydirectory());
    // A bare name is completed with the query folder, so "dues.kqb" becomes the full path inside
    // it.
    QCOMPARE(form->GetFullQueryFileName(QStringLiteral("dues.kqb")),
             QDir(m_queries.path()).filePath(QStringLiteral("dues.kqb")));
}

void EntryDetailTest::switchingToCustomTakesTheQueryText()
{
    QPointer<TSampleQueryItemForm> form = showItem(1);
    // Changing the index does the whole conversion: it puts the record into edit, fills QUERY_TEXT
    // from the builder's SQL for dues.kqb and sets QUERY_FILE to NULL.
    form->QuerySourceGroup->SetItemIndex(int(QuerySource::Custom));
    QVERIFY(form->CustomQueryMemo->Visible());
    QCOMPARE(form->Items->State(), dsEdit);
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_TEXT"))->AsString(),
             QStringLiteral("select * from SAMPLE_QUERY_ITEM /* dues.kqb */"));
    QVERIFY(form->Items->FieldByName(QStringLiteral("QUERY_FILE"))->IsNull());
    // Closing posts the record: the custom text is complete, nothing is asked.
    form->BitBtn2->Click();
    // Lets the close run to its end before the QPointer is asked whether the form is gone.
    QCoreApplication::processEvents();
    QVERIFY(form.isNull());
    QCOMPARE(
        serverText(QStringLiteral("select QUERY_TEXT from SAMPLE_QUERY_ITEM where ITEM_ID = 1")),
        QStringLiteral("select * from SAMPLE_QUERY_ITEM /* dues.kqb */"));
    QCOMPARE(
        serverText(QStringLiteral("select QUERY_FILE from SAMPLE_QUERY_ITEM where ITEM_ID = 1")),
        QStringLiteral("<null>"));
}

void EntryDetailTest::switchingToCustomWithoutQueryToolKeepsFile()
{
    // The factory is empty only while the form is created, which leaves this form without a
    // builder. It is restored at once, before any check can end the test early and leave later
    // tests without one.
    SetEntryQueryBuilderFactory({});
    TSampleQueryItemForm *form = showItem(1);
    SetEntryQueryBuilderFactory([] { return std::make_unique<FakeQueryBuilder>(); });
    QVERIFY(!form->QueryBuilder());
    form->QuerySourceGroup->SetItemIndex(int(QuerySource::Custom));
    // Nothing can turn the file into SQL: the record keeps naming its query file.
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             QStringLiteral("dues.kqb"));
    QVERIFY(form->Items->FieldByName(QStringLiteral("QUERY_TEXT"))->IsNull());
}

void EntryDetailTest::emptyQueryFileAsksBeforeClosing()
{
    QPointer<TSampleQueryItemForm> form = showItem(3);
    // The answer is scripted before the click because the question comes up while Click() is still
    // running.
    m_prompts.expectMessage(mrCancel, SMissingQueryFile);
    form->BitBtn2->Click();
    QCoreApplication::processEvents();
    QVERIFY2(!form.isNull() && form->isVisible(), "Cancel keeps the form open");

    // Cancel changed nothing in the record, so the second attempt asks the same question. Yes
    // accepts the missing file and the form closes.
    m_prompts.expectMessage(mrYes, SMissingQueryFile);
    form->BitBtn2->Click();
    QCoreApplication::processEvents();
    QVERIFY(form.isNull());
}

void EntryDetailTest::leftoverFileNameClearedOnYes()
{
    // Runs before showItem(), since the form must load a record that has both a file name and
    // custom text.
    run(*m_db,
        QStringLiteral("update SAMPLE_QUERY_ITEM set QUERY_FILE = 'old.kqb' where ITEM_ID = 2"));
    QPointer<TSampleQueryItemForm> form = showItem(2);
    // With both columns filled, the custom text decides the source.
    QCOMPARE(form->QuerySourceGroup->ItemIndex(), int(QuerySource::Custom));
    // Yes drops the leftover name and saves. The server then has NULL in QUERY_FILE and the
    // unchanged text in QUERY_TEXT.
    m_prompts.expectMessage(mrYes, SCustomWithFileName);
    form->Close();
    QCoreApplication::processEvents();
    QVERIFY(form.isNull());
    QCOMPARE(
        serverText(QStringLiteral("select QUERY_FILE from SAMPLE_QUERY_ITEM where ITEM_ID = 2")),
        QStringLiteral("<null>"));
    QCOMPARE(
        serverText(QStringLiteral("select QUERY_TEXT from SAMPLE_QUERY_ITEM where ITEM_ID = 2")),
        QStringLiteral("select 1 from RDB$DATABASE"));
}

void EntryDetailTest::modalResultCloseSkipsQuestions()
{
    // Item 3 is chosen because a plain close would ask about its empty query file. No answer is
    // scripted, so a question here would fail in cleanup().
    QPointer<TSampleQueryItemForm> form = showItem(3);
    form->Items->Edit();
    form->Items->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("typed"));
    // The cancel button cancels the edit and closes with its modal result: no questions.
    form->BitBtn1->Click();
    QCoreApplication::processEvents();
    QVERIFY(form.isNull());
    QCOMPARE(
        serverText(QStringLiteral("select DESCRIPTION from SAMPLE_QUERY_ITEM where ITEM_ID = 3")),
        QStringLiteral("Nothing yet"));
}

void EntryDetailTest::failedPostOnCloseKeepsForm()
{
    QPointer<TSampleQueryItemForm> form = showItem(1);
    form->Items->Edit();
    form->Items->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("typed"));
    // Makes the post that closing triggers fail, whatever the database would have said.
    form->Items->BeforePost = [](TDataSet *) { throw Exception(QStringLiteral("refused")); };
    form->BitBtn2->Click();
    QCoreApplication::processEvents();
    // The error is reported and the form stays open with the typed value still there.
    QCOMPARE(m_errors, QStringList{QStringLiteral("refused")});
    // The error was expected, so it is removed before cleanup() insists on an empty list.
    m_errors.clear();
    QVERIFY2(!form.isNull() && form->isVisible(), "a failed post must not free the form");
    QCOMPARE(form->Items->State(), dsEdit);
    QCOMPARE(form->Items->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("typed"));
    // The hook goes first and the edit is cancelled, so cleanup() deletes a form with no pending
    // change.
    form->Items->BeforePost = nullptr;
    form->Items->Cancel();
}

void EntryDetailTest::browseStoresNameInQueryFolder()
{
    TSampleQueryItemForm *form = showItem(3);
    // A file inside the query folder is stored by its bare name, which keeps the record valid if
    // the folder moves. A file from elsewhere, as in the second half, keeps its full path.
    m_prompts.expectFile(QDir(m_queries.path()).filePath(QStringLiteral("dues.kqb")));
    form->BrowseQueryButton->Click();
    QCOMPARE(form->Items->State(), dsEdit);
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             QStringLiteral("dues.kqb"));
    QCOMPARE(m_prompts.prompts().last().detail.contains(QStringLiteral("kqb")), true);

    m_prompts.expectFile(QStringLiteral("/elsewhere/other.kqb"));
    form->BrowseQueryButton->Click();
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             QStringLiteral("/elsewhere/other.kqb"));
    form->Items->Cancel();
}

void EntryDetailTest::newQueryStoresSavedName()
{
    TSampleQueryItemForm *form = showItem(1);
    int prepared = 0;
    // The second service is a callback that the form runs before it opens the query tool; the
    // counter shows that it ran exactly once.
    SetEntryMainWindowServices({{}, [&prepared] { ++prepared; }});
    FakeQueryBuilder::SavedName = QStringLiteral("fresh.kqb");
    form->NewQueryButton->Click();
    QCOMPARE(prepared, 1);
    // One call with an empty name means that the tool was started for a new query.
    QCOMPARE(FakeQueryBuilder::Activated, QStringList{QString()});
    QVERIFY(!form->QueryBuilder()->UsePathInFilename());
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             QStringLiteral("fresh.kqb"));

    // Editing works from the field value that is not yet posted: the stored "fresh.kqb" is passed
    // on as a full path in the query folder.
    form->EditQueryButton->Click();
    QCOMPARE(FakeQueryBuilder::Activated.last(),
             QDir(m_queries.path()).filePath(QStringLiteral("fresh.kqb")));
    // The callback holds a reference to the local counter, so it must be removed before this
    // function returns.
    SetEntryMainWindowServices({});
    form->Items->Cancel();
}

void EntryDetailTest::prepareAndExecuteTests()
{
    auto *dialog = TForm::Create<TCustMemoEditDlg>(nullptr);
    // The dialog has no owner, so this pointer frees it, also when a check returns early. It is
    // gone before cleanup() walks through the open forms, which would otherwise delete it too.
    std::unique_ptr<TCustMemoEditDlg> owner(dialog);
    dialog->Memo1->SetText(QStringLiteral("select ITEM_ID from SAMPLE_QUERY_ITEM"));
    m_prompts.expectMessage(mrOk, SPrepareSuccessful);
    dialog->bbTest->Click();
    // init() inserted three records and the select has no condition, so the message starts with
    // "3".
    m_prompts.expectMessage(mrOk, QStringLiteral("3") + SRecordsReturned);
    dialog->bbExecute->Click();

    // The unknown column makes the server reject the statement, and the message quotes the SQL and
    // is shown as an error.
    dialog->Memo1->SetText(QStringLiteral("select NO_SUCH_COLUMN from SAMPLE_QUERY_ITEM"));
    m_prompts.expectMessage(mrOk,
                            SStatementFailed +
                                QStringLiteral("select NO_SUCH_COLUMN from SAMPLE_QUERY_ITEM\r\r"));
    dialog->bbExecute->Click();
    QCOMPARE(m_prompts.prompts().last().type, mtError);
}

void EntryDetailTest::executeTestNeverKeepsChanges()
{
    auto *dialog = TForm::Create<TCustMemoEditDlg>(nullptr);
    std::unique_ptr<TCustMemoEditDlg> owner(dialog);
    // Covers a plain update, a plain delete, and a delete wrapped in an execute block, where the
    // statement does not begin with the changing verb. Each must be answered with the failure
    // message.
    for (const QString &sql :
         {QStringLiteral("update SAMPLE_QUERY_ITEM set DESCRIPTION = 'gone'"),
          QStringLiteral("delete from SAMPLE_QUERY_ITEM"),
          QStringLiteral("execute block as begin delete from SAMPLE_QUERY_ITEM; end")}) {
        dialog->Memo1->SetText(sql);
        m_prompts.expectMessage(mrOk, SStatementFailed + sql);
        dialog->bbExecute->Click();
    }
    // One count catches both kinds of damage: a kept update would leave no description other than
    // 'gone', and a kept delete would leave no rows. Either gives 0 instead of 3.
    QCOMPARE(serverText(QStringLiteral(
                 "select count(*) from SAMPLE_QUERY_ITEM where DESCRIPTION <> 'gone'")),
             QStringLiteral("3"));
    // The connection's own transactions are untouched by a test.
    QVERIFY(!m_connection->InTransaction());
}

void EntryDetailTest::executeTestTakesPromptsAsParameters()
{
    auto *dialog = TForm::Create<TCustMemoEditDlg>(nullptr);
    std::unique_ptr<TCustMemoEditDlg> owner(dialog);
    dialog->Memo1->SetText(
        QStringLiteral("select ITEM_ID from SAMPLE_QUERY_ITEM where DESCRIPTION = [Description]"));
    // The bracketed name asks for a value, which is bound as a parameter. Pasted between quotes,
    // this answer would make the condition true for all three records; compared as one whole
    // string it matches none, hence "0".
    m_prompts.expectInput(QStringLiteral("Custom query' or '1'='1"));
    m_prompts.expectMessage(mrOk, QStringLiteral("0") + SRecordsReturned);
    dialog->bbExecute->Click();
    // The same prompt with an exact description finds item 2 alone, hence "1".
    m_prompts.expectInput(QStringLiteral("Custom query"));
    m_prompts.expectMessage(mrOk, QStringLiteral("1") + SRecordsReturned);
    dialog->bbExecute->Click();
    // A cancelled prompt stops the test silently.
    m_prompts.expectInput(std::nullopt);
    // No message is scripted, so a result or error box here would count as unexpected in
    // cleanup().
    dialog->bbExecute->Click();
}

void EntryDetailTest::memoEditStoresTextOnOK()
{
    TSampleQueryItemForm *form = showItem(2);
    // The double click below does not return until the dialog closes, so the timer is set first.
    // It fires inside the dialog's own event loop, finds the dialog among the open forms, changes
    // the text and presses OK.
    QTimer::singleShot(0, [] {
        for (TForm *f : Screen->Forms()) {
            if (auto *dialog = qobject_cast<TCustMemoEditDlg *>(f)) {
                QCOMPARE(dialog->Caption(), SEditCustomQuery);
                QVERIFY(dialog->bbExecute->Visible());
                // The dialog takes its test database from the form, so statements are tried where
                // the record lives.
                QCOMPARE(dialog->TestDatabaseName(), DetailDb);
                dialog->Memo1->SetText(QStringLiteral("select 2 from RDB$DATABASE"));
                dialog->Button1->Click();
            }
        }
    });
    form->CustomQueryMemoDblClick(form->CustomQueryMemo);
    // OK writes the new text into the field but does not post it; the record stays in edit until
    // the form saves or cancels.
    QCOMPARE(form->Items->State(), dsEdit);
    QCOMPARE(form->Items->FieldByName(QStringLiteral("QUERY_TEXT"))->AsString(),
             QStringLiteral("select 2 from RDB$DATABASE"));
    // Counts the dialogs still open, to show that the form frees the one it created.
    int dialogs = 0;
    for (TForm *f : Screen->Forms())
        dialogs += qobject_cast<TCustMemoEditDlg *>(f) != nullptr;
    QCOMPARE(dialogs, 0);
    form->Items->Cancel();
}

void EntryDetailTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // A variable that is set but empty also skips the test, since there is no folder to save to.
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    TSampleQueryItemForm *form = showItem(2);
    QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("detail_entry_form.png"))));
    auto *dialog = TForm::Create<TCustMemoEditDlg>(nullptr);
    std::unique_ptr<TCustMemoEditDlg> owner(dialog);
    dialog->Memo1->SetText(QStringLiteral("select ITEM_ID from SAMPLE_QUERY_ITEM"));
    // Shown without a modal loop, so the next line can take the picture.
    dialog->Show();
    QVERIFY(dialog->grab().save(QDir(folder).filePath(QStringLiteral("custom_sql_dialog.png"))));
}

// Supplies main() with a full GUI application, which the forms need. The moc include below is
// required because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(EntryDetailTest)
#include "tst_entry_detail.moc"
