#pragma once

// The edition's batch window, "Manage Batches and Payments": batches with their deposit number,
// port, division, employer and check amount; payments entered in the payment form; dues
// check-off batches; periods fixed to the current month so a batch can be reopened only in the
// month it was made.

#include "dues/batches/CustBatchNGo.h"

class QMenu;

class TBatchNGoForm : public TCustomBatchNGoForm
{
    Q_OBJECT

public:
    explicit TBatchNGoForm(QWidget *AOwner = nullptr);
    ~TBatchNGoForm() override;

    TButton *NewDCOBatchBtn, *VoidTransBtn, *ImportTransBtn, *VoidsBtn;
    QMenu *BatchPopupMenu;
    QAction *ChangeEmployeronDCOBatch1, *ChangePaidDates1;
    TQuery *BatchSummaryQuery;

    /// Reopens the batch summary (payment count and total) for the current batch.
    void RefreshBatchSummary();
    /// Raises when the current batch is closed.
    void CheckBatchOpen();
    /// Raises when the transaction list has no current row.
    void CheckTransactionAvailable();

    QString AddBatchDateSelectionMemoLine() override;
    void AddBatchDateRestrictions(dues::TBoundSQL &SQL) override;
    void AddMyBatchesOnlyCondition(dues::TBoundSQL &SQL) override;
    void GetPreDeterminedRestrictions(dues::TBatchSearchCriteria &Criteria) override;
    void SetEditTransBtnCaption(bool Closed) override;
    void RefreshPeriodSettings() override;
    void EditTrans(int TransID) override;

protected:
    void FormCreate(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;
    QStringList BatchDesignSQL() const override { return dues::EditionBatchListSQL(); }
    QStringList TransDesignSQL() const override { return dues::EditionTransListSQL(); }
    QStringList SavedLayoutItems() const override;
    QStringList BatchGridColumns() const override;
    QStringList TransGridColumns() const override;
    QColor BatchRowBackground(int Row) const override;
    QColor TransRowBackground(int Row) const override;

    // ---- commands of the edition (BatchWindowCommands.cpp)
    void NewBatchClick(TObject *Sender) override;
    void EditBatchClick(TObject *Sender) override;
    void DeleteBatchClick(TObject *Sender) override;
    void JournalClick(TObject *Sender) override;
    void ReconcileClick(TObject *Sender) override;
    void InsertTransClick(TObject *Sender) override;
    /// The hidden Repeat Insert: the same as Insert Trans.
    void RepeatInsertClick(TObject *Sender) override;
    void EditTransClick(TObject *Sender) override;
    /// New Batch, New DCO Batch and Edit Batch: the batch entry dialog on a new or the current
    /// batch.
    void EditBatchEntry(bool NewBatch, bool CheckOff);
    virtual void NewDCOBatchClick(TObject *Sender);
    virtual void VoidTransClick(TObject *Sender);
    virtual void ImportTransClick(TObject *Sender);
    virtual void VoidsClick(TObject *Sender);
    virtual void ChangeEmployerClick(TObject *Sender);
    virtual void ChangePaidDatesClick(TObject *Sender);
};

/// The open edition window, or nullptr.
extern TBatchNGoForm *BatchNGoForm;

/// Registers "TBatchNGoForm" with the form utility, so the main window's "Ba&tches" opens it.
void InstallBatchNGoForm();
