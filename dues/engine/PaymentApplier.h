#pragma once

// The payment applier's run, without widgets: walks the chosen members, and for each one its
// unapplied payments in date order and its open charges in priority order, settling charges in
// full or in part, and writes charges, payments, credit balances, paid-thru dates, paid amounts,
// member history and the credit-balance audit. One savepoint per member: a member that fails
// leaves none of its writes. The run's transaction is committed every 500 members and at the end.

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/fb/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace dues {

/// Messages of the applier.
namespace applier_messages {
inline const QString SIllegalBatchId = QStringLiteral("Missing or illegal batch id");
inline const QString SProcessBegins = QStringLiteral("Payment Applier, process begins");
inline const QString SQueryOpened = QStringLiteral("Payment Applier, Query opened");
inline const QString SFinishedPaying = QStringLiteral("Payment Applier, Finished paying");
inline const QString SCommitted = QStringLiteral("Payment Applier, Committed");
inline const QString SAlreadyPaid = QStringLiteral("Already Paid");
inline const QString SPeriodsDoNotMatch = QStringLiteral("Periods do not match");
inline const QString SChargePaymentMismatch = QStringLiteral("Charge and payment do not match");
inline const QString SRestrictedChargeNeedsPayment =
    QStringLiteral("Restricted charge requires restricted payment");
inline const QString SRestrictedPaymentNeedsCharge =
    QStringLiteral("Restricted payment requires restricted charge");
inline const QString SRestrictedNotEnough =
    QStringLiteral("Restricted balance not enough to pay charge");
inline const QString SNegativeCharge = QStringLiteral("Negative charge");
inline const QString SZeroCharge = QStringLiteral("Zero charge");
inline const QString SFirstApplicableOnly = QStringLiteral("First applicable only");
inline const QString SDoesNotQualify = QStringLiteral("Does not qualify");
/// "Reconciling <n> payments"
QString Reconciling(int count);
/// Raised when a charge or payment changed under the run (another workstation settled it).
QString SettledElsewhere(const QString &table, int key);
/// The debug-log line of a paid-thru date moved back.
QString PaidThruSetBack(int member, const QString &code, const QDate &from, const QDate &to);
} // namespace applier_messages

/// Raised for a charge or payment that another run changed meanwhile.
class EApplierConflict : public Exception
{
public:
    using Exception::Exception;
};

enum class ApplySelection { OneBatch = 0, OneMember = 1, OnePeriod = 2, All = 3 };
enum TPeriodMode { pmBatchPeriod, pmPaymentPeriod };
/// The hidden restriction groups: all, only restricted, all except restricted.
enum class RestrictionChoice { All = 0, OnlyRestricted = 1, AllExceptRestricted = 2 };

/// The run switches, as the check boxes set them (the base form's defaults).
struct ApplyPaymentsRules
{
    bool SubtractNegativeCredits = false;
    bool AddPositiveCredits = true;
    bool NoCredit = false;
    bool PartialPaymentOK = true;
    bool ShortForChargeOK = true;
    bool MatchPeriod = false;
    bool PayNegativeCharges = false;
    bool FirstApplicableChargeOnly = false;
    bool MatchRestricted = false;
    bool PartialChargeOK = false;
    bool AllowZeroCharges = false;
    RestrictionChoice PaymentRestriction = RestrictionChoice::All;
    RestrictionChoice ChargeRestriction = RestrictionChoice::All;
    /// The charge code chosen in the charge look-up (empty: none).
    QString ChargeCode;
    QStringList PayableChargeList;
    QStringList MemberStatusList;
    TPeriodMode PeriodMode = pmBatchPeriod;
};

/// What one run covers.
struct ApplyPaymentsSelection
{
    ApplySelection Which = ApplySelection::OneBatch;
    QString TargetBatchID;
    int MemberTableID = 0;
    /// Period end dates; 0 = none.
    TDateTime BatchPeriod;
    TDateTime ChargePeriod;
};

/// The run counters.
struct ApplyPaymentsCounters
{
    int ChargesDone = 0;
    int PaymentsDone = 0;
    int CreditsDone = 0;
    int HistoryDone = 0;
    int PaidthruDone = 0;
    int Members = 0;
};

/// One payment of the member being reconciled (the payment list's row).
struct ApplierPayment
{
    int PaymentTableID = 0;
    int TransactionTableID = 0;
    Decimal PaymentAmount;
    Decimal CreditAmount;
    QString Applied;
    QString Restricted;
    QString PaymentTypeCode;
    QString ActivityCode;
    /// As stored; an invalid date when NULL.
    fb::LocalTimestamp TransactionDate;
    std::optional<QDate> BatchPeriod;
    int TransactionBatchTableID = 0;
    /// Whether the credit-balance and restricted-credit-balance audit rows of the payment's
    /// transaction may already exist (read with the payment; true when not known).
    bool CreditAuditMayExist = true;
    bool RestrictedAuditMayExist = true;
};

/// One open charge of the member (the charge list's row).
struct ApplierCharge
{
    int ChargeTableID = 0;
    QString ChargeCode;
    QString ChargeSubcode;
    int Quantity = 0;
    Decimal Amount;
    std::optional<fb::LocalTimestamp> ChargeDate;
    std::optional<fb::LocalTimestamp> PaidThruDate;
    int ControlFlag = 0;
    int MasterChargeTableID = 0;
    std::optional<Decimal> MasterChargeAmount;
    QString Applied;
    QString FieldCode2;
    QString DateVariableType;
};

/// The applier's run over one attachment. The base layer has no edition behaviour; see
/// KrqPaymentApplier. Not copyable.
class CustomPaymentApplier
{
public:
    CustomPaymentApplier(fb::Attachment &attachment, ApplyPaymentsRules rules);
    virtual ~CustomPaymentApplier();
    CustomPaymentApplier(const CustomPaymentApplier &) = delete;
    CustomPaymentApplier &operator=(const CustomPaymentApplier &) = delete;

    /// The members the selection covers, in key order. Raises "Missing or illegal batch id"
    /// for a "One Batch" run whose batch key is not an integer.
    std::vector<int> SelectMembers(const ApplyPaymentsSelection &selection);

    /// The whole run: selects the members, asks `Confirm` (when set) with their count, and
    /// applies. Returns false when Confirm said no (nothing written). Errors end the run after
    /// the members completed before are committed; the failing member leaves nothing.
    bool Run(const ApplyPaymentsSelection &selection);

    const ApplyPaymentsCounters &Counters() const { return m_counters; }
    const ApplyPaymentsRules &Rules() const { return m_rules; }

    /// Hooks: the count question, progress (position, maximum), a chance to process window
    /// messages (every tenth member), the debug log, each commit (with the position), and a
    /// call before every write statement (tests inject failures there).
    std::function<bool(int count)> Confirm;
    std::function<void(int position, int maximum)> Progress;
    std::function<void()> ProcessMessages;
    std::function<void(const QString &)> Log;
    std::function<void(int position)> OnCommit;
    std::function<void(const char *statement)> BeforeStatement;
    /// Members between commits (500 by default).
    int CommitInterval = 500;
    /// Seconds a member lock held by another workstation is waited for.
    int LockTimeout = 60;

protected:
    virtual void AfterReconcile(const ApplierPayment &payment);
    virtual void AfterChargePaid();
    virtual bool OKToPayThisCharge(int Member_Table_ID, QString &SkipReason);
    /// For the edition's statements: runs `sql` with `key` as its one parameter in the run's
    /// transaction (prepared at its first use in the run); returns the rows affected.
    std::int64_t ExecuteKeyed(const char *tag, const QString &sql, int key);

    bool ForceApplyPayment = false;

private:
    struct Statements;
    void Init(const ApplyPaymentsSelection &selection);
    void Finish();
    void ReconcileMemberPayments(int Member_Table_ID);
    void ReconcileThisPayment(int member, ApplierPayment &payment,
                              std::vector<ApplierCharge> &charges);
    bool MatchEmUp(int member, ApplierPayment &payment, ApplierCharge &charge);
    void MatchEmUpPartial(int member, ApplierPayment &payment, ApplierCharge &charge);
    void RecordPaymentHistory(int member, const ApplierPayment &payment,
                              const ApplierCharge &charge);
    void RecordPaidThru(int member, const ApplierPayment &payment, const ApplierCharge &charge);
    void AddPaidAmount(int member, const ApplierPayment &payment, const ApplierCharge &charge,
                       Decimal amount);
    struct PaymentDateBefore;
    void LogPaymentDate(int member, const ApplierPayment &payment, const QString &code,
                        const PaymentDateBefore &old);
    /// `mayExist` false: the row is known to be missing, so it is inserted without looking.
    void CreateAutoAuditRecord(int transactionKey, const QString &AuditedTableName,
                               const QString &FieldName, const QString &NewValue,
                               const QString &OldValue, bool mayExist = true);
    void before(const char *statement);
    void log(const QString &text);
    void commitAndRestart(int position);

    fb::Attachment &m_db;
    ApplyPaymentsRules m_rules;
    ApplyPaymentsSelection m_selection;
    int m_reconcileWhich = 0;
    ApplyPaymentsCounters m_counters;
    std::unique_ptr<fb::Transaction> m_tx;
    std::unique_ptr<Statements> m_st;

    // Working values of the member and payment being reconciled.
    Decimal MemberCreditBalance;
    Decimal MemberRestrictedCreditBalance;
    Decimal TotalAvailableForPayment;
    Decimal TotalRestrictedAvailableForPayment;
    Decimal TotalChargesPaid;
    Decimal AmountToPay;
    bool FirstWasSkipped = false;
    /// (payment, charge code) pairs whose payment-date row is already in the undo log.
    std::vector<std::pair<int, QString>> m_loggedDates;
};

/// The edition's layer: a payment that paid any charge is always written back, and a payment
/// whose transaction has ACTIVITY_CODE "V" gets "X" once its charges were processed.
class KrqPaymentApplier : public CustomPaymentApplier
{
public:
    using CustomPaymentApplier::CustomPaymentApplier;
    /// The edition's rule defaults: credit balances not used.
    static ApplyPaymentsRules DefaultRules();

protected:
    void AfterReconcile(const ApplierPayment &payment) override;
    void AfterChargePaid() override;
};

} // namespace dues
