#pragma once

// Charge and batch deletion without widgets: removes the unpaid charges of an automatic charge
// batch, moves each member's charge-through date back over the periods they covered, and drops
// the batch row once none of its charges is left.

#include "controls/core/zbvPeriods.h"
#include "platform/core/Decimal.h"

#include <QString>
#include <functional>

namespace fb {
class Attachment;
}

namespace processes {

namespace charge_deletion_messages {
inline const QString SDeletingCharges = QStringLiteral("Deleting Charges");
inline const QString SDeletingComplete = QStringLiteral("Deleting is complete");
inline const QString SCannotBeViewed = QStringLiteral("This transaction cannot be viewed");
inline const QString SPaymentProblem = QStringLiteral("Problem with payment and transaction.");
inline const QString SNotPaid = QStringLiteral("This charge has not been paid");
/// The question asked before a deletion, naming the unpaid and all charges of the batch.
QString ConfirmDelete(int chargeCount, int allChargeCount);
/// "Total Charges in Batch: n\n\nTotal Charge Amount: $x.xx"
QString BatchDetails(int count, const Decimal &total);
} // namespace charge_deletion_messages

/// Count and total of a batch's charges.
struct ChargeBatchTotals
{
    int Count = 0;
    Decimal Total;
};

/// What one deletion did.
struct ChargeDeletionResult
{
    int Deleted = 0;
    /// Charges of the list left in place: a continuous code whose date could not move back, or
    /// a charge another workstation settled after the list was read.
    int Kept = 0;
    bool BatchDeleted = false;
};

/// One deletion over one attachment. Each charge's code moves by its own period type (the
/// charge type's DATE_VARIABLE_TYPE), falling back to DefaultPeriodType for a code without one.
class ChargeBatchDeletion
{
public:
    explicit ChargeBatchDeletion(fb::Attachment &attachment);

    /// Charges of the batch not yet applied.
    int UnpaidCount(int chargeBatchId);
    ChargeBatchTotals BatchDetails(int chargeBatchId);

    /// Deletes the batch's unpaid charges in the order member, code, PAID_THRU_DATE descending,
    /// with their items and the history rows they marked, committing every CommitInterval
    /// deletions and at the last one. An error rolls back the open group and propagates; the
    /// groups already committed stay deleted.
    ChargeDeletionResult DeleteBatch(int chargeBatchId);

    TzbvPeriodType DefaultPeriodType = ptMonthly;
    int CommitInterval = 500;
    int RefreshInterval = 100;
    /// Called with the number of charges handled, every RefreshInterval and at the end.
    std::function<void(int handled)> ShowProgress;
    /// Called after each commit with the number of charges handled.
    std::function<void(int handled)> OnCommit;
    /// Called before each charge is handled (tests use it to fail on a given one).
    std::function<void(int chargeTableId)> BeforeCharge;

private:
    fb::Attachment &m_db;
};

} // namespace processes
