/*
 * Connects the member windows to the dues subsystem through callbacks that look up the data
 * module, the audit form or the batch at the time of the call. Where the module or form is missing
 * they do nothing or return a neutral value, so the windows keep working without auditing. An
 * audited change runs through prepare, the single field entries and finish, in that order.
 */
#include "dues/data/MemberDuesInstall.h"

#include "dues/data/Data.h"
#include "dues/data/yvqAudit.h"
#include "members/core/MemberDuesServices.h"

void InstallMemberDuesServices()
{
    members::MemberDuesServices services;
    services.SetupHiddenAudit = [] {
        if (TDataForm *module = CentralDataForm())
            module->SetupHiddenAudit();
    };
    services.AuditsTable = [](const QString &TableName) {
        return TallyhallAuditForm && TallyhallAuditForm->AuditsTable(TableName);
    };
    services.PrepareAuditTransaction = [](int MemberTableID) {
        if (TDataForm *module = CentralDataForm())
            module->PrepareAuditTransaction(MemberTableID);
    };
    // The service takes Force and the new value before the old one, while the module wants old,
    // new, Force. All the values are reordered here, and a swapped pair of strings would still
    // compile.
    services.AuditMeThis = [](const QString &TableName, const QString &FieldName, bool Force,
                              const QString &NewValue, const QString &OldValue) {
        if (TDataForm *module = CentralDataForm())
            module->AuditMeThis(TableName, FieldName, OldValue, NewValue, Force);
    };
    services.FinishAuditTransaction = [] {
        if (TDataForm *module = CentralDataForm())
            module->FinishAuditTransaction();
    };
    // The module's own reset only sets the audit up again; the gathered rows go here.
    services.ResetHiddenAudit = [] {
        if (TallyhallAuditForm)
            TallyhallAuditForm->YvqResetHiddenAudit();
    };
    services.GetLateFeeOwed = [](int MemberTableID, const QString &DivisionCode,
                                 const QString &DuesCheckOff, const QString &StatusCode) {
        TDataForm *module = CentralDataForm();
        return module
                   ? module->GetLateFeeOwed(MemberTableID, DivisionCode, DuesCheckOff, StatusCode)
                   : Currency();
    };
    // Read at each call, so a batch opened after the install is seen.
    services.LastBatchID = [] { return LastBatchID; };
    members::SetMemberDuesServices(std::move(services));
}
