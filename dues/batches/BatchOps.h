#pragma once

// The batch window's operations on batches without widgets: close and reopen, delete, moving
// transactions, batch names, batch statistics and the insert of a new batch. Each takes the
// connection to write on and plain values, runs in the connection's open transaction when there
// is one (a TransactionScope joins it) or in one of its own, and answers a result the window
// turns into its messages. Every value reaches SQL as a parameter.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TSQLConnection;

namespace batchops {

/// Messages of the batch commands, byte for byte.
namespace messages {
inline const QString SNoBatchSelected = QStringLiteral("No batch selected");
inline const QString SMultipleBatchesSelected =
    QStringLiteral("Problem: multiple batches are selected.  Please select only one batch at a "
                   "time to close.");
inline const QString SCheckOffNotBalanced =
    QStringLiteral("Problem: Dues Check-off batch total does not match check amount.");
/// %1: the batch period as "mm/yyyy".
inline const QString SClosedPeriod =
    QStringLiteral("This batch cannot be edited.  The reporting period for this batch (%1) has "
                   "been closed.");
inline const QString SPrintPostReport = QStringLiteral("Print post report now?");
/// %1: the batch name.
inline const QString SAboutToClose = QStringLiteral("You are about to Close batch: %1.  Continue?");
inline const QString SNothingToDelete = QStringLiteral("Nothing to delete.");
/// %1: the number of transactions.
inline const QString SDeleteWithTransactions =
    QStringLiteral("You have chosen to delete a batch that contains %1 transaction(s).\rProceed?");
inline const QString SBatchDeleted = QStringLiteral("Batch deleted.");
inline const QString SNoBatchPresent = QStringLiteral("No batch present");
inline const QString SNoTransactionToMove = QStringLiteral("No Transaction to move");
inline const QString SNoBatchToMoveTo = QStringLiteral("No Batch to move transaction to");
/// %1: the database's message.
inline const QString SMoveProblem = QStringLiteral("Problem changing batch name: %1");
/// Said after "Problem changing batch name: " when the guard of a move matched no row.
inline const QString SMoveRefused =
    QStringLiteral("the transaction is no longer in its batch, or one of the two batches is "
                   "closed or of another period.");
/// %1 typed name, %2 period "mm/yy", %3 new name.
inline const QString SNameChanged =
    QStringLiteral("Batch %1 already exists in period %2. Batch Name is being changed to %3.");
inline const QString SNameInUse = QStringLiteral("This batch name is already in use. Try again");
/// Said when a close or reopen found the batch no longer in the state it was shown in.
inline const QString SBatchChangedMeanwhile =
    QStringLiteral("The batch was closed, reopened or deleted by another user.  Refresh the list "
                   "and try again.");
/// Said when another workstation is writing the batch (a payment being saved) at that moment.
inline const QString SBatchBusy = QStringLiteral(
    "Another user is saving a transaction in this batch.  Please try again in a moment.");
} // namespace messages

/// The batch type whose batches must balance against their check when closed.
inline const QString SCheckOffBatchType = QStringLiteral("DUES CHECK-OFF");
/// The name used by an automatically made batch when no default name is configured.
inline const QString SAutoBatchNamePrefix = QStringLiteral("Payment Batch ");

// ---- closing and reopening

enum class CloseResult {
    Closed,
    /// The batch was not open (closed or deleted by someone else): nothing changed.
    NotOpen,
    /// A check-off batch whose payments do not add up to its check amount: nothing changed.
    NotBalanced,
    /// Another transaction holds the batch row (a payment being saved): nothing changed.
    Busy,
};

struct CloseOutcome
{
    CloseResult Result = CloseResult::NotOpen;
    /// The payments' total computed under the close's lock (check-off batches only).
    Currency PaymentTotal;
    Currency CheckAmount;
};

/// Closes one open batch: RECONCILED 'T', RECONCILE_DATE `now`. The guarded update takes the
/// batch row's lock first; a check-off batch's payment total is then computed under that lock
/// and must equal CHECK_AMOUNT to the cent, else the close is undone. Raises database errors
/// other than a lock conflict.
CloseOutcome CloseBatch(TSQLConnection &connection, int batchID, TDateTime now);

enum class ReopenResult {
    Reopened,
    /// The batch's period lies before the first open period: nothing changed.
    ClosedPeriod,
    /// The batch was not closed (reopened or deleted by someone else): nothing changed.
    NotClosed,
    Busy,
};

/// Reopens one closed batch (RECONCILED 'F', RECONCILE_DATE cleared) when its BATCH_PERIOD is
/// not before `firstOpenPeriod`; the period test is part of the guarded update.
ReopenResult ReopenBatch(TSQLConnection &connection, int batchID, const QDate &firstOpenPeriod);

/// The edition's first open period: the last day of the month of `today`. Batches carry the
/// end of their creation month as period, so they reopen only in that month.
QDate EditionFirstOpenPeriod(const QDate &today);
/// True when the period of a batch is closed: `firstOpenPeriod` lies after `batchPeriod`.
bool IsClosedPeriod(const QDate &batchPeriod, const QDate &firstOpenPeriod);
/// The closed-period message for a batch of that period.
QString ClosedPeriodMessage(const QDate &batchPeriod);
/// The error for closing `selected` batches at once in the edition window; empty when exactly
/// one is selected.
QString CloseSelectionError(int selected);

// ---- deleting

/// The number of transactions in the batch.
int CountBatchTransactions(TSQLConnection &connection, int batchID);
/// The question asked before deleting a batch holding `transactions`; empty when there are
/// none (an empty batch is deleted without a question).
QString DeleteQuestion(int transactions);
/// Deletes the batch and its transactions through DELETE_TRANSACTION_BATCH, which refuses a
/// closed batch, voided transactions and transactions whose charges another payment settled,
/// and records the deletion in the hidden audit first. Raises the procedure's error; nothing is
/// deleted then.
void DeleteBatch(TSQLConnection &connection, int batchID);

// ---- the users a batch is shared with

/// The users other than the owner that USER_TRANSACTION_BATCH lists for the batch, in order.
QStringList SharedBatchUsers(TSQLConnection &connection, int batchID, const QString &owner);
/// The users a batch may be shared with: members of a role of the dues application or of a
/// role no application claims, other than the owner, in order.
QStringList ShareableBatchUsers(TSQLConnection &connection, const QString &owner);
/// Writes the change of the batch's sharing list from `before` to `after` (rows of users left
/// out are deleted, new ones inserted; the owner's row is never touched), in one transaction.
void ApplySharedBatchUsers(TSQLConnection &connection, int batchID, const QString &owner,
                           const QStringList &before, const QStringList &after);

// ---- the employer of a check-off batch

/// Changes the employer of a batch through FIX_EMPLOYER_ON_DCO_BATCH, in one transaction: the
/// batch's employer and name, its transactions' employer and the current employer of its
/// members who were with the old one. Raises the procedure's error (a closed batch, an unknown
/// employer, an employer changed meanwhile); nothing is written then.
void ChangeBatchEmployer(TSQLConnection &connection, int batchID, const QString &oldEmployerCode,
                         const QString &newEmployerCode);

// ---- moving transactions

/// Moves transactions from one batch to another. One guarded statement per transaction
/// re-checks that the transaction is still in `fromBatchID`, that both batches are open and
/// that they have the same period. All or none: the first refusal or error undoes the moves
/// before it. Answers true when every transaction moved, false (nothing moved) when a guard
/// refused; database errors are raised as "Problem changing batch name: " + their message.
bool MoveTransactions(TSQLConnection &connection, const QList<int> &transactionIDs, int fromBatchID,
                      int toBatchID);

// ---- names

/// `name` when no batch of that period carries it, else the first of name_1, name_2, ... that
/// none does.
QString ProposeUniqueBatchName(TSQLConnection &connection, const QString &name,
                               const QDate &period);
/// The message shown when the name had to change (period as "mm/yy").
QString NameChangedMessage(const QString &typed, const QDate &period, const QString &proposed);
/// Whether the owner's open batches named `name` are more than the limit that applies: 0 for
/// a new batch, 1 for an edited batch whose name changed; an edited batch keeping its name is
/// never refused.
bool BatchNameInUse(TSQLConnection &connection, const QString &name, const QString &owner,
                    bool newBatch, const QString &originalName);
/// The name a new batch gets from the option "DefaultBatchNameCode": "Name+Date" gives the user,
/// a blank and today as "mm/dd/yyyy"; "Name+Period" the user, a blank and the working period
/// text; "None" or empty nothing (or, when `autoCreate`, "Payment Batch " + today); any other
/// value itself.
QString DefaultBatchName(const QString &nameCode, const QString &user, const QDate &today,
                         const QString &workingPeriodText, bool autoCreate);

// ---- statistics

struct BatchDetails
{
    qint64 Transactions = 0;
    qint64 AppliedPayments = 0;
    qint64 UnappliedPayments = 0;
    Currency PaymentTotal;
    Currency Credit;
    Currency Gross;
    double Hours = 0;
    qint64 Payments() const { return AppliedPayments + UnappliedPayments; }
};

/// The statistics of the batches, summed; transactions with status bit 8192 are left out.
/// No batch gives zeros.
BatchDetails GetBatchDetails(TSQLConnection &connection, const QList<int> &batchIDs);
/// The information text: "Details for Batch: "NAME"" for one batch, "Details for Multiple
/// Batches:" for several, then the figures.
QString FormatBatchDetails(const BatchDetails &details, int selectedCount,
                           const QString &batchCode);

// ---- new batches

/// The columns of a new batch row. Empty texts and null dates are written as null.
struct NewBatchRow
{
    /// 0: the next key of GENERATE_TRANS_BATCH_TABLE_ID.
    int ID = 0;
    QString Code;
    QString TypeCode;
    QString Owner;
    TDateTime BatchDate;
    QDate Period;
    QString CheckNumber;
    QDate ChargeDate;
    QDate ReferenceDate;
    QString PortCode;
    QString DivisionCode;
};

/// Inserts an open batch and answers its key.
int InsertBatch(TSQLConnection &connection, const NewBatchRow &row);

} // namespace batchops
