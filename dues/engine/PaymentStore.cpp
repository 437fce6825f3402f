#include "dues/engine/PaymentStore.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "framework/core/zbvNumberGenerator.h"
#include "platform/core/Exception.h"
#include "platform/sql/TransactionScope.h"

#include <memory>

using namespace paymentform_sql;

namespace dues {

namespace {

const QString PsTrue = QStringLiteral("T");
const QString PsTransactionNumberCode = QStringLiteral("T");

std::unique_ptr<TLiteQuery> psQuery(const QString &sql)
{
    auto query = std::make_unique<TLiteQuery>();
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

QString psText(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field ? field->AsString().trimmed() : QString();
}

Currency psMoney(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsCurrency() : Currency();
}

TDateTime psDate(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsDateTime() : TDateTime();
}

int psInteger(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

void psSetDate(TLiteQuery &query, const char *name, TDateTime value)
{
    TParam &param = query.ParamByName(QLatin1String(name));
    if (DateIsEmpty(value)) {
        param.SetDataType(ftDateTime);
        param.Clear();
    } else {
        param.SetAsDateTime(value);
    }
}

} // namespace

QString PaymentMember::FullName() const
{
    const QString given = (FirstName + u' ' + MI);
    qsizetype end = given.size();
    while (end > 0 && given.at(end - 1).isSpace())
        --end;
    return LastName + QStringLiteral(", ") + given.left(end);
}

std::optional<PaymentMember> PaymentStore::Member(int MemberTableID) const
{
    auto q = psQuery(SMember);
    q->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(MemberTableID);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    PaymentMember m;
    m.MemberTableID = MemberTableID;
    m.LastName = psText(*q, "LAST_NAME");
    m.FirstName = psText(*q, "FIRST_NAME");
    m.MI = psText(*q, "MI");
    m.StatusCode = psText(*q, "MEMBER_STATUS_CODE");
    m.StatusDescription = psText(*q, "STATUS_DESCRIPTION");
    m.TypeCode = psText(*q, "MEMBER_TYPE_CODE");
    m.TypeDescription = psText(*q, "TYPE_DESCRIPTION");
    m.DivisionCode = psText(*q, "MEMBER_DIVISION_CODE");
    m.DivisionDescription = psText(*q, "DIVISION_DESCRIPTION");
    m.HomeEmail = psText(*q, "HOME_E_MAIL");
    m.DuesAmount = psMoney(*q, "DUES_AMOUNT");
    m.DuesCheckOff = psText(*q, "DUES_CHECK_OFF");
    return m;
}

std::optional<PaymentBatch> PaymentStore::Batch(int BatchTableID) const
{
    auto q = psQuery(SBatch);
    q->ParamByName(QStringLiteral("THIS_BATCH_ID")).SetAsInteger(BatchTableID);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    PaymentBatch b;
    b.BatchTableID = BatchTableID;
    b.BatchCode = psText(*q, "BATCH_CODE");
    b.BatchTypeCode = psText(*q, "BATCH_TYPE_CODE");
    b.DivisionCode = psText(*q, "DIVISION_CODE");
    b.Reconciled = psText(*q, "RECONCILED") == PsTrue;
    return b;
}

bool PaymentStore::BatchIsOpen(int BatchTableID) const
{
    auto q = psQuery(SBatchOpen);
    q->ParamByName(QStringLiteral("THISID")).SetAsInteger(BatchTableID);
    q->Open();
    return !q->IsEmpty() && psText(*q, "RECONCILED") != PsTrue;
}

std::optional<PaymentDraft> PaymentStore::Transaction(int TransactionTableID) const
{
    auto t = psQuery(STransaction);
    t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TransactionTableID);
    t->Open();
    if (t->IsEmpty())
        return std::nullopt;
    PaymentDraft d;
    d.TransactionTableID = TransactionTableID;
    d.MemberTableID = psInteger(*t, "MEMBER_TABLE_ID");
    d.BatchTableID = psInteger(*t, "TRANSACTION_BATCH_TABLE_ID");
    d.TransactionNumber = psText(*t, "TRANSACTION_NUMBER");
    d.TransactionDate = psDate(*t, "TRANSACTION_DATE");
    d.EffectiveDate = psDate(*t, "EFFECTIVE_DATE");
    d.UserCode = psText(*t, "USER_CODE");
    d.DivisionCode = psText(*t, "MEMBER_DIVISION_CODE");
    d.DuesCheckOff = psText(*t, "DUES_CHECK_OFF");
    d.AdjustmentCode = psText(*t, "ADJUSTMENT_CODE");
    d.ActivityCode = psText(*t, "ACTIVITY_CODE");
    d.Voided = psText(*t, "VOIDED");

    auto p = psQuery(SPayment);
    p->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TransactionTableID);
    p->Open();
    d.PaymentExists = !p->IsEmpty();
    if (d.PaymentExists) {
        d.PaymentTypeCode = psText(*p, "PAYMENT_TYPE_CODE");
        d.CheckNumber = psText(*p, "CHECK_NUMBER");
        d.PaymentNote = psText(*p, "PAYMENT_NOTE");
        d.PaymentAmount = psMoney(*p, "PAYMENT_AMOUNT");
    }
    return d;
}

std::vector<PaymentLine> PaymentStore::ChargesToPay(int MemberTableID, int PaymentTableID) const
{
    auto q = psQuery(SChargesToPay);
    q->ParamByName(QStringLiteral("PTID")).SetAsInteger(PaymentTableID);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->Open();
    std::vector<PaymentLine> lines;
    for (; !q->Eof(); q->Next()) {
        PaymentLine l;
        l.ChargeCode = psText(*q, "CHARGE_CODE");
        l.Description = psText(*q, "DESCRIPTION");
        l.ChargeAmount = psMoney(*q, "CHARGE_AMOUNT");
        l.OriginalAmount = l.ChargeAmount;
        l.ChargeTableID = psInteger(*q, "CHARGE_TABLE_ID");
        l.Applied = psText(*q, "APPLIED");
        l.PaidFrom = l.OriginalPaidFrom = psDate(*q, "PAID_FROM_DATE");
        l.PaidThru = l.OriginalPaidThru = psDate(*q, "PAID_THRU_DATE");
        l.CurrentChargeThru = psDate(*q, "CURRENT_CHARGE_THRU");
        l.CurrentPaidThru = psDate(*q, "CURRENT_PAID_THRU");
        l.ChargeSubcode = psText(*q, "CHARGE_SUBCODE");
        l.ChargeBalance = psMoney(*q, "CHARGE_BALANCE");
        lines.push_back(l);
    }
    return lines;
}

LastDuesPayment PaymentStore::LastPayment(int MemberTableID, int ThisTransactionID) const
{
    auto q = psQuery(SLastPayment);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->ParamByName(QStringLiteral("THISID")).SetAsInteger(ThisTransactionID);
    q->Open();
    LastDuesPayment last;
    if (!q->IsEmpty()) {
        last.Found = true;
        last.Amount = psMoney(*q, "CHARGE_AMOUNT");
        last.PaidThru = psDate(*q, "PAID_THRU_DATE");
        last.EffectiveDate = psDate(*q, "EFFECTIVE_DATE");
    }
    return last;
}

std::pair<Currency, Currency> PaymentStore::DuesStatus(int MemberTableID) const
{
    auto q = psQuery(SMemberChargeStatus);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    q->Open();
    if (q->IsEmpty())
        return {};
    return {psMoney(*q, "LY_BALANCE"), psMoney(*q, "YTD_DUES_OWED")};
}

std::vector<PaymentTypeRow> PaymentStore::PaymentTypes() const
{
    auto q = psQuery(SPaymentTypes);
    q->Open();
    std::vector<PaymentTypeRow> types;
    for (; !q->Eof(); q->Next())
        types.push_back({psText(*q, "PAYMENT_TYPE_CODE"), psText(*q, "DESCRIPTION"),
                         psText(*q, "REQUIRES_NUMBER") == PsTrue});
    return types;
}

QString PaymentStore::NextTransactionNumber() const
{
    return numgen::GetNext(*m_module->DatabaseYvq->GetUpdateDataBase(), PsTransactionNumberCode,
                           false);
}

void PaymentStore::beforeStatement() const
{
    if (m_module->BeforeServiceStatement)
        m_module->BeforeServiceStatement();
}

void PaymentStore::lockOpenBatch(int BatchTableID, const QString &ClosedMessage)
{
    // Holding the batch row until the commit keeps a close on another workstation from slipping
    // in between this check and the writes.
    auto lock = psQuery(SBatchLock);
    lock->ParamByName(QStringLiteral("THISID")).SetAsInteger(BatchTableID);
    beforeStatement();
    lock->Open();
    if (lock->IsEmpty() || psText(*lock, "RECONCILED") == PsTrue)
        throw Exception(ClosedMessage);
}

int PaymentStore::Save(PaymentDraft &Draft)
{
    if (Draft.TransactionTableID == 0) {
        m_module->spGenTransID->ExecProc();
        Draft.TransactionTableID =
            m_module->spGenTransID->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger();
    }
    const int key = Draft.TransactionTableID;
    if (Draft.DuesCheckOff == PsTrue)
        Draft.PaymentTypeCode = SDuesCheckOff;
    Draft.PaymentAmount = PaymentTotal(Draft.Lines);

    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    lockOpenBatch(Draft.BatchTableID, paymentform_messages::SClosedBatchSave);

    const bool newTransaction = !Draft.PaymentExists;
    auto t = psQuery(newTransaction ? SInsertTransaction : SUpdateTransaction);
    t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(key);
    t->ParamByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID")).SetAsInteger(Draft.BatchTableID);
    psSetDate(*t, "EFFECTIVE_DATE", Draft.EffectiveDate);
    if (newTransaction) {
        t->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(Draft.MemberTableID);
        t->ParamByName(QStringLiteral("ACTIVITY_CODE")).SetAsString(Draft.ActivityCode);
        psSetDate(*t, "TRANSACTION_DATE", Draft.TransactionDate);
        t->ParamByName(QStringLiteral("TRANSACTION_NUMBER")).SetAsString(Draft.TransactionNumber);
        t->ParamByName(QStringLiteral("USER_CODE")).SetAsString(Draft.UserCode);
        t->ParamByName(QStringLiteral("ADJUSTMENT_CODE")).SetAsString(Draft.AdjustmentCode);
        t->ParamByName(QStringLiteral("MEMBER_DIVISION_CODE")).SetAsString(Draft.DivisionCode);
        t->ParamByName(QStringLiteral("VOIDED")).SetAsString(Draft.Voided);
        t->ParamByName(QStringLiteral("DUES_CHECK_OFF")).SetAsString(Draft.DuesCheckOff);
    }
    beforeStatement();
    t->ExecSQL();

    auto p = psQuery(newTransaction ? SInsertPayment : SUpdatePayment);
    p->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(key);
    p->ParamByName(QStringLiteral("PAYMENT_TYPE_CODE")).SetAsString(Draft.PaymentTypeCode);
    p->ParamByName(QStringLiteral("CHECK_NUMBER")).SetAsString(Draft.CheckNumber);
    p->ParamByName(QStringLiteral("PAYMENT_NOTE")).SetAsString(Draft.PaymentNote);
    p->ParamByName(QStringLiteral("PAYMENT_AMOUNT")).SetAsCurrency(Draft.PaymentAmount);
    if (newTransaction) {
        p->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(key);
        psSetDate(*p, "PAYMENT_DATE", Draft.EffectiveDate);
    }
    beforeStatement();
    p->ExecSQL();

    for (const PaymentLine &line : Draft.Lines)
        writeLine(Draft, line);
    unit.commit();
    Draft.PaymentExists = true;
    return key;
}

void PaymentStore::writeLine(const PaymentDraft &Draft, const PaymentLine &Line)
{
    const TUpdateType type = ChargeUpdateType(Line);
    if (type == utIgnore)
        return;
    if (type == utDelete) {
        auto d = psQuery(SDeleteCharge);
        d->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(Line.ChargeTableID);
        beforeStatement();
        d->ExecSQL();
        return;
    }
    const bool dated = WritesPaidDates(Line, Draft.PaymentTypeCode);
    std::unique_ptr<TLiteQuery> w;
    if (type == utInsert) {
        m_module->spGenChargeTableID->ExecProc();
        const int chargeKey =
            m_module->spGenChargeTableID->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger();
        w = psQuery(SInsertCharge);
        w->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(chargeKey);
        w->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(Draft.MemberTableID);
        w->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID"))
            .SetAsInteger(Draft.TransactionTableID);
        w->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(Draft.TransactionTableID);
        w->ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(Line.ChargeCode);
        w->ParamByName(QStringLiteral("CHARGE_SUBCODE")).SetAsString(Draft.DivisionCode);
        psSetDate(*w, "PAID_FROM_DATE", dated ? Line.PaidFrom : TDateTime());
        psSetDate(*w, "PAID_THRU_DATE", dated ? Line.PaidThru : TDateTime());
    } else {
        w = psQuery(dated ? SUpdateChargeDated : SUpdateCharge);
        w->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(Line.ChargeTableID);
        if (dated) {
            psSetDate(*w, "PAID_FROM_DATE", Line.PaidFrom);
            psSetDate(*w, "PAID_THRU_DATE", Line.PaidThru);
        }
    }
    w->ParamByName(QStringLiteral("CHARGE_DATE")).SetAsDateTime(Now());
    w->ParamByName(QStringLiteral("CHARGE_AMOUNT")).SetAsCurrency(Line.ChargeAmount);
    beforeStatement();
    w->ExecSQL();
}

void PaymentStore::Delete(const PaymentDraft &Draft)
{
    TransactionScope unit(*m_module->DatabaseYvq->GetUpdateDataBase());
    if (Draft.BatchTableID != 0 && Draft.PaymentExists)
        lockOpenBatch(Draft.BatchTableID, paymentform_messages::SClosedBatchDelete);
    for (const PaymentLine &line : Draft.Lines) {
        if (line.ChargeTableID == 0)
            continue;
        auto d = psQuery(SDeleteCharge);
        d->ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(line.ChargeTableID);
        beforeStatement();
        d->ExecSQL();
    }
    if (Draft.PaymentExists && Draft.TransactionTableID != 0) {
        auto p = psQuery(SDeletePayment);
        p->ParamByName(QStringLiteral("PAYMENT_TABLE_ID")).SetAsInteger(Draft.TransactionTableID);
        beforeStatement();
        p->ExecSQL();
        auto t = psQuery(SDeleteTransaction);
        t->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID"))
            .SetAsInteger(Draft.TransactionTableID);
        beforeStatement();
        t->ExecSQL();
    }
    unit.commit();
}

} // namespace dues
