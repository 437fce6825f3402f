#pragma once

// Saving and reverting the transaction repair's cached datasets. "Save All" writes every
// dataset's change log and the hidden audit rows of every changed field in one database
// transaction: a failure in any dataset leaves the database as it was and every change still
// cached for another try. Nothing here checks the rows against each other; the repair writes
// what the user edited.

#include <QString>
#include <vector>

class TCustomClientDataSet;
class TSQLConnection;
struct TDeltaPacket;

namespace dues {

/// Messages of the repair, byte for byte.
namespace transrepair_messages {
inline const QString SCaption =
    QStringLiteral("Transaction Medic - WARNING - You could make a terrible mess if you don't know "
                   "what you are doing!");
inline const QString SDeleteMember =
    QStringLiteral("You don't really want to delete a member record do you?");
/// Refuses the window to anyone but an administrator.
inline const QString SAdministratorsOnly =
    QStringLiteral("Only an administrator may repair transactions.");
/// Opens a failed "Save All"; the engine's message follows.
inline const QString SNothingSaved =
    QStringLiteral("Nothing was saved; every change is still waiting to be saved.\n\n");
} // namespace transrepair_messages

/// Statements of the repair's datasets (parameters bound by name).
namespace transrepair_sql {
inline const QString SChargePaid = QStringLiteral(
    "Select\nC.*\nfrom Charge C\nJoin Payment P on\nP.Payment_table_ID = C.Payment_Table_ID\n"
    "Join Member_Transaction T on\nT.Transaction_tAble_ID = p.Transaction_Table_ID\nwhere \n"
    "t.Transaction_Table_ID = :TransactionTableID");
inline const QString SChargeMade =
    QStringLiteral("Select * from Charge where Transaction_Table_ID = :TransactionTableID");
inline const QString SChargeItem =
    QStringLiteral("Select I.* from \nCharge_item I \n Join\nCharge C\non I.Charge_Table_ID = "
                   "C.charge_table_id\nwhere\nC.Transaction_Table_ID =  :TransactionTableID\nor \n"
                   "C.Payment_Table_ID = \n   (Select P.Payment_Table_ID from Payment P where "
                   "P.Transaction_Table_ID = :TransactionTableID)");
inline const QString SPayment =
    QStringLiteral("Select * from Payment where Transaction_Table_ID = :TransactionTableID");
inline const QString STrans = QStringLiteral(
    "Select * from Member_Transaction  where Transaction_Table_ID =  :TransactionTAbleID");
inline const QString SMember =
    QStringLiteral("Select * from Member where Member_Table_ID = :memberTableID");
inline const QString SPaidThru =
    QStringLiteral("Select * from Member_Payment_Date where Member_Table_ID = :MemberTableID");
inline const QString SAudit =
    QStringLiteral("Select * from Auto_Audit where Transaction_Table_ID = :TransactionTableID");
inline const QString SAutoAuditDetail = QStringLiteral(
    "SELECT * FROM AUTO_AUDIT_DETAIL_2\nWHERE TRANSACTION_TABLE_ID=:TRANSACTION_TABLE_ID");
inline const QString SActivityDetail = QStringLiteral(
    "Select * from Activity_Detail_Value where Transaction_Table_ID = :TransactionTableID");
inline const QString SWorkingFee =
    QStringLiteral("Select * from WORKING_FEE Where PAYMENT_Table_ID = :PAYMENT_Table_ID");
inline const QString SMemberChargeStatus =
    QStringLiteral("Select * from Member_CHARGE_STATUS \nwhere Member_Table_ID = :MemberTableID");
} // namespace transrepair_sql

/// The bits of CHARGE.CONTROL_FLAG the flag menu sets and clears, with their captions.
struct ChargeFlagItem
{
    QString Caption;
    int Value;
};
/// The base window's items, then the edition's two.
const std::vector<ChargeFlagItem> &ChargeFlagItems();

/// One changed field as the hidden audit trail records it (values as text; an inserted row has
/// no old values, a deleted one no new values).
struct RepairAuditEntry
{
    QString Table;
    QString Field;
    QString OldValue;
    QString NewValue;
};

/// The audit entries of one dataset's change log: every changed field of a modified row, every
/// field with a value of an inserted or deleted row.
std::vector<RepairAuditEntry> RepairAuditEntries(const QString &table, const TDeltaPacket &delta);

/// The hidden audit trail as "Save All" uses it; every call runs in the save's transaction.
class ITransRepairAudit
{
public:
    virtual ~ITransRepairAudit();
    /// Starts the hidden audit transaction of the member.
    virtual void Prepare(int memberTableID) = 0;
    virtual void Record(const RepairAuditEntry &entry) = 0;
    /// Writes the rows recorded since Prepare.
    virtual void Finish() = 0;
};

/// A cached dataset of the repair and the table it writes.
struct TransRepairDataset
{
    TCustomClientDataSet *DataSet = nullptr;
    QString TableName;
};

/// Posts pending edits and tells whether any dataset holds unsaved changes.
bool RepairChangesPending(const std::vector<TransRepairDataset> &datasets);

/// "Save All": posts pending edits, then in one transaction on `connection` (the datasets'
/// own) applies every change log in the order given and records every changed field through
/// `audit` under the member. Raises the first error; nothing is written then and every change
/// log stays as it was.
void SaveAllRepairs(TSQLConnection &connection, const std::vector<TransRepairDataset> &datasets,
                    int memberTableID, ITransRepairAudit &audit);

/// "Revert": cancels pending edits and discards every change log.
void CancelAllRepairs(const std::vector<TransRepairDataset> &datasets);

} // namespace dues
