// The central data module's charge, payment and transaction services.

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLWriter.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "framework/core/zbvNumberGenerator.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/sql/TransactionScope.h"

#include <QScopedValueRollback>
#include <optional>

using namespace payment_messages;

namespace {

// Output parameter that both key generator procedures return their new key in.
const QString SvcNextValue = QStringLiteral("NEXT_VALUE");
/// The number generator code of transaction numbers.
const QString SvcTransactionNumberCode = QStringLiteral("T");
const QString SvcTrue = QStringLiteral("T");
const QString SvcFalse = QStringLiteral("F");
/// Ledger rows: signed amounts that count as they stand (see CHARGE_ORIGIN).
const QString SvcLedgerOrigin = QStringLiteral("L");
// Written to ADJUSTMENT_CODE together with VOIDED = 'T' when a transaction is voided.
const QString SvcVoidedAdjustment = QStringLiteral("V");

const QString SvcDeleteCharge =
    QStringLiteral("EXECUTE PROCEDURE DELETE_THIS_CHARGE(:TARGET_CHARGE_ID)");
const QString SvcTransferTransaction = QStringLiteral(
    "EXECUTE PROCEDURE TRANSFER_MEMBER_TRANSACTION(:TRANSACTION_TABLE_ID, :OLD_MEMBER_TABLE_ID, "
    ":NEW_MEMBER_TABLE_ID, :OLD_DIVISION_CODE, :NEW_DIVISION_CODE)");
// WITH LOCK holds the batch row until the surrounding transaction ends, so nobody can reconcile
// the batch in between. It protects nothing unless a transaction stays open after the read.
const QString SvcLockBatch =
    QStringLiteral("SELECT RECONCILED FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = "
                   ":TRANSACTION_BATCH_TABLE_ID WITH LOCK");
/// Guarded: a transaction voided meanwhile (another workstation, a stale screen) matches no row.
const QString SvcVoidTransaction = QStringLiteral(
    "UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', ADJUSTMENT_CODE = :ADJUSTMENT_CODE WHERE "
    "TRANSACTION_TABLE_ID = :TRANSACTION_TABLE_ID AND COALESCE(VOIDED, 'F') <> 'T'");

// The column kinds a service writer can hold; svcMakeServiceWriter turns each into its field
// class.
enum class SvcCol { Integer, Smallint, String, Date, Money };

// One column of a writer's table. The name is kept as a bare pointer, so it has to outlive the
// call that builds the writer; string literals do. The size is read for String columns only.
struct SvcColumn
{
    const char *name;
    SvcCol type;
    int size = 0;
};

// Builds a writer for one table on the main connection, with its fields made in code from the
// column list. A service can only set columns listed here, because SvcWriterUse finds them by
// name.
TzbvSQLWriterDataset *svcMakeServiceWriter(QObject *owner, const char *name, const QString &table,
                                           bool updateConnectionOnly,
                                           std::initializer_list<SvcColumn> columns)
{
    auto *writer = new TzbvSQLWriterDataset(owner);
    writer->setObjectName(QLatin1String(name));
    TzbvCustomSQLWriter *sw = writer->SQLWriter();
    sw->SetDBName(MainConnectionDatabaseName);
    sw->SetTableName(table);
    sw->SetUseZBVDefaults(false);
    sw->SetUseUpdateDatabaseOnly(updateConnectionOnly);
    for (const SvcColumn &c : columns) {
        TField *field = nullptr;
        // Every kind needs its own case: one without a case would leave the field null, and the
        // lines after the switch use it at once.
        switch (c.type) {
        case SvcCol::Integer:
            field = new TIntegerField(writer);
            break;
        case SvcCol::Smallint:
            field = new TSmallintField(writer);
            break;
        case SvcCol::String:
            field = new TStringField(writer);
            field->SetSize(c.size);
            break;
        case SvcCol::Date:
            field = new TDateTimeField(writer);
            break;
        case SvcCol::Money:
            field = new TCurrencyField(writer);
            break;
        }
        field->SetFieldName(QLatin1String(c.name));
        field->SetDataSet(writer);
    }
    return writer;
}

// Prepares a parameterised statement without running it. The same object serves every later call,
// so each service sets all of its parameters again before executing.
TLiteQuery *svcMakeServiceQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TLiteQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

TzbvStoredProc *svcMakeServiceProcedure(QObject *owner, const char *name, const QString &procedure)
{
    auto *proc = new TzbvStoredProc(owner);
    proc->setObjectName(QLatin1String(name));
    proc->SetDatabaseName(MainConnectionDatabaseName);
    proc->SetStoredProcName(procedure);
    return proc;
}

/// A writer emptied of the previous use: no marks, no values.
class SvcWriterUse
{
public:
    // The writers are members of the form and shared by its services, so what the last use set is
    // still there. Without this clearing, a change of amount made after a new charge could also
    // write that charge's member, dates or payment. Nothing is cleared at the end, and a second
    // use of the same writer wipes the first, so finish one row before starting the next.
    explicit SvcWriterUse(TzbvSQLWriterDataset *dataset) : m_dataset(dataset)
    {
        m_writer = dataset->SQLWriter();
        m_writer->SetDataset(dataset);
        m_writer->Clear();
        m_writer->ClearAllFieldValues();
    }
    // Lets a service call the writer directly, as in charge->Insert(), while charge.field()
    // reaches the dataset's columns.
    TzbvCustomSQLWriter *operator->() const { return m_writer; }
    TField *field(const char *name) const { return m_dataset->FieldByName(QLatin1String(name)); }

private:
    TzbvSQLWriterDataset *m_dataset;
    TzbvCustomSQLWriter *m_writer;
};

// Runs a generator procedure and reads the key it hands out. The key is known before the row
// exists, so dependent rows can be given it without reading anything back.
int svcProcedureValue(TzbvStoredProc *procedure)
{
    procedure->ExecProc();
    return procedure->ParamByName(SvcNextValue).AsInteger();
}

} // namespace

// Creates the writers, procedures and statements that the services below use through plain
// pointers, so it has to run before the first of them is called. All get the form as owner.
void TDataForm::CreateServiceComponents()
{
    // Serves new charges as well as both amount corrections. The list is wider than what any one
    // of them sets; a service names just the columns it means to write.
    Charge_SW = svcMakeServiceWriter(this, "Charge_SW", QStringLiteral("CHARGE"), true,
                                     {{"CHARGE_TABLE_ID", SvcCol::Integer},
                                      {"MEMBER_TABLE_ID", SvcCol::Integer},
                                      {"TRANSACTION_TABLE_ID", SvcCol::Integer},
                                      {"CHARGE_BATCH_TABLE_ID", SvcCol::Integer},
                                      {"PAYMENT_TABLE_ID", SvcCol::Integer},
                                      {"CHARGE_CODE", SvcCol::String, 35},
                                      {"CHARGE_NUMBER", SvcCol::Integer},
                                      {"CHARGE_DATE", SvcCol::Date},
                                      {"CHARGE_PERIOD", SvcCol::Date},
                                      {"CHARGE_QUANTITY", SvcCol::Smallint},
                                      {"CHARGE_UNIT_COST", SvcCol::Money},
                                      {"CHARGE_AMOUNT", SvcCol::Money},
                                      {"PAID_FROM_DATE", SvcCol::Date},
                                      {"PAID_THRU_DATE", SvcCol::Date},
                                      {"APPLIED", SvcCol::String, 1},
                                      {"CONTROL_FLAG", SvcCol::Integer},
                                      {"CHARGE_SUBCODE", SvcCol::String, 35},
                                      {"MASTER_CHARGE_TABLE_ID", SvcCol::Integer},
                                      {"CHARGE_COUNT", SvcCol::Smallint},
                                      {"PAID_PERIOD", SvcCol::Date},
                                      {"SHOP_FIELD_CODE", SvcCol::String, 1},
                                      {"CHARGE_BALANCE", SvcCol::Money},
                                      {"UNIQUE_CHARGE_DESC", SvcCol::String, 50},
                                      {"CHARGE_ORIGIN", SvcCol::String, 1}});
    // Used for the item that UpdateMasterCharge keeps in step with its charge. A row is addressed
    // by charge and item number together.
    Charge_Item_SW =
        svcMakeServiceWriter(this, "Charge_Item_SW", QStringLiteral("CHARGE_ITEM"), true,
                             {{"CHARGE_TABLE_ID", SvcCol::Integer},
                              {"ITEM_NUMBER", SvcCol::Smallint},
                              {"ITEM_QUANTITY", SvcCol::Money},
                              {"ITEM_UNIT_COST", SvcCol::Money},
                              {"ITEM_AMOUNT", SvcCol::Money},
                              {"MEMBER_TABLE_ID", SvcCol::Integer},
                              {"PAYMENT_TABLE_ID", SvcCol::Integer},
                              {"CHARGE_CODE", SvcCol::String, 35}});
    // A note sits in its own table under the key of its charge, so a charge without a note has no
    // row here.
    swChargeNote = svcMakeServiceWriter(
        this, "swChargeNote", QStringLiteral("CHARGE_NOTE"), true,
        {{"CHARGE_TABLE_ID", SvcCol::Integer}, {"CHARGE_NOTE", SvcCol::String, 255}});
    // The transaction number is text, as the number generator returns it, while the row's key is a
    // separate integer.
    swMemberTrans =
        svcMakeServiceWriter(this, "swMemberTrans", QStringLiteral("MEMBER_TRANSACTION"), false,
                             {{"TRANSACTION_TABLE_ID", SvcCol::Integer},
                              {"MEMBER_TABLE_ID", SvcCol::Integer},
                              {"ACTIVITY_CODE", SvcCol::String, 35},
                              {"OFFICIAL_RECEIPT", SvcCol::String, 1},
                              {"TRANSACTION_BATCH_TABLE_ID", SvcCol::Integer},
                              {"TRANSACTION_DATE", SvcCol::Date},
                              {"EFFECTIVE_DATE", SvcCol::Date},
                              {"TRANSACTION_NUMBER", SvcCol::String, 35},
                              {"USER_CODE", SvcCol::String, 35},
                              {"STATUS", SvcCol::Integer},
                              {"DISPLAY_CODE", SvcCol::String, 35},
                              {"EMPLOYER_CODE", SvcCol::String, 35},
                              {"WORK_PERIOD", SvcCol::Date},
                              {"COMMENTS", SvcCol::String, 100},
                              {"ADJUSTMENT_CODE", SvcCol::String, 1},
                              {"MEMBER_DIVISION_CODE", SvcCol::String, 35},
                              {"VOIDED", SvcCol::String, 1},
                              {"DUES_CHECK_OFF", SvcCol::String, 1}});
    // The payment row points to its transaction by TRANSACTION_TABLE_ID. No generator is created
    // for payment keys, because the caller supplies them.
    swPayment = svcMakeServiceWriter(this, "swPayment", QStringLiteral("PAYMENT"), false,
                                     {{"PAYMENT_TABLE_ID", SvcCol::Integer},
                                      {"TRANSACTION_TABLE_ID", SvcCol::Integer},
                                      {"RECEIPT_NUMBER", SvcCol::Integer},
                                      {"PAYMENT_TYPE_CODE", SvcCol::String, 35},
                                      {"PAYMENT_SOURCE_CODE", SvcCol::String, 35},
                                      {"CHECK_NUMBER", SvcCol::String, 35},
                                      {"PAYMENT_NOTE", SvcCol::String, 50},
                                      {"PAYMENT_AMOUNT", SvcCol::Money},
                                      {"CREDIT_AMOUNT", SvcCol::Money},
                                      {"APPLIED", SvcCol::String, 1},
                                      {"RESTRICTED", SvcCol::String, 1},
                                      {"PAYMENT_DATE", SvcCol::Date},
                                      {"RECEIPT_PREFIX", SvcCol::String, 2},
                                      {"PAY_PERIOD_BEGIN", SvcCol::Date},
                                      {"PAY_PERIOD_END", SvcCol::Date}});
    // Extra payment details, including who voided a payment, when and why. Waiver and refund
    // columns share the row with the void details.
    swPaymentOther =
        svcMakeServiceWriter(this, "swPaymentOther", QStringLiteral("PAYMENT_OTHER"), false,
                             {{"PAYMENT_TABLE_ID", SvcCol::Integer},
                              {"TRANSACTION_TABLE_ID", SvcCol::Integer},
                              {"TEMP_RECEIPT_NUMBER", SvcCol::String, 35},
                              {"OLD_RECEIPT_NUMBER", SvcCol::String, 35},
                              {"MEDICAL_WAIVER_FROM", SvcCol::Date},
                              {"MEDICAL_WAIVER_TO", SvcCol::Date},
                              {"REFUND_DATE", SvcCol::Date},
                              {"DATE_VOID_ADJUST", SvcCol::Date},
                              {"VOID_ADJUST_COMMENT", SvcCol::String, 100},
                              {"VOIDED_BY", SvcCol::String, 35},
                              {"REFUND_CHECK_NUMBER", SvcCol::String, 35}});
    spGenChargeTableID = svcMakeServiceProcedure(this, "spGenChargeTableID",
                                                 QStringLiteral("GENERATE_CHARGE_TABLE_ID"));
    spGenTransID = svcMakeServiceProcedure(this, "spGenTransID",
                                           QStringLiteral("GENERATE_TRANSACTION_TABLE_ID"));
    DeleteChargeProcedure = svcMakeServiceQuery(this, "DeleteChargeProcedure", SvcDeleteCharge);
    spTransferTransaction =
        svcMakeServiceQuery(this, "spTransferTransaction", SvcTransferTransaction);
    BatchLockQuery = svcMakeServiceQuery(this, "BatchLockQuery", SvcLockBatch);
    VoidTransactionQuery = svcMakeServiceQuery(this, "VoidTransactionQuery", SvcVoidTransaction);
}

namespace {

// Calls the form's optional hook just before a service sends its statement; an unset hook is
// skipped. The services call it with their unit already open, so an exception from the hook leaves
// before the statement runs and before the commit. Key and number generation do not go through it.
void svcBeforeStatement(const TDataForm &module)
{
    if (module.BeforeServiceStatement)
        module.BeforeServiceStatement();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Single rows

int TDataForm::MakeMeACharge(int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                             TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID,
                             int ThisTID, int ThisChargeQuantity, const QString &ThisDivision,
                             TDateTime PTD, TDateTime PFD, const QString &Applied,
                             const QString &ChargeNote, int Control_Flag)
{
    // Drawn first because the charge row and its note both need it, and it is also the return
    // value.
    const int key = svcProcedureValue(spGenChargeTableID);
    // Inside a complete payment a failing charge undoes the whole payment anyway.
    std::optional<SavepointScope> unit;
    // MakeMeACompletePayment sets the flag while it writes its charges. A charge made on its own
    // gets a savepoint here, so that the charge and its note are stored together or not at all.
    if (!m_chargesCovered)
        unit.emplace(*DatabaseYvq->GetUpdateDataBase());
    SvcWriterUse charge(Charge_SW);
    charge->SetField(charge.field("CHARGE_TABLE_ID"), key, false);
    charge->SetField(charge.field("MEMBER_TABLE_ID"), MTID, false);
    charge->SetField(charge.field("CHARGE_CODE"), ThisChargeCode);
    charge->SetCurrencyField(charge.field("CHARGE_AMOUNT"), ThisChargeAmount);
    charge->SetField(charge.field("CHARGE_QUANTITY"), ThisChargeQuantity, false);
    charge->SetField(charge.field("CHARGE_PERIOD"), ThisChargePeriod);
    charge->SetField(charge.field("CHARGE_DATE"), ThisChargeDate);
    // Zero means no transaction: the column is left out of the insert rather than written as 0.
    // The payment key, the two paid dates and the control flag follow the same rule.
    if (ThisTID != 0)
        charge->SetField(charge.field("TRANSACTION_TABLE_ID"), ThisTID, false);
    if (ThisPTID != 0)
        charge->SetField(charge.field("PAYMENT_TABLE_ID"), ThisPTID, false);
    charge->SetField(charge.field("APPLIED"), Applied);
    if (PFD.value() != 0)
        charge->SetField(charge.field("PAID_FROM_DATE"), PFD);
    if (PTD.value() != 0)
        charge->SetField(charge.field("PAID_THRU_DATE"), PTD);
    // The division of a charge is kept in its subcode column.
    charge->SetField(charge.field("CHARGE_SUBCODE"), ThisDivision);
    if (Control_Flag != 0)
        charge->SetField(charge.field("CONTROL_FLAG"), Control_Flag, false);
    charge->SetField(charge.field("CHARGE_ORIGIN"), SvcLedgerOrigin);
    svcBeforeStatement(*this);
    charge->Insert();

    // Trimming serves only to recognise a blank note: "   " writes no row, while " late " is
    // stored with its spaces.
    if (!ChargeNote.trimmed().isEmpty()) {
        // The note has its own writer, so preparing it does not disturb the charge's, and it goes
        // in after the charge whose key it carries.
        SvcWriterUse note(swChargeNote);
        note->SetField(note.field("CHARGE_TABLE_ID"), key, false);
        note->SetField(note.field("CHARGE_NOTE"), ChargeNote);
        svcBeforeStatement(*this);
        note->Insert();
    }
    // Empty when a complete payment covers this charge; the commit is then left to that payment.
    if (unit)
        unit->commit();
    return key;
}

// Writes one member transaction and returns its new key. The key comes from the table's generator
// and the printed number from the number generator, unless the caller already has one.
// MakeMeACompletePayment calls this inside its own unit, so success here does not yet mean the row
// is final.
int TDataForm::MakeMeAMemberTransactionRecord(
    int TRANSACTION_BATCH_TABLE_ID, int MEMBER_TABLE_ID, const QString &DUES_CHECK_OFF,
    const QString & /*USER_CODE: the current user writes the row*/, const QString &EMPLOYER_CODE,
    const QString &COMMENTS, const QString &ADJUSTMENT_CODE, const QString &MEMBER_DIVISION_CODE,
    const QString &ACTIVITY_CODE, TDateTime TRANSACTION_DATE, TDateTime EFFECTIVE_DATE,
    const QString &TransactionNumber)
{
    // An empty check-off value counts as not on check-off and is stored as 'F', so the column gets
    // a value either way.
    const QString duesCheckOff = DUES_CHECK_OFF.isEmpty() ? SvcFalse : DUES_CHECK_OFF;
    const int key = svcProcedureValue(spGenTransID);
    TDatabase &connection = *DatabaseYvq->GetUpdateDataBase();
    // The number is drawn in the same transaction as the row, so a failed insert gives it back.
    TransactionScope unit(connection);
    // Both an empty text and "0" ask for a fresh number; anything else, say "1042", is used as it
    // stands and nothing is drawn.
    const QString number = TransactionNumber.isEmpty() || TransactionNumber == QLatin1String("0")
                               ? numgen::GetNext(connection, SvcTransactionNumberCode, false)
                               : TransactionNumber;
    SvcWriterUse trans(swMemberTrans);
    trans->SetField(trans.field("TRANSACTION_TABLE_ID"), key, false);
    trans->SetField(trans.field("MEMBER_TABLE_ID"), MEMBER_TABLE_ID, false);
    trans->SetField(trans.field("ACTIVITY_CODE"), ACTIVITY_CODE);
    trans->SetField(trans.field("TRANSACTION_BATCH_TABLE_ID"), TRANSACTION_BATCH_TABLE_ID, true);
    trans->SetField(trans.field("TRANSACTION_DATE"), TRANSACTION_DATE);
    trans->SetField(trans.field("EFFECTIVE_DATE"), EFFECTIVE_DATE);
    trans->SetField(trans.field("TRANSACTION_NUMBER"), number);
    // The user comes from the session and not from the argument, so a caller cannot write a row
    // under another user's name by passing one.
    trans->SetField(trans.field("USER_CODE"), CurrentUserID());
    trans->SetField(trans.field("EMPLOYER_CODE"), EMPLOYER_CODE);
    trans->SetField(trans.field("COMMENTS"), COMMENTS);
    trans->SetField(trans.field("ADJUSTMENT_CODE"), ADJUSTMENT_CODE);
    trans->SetField(trans.field("MEMBER_DIVISION_CODE"), MEMBER_DIVISION_CODE);
    trans->SetField(trans.field("DUES_CHECK_OFF"), duesCheckOff);
    // New rows start out as not voided. The void statement also accepts a null here, but treats
    // 'T' as done.
    trans->SetField(trans.field("VOIDED"), SvcFalse);
    svcBeforeStatement(*this);
    trans->Insert();
    unit.commit();
    return key;
}

// Writes the payment row under a key the caller chose and returns that same key. Unlike the
// transaction service it generates nothing, so the caller answers for the key being unused and for
// the transaction it names.
int TDataForm::MakeMeAMemberPaymentRecord(int PAYMENT_TABLE_ID, int TRANSACTION_TABLE_ID,
                                          int RECEIPT_NUMBER, const QString &PAYMENT_TYPE_CODE,
                                          const QString &PAYMENT_SOURCE_CODE,
                                          const QString &CHECK_NUMBER, const QString &PAYMENT_NOTE,
                                          Currency PAYMENT_AMOUNT, Currency CREDIT_AMOUNT,
                                          const QString &APPLIED, const QString &RESTRICTED,
                                          TDateTime PAYMENT_DATE, const QString &RECEIPT_PREFIX,
                                          TDateTime PAY_PERIOD_BEGIN, TDateTime PAY_PERIOD_END)
{
    TransactionScope unit(*DatabaseYvq->GetUpdateDataBase());
    SvcWriterUse payment(swPayment);
    payment->SetField(payment.field("PAYMENT_TABLE_ID"), PAYMENT_TABLE_ID, false);
    payment->SetField(payment.field("TRANSACTION_TABLE_ID"), TRANSACTION_TABLE_ID, false);
    // Receipt number 0 stands for no receipt, and the column is then not written.
    if (RECEIPT_NUMBER != 0)
        payment->SetField(payment.field("RECEIPT_NUMBER"), RECEIPT_NUMBER, false);
    payment->SetField(payment.field("PAYMENT_TYPE_CODE"), PAYMENT_TYPE_CODE);
    payment->SetField(payment.field("PAYMENT_SOURCE_CODE"), PAYMENT_SOURCE_CODE);
    payment->SetField(payment.field("CHECK_NUMBER"), CHECK_NUMBER);
    payment->SetField(payment.field("PAYMENT_NOTE"), PAYMENT_NOTE);
    payment->SetCurrencyField(payment.field("PAYMENT_AMOUNT"), PAYMENT_AMOUNT);
    payment->SetCurrencyField(payment.field("CREDIT_AMOUNT"), CREDIT_AMOUNT);
    payment->SetField(payment.field("APPLIED"), APPLIED);
    payment->SetField(payment.field("RESTRICTED"), RESTRICTED);
    payment->SetField(payment.field("PAYMENT_DATE"), PAYMENT_DATE);
    payment->SetField(payment.field("RECEIPT_PREFIX"), RECEIPT_PREFIX);
    // Begin and end are judged separately, each by the payment source and its own date, so a row
    // can hold one without the other.
    if (dues::KeepsPayPeriodDate(PAYMENT_SOURCE_CODE, PAY_PERIOD_BEGIN))
        payment->SetField(payment.field("PAY_PERIOD_BEGIN"), PAY_PERIOD_BEGIN);
    if (dues::KeepsPayPeriodDate(PAYMENT_SOURCE_CODE, PAY_PERIOD_END))
        payment->SetField(payment.field("PAY_PERIOD_END"), PAY_PERIOD_END);
    svcBeforeStatement(*this);
    payment->Insert();
    unit.commit();
    return PAYMENT_TABLE_ID;
}

// Draws several numbers in one go from the same sequence that single transactions use. A caller
// can pass them on one by one as DrawnTransactionNumber, and MakeMeACompletePayment then draws
// none itself.
QStringList TDataForm::DrawTransactionNumbers(int Count)
{
    return numgen::GetNextBatch(*DatabaseYvq->GetUpdateDataBase(), SvcTransactionNumberCode, Count);
}

// Hands back numbers that were drawn with DrawTransactionNumbers but not used. An empty list
// returns without touching the database.
void TDataForm::DiscardTransactionNumbers(const QStringList &Numbers)
{
    if (!Numbers.isEmpty())
        numgen::Discard(*DatabaseYvq->GetUpdateDataBase(), SvcTransactionNumberCode, Numbers);
}

// ---------------------------------------------------------------------------------------------
// Complete payment

void TDataForm::LockBatchOpen(int BatchTableID)
{
    // The query is reused, so it is closed before its parameter changes; reopening it is what
    // reads the row afresh and takes the lock.
    BatchLockQuery->Close();
    BatchLockQuery->ParamByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))
        .SetAsInteger(BatchTableID);
    svcBeforeStatement(*this);
    BatchLockQuery->Open();
    // Closes the query on the normal way out and when the exception below is thrown. The lock
    // belongs to the transaction and not to the open query, so it outlasts this method.
    const th::ScopeGuard close([this] { BatchLockQuery->Close(); });
    // Only a reconciled batch is refused. When no row has this key the method returns normally, so
    // it does not prove that the batch exists.
    if (!BatchLockQuery->IsEmpty() &&
        BatchLockQuery->FieldByName(QStringLiteral("RECONCILED"))->AsString() == SvcTrue)
        throw Exception(SBatchClosed.arg(BatchTableID));
}

// Stores a whole payment as one unit: one transaction row, one payment row and a charge for each
// line of the plan. The plan fixes the amounts and periods first, then the batch is locked, and
// the rows follow in order of dependence, since payment and charges carry the transaction's key.
// Any exception on the way leaves without the commit at the end.
bool TDataForm::MakeMeACompletePayment(const dues::CompletePaymentRequest &Request)
{
    // Worked out before a unit is opened, so a request that cannot be planned fails with nothing
    // written and no lock taken.
    const dues::CompletePaymentPlan plan = dues::PlanCompletePayment(Request);
    TDatabase &connection = *DatabaseYvq->GetUpdateDataBase();
    std::optional<SavepointScope> ownUnit;
    std::optional<TransactionScope> callersUnit;
    // Exactly one of the two scopes is filled. With InCallersUnit the payment becomes part of work
    // the caller has under way; otherwise it gets a savepoint of its own. The choice comes before
    // the batch lock because the lock needs an open transaction to last.
    if (Request.InCallersUnit)
        callersUnit.emplace(connection);
    else
        ownUnit.emplace(connection);

    // The batch may have been closed since the caller chose it; the lock keeps it open until
    // this payment is in.
    if (Request.BatchTableID != 0 && !Request.BatchLocked)
        LockBatchOpen(Request.BatchTableID);

    // The returned key is used for the payment row too. An empty drawn number is passed as "0",
    // which makes the transaction service draw one. The payment note doubles as the transaction's
    // comment.
    const int key = MakeMeAMemberTransactionRecord(
        Request.BatchTableID, Request.MemberTableID, Request.DuesCheckOffValue, CurrentUserID(),
        Request.EmployerCode, Request.PaymentNote, Request.AdjustmentCode, Request.DivisionCode,
        Request.ActivityCode, Now(), Request.EffectiveDate,
        Request.DrawnTransactionNumber.isEmpty() ? QStringLiteral("0")
                                                 : Request.DrawnTransactionNumber);
    // Transaction and payment share one key, hence key twice. The payment is dated by the
    // effective date, while the transaction row is stamped with the current time and the charges
    // with today's date. It is stored as applied, unrestricted and with zero credit.
    MakeMeAMemberPaymentRecord(
        key, key, Request.ReceiptNumber, Request.PaymentTypeCode, Request.PaymentSourceCode,
        Request.CheckNumber, Request.PaymentNote, plan.PaymentAmount, Currency(), SvcTrue, SvcFalse,
        Request.EffectiveDate, Request.ReceiptPrefix, plan.PayPeriodBegin, plan.PayPeriodEnd);
    // Read once, so all charges of a payment carry the same date even if midnight passes while
    // they are written.
    const TDateTime today = Date();
    // Tells MakeMeACharge to open no savepoint of its own. The old value returns on every way out,
    // exceptions included; a flag left on would make later single charges run without their
    // savepoint.
    QScopedValueRollback<bool> covered(m_chargesCovered, true);
    // Mind the argument order: MakeMeACharge takes the payment key before the transaction key,
    // which does not show here as both are the same, and the paid-thru date before the paid-from
    // date. Swapped dates would still compile.
    for (const dues::CompletePaymentLine &line : plan.Lines)
        MakeMeACharge(Request.MemberTableID, line.ChargeCode, line.Amount, line.ChargePeriod, today,
                      key, key, 1, Request.DivisionCode, line.PaidThruDate, line.PaidFromDate,
                      SvcTrue, QString(), 0);
    // Commits whichever scope was opened above. It comes after the last charge, so a failure in
    // the third of three charges also undoes the first two and both rows before them.
    if (ownUnit)
        ownUnit->commit();
    else
        callersUnit->commit();
    // There is no false result: a closed batch or a failing statement reaches the caller as an
    // exception.
    return true;
}

// The same service for callers that pass separate values; it fills a request and hands it on.
// BatchLocked, InCallersUnit and DrawnTransactionNumber are not set here and keep the request's
// defaults. Many neighbouring parameters share a type, the three amounts for example, so the
// compiler will not notice two that are swapped.
bool TDataForm::MakeMeACompletePayment(
    int BatchTableID, int MemberTableID, const QString &DuesCheckOffValue,
    const QString &EmployerCode, const QString &PaymentNote, const QString &AdjustmentCode,
    const QString &DivisionCode, const QString &ActivityCode, TDateTime EffectiveDate,
    int ReceiptNumber, const QString &PaymentTypeCode, const QString &PaymentSourceCode,
    const QString &CheckNumber, Currency DuesPaymentAmount, Currency InitPaymentAmount,
    Currency PermitPaymentAmount, const QString &ReceiptPrefix, TDateTime PaidFromDate,
    TDateTime PaidToDate, const QString &TransactionNumber)
{
    dues::CompletePaymentRequest r;
    r.BatchTableID = BatchTableID;
    r.MemberTableID = MemberTableID;
    r.DuesCheckOffValue = DuesCheckOffValue;
    r.EmployerCode = EmployerCode;
    r.PaymentNote = PaymentNote;
    r.AdjustmentCode = AdjustmentCode;
    r.DivisionCode = DivisionCode;
    r.ActivityCode = ActivityCode;
    r.EffectiveDate = EffectiveDate;
    r.ReceiptNumber = ReceiptNumber;
    r.PaymentTypeCode = PaymentTypeCode;
    r.PaymentSourceCode = PaymentSourceCode;
    r.CheckNumber = CheckNumber;
    r.DuesPaymentAmount = DuesPaymentAmount;
    r.InitPaymentAmount = InitPaymentAmount;
    r.PermitPaymentAmount = PermitPaymentAmount;
    r.ReceiptPrefix = ReceiptPrefix;
    r.PaidFromDate = PaidFromDate;
    r.PaidToDate = PaidToDate;
    r.TransactionNumber = TransactionNumber;
    return MakeMeACompletePayment(r);
}

// ---------------------------------------------------------------------------------------------
// Corrections

bool TDataForm::VoidThisTransaction(int TTID, int PTID, const QString &ReconciledString,
                                    const QString &VOIDEDString, TDateTime TRANSDATE,
                                    Currency PAYAMT)
{
    // An early answer from what the caller's screen shows, which may be stale. The guarded update
    // further down is what decides.
    if (VOIDEDString == SvcTrue) {
        MessageDlg(SAlreadyVoided, mtError, mbOK);
        return false;
    }
    // Age is reported by an exception, whereas an already voided transaction or a user who
    // declines gives false. Callers have to handle both.
    if (dues::VoidIsTooOld(Date().toDate(), TRANSDATE))
        throw Exception(STooOldToVoid);
    // Anything but 'F' counts as reconciled, an empty text included, so in doubt the user sees the
    // question that names the date and amount.
    const QString question = ReconciledString != SvcFalse
                                 ? dues::VoidReconciledQuestion(TRANSDATE, PAYAMT)
                                 : SVoidUnreconciled;
    // Both dialogs come before the unit is opened, so no transaction waits on the user. Leaving
    // either one returns false with nothing written.
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return false;
    QString comment;
    if (!InputQuery(SVoidCommentCaption, SVoidCommentPrompt, comment))
        return false;

    // Covers the void mark and the record of who made it, so neither is stored without the other.
    SavepointScope unit(*DatabaseYvq->GetUpdateDataBase());
    VoidTransactionQuery->ParamByName(QStringLiteral("ADJUSTMENT_CODE"))
        .SetAsString(SvcVoidedAdjustment);
    VoidTransactionQuery->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TTID);
    svcBeforeStatement(*this);
    // The statement addresses one key and skips voided rows, so 1 means this call did the voiding.
    // If two workstations void the same transaction, the second gets 0 and leaves the first one's
    // comment and user untouched.
    if (VoidTransactionQuery->ExecSQL() != 1) {
        // Voided meanwhile: nothing is written twice.
        unit.rollback();
        MessageDlg(SAlreadyVoided, mtError, mbOK);
        return false;
    }
    // Found by transaction and payment key together, so the void details land on the row of this
    // very payment.
    SvcWriterUse other(swPaymentOther);
    other->SetKeyField(other.field("TRANSACTION_TABLE_ID"), TTID);
    other->SetKeyField(other.field("PAYMENT_TABLE_ID"), PTID);
    other->SetField(other.field("DATE_VOID_ADJUST"), Now());
    other->SetField(other.field("VOID_ADJUST_COMMENT"), comment);
    other->SetField(other.field("VOIDED_BY"), CurrentUserID());
    svcBeforeStatement(*this);
    // The payment may already have such a row, for a waiver perhaps, or none yet; this call covers
    // both cases, and only the three void columns are given new values.
    other->InsertElseUpdate();
    unit.commit();
    return true;
}

// Moves a transaction to another member and division. The stored procedure does the work and gets
// the old owner as well as the new one; nothing here compares the two or checks that the old one
// is right. The result is true whenever no exception is thrown.
bool TDataForm::TransferTransaction(int TTID, int OldMTID, int NewMTID, const QString &OldDivision,
                                    const QString &NewDivision)
{
    TransactionScope unit(*DatabaseYvq->GetUpdateDataBase());
    spTransferTransaction->ParamByName(QStringLiteral("TRANSACTION_TABLE_ID")).SetAsInteger(TTID);
    spTransferTransaction->ParamByName(QStringLiteral("OLD_MEMBER_TABLE_ID")).SetAsInteger(OldMTID);
    spTransferTransaction->ParamByName(QStringLiteral("NEW_MEMBER_TABLE_ID")).SetAsInteger(NewMTID);
    spTransferTransaction->ParamByName(QStringLiteral("OLD_DIVISION_CODE"))
        .SetAsString(OldDivision);
    spTransferTransaction->ParamByName(QStringLiteral("NEW_DIVISION_CODE"))
        .SetAsString(NewDivision);
    svcBeforeStatement(*this);
    spTransferTransaction->ExecSQL();
    unit.commit();
    return true;
}

// Deletes through a stored procedure, so what goes along with the charge is decided in the
// database. No result comes back, and this method does not report whether a charge with that key
// was there.
void TDataForm::DeleteThisCharge(int TargetChargeID)
{
    TransactionScope unit(*DatabaseYvq->GetUpdateDataBase());
    DeleteChargeProcedure->ParamByName(QStringLiteral("TARGET_CHARGE_ID"))
        .SetAsInteger(TargetChargeID);
    svcBeforeStatement(*this);
    DeleteChargeProcedure->ExecSQL();
    unit.commit();
}

// Changes the amount on the charge row alone. Its items keep their figures, so a charge whose
// first item has to match belongs in UpdateMasterCharge.
void TDataForm::UpdateChargeAmount(int Charge_Table_ID, Currency ThisChargeAmount)
{
    TransactionScope unit(*DatabaseYvq->GetUpdateDataBase());
    SvcWriterUse charge(Charge_SW);
    // The key field picks the row, and the amount is the only column given a new value; a writer
    // not emptied first would carry others along.
    charge->SetKeyField(charge.field("CHARGE_TABLE_ID"), Charge_Table_ID);
    charge->SetCurrencyField(charge.field("CHARGE_AMOUNT"), ThisChargeAmount);
    svcBeforeStatement(*this);
    charge->Update();
    unit.commit();
}

void TDataForm::UpdateMasterCharge(int MasterTableID, int PTID, Currency NewAmount)
{
    // The charge and its first item keep one amount: both are written or neither.
    SavepointScope unit(*DatabaseYvq->GetUpdateDataBase());
    SvcWriterUse charge(Charge_SW);
    charge->SetKeyField(charge.field("CHARGE_TABLE_ID"), MasterTableID);
    charge->SetCurrencyField(charge.field("CHARGE_AMOUNT"), NewAmount);
    // Without a payment key the charge keeps the payment and applied flag it has. With one, both
    // are set together, so a charge linked here is also marked as applied.
    if (PTID != 0) {
        charge->SetField(charge.field("PAYMENT_TABLE_ID"), PTID, false);
        charge->SetField(charge.field("APPLIED"), SvcTrue);
    }
    svcBeforeStatement(*this);
    charge->Update();

    SvcWriterUse item(Charge_Item_SW);
    item->SetKeyField(item.field("CHARGE_TABLE_ID"), MasterTableID);
    // Only item 1 takes the new amount. If a charge of 50.00 becomes 60.00, item 1 becomes 60.00
    // as well, and any further items stay as they were.
    item->SetKeyField(item.field("ITEM_NUMBER"), 1);
    item->SetCurrencyField(item.field("ITEM_AMOUNT"), NewAmount);
    // Set on every call, unlike the charge's payment key above, which is skipped for 0.
    item->SetField(item.field("PAYMENT_TABLE_ID"), PTID, true);
    svcBeforeStatement(*this);
    item->Update();
    // Reached only after both updates ran; an exception from either one leaves before it, and the
    // charge keeps its old amount too.
    unit.commit();
}
