#pragma once

// The hidden audit trail's writer: each member save that changes an audited field leaves one
// hidden transaction of the member in the user's monthly audit batch, with one AUTO_AUDIT row
// per changed field. The rows gather in memory between prepare and finish and are written in
// the caller's database transaction, so a save that rolls back leaves no audit behind.

#include "platform/core/TDateTime.h"
#include "platform/ui/Forms.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class TClientDataSet;
class TDatabase;
class TDataSet;
class TLiteQuery;
class TzbvSQLWriterDataset;

/// Statement texts of the writer's datasets.
namespace audit_sql {
inline const QString SAuditFields = QStringLiteral("SELECT * FROM AUDIT_FIELDS");
inline const QString SAutoAudit =
    QStringLiteral("SELECT * FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID= :Transaction_Table_ID");
inline const QString SAutoAuditDetail = QStringLiteral(
    "SELECT * FROM AUTO_AUDIT_DETAIL_2 WHERE TRANSACTION_TABLE_ID= :Transaction_Table_ID");
inline const QString SAutoActivityDetail =
    QStringLiteral("SELECT * FROM Activity_Detail_Value WHERE TRANSACTION_TABLE_ID=-1");
inline const QString SAuditTransaction = QStringLiteral(
    "Select First 1 Transaction_Table_ID, EFFECTIVE_DATE, USER_CODE, TRANSACTION_BATCH_TABLE_ID, "
    "ACTIVITY_CODE, TRANSACTION_DATE from Member_Transaction Where Member_Table_ID = "
    ":Member_Table_ID order by Transaction_Date Desc");
inline const QString SBatch =
    QStringLiteral("Select * from Transaction_Batch TB Where  Batch_Type_Code=:Batch_Type_Code and "
                   "Batch_Owner=:Batch_Owner and TB.Batch_Period= :Batch_Period");
/// The batch code travels as a parameter, never as text.
inline const QString SBatchCodeLine = QStringLiteral("AND Batch_Code = :Batch_Code");
inline const QString SAuditQuery =
    QStringLiteral("Select * from Auto_Audit where Transaction_table_ID = :Transaction_Table_ID");
inline const QString SInsertBatch = QStringLiteral(
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, BATCH_DATE, "
    "BATCH_PERIOD, BATCH_OWNER, BATCH_TYPE_CODE, RECONCILED, RECONCILE_DATE) VALUES "
    "(:TRANSACTION_BATCH_TABLE_ID, :BATCH_CODE, :BATCH_DATE, :BATCH_PERIOD, :BATCH_OWNER, "
    ":BATCH_TYPE_CODE, 'T', :RECONCILE_DATE)");
inline const QString SBatchExists =
    QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = :ID");
inline const QString SInsertAutoAudit = QStringLiteral(
    "INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, OLD_VALUE, NEW_VALUE) "
    "VALUES (:TRANSACTION_TABLE_ID, :TABLE_NAME, :FIELD_NAME, :OLD_VALUE, :NEW_VALUE)");
inline const QString SDeleteAutoAudit =
    QStringLiteral("DELETE FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = :ID");
inline const QString SInsertAutoAuditDetail = QStringLiteral(
    "INSERT INTO AUTO_AUDIT_DETAIL_2 (TRANSACTION_TABLE_ID, TABLE_NAME, KEY_FIELD_NAMES, "
    "KEY_FIELD_VALUES, FIELD_NAME, PARAMETER_STRING_OLD, PARAMETER_STRING_NEW) VALUES "
    "(:TRANSACTION_TABLE_ID, :TABLE_NAME, :KEY_FIELD_NAMES, :KEY_FIELD_VALUES, :FIELD_NAME, "
    ":PARAMETER_STRING_OLD, :PARAMETER_STRING_NEW)");
inline const QString SDeleteAutoAuditDetail =
    QStringLiteral("DELETE FROM AUTO_AUDIT_DETAIL_2 WHERE TRANSACTION_TABLE_ID = :ID");
inline const QString SWriteActivityDetail = QStringLiteral(
    "UPDATE OR INSERT INTO ACTIVITY_DETAIL_VALUE (TRANSACTION_TABLE_ID, PARAMETER_CODE, "
    "PARAMETER_STRING) VALUES (:TRANSACTION_TABLE_ID, :PARAMETER_CODE, :PARAMETER_STRING) "
    "MATCHING (TRANSACTION_TABLE_ID, PARAMETER_CODE)");
inline const QString SActivityDetailCount =
    QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_DETAIL_VALUE WHERE TRANSACTION_TABLE_ID = :ID");
inline const QString SDeleteTransaction =
    QStringLiteral("DELETE FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = :ID");
} // namespace audit_sql

/// Fixed texts of the hidden audit.
namespace audit_texts {
/// The number every hidden transaction carries.
inline const QString SHiddenTransactionNumber = QStringLiteral("-999");
/// The field recorded whether AUDIT_FIELDS lists it or not.
inline const QString SAlwaysAuditedField = QStringLiteral("E_MEMBER_ID");
inline const QString SBatchCodePrefix = QStringLiteral("MEMBER AUDIT - ");
inline const QString SBatchCodeSeparator = QStringLiteral(" - ");
inline const QString SBatchPeriodFormat = QStringLiteral("mm/yy");
inline const QString SPaymentDateTable = QStringLiteral("MEMBER_PAYMENT_DATE");
inline const QString SPaymentDateKeyNames = QStringLiteral("CHARGE_CODE");
} // namespace audit_texts

/// The audit writer. Non-visual; the central data module owns it.
///
/// Use per member save: YvqPrepareAuditTransaction, YvqAuditMeThis for each changed field,
/// YvqFinishAuditTransaction. Every statement runs on the main connection's update connection,
/// inside the caller's transaction when one is open (left open and uncommitted), otherwise in
/// one of the writer's own that each step commits. Database errors pass to the caller.
class TCustTallyhallAuditForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustTallyhallAuditForm(QWidget *AOwner = nullptr);
    ~TCustTallyhallAuditForm() override;

    /// The user's hidden-audit batch; 0 until found. Kept for the program run.
    int HiddenAuditBatchID = 0;
    /// The prepared transaction is new (it has no key until it is written).
    bool NewTrans = false;

    // ---- components
    TLiteQuery *AuditFieldsBDS;
    /// The audit rows of the prepared transaction (in memory until finished).
    TClientDataSet *AutoAuditBDS;
    /// The keyed detail rows of the prepared transaction (in memory until finished).
    TClientDataSet *AutoAuditDetailBDS;
    /// New activity detail values for the prepared transaction; callers append rows.
    TClientDataSet *AutoActivityDetailBDS;
    TLiteQuery *AuditTransactionQuery;
    TLiteQuery *BatchQuery;
    TLiteQuery *AuditQuery;
    /// The hidden transaction's row; a caller may set further fields (COMMENTS) before finish.
    TzbvSQLWriterDataset *swMember_Transaction;

    // ---- virtual operations, in slot order
    /// A key for a new hidden transaction: a random one that no row holds.
    virtual int GetUniqueTransactionTableID();
    /// A key for a new hidden-audit batch: a random one that no row holds.
    virtual int GetTransactionBatchTableID();
    virtual void SetTemporaryTransTableID() {}
    virtual void SetOtherTransactionFields(TDataSet *SourceDataset) { Q_UNUSED(SourceDataset); }
    /// Writes the prepared transaction and its rows, or removes a reused one left empty.
    virtual void YvqFinishAuditTransaction();
    /// Finds the member's reusable hidden transaction of today or starts a new one.
    virtual void YvqPrepareAuditTransaction(const QString &HiddenAuditActivityCode,
                                            const QString &HiddenAuditBatchTypeCode,
                                            const QString &YvqUserID, int TargetMemberTableID,
                                            TDateTime BatchPeriod);
    /// The first time only: reads which fields are audited and, when asked, opens the
    /// activity detail rows.
    virtual void YvqSetupHiddenAudit(bool OpenActivityDetail);

    // ---- operations
    /// The key of the user's batch of that type and period, made (closed) when missing.
    int YvqGetHiddenAuditBatchID(const QString &HiddenAuditBatchTypeCode, const QString &YvqUserID,
                                 bool SearchByBatchCode, const QString &BatchCode,
                                 TDateTime BatchPeriod);
    /// The member's latest transaction when it is this user's hidden transaction of today in
    /// that batch and period; else 0.
    int GetAuditTransNo(int TargetMTID, const QString &YvqUserID,
                        const QString &HiddenAuditActivityCode, int AHiddenAuditBatchID,
                        TDateTime BatchPeriod);
    /// Records one changed field (values as text) in the prepared transaction.
    void YvqAuditMeThis(const QString &TN, const QString &FN, const QString &OV, const QString &NV,
                        bool Force);
    /// Records one changed payment date of a charge code in the prepared transaction.
    void YvqAuditMeThisPaymentDate(const QString &KFV, const QString &FN, TDateTime OV,
                                   TDateTime NV);
    /// Writes a hidden transaction at once (or answers the reusable one) and returns its key.
    int ForceAuditTransaction(const QString &HiddenAuditActivityCode,
                              const QString &HiddenAuditBatchTypeCode, const QString &YvqUserID,
                              int TargetMemberTableID, TDateTime BatchPeriod, int ForceBatchID,
                              TDataSet *SourceMemberDataset);
    /// Drops the rows gathered so far.
    void YvqResetHiddenAudit();
    /// The old value recorded for field TargetCode in hidden transaction TargetID; empty when
    /// there is none.
    QString YvqGetAuditHistory(const QString &TargetCode, int TargetID);

    /// The key of the prepared transaction (0 while a new one is unwritten).
    int TransactionTableID() const;
    /// Whether the audit-field list names a field of the table (read at set-up).
    bool AuditsTable(const QString &TableName) const;

protected:
    /// The connection every statement of the writer runs on.
    QString updateDatabaseName() const;
    TDatabase &updateDatabase() const;
    /// Runs `sql` with the parameters `fill` sets; answers the rows affected.
    int execute(const QString &sql, const std::function<void(TLiteQuery &)> &fill);
    int countOf(const QString &sql, int id);
    /// The writer's query for `sql` on the update connection, its parameters cleared: inside a
    /// transaction the one the connection keeps prepared until that transaction ends, else
    /// `own`, made for this call.
    TLiteQuery &statement(const QString &sql, std::unique_ptr<TLiteQuery> &own);

private:
    void bindToUpdateConnection(TLiteQuery *query) const;
    bool batchExists(int batchID);
    void loadAuditRows(int transactionID);
    void loadDetailRows(int transactionID);
    void clearRows(TClientDataSet *rows);
    bool nothingToWrite() const;
    void removeEmptyTransaction(int transactionID);
    void writeRows(int transactionID, bool reused);

    QSet<QString> m_auditedFields;
    bool m_setupDone = false;
    int m_detailLoadedFor = 0;
    bool m_detailLoaded = false;
};
