/*
 * Adds ordering, dialog buttons and grid defaults to the two-list dialog. The destination list can
 * be reordered with the up and down buttons or by dragging within it, and both ways move just its
 * current item. Changes of current row and of focus lead back to SetButtons, which keeps the two
 * buttons in step with the list. Code that wants the Default button to reset a grid sets
 * SelectedGrid first.
 */
#include "controls/GetDualStringLists.h"

#include "controls/zbvDBGrid.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

TDualStringListDlg *DualStringListDlg = nullptr;

TDualStringListDlg::TDualStringListDlg(QWidget *AOwner) : TDualListDialog(AOwner)
{
    setObjectName(QStringLiteral("DualStringListDlg"));
    // Only the destination list is reordered by dragging; its focus drives up and down.
    AcceptOwnDrops(DstList);
    DstList->installEventFilter(this);
    UpBtn = NewSpeedButton(QStringLiteral("UpBtn"), QStringLiteral("\u25B2"), 400, 176);
    DownBtn = NewSpeedButton(QStringLiteral("DownBtn"), QStringLiteral("\u25BC"), 400, 208);
    // The shared helper makes buttons 28 wide, which from x 400 would run past the 420-wide client
    // area; 18 ends at 418.
    UpBtn->SetWidth(18);
    DownBtn->SetWidth(18);
    DefaultButton =
        NewButton(QStringLiteral("DefaultButton"), QStringLiteral("Default"), 8, mrNone);
    DefaultButton->SetHint(QStringLiteral("Restore default fields and widths for grid"));
    OKBtn = NewButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), 160, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = NewButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 240, mrCancel);
    CancelBtn->SetCancel(true);
    HelpBtn = NewButton(QStringLiteral("HelpBtn"), QStringLiteral("Help"), 320, mrNone);

    UpBtn->OnClick = [this](TObject *s) { UpBtnClick(s); };
    DownBtn->OnClick = [this](TObject *s) { DownBtnClick(s); };
    DefaultButton->OnClick = [this](TObject *s) { DefaultButtonClick(s); };
    SrcList->OnDblClick = [this](TObject *s) { IncludeBtnClick(s); };
    DstList->OnDblClick = [this](TObject *s) { ExcludeBtnClick(s); };
    // Covers clicks, keys and the row changes made by the handlers below, so those need not
    // refresh the buttons for a new current row.
    connect(DstList, &QListWidget::currentRowChanged, this, [this] { SetButtons(); });
}

// Watches the list itself for focus changes, while the base class watches its viewport. The
// refresh is queued because this filter runs before the list handles the event, and SetButtons
// reads the focus state.
bool TDualStringListDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DstList) {
        // Up and down follow whether the destination list is the active control.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            QMetaObject::invokeMethod(
                this, [this] { SetButtons(); }, Qt::QueuedConnection);
        return false;
    }
    return TDualListDialog::eventFilter(watched, event);
}

void TDualStringListDlg::ListPressed(TListBox *List)
{
    // Dragging is allowed while the list is the active control and holds items.
    List->setDragEnabled(List->Count() > 0);
}

// Anything dragged from elsewhere, including the source list, fails the comparison, so dragging
// reorders but never transfers items.
void TDualStringListDlg::DstListDragOver(TObject *Sender, TObject *Source, int, int, bool &Accept)
{
    Accept = Sender == DstList && Source == DstList && DstList->Count() > 0;
}

void TDualStringListDlg::DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y)
{
    if (Sender != DstList || Source != DstList)
        return;
    // Null when the drop lands below the last item; the order then stays as it was.
    QListWidgetItem *target = DstList->itemAt(X, Y);
    const int from = DstList->ItemIndex();
    if (!target || from < 0)
        return;
    const int to = DstList->row(target);
    if (to == from)
        return;
    // The target row was read before the removal, so the item ends exactly there: dragging A onto
    // C in A, B, C, D gives B, C, A, D.
    DstList->insertItem(to, DstList->takeItem(from));
    DstList->clearSelection();
    DstList->SetSelected(to, true);
    DstList->setCurrentRow(to);
    SetButtons();
}

// At the top row, or with no current item (-1), ShiftItem returns null and nothing changes.
// Otherwise the current row follows the item, so repeated clicks keep moving the same one.
void TDualStringListDlg::UpBtnClick(TObject *)
{
    const int row = DstList->ItemIndex();
    if (ShiftItem(DstList, row, -1))
        DstList->setCurrentRow(row - 1);
}

void TDualStringListDlg::DownBtnClick(TObject *)
{
    const int row = DstList->ItemIndex();
    if (ShiftItem(DstList, row, +1))
        DstList->setCurrentRow(row + 1);
}

// Puts all items in the destination list before the grid gets the dialog to apply its defaults.
// Closing with mrYes lets the caller tell this apart from OK (mrOk).
void TDualStringListDlg::DefaultButtonClick(TObject *Sender)
{
    IncAllBtnClick(Sender);
    if (SelectedGrid)
        SelectedGrid->GetDefaultFields(this);
    SetModalResult(mrYes);
}

void TDualStringListDlg::SetButtons()
{
    TDualListDialog::SetButtons();
    const int row = DstList->ItemIndex();
    const bool active = DstList->hasFocus() || ActiveControl() == DstList;
    // The first row cannot go up and the last cannot go down; with no current item (-1) both
    // buttons are off.
    UpBtn->setEnabled(active && row > 0);
    DownBtn->setEnabled(active && row >= 0 && row < DstList->Count() - 1);
}
