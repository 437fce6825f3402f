#pragma once

// What the page assistant does to one dataset: open, close, refresh, and the activation that
// lets a hidden sheet's client datasets keep their rows without fetching more.

#include "controls/core/zbvDatasetAssistant.h"
#include "platform/dataset/DataSet.h"

enum TzbvAssistType { atDetail, atLookup };
using TzbvAssistTypes = TzbvEnumSet<TzbvAssistType>;

enum TzbvAssistAction { aaOpen, aaClose, aaRefresh, aaActivate, aaDeactivate, aaRefreshIfOpen };

/// Applies `action` to `dataset` (nothing for nullptr):
/// - aaOpen / aaClose: opens a closed / closes an open dataset.
/// - aaRefresh: re-reads an open dataset (a parameter dataset is closed and reopened), opens a
///   closed one. aaRefreshIfOpen leaves a closed one closed.
/// - aaActivate: a client dataset fetches on demand again; an open dataset is re-read as by
///   aaRefresh, except a batch dataset with unapplied changes or a pending edit, and an error of
///   that re-read is swallowed; a closed one is opened (its errors pass on).
/// - aaDeactivate: a client dataset stops fetching on demand and keeps the rows it has; any
///   other dataset is closed.
void AssistDataset(TDataSet *dataset, TzbvAssistAction action);
