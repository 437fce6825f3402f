/*
 * Completes a dual-list dialog for ordering sort fields with up and down buttons, OK and Cancel,
 * and drops at a chosen row. The right list's selection drives the buttons: a shifted or dropped
 * item is selected again, so the user can go on moving it.
 */
#include "controls/zbvGridSortOrder.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

TGridSortOrderDlg *GridSortOrderDlg = nullptr;

TGridSortOrderDlg::TGridSortOrderDlg(QWidget *AOwner) : TDualListDialog(AOwner)
{
    setObjectName(QStringLiteral("GridSortOrderDlg"));
    // Fields are dragged from either list; only drops from the source list count.
    AcceptOwnDrops(SrcList);
    AcceptOwnDrops(DstList);
    UpSpeedButton =
        NewSpeedButton(QStringLiteral("UpSpeedButton"), QStringLiteral("\u25B2"), 398, 96);
    DownBUtton = NewSpeedButton(QStringLiteral("DownBUtton"), QStringLiteral("\u25BC"), 398, 128);
    UpSpeedButton->SetWidth(18);
    DownBUtton->SetWidth(18);
    OKBtn = NewButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), 240, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = NewButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 320, mrCancel);
    CancelBtn->SetCancel(true);

    UpSpeedButton->OnClick = [this](TObject *s) { UpSpeedButtonClick(s); };
    DownBUtton->OnClick = [this](TObject *s) { DownBUttonClick(s); };
}

void TGridSortOrderDlg::ListPressed(TListBox *List)
{
    ListStartDrag(List);
}

void TGridSortOrderDlg::ListStartDrag(TObject *Sender)
{
    DragSource = Sender;
}

void TGridSortOrderDlg::DstListDragOver(TObject *Sender, TObject *Source, int, int, bool &Accept)
{
    Accept = Sender == DstList && Source == SrcList && SrcList->SelCount() > 0;
}

void TGridSortOrderDlg::DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y)
{
    if (Sender != DstList || Source != SrcList)
        return;
    // The row is fixed before MoveSelected adds the items at the end, from where the loop carries
    // them to it. Dropping X and Y on B in A, B, C gives place 1, first 3 and moved 2: row 3 goes
    // to 1 (A, X, B, C, Y), then row 4 goes to 2 (A, X, Y, B, C).
    QListWidgetItem *target = DstList->itemAt(X, Y);
    int place = target ? DstList->row(target) : DstList->Count();
    const int first = DstList->Count();
    MoveSelected(SrcList, DstList);
    const int moved = DstList->Count() - first;
    DstList->clearSelection();
    for (int i = 0; i < moved; ++i) {
        QListWidgetItem *item = DstList->takeItem(first + i);
        DstList->insertItem(place + i, item);
        item->setSelected(true);
    }
    if (moved > 0)
        DstList->setCurrentRow(place);
    SetButtons();
}

void TGridSortOrderDlg::UpSpeedButtonClick(TObject *)
{
    ShiftSelected(-1);
}

void TGridSortOrderDlg::DownBUttonClick(TObject *)
{
    ShiftSelected(+1);
}

void TGridSortOrderDlg::ShiftSelected(int Delta)
{
    // The move itself is left to ShiftItem; a null result means there is no item to select again,
    // so the present selection stays.
    QListWidgetItem *item = ShiftItem(DstList, GetFirstSelection(DstList), Delta);
    if (!item)
        return;
    DstList->clearSelection();
    item->setSelected(true);
    DstList->setCurrentItem(item);
}
