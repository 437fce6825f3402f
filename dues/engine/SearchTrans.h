#pragma once

// The transaction search dialog's entry point.

#include <functional>

class TDataSet;

/// Called on every "GoTo" with the found transaction, its batch and the "Show Trans" choice.
using TTransactionFoundEvent =
    std::function<void(int TransactionTableID, int BatchTableID, bool ShowTrans)>;

/// Finds one transaction within the batches of InBatchDataset (nullptr: the user's own list of
/// available batches); answers its TRANSACTION_TABLE_ID, or -1 when none was chosen.
int GetMeATransactionWithinTheseBatches(TDataSet *InBatchDataset,
                                        const TTransactionFoundEvent &DoOnTransactionFound = {});
