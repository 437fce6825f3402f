// The query-builder wrapper, the query window and the data model window on an embedded demo
// database with the demo office's MEMBER and EMPLOYER tables in the data model: query files
// named relative to the query folder, required tables and fields, the entry forms' builder and
// the processes' query files, the window's pages and exports, and the dialogs' copies.

#include "controls/frmProgress.h"
#include "data/core/rttlutil.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/EntryServices.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/TagBits.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "processes/core/QueryFieldsSQL.h"
#include "querytool/Kqbedit.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbValueEdit.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbValue.h"
#include "querytool/zbvEditFilter.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tst_qt_querybuilder {

// The one database name shared by the model's tables, the builders and the direct queries. The
// model files its tables under it, so a query given another name would not match the model.
const QString kDemo = QStringLiteral("Tallyhall32Q");

// Builds the data model that the whole run shares. It is called from initTestCase after the
// connection exists, because the tables are added from the database named by kDemo.
std::unique_ptr<TkqbDataModel> builderModel()
{
    auto model = std::make_unique<TkqbDataModel>();
    model->setObjectName(QStringLiteral("DemoModel"));
    model->SetDatabaseType(kqbInterBase);
    // Switched off around the loop so that a failing AddTable is reported by qFatal, with the
    // table's name and the model's own message. It is switched on again before the model is handed
    // out, so the tests meet it in that state.
    model->ShowError = false;
    for (const char *table : {"MEMBER", "EMPLOYER"}) {
        // A negative result means the table was not added. qFatal ends the run there, since nearly
        // everything below relies on these tables and would only fail later with less telling
        // messages.
        if (model->AddTable(kDemo, QLatin1String(table), false) < 0)
            qFatal("demo table %s: %s", table, qPrintable(model->ErrorMessage));
    }
    model->ShowError = true;
    return model;
}

// Lists the aliases in the order of the step's own list. Removed tables can stay in fTables with
// IsDeleted set, so they have to be skipped or the comparison would see tables the query no longer
// uses.
QStringList tableAliases(TkqbQuery *step)
{
    QStringList aliases;
    for (const TkqbTable *table : step->fTables)
        if (!table->IsDeleted)
            aliases << table->TableAlias();
    return aliases;
}

// Gives each live value as alias, dot, expression, for example "MEMBER_1.LAST_NAME". One string
// per value lets a test compare the table and the field together.
QStringList values(TkqbQuery *step)
{
    QStringList texts;
    for (const TkqbQueryValue *value : step->fValues)
        if (!value->IsDeleted)
            texts << value->TableAlias() + u'.' + value->Expression();
    return texts;
}

// Counts with a plain TQuery, past the builder and the query window. That makes it an independent
// measure for the preview's record count and for the check that a typed DELETE removed nothing.
int memberCount()
{
    TQuery count;
    count.SetDatabaseName(kDemo);
    count.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM MEMBER"));
    count.Open();
    return count.Fields()[0]->AsInteger();
}

/// Runs `act` once the modal window is up, then closes it with `result`.
template <class Window>
std::function<void(Window *)> whenShown(std::function<void(Window *)> act,
                                        TModalResult result = mrCancel)
{
    // The callbacks are captured by value because the returned function is stored in a dialog's
    // OnShowWindow and runs long after whenShown has returned.
    return [act, result](Window *window) {
        // A zero timer fires only when the event loop next turns, which is inside the window's
        // modal loop. With the window as context, Qt drops the call if the window is destroyed
        // first.
        QTimer::singleShot(0, window, [window, act, result] {
            // A failing QVERIFY or QCOMPARE inside the callback returns from the callback only, so
            // the line that sets the modal result still runs. The window therefore closes and the
            // test ends instead of waiting for a user.
            act(window);
            window->SetModalResult(result);
        });
    };
}

/// The query component as the step sees it.
class ModelOwner : public QObject, public querytool::QueryOwner
{
public:
    // Holds a plain pointer to a model owned elsewhere, so the model has to outlive this object.
    // LoadQuery does nothing: a test that wants the grid filled calls the panel's own LoadQuery.
    explicit ModelOwner(TkqbModel *model) : m_model(model) {}
    TkqbModel *QueryDataModel() const override { return m_model; }
    void LoadQuery(TkqbQuery *) override {}

private:
    TkqbModel *m_model;
};

// Writes a picture only when TH_SCREENSHOT_DIR is set, so an ordinary run leaves no files. A
// failed save marks the test as failed, but QVERIFY returns from this helper alone and the calling
// test goes on.
void saveBuilderPicture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
}

} // namespace tst_qt_querybuilder

using namespace tst_qt_querybuilder;

// One database, connection and model serve all the tests, while the prompts are reset around each
// of them. The query folder is shared as well, so the tests save under different file names to
// keep out of each other's way.
class QueryBuilderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, so it has to be released before the database. The declaration order gives
    // that on destruction, and cleanupTestCase does the same explicitly.
    std::unique_ptr<facadetest::Connected> m_connection;
    // Builders, queries and dialogs receive this as a raw pointer through get(). It therefore
    // stays alive until cleanupTestCase, after the last test has finished with them.
    std::unique_ptr<TkqbDataModel> m_model;
    // Stands in for the user at message boxes, input boxes and file dialogs. A test queues its
    // answers before the action that asks, and cleanup() fails it for an extra prompt as well as
    // for an answer nobody asked for.
    ScriptedPromptService m_prompts;
    QTemporaryDir m_dir;

    // A subfolder and not the temporary folder itself, so that a name such as "../x" would land in
    // m_dir, where a test can look for a file that got out.
    QString folder() const { return m_dir.filePath(QStringLiteral("queries")); }

    // Gives a builder the three things it needs before Activate. Tests call it directly, and the
    // entry forms' builder reaches it through the main window services in
    // entryBuilderAndProcessSql.
    void bind(TzbvQueryBuilder &builder)
    {
        builder.DatabaseName = kDemo;
        builder.DataModel = m_model.get();
        builder.QueryFolder = folder();
    }

    /// A query file of the members' last names in the query folder.
    QString writeLastNameQuery(const QString &name)
    {
        // Builds the file through the query component itself, so the window tests load what the
        // program would have saved. The model must be set before tables and values are added by
        // name.
        TkqbBriskQuery query;
        query.SetDataModel(m_model.get());
        TkqbQuery *step = query.AddQuery(QStringLiteral("Step 1"));
        step->AddTable(QStringLiteral("Member"), QString(), false);
        // A table added with an empty alias is numbered, so the first "Member" becomes "Member_1".
        // The value has to name that alias and not the table.
        step->AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QString());
        const QString file = QDir(folder()).filePath(name);
        // qFatal is used because QVERIFY returns without a value, which would not compile in a
        // function that returns a QString.
        if (!query.SaveToFile(file))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

private slots:
    // The order matters: the prompt service comes first so that prompts raised during the setup
    // are caught, and the model comes last because it needs the open connection.
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        RegisterKqbDataModel();
        // QTemporaryDir creates only its root, so the subfolder has to be made before a query can
        // be saved there.
        QVERIFY(QDir().mkpath(folder()));
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true);
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = builderModel();
        // The runner is static, shared by all TkqbBriskQuery objects, and has to be in place
        // before a preview can run SQL. cleanupTestCase clears it again.
        TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
        InstallQueryDialog();
    }

    // The global hooks are emptied first so that nothing can call into objects about to go. The
    // model, connection and database then follow in the reverse of the order in which they were
    // made.
    void cleanupTestCase()
    {
        SetQueryDesigner({});
        TkqbBriskQuery::SetQueryRunner({});
        framework::SetEntryQueryBuilderFactory({});
        framework::SetEntryMainWindowServices({});
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        // Comes last so that a prompt raised during the teardown still finds a service. It must
        // happen before this object dies, because the service is one of its members.
        SetPromptService(nullptr);
    }

    // Drops answers and records left by the test before, so a failure there does not spill over
    // into the next one.
    void init() { m_prompts.clear(); }

    void cleanup()
    {
        InstallQueryDialog();
        // The two checks cover both directions: a prompt shown without being expected, and an
        // expected one that never appeared. Tests therefore need not check that their expected
        // prompts were used.
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

    // The rows show the rule step by step: the folder part is cut off, then the extension is
    // replaced or added. "/etc/passwd" becomes "passwd" and then "passwd.kqb".
    void typedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("other extension") << "Members.txt"
                                         << "Members.kqb";
        QTest::newRow("no extension") << "Dues"
                                      << "Dues.kqb";
        QTest::newRow("parent folder") << "../x"
                                       << "x.kqb";
        QTest::newRow("absolute folder") << "/etc/passwd"
                                         << "passwd.kqb";
        // Backslashes count as folder separators too, whatever the platform, so "..\\..\\y.kqb" in
        // the source, with its escapes resolved, leaves just "y.kqb".
        QTest::newRow("backslashes") << "..\\..\\y.kqb"
                                     << "y.kqb";
        // When no usable name remains the result is an empty string and not a bare ".kqb", so a
        // caller can tell that there is nothing to save under.
        QTest::newRow("nothing left") << ".."
                                      << "";
    }

    /// A typed name stays in the query folder with the extension ".kqb".
    void typedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(TypedQueryFileName(typed), stored);
    }

    void tagBits()
    {
        QCOMPARE(GetBitValue(0), 1);
        // Bit 30 is the highest one accepted, since the next would be the sign bit of a 32-bit
        // int. The loop below tries both sides of the range, 31 and -1, and expects the same
        // exception for each.
        QCOMPARE(GetBitValue(30), 1 << 30);
        for (int refused : {31, -1}) {
            try {
                GetBitValue(refused);
                QFAIL("bit accepted");
            } catch (const Exception &error) {
                QCOMPARE(error.Message(), QStringLiteral("Invalid bit"));
            }
        }
        QLineEdit edit;
        QVERIFY(PropertyAvailable(&edit, QStringLiteral("text")));
        QVERIFY(!IsTagBitSet(&edit, 0));
    }

    /// Activate adds the required table as MEMBER_1 and its field to an empty query;
    /// MakeAndSaveQuery adds them under their plain names and writes the file first.
    void requiredTablesAndFields()
    {
        QStringList seenTables, seenValues;
        // Stands in for the query window: it notes what the first step holds at the moment the
        // user would see it, then returns true as if the user had accepted.
        SetQueryDesigner([&](TzbvDesignerRun &run) {
            seenTables = tableAliases(run.Query->GetQueries(0));
            seenValues = values(run.Query->GetQueries(0));
            return true;
        });
        TzbvQueryBuilder builder;
        bind(builder);
        builder.AutoSetup = true;
        builder.RequiredTables = {QStringLiteral("MEMBER")};
        // "nodot" has no table part, so it cannot be split into table and field. The comparison
        // below shows that it is passed over quietly, with neither a value nor a prompt.
        builder.RequiredFields = {QStringLiteral("MEMBER.LAST_NAME"), QStringLiteral("nodot")};
        QVERIFY(builder.Activate(QString()));
        QCOMPARE(seenTables, QStringList{"MEMBER_1"});
        QCOMPARE(seenValues, QStringList{"MEMBER_1.LAST_NAME"});
        QVERIFY(builder.MakeAndSaveQuery(QStringLiteral("Required.kqb")));
        // The designer filled these lists again, which shows that MakeAndSaveQuery runs it too.
        // The alias is now "MEMBER" without a number, because the required table went in under its
        // plain name.
        QCOMPARE(seenTables, QStringList{"MEMBER"});
        QCOMPARE(seenValues, QStringList{"MEMBER.LAST_NAME"});
        QVERIFY(QFile::exists(QDir(folder()).filePath("Required.kqb")));
    }

    /// The designer's save: a typed name goes into the query folder and the file-name control
    /// shows it without the folder; with paths in names, a file elsewhere keeps its full path.
    void savedNamesRelativeToFolder()
    {
        // Plays a user who adds a table and presses Save. OnSaveDialog takes the name by reference
        // and changes it to the file written, and copying it back into run.FileName is how the
        // builder learns of it.
        SetQueryDesigner([](TzbvDesignerRun &run) {
            QString name = run.FileName;
            run.Query->GetQueries(0)->AddTable(QStringLiteral("Member"), QString(), false);
            run.OnSaveDialog(false, name);
            run.FileName = name;
            return true;
        });
        QLineEdit fileControl;
        TzbvQueryBuilder builder;
        bind(builder);
        builder.FileNameControl = &fileControl;
        // The answer is typed with the wrong extension on purpose: "Members.txt" must be saved as
        // "Members.kqb". The control then shows the bare name while builder.FileName keeps the
        // full path.
        m_prompts.expectInput(QStringLiteral("Members.txt"));
        QVERIFY(builder.Activate(QString()));
        QVERIFY(QFile::exists(QDir(folder()).filePath("Members.kqb")));
        QCOMPARE(fileControl.text(), QStringLiteral("Members.kqb"));
        QCOMPARE(builder.FileName, QDir(folder()).filePath("Members.kqb"));

        fileControl.clear();
        // With a file name still set, Activate would open that file. Clearing it makes the builder
        // start a new query and ask for a name again.
        builder.FileName.clear();
        m_prompts.expectInput(QStringLiteral("../x"));
        QVERIFY(builder.Activate(QString()));
        QVERIFY(QFile::exists(QDir(folder()).filePath("x.kqb")));
        // This is where queries/../x.kqb would have ended up had the typed folder been kept.
        QVERIFY(!QFile::exists(m_dir.filePath("x.kqb")));
        QCOMPARE(fileControl.text(), QStringLiteral("x.kqb"));

        // Cancelling the input box saves nothing.
        fileControl.clear();
        builder.FileName.clear();
        // An empty optional is the scripted form of Cancel. The save then raises EAbort, which
        // leaves the designer before run.FileName is assigned, so the control stays empty.
        m_prompts.expectInput(std::nullopt);
        QVERIFY_THROWS_EXCEPTION(EAbort, builder.Activate(QString()));
        QVERIFY(fileControl.text().isEmpty());

        const QString elsewhere = m_dir.filePath(QStringLiteral("Other/Members.kqb"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Other"))));
        // With paths allowed, the save asks through a file dialog and not an input box, hence
        // expectFile below. The answer has no extension, and ".kqb" is still added to it.
        builder.UsePathInFilename = true;
        builder.FileName.clear();
        m_prompts.expectFile(m_dir.filePath(QStringLiteral("Other/Members")));
        QVERIFY(builder.Activate(QString()));
        QCOMPARE(fileControl.text(), elsewhere);
        QVERIFY(QFile::exists(elsewhere));
    }

    /// A query lacking a required table asks before saving; No saves nothing.
    void missingRequiredAsks()
    {
        // The step uses Employer only, so both the required table and the required field are
        // missing when OnSaveDialog validates the query.
        SetQueryDesigner([](TzbvDesignerRun &run) {
            QString name = run.FileName;
            TkqbQuery *step = run.Query->GetQueries(0);
            step->AddTable(QStringLiteral("Employer"), QString(), false);
            step->AddValue(QStringLiteral("Employer_1"), QStringLiteral("EMPLOYER_NAME"),
                           QString());
            run.OnSaveDialog(false, name);
            return true;
        });
        TzbvQueryBuilder builder;
        bind(builder);
        builder.AutoValidate = true;
        builder.RequiredTables = {QStringLiteral("Member")};
        builder.RequiredFields = {QStringLiteral("Member.LAST_NAME")};
        // The expected text is only a part of the message; the missing fields follow in the same
        // box and are checked below. The names appear in upper case although "Member" was given in
        // mixed case.
        m_prompts.expectMessage(mrNo, zbvquerybuilder_messages::SMissingTables + "\n\nMEMBER");
        QVERIFY_THROWS_EXCEPTION(EAbort, builder.Activate(QString()));
        QVERIFY(m_prompts.messageTexts().value(0).contains(
            zbvquerybuilder_messages::SMissingFields + "\nMEMBER.LAST_NAME"));
        QVERIFY(!builder.Saved());
    }

    /// The entry forms' builder hands back the name the record stores, and the processes read
    /// that file's SQL through it.
    void entryBuilderAndProcessSql()
    {
        InstallEntryQueryBuilder();
        framework::EntryMainWindowServices services;
        // The form services know only the interface, so the cast is needed to reach the real
        // builder and bind it to the demo database. QVERIFY can be used here because the callback
        // returns nothing.
        services.InitializeQueryBuilder = [this](framework::IEntryQueryBuilder &builder) {
            auto *bound = dynamic_cast<TzbvEntryQueryBuilder *>(&builder);
            QVERIFY(bound);
            bind(bound->Builder());
        };
        framework::SetEntryMainWindowServices(services);
        SetQueryDesigner([](TzbvDesignerRun &run) {
            QString name = run.FileName;
            TkqbQuery *step = run.Query->GetQueries(0);
            step->AddTable(QStringLiteral("Member"), QString(), false);
            step->AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QString());
            run.OnSaveDialog(false, name);
            run.FileName = name;
            return true;
        });
        std::unique_ptr<framework::IEntryQueryBuilder> entry = framework::CreateEntryQueryBuilder();
        QVERIFY(entry);
        // The test does what an entry form would do after creating its builder. Without this call
        // the builder has no database, model or query folder.
        services.InitializeQueryBuilder(*entry);
        entry->SetUsePathInFilename(false);
        m_prompts.expectInput(QStringLiteral("Names"));
        QCOMPARE(entry->Activate(QString()), QStringLiteral("Names.kqb"));
        // Nothing saved: nothing handed back.
        SetQueryDesigner([](TzbvDesignerRun &) { return false; });
        // The file exists and its name was passed in, yet a designer that returns false gives an
        // empty string. The caller can thus tell "nothing saved" from a name to store in the
        // record.
        QCOMPARE(entry->Activate(QDir(folder()).filePath("Names.kqb")), QString());

        QString sql;
        // Only the bare file name is passed, so the folder has to come from the services installed
        // above. They may therefore not be cleared until the SQL has been read.
        QVERIFY(processes::QueryFieldsSQL().GetSQLFromQueryFields(QString(), "Names.kqb", sql));
        QVERIFY2(sql.contains(QStringLiteral("LAST_NAME")) &&
                     sql.contains(QStringLiteral("MEMBER")),
                 qPrintable(sql));
        // The callback captures this test object, and the factory would serve later tests as well,
        // so both are removed as soon as they have done their work.
        framework::SetEntryMainWindowServices({});
        framework::SetEntryQueryBuilderFactory({});
    }

    /// The query window: Query -> Preview builds and runs, SQL -> Preview runs the SQL page
    /// as it stands (edited text too), typed DML is refused with the table intact, and "Save as
    /// csv" writes the selected rows only while selection for export is on.
    void queryWindowPages()
    {
        const QString file = writeLastNameQuery(QStringLiteral("Pages.kqb"));
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("Pages"));
        query.SetDataModel(m_model.get());
        query.DatabaseName = kDemo;
        QVERIFY(query.LoadFromFile(file));
        const int members = memberCount();
        // The edited statement below asks for the first 3 rows. With more than 3 members, "3
        // records found" can only come from that text and not from the statement the designer
        // built.
        QVERIFY(members > 3);
        TkqbQueryDialog dialog;
        dialog.BriskQuery = &query;
        const QString csv = m_dir.filePath(QStringLiteral("rows.csv"));
        dialog.OnShowWindow = whenShown<TfrmKqbQueryDialog>([&](TfrmKqbQueryDialog *window) {
            QCOMPARE(window->Caption(), QStringLiteral("Brisk Query: ") + file);
            saveBuilderPicture(window, QStringLiteral("query-window.png"));
            // The user's clicks on the tabs: SQL shows the statement the designer built, and
            // Preview runs it.
            QTabBar *tabs = window->pgcMain->TabBar();
            // The tabs are clicked with the mouse here to cover the path from the tab bar to the
            // page. The later steps call ChangePage directly. Page 0 is Query, 1 is SQL and 2 is
            // Preview.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QCOMPARE(window->pgcMain->GetPageIndex(), 1);
            QVERIFY(window->memSQL->isVisible());
            const QString built = window->memSQL->toPlainText();
            QVERIFY(built.contains(QStringLiteral("LAST_NAME")));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
            QCOMPARE(window->pgcMain->GetPageIndex(), 2);
            QVERIFY(window->grdPreview->isVisible());
            saveBuilderPicture(window, QStringLiteral("query-window-preview.png"));
            QCOMPARE(window->memSQL->toPlainText(), built);
            QVERIFY(window->grdPreview->Model()->rowCount() > 0);
            QVERIFY(window->mnuMain->labPage->text().endsWith(kqbedit_messages::SRecordsFound));

            window->ChangePage(1);
            QCOMPARE(window->memSQL->toPlainText(), built);
            // The key is the first column because the export check below reads the first field of
            // each line, and the fixed order makes row numbers comparable between grid and file.
            window->memSQL->setPlainText(QStringLiteral(
                "SELECT FIRST 3 MEMBER_TABLE_ID, LAST_NAME FROM MEMBER ORDER BY MEMBER_TABLE_ID"));
            window->ChangePage(2);
            QCOMPARE(window->mnuMain->labPage->text(), QStringLiteral("3 records found"));
            // SQL -> Preview did not rebuild: the edited text is still there.
            QVERIFY(window->memSQL->toPlainText().startsWith(QStringLiteral("SELECT FIRST 3")));

            // The menu item is a toggle: this click turns selection for export on, and the second
            // one below turns it off again.
            window->mnuAllowSelection->Click();
            QItemSelectionModel *selection = window->grdPreview->selectionModel();
            const auto *model = window->grdPreview->Model();
            selection->select(model->index(0, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Row 1 is left out between rows 0 and 2, so an export that wrote a continuous block,
            // or just the current row, would be noticed.
            selection->select(model->index(2, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The file's rows after its heading begin with the members' keys.
            const auto writtenKeys = [&csv] {
                // Reads the file back from disk each time, as the same name is written twice. A
                // line such as "12","Smith" gives 12: the text before the first comma with its
                // quotes removed.
                QFile written(csv);
                // A marker entry is returned in place of an empty list, so the comparison fails
                // with a text that says why.
                if (!written.open(QIODevice::ReadOnly))
                    return QStringList{QStringLiteral("unreadable")};
                QStringList keys;
                const QStringList lines = QString::fromUtf8(written.readAll())
                                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                for (const QString &line : lines.mid(1))
                    keys << line.section(u',', 0, 0).remove(u'"');
                return keys;
            };
            const auto key = [model](int row) { return model->index(row, 0).data().toString(); };
            QVERIFY(window->SaveGridAs(csv, false));
            QCOMPARE(writtenKeys(), QStringList({key(0), key(2)}));
            window->mnuAllowSelection->Click();
            // Nothing was deselected by the test, yet all three rows are expected: with the option
            // off, the selection plays no part in the export.
            QVERIFY(window->SaveGridAs(csv, false));
            QCOMPARE(writtenKeys(), QStringList({key(0), key(1), key(2)}));

            // Query -> Preview builds the statement afresh: the edited text gives way.
            window->ChangePage(0);
            // Arriving from page 0 is what causes the rebuild. Arriving from page 1, as above,
            // keeps the text as it stands, so the order of these page changes is part of the test.
            window->ChangePage(2);
            QCOMPARE(window->memSQL->toPlainText(), built);
            QCOMPARE(window->mnuMain->labPage->text(),
                     QString::number(members) + kqbedit_messages::SRecordsFound);

            window->ChangePage(1);
            window->memSQL->setPlainText(QStringLiteral("DELETE FROM MEMBER"));
            // The refusal is a message box, queued before the page change because ChangePage does
            // not return until it has been answered.
            m_prompts.expectMessage(mrOk, QStringLiteral("Only a SELECT"));
            window->ChangePage(2);
            QCOMPARE(window->mnuMain->labPage->text(), QStringLiteral("0 records found"));
        });
        // Execute gives true although whenShown closed the window with mrCancel, so its result
        // does not tell how the user left the window.
        QVERIFY(dialog.Execute(QString()));
        QVERIFY(dialog.IsChanged);
        // Compares with the count taken before the window opened, which proves that the DELETE
        // never reached the table.
        QCOMPARE(memberCount(), members);
    }

    /// The preview runs its statement behind a progress dialog: the window's events keep
    /// turning while the engine works, and Cancel stops the statement with no rows shown, no
    /// error box and a short note in their place.
    void queryWindowPreviewCancels()
    {
        const QString file = writeLastNameQuery(QStringLiteral("Slow.kqb"));
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("Slow"));
        query.SetDataModel(m_model.get());
        query.DatabaseName = kDemo;
        QVERIFY(query.LoadFromFile(file));
        TkqbQueryDialog dialog;
        dialog.BriskQuery = &query;
        int ticks = 0;
        QString progressText;
        dialog.OnShowWindow = whenShown<TfrmKqbQueryDialog>([&](TfrmKqbQueryDialog *window) {
            window->ChangePage(1);
            // The catalogue's fields joined four ways: far more rows than any test waits for.
            window->memSQL->setPlainText(
                QStringLiteral("SELECT A.RDB$FIELD_NAME FROM RDB$FIELDS A, RDB$FIELDS B, "
                               "RDB$FIELDS C, RDB$FIELDS D"));
            // The clock can tick only if events are handled while ChangePage waits for the engine.
            // The test would never press Cancel if the statement blocked the window's thread.
            QTimer clock;
            clock.setInterval(100);
            QObject::connect(&clock, &QTimer::timeout, [&] {
                // Acts once, on the third tick, some 300 milliseconds in, to give the progress
                // dialog time to appear. Later ticks do nothing but count.
                if (++ticks != 3)
                    return;
                // The query window is modal too, so the progress dialog is found as the topmost
                // modal widget. The cast gives null if something else is in front, and the check
                // then fails.
                auto *progress = qobject_cast<TfrmProgress *>(QApplication::activeModalWidget());
                QVERIFY(progress);
                progressText = progress->Comment();
                QTest::mouseClick(progress->bbClose, Qt::LeftButton);
            });
            clock.start();
            // Returns only when the statement has ended. The click on Cancel happens inside this
            // call, from the timer, so the lines below already see the cancelled state.
            window->ChangePage(2);
            clock.stop();
            QCOMPARE(window->mnuMain->labPage->text(), kqbedit_messages::SQueryCancelled);
            QCOMPARE(window->grdPreview->Model()->rowCount(), 0);
            // Either outcome is accepted, no result set at all or a closed one; what must not
            // remain is an open one that could still deliver rows.
            QVERIFY(!query.ResultDataSet() || !query.ResultDataSet()->Active());

            // The next run is not disturbed by the cancelled one.
            window->ChangePage(1);
            window->memSQL->setPlainText(QStringLiteral(
                "SELECT FIRST 2 MEMBER_TABLE_ID FROM MEMBER ORDER BY MEMBER_TABLE_ID"));
            window->ChangePage(2);
            QCOMPARE(window->mnuMain->labPage->text(), QStringLiteral("2 records found"));
            QCOMPARE(window->grdPreview->Model()->rowCount(), 2);
        });
        QVERIFY(dialog.Execute(QString()));
        // Fewer than three ticks would mean that Cancel was never pressed and the run ended some
        // other way. The check stands outside the callback, where a failure ends the test itself.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCOMPARE(progressText, kqbedit_messages::SExecutingQuery);
        // Cancelling must not look like an error to the user, so not a single prompt may have been
        // recorded during the whole session.
        QCOMPARE(m_prompts.prompts().size(), 0);
    }

    /// The full government IDs a user made available are rows of the program's own attachment:
    /// the preview finds them, though other statements run on a connection of their own.
    void queryWindowPreviewReadsAttachmentRows()
    {
        TQuery insert;
        insert.SetDatabaseName(kDemo);
        // Runs on the Database object behind the query, so the row belongs to the program's own
        // attachment. A preview that opened a connection of its own would not find it and would
        // show 0 records.
        insert.Database()->ExecuteDirect(
            QStringLiteral("INSERT INTO MEMBER_GOV_ID (MEMBER_TABLE_ID, GOV_ID) VALUES (1, "
                           "'123-45-6789')"));
        const QString file = writeLastNameQuery(QStringLiteral("GovIds.kqb"));
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("GovIds"));
        query.SetDataModel(m_model.get());
        query.DatabaseName = kDemo;
        QVERIFY(query.LoadFromFile(file));
        TkqbQueryDialog dialog;
        dialog.BriskQuery = &query;
        dialog.OnShowWindow = whenShown<TfrmKqbQueryDialog>([&](TfrmKqbQueryDialog *window) {
            window->ChangePage(1);
            window->memSQL->setPlainText(QStringLiteral("SELECT GOV_ID FROM MEMBER_GOV_ID"));
            window->ChangePage(2);
            // The label joins the number and one fixed text, so a single row reads "1 records
            // found" as well.
            QCOMPARE(window->mnuMain->labPage->text(), QStringLiteral("1 records found"));
            QCOMPARE(window->grdPreview->Model()->index(0, 0).data().toString(),
                     QStringLiteral("123-45-6789"));
        });
        QVERIFY(dialog.Execute(QString()));
        QCOMPARE(m_prompts.prompts().size(), 0);
    }

    /// The component's checks are listed together; the next call starts afresh.
    void queryDialogChecks()
    {
        // No BriskQuery is assigned and the file does not exist, so two checks fail at once. One
        // box must carry both, numbered "Error 1" and "Error 2", and Execute returns false without
        // showing the window.
        TkqbQueryDialog dialog;
        // The message names the component by its object name, so the test has to give it one.
        dialog.setObjectName(QStringLiteral("Dialog1"));
        m_prompts.expectMessage(mrOk, QStringLiteral("Error 1: The BriskQuery property of Dialog1 "
                                                     "has not been assigned"));
        QVERIFY(!dialog.Execute(QStringLiteral("/nowhere/missing.kqb")));
        QVERIFY(m_prompts.messageTexts().value(0).contains(
            QStringLiteral("Error 2: File /nowhere/missing.kqb does not exist")));
    }

    void renameChecks_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        // All three fields are blank, but only the alias is reported, because the first blank
        // field ends the check. The name is a single space, as spaces alone count as blank.
        QTest::newRow("all blank") << ""
                                   << " "
                                   << ""
                                   << "Error: Table Alias cannot be blank";
        QTest::newRow("name blank") << "Member"
                                    << ""
                                    << ""
                                    << "Error: Table Name cannot be blank";
        QTest::newRow("database blank") << "Member"
                                        << "MEMBER"
                                        << "  "
                                        << "Error: Database cannot be blank";
        // An empty message marks the row that must pass: the test then expects CheckFields to
        // return true without a prompt.
        QTest::newRow("complete") << "Member"
                                  << "MEMBER" << kDemo << "";
    }

    /// Rename Table names the first blank field in the order alias, name, database.
    void renameChecks()
    {
        QFETCH(QString, alias);
        QFETCH(QString, name);
        QFETCH(QString, database);
        QFETCH(QString, message);
        std::unique_ptr<TfrmKqbRename> dialog(TForm::Create<TfrmKqbRename>(nullptr));
        dialog->txtTableAlias->setText(alias);
        dialog->txtTableName->setText(name);
        dialog->txtDatabase->setText(database);
        // The answer is queued only for the rows that should fail. In the complete row it would
        // never be asked for, and cleanup() would report it as pending.
        if (!message.isEmpty())
            m_prompts.expectMessage(mrOk, message);
        QCOMPARE(dialog->CheckFields(), message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(m_prompts.messageTexts().value(0), message);
    }

    /// The data model window works on a copy: Cancel leaves the model as it was, and so does
    /// OK on a read-only dialog; OK on an editable one takes the change.
    void dataModelDialogCopies()
    {
        // Taken before any window opens, this is the number the model must still have after the
        // cancelled change.
        const int tables = [&] {
            QStringList list;
            m_model->ListTables(list);
            return int(list.size());
        }();
        // Removes the first table from the diagram's own schema, finding it by the caption of its
        // form. The changed flag is set by hand, so that closing the window brings up the question
        // whether to save.
        const auto removeFirst = [](TfrmKqbDataModel *window) {
            TkqbJoinsEditor *diagram = window->JoinsEditor;
            diagram->Schema()->RemoveTable(diagram->TableForms().value(0)->Caption());
            diagram->IsChanged = true;
        };
        const auto liveTables = [this] {
            QStringList list;
            m_model->ListTables(list);
            return int(list.size());
        };
        TkqbDataModelDialog dialog;
        dialog.DataModel = m_model.get();
        dialog.OnShowWindow = whenShown<TfrmKqbDataModel>(removeFirst, mrCancel);
        // Cancel with a changed diagram asks first. The answer No is what throws the change away,
        // and without it there would be nothing to test about the copy.
        m_prompts.expectMessage(mrNo, kqbmodel_messages::SSaveDataModel);
        QVERIFY(dialog.Execute());
        QCOMPARE(liveTables(), tables);
        QVERIFY(!dialog.IsChanged);

        // A second dialog object is used so that the read-only case starts with a clean IsChanged.
        // The window is closed with OK, and the flag must still be false afterwards.
        TkqbDataModelDialog readOnly;
        readOnly.DataModel = m_model.get();
        readOnly.ReadOnly = true;
        readOnly.OnShowWindow = whenShown<TfrmKqbDataModel>(
            [](TfrmKqbDataModel *window) {
                QVERIFY(window->Caption().endsWith(kqbmodel_messages::SReadOnlySuffix));
                QVERIFY(window->panToolbar->isHidden());
            },
            mrOk);
        QVERIFY(readOnly.Execute());
        QVERIFY(!readOnly.IsChanged);
    }
    /// The value editor on the designer's grid: a command change keeps the first rows, @NULL
    /// under "Is Greater Than" is refused, "null" is saved as BLANK, a blank header is refused,
    /// "Ignore Times" only for dates, and an expression made from a field's value becomes a new
    /// "Custom" value before it.
    void valueEditorSaves()
    {
        // Declared before the step and the panel, so it is destroyed after them. The step keeps
        // only a raw pointer to it in fParent and reaches the data model through it.
        ModelOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.resize(900, 500);
        panel.SetQuery(&step, m_model.get());
        step.AddTable(QStringLiteral("Member"), QString(), false);
        step.AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QString());
        step.AddValue(QStringLiteral("Member_1"), QStringLiteral("BIRTHDATE"), QString());
        // Copies the step's values into the grid, so it has to follow the AddValue calls. The
        // values take the columns in the order added: LAST_NAME is column 1 and BIRTHDATE column
        // 2.
        panel.LoadQuery();
        TkqbValueGridModel *grid = panel.Values;
        // Declared after the panel, so it is destroyed first and never holds a pointer to a panel
        // that is gone.
        std::unique_ptr<TfrmKqbValueEditor> editor(TForm::Create<TfrmKqbValueEditor>(nullptr));
        editor->SetDesigner(&panel);
        editor->LoadValue(1, 5, 0);
        QCOMPARE(editor->ValueCell(3), ProperCaseAlias("LAST_NAME"));
        QVERIFY(editor->chkIgnoreTimes->isHidden());

        for (int i = 0; i < 3; ++i)
            editor->SetFilterValue(i, QString::number(i + 1));
        // Between takes two values, so of "1", "2" and "3" the first two stay and the third is
        // dropped.
        editor->SetCommand(kqbFilterBetween, true);
        QCOMPARE(editor->FilterValues(), (QStringList{"1", "2"}));

        editor->SetCommand(kqbFilterGT, true);
        editor->SetFilterValue(0, QStringLiteral("@NULL"));
        m_prompts.expectMessage(
            mrOk, QStringLiteral("Error: Cannot use \"@NULL\" with the [Is Greater Than] command"));
        // A refused save must leave the grid untouched, which the empty cell below confirms.
        QVERIFY(!editor->SaveValue());
        QVERIFY(grid->Cell(1, 5).isEmpty());

        editor->SetCommand(kqbFilterEqual, true);
        editor->SetFilterValue(0, QStringLiteral("null"));
        QVERIFY(editor->SaveValue());
        QCOMPARE(editor->FilterValues().value(0), QStringLiteral("BLANK"));
        // The stored form is a letter for Ignore Times, the command's number, then the values,
        // each closed by a bar. "F0|BLANK|" thus means times not ignored, command Equal, one value
        // BLANK.
        QCOMPARE(grid->Cell(1, kqbGridRowPosition + 1), QStringLiteral("F0|BLANK|"));
        QVERIFY(grid->Cell(1, 5).contains(QStringLiteral("BLANK")));

        // Two spaces count as a blank header, so the save is refused with a message although the
        // cell is not empty.
        editor->SetValueCell(3, QStringLiteral("  "));
        m_prompts.expectMessage(mrOk, kqbvalue::SBlankHeader);
        QVERIFY(!editor->SaveValue());
        editor->RestoreFilter();

        // A date value's stored "T" checks Ignore Times.
        grid->SetCell(2, kqbGridRowPosition + 1, QStringLiteral("T2|1/1/2020|"));
        editor->LoadValue(2, 5, 1);
        QVERIFY(!editor->chkIgnoreTimes->isHidden());
        QVERIFY(editor->chkIgnoreTimes->isChecked());
        QCOMPARE(editor->Command(), int(kqbFilterGT));

        editor->LoadValue(1, 5, 0);
        // Kept before the save because the new value is put in column 1 and pushes LAST_NAME to
        // column 2, where its old header is looked for below.
        const QString header = grid->Cell(1, kqbGridRowHeader);
        editor->memExpression->setPlainText(QStringLiteral("UPPER(Member_1.LAST_NAME)"));
        QVERIFY(editor->SaveValue());
        QCOMPARE(grid->Cell(1, kqbGridRowHeader), QStringLiteral("Custom"));
        QCOMPARE(grid->Cell(1, kqbGridRowIndex), kqbNewValueIndex);
        // The expression names its table itself, so the table cell stays empty and the whole text
        // stands in the field row.
        QVERIFY(grid->Cell(1, kqbGridRowTable).isEmpty());
        QCOMPARE(grid->Cell(1, kqbGridRowField), QStringLiteral("UPPER(Member_1.LAST_NAME)"));
        QCOMPARE(grid->Cell(2, kqbGridRowHeader), header);
        QCOMPARE(grid->Cell(2, kqbGridRowField), QStringLiteral("LAST_NAME"));
        QVERIFY(panel.IsChanged());

        // Double-clicking a field inserts its bracketed names.
        editor->pgcValue->SetPageIndex(2);
        editor->LoadExpressionLists();
        editor->memExpression->setPlainText(QStringLiteral("a+b"));
        QTextCursor caret = editor->memExpression->textCursor();
        // The caret goes between "a" and "+". The inserted name must be set off by a space, so the
        // text begins with "a " and the name does not run into the letter before it.
        caret.setPosition(1);
        editor->memExpression->setTextCursor(caret);
        editor->InsertExpression(CheckName(QStringLiteral("Member_1"), kqbQuoteBracket) + u'.' +
                                 CheckName(QStringLiteral("LAST_NAME"), kqbQuoteBracket));
        QVERIFY(editor->memExpression->toPlainText().startsWith(QStringLiteral("a ")));
        editor->pgcValue->SetPageIndex(0);
        // The editor was used unshown until now. The mouse click and the isVisible check below
        // need a window that is really on the screen.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        saveBuilderPicture(editor.get(), QStringLiteral("value-editor.png"));
        // Column 2 is now LAST_NAME and no longer BIRTHDATE, because the custom value was inserted
        // in front of it.
        editor->LoadValue(2, 5, 0);
        // The user's click on a tab shows its page.
        QTabBar *tabs = editor->pgcValue->TabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(editor->pgcValue->GetPageIndex(), 1);
        QVERIFY(editor->grdFilter->isVisible());
        QVERIFY(editor->mnuClearValues->Enabled());
        saveBuilderPicture(editor.get(), QStringLiteral("value-editor-filter.png"));
        editor->IsClosing = true;
    }

    void valueEditorPageOfCell_data()
    {
        QTest::addColumn<int>("gridRow");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("sheetRow"); // the value page's row chosen, or the filter number
        QTest::newRow("header") << kqbGridRowHeader << 0 << 3;
        QTest::newRow("field") << kqbGridRowField << 0 << 5;
        QTest::newRow("sort") << kqbGridRowSort << 0 << 9;
        // The filter rows follow each other from kqbGridRowFilter1, so the row two further down
        // belongs to filter 3. For these rows sheetRow is the filter's number, not a row of the
        // value page.
        QTest::newRow("filter 1") << kqbGridRowFilter1 << 1 << 1;
        QTest::newRow("filter 3") << kqbGridRowFilter1 + 2 << 1 << 3;
    }

    /// A double-click on the designer's grid shows the value editor on the page of the cell:
    /// the value rows on "Value" with the cell's row chosen, a filter row on "Filter".
    void valueEditorPageOfCell()
    {
        QFETCH(int, gridRow);
        QFETCH(int, page);
        QFETCH(int, sheetRow);
        ModelOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.resize(900, 500);
        panel.SetQuery(&step, m_model.get());
        step.AddTable(QStringLiteral("Member"), QString(), false);
        step.AddValue(QStringLiteral("Member_1"), QStringLiteral("CITY"), QString());
        panel.LoadQuery();
        AttachValueEditor(&panel);
        // The panel must be shown and laid out before visualRect gives a usable position for the
        // clicks.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QRect cell = panel.Grid->visualRect(panel.Values->index(gridRow, 1));
        // The first click of a double-click makes the cell current.
        QTest::mouseClick(panel.Grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(panel.Grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The editor is looked up as a child of the panel, since AttachValueEditor hands nothing
        // back here. A null result means that the double-click did not bring one up.
        auto *editor = panel.findChild<TfrmKqbValueEditor *>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->pgcValue->GetPageIndex(), page);
        if (page == 0)
            QCOMPARE(editor->grdValue->currentRow(), sheetRow);
        else
            QCOMPARE(editor->cmbNumber->currentText(), QStringLiteral("Filter %1").arg(sheetRow));
        // Clearing filter values makes sense only on the filter page, so the menu item must follow
        // the page shown.
        QCOMPARE(editor->mnuClearValues->Enabled(), page == 1);
        panel.OnShowValueEditor(-2, -2);
    }

    /// The filter dialog: an empty cell opens as a question with a proposed control type, a
    /// lower-case @blank as Special, a special date default comes back as it was stored,
    /// "Last Day of Month" alone saves @MONTHEND, and "Is Between" disables multiple answers.
    void filterDialogStates()
    {
        std::unique_ptr<TzbvEditFilterDlg> dialog(TForm::Create<TzbvEditFilterDlg>(nullptr));
        dialog->DatabaseName = kDemo;
        // The data type has to be set before LoadFilter, because an empty cell gives no other
        // hint: ftInteger leads to the control type "I" and a text box.
        dialog->ValueDatatype = ftInteger;
        dialog->LoadFilter(QString());
        dialog->ShowRow();
        QCOMPARE(dialog->rgpType->ItemIndex(), 3);
        QCOMPARE(dialog->Row.ControlType, QStringLiteral("I"));
        QCOMPARE(dialog->cmbQuestionType->currentText(), QStringLiteral("Text Box"));
        QCOMPARE(dialog->pgcQuestion->currentIndex(), 1);

        // Each case gets a new dialog, so that no control keeps a state from the case before it.
        dialog.reset(TForm::Create<TzbvEditFilterDlg>(nullptr));
        dialog->LoadFilter(QStringLiteral("@blank"));
        dialog->ShowRow();
        QCOMPARE(dialog->rgpType->ItemIndex(), 1);
        QCOMPARE(dialog->Row.FilterValue, QStringLiteral("@BLANK"));
        QVERIFY(dialog->Accept());
        QCOMPARE(dialog->FilterText(), QStringLiteral("@BLANK"));

        // The text holds the question in brackets, then the default, then the control type. The
        // default splits into three controls: last day of the quarter, minus, and 10 days. Accept
        // must put the same string together again.
        const QString stored = QStringLiteral("[Joined after]=@QUARTEREND_MINUS_10 \\D");
        dialog.reset(TForm::Create<TzbvEditFilterDlg>(nullptr));
        dialog->ValueDatatype = ftDate;
        dialog->LoadFilter(stored);
        dialog->ShowRow();
        QCOMPARE(dialog->cmbQuestionType->currentText(), QStringLiteral("Date Picker"));
        QCOMPARE(dialog->cmbDateDefault->currentText(), QStringLiteral("Special Date"));
        QCOMPARE(dialog->cmbRelativeDate->currentText(), QStringLiteral("Last Day of Quarter"));
        QCOMPARE(dialog->cmbPlusMinus->currentText(), QStringLiteral("Minus"));
        QCOMPARE(dialog->spnDays->value(), 10);
        QVERIFY(dialog->Accept());
        QCOMPARE(dialog->FilterText(), stored);

        dialog->cmbRelativeDate->setCurrentIndex(2);
        // With neither plus nor minus chosen, the number of days is left out. The result is
        // "@MONTHEND" without a suffix, although the days box was last seen at 10.
        dialog->cmbPlusMinus->setCurrentIndex(2);
        QVERIFY(dialog->Accept());
        QCOMPARE(dialog->Row.ParamValue, QStringLiteral("@MONTHEND"));

        dialog.reset(TForm::Create<TzbvEditFilterDlg>(nullptr));
        // Set before the filter is loaded, so that ShowRow already knows the operator when it sets
        // up the boxes for multiple answers.
        dialog->FilterOperator = kqbFilterBetween;
        dialog->LoadFilter(QStringLiteral("[Which]= \\T//M"));
        dialog->ShowRow();
        for (TCheckBox *box : {dialog->chkMultipleText, dialog->chkMultipleDate,
                               dialog->chkMultiplePick, dialog->chkMultipleLookup}) {
            QVERIFY(!box->isEnabled());
            QVERIFY(!box->isChecked());
        }
        // The flag in the row must be off too and not just the boxes, because the row is what the
        // saved text is made from.
        QVERIFY(!dialog->Row.MultipleChoices);
    }

    /// A look-up question whose query fails stays open with the focus in the look-up filter;
    /// one that works is written back through the codec.
    void filterDialogLookup()
    {
        std::unique_ptr<TzbvEditFilterDlg> dialog(TForm::Create<TzbvEditFilterDlg>(nullptr));
        dialog->DatabaseName = kDemo;
        dialog->ValueDatatype = ftString;
        // The braces hold the look-up's table, field, an empty third part and the condition. The
        // table and the condition appear in cmbLookupTable and edtWhere.
        dialog->LoadFilter(QStringLiteral("[Which city]={~MEMBER,CITY,,1=1}"));
        dialog->ShowRow();
        // A focus widget exists only while one of the program's windows is active, so the focus
        // check below needs the dialog on screen.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->pgcQuestion->currentIndex(), 4);
        QVERIFY(dialog->cmbLookupTable->findText(QStringLiteral("MEMBER")) >= 0);
        // An unknown column makes the database reject the look-up query, so Accept shows the
        // message and returns false. The dialog can then be corrected and accepted again, as the
        // next steps do.
        dialog->edtWhere->setText(QStringLiteral("NO_SUCH_COLUMN = 1"));
        m_prompts.expectMessage(mrOk, querytool::SLookupQueryNotConfigured);
        QVERIFY(!dialog->Accept());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->edtWhere));
        dialog->edtWhere->setText(QStringLiteral("CITY <> ''"));
        QVERIFY(dialog->Accept());
        // Only the condition has changed against the text loaded above. The quotes inside it come
        // through unaltered.
        QCOMPARE(dialog->FilterText(), QStringLiteral("[Which city]={~MEMBER,CITY,,CITY <> ''}"));
        saveBuilderPicture(dialog.get(), QStringLiteral("edit-filter.png"));
    }
};

// Creates the QApplication the windows need and runs the private slots in the order they are
// declared, with initTestCase first and cleanupTestCase last. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(QueryBuilderTest)
#include "tst_qt_querybuilder.moc"
