#pragma once

// The transaction search dialog of this edition and its entry point.

#include "dues/engine/CustSearchTrans.h"

#include <QPointer>
#include <functional>

class TDataSet;

/// This edition's search: "my batches" also takes the batches of the user's port.
class TSearchTransForm : public TCustomSearchTransForm
{
    Q_OBJECT

public:
    explicit TSearchTransForm(QWidget *AOwner = nullptr);
    void AddMyBatchesOnlyCondition(dues::TBoundSQL &TargetStrings) override;
};

/// The one search dialog; made on first use and reused.
extern QPointer<TSearchTransForm> SearchTransForm;

/// Called on every "GoTo" with the found transaction, its batch and the "Show Trans" choice.
using TTransactionFoundEvent =
    std::function<void(int TransactionTableID, int BatchTableID, bool ShowTrans)>;

/// Finds one transaction within the batches of InBatchDataset (nullptr: the user's own list of
/// available batches; the caller's current row is the starting batch); answers its
/// TRANSACTION_TABLE_ID, or -1 when none was chosen. Raises "No batch available to search
/// from" for an empty list. With a callback, "Stay Open" brings the dialog back after each GoTo.
int GetMeATransactionWithinTheseBatches(TDataSet *InBatchDataset,
                                        const TTransactionFoundEvent &DoOnTransactionFound = {});
