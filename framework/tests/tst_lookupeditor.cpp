// The code-table editor: node texts, column titles and the index rules; and the editor on an
// embedded database: a category opens nothing, flag columns become check boxes except in the
// note-type table, the employer table shows its six columns, a missing table says so and the
// form stays usable, only tables of the tree are opened, and a user's column widths and order
// come back per table and program; a master with its detail table, the remembered table and the
// search that returns to the row it started on.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/LookupEntry.h"
#include "framework/core/LookupEntryRules.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace facadetest;
using namespace lookupentry;

// Qt Test runs the private slots in declaration order, so the fixture is shared state: one
// database, one settings directory and one scripted prompt service serve all tests. The port rows
// inserted in initTestCase() feed the column, layout, detail and search tests, and a layout stored
// by one test is there for the next. Moving a slot can therefore change what a later one finds.
class LookupEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nodeTexts_data();
    void nodeTexts();
    void indexFields_data();
    void indexFields();
    void displayNameAndTableGuard();
    void categoryOpensNothing();
    void columnsFromTheDatabase();
    void missingTableKeepsFormUsable();
    void layoutComesBackPerTableAndProgram();
    void detailTableFollowsMaster();
    void rememberedTableOpensAgain();
    void searchWithoutChoiceReturnsToRow();

private:
    // Gives the field names in the order the grid displays them, which differs from the dataset's
    // order once a header section has been moved.
    QStringList columnFields(TLookupEntryForm &form);

    // The connection is built from *m_db and declared after it, so it is also destroyed before it.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<Connected> m_connection;
    ScriptedPromptService m_prompts;
    // Holds what the registry class stores, such as column layouts and the remembered table, and
    // is removed with the fixture.
    QTemporaryDir m_settings;
};

void LookupEditorTest::initTestCase()
{
    // The prompt service goes in first, so that a message raised while the database is being set
    // up already meets the script.
    SetPromptService(&m_prompts);
    TRegistry::SetStorageDirectory(m_settings.path());
    try {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_connection = std::make_unique<Connected>(*m_db);
        // AAA_TEST sorts before P1, P2 and P3 and has OFFSHORE set to 'T'. The check box test
        // depends on both: First() must land on a row whose flag can be clicked from T to F.
        Genutil::RunThisGenericSQLStatement(
            QStringLiteral("insert into PORT_CODE (PORT_CODE, OFFSHORE) values ('AAA_TEST', 'T')"));
        // D1 gets two ports and D2 one, the counts that detailTableFollowsMaster() expects.
        // AAA_TEST above has no division and so belongs to neither.
        for (const char *sql :
             {"insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE) values ('D1')",
              "insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE) values ('D2')",
              "insert into PORT_CODE (PORT_CODE, MEMBER_DIVISION_CODE) values ('P2', 'D1')",
              "insert into PORT_CODE (PORT_CODE, MEMBER_DIVISION_CODE) values ('P1', 'D1')",
              "insert into PORT_CODE (PORT_CODE, MEMBER_DIVISION_CODE) values ('P3', 'D2')"})
            Genutil::RunThisGenericSQLStatement(QString::fromLatin1(sql));
    } catch (const Exception &e) {
        // An exception must not escape from a test slot, so it becomes a failure that carries the
        // database's own message.
        QFAIL(qPrintable(e.Message()));
    }
}

void LookupEditorTest::cleanupTestCase()
{
    // The connection is released before the database it was built from. On a pointer that was not
    // filled because the setup failed, reset() does nothing.
    m_connection.reset();
    m_db.reset();
    TRegistry::SetStorageDirectory(QString());
    // m_prompts is a member of this fixture, so the global pointer to it is withdrawn before the
    // fixture goes.
    SetPromptService(nullptr);
}

void LookupEditorTest::nodeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << "Member Status (Member_Status_Code)"
                           << "Member_Status_Code"
                           << "Member Status";
    // Without parentheses the whole text serves both as table name and as caption.
    QTest::newRow("no parentheses") << "STATE"
                                    << "STATE"
                                    << "STATE";
    // The first pair of parentheses decides: its content is the table part, with the semicolon
    // kept, and the caption is what stands before it without the trailing space. The later "(x)"
    // affects neither.
    QTest::newRow("master;detail") << "Books (BOOK;BOOK_LINE) (x)"
                                   << "BOOK;BOOK_LINE"
                                   << "Books";
}

void LookupEditorTest::nodeTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QCOMPARE(NodeTableName(text), table);
    QCOMPARE(NodeCaption(text), caption);
}

// The field types travel as int columns and are cast back in indexFields(), which spares
// registering TFieldType with the meta-type system.
void LookupEditorTest::indexFields_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("index");
    QTest::newRow("string, number") << int(ftString) << int(ftInteger) << "A;B";
    // A memo, blob or graphic field cannot be sorted on and is left out of the index, so with a
    // memo in A only B remains.
    QTest::newRow("memo first") << int(ftMemo) << int(ftString) << "B";
    QTest::newRow("blob first, date") << int(ftBlob) << int(ftDateTime) << "B";
    QTest::newRow("neither") << int(ftGraphic) << int(ftBlob) << "";
}

void LookupEditorTest::indexFields()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, index);
    // C is a string in each row and yet is not expected anywhere: the index is made from the first
    // two fields alone. With a graphic in A and a blob in B the result is therefore empty, not
    // "C".
    QCOMPARE(
        IndexFieldNames({{"A", TFieldType(first)}, {"B", TFieldType(second)}, {"C", ftString}}),
        index);
}

void LookupEditorTest::displayNameAndTableGuard()
{
    // Underscores become spaces, and each word keeps a capital first letter with the rest in lower
    // case. A digit stays where it is, as in ZIP4 to Zip4.
    QCOMPARE(DisplayName(QStringLiteral("MEMBER_STATUS_CODE")),
             QStringLiteral("Member Status Code"));
    QCOMPARE(DisplayName(QStringLiteral("ZIP4")), QStringLiteral("Zip4"));
    const QStringList allowed{QStringLiteral("State"), QStringLiteral("PORT_CODE")};
    // The comparison ignores case: the list says State and the question is STATE.
    QVERIFY(TableAllowed(QStringLiteral("STATE"), allowed));
    QVERIFY(!TableAllowed(QStringLiteral("MEMBER"), allowed));
    // Being on the list is not enough. The name is listed here word for word and still refused,
    // because it is not a plain identifier.
    QVERIFY(!TableAllowed(QStringLiteral("STATE; DROP TABLE X"), {"STATE; DROP TABLE X"}));
    // The reason is appended directly after the full stop, so a caller that wants a space or a
    // line break has to put it into the reason.
    QCOMPARE(TableNotAvailable(QStringLiteral("X"), QStringLiteral("gone")),
             QStringLiteral("The table: \"X\" is not available.gone"));
}

QStringList LookupEditorTest::columnFields(TLookupEntryForm &form)
{
    QStringList names;
    QHeaderView *header = form.EditGrid->horizontalHeader();
    // The loop runs over visual positions and translates each into the header's logical index,
    // since the model knows nothing of moved columns. With logical columns 0, 1, 2 shown as 2, 0,
    // 1, the names come out in the order of fields 2, 0, 1.
    for (int visual = 0; visual < header->count(); ++visual)
        names << form.EditGrid->Model()->fieldAt(header->logicalIndex(visual))->FieldName();
    return names;
}

void LookupEditorTest::categoryOpensNothing()
{
    TLookupEntryForm form;
    // The result says that the node was found, not that a table was opened; a category is a valid
    // selection with nothing behind it.
    QVERIFY(form.SelectNode(QStringLiteral("Financial")));
    QVERIFY(!form.ReportButton->isEnabled());
    QVERIFY(!form.ExportButton->isEnabled());
    QVERIFY(!form.SearchButton->isEnabled());
    QVERIFY(form.OpenTable().isEmpty());
    QVERIFY(!form.LookupSDS->Active());
    QCOMPARE(form.Caption(), SCaption);
}

void LookupEditorTest::columnsFromTheDatabase()
{
    TLookupEntryForm form;
    QVERIFY(form.SelectNode(QStringLiteral("Port Code (PORT_CODE)")));
    QVERIFY(form.ReportButton->isEnabled());
    QCOMPARE(form.OpenTable(), QStringLiteral("PORT_CODE"));
    QCOMPARE(form.Caption(), QStringLiteral("Edit Lookup Tables -- PORT_CODE"));
    TField *offshore = form.LookupSDS->FieldByName(QStringLiteral("OFFSHORE"));
    QVERIFY(form.IsCheckBoxColumn(offshore));
    QVERIFY(!form.IsCheckBoxColumn(form.LookupSDS->FieldByName(QStringLiteral("PORT_CODE"))));
    QCOMPARE(form.LookupSDS->FieldByName(QStringLiteral("PORT_CODE"))->DisplayLabel(),
             QStringLiteral("Port Code"));
    // Just the part before the first semicolon is compared, so the test does not depend on which
    // field follows the key in the index.
    QCOMPARE(form.LookupSDS->IndexFieldNames().section(QLatin1Char(';'), 0, 0),
             QStringLiteral("PORT_CODE"));

    // A click on the box ticks it off through the dataset.
    const int column = form.EditGrid->Model()->columnCount() > 0
                           ? columnFields(form).indexOf(QStringLiteral("OFFSHORE"))
                           : -1;
    // A position of -1 means that the field is not among the grid's columns, and the test stops
    // before building a cell from it. The position is a visual one but is used below as a model
    // column, which agrees as long as no column of this table has been moved; the layout test that
    // moves one is declared later.
    QVERIFY(column >= 0);
    // The grid needs its real geometry before visualRect() can give a cell that a mouse click will
    // hit.
    form.show();
    form.LookupSDS->First();
    QCOMPARE(offshore->AsString(), QStringLiteral("T"));
    // Row 0 of the model is the record that First() just made current, so the click and the
    // offshore field speak of the same row.
    const QRect cell = form.EditGrid->visualRect(form.EditGrid->Model()->index(0, column));
    // visualRect() answers in viewport coordinates, hence the click goes to the viewport and not
    // to the grid itself.
    QTest::mouseClick(form.EditGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(offshore->AsString(), QStringLiteral("F"));
    // Dropping the edit leaves the stored 'T' alone and lets the next node open without a pending
    // change.
    form.LookupSDS->Cancel();

    // The note-type flags stay plain text.
    QVERIFY(form.SelectNode(QStringLiteral("Note Type")));
    QCOMPARE(form.OpenTable(), QStringLiteral("Note_Type_Code"));
    QVERIFY(
        !form.IsCheckBoxColumn(form.LookupSDS->FieldByName(QStringLiteral("DUES_PRIORITY_CODE"))));

    QVERIFY(form.SelectNode(QStringLiteral("Company (EMPLOYER)")));
    // The comparison covers the order as well as the names, so a column added to or shifted in the
    // employer layout shows up here.
    QCOMPARE(columnFields(form), QStringList({"EMPLOYER_CODE", "EMPLOYER_NAME", "DIVISION_CODE",
                                              "BALANCE_ADJUSTMENT_CODE", "INACTIVE_RECORD",
                                              "COMPANY_REQUEST_REQUIRED"}));
    QVERIFY(form.IsCheckBoxColumn(form.LookupSDS->FieldByName(QStringLiteral("INACTIVE_RECORD"))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void LookupEditorTest::missingTableKeepsFormUsable()
{
    TLookupEntryForm form;
    // The message is raised inside SelectNode(), so the expected answer has to be queued before
    // the call.
    m_prompts.expectMessage(mrOk, QStringLiteral("The table: \"Prefix\" is not available."));
    // As with a category, the node itself is found, so the result is true although its table could
    // not be opened. OpenTable() below is what tells the difference.
    QVERIFY(form.SelectNode(QStringLiteral("Name Prefix")));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY(form.OpenTable().isEmpty());
    // This form is not shown, so isVisible() would be false whatever had happened. isHidden()
    // tells that the panel itself was hidden.
    QVERIFY(form.MasterPanel->isHidden());
    QCOMPARE(form.Caption(), SCaption);
    QVERIFY(form.SelectNode(QStringLiteral("State (State)")));
    QCOMPARE(form.OpenTable(), QStringLiteral("State"));

    // A table outside the tree never reaches a statement.
    QVERIFY(!form.TableNames().contains(QStringLiteral("MEMBER"), Qt::CaseInsensitive));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Three forms in turn: the first changes the layout, the second must find it again, and the third
// runs under another program name and must see the untouched order. Each form lives in its own
// scope, so nothing can be carried over in a live header.
void LookupEditorTest::layoutComesBackPerTableAndProgram()
{
    QStringList original;
    {
        TLookupEntryForm form;
        form.show();
        QVERIFY(form.SelectNode(QStringLiteral("Port Code")));
        original = columnFields(form);
        QVERIFY(original.size() >= 3);
        QHeaderView *header = form.EditGrid->horizontalHeader();
        // moveSection() takes visual positions: columns A, B, C become C, A, B. After that
        // logicalIndex(0) names the moved column, so the width of 300 goes to C.
        header->moveSection(2, 0);
        header->resizeSection(header->logicalIndex(0), 300);
        form.CloseTable();
    }
    QStringList moved = original;
    // The same move on the list of names gives the order expected from the second form.
    moved.move(2, 0);
    {
        TLookupEntryForm form;
        form.show();
        QVERIFY(form.SelectNode(QStringLiteral("Port Code")));
        QCOMPARE(columnFields(form), moved);
        QHeaderView *header = form.EditGrid->horizontalHeader();
        // The width may come back rounded by about one average character, so 300 is not demanded
        // exactly. With an average width of 7 pixels, a difference below 8 passes.
        QVERIFY(qAbs(header->sectionSize(header->logicalIndex(0)) - 300) <
                form.EditGrid->fontMetrics().averageCharWidth() + 1);
        form.CloseTable();
    }
    // Another program file keeps its own layouts.
    SettableEnvironment &environment = m_connection->folder.environment;
    // The environment belongs to the shared connection, so the program name is kept here and put
    // back at the end for the tests that follow.
    const QString program = environment.programFile();
    environment.setProgramFile(program + QStringLiteral("other"));
    {
        TLookupEntryForm form;
        QVERIFY(form.SelectNode(QStringLiteral("Port Code")));
        QCOMPARE(columnFields(form), original);
        form.CloseTable();
    }
    environment.setProgramFile(program);
}

void LookupEditorTest::detailTableFollowsMaster()
{
    TLookupEntryForm form;
    // The entry names master and detail in one node, divided by a semicolon. The tree has to be
    // replaced before SelectNode(), which looks for its node there.
    form.SetTreeEntries({{QStringLiteral("Test"),
                          {QStringLiteral("Divisions (Member_Division_Code;PORT_CODE)"),
                           QStringLiteral("State (State)")}}});
    form.show();
    QVERIFY(form.SelectNode(QStringLiteral("Divisions")));
    QCOMPARE(form.OpenTable(), QStringLiteral("Member_Division_Code"));
    QCOMPARE(form.OpenDetailTable(), QStringLiteral("PORT_CODE"));
    QVERIFY(form.DetailPanel->isVisible());
    QCOMPARE(form.DetailLabel->text(), QStringLiteral("Detail Table: PORT_CODE"));
    // The linking field comes first in the detail's index, followed by a field to sort by within
    // one master row.
    QCOMPARE(form.LookupDetailSDS->IndexFieldNames(),
             QStringLiteral("MEMBER_DIVISION_CODE;PORT_DESCRIPTION"));

    // The detail shows the rows of the master's current row.
    QVERIFY(form.LookupSDS->Locate(QStringLiteral("MEMBER_DIVISION_CODE"),
                                   Variant(QStringLiteral("D1"))));
    QStringList ports;
    for (form.LookupDetailSDS->First(); !form.LookupDetailSDS->Eof();
         form.LookupDetailSDS->Next())
        ports << form.LookupDetailSDS->FieldByName(QStringLiteral("PORT_CODE"))->AsString();
    // The detail is ordered by PORT_DESCRIPTION, which the inserted rows leave empty, so the order
    // of P1 and P2 is open and the names are sorted before comparing.
    ports.sort();
    QCOMPARE(ports, (QStringList{"P1", "P2"}));
    QVERIFY(form.LookupSDS->Locate(QStringLiteral("MEMBER_DIVISION_CODE"),
                                   Variant(QStringLiteral("D2"))));
    // Only P3 was inserted for D2, so one row shows that the detail was narrowed again when the
    // master moved.
    QCOMPARE(form.LookupDetailSDS->RecordCount(), 1);

    // Resetting the grid keeps the detail.
    form.ResetGridFields1Click();
    QCOMPARE(form.OpenDetailTable(), QStringLiteral("PORT_CODE"));
    QVERIFY(form.DetailPanel->isVisible());

    // The master's title buttons are off while a detail is open.
    const QString index = form.LookupSDS->IndexFieldNames();
    // The handler is called directly with the second field; if the title were live, this would ask
    // for another sort order.
    form.EditGridTitleButtonClick(form.LookupSDS->Fields()[1]);
    QCOMPARE(form.LookupSDS->IndexFieldNames(), index);

    // Changing to a node without a detail must close the detail dataset too, not merely hide its
    // panel.
    QVERIFY(form.SelectNode(QStringLiteral("State")));
    QVERIFY(form.OpenDetailTable().isEmpty());
    QVERIFY(!form.DetailPanel->isVisible());
    QVERIFY(!form.LookupDetailSDS->Active());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void LookupEditorTest::rememberedTableOpensAgain()
{
    {
        TLookupEntryForm form;
        form.show();
        QVERIFY(form.SelectNode(QStringLiteral("State")));
        // The form is closed properly before its scope ends, so the next one has a selection to
        // remember.
        form.Close();
    }
    TLookupEntryForm form;
    // The remembered node is in the edit as soon as the form is constructed, with its full text
    // although it was selected by caption. The table is checked after show().
    QCOMPARE(form.SelectedEdit->Text(), QStringLiteral("State (State)"));
    form.show();
    QCOMPARE(form.OpenTable(), QStringLiteral("State"));
    form.Close();
}

namespace {
/// Stands in for the drop-down: moves to the last row and answers the scripted choice.
class SearchingLookupForm : public TLookupEntryForm
{
public:
    // The answer of the drop-down: false stands for closing it without a choice.
    bool choose = false;
    // Starts as true, so the check that the source was disabled also fails if DropDownSearch() was
    // not called at all.
    bool sourceEnabledDuringSearch = true;

protected:
    bool DropDownSearch() override
    {
        // Recorded before the cursor moves, since the data source must already be disabled when
        // the search begins.
        sourceEnabledDuringSearch = LookupSource->Enabled();
        LookupSDS->Last();
        return choose;
    }
};
} // namespace

void LookupEditorTest::searchWithoutChoiceReturnsToRow()
{
    SearchingLookupForm form;
    QVERIFY(form.SelectNode(QStringLiteral("Port Code")));
    // First and last row must differ, or returning to the start could not be told from staying at
    // the end.
    QVERIFY(form.LookupSDS->RecordCount() >= 3);
    form.LookupSDS->First();
    const QString first = form.LookupSDS->Fields()[0]->AsString();
    form.SearchButtonClick();
    QVERIFY(!form.sourceEnabledDuringSearch);
    QVERIFY(form.LookupSource->Enabled());
    QCOMPARE(form.LookupSDS->Fields()[0]->AsString(), first);

    form.choose = true;
    // With a choice made, the row reached by the search must stay current instead of the one
    // remembered before it.
    form.SearchButtonClick();
    QVERIFY(form.LookupSDS->Eof() || form.LookupSDS->Fields()[0]->AsString() != first);
    form.LookupSDS->Last();
    // The value of the last row is read first and the cursor put back to the start, so the final
    // comparison proves that the search itself moved there.
    const QString last = form.LookupSDS->Fields()[0]->AsString();
    form.LookupSDS->First();
    form.SearchButtonClick();
    QCOMPARE(form.LookupSDS->Fields()[0]->AsString(), last);
}

// Q_OBJECT stands in a .cpp file here, so the generated meta-object code has to be included at the
// end of this same file.
QTEST_MAIN(LookupEditorTest)
#include "tst_lookupeditor.moc"
