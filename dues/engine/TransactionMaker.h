#pragma once

// The transaction maker: writes, one member at a time, what an automatic operation records about
// a member (batch, transaction, payment, computed charges and items, payment date, member
// changes, activity details and audit rows). It never opens or commits a database transaction:
// its statements join the transaction the caller holds on the connection, or commit at once when
// none is open. runMember() is how a caller makes one member all-or-nothing.

#include "dues/engine/ChargeCalcForm.h"
#include "platform/core/Component.h"
#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IOptionsAdapter;
class TDatabase;
class TField;
class TzbvSQLWriterDataset;

/// Messages raised by the maker, byte for byte.
namespace transmaker_messages {
inline const QString SBatchNameEmpty = QStringLiteral("Batch Name is empty");
inline const QString SDuplicateBatch =
    QStringLiteral("Duplicate or Invalid Batch name: Detailed message= ");
/// The detail of a refused batch name: another batch holds the code already.
inline const QString SBatchCodeTaken = QStringLiteral("A batch with this name exists already: ");
inline const QString STransMaxCount = QStringLiteral("TransMaxCount must be set");
inline const QString SMustInitialize = QStringLiteral("You must InitializeTransactions");
inline const QString SOutOfNumbers = QStringLiteral("Out of trans #s");
inline const QString STransactionFor = QStringLiteral("Transaction for ");
inline const QString SPaymentFor = QStringLiteral("Payment for ");
inline const QString SSnapshotFor = QStringLiteral("Snapshot for ");
inline const QString SDeleteTransactionFor =
    QStringLiteral("Problem deleting Error-Transaction for ");
inline const QString SMissingTableID = QStringLiteral("Missing Table ID: ");
inline const QString SMemberMissing = QStringLiteral("Member missing: ");
inline const QString SMemberWorkMissing = QStringLiteral("Member work missing: ");
inline const QString SMemberUnionMissing = QStringLiteral("Member union missing: ");
inline const QString SMemberOtherMissing = QStringLiteral("Member other missing: ");
inline const QString SPaymentRecordMissing =
    QStringLiteral("Member payment record missing- Member:");
inline const QString SPaymentRecordCharge = QStringLiteral(" Charge:");
inline const QString SPaymentDateError =
    QStringLiteral("Error updating Member Payment Date Record ");
inline const QString SChargeError = QStringLiteral("Charge Error: ");
inline const QString SChargeItemError = QStringLiteral("Charge item Error: ");
/// The report of a batch's errors and its parameter.
inline const QString SBatchErrorTemplate = QStringLiteral("BatchError.rtm");
inline const QString SBatchErrorParameter = QStringLiteral("TRANSACTION_BATCH_TABLE_ID");
} // namespace transmaker_messages

/// The maker's code: writers, state and the Make/Update/Post/Create operations, each virtual so
/// a caller's layer can replace one step. One maker serves one run on the main thread.
class TCustomTransMakerForm : public TComponent
{
    Q_OBJECT
public:
    /// Reads its options through `options` (the program's options when null).
    explicit TCustomTransMakerForm(QObject *AOwner = nullptr,
                                   const IOptionsAdapter *options = nullptr);
    ~TCustomTransMakerForm() override;

    /// The connection every writer uses; set before FormCreate.
    QString DatabaseName;

    virtual void FormCreate();
    virtual void FormClose();
    virtual void InitializeChargeCalc();
    virtual void CleanupChargeCalc() {}

    /// Runs one member's steps as one unit: in a savepoint of the caller's open transaction (a
    /// transaction of its own when none is open). On an error exactly that member's writes are
    /// undone, the maker forgets what it made inside them (a batch made for this member, the
    /// in-memory charge rows) and the error is raised again for the caller to log.
    void runMember(const std::function<void()> &steps);

    // Field marking for descendants.
    virtual void SetMemberFieldFlags() {}
    virtual void SetMemberUnionFieldFlags() {}
    virtual void SetMemberWorkFieldFlags() {}
    virtual void SetMemberOtherFieldFlags() {}
    virtual void CreateLastActivityDateRecord(const QString & /*parameterCode*/,
                                              const QString & /*dateText*/)
    {
    }

    // Batches.
    virtual void CreateChargeBatch(const QString &batchName);
    virtual void UpdateTransactionBatch() {}
    virtual bool CreateTransactionBatch(const QString &batchName, const QString &batchType);
    virtual void UpdateTimeStamps();

    // Transaction numbers.
    virtual void InitializeTransactions();
    virtual void SetNextTransNo();

    // Transactions, payments, snapshots.
    virtual void MakeTransaction();
    virtual void UpdateTransaction() {}
    virtual void DeleteTransaction();
    virtual void PostTransaction();
    virtual void CreateTransaction();
    virtual void MakePayment();
    virtual void UpdatePayment() {}
    virtual void PostPayment();
    virtual void CreatePayment();
    virtual void MakeSnapshot();
    virtual void UpdateSnapshot() {}
    virtual void PostSnapshot();
    virtual void CreateSnapshot() {}

    // Member rows.
    virtual void GetMemberInfoFromTableID();
    virtual void GetMemberUnionInfo();
    virtual void GetMemberWorkInfo();
    virtual void GetMemberOtherInfo();
    /// Finds the member by government ID (MemberSSN; with encrypted IDs EMemberSSN and the
    /// masked MEMBER_ID). MemberTableID is 0 when none is found and -1 when several are.
    virtual void GetMemberInfoFromSSN(bool activeOnly);
    /// The same by the encrypted ID (EMemberSSN) alone.
    virtual void GetMemberInfoFromEncyrptedSSN();
    virtual void UpdateMemberInfo() {}
    /// Writes the member columns that changed since the member was read (CREDIT_BALANCE as the
    /// difference added to what the row holds then), so edits other users made during a run
    /// stay. Raises "Member missing: " when the row is gone.
    virtual void PostMemberinfo();
    virtual void PostMemberOtherinfo();
    virtual void PostMemberUnioninfo();
    virtual void PostMemberWorkinfo();

    // Payment dates.
    virtual void GetMemberPaymentDateInfo();
    virtual void UpdateMemberPaymentDateInfo() {}
    virtual void PostMemberPaymentDateInfo();

    // Charges.
    virtual void InitializeCharges();
    virtual void SetupCharge() {}
    /// Computes a charge of ChargeCode into the in-memory charge and item rows. The member
    /// records default to the member read by the last look-up. True when the charge is kept
    /// (allowZero, or an amount of at least a tenth of a cent); otherwise the rows are dropped.
    virtual bool MakeCharge(const MemberRecord *member, const MemberRecord *memberWork,
                            int quantity, Decimal unitCost, Decimal chargeAmount,
                            TDateTime chargePeriod, bool allowZero);
    virtual void InsertCharge();
    virtual void AdjustCharge_SW() {}
    virtual void UpdateCharge() {}
    virtual void CleanupCharges();
    virtual void CleanupDatasets();

    // Details and audits.
    virtual void CreateAutoAuditRecord(const QString &tableName, const QString &fieldName,
                                       const QString &oldValue, const QString &newValue);
    virtual void CreateActivityDetailRecord(const QString &code, const QString &value);
    virtual void CreateOrUpdateActivityDetailRecord(const QString &code, const QString &value);
    void CreatePaymentDateAudit(int transTableID, const QString &chargeCode,
                                const QString &fieldName, const QString &oldValue,
                                const QString &newValue);
    /// Runs the unapplied-charge delete for the member and code; the rows deleted.
    int DeleteUnpaidCharges(const QString &chargeCode);

    // State: calculator.
    TChargeCalcForm *MyChargeCalcForm = nullptr;
    // Keys.
    int TransTableID = 0;
    QString TransTableIDStr;
    int PaymentTableID = 0;
    QString PaymentTableIDStr;
    int MemberTableID = 0;
    QString MemberTableIDStr;
    int ChargeTableID = 0;
    QString ChargeTableIDStr;
    int ChargeBatchTableID = 0;
    QString ChargeBatchTableIDStr;
    int TransBatchTableID = 0;
    QString TransBatchTableIDStr;
    // Batches.
    QString TransBatchName;
    QString TransBatchType;
    QString ChargeBatchName;
    QString BatchOwner;
    QString CheckNumber;
    // Dates (a zero TDateTime stands for none).
    TDateTime TransDate;
    TDateTime EffectiveDate;
    TDateTime TransPeriodDate;
    TDateTime ChargeDate;
    TDateTime ChargePeriodDate;
    TDateTime FirstTransDate;
    // Transaction.
    QString ActivityCode;
    QString ActivitySubcode;
    QString UserCode;
    QString TransGenCode;
    int TransMaxCount = 0;
    QString TransNoStr;
    bool AutoTimeStamp = false;
    // Member.
    QString MemberSSN;
    QString EMemberSSN;
    // Payment.
    Decimal PaymentAmount;
    QString PaymentTypeCode;
    QString PaymentSourceCode;
    // Charges.
    QString ChargeCode;
    int ChargeCount = 0;
    // Notes.
    QString StaffCode;
    QString NoteTypeCode;
    QString NoteText;
    QString NotePriority;
    QString NoteHot;
    // Switches the maker keeps for its callers.
    bool DeleteOldCharges = false;
    bool ForceConsecutiveMonths = false;
    bool NormalizeCreditBalance = false;

    /// The in-memory charge and item rows between MakeCharge and InsertCharge.
    ChargeRow Charge;
    std::vector<ChargeItemRow> ChargeItems;
    /// False once CleanupCharges or a refused MakeCharge dropped the charge row.
    bool ChargePosted = false;
    /// The payment-date rows the calculator works on; GetMemberPaymentDateInfo loads the
    /// member's row of ChargeCode into it.
    PaidThruStore MemberPaymentDates;
    /// The member as read by the last look-up (the member writer's fields).
    MemberRecord MemberRow;
    /// The charge set-up InitializeCharges loads.
    ChargeSetup ChargeTypes;

    /// Called with a step name before each statement the maker writes ("MEMBER_TRANSACTION",
    /// "PAYMENT", "CHARGE", ...); tests make a step fail here.
    std::function<void(const QString &step)> BeforeMakerStatement;
    /// Now (date and time); tests fix it.
    std::function<TDateTime()> Now;

    TzbvSQLWriterDataset *Transaction_Batch_SW;
    TzbvSQLWriterDataset *Member_Transaction_SW;
    TzbvSQLWriterDataset *Payment_SW;
    TzbvSQLWriterDataset *Charge_Batch_SW;
    TzbvSQLWriterDataset *Charge_SW;
    TzbvSQLWriterDataset *Charge_Item_SW;
    TzbvSQLWriterDataset *Member_Payment_Date_SW;
    TzbvSQLWriterDataset *Member_SW;
    TzbvSQLWriterDataset *Member_Work_SW;
    TzbvSQLWriterDataset *Member_Union_SW;
    TzbvSQLWriterDataset *Member_Other_SW;
    TzbvSQLWriterDataset *Activity_Detail_SW;
    TzbvSQLWriterDataset *Auto_Audit_SW;
    TzbvSQLWriterDataset *swAutoAuditDetail;
    TzbvSQLWriterDataset *Snapshot_SW;

protected:
    /// Marks the column for reading and writing back with the member.
    void MarkMemberField(const QString &name);
    /// Inserts the writer's row with a new key from the key column's sequence, trying again
    /// when another connection took the key meanwhile. Returns the key.
    int InsertWithNewKey(TzbvSQLWriterDataset *writer, const QString &keyField);
    void beforeStatement(const QString &step);
    TDatabase *database() const;
    TDateTime now() const;
    /// The text callers of the older interface pass for a key: the number, or empty for 0.
    static QString keyText(int key);
    /// The member's ID as error messages and batch error rows show it: with encrypted IDs the
    /// masked form, so that no full number is shown or stored in the clear.
    QString MemberIdForMessages() const;

private:
    /// The look-ups by ID: the encrypted key (and the masked MEMBER_ID with `maskedId`) when
    /// `encrypted`, else MEMBER_ID := MemberSSN.
    void findMemberByID(bool encrypted, bool maskedId, bool activeOnly);
    void selectMemberSide(TzbvSQLWriterDataset *writer, void (TCustomTransMakerForm::*marks)());
    void postMemberSide(TzbvSQLWriterDataset *writer, const QString &missing);
    void loadChargeSetup();
    void writeChargeColumns();

    const IOptionsAdapter *m_options;
    std::unique_ptr<IOptionsAdapter> m_ownOptions;
    /// Reserved transaction numbers, next first; empty but present once reserved.
    std::optional<QStringList> m_transNumbers;
    /// The member columns as read, to write back only the changed ones.
    QMap<QString, QString> m_memberAsRead;
    QStringList m_memberMarked;
};

/// The edition's layer: the member columns a run reads and writes back, charges never kept at
/// zero, and the batch error table.
class TKrqTransmakerForm : public TCustomTransMakerForm
{
    Q_OBJECT
public:
    explicit TKrqTransmakerForm(QObject *AOwner = nullptr,
                                const IOptionsAdapter *options = nullptr);

    void FormCreate() override;
    void SetMemberFieldFlags() override;
    bool MakeCharge(const MemberRecord *member, const MemberRecord *memberWork, int quantity,
                    Decimal unitCost, Decimal chargeAmount, TDateTime chargePeriod,
                    bool allowZero) override;
    /// Counts the error and writes a BATCH_ERROR row for the current batch, transaction and
    /// member.
    void RecordBatchError(const QString &errorText, int &errorCount);
    /// Shows the error rows of the current batch (TransBatchTableIDStr), earlier runs' included,
    /// in preview on the printer of the job type "Reports", the printer asked for. Errors of the
    /// report engine reach the caller.
    void DoBatchErrorReport();

    /// The folder of the standard reports, where "BatchError.rtm" is; the caller sets it.
    QString ReportFolder;

    bool AllowZeroPayment = false;
    bool ResetBasicPaidThruVariable = true;
    bool BasicPaidThruBeforeTransaction = false;
    QString ReturnDateStr;
    bool PrintBAReceipts = false;
    QString MemberType;
    QString OldStatusCode;
    QString OldCardNumber;
    QString NewCardNumber;
    Decimal InitiationAmount;
    QString OldInitDateStr;
    bool FPOutOfOrder = false;
    QString SpecialDisplayCode;
    bool OfficialReceipt = false;

    TzbvSQLWriterDataset *swBatch_Error;
};

/// The maker automatic activities create.
class TTransMakerForm : public TKrqTransmakerForm
{
    Q_OBJECT
public:
    explicit TTransMakerForm(QObject *AOwner = nullptr, const IOptionsAdapter *options = nullptr);

    void FormCreate() override;
    void SetMemberFieldFlags() override;
    using TKrqTransmakerForm::RecordBatchError;
    /// Counts in ErrorCount.
    void RecordBatchError(const QString &errorText);
    /// Resets the counter; the BATCH_ERROR rows stay.
    void ClearBatchError() { ErrorCount = 0; }
    /// Writes one MEMBER_TRANSACTION without a transaction number; returns its key. Zero keys
    /// and a zero work period are written as null, the effective date only when above day 1.
    int MakeMeATransaction(int memberTableID, TDateTime date, const QString &activityCode,
                           int batchTableID, TDateTime workPeriod, TDateTime effectiveDate,
                           const QString &employerCode);
    /// Writes one applied PAYMENT; returns its key (the transaction's key, since a payment takes
    /// the key of its transaction; a new key when there is none).
    int MakeMeAPayment(int transTableID, Decimal paymentAmount, Decimal creditAmount,
                       const QString &paymentType, const QString &paymentSource,
                       const QString &checkNumber);
    /// Starts a new payment-date row for the member and code, ready for
    /// PostMemberPaymentDateInfo.
    void InsertMemberPaymentRecord(int memberTableID, const QString &chargeCode);

    bool ClearCreditField = false;
    Decimal BatchCheckAmount;
    int ErrorCount = 0;
};
