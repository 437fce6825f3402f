/*
 * Removes the charges of a batch that are not yet applied and winds the members' stored
 * charge-through dates back to match. DeleteBatch first copies the charges and the charge type
 * rules into memory under a read-only transaction, then works through that copy in a write
 * transaction that is committed and restarted group by group. For each charge it compares the
 * member's stored dates with the charge's own to decide whether the row may go and whether the
 * date moves. The list must run newest first within a member and code, since each deletion makes
 * the next older charge the latest one.
 */
#include "processes/core/ChargeBatchDeletion.h"

#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <vector>

namespace processes {

namespace charge_deletion_messages {
QString ConfirmDelete(int chargeCount, int allChargeCount)
{
    QString text =
        QStringLiteral("This will delete ") +
        FormatFloat(QStringLiteral("#,##0"), double(chargeCount)) + QStringLiteral(" of ") +
        FormatFloat(QStringLiteral("#,##0"), double(allChargeCount)) + QStringLiteral(" records.") +
        QStringLiteral("\n\n") + QStringLiteral("Deleted charges cannot be restored. ");
    // Differing counts mean part of the batch is already applied, so the batch row will outlive
    // the deletion.
    if (chargeCount != allChargeCount)
        text += QStringLiteral("\n\n") + QStringLiteral("The Charge Batch and some Charges will ") +
                QStringLiteral("not be deleted because some charges have been paid. ");
    return text + QStringLiteral("\n\n") + QStringLiteral("Continue?");
}

// The sign belongs to the number format, so with "$" as CurrencyString a negative total reads like
// "$-1,234.50".
QString BatchDetails(int count, const Decimal &total)
{
    return QStringLiteral("Total Charges in Batch: ") +
           FormatFloat(QStringLiteral("#,##0"), double(count)) + QStringLiteral("\n\n") +
           QStringLiteral("Total Charge Amount: ") + FormatSettings.CurrencyString +
           FormatCurr(QStringLiteral("#,##0.00;-#,##0.00"), total);
}
} // namespace charge_deletion_messages

namespace {

// Uses the same APPLIED test as the list and the delete statement, so the three agree on which
// rows qualify. A NULL in APPLIED fails the comparison and leaves the row out.
const QString countSQL =
    QStringLiteral("SELECT COUNT(*)\nFROM CHARGE C\nWHERE   (C.APPLIED <> 'T') AND\n"
                   "      (C.CHARGE_BATCH_TABLE_ID = ?)");
const QString batchDetailsSQL = QStringLiteral(
    "Select Count(*), Sum(Charge_Amount) \nfrom Charge\nWhere Charge_Batch_Table_ID = ?");
// DESC on PAID_THRU_DATE is essential: for a continuous code, an older charge read first would not
// match the member's date and would be kept.
const QString deleteChargeBatchSQL = QStringLiteral(
    "SELECT C.CHARGE_TABLE_ID, C.PAID_THRU_DATE, C.MEMBER_TABLE_ID, CHARGE_QUANTITY,\n"
    "                C.CHARGE_CODE\nFROM CHARGE C\nWHERE (C.APPLIED <> 'T') AND\n"
    "      (C.CHARGE_BATCH_TABLE_ID = ?)\nORDER BY MEMBER_TABLE_ID, CHARGE_CODE, PAID_THRU_DATE "
    "DESC");
const QString currentMPDSQL =
    QStringLiteral("SELECT D.Paid_Thru_Date, D.Charge_Thru_Date\nfrom Member_Payment_Date D\n"
                   "where D.Member_Table_ID=?\nand D.Charge_Code=?");
const QString chargeTypeSQL =
    QStringLiteral("Select Charge_Code, Paid_Thru_Flags, Date_Variable_Type from Charge_Type");
const QString updateMPDSQL = QStringLiteral(
    "UPDATE MEMBER_PAYMENT_DATE\nSET CHARGE_THRU_DATE = ?\nWHERE (MEMBER_TABLE_ID = ?) AND\n"
    "              (CHARGE_CODE = ?)");
// Items go with their charge through the foreign key's cascade; history rows carry no key.
const QString deleteHistorySQL =
    QStringLiteral("DELETE FROM MEMBER_HISTORY WHERE CHARGE_TABLE_ID = ?");
// APPLIED is tested again here so that the affected-row count reveals a charge applied since the
// list was read.
const QString deleteChargeSQL =
    QStringLiteral("DELETE FROM CHARGE\nWHERE CHARGE_TABLE_ID = ? AND APPLIED <> 'T'");
const QString remainingSQL =
    QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE CHARGE_BATCH_TABLE_ID = ?");
const QString deleteBatchSQL =
    QStringLiteral("DELETE FROM CHARGE_BATCH WHERE CHARGE_BATCH_TABLE_ID = ?");

// Bit tested in Paid_Thru_Flags; when it is set, charges of the code can be deleted whatever the
// member's dates are.
constexpr int nonContinuousFlag = 4096;

struct PendingCharge
{
    int ChargeTableId = 0;
    // Stays invalid when the column is NULL; the date comparison in DeleteBatch relies on that.
    QDateTime PaidThruDate;
    int MemberTableId = 0;
    int Quantity = 0;
    QString ChargeCode;
};

struct ChargeTypeInfo
{
    bool Continuous = true;
    TzbvPeriodType PeriodType = ptMonthly;
};

fb::TransactionOptions chargeDeletionReadOnly()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    return o;
}

} // namespace

using namespace charge_deletion_messages;

ChargeBatchDeletion::ChargeBatchDeletion(fb::Attachment &attachment) : m_db(attachment) {}

int ChargeBatchDeletion::UnpaidCount(int chargeBatchId)
{
    fb::Transaction t(m_db, chargeDeletionReadOnly());
    return m_db.queryValue(t, countSQL, {chargeBatchId}).toInt();
}

// Counts applied and unapplied charges alike. SUM over no rows gives NULL, which becomes a default
// Decimal.
ChargeBatchTotals ChargeBatchDeletion::BatchDetails(int chargeBatchId)
{
    fb::Transaction t(m_db, chargeDeletionReadOnly());
    fb::Statement q(m_db, t, batchDetailsSQL);
    q.setValues({chargeBatchId});
    fb::ResultSet r = q.openCursor();
    ChargeBatchTotals totals;
    if (r.fetchNext()) {
        totals.Count = r.asInt(0);
        totals.Total = r.isNull(1) ? Decimal() : r.asDecimal(1);
    }
    return totals;
}

ChargeDeletionResult ChargeBatchDeletion::DeleteBatch(int chargeBatchId)
{
    // The list is read up front: the deleting transaction commits in groups, which would close
    // a cursor held in it.
    std::vector<PendingCharge> charges;
    QHash<QString, ChargeTypeInfo> types;
    {
        fb::Transaction t(m_db, chargeDeletionReadOnly());
        fb::Statement list(m_db, t, deleteChargeBatchSQL);
        list.setValues({chargeBatchId});
        fb::ResultSet r = list.openCursor();
        while (r.fetchNext()) {
            PendingCharge c;
            c.ChargeTableId = r.asInt(0);
            if (!r.isNull(1))
                c.PaidThruDate = r.asDateTime(1);
            c.MemberTableId = r.asInt(2);
            c.Quantity = r.asInt(3);
            // Trimmed like the keys of the type table, otherwise padding would make the lookup
            // miss.
            c.ChargeCode = r.asString(4).trimmed();
            charges.push_back(c);
        }
        fb::Statement typeQuery(m_db, t, chargeTypeSQL);
        fb::ResultSet tr = typeQuery.openCursor();
        while (tr.fetchNext()) {
            ChargeTypeInfo info;
            info.Continuous = (tr.asInt(1) & nonContinuousFlag) == 0;
            const QString letter = tr.asString(2).trimmed();
            // The default stands unless the column holds a single recognised period letter.
            info.PeriodType = DefaultPeriodType;
            if (letter.size() == 1 && ptCodeSet.contains(letter.toUpper()))
                info.PeriodType = StrToPeriodType(letter);
            types.insert(tr.asString(0).trimmed(), info);
        }
    }
    const int chargeCount = int(charges.size());

    ChargeDeletionResult result;
    fb::Transaction write(m_db);
    fb::Statement currentMPD(m_db, write, currentMPDSQL);
    fb::Statement updateMPD(m_db, write, updateMPDSQL);
    fb::Statement deleteHistory(m_db, write, deleteHistorySQL);
    fb::Statement deleteCharge(m_db, write, deleteChargeSQL);
    int recctr = 0;
    // Runs after recctr has been raised, so it never sees zero. The interval test also guards the
    // modulo against a zero CommitInterval. Kept charges do not count, so the chargeCount case is
    // reached only when every listed charge was deleted. The transaction is started again because
    // the next charge and the batch check still need it.
    const auto commitCheck = [&] {
        if ((CommitInterval > 0 && recctr % CommitInterval == 0) || recctr == chargeCount) {
            write.commit();
            if (OnCommit)
                OnCommit(recctr);
            write.start();
        }
    };
    try {
        for (const PendingCharge &charge : charges) {
            if (BeforeCharge)
                BeforeCharge(charge.ChargeTableId);
            QDateTime memberPaidThru;
            QDateTime chargeThru;
            // Read anew for each charge, since the previous one may have moved this same date.
            // Without a matching row both dates stay invalid.
            currentMPD.setValues({charge.MemberTableId, charge.ChargeCode});
            {
                fb::ResultSet r = currentMPD.openCursor();
                if (r.fetchNext()) {
                    if (!r.isNull(0))
                        memberPaidThru = r.asDateTime(0);
                    if (!r.isNull(1))
                        chargeThru = r.asDateTime(1);
                }
            }
            // A code missing from the table gets the stricter continuous rule.
            const ChargeTypeInfo info =
                types.value(charge.ChargeCode, ChargeTypeInfo{true, DefaultPeriodType});
            QDateTime newChargeThru;
            if (chargeThru.isValid())
                newChargeThru = AddPeriod(TDateTime::fromDateTime(chargeThru), info.PeriodType,
                                          -charge.Quantity, true)
                                    .toDateTime();
            // The charge is the member's latest for the code when the member's date is the
            // charge's own (both unset counts as equal, as the stored dates compare as 0).
            const bool isLatest = chargeThru.isValid() == charge.PaidThruDate.isValid() &&
                                  (!chargeThru.isValid() || chargeThru == charge.PaidThruDate);
            const auto moveBack = [&] {
                if (!charge.PaidThruDate.isValid())
                    return;
                updateMPD.setValues(
                    {newChargeThru.isValid() ? fb::Value(newChargeThru) : fb::Value(),
                     charge.MemberTableId, charge.ChargeCode});
                updateMPD.execute();
            };
            bool remove = true;
            bool move = isLatest;
            if (info.Continuous) {
                // The member must not be paid past the date that would remain. For a monthly code
                // charged through 15 June with quantity 2, the new date is 15 April: paid through
                // 15 April allows the deletion, 15 May keeps the charge.
                const bool notPaidBeyond =
                    !memberPaidThru.isValid() ||
                    (newChargeThru.isValid() && memberPaidThru <= newChargeThru);
                remove = isLatest && notPaidBeyond;
                move = remove;
            }
            // A charge another workstation settled since the list was read stays, and so does
            // the member's date.
            deleteCharge.setValues({charge.ChargeTableId});
            // The delete runs inside this condition, and only when remove is true. It comes before
            // moveBack so that a charge left in place never shifts the date.
            if (!remove || deleteCharge.execute() == 0) {
                ++result.Kept;
                continue;
            }
            if (move)
                moveBack();
            deleteHistory.setValues({charge.ChargeTableId});
            deleteHistory.execute();
            ++recctr;
            ++result.Deleted;
            commitCheck();
            if (RefreshInterval > 0 && recctr % RefreshInterval == 0 && ShowProgress)
                ShowProgress(recctr);
        }
        // The batch row goes only when nothing points at it any more.
        if (m_db.queryValue(write, remainingSQL, {chargeBatchId}).toInt() == 0)
            result.BatchDeleted = m_db.execute(write, deleteBatchSQL, {chargeBatchId}) > 0;
        // Commits the last partial group together with the batch row.
        write.commit();
    } catch (...) {
        // OnCommit may throw between commit and restart, when there is nothing to roll back.
        if (write.isActive())
            write.rollback();
        throw;
    }
    if (ShowProgress)
        ShowProgress(recctr);
    return result;
}

} // namespace processes
