#pragma once

// The generic main entry form of the organisation records: one record in a tabbed form view or
// many in a table view, insert, delete, save and revert through its navigator, and in table mode
// a filter, its clearing, a record count and sorting by a grid title or the sort combo.

#include "framework/Entry.h"

class TBitBtn;
class TCheckBox;
class TDataSet;
class TDataSource;
class TLabel;
class TPanel;
class TSpeedButton;
class TcsPageControl;
class TcsTabSheet;
class TzbvDBGrid;
class TzbvDBNavigator;
class TzbvNoticeMemo;
class TzbvSortComboBox;

/// Height of the bottom panel in table mode, before scaling.
inline constexpr int MainEntryBottomPanelHeight = 34;

/// The main entry form. Descendants bind `PrimaryDataSource` to their dataset in their
/// constructor and put their controls on `TabSheet1` (and further pages of `MainPageControl`);
/// `FindButton` has no handler here. The three operations below are virtual for descendants.
class TMainEntryForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TMainEntryForm(QWidget *AOwner = nullptr);
    ~TMainEntryForm() override;

    /// A record set is loaded.
    bool FormActive() const { return m_formActive; }
    /// Table mode (the Query check box) is on.
    bool TableMode() const;
    /// The grid, not the page control, is showing.
    bool TableViewShowing() const { return m_tableViewShowing; }
    TDataSet *PrimaryDataset() const;

    virtual void UpdateButtonState();
    virtual void SetFormActive();
    virtual void SetFormInactive();

    // Handlers, public so that descendants and menu commands can call them.
    void InsertButtonClick(TObject *Sender);
    void DeleteButtonClick(TObject *Sender);
    void SaveButtonClick(TObject *Sender);
    void CancelButtonClick(TObject *Sender);
    void QueryCBClick(TObject *Sender);
    void SetFilterButtonClick(TObject *Sender);
    void ClearFilterButtonClick(TObject *Sender);
    void CountRecordsButtonClick(TObject *Sender);
    void FormBtnClick(TObject *Sender);
    void TableBtnClick(TObject *Sender);
    void MainGridDblClick(TObject *Sender);
    void MainGridTitleButtonClick(TObject *Sender, const QString &AFieldName);
    void zbvSortComboBox1DropDown(TObject *Sender);
    void MainNavigatorStateChange(TObject *Sender);

    // Components, named as role rights and descendants know them.
    TPanel *NotebookPanel;
    TcsPageControl *MainPageControl;
    TcsTabSheet *TabSheet1;
    TcsTabSheet *TableView;
    TzbvDBGrid *MainGrid;
    TPanel *TopPanel;
    TPanel *NoticePanel;
    TzbvNoticeMemo *NoticeMemo;
    TPanel *BottomPanel;
    TzbvDBNavigator *MainNavigator;
    TSpeedButton *FormBtn;
    TSpeedButton *TableBtn;
    TzbvSortComboBox *zbvSortComboBox1;
    TLabel *SortByLabel;
    TPanel *Panel1;
    TBitBtn *FindButton;
    TBitBtn *InsertButton;
    TBitBtn *DeleteButton;
    TBitBtn *SaveButton;
    TBitBtn *CancelButton;
    TBitBtn *CloseBtn;
    TPanel *QueryPanel;
    TCheckBox *QueryCB;
    TPanel *QuerySubPanel;
    TBitBtn *SetFilterButton;
    TBitBtn *ClearFilterButton;
    TBitBtn *CountRecordsButton;
    TDataSource *PrimaryDataSource;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    void showFormView();
    void showTableView();
    /// Active with records, inactive otherwise.
    void settleActivity();
    bool navigatorButtonEnabled(int button) const;

    bool m_formActive = false;
    bool m_tableViewShowing = false;
};
