#pragma once

// What the batch entry dialog reads and writes: the batch row, the look-ups of its header, the
// member search of a quick-entry line, the default amounts, the open permit charge, the batch's
// count and total, and the recording of one check-off payment, all on the central data module's
// connection.

#include "dues/batches/BatchEntryRules.h"
#include "dues/data/PaymentRules.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class TDataForm;
class TDataSet;
class TQuery;

/// Statement texts of the batch entry dialog.
namespace batchentry_sql {
inline const QString SPortLookup = QStringLiteral("SELECT * FROM PORT_CODE");
inline const QString SDivisionLookup = QStringLiteral("SELECT * FROM MEMBER_DIVISION_CODE");
inline const QString SBatchTypeLookup =
    QStringLiteral("SELECT * FROM TRANSACTION_BATCH_TYPE ORDER BY BATCH_TYPE_CODE");
inline const QString SEmployerLookup = QStringLiteral(
    "SELECT EMPLOYER_CODE, EMPLOYER_NAME, E.DIVISION_CODE, MDC.DIVISION_DESCRIPTION\n"
    "FROM EMPLOYER E\n"
    "LEFT JOIN MEMBER_DIVISION_CODE MDC \n"
    "on E.DIVISION_CODE = MDC.MEMBER_DIVISION_CODE\n"
    "WHERE COALESCE(E.INACTIVE_RECORD,'F') = 'F'\n"
    "ORDER BY EMPLOYER_NAME");
inline const QString SMemberSearch = QStringLiteral(
    "SELECT M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE, M.MEMBER_DIVISION_CODE, M.MEMBER_TYPE_CODE,   "
    "M.MEMBER_ID,\n"
    "MTC.DESCRIPTION as MEMBER_TYPE_DESCRIPTION, MD.DIVISION_DESCRIPTION, MS.DESCRIPTION as "
    "STATUS_DESCRIPTION , M.DUES_CHECK_OFF,\n"
    "M.EMPLOYER_CODE, M.PORT_CODE , M.Last_Name_Mixed, M.First_Name_Mixed,M.MI,E.EMPLOYER_NAME, "
    "M.FVOX_MEMBER_ID,\n"
    "(SELECT FIRST 1 TRANSACTION_TABLE_ID FROM MEMBER_TRANSACTION MT WHERE  MT.MEMBER_TABLE_ID = "
    "M.MEMBER_TABLE_ID and\n"
    "        MT.TRANSACTION_BATCH_TABLE_ID = :TBTID) as TRANSACTION_TABLE_ID\n"
    "from MEMBER M\n"
    "LEFT OUTER JOIN MEMBER_TYPE_CODE MTC ON M.MEMBER_TYPE_CODE = MTC.MEMBER_TYPE_CODE\n"
    "           and MTC.MEMBER_DIVISION_CODE = m.MEMBER_DIVISION_CODE\n"
    "LEFT OUTER JOIN MEMBER_DIVISION_CODE MD ON M.MEMBER_DIVISION_CODE = MD.MEMBER_DIVISION_CODE\n"
    "LEFT OUTER JOIN MEMBER_STATUS_CODE MS ON M.MEMBER_STATUS_CODE = MS.MEMBER_STATUS_CODE\n"
    "LEFT OUTER JOIN EMPLOYER E on E.EMPLOYER_CODE = M.EMPLOYER_CODE\n"
    "WHERE ( (:MTIDSearch = 'F') and ((M.MEMBER_ID LIKE :ThisSSN)\n"
    "         or (M.LAST_NAME = :ThisName) or (M.FVOX_MEMBER_ID = :FVOXID))\n"
    "         and (M.MEMBER_DIVISION_CODE = :ThisDivisionCode)\n"
    "       )\n"
    "       or ((:MTIDSearch = 'T') and (M.Member_Table_ID = :MTID))");
/// The newest applied charge of the kind and division after a date ('today' minus 30 days).
inline const QString SDefaultValue = QStringLiteral("Select first 1 CHARGE_AMOUNT\n"
                                                    "from Charge\n"
                                                    "where charge_code = :ThisChargeCode\n"
                                                    "and Charge_SUBCODE = :ThisSubcode\n"
                                                    "and applied = 'T'\n"
                                                    "and charge_date > :thisDate\n"
                                                    "order by charge_date desc");
/// The user's today comes as a parameter, so that it follows the program's clock.
inline const QString SVerifyPermitCharge = QStringLiteral(
    "Select first 1 PAID_THRU_DATE from CHARGE C where C.MEMBER_TABLE_ID = :MTID and "
    "C.CHARGE_CODE = '4' AND        C.PAYMENT_TABLE_ID is null and c.paid_thru_date >= :TODAY "
    "order by C.PAID_THRU_DATE desc");
inline const QString SBatch = QStringLiteral(
    "SELECT TB.*, PC.PORT_DESCRIPTION, MDC.DIVISION_DESCRIPTION, E.EMPLOYER_NAME FROM "
    "TRANSACTION_BATCH TB LEFT JOIN PORT_CODE PC ON PC.PORT_CODE = TB.PORT_CODE LEFT JOIN "
    "MEMBER_DIVISION_CODE MDC ON MDC.MEMBER_DIVISION_CODE = TB.DIVISION_CODE LEFT JOIN EMPLOYER E "
    "ON E.EMPLOYER_CODE = TB.EMPLOYER_CODE WHERE TB.TRANSACTION_BATCH_TABLE_ID = :TBTID");
inline const QString SSummary = QStringLiteral(
    "SELECT COUNT(*) AS PAYMENT_COUNT, COALESCE(SUM(P.PAYMENT_AMOUNT), 0) AS BATCH_TOTAL FROM "
    "MEMBER_TRANSACTION MT JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = MT.TRANSACTION_TABLE_ID "
    "WHERE MT.TRANSACTION_BATCH_TABLE_ID = :TBTID AND COALESCE(MT.VOIDED, 'F') = 'F'");
inline const QString STransactionCount = QStringLiteral(
    "SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID = :TBTID");
/// The header's columns of an open batch; a batch closed meanwhile is left alone.
inline const QString SUpdateBatch = QStringLiteral(
    "UPDATE TRANSACTION_BATCH SET BATCH_CODE = :BATCH_CODE, BATCH_DATE = :BATCH_DATE, PORT_CODE "
    "= :PORT_CODE, BATCH_TYPE_CODE = :BATCH_TYPE_CODE, EMPLOYER_CODE = :EMPLOYER_CODE, "
    "DIVISION_CODE = :DIVISION_CODE, WORK_PERIOD_BEGIN = :WORK_PERIOD_BEGIN, WORK_PERIOD_END = "
    ":WORK_PERIOD_END, PAYMENT_RECEIVED_DATE = :PAYMENT_RECEIVED_DATE, CHECK_AMOUNT = "
    ":CHECK_AMOUNT WHERE TRANSACTION_BATCH_TABLE_ID = :TBTID AND RECONCILED = 'F'");
} // namespace batchentry_sql

namespace batchentry_messages {
/// The header of a batch closed on another workstation is not changed.
inline const QString SBatchClosedMeanwhile =
    QStringLiteral("Batch %1 is closed.  Its details were not changed.");
} // namespace batchentry_messages

namespace dues {

/// The batch row the dialog edits.
struct BatchEntryBatch
{
    int BatchTableID = 0;
    QString BatchCode, BatchTypeCode;
    QString PortCode, PortDescription;
    QString DivisionCode, DivisionDescription;
    QString EmployerCode, EmployerName;
    TDateTime BatchDate, WorkPeriodBegin, WorkPeriodEnd, PaymentReceivedDate;
    Currency CheckAmount;
    int DepositNumber = 0;
    bool Reconciled = false;
};

/// One row of a header look-up: its code, its description and, for employers, the division.
struct BatchEntryLookupRow
{
    QString Code, Description, DivisionCode, DivisionDescription, DefaultType;
};

/// The member of a quick-entry line, as the member search found it.
struct QuickEntryMember
{
    int MemberTableID = 0;
    QString StatusCode, DivisionCode, MemberId;
    QString LastNameMixed, FirstNameMixed, MI;
    QString DuesCheckOff, EmployerCode, EmployerName;
    /// A transaction of the member in this batch (0: none yet).
    int TransactionTableID = 0;
};

/// One quick-entry line to record.
struct QuickEntryPayment
{
    CompletePaymentRequest Request;
    QuickEntryMember Member;
    bool ShouldBeOnCheckoff = true;
    bool UpdateEmployer = false;
    /// The employer box's text (the batch employer's name).
    QString EmployerText;
    /// The member was taken although its division is not the batch's.
    bool DivisionOverride = false;
};

class BatchEntryStore
{
public:
    explicit BatchEntryStore(TDataForm *Module) : m_module(Module) {}

    std::optional<BatchEntryBatch> Batch(int BatchTableID) const;
    /// Writes the header's columns of the batch; raises SBatchClosedMeanwhile when the batch was
    /// closed meanwhile.
    void SaveBatch(const BatchEntryBatch &Batch) const;
    std::vector<BatchEntryLookupRow> Ports() const;
    std::vector<BatchEntryLookupRow> Divisions() const;
    std::vector<BatchEntryLookupRow> BatchTypes() const;
    std::vector<BatchEntryLookupRow> Employers() const;

    /// Opens Query (a client dataset, so that the matches can be counted and then picked from)
    /// on the member search's statement for a typed entry of the batch's
    /// division, or for one member when MemberTableID is not 0.
    static void OpenMemberSearch(TQuery &Query, int BatchTableID, const MemberEntrySearch &Search,
                                 const QString &DivisionCode, int MemberTableID);
    /// The member at the query's current row.
    static QuickEntryMember MemberAt(const TDataSet &Query);

    /// The newest applied charge amount of the code and division after Since; 0 when none.
    Currency DefaultAmount(const QString &ChargeCode, const QString &DivisionCode,
                           TDateTime Since) const;
    /// The member has an unpaid permit charge paid through Today or later.
    bool HasOpenPermitCharge(int MemberTableID, TDateTime Today) const;
    /// Count and total of the batch's payments that are not voided.
    std::pair<int, Currency> Summary(int BatchTableID) const;
    /// The batch has transactions.
    bool HasTransactions(int BatchTableID) const;

    /// Records the line: the complete payment, the member's check-off and employer activities
    /// and, for an overridden division mismatch, a hidden-audit record, all in one database
    /// transaction. Raises the data module's errors (a closed batch among them); nothing is
    /// written then.
    void RecordPayment(const QuickEntryPayment &Payment) const;

private:
    TDataForm *m_module;
};

} // namespace dues
