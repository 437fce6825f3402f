#pragma once

// The tree-choice entry form: records of several levels (employer, worksite, building, work area)
// in a data-aware tree view, with an edit menu that opens, adds and deletes the records of the
// selected level and the ones below it.

#include "framework/Entry.h"

class TMenuItem;
class TPopupMenu;
class TToolBar;
class TToolButton;
class TzbvDBTreeView;
class TTreeNode;

/// The tree-choice form. Descendants give `TreeView()` its levels at creation (after the
/// inherited create) and load it; the edit menu is built at show.
class TTreeChoiceEntryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(bool AllowEdit READ AllowEdit WRITE SetAllowEdit)
    Q_PROPERTY(bool AllowInsert READ AllowInsert WRITE SetAllowInsert)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE SetAllowDelete)

public:
    explicit TTreeChoiceEntryForm(QWidget *AOwner = nullptr);
    ~TTreeChoiceEntryForm() override;

    bool AllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool Value) { FAllowEdit = Value; }
    bool AllowInsert() const { return FAllowInsert; }
    void SetAllowInsert(bool Value) { FAllowInsert = Value; }
    bool AllowDelete() const { return FAllowDelete; }
    void SetAllowDelete(bool Value) { FAllowDelete = Value; }

    /// The tree view made at creation (nullptr before).
    TzbvDBTreeView *TreeView() const { return FTreeView; }

    /// Sets the menu items from the edit datasets of the selected level and the next one: edit
    /// always on; new sibling and delete need the permission and an edit dataset that takes
    /// inserts or deletes; new child likewise from the next level's dataset.
    virtual void SpecialMenuSecurity();

    /// Builds the edit menu's items (Edit, New root / sibling / child, Delete, Sort by level).
    void SetupEditMenu();
    /// Captions, shows and enables the items for the selected node.
    void EditMenuPopup(TObject *Sender);
    /// Starts a new record: a root (level 0), a sibling of the selected node or a child of it.
    void EditNewRecord(TObject *Sender);
    void EditTBClick(TObject *Sender);
    void ReportTBClick(TObject *Sender);
    void ToolButton3Click(TObject *Sender);

    TToolBar *ChoiceToolbar;
    TToolButton *EditTB;
    TToolButton *ReportTB;
    TToolButton *ToolButton3;
    TPopupMenu *EditMenu;
    TPopupMenu *ReportMenu;
    TMenuItem *Edit1 = nullptr;
    TMenuItem *NewRoot = nullptr;
    TMenuItem *NewSibling = nullptr;
    TMenuItem *NewChild = nullptr;
    TMenuItem *Delete1 = nullptr;
    TMenuItem *Sort1 = nullptr;

protected:
    /// Makes the tree view and allows all three actions.
    void FormCreate(TObject *Sender) override;
    /// Builds the edit menu, applies the role's rights to it and takes the allowed actions from
    /// what stayed enabled.
    void FormShow(TObject *Sender) override;

private:
    QString levelDescription(int Level) const;
    int levelCount() const;
    void treeDoubleClick(TObject *Sender);

    TzbvDBTreeView *FTreeView = nullptr;
    bool FAllowEdit = true;
    bool FAllowInsert = true;
    bool FAllowDelete = true;
};
