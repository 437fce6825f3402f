// The member window's corrections of single payment-history rows, written by the central data
// module. Each correction is one transaction on the update connection: its statements, and the
// hidden audit of the old and new values, are written together or not at all.

#include "dues/data/MemberCorrectionsInstall.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "members/core/MemberCorrectionRules.h"
#include "members/core/MemberFormRules.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <optional>

using members::TChargeCorrection;
namespace mcm = members::membercorrection_messages;

namespace member_corrections_sql {
// Amounts as the history shows them: an open item's owed amount is stored positive and shown
// negative, a ledger row as it stands.
const QString SUpdateChargeAmount = QStringLiteral(
    "UPDATE CHARGE SET CHARGE_AMOUNT = IIF(CHARGE_ORIGIN = 'O', -1, 1) * :THISAMOUNT WHERE "
    "CHARGE_TABLE_ID = :DUES_CHARGE_TABLE_ID AND IIF(CHARGE_ORIGIN = 'O', -1, 1) * CHARGE_AMOUNT "
    "= :OLDAMOUNT");
} // namespace member_corrections_sql

namespace {

const QString SChargeTable = QStringLiteral("CHARGE");
const QString SPaymentTable = QStringLiteral("PAYMENT");
// MATCHING on the charge key lets one statement serve both cases: a charge without a note row gets
// one, and an existing note is overwritten.
const QString SUpdateChargeNote = QStringLiteral(
    "UPDATE OR INSERT INTO CHARGE_NOTE (CHARGE_NOTE, CHARGE_TABLE_ID) VALUES (:CHARGE_NOTE, "
    ":CHARGE_TABLE_ID) MATCHING (CHARGE_TABLE_ID)");
// setChargePaidDates reads the result by position, 0 for the from date and 1 for the thru date, so
// the column order must stay.
const QString SChargeDates = QStringLiteral(
    "SELECT PAID_FROM_DATE, PAID_THRU_DATE FROM CHARGE WHERE CHARGE_TABLE_ID = :CTID");
const QString SUpdateChargeDates = QStringLiteral(
    "UPDATE CHARGE SET PAID_THRU_DATE = :PTD, PAID_FROM_DATE = :PFD WHERE CHARGE_TABLE_ID = :CTID");
// Read by position in setPayPeriod: 0 is the begin date, 1 the end date.
const QString SPayPeriod = QStringLiteral(
    "SELECT PAY_PERIOD_BEGIN, PAY_PERIOD_END FROM PAYMENT WHERE PAYMENT_TABLE_ID = :PTID");
const QString SUpdatePayPeriod = QStringLiteral(
    "UPDATE PAYMENT SET PAY_PERIOD_END = :PTD, PAY_PERIOD_BEGIN = :PFD WHERE PAYMENT_TABLE_ID = "
    ":PTID");
// Read by position: transferCharge takes columns 0 and 1 as the old owner and division,
// deleteCharge takes column 2 as the old amount.
const QString SChargeOwner = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, CHARGE_SUBCODE, CHARGE_AMOUNT FROM CHARGE WHERE CHARGE_TABLE_ID = "
    ":CTID");
const QString STransferCharge =
    QStringLiteral("UPDATE CHARGE SET MEMBER_TABLE_ID = :MTID, CHARGE_SUBCODE = :DIVISION WHERE "
                   "CHARGE_TABLE_ID = :CTID");

// Looks the module up for each correction instead of keeping it. MoneyFeatureNotEnabled must not
// return, since the pointer is dereferenced right after it.
TDataForm &correctionModule()
{
    TDataForm *module = CentralDataForm();
    if (!module)
        members::MoneyFeatureNotEnabled();
    return *module;
}

/// The menu shows waiver and refund corrections only to a waiver editor; a call that did not
/// come through the menu is held to the same rule here.
void requireRole(TDataForm &module, const QString &Code)
{
    if (members::CorrectionNeedsWaiverEditor(Code) &&
        !members::AllowedToEditWaiver(true, module.DatabaseYvq->GetCurrentRole()))
        throw Exception(mcm::SNotAllowedToCorrect);
}

// Text of a date read from the database, for the audit. A null becomes an empty string, and the
// format must match the overload below so that old and new values can be compared.
QString dateText(const Variant &value)
{
    return value.isNull() ? QString()
                          : FormatDateTime(QStringLiteral("mm/dd/yyyy"), value.toDateTime());
}

QString dateText(const std::optional<TDateTime> &value)
{
    return value ? FormatDateTime(QStringLiteral("mm/dd/yyyy"), *value) : QString();
}

/// One correction: a transaction on the update connection (joined when the caller holds one)
/// with the member's hidden audit prepared in it.
class CorrectionUnit
{
public:
    // The scope is built in the initialiser list, before the body runs, so the audit is prepared
    // inside the transaction. It uses the parameter for the database, not the member.
    CorrectionUnit(TDataForm &module, int MemberTableID)
        : m_module(module), m_scope(*module.DatabaseYvq->GetUpdateDataBase())
    {
        m_module.PrepareAuditTransaction(MemberTableID);
    }

    using Binder = std::function<void(TLiteQuery &)>;

    // Runs one writing statement and returns the number of rows it touched, which
    // adjustChargeAmount relies on to notice a changed charge.
    int exec(const QString &sql, const Binder &bind)
    {
        TLiteQuery query;
        prepare(query, sql, bind);
        // An optional hook that runs after the statement is prepared and before it executes; an
        // exception from it stops the write. Reads through row() do not call it.
        if (m_module.BeforeServiceStatement)
            m_module.BeforeServiceStatement();
        return query.ExecSQL();
    }

    /// The first row's values, or an empty list when there is none.
    QList<Variant> row(const QString &sql, const Binder &bind)
    {
        TLiteQuery query;
        prepare(query, sql, bind);
        query.Open();
        // Declared after the query, so it is destroyed first and closes the query while it still
        // exists, also when reading a value throws.
        const th::ScopeGuard close([&query] { query.Close(); });
        QList<Variant> values;
        if (!query.Eof())
            for (int i = 0; i < query.FieldCount(); ++i)
                values << query.Fields()[i]->Value();
        return values;
    }

    // Takes the old value before the new one, and passes true for the module's force argument, so
    // each correction asks for its audit row in the same way.
    void audit(const QString &Table, const QString &Field, const QString &OldValue,
               const QString &NewValue)
    {
        m_module.AuditMeThis(Table, Field, OldValue, NewValue, true);
    }

    // The audit is finished first so that its rows belong to the transaction the scope then
    // commits. A correction that throws or returns earlier never reaches this point, and nothing
    // is committed by it.
    void commit()
    {
        m_module.FinishAuditTransaction();
        m_scope.commit();
    }

private:
    // Common set-up for reads and writes. Both go to the update connection, so a row read here is
    // seen inside the same transaction that changes it. The binder runs after the SQL text is set,
    // because the parameters it looks up by name come from that text.
    void prepare(TLiteQuery &query, const QString &sql, const Binder &bind)
    {
        query.SetDatabaseName(m_module.DatabaseYvq->GetUpdateDataBase()->DatabaseName());
        query.SetCheckQuoteProblem(false);
        query.SQL().SetText(sql);
        bind(query);
    }

    TDataForm &m_module;
    TransactionScope m_scope;
};

// Writes a date, or null when there is none; setChargePaidDates uses it to let the user empty a
// paid date.
void setOptionalDate(TParam &param, const std::optional<TDateTime> &value)
{
    if (value)
        param.SetAsDateTime(*value);
    else {
        // A null carries no value to take a type from, so the parameter is given its date type
        // explicitly.
        param.SetDataType(ftDateTime);
        param.Clear();
    }
}

// The role is checked before the unit is made, so a refused call opens no transaction. The other
// corrections that take a Row keep the same order.
bool voidTransaction(const TChargeCorrection &Row, int TTID, int PTID, const QString &Reconciled,
                     const QString &Voided, TDateTime TransDate, Currency Amount)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    // When the module declines the void, the unit is left without an audit row or a commit, and
    // the caller gets false.
    if (!module.VoidThisTransaction(TTID, PTID, Reconciled, Voided, TransDate, Amount))
        return false;
    unit.audit(QStringLiteral("MEMBER_TRANSACTION"), QStringLiteral("VOIDED"), Voided,
               QStringLiteral("T"));
    unit.commit();
    return true;
}

// Moves a whole transaction to another member. The audit is prepared for the member who gives it
// up and records the owner's change from OldMTID to NewMTID. A failure arrives as an exception, so
// a normal return is always true.
bool transferTransaction(int TTID, int OldMTID, int NewMTID, const QString &OldDivision,
                         const QString &NewDivision)
{
    TDataForm &module = correctionModule();
    CorrectionUnit unit(module, OldMTID);
    module.TransferTransaction(TTID, OldMTID, NewMTID, OldDivision, NewDivision);
    unit.audit(QStringLiteral("MEMBER_TRANSACTION"), QStringLiteral("MEMBER_TABLE_ID"),
               QString::number(OldMTID), QString::number(NewMTID));
    unit.commit();
    return true;
}

void deleteCharge(const TChargeCorrection &Row)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    // Read before the deletion, since afterwards there is no row left to take the old amount from.
    const QList<Variant> before = unit.row(SChargeOwner, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("CTID")).SetAsInteger(Row.TableID);
    });
    module.DeleteThisCharge(Row.TableID);
    // The size check covers a charge that was not found, where the list is empty and the old value
    // is written as empty text. The new value is empty because the charge is gone.
    unit.audit(SChargeTable, QStringLiteral("CHARGE_AMOUNT"),
               before.size() > 2 ? before[2].toString() : QString(), QString());
    unit.commit();
}

void adjustChargeAmount(const TChargeCorrection &Row, Currency OldAmount, Currency NewAmount)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    // Both amounts are in the history's sign. An open item stored as 25.00 is shown as -25.00:
    // OldAmount -25.00 matches it, and NewAmount -20.00 is stored as 20.00. A ledger row is
    // compared and stored unchanged.
    const int rows = unit.exec(member_corrections_sql::SUpdateChargeAmount, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("THISAMOUNT")).SetAsCurrency(NewAmount);
        q.ParamByName(QStringLiteral("DUES_CHARGE_TABLE_ID")).SetAsInteger(Row.TableID);
        q.ParamByName(QStringLiteral("OLDAMOUNT")).SetAsCurrency(OldAmount);
    });
    // No row matches when the charge is gone or its amount differs from what the user saw.
    // Throwing here comes before the audit and the commit, so neither happens for a change that
    // was not made.
    if (rows != 1)
        throw Exception(mcm::SChangedMeanwhile);
    unit.audit(SChargeTable, QStringLiteral("CHARGE_AMOUNT"), OldAmount.toString(2),
               NewAmount.toString(2));
    unit.commit();
}

// Here the old note comes from the caller and is not read again, so the audit shows the text the
// caller passed in.
void writeChargeNote(const TChargeCorrection &Row, const QString &OldNote, const QString &NewNote)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    unit.exec(SUpdateChargeNote, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("CHARGE_NOTE")).SetAsString(NewNote);
        q.ParamByName(QStringLiteral("CHARGE_TABLE_ID")).SetAsInteger(Row.TableID);
    });
    unit.audit(QStringLiteral("CHARGE_NOTE"), QStringLiteral("CHARGE_NOTE"), OldNote, NewNote);
    unit.commit();
}

// Replaces both paid dates together; a date left out is written as null, not kept as it was. The
// old dates are read first for the audit.
void setChargePaidDates(const TChargeCorrection &Row, std::optional<TDateTime> PaidFrom,
                        std::optional<TDateTime> PaidThru)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    // The select and the update both name their key CTID, so one binder serves the two statements.
    auto key = [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("CTID")).SetAsInteger(Row.TableID);
    };
    const QList<Variant> before = unit.row(SChargeDates, key);
    // An empty list means the charge no longer exists. Stopping here also protects the before[0]
    // and before[1] reads below.
    if (before.isEmpty())
        throw Exception(mcm::SProblemUpdatingCharge);
    unit.exec(SUpdateChargeDates, [&](TLiteQuery &q) {
        setOptionalDate(q.ParamByName(QStringLiteral("PTD")), PaidThru);
        setOptionalDate(q.ParamByName(QStringLiteral("PFD")), PaidFrom);
        key(q);
    });
    unit.audit(SChargeTable, QStringLiteral("PAID_FROM_DATE"), dateText(before[0]),
               dateText(PaidFrom));
    unit.audit(SChargeTable, QStringLiteral("PAID_THRU_DATE"), dateText(before[1]),
               dateText(PaidThru));
    unit.commit();
}

// Works on PAYMENT, so Row.TableID must be a payment key here, not a charge key. Unlike the
// charge's paid dates, both ends of the period are required.
void setPayPeriod(const TChargeCorrection &Row, TDateTime Begin, TDateTime End)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    auto key = [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("PTID")).SetAsInteger(Row.TableID);
    };
    const QList<Variant> before = unit.row(SPayPeriod, key);
    if (before.isEmpty())
        throw Exception(mcm::SProblemUpdatingCharge);
    unit.exec(SUpdatePayPeriod, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("PTD")).SetAsDateTime(End);
        q.ParamByName(QStringLiteral("PFD")).SetAsDateTime(Begin);
        key(q);
    });
    // The wrapping in std::optional picks the overload that formats a plain date; the new dates
    // then have the same text form as the old ones.
    unit.audit(SPaymentTable, QStringLiteral("PAY_PERIOD_BEGIN"), dateText(before[0]),
               dateText(std::optional<TDateTime>(Begin)));
    unit.audit(SPaymentTable, QStringLiteral("PAY_PERIOD_END"), dateText(before[1]),
               dateText(std::optional<TDateTime>(End)));
    unit.commit();
}

// Moves a single charge to another member and division, leaving its amount and dates alone. The
// audit is prepared for Row.MemberTableID, while the old owner and division it records are read
// from the charge itself.
void transferCharge(const TChargeCorrection &Row, int TargetMTID, const QString &TargetDivision)
{
    TDataForm &module = correctionModule();
    requireRole(module, Row.Code);
    CorrectionUnit unit(module, Row.MemberTableID);
    auto key = [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("CTID")).SetAsInteger(Row.TableID);
    };
    // Must come before the update, which overwrites the two columns the audit needs.
    const QList<Variant> before = unit.row(SChargeOwner, key);
    if (before.isEmpty())
        throw Exception(mcm::SProblemUpdatingCharge);
    unit.exec(STransferCharge, [&](TLiteQuery &q) {
        q.ParamByName(QStringLiteral("MTID")).SetAsInteger(TargetMTID);
        q.ParamByName(QStringLiteral("DIVISION")).SetAsString(TargetDivision);
        key(q);
    });
    unit.audit(SChargeTable, QStringLiteral("MEMBER_TABLE_ID"), before[0].toString(),
               QString::number(TargetMTID));
    unit.audit(SChargeTable, QStringLiteral("CHARGE_SUBCODE"), before[1].toString(),
               TargetDivision);
    unit.commit();
}

} // namespace

void InstallMemberCorrectionServices()
{
    // This is a copy, so the slots set below take effect only with the final
    // SetMemberMoneyServices call. Starting from the installed set keeps the services that other
    // code has put there.
    auto services = members::GetMemberMoneyServices();
    services.VoidThisTransaction = voidTransaction;
    services.TransferTransaction = transferTransaction;
    services.DeleteThisCharge = deleteCharge;
    services.AdjustChargeAmount = adjustChargeAmount;
    services.WriteChargeNote = writeChargeNote;
    services.SetChargePaidDates = setChargePaidDates;
    services.SetPayPeriod = setPayPeriod;
    services.TransferCharge = transferCharge;
    members::SetMemberMoneyServices(services);
}
