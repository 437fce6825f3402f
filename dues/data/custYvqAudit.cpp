/*
 * Keeps a history of changed member fields as hidden audit transactions, filed in a batch per
 * user, type and period. The path is prepare, record, finish: YvqPrepareAuditTransaction finds
 * today's transaction or starts a new one and loads its rows, the YvqAuditMeThis methods fold
 * changes into in-memory datasets, and YvqFinishAuditTransaction writes header and rows in one
 * database transaction. NewTrans, HiddenAuditBatchID and the header in swMember_Transaction carry
 * the state between these calls. Reads and writes go through the update connection, so rows
 * written earlier in the caller's open transaction are seen. ForceAuditTransaction writes a header
 * at once, without the recording steps.
 */
#include "dues/data/custYvqAudit.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvSQLWriter.h"
#include "data/zbvDatabase.h"
#include "dues/data/DatasetFields.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QPointer>
#include <cmath>

using namespace audit_texts;

namespace {

// These names serve both as dataset columns and as SQL parameters, and rows are copied by matching
// names. A change here must agree with the statements in audit_sql as well.
const QString auditTransactionTableID = QStringLiteral("TRANSACTION_TABLE_ID");
const QString auditTableName = QStringLiteral("TABLE_NAME");
const QString auditFieldName = QStringLiteral("FIELD_NAME");
const QString auditOldValue = QStringLiteral("OLD_VALUE");
const QString auditNewValue = QStringLiteral("NEW_VALUE");
const QString auditKeyFieldNames = QStringLiteral("KEY_FIELD_NAMES");
const QString auditKeyFieldValues = QStringLiteral("KEY_FIELD_VALUES");
const QString auditStringOld = QStringLiteral("PARAMETER_STRING_OLD");
const QString auditStringNew = QStringLiteral("PARAMETER_STRING_NEW");
const QString auditParameterCode = QStringLiteral("PARAMETER_CODE");
const QString auditParameterString = QStringLiteral("PARAMETER_STRING");
const QString auditID = QStringLiteral("ID");

TClientDataSet *auditMakeRows(QObject *owner, const char *name, const QString &index)
{
    auto *rows = new TClientDataSet(owner);
    rows->setObjectName(QLatin1String(name));
    rows->SetIndexFieldNames(index);
    return rows;
}

TLiteQuery *auditMakeQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TLiteQuery(owner);
    query->setObjectName(QLatin1String(name));
    // The main connection is just the starting point: bindToUpdateConnection moves a query to the
    // update connection before it is opened.
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

QString auditKey(const QString &table, const QString &field)
{
    // Both parts are trimmed and upper-cased, so "Member" and "last_name " give
    // "MEMBER.LAST_NAME". An empty field gives "MEMBER.", which AuditsTable uses as a prefix.
    return table.trimmed().toUpper() + QLatin1Char('.') + field.trimmed().toUpper();
}

/// Empty text is stored as null.
Variant auditTextOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

void auditSetText(TParam &param, const QString &text)
{
    // Keeps parameters in line with auditTextOrNull: a null has to be set as a value, because
    // SetAsString would store an empty string instead.
    if (text.isEmpty())
        param.SetValue(Variant::null());
    else
        param.SetAsString(text);
}

/// Dates in the database carry no fraction below a millisecond that matters here.
bool auditSameMoment(TDateTime a, TDateTime b)
{
    // A TDateTime counts days, so 1/86400 is one second: moments half a second apart are the same,
    // moments two seconds apart are not. The tolerance absorbs rounding between the stored value
    // and the one in memory.
    return std::abs(a.value() - b.value()) < 1.0 / 86400.0;
}

/// Puts every row of `query` (open) into `rows`, copying the columns both have.
void auditCopyRows(TLiteQuery *query, TClientDataSet *rows)
{
    // Copying starts at the query's current row, so it must be freshly opened, and `rows` must be
    // active. A column the query lacks is left unset in the new row.
    while (!query->Eof()) {
        rows->Append();
        for (TField *field : rows->Fields())
            if (TField *column = query->FindField(field->FieldName()))
                field->SetValue(column->Value());
        rows->Post();
        query->Next();
    }
}

} // namespace

TCustTallyhallAuditForm::TCustTallyhallAuditForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("TallyhallAuditForm"));
    AuditFieldsBDS = auditMakeQuery(this, "AuditFieldsBDS", audit_sql::SAuditFields);

    // The index covers the same two fields that YvqAuditMeThis locates by, and that pair
    // identifies a change: one row per table and field.
    AutoAuditBDS = auditMakeRows(this, "AutoAuditBDS", QStringLiteral("TABLE_NAME;FIELD_NAME"));
    dues::AddDatasetField<TIntegerField>(AutoAuditBDS, auditTransactionTableID);
    dues::AddDatasetField<TStringField>(AutoAuditBDS, auditTableName, 63);
    dues::AddDatasetField<TStringField>(AutoAuditBDS, auditFieldName, 63);
    dues::AddDatasetField<TStringField>(AutoAuditBDS, auditOldValue, 255);
    dues::AddDatasetField<TStringField>(AutoAuditBDS, auditNewValue, 255);
    AutoAuditBDS->CreateDataSet();

    AutoAuditDetailBDS =
        auditMakeRows(this, "AutoAuditDetailBDS", QStringLiteral("KEY_FIELD_VALUES;FIELD_NAME"));
    dues::AddDatasetField<TIntegerField>(AutoAuditDetailBDS, auditTransactionTableID);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditTableName, 31);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditKeyFieldNames, 64);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditKeyFieldValues, 64);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditFieldName, 31);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditStringOld, 255);
    dues::AddDatasetField<TStringField>(AutoAuditDetailBDS, auditStringNew, 255);
    AutoAuditDetailBDS->CreateDataSet();

    // Unlike the other two datasets this one is not created here. It stays inactive until activity
    // details are wanted, which is why the methods below test Active() before they touch it.
    AutoActivityDetailBDS =
        auditMakeRows(this, "AutoActivityDetailBDS", QStringLiteral("Parameter_Code"));
    dues::AddDatasetField<TIntegerField>(AutoActivityDetailBDS, auditTransactionTableID);
    dues::AddDatasetField<TStringField>(AutoActivityDetailBDS, auditParameterCode, 35);
    dues::AddDatasetField<TStringField>(AutoActivityDetailBDS, auditParameterString, 255);

    AuditTransactionQuery =
        auditMakeQuery(this, "AuditTransactionQuery", audit_sql::SAuditTransaction);
    BatchQuery = auditMakeQuery(this, "BatchQuery", audit_sql::SBatch);
    AuditQuery = auditMakeQuery(this, "AuditQuery", audit_sql::SAuditQuery);

    // One writer holds one transaction header at a time. Prepare, finish and the forced
    // transaction share it, so whatever one of them leaves in its fields is what the next one
    // starts from.
    swMember_Transaction = new TzbvSQLWriterDataset(this);
    swMember_Transaction->setObjectName(QStringLiteral("swMember_Transaction"));
    TzbvCustomSQLWriter *writer = swMember_Transaction->SQLWriter();
    writer->SetDBName(MainConnectionDatabaseName);
    writer->SetTableName(QStringLiteral("MEMBER_TRANSACTION"));
    writer->SetUseZBVDefaults(false);
    writer->SetDataset(swMember_Transaction);
    dues::AddDatasetField<TIntegerField>(swMember_Transaction, auditTransactionTableID);
    dues::AddDatasetField<TIntegerField>(swMember_Transaction, QStringLiteral("MEMBER_TABLE_ID"));
    dues::AddDatasetField<TStringField>(swMember_Transaction, QStringLiteral("ACTIVITY_CODE"), 35);
    dues::AddDatasetField<TIntegerField>(swMember_Transaction,
                                         QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    dues::AddDatasetField<TDateTimeField>(swMember_Transaction, QStringLiteral("TRANSACTION_DATE"));
    dues::AddDatasetField<TDateTimeField>(swMember_Transaction, QStringLiteral("EFFECTIVE_DATE"));
    dues::AddDatasetField<TStringField>(swMember_Transaction, QStringLiteral("TRANSACTION_NUMBER"),
                                        35);
    dues::AddDatasetField<TStringField>(swMember_Transaction, QStringLiteral("USER_CODE"), 35);
    dues::AddDatasetField<TIntegerField>(swMember_Transaction, QStringLiteral("STATUS"));
}

TCustTallyhallAuditForm::~TCustTallyhallAuditForm() = default;

// ---------------------------------------------------------------------------------------------
// Connection

QString TCustTallyhallAuditForm::updateDatabaseName() const
{
    // Without a main connection, or without a separate update database for it, the main name is
    // returned. A name that leads to no database becomes an error later, in updateDatabase().
    TDatabase *db = Session.FindDatabase(MainConnectionDatabaseName);
    TDatabase *update = db ? ConnectionServices().GetUpdateDataBase(db) : nullptr;
    return update ? update->DatabaseName() : MainConnectionDatabaseName;
}

TDatabase &TCustTallyhallAuditForm::updateDatabase() const
{
    TDatabase *db = Session.FindDatabase(updateDatabaseName());
    if (!db)
        throw EDatabaseError(QStringLiteral("Database ") + updateDatabaseName() +
                             QStringLiteral(" Not Found: ") + objectName());
    return *db;
}

void TCustTallyhallAuditForm::bindToUpdateConnection(TLiteQuery *query) const
{
    // The rows must be read where the caller's transaction writes, or a save would not see
    // the audit rows it wrote a moment ago.
    const QString name = updateDatabaseName();
    // The query is closed before its database changes, since an open cursor belongs to the old
    // connection. When the name already matches, nothing happens and an open query stays open.
    if (query->DatabaseName().compare(name, Qt::CaseInsensitive) != 0) {
        query->Close();
        query->SetDatabaseName(name);
    }
}

// The result refers either to a statement kept by the connection or to the one placed in `own`, so
// `own` must outlive it. Within a transaction the same SQL text yields the same object again: a
// caller has to close it before anyone asks for that text anew.
TLiteQuery &TCustTallyhallAuditForm::statement(const QString &sql, std::unique_ptr<TLiteQuery> &own)
{
    TDatabase &db = updateDatabase();
    const auto made = [&] {
        auto query = std::make_unique<TLiteQuery>();
        query->SetDatabaseName(db.DatabaseName());
        query->SetCheckQuoteProblem(false);
        query->SQL().SetText(sql);
        return query;
    };
    // Every member saved in a transaction runs the same few statements: preparing them each
    // time cost more than running them. The connection keeps them for the transaction.
    fb::Transaction *current = db.CurrentTransaction();
    TKeptStatement *kept = current ? db.KeptStatement(sql, *current) : nullptr;
    if (kept && !kept->Query)
        kept->Query = made();
    // No current transaction, nothing kept, or a kept query of another type all end here as null,
    // and the caller then gets a fresh query that it owns itself.
    TLiteQuery *keptQuery = kept ? qobject_cast<TLiteQuery *>(kept->Query.get()) : nullptr;
    if (!keptQuery) {
        own = made();
        return *own;
    }
    TLiteQuery &query = *keptQuery;
    // A value left from the last call would stand in for one the caller does not set.
    for (int i = 0; i < query.Params().Count(); ++i)
        query.Params()[i].Clear();
    return query;
}

int TCustTallyhallAuditForm::execute(const QString &sql,
                                     const std::function<void(TLiteQuery &)> &fill)
{
    std::unique_ptr<TLiteQuery> own;
    TLiteQuery &query = statement(sql, own);
    // Parameters of a kept statement arrive cleared, so `fill` has to set each one that should not
    // be null.
    fill(query);
    return query.ExecSQL();
}

int TCustTallyhallAuditForm::countOf(const QString &sql, int id)
{
    std::unique_ptr<TLiteQuery> own;
    TLiteQuery &query = statement(sql, own);
    query.ParamByName(auditID).SetAsInteger(id);
    query.Open();
    // The query may be one the connection keeps; left open, it would be handed to the next caller
    // in that state. The SQL must return a row, as a count does, because the first field is read
    // without an end-of-data test.
    const th::ScopeGuard close([&query] { query.Close(); });
    return query.Fields()[0]->AsInteger();
}

// ---------------------------------------------------------------------------------------------
// Keys

int TCustTallyhallAuditForm::GetUniqueTransactionTableID()
{
    return GenerateRandomKey(updateDatabaseName(), QStringLiteral("Member_transaction"),
                             auditTransactionTableID);
}

int TCustTallyhallAuditForm::GetTransactionBatchTableID()
{
    return GenerateRandomKey(updateDatabaseName(), QStringLiteral("Transaction_Batch"),
                             QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
}

int TCustTallyhallAuditForm::TransactionTableID() const
{
    // Zero stands for "no key yet" throughout this class: a new transaction has none until the
    // finish draws it.
    TField *key = swMember_Transaction->FindField(auditTransactionTableID);
    return key && !key->IsNull() ? key->AsInteger() : 0;
}

bool TCustTallyhallAuditForm::AuditsTable(const QString &TableName) const
{
    // The trailing dot keeps similar names apart: "MEMBER." matches "MEMBER.CITY" but not
    // "MEMBER_ADDRESS.CITY". Before the set-up has run the set is empty and the answer is false.
    const QString prefix = auditKey(TableName, QString());
    for (const QString &key : m_auditedFields)
        if (key.startsWith(prefix))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Set-up and batch

void TCustTallyhallAuditForm::YvqSetupHiddenAudit(bool OpenActivityDetail)
{
    // Later calls do nothing, so OpenActivityDetail counts on the first completed call alone.
    // Since preparing calls this with false, a caller that wants activity details must call it
    // with true beforehand.
    if (m_setupDone)
        return;
    bindToUpdateConnection(AuditFieldsBDS);
    AuditFieldsBDS->Close();
    AuditFieldsBDS->Open();
    const th::ScopeGuard close([this] { AuditFieldsBDS->Close(); });
    // The set is built aside and the done flag is raised last. If reading fails halfway, the
    // fields known so far stay in place and the next call tries again.
    QSet<QString> audited;
    for (; !AuditFieldsBDS->Eof(); AuditFieldsBDS->Next())
        audited.insert(auditKey(AuditFieldsBDS->FieldByName(auditTableName)->AsString(),
                                AuditFieldsBDS->FieldByName(auditFieldName)->AsString()));
    m_auditedFields = audited;
    if (OpenActivityDetail && !AutoActivityDetailBDS->Active())
        AutoActivityDetailBDS->CreateDataSet();
    m_setupDone = true;
}

bool TCustTallyhallAuditForm::batchExists(int batchID)
{
    return countOf(audit_sql::SBatchExists, batchID) > 0;
}

int TCustTallyhallAuditForm::YvqGetHiddenAuditBatchID(const QString &HiddenAuditBatchTypeCode,
                                                      const QString &YvqUserID,
                                                      bool SearchByBatchCode,
                                                      const QString &BatchCode,
                                                      TDateTime BatchPeriod)
{
    bindToUpdateConnection(BatchQuery);
    BatchQuery->Close();
    QString sql = audit_sql::SBatch;
    if (SearchByBatchCode)
        sql += QLatin1Char('\n') + audit_sql::SBatchCodeLine;
    // The text is set anew on each call because the batch code condition is optional, and its
    // parameter exists only when that line was added.
    BatchQuery->SQL().SetText(sql);
    BatchQuery->ParamByName(QStringLiteral("Batch_Type_Code"))
        .SetAsString(HiddenAuditBatchTypeCode);
    BatchQuery->ParamByName(QStringLiteral("Batch_Owner")).SetAsString(YvqUserID);
    BatchQuery->ParamByName(QStringLiteral("Batch_Period")).SetAsDateTime(BatchPeriod);
    if (SearchByBatchCode)
        BatchQuery->ParamByName(QStringLiteral("Batch_Code")).SetAsString(BatchCode);
    BatchQuery->Open();
    {
        // The inner block closes the query before anything is inserted. If several batches match,
        // the first row of the query wins.
        const th::ScopeGuard close([this] { BatchQuery->Close(); });
        if (!BatchQuery->Eof())
            return BatchQuery->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))
                ->AsInteger();
    }

    const int key = GetTransactionBatchTableID();
    // A given batch code is used for the new batch even when the search did not ask for it;
    // otherwise the code is put together from prefix, user, separator and formatted period.
    const QString code = !BatchCode.isEmpty() ? BatchCode
                                              : SBatchCodePrefix + YvqUserID + SBatchCodeSeparator +
                                                    FormatDateTime(SBatchPeriodFormat, BatchPeriod);
    // Inside a caller's transaction the new batch shares its fate: a rollback removes the row
    // while HiddenAuditBatchID still holds the key. That is why the callers check the batch again
    // before using it.
    TransactionScope transaction(updateDatabase());
    execute(audit_sql::SInsertBatch, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID")).SetAsInteger(key);
        q.ParamByName(QStringLiteral("BATCH_CODE")).SetAsString(code);
        q.ParamByName(QStringLiteral("BATCH_DATE")).SetAsDateTime(Now());
        q.ParamByName(QStringLiteral("BATCH_PERIOD")).SetAsDateTime(BatchPeriod);
        q.ParamByName(QStringLiteral("BATCH_OWNER")).SetAsString(YvqUserID);
        q.ParamByName(QStringLiteral("BATCH_TYPE_CODE")).SetAsString(HiddenAuditBatchTypeCode);
        q.ParamByName(QStringLiteral("RECONCILE_DATE")).SetAsDateTime(BatchPeriod);
    });
    transaction.commit();
    return key;
}

// ---------------------------------------------------------------------------------------------
// Prepare

int TCustTallyhallAuditForm::GetAuditTransNo(int TargetMTID, const QString &YvqUserID,
                                             const QString &HiddenAuditActivityCode,
                                             int AHiddenAuditBatchID, TDateTime BatchPeriod)
{
    bindToUpdateConnection(AuditTransactionQuery);
    AuditTransactionQuery->Close();
    AuditTransactionQuery->ParamByName(QStringLiteral("Member_Table_ID")).SetAsInteger(TargetMTID);
    AuditTransactionQuery->Open();
    const th::ScopeGuard close([this] { AuditTransactionQuery->Close(); });
    // Just the first row the query returns is considered. Zero tells the caller to start a new
    // transaction.
    if (AuditTransactionQuery->Eof())
        return 0;
    const auto field = [this](const char *name) {
        return AuditTransactionQuery->FieldByName(QLatin1String(name));
    };
    // All five conditions must hold. Date() is today's midnight, so a transaction stamped today at
    // 09:00 (day + 0.375) can be reused, while one from yesterday at 23:59 cannot. Stored codes
    // are trimmed before the comparison but the arguments are not, and upper and lower case count
    // as different.
    const bool reusable = auditSameMoment(field("EFFECTIVE_DATE")->AsDateTime(), BatchPeriod) &&
                          field("USER_CODE")->AsString().trimmed() == YvqUserID &&
                          field("ACTIVITY_CODE")->AsString().trimmed() == HiddenAuditActivityCode &&
                          field("TRANSACTION_BATCH_TABLE_ID")->AsInteger() == AHiddenAuditBatchID &&
                          field("TRANSACTION_DATE")->AsDateTime().value() > Date().value();
    return reusable ? field("TRANSACTION_TABLE_ID")->AsInteger() : 0;
}

void TCustTallyhallAuditForm::clearRows(TClientDataSet *rows)
{
    // Either way the dataset ends up active and empty. It must not be used on
    // AutoActivityDetailBDS, where being inactive has a meaning of its own.
    if (!rows->Active())
        rows->CreateDataSet();
    else
        rows->EmptyDataSet();
}

void TCustTallyhallAuditForm::loadAuditRows(int transactionID)
{
    clearRows(AutoAuditBDS);
    // A new transaction has no stored rows, so the emptied dataset is already the right start.
    if (transactionID == 0)
        return;
    std::unique_ptr<TLiteQuery> own;
    TLiteQuery &query = statement(audit_sql::SAutoAudit, own);
    query.ParamByName(QStringLiteral("Transaction_Table_ID")).SetAsInteger(transactionID);
    query.Open();
    const th::ScopeGuard close([&query] { query.Close(); });
    auditCopyRows(&query, AutoAuditBDS);
}

void TCustTallyhallAuditForm::loadDetailRows(int transactionID)
{
    clearRows(AutoAuditDetailBDS);
    // The flag is set for key 0 too, where loaded means "known to be empty". It tells writeRows
    // that the dataset holds the whole set of payment date changes and may replace the stored one.
    m_detailLoaded = true;
    m_detailLoadedFor = transactionID;
    if (transactionID == 0)
        return;
    std::unique_ptr<TLiteQuery> own;
    TLiteQuery &query = statement(audit_sql::SAutoAuditDetail, own);
    query.ParamByName(QStringLiteral("Transaction_Table_ID")).SetAsInteger(transactionID);
    query.Open();
    const th::ScopeGuard close([&query] { query.Close(); });
    auditCopyRows(&query, AutoAuditDetailBDS);
}

void TCustTallyhallAuditForm::YvqPrepareAuditTransaction(const QString &HiddenAuditActivityCode,
                                                         const QString &HiddenAuditBatchTypeCode,
                                                         const QString &YvqUserID,
                                                         int TargetMemberTableID,
                                                         TDateTime BatchPeriod)
{
    // This must come before any recording: until the audited fields are read, YvqAuditMeThis lets
    // through just forced changes and the field that is audited in all cases.
    YvqSetupHiddenAudit(false);
    // A batch made inside a caller's transaction that was then rolled back is gone: find or
    // make it again rather than file transactions under a batch that does not exist.
    if (HiddenAuditBatchID == 0 || !batchExists(HiddenAuditBatchID))
        HiddenAuditBatchID = YvqGetHiddenAuditBatchID(HiddenAuditBatchTypeCode, YvqUserID, false,
                                                      QString(), BatchPeriod);

    TzbvCustomSQLWriter *writer = swMember_Transaction->SQLWriter();
    writer->SetDataset(swMember_Transaction);
    // The writer may still hold the previous member's header. Without both clears, its values
    // could slip into this member's transaction.
    writer->Clear();
    writer->ClearAllFieldValues();
    const auto field = [this](const char *name) {
        return swMember_Transaction->FieldByName(QLatin1String(name));
    };
    const int reused = GetAuditTransNo(TargetMemberTableID, YvqUserID, HiddenAuditActivityCode,
                                       HiddenAuditBatchID, BatchPeriod);
    NewTrans = reused == 0;
    if (!NewTrans) {
        // The key has to be set before Select(), which uses it to find the stored header.
        writer->SetKeyField(field("TRANSACTION_TABLE_ID"), reused);
        writer->Select();
    } else {
        // No TRANSACTION_TABLE_ID is set for a new transaction. The finish draws one, so a save
        // that changes nothing audited uses up no key.
        writer->SetField(field("TRANSACTION_NUMBER"), SHiddenTransactionNumber);
        writer->SetField(field("MEMBER_TABLE_ID"), TargetMemberTableID, false);
        writer->SetField(field("ACTIVITY_CODE"), HiddenAuditActivityCode);
        writer->SetField(field("TRANSACTION_BATCH_TABLE_ID"), HiddenAuditBatchID, false);
        writer->SetField(field("USER_CODE"), YvqUserID);
        writer->SetField(field("EFFECTIVE_DATE"), BatchPeriod);
    }
    // A reused transaction is stamped again too, so its date tells when the last save was made
    // rather than the first.
    writer->SetField(field("TRANSACTION_DATE"), Now());

    // The rows come from the database each time, so rows of a save that was rolled back never
    // come back with the next one.
    loadAuditRows(reused);
    // For a new transaction the detail rows stay marked as not loaded until the first payment date
    // is recorded; the finish then leaves the stored detail rows alone. A reused transaction loads
    // them at once, so that removing all changes can be noticed.
    m_detailLoaded = false;
    clearRows(AutoAuditDetailBDS);
    if (reused != 0)
        loadDetailRows(reused);
}

// ---------------------------------------------------------------------------------------------
// Recording

void TCustTallyhallAuditForm::YvqAuditMeThis(const QString &TN, const QString &FN,
                                             const QString &OV, const QString &NV, bool Force)
{
    // A change passes if its field is the one audited in all cases, if its table and field are in
    // the set, or if the caller forces it. Anything else is dropped silently.
    if (FN.compare(SAlwaysAuditedField, Qt::CaseInsensitive) != 0 &&
        !m_auditedFields.contains(auditKey(TN, FN)) && !Force)
        return;
    if (!AutoAuditBDS->Active())
        AutoAuditBDS->CreateDataSet();
    // Repeated changes of one field fold into one row that keeps the first old value: A to B and
    // then B to C is stored as A to C. Rows loaded from an earlier save today take part in this as
    // well.
    if (AutoAuditBDS->Locate(QStringLiteral("TABLE_NAME;FIELD_NAME"), {Variant(TN), Variant(FN)},
                             loCaseInsensitive)) {
        // The new value is compared with the row's first old value, not with OV: after A to C, a
        // change back to A deletes the row. A null old value reads as empty text, so a return to
        // empty counts as undone too. Case matters here, though not in the search for the row.
        if (AutoAuditBDS->FieldByName(auditOldValue)->AsString() != NV) {
            AutoAuditBDS->Edit();
            AutoAuditBDS->FieldByName(auditNewValue)->SetValue(auditTextOrNull(NV));
            AutoAuditBDS->Post();
        } else {
            // Changed back to what it was: nothing to record.
            AutoAuditBDS->Delete();
        }
        return;
    }
    AutoAuditBDS->Append();
    // NewTrans is tested besides the key because the finish fills the key field before its insert
    // has succeeded. Rows of a new transaction carry null until then.
    const int key = TransactionTableID();
    AutoAuditBDS->FieldByName(auditTransactionTableID)
        ->SetValue(NewTrans || key == 0 ? Variant::null() : Variant(key));
    AutoAuditBDS->FieldByName(auditTableName)->SetAsString(TN);
    AutoAuditBDS->FieldByName(auditFieldName)->SetAsString(FN);
    AutoAuditBDS->FieldByName(auditOldValue)->SetValue(auditTextOrNull(OV));
    AutoAuditBDS->FieldByName(auditNewValue)->SetValue(auditTextOrNull(NV));
    AutoAuditBDS->Post();
}

void TCustTallyhallAuditForm::YvqAuditMeThisPaymentDate(const QString &KFV, const QString &FN,
                                                        TDateTime OV, TDateTime NV)
{
    const int key = NewTrans ? 0 : TransactionTableID();
    // Rows are loaded on first need, or again when they belong to another key. After a new
    // transaction was finished, for example, they were loaded for 0 while the key is now real, so
    // the stored rows are read back before the next change is folded in.
    if (!m_detailLoaded || m_detailLoadedFor != key)
        loadDetailRows(key);
    // A zero date becomes empty text and is stored as null. The time of day is dropped, so two
    // moments on the same day count as the same value.
    const auto dateText = [](TDateTime value) {
        return value.value() == 0 ? QString() : DateToStr(value);
    };
    const QString newText = dateText(NV);
    if (AutoAuditDetailBDS->Locate(QStringLiteral("KEY_FIELD_VALUES;FIELD_NAME"),
                                   {Variant(KFV), Variant(FN)}, loCaseInsensitive)) {
        // Same folding as in YvqAuditMeThis, but per payment key and field: the first old date
        // stays, the latest new date replaces the one before, and a return to the old date removes
        // the row.
        if (AutoAuditDetailBDS->FieldByName(auditStringOld)->AsString() != newText) {
            AutoAuditDetailBDS->Edit();
            AutoAuditDetailBDS->FieldByName(auditStringNew)->SetValue(auditTextOrNull(newText));
            AutoAuditDetailBDS->Post();
        } else {
            AutoAuditDetailBDS->Delete();
        }
        return;
    }
    // On the first change OV and NV are not compared: a call with equal dates would also add a
    // row.
    AutoAuditDetailBDS->Append();
    AutoAuditDetailBDS->FieldByName(auditTransactionTableID)
        ->SetValue(key == 0 ? Variant::null() : Variant(key));
    AutoAuditDetailBDS->FieldByName(auditTableName)->SetAsString(SPaymentDateTable);
    AutoAuditDetailBDS->FieldByName(auditKeyFieldNames)->SetAsString(SPaymentDateKeyNames);
    AutoAuditDetailBDS->FieldByName(auditKeyFieldValues)->SetAsString(KFV);
    AutoAuditDetailBDS->FieldByName(auditFieldName)->SetAsString(FN);
    AutoAuditDetailBDS->FieldByName(auditStringOld)->SetValue(auditTextOrNull(dateText(OV)));
    AutoAuditDetailBDS->FieldByName(auditStringNew)->SetValue(auditTextOrNull(newText));
    AutoAuditDetailBDS->Post();
}

void TCustTallyhallAuditForm::YvqResetHiddenAudit()
{
    clearRows(AutoAuditBDS);
    // An inactive dataset is left inactive, since opening it would switch activity details on.
    // Payment date rows are not touched by this reset.
    if (AutoActivityDetailBDS->Active())
        AutoActivityDetailBDS->EmptyDataSet();
}

// ---------------------------------------------------------------------------------------------
// Finish

bool TCustTallyhallAuditForm::nothingToWrite() const
{
    // For a reused transaction the rows loaded from the database count as well. Being empty
    // therefore means that today's earlier changes have all been undone, not merely that this save
    // added none.
    const auto empty = [](TClientDataSet *rows) {
        return !rows->Active() || rows->RecordCount() == 0;
    };
    return empty(AutoAuditBDS) && empty(AutoActivityDetailBDS) && empty(AutoAuditDetailBDS);
}

void TCustTallyhallAuditForm::removeEmptyTransaction(int transactionID)
{
    // Activity details written earlier still say something: the transaction stays for them.
    if (countOf(audit_sql::SActivityDetailCount, transactionID) > 0) {
        // All datasets are empty at this point, so this deletes the stored audit rows and inserts
        // none. The header is then updated to carry the new transaction date.
        writeRows(transactionID, true);
        swMember_Transaction->SQLWriter()->Update();
        return;
    }
    // Its audit rows go with it; they would point at nothing otherwise.
    const auto byKey = [transactionID](TLiteQuery &q) {
        q.ParamByName(auditID).SetAsInteger(transactionID);
    };
    // The dependent rows go first and the header last, so at no moment do rows refer to a missing
    // transaction.
    execute(audit_sql::SDeleteAutoAudit, byKey);
    execute(audit_sql::SDeleteAutoAuditDetail, byKey);
    execute(audit_sql::SDeleteTransaction, byKey);
}

void TCustTallyhallAuditForm::writeRows(int transactionID, bool reused)
{
    const auto byKey = [transactionID](TLiteQuery &q) {
        q.ParamByName(auditID).SetAsInteger(transactionID);
    };
    // A reused transaction's rows are replaced as a whole: delete all, then insert what is in
    // memory. This loses nothing because preparing has loaded the stored rows; skipping that load
    // would wipe the earlier changes of the day.
    if (reused)
        execute(audit_sql::SDeleteAutoAudit, byKey);
    for (AutoAuditBDS->First(); !AutoAuditBDS->Eof(); AutoAuditBDS->Next()) {
        execute(audit_sql::SInsertAutoAudit, [&](TLiteQuery &q) {
            q.ParamByName(auditTransactionTableID).SetAsInteger(transactionID);
            q.ParamByName(auditTableName)
                .SetAsString(AutoAuditBDS->FieldByName(auditTableName)->AsString());
            q.ParamByName(auditFieldName)
                .SetAsString(AutoAuditBDS->FieldByName(auditFieldName)->AsString());
            // The old and new values go through auditSetText so that empty text stays null in the
            // database, just as it is in the dataset.
            auditSetText(q.ParamByName(auditOldValue),
                         AutoAuditBDS->FieldByName(auditOldValue)->AsString());
            auditSetText(q.ParamByName(auditNewValue),
                         AutoAuditBDS->FieldByName(auditNewValue)->AsString());
        });
    }
    // No delete comes first here, unlike for the other two sets, so activity details of earlier
    // saves stay in the database.
    if (AutoActivityDetailBDS->Active()) {
        for (AutoActivityDetailBDS->First(); !AutoActivityDetailBDS->Eof();
             AutoActivityDetailBDS->Next()) {
            execute(audit_sql::SWriteActivityDetail, [&](TLiteQuery &q) {
                q.ParamByName(auditTransactionTableID).SetAsInteger(transactionID);
                q.ParamByName(auditParameterCode)
                    .SetAsString(
                        AutoActivityDetailBDS->FieldByName(auditParameterCode)->AsString());
                auditSetText(q.ParamByName(auditParameterString),
                             AutoActivityDetailBDS->FieldByName(auditParameterString)->AsString());
            });
        }
    }
    // Rows that were not loaded must not be replaced: deleting the stored ones with an empty
    // dataset in hand would lose them.
    if (m_detailLoaded) {
        if (reused)
            execute(audit_sql::SDeleteAutoAuditDetail, byKey);
        for (AutoAuditDetailBDS->First(); !AutoAuditDetailBDS->Eof(); AutoAuditDetailBDS->Next()) {
            execute(audit_sql::SInsertAutoAuditDetail, [&](TLiteQuery &q) {
                q.ParamByName(auditTransactionTableID).SetAsInteger(transactionID);
                for (const QString &name :
                     {auditTableName, auditKeyFieldNames, auditKeyFieldValues, auditFieldName})
                    q.ParamByName(name).SetAsString(
                        AutoAuditDetailBDS->FieldByName(name)->AsString());
                auditSetText(q.ParamByName(auditStringOld),
                             AutoAuditDetailBDS->FieldByName(auditStringOld)->AsString());
                auditSetText(q.ParamByName(auditStringNew),
                             AutoAuditDetailBDS->FieldByName(auditStringNew)->AsString());
            });
        }
    }
}

void TCustTallyhallAuditForm::YvqFinishAuditTransaction()
{
    // The caller's transaction is joined and left open; without one, the transaction and
    // its rows are written together or not at all.
    TransactionScope transaction(updateDatabase());
    TzbvCustomSQLWriter *writer = swMember_Transaction->SQLWriter();
    writer->SetDataset(swMember_Transaction);
    if (nothingToWrite()) {
        // A new transaction without changes leaves no trace in the database, because neither its
        // key nor its header has been made yet. A reused one has lost its last change and is
        // removed.
        if (!NewTrans)
            removeEmptyTransaction(TransactionTableID());
        transaction.commit();
        return;
    }
    int key = TransactionTableID();
    if (NewTrans) {
        // The key is taken only now that there is something to write.
        key = GetUniqueTransactionTableID();
        writer->SetField(swMember_Transaction->FieldByName(auditTransactionTableID), key, false);
        for (TClientDataSet *rows : {AutoAuditBDS, AutoActivityDetailBDS, AutoAuditDetailBDS}) {
            if (!rows->Active())
                continue;
            // Editing during the walk does not disturb the order: the transaction key is not part
            // of any of the three indexes, so a posted row keeps its place.
            for (rows->First(); !rows->Eof(); rows->Next()) {
                rows->Edit();
                rows->FieldByName(auditTransactionTableID)->SetAsInteger(key);
                rows->Post();
            }
        }
        // The header goes in before its rows, which refer to it by key.
        writer->Insert();
        writeRows(key, false);
    } else {
        writeRows(key, true);
        // The header of a reused transaction may have been deleted since it was prepared. The
        // exception leaves before commit(), so the rows just written are not committed by this
        // scope.
        if (!writer->Update())
            throw EzbvRecordNotFoundException(sqlwriter_messages::SRecordNotFound);
    }
    // Activity details are written without a delete, so keeping them would write them again at the
    // next finish. Audit and payment date rows may stay: the next finish replaces the stored ones
    // with them.
    if (AutoActivityDetailBDS->Active())
        AutoActivityDetailBDS->EmptyDataSet();
    transaction.commit();
    // Written: further saves today reuse this transaction by its key.
    NewTrans = false;
    // The key is put back after the clear, because TransactionTableID() and the next update depend
    // on it. This comes after the commit, so a failed finish still counts as a new transaction.
    writer->Clear();
    writer->SetKeyField(swMember_Transaction->FieldByName(auditTransactionTableID), key);
}

// ---------------------------------------------------------------------------------------------
// Forced transaction and history

int TCustTallyhallAuditForm::ForceAuditTransaction(const QString &HiddenAuditActivityCode,
                                                   const QString &HiddenAuditBatchTypeCode,
                                                   const QString &YvqUserID,
                                                   int TargetMemberTableID, TDateTime BatchPeriod,
                                                   int ForceBatchID, TDataSet *SourceMemberDataset)
{
    YvqSetupHiddenAudit(false);
    if (HiddenAuditBatchID == 0 || !batchExists(HiddenAuditBatchID))
        HiddenAuditBatchID = YvqGetHiddenAuditBatchID(HiddenAuditBatchTypeCode, YvqUserID, false,
                                                      QString(), BatchPeriod);
    const int reused = GetAuditTransNo(TargetMemberTableID, YvqUserID, HiddenAuditActivityCode,
                                       HiddenAuditBatchID, BatchPeriod);
    // An existing transaction of today is returned without changes: ForceBatchID and
    // SourceMemberDataset matter just for a new one, and the shared writer is left alone.
    if (reused != 0)
        return reused;

    TzbvCustomSQLWriter *writer = swMember_Transaction->SQLWriter();
    writer->SetDataset(swMember_Transaction);
    // This drops the header a prepare has put into the shared writer, so a forced transaction must
    // not come between a prepare and its finish.
    writer->Clear();
    writer->ClearAllFieldValues();
    const auto field = [this](const char *name) {
        return swMember_Transaction->FieldByName(QLatin1String(name));
    };
    const int key = GetUniqueTransactionTableID();
    writer->SetField(field("TRANSACTION_TABLE_ID"), key, false);
    writer->SetField(field("TRANSACTION_NUMBER"), SHiddenTransactionNumber);
    writer->SetField(field("MEMBER_TABLE_ID"), TargetMemberTableID, false);
    writer->SetField(field("ACTIVITY_CODE"), HiddenAuditActivityCode);
    // A batch given by the caller takes precedence over the hidden one; 0 means none was given.
    writer->SetField(field("TRANSACTION_BATCH_TABLE_ID"),
                     ForceBatchID != 0 ? ForceBatchID : HiddenAuditBatchID, false);
    writer->SetField(field("USER_CODE"), YvqUserID);
    writer->SetField(field("EFFECTIVE_DATE"), BatchPeriod);
    writer->SetField(field("TRANSACTION_DATE"), Now());
    // This comes after the standard fields and before the insert, so that what it sets is part of
    // the same new row. SourceMemberDataset is passed on without a check.
    SetOtherTransactionFields(SourceMemberDataset);
    writer->Insert();
    return key;
}

QString TCustTallyhallAuditForm::YvqGetAuditHistory(const QString &TargetCode, int TargetID)
{
    bindToUpdateConnection(AuditQuery);
    AuditQuery->Close();
    // TargetID is the key of a transaction, not of a member, and TargetCode is compared with the
    // field name of its audit rows.
    AuditQuery->ParamByName(QStringLiteral("Transaction_Table_ID")).SetAsInteger(TargetID);
    AuditQuery->Open();
    const th::ScopeGuard close([this] { AuditQuery->Close(); });
    // The first matching row in the query's order decides. Empty text is returned both when no row
    // matches and when the old value was empty, so the caller cannot tell the two apart.
    for (; !AuditQuery->Eof(); AuditQuery->Next())
        if (AuditQuery->FieldByName(auditFieldName)
                ->AsString()
                .trimmed()
                .compare(TargetCode, Qt::CaseInsensitive) == 0)
            return AuditQuery->FieldByName(auditOldValue)->AsString();
    return QString();
}
