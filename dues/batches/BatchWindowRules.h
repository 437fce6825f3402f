#pragma once

// The decisions of the batch window that need no widget: which page the transaction area shows,
// the batch list's statement with the user's selection preferences as parameters, which buttons
// are enabled, the text that states the preferences, the choices of the selection dialog and the
// batch search statement.

#include "dues/engine/TransLookupRules.h"
#include "framework/core/MainOptionRules.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace dues {

namespace batchwin_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
inline const QString SBaseCaption = QStringLiteral("Payments and Activities / Batches");
inline const QString SEditionCaption = QStringLiteral("Manage Batches and Payments");
inline const QString SDisplayQuestion = QStringLiteral("This could take some time, continue?");
inline const QString SUnableToFindBatch = QStringLiteral("Unable to find batch");
inline const QString STransactionNotFound = QStringLiteral("Transaction not found.");
inline const QString SPeriodSettingsChanged = QStringLiteral(
    "The default period settings have been changed since this form was last opened.  The period "
    "settings on this form will now be updated accordingly.");
inline const QString SMyBatchesOnly = QStringLiteral("My batches only.");
inline const QString SOpenBatchesOnly = QStringLiteral("Open batches only.");
inline const QString SWorkingPeriodLine = QStringLiteral("Batches in Working Period: ");
inline const QString SSelectedPeriodLine = QStringLiteral("Batches in Period: ");
inline const QString SOpenPeriodsLine = QStringLiteral("Batches within Open Periods: ");
inline const QString SDatedFrom = QStringLiteral("Batches dated from: ");
inline const QString SDatedTo = QStringLiteral(" to ");
inline const QString SCurrentMonthLine = QStringLiteral("Batches in the current month");
inline const QString SCloseBatch = QStringLiteral("Close Batch");
inline const QString SOpenBatch = QStringLiteral("Open Batch");
inline const QString SCloseBatchHint =
    QStringLiteral("Press to close batch and prevent editing of transactions");
inline const QString SOpenBatchHint =
    QStringLiteral("Press to reopen batch and allow editing of transactions");
inline const QString SEditTrans = QStringLiteral("&Edit Trans");
inline const QString SViewTrans = QStringLiteral("Vi&ew Trans");
inline const QString SAllowMultiSelect = QStringLiteral("Allow Multi-Select");
/// The explanation of the large-batch page, line by line.
inline const QStringList SLargeSheetLines = {
    QString(),
    QStringLiteral("This batch has a large number of transactions so individual transaction will "
                   "not be displayed. "),
    QStringLiteral(
        "The number of transactions which triggers this message can be changed in user options."),
    QString(),
    QStringLiteral("Use Insert Trans to add transactions."),
    QStringLiteral("Use Find Trans to locate and edit transactions."),
    QStringLiteral("Use the button below to force transactions to be displayed anyway, but this "
                   "could take some "),
    QStringLiteral("time.")};
// The selection dialog.
inline const QString SSelectionCaption = QStringLiteral("Select Batches to Display");
inline const QString SInvalidPeriod =
    QStringLiteral("Invalid Period.  Please choose a valid Period.");
inline const QString SInvalidDates =
    QStringLiteral("Invalid Dates for Date Range.  Please choose valid dates.");
// The batch search.
inline const QString SFindBatchCaption = QStringLiteral("Search for transaction batch");
} // namespace batchwin_messages

/// What the transaction area shows.
enum TzbvTransMode { tmNone, tmNormal, tmLarge };

/// The batch key no batch has: the transaction list opens empty with it.
inline constexpr int NoBatchParameter = -99998887;
/// The display limit once the user asked to see a large batch anyway.
inline constexpr int UnlimitedTransactionDisplay = 999999;

/// tmNone for an empty batch list or batch, tmLarge above the limit, else tmNormal.
TzbvTransMode TransModeFor(bool batchListEmpty, int transactionCount, int displayLimit);

/// The batch list statements, line by line, up to and including their WHERE.
QStringList BaseBatchListSQL();
QStringList EditionBatchListSQL();
/// The transaction list statements, without their ORDER BY (kept apart so filters can follow
/// the WHERE).
QStringList BaseTransListSQL();
QStringList EditionTransListSQL();
inline const QString STransListOrderBy = QStringLiteral("Order by T.Transaction_Number");
inline const QString SBatchListOrderBy =
    QStringLiteral("ORDER BY B.BATCH_DATE, B.TRANSACTION_BATCH_TABLE_ID");
inline const QString SSizeQuery =
    QStringLiteral("Select count(*) from Member_Transaction\n"
                   "where Transaction_Batch_Table_ID=:Transaction_Batch_Table_ID");

/// Appends one condition to a statement whose last line holds its WHERE clause.
void AddBatchCondition(TBoundSQL &sql, const QString &condition);
/// The open-batch condition.
void AddReconciledCondition(TBoundSQL &sql);
/// The period condition of the preference (prWorking, prSelected, prOpen; nothing otherwise).
void AddPeriodCondition(TBoundSQL &sql, const mainoption::TPermissionRecord &permissions,
                        const QDate &workingPeriod, const QDate &firstOpenPeriod,
                        const QDate &lastOpenPeriod);
/// Batch dates from `from` up to the end of `to`.
void AddBatchDateRange(TBoundSQL &sql, const QDate &from, const QDate &to);
/// The edition's range: the two dates when both are set, else the month of `today`.
void EditionBatchDateRange(const QDate &from, const QDate &to, const QDate &today, QDate &rangeFrom,
                           QDate &rangeTo);
/// The batches linked to `user` in USER_TRANSACTION_BATCH.
void AddMyBatchesCondition(TBoundSQL &sql, const QString &condition, const QString &paramName,
                           const QString &user);
/// The transaction filters of the hidden "View Transactions" boxes (0: all).
TBoundSQL BuildTransSQL(const QStringList &design, int entranceStatus, int leaveStatus);

/// What the button states read of the window.
struct TBatchWindowState
{
    bool ListOpen = false;
    bool ListEmpty = true;
    /// RECONCILED of the current batch ("" when there is none).
    QString Reconciled;
    QDate BatchPeriod;
    QDate FirstOpenPeriod;
    TzbvTransMode Mode = tmNone;
    bool TransListEmpty = true;
};

struct TBatchButtonStates
{
    bool NewBatch = false, FindBatch = false, EditBatch = false, BatchDetails = false,
         Journal = false, TransList = false, LabelEnv = false, FindTrans = false, MoveTrans = false,
         DeleteBatch = false, Reconcile = false, InsertTrans = false, RepeatInsert = false,
         AddPerson = false, EditTrans = false;
    QString ReconcileCaption, ReconcileHint, EditTransCaption;
};

/// A batch is closed unless RECONCILED is "F".
bool BatchIsClosed(const QString &reconciled);
/// A closed batch may be reopened while its period is not before the first open period.
bool ReopenAllowed(const TBatchWindowState &state);
/// The base window's rule for every button.
TBatchButtonStates BaseButtonStates(const TBatchWindowState &state);

/// The lines of the selection text box. `dateLine` is the date restriction's line (empty: none).
QStringList SelectionMemoLines(const mainoption::TPermissionRecord &permissions,
                               const QString &workingPeriodText, const QString &preferredPeriodText,
                               const QString &dateLine);
/// The base line of a date restriction ("Batches dated from: ... to ...").
QString BatchDateMemoLine(const QDate &from, const QDate &to);
/// The edition's line: the base line when either date is set, else the current month.
QString EditionBatchDateMemoLine(const QDate &from, const QDate &to);

/// The edition selection dialog's date choice.
enum class TBatchDateChoice { CurrentMonth, CustomDates, NoRestriction };

/// What the selection dialog shows when it closes.
struct TBatchSelectionChoice
{
    bool MyBatchesOnly = false;
    bool OpenBatchesOnly = false;
    /// The period box is enabled and ticked, with the spinner's date.
    bool PeriodBoxChecked = false;
    QDate Period;
    bool DateBoxChecked = false;
    QDate FromDate, ToDate;
};

/// The options the selection dialog writes, as text.
struct TBatchSelectionOptions
{
    QString UserWantsBatchDates;
    QDate UserWantsBatchDateStart, UserWantsBatchDateEnd;
    bool UserWantsClosedBatches = false;
    bool UserWantsOthersBatches = false;
    QString UserWantsBatchPeriod;
};

/// Applies the dialog's choices to the record and answers the options to store.
/// `editionPeriods` is the edition's rule (the period preference is always prAny);
/// `workingPeriod` decides between prWorking and prSelected; `periodText` is the spinner's text.
TBatchSelectionOptions ApplyBatchSelection(mainoption::TPermissionRecord &record,
                                           const TBatchSelectionChoice &choice, bool editionPeriods,
                                           const QDate &workingPeriod, const QString &periodText);
/// OK's date test: both dates on or after 9 January 1900 when the dates matter.
bool BatchSelectionDatesValid(bool dateBoxChecked, bool datesMatter, const QDate &from,
                              const QDate &to);

/// The edition batch search: batch name (containing, case as typed), deposit date on or after,
/// report number (exact) and owner; own batches only by BATCH_OWNER.
struct TBatchSearchCriteria
{
    QString BatchName;
    QDate DepositDateFrom;
    QString ReportNumber;
    QString Owner;
    bool MyBatchesOnly = false;
    QString User;
    /// The window's extra values: open only, date range.
    bool OpenOnly = false;
    QDate BatchDateFrom, BatchDateTo;
};
TBoundSQL BuildBatchSearchSQL(const TBatchSearchCriteria &criteria);

} // namespace dues
