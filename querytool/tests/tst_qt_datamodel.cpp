/*
 * Checks that the data model describes a live database correctly: field types and sizes, procedure
 * outputs, refusal of unknown names, the explorer's master and detail, and the save and reload of
 * a whole model. The tests share one database, filled once in initTestCase and reached through one
 * connection. Apart from the pure conversion checks, they start from a fresh model, and the last
 * one uses the model the main window installs. Messages go to a scripted prompt service, so a test
 * can both answer them and prove that none appeared.
 */
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/ReportLauncherRules.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Metadata.h"
#include "platform/fb/Transaction.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/core/kqbUtil.h"
#include "shell/MAIN.h"
#include "shell/tests/MainWindowTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tst_qt_datamodel {

const QString kDatabase = QStringLiteral("Tallyhall32Q");

struct Column
{
    QString name;
    int fieldType;
};

/// MEMBER's columns in their catalogue order, read without the model.
QList<Column> memberColumns(const testsupport::TestDatabase &db)
{
    // Declared before the transaction so that it outlives it, as locals are destroyed in reverse
    // order.
    fb::Attachment attachment = db.attach();
    fb::Transaction transaction(attachment);
    QList<Column> columns;
    for (const fb::ColumnDef &column :
         fb::metadata::columns(attachment, transaction, QStringLiteral("MEMBER")))
        columns.append({column.name, column.fieldType});
    transaction.commit();
    return columns;
}

/// A bound model of the test database, errors kept rather than shown.
std::unique_ptr<TkqbDataModel> quietModel()
{
    auto model = std::make_unique<TkqbDataModel>();
    model->SetDatabaseType(kqbInterBase);
    // With this off, a failed AddTable leaves its text in ErrorMessage and raises no prompt, so
    // tests can print or compare it. nameNotInCatalogueRefused switches it on again to see the
    // prompt.
    model->ShowError = false;
    return model;
}

} // namespace tst_qt_datamodel

using namespace tst_qt_datamodel;

// Qt Test calls initTestCase first and cleanupTestCase last, with init before each test function
// and each data row. The tables made at the start are shared, so a test that changed them would
// affect those after it.
class DataModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    // Installed by address, so it has to stay alive until cleanupTestCase takes it out again.
    ScriptedPromptService m_prompts;

private slots:
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>();
        // One column for each row of scratchTableTypes_data; a type added there needs a column
        // here.
        facadetest::run(
            *m_db, QStringLiteral("create table QT_SCRATCH (BIG_KEY bigint not null, "
                                  "FLAG boolean, AMOUNT numeric(15,2), NOTE blob sub_type text, "
                                  "PICTURE blob sub_type binary, CODE char(3), RATE double "
                                  "precision, RATIO float, STAMP timestamp, AT_TIME time, "
                                  "SMALL smallint)"));
        // Four inputs of different types and three outputs, so a model that mixed up the two lists
        // would show the wrong field count.
        facadetest::run(*m_db,
                        QStringLiteral("create procedure QT_SCRATCH_LIST (A integer, B date, "
                                       "C varchar(10), D boolean) returns (MEMBER_NAME "
                                       "varchar(60), TOTAL numeric(18,4), SEEN date) as "
                                       "begin suspend; end"));
        facadetest::run(*m_db, QStringLiteral("create table QT_EXPLORER_ITEM (ITEM_ID integer "
                                              "not null primary key, TITLE varchar(20))"));
        facadetest::run(*m_db, QStringLiteral("create table QT_EXPLORER_DETAIL (DETAIL_ID "
                                              "integer not null primary key, ITEM_ID integer, "
                                              "NOTE varchar(20))"));
        facadetest::run(*m_db, QStringLiteral("insert into QT_EXPLORER_ITEM values (1, 'ONE')"));
        facadetest::run(*m_db, QStringLiteral("insert into QT_EXPLORER_ITEM values (2, 'TWO')"));
        // Item 1 gets details A and B and item 2 gets only C, so moving the master changes both
        // the number of detail rows and their text.
        for (const char *row : {"(10, 1, 'A')", "(11, 1, 'B')", "(12, 2, 'C')"})
            facadetest::run(*m_db, QStringLiteral("insert into QT_EXPLORER_DETAIL values ") +
                                       QLatin1String(row));
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        // The connection was built on the database, so it goes first.
        m_connection.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    // An expectation left over from one test would otherwise answer a message in the next.
    void init() { m_prompts.clear(); }

    void memberInColumnOrder()
    {
        auto model = quietModel();
        // The name goes in as lower case on purpose: the model has to find MEMBER and make the
        // alias Member from it. The last argument is false for a table and true for a procedure.
        const int index = model->AddTable(kDatabase, QStringLiteral("member"), false);
        QVERIFY2(index >= 0, qPrintable(model->ErrorMessage));
        TkqbTable *table = model->GetTables(index);
        QCOMPARE(table->TableName(), QStringLiteral("MEMBER"));
        QCOMPARE(table->TableAlias(), QStringLiteral("Member"));
        QCOMPARE(table->GetDatabaseName(), kDatabase);
        const QList<Column> columns = memberColumns(*m_db);
        // Guards the comparisons below, which two empty lists would also pass.
        QVERIFY(columns.size() > 20);
        QCOMPARE(table->GetFieldCount(), columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            TkqbField *field = table->GetFields(i);
            QCOMPARE(field->FieldName(), columns.at(i).name);
            QCOMPARE(field->FieldAlias(), columns.at(i).name);
            // Position counts from zero and matches the index, here for a table straight from the
            // catalogue.
            QCOMPARE(field->Position(), i);
        }
        TkqbField *id = table->FieldByName(QStringLiteral("MEMBER_TABLE_ID"));
        QCOMPARE(id->DataType(), ftInteger);
        // Only types with a variable length carry a size here: an integer reports 0, a string more
        // than 0.
        QCOMPARE(id->DataSize(), 0);
        QCOMPARE(id->Alignment(), taRightJustify);
        TkqbField *lastName = table->FieldByName(QStringLiteral("LAST_NAME"));
        QCOMPARE(lastName->DataType(), ftString);
        QVERIFY(lastName->DataSize() > 0);
        QCOMPARE(lastName->Alignment(), taLeftJustify);
        TkqbField *birth = table->FieldByName(QStringLiteral("BIRTHDATE"));
        QCOMPARE(birth->Alignment(), taLeftJustify);
        QCOMPARE(m_prompts.prompts().size(), 0);
    }

    void scratchTableTypes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("alignment");
        QTest::newRow("BIGINT") << "BIG_KEY" << int(ftLargeint) << 0 << int(taRightJustify);
        QTest::newRow("BOOLEAN") << "FLAG" << int(ftBoolean) << 0 << int(taLeftJustify);
        // The size is 4 although the column is declared with two decimals; sizeAndPrecisionRules
        // pins the same 4 on the bare function.
        QTest::newRow("NUMERIC") << "AMOUNT" << int(ftBCD) << 4 << int(taRightJustify);
        QTest::newRow("text blob") << "NOTE" << int(ftMemo) << 1 << int(taLeftJustify);
        QTest::newRow("binary blob") << "PICTURE" << int(ftBlob) << 1 << int(taLeftJustify);
        QTest::newRow("CHAR") << "CODE" << int(ftString) << 3 << int(taLeftJustify);
        QTest::newRow("DOUBLE") << "RATE" << int(ftFloat) << 0 << int(taRightJustify);
        // Single precision is left aligned, unlike DOUBLE in the row above.
        QTest::newRow("FLOAT") << "RATIO" << int(ftSingle) << 0 << int(taLeftJustify);
        QTest::newRow("TIMESTAMP") << "STAMP" << int(ftDateTime) << 0 << int(taLeftJustify);
        QTest::newRow("TIME") << "AT_TIME" << int(ftTime) << 0 << int(taLeftJustify);
        QTest::newRow("SMALLINT") << "SMALL" << int(ftSmallint) << 0 << int(taRightJustify);
    }

    void scratchTableTypes()
    {
        QFETCH(QString, column);
        auto model = quietModel();
        TkqbTable *table =
            model->GetTables(model->AddTable(kDatabase, QStringLiteral("Qt_Scratch"), false));
        QVERIFY(table);
        TkqbField *field = table->FieldByName(column);
        // QTEST reads the data column as the type of its first argument, and the columns are
        // declared int, so the enum values are cast.
        QTEST(int(field->DataType()), "type");
        QTEST(int(field->DataSize()), "size");
        QTEST(int(field->Alignment()), "alignment");
    }

    // Calls the conversion functions directly on literal column descriptions, with no model or
    // database. For example, {16, 1, -2, 0, 18} gives size 4 and precision 32, whatever its own
    // scale and precision say.
    void sizeAndPrecisionRules()
    {
        // With the other members zero the size falls back to 50.
        QCOMPARE(ToSize({37, 0, 0, 0, 0}), 50);
        QCOMPARE(ToPrecision({37, 0, 0, 12, 0}), 0);
        QCOMPARE(ToSize({16, 1, -2, 0, 18}), 4);
        QCOMPARE(ToPrecision({16, 1, -2, 0, 18}), 32);
        QCOMPARE(ToFieldType({8, 1, 0, 0, 9}), ftBCD);
        // A type code without a mapping gives ftUnknown rather than a near match.
        QCOMPARE(ToFieldType({45, 0, 0, 0, 0}), ftUnknown);
    }

    void procedureOutputsOnly()
    {
        auto model = quietModel();
        // One sample literal per input, in declared order: integer 1, the date, varchar 'A' and
        // boolean True.
        QCOMPARE(model->GetTestParamStr(kDatabase, QStringLiteral("qt_scratch_list")),
                 QStringLiteral("(1, '1/1/2010', 'A', True)"));
        // A table takes no parameters, so the result is empty, without even a pair of brackets.
        QCOMPARE(model->GetTestParamStr(kDatabase, QStringLiteral("MEMBER")), QString());
        const int index = model->AddTable(kDatabase, QStringLiteral("QT_SCRATCH_LIST"), true);
        QVERIFY2(index >= 0, qPrintable(model->ErrorMessage));
        TkqbTable *table = model->GetTables(index);
        // Only MEMBER_NAME, TOTAL and SEEN count; the inputs A to D are not fields.
        QCOMPARE(table->GetFieldCount(), 3);
        QCOMPARE(table->GetFields(0)->FieldName(), QStringLiteral("MEMBER_NAME"));
        QCOMPARE(table->GetFields(1)->FieldName(), QStringLiteral("TOTAL"));
        QCOMPARE(table->GetFields(1)->DataType(), ftBCD);
        QCOMPARE(table->GetFields(2)->DataType(), ftDate);
    }

    void nameNotInCatalogueRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown table") << "NO_SUCH_TABLE";
        QTest::newRow("statement text") << "MEMBER WHERE 1 = 0 UNION SELECT * FROM MEMBER";
        QTest::newRow("quoted") << "\"MEMBER\"";
        QTest::newRow("hostile") << "'); DELETE FROM MEMBER; --";
        QTest::newRow("longer than any name") << QString(300, u'M');
        QTest::newRow("blank") << "  ";
    }

    void nameNotInCatalogueRefused()
    {
        QFETCH(QString, name);
        auto model = quietModel();
        QCOMPARE(model->AddTable(kDatabase, name, false), -1);
        // The model's own message: the engine never saw a statement built from the name.
        QCOMPARE(model->ErrorMessage,
                 TkqbDataModel::NotInCatalogueMessage(name.trimmed().toUpper()));
        // A refused name leaves no half-built table behind.
        QCOMPARE(model->GetTableCount(), 0);
        QCOMPARE(m_prompts.prompts().size(), 0);

        // The second pass repeats the refusal with messages on. No unexpected and no pending
        // prompt together mean that the one expected message appeared, once.
        model->ShowError = true;
        m_prompts.expectMessage(mrOk, QStringLiteral("does not exist"));
        QCOMPARE(model->AddTable(kDatabase, name, false), -1);
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

    /// The explorer's detail table follows the master query's ITEM_ID; a table the catalogue
    /// does not know and a statement that is no SELECT are refused.
    void explorerMasterAndDetail()
    {
        auto model = quietModel();
        QVERIFY(!model->ExplorerSetup(kDatabase, QStringLiteral("NO_SUCH; DROP TABLE MEMBER")));
        QVERIFY(model->ErrorMessage.contains(QStringLiteral("does not exist")));
        // A refused setup leaves no query to run.
        QVERIFY(!model->ExplorerQuery());

        QVERIFY(model->ExplorerSetup(kDatabase, QStringLiteral("qt_explorer_detail")));
        auto *master = static_cast<TQuery *>(model->ExplorerQuery());
        // The ordering puts item 1 first, so the details read first are A and B.
        master->SQL().SetText(QStringLiteral("select ITEM_ID, TITLE from QT_EXPLORER_ITEM "
                                             "order by ITEM_ID"));
        QVERIFY(model->ExplorerExecute());
        model->ExplorerSetMaster(true);
        TDataSet *detail = model->ExplorerUpdate();
        detail->Open();
        // Rewinds and reads to the end on each call, so the same lambda shows the detail rows
        // before and after the master moves.
        const auto notes = [detail] {
            QStringList seen;
            for (detail->First(); !detail->Eof(); detail->Next())
                seen << detail->FieldByName(QStringLiteral("NOTE"))->AsString();
            return seen;
        };
        QCOMPARE(notes(), QStringList({"A", "B"}));
        // Only the master moves; the detail has to follow without being reopened here.
        master->Next();
        QCOMPARE(notes(), QStringList({"C"}));
        model->ExplorerSetMaster(false);
        detail->Close();

        m_prompts.expectMessage(mrOk, QStringLiteral("Only a SELECT"));
        master->SQL().SetText(QStringLiteral("delete from QT_EXPLORER_ITEM"));
        QVERIFY(!model->ExplorerExecute());
        // Counts through a query of its own: both items are still there, so the delete never ran.
        TQuery count;
        count.SetDatabaseName(kDatabase);
        count.SQL().SetText(QStringLiteral("select count(*) from QT_EXPLORER_ITEM"));
        count.Open();
        QCOMPARE(count.Fields()[0]->AsInteger(), 2);
    }

    void namesAndDatabases()
    {
        auto model = quietModel();
        QStringList names;
        model->GetDatabaseNames(names);
        QVERIFY(names.contains(kDatabase, Qt::CaseInsensitive));
        model->GetTableNames(kDatabase, QString(), false, false, names);
        QVERIFY(names.contains(QStringLiteral("MEMBER")));
        QVERIFY(!names.contains(QStringLiteral("RDB$RELATIONS")));
        model->GetTableAndProcedureNames(kDatabase, names);
        QVERIFY(names.contains(QStringLiteral("QT_SCRATCH_LIST")));
        QCOMPARE(model->LookupDatabaseName(kDatabase), QString());
        // A path is returned with a closing slash, while a known database name gives an empty
        // string.
        QCOMPARE(model->LookupDatabaseName(QStringLiteral("/srv/union/data")),
                 QStringLiteral("/srv/union/data/"));
        // The list still holds names from the calls above, so an empty result also shows that the
        // method clears it.
        model->ListExportFormats(names);
        QVERIFY(names.isEmpty());
    }

    // Runs the whole path from the main form: update the model, save it to the template folder,
    // load it into a second model and compare the two.
    void recreateDataModelFromTheMainWindow()
    {
        // Declared first so that the folder is removed last, after the objects that use it.
        QTemporaryDir folder;
        SettableEnvironment environment;
        environment.setProgramFile(folder.filePath(QStringLiteral("tallyhall")));
        EnvironmentScope scope(environment);
        std::unique_ptr<TzbvOptions> options;
        mainwindowtest::setUp(folder.path(), options);
        InstallQueryTool();
        auto *form = new TMainForm();
        form->SetParams({QStringLiteral("tallyhall")});
        form->DoCreate();
        // Set before the update, because the saved model is looked for in this folder.
        form->ReportTemplatePath = folder.path() + u'/';

        form->UpdateDataModel(true);
        QVERIFY(m_prompts.messageTexts().contains(reportlauncher::SDataModelUpdateComplete));
        TkqbDataModel &installed = InstalledQorlDataModel()->Model();
        QVERIFY(installed.TableByName(QStringLiteral("MEMBER")));
        QVERIFY(installed.TableByName(QStringLiteral("QT_SCRATCH")));

        const QString file = folder.filePath(reportlauncher::DataModelFileName);
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(file + QStringLiteral(".kdm")));
        TkqbDataModel loaded;
        QVERIFY(loaded.LoadFromFile(file));
        QCOMPARE(loaded.GetTableCount(), installed.GetTableCount());
        // The object texts are compared whole, so the names have to agree first.
        loaded.SetName(installed.Name());
        QCOMPARE(querytool::WriteObjectText(&loaded), querytool::WriteObjectText(&installed));
        QVERIFY(loaded.DatabaseType() == kqbInterBase);

        // Recreated again: the same tables, not twice over.
        const int tables = installed.GetTableCount();
        form->UpdateDataModel(true);
        QCOMPARE(installed.GetTableCount(), tables);

        // The form goes first, then the installed model and error handler, and last the shared
        // set-up. The reference `installed` must not be used past this point.
        delete form;
        SetQorlDataModel(nullptr);
        SetErrorListHandler({});
        mainwindowtest::tearDown(options);
        TRegistry::SetStorageDirectory(QString());
    }
};

// Supplies main with an application object, which the main form needs. The moc include has to
// follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DataModelTest)
#include "tst_qt_datamodel.moc"
