// A detail-entry form's query group on the query tool, as staff use it: "Edit Automatic
// Activity" opened from the automatic activities list on an embedded demo database. New builds a
// query in the query window and stores the name it was saved under, Browse stores a chosen file
// by its name in the query folder, and the activity reads that file's SQL when it runs.

#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/EntryServices.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/AutoActivityChoice.h"
#include "querytool/Kqbedit.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// The costly set-up runs once in initTestCase: an embedded database, a login connection, a shared
// data model and a shown MDI main form. init and cleanup renew the INI and utility forms and the
// scripted prompts around the test. The one test slot works the real forms through their buttons,
// then checks each result in three places: the dataset field of the editor, the row read back from
// the database, and the SQL the choice form returns.
class EntryQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void newAndBrowseStoreTheFile();

private:
    QString folder() const { return m_queries.path(); }
    QString storedQueryFile();
    TCustomAutoActivityEditForm *openEditor(TCustomAutoActivityChoiceForm *choice);
    QString builtSql(const QString &file);
    QString writeQuery(const QString &name, const QString &table, const QString &field);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Created with m_owner as its owner but also held by this pointer, so it has to go before
    // m_owner does. cleanupTestCase resets it, and declaring it after m_owner keeps that order
    // even when the reset is not reached.
    std::unique_ptr<TzbvDatabase> m_connection;
    std::unique_ptr<TkqbQorlDataModel> m_model;
    QTemporaryDir m_registry;
    QTemporaryDir m_queries;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach Application->OnException. An exception handled there does
    // not fail the test by itself, so the test checks that this list is empty after its clicks.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

void EntryQueryTest::initTestCase()
{
    InstallAutoActivityForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Points registry storage at a temporary directory, so what the forms store does not land in
    // the settings of the user running the test.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    RegisterKqbDataModel();

    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true);
    // The row is inserted without a QUERY_FILE, so the first name found there must have come from
    // the New button. 'QRY' is the key that both SetSelection and storedQueryFile look for.
    run(*m_db, QStringLiteral("INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, ACTIVITY_CODE, "
                              "DESCRIPTION, METHOD, FREQUENCY, REMINDER_DAY) VALUES ('QRY', 'X', "
                              "'Members of a query', 'A', 'M', 'Last')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // The main window's shared data model and its binding of every builder, as at start-up.
    m_model = std::make_unique<TkqbQorlDataModel>();
    m_model->AddTable(MainConnectionDatabaseName, QStringLiteral("MEMBER"));
    m_model->AddTable(MainConnectionDatabaseName, QStringLiteral("EMPLOYER"));
    InstallQueryDialog();
    InstallEntryQueryBuilder();
    framework::EntryMainWindowServices services;
    // The callback keeps this and the raw model pointer, so the services must be cleared before
    // m_model is reset. QVERIFY returns from the lambda alone: a builder of another type stays
    // unbound and the failure is recorded.
    services.InitializeQueryBuilder = [this](framework::IEntryQueryBuilder &builder) {
        auto *bound = dynamic_cast<IzbvQueryBuilder *>(&builder);
        QVERIFY(bound);
        bound->SetDatabaseName(MainConnectionDatabaseName);
        bound->SetDataModel(m_model.get());
        bound->SetQueryFolder(folder());
    };
    framework::SetEntryMainWindowServices(services);

    // The choice form is created under this form, and openEditor searches its descendants for the
    // editor, so it must exist and be the main form before the test starts.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Undoes the set-up from the outside in. The main form is unregistered before it is deleted, and
// the services, the builder factory and the designer are dropped before the model and the
// connection they may use.
void EntryQueryTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    framework::SetEntryMainWindowServices({});
    framework::SetEntryQueryBuilderFactory({});
    SetQueryDesigner({});
    m_model.reset();
    m_connection->Close();
    m_connection.reset();
    Application->OnException = nullptr;
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void EntryQueryTest::init()
{
    // Both are global pointers that the forms share. They are made afresh for the test, and
    // cleanup deletes them in the reverse order.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void EntryQueryTest::cleanup()
{
    delete FormUtility;
    delete INIForm;
    // Two different failures: a prompt nobody scripted, and a scripted prompt that was never
    // asked. The first check returns on failure, so its report is the one seen.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

QString EntryQueryTest::storedQueryFile()
{
    // Reads through an attachment of its own, not through the connection of the forms, so a value
    // still waiting in the editor or in an open transaction is not mistaken for a stored one.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a
        .queryValue(t, QStringLiteral("SELECT QUERY_FILE FROM AUTO_ACTIVITY WHERE "
                                      "AUTO_ACTIVITY_CODE = 'QRY'"))
        .toString();
}

// Opens the editor for the row selected in the choice form and returns null when none appears,
// which callers check. findChild returns the first match below the main form, so an old editor
// still waiting for deletion could be returned instead of the new one.
TCustomAutoActivityEditForm *EntryQueryTest::openEditor(TCustomAutoActivityChoiceForm *choice)
{
    // A closed editor is freed later: it must be gone before the next one is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    choice->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    return m_main->findChild<TCustomAutoActivityEditForm *>();
}

// Gives the expected SQL by loading the file with the query classes directly, without any form. A
// failed load or build yields an empty string, and callers check for a known column name first, so
// two empty results cannot pass as equal.
QString EntryQueryTest::builtSql(const QString &file)
{
    TkqbBriskQuery query;
    query.SetDataModel(&m_model->Model());
    query.DatabaseName = MainConnectionDatabaseName;
    if (!query.LoadFromFile(file) || !TkqbBriskQuery::BuildSQL(query))
        return QString();
    return query.fSQL.join(u'\n');
}

// Writes a one-step query that shows a single field. The table is added with an empty alias and is
// then addressed with "_1" appended, so "Employer" becomes "Employer_1". A failed save ends the
// program through qFatal, because QVERIFY cannot be used in a function that returns a value.
QString EntryQueryTest::writeQuery(const QString &name, const QString &table, const QString &field)
{
    TkqbBriskQuery query;
    query.SetDataModel(&m_model->Model());
    TkqbQuery *step = query.AddQuery(QStringLiteral("Step 1"));
    step->AddTable(table, QString(), false);
    step->AddValue(table + QStringLiteral("_1"), field, QString());
    const QString file = QDir(folder()).filePath(name);
    if (!query.SaveToFile(file))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

void EntryQueryTest::newAndBrowseStoreTheFile()
{
    auto *choice = qobject_cast<TCustomAutoActivityChoiceForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoActivityChoiceForm")), m_main));
    QVERIFY(choice);
    choice->Show();
    QCoreApplication::processEvents();
    QVERIFY(choice->SetSelection(QStringLiteral("QRY")));

    TCustomAutoActivityEditForm *edit = openEditor(choice);
    QVERIFY(edit);
    QVERIFY(!edit->QueryGroup->isHidden());
    QCOMPARE(QDir(edit->GetQuerydirectory()), QDir(folder()));
    TField *fileField =
        edit->DetailEditSource->DataSet()->FieldByName(QStringLiteral("QUERY_FILE"));

    // New: the query window opens on an empty query; the members' last names are added and the
    // window is closed, which offers to save and asks for the new query's name.
    bool windowSeen = false;
    // The timer has to be set before the click: the query window is modal, so Click returns only
    // after the window closes, and this callback runs inside that window's event loop.
    QTimer::singleShot(0, qApp, [this, &windowSeen] {
        auto *window = qobject_cast<TfrmKqbQueryDialog *>(QApplication::activeModalWidget());
        if (!window)
            qFatal("no query window");
        windowSeen = true;
        TkqbQueryEditor *designer = window->QueryEditor;
        // QVERIFY and QCOMPARE return from the function they stand in. Inside this inner lambda a
        // failure skips the remaining steps but still reaches the close below.
        [&] {
            QCOMPARE(window->Caption(), zbvquerybuilder_messages::SQueryBuilderCaption);
            QVERIFY(designer->Joins->AddTable(QStringLiteral("Member"), true, 10, 10, 0, 0));
            designer->Step()->AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"),
                                       QString());
            designer->LoadQuery();
            designer->SetIsChanged(true);
            // Answers are queued in the order the closing window asks: first whether to save, then
            // the name. The name is given without an extension and the file is expected as "Dues
            // members.kqb".
            m_prompts.expectMessage(mrYes, QStringLiteral("Save changes to Untitled?"));
            m_prompts.expectInput(QStringLiteral("Dues members"));
        }();
        // A failed check must not leave the test waiting on the window.
        if (QTest::currentTestFailed())
            designer->SetIsChanged(false);
        window->close();
    });
    edit->NewQueryButton->Click();
    QVERIFY(windowSeen);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    const QString saved = QDir(folder()).filePath(QStringLiteral("Dues members.kqb"));
    QVERIFY(QFile::exists(saved));
    // At this point the name is just in the editor's dataset. After BitBtn2 is clicked, the
    // database row must hold it as well.
    QCOMPARE(fileField->AsString(), QStringLiteral("Dues members.kqb"));
    edit->BitBtn2->Click();
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(storedQueryFile(), QStringLiteral("Dues members.kqb"));

    // The run reads the stored file's SQL through the query tool.
    const QString members = builtSql(saved);
    QVERIFY2(members.contains(QStringLiteral("LAST_NAME")) &&
                 members.contains(QStringLiteral("MEMBER")),
             qPrintable(members));
    QCOMPARE(choice->GetQuerySQL(), members);

    // Browse: a file chosen in the query folder is stored by its name alone.
    const QString employers =
        writeQuery(QStringLiteral("Employers.kqb"), QStringLiteral("Employer"),
                   QStringLiteral("EMPLOYER_NAME"));
    edit = openEditor(choice);
    QVERIFY(edit);
    // The first field belonged to the dataset of the closed editor, so it is looked up again in
    // the new one.
    fileField = edit->DetailEditSource->DataSet()->FieldByName(QStringLiteral("QUERY_FILE"));
    QCOMPARE(fileField->AsString(), QStringLiteral("Dues members.kqb"));
    // The prompt returns a full path, while the field must end up with "Employers.kqb" alone.
    m_prompts.expectFile(employers);
    edit->BrowseQueryButton->Click();
    QCOMPARE(fileField->AsString(), QStringLiteral("Employers.kqb"));
    edit->BitBtn2->Click();
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(storedQueryFile(), QStringLiteral("Employers.kqb"));
    const QString employerSql = builtSql(employers);
    QVERIFY2(employerSql.contains(QStringLiteral("EMPLOYER_NAME")), qPrintable(employerSql));
    QCOMPARE(choice->GetQuerySQL(), employerSql);
    choice->Free();
}

QTEST_MAIN(EntryQueryTest)
#include "tst_qt_entryquery.moc"
