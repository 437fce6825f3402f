#pragma once

#include "controls/ScaledLibraryForm.h"

class TLabel;
class TListBox;
class TSpeedButton;
class TButton;
class TzbvDBGrid;

/// Two lists: the user moves items from the source list to the destination list and orders
/// them there.
class TDualStringListDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TDualStringListDlg(QWidget *AOwner = nullptr);

    void IncludeBtnClick(TObject *Sender);
    void ExcludeBtnClick(TObject *Sender);
    void IncAllBtnClick(TObject *Sender);
    void ExcAllBtnClick(TObject *Sender);
    void UpBtnClick(TObject *Sender);
    void DownBtnClick(TObject *Sender);
    void DefaultButtonClick(TObject *Sender);
    /// Moves the selected items of `List` to the end of `Items`, walking from the last item.
    void MoveSelected(TListBox *List, TListBox *Items);
    void SetItem(TListBox *List, int Index);
    int GetFirstSelection(TListBox *List);
    void SetButtons();
    /// The destination list is reordered by dragging while it is active and not empty.
    void DstListDragOver(TObject *Sender, TObject *Source, int X, int Y, bool &Accept);
    /// Moves the current item of the destination list to the item under (X, Y).
    void DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y);

    TLabel *SrcLabel;
    TLabel *DstLabel;
    TListBox *SrcList;
    TListBox *DstList;
    TSpeedButton *IncludeBtn;
    TSpeedButton *IncAllBtn;
    TSpeedButton *ExcludeBtn;
    TSpeedButton *ExAllBtn;
    TSpeedButton *UpBtn;
    TSpeedButton *DownBtn;
    TButton *OKBtn;
    TButton *CancelBtn;
    TButton *HelpBtn;
    TButton *DefaultButton;
    TzbvDBGrid *SelectedGrid = nullptr;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TDualStringListDlg *DualStringListDlg;
