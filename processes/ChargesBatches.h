#pragma once

// The "Delete Charges & Batches" window: the automatic charge batches and their charges, and the
// deletion of a batch's unpaid charges (processes/core/ChargeBatchDeletion.h).

#include "framework/Entry.h"

class QTimer;
class TButton;
class TDataSource;
class TzbvDBGrid;
class TzbvSQLDataSet;

namespace charges_batches_messages {
inline const QString SCaption = QStringLiteral("Delete Charges & Batches");
inline const QString SChargeDetailsCaption = QStringLiteral("View Charge Details");
} // namespace charges_batches_messages

class TCustomChargesBatchesForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TCustomChargesBatchesForm(QWidget *AOwner = nullptr);
    ~TCustomChargesBatchesForm() override;

    void DeleteBatchBtnClick(TObject *Sender);
    void BatchDetailsBtnClick(TObject *Sender);
    void ChargeDetailsBtnClick(TObject *Sender);
    void FindChargeBtnClick(TObject *Sender);
    /// The one-shot timer's handler: the charge list follows the batch list.
    void ChargeTimerTimer();
    /// "Delete &Batch" and "Batch Details" are enabled only while the batch list has rows.
    void UpdateButtons();

    TzbvSQLDataSet *ChargeBatchSDS;
    TDataSource *ChargeBatchDS;
    TzbvSQLDataSet *ChargeSDS;
    TDataSource *ChargeDS;
    TzbvSQLDataSet *ChargeDetailsSDS;
    TDataSource *ChargeDetailsDS;
    TzbvDBGrid *BatchGrid;
    TzbvDBGrid *ChargeGrid;
    TButton *DeleteBatchBtn;
    TButton *BatchDetailsBtn;
    TButton *ChargeDetailsBtn;
    TButton *FindChargeBtn;
    TButton *FindBatchBtn;
    TButton *DeleteChargeBtn;
    QTimer *ChargeTimer;

    /// The progress positions of the last deletion, in order.
    QList<int> ProgressPositions;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    int currentBatchId() const;
};

/// The concrete window the menu opens.
class TChargesBatchesForm : public TCustomChargesBatchesForm
{
    Q_OBJECT
public:
    using TCustomChargesBatchesForm::TCustomChargesBatchesForm;
};

/// Registers the window by class name.
void InstallChargesBatchesForm();
