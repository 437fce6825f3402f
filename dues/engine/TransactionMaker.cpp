/*
 * Writes the rows of a member's money transaction: batches, transaction, payment, charges with
 * their items, snapshot, member changes, payment dates and audits. Three classes in a chain share
 * one SQL writer per table, and each class declares further columns on them. A typical step fills
 * a writer from the object's state, calls an Update method and posts, leaving the new key in the
 * state for the next step. InitializeTransactions must reserve numbers before CreateTransaction,
 * InitializeCharges must load the charge types before MakeCharge, and runMember undoes the writes
 * of a member that fails.
 */
#include "dues/engine/TransactionMaker.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLWriter.h"
#include "dues/data/DatasetFields.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvNumberGenerator.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "framework/core/ReportServices.h"

using namespace transmaker_messages;

namespace {

// The word SetField is given to write a null instead of a value.
const QString makerNull = QStringLiteral("NULL");
const QString makerTrue = QStringLiteral("T");
const QString makerFalse = QStringLiteral("F");
/// How many times an insert takes a fresh key after another connection took the one it had.
constexpr int makerKeyAttempts = 3;

// The owner matters: FormCreate finds the writers as direct children of the form when it hands out
// the database name, so a writer made with another owner would not get it.
TzbvSQLWriterDataset *makerWriter(QObject *owner, const char *name, const QString &table)
{
    auto *writer = new TzbvSQLWriterDataset(owner);
    writer->setObjectName(QLatin1String(name));
    writer->SQLWriter()->SetTableName(table);
    writer->SQLWriter()->SetUseZBVDefaults(false);
    return writer;
}

// This helper and the ones after it declare one column on a writer as a typed field. A column has
// to be declared before makerField can look it up, so a new column starts in a constructor.
void makerInt(TzbvSQLWriterDataset *w, const char *name)
{
    dues::AddDatasetField<TIntegerField>(w, QLatin1String(name));
}
void makerSmallint(TzbvSQLWriterDataset *w, const char *name)
{
    dues::AddDatasetField<TSmallintField>(w, QLatin1String(name));
}
void makerText(TzbvSQLWriterDataset *w, const char *name, int size)
{
    dues::AddDatasetField<TStringField>(w, QLatin1String(name), size);
}
void makerDate(TzbvSQLWriterDataset *w, const char *name)
{
    dues::AddDatasetField<TDateTimeField>(w, QLatin1String(name));
}
void makerMoney(TzbvSQLWriterDataset *w, const char *name)
{
    dues::AddDatasetField<TBCDField>(w, QLatin1String(name));
}

TField *makerField(TzbvSQLWriterDataset *w, const char *name)
{
    return w->FieldByName(QLatin1String(name));
}

/// Starts a fresh row on a writer: no marks and no values left from the last statement.
TzbvCustomSQLWriter *makerFresh(TzbvSQLWriterDataset *w)
{
    TzbvCustomSQLWriter *writer = w->SQLWriter();
    // The writers are reused for member after member. Without both calls a column that is set only
    // on a condition, such as EFFECTIVE_DATE, could carry the value of the member before.
    writer->Clear();
    writer->ClearAllFieldValues();
    return writer;
}

// A missing value is written as null rather than left out of the statement, so an update also
// empties a column that had a value. Zero counts as a value and is written as 0.
void makerSetOptionalInt(TzbvSQLWriterDataset *w, const char *name, std::optional<int> value)
{
    if (value)
        w->SQLWriter()->SetField(makerField(w, name), *value, false);
    else
        w->SQLWriter()->SetField(makerField(w, name), makerNull);
}

void makerSetOptionalMoney(TzbvSQLWriterDataset *w, const char *name, std::optional<Decimal> value)
{
    if (value)
        w->SQLWriter()->SetCurrencyField(makerField(w, name), *value);
    else
        w->SQLWriter()->SetField(makerField(w, name), makerNull);
}

void makerSetText(TzbvSQLWriterDataset *w, const char *name, const QString &value)
{
    // An empty text is no value: written as null, as the writer's null word does.
    w->SQLWriter()->SetField(makerField(w, name), value.isEmpty() ? makerNull : value);
}

// Judged by the message text alone, in upper or lower case. An error worded differently is taken
// for another failure, and InsertWithNewKey then raises it at once instead of trying a new key.
bool makerIsKeyViolation(const Exception &e)
{
    return e.Message().toUpper().contains(QLatin1String("PRIMARY OR UNIQUE KEY"));
}

// Keeps a null apart from 0, which AsInteger alone would not; makerSetOptionalInt turns the
// missing value back into a null when the row is written.
std::optional<int> makerOptionalInt(const TField *f)
{
    return f->IsNull() ? std::nullopt : std::optional<int>(f->AsInteger());
}

std::optional<Decimal> makerOptionalMoney(const TField *f)
{
    return f->IsNull() ? std::nullopt : std::optional<Decimal>(f->AsCurrency());
}

/// Runs one parameterised statement in the connection's open transaction (or one of its own)
/// and returns the rows it touched.
int makerExec(const QString &databaseName, const QString &sql,
              const std::function<void(TLiteQuery &)> &bind)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SetCheckQuoteProblem(false);
    q.SQL().SetText(sql);
    bind(q);
    // Opened only after the parameters are bound, so a failing bind starts no transaction. If
    // ExecSQL raises, the commit is never reached.
    std::optional<TransactionScope> scope;
    if (TDatabase *db = q.Database())
        scope.emplace(*db);
    const int affected = q.ExecSQL();
    if (scope)
        scope->commit();
    return affected;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCustomTransMakerForm

TCustomTransMakerForm::TCustomTransMakerForm(QObject *AOwner, const IOptionsAdapter *options)
    : TComponent(AOwner), DatabaseName(framework::MainDatabaseName), m_options(options)
{
    // Without options from the caller the form makes and owns an adapter. A passed one is only
    // pointed to, so it must outlive the form.
    if (!m_options) {
        m_ownOptions = std::make_unique<TGlobalOptionsAdapter>();
        m_options = m_ownOptions.get();
    }

    // The columns are only declared here; which of them a statement writes depends on what is set
    // or marked before it. The derived constructors add their columns to these same writers. No
    // database name is given yet, as that waits for FormCreate.
    Transaction_Batch_SW =
        makerWriter(this, "Transaction_Batch_SW", QStringLiteral("TRANSACTION_BATCH"));
    makerInt(Transaction_Batch_SW, "TRANSACTION_BATCH_TABLE_ID");
    makerText(Transaction_Batch_SW, "BATCH_CODE", 50);
    makerDate(Transaction_Batch_SW, "BATCH_DATE");
    makerDate(Transaction_Batch_SW, "BATCH_PERIOD");
    makerText(Transaction_Batch_SW, "BATCH_OWNER", 35);
    makerText(Transaction_Batch_SW, "RECONCILED", 1);
    makerText(Transaction_Batch_SW, "BATCH_TYPE_CODE", 35);
    makerText(Transaction_Batch_SW, "CHECK_NUMBER", 35);

    Member_Transaction_SW =
        makerWriter(this, "Member_Transaction_SW", QStringLiteral("MEMBER_TRANSACTION"));
    makerInt(Member_Transaction_SW, "TRANSACTION_TABLE_ID");
    makerInt(Member_Transaction_SW, "MEMBER_TABLE_ID");
    makerText(Member_Transaction_SW, "DISPLAY_CODE", 35);
    makerText(Member_Transaction_SW, "ACTIVITY_CODE", 35);
    makerInt(Member_Transaction_SW, "TRANSACTION_BATCH_TABLE_ID");
    makerDate(Member_Transaction_SW, "TRANSACTION_DATE");
    makerDate(Member_Transaction_SW, "EFFECTIVE_DATE");
    makerText(Member_Transaction_SW, "TRANSACTION_NUMBER", 35);
    makerInt(Member_Transaction_SW, "STATUS");
    makerText(Member_Transaction_SW, "USER_CODE", 35);
    makerText(Member_Transaction_SW, "OFFICIAL_RECEIPT", 1);

    Payment_SW = makerWriter(this, "Payment_SW", QStringLiteral("PAYMENT"));
    makerInt(Payment_SW, "PAYMENT_TABLE_ID");
    makerInt(Payment_SW, "TRANSACTION_TABLE_ID");
    makerText(Payment_SW, "PAYMENT_TYPE_CODE", 35);
    makerMoney(Payment_SW, "PAYMENT_AMOUNT");
    makerMoney(Payment_SW, "CREDIT_AMOUNT");
    makerText(Payment_SW, "PAYMENT_SOURCE_CODE", 35);
    makerText(Payment_SW, "PAYMENT_NOTE", 50);
    makerText(Payment_SW, "APPLIED", 1);
    makerText(Payment_SW, "RESTRICTED", 1);
    makerText(Payment_SW, "CHECK_NUMBER", 35);

    Charge_Batch_SW = makerWriter(this, "Charge_Batch_SW", QStringLiteral("CHARGE_BATCH"));
    makerInt(Charge_Batch_SW, "CHARGE_BATCH_TABLE_ID");
    makerText(Charge_Batch_SW, "BATCH_CODE", 50);
    makerDate(Charge_Batch_SW, "BATCH_DATE");
    makerDate(Charge_Batch_SW, "BATCH_PERIOD");
    makerText(Charge_Batch_SW, "BATCH_OWNER", 35);
    makerText(Charge_Batch_SW, "RECONCILED", 1);

    Charge_SW = makerWriter(this, "Charge_SW", QStringLiteral("CHARGE"));
    makerInt(Charge_SW, "CHARGE_TABLE_ID");
    makerInt(Charge_SW, "MEMBER_TABLE_ID");
    makerInt(Charge_SW, "TRANSACTION_TABLE_ID");
    makerInt(Charge_SW, "CHARGE_BATCH_TABLE_ID");
    makerText(Charge_SW, "CHARGE_CODE", 35);
    makerInt(Charge_SW, "CHARGE_NUMBER");
    makerDate(Charge_SW, "CHARGE_DATE");
    makerDate(Charge_SW, "CHARGE_PERIOD");
    makerMoney(Charge_SW, "CHARGE_UNIT_COST");
    makerInt(Charge_SW, "PAYMENT_TABLE_ID");
    makerSmallint(Charge_SW, "CHARGE_QUANTITY");
    makerMoney(Charge_SW, "CHARGE_AMOUNT");
    makerText(Charge_SW, "APPLIED", 1);
    makerDate(Charge_SW, "PAID_THRU_DATE");
    makerInt(Charge_SW, "CONTROL_FLAG");
    makerText(Charge_SW, "CHARGE_SUBCODE", 35);
    makerInt(Charge_SW, "MASTER_CHARGE_TABLE_ID");
    // Count-type codes move a count, not a date: without it they could never be charged here.
    makerSmallint(Charge_SW, "CHARGE_COUNT");
    // The maker's charges are open items: owed until the payment applier settles them.
    makerText(Charge_SW, "CHARGE_ORIGIN", 1);

    Charge_Item_SW = makerWriter(this, "Charge_Item_SW", QStringLiteral("CHARGE_ITEM"));
    makerInt(Charge_Item_SW, "CHARGE_TABLE_ID");
    makerSmallint(Charge_Item_SW, "ITEM_NUMBER");
    makerMoney(Charge_Item_SW, "ITEM_QUANTITY");
    makerMoney(Charge_Item_SW, "ITEM_UNIT_COST");
    makerMoney(Charge_Item_SW, "ITEM_AMOUNT");
    makerInt(Charge_Item_SW, "MEMBER_TABLE_ID");
    makerInt(Charge_Item_SW, "PAYMENT_TABLE_ID");
    makerText(Charge_Item_SW, "CHARGE_CODE", 35);

    Member_Payment_Date_SW =
        makerWriter(this, "Member_Payment_Date_SW", QStringLiteral("MEMBER_PAYMENT_DATE"));
    makerInt(Member_Payment_Date_SW, "MEMBER_TABLE_ID");
    makerText(Member_Payment_Date_SW, "CHARGE_CODE", 35);
    makerDate(Member_Payment_Date_SW, "PAID_THRU_DATE");
    makerDate(Member_Payment_Date_SW, "CHARGE_THRU_DATE");
    makerSmallint(Member_Payment_Date_SW, "CHARGE_THRU_COUNT");
    makerMoney(Member_Payment_Date_SW, "CHARGE_AMOUNT");
    makerMoney(Member_Payment_Date_SW, "PAID_AMOUNT");

    Member_SW = makerWriter(this, "Member_SW", QStringLiteral("MEMBER"));
    makerInt(Member_SW, "MEMBER_TABLE_ID");
    makerText(Member_SW, "MEMBER_ID", 11);
    makerMoney(Member_SW, "CREDIT_BALANCE");
    makerText(Member_SW, "E_MEMBER_ID", 256);
    makerText(Member_SW, "INACTIVE_RECORD", 1);

    Member_Work_SW = makerWriter(this, "Member_Work_SW", QStringLiteral("MEMBER_WORK"));
    makerInt(Member_Work_SW, "MEMBER_TABLE_ID");
    Member_Union_SW = makerWriter(this, "Member_Union_SW", QStringLiteral("MEMBER_UNION"));
    makerInt(Member_Union_SW, "MEMBER_TABLE_ID");
    Member_Other_SW = makerWriter(this, "Member_Other_SW", QStringLiteral("MEMBER_OTHER"));
    makerInt(Member_Other_SW, "MEMBER_TABLE_ID");

    Activity_Detail_SW =
        makerWriter(this, "Activity_Detail_SW", QStringLiteral("ACTIVITY_DETAIL_VALUE"));
    makerInt(Activity_Detail_SW, "TRANSACTION_TABLE_ID");
    makerText(Activity_Detail_SW, "PARAMETER_CODE", 35);
    makerText(Activity_Detail_SW, "PARAMETER_STRING", 255);

    Auto_Audit_SW = makerWriter(this, "Auto_Audit_SW", QStringLiteral("AUTO_AUDIT"));
    makerInt(Auto_Audit_SW, "TRANSACTION_TABLE_ID");
    makerText(Auto_Audit_SW, "TABLE_NAME", 31);
    makerText(Auto_Audit_SW, "FIELD_NAME", 31);
    makerText(Auto_Audit_SW, "OLD_VALUE", 255);
    makerText(Auto_Audit_SW, "NEW_VALUE", 255);

    swAutoAuditDetail =
        makerWriter(this, "swAutoAuditDetail", QStringLiteral("AUTO_AUDIT_DETAIL_2"));
    makerInt(swAutoAuditDetail, "TRANSACTION_TABLE_ID");
    makerText(swAutoAuditDetail, "TABLE_NAME", 31);
    makerText(swAutoAuditDetail, "KEY_FIELD_NAMES", 64);
    makerText(swAutoAuditDetail, "KEY_FIELD_VALUES", 64);
    makerText(swAutoAuditDetail, "FIELD_NAME", 31);
    makerText(swAutoAuditDetail, "PARAMETER_STRING_OLD", 255);
    makerText(swAutoAuditDetail, "PARAMETER_STRING_NEW", 255);

    Snapshot_SW = makerWriter(this, "Snapshot_SW", QStringLiteral("TRANSACTION_SNAPSHOT"));
    makerInt(Snapshot_SW, "TRANSACTION_TABLE_ID");
    makerText(Snapshot_SW, "MEMBER_ID", 11);

    // The clock is held as a function so that it can be replaced; now() is the way the other
    // methods read it.
    Now = [] { return ::Now(); };
}

TCustomTransMakerForm::~TCustomTransMakerForm() = default;

// Resets the settings of a run and points the writers at DatabaseName. It has to run after all
// constructors, so that writers added by a derived class, such as swBatch_Error, are reached too.
// The writers keep the name they get here while the queries read DatabaseName at each use, so the
// name must be set before this call. TransMaxCount returns to 0 and has to be set afterwards.
void TCustomTransMakerForm::FormCreate()
{
    TransNoStr.clear();
    CheckNumber.clear();
    TransMaxCount = 0;
    NormalizeCreditBalance = false;
    ForceConsecutiveMonths = false;
    for (auto *writer : findChildren<TzbvSQLWriterDataset *>(Qt::FindDirectChildrenOnly))
        writer->SQLWriter()->SetDBName(DatabaseName);
}

// Drops the reserved numbers without further work. CleanupDatasets is the method that passes
// unused numbers to numgen::Discard, so it has to be called first when they should go there.
void TCustomTransMakerForm::FormClose()
{
    m_transNumbers.reset();
}

// MakeCharge calls this when it finds no calculator, so the binding uses the DatabaseName in force
// at the first charge.
void TCustomTransMakerForm::InitializeChargeCalc()
{
    MyChargeCalcForm = new TChargeCalcForm(this);
    BindChargeCalcToDatabase(*MyChargeCalcForm, DatabaseName);
}

// The result can be null when no database of that name is known. Methods that need the connection
// test for it and raise SNoConnection; CleanupDatasets just skips its discard.
TDatabase *TCustomTransMakerForm::database() const
{
    return Session.FindDatabase(DatabaseName);
}

TDateTime TCustomTransMakerForm::now() const
{
    // Falls back to the system clock when the function has been emptied.
    return Now ? Now() : ::Now();
}

// Key 0 stands for no row and becomes an empty text, while 42 becomes "42". findMemberByID does
// not use this, because its 0 and -1 are answers that must stay readable.
QString TCustomTransMakerForm::keyText(int key)
{
    return key ? QString::number(key) : QString();
}

// Runs the optional hook just before a write, with the columns already filled. The step is named
// by its table, with DELETE in front for deletions. An exception from the hook leaves the
// statement unrun and takes the same path as a database error at that point.
void TCustomTransMakerForm::beforeStatement(const QString &step)
{
    if (BeforeMakerStatement)
        BeforeMakerStatement(step);
}

// Inserts the row already filled in the writer under a fresh key and returns that key. A key
// violation on the first or second attempt leads to another try, and the third is raised to the
// caller; other errors are raised at once. A violation of some other unique index reads the same,
// so it is also tried three times before it surfaces.
int TCustomTransMakerForm::InsertWithNewKey(TzbvSQLWriterDataset *writer, const QString &keyField)
{
    TField *key = writer->FieldByName(keyField);
    for (int attempt = 1;; ++attempt) {
        try {
            return writer->SQLWriter()->InsertPositiveKey(key);
        } catch (const Exception &e) {
            if (attempt >= makerKeyAttempts || !makerIsKeyViolation(e))
                throw;
        }
    }
}

// Runs the steps of one member inside a savepoint, so that a failure undoes this member's writes
// and leaves those of earlier members in the surrounding transaction. Apart from the batches and
// the current charge, the object's state is not put back: a transaction number already taken stays
// used, and keys such as TransTableID keep what the failed steps left in them.
void TCustomTransMakerForm::runMember(const std::function<void()> &steps)
{
    TDatabase *db = database();
    if (!db)
        throw Exception(generator_messages::SNoConnection);
    // Remembered before the steps run, because the first transaction or charge of a run may create
    // its batch inside them.
    const int transBatchBefore = TransBatchTableID;
    const int chargeBatchBefore = ChargeBatchTableID;
    const QString transBatchNameBefore = TransBatchName;
    SavepointScope member(*db);
    try {
        steps();
        member.commit();
    } catch (...) {
        // Batches made inside the member are gone with its writes: the next member makes them
        // again rather than refer to rows that no longer exist.
        TransBatchTableID = transBatchBefore;
        TransBatchTableIDStr = keyText(transBatchBefore);
        TransBatchName = transBatchNameBefore;
        ChargeBatchTableID = chargeBatchBefore;
        ChargeBatchTableIDStr = keyText(chargeBatchBefore);
        // The state is put right before the rollback, so it is already consistent should the
        // rollback itself raise.
        CleanupCharges();
        member.rollback();
        // The caller still gets the error. A row from RecordBatchError has to be written after
        // this point, outside the steps, or it would be rolled back together with the member.
        throw;
    }
}

// ---------------------------------------------------------------- batches

bool TCustomTransMakerForm::CreateTransactionBatch(const QString &batchName,
                                                   const QString &batchType)
{
    // MakeTransaction passes TransBatchName itself as the argument, by reference. The trimmed copy
    // must therefore be taken before TransBatchName is cleared below, otherwise the name would be
    // lost.
    const QString name = batchName.trimmed();
    if (name.isEmpty())
        throw Exception(SBatchNameEmpty);
    // Stays empty until the insert has succeeded, so a failed attempt does not leave the name of a
    // batch that was never made. Inside runMember the earlier name is restored after a failure.
    TransBatchName.clear();
    try {
        // The batch name names the run in every list and report; a second batch of the same
        // name would mix two runs, so the code must be unused.
        TLiteQuery taken;
        taken.SetDatabaseName(DatabaseName);
        taken.SQL().SetText(
            QStringLiteral("select count(*) from TRANSACTION_BATCH where BATCH_CODE = :CODE"));
        taken.ParamByName(QStringLiteral("CODE")).SetAsString(name);
        taken.Open();
        const bool exists = taken.Fields()[0]->AsInteger() > 0;
        taken.Close();
        // Raised inside the try, so this message also gets SDuplicateBatch in front, like every
        // other failure between the check and the insert.
        if (exists)
            throw Exception(SBatchCodeTaken + name);

        TzbvCustomSQLWriter *w = makerFresh(Transaction_Batch_SW);
        w->SetField(makerField(Transaction_Batch_SW, "BATCH_CODE"), name);
        w->SetField(makerField(Transaction_Batch_SW, "BATCH_DATE"), now());
        w->SetField(makerField(Transaction_Batch_SW, "BATCH_PERIOD"), TransPeriodDate);
        makerSetText(Transaction_Batch_SW, "BATCH_OWNER", BatchOwner);
        w->SetField(makerField(Transaction_Batch_SW, "RECONCILED"), makerFalse);
        makerSetText(Transaction_Batch_SW, "BATCH_TYPE_CODE", batchType);
        makerSetText(Transaction_Batch_SW, "CHECK_NUMBER", CheckNumber);
        // Called after the common columns are set and before the insert, so what it sets on the
        // writer goes into the same row.
        UpdateTransactionBatch();
        beforeStatement(QStringLiteral("TRANSACTION_BATCH"));
        TransBatchTableID =
            InsertWithNewKey(Transaction_Batch_SW, QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    } catch (const Exception &e) {
        throw Exception(SDuplicateBatch + e.Message());
    }
    TransBatchTableIDStr = keyText(TransBatchTableID);
    TransBatchName = name;
    // The next UpdateTimeStamps takes the transaction date from the clock again, even if a fixed
    // date was set before the batch was made.
    AutoTimeStamp = true;
    return true;
}

// Unlike a transaction batch, this one is dated with TransDate rather than the clock, so the
// transaction date must be set first. The name is not checked for an earlier use, and an empty
// name is written as null.
void TCustomTransMakerForm::CreateChargeBatch(const QString &batchName)
{
    TzbvCustomSQLWriter *w = makerFresh(Charge_Batch_SW);
    makerSetText(Charge_Batch_SW, "BATCH_CODE", batchName);
    w->SetField(makerField(Charge_Batch_SW, "BATCH_DATE"), TransDate);
    w->SetField(makerField(Charge_Batch_SW, "BATCH_PERIOD"), TransPeriodDate);
    makerSetText(Charge_Batch_SW, "BATCH_OWNER", BatchOwner);
    w->SetField(makerField(Charge_Batch_SW, "RECONCILED"), makerFalse);
    beforeStatement(QStringLiteral("CHARGE_BATCH"));
    ChargeBatchTableID = InsertWithNewKey(Charge_Batch_SW, QStringLiteral("CHARGE_BATCH_TABLE_ID"));
    ChargeBatchTableIDStr = keyText(ChargeBatchTableID);
    ChargeBatchName = batchName;
}

// Sets both dates from one reading of the clock, so they are equal when both are automatic. With
// AutoTimeStamp off, TransDate keeps the value the caller gave it, but for this call only: the
// switch goes back on at the end and must be turned off again before each transaction that needs a
// fixed date.
void TCustomTransMakerForm::UpdateTimeStamps()
{
    const TDateTime moment = now();
    if (AutoTimeStamp)
        TransDate = moment;
    ChargeDate = moment;
    AutoTimeStamp = true;
}

// ---------------------------------------------------------------- transaction numbers

void TCustomTransMakerForm::InitializeTransactions()
{
    TransGenCode =
        m_options->ValueDef(QStringLiteral("TransactionGeneratorCode"), QStringLiteral("T"))
            .toString();
    // FormCreate leaves the count at 0, so the caller has to set it between FormCreate and this
    // call.
    if (TransMaxCount == 0)
        throw Exception(STransMaxCount);
    TDatabase *db = database();
    if (!db)
        throw Exception(generator_messages::SNoConnection);
    // Takes the numbers for the whole run at once. With TransMaxCount at 200, SetNextTransNo
    // succeeds 200 times and raises on the 201st call. Calling this again replaces whatever is
    // left of the earlier list.
    m_transNumbers = numgen::GetNextBatch(*db, TransGenCode, TransMaxCount);
}

// Moves the next reserved number into TransNoStr and removes it from the list, so it is not handed
// out twice. Having no list and having an empty list raise different messages: the first means
// InitializeTransactions has not run, the second that TransMaxCount was too small.
void TCustomTransMakerForm::SetNextTransNo()
{
    if (!m_transNumbers)
        throw Exception(SMustInitialize);
    if (m_transNumbers->isEmpty())
        throw Exception(SOutOfNumbers);
    TransNoStr = m_transNumbers->takeFirst();
}

// ---------------------------------------------------------------- transactions

void TCustomTransMakerForm::MakeTransaction()
{
    try {
        // Only fills the writer; the row is written by PostTransaction, and columns set in between
        // go along with it.
        TzbvCustomSQLWriter *w = makerFresh(Member_Transaction_SW);
        w->SetField(makerField(Member_Transaction_SW, "MEMBER_TABLE_ID"), MemberTableID, false);
        w->SetField(makerField(Member_Transaction_SW, "TRANSACTION_DATE"), TransDate);
        makerSetText(Member_Transaction_SW, "ACTIVITY_CODE", ActivityCode);
        // The first transaction that finds no batch creates it. This comes before a number is
        // taken, so a refused batch name uses up no transaction number. The batch has its own
        // writer, so the columns already set here are not disturbed.
        if (TransBatchTableID == 0)
            CreateTransactionBatch(TransBatchName, TransBatchType);
        SetNextTransNo();
        makerSetText(Member_Transaction_SW, "TRANSACTION_NUMBER", TransNoStr);
        w->SetField(makerField(Member_Transaction_SW, "TRANSACTION_BATCH_TABLE_ID"),
                    TransBatchTableID, false);
        makerSetText(Member_Transaction_SW, "USER_CODE", UserCode);
        // A zero date means none was given, and the column is then left out of the insert.
        if (EffectiveDate.value() != 0)
            w->SetField(makerField(Member_Transaction_SW, "EFFECTIVE_DATE"), EffectiveDate);
    } catch (const Exception &e) {
        throw Exception(STransactionFor + MemberIdForMessages() + QStringLiteral(": ") +
                        e.Message());
    }
}

// Inserts the row that MakeTransaction left in the writer and keeps its key. The activity detail
// needs that key, so it can only follow the insert. If the detail fails, the transaction row has
// already been written, and only a rollback by the caller or runMember removes it.
void TCustomTransMakerForm::PostTransaction()
{
    try {
        beforeStatement(QStringLiteral("MEMBER_TRANSACTION"));
        TransTableID =
            InsertWithNewKey(Member_Transaction_SW, QStringLiteral("TRANSACTION_TABLE_ID"));
        TransTableIDStr = keyText(TransTableID);
        CreateActivityDetailRecord(QStringLiteral("Member_Record_Changed"), QStringLiteral("True"));
    } catch (const Exception &e) {
        throw Exception(STransactionFor + MemberIdForMessages() + QStringLiteral(": ") +
                        e.Message());
    }
}

// The time stamps come first because MakeTransaction copies TransDate into the row.
// UpdateTransaction sits between filling and posting: earlier, its values would be wiped by
// makerFresh, and later the row would already be written.
void TCustomTransMakerForm::CreateTransaction()
{
    UpdateTimeStamps();
    MakeTransaction();
    UpdateTransaction();
    PostTransaction();
}

// Removes just the MEMBER_TRANSACTION row with the key in TransTableID. No other table is written
// here, and TransTableID keeps the deleted key afterwards.
void TCustomTransMakerForm::DeleteTransaction()
{
    try {
        TzbvCustomSQLWriter *w = makerFresh(Member_Transaction_SW);
        w->SetKeyField(makerField(Member_Transaction_SW, "TRANSACTION_TABLE_ID"), TransTableID);
        beforeStatement(QStringLiteral("DELETE MEMBER_TRANSACTION"));
        w->Delete();
    } catch (const Exception &e) {
        throw Exception(SDeleteTransactionFor + MemberIdForMessages() + QStringLiteral(": ") +
                        e.Message());
    }
}

// ---------------------------------------------------------------- payments and snapshots

void TCustomTransMakerForm::MakePayment()
{
    try {
        TzbvCustomSQLWriter *w = Payment_SW->SQLWriter();
        w->Clear();
        // The transaction must have been posted before, as this takes the key PostTransaction
        // stored.
        w->SetField(makerField(Payment_SW, "TRANSACTION_TABLE_ID"), TransTableID, false);
        w->SetCurrencyField(makerField(Payment_SW, "PAYMENT_AMOUNT"), PaymentAmount);
        // The whole amount starts as credit because nothing has been applied yet: a payment of
        // 50.00 is written with 50.00 in both columns and APPLIED set to F.
        w->SetCurrencyField(makerField(Payment_SW, "CREDIT_AMOUNT"), PaymentAmount);
        w->SetField(makerField(Payment_SW, "APPLIED"), makerFalse);
        w->SetField(makerField(Payment_SW, "RESTRICTED"), makerFalse);
        makerSetText(Payment_SW, "PAYMENT_TYPE_CODE", PaymentTypeCode);
        makerSetText(Payment_SW, "PAYMENT_SOURCE_CODE", PaymentSourceCode);
        if (!CheckNumber.isEmpty())
            w->SetField(makerField(Payment_SW, "CHECK_NUMBER"), CheckNumber);
    } catch (const Exception &e) {
        throw Exception(SPaymentFor + MemberIdForMessages() + QStringLiteral(": ") + e.Message());
    }
}

// Writes the payment under the key of its transaction: transaction 5012 gets payment 5012. A
// second payment for the same transaction would therefore meet a key already in use.
// PaymentTableID is set only after the insert has succeeded.
void TCustomTransMakerForm::PostPayment()
{
    try {
        // A payment takes the key of its transaction, as on every path that writes both.
        TzbvCustomSQLWriter *w = Payment_SW->SQLWriter();
        w->SetField(makerField(Payment_SW, "PAYMENT_TABLE_ID"), TransTableID, false);
        beforeStatement(QStringLiteral("PAYMENT"));
        w->Insert();
        PaymentTableID = TransTableID;
        PaymentTableIDStr = keyText(PaymentTableID);
    } catch (const Exception &e) {
        throw Exception(SPaymentFor + MemberIdForMessages() + QStringLiteral(": ") + e.Message());
    }
}

void TCustomTransMakerForm::CreatePayment()
{
    MakePayment();
    UpdatePayment();
    PostPayment();
}

// Takes the member ID as it stands in Member_SW, so the member must have been read before.
// MemberSSN is not used, since with encrypted IDs it can hold the full decrypted number.
void TCustomTransMakerForm::MakeSnapshot()
{
    TzbvCustomSQLWriter *w = makerFresh(Snapshot_SW);
    w->SetField(makerField(Snapshot_SW, "TRANSACTION_TABLE_ID"), TransTableID, false);
    makerSetText(Snapshot_SW, "MEMBER_ID", makerField(Member_SW, "MEMBER_ID")->AsString());
}

// Inserts what MakeSnapshot prepared. Columns declared by a derived class, such as CARD_NUMBER,
// have to be set between the two calls, because MakeSnapshot empties the writer first.
void TCustomTransMakerForm::PostSnapshot()
{
    try {
        beforeStatement(QStringLiteral("TRANSACTION_SNAPSHOT"));
        Snapshot_SW->SQLWriter()->Insert();
    } catch (const Exception &e) {
        throw Exception(SSnapshotFor + MemberIdForMessages() + QStringLiteral(": ") + e.Message());
    }
}

// ---------------------------------------------------------------- member rows

void TCustomTransMakerForm::MarkMemberField(const QString &name)
{
    // A mark does two jobs: the flag makes the column part of the next Select, and the name in the
    // list makes PostMemberinfo compare it later. A column flagged directly on the field would be
    // read but never written back. Marking a name twice is harmless.
    Member_SW->FieldByName(name)->SetProviderFlags(TProviderFlags(pfInUpdate));
    if (!m_memberMarked.contains(name))
        m_memberMarked << name;
}

// Reads the member whose key is in MemberTableID. The columns are the ones marked here plus those
// SetMemberFieldFlags adds, so a derived class extends the read by marking more. It leaves the
// values in three places: the writer's fields for editing, m_memberAsRead as the starting point
// for PostMemberinfo, and MemberRow for the charge calculation.
void TCustomTransMakerForm::GetMemberInfoFromTableID()
{
    TzbvCustomSQLWriter *w = makerFresh(Member_SW);
    // Emptied together with the writer's own marks, so that the list and the flags describe the
    // same columns.
    m_memberMarked.clear();
    w->SetKeyField(makerField(Member_SW, "MEMBER_TABLE_ID"), MemberTableID);
    MarkMemberField(QStringLiteral("MEMBER_ID"));
    const bool encrypted = MainWindowEncryptedSSN();
    if (encrypted)
        MarkMemberField(QStringLiteral("E_MEMBER_ID"));
    SetMemberFieldFlags();
    try {
        w->Select();
    } catch (const Exception &) {
        // Whatever made the select fail is reported as a missing key, so the message does not show
        // a different cause.
        throw Exception(SMissingTableID + MemberTableIDStr);
    }
    MemberSSN = makerField(Member_SW, "MEMBER_ID")->AsString();
    if (encrypted) {
        EMemberSSN = makerField(Member_SW, "E_MEMBER_ID")->AsString();
        IGovIdService *ids = GovIdService();
        if (!ids)
            throw Exception(govid_messages::SNoGovIdService);
        // Decrypted here, in this process only: the full number never reaches SQL text.
        MemberSSN = ids->Decrypt(EMemberSSN);
    }
    m_memberAsRead.clear();
    MemberRow = MemberRecord();
    MemberRow.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QString::number(MemberTableID));
    for (const QString &name : std::as_const(m_memberMarked)) {
        const QString value = Member_SW->FieldByName(name)->AsString();
        m_memberAsRead.insert(name, value);
        MemberRow.Fields.insert(name, value);
    }
}

// Finds a member by ID. With plain IDs only MemberSSN is needed. With encrypted IDs the caller
// must have set both EMemberSSN and MemberSSN, because the masked form of the latter has to match
// as well.
void TCustomTransMakerForm::GetMemberInfoFromSSN(bool activeOnly)
{
    findMemberByID(MainWindowEncryptedSSN(), true, activeOnly);
}

// Looks the member up by EMemberSSN alone, whatever MemberSSN holds, and finds inactive records
// too.
void TCustomTransMakerForm::GetMemberInfoFromEncyrptedSSN()
{
    findMemberByID(true, false, false);
}

// Shared search behind the two lookups by ID. Key fields added to the writer narrow the search
// together. The outcome is told by MemberTableID, so a caller must test for a positive key before
// using the member: a failed search returns before MemberRow and m_memberAsRead are renewed.
void TCustomTransMakerForm::findMemberByID(bool encrypted, bool maskedId, bool activeOnly)
{
    TzbvCustomSQLWriter *w = makerFresh(Member_SW);
    m_memberMarked.clear();
    // Reset before the search, so an exception on the way cannot leave the previous member's key
    // in place.
    MemberTableID = 0;
    MemberTableIDStr.clear();
    if (encrypted) {
        // The cipher is deterministic: the stored ciphertext is compared, nothing is decrypted
        // on the server.
        w->SetKeyField(makerField(Member_SW, "E_MEMBER_ID"), EMemberSSN);
        if (maskedId)
            w->SetKeyField(makerField(Member_SW, "MEMBER_ID"),
                           Genutil::ConvertRealMemberIDToLast4(MemberSSN, false));
    } else {
        w->SetKeyField(makerField(Member_SW, "MEMBER_ID"), MemberSSN);
    }
    if (activeOnly)
        w->SetKeyField(makerField(Member_SW, "INACTIVE_RECORD"), makerFalse);
    // Here the key is the value searched for, so it has to be among the columns read. It enters
    // the list of marked names as well, which is why PostMemberinfo steps over it.
    MarkMemberField(QStringLiteral("MEMBER_TABLE_ID"));
    SetMemberFieldFlags();
    try {
        w->Select();
    } catch (const Exception &e) {
        // A missing or ambiguous ID is an answer, not an error: 0 for none, -1 for several.
        MemberTableID = e.Message().contains(QLatin1String("Too many records found")) ? -1 : 0;
        MemberTableIDStr = QString::number(MemberTableID);
        return;
    }
    MemberTableID = makerField(Member_SW, "MEMBER_TABLE_ID")->AsInteger();
    MemberTableIDStr = QString::number(MemberTableID);
    m_memberAsRead.clear();
    MemberRow = MemberRecord();
    // Entered before the loop, so a MEMBER_ID that was marked and read from the row replaces it.
    MemberRow.Fields.insert(QStringLiteral("MEMBER_ID"), MemberSSN);
    for (const QString &name : std::as_const(m_memberMarked)) {
        const QString value = Member_SW->FieldByName(name)->AsString();
        m_memberAsRead.insert(name, value);
        MemberRow.Fields.insert(name, value);
    }
}

// With encrypted IDs only the shortened form goes into error texts, and so into the rows that
// RecordBatchError stores from them.
QString TCustomTransMakerForm::MemberIdForMessages() const
{
    return MainWindowEncryptedSSN() ? Genutil::ConvertRealMemberIDToLast4(MemberSSN, false)
                                    : MemberSSN;
}

// Reads the member's row in one of the side tables. The marks method must run after makerFresh,
// which would remove its marks, and before Select, which reads the marked columns.
void TCustomTransMakerForm::selectMemberSide(TzbvSQLWriterDataset *writer,
                                             void (TCustomTransMakerForm::*marks)())
{
    TzbvCustomSQLWriter *w = makerFresh(writer);
    w->SetKeyField(makerField(writer, "MEMBER_TABLE_ID"), MemberTableID);
    (this->*marks)();
    try {
        w->Select();
    } catch (const Exception &) {
        // A member without this row: the writer stays empty.
        w->ClearAllFieldValues();
    }
}

void TCustomTransMakerForm::GetMemberUnionInfo()
{
    selectMemberSide(Member_Union_SW, &TCustomTransMakerForm::SetMemberUnionFieldFlags);
}

void TCustomTransMakerForm::GetMemberWorkInfo()
{
    selectMemberSide(Member_Work_SW, &TCustomTransMakerForm::SetMemberWorkFieldFlags);
}

void TCustomTransMakerForm::GetMemberOtherInfo()
{
    selectMemberSide(Member_Other_SW, &TCustomTransMakerForm::SetMemberOtherFieldFlags);
}

// Updates MEMBER with just those marked columns whose value differs from the one read, so changes
// other users made to other columns survive. Nothing is sent when nothing has changed. The credit
// balance is written as a difference instead of a value. The member must have been read by one of
// the GetMemberInfo methods first, since the comparison needs their starting values.
void TCustomTransMakerForm::PostMemberinfo()
{
    const QString creditBalance = QStringLiteral("CREDIT_BALANCE");
    QStringList assignments;
    std::vector<std::pair<QString, TField *>> changed;
    Decimal creditDelta;
    for (const QString &name : std::as_const(m_memberMarked)) {
        if (name == QLatin1String("MEMBER_TABLE_ID"))
            continue;
        TField *f = Member_SW->FieldByName(name);
        const QString asRead = m_memberAsRead.value(name);
        if (name == creditBalance) {
            const Decimal before = asRead.isEmpty() ? Decimal() : Decimal::fromString(asRead);
            // Read as 10.00 and now 25.00 gives a difference of 15.00. If another connection has
            // raised the stored balance to 40.00 meanwhile, the update makes it 55.00 rather than
            // overwriting it with 25.00. Null counts as zero on both sides.
            creditDelta = (f->IsNull() ? Decimal() : f->AsCurrency()) - before;
            if (creditDelta != Decimal())
                assignments << QStringLiteral("CREDIT_BALANCE = COALESCE(CREDIT_BALANCE, 0) + "
                                              ":CREDIT_DELTA");
            continue;
        }
        if (f->AsString() == asRead && f->IsNull() == asRead.isNull())
            continue;
        // Column names come from the writer's own fields, never from outside input.
        assignments << name + QStringLiteral(" = :") + name;
        changed.emplace_back(name, f);
    }
    if (assignments.isEmpty())
        return;
    beforeStatement(QStringLiteral("MEMBER"));
    const QString sql = QStringLiteral("update MEMBER set ") +
                        assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
    const int rows = makerExec(DatabaseName, sql, [&](TLiteQuery &q) {
        for (const auto &[name, f] : changed) {
            TParam &p = q.ParamByName(name);
            if (f->IsNull())
                p.Clear();
            else
                p.SetValue(f->Value());
        }
        // The statement has this parameter only when there is a difference, so the condition must
        // stay the same as the one that added the assignment.
        if (creditDelta != Decimal())
            q.ParamByName(QStringLiteral("CREDIT_DELTA")).SetAsCurrency(creditDelta);
        q.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(MemberTableID);
    });
    // No row touched means the member no longer exists under this key; without the test the
    // changes would vanish unnoticed.
    if (rows == 0)
        throw Exception(SMemberMissing + MemberIdForMessages());
    // What is written is the new starting point: a second post adds no difference again.
    for (const auto &[name, f] : changed)
        m_memberAsRead.insert(name, f->IsNull() ? QString() : f->AsString());
    // The starting point becomes this object's own balance, not the sum now in the database. In
    // the example of 10.00 raised to 25.00 it is 25.00, so a later change to 30.00 adds 5.00.
    if (m_memberMarked.contains(creditBalance))
        m_memberAsRead.insert(creditBalance, Member_SW->FieldByName(creditBalance)->AsString());
}

// Writes back a side row read by selectMemberSide. The writer is deliberately not started afresh
// here, because the values and marks set since the read are exactly what has to be written. A row
// that does not exist is an error; it is not created.
void TCustomTransMakerForm::postMemberSide(TzbvSQLWriterDataset *writer, const QString &missing)
{
    TzbvCustomSQLWriter *w = writer->SQLWriter();
    w->SetKeyField(makerField(writer, "MEMBER_TABLE_ID"), MemberTableID);
    bool anyColumn = false;
    for (TField *f : writer->Fields())
        anyColumn = anyColumn || (f->ProviderFlags() & pfInUpdate);
    // Nothing marked to write: an update would have no columns to set.
    if (!anyColumn)
        return;
    beforeStatement(w->TableName());
    if (!w->Update())
        throw Exception(missing + MemberIdForMessages() + QStringLiteral("/") + MemberTableIDStr);
}

void TCustomTransMakerForm::PostMemberOtherinfo()
{
    postMemberSide(Member_Other_SW, SMemberOtherMissing);
}

void TCustomTransMakerForm::PostMemberUnioninfo()
{
    postMemberSide(Member_Union_SW, SMemberUnionMissing);
}

void TCustomTransMakerForm::PostMemberWorkinfo()
{
    postMemberSide(Member_Work_SW, SMemberWorkMissing);
}

// ---------------------------------------------------------------- payment dates

void TCustomTransMakerForm::GetMemberPaymentDateInfo()
{
    // The cached row goes first, so when the database has no row, no old one from an earlier read
    // is left for the calculator to find.
    MemberPaymentDates.Rows.erase({MemberTableID, ChargeCode});
    TzbvCustomSQLWriter *w = makerFresh(Member_Payment_Date_SW);
    w->SetKeyField(makerField(Member_Payment_Date_SW, "MEMBER_TABLE_ID"), MemberTableID);
    w->SetKeyField(makerField(Member_Payment_Date_SW, "CHARGE_CODE"), ChargeCode);
    for (const char *column : {"PAID_THRU_DATE", "CHARGE_THRU_DATE", "CHARGE_THRU_COUNT",
                               "CHARGE_AMOUNT", "PAID_AMOUNT"})
        makerField(Member_Payment_Date_SW, column)->SetProviderFlags(TProviderFlags(pfInUpdate));
    try {
        w->Select();
    } catch (const Exception &) {
        // No row yet: the calculator makes one when the code allows.
        return;
    }
    PaidThruRow &row = MemberPaymentDates.Insert(MemberTableID, ChargeCode);
    row.PAID_THRU_DATE = makerField(Member_Payment_Date_SW, "PAID_THRU_DATE")->AsDateTime();
    row.CHARGE_THRU_DATE = makerField(Member_Payment_Date_SW, "CHARGE_THRU_DATE")->AsDateTime();
    row.CHARGE_THRU_COUNT =
        makerOptionalInt(makerField(Member_Payment_Date_SW, "CHARGE_THRU_COUNT"));
    // Amounts keep null apart from zero, so posting the row again does not turn an empty amount
    // into 0.00.
    row.CHARGE_AMOUNT = makerOptionalMoney(makerField(Member_Payment_Date_SW, "CHARGE_AMOUNT"));
    row.PAID_AMOUNT = makerOptionalMoney(makerField(Member_Payment_Date_SW, "PAID_AMOUNT"));
}

// Writes the cached row for the current member and ChargeCode, and does nothing when there is
// none. The update is tried first; the insert serves a row that exists only in the cache, as after
// InsertMemberPaymentRecord. All five value columns are written, so a value emptied in the cache
// is emptied in the table too.
void TCustomTransMakerForm::PostMemberPaymentDateInfo()
{
    const PaidThruRow *row = MemberPaymentDates.Find(MemberTableID, ChargeCode);
    if (!row)
        return;
    try {
        TzbvSQLWriterDataset *ds = Member_Payment_Date_SW;
        TzbvCustomSQLWriter *w = makerFresh(ds);
        w->SetKeyField(makerField(ds, "MEMBER_TABLE_ID"), MemberTableID);
        w->SetKeyField(makerField(ds, "CHARGE_CODE"), ChargeCode);
        w->SetField(makerField(ds, "PAID_THRU_DATE"), row->PAID_THRU_DATE);
        w->SetField(makerField(ds, "CHARGE_THRU_DATE"), row->CHARGE_THRU_DATE);
        makerSetOptionalInt(ds, "CHARGE_THRU_COUNT", row->CHARGE_THRU_COUNT);
        makerSetOptionalMoney(ds, "CHARGE_AMOUNT", row->CHARGE_AMOUNT);
        makerSetOptionalMoney(ds, "PAID_AMOUNT", row->PAID_AMOUNT);
        beforeStatement(QStringLiteral("MEMBER_PAYMENT_DATE"));
        if (!w->UpdateElseInsert())
            throw Exception(SPaymentRecordMissing + MemberIdForMessages() + SPaymentRecordCharge +
                            ChargeCode);
    } catch (const Exception &e) {
        throw Exception(SPaymentDateError + e.Message());
    }
}

// ---------------------------------------------------------------- charges

void TCustomTransMakerForm::loadChargeSetup()
{
    // Starts from an empty setup, so loading again picks up changed charge types without doubling
    // the rows.
    ChargeTypes = ChargeSetup();
    TLiteQuery types;
    types.SetDatabaseName(DatabaseName);
    types.SQL().SetText(QStringLiteral("Select * from Charge_type"));
    types.Open();
    // Codes are trimmed, so blanks padding a column do not take part in later comparisons.
    const auto text = [](const TDataSet &q, const char *name) {
        return q.FieldByName(QLatin1String(name))->AsString().trimmed();
    };
    for (; !types.Eof(); types.Next()) {
        ChargeTypeRow row;
        row.CHARGE_CODE = text(types, "CHARGE_CODE");
        row.DATE_VARIABLE_TYPE = text(types, "DATE_VARIABLE_TYPE");
        row.RESTRICTION_PERIOD = text(types, "RESTRICTION_PERIOD");
        row.USER_INPUTS_COST = text(types, "USER_INPUTS_COST");
        row.FIELD_CODE = text(types, "FIELD_CODE");
        row.CHARGE_HISTORY_FIELD_CODE = text(types, "CHARGE_HISTORY_FIELD_CODE");
        row.PAID_THRU_FLAGS = types.FieldByName(QStringLiteral("PAID_THRU_FLAGS"))->AsInteger();
        row.SPLIT_CHARGE_FLAGS =
            types.FieldByName(QStringLiteral("SPLIT_CHARGE_FLAGS"))->AsInteger();
        ChargeTypes.Types.push_back(row);
    }
    types.Close();
    TLiteQuery items;
    items.SetDatabaseName(DatabaseName);
    items.SQL().SetText(QStringLiteral("Select * from Charge_type_Item"));
    items.Open();
    for (; !items.Eof(); items.Next()) {
        ChargeTypeItemRow row;
        row.CHARGE_CODE = text(items, "CHARGE_CODE");
        row.ITEM_NUMBER = items.FieldByName(QStringLiteral("ITEM_NUMBER"))->AsInteger();
        row.ACTIVE_CHARGE = text(items, "ACTIVE_CHARGE");
        row.CALC_NAME = text(items, "CALC_NAME");
        row.DATE_VARIABLE_TYPE = text(items, "DATE_VARIABLE_TYPE");
        row.DATE_VARIABLE_CALC_NAME = text(items, "DATE_VARIABLE_CALC_NAME");
        row.USE_EFFECTIVE_DATE = text(items, "USE_EFFECTIVE_DATE");
        row.USE_LOOKUP_VALUE = text(items, "USE_LOOKUP_VALUE");
        ChargeTypes.Items.push_back(row);
    }
    items.Close();
}

void TCustomTransMakerForm::InitializeCharges()
{
    // Starts the count of inserted charges again and drops any charge still held in memory.
    ChargeCount = 0;
    CleanupCharges();
    // Only an unset charge date is filled, with the day of TransDate and no time, so the
    // transaction date should be known by now. A later UpdateTimeStamps replaces it with the
    // clock's date and time.
    if (ChargeDate.value() == 0)
        ChargeDate = TransDate.dateOnly();
    loadChargeSetup();
}

// Works out one charge in memory and tells whether it is worth keeping; nothing is written to
// CHARGE here. On true, Charge and ChargeItems hold the result and InsertCharge must come before
// the next MakeCharge, which clears them. On false or an exception both are empty again.
bool TCustomTransMakerForm::MakeCharge(const MemberRecord *member, const MemberRecord *memberWork,
                                       int quantity, Decimal unitCost, Decimal chargeAmount,
                                       TDateTime chargePeriod, bool allowZero)
{
    if (!MyChargeCalcForm)
        InitializeChargeCalc();
    CleanupCharges();
    Charge.CHARGE_TABLE_ID = 0;
    Charge.CHARGE_CODE = ChargeCode;
    // A unit cost of zero means none was given, so the field stays empty instead of holding 0.
    if (unitCost != Decimal())
        Charge.CHARGE_UNIT_COST = unitCost;
    Charge.CHARGE_AMOUNT = chargeAmount;
    if (chargePeriod.value() != 0)
        Charge.PAID_THRU_DATE = chargePeriod;
    Charge.Editing = true;
    try {
        AdjustCharge_SW();
        // The calculation data holds pointers, so a caller without a work record is given this
        // empty one, which outlives the call.
        static const MemberRecord noWork;
        // The charge and its items are passed by address and the calculator works on them in
        // place; the lines after the call read its results from Charge.
        ChargeCalcData data;
        data.Charge = &Charge;
        data.ChargeItems = &ChargeItems;
        data.Setup = &ChargeTypes;
        data.PaidThru = &MemberPaymentDates;
        // Without a member from the caller, the one read last is used, so MemberRow must belong to
        // MemberTableID.
        data.Member = member ? member : &MemberRow;
        data.MemberWork = memberWork ? memberWork : &noWork;
        MyChargeCalcForm->ComputeCharge(MemberTableID, QString(), ChargeCode, 0, quantity, false,
                                        data, chargePeriod);
        // The sign does not matter, only the size: 0.01 and -5.00 are kept, while 0.00 and 0.001
        // itself are dropped unless allowZero is set. A charge the calculator marked as deleted is
        // dropped in either case.
        ChargePosted = !Charge.Deleted &&
                       (allowZero ||
                        Charge.CHARGE_AMOUNT.abs() > Decimal::fromString(QStringLiteral("0.001")));
    } catch (...) {
        CleanupCharges();
        throw;
    }
    if (!ChargePosted)
        CleanupCharges();
    return ChargePosted;
}

// Fills the writer from the computed charge and from the run's own keys, but does not write it.
// The transaction and the charge batch must have their keys by now. Since it starts the writer
// afresh, UpdateCharge has to come after it.
void TCustomTransMakerForm::writeChargeColumns()
{
    TzbvSQLWriterDataset *ds = Charge_SW;
    TzbvCustomSQLWriter *w = makerFresh(ds);
    w->SetField(makerField(ds, "MEMBER_TABLE_ID"), MemberTableID, false);
    w->SetField(makerField(ds, "TRANSACTION_TABLE_ID"), TransTableID, true);
    w->SetField(makerField(ds, "CHARGE_DATE"), ChargeDate);
    // New charges start unapplied, which is also the state DeleteUnpaidCharges selects on.
    w->SetField(makerField(ds, "APPLIED"), makerFalse);
    w->SetField(makerField(ds, "CHARGE_ORIGIN"), QStringLiteral("O"));
    w->SetField(makerField(ds, "CHARGE_BATCH_TABLE_ID"), ChargeBatchTableID, true);
    makerSetText(ds, "CHARGE_CODE", Charge.CHARGE_CODE);
    w->SetField(makerField(ds, "CHARGE_QUANTITY"), Charge.CHARGE_QUANTITY, false);
    w->SetCurrencyField(makerField(ds, "CHARGE_AMOUNT"), Charge.CHARGE_AMOUNT);
    makerSetOptionalMoney(ds, "CHARGE_UNIT_COST", Charge.CHARGE_UNIT_COST);
    w->SetField(makerField(ds, "PAID_THRU_DATE"), Charge.PAID_THRU_DATE);
    w->SetField(makerField(ds, "CHARGE_PERIOD"), Charge.CHARGE_PERIOD);
    w->SetField(makerField(ds, "CONTROL_FLAG"), Charge.CONTROL_FLAG, false);
    makerSetText(ds, "CHARGE_SUBCODE", Charge.CHARGE_SUBCODE);
    makerSetOptionalInt(ds, "MASTER_CHARGE_TABLE_ID", Charge.MASTER_CHARGE_TABLE_ID);
    makerSetOptionalInt(ds, "CHARGE_COUNT", Charge.CHARGE_COUNT);
}

// Writes the charge that MakeCharge left in memory, then its items. Call it only after MakeCharge
// has returned true; after false the row in memory is blank, and nothing here tests for that. The
// order is fixed: the charge carries the batch's key and each item carries the charge's key.
void TCustomTransMakerForm::InsertCharge()
{
    try {
        // The batch is made by the first charge that needs one, so a run without charges leaves no
        // empty charge batch from here.
        if (ChargeBatchTableID == 0)
            CreateChargeBatch(ChargeBatchName);
        writeChargeColumns();
        UpdateCharge();
        beforeStatement(QStringLiteral("CHARGE"));
        ChargeTableID = InsertWithNewKey(Charge_SW, QStringLiteral("CHARGE_TABLE_ID"));
        ChargeTableIDStr = keyText(ChargeTableID);
        ++ChargeCount;
    } catch (const Exception &e) {
        throw Exception(SChargeError + e.Message());
    }
    // A separate try gives item failures their own message. The charge row is already written and
    // counted at this point, so the caller has to roll back to avoid a charge with only part of
    // its items.
    try {
        for (const ChargeItemRow &item : ChargeItems) {
            TzbvSQLWriterDataset *ds = Charge_Item_SW;
            TzbvCustomSQLWriter *w = makerFresh(ds);
            w->SetField(makerField(ds, "CHARGE_TABLE_ID"), ChargeTableID, false);
            w->SetField(makerField(ds, "ITEM_NUMBER"), item.ITEM_NUMBER, false);
            w->SetCurrencyField(makerField(ds, "ITEM_QUANTITY"), Decimal(item.ITEM_QUANTITY));
            w->SetCurrencyField(makerField(ds, "ITEM_AMOUNT"), item.ITEM_AMOUNT);
            w->SetField(makerField(ds, "MEMBER_TABLE_ID"), MemberTableID, false);
            makerSetText(ds, "CHARGE_CODE", item.CHARGE_CODE);
            beforeStatement(QStringLiteral("CHARGE_ITEM"));
            w->Insert();
        }
    } catch (const Exception &e) {
        ChargeItems.clear();
        throw Exception(SChargeItemError + e.Message());
    }
}

// Clears the charge held in memory only. Rows already inserted stay, and so does ChargeCount.
void TCustomTransMakerForm::CleanupCharges()
{
    Charge = ChargeRow();
    ChargeItems.clear();
    ChargePosted = false;
}

// Ends a run: clears the member, work and payment date writers and forgets the cached payment
// dates.
void TCustomTransMakerForm::CleanupDatasets()
{
    Member_SW->SQLWriter()->Clear();
    Member_Work_SW->SQLWriter()->Clear();
    Member_Payment_Date_SW->SQLWriter()->Clear();
    MemberPaymentDates.Rows.clear();
    // Numbers reserved but not used are handed to numgen::Discard while the connection can still
    // be found. After the reset below, SetNextTransNo raises until InitializeTransactions has run
    // again.
    if (m_transNumbers && !m_transNumbers->isEmpty()) {
        if (TDatabase *db = database())
            numgen::Discard(*db, TransGenCode, *m_transNumbers);
    }
    m_transNumbers.reset();
}

// Deletes every unapplied charge of the current member with this code, whichever transaction made
// it, and returns how many rows went. Applied charges are left alone. Charges inserted earlier in
// the same run also match, so this belongs before the new ones are made.
int TCustomTransMakerForm::DeleteUnpaidCharges(const QString &chargeCode)
{
    beforeStatement(QStringLiteral("DELETE CHARGE"));
    return makerExec(
        DatabaseName,
        QStringLiteral("Delete from Charge where Member_Table_ID = :Member_Table_ID "
                       "and Charge_Code = :ChargeCode and Applied = 'F'"),
        [&](TLiteQuery &q) {
            q.ParamByName(QStringLiteral("Member_Table_ID")).SetAsInteger(MemberTableID);
            q.ParamByName(QStringLiteral("ChargeCode")).SetAsString(chargeCode);
        });
}

// ---------------------------------------------------------------- details and audits

void TCustomTransMakerForm::CreateActivityDetailRecord(const QString &code, const QString &value)
{
    // A plain insert, for a code this transaction does not have yet; it needs the key that
    // PostTransaction or MakeMeATransaction stored in TransTableID.
    TzbvCustomSQLWriter *w = makerFresh(Activity_Detail_SW);
    w->SetKeyField(makerField(Activity_Detail_SW, "TRANSACTION_TABLE_ID"), TransTableID);
    w->SetKeyField(makerField(Activity_Detail_SW, "PARAMETER_CODE"), code);
    makerSetText(Activity_Detail_SW, "PARAMETER_STRING", value);
    beforeStatement(QStringLiteral("ACTIVITY_DETAIL_VALUE"));
    w->Insert();
}

// For a code that may already be recorded for this transaction: the insert is tried first, and
// otherwise the value of the existing row is replaced.
void TCustomTransMakerForm::CreateOrUpdateActivityDetailRecord(const QString &code,
                                                               const QString &value)
{
    TzbvCustomSQLWriter *w = makerFresh(Activity_Detail_SW);
    w->SetKeyField(makerField(Activity_Detail_SW, "TRANSACTION_TABLE_ID"), TransTableID);
    w->SetKeyField(makerField(Activity_Detail_SW, "PARAMETER_CODE"), code);
    makerSetText(Activity_Detail_SW, "PARAMETER_STRING", value);
    beforeStatement(QStringLiteral("ACTIVITY_DETAIL_VALUE"));
    w->InsertElseUpdate();
}

// Audits one field of the current transaction. A change from A to B followed by one from B to C
// leaves a single row with old value B and new value C.
void TCustomTransMakerForm::CreateAutoAuditRecord(const QString &tableName,
                                                  const QString &fieldName, const QString &oldValue,
                                                  const QString &newValue)
{
    // AUTO_AUDIT has no key, so a second change of one field in one transaction replaces the
    // first row's values (update), and only a field not audited yet gets a row (insert).
    TzbvCustomSQLWriter *w = makerFresh(Auto_Audit_SW);
    w->SetKeyField(makerField(Auto_Audit_SW, "TRANSACTION_TABLE_ID"), TransTableID);
    w->SetKeyField(makerField(Auto_Audit_SW, "TABLE_NAME"), tableName);
    w->SetKeyField(makerField(Auto_Audit_SW, "FIELD_NAME"), fieldName);
    makerSetText(Auto_Audit_SW, "OLD_VALUE", oldValue);
    makerSetText(Auto_Audit_SW, "NEW_VALUE", newValue);
    beforeStatement(QStringLiteral("AUTO_AUDIT"));
    w->UpdateElseInsert();
}

// Audits one payment date field; the charge code identifies the changed row within
// MEMBER_PAYMENT_DATE. The transaction is the one passed in, not TransTableID. Here the first old
// value survives: A to B followed by B to C leaves old A and new C, the whole change made by the
// transaction.
void TCustomTransMakerForm::CreatePaymentDateAudit(int transTableID, const QString &chargeCode,
                                                   const QString &fieldName,
                                                   const QString &oldValue, const QString &newValue)
{
    TzbvSQLWriterDataset *ds = swAutoAuditDetail;
    TzbvCustomSQLWriter *w = makerFresh(ds);
    w->SetKeyField(makerField(ds, "TRANSACTION_TABLE_ID"), transTableID);
    w->SetKeyField(makerField(ds, "TABLE_NAME"), QStringLiteral("MEMBER_PAYMENT_DATE"));
    w->SetKeyField(makerField(ds, "KEY_FIELD_NAMES"), QStringLiteral("CHARGE_CODE"));
    w->SetKeyField(makerField(ds, "KEY_FIELD_VALUES"), chargeCode);
    w->SetKeyField(makerField(ds, "FIELD_NAME"), fieldName);
    makerSetText(ds, "PARAMETER_STRING_OLD", oldValue);
    makerSetText(ds, "PARAMETER_STRING_NEW", newValue);
    beforeStatement(QStringLiteral("AUTO_AUDIT_DETAIL_2"));
    try {
        w->Insert();
    } catch (const Exception &) {
        // The field was audited before in this transaction: keep the first old value.
        TField *old = makerField(ds, "PARAMETER_STRING_OLD");
        // Without its flag the column is no longer part of the update, so the old value stored by
        // the first audit stays as it is.
        old->SetProviderFlags({});
        old->Clear();
        w->Update();
    }
}

// ---------------------------------------------------------------------------------------------
// TKrqTransmakerForm

TKrqTransmakerForm::TKrqTransmakerForm(QObject *AOwner, const IOptionsAdapter *options)
    : TCustomTransMakerForm(AOwner, options)
{
    // The writers already exist when this body runs, as the base constructor made them; this layer
    // only adds its columns. SetMemberFieldFlags marks the same names, so each of them must be
    // declared here.
    for (const auto &[name, size] :
         std::initializer_list<std::pair<const char *, int>>{{"JOB_CLASS_CODE", 35},
                                                             {"MEMBER_TYPE_CODE", 35},
                                                             {"MEMBER_STATUS_CODE", 35},
                                                             {"LAST_NAME", 50},
                                                             {"FIRST_NAME", 35},
                                                             {"MI", 2},
                                                             {"NAME_SUFFIX", 10},
                                                             {"LAST_NAME_MIXED", 50},
                                                             {"FIRST_NAME_MIXED", 35},
                                                             {"NAME_SUFFIX_MIXED", 10}})
        makerText(Member_SW, name, size);
    makerText(Transaction_Batch_SW, "PRINT_BA_RECEIPTS", 1);
    makerText(Charge_SW, "SHOP_FIELD_CODE", 1);
    makerText(Member_Transaction_SW, "VOIDED", 1);
    makerText(Snapshot_SW, "CARD_NUMBER", 35);
    makerText(Snapshot_SW, "MEMBER_TYPE", 35);
    makerText(Snapshot_SW, "LAST_NAME", 50);
    makerText(Snapshot_SW, "FIRST_NAME", 35);

    // Owned by the form like the others, so FormCreate gives it the database name without further
    // code.
    swBatch_Error = makerWriter(this, "swBatch_Error", QStringLiteral("BATCH_ERROR"));
    makerInt(swBatch_Error, "BATCH_ERROR_TABLE_ID");
    makerInt(swBatch_Error, "TRANSACTION_BATCH_TABLE_ID");
    makerInt(swBatch_Error, "TRANSACTION_TABLE_ID");
    makerInt(swBatch_Error, "MEMBER_TABLE_ID");
    makerText(swBatch_Error, "ERRORSTRING", 255);
}

// The base version runs first. Both reset settings, so values a caller sets before FormCreate are
// overwritten and have to be set after it.
void TKrqTransmakerForm::FormCreate()
{
    TCustomTransMakerForm::FormCreate();
    AllowZeroPayment = false;
    ResetBasicPaidThruVariable = true;
}

// Extends the columns read with the member. Each is also compared in PostMemberinfo, so changing
// its field on Member_SW is enough to have it written; CREDIT_BALANCE then goes out as a
// difference.
void TKrqTransmakerForm::SetMemberFieldFlags()
{
    TCustomTransMakerForm::SetMemberFieldFlags();
    for (const char *name : {"MEMBER_STATUS_CODE", "JOB_CLASS_CODE", "LAST_NAME", "FIRST_NAME",
                             "MI", "NAME_SUFFIX", "CREDIT_BALANCE", "MEMBER_TYPE_CODE",
                             "LAST_NAME_MIXED", "FIRST_NAME_MIXED", "NAME_SUFFIX_MIXED"})
        MarkMemberField(QLatin1String(name));
}

bool TKrqTransmakerForm::MakeCharge(const MemberRecord *member, const MemberRecord *memberWork,
                                    int quantity, Decimal unitCost, Decimal chargeAmount,
                                    TDateTime chargePeriod, bool /*allowZero*/)
{
    // A charge computed at zero is never kept in this edition, whatever the caller asks.
    return TCustomTransMakerForm::MakeCharge(member, memberWork, quantity, unitCost, chargeAmount,
                                             chargePeriod, false);
}

// Stores the error of a failed member with the batch and counts it. Called from inside the steps
// of runMember, the row would be undone together with the member, so it belongs after the
// rollback.
void TKrqTransmakerForm::RecordBatchError(const QString &errorText, int &errorCount)
{
    // Counted before the insert, so an error whose row cannot be written is still in the total.
    ++errorCount;
    TzbvSQLWriterDataset *ds = swBatch_Error;
    TzbvCustomSQLWriter *w = makerFresh(ds);
    w->SetField(makerField(ds, "TRANSACTION_BATCH_TABLE_ID"), TransBatchTableID, false);
    w->SetField(makerField(ds, "TRANSACTION_TABLE_ID"), TransTableID, false);
    w->SetField(makerField(ds, "MEMBER_TABLE_ID"), MemberTableID, false);
    // The column takes 255 characters, so a longer message is cut rather than refused.
    w->SetField(makerField(ds, "ERRORSTRING"), errorText.left(255));
    beforeStatement(QStringLiteral("BATCH_ERROR"));
    InsertWithNewKey(ds, QStringLiteral("BATCH_ERROR_TABLE_ID"));
}

// Shows the errors recorded for the current batch, chosen by TransBatchTableIDStr, so it must run
// while that batch is still the current one.
void TKrqTransmakerForm::DoBatchErrorReport()
{
    const std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    report->SetTemplateFileName(ReportFolder + SBatchErrorTemplate);
    report->LoadTemplate();
    report->SetParameter(SBatchErrorParameter, TransBatchTableIDStr);
    // When no printer is selected the report is dropped without a message.
    if (!SelectRoutedPrinter(zbv_printer_jobs::Reports, false))
        return;
    report->SetDeviceType(QStringLiteral("Screen"));
    report->SetShowPrintDialog(true);
    report->Print();
}

// ---------------------------------------------------------------------------------------------
// TTransMakerForm

TTransMakerForm::TTransMakerForm(QObject *AOwner, const IOptionsAdapter *options)
    : TKrqTransmakerForm(AOwner, options)
{
    // MakeMeATransaction writes EMPLOYER_CODE and WORK_PERIOD, so it depends on the declarations
    // made here.
    makerText(Member_SW, "LOCAL_CODE", 35);
    makerDate(Transaction_Batch_SW, "MONTH_WORKED");
    makerMoney(Transaction_Batch_SW, "CHECK_AMOUNT");
    makerText(Transaction_Batch_SW, "EMPLOYER_CODE", 35);
    for (const char *fund : {"GENERAL_FUND", "EDUCATION_FUND", "SCHOOL_FUND", "APPRENTICE_FUND"})
        makerMoney(Transaction_Batch_SW, fund);
    makerMoney(Charge_SW, "CHARGE_BALANCE");
    makerMoney(Charge_SW, "MASTER_CHARGE_AMOUNT");
    makerDate(Member_Transaction_SW, "WORK_PERIOD");
    makerText(Member_Transaction_SW, "EMPLOYER_CODE", 35);
}

void TTransMakerForm::FormCreate()
{
    TKrqTransmakerForm::FormCreate();
    ClearCreditField = false;
}

// Adds its column to those of the layers below. The call to the base version is needed, since
// without it their columns would be neither read nor written.
void TTransMakerForm::SetMemberFieldFlags()
{
    TKrqTransmakerForm::SetMemberFieldFlags();
    MarkMemberField(QStringLiteral("LOCAL_CODE"));
}

// Counts in the object's own ErrorCount, for callers that keep no total themselves.
void TTransMakerForm::RecordBatchError(const QString &errorText)
{
    RecordBatchError(errorText, ErrorCount);
}

// Inserts a transaction straight from its arguments. Unlike CreateTransaction it takes no
// transaction number, makes no batch, writes no activity detail and does not call
// UpdateTransaction. The new key becomes the current transaction, so payments and charges that
// follow attach to it, but MemberTableID is not changed to the member passed in.
int TTransMakerForm::MakeMeATransaction(int memberTableID, TDateTime date,
                                        const QString &activityCode, int batchTableID,
                                        TDateTime workPeriod, TDateTime effectiveDate,
                                        const QString &employerCode)
{
    TzbvSQLWriterDataset *ds = Member_Transaction_SW;
    TzbvCustomSQLWriter *w = makerFresh(ds);
    w->SetField(makerField(ds, "MEMBER_TABLE_ID"), memberTableID, true);
    w->SetField(makerField(ds, "TRANSACTION_BATCH_TABLE_ID"), batchTableID, true);
    w->SetField(makerField(ds, "TRANSACTION_DATE"), date);
    makerSetText(ds, "ACTIVITY_CODE", activityCode);
    makerSetText(ds, "USER_CODE", UserCode);
    makerSetText(ds, "EMPLOYER_CODE", employerCode);
    w->SetField(makerField(ds, "WORK_PERIOD"), workPeriod);
    // Values of 0 and 1 both count as no date, and the column is then left out.
    if (effectiveDate.value() > 1)
        w->SetField(makerField(ds, "EFFECTIVE_DATE"), effectiveDate);
    beforeStatement(QStringLiteral("MEMBER_TRANSACTION"));
    TransTableID = InsertWithNewKey(ds, QStringLiteral("TRANSACTION_TABLE_ID"));
    TransTableIDStr = keyText(TransTableID);
    return TransTableID;
}

// Inserts a payment straight from its arguments and makes it the current one. It differs from
// CreatePayment in two ways: the payment is written as already applied, and the credit is given
// separately, so a payment of 100.00 with 20.00 left over passes 20.00 as its credit.
int TTransMakerForm::MakeMeAPayment(int transTableID, Decimal paymentAmount, Decimal creditAmount,
                                    const QString &paymentType, const QString &paymentSource,
                                    const QString &checkNumber)
{
    TzbvSQLWriterDataset *ds = Payment_SW;
    TzbvCustomSQLWriter *w = makerFresh(ds);
    w->SetField(makerField(ds, "TRANSACTION_TABLE_ID"), transTableID, true);
    w->SetCurrencyField(makerField(ds, "PAYMENT_AMOUNT"), paymentAmount);
    w->SetCurrencyField(makerField(ds, "CREDIT_AMOUNT"), creditAmount);
    w->SetField(makerField(ds, "APPLIED"), makerTrue);
    w->SetField(makerField(ds, "RESTRICTED"), makerFalse);
    makerSetText(ds, "PAYMENT_TYPE_CODE", paymentType);
    makerSetText(ds, "PAYMENT_SOURCE_CODE", paymentSource);
    makerSetText(ds, "CHECK_NUMBER", checkNumber);
    beforeStatement(QStringLiteral("PAYMENT"));
    // With a transaction the payment shares its key, just as PostPayment does: transaction 7001
    // gives payment 7001.
    if (transTableID != 0) {
        w->SetField(makerField(ds, "PAYMENT_TABLE_ID"), transTableID, false);
        w->Insert();
        PaymentTableID = transTableID;
    } else {
        // No transaction to share a key with: the payment takes one from the transaction
        // series, so it can never meet a later transaction's payment.
        TDatabase *db = database();
        if (!db)
            throw Exception(generator_messages::SNoConnection);
        PaymentTableID = GenerateKey(DatabaseName, QStringLiteral("MEMBER_TRANSACTION"),
                                     QStringLiteral("TRANSACTION_TABLE_ID"), true);
        w->SetField(makerField(ds, "PAYMENT_TABLE_ID"), PaymentTableID, false);
        w->Insert();
    }
    PaymentTableIDStr = keyText(PaymentTableID);
    return PaymentTableID;
}

// Starts an empty payment date row for the member and charge code, in the cache only;
// PostMemberPaymentDateInfo writes it. A cached row for the same pair is dropped first, with any
// values not yet posted. The member and the code become the current ones, which affects every
// later call that relies on MemberTableID or ChargeCode.
void TTransMakerForm::InsertMemberPaymentRecord(int memberTableID, const QString &chargeCode)
{
    MemberTableID = memberTableID;
    MemberTableIDStr = keyText(memberTableID);
    ChargeCode = chargeCode;
    MemberPaymentDates.Rows.erase({memberTableID, chargeCode});
    MemberPaymentDates.Insert(memberTableID, chargeCode);
}
