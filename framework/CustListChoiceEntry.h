#pragma once

// The list-choice entry form: the records of one kind (automatic processes, letters, ...) in a
// data-aware list view, each opened in its own detail editor. An empty list shows a panel that
// offers to create the first record, and the form offers it once on activation.

#include "framework/Entry.h"

class TButton;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TTimer;
class TToolBar;
class TToolButton;
class TzbvDBListView;
class TListItem;

/// The list-choice form. Descendants set up `DBListViewer` (view and edit dataset, data-set
/// description, index and display fields, detail form class) in their constructors; the form
/// loads the list at creation.
class TCustomListChoiceEntryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(bool AllowEdit READ AllowEdit WRITE SetAllowEdit)
    Q_PROPERTY(bool AllowInsert READ AllowInsert WRITE SetAllowInsert)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE SetAllowDelete)

public:
    explicit TCustomListChoiceEntryForm(QWidget *AOwner = nullptr);
    ~TCustomListChoiceEntryForm() override;

    bool AllowEdit() const { return FAllowEdit; }
    void SetAllowEdit(bool Value) { FAllowEdit = Value; }
    bool AllowInsert() const { return FAllowInsert; }
    void SetAllowInsert(bool Value) { FAllowInsert = Value; }
    bool AllowDelete() const { return FAllowDelete; }
    void SetAllowDelete(bool Value) { FAllowDelete = Value; }

    /// Shows or hides the no-items panel: with either flag set, it shows exactly when
    /// `SetVisible`; otherwise the view dataset is reopened and the panel shows when it is empty
    /// or cannot open. The list is visible exactly when the panel is not.
    virtual void SetupNoItemsPanel(bool SetVisible, bool SetInvisible);
    /// Reloads the list.
    virtual void RefreshDataProc(TObject *Sender);
    virtual void SetupInfoPanel();
    /// "SEARCH" selects the first item whose caption begins with the key of the first line
    /// ("FIELD=key"); "OPEN" also opens it. Without a key: "Missing correct search field
    /// information.".
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;

    /// Selects the first item whose caption equals `Code`; false when there is none.
    bool SetSelection(const QString &Code);
    /// GetFormRecord, then the list's double-click.
    void ShowRecordDetails(const QString &Action, TStrings *ValueList);

    void NoItemsButtonClick(TObject *Sender);
    /// The first time, drops the edit menu down; then opens the selected item when Edit is
    /// enabled, else starts a new one when New is, else drops the menu down.
    void EditTBClick(TObject *Sender);
    void ReportTBClick(TObject *Sender);
    void ToolButton3Click(TObject *Sender);
    /// Captions and enables the edit menu for the selected item.
    void EditMenuPopup(TObject *Sender);
    void DBListViewerInsert(TObject *Sender, TListItem *Item);
    void DBListViewerDeletion(TObject *Sender, TListItem *Item);
    /// Brings the detail form of the automatic new record to the front once it exists.
    void DetailFormTimerTimer(TObject *Sender);
    /// Offers a new record once when the list is empty; after an accepted offer, shows its
    /// detail form on the next activation.
    void FormActivate(TObject *Sender);

    TzbvDBListView *DBListViewer;
    TPanel *NoItemsPanel;
    TLabel *NoItemsLabel;
    TButton *NoItemsButton;
    TPanel *InfoPanel;
    TLabel *InfoLabel;
    TToolBar *ChoiceToolbar;
    TToolButton *EditTB;
    TToolButton *ReportTB;
    TToolButton *ToolButton3;
    TPopupMenu *EditMenu;
    TMenuItem *Edit1;
    TMenuItem *New1;
    TMenuItem *Delete1;
    TMenuItem *Refresh1;
    TMenuItem *Sort1;
    TPopupMenu *ReportMenu;
    TTimer *DetailFormTimer;

    bool MenuFirstTime = true;
    /// A new record was started by the activation offer; its form shows on the next activation.
    bool AutoShowOn = false;
    /// The activation offer was made (it is made once).
    bool AutoShowDone = false;

protected:
    /// Loads the list view.
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormActivate() override { FormActivate(this); }

private:
    QString description() const;

    bool FAllowEdit = true;
    bool FAllowInsert = true;
    bool FAllowDelete = true;
};

/// The concrete list-choice form.
class TListChoiceEntryForm : public TCustomListChoiceEntryForm
{
    Q_OBJECT
public:
    using TCustomListChoiceEntryForm::TCustomListChoiceEntryForm;
};
