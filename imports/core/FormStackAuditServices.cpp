/*
 * Gathers the column changes reported while one submission is imported and writes them out as an
 * audit batch, a member transaction and one row per change. Create loads the list of audited
 * columns, AddAudit filters reported changes against that list into memory, and WriteAudits sends
 * the result to the database. The transaction row carries the batch key and each audit row carries
 * the transaction key, so both keys are drawn on first use and then kept in the instance. The user
 * code is cached in the same way, with empty meaning not yet known.
 */
#include "imports/core/FormStackAuditServices.h"

#include "controls/core/zbvPeriods.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "imports/core/ConfigurationSql.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"

using namespace formstackaudit_messages;
using namespace formstackaudit_sql;

namespace {

/// Audit values as text, NULL as an empty one, cut to the width of the audit columns.
Variant auditText(const Variant &value)
{
    // A 300-character value keeps its first 256 characters, so two long values that differ only
    // after that point look the same in the audit row.
    return Variant(value.isNull() ? QString() : value.toString().left(256));
}

} // namespace

std::shared_ptr<TFormStackAuditServices>
TFormStackAuditServices::Create(IImportServicesPtr importServices)
{
    // The constructor is protected, which std::make_shared cannot reach, hence the plain new.
    std::shared_ptr<TFormStackAuditServices> services(
        new TFormStackAuditServices(std::move(importServices)));
    // Runs on the finished object, because a virtual call inside the constructor would not reach
    // an override. Until it has run, FAuditFields is empty and AddAudit drops each change.
    services->InitAuditFields();
    return services;
}

TFormStackAuditServices::TFormStackAuditServices(IImportServicesPtr importServices)
    : FImportServices(std::move(importServices))
{
}

QString TFormStackAuditServices::databaseName() const
{
    // GenerateKey takes a database name, not a connection, so the object has to be a TDatabase. A
    // null connection fails the cast as well and ends in the same exception.
    auto *database = qobject_cast<TDatabase *>(FImportServices->GetDatabase());
    if (!database)
        throw EFormStackAudit(sql_messages::SMissingSQLConnection);
    return database->DatabaseName();
}

void TFormStackAuditServices::InitAuditFields()
{
    // Without the clearing, a second call would double the entries, and AddAudit would then keep
    // each change twice.
    FAuditFields.clear();
    // The audited columns are the same for every submission of a run.
    TDataSet &rows = FImportServices->RunConstantRows(SAuditFields);
    // The rows belong to the run and may have been walked before, so the loop rewinds them first.
    // Names are trimmed because AddAudit compares them exactly, and a padded name would not match.
    for (rows.First(); !rows.Eof(); rows.Next())
        FAuditFields.emplace_back(rows.Fields()[0]->AsString().trimmed(),
                                  rows.Fields()[1]->AsString().trimmed());
}

void TFormStackAuditServices::AddAudit(const TAuditedField &auditedField, const Variant &oldValue,
                                       const Variant &newValue)
{
    // The new value is handed over ahead of the old one, the reverse of this method's own
    // parameter order.
    for (const TAuditedField &audited : FAuditFields)
        if (audited.FTableName == auditedField.FTableName &&
            audited.FFieldName == auditedField.FFieldName)
            FAuditsList.emplace_back(auditedField, newValue, oldValue);
}

int TFormStackAuditServices::GetTransId()
{
    // Zero means no key has been drawn. Later calls return the same number, which ties the audit
    // rows to their transaction.
    if (FTransId == 0)
        FTransId = GenerateKey(databaseName(), QStringLiteral("MEMBER_TRANSACTION"),
                               QStringLiteral("TRANSACTION_TABLE_ID"), true);
    return FTransId;
}

int TFormStackAuditServices::GetAuditBatchId()
{
    if (FBatchId == 0)
        FBatchId = GenerateKey(databaseName(), QStringLiteral("TRANSACTION_BATCH"),
                               QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), true);
    return FBatchId;
}

QString TFormStackAuditServices::GetAuditBatchName()
{
    return SBatchName + DateToStr(Date());
}

QDate TFormStackAuditServices::GetAuditBatchPeriod()
{
    // An option read once for the run, as the audited columns are.
    TDataSet &rows = FImportServices->RunConstantRows(SDefaultPeriod);
    rows.First();
    // A missing option row counts as null and so leads to the month's end.
    const Variant value =
        rows.IsEmpty() || rows.Fields().Count() == 0 ? Variant::null() : rows.Fields()[0]->Value();
    if (!value.isNull() && !value.toString().trimmed().isEmpty()) {
        try {
            const TDateTime period = StrToDate(value.toString().trimmed());
            // A date of zero is treated as no setting, just like a blank option.
            if (double(period) != 0.0)
                return period.toDate();
        } catch (const Exception &) {
            // Not a date: the month's end below.
        }
    }
    return ForcePeriod(Date(), ptMonthly).toDate();
}

QString TFormStackAuditServices::GetUserCode()
{
    // The import services read the session's user once for the run, with the same statement.
    if (FUserCode.isEmpty())
        FUserCode = FImportServices->GetUserCode();
    // Second source, for import services that know no user. If this gives nothing either, the
    // field stays empty and the next call asks both again.
    if (FUserCode.isEmpty()) {
        const Variant user = importsql::SelectValue(*FImportServices->GetDatabase(), SUserCode);
        FUserCode = user.isNull() ? QString() : user.toString().trimmed();
    }
    return FUserCode;
}

void TFormStackAuditServices::InsertNewAuditBatch(int batchId)
{
    importsql::Execute(*FImportServices->GetDatabase(), SInsertBatch,
                       {{QStringLiteral("id"), Variant(batchId)},
                        {QStringLiteral("code"), Variant(GetAuditBatchName())},
                        {QStringLiteral("date"), Variant(Date())},
                        {QStringLiteral("owner"), Variant(GetUserCode())},
                        {QStringLiteral("period"), Variant(GetAuditBatchPeriod())},
                        {QStringLiteral("typeCode"), Variant(SBatchType)},
                        {QStringLiteral("reconciled"), Variant(QStringLiteral("F"))}});
}

void TFormStackAuditServices::CreateMemberTransaction(int transId)
{
    const TMemberInfo member = FImportServices->GetMemberInfo();
    // One reading of the clock serves all four date columns, so they cannot differ within a row.
    const Variant now(Now());
    // Without a target the row is written with member key 0.
    const Variant target = FImportServices->GetTargetId();
    // USER_CODE goes through this class's GetUserCode with its second source, while LAST_EDIT_USER
    // takes the import services' answer directly.
    importsql::Execute(
        *FImportServices->GetDatabase(), SInsertMemberTransaction,
        {{QStringLiteral("ttid"), Variant(transId)},
         {QStringLiteral("mtid"), Variant(int(target.isNull() ? 0 : target.toInt64()))},
         {QStringLiteral("tbtid"), Variant(GetAuditBatchId())},
         {QStringLiteral("tDate"), now},
         {QStringLiteral("eDate"), now},
         {QStringLiteral("tNum"), Variant(-1)},
         {QStringLiteral("user"), Variant(GetUserCode())},
         {QStringLiteral("status"), Variant(65536)},
         {QStringLiteral("snapCardNum"), Variant(member.FCardNumber)},
         {QStringLiteral("snapMemType"), Variant(member.FMemberType)},
         {QStringLiteral("snapLastName"), Variant(member.FLastName)},
         {QStringLiteral("snapFirstName"), Variant(member.FFirstName)},
         {QStringLiteral("snapMemberId"), Variant(member.FSafeMemberId)},
         {QStringLiteral("snapMI"), Variant(member.FMI)},
         {QStringLiteral("snapSuffix"), Variant(member.FSuffix)},
         {QStringLiteral("cdate"), now},
         {QStringLiteral("leUser"), Variant(FImportServices->GetUserCode())},
         {QStringLiteral("leDate"), now}});
}

void TFormStackAuditServices::InsertAudits()
{
    // The list stays filled after the loop, so another call would write the same changes again.
    for (const TAudit &audit : FAuditsList) {
        try {
            importsql::Execute(*FImportServices->GetDatabase(), SInsertAudit,
                               {{QStringLiteral("ttid"), Variant(GetTransId())},
                                {QStringLiteral("table"), Variant(audit.FAuditedField.FTableName)},
                                {QStringLiteral("field"), Variant(audit.FAuditedField.FFieldName)},
                                {QStringLiteral("old"), auditText(audit.FOldValue)},
                                {QStringLiteral("new"), auditText(audit.FNewValue)}});
        } catch (const Exception &e) {
            // The first failing row ends the loop. The exception also leaves WriteAudits before
            // the batch is closed.
            throw EFormStackAudit(SAuditNotWritten.arg(
                audit.FAuditedField.FTableName, audit.FAuditedField.FFieldName, e.Message()));
        }
    }
}

bool TFormStackAuditServices::WriteAudits(QString &msg)
{
    // The member transaction names its batch, so the batch row goes first, once.
    if (!m_batchWritten) {
        InsertNewAuditBatch(GetAuditBatchId());
        // Set only after the insert has returned, so a later call tries a failed insert again,
        // with the key already held in FBatchId.
        m_batchWritten = true;
    }
    CreateMemberTransaction(GetTransId());
    InsertAudits();
    // Reconciled, as an audit batch is, once nothing more goes into it.
    importsql::Execute(*FImportServices->GetDatabase(), SCloseBatch,
                       {{QStringLiteral("id"), Variant(GetAuditBatchId())}});
    // Failure is reported by exception alone; the result is never false.
    msg = SSuccess;
    return true;
}
