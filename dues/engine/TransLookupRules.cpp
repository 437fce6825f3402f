/*
 * Turns the search boxes, the user's batch preferences and the history options into search kinds,
 * SQL text, filters and colours, without touching a widget or a database. A member search goes
 * from QuickSearchTypeOf to BuildMemberSearch, which starts with the shared SELECT and appends
 * conditions. Each statement travels as a TBoundSQL, whose lines and parameters must be added
 * together so that every placeholder has its value. The period and preference conditions are
 * shared by the member search and the batch list, so a change to them affects both. The functions
 * keep no state between calls.
 */
#include "dues/engine/TransLookupRules.h"

namespace dues {

namespace {

/// Orange as the grids draw it.
constexpr TColor clHistoryOrange = 0x0080FF;

bool firstIsDigit(const QString &text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

QDate dateOf(TDateTime value)
{
    return value.toDate();
}

} // namespace

// The first filled entry decides, in the order quick entry, transaction number, receipt number,
// first name, check number. So "SMITH" with a receipt number also typed is still a name search.
// Entries of blanks only count as empty, and qsNone means nothing was typed.
TQuickSearchType QuickSearchTypeOf(const TTransSearchCriteria &criteria)
{
    const QString quick = criteria.QuickEdit.trimmed();
    if (!quick.isEmpty()) {
        // An entry that starts with a letter is a card only when it has at least five characters
        // and a digit in third place: "AB123" is a card, "SMITH" and "AB12" are names.
        if (!firstIsDigit(quick))
            return quick.size() > 4 && quick.at(2).isDigit() ? qsCard : qsName;
        // Nine characters, or eleven with the first dash at index 3, are read as a member ID:
        // "123456789" and "123-45-6789" both qualify, while "12345678" falls through to a card.
        if (quick.size() == 9 || (quick.size() == 11 && quick.indexOf(u'-') == 3))
            return qsSSN;
        return qsCard;
    }
    if (!criteria.TransactionNumber.trimmed().isEmpty())
        return qsTransNum;
    if (!criteria.ReceiptNumber.trimmed().isEmpty())
        return qsReceiptNum;
    if (!criteria.FirstName.trimmed().isEmpty())
        return qsName;
    if (!criteria.CheckNumber.trimmed().isEmpty())
        return qsCheckNo;
    return qsNone;
}

// Only the length is tested, so an ID typed with its dashes has eleven characters and passes
// through trimmed: "123456789" becomes "123-45-6789".
QString SearchedMemberID(const QString &quickEdit)
{
    const QString id = quickEdit.trimmed();
    if (id.size() != 9)
        return id;
    return id.left(3) + u'-' + id.mid(3, 2) + u'-' + id.mid(5);
}

// The text ends in an open WHERE, so the caller must append a condition without a leading AND
// first. DISTINCT folds the repeats that the join to USER_TRANSACTION_BATCH gives when a batch has
// several user rows, and the outer join keeps transactions that have no payment.
QStringList TransSearchTemplate()
{
    return {QStringLiteral("Select DISTINCT"),
            QStringLiteral("  T.TRANSACTION_TABLE_ID,  T.TRANSACTION_BATCH_TABLE_ID,"),
            QStringLiteral("  T.ACTIVITY_CODE ,  T.TRANSACTION_DATE, T.DISPLAY_CODE,"),
            QStringLiteral("  T.Transaction_Number, M.MEmber_Table_ID, M.Member_ID,"),
            QStringLiteral("  M.Last_Name,   M.First_Name,   M.MI, "),
            QStringLiteral("  P.Receipt_Number, P.PAYMENT_Amount, B.BATCH_CODE"),
            QStringLiteral("From MEMBER M"),
            QStringLiteral("INNER JOIN Member_Transaction T"),
            QStringLiteral("   On (T.Member_Table_ID=M.Member_Table_ID)"),
            QStringLiteral("INNER JOIN TRANSACTION_BATCH B"),
            QStringLiteral("  on (T.Transaction_Batch_TABLE_ID = B.Transaction_Batch_Table_ID)"),
            QStringLiteral("INNER JOIN USER_TRANSACTION_BATCH U on"),
            QStringLiteral("  (U.Transaction_Batch_TABLE_ID = B.Transaction_Batch_Table_ID)"),
            QStringLiteral("LEFT OUTER Join Payment P"),
            QStringLiteral("   On (P.Transaction_Table_ID=T.Transaction_Table_ID)"),
            QStringLiteral("WHERE  ")};
}

namespace {

// The prefix is "AND " when a condition already stands before this one and empty when this one
// comes first after WHERE. With ownList set, every branch adds a line, which the conditions that
// follow with AND depend on.
void addPeriodCondition(TBoundSQL &sql, const TTransSearchScope &scope, const QString &prefix,
                        bool ownList)
{
    const mainoption::TPermissionRecord &p = scope.Permissions;
    switch (p.UserPeriodPreference) {
    case mainoption::prWorking:
        sql.Lines << prefix + QStringLiteral("(B.BATCH_PERIOD = :BATCH_PERIOD)");
        sql.Params << qMakePair(QStringLiteral("BATCH_PERIOD"), QVariant(scope.WorkingPeriod));
        return;
    case mainoption::prSelected:
        sql.Lines << prefix + QStringLiteral("(B.BATCH_PERIOD = :BATCH_PERIOD)");
        sql.Params << qMakePair(QStringLiteral("BATCH_PERIOD"),
                                QVariant(dateOf(p.PreferredPeriod)));
        return;
    case mainoption::prOpen:
        // BETWEEN includes both ends, so batches of the first and the last open period are found
        // too.
        sql.Lines << prefix + QStringLiteral("(B.BATCH_PERIOD BETWEEN :FIRST_OPEN_PERIOD AND "
                                             ":LAST_OPEN_PERIOD)");
        sql.Params << qMakePair(QStringLiteral("FIRST_OPEN_PERIOD"),
                                QVariant(scope.FirstOpenPeriod))
                   << qMakePair(QStringLiteral("LAST_OPEN_PERIOD"), QVariant(scope.LastOpenPeriod));
        return;
    default:
        // The form's own list keeps to batches since the program's first period.
        if (ownList) {
            // No prefix is used here because this line is reached only for the batch list, where
            // it is the first condition. A member search without a period preference adds nothing.
            sql.Lines << QStringLiteral("(B.BATCH_PERIOD > :EARLIEST_PERIOD)");
            sql.Params << qMakePair(QStringLiteral("EARLIEST_PERIOD"), QVariant(QDate(2002, 5, 1)));
        }
        return;
    }
}

} // namespace

// Every line starts with AND, so the statement must already hold a condition. With no preference
// set, it is left as it was.
void AddPreferenceConditions(TBoundSQL &sql, const TTransSearchScope &scope)
{
    const mainoption::TPermissionRecord &p = scope.Permissions;
    if (p.MyBatchesOnlyPreference) {
        if (!scope.MyBatchesIncludePort) {
            sql.Lines << QStringLiteral("AND (U.RDB$USER = :MY_USER)");
        } else {
            sql.Lines << QStringLiteral(
                "AND ((U.RDB$USER = :MY_USER) or (B.PORT_CODE = :MY_PORT))");
        }
        // The parameters follow the order of their placeholders, the user before the port, and the
        // port is bound only when the text above names it.
        sql.Params << qMakePair(QStringLiteral("MY_USER"), QVariant(scope.User));
        if (scope.MyBatchesIncludePort)
            sql.Params << qMakePair(QStringLiteral("MY_PORT"), QVariant(scope.UserPort));
    }
    if (p.OpenBatchesOnlyPreference)
        sql.Lines << QStringLiteral("AND (B.RECONCILED = 'F')");
    if (p.BatchDateRestriction) {
        sql.Lines << QStringLiteral(
            "AND (B.Batch_Date BETWEEN :FROM_BATCH_DATE AND :TO_BATCH_DATE)");
        sql.Params << qMakePair(QStringLiteral("FROM_BATCH_DATE"),
                                QVariant(dateOf(p.FromBatchDate)))
                   << qMakePair(QStringLiteral("TO_BATCH_DATE"), QVariant(dateOf(p.TobatchDate)));
    }
}

// Builds the member condition first, then narrows it either to the starting batch or to the period
// and the preferences, never both.
TBoundSQL BuildMemberSearch(TQuickSearchType type, const TTransSearchCriteria &criteria,
                            const TTransSearchScope &scope)
{
    TBoundSQL sql;
    sql.Lines = TransSearchTemplate();
    const QString quick = criteria.QuickEdit.trimmed();
    const QString first = criteria.FirstName.trimmed();
    switch (type) {
    case qsName:
        if (!quick.isEmpty()) {
            sql.Lines << QStringLiteral("(M.LAST_NAME LIKE :LAST_NAME)");
            sql.Params << qMakePair(QStringLiteral("LAST_NAME"), QVariant(quick + u'%'));
            if (!first.isEmpty()) {
                sql.Lines << QStringLiteral("AND (M.FIRST_NAME LIKE :FIRST_NAME)");
                sql.Params << qMakePair(QStringLiteral("FIRST_NAME"), QVariant(first + u'%'));
            }
        } else {
            // Reached when only a first name was typed. It opens the WHERE itself and so carries
            // no AND.
            sql.Lines << QStringLiteral("(M.FIRST_NAME LIKE :FIRST_NAME)");
            sql.Params << qMakePair(QStringLiteral("FIRST_NAME"), QVariant(first + u'%'));
        }
        break;
    case qsCard:
        sql.Lines << QStringLiteral("(M.CARD_NUMBER = :CARD_NUMBER)");
        sql.Params << qMakePair(QStringLiteral("CARD_NUMBER"), QVariant(quick));
        break;
    case qsSSN:
        sql.Lines << QStringLiteral("(M.MEMBER_ID = :MEMBER_ID)");
        sql.Params << qMakePair(QStringLiteral("MEMBER_ID"), QVariant(SearchedMemberID(quick)));
        break;
    default:
        break;
    }
    // The starting batch overrides the period and the preferences, so the function returns before
    // they are added. The sort is by column position, batch ID and then transaction date, so
    // reordering the SELECT list changes it.
    if (scope.ChosenBatchOnly) {
        sql.Lines << QStringLiteral("AND (B.TRANSACTION_BATCH_TABLE_ID = :BATCH_ID)");
        sql.Params << qMakePair(QStringLiteral("BATCH_ID"), QVariant(scope.OriginalBatchTableID));
        sql.Lines << QStringLiteral("ORDER BY 2, 4");
        return sql;
    }
    addPeriodCondition(sql, scope, QStringLiteral("AND "), false);
    AddPreferenceConditions(sql, scope);
    return sql;
}

// The period condition is called with an empty prefix because it comes directly after "Where". The
// preferences must follow it, since their lines begin with AND, and the sort must come last.
TBoundSQL BuildValidBatchSQL(const TTransSearchScope &scope)
{
    TBoundSQL sql;
    sql.Lines = {QStringLiteral("Select"),
                 QStringLiteral("   B.TRANSACTION_BATCH_TABLE_ID,  B.BATCH_CODE"),
                 QStringLiteral("From Transaction_BATCH B"),
                 QStringLiteral("INNER JOIN USER_TRANSACTION_BATCH U"),
                 QStringLiteral("on (U.TRANSACTION_BATCH_TABLE_ID=B.TRANSACTION_BATCH_TABLE_ID)"),
                 QStringLiteral("Where ")};
    addPeriodCondition(sql, scope, QString(), true);
    AddPreferenceConditions(sql, scope);
    sql.Lines << QStringLiteral("ORDER BY B.TRANSACTION_BATCH_TABLE_ID");
    return sql;
}

// A row in the starting batch wins wherever it stands; otherwise the last row is taken. With rows
// in batches 7 and 9, starting batch 7 gives row 0. Starting batch 5 gives row 1, which is
// accepted or put to the user if batch 9 is available.
TNumberSearchOutcome NumberSearchOutcome(const QList<int> &rowBatches, int startingBatch,
                                         const QList<int> &availableBatches, bool allBatches,
                                         int &chosenRow)
{
    chosenRow = int(rowBatches.indexOf(startingBatch));
    if (chosenRow >= 0)
        return TNumberSearchOutcome::InStartingBatch;
    chosenRow = int(rowBatches.size()) - 1;
    // The test for no rows must come first, because last() may not be called on an empty list.
    // Without rows chosenRow is -1.
    if (chosenRow < 0 || !availableBatches.contains(rowBatches.last()))
        return TNumberSearchOutcome::NotAvailable;
    return allBatches ? TNumberSearchOutcome::OtherBatchAccepted : TNumberSearchOutcome::AskUser;
}

// The conditions are joined with AND, so clearing both the charges and the payments box asks for
// codes that are and are not CHARGE, and no row passes.
QString PaymentHistoryFilter(const QString &targetDivision, bool otherDivisions, bool charges,
                             bool payments)
{
    QString filter = QStringLiteral("(ADJUSTMENT_CODE <> 'X')");
    if (!otherDivisions) {
        QString quoted = targetDivision;
        // Quotes are doubled because the division stands inside a quoted literal of the filter
        // text: A'B becomes 'A''B'.
        quoted.replace(u'\'', QStringLiteral("''"));
        filter += QStringLiteral(" AND (MEMBER_DIVISION_CODE = '") + quoted + QStringLiteral("')");
    }
    if (!charges)
        filter += QStringLiteral(" AND (ADJUSTMENT_CODE <> 'CHARGE')");
    if (!payments)
        filter += QStringLiteral(" AND (ADJUSTMENT_CODE = 'CHARGE')");
    return filter;
}

// The checks run from weakest to strongest and overwrite each other. An unreconciled charge ends
// orange with the black font of the first rule, while a reconciled row that meets no other rule
// keeps clNone for both colours.
THistoryCellColors HistoryCellColors(const THistoryRow &row, const QString &fieldName)
{
    THistoryCellColors colors;
    if (row.Reconciled != QLatin1String("T")) {
        colors.Background = clAqua;
        colors.Font = clBlack;
    }
    if (row.AdjustmentCode == QLatin1String("CHARGE"))
        colors.Background = clHistoryOrange;
    else if (row.NegativeTotal &&
             fieldName.compare(QLatin1String("TOTAL_PAYMENT_AMOUNT"), Qt::CaseInsensitive) == 0)
        colors.Background = clHistoryOrange;
    // This check stays last so that a voided row looks the same in every cell, whatever its code,
    // total or reconciled state.
    if (row.Voided == QLatin1String("T")) {
        colors.Background = clBtnFace;
        colors.Font = clBlack;
    }
    return colors;
}

} // namespace dues
