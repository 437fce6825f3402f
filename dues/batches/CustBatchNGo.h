#pragma once

// The batch window's base: the batches the user's selection preferences let through, above the
// transactions of the current batch with their payment and member. It counts a batch's
// transactions before fetching them (large batches show an explanation instead), fetches them
// only once the batch list has rested for 400 ms, keeps the buttons in step with the current
// batch and colours the user's current batch. The commands behind the buttons live in
// BatchWindowCommands.cpp.

#include "dues/batches/BatchWindowRules.h"
#include "framework/Entry.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class QAction;
class QSplitter;
class QStackedWidget;
class QTimer;
class TBatchSelectionDlg;
class TcsPropertySaver;
class TButton;
class TComboBox;
class TDataSet;
class TDataSource;
class TGroupBox;
class TLabel;
class TMemo;
class TMainOptionForm;
class TPanel;
class TQuery;
class TSQLConnection;
class TzbvDBGrid;

class TCustomBatchNGoForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TCustomBatchNGoForm(QWidget *AOwner = nullptr);
    ~TCustomBatchNGoForm() override;

    // ---- state
    dues::TzbvTransMode TransMode = dues::tmNone;
    int TransactionDisplayLimit = 200;
    QString TransSQL;
    QDate FirstOpenPeriodDate, LastOpenPeriodDate, WorkingPeriodDate;
    QString FirstOpenPeriod, LastOpenPeriod, WorkingPeriod;
    TzbvPeriodType PeriodType = ptMonthly;
    QPointer<TMainOptionForm> MyMainOptionForm;
    TBatchSelectionDlg *FBatchSelectionDlg = nullptr;
    bool IsNewBatch = false;
    bool NewBatchCreated = false;
    bool NewBatchIsTimestamp = true;
    int LastTargetBatchMoveID = 0;
    bool HintMultiSelectMessageShown = false;
    bool FAntiInsertRace = false;
    /// The dataset every transaction operation works through (TransSDS unless a descendant
    /// points it elsewhere).
    TDataSet *TargetTransSDS = nullptr;

    // ---- components and controls, named for role security
    TQuery *BatchSDS;
    TDataSource *BatchDS;
    TQuery *TransSDS;
    TDataSource *TransDS;
    TQuery *SizeQuery;
    TQuery *ActivityDescriptionBDS;
    QTimer *BatchBDSScrollDelay;
    QSplitter *BatchSplitter;
    TPanel *BatchPanel;
    TzbvDBGrid *BatchGRD;
    TzbvDBGrid *TransactionGrid;
    QStackedWidget *TransactionPageControl;
    QWidget *GridSheet, *LargeSheet, *BlankSheet;
    TLabel *LargeSheetLabel;
    TButton *DisplayBtn;
    TGroupBox *ViewTransGroup;
    TComboBox *EntranceCombo, *LOACombo;
    TLabel *BatchSelectionLabel;
    TMemo *BatchSelectionMemo;
    TButton *ModifyButton;
    QAction *AllowMultiSelect;
    /// Keeps the grid layouts (and what descendants add) per user between showings.
    TcsPropertySaver *csPropertySaver1;
    TButton *NewBatchBtn, *EditBatchBtn, *FindBatchBtn, *BatchDetailsBtn, *DeleteBatchBtn,
        *bbRefresh, *JournalBtn, *ReceiptsBtn, *ReconcileBtn, *TransListBtn, *LabelEnvBtn;
    TButton *InsertTransBtn, *RepeatInsertBtn, *EditTransBtn, *FindTransBtn, *MoveTransBtn,
        *AddPersonBtn;
    /// The column of buttons beside the batches and beside the transactions (descendants add
    /// theirs).
    QWidget *BatchButtonPanel, *TransButtonPanel;

    // ---- operations of the window
    /// Recounts and shows the current batch's transactions; answers the new mode.
    dues::TzbvTransMode DisplayTransactions(bool Requery);
    void RefreshBatchAndTrans(int BatchID, int TransID, const QDate &BatchDate, bool Requery);
    /// A transaction of batch `BatchTableID` was written elsewhere: when this window shows that
    /// batch, its list is read again, staying on the row it was on.
    void BatchChanged(int BatchTableID);
    bool FindBatch(int BatchID, const QDate &BatchDate);
    void UpdateDefaultBatch(bool UseCurrentBatchRecord);
    void CheckForFirstOpenPeriodChange(bool Verbose, bool Force);
    bool ResyncBatchOnly(int TargetBatchID, bool MakeDefault);
    /// Rebuilds the batch list from the selection preferences.
    void ResetBatches();
    /// The scroll timer's step: the transactions, then a single selection follows the row.
    void BatchBDSScrollDelayTimer();
    void bbRefreshClick();
    void ModifyButtonClick();
    void DisplayBtnClick();

    /// The current batch's key (0 when the list is empty).
    int CurrentBatchID() const;
    /// The keys of the selected batch rows, in row order.
    QList<int> SelectedBatchIDs() const;
    /// The batch selection preferences (the options form's record, or the window's own copy
    /// when there is no options form).
    mainoption::TPermissionRecord &PermissionRecord();
    /// The current user of the main connection.
    QString CurrentUser() const;

    // ---- the virtual operations descendants replace
    virtual bool GetReconcileBtnEnabled();
    virtual void HandleClosedPeriodBatch();
    virtual bool GetReconciled();
    virtual bool GetNonReconciled();
    virtual void AddReconciledConditions(dues::TBoundSQL &SQL);
    virtual void SetBatchIndexName();
    virtual void ValidateReOpenBatch() {}
    virtual void EditTrans(int TransID);
    virtual void GetPreDeterminedRestrictions(dues::TBatchSearchCriteria &Criteria);
    virtual QString AddBatchDateSelectionMemoLine();
    virtual void AddBatchDateRestrictions(dues::TBoundSQL &SQL);
    virtual void SetEditTransBtnCaption(bool Closed);
    virtual void ReviewBatchProperties() {}
    virtual void AddMyBatchesOnlyCondition(dues::TBoundSQL &SQL);
    virtual void ProcessBatchNewForm() {}
    virtual bool OKToCloseBatch() { return GetNonReconciled(); }
    virtual void BeforeShowBatchEditForm() {}
    virtual void PrepareSelectionMemo();
    virtual void AddCustomBatchConditions(dues::TBoundSQL &SQL) { (void)SQL; }
    virtual void UpdateBatchPeriod(const QDate &NewBatchPeriod);
    virtual void RefreshPeriodSettings();
    virtual QString GetValidBatchFilterString();
    virtual int GetBatchTableID();
    virtual void LocalSetChargeDate() {}
    virtual bool VerifyActivity() { return false; }
    virtual bool VerifyReinstatement() { return false; }
    virtual bool VerifyOrder() { return false; }
    virtual void VerifyMovement() {}
    virtual void SetBtnStates();
    virtual int AutoCreateBatch(bool MakeDefault);
    virtual void WhenIShowThisForm();

    /// The search callback of Find Trans.
    void DoOnTransactionFound(int TransID, int BatchTableID, bool AlwaysShowPayment);

    // ---- batch commands
    /// Lets the user pick a row of a dataset (the record picker; tests replace it). True when
    /// one was picked, the dataset then standing on it.
    std::function<bool(const QString &Caption, const QString &Prompt, TDataSet *DataSet)>
        PickRecord;
    /// "SEARCH" and "RECEIPT" with TRANSACTION_BATCH_TABLE_ID (and TRANSACTION_TABLE_ID).
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;
    /// The connection the batch commands write through.
    TSQLConnection &BatchConnection();
    /// Moves the transactions to another batch of the list (the command's question and the
    /// pick done); raises when the move was refused.
    void MoveTransactionsTo(const QList<int> &TransIDs, int TargetBatchID);
    /// New Batch and Edit Batch through the new-batch dialog.
    void EditBatchWithDialog(bool NewBatch);
    /// When the current batch lies in a closed period: the closed-period message, true.
    bool IsClosedPeriodBatchShown();

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

    /// The design statements the lists are rebuilt from (descendants give theirs).
    virtual QStringList BatchDesignSQL() const { return dues::BaseBatchListSQL(); }
    virtual QStringList TransDesignSQL() const { return dues::BaseTransListSQL(); }
    /// What the property saver keeps ("Component.Property" lines).
    virtual QStringList SavedLayoutItems() const;
    /// Loads the saved layouts and applies them to the grids and the splitter.
    void LoadSavedLayouts();
    /// The grids' columns.
    virtual QStringList BatchGridColumns() const;
    virtual QStringList TransGridColumns() const;
    /// The text of a period for the memo and the texts.
    QString PeriodText(const QDate &period) const;
    /// The state the button rule reads.
    dues::TBatchWindowState WindowState();
    /// Sets the buttons from a computed rule.
    void ApplyButtonStates(const dues::TBatchButtonStates &States);
    /// Runs a handler inside the exception guard.
    void guarded(const std::function<void()> &Work);
    /// The selection dialog's controls from the permission record.
    virtual void SetSelectionDialogFromRecord();
    /// The colour of a batch row (invalid: the grid's own).
    virtual QColor BatchRowBackground(int Row) const;
    /// The colour of a transaction row (invalid: the grid's own).
    virtual QColor TransRowBackground(int Row) const;
    /// The batch row's value by field name, without moving the list.
    QVariant BatchValueAt(int Row, const QString &FieldName) const;
    QVariant TransValueAt(int Row, const QString &FieldName) const;
    void SetTransSQL();

    // ---- commands (BatchWindowCommands.cpp)
    virtual void NewBatchClick(TObject *Sender);
    virtual void EditBatchClick(TObject *Sender);
    virtual void FindBatchClick(TObject *Sender);
    virtual void BatchDetailsClick(TObject *Sender);
    virtual void DeleteBatchClick(TObject *Sender);
    virtual void JournalClick(TObject *Sender);
    virtual void ReceiptsClick(TObject *Sender);
    virtual void ReconcileClick(TObject *Sender);
    virtual void TransListClick(TObject *Sender);
    virtual void LabelEnvClick(TObject *Sender);
    virtual void InsertTransClick(TObject *Sender);
    virtual void RepeatInsertClick(TObject *Sender);
    virtual void EditTransClick(TObject *Sender);
    virtual void FindTransClick(TObject *Sender);
    virtual void MoveTransClick(TObject *Sender);
    virtual void AddPersonClick(TObject *Sender);
    /// The answer of the commands whose service is not installed.
    void FeatureNotEnabled();
    /// Insert Trans and Repeat Insert of the base: the dues activity window on the current
    /// batch, guarded against re-entry.
    void InsertThroughDuesActivity(bool Repeat);

private:
    void buildComponents();
    void buildControls();
    void wireHandlers();
    void batchScrolled();
    void openTransList(int BatchParameter);
    void transCalcFields(TDataSet *DataSet);
    void setSingleSelection();

    mainoption::TPermissionRecord m_ownRecord;
    QHash<QString, QString> m_activityDescriptions;
    bool m_holdStill = false;
    int m_batchListener = 0;
};
