/*
 * Runs one action over a master dataset and its listed details within a single transaction.
 * RunAction takes the connection from the master, opens it if needed and commits only after
 * runInOrder has finished, so an exception from any dataset skips the commit. Before updates are
 * applied, cached changes are put on hold until the outcome of the transaction is known.
 * CanDoAction tells beforehand whether at least one dataset qualifies. Datasets are referred to,
 * not owned: the assistant and its list items clear their pointers when a dataset announces its
 * removal.
 */
#include "controls/core/zbvDatasetAssistant.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

using namespace zbvdatasetassistant_messages;

namespace {

bool isEditing(const TDataSet *dataset)
{
    return dataset->IsEditing();
}

QString datasetName(const TDataSet *dataset)
{
    // An unnamed dataset is reported by its class name, so the error text still points to
    // something.
    return dataset->objectName().isEmpty() ? QString::fromLatin1(dataset->metaObject()->className())
                                           : dataset->objectName();
}

void deleteCurrent(TDataSet *dataset)
{
    if (auto *zbv = qobject_cast<TzbvCustomClientDataset *>(dataset))
        zbv->CoderDelete();
    else
        dataset->Delete();
}

/// Deletes every row `dataset` holds. A delete that leaves the cursor where it was (nothing
/// removed, no error) would loop for ever, so it is reported instead.
void deleteAllRows(TDataSet *dataset)
{
    // An unfinished edit is dropped, as its row is to be deleted anyway.
    if (isEditing(dataset))
        dataset->Cancel();
    dataset->First();
    while (!dataset->IsEmpty()) {
        const TBookmark before = dataset->GetBookmark();
        const int countBefore = dataset->RecordCount();
        deleteCurrent(dataset);
        if (dataset->IsEmpty())
            break;
        // With bookmarks, a delete had no effect if the cursor still stands on the same row.
        // Without them the row count decides: 5 before and 5 after means nothing went. A negative
        // count before the delete is not judged.
        const bool samePlace = !before.isEmpty() && dataset->GetBookmark() == before;
        const bool noneGone =
            before.isEmpty() && countBefore >= 0 && dataset->RecordCount() >= countBefore;
        if (samePlace || noneGone)
            throw EDatabaseError(SDetailRowsNotDeleted.arg(datasetName(dataset)));
        dataset->First();
    }
}

} // namespace

// ---------------------------------------------------------------- list items

TzbvDatasetNotifier::TzbvDatasetNotifier(TzbvCustomDatasetListItem *owner)
    : TComponent(nullptr), fOwner(owner)
{
}

// Clears the item's pointer when the dataset it refers to is removed; notices about other
// components leave it alone.
void TzbvDatasetNotifier::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && fOwner && component && fOwner->FDataset.data() == component)
        fOwner->FDataset = nullptr;
}

TzbvCustomDatasetListItem::TzbvCustomDatasetListItem()
    : FNotifier(std::make_unique<TzbvDatasetNotifier>(this))
{
}

TzbvCustomDatasetListItem::~TzbvCustomDatasetListItem()
{
    // The notifier goes first so the dataset no longer calls back into this item.
    if (FDataset)
        FNotifier->RemoveFreeNotification(FDataset);
    FNotifier.reset();
}

void TzbvCustomDatasetListItem::Assign(const TzbvCustomDatasetListItem &source)
{
    // Goes through SetDataset so that this item registers for the dataset's removal itself;
    // copying the pointer alone would skip that.
    SetDataset(source.Dataset());
    FDatasetActions = source.FDatasetActions;
}

QString TzbvCustomDatasetListItem::GetDisplayName() const
{
    if (FDataset && !FDataset->objectName().isEmpty())
        return FDataset->objectName();
    return ClassName();
}

void TzbvCustomDatasetListItem::SetDataset(TDataSet *value)
{
    if (FDataset == value)
        return;
    // The old registration must be undone before FDataset is overwritten, while the old dataset is
    // still known.
    if (FDataset)
        FNotifier->RemoveFreeNotification(FDataset);
    FDataset = value;
    if (value)
        FNotifier->FreeNotification(value);
}

// ---------------------------------------------------------------- TzbvDatasetAssistant

TzbvDatasetAssistant::TzbvDatasetAssistant(QObject *AOwner)
    : TComponent(AOwner), FDetailDatasets(this)
{
}

TzbvDatasetAssistant::~TzbvDatasetAssistant()
{
    if (FDataset)
        RemoveFreeNotification(FDataset);
}

void TzbvDatasetAssistant::SetDataset(TDataSet *value)
{
    if (FDataset == value)
        return;
    if (FDataset)
        RemoveFreeNotification(FDataset);
    FDataset = value;
    if (value)
        FreeNotification(value);
}

void TzbvDatasetAssistant::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component && FDataset.data() == component)
        FDataset = nullptr;
}

// Finds the connection the transaction has to run on. For a ZBV database that is its update
// database, not the database of the dataset itself. Other kinds of master give nullptr, and
// RunAction then does nothing.
TSQLConnection *TzbvDatasetAssistant::TransactionConnection(TDataSet *master)
{
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(master)) {
        TDatabase *db = sql->Database();
        return ConnectionServices().IsZBVDatabase(db) ? ConnectionServices().GetUpdateDataBase(db)
                                                      : db;
    }
    if (auto *driver = qobject_cast<TSQLDataSet *>(master))
        return driver->SQLConnection();
    return nullptr;
}

void TzbvDatasetAssistant::RunAction(TzbvDatasetAction action)
{
    if (!FDataset)
        return;
    // The master alone decides the connection, so details share the transaction only if they write
    // through the same one.
    TSQLConnection *connection = TransactionConnection(FDataset);
    if (!connection)
        return;
    if (!connection->Connected())
        connection->Open();
    // A dataset freed by a handler during the run may take the connection with it; the scope
    // watches for that.
    TransactionScope transaction(*connection);
    // Must come before runInOrder, because datasets are chosen by the changes still pending at
    // this moment.
    if (action == daApplyUpdates)
        holdMergesUntilTransactionEnds(*connection);
    runInOrder(action);
    transaction.commit();
}

void TzbvDatasetAssistant::holdMergesUntilTransactionEnds(TSQLConnection &connection)
{
    // Cached changes written now must survive a rollback of the transaction, which may come
    // from a later dataset of this run or from the caller that owns the transaction.
    std::vector<QPointer<TCustomClientDataSet>> held;
    auto hold = [&](TDataSet *dataset) {
        auto *client = qobject_cast<TCustomClientDataSet *>(dataset);
        // A dataset that writes each post at once keeps no cache to lose; its callers put a
        // failed edit back themselves.
        if (client && !qobject_cast<TzbvSQLDataSet *>(client) && client->Active() &&
            !client->HoldingMerges() &&
            (client->ChangeCount() > 0 || client->State() == dsEdit ||
             client->State() == dsInsert)) {
            // A client already on hold, from an outer run or because it is listed twice, was
            // skipped above, so each BeginHoldMerges made here is matched by one EndHoldMerges. An
            // open edit counts even when ChangeCount is still 0, since applying posts it first.
            client->BeginHoldMerges();
            held.emplace_back(client);
        }
    };
    hold(FDataset);
    for (int i = 0; i < FDetailDatasets.Count(); ++i) {
        TzbvActiveDatasetListItem *item = FDetailDatasets[i];
        if (item->DatasetActions().Contains(daApplyUpdates))
            hold(item->Dataset());
    }
    if (held.empty())
        return;
    // The list is captured by value because this function has returned by the time the transaction
    // ends. Its guarded pointers let a dataset destroyed in between be skipped.
    connection.AtTransactionEnd([held](bool committed) {
        for (const QPointer<TCustomClientDataSet> &client : held)
            if (client)
                client->EndHoldMerges(committed);
    });
}

void TzbvDatasetAssistant::runInOrder(TzbvDatasetAction action)
{
    // A master row has to exist before detail rows can refer to it, so writing starts with the
    // master. Deleting and both kinds of cancelling start with the details.
    const bool masterFirst = action == daPost || action == daApplyUpdates || action == daInsert;
    auto details = [&] {
        // Copied first: a step may destroy a dataset, which clears its item.
        std::vector<QPointer<TDataSet>> list;
        for (int i = 0; i < FDetailDatasets.Count(); ++i) {
            TzbvActiveDatasetListItem *item = FDetailDatasets[i];
            if (item->DatasetActions().Contains(action) && item->Dataset())
                list.emplace_back(item->Dataset());
        }
        // For daDelete, a detail loses all its rows, not just the current one.
        for (const QPointer<TDataSet> &ds : list)
            if (ds)
                DoDatasetAction(ds, action, action == daDelete);
    };
    if (masterFirst) {
        DoDatasetAction(FDataset, action);
        details();
    } else {
        details();
        // If a detail step destroyed the master, FDataset is null by now and DoDatasetAction
        // returns at once.
        DoDatasetAction(FDataset, action);
    }
}

void TzbvDatasetAssistant::DoDatasetAction(TDataSet *dataset, TzbvDatasetAction action,
                                           bool allRows)
{
    if (!dataset)
        return;
    auto *client = qobject_cast<TCustomClientDataSet *>(dataset);
    switch (action) {
    case daPost:
        if (dataset->Active())
            dataset->CheckBrowseMode();
        break;
    case daCancel:
        if (dataset->Active())
            dataset->Cancel();
        break;
    case daApplyUpdates:
        if (!dataset->Active())
            break;
        if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(dataset)) {
            sql->ApplyChanges(0, true);
        } else if (client) {
            // Ends an open edit first, so that its change is included in the ChangeCount tested
            // next.
            client->CheckBrowseMode();
            // Rows the provider could not write are counted, not raised: raise here so the
            // transaction is rolled back rather than committed as a success.
            if (client->ChangeCount() > 0 && client->ApplyUpdates(0) > 0)
                throw EDatabaseError(SChangesNotApplied.arg(datasetName(dataset)));
        } else {
            dataset->CheckBrowseMode();
        }
        break;
    case daCancelUpdates:
        if (!dataset->Active())
            break;
        if (client)
            client->CancelUpdates();
        else
            dataset->Cancel();
        break;
    case daInsert:
        // Insert and delete open a closed dataset, whereas the other actions leave it untouched.
        if (!dataset->Active())
            dataset->Open();
        if (auto *zbv = qobject_cast<TzbvCustomClientDataset *>(dataset))
            zbv->CoderInsert();
        else
            dataset->Insert();
        break;
    case daDelete:
        if (!dataset->Active())
            dataset->Open();
        // Without allRows only the current row goes, and an empty dataset is not an error.
        if (allRows)
            deleteAllRows(dataset);
        else if (!dataset->IsEmpty())
            deleteCurrent(dataset);
        break;
    }
}

bool TzbvDatasetAssistant::DatasetQualifies(TDataSet *dataset, TzbvDatasetAction action)
{
    if (!dataset)
        return false;
    // Insert qualifies even on a closed dataset, since DoDatasetAction opens it. The remaining
    // actions need an active one here.
    if (action == daInsert)
        return true;
    if (!dataset->Active())
        return false;
    switch (action) {
    case daPost:
    case daCancel:
        return isEditing(dataset);
    case daApplyUpdates:
    case daCancelUpdates:
        // A client dataset can have posted changes waiting in its cache, so it qualifies without
        // an open edit; for other datasets the open edit is all there is to apply or cancel.
        if (auto *client = qobject_cast<TCustomClientDataSet *>(dataset))
            return client->ChangeCount() > 0 || isEditing(dataset);
        return isEditing(dataset);
    case daDelete:
        if (auto *zbv = qobject_cast<TzbvCustomClientDataset *>(dataset))
            return zbv->UserCanDelete();
        return true;
    case daInsert:
        break;
    }
    return true;
}

bool TzbvDatasetAssistant::CanDoAction(TzbvDatasetAction action) const
{
    if (DatasetQualifies(FDataset, action))
        return true;
    // One qualifying dataset is enough: an unposted edit in a detail makes daPost available while
    // the master is only browsing. Details count only for actions in their own set, the same test
    // runInOrder uses.
    for (int i = 0; i < FDetailDatasets.Count(); ++i) {
        TzbvActiveDatasetListItem *item = FDetailDatasets[i];
        if (item->DatasetActions().Contains(action) && DatasetQualifies(item->Dataset(), action))
            return true;
    }
    return false;
}
