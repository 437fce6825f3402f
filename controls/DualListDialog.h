#pragma once

#include "controls/ScaledLibraryForm.h"

class QListWidgetItem;
class TLabel;
class TListBox;
class TSpeedButton;
class TButton;

/// Two lists with arrow buttons between them: items move from the source list (kept sorted)
/// to the destination list and back. Subclasses add their ordering buttons, their own drag
/// and drop rules and the buttons along the bottom.
class TDualListDialog : public TScaledLibraryForm
{
    Q_OBJECT

public:
    void IncludeBtnClick(TObject *Sender);
    void ExcludeBtnClick(TObject *Sender);
    void IncAllBtnClick(TObject *Sender);
    void ExcAllBtnClick(TObject *Sender);
    /// Moves the selected items of `List` to the end of `Items`, walking from the last item.
    void MoveSelected(TListBox *List, TListBox *Items);
    void SetItem(TListBox *List, int Index);
    int GetFirstSelection(TListBox *List);
    /// Enables the arrow buttons by whether their list holds items.
    virtual void SetButtons();
    virtual void DstListDragOver(TObject *Sender, TObject *Source, int X, int Y, bool &Accept) = 0;
    virtual void DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y) = 0;

    TLabel *SrcLabel;
    TLabel *DstLabel;
    TListBox *SrcList;
    TListBox *DstList;
    TSpeedButton *IncludeBtn;
    TSpeedButton *IncAllBtn;
    TSpeedButton *ExcludeBtn;
    TSpeedButton *ExAllBtn;

protected:
    explicit TDualListDialog(QWidget *AOwner);

    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// A mouse press on a list that starts drags (see AcceptOwnDrops).
    virtual void ListPressed(TListBox *List) = 0;

    TSpeedButton *NewSpeedButton(const QString &name, const QString &caption, int left, int top);
    TButton *NewButton(const QString &name, const QString &caption, int left, TModalResult result);
    /// Lets `List` start drags; drops on it go to DstListDragOver/DstListDragDrop, never to
    /// Qt's own move.
    void AcceptOwnDrops(TListBox *List);
    /// Moves the item at `Row` of `List` by `Delta` rows and returns it; nothing moves (and
    /// nullptr comes back) when either place is outside the list.
    static QListWidgetItem *ShiftItem(TListBox *List, int Row, int Delta);
};
