#pragma once

// The central data module: the program's main connection (DatabaseYvq) from the login to the
// end, and the services around it that every window of the money subsystems uses: the user's
// port and time difference, the user's working batch, member activities, late fees, mock
// government IDs.

#include "dues/data/CustData.h"
#include "dues/data/DataModuleRules.h"
#include "dues/data/PaymentRules.h"
#include "platform/core/Decimal.h"

#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TLiteQuery;
class TParams;
class TQuery;
class TzbvDatabase;
class TzbvSQLWriterDataset;
class TzbvStoredProc;
class TField;
class IReportPackReport;

/// Texts of the receipts, byte for byte.
namespace receipt_messages {
inline const QString SReceiptTemplate = QStringLiteral("KrqReceipt.rtm");
inline const QString SWaiverReceiptTemplate = QStringLiteral("KrqWaiverReceipt.rtm");
inline const QString SReceiptJobType = QStringLiteral("Individual Receipts");
inline const QString SReceiptFile = QStringLiteral("Receipt.pdf");
inline const QString SReceiptSubject = QStringLiteral("Krq Payment Receipt");
inline const QString SReceiptBody = QStringLiteral("Please see the attached payment receipt");
inline const QString SWaiverSubject = QStringLiteral("Dues Waiver E-Receipt");
inline const QString SWaiverBody = QStringLiteral("Please see the attached dues waiver receipt");
} // namespace receipt_messages

/// Messages of the module, byte for byte.
namespace data_messages {
inline const QString SMissingDefaultBatch =
    QStringLiteral("Missing default batch designation.  Please call support.");
inline const QString SPortCodeCaption = QStringLiteral("Port code");
inline const QString SPortCodePrompt =
    QStringLiteral("Please select the port code which should be associated with user-id: ");
inline const QString SNoPortCodeChosen =
    QStringLiteral("This message will re-appear upon opening the program until a port code has "
                   "been selected.  Certain features may not work correctly until this time.");
inline const QString SNoMockSSN =
    QStringLiteral("Could not generate mock SSN. Please contact support.");
inline const QString SMockSSNsUsedUp = QStringLiteral(
    "All available 'mock' SSN's have been used in your Tallyhall database. Please contact "
    "Tallyhall Support if you need to issue more of them");
/// The owner and port no batch has: the half of the look-up that must match nothing.
inline const QString SNoMatch = QStringLiteral("HootchieCootchie");
} // namespace data_messages

/// Statement texts of the module's datasets.
namespace data_sql {
inline const QString SStaffDetail = QStringLiteral(
    "SELECT S.WORK_E_MAIL,  S.PORT_CODE, PC.HOUR_DIFFERENCE, PC.USE_DAYLIGHT_SAVINGS_TIME, "
    "PC.PORT_DESCRIPTION , PC.COAST FROM STAFF S LEFT JOIN PORT_CODE PC on S.PORT_CODE = "
    "PC.PORT_CODE WHERE STAFF_CODE = :THIS_STAFF_CODE");
inline const QString SPortCodes = QStringLiteral("Select * FROM PORT_CODE");
inline const QString SGetLastBatch = QStringLiteral(
    "Select First 1 TB.TRANSACTION_BATCH_TABLE_ID, TB.BATCH_DATE, TBT.BATCH_TYPE_CODE from "
    "TRANSACTION_BATCH_TYPE TBT LEFT JOIN Transaction_Batch TB on TB.Batch_Type_Code = "
    "TBT.Batch_Type_Code and TB.reconciled = 'F' and ((TB.Batch_Owner = :ThisOwner) or "
    "(TB.Port_Code = :ThisPortCode)) where TBT.DEFAULT_TYPE = 'T' order by Batch_Date Desc");
inline const QString SLateFeeOwed =
    QStringLiteral("Select * From GET_LATE_FEE_OWED(:MTID, :MDC, :DCO, :MSC)");
inline const QString STaxStatements = QStringLiteral(
    "Select * from GET_TAX_STATEMENT_DATA (:MEMBER_DIVISION_CODE, :TargetYear, :MEMBER_TABLE_ID)");
/// COMMENT is a reserved word and stays quoted; the statement skips the quote fix.
inline const QString SInsertActivity = QStringLiteral(
    "INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, CREATE_DATE, ACTIVITY_CODE, "
    "PRIOR_VALUE, NEW_VALUE, USER_CODE, ACTIVITY_DATE, MEMBER_TABLE_ID, MEMBER_DIVISION_CODE, "
    "ACTIVITY_DETAIL, FIELD_NAME, DELETED, \"COMMENT\") VALUES (:MEMBER_ACTIVITY_TABLE_ID, "
    ":CREATE_DATE, :ACTIVITY_CODE, :PRIOR_VALUE, :NEW_VALUE, :USER_CODE, :ACTIVITY_DATE, "
    ":MEMBER_TABLE_ID, :MEMBER_DIVISION_CODE, :ACTIVITY_DETAIL, :FIELD_NAME, 'F', :MY_COMMENT)");
/// The condition on USER_TRANSACTION_BATCH that keeps to the user's batches; its parameter
/// takes the user (SetUserAllowedBatchesParams).
inline const QString SUserAllowedBatches = QStringLiteral("(RDB$USER = :ALLOWED_BATCH_USER)");
inline const QString SUserAllowedBatchesParam = QStringLiteral("ALLOWED_BATCH_USER");
} // namespace data_sql

/// Shows a dataset for the user to pick a row (the record picker by default); true when one
/// was picked, the dataset then standing on it.
using TPickRecordFunction =
    std::function<bool(const QString &Caption, const QString &Prompt, TDataSet *DataSet)>;

/// The concrete central data module.
class TDataForm : public TCustDataForm
{
    Q_OBJECT

public:
    explicit TDataForm(QWidget *AOwner = nullptr);
    ~TDataForm() override;

    // ---- components
    TzbvDatabase *DatabaseYvq;
    TQuery *StaffDetailQuery;
    TQuery *PortCodeBDS;
    TzbvSQLWriterDataset *swStaff;
    TQuery *GetLastBatchQuery;
    TzbvSQLWriterDataset *swTransBatch;
    TzbvStoredProc *spGenTransBatchTableID;
    TzbvStoredProc *spGenDepositNumber;
    TzbvStoredProc *spGenMemberActivityTableID;
    TLiteQuery *MemberActivityInsert;
    TQuery *LateFeeOwedBDS;
    TQuery *TaxStatementsQuery;

    /// False after creation; the report manager sets it once it refreshed the printer list.
    bool PrinterListRefreshed = false;

    // ---- the user's port, as SetUserDetails found it (the main window gets the same values)
    QString UserPort, UserPortDescription, UserCoast, UserEmailAddress;
    dues::TPortTime PortTime;
    /// The port picker of SetUserDetails (tests replace it).
    TPickRecordFunction PickRecord;

    // ---- creation and connection
    /// Loads the divisions the user may see, once per connect.
    void DatabaseYvqAfterConnect(TObject *Sender);

    // ---- user details
    /// Reads the user's port (asking for one when STAFF has none) into the module and the
    /// main window.
    void SetUserDetails();

    // ---- working batch
    void SetLastBatchID(int ThisID) override;
    /// The user's open batch of the default type, or a new one made now.
    int GetLastBatchID() override;
    void SetupHiddenAudit() override;
    /// The user's open batch of the default type (offshore-remote users: their port's batch
    /// since the last Saturday); 0 when there is none. DefaultBatchType receives the default
    /// type. Raises SMissingDefaultBatch when no batch type is the default.
    int LocalGetLastBatchID(QString &DefaultBatchType);
    /// Inserts a batch owned by the user and answers its key. Joins the caller's open
    /// transaction (leaving it open and uncommitted) or writes in one of its own.
    int MakeMeATransactionBatch(const QString &BatchName, const QString &BatchType, bool Reconciled,
                                TDateTime BatchDate);
    /// The condition that keeps a query of USER_TRANSACTION_BATCH to the user's batches, with
    /// a parameter; bind it with SetUserAllowedBatchesParams.
    QString GetUserAllowedBatchesConditionSQL();
    void SetUserAllowedBatchesParams(TParams &Params);

    // ---- member activities
    /// Inserts a MEMBER_ACTIVITY row (in the caller's transaction when one is open).
    void CreateActivity(const QString &ActivityType, const QString &ActivityDetailString,
                        const QString &PriorValue, const QString &NewValue,
                        const QString &DivisionCode, const QString &FieldName,
                        const QString &MyComment, int MTID, TDateTime EffectiveDate);
    /// Records a change of the member's dues check-off as an activity.
    void UpdateDuesCheckOff(bool ShouldBeOnCheckoff, bool IsCurrentlyOnCheckoff,
                            const QString &MemberDivisionCode, const QString &PaymentNote,
                            int MTID);
    /// Records a change of the member's employer as an activity.
    void UpdateMemberEmployer(const QString &CorrectEmployerCode,
                              const QString &CurrentEmployerCode,
                              const QString &CurrentEmployerName,
                              const QString &CorrectEmployerName, const QString &MemberDivisionCode,
                              const QString &PaymentNote, int MTID);

    // ---- member look-ups
    /// The late fee the member owes: above 0.001, else 0.
    Currency GetLateFeeOwed(int MTID, const QString &MDC, const QString &DCO, const QString &MSC);
    /// Puts a mock government ID into the member dataset's MEMBER_ID.
    void GetMockSSN(TDataSource *MemberDataSource);

    /// The current user of the main connection.
    QString CurrentUserID() const;
    /// The user's database role is "OFFSHORE_REMOTE".
    bool OffshoreUser() const;

    // ---- charge, payment and transaction services
    // Every service joins the transaction its caller holds on the update connection and leaves
    // it open and uncommitted; without one it writes in a transaction of its own. A service that
    // writes several rows writes all of them or none (a savepoint inside the caller's
    // transaction). Key procedures run first; their numbers stay used when the write fails.
    TzbvSQLWriterDataset *Charge_SW;
    TzbvSQLWriterDataset *Charge_Item_SW;
    TzbvSQLWriterDataset *swChargeNote;
    TzbvSQLWriterDataset *swMemberTrans;
    TzbvSQLWriterDataset *swPayment;
    TzbvSQLWriterDataset *swPaymentOther;
    TzbvStoredProc *spGenChargeTableID;
    TzbvStoredProc *spGenTransID;
    TLiteQuery *DeleteChargeProcedure;
    TLiteQuery *spTransferTransaction;
    /// Reads a batch WITH LOCK, so that a close of the batch cannot race a payment into it.
    TLiteQuery *BatchLockQuery;
    /// Marks a transaction voided unless it already is (one row expected).
    TLiteQuery *VoidTransactionQuery;
    /// Called before every statement the services write (tests make the k-th one fail).
    std::function<void()> BeforeServiceStatement;

    /// Inserts a ledger CHARGE row (and its CHARGE_NOTE when ChargeNote is not blank); returns
    /// the new key. Zero keys, flags and dates are left out.
    int MakeMeACharge(int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                      TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID,
                      int ThisTID, int ThisChargeQuantity, const QString &ThisDivision,
                      TDateTime PTD, TDateTime PFD, const QString &Applied,
                      const QString &ChargeNote, int Control_Flag);
    /// Inserts a MEMBER_TRANSACTION row of the current user; an empty or "0" number is drawn
    /// from the number generator "T". USER_CODE is not used. Returns the new key.
    int MakeMeAMemberTransactionRecord(int TRANSACTION_BATCH_TABLE_ID, int MEMBER_TABLE_ID,
                                       const QString &DUES_CHECK_OFF, const QString &USER_CODE,
                                       const QString &EMPLOYER_CODE, const QString &COMMENTS,
                                       const QString &ADJUSTMENT_CODE,
                                       const QString &MEMBER_DIVISION_CODE,
                                       const QString &ACTIVITY_CODE, TDateTime TRANSACTION_DATE,
                                       TDateTime EFFECTIVE_DATE, const QString &TransactionNumber);
    /// Inserts a PAYMENT row; a receipt number 0 is left out, the pay period is kept only for
    /// the "DCKO" source. Returns PAYMENT_TABLE_ID.
    int MakeMeAMemberPaymentRecord(int PAYMENT_TABLE_ID, int TRANSACTION_TABLE_ID,
                                   int RECEIPT_NUMBER, const QString &PAYMENT_TYPE_CODE,
                                   const QString &PAYMENT_SOURCE_CODE, const QString &CHECK_NUMBER,
                                   const QString &PAYMENT_NOTE, Currency PAYMENT_AMOUNT,
                                   Currency CREDIT_AMOUNT, const QString &APPLIED,
                                   const QString &RESTRICTED, TDateTime PAYMENT_DATE,
                                   const QString &RECEIPT_PREFIX, TDateTime PAY_PERIOD_BEGIN,
                                   TDateTime PAY_PERIOD_END);
    /// `Count` transaction numbers from the number generator "T", in order, drawn together in
    /// the open transaction (or one of their own): for a run that writes many transactions.
    QStringList DrawTransactionNumbers(int Count);
    /// Gives numbers drawn by DrawTransactionNumbers and not used back to the generator "T"
    /// (kept for reuse when the code reuses discards; nothing otherwise).
    void DiscardTransactionNumbers(const QStringList &Numbers);
    /// Locks the batch's row in the open transaction (or a transaction of its own) until that
    /// transaction ends, so that nobody closes it meanwhile. Raises
    /// payment_messages::SBatchClosed when it is closed already.
    void LockBatchOpen(int BatchTableID);
    /// Writes a transaction, its payment (same key, the sum of the lines, applied) and its dues,
    /// permit and initiation lines: all of them or none. Raises payment_messages::SBatchClosed
    /// when the batch is closed. Always true when it returns.
    bool MakeMeACompletePayment(const dues::CompletePaymentRequest &Request);
    /// The same with the arguments in their traditional order.
    bool MakeMeACompletePayment(int BatchTableID, int MemberTableID,
                                const QString &DuesCheckOffValue, const QString &EmployerCode,
                                const QString &PaymentNote, const QString &AdjustmentCode,
                                const QString &DivisionCode, const QString &ActivityCode,
                                TDateTime EffectiveDate, int ReceiptNumber,
                                const QString &PaymentTypeCode, const QString &PaymentSourceCode,
                                const QString &CheckNumber, Currency DuesPaymentAmount,
                                Currency InitPaymentAmount, Currency PermitPaymentAmount,
                                const QString &ReceiptPrefix, TDateTime PaidFromDate,
                                TDateTime PaidToDate, const QString &TransactionNumber);
    /// Voids a payment transaction after the user confirmed and gave a comment: the transaction
    /// is marked voided ("V") and PAYMENT_OTHER records who and when, both or neither; nothing
    /// is deleted. False when the user declined or it was voided already (error box). Raises
    /// payment_messages::STooOldToVoid for a payment more than 30 days old.
    bool VoidThisTransaction(int TTID, int PTID, const QString &ReconciledString,
                             const QString &VOIDEDString, TDateTime TRANSDATE, Currency PAYAMT);
    /// Moves a transaction and its lines to another member (TRANSFER_MEMBER_TRANSACTION).
    bool TransferTransaction(int TTID, int OldMTID, int NewMTID, const QString &OldDivision,
                             const QString &NewDivision);
    void DeleteThisCharge(int TargetChargeID);
    void UpdateChargeAmount(int Charge_Table_ID, Currency ThisChargeAmount);
    /// Sets a master charge's amount (and its payment when PTID is not 0) and its first item.
    void UpdateMasterCharge(int MasterTableID, int PTID, Currency NewAmount);

    // ---- receipts
    /// Prints the payment receipt of a transaction ("KrqReceipt.rtm" of the standard report
    /// folder) on the printer routed for "Individual Receipts", or e-mails it as a PDF file to
    /// EmailAddress. The file lies in a private temporary folder that is removed afterwards.
    /// Raises the report engine's error when the template cannot be loaded, and the e-mail's.
    void PrintThisReceipt(int TTID, bool DoEmail, const QString &EmailAddress);
    /// The same for the receipt of a dues waiver charge ("KrqWaiverReceipt.rtm").
    void PrintThisWaiverReceipt(int CTID, bool DoEmail, const QString &EmailAddress);
    /// Writes the loaded receipt to a PDF file through the PDF printer; the printer's
    /// "ByPassSaveAs" switch is back at "0" afterwards, also when printing fails.
    void CreateOneRBPDFFile(const QString &TextFileName);
    /// Hands a message with an optional attachment to the e-mail form, from the user's address.
    /// Failures are raised with "Error: Email failed due to: " in front.
    void SendEmail(const QString &AttachmentFilePath, const QString &RecipientName,
                   const QString &Subject, const QString &Body);
    /// The report every receipt is printed with, made by the report pack on first use.
    std::shared_ptr<IReportPackReport> ReceiptReport;

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    int nextValue(TzbvStoredProc *procedure);
    void applyPortRow(TDataSet *row);
    void writeStaffPort(const QString &portCode, bool staffRowExists);
    void publishUserDetails();
    TField *writerField(TzbvSQLWriterDataset *dataset, const QString &name);
    void CreateServiceComponents();

    /// Set while a complete payment's savepoint covers the charges it writes, so that each
    /// charge needs no savepoint of its own.
    bool m_chargesCovered = false;
};

/// The user's working batch (-5 when the user has given it up).
extern int LastBatchID;

/// The central data module when it is the real one (nullptr before the login or with the
/// start-up stand-in). The global DataForm of the start-up holds it.
TDataForm *CentralDataForm();

/// InDateTime in the user's port time, by the main window's port fields.
TDateTime ConvertHQDateTimeToPortDateTime(TDateTime InDateTime);

/// Fills the member window's receipt and e-mail slots from the central data module and installs
/// the project's report pack, which prints the receipts. Called once at start-up.
void InstallReceiptServices();

/// Registers "TDataForm" with the form utility, so that the login makes this module, and
/// hands the main window the module's user details at its first show. Called once at start-up.
void RegisterDuesDataModule();
