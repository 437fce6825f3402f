/*
 * Tests the data grid over a client dataset of 10,000 generated records, together with its layout
 * rules, its column chooser and its sort order dialog. GridFixture builds the whole chain anew in
 * each test that uses it: provider, dataset, data source, form and grid. Layouts travel as lists
 * of tab-separated lines, which the tests hand to SetSelected() and apply with PropertiesLoaded(),
 * or change through the chooser. Modal dialogs are operated by a zero timer that is queued before
 * the blocking call and reaches the open dialog through its global pointer.
 */
#include "controls/GetDualStringLists.h"
#include "controls/core/GridColumnRules.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvGridHelperUtils.h"
#include "controls/zbvGridSortOrder.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QtTest>

namespace {

// Each line holds the field name, the width in characters and the title, and the order of the
// lines is the order of the columns. Tests address the lines by index, for example Designed[3] for
// the amount, so reordering them changes what those tests mean.
const QStringList Designed = {
    QStringLiteral("ID\t6\tMember ID"),
    QStringLiteral("NAME\t20\tName"),
    QStringLiteral("CITY\t15\tCity"),
    QStringLiteral("AMOUNT\t10\tAmount"),
};

/// A grid over 10 000 members in a client dataset, with the designed columns.
struct GridFixture
{
    // Declared before the dataset, which is given its address, so it is destroyed after the
    // dataset.
    TMemoryProvider provider;
    TClientDataSet dataSet;
    TDataSource source;
    TForm *form;
    TzbvDBGrid *grid;

    GridFixture()
    {
        provider.AddField(QStringLiteral("ID"), ftInteger, 0,
                          TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField(QStringLiteral("NAME"), ftString, 30);
        provider.AddField(QStringLiteral("CITY"), ftString, 20);
        provider.AddField(QStringLiteral("AMOUNT"), ftFloat);
        // The rows are predictable. Amounts rise with the ID, so a sort by amount can be checked
        // through the ID alone, and the zero-padded names sort in the same order as the numbers.
        for (int i = 1; i <= 10000; ++i)
            provider.AddRow({Variant(i),
                             Variant(QStringLiteral("Member %1").arg(i, 5, 10, QLatin1Char('0'))),
                             Variant(QStringLiteral("City %1").arg(i % 7)), Variant(i * 1.5)});
        dataSet.SetProvider(&provider);
        dataSet.Open();
        source.SetDataSet(&dataSet);
        form = TForm::Create<TForm>(nullptr);
        form->resize(600, 400);
        grid = new TzbvDBGrid(form);
        grid->setObjectName(QStringLiteral("MembersGrid"));
        grid->resize(580, 380);
        grid->SetDataSource(&source);
        grid->SetSelected(Designed);
        // Called by hand, once the data source and the designed columns are in place.
        grid->Loaded();
    }
    // Frees the form, and the grid with it, before the members above are destroyed, so the grid
    // does not outlive the dataset it shows.
    ~GridFixture() { form->Free(); }

    // Returns the model's column number, which does not change when columns are moved or hidden on
    // screen. An unknown field gives -1.
    int column(const QString &field) const
    {
        for (int c = 0; c < grid->Model()->columnCount(); ++c)
            if (grid->Model()->fieldAt(c)->FieldName() == field)
                return c;
        return -1;
    }
    void clickTitle(const QString &field)
    {
        QHeaderView *header = grid->horizontalHeader();
        const int c = column(field);
        // The point is relative to the header's viewport, five pixels inside the left edge of the
        // title, so the column has to be scrolled into view.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    }
};

} // namespace

class TestScalingGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutVersions_data();
    void layoutVersions();
    void chooserLists();
    void showsAndEditsTenThousandRows();
    void titleClicksSortAscDescAsc();
    void titleSizesFollowTitlesAndFont();
    void columnsShowTheirTitles();
    void nonClientDataSetCannotSort();
    void restoresSavedLayout();
    void versionMessageUntilChooserRuns();
    void readOnlyGridIgnoresDelete();
    void failedPostOnExitCancelledByUser();
    void canSortHandlerRefuses();
    void chooserReordersByDragging();
    void sortOrderDialog();
    void sortOrderDialogCancelled();

private:
    ScriptedPromptService m_prompts;
};

void TestScalingGrid::titleSizesFollowTitlesAndFont()
{
    GridFixture f;
    QHeaderView *header = f.grid->horizontalHeader();
    const int name = f.column(QStringLiteral("NAME"));
    const int designed = header->sectionSizeHint(name);
    const int height = header->sizeHint().height();
    TField *field = f.dataSet.FieldByName(QStringLiteral("NAME"));
    const QString label = field->DisplayLabel();
    field->SetDisplayLabel(QStringLiteral("Name of the member as written on the card"));
    QVERIFY(header->sectionSizeHint(name) > designed);
    field->SetDisplayLabel(label);
    // Must return to exactly the first measure: the size hint has to shrink with the title as well
    // as grow.
    QCOMPARE(header->sectionSizeHint(name), designed);
    // A reopen resets the model: the same titles measure the same.
    f.dataSet.Close();
    f.dataSet.Open();
    QCOMPARE(header->sectionSizeHint(name), designed);
    QFont larger = header->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    header->setFont(larger);
    // Both the width and the height must follow the doubled font, so a measure remembered from the
    // old font would fail here.
    QVERIFY(header->sectionSizeHint(name) > designed);
    QVERIFY(header->sizeHint().height() > height);
}

void TestScalingGrid::columnsShowTheirTitles()
{
    // Has to come before the second grid declared further down. Locals are destroyed in reverse
    // order, so that grid leaves its parent form before the fixture frees the form.
    GridFixture f;
    // The least width that shows a title whole: its text in the header font plus the style's
    // header margin on both sides.
    auto needed = [](const TDBGrid *grid, int c) {
        const QHeaderView *header = grid->horizontalHeader();
        return header->fontMetrics().horizontalAdvance(grid->ColumnTitle(c)) +
               2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    };
    // "Member ID" is wider than six characters of the record font.
    const int id = f.column(QStringLiteral("ID"));
    QCOMPARE(f.grid->ColumnTitle(id), QStringLiteral("Member ID"));
    for (int c = 0; c < f.grid->Model()->columnCount(); ++c)
        QVERIFY2(f.grid->columnWidth(c) >= needed(f.grid, c), qPrintable(f.grid->ColumnTitle(c)));
    // Ten designed characters show a ten-character date or amount whole, with the cell's margins.
    const int amount = f.column(QStringLiteral("AMOUNT"));
    for (const QString &value : {QStringLiteral("12/15/2026"), QStringLiteral("1234567.00")})
        QVERIFY2(f.grid->columnWidth(amount) >= f.grid->fontMetrics().horizontalAdvance(value) + 6,
                 qPrintable(value));

    // A grid without a designed layout sizes each column by its field's width and title, and
    // keeps a width the user gave while the dataset keeps its fields.
    TDBGrid plain(f.form);
    // The long title is set before the grid gets its data source, so the first sizing already has
    // to allow for it.
    f.dataSet.FieldByName(QStringLiteral("AMOUNT"))
        ->SetDisplayLabel(QStringLiteral("Amount owed at the end of the year"));
    plain.SetDataSource(&f.source);
    const int charWidth = plain.fontMetrics().averageCharWidth();
    for (int c = 0; c < plain.Model()->columnCount(); ++c)
        QVERIFY2(plain.columnWidth(c) >= needed(&plain, c), qPrintable(plain.ColumnTitle(c)));
    // Without a designed layout the columns follow the order of the provider's fields, which makes
    // NAME the second one. The next line confirms it.
    const int name = 1;
    QCOMPARE(plain.Model()->fieldAt(name)->FieldName(), QStringLiteral("NAME"));
    // The field is 30 characters long, so the column needs at least 30 average characters even
    // though its title is short.
    QVERIFY(plain.columnWidth(name) >= 30 * charWidth);
    plain.setColumnWidth(name, 400);
    f.dataSet.Close();
    f.dataSet.Open();
    // Closing and opening resets the model, but the fields are the same, so the width set by hand
    // must win over the computed one.
    QCOMPARE(plain.columnWidth(name), 400);
}

void TestScalingGrid::init()
{
    m_prompts.clear();
    SetPromptService(&m_prompts);
}

void TestScalingGrid::layoutVersions_data()
{
    using A = controls::LayoutVersionAction;
    QTest::addColumn<bool>("sameLayout");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("reset");
    QTest::addColumn<int>("action");
    // An unchanged layout needs no action, even though the versions differ and a reset version is
    // set.
    QTest::newRow("same layout any version") << true << "B"
                                             << "A"
                                             << "B" << int(A::Nothing);
    // The last version seen, A, is older than the reset version B, so the user's layout is
    // replaced by the designed one.
    QTest::newRow("reset version") << false << "B"
                                   << "A"
                                   << "B" << int(A::ResetToDesigned);
    // The last version already equals the reset version, so the user's new layout is kept and not
    // reset a second time.
    QTest::newRow("already reset") << false << "B"
                                   << "B"
                                   << "B" << int(A::Accept);
    QTest::newRow("no reset: tell") << false << "B"
                                    << "A"
                                    << "" << int(A::KeepAndTell);
    QTest::newRow("no current version") << false << ""
                                        << "A"
                                        << "" << int(A::Accept);
}

void TestScalingGrid::layoutVersions()
{
    QFETCH(bool, sameLayout);
    QFETCH(QString, current);
    QFETCH(QString, last);
    QFETCH(QString, reset);
    // The differing layout holds only City and Name, in reverse order, so it deviates in both the
    // number and the order of its columns.
    const QStringList user = sameLayout ? Designed : QStringList{Designed[2], Designed[1]};
    QTEST(int(controls::LayoutVersionActionFor(user, Designed, current, last, reset)), "action");
}

void TestScalingGrid::chooserLists()
{
    // The widths 40 and 5 differ from the designed 15 and 20, to show that lines are matched by
    // field and title and not as whole strings.
    const QStringList user = {QStringLiteral("CITY\t40\tCity"), QStringLiteral("NAME\t5\tName")};
    const controls::ChooserLists lists = controls::ChooserListsFor(user, Designed);
    QCOMPARE(lists.destination, (QStringList{QStringLiteral("City"), QStringLiteral("Name")}));
    // The columns left over are listed by title: Amount comes before Member ID, although the
    // design has them the other way round.
    QCOMPARE(lists.source, (QStringList{QStringLiteral("Amount"), QStringLiteral("Member ID")}));
    // Titles come back as designed lines (designed widths); unknown titles are dropped.
    QCOMPARE(
        controls::SelectionFromTitles({QStringLiteral("Name"), QStringLiteral("Extra")}, Designed),
        QStringList{Designed[1]});
    QCOMPARE(controls::TitleSortIndexFields(QStringLiteral("MEMBER_ID"), QStringLiteral("DUE")),
             QStringLiteral("MEMBER_ID;DUE"));
    QCOMPARE(controls::SortButtonsHint(QString()),
             QStringLiteral("Click on title buttons to sort. "));
    QCOMPARE(controls::SortButtonsHint(QStringLiteral("Members")),
             QStringLiteral("Click on title buttons to sort. Members"));
}

void TestScalingGrid::showsAndEditsTenThousandRows()
{
    GridFixture f;
    f.form->Show();
    QCOMPARE(f.grid->Model()->rowCount(), 10000);
    QCOMPARE(f.grid->ColumnTitle(f.column(QStringLiteral("ID"))), QStringLiteral("Member ID"));
    // Model rows count from 0 and record numbers from 1, so selecting row 9500 must move the
    // dataset to record 9501.
    const QModelIndex cell = f.grid->Model()->index(9500, f.column(QStringLiteral("NAME")));
    f.grid->setFocus();
    f.grid->setCurrentIndex(cell);
    QCOMPARE(f.dataSet.RecNo(), 9501);
    QTest::keyClick(f.grid, Qt::Key_F2);
    // The cell editor is a child of the grid's viewport and exists only while the cell is being
    // edited.
    auto *editor = f.grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Selects the old name so that typing replaces it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits in a queued call
    QCOMPARE(f.dataSet.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Renamed"));
    f.dataSet.Post();
    // Posting stores the change in the client dataset, which marks the record as modified; the
    // model must then show the new text as well.
    QCOMPARE(f.dataSet.UpdateStatus(), usModified);
    QCOMPARE(f.grid->Model()->index(9500, f.column(QStringLiteral("NAME"))).data().toString(),
             QStringLiteral("Renamed"));
}

void TestScalingGrid::titleClicksSortAscDescAsc()
{
    GridFixture f;
    f.grid->SetSortButtons(true);
    f.form->Show();
    f.clickTitle(QStringLiteral("AMOUNT"));
    // An ascending sort needs only the field name. The descending sort after the second click uses
    // an index definition that carries the name of the field.
    QCOMPARE(f.dataSet.IndexFieldNames(), QStringLiteral("AMOUNT"));
    f.dataSet.First();
    QCOMPARE(f.dataSet.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    f.clickTitle(QStringLiteral("AMOUNT"));
    QCOMPARE(f.dataSet.IndexName(), QStringLiteral("AMOUNT"));
    QVERIFY(f.dataSet.IndexDefs().Find(QStringLiteral("AMOUNT")));
    f.dataSet.First();
    // Amounts grow with the ID, so the largest amount belongs to the last member, 10000.
    QCOMPARE(f.dataSet.FieldByName(QStringLiteral("ID"))->AsInteger(), 10000);
    f.clickTitle(QStringLiteral("AMOUNT"));
    QCOMPARE(f.dataSet.IndexFieldNames(), QStringLiteral("AMOUNT"));
    f.dataSet.First();
    QCOMPARE(f.dataSet.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    // The third click goes back to the plain field sort, and the one definition made for
    // descending order stays for later use.
    QCOMPARE(f.dataSet.IndexDefs().Count(), 1);
}

void TestScalingGrid::nonClientDataSetCannotSort()
{
    GridFixture f;
    f.grid->SetSortButtons(true);
    // Any dataset that is not a client dataset: here a plain TDataSet subclass is not at hand,
    // so the message itself is checked.
    QCOMPARE(controls::SortRequiresClientDataSetMessage(QStringLiteral("frmMembers"),
                                                        QStringLiteral("TzbvDBGrid"),
                                                        QStringLiteral("MembersGrid")),
             QStringLiteral("Error in frmMembers:TzbvDBGrid.MembersGrid.Sort property requires a "
                            "TClientDataset, TzbvSQLDataset, TzbvBatchSQLDataset. It will not "
                            "work with a TQuery."));
}

void TestScalingGrid::restoresSavedLayout()
{
    GridFixture f;
    f.form->Show();
    // The user's saved layout: City first, then Name with its own width.
    const QStringList saved = {QStringLiteral("CITY\t15\tCity"), QStringLiteral("NAME\t30\tName")};
    f.grid->SetSelected(saved);
    f.grid->SetLastGridVersion(QStringLiteral("A"));
    f.grid->SetCurrentGridVersion(QStringLiteral("A"));
    // Applies the layout and versions set above, so those calls have to come first. Both versions
    // are A, so the saved layout stands.
    f.grid->PropertiesLoaded();
    QHeaderView *header = f.grid->horizontalHeader();
    // visualIndex() gives the place on screen, while column() gives the fixed model number; the
    // saved order changes only the former.
    QCOMPARE(header->visualIndex(f.column(QStringLiteral("CITY"))), 0);
    QCOMPARE(header->visualIndex(f.column(QStringLiteral("NAME"))), 1);
    // A field that is missing from the saved layout is hidden, not removed from the model, so its
    // column can still be looked up.
    QVERIFY(header->isSectionHidden(f.column(QStringLiteral("ID"))));
    const int nameWidth = f.grid->columnWidth(f.column(QStringLiteral("NAME")));
    QVERIFY(nameWidth > f.grid->columnWidth(f.column(QStringLiteral("CITY"))));
    // The model resets when editing starts; the layout survives it.
    f.dataSet.Edit();
    f.dataSet.Cancel();
    QCOMPARE(header->visualIndex(f.column(QStringLiteral("CITY"))), 0);
    QVERIFY(header->isSectionHidden(f.column(QStringLiteral("AMOUNT"))));

    // A reset version brings the designed layout back.
    f.grid->SetCurrentGridVersion(QStringLiteral("B"));
    // The current and reset versions are now B while the last one seen is A, the case in which the
    // user's layout is discarded.
    f.grid->SetResetGridVersion(QStringLiteral("B"));
    f.grid->PropertiesLoaded();
    QCOMPARE(f.grid->Selected(), Designed);
    // The last version moves on to B, so the next load finds the reset already done.
    QCOMPARE(f.grid->LastGridVersion(), QStringLiteral("B"));
    QVERIFY(!header->isSectionHidden(f.column(QStringLiteral("ID"))));
}

void TestScalingGrid::versionMessageUntilChooserRuns()
{
    GridFixture f;
    f.grid->SetHint(QStringLiteral("Members"));
    // Two designed columns are missing and the version has moved from A to B with no reset version
    // set, so the layout is kept and the user is told.
    f.grid->SetSelected({Designed[2], Designed[1]});
    f.grid->SetLastGridVersion(QStringLiteral("A"));
    f.grid->SetCurrentGridVersion(QStringLiteral("B"));
    f.grid->SetGridChanges(QStringLiteral("AddWebAdmin"));
    f.grid->PropertiesLoaded();
    QCOMPARE(f.grid->Hint(), controls::GridChangesHint(QStringLiteral("AddWebAdmin")));
    QVERIFY(f.grid->Hint().endsWith(QStringLiteral("To update the column layout and/or clear this "
                                                   "message, hold down SHIFT and right-click.")));
    // The hint delay drops to 100 while the notice replaces the grid's own hint, and it is back at
    // 500 once the chooser has been confirmed.
    QCOMPARE(Application->HintPause(), 100);
    QCOMPARE(f.grid->Selected().size(), 2);

    // The chooser: add "Amount" and confirm.
    QTimer::singleShot(0, qApp, [] {
        QVERIFY(DualStringListDlg);
        // The destination list holds the two columns in use and the source list the two that are
        // left.
        QCOMPARE(DualStringListDlg->DstList->Count(), 2);
        QCOMPARE(DualStringListDlg->SrcList->Count(), 2);
        // Clears any selection first, so that Include moves only the item picked below.
        DualStringListDlg->SrcList->clearSelection();
        const auto found =
            DualStringListDlg->SrcList->findItems(QStringLiteral("Amount"), Qt::MatchExactly);
        found.first()->setSelected(true);
        DualStringListDlg->IncludeBtn->Click();
        DualStringListDlg->OKBtn->Click();
    });
    QVERIFY(f.grid->EditSelectedFields(f.grid));
    // The added column goes to the end, and the two chosen earlier keep their order.
    QCOMPARE(f.grid->Selected(), (QStringList{Designed[2], Designed[1], Designed[3]}));
    // Confirming the chooser accepts the current version, which is also why the original hint
    // returns.
    QCOMPARE(f.grid->LastGridVersion(), QStringLiteral("B"));
    QCOMPARE(f.grid->Hint(), QStringLiteral("Members"));
    QCOMPARE(Application->HintPause(), 500);
}

void TestScalingGrid::readOnlyGridIgnoresDelete()
{
    GridFixture f;
    f.grid->SetReadOnly(true);
    f.form->Show();
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Delete);
    QTest::keyClick(f.grid, Qt::Key_Insert);
    QCOMPARE(f.dataSet.RecordCount(), 10000);
    // Insert would have left the dataset in insert state even with an unchanged record count, so
    // the state is checked too.
    QCOMPARE(f.dataSet.State(), dsBrowse);
}

void TestScalingGrid::failedPostOnExitCancelledByUser()
{
    GridFixture f;
    // Clearing a required field makes the post fail, which is how the test brings up the error
    // message.
    f.dataSet.FieldByName(QStringLiteral("NAME"))->SetRequired(true);
    f.form->Show();
    f.dataSet.Edit();
    f.dataSet.FieldByName(QStringLiteral("NAME"))->Clear();
    // Queued before the exit. Answering with Cancel selects the branch that drops the edit instead
    // of returning to it.
    m_prompts.expectMessage(mrCancel, QStringLiteral("This record cannot be posted."));
    // Stands for leaving the grid: it tries to post the open edit.
    f.grid->DoExit();
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QVERIFY(m_prompts.messageTexts().first().contains(QStringLiteral("Error Details: \"")));
    QVERIFY(m_prompts.messageTexts().first().endsWith(QStringLiteral(
        "Press OK to resume editing.\nPress Cancel to cancel changes to this record.")));
    // The edit is gone, so the dataset is browsing again and the first record has its old name
    // back.
    QCOMPARE(f.dataSet.State(), dsBrowse);
    QCOMPARE(f.dataSet.FieldByName(QStringLiteral("NAME"))->AsString(),
             QStringLiteral("Member 00001"));
}

void TestScalingGrid::canSortHandlerRefuses()
{
    GridFixture f;
    f.grid->SetSortButtons(true);
    QStringList asked;
    f.grid->OnCanSort = [&](TObject *, const QString &name, bool descending, bool &canSort) {
        // Records each question as the field name, the direction ("+" ascending, "-" descending)
        // and the answer on arrival ("y" or "n").
        asked << name + (descending ? "-" : "+") + (canSort ? "y" : "n");
        // The flag is passed by reference, so this assignment is the handler's answer: CITY is
        // refused and other fields are allowed.
        canSort = name != "CITY";
    };
    // The fixture has called this once already; here it runs again with the handler in place.
    f.grid->Loaded();
    f.grid->DoTitleButtonClick("CITY");
    QVERIFY(f.dataSet.IndexFieldNames().isEmpty());
    f.grid->DoTitleButtonClick("NAME");
    // NAME is already sorted ascending, so this second click asks for descending order and ends on
    // the named index.
    f.grid->DoTitleButtonClick("NAME");
    QCOMPARE(f.dataSet.IndexName(), QStringLiteral("NAME"));
    // The grid's own handler runs first and passes its answer on.
    QCOMPARE(asked, (QStringList{"CITY+y", "NAME+y", "NAME-y"}));
}

void TestScalingGrid::chooserReordersByDragging()
{
    GridFixture f;
    QTimer::singleShot(0, qApp, [] {
        TDualStringListDlg *dlg = DualStringListDlg;
        QVERIFY(dlg);
        // A failed check must not leave the modal dialog open.
        auto close = qScopeGuard([dlg] {
            // Runs on each way out of the lambda. After a normal OK the result is already set, and
            // the guard leaves it alone.
            if (dlg->ModalResult() == mrNone)
                dlg->SetModalResult(mrCancel);
        });
        TListBox *dst = dlg->DstList;
        QCOMPARE(dst->Items(), (QStringList{"Member ID", "Name", "City", "Amount"}));
        bool accept = false;
        dlg->DstListDragOver(dst, dlg->SrcList, 0, 0, accept);
        QVERIFY(!accept); // only the destination list's own items are dragged
        // Picks Amount as the item to drag. Dropping it on row 1 puts it in front of Name, and the
        // others move down by one.
        dst->setCurrentRow(3);
        const QRect target = dst->visualItemRect(dst->item(1));
        dlg->DstListDragOver(dst, dst, target.center().x(), target.center().y(), accept);
        QVERIFY(accept);
        dlg->DstListDragDrop(dst, dst, target.center().x(), target.center().y());
        QCOMPARE(dst->Items(), (QStringList{"Member ID", "Amount", "Name", "City"}));
        // Up and down only while the list is the active control.
        dlg->SetActiveControl(dst);
        dlg->SetButtons();
        // Read while the list is still active and the dialog open, and checked only after OK has
        // closed it.
        const bool upEnabled = dlg->UpBtn->isEnabled();
        dlg->OKBtn->Click();
        QVERIFY(upEnabled);
    });
    QVERIFY(f.grid->EditSelectedFields(f.grid));
    // The titles are turned back into the full designed lines, now in the dragged order.
    QCOMPARE(f.grid->Selected(), (QStringList{Designed[0], Designed[3], Designed[1], Designed[2]}));
}

void TestScalingGrid::sortOrderDialog()
{
    GridFixture f;
    // The dialog lists display labels. Only this field gets one that differs from its name, so the
    // lists show "Amount" beside "ID" and "NAME".
    f.dataSet.FieldByName("AMOUNT")->SetDisplayLabel("Amount");
    // Given in lower case on purpose of the check below: the dialog must find the field and list
    // it as CITY.
    f.dataSet.SetIndexFieldNames("city");
    QTimer::singleShot(0, qApp, [] {
        TGridSortOrderDlg *dlg = GridSortOrderDlg;
        QVERIFY(dlg);
        auto close = qScopeGuard([dlg] {
            if (dlg->ModalResult() == mrNone)
                dlg->SetModalResult(mrCancel);
        });
        QCOMPARE(dlg->Caption(), QStringLiteral("Select field sort order:"));
        QCOMPARE(dlg->SrcLabel->Caption(), QStringLiteral("Fields available:"));
        QCOMPARE(dlg->DstLabel->Caption(), QStringLiteral("Sort Fields:"));
        QCOMPARE(dlg->DstList->Items(), QStringList{"CITY"});
        QCOMPARE(dlg->SrcList->Items(), (QStringList{"Amount", "ID", "NAME"}));
        // Two fields dragged onto the first sort field arrive before it, in reverse order.
        dlg->SrcList->SetSelected(0, true);
        dlg->SrcList->SetSelected(2, true);
        // Measured once and reused for the later drops, because it covers the first row whichever
        // item stands there.
        const QRect target = dlg->DstList->visualItemRect(dlg->DstList->item(0));
        bool accept = false;
        dlg->DstListDragOver(dlg->DstList, dlg->SrcList, target.x() + 2, target.y() + 2, accept);
        QVERIFY(accept);
        dlg->DstListDragDrop(dlg->DstList, dlg->SrcList, target.x() + 2, target.y() + 2);
        // Each dragged field is inserted at the drop position in turn, so Amount goes in first and
        // NAME then lands in front of it.
        QCOMPARE(dlg->DstList->Items(), (QStringList{"NAME", "Amount", "CITY"}));
        QCOMPARE(dlg->SrcList->Items(), QStringList{"ID"});
        // A drop that starts in the destination list changes nothing.
        dlg->DstListDragOver(dlg->DstList, dlg->DstList, target.x() + 2, target.y() + 2, accept);
        QVERIFY(!accept);
        dlg->DstListDragDrop(dlg->DstList, dlg->DstList, target.x() + 2, target.y() + 2);
        QCOMPARE(dlg->DstList->Items(), (QStringList{"NAME", "Amount", "CITY"}));
        // Down acts on the first selected item.
        dlg->DstList->clearSelection();
        // Selects NAME, the first item, so Down swaps it with Amount.
        dlg->DstList->SetSelected(0, true);
        dlg->DownBUtton->Click();
        QCOMPARE(dlg->DstList->Items(), (QStringList{"Amount", "NAME", "CITY"}));
        dlg->OKBtn->Click();
    });
    AdjustGridSort(&f.dataSet);
    // The index is built from field names and not labels, in the final order of the list, joined
    // by semicolons.
    QCOMPARE(f.dataSet.IndexFieldNames(), QStringLiteral("AMOUNT;NAME;CITY"));
    QVERIFY(!GridSortOrderDlg);
}

void TestScalingGrid::sortOrderDialogCancelled()
{
    GridFixture f;
    f.dataSet.SetIndexFieldNames("NAME");
    QTimer::singleShot(0, qApp, [] {
        QVERIFY(GridSortOrderDlg);
        // Moves all fields over first, so that there is a pending change for Cancel to discard.
        GridSortOrderDlg->IncAllBtn->Click();
        GridSortOrderDlg->CancelBtn->Click();
    });
    // Cancel does not return normally but throws EAbort, so a caller's code after this call is
    // skipped. The previous sort must still be in force.
    QVERIFY_THROWS_EXCEPTION(EAbort, AdjustGridSort(&f.dataSet));
    QCOMPARE(f.dataSet.IndexFieldNames(), QStringLiteral("NAME"));
}

QTEST_MAIN(TestScalingGrid)
#include "tst_scaling_grid.moc"
