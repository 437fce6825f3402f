#pragma once

// The member-style main entry form: one primary record in a tabbed form view or many in a table
// view, found through the search dialog or by key, inserted, deleted, saved, cancelled and
// reverted with its detail datasets as one unit in one database transaction; the record's
// postal address verified and its political divisions and county kept in step with it; notices
// flashed; a label printed for it. The member form is built on it.

#include "framework/Entry.h"
#include "framework/core/MemberStyleServices.h"
#include "platform/dataset/Variant.h"

#include <QList>
#include <QPair>

#include <memory>

class TBitBtn;
class TCheckBox;
class TDataSet;
class TDataSource;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TTimer;
class TcsPageControl;
class TcsTabSheet;
class TzbvBatchSQLDataset;
class TzbvDBGrid;
class TzbvDBLookupDlg;
class TzbvDBNavigator;
class TzbvDatasetAssistant;
class TzbvNoticeMemo;
class TzbvPageAssistant;
class TzbvSQLClauser;
class TzbvSQLDataSet;
class TzbvSortComboBox;

/// Messages of this unit, byte for byte.
namespace custyvqmainentry_messages {
inline const QString SNoPrimaryDataset = QStringLiteral("MainEntryForm must have a PrimaryDataset");
inline const QString SSaveChanges = QStringLiteral("Save changes?");
inline const QString SVerificationServerProblem =
    QStringLiteral("There was a problem with the address verification server the last time the "
                   "process was run.  Try again?");
inline const QString SDistrictsUpdated = QStringLiteral("Districts updated");
inline const QString SAddressVerificationNotSetUp = QStringLiteral(
    "Address verification is not set up: turn on the option \"InteractiveAddressEnabled\" "
    "(addresses) or \"InteractiveDivisionEnabled\" (political districts) in the options, and "
    "enter the address service's address and token in the ENDPOINT table.");
inline const QString SDistrictExceptions =
    QStringLiteral(" with the exceptions; the following district(s) could not be determined:");
} // namespace custyvqmainentry_messages

/// Height of the bottom panel in table mode, before scaling.
inline constexpr int YvqMainEntryBottomPanelHeight = 34;

/// The member-style main entry form. Descendants bind `PrimaryDataSource` to their dataset in
/// their constructor, list the primary and detail datasets in `MainDatasetAssistant` and the
/// pages' datasets in `MainPageAssistant`, and put their controls on the pages of
/// `MainPageControl`. FormCreate raises SNoPrimaryDataset when no dataset is bound.
class TCustomYvqMainEntryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(QString PrimaryKeyField READ PrimaryKeyField WRITE SetPrimaryKeyField)
    Q_PROPERTY(QString PhotoDataField READ PhotoDataField WRITE SetPhotoDataField)
    Q_PROPERTY(bool AutoAddScrollBoxes READ AutoAddScrollBoxes WRITE SetAutoAddScrollBoxes)

public:
    explicit TCustomYvqMainEntryForm(QWidget *AOwner = nullptr);
    ~TCustomYvqMainEntryForm() override;

    TDataSet *PrimaryDataset() const { return FPrimaryDataset; }
    void SetPrimaryDataset(TDataSet *Value) { FPrimaryDataset = Value; }
    /// Key field for direct look-ups and refresh; may carry a "TABLE." prefix.
    QString PrimaryKeyField() const { return FPrimaryKeyField; }
    void SetPrimaryKeyField(const QString &Value) { FPrimaryKeyField = Value; }
    TzbvDBLookupDlg *DefaultSearchDialog() const { return FDefaultSearchDialog; }
    void SetDefaultSearchDialog(TzbvDBLookupDlg *Value) { FDefaultSearchDialog = Value; }
    TDataSet *PhotoDataset() const { return FPhotoDataset; }
    void SetPhotoDataset(TDataSet *Value) { FPhotoDataset = Value; }
    QString PhotoDataField() const { return FPhotoDataField; }
    void SetPhotoDataField(const QString &Value) { FPhotoDataField = Value; }
    /// The record's political divisions; set at show when the primary dataset has
    /// MEMBER_TABLE_ID.
    TDataSet *DivisionDataset() const { return FDivisionDataset; }
    void SetDivisionDataset(TDataSet *Value) { FDivisionDataset = Value; }
    bool AutoAddScrollBoxes() const { return FAutoAddScrollBoxes; }
    void SetAutoAddScrollBoxes(bool Value) { FAutoAddScrollBoxes = Value; }

    /// A record set is loaded and the page control is enabled.
    bool FormActive() const { return FFormActive; }
    bool TableMode() const;
    bool TableViewShowing() const { return FTableViewShowing; }
    /// The address-verification options as they were applied at show.
    const framework::TAddressVerificationSettings &AddressSettings() const
    {
        return FAddressSettings;
    }
    framework::IAddressCorrector &AddressCorrector() const { return *MainAddressCorrector; }
    QString DivisionErrorMessage() const { return FDivisionErrorMessage; }
    int FlashCount() const { return FFlashCount; }

    // The fourteen operations descendants override, in slot order.
    /// Whether saves not started by the Save button ask "Save changes?".
    virtual bool PromptUserBeforeSaving();
    /// Automatic address and division verification before a save.
    virtual void VerifyAddress();
    /// Recomputes the record's districts and county.
    virtual void UpdateDivisions();
    virtual void DeleteDivisions();
    /// The one save path: the primary and detail datasets in one transaction.
    virtual void ApplyAllDatasetUpdates();
    /// Saves, then reopens the primary dataset and refreshes the open detail datasets.
    virtual void RefreshData();
    /// Loads the primary record set: Target "SEARCH", "SEARCHANDGO" (also for an empty
    /// target), "NONE" (the empty set, key -999) or a key value of FieldName.
    virtual void GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                               const QString &Target);
    virtual void AfterGetMainRecord();
    virtual void AfterSearch();
    virtual void BeforeSearch();
    virtual void RefreshCaption();
    virtual void SetFormActive();
    virtual void SetFormInactive();
    virtual void UpdateButtonState();

    /// Verifies a pending edit's address, then saves.
    void VerifyAddressAndApplyUpdates();
    /// Shows the message in the notice memo and flashes it (FlashTimer drives the sequence).
    void FlashAMessage(const QString &Message);

    // Handlers, public so that descendants, menu commands and tests can call them; the buttons
    // call the virtual ones through the descendant's override.
    virtual void FindButtonClick(TObject *Sender);
    virtual void InsertButtonClick(TObject *Sender);
    virtual void DeleteButtonClick(TObject *Sender);
    virtual void SaveButtonClick(TObject *Sender);
    virtual void CancelButtonClick(TObject *Sender);
    virtual void RevertButtonClick(TObject *Sender);
    void QueryCBClick(TObject *Sender);
    void SetFilterButtonClick(TObject *Sender);
    void ClearFilterButtonClick(TObject *Sender);
    void CountRecordsButtonClick(TObject *Sender);
    void FormBtnClick(TObject *Sender);
    void TableBtnClick(TObject *Sender);
    void MainGridDblClick(TObject *Sender);
    void MainGridTitleButtonClick(TObject *Sender, const QString &AFieldName);
    void zbvSortComboBox1DropDown(TObject *Sender);
    void DisplayFieldEditor1Click(TObject *Sender);
    virtual void LabelButtonClick(TObject *Sender);
    void PhotoButtonClick(TObject *Sender);
    void VerifyAddressButtonClick(TObject *Sender);
    virtual void RefreshButtonClick(TObject *Sender);
    virtual void MainPageControlChange(TObject *Sender);
    virtual void MainPageControlChanging(TObject *Sender, bool &AllowChange);
    virtual void PrimaryDataSourceStateChange(TObject *Sender);
    void PrimaryDataSourceDataChange(TObject *Sender, TField *Field);
    void MainNavigatorStateChange(TObject *Sender);
    void Button1Click(TObject *Sender);
    void FlashTimerTimer(TObject *Sender);
    void CloseBtnClick(TObject *Sender);

    // Components, named as role rights and descendants know them.
    TPanel *NotebookPanel;
    TcsPageControl *MainPageControl;
    TcsTabSheet *TabSheet1;
    TcsTabSheet *TableView;
    TzbvDBGrid *MainGrid;
    TPopupMenu *MainGridPopupMenu;
    TMenuItem *ShowRecordInFormView1;
    TMenuItem *DisplayFieldEditor1;
    TPanel *TopPanel;
    TPanel *NoticePanel;
    TzbvNoticeMemo *NoticeMemo;
    TBitBtn *Button1;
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
    TBitBtn *RevertButton;
    TPanel *QueryPanel;
    TCheckBox *QueryCB;
    TPanel *QuerySubPanel;
    TBitBtn *SetFilterButton;
    TBitBtn *ClearFilterButton;
    TBitBtn *CountRecordsButton;
    TBitBtn *LabelButton;
    TBitBtn *bbPhoto;
    TBitBtn *VerifyAddressButton;
    TBitBtn *RefreshButton;
    TBitBtn *PhotoButton;
    TBitBtn *CloseBtn;
    TDataSource *PrimaryDataSource;
    std::unique_ptr<framework::IAddressCorrector> MainAddressCorrector;
    TzbvPageAssistant *MainPageAssistant;
    TzbvDBLookupDlg *MainSearchDlg;
    TzbvSQLClauser *MainQueryController;
    TzbvDatasetAssistant *MainDatasetAssistant;
    TzbvBatchSQLDataset *MemberDivisionBDS;
    TDataSource *MemberDivisionSource;
    TzbvSQLDataSet *FIPSCountySDS;
    TzbvSQLDataSet *CountryStateSDS;
    TTimer *FlashTimer;

    // State descendants read and set.
    bool IsInserting = false;
    bool IsDeleting = false;
    bool IsSearching = false;
    bool IsScrolling = false;
    bool KeyChanged = false;
    /// "SEARCH" after create.
    QString DefaultSearchAction;
    /// The current save was started by the Save button.
    bool UserPressedSave = false;
    bool NoAddressVerificationWarningGIven = false;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;
    void FormDestroy(TObject *Sender) override;

    /// Records one district of the record (country "USA"): with a code, updates or inserts its
    /// row; without one, drops the row when the corrector says so and notes the exception.
    void AddOrInsert(const QString &DivisionType, const QString &DivisionCode,
                     const QString &StateCode);
    /// The primary record's changed field values while it is being edited; empty otherwise.
    QList<QPair<QString, Variant>> PendingEditOf(TDataSet *master) const;
    /// After a failed save: puts the edit back over the primary record as the rollback of the
    /// save's transaction leaves it (at once when no transaction is open), so the changes wait
    /// for another try.
    void RestorePendingEditAfterRollback(TDataSet *master,
                                         const QList<QPair<QString, Variant>> &values);

private:
    void buildComponents();
    void showFormView();
    void showTableView();
    void settleActivity();
    bool navigatorButtonEnabled(int button) const;
    bool verificationEnabled() const;
    bool plus4Empty() const;
    void editPrimary();
    void restorePendingEdit(TDataSet *master, const QList<QPair<QString, Variant>> &values);

    TDataSet *FPrimaryDataset = nullptr;
    QString FPrimaryKeyField;
    TzbvDBLookupDlg *FDefaultSearchDialog = nullptr;
    TDataSet *FPhotoDataset = nullptr;
    QString FPhotoDataField;
    TDataSet *FDivisionDataset = nullptr;
    bool FAutoAddScrollBoxes = false;
    bool FFormActive = false;
    bool FTableViewShowing = false;
    int FFlashCount = 0;
    QStringList FNoticeMemoSaved;
    QString FDivisionErrorMessage;
    framework::TAddressVerificationSettings FAddressSettings;
    bool FRestoreAtRollback = false;
};
