#pragma once

#include "controls/DualListDialog.h"

/// Two lists in which the user orders the sort fields of a client dataset: the fields
/// available on the left (sorted), the sort fields in order on the right. Items carry their
/// field. Fields are dragged from the left list onto a place in the right one.
class TGridSortOrderDlg : public TDualListDialog
{
    Q_OBJECT

public:
    explicit TGridSortOrderDlg(QWidget *AOwner = nullptr);

    /// Up and down move the first selected item of the destination list, which stays selected.
    void UpSpeedButtonClick(TObject *Sender);
    void DownBUttonClick(TObject *Sender);

    /// A drag starting in `Sender` (the list under the mouse).
    void ListStartDrag(TObject *Sender);
    /// Only drags that started in the source list may drop on the destination list.
    void DstListDragOver(TObject *Sender, TObject *Source, int X, int Y, bool &Accept) override;
    /// Includes the source list's selected items at the item under (X, Y) (at the end when
    /// there is none); drops that start in the destination list change nothing.
    void DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y) override;

    TSpeedButton *UpSpeedButton;
    TSpeedButton *DownBUtton;
    TButton *OKBtn;
    TButton *CancelBtn;
    TObject *DragSource = nullptr;

protected:
    void ListPressed(TListBox *List) override;

private:
    void ShiftSelected(int Delta);
};

extern TGridSortOrderDlg *GridSortOrderDlg;
