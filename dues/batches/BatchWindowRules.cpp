/*
 * Builds the batch window's SQL as lists of text lines with name/value parameters, and works out
 * its modes, button states, memo text and selection options from plain values. A list statement
 * starts from one of the fixed designs, whose last line is a WHERE clause; the condition helpers
 * then append "and ..." lines and the matching parameters, and ORDER BY has to come last. The
 * functions keep no state between calls: results are returned or written into the statement,
 * record or dates passed by reference. The button rules, the reopen test and the caption choice
 * share one reading of RECONCILED.
 */
#include "dues/batches/BatchWindowRules.h"

namespace dues {

namespace msg = batchwin_messages;
using mainoption::TPermissionRecord;

namespace {

// An invalid date becomes an empty text, so a memo line with one open end still reads as a
// sentence. 5 March 2024 gives "03/05/2024".
QString batchWinDateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

// The name is given without the colon and has to match a ":name" placeholder in the lines. The
// pair is appended and does not replace an earlier one of the same name.
void batchWinAddParam(TBoundSQL &sql, const QString &name, const QVariant &value)
{
    sql.Params << qMakePair(name, value);
}

} // namespace

TzbvTransMode TransModeFor(bool batchListEmpty, int transactionCount, int displayLimit)
{
    // The limit itself still counts as normal: with a limit of 500, 500 transactions give tmNormal
    // and 501 give tmLarge. An empty batch list wins over any count left from an earlier batch.
    if (batchListEmpty || transactionCount <= 0)
        return tmNone;
    return transactionCount > displayLimit ? tmLarge : tmNormal;
}

// A batch linked to several users joins to several USER_TRANSACTION_BATCH rows, so DISTINCT is
// needed to list it once. The join has to stay even though none of its columns is selected,
// because AddMyBatchesCondition filters on alias U. The two key ranges are wrapped in an outer
// pair of parentheses; without it, an appended "and" would bind to the second range only.
QStringList BaseBatchListSQL()
{
    // The type's own key is not read again: the batch row already carries it.
    return {QStringLiteral("Select  DISTINCT B.*, T.DESCRIPTION, T.HIGHLIGHTED from "
                           "TRANSACTION_BATCH B"),
            QStringLiteral("LEFT OUTER JOIN USER_TRANSACTION_BATCH U"),
            QStringLiteral("on (B.Transaction_Batch_Table_ID = U.Transaction_Batch_Table_ID)"),
            QStringLiteral("Left Outer Join Transaction_Batch_Type T"),
            QStringLiteral("on (T.Batch_Type_Code=B.Batch_Type_Code)"),
            QStringLiteral("WHERE ((B.TRANSACTION_BATCH_TABLE_ID > 0) or "
                           "(B.TRANSACTION_BATCH_TABLE_ID < -100000))")};
}

QStringList EditionBatchListSQL()
{
    // COALESCE replaces a null type before the comparison: null <> 'MEM' is unknown in SQL, so
    // without it batches with no type would drop out of the list.
    return {QStringLiteral("Select  DISTINCT B.*, T.DESCRIPTION, T.HIGHLIGHTED, "
                           "T.PAYMENT_TYPE_CODE, T.PAYMENT_SOURCE_CODE, E.EMployer_Name, "
                           "MD.DIVISION_DESCRIPTION, PC.PORT_DESCRIPTION as PORT_DESCRIPTION"),
            QStringLiteral("from TRANSACTION_BATCH B"),
            QStringLiteral("LEFT OUTER JOIN USER_TRANSACTION_BATCH U"),
            QStringLiteral("on (B.Transaction_Batch_Table_ID = U.Transaction_Batch_Table_ID)"),
            QStringLiteral("Left Outer Join Transaction_Batch_Type T"),
            QStringLiteral("on (T.Batch_Type_Code=B.Batch_Type_Code)"),
            QStringLiteral("LEFT OUTER JOIN EMPLOYER E on E.EMPLOYER_CODE = B.EMPLOYER_CODE"),
            QStringLiteral("LEFT OUTER JOIN PORT_CODE PC on PC.PORT_CODE = B.PORT_CODE"),
            QStringLiteral("LEFT OUTER JOIN MEMBER_DIVISION_CODE MD on B.DIVISION_CODE = "
                           "MD.MEMBER_DIVISION_CODE"),
            QStringLiteral("WHERE (COALESCE(B.BATCH_TYPE_CODE,'') <> 'MEM')")};
}

QStringList BaseTransListSQL()
{
    // Left joins keep a transaction that has no payment or no member, with nulls in those columns.
    // A transaction with two payments comes back as two rows. The batch key placeholder is not
    // bound here or in BuildTransSQL, so the caller has to supply it before opening.
    return {QStringLiteral("Select T.*,"),
            QStringLiteral("M.LAST_NAME, M.FIRST_NAME, M.MI,M.NAME_SUFFIX,M.MEMBER_ID,"),
            QStringLiteral("P.Payment_Amount, P.Payment_Type_Code, "),
            QStringLiteral("P.Receipt_Number,P.Payment_Note"),
            QStringLiteral("FROM (MEMBER_TRANSACTION T"),
            QStringLiteral("Left Outer Join Payment P"),
            QStringLiteral("ON (P.TRANSACTION_TABLE_ID=T.TRANSACTION_TABLE_ID))"),
            QStringLiteral("Left Outer Join MEMBER M"),
            QStringLiteral("ON (T.MEMBER_TABLE_ID=M.MEMBER_TABLE_ID)"),
            QStringLiteral("Where T.TRANSACTION_BATCH_TABLE_ID=:TRANSACTION_BATCH_TABLE_ID")};
}

QStringList EditionTransListSQL()
{
    // Payment_Type is joined through the payment row, so PAYMENT_TYPE_DESCRIPTION is null when the
    // transaction has no payment. As in the base statement, the WHERE line has to stay last so
    // that filters can follow it.
    return {QStringLiteral("Select T.*,M.LAST_NAME, M.FIRST_NAME, M.MI,M.NAME_SUFFIX,M.MEMBER_ID,"),
            QStringLiteral("P.Payment_Amount, P.Payment_Type_Code, P.Credit_Amount,"),
            QStringLiteral("P.Receipt_Number,P.Payment_Note,P.PAYMENT_TABLE_ID, PT.DESCRIPTION as "
                           "PAYMENT_TYPE_DESCRIPTION"),
            QStringLiteral("FROM (MEMBER_TRANSACTION T"),
            QStringLiteral("Left Outer Join Payment P"),
            QStringLiteral("ON (P.TRANSACTION_TABLE_ID=T.TRANSACTION_TABLE_ID))"),
            QStringLiteral("Left Outer Join MEMBER M"),
            QStringLiteral("ON (T.MEMBER_TABLE_ID=M.MEMBER_TABLE_ID)"),
            QStringLiteral("left outer join Payment_Type pt on P.Payment_Type_Code = "
                           "PT.Payment_Type_Code"),
            QStringLiteral("Where T.TRANSACTION_BATCH_TABLE_ID=:TRANSACTION_BATCH_TABLE_ID")};
}

// The WHERE must already hold a condition, since the text always starts with "and", and no ORDER
// BY may have been added yet. A condition that contains "or" needs its own parentheses.
void AddBatchCondition(TBoundSQL &sql, const QString &condition)
{
    sql.Lines << QStringLiteral("and ") + condition;
}

void AddReconciledCondition(TBoundSQL &sql)
{
    // A null RECONCILED does not equal 'F', so such batches are left out, in line with
    // BatchIsClosed, which counts everything but "F" as closed.
    AddBatchCondition(sql, QStringLiteral("(B.Reconciled='F')"));
}

void AddPeriodCondition(TBoundSQL &sql, const TPermissionRecord &permissions,
                        const QDate &workingPeriod, const QDate &firstOpenPeriod,
                        const QDate &lastOpenPeriod)
{
    // Each placeholder is added together with its parameter, so a preference that falls to the
    // default leaves both text and parameters untouched. The dates are bound as given, without a
    // validity test.
    switch (permissions.UserPeriodPreference) {
    case mainoption::prWorking:
        AddBatchCondition(sql, QStringLiteral("(B.Batch_Period = :WORKING_PERIOD)"));
        batchWinAddParam(sql, QStringLiteral("WORKING_PERIOD"), workingPeriod);
        return;
    case mainoption::prSelected:
        AddBatchCondition(sql, QStringLiteral("(B.Batch_Period = :PREFERRED_PERIOD)"));
        batchWinAddParam(sql, QStringLiteral("PREFERRED_PERIOD"),
                         permissions.PreferredPeriod.toDate());
        return;
    case mainoption::prOpen:
        // Both ends are inclusive: with open periods January to March, batches of January and of
        // March are listed.
        AddBatchCondition(sql, QStringLiteral("(B.Batch_Period >= :FIRST_OPEN_PERIOD)"));
        AddBatchCondition(sql, QStringLiteral("(B.Batch_Period <= :LAST_OPEN_PERIOD)"));
        batchWinAddParam(sql, QStringLiteral("FIRST_OPEN_PERIOD"), firstOpenPeriod);
        batchWinAddParam(sql, QStringLiteral("LAST_OPEN_PERIOD"), lastOpenPeriod);
        return;
    default:
        return;
    }
}

void AddBatchDateRange(TBoundSQL &sql, const QDate &from, const QDate &to)
{
    AddBatchCondition(sql, QStringLiteral("(B.Batch_Date >= :FROM_BATCH_DATE)"));
    AddBatchCondition(sql, QStringLiteral("(B.Batch_Date < :TO_BATCH_DATE)"));
    batchWinAddParam(sql, QStringLiteral("FROM_BATCH_DATE"), from);
    // The upper bound is the day after `to`, compared with "<", so a batch dated on the last day
    // with a time of day is still included. For 1 to 31 March the parameters are 1 March and 1
    // April.
    batchWinAddParam(sql, QStringLiteral("TO_BATCH_DATE"), to.addDays(1));
}

void EditionBatchDateRange(const QDate &from, const QDate &to, const QDate &today, QDate &rangeFrom,
                           QDate &rangeTo)
{
    // One valid date alone is not enough and falls through to the month of `today`.
    if (from.isValid() && to.isValid()) {
        rangeFrom = from;
        rangeTo = to;
        return;
    }
    rangeFrom = QDate(today.year(), today.month(), 1);
    // The end is the last day of the month itself, because AddBatchDateRange adds the extra day.
    // For 15 February 2024 the range is 1 to 29 February.
    rangeTo = QDate(today.year(), today.month(), today.daysInMonth());
}

void AddMyBatchesCondition(TBoundSQL &sql, const QString &condition, const QString &paramName,
                           const QString &user)
{
    // The condition names the joined USER_TRANSACTION_BATCH column without its alias.
    QString qualified = condition;
    // Only an RDB$USER directly after an opening parenthesis, in this exact case, is qualified;
    // text that already carries the alias is left alone. The placeholder inside the condition has
    // to be named as in `paramName`.
    qualified.replace(QStringLiteral("(RDB$USER"), QStringLiteral("(U.RDB$USER"));
    AddBatchCondition(sql, qualified);
    batchWinAddParam(sql, paramName, user);
}

// Starts from a design ending in its WHERE, appends the filters in use and closes with the ORDER
// BY, so nothing may be appended to the result as a condition afterwards.
TBoundSQL BuildTransSQL(const QStringList &design, int entranceStatus, int leaveStatus)
{
    TBoundSQL sql;
    sql.Lines = design;
    // The filter values come from fixed items of two boxes, never from typed text.
    if (entranceStatus != 0) {
        // The negated form restricts entrance rows only and lets other activities through. With
        // status 2, an 'E' row of status 2 stays, an 'E' row of status 1 goes, and an 'LO' row of
        // status 1 stays. A plain "T.Status = 2" would remove that last row too.
        AddBatchCondition(sql,
                          QStringLiteral("not ((T.Activity_Code='E') and (T.Status<>:ENTRANCE))"));
        batchWinAddParam(sql, QStringLiteral("ENTRANCE"), entranceStatus);
    }
    if (leaveStatus != 0) {
        AddBatchCondition(sql,
                          QStringLiteral("not ((T.Activity_Code='LO') and (T.Status<>:LEAVE))"));
        batchWinAddParam(sql, QStringLiteral("LEAVE"), leaveStatus);
    }
    sql.Lines << STransListOrderBy;
    return sql;
}

bool BatchIsClosed(const QString &reconciled)
{
    return reconciled != QStringLiteral("F");
}

bool ReopenAllowed(const TBatchWindowState &state)
{
    // A batch without a valid period can't be reopened, while a missing first open period sets no
    // lower limit. A batch in the first open period itself qualifies.
    return state.ListOpen && !state.ListEmpty && state.BatchPeriod.isValid() &&
           (!state.FirstOpenPeriod.isValid() || state.BatchPeriod >= state.FirstOpenPeriod);
}

// Derives every button from two facts, whether there is a current row and whether it is closed,
// plus the transaction mode and list. Later lines reuse states set earlier, such as FindBatch and
// FindTrans, so the order of the assignments matters.
TBatchButtonStates BaseButtonStates(const TBatchWindowState &state)
{
    TBatchButtonStates s;
    const bool hasRows = state.ListOpen && !state.ListEmpty;
    const bool closed = BatchIsClosed(state.Reconciled);
    s.NewBatch = state.ListOpen;
    s.FindBatch = hasRows;
    s.EditBatch = s.BatchDetails = s.Journal = s.FindBatch;
    s.TransList = s.LabelEnv = s.FindTrans = hasRows;
    s.MoveTrans = s.FindBatch && !closed && !state.TransListEmpty;
    // The list is not consulted here, so the button is off for an empty list only as long as
    // Reconciled is not "F" when no batch is current.
    s.DeleteBatch = !closed;
    // One button serves both directions: for an open batch it closes and needs only a row, for a
    // closed one it reopens and has to pass ReopenAllowed. Its caption and hint below switch on
    // the same flag.
    s.Reconcile = closed ? ReopenAllowed(state) : s.FindBatch;
    s.InsertTrans = s.RepeatInsert = s.AddPerson = hasRows && !closed;
    // Closing a batch does not disable this button; it changes the caption to the view text
    // instead. In tmLarge it is off, while FindTrans stays available.
    s.EditTrans = s.FindTrans && state.Mode == tmNormal;
    s.ReconcileCaption = closed ? msg::SOpenBatch : msg::SCloseBatch;
    s.ReconcileHint = closed ? msg::SOpenBatchHint : msg::SCloseBatchHint;
    s.EditTransCaption = closed ? msg::SViewTrans : msg::SEditTrans;
    return s;
}

QStringList SelectionMemoLines(const TPermissionRecord &permissions,
                               const QString &workingPeriodText, const QString &preferredPeriodText,
                               const QString &dateLine)
{
    QStringList lines;
    if (permissions.MyBatchesOnlyPreference)
        lines.prepend(msg::SMyBatchesOnly);
    // Prepending after the previous step puts this line first: with both preferences set the box
    // reads open batches, my batches, then the period and the date line.
    if (permissions.OpenBatchesOnlyPreference)
        lines.prepend(msg::SOpenBatchesOnly);
    switch (permissions.UserPeriodPreference) {
    case mainoption::prWorking:
        lines << msg::SWorkingPeriodLine + workingPeriodText;
        break;
    case mainoption::prSelected:
        lines << msg::SSelectedPeriodLine + preferredPeriodText;
        break;
    case mainoption::prOpen:
        lines << msg::SOpenPeriodsLine;
        break;
    default:
        break;
    }
    // The date line needs the restriction flag as well as a text, so a line prepared by the caller
    // stays hidden while no restriction applies.
    if (permissions.BatchDateRestriction && !dateLine.isEmpty())
        lines << dateLine;
    return lines;
}

QString BatchDateMemoLine(const QDate &from, const QDate &to)
{
    // 1 to 31 March 2024 gives "Batches dated from: 03/01/2024 to 03/31/2024".
    return msg::SDatedFrom + batchWinDateText(from) + msg::SDatedTo + batchWinDateText(to);
}

QString EditionBatchDateMemoLine(const QDate &from, const QDate &to)
{
    return from.isValid() || to.isValid() ? BatchDateMemoLine(from, to) : msg::SCurrentMonthLine;
}

// Updates the record in place and mirrors the outcome in the returned options. The options are
// derived from the record after each preference is settled, so permissions are already taken into
// account in them.
TBatchSelectionOptions ApplyBatchSelection(TPermissionRecord &record,
                                           const TBatchSelectionChoice &choice, bool editionPeriods,
                                           const QDate &workingPeriod, const QString &periodText)
{
    TBatchSelectionOptions options;
    if (choice.DateBoxChecked) {
        // An invalid date is stored as a default TDateTime, while the options receive the dialog's
        // date unchanged.
        record.FromBatchDate =
            choice.FromDate.isValid() ? TDateTime::fromDate(choice.FromDate) : TDateTime();
        record.TobatchDate =
            choice.ToDate.isValid() ? TDateTime::fromDate(choice.ToDate) : TDateTime();
        record.BatchDateRestriction = true;
        options.UserWantsBatchDates = QStringLiteral("YES");
        options.UserWantsBatchDateStart = choice.FromDate;
        options.UserWantsBatchDateEnd = choice.ToDate;
    } else {
        // Only the flag is cleared; the dates already in the record stay as they were, so readers
        // have to check BatchDateRestriction first.
        record.BatchDateRestriction = false;
        options.UserWantsBatchDates = QStringLiteral("None");
    }
    // Without the permission the restriction is forced on, whatever the box says; with it, the box
    // decides. An unticked box and no permission therefore still give open batches only, and
    // UserWantsClosedBatches becomes false.
    record.OpenBatchesOnlyPreference = !record.OpenBatchesOnlyPermission || choice.OpenBatchesOnly;
    options.UserWantsClosedBatches = !record.OpenBatchesOnlyPreference;
    record.MyBatchesOnlyPreference = !record.MyBatchesOnlyPermission || choice.MyBatchesOnly;
    options.UserWantsOthersBatches = !record.MyBatchesOnlyPreference;

    if (editionPeriods) {
        record.UserPeriodPreference = mainoption::prAny;
    } else if (choice.PeriodBoxChecked) {
        // Picking the working period is stored as prWorking and not as a fixed date, so the list
        // follows that period if it changes later. A ticked box with an invalid date ends there
        // too, and PreferredPeriod keeps its old value.
        if (choice.Period.isValid() && choice.Period != workingPeriod) {
            record.UserPeriodPreference = mainoption::prSelected;
            record.PreferredPeriod = TDateTime::fromDate(choice.Period);
        } else {
            record.UserPeriodPreference = mainoption::prWorking;
        }
    } else {
        record.UserPeriodPreference = mainoption::prAny;
    }
    switch (record.UserPeriodPreference) {
    case mainoption::prWorking:
        options.UserWantsBatchPeriod = QStringLiteral("Working");
        break;
    case mainoption::prSelected:
        options.UserWantsBatchPeriod = periodText;
        break;
    case mainoption::prOpen:
        options.UserWantsBatchPeriod = QStringLiteral("Open");
        break;
    default:
        options.UserWantsBatchPeriod = QStringLiteral("Any");
        break;
    }
    return options;
}

bool BatchSelectionDatesValid(bool dateBoxChecked, bool datesMatter, const QDate &from,
                              const QDate &to)
{
    // Unchecked or irrelevant dates pass untested, so a half-filled range does not block OK.
    if (!dateBoxChecked || !datesMatter)
        return true;
    // Date value 10 of the class library is 9 January 1900.
    const QDate earliest(1900, 1, 9);
    return from.isValid() && to.isValid() && from >= earliest && to >= earliest;
}

TBoundSQL BuildBatchSearchSQL(const TBatchSearchCriteria &criteria)
{
    TBoundSQL sql;
    // The owner test is switched by a parameter, so both parameters are bound on every search.
    // With 'F' the first half is true for every row; with 'T' only the user's own batches remain.
    // The outer parentheses keep the later "and" lines from binding to the owner half alone.
    sql.Lines = {QStringLiteral("Select * from TRANSACTION_BATCH"),
                 QStringLiteral("WHERE ((:DoSubQuery = 'F') or"),
                 QStringLiteral("       (BATCH_OWNER = :CURRENT_USER))")};
    batchWinAddParam(sql, QStringLiteral("DoSubQuery"),
                     criteria.MyBatchesOnly ? QStringLiteral("T") : QStringLiteral("F"));
    batchWinAddParam(sql, QStringLiteral("CURRENT_USER"), criteria.User);
    // Adds the text and its parameter in one step so that neither can be present without the
    // other.
    const auto add = [&sql](const QString &condition, const QString &name, const QVariant &value) {
        sql.Lines << QStringLiteral("and ") + condition;
        batchWinAddParam(sql, name, value);
    };
    // Input of blanks only counts as no filter, here and in the report number and owner fields.
    if (!criteria.BatchName.trimmed().isEmpty())
        add(QStringLiteral("(BATCH_CODE CONTAINING :BATCH_CODE)"), QStringLiteral("BATCH_CODE"),
            criteria.BatchName.trimmed());
    if (criteria.DepositDateFrom.isValid())
        add(QStringLiteral("(BATCH_DATE >= :DEPOSIT_DATE)"), QStringLiteral("DEPOSIT_DATE"),
            criteria.DepositDateFrom);
    if (!criteria.ReportNumber.trimmed().isEmpty()) {
        bool ok = false;
        // toInt also fails on trailing letters and on values too large for an int, so "12a"
        // searches for -1 instead of dropping the filter and listing everything.
        const int number = criteria.ReportNumber.trimmed().toInt(&ok);
        // A report number that is not a number matches no batch.
        add(QStringLiteral("(DEPOSIT_NUMBER = :DEPOSIT_NUMBER)"), QStringLiteral("DEPOSIT_NUMBER"),
            ok ? number : -1);
    }
    // STARTING WITH compares case-sensitively, so the typed text is raised to upper case: "smi"
    // finds owners beginning with "SMI".
    if (!criteria.Owner.trimmed().isEmpty())
        add(QStringLiteral("(BATCH_OWNER STARTING WITH :BATCH_OWNER)"),
            QStringLiteral("BATCH_OWNER"), criteria.Owner.trimmed().toUpper());
    if (criteria.OpenOnly)
        sql.Lines << QStringLiteral("and (RECONCILED = 'F')");
    // This may apply together with the deposit date above, which tests the same column. The
    // separate parameter names keep both values, and the later date then decides.
    if (criteria.BatchDateFrom.isValid())
        add(QStringLiteral("(BATCH_DATE >= :FROM_BATCH_DATE)"), QStringLiteral("FROM_BATCH_DATE"),
            criteria.BatchDateFrom);
    // As in AddBatchDateRange, the following day is an exclusive bound, so the whole last day is
    // covered.
    if (criteria.BatchDateTo.isValid())
        add(QStringLiteral("(BATCH_DATE < :TO_BATCH_DATE)"), QStringLiteral("TO_BATCH_DATE"),
            criteria.BatchDateTo.addDays(1));
    // Has to follow the last condition. The newest batches come first, and the key gives batches
    // of equal date a fixed order.
    sql.Lines << QStringLiteral("ORDER BY BATCH_DATE DESC, TRANSACTION_BATCH_TABLE_ID");
    return sql;
}

} // namespace dues
