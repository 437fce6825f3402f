// "Edit Communication" opened from "Automatic Letters" on an embedded demo database, building the
// recipients' query in the query window: with "Create notes" ticked the window opens with the
// member table and its key already in the query, so the notes can be written; without it the
// query holds only what the user put in.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/DetailEntryQuery.h"
#include "framework/core/EntryServices.h"
#include "framework/core/Ini.h"
#include "framework/core/ReportServices.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/AutoLetterChoice.h"
#include "output/CustAutoLetterEdit.h"
#include "output/OutputInstall.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/Kqbedit.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbQBE.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Both data rows run on one connection, one main window and one prompt script, so a row has to
// hand them on as it found them: it uses up its scripted answers and cancels its edit of the
// letter.
class LetterQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void createNotesPutsTheMemberKeyInTheQuery_data();
    void createNotesPutsTheMemberKeyInTheQuery();

private:
    QString builtSql(const QString &file);

    // The test object holds the database and its folder until it is destroyed itself; the
    // connection is closed and released earlier, in cleanupTestCase().
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    std::unique_ptr<TkqbQorlDataModel> m_model;
    QTemporaryDir m_registry;
    QTemporaryDir m_queries;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that end in the application's handler instead of the test. The test
    // reads them once the query window has closed, or such an error would pass unnoticed.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// The order counts: prompts, registry folder and exception handler are in place before the
// connection opens, and the query hooks before a window can ask for a query builder.
void LetterQueryTest::initTestCase()
{
    InstallOutput();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    RegisterKqbDataModel();

    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 40);
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_model = std::make_unique<TkqbQorlDataModel>();
    m_model->AddTable(MainConnectionDatabaseName, QStringLiteral("MEMBER"));
    InstallQueryDialog();
    InstallEntryQueryBuilder();
    framework::EntryMainWindowServices services;
    // The hook receives the builder by its general interface, and the cast reaches the setters for
    // database, model and folder. The model goes over as a raw pointer, so m_model has to outlive
    // the builders that use it.
    services.InitializeQueryBuilder = [this](framework::IEntryQueryBuilder &builder) {
        auto *bound = dynamic_cast<IzbvQueryBuilder *>(&builder);
        QVERIFY(bound);
        bound->SetDatabaseName(MainConnectionDatabaseName);
        bound->SetDataModel(m_model.get());
        bound->SetQueryFolder(m_queries.path());
    };
    framework::SetEntryMainWindowServices(services);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes things down against the order of set-up: the main window and the query hooks go first,
// then the model and the connection they work with. The exception handler is cleared because it
// captures this object.
void LetterQueryTest::cleanupTestCase()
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

void LetterQueryTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

// Qt Test runs this after a failed row too. A prompt nobody scripted fails the row, and so does a
// scripted answer that was not used, which would mean that an expected question never came.
void LetterQueryTest::cleanup()
{
    delete FormUtility;
    delete INIForm;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Gives an empty string when the file cannot be opened, so the caller's search for LAST_NAME then
// fails instead of passing by accident.
QString LetterQueryTest::builtSql(const QString &file)
{
    // The query file itself: the SQL is built from the columns it lists.
    QFile saved(file);
    return saved.open(QIODevice::ReadOnly) ? QString::fromUtf8(saved.readAll()) : QString();
}

void LetterQueryTest::createNotesPutsTheMemberKeyInTheQuery_data()
{
    QTest::addColumn<bool>("createNotes");
    QTest::addColumn<QString>("name");
    QTest::newRow("notes") << true << "Welcomed members";
    QTest::newRow("no notes") << false << "Plain members";
}

void LetterQueryTest::createNotesPutsTheMemberKeyInTheQuery()
{
    QFETCH(bool, createNotes);
    QFETCH(QString, name);
    // The form is made from its class name and owned by this pointer; choice below is only a typed
    // view of the same object.
    std::unique_ptr<TForm> list(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoLetterChoiceForm")), m_main));
    auto *choice = qobject_cast<TAutoLetterChoiceForm *>(list.get());
    QVERIFY(choice);
    choice->Show();
    QVERIFY(choice->SetSelection(QStringLiteral("WELCOME")));
    choice->DBListViewer->OpenDetailForm();
    auto *edit = qobject_cast<TCustomAutoLetterEditForm *>(choice->DBListViewer->DetailForm());
    QVERIFY(edit);
    QVERIFY(edit->NotesSheet->TabVisible());
    QCOMPARE(edit->QueryGroup->parentWidget(), edit->QuerySheet);
    TDataSet *letter = edit->DetailEditSource->DataSet();

    // The user ticks (or clears) "Create notes" and starts a new query from the query builder.
    if (edit->CreateNoteCheck->Checked() != createNotes)
        edit->CreateNoteCheck->click();
    // The click must reach the record as "T" or "F", and the note type can be chosen only while
    // notes are on.
    QCOMPARE(letter->FieldByName(QStringLiteral("CREATE_NOTE"))->AsString(),
             QString::fromLatin1(createNotes ? "T" : "F"));
    QCOMPARE(edit->NoteTypeLookup->isEnabled(), createNotes);
    edit->QuerySourceGroup->SetItemIndex(int(framework::QuerySource::QueryBuilder));
    QVERIFY(edit->NewQueryButton->isEnabled());

    bool windowSeen = false;
    bool keyAlreadyThere = false;
    // Queued before the click because the click does not return until the query window closes; the
    // timer fires inside that window's own event loop. The captured locals stay alive for the same
    // reason.
    QTimer::singleShot(0, qApp, [&] {
        auto *window = qobject_cast<TfrmKqbQueryDialog *>(QApplication::activeModalWidget());
        if (!window)
            qFatal("no query window");
        windowSeen = true;
        TkqbQueryEditor *designer = window->QueryEditor;
        // Looks before anything is added below, so a key found here was put in by the window
        // itself.
        for (int i = 0; i < designer->Step()->GetValueCount(); ++i)
            keyAlreadyThere =
                keyAlreadyThere || designer->Step()->GetValues(i)->Expression().contains(
                                       QStringLiteral("MEMBER_TABLE_ID"), Qt::CaseInsensitive);
        // Without notes the query starts with no table, so Member is added by hand. Either way the
        // value below can then use the alias Member_1.
        if (!createNotes)
            designer->Joins->AddTable(QStringLiteral("Member"), true, 10, 10, 0, 0);
        designer->Step()->AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"),
                                   QString());
        designer->LoadQuery();
        // Marked as changed after the reload so that closing asks to save. The two answers are
        // scripted first: Yes, then the name without its extension, which comes back as "Welcomed
        // members.kqb" in the notes row.
        designer->SetIsChanged(true);
        m_prompts.expectMessage(mrYes, QStringLiteral("Save changes to"));
        m_prompts.expectInput(name);
        window->close();
    });
    edit->NewQueryButton->Click();
    QVERIFY(windowSeen);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(keyAlreadyThere, createNotes);
    QCOMPARE(letter->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             name + QStringLiteral(".kqb"));
    const QString sql = builtSql(QDir(m_queries.path()).filePath(name + QStringLiteral(".kqb")));
    QVERIFY2(sql.contains(QStringLiteral("LAST_NAME")), qPrintable(sql));
    // In the row without notes the Member table is in the query as well, so this shows that the
    // table alone does not bring the key along.
    QCOMPARE(sql.contains(QStringLiteral("MEMBER_TABLE_ID"), Qt::CaseInsensitive), createNotes);
    // Drops the edit, so the tick and the query file name are not left in the letter for the next
    // row.
    letter->Cancel();
}

QTEST_MAIN(LetterQueryTest)
#include "tst_qt_letterquery.moc"
