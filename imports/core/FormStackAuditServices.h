#pragma once

// The audit of the online-form import: the changes handlers report for audited columns
// (AUDIT_FIELDS) become one member transaction of activity "CN" and one AUTO_AUDIT row per
// change, under an audit batch of their own.

#include "imports/core/ImportContracts.h"

#include <QString>
#include <memory>
#include <vector>

/// Messages of the import audit.
namespace formstackaudit_messages {
inline const QString SSuccess = QStringLiteral("Success");
inline const QString SBatchName = QStringLiteral("Formstack Import Audits ");
/// %1 the audited table, %2 its column, %3 the engine's reason.
inline const QString SAuditNotWritten =
    QStringLiteral("The audit of %1.%2 could not be written: %3");
} // namespace formstackaudit_messages

/// Statement texts of the import audit.
namespace formstackaudit_sql {
inline const QString SAuditFields =
    QStringLiteral("SELECT TABLE_NAME,FIELD_NAME FROM AUDIT_FIELDS");
inline const QString SInsertMemberTransaction = QStringLiteral(
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID,MEMBER_TABLE_ID,ACTIVITY_CODE,"
    "TRANSACTION_BATCH_TABLE_ID,TRANSACTION_DATE,EFFECTIVE_DATE,TRANSACTION_NUMBER,USER_CODE,"
    "STATUS,SNAP_CARD_NUMBER,SNAP_MEMBER_TYPE,SNAP_LAST_NAME,SNAP_FIRST_NAME,SNAP_MEMBER_ID,"
    "SNAP_MI,SNAP_NAME_SUFFIX,CREATE_DATE,LAST_EDIT_USER,LAST_EDIT_DATE) VALUES(:ttid,:mtid,'CN',"
    ":tbtid,:tDate,:eDate,:tNum,:user,:status,:snapCardNum,:snapMemType,:snapLastName,"
    ":snapFirstName,:snapMemberId,:snapMI,:snapSuffix,:cdate,:leUser,:leDate)");
inline const QString SInsertAudit =
    QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID,TABLE_NAME,FIELD_NAME,OLD_VALUE,"
                   "NEW_VALUE) VALUES(:ttid, :table, :field, :old, :new)");
inline const QString SInsertBatch = QStringLiteral(
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID,BATCH_CODE,BATCH_DATE,BATCH_OWNER,"
    "BATCH_PERIOD,BATCH_TYPE_CODE,RECONCILED)VALUES (:id,:code,:date,:owner,:period,:typeCode,"
    ":reconciled)");
/// The audit batch is closed once its member transaction is in (a closed batch takes none).
inline const QString SCloseBatch = QStringLiteral(
    "UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE TRANSACTION_BATCH_TABLE_ID = :id");
inline const QString SDefaultPeriod =
    QStringLiteral("SELECT OPTION_VALUE FROM OPTION_VALUE WHERE OPTION_CODE = 'DefaultPeriod'");
/// The session's user as the login registered it; the engine's user where none did.
inline const QString SUserCode = QStringLiteral(
    "select coalesce((select first 1 wus.LOCAL_USER_NAME from ZBV_USER_SESSION wus where "
    "wus.ATTACHMENT_ID = current_connection order by wus.LOGIN_TIME desc), current_user) from "
    "RDB$DATABASE");
inline const QString SBatchType = QStringLiteral("FORMSTACKUPDATE");
} // namespace formstackaudit_sql

/// IAuditServices of one import of one submission. Keys are drawn with GenerateKey (one
/// generator step each, so two workstations never share one) once per instance; the statements
/// run in the connection's open transaction, which is the submission's.
class TFormStackAuditServices : public IAuditServices
{
public:
    /// Makes the services and takes AUDIT_FIELDS as the run's import services read it
    /// (through InitAuditFields, so a subclass's override is the one called).
    static std::shared_ptr<TFormStackAuditServices> Create(IImportServicesPtr importServices);

    /// Writes the audit batch (once per instance), the member transaction (also without a
    /// change) and one AUTO_AUDIT row per change, then closes the batch; `msg` becomes
    /// "Success". Raises
    /// EFormStackAudit naming the table and column of an audit row that could not be written.
    bool WriteAudits(QString &msg) override;
    int GetAuditBatchId() override;
    QString GetAuditBatchName() override;
    /// OPTION_VALUE "DefaultPeriod" (as the run's import services read it) when it holds a
    /// date; otherwise the end of this month.
    QDate GetAuditBatchPeriod() override;
    IImportServicesPtr GetImportServices() override { return FImportServices; }
    int GetTransId() override;
    QString GetUserCode() override;
    void CreateMemberTransaction(int transId) override;
    void InsertAudits() override;
    void InitAuditFields() override;
    /// The batch row, still open so that its member transaction can be added.
    void InsertNewAuditBatch(int batchId) override;
    /// Keeps the change once for every AUDIT_FIELDS entry of the table and column (compared
    /// with case); others are dropped.
    void AddAudit(const TAuditedField &auditedField, const Variant &oldValue,
                  const Variant &newValue) override;

    /// The changes kept so far.
    const std::vector<TAudit> &Audits() const { return FAuditsList; }

protected:
    explicit TFormStackAuditServices(IImportServicesPtr importServices);

    std::vector<TAuditedField> FAuditFields;
    std::vector<TAudit> FAuditsList;
    IImportServicesPtr FImportServices;
    int FBatchId = 0;
    int FTransId = 0;
    QString FUserCode;
    bool m_batchWritten = false;

private:
    QString databaseName() const;
};
