#pragma once

#include "controls/ScaledLibraryForm.h"

class TLabel;
class TListBox;
class TSpeedButton;
class TButton;

/// Two lists in which the user orders the sort fields of a client dataset: the fields
/// available on the left (sorted), the sort fields in order on the right. Items carry their
/// field. Fields are dragged from the left list onto a place in the right one.
class TGridSortOrderDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGridSortOrderDlg(QWidget *AOwner = nullptr);

    void IncludeBtnClick(TObject *Sender);
    void ExcludeBtnClick(TObject *Sender);
    void IncAllBtnClick(TObject *Sender);
    void ExcAllBtnClick(TObject *Sender);
    void UpSpeedButtonClick(TObject *Sender);
    void DownBUttonClick(TObject *Sender);
    /// Moves the selected items of `List` to the end of `Items`, walking from the last item.
    void MoveSelected(TListBox *List, TListBox *Items);
    void SetItem(TListBox *List, int Index);
    int GetFirstSelection(TListBox *List);
    void SetButtons();

    /// A drag starting in `Sender` (the list under the mouse).
    void ListStartDrag(TObject *Sender);
    /// Only drags that started in the source list may drop on the destination list.
    void DstListDragOver(TObject *Sender, TObject *Source, int X, int Y, bool &Accept);
    /// Includes the source list's selected items at the item under (X, Y) (at the end when
    /// there is none); drops that start in the destination list change nothing.
    void DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y);

    TLabel *SrcLabel;
    TLabel *DstLabel;
    TListBox *SrcList;
    TListBox *DstList;
    TSpeedButton *IncludeBtn;
    TSpeedButton *IncAllBtn;
    TSpeedButton *ExcludeBtn;
    TSpeedButton *ExAllBtn;
    TSpeedButton *UpSpeedButton;
    TSpeedButton *DownBUtton;
    TButton *OKBtn;
    TButton *CancelBtn;
    TObject *DragSource = nullptr;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TGridSortOrderDlg *GridSortOrderDlg;
