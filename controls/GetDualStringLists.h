#pragma once

#include "controls/DualListDialog.h"

class TzbvDBGrid;

/// Two lists: the user moves items from the source list to the destination list and orders
/// them there.
class TDualStringListDlg : public TDualListDialog
{
    Q_OBJECT

public:
    explicit TDualStringListDlg(QWidget *AOwner = nullptr);

    void UpBtnClick(TObject *Sender);
    void DownBtnClick(TObject *Sender);
    void DefaultButtonClick(TObject *Sender);
    /// Also enables up and down while the destination list is the active control.
    void SetButtons() override;
    /// The destination list is reordered by dragging while it is active and not empty.
    void DstListDragOver(TObject *Sender, TObject *Source, int X, int Y, bool &Accept) override;
    /// Moves the current item of the destination list to the item under (X, Y).
    void DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y) override;

    TSpeedButton *UpBtn;
    TSpeedButton *DownBtn;
    TButton *OKBtn;
    TButton *CancelBtn;
    TButton *HelpBtn;
    TButton *DefaultButton;
    TzbvDBGrid *SelectedGrid = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ListPressed(TListBox *List) override;
};

extern TDualStringListDlg *DualStringListDlg;
