#pragma once

// What the payment window reads and writes: the member, the batch, the transaction, its payment
// and the charges to pay, and the save and delete of a payment, each in one database
// transaction on the central data module's update connection.

#include "dues/engine/PaymentFormRules.h"

#include <QString>
#include <optional>
#include <vector>

class TDataForm;

/// Statement texts of the payment window.
namespace paymentform_sql {
inline const QString SMember = QStringLiteral(
    "Select m.*, MT.DESCRIPTION TYPE_DESCRIPTION, MS.DESCRIPTION STATUS_DESCRIPTION, "
    "MD.DIVISION_DESCRIPTION from Member M LEFT JOIN MEMBER_TYPE_CODE MT on M.MEMBER_TYPE_CODE = "
    "MT.MEMBER_TYPE_CODE LEFT JOIN MEMBER_STATUS_CODE MS on M.MEMBER_STATUS_CODE = "
    "MS.MEMBER_STATUS_CODE LEFT JOIN MEMBER_DIVISION_CODE MD on M.MEMBER_DIVISION_CODE = "
    "MD.MEMBER_DIVISION_CODE where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
inline const QString STransaction = QStringLiteral(
    "SELECT * FROM MEMBER_TRANSACTION WHERE  TRANSACTION_TABLE_ID=:TRANSACTION_TABLE_ID");
inline const QString SPayment =
    QStringLiteral("SELECT * FROM Payment WHERE (TRANSACTION_TABLE_ID=:TRANSACTION_TABLE_ID)");
inline const QString SBatch = QStringLiteral(
    "SELECT * FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = :THIS_BATCH_ID");
inline const QString SBatchOpen =
    QStringLiteral("Select TRANSACTION_BATCH_TABLE_ID, RECONCILED FROM TRANSACTION_BATCH TB WHERE "
                   "TRANSACTION_BATCH_TABLE_ID = :THISID");
inline const QString SBatchLock =
    QStringLiteral("SELECT RECONCILED FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = "
                   ":THISID WITH LOCK");
inline const QString SMemberChargeStatus = QStringLiteral(
    "Select MCS.LY_BALANCE as LY_BALANCE, MCS.YTD_OWED as YTD_DUES_OWED, MCS.CHARGE_CODE, "
    "-MCS.CHARGE_BALANCE as CHARGE_BALANCE, MCS.CHARGE_THRU_DATE AS CURRENT_CHARGE_THRU, "
    "MCS.PAID_THRU_DATE as CURRENT_PAID_THRU from MEMBER_CHARGE_STATUS MCS WHERE "
    "MCS.MEMBER_TABLE_ID = :MTID AND CHARGE_CODE = 'A'");
inline const QString SLastPayment = QStringLiteral(
    "Select FIRST 1 C.CHARGE_AMOUNT, C.PAID_THRU_DATE, MT.EFFECTIVE_DATE FROM CHARGE C JOIN "
    "PAYMENT P on C.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID JOIN MEMBER_TRANSACTION MT on "
    "MT.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID = :MTID AND "
    "MT.VOIDED = 'F' AND C.CHARGE_CODE = 'A' AND MT.TRANSACTION_TABLE_ID <> :THISID ORDER BY "
    "MT.TRANSACTION_DATE DESC, MT.TRANSACTION_TABLE_ID DESC, C.CHARGE_TABLE_ID DESC");
inline const QString SPaymentTypes =
    QStringLiteral("Select * from Payment_Type order by Payment_Type_Code");
inline const QString SChargesToPay = QStringLiteral(
    "Select MCS.CHARGE_CODE, MCS.MEMBER_TABLE_ID, C.PAYMENT_TABLE_ID, C.APPLIED,  "
    "C.CHARGE_AMOUNT, C.PAID_THRU_DATE, C.CHARGE_SUBCODE, C.PAID_FROM_DATE, C.CHARGE_TABLE_ID, "
    "CT.DESCRIPTION, MCS.CHARGE_BALANCE  as CHARGE_BALANCE, MCS.CHARGE_THRU_DATE AS "
    "CURRENT_CHARGE_THRU, MCS.PAID_THRU_DATE as CURRENT_PAID_THRU from MEMBER_CHARGE_STATUS MCS "
    "LEFT JOIN CHARGE C on MCS.CHARGE_CODE = C.CHARGE_CODE AND C.MEMBER_TABLE_ID = "
    "MCS.MEMBER_TABLE_ID AND C.PAYMENT_TABLE_ID = :PTID LEFT JOIN CHARGE_TYPE CT on "
    "MCS.CHARGE_CODE = CT.CHARGE_CODE WHERE MCS.MEMBER_TABLE_ID = :MTID union Select "
    "C.CHARGE_CODE, C.MEMBER_TABLE_ID, C.PAYMENT_TABLE_ID, C.APPLIED,  C.CHARGE_AMOUNT, "
    "C.PAID_THRU_DATE, C.CHARGE_SUBCODE, C.PAID_FROM_DATE, C.CHARGE_TABLE_ID, CT.DESCRIPTION, "
    "Cast(0.00 as Numeric(9,2)), null, null from CHARGE C LEFT JOIN CHARGE_TYPE CT on "
    "C.CHARGE_CODE = CT.CHARGE_CODE WHERE C.PAYMENT_TABLE_ID = :PTID AND C.CHARGE_CODE not in "
    "('A','2') and C.MEMBER_TABLE_ID = :MTID");
inline const QString SInsertTransaction = QStringLiteral(
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
    "TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, TRANSACTION_DATE, EFFECTIVE_DATE, "
    "TRANSACTION_NUMBER, USER_CODE, ADJUSTMENT_CODE, MEMBER_DIVISION_CODE, VOIDED, "
    "DUES_CHECK_OFF) VALUES (:TRANSACTION_TABLE_ID, :MEMBER_TABLE_ID, "
    ":TRANSACTION_BATCH_TABLE_ID, :ACTIVITY_CODE, :TRANSACTION_DATE, :EFFECTIVE_DATE, "
    ":TRANSACTION_NUMBER, :USER_CODE, :ADJUSTMENT_CODE, :MEMBER_DIVISION_CODE, :VOIDED, "
    ":DUES_CHECK_OFF)");
inline const QString SUpdateTransaction = QStringLiteral(
    "UPDATE MEMBER_TRANSACTION SET TRANSACTION_BATCH_TABLE_ID = :TRANSACTION_BATCH_TABLE_ID, "
    "EFFECTIVE_DATE = :EFFECTIVE_DATE WHERE TRANSACTION_TABLE_ID = :TRANSACTION_TABLE_ID");
inline const QString SInsertPayment = QStringLiteral(
    "INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, "
    "CHECK_NUMBER, PAYMENT_NOTE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, PAYMENT_DATE) VALUES "
    "(:PAYMENT_TABLE_ID, :TRANSACTION_TABLE_ID, :PAYMENT_TYPE_CODE, :CHECK_NUMBER, "
    ":PAYMENT_NOTE, :PAYMENT_AMOUNT, 0, 'T', :PAYMENT_DATE)");
inline const QString SUpdatePayment = QStringLiteral(
    "UPDATE PAYMENT SET PAYMENT_TYPE_CODE = :PAYMENT_TYPE_CODE, CHECK_NUMBER = :CHECK_NUMBER, "
    "PAYMENT_NOTE = :PAYMENT_NOTE, PAYMENT_AMOUNT = :PAYMENT_AMOUNT, CREDIT_AMOUNT = 0, APPLIED "
    "= 'T' WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID");
inline const QString SInsertCharge = QStringLiteral(
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, TRANSACTION_TABLE_ID, "
    "PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, CHARGE_QUANTITY, APPLIED, CHARGE_DATE, "
    "CHARGE_AMOUNT, PAID_FROM_DATE, PAID_THRU_DATE) VALUES (:CHARGE_TABLE_ID, :MEMBER_TABLE_ID, "
    ":TRANSACTION_TABLE_ID, :PAYMENT_TABLE_ID, :CHARGE_CODE, :CHARGE_SUBCODE, 1, 'T', "
    ":CHARGE_DATE, :CHARGE_AMOUNT, :PAID_FROM_DATE, :PAID_THRU_DATE)");
inline const QString SUpdateCharge = QStringLiteral(
    "UPDATE CHARGE SET CHARGE_DATE = :CHARGE_DATE, CHARGE_AMOUNT = :CHARGE_AMOUNT WHERE "
    "CHARGE_TABLE_ID = :CHARGE_TABLE_ID");
inline const QString SUpdateChargeDated = QStringLiteral(
    "UPDATE CHARGE SET CHARGE_DATE = :CHARGE_DATE, CHARGE_AMOUNT = :CHARGE_AMOUNT, "
    "PAID_FROM_DATE = :PAID_FROM_DATE, PAID_THRU_DATE = :PAID_THRU_DATE WHERE CHARGE_TABLE_ID = "
    ":CHARGE_TABLE_ID");
inline const QString SDeleteCharge =
    QStringLiteral("DELETE FROM CHARGE WHERE CHARGE_TABLE_ID = :CHARGE_TABLE_ID");
inline const QString SDeletePayment =
    QStringLiteral("DELETE FROM PAYMENT WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID");
inline const QString SDeleteTransaction = QStringLiteral(
    "DELETE FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = :TRANSACTION_TABLE_ID");
inline const QString SNote = QStringLiteral(
    "Select MN.Note_Date,MN.Note_Type_Code,MN.Note, MN.Hot, MN.PRIORITY, MN.Staff_Code, "
    "MN.Note_Table_ID, MN.Member_Table_ID, MN.Exp_Date, MN.Reference, "
    "COALESCE(NTC.DUES_PRIORITY_Code,'F') as DUES_PRIORITY_CODE from member_Note MN Left Outer "
    "Join Note_Type_Code NTC on MN.Note_Type_Code=NTC.Note_Type_Code where MN.Member_Table_ID= "
    ":Member_Table_ID");
} // namespace paymentform_sql

namespace dues {

struct PaymentMember
{
    int MemberTableID = 0;
    QString LastName, FirstName, MI;
    QString StatusCode, StatusDescription, TypeCode, TypeDescription;
    QString DivisionCode, DivisionDescription;
    QString HomeEmail;
    Currency DuesAmount;
    QString DuesCheckOff;
    /// LAST_NAME + ", " + (FIRST_NAME + " " + MI, trailing blanks removed).
    QString FullName() const;
};

struct PaymentBatch
{
    int BatchTableID = 0;
    QString BatchCode, BatchTypeCode, DivisionCode;
    bool Reconciled = false;
};

/// A MEMBER_TRANSACTION row with its PAYMENT row and the charges to pay: what the window edits.
struct PaymentDraft
{
    /// 0 until the first save gives the keys.
    int TransactionTableID = 0;
    bool PaymentExists = false;
    int MemberTableID = 0;
    int BatchTableID = 0;
    QString TransactionNumber;
    TDateTime TransactionDate, EffectiveDate;
    QString UserCode;
    QString DivisionCode;
    QString DuesCheckOff = QStringLiteral("F");
    QString AdjustmentCode = QStringLiteral("P");
    QString ActivityCode = QStringLiteral("X");
    QString Voided = QStringLiteral("F");
    QString PaymentTypeCode = QStringLiteral("K");
    QString CheckNumber;
    QString PaymentNote;
    Currency PaymentAmount;
    std::vector<PaymentLine> Lines;
};

struct PaymentTypeRow
{
    QString Code, Description;
    bool RequiresNumber = false;
};

struct LastDuesPayment
{
    Currency Amount;
    TDateTime PaidThru, EffectiveDate;
    bool Found = false;
};

/// Reads and writes of the payment window through the central data module's connection. Every
/// write runs in one transaction (joining one the caller holds) and calls the module's
/// BeforeServiceStatement before each statement.
class PaymentStore
{
public:
    explicit PaymentStore(TDataForm *Module) : m_module(Module) {}

    std::optional<PaymentMember> Member(int MemberTableID) const;
    std::optional<PaymentBatch> Batch(int BatchTableID) const;
    /// The batch row exists and is not reconciled.
    bool BatchIsOpen(int BatchTableID) const;
    /// The transaction and its payment; nothing when there is no such transaction.
    std::optional<PaymentDraft> Transaction(int TransactionTableID) const;
    /// The charges to pay of a member for a payment key (FakeTableID: none paid yet).
    std::vector<PaymentLine> ChargesToPay(int MemberTableID, int PaymentTableID) const;
    LastDuesPayment LastPayment(int MemberTableID, int ThisTransactionID) const;
    /// Last year's dues balance and the dues owed this year (owed positive).
    std::pair<Currency, Currency> DuesStatus(int MemberTableID) const;
    std::vector<PaymentTypeRow> PaymentTypes() const;
    /// The characters PAYMENT's CHECK_NUMBER and PAYMENT_NOTE hold, as their edits may take.
    std::pair<int, int> PaymentTextWidths() const;
    /// The next transaction number (number generator "T").
    QString NextTransactionNumber() const;

    /// Writes the draft: transaction, payment (credit 0, applied) and every charge line by its
    /// update type, all or nothing, after a locked read of the batch; a batch closed meanwhile
    /// raises paymentform_messages::SClosedBatchSave. A new draft gets its key first (kept on the
    /// draft when the write fails). Answers the transaction key.
    int Save(PaymentDraft &Draft);
    /// Deletes the draft's charge rows, payment and transaction, all or nothing; refused with
    /// paymentform_messages::SClosedBatchDelete when its batch is closed.
    void Delete(const PaymentDraft &Draft);

private:
    void lockOpenBatch(int BatchTableID, const QString &ClosedMessage);
    void writeLine(const PaymentDraft &Draft, const PaymentLine &Line);
    void beforeStatement() const;

    TDataForm *m_module;
};

} // namespace dues
