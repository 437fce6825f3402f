/*
 * Exercises the query designer's value grid and join diagram against a small test model. Tests
 * that need a step build a fresh StepFixture, load it into the grid, edit cells or columns, and
 * then check the grid, the saved step and the recorded field marks. Geometry tests pass hand-made
 * boxes to the diagram functions and compare exact pixels. The one state shared between tests is
 * the scripted prompt service, which is reset and installed before each test and removed after it.
 */
#include "QueryModelFixture.h"
#include "platform/core/ScriptedPromptService.h"
#include "querytool/core/kqbJoinsGeometry.h"
#include "querytool/core/kqbValueGrid.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace tst_qt_designer {

using querytool::testing::addField;
using querytool::testing::makeModel;
using querytool::testing::Owner;

/// A step on the fixture's model with Member and Dues (joined by the model's AutoJoin).
struct StepFixture
{
    // The default member initializers have already run here, so the model exists and can take the
    // extra table. WIDE goes into the model only; a test that wants it in the step adds it there.
    StepFixture()
    {
        TkqbTable *wide = model->GetTables(model->CreateTable("TALLY", "WIDE", "Wide", false));
        // Field aliases run from "Field 0" to "Field 11", and droppingFields builds the same
        // strings, so both loops must change together.
        for (int i = 0; i < 12; ++i)
            addField(wide, QStringLiteral("F%1").arg(i), QStringLiteral("Field %1").arg(i),
                     ftString, 10, i);
        step.fParent = &owner;
        // With an empty alias argument the step names the tables itself; the tests refer to them
        // as Member_1 and Dues_1.
        step.AddTable("Member", "", false);
        step.AddTable("Dues", "", false);
    }
    QStringList marks;
    // Logs each callback as table.field followed by + or -, so tests can compare both the content
    // and the order of the marks. The lambda captures this, so the fixture must stay at one
    // address for its whole life.
    TkqbValueGridModel::FieldMark mark = [this](const QString &table, const QString &field,
                                                bool on) {
        marks << table + u'.' + field + (on ? QStringLiteral("+") : QStringLiteral("-"));
    };
    // Declaration order matters from here on: owner takes its pointer from model, and members are
    // destroyed in reverse, so grid and step go before the owner and model they were set up with.
    std::unique_ptr<TkqbModel> model = makeModel();
    Owner owner{model.get()};
    TkqbQuery step;
    TkqbValueGridModel grid;
};

// Returns the headers of the occupied columns from left to right. Value columns count from 1,
// because column 0 holds the row captions. The grid also has empty columns, and a blank index cell
// is what tells them apart.
QStringList gridHeaders(const TkqbValueGridModel &grid)
{
    QStringList list;
    for (int c = 1; c <= grid.ValueColumns(); ++c) {
        if (!grid.Cell(c, kqbGridRowIndex).isEmpty())
            list << grid.Cell(c, kqbGridRowHeader);
    }
    return list;
}

} // namespace tst_qt_designer

using namespace tst_qt_designer;

// Qt Test runs each private slot as a test, except init and cleanup, which it calls around every
// test and every data row. A slot whose name ends in _data supplies the rows for the slot of the
// same name without the suffix.
class DesignerTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;

private slots:
    void init()
    {
        // The service is a member that outlives the single test, so answers and messages left from
        // the previous one must be dropped before it is installed again.
        m_prompts.clear();
        SetPromptService(&m_prompts);
    }
    void cleanup() { SetPromptService(nullptr); }

    /// A step shown in the grid and written back keeps its values, show modes, sorts and
    /// filters; the grid's hidden rows carry what the visible ones show.
    void gridRoundTrip()
    {
        StepFixture f;
        // Checks the model's signals and indexes while the test runs and reports a breach as a
        // test failure. It is created before LoadQuery so that loading, editing and moving are all
        // watched.
        QAbstractItemModelTester tester(&f.grid);
        TkqbQueryValue *name = f.step.GetValues(f.step.AddValue("Member_1", "LAST_NAME", ""));
        name->SetSort(kqbSortAscending);
        name->AddFilter(1, kqbFilterStartingWith, "S|Y|", false);
        TkqbQueryValue *amount = f.step.GetValues(f.step.AddValue("Dues_1", "Amount", "Paid"));
        amount->SetShow(kqbShowSum);
        amount->AddFilter(3, kqbFilterBetween, "10|20|", true);
        f.step.AddValue("", "Member_1.MEMBER_ID * 2", "Twice");
        f.grid.LoadQuery(f.step, f.mark);
        // The expression value has no table, so its mark starts with the bare dot.
        QCOMPARE(f.marks, QStringList({"Member_1.LAST_NAME+", "Dues_1.Amount+",
                                       ".Member_1.MEMBER_ID * 2+"}));
        QCOMPARE(gridHeaders(f.grid), QStringList({"Last_name", "Paid", "Twice"}));
        QCOMPARE(f.grid.Cell(1, kqbGridRowSort), QStringLiteral("Ascending"));
        QCOMPARE(f.grid.Cell(1, kqbGridRowFilter1), QStringLiteral("STARTING WITH \"S\" OR \"Y\""));
        QCOMPARE(f.grid.Cell(2, kqbGridRowShow), QStringLiteral("Sum"));
        QCOMPARE(f.grid.Cell(2, kqbGridRowSort + 3), QStringLiteral("BETWEEN 10 AND 20"));
        // The hidden row keeps what the visible text drops: the T comes from the truncate-dates
        // flag passed to AddFilter, and the values stay in their bar-separated form.
        QCOMPARE(f.grid.Cell(2, kqbGridRowPosition + 3), QStringLiteral("T1|10|20|"));
        QCOMPARE(f.grid.Cell(0, kqbGridRowSort + 3), QStringLiteral(" Filter 3"));
        // Cell takes the column first, while the Qt index takes the row first; this addresses the
        // index row of column 1.
        QVERIFY(!(f.grid.flags(f.grid.index(kqbGridRowIndex, 1)) & Qt::ItemIsSelectable));

        // The user moves "Twice" to the front and drops the sort of the name.
        f.grid.SetCell(1, kqbGridRowSortNumber, QString::number(kqbSortNone));
        // Column 3 becomes column 1 and the others shift right, giving Twice, Last_name, Paid. The
        // sort had to be cleared first, while the name was still column 1.
        f.grid.MoveValue(3, 1);
        QVERIFY(f.grid.IsChanged);
        QVERIFY(f.grid.SaveQuery(f.step));
        QStringList order;
        f.step.ListValues(order);
        QCOMPARE(order, QStringList({"Twice", "Last_name", "Paid"}));
        // The name and amount pointers were fetched before loading, so these checks also require
        // SaveQuery to update the existing value objects rather than replace them.
        QCOMPARE(int(name->Sort()), int(kqbSortNone));
        QCOMPARE(amount->GetFilterCount(), 1);
        QCOMPARE(amount->GetFilters(0)->Position(), 3);
        QVERIFY(amount->GetFilters(0)->TruncateDates());
        QCOMPARE(amount->GetFilters(0)->Filter(), QStringLiteral("10|20|"));
    }

    /// A header used twice: Cancel writes nothing; OK deletes the left column and saves.
    void duplicateHeader()
    {
        StepFixture f;
        f.step.AddValue("Member_1", "LAST_NAME", "Name");
        f.step.AddValue("Member_1", "First Name", "First");
        f.step.AddValue("Dues_1", "Amount", "Amount");
        f.grid.LoadQuery(f.step);
        // Differs from column 1 only in case, so the duplicate check has to ignore case. The
        // message quotes the left column's spelling, Name.
        f.grid.SetCell(3, kqbGridRowHeader, QStringLiteral("NAME"));
        const QString message =
            QStringLiteral("Error: The [Name] Header is duplicated. Delete this value?\r\n\r\n"
                           "OK -- Delete duplicate value and continue save.\r\n"
                           "Cancel -- Do not save. Return to editing.");
        m_prompts.expectMessage(mrCancel);
        QVERIFY(!f.grid.SaveQuery(f.step));
        QCOMPARE(m_prompts.messageTexts(), QStringList{message});
        // The step still has the old alias, so the duplicate check must come before anything is
        // written.
        QCOMPARE(f.step.GetValues(2)->ValueAlias(), QStringLiteral("Amount"));
        QVERIFY(!f.step.GetValues(0)->IsDeleted);
        m_prompts.clear();
        m_prompts.expectMessage(mrOk);
        QVERIFY(f.grid.SaveQuery(f.step));
        // Deletion only sets a flag: the value can still be reached at index 0 and the later
        // indexes do not shift. ListValues leaves it out.
        QVERIFY(f.step.GetValues(0)->IsDeleted);
        QStringList order;
        f.step.ListValues(order);
        QCOMPARE(order, QStringList({"First", "NAME"}));
    }

    /// "*" of a 12-field table adds twelve columns in list order, each marked; the same field
    /// twice gets a header made unique.
    void droppingFields()
    {
        StepFixture f;
        const QString wide = f.step.GetTables(f.step.AddTable("Wide", "", false))->TableAlias();
        f.grid.LoadQuery(f.step);
        QStringList fields;
        for (int i = 0; i < 12; ++i)
            fields << QStringLiteral("Field %1").arg(i);
        QCOMPARE(f.grid.DropFields(f.step, 0, wide, fields, f.mark), 12);
        QCOMPARE(gridHeaders(f.grid), fields);
        QCOMPARE(f.marks.size(), 12);
        QCOMPARE(f.marks.first(), wide + QStringLiteral(".Field 0+"));
        QVERIFY(f.grid.IsChanged);
        // Dropping on column 1 inserts there and pushes the older column to 2. The newcomer gets
        // the suffix, and the existing header stays as it was.
        QCOMPARE(f.grid.DropFields(f.step, 1, wide, {"Field 0"}, f.mark), 1);
        QCOMPARE(f.grid.Cell(1, kqbGridRowHeader), QStringLiteral("Field 0_1"));
        QCOMPARE(f.grid.Cell(2, kqbGridRowHeader), QStringLiteral("Field 0"));
        // An unknown field is skipped and not counted, so the result is the number of columns
        // really added.
        QCOMPARE(f.grid.DropFields(f.step, 0, wide, {"No Such Field"}, f.mark), 0);
    }

    /// Deleting one of two columns showing "Member Id" from different tables keeps both
    /// marks; deleting the last one clears it.
    void deletingKeepsSharedMarks()
    {
        StepFixture f;
        f.step.AddValue("Member_1", "Member Id", "");
        f.step.AddValue("Dues_1", "Member Id", "");
        f.grid.LoadQuery(f.step);
        f.marks.clear();
        f.grid.DeleteValue(f.step, 2, f.mark);
        QCOMPARE(f.marks, QStringList());
        // Grid column 2 corresponds to value index 1, as columns count from 1 and values from 0.
        QVERIFY(f.step.GetValues(1)->IsDeleted);
        f.grid.DeleteValue(f.step, 1, f.mark);
        QCOMPARE(f.marks, QStringList{"Member_1.Member Id-"});
        QCOMPARE(f.grid.ValueColumns(), 30);
    }

    /// A renamed table changes its columns and the alias tokens of free expressions only;
    /// a removed table takes its columns with it.
    void renamingAndRemovingTables_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("alias token") << "A.PRICE * 2"
                                     << "B.PRICE * 2";
        QTest::newRow("longer alias stays") << "AA.X + A.X"
                                            << "AA.X + B.X";
        QTest::newRow("word without a dot") << "A + 1"
                                            << "A + 1";
        QTest::newRow("other case stays") << "a.PRICE"
                                          << "a.PRICE";
    }

    void renamingAndRemovingTables()
    {
        QFETCH(QString, expression);
        QFETCH(QString, renamed);
        QCOMPARE(RenameAliasTokens(expression, "A", "B"), renamed);
        StepFixture f;
        f.step.AddValue("", expression, "Calc");
        f.step.AddValue("Member_1", "LAST_NAME", "");
        f.step.AddValue("Dues_1", "Amount", "");
        f.grid.LoadQuery(f.step);
        // Alias tokens in expressions match by exact case, as the "other case stays" row shows,
        // whereas the table of a column is matched without regard to case in the member_1 and
        // DUES_1 calls below.
        f.grid.RenameTable("A", "B");
        QCOMPARE(f.grid.Cell(1, kqbGridRowField), renamed);
        f.grid.RenameTable("member_1", "People");
        QCOMPARE(f.grid.Cell(2, kqbGridRowTable), QStringLiteral("People"));
        f.grid.RemoveTable("DUES_1");
        QCOMPARE(gridHeaders(f.grid), QStringList({"Calc", "Last_name"}));
    }

    /// Filter definitions as the grid shows them.
    void filterTexts_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("shown");
        // A definition is an operator number followed by values, each closed by a bar. In these
        // rows 0 shows as =, 2 as > and 8 as <>. Text values are quoted, but numbers, keywords and
        // bracketed questions are not.
        QTest::newRow("blank") << "" << int(ftString) << "";
        QTest::newRow("no values") << "0|" << int(ftString) << "";
        QTest::newRow("text list") << "0|NY|NJ|" << int(ftString) << "= \"NY\" OR \"NJ\"";
        QTest::newRow("keywords and questions")
            << "0|blank|[State]|Today|" << int(ftString) << "= blank OR [State] OR Today";
        QTest::newRow("numbers") << "2|5|" << int(ftInteger) << "> 5";
        QTest::newRow("not equal joins with and") << "8|1|2|" << int(ftInteger) << "<> 1 AND 2";
        QTest::newRow("text after the last bar ignored") << "0|A|B" << int(ftString) << "= \"A\"";
    }

    void filterTexts()
    {
        QFETCH(QString, definition);
        QFETCH(int, type);
        QFETCH(QString, shown);
        QCOMPARE(ShowGridFilter(definition, type), shown);
    }

    /// Where boxes open, how high, where lines meet them, which line a click hits.
    void diagramGeometry()
    {
        QCOMPARE(kqbdiagram::CascadePosition(0), QPoint(10, 10));
        // Each box opens 20 pixels further right and down: 10 + 7 * 20 = 150. Box 8 starts a new
        // diagonal at the top.
        QCOMPARE(kqbdiagram::CascadePosition(7), QPoint(150, 150));
        QCOMPARE(kqbdiagram::CascadePosition(8), QPoint(350, 10));
        QCOMPARE(kqbdiagram::NewTableHeight(12), 238);
        QCOMPARE(kqbdiagram::NewTableHeight(13), 250);
        // Scales by target over source resolution: 240 * 96 / 120 = 192. A source of 0 leaves the
        // value unchanged, which avoids a division by zero.
        QCOMPARE(kqbdiagram::ConvertPixels(240, 120, 96), 192);
        QCOMPARE(kqbdiagram::ConvertPixels(250, 0, 144), 250);

        // The third number is the list height, the box height less the 24 pixel caption: 150 - 24
        // = 126. The last is the index of the first visible row.
        kqbdiagram::TableBox box{QRect(100, 50, 180, 150), {"*", "ID", "NAME", "CITY"}, 126, 0};
        int y = 0;
        QVERIFY(kqbdiagram::FieldRowY(box, 24, 16, "NAME", y));
        // NAME is row 2, so y is the box top 50, plus 24 for the caption, two rows of 16 and an
        // offset of 4, which makes 110.
        QCOMPARE(y, 50 + 2 * 16 + 4 + 24);
        QVERIFY(!kqbdiagram::FieldRowY(box, 24, 16, "ZIP", y));
        box.topRow = 3; // NAME scrolled above the list
        QVERIFY(kqbdiagram::FieldRowY(box, 24, 16, "NAME", y));
        // A row scrolled out above the list is met at the middle of the caption, 50 + 12 = 62. A
        // rolled-up box gives the same point for its fields.
        QCOMPARE(y, 50 + 4 + 8);
        kqbdiagram::TableBox rolled{QRect(100, 50, 180, 24), box.rows, 0, 0};
        QVERIFY(kqbdiagram::FieldRowY(rolled, 24, 16, "CITY", y));
        QCOMPARE(y, 62);

        const auto line =
            kqbdiagram::JoinLinePoints(QRect(10, 10, 180, 100), 40, QRect(300, 10, 180, 100), 100);
        QCOMPARE(line[0], QPoint(190, 40));
        QCOMPARE(line[3], QPoint(300, 100));
        // The line leaves the box with a 10 pixel horizontal stub, here from x 190 to 200 at y 40.
        // One pixel off the stub still hits, two pixels miss.
        QVERIFY(kqbdiagram::HitsJoinLine(line, QPoint(195, 41)));
        QVERIFY(!kqbdiagram::HitsJoinLine(line, QPoint(195, 42)));
        // The middle segment runs from (200, 40) to (290, 100), so (245, 70) is its exact centre.
        // Two pixels below still hits, five do not.
        QVERIFY(kqbdiagram::HitsJoinLine(line, QPoint(245, 70))); // on the slope
        QVERIFY(kqbdiagram::HitsJoinLine(line, QPoint(245, 72)));
        QVERIFY(!kqbdiagram::HitsJoinLine(line, QPoint(245, 75)));
        // The gap is only 20 pixels, so both 10 pixel stubs end at x 200 and the middle segment
        // stands upright.
        const auto vertical =
            kqbdiagram::JoinLinePoints(QRect(10, 10, 180, 100), 40, QRect(210, 10, 180, 100), 100);
        QVERIFY(kqbdiagram::HitsJoinLine(vertical, QPoint(200, 70)));
        // The bounding box of a vertical middle segment is the segment itself.
        QVERIFY(!kqbdiagram::HitsJoinLine(vertical, QPoint(202, 70)));
    }

    /// A field dropped on a field of another table joins them, oriented by an existing join;
    /// "*" and a pair already there add nothing; lines follow the boxes and a click selects.
    void diagramJoins()
    {
        StepFixture f;
        // Removes the automatic join so that the counts below start from zero.
        f.step.ClearJoins();
        QVERIFY(!kqbdiagram::DropFieldOnField(f.step, "Member_1", "*", "Dues_1", "Member Id"));
        QVERIFY(!kqbdiagram::DropFieldOnField(f.step, "Member_1", "Member Id", "Dues_1", "*"));
        QCOMPARE(f.step.GetJoinCount(), 0);
        // The B-A join exists: a field of A dropped on B's field lands on the right.
        f.step.AddJoin("Dues_1", kqbJoinInner, "Member_1", 0, QString(), false);
        QVERIFY(kqbdiagram::DropFieldOnField(f.step, "Member_1", "Member Id", "Dues_1", "Amount"));
        const TkqbJoinField *pair = f.step.GetJoins(0)->GetFields(0);
        QCOMPARE(pair->GetLeftFieldAlias(), QStringLiteral("Amount"));
        QCOMPARE(pair->GetRightFieldAlias(), QStringLiteral("Member Id"));
        // The same pair dragged the other way is recognised as already present, so the drag
        // direction does not matter.
        QVERIFY(!kqbdiagram::DropFieldOnField(f.step, "Dues_1", "Amount", "Member_1", "Member Id"));
        QCOMPARE(f.step.GetJoins(0)->GetFieldCount(), 1);

        const kqbdiagram::TableBox member{QRect(300, 10, 180, 100), {"*", "Member Id"}, 76, 0};
        const kqbdiagram::TableBox dues{
            QRect(10, 10, 180, 100), {"*", "Member Id", "Amount"}, 76, 0};
        const auto boxOf = [&](const QString &alias) -> const kqbdiagram::TableBox * {
            return alias == u"Member_1" ? &member : alias == u"Dues_1" ? &dues : nullptr;
        };
        kqbdiagram::CalcJoins(f.step, boxOf, 24, 16);
        TkqbJoinField *drawn = f.step.GetJoins(0)->GetFields(0);
        // Dues_1 is the left side of the join, so the line starts at its right edge, 10 + 180 =
        // 190, at the height of Amount in row 2. It ends at the left edge of Member_1, at row 1.
        QCOMPARE(drawn->JoinPoints[0], QPoint(190, 10 + 32 + 4 + 24));
        QCOMPARE(drawn->JoinPoints[3], QPoint(300, 10 + 16 + 4 + 24));
        // The result holds the join index in x and the field pair index in y; (-1, -1) means that
        // no line was hit.
        QCOMPARE(kqbdiagram::SelectJoinAt(f.step, QPoint(195, 70)), QPoint(0, 0));
        QVERIFY(drawn->IsSelected);
        // Moving boxes means calling CalcJoins again, so code that wants to keep a selection
        // across a move has to restore it afterwards.
        kqbdiagram::CalcJoins(f.step, boxOf, 24, 16);
        QVERIFY2(!drawn->IsSelected, "a recomputation drops the selection");
        QCOMPARE(kqbdiagram::SelectJoinAt(f.step, QPoint(20, 200)), QPoint(-1, -1));
    }
};

// The moc include that follows is required because a Q_OBJECT class is defined in this source
// file, and its name must follow the file name.
QTEST_MAIN(DesignerTest)
#include "tst_qt_designer.moc"
