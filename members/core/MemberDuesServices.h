#pragma once

// What the member windows use of the dues subsystem, which comes later than the member records:
// the hidden audit of member changes, the late fee a member owes and the user's working batch.
// The dues subsystem registers the real services at start-up; until then nothing is audited, no
// late fee is owed and there is no working batch.

#include "platform/core/Decimal.h"

#include <QString>
#include <functional>

namespace members {

struct MemberDuesServices
{
    /// Prepares the hidden audit trail (batch type "MEM", activity code "CN") once per run.
    std::function<void()> SetupHiddenAudit;
    /// Whether the audit-field list names the table (only such tables are audited field by field).
    std::function<bool(const QString &TableName)> AuditsTable;
    /// Finds or starts the member's audit transaction; its rows are kept until finished. Joins
    /// the transaction the caller holds on the update connection.
    std::function<void(int MemberTableID)> PrepareAuditTransaction;
    /// Records one changed field in the prepared audit transaction (values as text).
    std::function<void(const QString &TableName, const QString &FieldName, bool Force,
                       const QString &NewValue, const QString &OldValue)>
        AuditMeThis;
    /// Writes the prepared audit transaction's rows (in the caller's transaction when one is open).
    std::function<void()> FinishAuditTransaction;
    /// Drops the rows gathered for the prepared audit transaction (after a failed save).
    std::function<void()> ResetHiddenAudit;
    /// The late fee the member owes: above 0.001, else 0.
    std::function<Currency(int MemberTableID, const QString &DivisionCode,
                           const QString &DuesCheckOff, const QString &StatusCode)>
        GetLateFeeOwed;
    /// The user's working batch key; 0 when there is none.
    std::function<int()> LastBatchID;
};

void SetMemberDuesServices(MemberDuesServices Services);
const MemberDuesServices &GetMemberDuesServices();

} // namespace members
