/*
 * Collects the edits cached in the repair's datasets and either writes them all in one transaction
 * or discards them. On save, pending edits are posted first, audit entries are built from the
 * change logs, the logs are applied in list order and the entries then go to the audit. Merging of
 * written rows is held back until the transaction ends, so a rollback finds the logs intact.
 * Datasets that are null or closed are passed over.
 */
#include "dues/engine/TransRepairSave.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Provider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"

#include <QPointer>
#include <QScopeGuard>

namespace dues {

namespace {

// AUTO_AUDIT keeps values in 256 characters.
constexpr int AuditValueLength = 256;

// Null and empty text both come out empty, so an entry cannot tell them apart.
QString auditText(const Variant &value)
{
    return value.isNull() ? QString() : value.toString().left(AuditValueLength);
}

void postPending(TCustomClientDataSet *dataset)
{
    if (dataset && dataset->Active() &&
        (dataset->IsEditing()))
        dataset->Post();
}

bool hasChanges(const TCustomClientDataSet *dataset)
{
    return dataset && dataset->Active() && dataset->ChangeCount() > 0;
}

/// Applies one change log inside the open transaction; raises the first row's error.
void applyOrRaise(TCustomClientDataSet &dataset)
{
    QString firstError;
    TReconcileErrorEvent previous = dataset.OnReconcileError;
    dataset.OnReconcileError = [&firstError](TCustomClientDataSet *, EReconcileError &e,
                                             TUpdateKind, TReconcileAction &action) {
        if (firstError.isEmpty())
            firstError = e.Message();
        action = raSkip;
    };
    // The handler refers to the local firstError, so the dataset's own handler must be back before
    // this function returns, also when ApplyUpdates raises.
    const auto restore = qScopeGuard([&] { dataset.OnReconcileError = previous; });
    if (dataset.ApplyUpdates(0) > 0)
        throw EDatabaseError(firstError);
}

} // namespace

const std::vector<ChargeFlagItem> &ChargeFlagItems()
{
    // Each value is a single bit, up to 2 to the power 30, which still fits a positive int.
    static const std::vector<ChargeFlagItem> items = {
        {QStringLiteral("Cannot Edit"), 2},
        {QStringLiteral("Cannot Delete"), 4},
        {QStringLiteral("Cannot Pay"), 32},
        {QStringLiteral("Must Be Paid"), 32768},
        {QStringLiteral("Activity Created Charge"), 65536},
        {QStringLiteral("Priority Payment"), 262144},
        {QStringLiteral("No New Transaction Until Paid"), 134217728},
        {QStringLiteral("NSF Must Be Paid"), 1073741824},
    };
    return items;
}

ITransRepairAudit::~ITransRepairAudit() = default;

std::vector<RepairAuditEntry> RepairAuditEntries(const QString &table, const TDeltaPacket &delta)
{
    std::vector<RepairAuditEntry> entries;
    for (const TDeltaRow &row : delta.Rows) {
        for (size_t i = 0; i < delta.FieldDefs.size(); ++i) {
            const QString &field = delta.FieldDefs[i].Name;
            // Amount 10 changed to 12 gives one entry, old 10 and new 12; unchanged fields of the
            // row give none.
            if (row.UpdateStatus == usModified && row.Changed(int(i)))
                entries.push_back(
                    {table, field, auditText(row.OldValues[i]), auditText(row.NewValues[i])});
            else if (row.UpdateStatus == usInserted && !row.NewValues[i].isNull())
                entries.push_back({table, field, QString(), auditText(row.NewValues[i])});
            else if (row.UpdateStatus == usDeleted && !row.OldValues[i].isNull())
                entries.push_back({table, field, auditText(row.OldValues[i]), QString()});
        }
    }
    return entries;
}

bool RepairChangesPending(const std::vector<TransRepairDataset> &datasets)
{
    bool pending = false;
    for (const TransRepairDataset &d : datasets) {
        postPending(d.DataSet);
        // Posting comes before the test on every pass, so later datasets are posted even when an
        // earlier one has already answered the question.
        pending = pending || hasChanges(d.DataSet);
    }
    return pending;
}

void SaveAllRepairs(TSQLConnection &connection, const std::vector<TransRepairDataset> &datasets,
                    int memberTableID, ITransRepairAudit &audit)
{
    std::vector<RepairAuditEntry> entries;
    // In a joined transaction the end callback can run after this function has returned and a
    // dataset has been destroyed; the guarded pointers, captured by copy, are null then.
    std::vector<QPointer<TCustomClientDataSet>> changed;
    for (const TransRepairDataset &d : datasets) {
        postPending(d.DataSet);
        if (!hasChanges(d.DataSet))
            continue;
        const std::vector<RepairAuditEntry> more =
            RepairAuditEntries(d.TableName, d.DataSet->Delta());
        entries.insert(entries.end(), more.begin(), more.end());
        changed.emplace_back(d.DataSet);
    }
    if (changed.empty())
        return;

    TransactionScope scope(connection);
    // Written rows stay in the change logs until the transaction ends, so a rollback (here or
    // by the owner of a joined transaction) loses nothing.
    for (const auto &dataset : changed)
        dataset->BeginHoldMerges();
    connection.AtTransactionEnd([changed](bool committed) {
        for (const auto &dataset : changed)
            if (dataset)
                dataset->EndHoldMerges(committed);
    });
    for (const auto &dataset : changed)
        applyOrRaise(*dataset);
    audit.Prepare(memberTableID);
    for (const RepairAuditEntry &entry : entries)
        audit.Record(entry);
    audit.Finish();
    scope.commit();
}

void CancelAllRepairs(const std::vector<TransRepairDataset> &datasets)
{
    for (const TransRepairDataset &d : datasets) {
        if (!d.DataSet || !d.DataSet->Active())
            continue;
        // An edit still open is not in the change log yet, so it is cancelled separately before
        // the log is dropped.
        if (d.DataSet->IsEditing())
            d.DataSet->Cancel();
        if (d.DataSet->ChangeCount() > 0)
            d.DataSet->CancelUpdates();
    }
}

} // namespace dues
