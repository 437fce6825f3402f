#pragma once

// The dues office's year-end and quarterly work, widget-free: quarterly dues by division,
// balance adjustments, bulk termination of suspended members, the year-end adjustment file, the
// removal of a charge batch and the dues check-off clean-up. Every write goes to the database
// named (the central data module's by default); the windows gather values, call these and show
// what comes back. Money travels as parameters, never as text in a statement.

#include "framework/core/GenutilSql.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

/// Messages, byte for byte.
namespace yearend_messages {
// Quarterly charges
inline const QString SNoDivisionsSelected = QStringLiteral("No divisions selected");
inline const QString SProceedQuarterly =
    QStringLiteral("This will create quarterly dues charges for all selected divisions, proceed?");
inline const QString SChargesCreatedFor = QStringLiteral(" Charges created for ");
inline const QString SChargeProcessingComplete = QStringLiteral("Charge processing complete.  ");
// Balance adjustments
inline const QString SBalanceAdjustmentsComplete = QStringLiteral("Balance Adjustments complete");
inline const QString SInactiveComplete =
    QStringLiteral("Balance Adjustments complete.\nA report with the charges created will now be "
                   "shown.");
// Termination
inline const QString SErrorTerminating = QStringLiteral("Error terminating members.");
inline const QString SNoDateSelected = QStringLiteral("No date selected!");
inline const QString STermNote = QStringLiteral("TERM NGS");
inline const QString SProcessingTerminations = QStringLiteral("Processing Terminations...");
inline const QString SOpenSpreadsheet = QStringLiteral("Open terminated member spreadsheet now?");
// Year-end import
inline const QString SSelectDivision = QStringLiteral("Please Select a Division Code");
inline const QString SSelectFile = QStringLiteral("Please Select an Import File");
inline const QString SNoteBlank = QStringLiteral("Warning Only : Note is all Blanks");
inline const QString SConfirmSelections = QStringLiteral(
    "Make sure your Selections are CORRECT then\n\n  Click OK otherwise Click CANCEL");
inline const QString SUserCanceled = QStringLiteral("User CANCELED Import");
/// An amount column that holds no amount the file may hold (the column's text follows): the
/// line is skipped whole.
inline const QString SAdjustmentNotAnAmount =
    QStringLiteral("  because Adjustment Amount is not an amount : ");
inline const QString SDuesNotAnAmount = QStringLiteral("  because Dues Amount is not an amount : ");
inline const QString SMemberNotFound = QStringLiteral(">>>  Error : Member_id not found");
inline const QString SDatabaseUpdateFailed = QStringLiteral("Database Update Failed");
// Charge batch removal
inline const QString SBatchDeleted = QStringLiteral("Batch has been Deleted ");
inline const QString SBatchNotDeleted = QStringLiteral("Batch NOT Deleted ");
inline const QString SBatchRolledBack = QStringLiteral("Batch NOT Deleted : Rolded Back");
/// A batch with a charge that payments have settled, or an open item of the charge engine, is
/// part of the members' payment history and is not removed.
inline const QString SBatchHasSettledCharges =
    QStringLiteral("Batch %1 holds applied charges or open items and cannot be deleted.");
// Check-off clean-up
inline const QString SClearDCOQuestion = QStringLiteral(
    "You are about to clear the \"DCO\" flag and employer listed for each person included on the "
    "list.  Proceed?");
inline const QString SClearDCODone =
    QStringLiteral("Dues checkoff and employers changed for these members.");
} // namespace yearend_messages

/// Statement texts; every value is a parameter.
namespace yearend_sql {
inline const QString SQuarterlyDues = QStringLiteral(
    "SELECT CHARGECOUNT FROM CREATE_DIVISION_QUARTERLY_DUES(:DIVISION_CODE, :QUARTER_DATE, "
    ":CHARGE_DATE)");
inline const QString SBalanceAdjustmentQuery = QStringLiteral(
    "Select GBA.*, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, M.MI from "
    "GET_BALANCE_ADJUSTMENTS(:IN_YEAR,:FILTER_DIVISION_CODE,:FILTER_EMPLOYER_CODE) GBA "
    "join MEMBER M on M.MEMBER_TABLE_ID = GBA.MEMBER_TABLE_ID "
    "order by GBA.MEMBER_DIVISION_CODE, GBA.EMPLOYER_CODE, M.LAST_NAME, M.FIRST_NAME");
inline const QString SCreateBalanceAdjustments = QStringLiteral(
    "SELECT ADJUSTMENTCOUNT FROM CREATE_BALANCE_ADJUSTMENTS(:IN_DATE , :SELECTED_DIVISION_CODE, "
    ":SELECTED_EMPLOYER_CODE)");
inline const QString SInactiveBalanceAdjustmentQuery = QStringLiteral(
    "Select GBA.*, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, M.MI from "
    "GET_INACTIVE_BAL_ADJUSTMENTS GBA join MEMBER M on M.MEMBER_TABLE_ID = GBA.MEMBER_TABLE_ID "
    "order by GBA.MEMBER_DIVISION_CODE, GBA.EMPLOYER_CODE, M.LAST_NAME, M.FIRST_NAME");
inline const QString SCreateInactiveBalanceAdjustments =
    QStringLiteral("SELECT ADJUSTMENTCOUNT FROM CREATE_INACTIVE_BAL_ADJUSTMENTS(:cbtid)");
inline const QString SDivisions = QStringLiteral(
    "SELECT MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION, DIVISION_NAME FROM MEMBER_DIVISION_CODE "
    "ORDER BY MEMBER_DIVISION_CODE");
inline const QString SEmployers = QStringLiteral(
    "Select EMPLOYER_NAME, EMPLOYER_CODE, DIVISION_CODE FROM EMPLOYER order by DIVISION_CODE, "
    "EMPLOYER_NAME");
/// The suspended members and their balances (the termination window's list).
/// Statements that name the reserved column COMMENT keep its quotes: they run without the
/// quote fix.
inline const QString SSuspendedMembers = QStringLiteral(
    "SELECT M.KRQ_ID, T.DESCRIPTION AS MEMBER_TYPE, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, "
    "M.MEMBER_DIVISION_CODE, MAX(A.ACTIVITY_DATE) AS SUSPENION_DATE, "
    "COALESCE((SELECT S.CHARGE_BALANCE FROM MEMBER_CHARGE_STATUS S WHERE S.MEMBER_TABLE_ID = "
    "M.MEMBER_TABLE_ID AND S.CHARGE_CODE = 'A'), 0) AS DUES_BALANCE, "
    "COALESCE((SELECT S.CHARGE_BALANCE FROM MEMBER_CHARGE_STATUS S WHERE S.MEMBER_TABLE_ID = "
    "M.MEMBER_TABLE_ID AND S.CHARGE_CODE = '2'), 0) AS INIT_BALANCE, M.MEMBER_TABLE_ID "
    "FROM MEMBER M JOIN MEMBER_ACTIVITY A ON A.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID "
    "AND A.ACTIVITY_CODE = 'MEMBER STATUS' AND A.NEW_VALUE = 'S' "
    "LEFT JOIN MEMBER_TYPE_CODE T ON T.MEMBER_TYPE_CODE = M.MEMBER_TYPE_CODE "
    "WHERE M.MEMBER_STATUS_CODE = 'S' "
    "GROUP BY M.KRQ_ID, T.DESCRIPTION, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, "
    "M.MEMBER_DIVISION_CODE, M.MEMBER_TABLE_ID ORDER BY M.LAST_NAME");
inline const QString STerminationActivity = QStringLiteral(
    "INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, ACTIVITY_DATE, "
    "ACTIVITY_CODE, FIELD_NAME, PRIOR_VALUE, NEW_VALUE, \"COMMENT\", CREATE_DATE, USER_CODE, "
    "DELETED, "
    "MEMBER_DIVISION_CODE, ACTIVITY_DETAIL, NEW_DESCRIPTION) VALUES (NEXT VALUE FOR "
    "MEMBER_ACTIVITY_TABLE_ID, :MEMBER_TABLE_ID, :ACTIVITY_DATE, 'MEMBER STATUS', "
    "'MEMBER_STATUS_CODE', 'S', 'Z', 'IAW International Constitution, Article III, Section 6.', "
    "current_timestamp, 'BULK TERMINATION', 'F', :MEMBER_DIVISION_CODE, 'Changed from SUSPENDED "
    "to TERMINATED',null)");
/// A write-off: no transaction or payment stands behind it, so both keys stay null.
inline const QString STerminationCharge = QStringLiteral(
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, TRANSACTION_TABLE_ID, "
    "CHARGE_BATCH_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_NUMBER, CHARGE_DATE, "
    "CHARGE_PERIOD, CHARGE_QUANTITY, CHARGE_UNIT_COST, CHARGE_AMOUNT, PAID_FROM_DATE, "
    "PAID_THRU_DATE, APPLIED, CONTROL_FLAG, CHARGE_SUBCODE, MASTER_CHARGE_TABLE_ID, CHARGE_COUNT, "
    "PAID_PERIOD, SHOP_FIELD_CODE, CHARGE_BALANCE) VALUES (:CHARGE_TABLE_ID, :MEMBER_TABLE_ID, "
    "NULL, NULL, NULL, :CHARGE_CODE, null, :CHARGE_DATE, :CHARGE_DATE, 1, NULL, :CHARGE_AMOUNT, "
    ":CHARGE_DATE, :CHARGE_DATE, 'F', NULL, :CHARGE_SUBCODE, NULL, NULL, NULL, NULL, NULL)");
inline const QString SChargeNote =
    QStringLiteral("INSERT INTO CHARGE_NOTE (CHARGE_TABLE_ID, CHARGE_NOTE) VALUES "
                   "(:CHARGE_TABLE_ID, :CHARGE_NOTE)");
inline const QString SNextChargeKey =
    QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_CHARGE_TABLE_ID");
// Year-end import
inline const QString SInsertChargeBatch = QStringLiteral(
    "INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, BATCH_CODE, BATCH_DATE, BATCH_PERIOD, "
    "BATCH_OWNER, RECONCILED) VALUES (:CHARGE_BATCH_TABLE_ID, :BATCH_CODE, CURRENT_TIMESTAMP, "
    ":BATCH_PERIOD, LEFT(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'ZBV_USER_NAME'), CURRENT_USER), "
    "35), 'F')");
inline const QString SInsertAdjustment = QStringLiteral(
    "Insert into Charge (Charge_Table_Id, Charge_batch_Table_ID, Member_Table_Id, Charge_Code, "
    "Charge_date, paid_from_date, paid_thru_date, Charge_Quantity, Charge_Amount, Applied, "
    "Control_Flag, Charge_SubCode) values (:CHARGE_TABLE_ID, :CHARGE_BATCH_TABLE_ID, "
    ":MEMBER_TABLE_ID, 'A', :YEAR_DATE, :YEAR_DATE, :YEAR_DATE, 1, :CHARGE_AMOUNT, 'F', 3, "
    ":CHARGE_SUBCODE)");
inline const QString SInsertAdjustmentNote =
    QStringLiteral("Insert into Charge_Note (Charge_Table_Id, Charge_Note) values "
                   "(:CHARGE_TABLE_ID, :CHARGE_NOTE)");
inline const QString SUpdateDuesAmount =
    QStringLiteral("Update Member r set    r.DUES_AMOUNT = :DUES_AMOUNT Where   member_table_id = "
                   ":MEMBER_TABLE_ID");
inline const QString SMemberByFvox = QStringLiteral(
    "Select MEMBER_TABLE_ID,Member_Division_Code,Dues_Amount from MEMBER where FVOX_Member_Id = "
    ":ID and Member_Division_Code = :DIVISION");
inline const QString SMemberByGovId = QStringLiteral(
    "Select MEMBER_TABLE_ID,Member_Division_Code,Dues_Amount from MEMBER where E_MEMBER_ID = "
    ":ID and Member_Division_Code = :DIVISION");
// Charge batch dialog
inline const QString SBatchCharges = QStringLiteral(
    "SELECT C.CHARGE_BATCH_TABLE_ID, C.CHARGE_AMOUNT, C.CHARGE_DATE, M.MEMBER_ID, M.LAST_NAME, "
    "M.FIRST_NAME, C.CHARGE_CODE, N.CHARGE_NOTE, C.MEMBER_TABLE_ID FROM CHARGE C LEFT JOIN "
    "CHARGE_NOTE N ON "
    "N.CHARGE_TABLE_ID = C.CHARGE_TABLE_ID LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "C.MEMBER_TABLE_ID WHERE C.CHARGE_BATCH_TABLE_ID = :BATCH ORDER BY C.CHARGE_TABLE_ID");
inline const QString SBatchTotals = QStringLiteral(
    "SELECT COUNT(*), COALESCE(SUM(CHARGE_AMOUNT), 0) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = "
    ":BATCH");
inline const QString SBatchSettled = QStringLiteral(
    "SELECT COUNT(*) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = :BATCH AND (APPLIED = 'T' OR "
    "CHARGE_ORIGIN = 'O')");
inline const QString SDeleteBatchNotes = QStringLiteral(
    "DELETE FROM CHARGE_NOTE WHERE CHARGE_TABLE_ID IN (SELECT CHARGE_TABLE_ID FROM CHARGE WHERE "
    "CHARGE_BATCH_TABLE_ID = :BATCH)");
inline const QString SDeleteBatchCharges =
    QStringLiteral("DELETE FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = :BATCH");
// Check-off clean-up
inline const QString SDCOCleanup = QStringLiteral(
    "SELECT * FROM (SELECT M.LAST_NAME, M.FIRST_NAME, M.MI, M.MEMBER_TABLE_ID, "
    "M.MEMBER_DIVISION_CODE, M.MEMBER_TYPE_CODE, M.MEMBER_ID, M.EMPLOYER_CODE, E.EMPLOYER_NAME, "
    "D.DIVISION_DESCRIPTION, COALESCE((SELECT MAX(T.TRANSACTION_DATE) FROM MEMBER_TRANSACTION T "
    "WHERE T.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND T.DUES_CHECK_OFF = 'T'), "
    "CAST('2011-01-01' AS TIMESTAMP)) AS LAST_DCO_PAYMENT_DATE, M.ADDRESS_1, M.ADDRESS_2, M.CITY, "
    "M.STATE, M.ZIP AS POSTAL_CODE, M.DUES_AMOUNT, S.CHARGE_BALANCE, M.DUES_CHECK_OFF "
    "FROM MEMBER M JOIN MEMBER_CHARGE_STATUS S ON S.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND "
    "S.CHARGE_CODE = 'A' LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = M.EMPLOYER_CODE "
    "LEFT JOIN MEMBER_DIVISION_CODE D ON D.MEMBER_DIVISION_CODE = M.MEMBER_DIVISION_CODE "
    "WHERE M.MEMBER_STATUS_CODE = 'A' AND M.DUES_CHECK_OFF = 'T' AND M.MEMBER_TYPE_CODE IN "
    "('MEMBER', 'APPLICANT') AND M.DUES_AMOUNT > 0.01 AND S.CHARGE_BALANCE < -0.01) X "
    "WHERE X.LAST_DCO_PAYMENT_DATE < :CutoffDate ORDER BY X.LAST_NAME, X.FIRST_NAME, X.MI");
inline const QString SDCOActivity = QStringLiteral(
    "INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, ACTIVITY_DATE, "
    "ACTIVITY_CODE, ACTIVITY_DETAIL, PRIOR_VALUE, NEW_VALUE, FIELD_NAME, \"COMMENT\", CREATE_DATE, "
    "USER_CODE, DELETED, MEMBER_DIVISION_CODE) VALUES (NEXT VALUE FOR MEMBER_ACTIVITY_TABLE_ID, "
    ":MEMBER_TABLE_ID, :ACTIVITY_DATE, 'DUES', 'Change from DCKO to INDP', 'T', 'F', "
    "'DUES_CHECK_OFF', 'Lack of DCO Payment received', CURRENT_TIMESTAMP, "
    "LEFT(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'ZBV_USER_NAME'), CURRENT_USER), 35), 'F', "
    ":MEMBER_DIVISION_CODE)");
} // namespace yearend_sql

namespace yearend {

// ------------------------------------------------------------------ quarterly charges

/// One division box of the quarterly charges: its code and caption.
struct TQuarterlyDivision
{
    QString Code;
    QString Caption;
};

/// The last day of the date's calendar quarter.
QDate QuarterEnd(const QDate &Date);

/// One call of CREATE_DIVISION_QUARTERLY_DUES in a transaction of its own (joined when one is
/// open), committed; a failure rolls it back and raises. Answers the charges created.
int CreateDivisionQuarterlyDues(const QString &DivisionCode, const QDate &QuarterDate,
                                const QDateTime &ChargeDate,
                                const QString &DatabaseName = Genutil::MainDatabaseName);

/// Every division in order, each committed on its own; the result text has one line per
/// division: "<n> Charges created for <caption>". An error ends the run with that error;
/// divisions done before it stay committed. `Done` (optional) is told of each division.
QString CreateQuarterlyCharges(const QVector<TQuarterlyDivision> &Divisions,
                               const QDate &QuarterDate, const QDateTime &ChargeDate,
                               const QString &DatabaseName = Genutil::MainDatabaseName);

// ------------------------------------------------------------------ balance adjustments

/// A year-end selection: the year's date, a division code and an employer code (none: all).
struct TBalanceSelection
{
    QDate Year;
    std::optional<QString> DivisionCode;
    std::optional<QString> EmployerCode;
};

/// The parameters of SBalanceAdjustmentQuery for the selection (null for "all").
Genutil::TSQLParamValues BalanceAdjustmentParams(const TBalanceSelection &Selection);

/// CREATE_BALANCE_ADJUSTMENTS for the selection in one transaction; a failure rolls back and
/// raises. Answers the adjustments written.
int CreateBalanceAdjustments(const TBalanceSelection &Selection,
                             const QString &DatabaseName = Genutil::MainDatabaseName);

/// CREATE_INACTIVE_BAL_ADJUSTMENTS in one transaction with a new charge batch key (handed back
/// in `ChargeBatchKey`); a failure rolls back and raises. Answers the adjustments written.
int CreateInactiveBalanceAdjustments(int &ChargeBatchKey,
                                     const QString &DatabaseName = Genutil::MainDatabaseName);

// ------------------------------------------------------------------ termination

/// One row of the termination list, with what the window holds beside the database values.
struct TSuspendedMember
{
    int MemberTableID = 0;
    QString DivisionCode;
    QString LastName;
    QDate SuspensionDate;
    Decimal DuesBalance;
    Decimal InitBalance;
    QDate EffectiveDate;
    bool Processed = false;
    // Shown only.
    QString KrqId;
    QString MemberType;
    QString MemberId;
    QString FirstName;
};

/// The suspended members with their balances, ordered by last name.
QVector<TSuspendedMember>
ReadSuspendedMembers(const QString &DatabaseName = Genutil::MainDatabaseName);

/// The suspension date plus 12 calendar months.
QDate DefaultEffectiveDate(const QDate &SuspensionDate);

/// Terminates every member with an effective date who is not yet processed, in list order, in
/// one transaction: the status activity (the member's status follows from it), and for each
/// balance that is not zero a write-off charge of the opposite amount with the note "TERM NGS".
/// An open transaction of the connection is committed first. Any error rolls the whole run back
/// and raises "Error terminating members." with the error's text; only a committed run marks its
/// rows processed. `Progress` (optional) is told of each row's position. Answers the members
/// terminated.
int TerminateMembers(QVector<TSuspendedMember> &Members,
                     const std::function<void(int Position)> &Progress = {},
                     const QString &DatabaseName = Genutil::MainDatabaseName);

// ------------------------------------------------------------------ year-end adjustment file

/// One line split into its columns (three empty columns appended first, so short lines give
/// empty texts; a double-quoted column may hold commas).
struct TYearEndLine
{
    QString Id;
    QString AdjustText;
    QString DuesText;
};
TYearEndLine SplitYearEndLine(const QString &Line);

/// Choices of one import run.
struct TYearEndOptions
{
    int Year = 0;
    QString DivisionCode;
    QString DivisionText;
    QString FileName;
    QString Note;
    bool ValidateOnly = false;
};

/// What a run did: its charge batch key (0 in validation), the counts and the three logs.
struct TYearEndResult
{
    int BatchKey = 0;
    int Lines = 0;
    int Updated = 0;
    int Bad = 0;
    bool Canceled = false;
    QStringList Debug;
    QStringList Audit;
    /// The closing lines (also the last lines of Audit).
    QStringList Summary;
};

/// Hooks of a run: the confirmation before the lines (false cancels), and progress after each
/// line that reached the member search (percentage done).
struct TYearEndHooks
{
    std::function<bool()> Confirm;
    std::function<void(int Percent)> Progress;
};

/// The date the adjustments of a year carry: 31 December.
QDate YearEndDate(int Year);

/// Imports (or with ValidateOnly checks) the lines: one charge of code 'A' for minus the amount,
/// its note, and the member's new dues amount, each line in its own transaction; the run's
/// CHARGE_BATCH row goes in with its first written line. Errors of single lines are logged and
/// counted. Raises for a missing division or file name (the run's first checks) and when no
/// government-ID service is installed.
TYearEndResult ImportYearEndAdjustments(const QStringList &Lines, const TYearEndOptions &Options,
                                        const TYearEndHooks &Hooks = {},
                                        const QString &DatabaseName = Genutil::MainDatabaseName);

// ------------------------------------------------------------------ charge batch removal

/// The totals of a charge batch.
struct TBatchTotals
{
    int Count = 0;
    Decimal Amount;
};
TBatchTotals ChargeBatchTotals(int BatchKey,
                               const QString &DatabaseName = Genutil::MainDatabaseName);

/// Deletes the batch's notes, then its charges, in one transaction. Refuses (raises
/// SBatchHasSettledCharges, nothing written) a batch holding an applied charge or an open item.
/// Answers the charges deleted.
int DeleteChargeBatch(int BatchKey, const QString &DatabaseName = Genutil::MainDatabaseName);

// ------------------------------------------------------------------ check-off clean-up

/// The default cut-off: 90 days before `Today`.
QDate DefaultDCOCutoff(const QDate &Today);

/// The keys and divisions of the clean-up list for the cut-off.
struct TDCOMember
{
    int MemberTableID = 0;
    QString DivisionCode;
    QString LastName;
};
QVector<TDCOMember> ReadDCOCleanup(const QDate &Cutoff,
                                   const QString &DatabaseName = Genutil::MainDatabaseName);

/// Takes each member off check-off by an activity (the member's flag follows from it), each in
/// its own transaction; an error rolls that member back and raises, members before stay changed.
void ClearDuesCheckOff(const QVector<TDCOMember> &Members, const QDateTime &Now,
                       const QString &DatabaseName = Genutil::MainDatabaseName);

} // namespace yearend
