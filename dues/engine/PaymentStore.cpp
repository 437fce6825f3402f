/*
 * Loads the data behind the payment window and writes or deletes a payment with its charge lines.
 * Each read runs its own query and reports a missing row as an empty optional or an empty value,
 * not as an error. Save and Delete do their row changes inside one TransactionScope, lock the
 * batch row before changing a payment that belongs to it, and announce the batch change only after
 * the commit. The lines loaded by ChargesToPay keep their original values, and from the difference
 * Save decides for each line whether to insert, update, delete or skip it.
 */
#include "dues/engine/PaymentStore.h"

#include "dues/engine/StoreFields.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchPostings.h"
#include "dues/data/Data.h"
#include "framework/core/zbvNumberGenerator.h"
#include "platform/core/Exception.h"
#include "platform/sql/TransactionScope.h"

#include <memory>

using namespace paymentform_sql;

namespace dues {

namespace {

// The two constants share a text but not a meaning: the first is the value of a set flag column,
// the second the code under which the number generator counts transactions.
const QString PsTrue = QStringLiteral("T");
const QString PsTransactionNumberCode = QStringLiteral("T");

} // namespace

// Cuts the white space at the end of the given names, so an empty MI leaves no trailing blank:
// "Ann" with no MI becomes "Ann " and then "Ann". With both names empty the result is the last
// name followed by a comma and a space.
QString PaymentMember::FullName() const
{
    const QString given = (FirstName + u' ' + MI);
    qsizetype end = given.size();
    while (end > 0 && given.at(end - 1).isSpace())
        --end;
    return LastName + QStringLiteral(", ") + given.left(end);
}

// Returns nullopt for an unknown key, so the caller has to test the result before using it.
// DuesCheckOff stays the text of the column here; Save compares the draft's copy with "T".
std::optional<PaymentMember> PaymentStore::Member(int MemberTableID) const
{
    auto q = storefields::MainQuery(SMember);
    q->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(MemberTableID);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    PaymentMember m;
    m.MemberTableID = MemberTableID;
    m.LastName = storefields::Text(*q, "LAST_NAME");
    m.FirstName = storefields::Text(*q, "FIRST_NAME");
    m.MI = storefields::Text(*q, "MI");
    m.StatusCode = storefields::Text(*q, "MEMBER_STATUS_CODE");
    m.StatusDescription = storefields::Text(*q, "STATUS_DESCRIPTION");
    m.TypeCode = storefields::Text(*q, "MEMBER_TYPE_CODE");
    m.TypeDescription = storefields::Text(*q, "TYPE_DESCRIPTION");
    m.DivisionCode = storefields::Text(*q, "MEMBER_DIVISION_CODE");
    m.DivisionDescription = storefields::Text(*q, "DIVISION_DESCRIPTION");
    m.HomeEmail = storefields::Text(*q, "HOME_E_MAIL");
    m.DuesAmount = storefields::Money(*q, "DUES_AMOUNT");
    m.DuesCheckOff = storefields::Text(*q, "DUES_CHECK_OFF");
    return m;
}

std::optional<PaymentBatch> PaymentStore::Batch(int BatchTableID) const
{
    auto q = storefields::MainQuery(SBatch);
    q->ParamByName(QStringLiteral("THIS_BATCH_ID")).SetAsInteger(BatchTableID);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    PaymentBatch b;
    b.BatchTableID = BatchTableID;
    b.BatchCode = storefields::Text(*q, "BATCH_CODE");
    b.BatchTypeCode = storefields::Text(*q, "BATCH_TYPE_CODE");
    b.DivisionCode = storefields::Text(*q, "DIVISION_CODE");
    // Only "T" counts as reconciled; a blank or any other value leaves the batch open.
    b.Reconciled = storefields::Text(*q, "RECONCILED") == PsTrue;
    return b;
}

// A batch that does not exist is reported as not open. The answer holds only for the moment of the
// query, since no lock is kept; Save therefore checks again through lockOpenBatch.
bool PaymentStore::BatchIsOpen(int BatchTableID) const
{
    auto q = storefields::MainQuery(SBatchOpen);
    q->ParamByName(QStringLiteral("THISID")).SetAsInteger(BatchTableID);
    q->Open();
    return !q->IsEmpty() && storefields::Text(*q, "RECONCILED") != PsTrue;
}

// Reads the transaction and its payment with two queries. Without a transaction row the result is
// nullopt, but a missing payment row still gives a draft, with PaymentExists false and the payment
// fields at their defaults. The charge lines are not loaded here; they come from ChargesToPay.
std::optional<PaymentDraft> PaymentStore::Transaction(int TransactionTableID) const
{
    auto t = storefields::MainQuery(STransaction);
    t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TransactionTableID);
    t->Open();
    if (t->IsEmpty())
        return std::nullopt;
    PaymentDraft d;
    d.TransactionTableID = TransactionTableID;
    d.MemberTableID = storefields::Integer(*t, "MEMBER_TABLE_ID");
    d.BatchTableID = storefields::Integer(*t, "TRANSACTION_BATCH_TABLE_ID");
    d.TransactionNumber = storefields::Text(*t, "TRANSACTION_NUMBER");
    d.TransactionDate = storefields::Date(*t, "TRANSACTION_DATE");
    d.EffectiveDate = storefields::Date(*t, "EFFECTIVE_DATE");
    d.UserCode = storefields::Text(*t, "USER_CODE");
    d.DivisionCode = storefields::Text(*t, "MEMBER_DIVISION_CODE");
    d.DuesCheckOff = storefields::Text(*t, "DUES_CHECK_OFF");
    d.AdjustmentCode = storefields::Text(*t, "ADJUSTMENT_CODE");
    d.ActivityCode = storefields::Text(*t, "ACTIVITY_CODE");
    d.Voided = storefields::Text(*t, "VOIDED");

    auto p = storefields::MainQuery(SPayment);
    p->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TransactionTableID);
    p->Open();
    // Save later relies on this flag to choose between its insert and update statements.
    d.PaymentExists = !p->IsEmpty();
    if (d.PaymentExists) {
        d.PaymentTypeCode = storefields::Text(*p, "PAYMENT_TYPE_CODE");
        d.CheckNumber = storefields::Text(*p, "CHECK_NUMBER");
        d.PaymentNote = storefields::Text(*p, "PAYMENT_NOTE");
        d.PaymentAmount = storefields::Money(*p, "PAYMENT_AMOUNT");
    }
    return d;
}

std::vector<PaymentLine> PaymentStore::ChargesToPay(int MemberTableID, int PaymentTableID) const
{
    auto q = storefields::MainQuery(SChargesToPay);
    q->ParamByName(QStringLiteral("PTID")).SetAsInteger(PaymentTableID);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->Open();
    std::vector<PaymentLine> lines;
    for (; !q->Eof(); q->Next()) {
        PaymentLine l;
        l.ChargeCode = storefields::Text(*q, "CHARGE_CODE");
        l.Description = storefields::Text(*q, "DESCRIPTION");
        l.ChargeAmount = storefields::Money(*q, "CHARGE_AMOUNT");
        // The loaded amount is kept beside the editable one, as are both dates below, so that a
        // change can be recognised when saving. It also feeds the line's balance: loaded 50.00
        // with a balance of -20.00 and raised to 70.00, it gives 70 - 50 - 20 = 0.
        l.OriginalAmount = l.ChargeAmount;
        l.ChargeTableID = storefields::Integer(*q, "CHARGE_TABLE_ID");
        l.Applied = storefields::Text(*q, "APPLIED");
        l.PaidFrom = l.OriginalPaidFrom = storefields::Date(*q, "PAID_FROM_DATE");
        l.PaidThru = l.OriginalPaidThru = storefields::Date(*q, "PAID_THRU_DATE");
        l.CurrentChargeThru = storefields::Date(*q, "CURRENT_CHARGE_THRU");
        l.CurrentPaidThru = storefields::Date(*q, "CURRENT_PAID_THRU");
        l.ChargeSubcode = storefields::Text(*q, "CHARGE_SUBCODE");
        l.ChargeBalance = storefields::Money(*q, "CHARGE_BALANCE");
        lines.push_back(l);
    }
    return lines;
}

// Found separates a member without an earlier dues payment from one whose payment has a zero
// amount or an empty date.
LastDuesPayment PaymentStore::LastPayment(int MemberTableID, int ThisTransactionID) const
{
    auto q = storefields::MainQuery(SLastPayment);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->ParamByName(QStringLiteral("THISID")).SetAsInteger(ThisTransactionID);
    q->Open();
    LastDuesPayment last;
    if (!q->IsEmpty()) {
        last.Found = true;
        last.Amount = storefields::Money(*q, "CHARGE_AMOUNT");
        last.PaidThru = storefields::Date(*q, "PAID_THRU_DATE");
        last.EffectiveDate = storefields::Date(*q, "EFFECTIVE_DATE");
    }
    return last;
}

// The order of the pair is the last-year balance first and the year-to-date dues owed second. Both
// have the same type, so swapping them would compile unnoticed. A member without a status row gets
// a default pair.
std::pair<Currency, Currency> PaymentStore::DuesStatus(int MemberTableID) const
{
    auto q = storefields::MainQuery(SMemberChargeStatus);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->Open();
    if (q->IsEmpty())
        return {};
    return {storefields::Money(*q, "LY_BALANCE"), storefields::Money(*q, "YTD_DUES_OWED")};
}

std::vector<PaymentTypeRow> PaymentStore::PaymentTypes() const
{
    auto q = storefields::MainQuery(SPaymentTypes);
    q->Open();
    std::vector<PaymentTypeRow> types;
    for (; !q->Eof(); q->Next())
        types.push_back({storefields::Text(*q, "PAYMENT_TYPE_CODE"),
                         storefields::Text(*q, "DESCRIPTION"),
                         storefields::Text(*q, "REQUIRES_NUMBER") == PsTrue});
    return types;
}

// Opens the payment query with a key that matches no row, because only the column sizes are wanted
// and no data. A column that is not in the result gives 0.
std::pair<int, int> PaymentStore::PaymentTextWidths() const
{
    auto q = storefields::MainQuery(SPayment);
    q->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(FakeTableID);
    q->Open();
    auto width = [&q](const char *name) {
        const TField *field = q->FindField(QLatin1String(name));
        return field ? field->Size() : 0;
    };
    return {width("CHECK_NUMBER"), width("PAYMENT_NOTE")};
}

// Save does not call this; it stores the number that the draft carries, so a new draft needs its
// number before it is saved.
QString PaymentStore::NextTransactionNumber() const
{
    return numgen::GetNext(*m_module->DatabaseYvq->GetUpdateDataBase(), PsTransactionNumberCode,
                           false);
}

// Calls the optional hook of the data module. It runs before the batch lock and before each
// statement that writes or deletes a row, so an exception thrown by the hook leaves Save or Delete
// before the commit.
void PaymentStore::beforeStatement() const
{
    if (m_module->BeforeServiceStatement)
        m_module->BeforeServiceStatement();
}

// Must be called inside an open TransactionScope, since the lock lasts only as long as the
// transaction. A batch that is gone is treated like a closed one. The caller passes the message,
// because saving and deleting word the refusal differently.
void PaymentStore::lockOpenBatch(int BatchTableID, const QString &ClosedMessage)
{
    // Holding the batch row until the commit keeps a close on another workstation from slipping
    // in between this check and the writes.
    auto lock = storefields::MainQuery(SBatchLock);
    lock->ParamByName(QStringLiteral("THISID")).SetAsInteger(BatchTableID);
    beforeStatement();
    lock->Open();
    if (lock->IsEmpty() || storefields::Text(*lock, "RECONCILED") == PsTrue)
        throw Exception(ClosedMessage);
}

// Writes the transaction row, the payment row and then the lines as one unit, and returns the
// transaction key. The draft is changed on the way: it receives its key, the check-off payment
// type where that applies, and the computed total.
int PaymentStore::Save(PaymentDraft &Draft)
{
    // Key 0 marks a draft that has none yet. The key is drawn before the transaction begins and
    // stays in the draft, so a second attempt after a failed save uses the same key again.
    if (Draft.TransactionTableID == 0) {
        m_module->spGenTransID->ExecProc();
        Draft.TransactionTableID =
            m_module->spGenTransID->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger();
    }
    const int key = Draft.TransactionTableID;
    // This has to come before the lines are written, because writeLine passes the type code to
    // WritesPaidDates, which refuses dates for check-off payments.
    if (Draft.DuesCheckOff == PsTrue)
        Draft.PaymentTypeCode = SDuesCheckOff;
    // The total always comes from the lines; an amount the caller put into the draft is
    // overwritten.
    Draft.PaymentAmount = PaymentTotal(Draft.Lines);

    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    lockOpenBatch(Draft.BatchTableID, paymentform_messages::SClosedBatchSave);

    // PaymentExists decides, not the key, since a new draft also has a key by now.
    const bool newTransaction = !Draft.PaymentExists;
    auto t = storefields::MainQuery(newTransaction ? SInsertTransaction : SUpdateTransaction);
    t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(key);
    t->ParamByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID")).SetAsInteger(Draft.BatchTableID);
    storefields::SetDate(*t, "EFFECTIVE_DATE", Draft.EffectiveDate);
    // Member, number, user, division and the flags are bound only for a new transaction. For an
    // existing one, only the batch and the effective date are passed on.
    if (newTransaction) {
        t->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(Draft.MemberTableID);
        t->ParamByName(QStringLiteral("ACTIVITY_CODE")).SetAsString(Draft.ActivityCode);
        storefields::SetDate(*t, "TRANSACTION_DATE", Draft.TransactionDate);
        t->ParamByName(QStringLiteral("TRANSACTION_NUMBER")).SetAsString(Draft.TransactionNumber);
        t->ParamByName(QStringLiteral("USER_CODE")).SetAsString(Draft.UserCode);
        t->ParamByName(QStringLiteral("ADJUSTMENT_CODE")).SetAsString(Draft.AdjustmentCode);
        t->ParamByName(QStringLiteral("MEMBER_DIVISION_CODE")).SetAsString(Draft.DivisionCode);
        t->ParamByName(QStringLiteral("VOIDED")).SetAsString(Draft.Voided);
        t->ParamByName(QStringLiteral("DUES_CHECK_OFF")).SetAsString(Draft.DuesCheckOff);
    }
    beforeStatement();
    t->ExecSQL();

    auto p = storefields::MainQuery(newTransaction ? SInsertPayment : SUpdatePayment);
    // Payment and transaction share one key, which is why writeLine and Delete can use
    // TransactionTableID as the payment key.
    p->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(key);
    p->ParamByName(QStringLiteral("PAYMENT_TYPE_CODE")).SetAsString(Draft.PaymentTypeCode);
    p->ParamByName(QStringLiteral("CHECK_NUMBER")).SetAsString(Draft.CheckNumber);
    p->ParamByName(QStringLiteral("PAYMENT_NOTE")).SetAsString(Draft.PaymentNote);
    p->ParamByName(QStringLiteral("PAYMENT_AMOUNT")).SetAsCurrency(Draft.PaymentAmount);
    if (newTransaction) {
        p->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(key);
        storefields::SetDate(*p, "PAYMENT_DATE", Draft.EffectiveDate);
    }
    beforeStatement();
    p->ExecSQL();

    // The lines come last because a new charge row carries the keys of the transaction and payment
    // rows written above.
    for (const PaymentLine &line : Draft.Lines)
        writeLine(Draft, line);
    unit.commit();
    // Set only after the commit, so a draft whose save failed is still inserted at the next
    // attempt. The notification also waits for the commit, so whoever reads the batch then finds
    // the new amounts.
    Draft.PaymentExists = true;
    NotifyBatchChanged(Draft.BatchTableID);
    return key;
}

// Carries out what ChargeUpdateType decides for one line. It relies on Save for the transaction,
// the batch lock and a draft that already has its key.
void PaymentStore::writeLine(const PaymentDraft &Draft, const PaymentLine &Line)
{
    const TUpdateType type = ChargeUpdateType(Line);
    if (type == utIgnore)
        return;
    if (type == utDelete) {
        auto d = storefields::MainQuery(SDeleteCharge);
        d->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(Line.ChargeTableID);
        beforeStatement();
        d->ExecSQL();
        return;
    }
    // Decided once for insert and update alike, so both follow the same rule about which lines
    // carry paid-from and paid-through dates.
    const bool dated = WritesPaidDates(Line, Draft.PaymentTypeCode);
    std::unique_ptr<TLiteQuery> w;
    if (type == utInsert) {
        m_module->spGenChargeTableID->ExecProc();
        const int chargeKey =
            m_module->spGenChargeTableID->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger();
        w = storefields::MainQuery(SInsertCharge);
        w->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(chargeKey);
        w->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(Draft.MemberTableID);
        w->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID"))
            .SetAsInteger(Draft.TransactionTableID);
        // The transaction key is correct here, as the payment row was written under the same
        // number.
        w->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(Draft.TransactionTableID);
        w->ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(Line.ChargeCode);
        w->ParamByName(QStringLiteral("CHARGE_SUBCODE")).SetAsString(Draft.DivisionCode);
        // The insert always binds both dates, so a line that carries none passes a default
        // TDateTime instead.
        storefields::SetDate(*w, "PAID_FROM_DATE", dated ? Line.PaidFrom : TDateTime());
        storefields::SetDate(*w, "PAID_THRU_DATE", dated ? Line.PaidThru : TDateTime());
    } else {
        // An undated update uses a separate statement for which no dates are bound. Choosing the
        // dated one would require a value for both dates.
        w = storefields::MainQuery(dated ? SUpdateChargeDated : SUpdateCharge);
        w->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(Line.ChargeTableID);
        if (dated) {
            storefields::SetDate(*w, "PAID_FROM_DATE", Line.PaidFrom);
            storefields::SetDate(*w, "PAID_THRU_DATE", Line.PaidThru);
        }
    }
    // Inserts and updates both stamp the row with the moment of writing, not with the effective
    // date of the payment.
    w->ParamByName(QStringLiteral("CHARGE_DATE")).SetAsDateTime(Now());
    w->ParamByName(QStringLiteral("CHARGE_AMOUNT")).SetAsCurrency(Line.ChargeAmount);
    beforeStatement();
    w->ExecSQL();
}

// Removes the charge rows first, then the payment and last the transaction, so that no row is left
// pointing to a deleted one. The draft itself is not changed.
void PaymentStore::Delete(const PaymentDraft &Draft)
{
    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    // A draft that was never saved, or has no batch, has nothing to protect in a batch, so no lock
    // is taken and a closed batch does not stop the call.
    if (Draft.BatchTableID != 0 && Draft.PaymentExists)
        lockOpenBatch(Draft.BatchTableID, paymentform_messages::SClosedBatchDelete);
    for (const PaymentLine &line : Draft.Lines) {
        // A line with key 0 was only proposed in the window and has no row to delete.
        if (line.ChargeTableID == 0)
            continue;
        auto d = storefields::MainQuery(SDeleteCharge);
        d->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(line.ChargeTableID);
        beforeStatement();
        d->ExecSQL();
    }
    if (Draft.PaymentExists && Draft.TransactionTableID != 0) {
        auto p = storefields::MainQuery(SDeletePayment);
        p->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(Draft.TransactionTableID);
        beforeStatement();
        p->ExecSQL();
        auto t = storefields::MainQuery(SDeleteTransaction);
        t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID"))
            .SetAsInteger(Draft.TransactionTableID);
        beforeStatement();
        t->ExecSQL();
    }
    unit.commit();
    // The same condition as for the lock above: a batch is notified only if a stored payment was
    // taken out of it.
    if (Draft.BatchTableID != 0 && Draft.PaymentExists)
        NotifyBatchChanged(Draft.BatchTableID);
}

} // namespace dues
