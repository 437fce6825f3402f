#include "controls/core/PageAssistRules.h"

#include "data/core/zbvParmDataset.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

void refresh(TDataSet *dataset)
{
    // A parameter dataset builds its rows when it opens; a re-read is a reopen.
    if (qobject_cast<TzbvParmDataset *>(dataset)) {
        dataset->Close();
        dataset->Open();
    } else {
        dataset->Refresh();
    }
}

} // namespace

void AssistDataset(TDataSet *dataset, TzbvAssistAction action)
{
    if (!dataset)
        return;
    switch (action) {
    case aaOpen:
        if (!dataset->Active())
            dataset->Open();
        break;
    case aaClose:
        if (dataset->Active())
            dataset->Close();
        break;
    case aaRefresh:
        if (dataset->Active())
            refresh(dataset);
        else
            dataset->Open();
        break;
    case aaRefreshIfOpen:
        if (dataset->Active())
            refresh(dataset);
        break;
    case aaActivate:
        if (auto *client = qobject_cast<TCustomClientDataSet *>(dataset))
            client->SetFetchOnDemand(true);
        if (!dataset->Active()) {
            dataset->Open();
            break;
        }
        try {
            if (auto *batch = qobject_cast<TzbvBatchSQLDataset *>(dataset)) {
                // A re-read would lose the changes not yet applied.
                if (batch->ChangeCount() == 0 && batch->State() == dsBrowse)
                    batch->Refresh();
            } else {
                refresh(dataset);
            }
        } catch (const std::exception &) {
            // Showing a sheet must not fail because its rows could not be re-read; the rows
            // already shown stay.
        }
        break;
    case aaDeactivate:
        if (auto *client = qobject_cast<TCustomClientDataSet *>(dataset))
            client->SetFetchOnDemand(false);
        else
            dataset->Close();
        break;
    }
}
