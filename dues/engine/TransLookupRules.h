#pragma once

// The decisions of the transaction search and the payment history that need no widget: what a
// quick entry searches, the member search statement with its values as parameters, the batch
// conditions of the user's preferences, and the history's filter and colours.

#include "framework/core/MainOptionRules.h"
#include "platform/core/Colors.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dues {

namespace transsearch_messages {
inline const QString SCaption = QStringLiteral("Search for a Transaction");
inline const QString SNoBatch = QStringLiteral("No batch available to search from");
inline const QString SNoCriteria = QStringLiteral("No search criteria provided, please try again");
inline const QString SSearching = QStringLiteral("Searching for matching transactions...");
inline const QString SNoMatch = QStringLiteral("No matching Transactions");
inline const QString SNotAvailable = QStringLiteral(
    "The requested transaction is not within the available batches. Please try again.");
inline const QString SOtherBatch =
    QStringLiteral("The requested transaction was found in a different batch. Proceed anyway?");
inline const QString SFound = QStringLiteral("Transaction Found!");
inline const QString SMoreThanOne = QStringLiteral("More than one record matches criteria");
inline const QString SAllBatches = QStringLiteral("All Available Batches");
inline const QString SBatchItem = QStringLiteral("Batch: ");
} // namespace transsearch_messages

enum TQuickSearchType {
    qsNone,
    qsName,
    qsCard,
    qsSSN,
    qsTransNum,
    qsReceiptNum,
    qsCustom,
    qsEmployeeID,
    qsCheckNo
};

/// What a search reads of the criteria edits.
struct TTransSearchCriteria
{
    QString QuickEdit;
    QString FirstName;
    QString TransactionNumber;
    QString ReceiptNumber;
    QString CheckNumber;
};

/// The kind of search the criteria ask for.
TQuickSearchType QuickSearchTypeOf(const TTransSearchCriteria &criteria);
/// A nine-character ID with its dashes (NNN-NN-NNNN); other entries unchanged.
QString SearchedMemberID(const QString &quickEdit);

/// A statement with its parameters, by name, in the order they appear.
struct TBoundSQL
{
    QStringList Lines;
    QList<QPair<QString, QVariant>> Params;
    QString text() const { return Lines.join(QLatin1Char('\n')); }
};

/// The batch scope of a member search and of the form's own batch list.
struct TTransSearchScope
{
    /// The "Batch:" item is chosen: only the starting batch.
    bool ChosenBatchOnly = true;
    int OriginalBatchTableID = 0;
    mainoption::TPermissionRecord Permissions;
    QDate WorkingPeriod, FirstOpenPeriod, LastOpenPeriod;
    QString User;
    /// The user's own batches also include the batches of UserPort.
    bool MyBatchesIncludePort = false;
    QString UserPort;
};

/// The SELECT of member searches, up to its WHERE.
QStringList TransSearchTemplate();
/// The member search: the template and one condition per line, every typed value a parameter.
TBoundSQL BuildMemberSearch(TQuickSearchType type, const TTransSearchCriteria &criteria,
                            const TTransSearchScope &scope);
/// The my-batches, open-batches and batch-date conditions of the preferences.
void AddPreferenceConditions(TBoundSQL &sql, const TTransSearchScope &scope);
/// The form's own batch list of the user's preferences.
TBoundSQL BuildValidBatchSQL(const TTransSearchScope &scope);
/// The statements of the number searches and their parameter.
inline const QString STransBDS =
    QStringLiteral("Select\n  T.TRANSACTION_TABLE_ID,  T.TRANSACTION_BATCH_TABLE_ID\nFrom "
                   "Member_Transaction T \nWhere Transaction_Number = :TransNum");
inline const QString SPaymentBDS =
    QStringLiteral("Select\n  T.TRANSACTION_TABLE_ID,  T.TRANSACTION_BATCH_TABLE_ID\nFrom "
                   "Member_Transaction T \nINNER Join Payment P\n   On "
                   "(P.Transaction_Table_ID=T.Transaction_Table_ID)\nWHERE P.RECEIPT_NUMBER = "
                   ":ReceiptNum");
inline const QString SPaymentCheckNoBDS =
    QStringLiteral("Select\n  T.TRANSACTION_TABLE_ID,  T.TRANSACTION_BATCH_TABLE_ID\nFrom "
                   "Member_Transaction T \nINNER Join Payment P\n   On "
                   "(P.Transaction_Table_ID=T.Transaction_Table_ID)\nWHERE P.CHECK_NUMBER = "
                   ":CheckNo");

/// What a number search found.
enum class TNumberSearchOutcome { InStartingBatch, NotAvailable, OtherBatchAccepted, AskUser };
/// Number searches: the rows' batches (in row order) against the starting batch and the
/// available ones.
TNumberSearchOutcome NumberSearchOutcome(const QList<int> &rowBatches, int startingBatch,
                                         const QList<int> &availableBatches, bool allBatches,
                                         int &chosenRow);

// ---- payment history

namespace history_messages {
inline const QString SCaption = QStringLiteral("Member Payment History");
inline const QString SDetailsCaption = QStringLiteral("Transaction Details");
inline const QString SVoided = QStringLiteral("Please note: This payment has been voided");
inline const QString SBalance = QStringLiteral("Balance:");
inline const QString STotal = QStringLiteral("Total");
} // namespace history_messages

/// The history filter of the three "Show:" boxes.
QString PaymentHistoryFilter(const QString &targetDivision, bool otherDivisions, bool charges,
                             bool payments);

struct THistoryRow
{
    QString Reconciled;
    QString AdjustmentCode;
    QString Voided;
    /// TOTAL_PAYMENT_AMOUNT below -0.001.
    bool NegativeTotal = false;
};

struct THistoryCellColors
{
    TColor Background = clNone;
    TColor Font = clNone;
};

/// The colours of one cell of an unselected row: unreconciled aqua, charges orange, a negative
/// total's cell orange, voided grey, later rules winning.
THistoryCellColors HistoryCellColors(const THistoryRow &row, const QString &fieldName);

} // namespace dues
