/*
 * Settles members' open charges with their unapplied payments and credit balances, and writes the
 * audit, history and undo rows that go with it. Run picks the member keys, Init opens the
 * transaction and builds the two list queries from the rules, and each member is then worked under
 * its own savepoint. ReconcileMemberPayments loads that member's payments and charges once;
 * ReconcileThisPayment offers the charges to one payment at a time, and MatchEmUp or
 * MatchEmUpPartial writes the result. The loaded charges and the running totals carry over between
 * payments, so every database write needs its matching change in memory. A derived class adjusts
 * the outcome through the hooks.
 */
#include "dues/engine/PaymentApplier.h"

#include "controls/core/zbvPeriods.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <algorithm>

namespace dues {

namespace applier_messages {
QString Reconciling(int count)
{
    return QStringLiteral("Reconciling %1 payments").arg(count);
}

// Text of the conflict raised when a guarded update did not touch exactly one row. It reaches the
// log through Run, after which the member's savepoint is rolled back.
QString SettledElsewhere(const QString &table, int key)
{
    return QStringLiteral("%1 %2 was changed by another run; its member was left unchanged.")
        .arg(table)
        .arg(key);
}

QString PaidThruSetBack(int member, const QString &code, const QDate &from, const QDate &to)
{
    // Code and dates go in through one arg call, which replaces its markers in a single pass, so a
    // percent sign and digit inside a charge code are not taken for a marker.
    return QStringLiteral("Payment Applier, paid-thru date of member %1 for %2 set back from %3 "
                          "to %4")
        .arg(member)
        .arg(code, from.toString(QStringLiteral("M/d/yyyy")),
             to.toString(QStringLiteral("M/d/yyyy")));
}
} // namespace applier_messages

namespace {

using namespace applier_messages;

// Amounts are compared with the thresholds of four-decimal currency: 0.0001 is one raw unit.
constexpr std::int64_t applierTiny = 1;    // 0.0001
// A rest below ten raw units counts as spent: a payment with 0.0009 left is closed, one with
// 0.0010 left stays open.
constexpr std::int64_t applierCredit = 10; // 0.001
// Stands for the payment, transaction and batch key of the in-memory payment that spends a credit
// balance. No PAYMENT row belongs to it, so the payment update and the undo rows are left out for
// this key.
constexpr int applierPseudoPaymentKey = -2;
// The same number is written out in applierPartialChargeEditSQL, and the two must stay equal. It
// contains bit 1024, so the rest of a split charge still counts as payable in parts for the next
// payment.
constexpr int applierRemainderFlag = 132102; // bits 2, 4, 1024 and 131072
constexpr int applierPartFlag = 132096;      // bits 1024 and 131072
constexpr int applierPartialBit = 1024;
// Upper limit for drawing a new charge key after a key collision; the tenth failure is raised.
constexpr int applierKeyAttempts = 10;

// Starts above one raw unit: 0.0002 is positive, 0.0001 is not.
bool applierPositive(Decimal d)
{
    return d.raw() > applierTiny;
}

bool applierNegative(Decimal d)
{
    return d.raw() < -applierTiny;
}

// With a threshold of one raw unit only a raw value of 0 passes, so a charge counts as matched
// exactly only when it equals the amount available.
bool applierZero(Decimal d)
{
    return d.raw() > -applierTiny && d.raw() < applierTiny;
}

const QString applierT = QStringLiteral("T");
const QString applierF = QStringLiteral("F");

// The member query of each selection; values are bound, never put into the text.
const QString applierBatchMembersSQL =
    QStringLiteral("SELECT DISTINCT M.MEMBER_TABLE_ID FROM TRANSACTION_BATCH B\n"
                   "LEFT OUTER JOIN MEMBER_TRANSACTION M\n"
                   "ON (M.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID)\n");
const QString applierOneMemberSQL =
    QStringLiteral("SELECT X.MEMBER_TABLE_ID FROM MEMBER X WHERE X.MEMBER_TABLE_ID = ?");
const QString applierAllMembersSQL = QStringLiteral("SELECT X.MEMBER_TABLE_ID FROM MEMBER X");

const QString applierPaidListSQL = QStringLiteral(
    "SELECT P.PAYMENT_TABLE_ID, P.TRANSACTION_TABLE_ID, P.PAYMENT_AMOUNT, P.CREDIT_AMOUNT,\n"
    "P.APPLIED, P.RESTRICTED, P.PAYMENT_TYPE_CODE, T.TRANSACTION_DATE, T.ACTIVITY_CODE,\n"
    "B.BATCH_PERIOD, T.TRANSACTION_BATCH_TABLE_ID,\n"
    // Whether the audit rows the payment may update are there: read here under the member's
    // lock, so the audit needs no statement of its own to look.
    "IIF(EXISTS(SELECT 1 FROM AUTO_AUDIT A WHERE A.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID\n"
    "AND A.TABLE_NAME = 'MEMBER' AND A.FIELD_NAME = 'CREDIT_BALANCE'), 1, 0),\n"
    "IIF(P.RESTRICTED = 'T', IIF(EXISTS(SELECT 1 FROM AUTO_AUDIT A\n"
    "WHERE A.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID AND A.TABLE_NAME = 'MEMBER'\n"
    "AND A.FIELD_NAME = 'RESTRICTED_CREDIT_BALANCE'), 1, 0), 0)\n"
    "FROM MEMBER_TRANSACTION T\n"
    "LEFT OUTER JOIN PAYMENT P ON T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID\n"
    "LEFT OUTER JOIN TRANSACTION_BATCH B\n"
    "ON B.TRANSACTION_BATCH_TABLE_ID = T.TRANSACTION_BATCH_TABLE_ID\n"
    "WHERE (T.MEMBER_TABLE_ID = ?) AND (P.APPLIED <> 'T')");
// Open items only: ledger rows are settled by payment lines, never here.
const QString applierChargeListSQL = QStringLiteral(
    "SELECT C.CHARGE_TABLE_ID, C.CHARGE_CODE, C.CHARGE_SUBCODE, C.CHARGE_QUANTITY,\n"
    "C.CHARGE_AMOUNT, C.CHARGE_DATE, C.PAID_THRU_DATE, C.CONTROL_FLAG,\n"
    "C.MASTER_CHARGE_TABLE_ID, C.MASTER_CHARGE_AMOUNT, C.APPLIED, T.FIELD_CODE_2,\n"
    "T.DATE_VARIABLE_TYPE\n"
    "FROM CHARGE C JOIN CHARGE_TYPE T ON C.CHARGE_CODE = T.CHARGE_CODE\n"
    "WHERE (C.MEMBER_TABLE_ID = ?) AND (C.APPLIED <> 'T') AND (C.CHARGE_ORIGIN = 'O')");
// This order decides which charges get the money first: by the type's priority, then the oldest.
// The key comes last so that equal dates still give a fixed order.
const QString applierChargeOrder =
    QStringLiteral("\nORDER BY T.PRIORITY, C.CHARGE_DATE, C.PAID_THRU_DATE, C.CHARGE_TABLE_ID");
// The member row is locked for the member's whole unit, so two workstations never apply the
// same member at once.
const QString applierMemberRecordSQL =
    QStringLiteral("SELECT CREDIT_BALANCE, RESTRICTED_CREDIT_BALANCE FROM MEMBER\n"
                   "WHERE MEMBER_TABLE_ID = ? WITH LOCK");
// The test on APPLIED makes the update touch no row when the charge has been settled meanwhile;
// MatchEmUp turns that count into a conflict.
const QString applierChargeEditSQL =
    QStringLiteral("UPDATE CHARGE SET APPLIED = 'T', PAYMENT_TABLE_ID = ?, PAID_PERIOD = ?\n"
                   "WHERE CHARGE_TABLE_ID = ? AND APPLIED <> 'T' AND CHARGE_ORIGIN = 'O'");
// Leaves the original row holding what is still owed. The payment key is null while the row stays
// open and is set only when this payment finishes the charge.
const QString applierPartialChargeEditSQL =
    QStringLiteral("UPDATE CHARGE SET CONTROL_FLAG = 132102, CHARGE_AMOUNT = ?, APPLIED = ?,\n"
                   "PAYMENT_TABLE_ID = ?\n"
                   "WHERE CHARGE_TABLE_ID = ? AND APPLIED <> 'T' AND CHARGE_ORIGIN = 'O'");
// The paid part becomes a row of its own that is settled from the start. The key is drawn inside
// the statement, so executing it again tries a new key, and RETURNING hands that key to the undo
// log.
const QString applierChargeInsertSQL = QStringLiteral(
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, TRANSACTION_TABLE_ID,\n"
    "PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_DATE, PAID_THRU_DATE, CHARGE_QUANTITY,\n"
    "CHARGE_UNIT_COST, CHARGE_AMOUNT, APPLIED, CONTROL_FLAG, MASTER_CHARGE_AMOUNT,\n"
    "MASTER_CHARGE_TABLE_ID, PAID_PERIOD, CHARGE_ORIGIN)\n"
    "VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'T', 132096, ?, ?, ?, "
    "'O')\n"
    "RETURNING CHARGE_TABLE_ID");
// The amount is subtracted in the database instead of being overwritten, and a payment already
// applied is left alone, which the caller sees as a row count of 0.
const QString applierPaymentEditSQL =
    QStringLiteral("UPDATE PAYMENT SET APPLIED = ?, CREDIT_AMOUNT = CREDIT_AMOUNT - ?\n"
                   "WHERE PAYMENT_TABLE_ID = ? AND APPLIED <> 'T'");
// Takes differences, not new balances: the parameters are the old balance minus the new one. A
// null balance counts as 0, as it does when the member is read.
const QString applierMemberEditSQL =
    QStringLiteral("UPDATE MEMBER SET CREDIT_BALANCE = COALESCE(CREDIT_BALANCE, 0) - ?,\n"
                   "RESTRICTED_CREDIT_BALANCE = COALESCE(RESTRICTED_CREDIT_BALANCE, 0) - ?\n"
                   "WHERE MEMBER_TABLE_ID = ?");
// Null paid amounts start at 0.00; the old values feed the void's undo log.
const QString applierPaidAmountSQL =
    QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET PAID_AMOUNT = COALESCE(PAID_AMOUNT, 0) + ?\n"
                   "WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?\n"
                   "RETURNING OLD.PAID_THRU_DATE, OLD.PAYMENT_TABLE_ID, OLD.PAID_AMOUNT");
// RETURNING OLD gives the values from before this update, which LogPaymentDate keeps for a later
// undo.
const QString applierPaidThruSQL =
    QStringLiteral("UPDATE MEMBER_PAYMENT_DATE SET PAID_THRU_DATE = ?, PAYMENT_TABLE_ID = ?\n"
                   "WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ?\n"
                   "RETURNING OLD.PAID_THRU_DATE, OLD.PAYMENT_TABLE_ID, OLD.PAID_AMOUNT");
const QString applierHistoryInsertSQL = QStringLiteral(
    "INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, HISTORY_DATE, FIELD_CODE,\n"
    "PARAMETER_STRING) VALUES (?, ?, ?, ?, ?)");
const QString applierHistoryEditSQL = QStringLiteral(
    "UPDATE MEMBER_HISTORY SET PARAMETER_STRING = 'D'\n"
    "WHERE MEMBER_TABLE_ID = ? AND CHARGE_CODE = ? AND HISTORY_DATE = ? AND FIELD_CODE = ?");
// Only NEW_VALUE changes, so the row goes on showing the old value it was inserted with.
const QString applierAuditUpdateSQL =
    QStringLiteral("UPDATE AUTO_AUDIT SET NEW_VALUE = ?\n"
                   "WHERE TRANSACTION_TABLE_ID = ? AND TABLE_NAME = ? AND FIELD_NAME = ?");
const QString applierAuditInsertSQL = QStringLiteral(
    "INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, OLD_VALUE, "
    "NEW_VALUE)\nVALUES (?, ?, ?, ?, ?)");
// Keeps the paid-thru date, payment key and paid amount that a member's row for one charge code
// had before a payment changed it.
const QString applierUndoDateSQL = QStringLiteral(
    "INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, KIND, MEMBER_TABLE_ID, CHARGE_CODE,\n"
    "OLD_PAID_THRU_DATE, OLD_PAYMENT_TABLE_ID, OLD_PAID_AMOUNT) VALUES (?, 'D', ?, ?, ?, ?, ?)");
// Marks a payment the applier has worked on, so that its void undoes the applier's work even
// when no charge was settled with it.
const QString applierUndoMarkSQL = QStringLiteral(
    "INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, KIND, MEMBER_TABLE_ID, CHARGE_CODE)\n"
    "VALUES (?, 'P', ?, '')");
// Describes one split: the original charge, the part cut from it, the control flag it had before
// and the amount moved. PART_TABLE_ID is null when the charge was paid off and no part row was
// made.
const QString applierUndoSplitSQL = QStringLiteral(
    "INSERT INTO APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID, KIND, MEMBER_TABLE_ID, CHARGE_CODE,\n"
    "CHARGE_TABLE_ID, PART_TABLE_ID, OLD_CONTROL_FLAG, AMOUNT) VALUES (?, 'S', ?, ?, ?, ?, ?, ?)");

// A TDateTime of 0 means no date and is bound as null; other values lose their time and become
// midnight.
fb::Value applierDate(TDateTime d)
{
    if (d.value() == 0)
        return fb::Value();
    return fb::Value(QDateTime(d.toDate(), QTime(0, 0)));
}

template <class T> fb::Value applierOpt(const std::optional<T> &v)
{
    return v ? fb::Value(*v) : fb::Value();
}

// Timestamps are kept as stored: a local QDateTime made for each would look the time zone up
// in the C library every time, and most are only compared by date or written back.
fb::LocalTimestamp applierTimestamp(const fb::Row &row, int index)
{
    const auto [date, time] = row.asDateAndTime(index);
    return {date, time};
}

std::optional<fb::LocalTimestamp> applierOptTimestamp(const fb::Row &row, int index)
{
    if (row.isNull(index))
        return std::nullopt;
    return applierTimestamp(row, index);
}

// Builds the marks of an IN list: 3 gives "?, ?, ?". A count of 0 gives an empty text and so an
// invalid IN (), which is why the callers test their list first.
QString applierPlaceholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

/// The run's prepared statements and the values bound after the member key.
struct CustomPaymentApplier::Statements
{
    // The two list statements get no text here because theirs depends on the rules and the
    // selection; Init prepares them. The others have fixed texts.
    Statements(fb::Attachment &db, fb::Transaction &t)
        : paidList(db, t), chargeList(db, t), memberRecord(db, t),
          chargeEdit(db, t, applierChargeEditSQL),
          partialChargeEdit(db, t, applierPartialChargeEditSQL),
          chargeInsert(db, t, applierChargeInsertSQL), paymentEdit(db, t, applierPaymentEditSQL),
          memberEdit(db, t, applierMemberEditSQL), paidAmount(db, t, applierPaidAmountSQL),
          paidThru(db, t, applierPaidThruSQL), historyInsert(db, t, applierHistoryInsertSQL),
          historyEdit(db, t, applierHistoryEditSQL), auditUpdate(db, t, applierAuditUpdateSQL),
          auditInsert(db, t, applierAuditInsertSQL), undoDate(db, t, applierUndoDateSQL),
          undoSplit(db, t, applierUndoSplitSQL), undoMark(db, t, applierUndoMarkSQL),
          savepoint(db, t, QStringLiteral("SAVEPOINT APPLIER_MEMBER")),
          release(db, t, QStringLiteral("RELEASE SAVEPOINT APPLIER_MEMBER")),
          undo(db, t, QStringLiteral("ROLLBACK TO SAVEPOINT APPLIER_MEMBER"))
    {
        memberRecord.prepare(applierMemberRecordSQL);
    }
    fb::Statement paidList, chargeList, memberRecord, chargeEdit, partialChargeEdit, chargeInsert,
        paymentEdit, memberEdit, paidAmount, paidThru, historyInsert, historyEdit, auditUpdate,
        auditInsert, undoDate, undoSplit, undoMark, savepoint, release, undo;
    // Bound from index 1 onwards, since index 0 is the member key. Their order must follow the
    // order in which Init appends the question marks.
    std::vector<fb::Value> paidParams, chargeParams;
    /// The run's batch period as a parameter, made once.
    fb::Value batchPeriod;
    /// A timestamp parameter of this run: the local date-time the engine is given for it, made
    /// once per value. Making one looks the time zone up in the C library, and a batch writes
    /// the same few paid-thru and history dates for member after member.
    fb::Value stamp(const fb::LocalTimestamp &t);
    // A missing timestamp is bound as null and takes no place in the list of kept dates.
    fb::Value stamp(const std::optional<fb::LocalTimestamp> &t)
    {
        return t ? stamp(*t) : fb::Value();
    }
    /// The history date `step` periods before `thru`, once per run for each.
    fb::Value historyDate(QDate thru, TzbvPeriodType type, int step);
    struct Stamp
    {
        fb::LocalTimestamp at;
        fb::Value value;
    };
    // The result depends on all three of paidThru, type and step, so a kept entry is reused only
    // when all three agree.
    struct HistoryDay
    {
        QDate paidThru;
        TzbvPeriodType type;
        int step;
        fb::Value value;
    };
    std::vector<Stamp> stamps;
    // Filled by ExecuteKeyed and searched by SQL text. The pointers keep each statement in place
    // when the vector grows.
    std::vector<HistoryDay> historyDays;
    /// The edition's keyed statements, each prepared at its first use in the run.
    std::vector<std::pair<QString, std::unique_ptr<fb::Statement>>> keyed;
};

namespace {
// A run meets few distinct dates; past this many the lists start afresh.
constexpr std::size_t applierDatesKept = 64;
} // namespace

// Searches the short list from the start, which is enough for at most 64 entries. The value is
// returned by copy, so emptying the list later does not affect a caller that still holds one.
fb::Value CustomPaymentApplier::Statements::stamp(const fb::LocalTimestamp &t)
{
    for (const Stamp &known : stamps)
        if (known.at == t)
            return known.value;
    if (stamps.size() >= applierDatesKept)
        stamps.clear();
    stamps.push_back({t, fb::Value(t.toDateTime())});
    return stamps.back().value;
}

// Counts back from the paid-thru date: a charge for three periods asks for steps 0, 1 and 2. The
// time is set to midnight so that the insert and the later update of the same history row use an
// equal date.
fb::Value CustomPaymentApplier::Statements::historyDate(QDate thru, TzbvPeriodType type, int step)
{
    for (const HistoryDay &known : historyDays)
        if (known.paidThru == thru && known.type == type && known.step == step)
            return known.value;
    // A charge without a paid-thru date arrives as an invalid QDate and is passed on as an empty
    // TDateTime.
    const TDateTime from = thru.isValid() ? TDateTime::fromDate(thru) : TDateTime();
    const QDateTime day(AddPeriod(from, type, -step, true).toDate(), QTime(0, 0));
    if (historyDays.size() >= applierDatesKept)
        historyDays.clear();
    historyDays.push_back({thru, type, step, fb::Value(day)});
    return historyDays.back().value;
}

// The values of a MEMBER_PAYMENT_DATE row before an update, kept as database values so that a null
// goes into the undo row as null.
struct CustomPaymentApplier::PaymentDateBefore
{
    fb::Value paidThru, paymentKey, paidAmount;
};

// Does no database work; the transaction and the statements come into being in Init.
CustomPaymentApplier::CustomPaymentApplier(fb::Attachment &attachment, ApplyPaymentsRules rules)
    : m_db(attachment), m_rules(std::move(rules))
{
}

// Defined here because Statements is complete only in this source, and destroying the pointer to
// it needs the complete type.
CustomPaymentApplier::~CustomPaymentApplier() = default;

// Hook called once for each payment, also when the payment settled nothing.
void CustomPaymentApplier::AfterReconcile(const ApplierPayment &) {}

// Hook called after a charge was settled in full or in part, once its history and paid-thru writes
// are done.
void CustomPaymentApplier::AfterChargePaid() {}

// Hook that MatchEmUp asks before it changes anything; the first argument is the member key.
// Returning false leaves the charge open and the totals as they were.
bool CustomPaymentApplier::OKToPayThisCharge(int, QString &)
{
    return true;
}

// Names the statement about to run to whoever set the callback; without a callback nothing
// happens.
void CustomPaymentApplier::before(const char *statement)
{
    if (BeforeStatement)
        BeforeStatement(statement);
}

void CustomPaymentApplier::log(const QString &text)
{
    if (Log)
        Log(text);
}

// Runs a statement with one integer parameter and returns its row count. It is found again by its
// full SQL text, so a caller should pass a constant text and bind the key; a key written into the
// text would prepare a new statement for every call. Works only between Init and Finish, while
// m_st exists.
std::int64_t CustomPaymentApplier::ExecuteKeyed(const char *tag, const QString &sql, int key)
{
    before(tag);
    auto &keyed = m_st->keyed;
    auto found = std::find_if(keyed.begin(), keyed.end(),
                              [&sql](const auto &entry) { return entry.first == sql; });
    if (found == keyed.end()) {
        keyed.emplace_back(sql, std::make_unique<fb::Statement>(m_db, *m_tx, sql));
        found = keyed.end() - 1;
    }
    found->second->setValue(0, key);
    return found->second->execute();
}

// Returns the member keys of the selection in ascending order, read in a transaction of its own.
// The list can be out of date when a member's turn comes, so ReconcileMemberPayments reads the
// balances, payments and charges again under the member's lock.
std::vector<int> CustomPaymentApplier::SelectMembers(const ApplyPaymentsSelection &selection)
{
    QString sql;
    std::vector<fb::Value> params;
    switch (selection.Which) {
    case ApplySelection::OneBatch: {
        bool ok = false;
        // Surrounding blanks are accepted, so " 123 " gives 123, while "12a" raises before any
        // transaction is opened.
        const int key = selection.TargetBatchID.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(SIllegalBatchId);
        sql = applierBatchMembersSQL + QStringLiteral("WHERE (B.TRANSACTION_BATCH_TABLE_ID = ?)");
        params.push_back(key);
        break;
    }
    case ApplySelection::OneMember:
        sql = applierOneMemberSQL;
        params.push_back(selection.MemberTableID);
        break;
    case ApplySelection::OnePeriod:
        // Payments declare no charge period in this edition: a payment-period run finds none.
        if (m_rules.PeriodMode == pmPaymentPeriod)
            return {};
        sql = applierBatchMembersSQL + QStringLiteral("WHERE B.BATCH_PERIOD = ?");
        params.push_back(applierDate(selection.BatchPeriod));
        break;
    // Every condition adds its parameters at the moment its text is added; a change of order on
    // one side only would bind values to the wrong marks.
    case ApplySelection::All: {
        QStringList where;
        // Without negative charges a member needs credit to be worth visiting. With them the test
        // must go, because a negative charge can be settled without a positive balance.
        if (!m_rules.PayNegativeCharges)
            where << QStringLiteral("X.CREDIT_BALANCE > 0.00");
        if (!m_rules.MemberStatusList.isEmpty()) {
            where << QStringLiteral("X.MEMBER_STATUS_CODE IN (%1)")
                         .arg(applierPlaceholders(m_rules.MemberStatusList.size()));
            for (const QString &s : m_rules.MemberStatusList)
                params.push_back(s);
        }
        // The extra closing bracket at the end closes the EXISTS that each of the two texts below
        // opens.
        const QString unapplied =
            QStringLiteral(" AND (C.MEMBER_TABLE_ID = X.MEMBER_TABLE_ID) AND (C.APPLIED = 'F'))");
        // A single charge code takes precedence over the list here, whereas Init adds both
        // conditions when both are set.
        if (!m_rules.ChargeCode.isEmpty()) {
            where << QStringLiteral("EXISTS (SELECT * FROM CHARGE C WHERE (C.CHARGE_CODE = ?)") +
                         unapplied;
            params.push_back(m_rules.ChargeCode);
        } else if (!m_rules.PayableChargeList.isEmpty()) {
            where << QStringLiteral("EXISTS (SELECT * FROM CHARGE C WHERE (C.CHARGE_CODE IN (%1))")
                             .arg(applierPlaceholders(m_rules.PayableChargeList.size())) +
                         unapplied;
            for (const QString &s : m_rules.PayableChargeList)
                params.push_back(s);
        }
        sql = applierAllMembersSQL;
        if (!where.isEmpty())
            sql += QStringLiteral("\nWHERE ") + where.join(QStringLiteral("\nAND "));
        break;
    }
    }
    // Sorting by key makes overlapping runs lock their members in the same order, so they wait for
    // each other instead of each holding what the other needs.
    sql += QStringLiteral("\nORDER BY 1");
    fb::Transaction t(m_db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
    std::vector<int> members;
    // The outer join yields one null member for a batch without transactions, and that row is not
    // a member to visit.
    for (const fb::Value &v : m_db.queryColumn(t, sql, params))
        if (!v.isNull())
            members.push_back(v.toInt());
    return members;
}

// Must run before any method that uses m_st or m_tx. Text and parameters of the payment and charge
// queries are extended side by side, and both lists are bound again for every member.
void CustomPaymentApplier::Init(const ApplyPaymentsSelection &selection)
{
    m_selection = selection;
    // 1 is one batch, 2 is one period and 0 is one member or all members, for which no batch or
    // period condition is added.
    m_reconcileWhich = selection.Which == ApplySelection::OneBatch    ? 1
                       : selection.Which == ApplySelection::OnePeriod ? 2
                                                                      : 0;
    fb::TransactionOptions options;
    // A row locked by another workstation is waited for, up to LockTimeout, instead of failing at
    // once.
    options.wait = true;
    options.lockTimeout = LockTimeout;
    m_tx = std::make_unique<fb::Transaction>(m_db, options, false);
    m_tx->start();
    // The statements are made on this transaction object. It is committed and started again during
    // the run but not replaced, so they stay prepared throughout.
    m_st = std::make_unique<Statements>(m_db, *m_tx);
    // Null when the selection carries no period; charges are then settled with a null PAID_PERIOD.
    m_st->batchPeriod = applierDate(selection.BatchPeriod);

    QString paid = applierPaidListSQL;
    auto &pp = m_st->paidParams;
    pp.clear();
    QString charges = applierChargeListSQL;
    auto &cp = m_st->chargeParams;
    cp.clear();
    if (m_reconcileWhich == 1) {
        // The text was already checked by SelectMembers, which raises on anything that is not a
        // number. A key of 0 adds no batch condition.
        const int key = selection.TargetBatchID.trimmed().toInt();
        if (key != 0) {
            // "+ 0" keeps the engine on the member's index: the batch index would walk the
            // whole batch for every member, which makes a large batch's run quadratic.
            paid += QStringLiteral(" AND T.TRANSACTION_BATCH_TABLE_ID + 0 = ?");
            pp.push_back(key);
        }
    } else if (m_reconcileWhich == 2) {
        if (m_rules.PeriodMode == pmPaymentPeriod) {
            paid += QStringLiteral(" AND 1 = 0");
        } else {
            paid += QStringLiteral(" AND B.BATCH_PERIOD = ?");
            pp.push_back(applierDate(selection.BatchPeriod));
        }
        // For a period run the charges are narrowed in the query already; for the other selections
        // the period test in ReconcileThisPayment does this work.
        if (m_rules.MatchPeriod) {
            charges += QStringLiteral(" AND C.PAID_THRU_DATE = ?");
            cp.push_back(applierDate(m_rules.PeriodMode == pmPaymentPeriod
                                         ? selection.ChargePeriod
                                         : selection.BatchPeriod));
        }
    }
    // A null RESTRICTED counts as not restricted, so such payments must be named in the exclusion
    // explicitly.
    if (m_rules.PaymentRestriction == RestrictionChoice::OnlyRestricted)
        paid += QStringLiteral(" AND P.RESTRICTED = 'T'");
    else if (m_rules.PaymentRestriction == RestrictionChoice::AllExceptRestricted)
        paid += QStringLiteral(" AND ((P.RESTRICTED = 'F') OR (P.RESTRICTED IS NULL))");
    // A payment of 0.00 could only settle zero charges, so it is not even read when those are not
    // allowed. A null amount fails this comparison too.
    if (m_rules.NoCredit && !m_rules.AllowZeroCharges)
        paid += QStringLiteral(" AND (P.PAYMENT_AMOUNT <> 0.00)");
    if (!m_rules.ChargeCode.isEmpty()) {
        charges += QStringLiteral(" AND C.CHARGE_CODE = ?");
        cp.push_back(m_rules.ChargeCode);
    }
    if (m_rules.ChargeRestriction == RestrictionChoice::OnlyRestricted)
        charges += QStringLiteral(" AND C.CHARGE_SUBCODE = 'T'");
    else if (m_rules.ChargeRestriction == RestrictionChoice::AllExceptRestricted)
        charges += QStringLiteral(" AND ((C.CHARGE_SUBCODE = 'F') OR (C.CHARGE_SUBCODE IS NULL) "
                                  "OR (C.CHARGE_SUBCODE = ''))");
    if (!m_rules.PayableChargeList.isEmpty()) {
        charges += QStringLiteral(" AND (C.CHARGE_CODE IN (%1))")
                       .arg(applierPlaceholders(m_rules.PayableChargeList.size()));
        for (const QString &s : m_rules.PayableChargeList)
            cp.push_back(s);
    }
    // The oldest payment goes first and takes the charges of highest priority; the later ones see
    // what it left.
    m_st->paidList.prepare(paid +
                           QStringLiteral("\nORDER BY T.TRANSACTION_DATE, P.PAYMENT_TABLE_ID"));
    m_st->chargeList.prepare(charges + applierChargeOrder);
}

// The statements belong to the transaction and go before it. Run commits first, since nothing is
// written here.
void CustomPaymentApplier::Finish()
{
    m_st.reset();
    m_tx.reset();
}

// Makes the members done so far permanent and gives up their row locks. The callback is told only
// after the commit succeeded, and position is the number of the next member.
void CustomPaymentApplier::commitAndRestart(int position)
{
    m_tx->commit();
    if (OnCommit)
        OnCommit(position);
    m_tx->start();
}

// Returns false only when Confirm declines, which happens before Init, so there is then nothing to
// commit or close. An error in one member ends the run and is raised again, but the work of the
// members before it is committed.
bool CustomPaymentApplier::Run(const ApplyPaymentsSelection &selection)
{
    log(SProcessBegins);
    const std::vector<int> members = SelectMembers(selection);
    log(SQueryOpened);
    m_counters = {};
    const int count = int(members.size());
    if (Confirm && !Confirm(count))
        return false;
    Init(selection);
    log(Reconciling(count));
    // Number of the member about to be worked, from 1; after the last member it is count + 1.
    int position = 1;
    if (Progress)
        Progress(position, count);
    try {
        for (const int member : members) {
            // One savepoint per member lets a failure take back that member alone, although many
            // members share the transaction.
            m_st->savepoint.executeWithoutCount();
            try {
                ReconcileMemberPayments(member);
            } catch (const std::exception &e) {
                log(QString::fromUtf8(e.what()));
                // Exactly this member's writes go; the members before it stay.
                m_st->undo.executeWithoutCount();
                throw;
            }
            m_st->release.executeWithoutCount();
            ++m_counters.Members;
            ++position;
            if (Progress)
                Progress(position, count);
            if (position % 10 == 0 && ProcessMessages)
                ProcessMessages();
            // Tested after position has moved on: with an interval of 50 the first commit comes
            // after 49 members, when position reaches 50, and the next ones after 50 members each.
            if (CommitInterval > 0 && position % CommitInterval == 0)
                commitAndRestart(position);
        }
    } catch (...) {
        log(SFinishedPaying);
        try {
            // The failing member was already rolled back to its savepoint, so this commit keeps
            // the finished members only.
            m_tx->commit();
            if (OnCommit)
                OnCommit(position);
        } catch (...) {
            // The run's own error is the one the caller must see.
        }
        log(SCommitted);
        Finish();
        throw;
    }
    log(SFinishedPaying);
    m_tx->commit();
    if (OnCommit)
        OnCommit(position);
    if (ProcessMessages)
        ProcessMessages();
    log(SCommitted);
    Finish();
    return true;
}

// Does all the work for one member: locks the row, loads payments and charges, applies each
// payment in turn and writes the balances once at the end. It relies on Run for the savepoint and
// simply raises on a conflict.
void CustomPaymentApplier::ReconcileMemberPayments(int Member_Table_ID)
{
    // The entries hold payment keys of the previous member and are of no use for this one.
    m_loggedDates.clear();
    Statements &st = *m_st;
    st.memberRecord.setValue(0, Member_Table_ID);
    Decimal balance, restrictedBalance;
    {
        fb::ResultSet r = st.memberRecord.openCursor();
        // A member deleted since the selection is passed over without a write.
        if (!r.fetchNext())
            return;
        balance = r.isNull(0) ? Decimal() : r.asDecimal(0);
        restrictedBalance = r.isNull(1) ? Decimal() : r.asDecimal(1);
    }

    std::vector<ApplierPayment> payments;
    st.paidList.setValue(0, Member_Table_ID);
    // Index 0 holds the member key, so the first extra parameter goes to index 1.
    for (size_t i = 0; i < st.paidParams.size(); ++i)
        st.paidList.setValue(int(i) + 1, st.paidParams[i]);
    {
        fb::ResultSet r = st.paidList.openCursor();
        while (r.fetchNext()) {
            ApplierPayment p;
            p.PaymentTableID = r.asInt(0);
            p.TransactionTableID = r.isNull(1) ? 0 : r.asInt(1);
            p.PaymentAmount = r.isNull(2) ? Decimal() : r.asDecimal(2);
            p.CreditAmount = r.isNull(3) ? Decimal() : r.asDecimal(3);
            p.Applied = r.asString(4).trimmed();
            p.Restricted = r.asString(5).trimmed();
            p.PaymentTypeCode = r.asString(6);
            // Left at its default when the column is null; MatchEmUpPartial checks for that and
            // writes a null charge date.
            if (!r.isNull(7))
                p.TransactionDate = applierTimestamp(r, 7);
            p.ActivityCode = r.asString(8).trimmed();
            if (!r.isNull(9))
                p.BatchPeriod = r.asDate(9);
            p.TransactionBatchTableID = r.isNull(10) ? 0 : r.asInt(10);
            p.CreditAuditMayExist = r.asInt(11) != 0;
            p.RestrictedAuditMayExist = r.asInt(12) != 0;
            payments.push_back(std::move(p));
        }
    }
    // A credit balance pays charges of a member without payments through an in-memory payment.
    if (payments.empty() && (m_selection.Which == ApplySelection::OnePeriod ||
                             m_selection.Which == ApplySelection::All)) {
        // Its own credit amount stays 0, so it has money only if the rules let
        // ReconcileThisPayment take the member's balance: with a balance of 40.00 and
        // AddPositiveCredits it can spend 40.00, without that rule 0.
        ApplierPayment p;
        p.PaymentTableID = applierPseudoPaymentKey;
        p.TransactionTableID = applierPseudoPaymentKey;
        p.Applied = applierF;
        p.Restricted = applierF;
        p.TransactionBatchTableID = applierPseudoPaymentKey;
        payments.push_back(p);
    }
    if (payments.empty())
        return;

    // Loaded once and shared by all payments below. MatchEmUp and MatchEmUpPartial update these
    // entries, which is how the second payment knows what the first one settled.
    std::vector<ApplierCharge> charges;
    st.chargeList.setValue(0, Member_Table_ID);
    for (size_t i = 0; i < st.chargeParams.size(); ++i)
        st.chargeList.setValue(int(i) + 1, st.chargeParams[i]);
    {
        fb::ResultSet r = st.chargeList.openCursor();
        while (r.fetchNext()) {
            ApplierCharge c;
            c.ChargeTableID = r.asInt(0);
            c.ChargeCode = r.asString(1);
            c.ChargeSubcode = r.asString(2).trimmed();
            // A null quantity becomes 0, and RecordPaymentHistory then writes no history for the
            // charge.
            c.Quantity = r.isNull(3) ? 0 : r.asInt(3);
            c.Amount = r.isNull(4) ? Decimal() : r.asDecimal(4);
            c.ChargeDate = applierOptTimestamp(r, 5);
            c.PaidThruDate = applierOptTimestamp(r, 6);
            c.ControlFlag = r.isNull(7) ? 0 : r.asInt(7);
            c.MasterChargeTableID = r.isNull(8) ? 0 : r.asInt(8);
            if (!r.isNull(9))
                c.MasterChargeAmount = r.asDecimal(9);
            c.Applied = r.asString(10).trimmed();
            c.FieldCode2 = r.asString(11).trimmed();
            c.DateVariableType = r.asString(12).trimmed();
            charges.push_back(std::move(c));
        }
    }

    // The members run down as payments are applied, while the locals keep the starting balances
    // for the audit and the final difference.
    MemberCreditBalance = balance;
    MemberRestrictedCreditBalance = restrictedBalance;
    // Audit rows written for this member's transactions so far (key, restricted): a later
    // payment of the same transaction updates them.
    std::vector<std::pair<int, bool>> audited;
    // True when the payment query saw an audit row or when one was written in this loop. The
    // second case arises when two payments share a transaction, because the flags were read before
    // the first of them was applied.
    const auto auditMayExist = [&audited](const ApplierPayment &payment, bool restricted) {
        const bool known =
            restricted ? payment.RestrictedAuditMayExist : payment.CreditAuditMayExist;
        return known ||
               std::find(audited.begin(), audited.end(),
                         std::pair(payment.TransactionTableID, restricted)) != audited.end();
    };
    for (ApplierPayment &payment : payments) {
        const Decimal balanceBefore = MemberCreditBalance;
        const Decimal restrictedBefore = MemberRestrictedCreditBalance;
        ReconcileThisPayment(Member_Table_ID, payment, charges);
        // ReconcileThisPayment leaves the sum it settled here, 0 if none. A balance of 100.00 with
        // 60.00 settled goes to 40.00; negative charges raise it.
        MemberCreditBalance -= TotalChargesPaid;
        // Every change of the balance leaves an audit row.
        if (MemberCreditBalance != balanceBefore) {
            CreateAutoAuditRecord(payment.TransactionTableID, QStringLiteral("MEMBER"),
                                  QStringLiteral("CREDIT_BALANCE"), MemberCreditBalance.toString(),
                                  balance.toString(), auditMayExist(payment, false));
            audited.emplace_back(payment.TransactionTableID, false);
        }
        // Restricted money is counted in both balances, so a restricted payment lowers the two by
        // the same sum.
        if (payment.Restricted == applierT) {
            MemberRestrictedCreditBalance -= TotalChargesPaid;
            if (MemberRestrictedCreditBalance != restrictedBefore) {
                CreateAutoAuditRecord(payment.TransactionTableID, QStringLiteral("MEMBER"),
                                      QStringLiteral("RESTRICTED_CREDIT_BALANCE"),
                                      MemberRestrictedCreditBalance.toString(),
                                      restrictedBalance.toString(), auditMayExist(payment, true));
                audited.emplace_back(payment.TransactionTableID, true);
            }
        }
    }
    // One update covers all payments. Going from 100.00 to 40.00 passes 60.00, which the statement
    // subtracts; with no change the row is not written.
    if (MemberCreditBalance != balance || MemberRestrictedCreditBalance != restrictedBalance) {
        before("MemberEditQuery");
        st.memberEdit.setValues({balance - MemberCreditBalance,
                                 restrictedBalance - MemberRestrictedCreditBalance,
                                 Member_Table_ID});
        st.memberEdit.executeWithoutCount();
        ++m_counters.CreditsDone;
    }
}

// Offers every loaded charge to one payment and then writes the payment's new credit. The tests
// run from top to bottom and the first that fits decides, so moving one changes which charges are
// paid.
void CustomPaymentApplier::ReconcileThisPayment(int member, ApplierPayment &payment,
                                                std::vector<ApplierCharge> &charges)
{
    // Chooses between the member's whole balance and this payment's own credit. Balance 150.00 and
    // credit 100.00 give 150.00 with AddPositiveCredits, else 100.00. Balance 80.00 and credit
    // 100.00 give 80.00 with SubtractNegativeCredits, else 100.00.
    const auto yetToBeUsed = [this](Decimal balance, Decimal credit) {
        if ((balance - credit).raw() > applierCredit)
            return m_rules.AddPositiveCredits ? balance : credit;
        return m_rules.SubtractNegativeCredits ? balance : credit;
    };
    const bool restrictedPayment = payment.Restricted == applierT;
    TotalAvailableForPayment = yetToBeUsed(MemberCreditBalance, payment.CreditAmount);
    TotalRestrictedAvailableForPayment = yetToBeUsed(
        MemberRestrictedCreditBalance, restrictedPayment ? payment.CreditAmount : Decimal());
    // Reset for each payment, since AfterChargePaid may set it while the charges are walked.
    ForceApplyPayment = false;
    TotalChargesPaid = Decimal();
    FirstWasSkipped = false;
    // With this rule a charge that the money does not fit blocks the charges after it. One passed
    // over for its period, restriction, sign or zero amount does not block.
    const bool firstOnly = m_rules.FirstApplicableChargeOnly;

    for (ApplierCharge &charge : charges) {
        const Decimal ytbc = charge.Amount;
        // What is missing for this charge: 80.00 owed with 50.00 available gives 30.00, and a
        // negative result means money is left over. It is worked out anew for each charge because
        // settling one lowers the amount available.
        const Decimal Difference = ytbc - TotalAvailableForPayment;
        const Decimal RestrictedDifference = ytbc - TotalRestrictedAvailableForPayment;
        const bool restrictedCharge = charge.ChargeSubcode == applierT;
        const bool partialFlag = (charge.ControlFlag & applierPartialBit) != 0;
        QString SkipReason;
        // Charges settled by an earlier payment of this member are still in the list and are
        // recognised by this flag.
        if (charge.Applied == applierT) {
            SkipReason = SAlreadyPaid;
        } else if (m_rules.MatchPeriod &&
                   (m_rules.PeriodMode == pmPaymentPeriod ||
                    (charge.PaidThruDate ? std::optional<QDate>(charge.PaidThruDate->date)
                                         : std::nullopt) != payment.BatchPeriod)) {
            SkipReason = SPeriodsDoNotMatch;
        } else if (m_rules.MatchRestricted && restrictedCharge && !restrictedPayment) {
            SkipReason = SRestrictedChargeNeedsPayment;
        } else if (m_rules.MatchRestricted && restrictedPayment && !restrictedCharge) {
            SkipReason = SRestrictedPaymentNeedsCharge;
        } else if (m_rules.MatchRestricted && restrictedPayment && restrictedCharge &&
                   applierPositive(RestrictedDifference) && !partialFlag &&
                   !m_rules.ShortForChargeOK) {
            SkipReason = SRestrictedNotEnough;
            if (firstOnly)
                FirstWasSkipped = true;
        } else if (!m_rules.PayNegativeCharges && applierNegative(ytbc)) {
            SkipReason = SNegativeCharge;
        } else if (applierZero(ytbc) && !m_rules.AllowZeroCharges) {
            SkipReason = SZeroCharge;
        } else if (firstOnly && FirstWasSkipped) {
            SkipReason = SFirstApplicableOnly;
        } else if (applierZero(Difference)) {
            // The charge fits the money exactly. The total grows only if MatchEmUp really settled
            // it, as the hook may refuse.
            if (MatchEmUp(member, payment, charge))
                TotalChargesPaid += ytbc;
        } else if (m_rules.PartialChargeOK &&
                   (applierPositive(Difference) || applierPositive(RestrictedDifference)) &&
                   partialFlag) {
            // AmountToPay comes back as the part really paid, 0 if nothing was left. The general
            // amount may cover the charge and only the restricted one fall short, so this call can
            // also settle the charge whole.
            MatchEmUpPartial(member, payment, charge);
            TotalChargesPaid += AmountToPay;
        } else if (m_rules.PartialPaymentOK &&
                   ((Difference.raw() < applierTiny && TotalAvailableForPayment.raw() > 0) ||
                    (Difference.raw() > -applierTiny && TotalAvailableForPayment.raw() < 0))) {
            // The money covers the charge with some to spare: 100.00 available and 60.00 owed
            // leaves 40.00 for the next charge. The second half of the test is the mirror case,
            // such as -50.00 available and a charge of -30.00.
            if (MatchEmUp(member, payment, charge))
                TotalChargesPaid += ytbc;
        } else if (m_rules.ShortForChargeOK && applierPositive(Difference)) {
            // The charge is settled in full although the money falls short, and the amount
            // available turns negative: 50.00 against 80.00 leaves -30.00.
            if (MatchEmUp(member, payment, charge))
                TotalChargesPaid += ytbc;
        } else {
            SkipReason = SDoesNotQualify;
            if (firstOnly)
                FirstWasSkipped = true;
        }
    }

    // A sum of zero does not show whether anything was settled: charges of 25.00 and -25.00 cancel
    // out. ForceApplyPayment lets a derived class have the payment written in that case too.
    if (applierPositive(TotalChargesPaid) || applierNegative(TotalChargesPaid) ||
        ForceApplyPayment) {
        payment.CreditAmount -= TotalChargesPaid;
        // A credit of 100.00 with 60.00 settled leaves 40.00 and stays open. At less than 0.001,
        // negative rests included, the payment is closed and not read by later runs.
        payment.Applied = payment.CreditAmount.raw() >= applierCredit ? applierF : applierT;
        if (payment.PaymentTableID != applierPseudoPaymentKey) {
            before("PaymentEditQuery");
            m_st->paymentEdit.setValues(
                {payment.Applied, TotalChargesPaid, payment.PaymentTableID});
            // No row means the payment was applied elsewhere after it was read; raising here takes
            // back the charges just settled with it.
            if (m_st->paymentEdit.execute() != 1)
                throw EApplierConflict(
                    SettledElsewhere(QStringLiteral("Payment"), payment.PaymentTableID));
            before("UndoLog");
            m_st->undoMark.setValues({payment.PaymentTableID, member});
            m_st->undoMark.executeWithoutCount();
        }
        ++m_counters.PaymentsDone;
    }
    AfterReconcile(payment);
}

// Settles a whole charge and returns true, or returns false with nothing changed when the hook
// refuses. A charge row that is no longer open raises a conflict.
bool CustomPaymentApplier::MatchEmUp(int member, ApplierPayment &payment, ApplierCharge &charge)
{
    QString SkipReason;
    if (!OKToPayThisCharge(member, SkipReason))
        return false;
    // The whole amount is taken even if it exceeds what is available; the caller has already
    // decided that the rules permit it.
    TotalAvailableForPayment -= charge.Amount;
    if (payment.Restricted == applierT)
        TotalRestrictedAvailableForPayment -= charge.Amount;
    before("ChargeEditQuery");
    m_st->chargeEdit.setValues({payment.PaymentTableID, m_st->batchPeriod, charge.ChargeTableID});
    if (m_st->chargeEdit.execute() != 1)
        throw EApplierConflict(SettledElsewhere(QStringLiteral("Charge"), charge.ChargeTableID));
    // Keeps the loaded charge in step with its row, so that the member's next payment does not try
    // to settle it again and run into a conflict.
    charge.Applied = applierT;
    ++m_counters.ChargesDone;
    RecordPaymentHistory(member, payment, charge);
    RecordPaidThru(member, payment, charge);
    AfterChargePaid();
    return true;
}

// Pays as much of a charge as the money allows and leaves the sum in AmountToPay. With 50.00 for a
// charge of 80.00 the original row stays open at 30.00 and a new settled row of 50.00 is added. If
// the money suffices, the original row is settled and no row is added.
void CustomPaymentApplier::MatchEmUpPartial(int member, ApplierPayment &payment,
                                            ApplierCharge &charge)
{
    const bool restrictedSource = payment.Restricted == applierT &&
                                  charge.ChargeSubcode == applierT && m_rules.MatchRestricted;
    // A reference, so that the subtraction below lowers the total that was chosen and not a copy.
    Decimal &source =
        restrictedSource ? TotalRestrictedAvailableForPayment : TotalAvailableForPayment;
    AmountToPay = std::min(source, charge.Amount);
    // Nothing left to spend: a part of zero or less would only raise the charge.
    if (AmountToPay.raw() <= 0) {
        AmountToPay = Decimal();
        return;
    }
    source -= AmountToPay;
    // A shortfall of up to 0.001 counts as paid: 79.9995 against 80.0000 settles the charge
    // instead of leaving a rest of 0.0005.
    const bool EnoughToPayOff = charge.Amount.raw() <= AmountToPay.raw() + applierCredit;
    // A charge that is paid off keeps its own amount in the row; otherwise only the rest remains,
    // 80.00 - 50.00 = 30.00.
    const Decimal remainder = EnoughToPayOff ? charge.Amount : charge.Amount - AmountToPay;
    const bool pseudo = payment.PaymentTableID == applierPseudoPaymentKey;
    before("PartialChargeEditQuery");
    m_st->partialChargeEdit.setValues(
        {remainder, EnoughToPayOff ? applierT : applierF,
         EnoughToPayOff ? fb::Value(payment.PaymentTableID) : fb::Value(), charge.ChargeTableID});
    if (m_st->partialChargeEdit.execute() != 1)
        throw EApplierConflict(SettledElsewhere(QStringLiteral("Charge"), charge.ChargeTableID));
    // Saved before the loaded charge is overwritten, because the undo row needs the flag from
    // before the split.
    const int oldFlag = charge.ControlFlag;
    charge.ControlFlag = applierRemainderFlag;
    charge.Amount = remainder;
    charge.Applied = EnoughToPayOff ? applierT : applierF;
    ++m_counters.ChargesDone;

    fb::Value partKey;
    if (!EnoughToPayOff) {
        before("ChargeInsert");
        // The amount is passed twice, as unit cost and as charge amount, since the quantity is 1.
        // Parts refer to the first charge: if the split charge already names a master that key is
        // passed on, otherwise its own key becomes the master.
        m_st->chargeInsert.setValues(
            {member, payment.TransactionTableID, payment.PaymentTableID, charge.ChargeCode,
             payment.TransactionDate.date.isValid() ? m_st->stamp(payment.TransactionDate)
                                                    : fb::Value(),
             m_st->stamp(charge.PaidThruDate), AmountToPay, AmountToPay,
             applierOpt(charge.MasterChargeAmount),
             charge.MasterChargeTableID != 0 ? charge.MasterChargeTableID : charge.ChargeTableID,
             m_st->batchPeriod});
        // Keys written past the sequence by other writers are stepped over.
        for (int attempt = 1;; ++attempt) {
            try {
                m_st->chargeInsert.executeWithoutCount();
                break;
            } catch (const fb::Error &e) {
                // Only a key collision is worth another try. Other errors, and a tenth collision,
                // go up to Run, which rolls the member back.
                if (!e.isUniqueViolation() || attempt == applierKeyAttempts)
                    throw;
            }
        }
        partKey = m_st->chargeInsert.outputRow().value(0);
    }
    // The undo rows are kept by payment key, and the in-memory payment has none of its own.
    if (!pseudo) {
        before("UndoLog");
        m_st->undoSplit.setValues({payment.PaymentTableID, member, charge.ChargeCode,
                                   charge.ChargeTableID, partKey, oldFlag, AmountToPay});
        m_st->undoSplit.executeWithoutCount();
    }
    AddPaidAmount(member, payment, charge, AmountToPay);
    RecordPaymentHistory(member, payment, charge);
    RecordPaidThru(member, payment, charge);
    AfterChargePaid();
}

// Logs the state before a payment's first change to a member's row for one charge code. Later
// changes by the same payment are not logged, because their old values are its own: if it moves a
// date from 3/31 to 4/30 and then to 5/31, only 3/31 is the state to return to.
void CustomPaymentApplier::LogPaymentDate(int member, const ApplierPayment &payment,
                                          const QString &code, const PaymentDateBefore &old)
{
    if (payment.PaymentTableID == applierPseudoPaymentKey)
        return;
    const std::pair<int, QString> key(payment.PaymentTableID, code);
    if (std::find(m_loggedDates.begin(), m_loggedDates.end(), key) != m_loggedDates.end())
        return;
    m_loggedDates.push_back(key);
    before("UndoLog");
    m_st->undoDate.setValues(
        {payment.PaymentTableID, member, code, old.paidThru, old.paymentKey, old.paidAmount});
    m_st->undoDate.executeWithoutCount();
}

// Adds a part payment to the member's running paid amount for the charge code. If there is no row
// for that code nothing is added, and no row is created.
void CustomPaymentApplier::AddPaidAmount(int member, const ApplierPayment &payment,
                                         const ApplierCharge &charge, Decimal amount)
{
    before("PaymentDateQuery");
    m_st->paidAmount.setValues({amount, member, charge.ChargeCode});
    if (m_st->paidAmount.execute() != 1)
        return;
    const fb::Row &old = m_st->paidAmount.outputRow();
    LogPaymentDate(member, payment, charge.ChargeCode, {old.value(0), old.value(1), old.value(2)});
}

// Writes one history row for each period the charge covers, going back from its paid-thru date.
// Charge types without a FIELD_CODE_2 keep no history.
void CustomPaymentApplier::RecordPaymentHistory(int member, const ApplierPayment &payment,
                                                const ApplierCharge &charge)
{
    if (charge.FieldCode2.isEmpty())
        return;
    const TzbvPeriodType type = StrToPeriodType(charge.DateVariableType);
    const QDate paidThru = charge.PaidThruDate ? charge.PaidThruDate->date : QDate();
    // A quantity of 3 records the paid-thru period and the two before it; 0 or less records none.
    for (int k = 0; k < charge.Quantity; ++k) {
        const fb::Value HistoryDate = m_st->historyDate(paidThru, type, k);
        before("HistoryInsertQuery");
        m_st->historyInsert.setValues(
            {member, charge.ChargeCode, HistoryDate, charge.FieldCode2, payment.PaymentTypeCode});
        try {
            // Inserting first and updating on a duplicate avoids a lookup for each period. A
            // failed insert undoes only itself, so the transaction can go on.
            m_st->historyInsert.executeWithoutCount();
        } catch (const fb::Error &e) {
            if (!e.isUniqueViolation())
                throw;
            // The period was recorded before: mark it paid again.
            before("HistoryEditQuery");
            m_st->historyEdit.setValues(
                {member, charge.ChargeCode, HistoryDate, charge.FieldCode2});
            m_st->historyEdit.executeWithoutCount();
        }
        ++m_counters.HistoryDone;
    }
}

// Sets the member's paid-thru date for the charge code to that of the charge just paid, even if
// that is earlier. Only types beginning with one of the six letters below carry such a date.
void CustomPaymentApplier::RecordPaidThru(int member, const ApplierPayment &payment,
                                          const ApplierCharge &charge)
{
    const QString type = charge.DateVariableType.left(1);
    // The test for an empty type is needed, because contains finds an empty text in any string and
    // would let it through.
    if (type.isEmpty() || !QStringLiteral("BMQSWY").contains(type))
        return;
    before("PaidThruQuery");
    m_st->paidThru.setValues(
        {m_st->stamp(charge.PaidThruDate), payment.PaymentTableID, member, charge.ChargeCode});
    if (m_st->paidThru.execute() == 1) {
        const fb::Row &old = m_st->paidThru.outputRow();
        // Taken from the returned row before anything else runs, since both the comparison and the
        // undo log need the old values.
        const PaymentDateBefore was{old.value(0), old.value(1), old.value(2)};
        // Kept as the rule says (the last charge paid sets the date), but a step back is logged.
        if (!was.paidThru.isNull() && charge.PaidThruDate &&
            charge.PaidThruDate->date < was.paidThru.toDate())
            log(PaidThruSetBack(member, charge.ChargeCode, was.paidThru.toDate(),
                                charge.PaidThruDate->date));
        LogPaymentDate(member, payment, charge.ChargeCode, was);
    }
    ++m_counters.PaidthruDone;
}

// Keeps a single audit row per transaction, table and field: an existing one is updated, otherwise
// a row is inserted. With mayExist false the update is not tried at all, so a wrong false would
// add a second row; a wrong true costs only one extra statement.
void CustomPaymentApplier::CreateAutoAuditRecord(int transactionKey,
                                                 const QString &AuditedTableName,
                                                 const QString &FieldName, const QString &NewValue,
                                                 const QString &OldValue, bool mayExist)
{
    before("Auto_Audit_SW");
    if (mayExist) {
        m_st->auditUpdate.setValues({NewValue, transactionKey, AuditedTableName, FieldName});
        if (m_st->auditUpdate.execute() > 0)
            return;
    }
    m_st->auditInsert.setValues({transactionKey, AuditedTableName, FieldName, OldValue, NewValue});
    m_st->auditInsert.executeWithoutCount();
}

ApplyPaymentsRules KrqPaymentApplier::DefaultRules()
{
    ApplyPaymentsRules r;
    r.AddPositiveCredits = false;
    r.NoCredit = true;
    return r;
}

// Once any charge was settled the payment is to be written, even if the settled amounts add up to
// zero.
void KrqPaymentApplier::AfterChargePaid()
{
    CustomPaymentApplier::AfterChargePaid();
    ForceApplyPayment = true;
}

// Moves a transaction from activity code V to X once its payment has been through the charges,
// whether or not any were settled. Two payments of one transaction repeat the same update, which
// changes nothing further.
void KrqPaymentApplier::AfterReconcile(const ApplierPayment &payment)
{
    CustomPaymentApplier::AfterReconcile(payment);
    if (payment.ActivityCode == QStringLiteral("V"))
        ExecuteKeyed("ActivityCodeQuery",
                     QStringLiteral("UPDATE MEMBER_TRANSACTION SET ACTIVITY_CODE = 'X'\n"
                                    "WHERE TRANSACTION_TABLE_ID = ?"),
                     payment.TransactionTableID);
}

} // namespace dues
