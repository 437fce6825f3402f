/*
 * Runs batch changes as guarded SQL: the condition for a change stands in the statement's WHERE
 * clause, and the number of changed rows tells whether it held. An operation builds its parameters
 * with BatchOpsParams, sends them through batchOpsExec or batchOpsOpen, and commits a
 * TransactionScope only once its checks have passed. Closing and reopening turn lock conflicts
 * into a Busy result and let other errors through, while moving wraps database errors in a
 * message. The remaining functions only read, or build names and display text from plain values.
 * No state is kept between calls, so the database rows are what the operations share.
 */
#include "dues/batches/BatchOps.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QLocale>
#include <memory>

namespace batchops {

namespace {

// The test on RECONCILED = 'F' is the guard of a close: a batch already closed or deleted matches
// no row, and CloseBatch reads that from the row count instead of asking beforehand.
const QString batchOpsClose =
    QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', RECONCILE_DATE = :NOW "
                   "WHERE TRANSACTION_BATCH_TABLE_ID = :ID AND RECONCILED = 'F'");
/// Read after the close's update, so under its lock: no payment can join or leave meanwhile.
const QString batchOpsCloseFigures = QStringLiteral(
    "SELECT B.BATCH_TYPE_CODE, COALESCE(B.CHECK_AMOUNT, 0), "
    "IIF(B.BATCH_TYPE_CODE = :CHECKOFF, (SELECT COALESCE(SUM(P.PAYMENT_AMOUNT), 0) FROM PAYMENT P "
    "JOIN MEMBER_TRANSACTION MT ON MT.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID "
    "WHERE MT.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID), 0) "
    "FROM TRANSACTION_BATCH B WHERE B.TRANSACTION_BATCH_TABLE_ID = :ID");
// Both conditions of a reopen are tested by the update itself, so the state cannot change between
// check and write. A batch without a period fails the comparison and stays closed.
const QString batchOpsReopen =
    QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'F', RECONCILE_DATE = NULL "
                   "WHERE TRANSACTION_BATCH_TABLE_ID = :ID AND RECONCILED = 'T' "
                   "AND CAST(BATCH_PERIOD AS DATE) >= :FIRST_OPEN");
const QString batchOpsReopenState =
    QStringLiteral("SELECT RECONCILED, CAST(BATCH_PERIOD AS DATE) FROM TRANSACTION_BATCH "
                   "WHERE TRANSACTION_BATCH_TABLE_ID = :ID");
const QString batchOpsCount = QStringLiteral(
    "SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID = :ID");
const QString batchOpsDelete = QStringLiteral("EXECUTE PROCEDURE DELETE_TRANSACTION_BATCH(:TBID)");
// The owner is left out here because the list is meant for other users. TRIM removes the blanks
// that pad a fixed-width name.
const QString batchOpsSharedUsers =
    QStringLiteral("Select TRIM(RDB$USER) from USER_TRANSACTION_BATCH U "
                   "WHERE TRANSACTION_BATCH_TABLE_ID = :Transaction_Batch_Table_ID "
                   "and RDB$USER<> :RDB$USER order by 1");
// Privilege 'M' in Firebird's RDB$USER_PRIVILEGES marks role membership, with the role's name in
// RDB$RELATION_NAME. The left join keeps roles without a row in ZBV_APP_ROLE, which the IS NULL
// test then admits. DISTINCT is needed because a user can belong to several roles.
const QString batchOpsShareableUsers = QStringLiteral(
    "SELECT DISTINCT TRIM(P.RDB$USER) FROM RDB$USER_PRIVILEGES P "
    "LEFT JOIN ZBV_APP_ROLE R ON R.ROLE_NAME = P.RDB$RELATION_NAME "
    "WHERE P.RDB$PRIVILEGE = 'M' AND (R.APPLICATION_TYPE = 'DUES' OR R.ROLE_NAME IS NULL) "
    "AND TRIM(P.RDB$USER) <> :OWNER ORDER BY 1");
const QString batchOpsShareInsert =
    QStringLiteral("insert into USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, RDB$USER) "
                   "values (:ID, :USR)");
const QString batchOpsShareDelete =
    QStringLiteral("delete from USER_TRANSACTION_BATCH where TRANSACTION_BATCH_TABLE_ID = :ID "
                   "and RDB$USER = :USR");
const QString batchOpsChangeEmployer =
    QStringLiteral("execute  procedure FIX_EMPLOYER_ON_DCO_BATCH (:TBTID, :OLD_EMPLOYER_CODE, "
                   ":NEW_EMPLOYER_CODE)");
/// The batch states are re-read in the statement; the closed-batch triggers lock both batch rows
/// as well, so a close running at the same moment conflicts with the move.
const QString batchOpsMove = QStringLiteral(
    "UPDATE MEMBER_TRANSACTION T SET T.TRANSACTION_BATCH_TABLE_ID = :TO_ID "
    "WHERE T.TRANSACTION_TABLE_ID = :TRANS_ID AND T.TRANSACTION_BATCH_TABLE_ID = :FROM_ID "
    "AND EXISTS (SELECT 1 FROM TRANSACTION_BATCH S JOIN TRANSACTION_BATCH D "
    "ON D.TRANSACTION_BATCH_TABLE_ID = :TO_ID2 AND D.TRANSACTION_BATCH_TABLE_ID <> "
    "S.TRANSACTION_BATCH_TABLE_ID AND D.RECONCILED = 'F' AND D.BATCH_PERIOD = S.BATCH_PERIOD "
    "WHERE S.TRANSACTION_BATCH_TABLE_ID = :FROM_ID2 AND S.RECONCILED = 'F')");
// Counts open and closed batches of any owner, but only within one period. The statement below
// differs: it looks at one owner's open batches across periods.
const QString batchOpsNameInPeriod = QStringLiteral(
    "SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE CAST(BATCH_PERIOD AS DATE) = :PERIOD "
    "AND BATCH_CODE = :NAME");
const QString batchOpsNameOfOwner = QStringLiteral(
    "SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE BATCH_CODE = :NAME AND BATCH_OWNER = :OWNER "
    "AND RECONCILED = 'F'");
/// One pass over the batch's rows for all figures. A null STATUS has no bit set.
const QString batchOpsDetails = QStringLiteral(
    "SELECT COUNT(*), COUNT(P.APPLIED), COUNT(IIF(P.APPLIED = 'T', 1, NULL)), "
    "COALESCE(SUM(P.PAYMENT_AMOUNT), 0), COALESCE(SUM(P.CREDIT_AMOUNT), 0), "
    "CAST(COALESCE(SUM(W.GROSS), 0) AS NUMERIC(15,4)), CAST(COALESCE(SUM(W.HOURS), 0) AS "
    "DOUBLE PRECISION) "
    "FROM MEMBER_TRANSACTION T "
    "LEFT JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
    "LEFT JOIN WORKING_FEE W ON W.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID "
    "WHERE T.TRANSACTION_BATCH_TABLE_ID = :ID AND BIN_AND(COALESCE(T.STATUS, 0), 8192) <> 8192");
// Answers one number in its first column, which is why InsertBatch can read it with
// batchOpsCountOf.
const QString batchOpsNextKey =
    QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_TRANS_BATCH_TABLE_ID");
// RECONCILED is fixed to 'F' rather than left to the caller, because the guards of close and move
// accept only rows with that value.
const QString batchOpsInsert = QStringLiteral(
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, BATCH_TYPE_CODE, "
    "BATCH_OWNER, BATCH_DATE, BATCH_PERIOD, CHECK_NUMBER, CHARGE_DATE, REFERENCE_DATE, "
    "PORT_CODE, DIVISION_CODE, RECONCILED, CREATE_DATE) VALUES (:ID, :CODE, :TYPE_CODE, :OWNER, "
    ":BATCH_DATE, :PERIOD, :CHECK_NUMBER, :CHARGE_DATE, :REFERENCE_DATE, :PORT_CODE, "
    ":DIVISION_CODE, 'F', :CREATE_DATE)");

using BatchOpsRows = std::unique_ptr<TCustomSQLDataSet>;

// Collects the parameters of one statement through chained calls. The setters return a reference
// to the object itself, so a chain begun on a temporary is good only until the end of the full
// expression; pass it straight to the call, as is done here, and do not keep the reference.
// Callers add parameters in the order their placeholders stand in the SQL; keep it that way when
// editing a statement.
class BatchOpsParams
{
public:
    BatchOpsParams &integer(const QString &name, int value)
    {
        m_params.CreateParam(ftInteger, name, ptInput).SetAsInteger(value);
        return *this;
    }
    BatchOpsParams &text(const QString &name, const QString &value)
    {
        TParam &p = m_params.CreateParam(ftString, name, ptInput);
        // An empty text is sent as NULL, not as ''. In an insert this leaves the column null; in a
        // comparison such as BATCH_CODE = :NAME it matches no row, since nothing equals NULL in
        // SQL.
        if (value.isEmpty())
            p.Clear();
        else
            p.SetAsString(value);
        return *this;
    }
    BatchOpsParams &date(const QString &name, const QDate &value)
    {
        TParam &p = m_params.CreateParam(ftDate, name, ptInput);
        // An invalid QDate stands for "no date" and becomes NULL, which is how optional dates such
        // as the charge date of a new batch stay empty.
        if (value.isValid())
            p.SetAsDate(TDateTime::fromDate(value));
        else
            p.Clear();
        return *this;
    }
    BatchOpsParams &timestamp(const QString &name, TDateTime value)
    {
        m_params.CreateParam(ftDateTime, name, ptInput).SetAsDateTime(value);
        return *this;
    }
    // Overloads the address operator so that &params yields the inner TParams that Execute takes.
    // The address of the BatchOpsParams object itself therefore needs std::addressof.
    const TParams *operator&() const { return &m_params; }

private:
    TParams m_params;
};

// Answers the number of rows Execute reports. CloseBatch, ReopenBatch and MoveTransactions depend
// on this number to learn whether their guard matched.
int batchOpsExec(TSQLConnection &connection, const QString &sql, const BatchOpsParams &params)
{
    return connection.Execute(sql, &params);
}

BatchOpsRows batchOpsOpen(TSQLConnection &connection, const QString &sql,
                          const BatchOpsParams &params)
{
    // Execute hands the result set back through a raw pointer; wrapping it at once makes the
    // caller its owner, so it is released on every way out, exceptions included.
    TCustomSQLDataSet *rows = nullptr;
    connection.Execute(sql, &params, &rows);
    return BatchOpsRows(rows);
}

// Reads the first column of the first row without testing for an empty result, so use it only with
// statements that always give a row, such as a COUNT without GROUP BY.
int batchOpsCountOf(TSQLConnection &connection, const QString &sql, const BatchOpsParams &params)
{
    const BatchOpsRows rows = batchOpsOpen(connection, sql, params);
    return rows->Fields()[0]->AsInteger();
}

// Tells "someone else holds the row" from real failures. Two exception types are tested because
// the connection passed in may belong to either data layer.
bool batchOpsIsLockConflict(const std::exception &error)
{
    if (const auto *dbx = dynamic_cast<const TDBXError *>(&error))
        return dbx->IsLockConflict();
    // The program's main connection raises the data layer's engine error.
    const auto *engine = dynamic_cast<const EDBEngineError *>(&error);
    // An engine error may come without details; the null test then makes it an ordinary error,
    // which the callers raise again.
    return engine && engine->EngineError() && engine->EngineError()->isLockConflict();
}

/// Cents, half away from zero, as the batch total and the check amount are compared.
qint64 batchOpsCents(Currency amount)
{
    // Adds half a cent before dividing the raw value down to cents. With a Factor of 10000, a raw
    // 12350 (1.2350) gives (12350 + 50) / 100 = 124 cents, and 12349 gives 123. Negative amounts
    // are turned positive first and back afterwards, because integer division cuts toward zero; so
    // -12350 gives -124, the mirror of the positive case.
    const qint64 raw = amount.raw();
    const qint64 half = Currency::Factor / 200;
    return raw >= 0 ? (raw + half) / (Currency::Factor / 100)
                    : -((-raw + half) / (Currency::Factor / 100));
}

QString batchOpsGrouped(qint64 value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}

QString batchOpsMoney(Currency amount)
{
    // Sign, whole dollars and cents are split from the rounded cents, so a carry reaches the
    // dollars: 0.995 becomes 100 cents and prints as $1.00. The minus goes before the dollar sign,
    // as in -$1,234.50, and an amount that rounds to zero cents prints without one.
    const qint64 cents = batchOpsCents(amount);
    const qint64 whole = (cents < 0 ? -cents : cents) / 100;
    // The cents are padded to two digits, so 5 cents reads .05 and not .5.
    const QString text = QStringLiteral("$%1.%2")
                             .arg(batchOpsGrouped(whole))
                             .arg((cents < 0 ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Closing and reopening

CloseOutcome CloseBatch(TSQLConnection &connection, int batchID, TDateTime now)
{
    CloseOutcome outcome;
    try {
        // The scope opens inside the try block, so a lock conflict at the start, in a statement or
        // at the commit ends in the same handler and is answered as Busy.
        TransactionScope unit(connection);
        // The update must come before the figures are read: it takes the lock on the batch row,
        // and the total is then computed while that lock is held. Reading first would let a
        // payment be saved between the sum and the close.
        const int changed = batchOpsExec(connection, batchOpsClose,
                                         BatchOpsParams()
                                             .timestamp(QStringLiteral("NOW"), now)
                                             .integer(QStringLiteral("ID"), batchID));
        // No row matched, so nothing was written and there is nothing to commit.
        if (changed != 1) {
            outcome.Result = CloseResult::NotOpen;
            return outcome;
        }
        const BatchOpsRows figures =
            batchOpsOpen(connection, batchOpsCloseFigures,
                         BatchOpsParams()
                             .text(QStringLiteral("CHECKOFF"), SCheckOffBatchType)
                             .integer(QStringLiteral("ID"), batchID));
        // Trimmed because the code may arrive padded with blanks, which would make the comparison
        // fail and skip the balance check.
        const bool checkOff = figures->Fields()[0]->AsString().trimmed() == SCheckOffBatchType;
        outcome.CheckAmount = figures->Fields()[1]->AsCurrency();
        outcome.PaymentTotal = figures->Fields()[2]->AsCurrency();
        // Compared in whole cents, so a difference in the further decimals does not block a close:
        // 100.004 against 100.00 is 10000 on both sides, while 100.01 gives 10001 and is refused.
        // For other batch types the query gives 0 as total and no comparison is made.
        if (checkOff && batchOpsCents(outcome.PaymentTotal) != batchOpsCents(outcome.CheckAmount)) {
            // The batch is already marked closed at this point, so the update has to be undone.
            // Both amounts stay in the outcome for the caller.
            unit.rollback();
            outcome.Result = CloseResult::NotBalanced;
            return outcome;
        }
        unit.commit();
        outcome.Result = CloseResult::Closed;
    } catch (const std::exception &error) {
        // Only a lock conflict becomes a result. The bare throw passes the original exception on
        // with its type intact.
        if (!batchOpsIsLockConflict(error))
            throw;
        outcome.Result = CloseResult::Busy;
    }
    return outcome;
}

ReopenResult ReopenBatch(TSQLConnection &connection, int batchID, const QDate &firstOpenPeriod)
{
    try {
        TransactionScope unit(connection);
        // The update is tried first and the reason for a refusal is looked up only afterwards, so
        // the usual case needs one statement.
        const int changed = batchOpsExec(connection, batchOpsReopen,
                                         BatchOpsParams()
                                             .integer(QStringLiteral("ID"), batchID)
                                             .date(QStringLiteral("FIRST_OPEN"), firstOpenPeriod));
        if (changed == 1) {
            unit.commit();
            return ReopenResult::Reopened;
        }
        // Say why: a closed batch of a closed period, or a batch no longer closed.
        const BatchOpsRows state =
            batchOpsOpen(connection, batchOpsReopenState,
                         BatchOpsParams().integer(QStringLiteral("ID"), batchID));
        // A batch still marked 'T' passed the state test, so it was the period that stopped the
        // update. With a first open period of 03/31, a closed batch of 02/28 ends here. A deleted
        // batch gives no row and counts as not closed, hence the IsEmpty test before the field is
        // read.
        if (!state->IsEmpty() && state->Fields()[0]->AsString() == QLatin1String("T"))
            return ReopenResult::ClosedPeriod;
        return ReopenResult::NotClosed;
    } catch (const std::exception &error) {
        if (!batchOpsIsLockConflict(error))
            throw;
        return ReopenResult::Busy;
    }
}

QDate EditionFirstOpenPeriod(const QDate &today)
{
    // daysInMonth takes leap years into account: for 10 February 2024 the answer is 29 February
    // 2024.
    return QDate(today.year(), today.month(), today.daysInMonth());
}

bool IsClosedPeriod(const QDate &batchPeriod, const QDate &firstOpenPeriod)
{
    // Must agree with the >= test in batchOpsReopen: a batch whose period equals the first open
    // period is still open. For 03/31 against 03/31 this is false, for 02/28 against 03/31 it is
    // true.
    return firstOpenPeriod > batchPeriod;
}

QString ClosedPeriodMessage(const QDate &batchPeriod)
{
    return messages::SClosedPeriod.arg(batchPeriod.toString(QStringLiteral("MM/yyyy")));
}

QString CloseSelectionError(int selected)
{
    // Zero or a negative count is reported as no selection; an empty string means the close may go
    // on.
    if (selected <= 0)
        return messages::SNoBatchSelected;
    return selected > 1 ? messages::SMultipleBatchesSelected : QString();
}

// ---------------------------------------------------------------------------------------------
// Deleting

int CountBatchTransactions(TSQLConnection &connection, int batchID)
{
    return batchOpsCountOf(connection, batchOpsCount,
                           BatchOpsParams().integer(QStringLiteral("ID"), batchID));
}

QString DeleteQuestion(int transactions)
{
    return transactions > 0 ? messages::SDeleteWithTransactions.arg(transactions) : QString();
}

void DeleteBatch(TSQLConnection &connection, int batchID)
{
    // If the procedure raises an error, the commit below is not reached and the exception goes to
    // the caller.
    TransactionScope unit(connection);
    batchOpsExec(connection, batchOpsDelete,
                 BatchOpsParams().integer(QStringLiteral("TBID"), batchID));
    unit.commit();
}

namespace {
QStringList batchOpsTexts(TSQLConnection &connection, const QString &sql,
                          const BatchOpsParams &params)
{
    const BatchOpsRows rows = batchOpsOpen(connection, sql, params);
    QStringList texts;
    // Tests for the end before reading, so a query without rows gives an empty list.
    for (; !rows->Eof(); rows->Next())
        texts << rows->Fields()[0]->AsString().trimmed();
    return texts;
}
} // namespace

QStringList SharedBatchUsers(TSQLConnection &connection, int batchID, const QString &owner)
{
    return batchOpsTexts(connection, batchOpsSharedUsers,
                         BatchOpsParams()
                             .integer(QStringLiteral("Transaction_Batch_Table_ID"), batchID)
                             .text(QStringLiteral("RDB$USER"), owner.trimmed()));
}

QStringList ShareableBatchUsers(TSQLConnection &connection, const QString &owner)
{
    return batchOpsTexts(connection, batchOpsShareableUsers,
                         BatchOpsParams().text(QStringLiteral("OWNER"), owner.trimmed()));
}

// Writes only the difference between the two lists. With before {A, B} and after {B, C}, A is
// deleted, C is inserted and B's row is left alone.
void ApplySharedBatchUsers(TSQLConnection &connection, int batchID, const QString &owner,
                           const QStringList &before, const QStringList &after)
{
    TransactionScope unit(connection);
    const auto write = [&](const QString &sql, const QString &user) {
        // Blank names and the owner are skipped for inserts and deletes alike. The owner is
        // recognised whatever the letter case, whereas the list comparisons below are
        // case-sensitive, so a name that changed only its case counts as one removal and one
        // addition.
        if (user.isEmpty() || user.compare(owner.trimmed(), Qt::CaseInsensitive) == 0)
            return;
        batchOpsExec(connection, sql,
                     BatchOpsParams()
                         .integer(QStringLiteral("ID"), batchID)
                         .text(QStringLiteral("USR"), user));
    };
    // Removals run before additions, so the old spelling of a changed name is gone before the new
    // one is inserted.
    for (const QString &user : before)
        if (!after.contains(user))
            write(batchOpsShareDelete, user);
    for (const QString &user : after)
        if (!before.contains(user))
            write(batchOpsShareInsert, user);
    unit.commit();
}

void ChangeBatchEmployer(TSQLConnection &connection, int batchID, const QString &oldEmployerCode,
                         const QString &newEmployerCode)
{
    // The procedure does several updates as one change; committing only after it returns keeps
    // them together.
    TransactionScope unit(connection);
    batchOpsExec(connection, batchOpsChangeEmployer,
                 BatchOpsParams()
                     .integer(QStringLiteral("TBTID"), batchID)
                     .text(QStringLiteral("OLD_EMPLOYER_CODE"), oldEmployerCode)
                     .text(QStringLiteral("NEW_EMPLOYER_CODE"), newEmployerCode));
    unit.commit();
}

// ---------------------------------------------------------------------------------------------
// Moving

bool MoveTransactions(TSQLConnection &connection, const QList<int> &transactionIDs, int fromBatchID,
                      int toBatchID)
{
    try {
        // One scope spans the whole loop, which is what makes the move all or nothing. An empty
        // list commits nothing and answers true.
        TransactionScope unit(connection);
        for (int id : transactionIDs) {
            // The statement names the two batch keys twice, so TO_ID2 and FROM_ID2 must be given
            // the same values as TO_ID and FROM_ID. The first pair drives the update, the second
            // the check of the batches' state and period.
            const int moved = batchOpsExec(connection, batchOpsMove,
                                           BatchOpsParams()
                                               .integer(QStringLiteral("TO_ID"), toBatchID)
                                               .integer(QStringLiteral("TRANS_ID"), id)
                                               .integer(QStringLiteral("FROM_ID"), fromBatchID)
                                               .integer(QStringLiteral("TO_ID2"), toBatchID)
                                               .integer(QStringLiteral("FROM_ID2"), fromBatchID));
            // Of the transactions 5, 6 and 7, a refusal of 6 takes back the move of 5, and 7 is
            // not tried. An ID listed twice is refused too: on the second pass the transaction is
            // no longer in the source batch. Source and target being the same batch also matches
            // no row.
            if (moved != 1) {
                unit.rollback();
                return false;
            }
        }
        unit.commit();
        return true;
    } catch (const EAbort &) {
        // This handler must stand before the general one, which would otherwise turn a deliberate
        // abort into an error message.
        throw;
    } catch (const std::exception &error) {
        // Unlike a close, a lock conflict has no result of its own here; it arrives as this
        // exception with the database's text in it.
        throw Exception(messages::SMoveProblem.arg(QString::fromUtf8(error.what())));
    }
}

// ---------------------------------------------------------------------------------------------
// Names

QString ProposeUniqueBatchName(TSQLConnection &connection, const QString &name, const QDate &period)
{
    QString proposed = name;
    // The loop ends at the first candidate whose count is zero, beginning with the name as given.
    for (int counter = 1;; ++counter) {
        const int taken = batchOpsCountOf(connection, batchOpsNameInPeriod,
                                          BatchOpsParams()
                                              .date(QStringLiteral("PERIOD"), period)
                                              .text(QStringLiteral("NAME"), proposed));
        if (taken == 0)
            return proposed;
        // The suffix is added to the original name, not to the last candidate. When "Dues" and
        // "Dues_1" are taken, the next try is "Dues_2" and not "Dues_1_2".
        proposed = name + QLatin1Char('_') + QString::number(counter);
    }
}

QString NameChangedMessage(const QString &typed, const QDate &period, const QString &proposed)
{
    // The three texts go into one arg call, which fills the places in a single pass; a typed name
    // that contains "%2" is therefore shown as it is and not replaced by the period.
    return messages::SNameChanged.arg(typed, period.toString(QStringLiteral("MM/yy")), proposed);
}

bool BatchNameInUse(TSQLConnection &connection, const QString &name, const QString &owner,
                    bool newBatch, const QString &originalName)
{
    // Keeping the name is settled before the query, since the batch being edited would be found by
    // it.
    if (!newBatch && name == originalName)
        return false;
    // With one open batch of that name and owner, a new batch is refused (1 > 0) while a renamed
    // one passes (1 > 1 is false); with two, both are refused.
    const int limit = newBatch ? 0 : 1;
    return batchOpsCountOf(connection, batchOpsNameOfOwner,
                           BatchOpsParams()
                               .text(QStringLiteral("NAME"), name)
                               .text(QStringLiteral("OWNER"), owner)) > limit;
}

QString DefaultBatchName(const QString &nameCode, const QString &user, const QDate &today,
                         const QString &workingPeriodText, bool autoCreate)
{
    const QString todayText = today.toString(QStringLiteral("MM/dd/yyyy"));
    if (nameCode == QLatin1String("Name+Date"))
        return user + QLatin1Char(' ') + todayText;
    if (nameCode == QLatin1String("Name+Period"))
        return user + QLatin1Char(' ') + workingPeriodText;
    // autoCreate matters only in this branch. The codes are matched with exact case, so "none" is
    // not recognised here and would be returned below as the name itself.
    if (nameCode.isEmpty() || nameCode == QLatin1String("None"))
        return autoCreate ? SAutoBatchNamePrefix + todayText : QString();
    return nameCode;
}

// ---------------------------------------------------------------------------------------------
// Statistics

BatchDetails GetBatchDetails(TSQLConnection &connection, const QList<int> &batchIDs)
{
    BatchDetails total;
    for (int id : batchIDs) {
        // An aggregate query without GROUP BY gives one row even for an empty batch, so the fields
        // can be read without an Eof test. The query runs once per listed ID; an ID given twice is
        // added twice.
        const BatchOpsRows rows = batchOpsOpen(connection, batchOpsDetails,
                                               BatchOpsParams().integer(QStringLiteral("ID"), id));
        const TFields &f = rows->Fields();
        const qint64 withApplied = f[1]->AsLargeInt();
        const qint64 applied = f[2]->AsLargeInt();
        total.Transactions += f[0]->AsLargeInt();
        total.AppliedPayments += applied;
        // The second column counts rows with a non-null APPLIED, the third those with 'T'. With 8
        // and 5, 5 are added as applied and 3 as unapplied; rows without a payment have a null
        // there and enter neither figure.
        total.UnappliedPayments += withApplied - applied;
        total.PaymentTotal = total.PaymentTotal + f[3]->AsCurrency();
        total.Credit = total.Credit + f[4]->AsCurrency();
        total.Gross = total.Gross + f[5]->AsCurrency();
        total.Hours += f[6]->AsFloat();
    }
    return total;
}

QString FormatBatchDetails(const BatchDetails &details, int selectedCount, const QString &batchCode)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString head = selectedCount > 1
                             ? QStringLiteral("Details for Multiple Batches:")
                             : QStringLiteral("Details for Batch: \"%1\"").arg(batchCode);
    // A fixed US locale keeps the text the same whatever the workstation's regional settings.
    // Hours are shown with one decimal, so 1234.56 reads 1,234.6.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // selectedCount affects only the heading; the figures are printed as summed by
    // GetBatchDetails.
    return head + crlf + crlf + QStringLiteral("Transactions:  ") +
           batchOpsGrouped(details.Transactions) + crlf + crlf + QStringLiteral("Payments:  ") +
           batchOpsGrouped(details.Payments()) + crlf + crlf + QStringLiteral("Hours:  ") +
           us.toString(details.Hours, 'f', 1) + crlf + QStringLiteral("Gross:  ") +
           batchOpsMoney(details.Gross) + crlf + crlf + QStringLiteral("Unapplied Payments:  ") +
           batchOpsGrouped(details.UnappliedPayments) + crlf +
           QStringLiteral("Applied Payments:  ") + batchOpsGrouped(details.AppliedPayments) + crlf +
           crlf + QStringLiteral("Total Payment Amount:  ") + batchOpsMoney(details.PaymentTotal) +
           crlf + QStringLiteral("Credit (Short):  ") + batchOpsMoney(details.Credit);
}

// ---------------------------------------------------------------------------------------------
// New batches

int InsertBatch(TSQLConnection &connection, const NewBatchRow &row)
{
    TransactionScope unit(connection);
    int id = row.ID;
    // A caller that already holds a key passes it in ID; 0 asks for a new one, drawn within the
    // same scope as the insert that uses it.
    if (id == 0)
        id = batchOpsCountOf(connection, batchOpsNextKey, BatchOpsParams());
    // BatchDate fills both BATCH_DATE and CREATE_DATE, so the two start out equal.
    batchOpsExec(connection, batchOpsInsert,
                 BatchOpsParams()
                     .integer(QStringLiteral("ID"), id)
                     .text(QStringLiteral("CODE"), row.Code)
                     .text(QStringLiteral("TYPE_CODE"), row.TypeCode)
                     .text(QStringLiteral("OWNER"), row.Owner)
                     .timestamp(QStringLiteral("BATCH_DATE"), row.BatchDate)
                     .date(QStringLiteral("PERIOD"), row.Period)
                     .text(QStringLiteral("CHECK_NUMBER"), row.CheckNumber)
                     .date(QStringLiteral("CHARGE_DATE"), row.ChargeDate)
                     .date(QStringLiteral("REFERENCE_DATE"), row.ReferenceDate)
                     .text(QStringLiteral("PORT_CODE"), row.PortCode)
                     .text(QStringLiteral("DIVISION_CODE"), row.DivisionCode)
                     .timestamp(QStringLiteral("CREATE_DATE"), row.BatchDate));
    unit.commit();
    return id;
}

} // namespace batchops
