/*
 * Moves batch headers, look-up rows, member matches and quick-entry payments between the database
 * and plain structs, so that callers work on copies and not on open queries. Each read takes its
 * own query from storefields::MainQuery, and only the member search runs on a query the caller
 * owns. For a quick-entry line, OpenMemberSearch comes first, MemberAt then copies the row the
 * query stands on, and that copy travels inside QuickEntryPayment to RecordPayment. Both writing
 * methods hold a TransactionScope on the module's update database and commit as their last step,
 * so an exception on the way skips the commit.
 */
#include "dues/batches/BatchEntryStore.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/PaymentFormRules.h"
#include "dues/engine/StoreFields.h"
#include "platform/core/Exception.h"
#include "platform/sql/TransactionScope.h"

#include <memory>

namespace dues {

namespace {

const QString batchEntryFalse = QStringLiteral("F");
const QString batchEntryTrue = QStringLiteral("T");
const QString batchEntryAuditTable = QStringLiteral("MEMBER_TRANSACTION");
const QString batchEntryAuditField = QStringLiteral("DIVISION_OVERRIDE");

// Binds blank text as NULL, so a cleared port or employer is stored as no value. Text of blanks
// only counts as blank, but other text is bound untrimmed: " A1" keeps its leading blank.
void batchEntrySetText(TLiteQuery &query, const char *name, const QString &value)
{
    TParam &param = query.ParamByName(QLatin1String(name));
    if (value.trimmed().isEmpty()) {
        // A cleared parameter has no value to take a type from, so the string type is stated
        // first.
        param.SetDataType(ftString);
        param.Clear();
    } else {
        param.SetAsString(value);
    }
}

// One reader serves all four look-ups; the caller names the code and description columns because
// they differ by table. Rows keep the statement's order, and an empty table gives an empty vector.
std::vector<BatchEntryLookupRow> batchEntryLookup(const QString &sql, const char *code,
                                                  const char *description)
{
    auto q = storefields::MainQuery(sql);
    q->Open();
    std::vector<BatchEntryLookupRow> rows;
    for (; !q->Eof(); q->Next()) {
        BatchEntryLookupRow row;
        row.Code = storefields::Text(*q, code);
        row.Description = storefields::Text(*q, description);
        row.DivisionCode = storefields::Text(*q, "DIVISION_CODE");
        row.DivisionDescription = storefields::Text(*q, "DIVISION_DESCRIPTION");
        // The employer statement selects no DEFAULT_TYPE, so this shared read depends on
        // storefields::Text accepting a column that the result lacks.
        row.DefaultType = storefields::Text(*q, "DEFAULT_TYPE");
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::optional<BatchEntryBatch> BatchEntryStore::Batch(int BatchTableID) const
{
    auto q = storefields::MainQuery(batchentry_sql::SBatch);
    q->ParamByName(QStringLiteral("TBTID")).SetAsInteger(BatchTableID);
    q->Open();
    // An unknown ID ends here, so a caller can tell a missing batch from one whose columns are
    // empty.
    if (q->IsEmpty())
        return std::nullopt;
    BatchEntryBatch b;
    b.BatchTableID = BatchTableID;
    b.BatchCode = storefields::Text(*q, "BATCH_CODE");
    b.BatchTypeCode = storefields::Text(*q, "BATCH_TYPE_CODE");
    b.PortCode = storefields::Text(*q, "PORT_CODE");
    b.PortDescription = storefields::Text(*q, "PORT_DESCRIPTION");
    b.DivisionCode = storefields::Text(*q, "DIVISION_CODE");
    b.DivisionDescription = storefields::Text(*q, "DIVISION_DESCRIPTION");
    b.EmployerCode = storefields::Text(*q, "EMPLOYER_CODE");
    b.EmployerName = storefields::Text(*q, "EMPLOYER_NAME");
    b.BatchDate = storefields::Date(*q, "BATCH_DATE");
    b.WorkPeriodBegin = storefields::Date(*q, "WORK_PERIOD_BEGIN");
    b.WorkPeriodEnd = storefields::Date(*q, "WORK_PERIOD_END");
    b.PaymentReceivedDate = storefields::Date(*q, "PAYMENT_RECEIVED_DATE");
    // A missing column and a NULL both become 0.00. After loading, the two cannot be told from a
    // real zero, and SaveBatch writes the zero back.
    const TField *check = q->FindField(QStringLiteral("CHECK_AMOUNT"));
    b.CheckAmount = check && !check->IsNull() ? check->AsCurrency() : Currency();
    b.DepositNumber = storefields::Integer(*q, "DEPOSIT_NUMBER");
    b.Reconciled = storefields::Text(*q, "RECONCILED") == batchEntryTrue;
    return b;
}

// Writes only the columns named in SUpdateBatch. The descriptions come from joined tables, and the
// deposit number and closed flag are left as stored, so changing those in the struct has no effect
// here.
void BatchEntryStore::SaveBatch(const BatchEntryBatch &Batch) const
{
    auto q = storefields::MainQuery(batchentry_sql::SUpdateBatch);
    q->ParamByName(QStringLiteral("TBTID")).SetAsInteger(Batch.BatchTableID);
    batchEntrySetText(*q, "BATCH_CODE", Batch.BatchCode);
    storefields::SetDate(*q, "BATCH_DATE", Batch.BatchDate);
    batchEntrySetText(*q, "PORT_CODE", Batch.PortCode);
    batchEntrySetText(*q, "BATCH_TYPE_CODE", Batch.BatchTypeCode);
    batchEntrySetText(*q, "EMPLOYER_CODE", Batch.EmployerCode);
    batchEntrySetText(*q, "DIVISION_CODE", Batch.DivisionCode);
    storefields::SetDate(*q, "WORK_PERIOD_BEGIN", Batch.WorkPeriodBegin);
    storefields::SetDate(*q, "WORK_PERIOD_END", Batch.WorkPeriodEnd);
    storefields::SetDate(*q, "PAYMENT_RECEIVED_DATE", Batch.PaymentReceivedDate);
    q->ParamByName(QStringLiteral("CHECK_AMOUNT")).SetAsCurrency(Batch.CheckAmount);
    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    // The hook is optional and runs inside the transaction, just before the update.
    if (m_module->BeforeServiceStatement)
        m_module->BeforeServiceStatement();
    // The statement matches only while RECONCILED is 'F'. If batch 57 was closed after the dialog
    // loaded it, no row is changed, the count is 0, and the exception leaves before the commit.
    if (q->ExecSQL() != 1)
        throw Exception(batchentry_messages::SBatchClosedMeanwhile.arg(Batch.BatchTableID));
    unit.commit();
}

std::vector<BatchEntryLookupRow> BatchEntryStore::Ports() const
{
    return batchEntryLookup(batchentry_sql::SPortLookup, "PORT_CODE", "PORT_DESCRIPTION");
}

std::vector<BatchEntryLookupRow> BatchEntryStore::Divisions() const
{
    return batchEntryLookup(batchentry_sql::SDivisionLookup, "MEMBER_DIVISION_CODE",
                            "DIVISION_DESCRIPTION");
}

std::vector<BatchEntryLookupRow> BatchEntryStore::BatchTypes() const
{
    return batchEntryLookup(batchentry_sql::SBatchTypeLookup, "BATCH_TYPE_CODE", "DESCRIPTION");
}

std::vector<BatchEntryLookupRow> BatchEntryStore::Employers() const
{
    return batchEntryLookup(batchentry_sql::SEmployerLookup, "EMPLOYER_CODE", "EMPLOYER_NAME");
}

void BatchEntryStore::OpenMemberSearch(TQuery &Query, int BatchTableID,
                                       const MemberEntrySearch &Search, const QString &DivisionCode,
                                       int MemberTableID)
{
    // The query may still hold the matches of the previous entry, so it is closed before its text
    // and parameters change.
    Query.Close();
    Query.SetDatabaseName(MainConnectionDatabaseName);
    Query.SQL().SetText(batchentry_sql::SMemberSearch);
    Query.ParamByName(QStringLiteral("TBTID")).SetAsInteger(BatchTableID);
    const bool byKey = MemberTableID != 0;
    const MemberEntrySearch none;
    // A search by key swaps the typed entry for the default one, whose values match no member. In
    // a typed search the unused fields do the same work: for "%1234" the name stays XXXXXXXXX and
    // the number 9999999, so only the ID part of the OR can match.
    const MemberEntrySearch &s = byKey ? none : Search;
    Query.ParamByName(QStringLiteral("MTIDSearch"))
        .SetAsString(byKey ? batchEntryTrue : batchEntryFalse);
    // The statement names this parameter in both modes, so it needs a value even when MTIDSearch
    // is 'F' and the key is not searched.
    Query.ParamByName(QStringLiteral("MTID")).SetAsInteger(byKey ? MemberTableID : 9999999);
    Query.ParamByName(QStringLiteral("ThisSSN")).SetAsString(s.ThisSSN);
    Query.ParamByName(QStringLiteral("ThisName")).SetAsString(s.ThisName);
    Query.ParamByName(QStringLiteral("FVOXID")).SetAsInteger(s.FVOXID);
    // The division limits typed entries only. A member fetched by key may belong to another
    // division, which the caller has to check.
    Query.ParamByName(QStringLiteral("ThisDivisionCode")).SetAsString(DivisionCode);
    Query.Open();
}

QuickEntryMember BatchEntryStore::MemberAt(const TDataSet &Query)
{
    QuickEntryMember m;
    m.MemberTableID = storefields::Integer(Query, "MEMBER_TABLE_ID");
    m.StatusCode = storefields::Text(Query, "MEMBER_STATUS_CODE");
    m.DivisionCode = storefields::Text(Query, "MEMBER_DIVISION_CODE");
    m.MemberId = storefields::Text(Query, "MEMBER_ID");
    m.LastNameMixed = storefields::Text(Query, "LAST_NAME_MIXED");
    m.FirstNameMixed = storefields::Text(Query, "FIRST_NAME_MIXED");
    m.MI = storefields::Text(Query, "MI");
    m.DuesCheckOff = storefields::Text(Query, "DUES_CHECK_OFF");
    m.EmployerCode = storefields::Text(Query, "EMPLOYER_CODE");
    m.EmployerName = storefields::Text(Query, "EMPLOYER_NAME");
    // The subselect gives NULL when the member has no transaction in the batch given as TBTID; 0
    // stands for that in the struct.
    m.TransactionTableID = storefields::Integer(Query, "TRANSACTION_TABLE_ID");
    return m;
}

// Since itself is excluded, as the statement asks for a later charge_date. With Since at 1 March,
// a charge dated 1 March is passed over and one of 2 March counts.
Currency BatchEntryStore::DefaultAmount(const QString &ChargeCode, const QString &DivisionCode,
                                        TDateTime Since) const
{
    auto q = storefields::MainQuery(batchentry_sql::SDefaultValue);
    q->ParamByName(QStringLiteral("ThisChargeCode")).SetAsString(ChargeCode);
    q->ParamByName(QStringLiteral("ThisSubcode")).SetAsString(DivisionCode);
    q->ParamByName(QStringLiteral("thisDate")).SetAsDateTime(Since);
    q->Open();
    // Only the newest charge is fetched, so a NULL amount there gives 0 and no older charge is
    // tried.
    if (q->IsEmpty() || q->Fields()[0]->IsNull())
        return Currency();
    return q->Fields()[0]->AsCurrency();
}

bool BatchEntryStore::HasOpenPermitCharge(int MemberTableID, TDateTime Today) const
{
    auto q = storefields::MainQuery(batchentry_sql::SVerifyPermitCharge);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->ParamByName(QStringLiteral("TODAY")).SetAsDateTime(Today);
    q->Open();
    return !q->IsEmpty();
}

std::pair<int, Currency> BatchEntryStore::Summary(int BatchTableID) const
{
    auto q = storefields::MainQuery(batchentry_sql::SSummary);
    q->ParamByName(QStringLiteral("TBTID")).SetAsInteger(BatchTableID);
    q->Open();
    // An aggregate without GROUP BY returns one row even for an empty batch, so no IsEmpty test is
    // needed and the result is then 0 and 0.00. Payments are counted, not transactions: one
    // transaction with two payments counts as 2.
    return {q->Fields()[0]->AsInteger(), q->Fields()[1]->AsCurrency()};
}

bool BatchEntryStore::HasTransactions(int BatchTableID) const
{
    auto q = storefields::MainQuery(batchentry_sql::STransactionCount);
    q->ParamByName(QStringLiteral("TBTID")).SetAsInteger(BatchTableID);
    q->Open();
    // Voided transactions count here, unlike in Summary. A batch whose only transaction is voided
    // has a Summary count of 0 but still returns true.
    return q->Fields()[0]->AsInteger() > 0;
}

void BatchEntryStore::RecordPayment(const QuickEntryPayment &Payment) const
{
    const QuickEntryMember &member = Payment.Member;
    const CompletePaymentRequest &r = Payment.Request;
    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    m_module->MakeMeACompletePayment(r);
    // The wanted and the present check-off state are both passed, the present one as the member
    // search read it. It is not read again here, so the member should come from a recent search.
    m_module->UpdateDuesCheckOff(Payment.ShouldBeOnCheckoff, member.DuesCheckOff == batchEntryTrue,
                                 member.DivisionCode, r.PaymentNote, member.MemberTableID);
    if (Payment.UpdateEmployer)
        m_module->UpdateMemberEmployer(r.EmployerCode, member.EmployerCode, member.EmployerName,
                                       Payment.EmployerText, member.DivisionCode, r.PaymentNote,
                                       member.MemberTableID);
    if (Payment.DivisionOverride) {
        // Who let a member of another division pay into the batch stays on record.
        m_module->PrepareAuditTransaction(member.MemberTableID);
        // Stays between the prepare and finish calls, which frame the audit record. The text pairs
        // with the member's own division, for example "Batch 57 division 4" for a member of
        // division 2.
        m_module->AuditMeThis(
            batchEntryAuditTable, batchEntryAuditField, member.DivisionCode,
            QStringLiteral("Batch %1 division %2").arg(r.BatchTableID).arg(r.DivisionCode), true);
        m_module->FinishAuditTransaction();
    }
    // Payment, check-off, employer and audit become permanent together here; an exception from any
    // of them never reaches this line.
    unit.commit();
}

} // namespace dues
