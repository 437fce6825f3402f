/*
 * Builds the common part of a two-list dialog and moves items between the lists. The arrow
 * handlers note the first selected row, move items, then call SetItem, which picks a new row and
 * refreshes the buttons through the virtual SetButtons. Drag events on a registered list's
 * viewport are caught in eventFilter and turned into calls to the subclass's drag hooks. A
 * subclass must call AcceptOwnDrops for a list before any of its drags or presses arrive here.
 */
#include "controls/DualListDialog.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QDropEvent>

#include <algorithm>

TDualListDialog::TDualListDialog(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    SetCaption(QStringLiteral("Choices Dialog"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(300);
    auto label = [this](const QString &name, const QString &caption, int left) {
        auto *l = new TLabel(this);
        l->setObjectName(name);
        l->SetCaption(caption);
        l->move(left, 8);
        return l;
    };
    SrcLabel = label(QStringLiteral("SrcLabel"), QStringLiteral("Source List:"), 8);
    DstLabel = label(QStringLiteral("DstLabel"), QStringLiteral("Destination List:"), 232);
    auto list = [this](const QString &name, int left) {
        auto *l = new TListBox(this);
        l->setObjectName(name);
        l->SetMultiSelect(true);
        // The lists cover x 8 to 172 and 232 to 396. The 28-pixel arrow buttons at 188 therefore
        // sit centred in the 60-pixel gap, with 16 pixels on each side.
        l->SetBounds(left, 24, 164, 220);
        return l;
    };
    SrcList = list(QStringLiteral("SrcList"), 8);
    // Only the source list is sorted, so items sent back find their place by sort order, while the
    // destination keeps the order in which they were added.
    SrcList->SetSorted(true);
    DstList = list(QStringLiteral("DstList"), 232);
    IncludeBtn = NewSpeedButton(QStringLiteral("IncludeBtn"), QStringLiteral(">"), 188, 32);
    IncAllBtn = NewSpeedButton(QStringLiteral("IncAllBtn"), QStringLiteral(">>"), 188, 64);
    ExcludeBtn = NewSpeedButton(QStringLiteral("ExcludeBtn"), QStringLiteral("<"), 188, 96);
    ExAllBtn = NewSpeedButton(QStringLiteral("ExAllBtn"), QStringLiteral("<<"), 188, 128);
    IncludeBtn->OnClick = [this](TObject *s) { IncludeBtnClick(s); };
    ExcludeBtn->OnClick = [this](TObject *s) { ExcludeBtnClick(s); };
    IncAllBtn->OnClick = [this](TObject *s) { IncAllBtnClick(s); };
    ExAllBtn->OnClick = [this](TObject *s) { ExcAllBtnClick(s); };
}

TSpeedButton *TDualListDialog::NewSpeedButton(const QString &name, const QString &caption, int left,
                                              int top)
{
    auto *b = new TSpeedButton(this);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->SetBounds(left, top, 28, 26);
    return b;
}

// The result given here is what a click closes the dialog with; mrNone leaves it open unless a
// click handler sets a result itself.
TButton *TDualListDialog::NewButton(const QString &name, const QString &caption, int left,
                                    TModalResult result)
{
    auto *b = new TButton(this);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->SetModalResult(result);
    b->SetBounds(left, 260, 75, 25);
    return b;
}

void TDualListDialog::AcceptOwnDrops(TListBox *List)
{
    List->setDragEnabled(true);
    List->setDragDropMode(QAbstractItemView::DragDrop);
    // With a move action, Qt's source view would delete the dragged rows once the drop ended,
    // although the dialog has already placed the item itself.
    List->setDefaultDropAction(Qt::CopyAction);
    // Item views receive mouse and drag events on their viewport, so a filter on the list itself
    // would miss them.
    List->viewport()->installEventFilter(this);
}

void TDualListDialog::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    SetUseSpecialScaling(true);
}

// Presses are only observed and go on to the list, which still needs them for selecting. Drag and
// drop events are consumed here, so the list's own handlers never see them.
bool TDualListDialog::eventFilter(QObject *watched, QEvent *event)
{
    TListBox *list = watched == SrcList->viewport()   ? SrcList
                     : watched == DstList->viewport() ? DstList
                                                      : nullptr;
    if (!list)
        return TScaledLibraryForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListPressed(list);
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Null when the drag started outside a TListBox, for example in another program; the
        // subclass hooks must cope with a null source.
        TObject *source = qobject_cast<TListBox *>(drop->source());
        const QPoint at = drop->position().toPoint();
        bool accept = false;
        // Accept stays false for the source list, so drops on it are refused whatever the subclass
        // decides.
        if (list == DstList)
            DstListDragOver(list, source, at.x(), at.y(), accept);
        // The drop position is checked again through DstListDragOver just above, so
        // DstListDragDrop runs only for a drop that was accepted at that very point.
        if (event->type() == QEvent::Drop && accept)
            RunGuarded(this, [&] { DstListDragDrop(list, source, at.x(), at.y()); });
        // The lists' own drop handling would copy the item: the drop is always ours.
        drop->setDropAction(Qt::CopyAction);
        if (accept)
            drop->accept();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

// Going backwards keeps the rows still to be visited valid after each removal. It also reverses
// the moved items in an unsorted target: with A and C selected in A, B, C, the target gains C,
// then A.
void TDualListDialog::MoveSelected(TListBox *List, TListBox *Items)
{
    // The item itself moves, so whatever it carries (such as its object) goes with it.
    for (int i = List->Count() - 1; i >= 0; --i)
        if (List->Selected(i))
            Items->addItem(List->takeItem(i));
}

void TDualListDialog::IncludeBtnClick(TObject *)
{
    // Must be read before the move, which takes the selected items away. With rows 1 and 2 of five
    // selected, row 1 afterwards holds the former row 3, so the user carries on with the next
    // item.
    const int index = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, index);
}

void TDualListDialog::ExcludeBtnClick(TObject *)
{
    const int index = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, index);
}

void TDualListDialog::IncAllBtnClick(TObject *)
{
    while (SrcList->Count() > 0)
        DstList->addItem(SrcList->takeItem(0));
    // The list is empty by now, so this only sets the focus and refreshes the buttons.
    SetItem(SrcList, 0);
}

void TDualListDialog::ExcAllBtnClick(TObject *)
{
    while (DstList->Count() > 0)
        SrcList->addItem(DstList->takeItem(0));
    SetItem(DstList, 0);
}

// The target row is the item's final row, so it needs no correction for the removal: in A, B, C,
// moving row 1 by +1 leaves A, C, and inserting at 2 gives A, C, B. The list owns the item again
// after the insert.
QListWidgetItem *TDualListDialog::ShiftItem(TListBox *List, int Row, int Delta)
{
    const int to = Row + Delta;
    if (Row < 0 || Row >= List->Count() || to < 0 || to >= List->Count())
        return nullptr;
    QListWidgetItem *item = List->takeItem(Row);
    List->insertItem(to, item);
    return item;
}

int TDualListDialog::GetFirstSelection(TListBox *List)
{
    for (int i = 0; i < List->Count(); ++i)
        if (List->Selected(i))
            return i;
    return -1;
}

// Makes one row both the selection and the current row. A negative Index (nothing was selected)
// becomes 0, and one past the end becomes the last row: after the last of three items has moved
// out, 2 becomes 1. An empty list has no row to select, but the buttons are still refreshed.
void TDualListDialog::SetItem(TListBox *List, int Index)
{
    List->setFocus(Qt::OtherFocusReason);
    const int last = List->Count() - 1;
    if (last >= 0) {
        const int index = std::clamp(Index < 0 ? 0 : Index, 0, last);
        List->clearSelection();
        List->SetSelected(index, true);
        List->setCurrentRow(index);
    }
    SetButtons();
}

// Looks at item counts, not at the selection, so a single-arrow button can be enabled with nothing
// selected; a click then moves nothing and selects the first row.
void TDualListDialog::SetButtons()
{
    const bool srcEmpty = SrcList->Count() == 0;
    const bool dstEmpty = DstList->Count() == 0;
    IncludeBtn->setEnabled(!srcEmpty);
    IncAllBtn->setEnabled(!srcEmpty);
    ExcludeBtn->setEnabled(!dstEmpty);
    ExAllBtn->setEnabled(!dstEmpty);
}
