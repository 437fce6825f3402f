#pragma once

// What the member window's payment history uses of the windows that come after the member
// records: the payment form, the transaction details and repair forms, the charge, waiver and
// check-off adjustment dialogs, the tax summary, receipts and the data module's e-mail (money
// subsystem), the member portal page (web subsystem), and the payment history report on the
// main window's report. Each subsystem installs its calls at start-up; until then every call
// raises "Feature not enabled", except the report, which goes to the main window's report.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace members {

namespace membermoney_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
} // namespace membermoney_messages

/// The history row the transaction details form shows.
struct TTransDetailsRequest
{
    /// The window that owns the details form while it is shown.
    QObject *Owner = nullptr;
    int PaymentTableID = 0;
    bool Voided = false;
    /// The member window's history dataset, the details form's TransactionSource.
    QObject *TransactionSource = nullptr;
};

/// The history row a correction writes: its member, the CHARGE (or for a pay period the
/// PAYMENT) key and its ADJUSTMENT_CODE, which decides the role the write needs.
struct TChargeCorrection
{
    int MemberTableID = 0;
    int TableID = 0;
    QString Code;
};

struct MemberMoneyServices
{
    /// Opens the payment form (the main window's SafeOpenPaymentForm), sets it to close after
    /// completion and starts a new payment for the member in the batch.
    std::function<void(int MemberTableID, int BatchID)> StartNewPayment;
    /// Opens the payment form on an existing payment and sets it to close after completion.
    std::function<void(int TransactionTableID)> OpenExistingPayment;
    /// Shows the read-only transaction details modally.
    std::function<void(const TTransDetailsRequest &Request)> ShowTransDetailsReadOnly;
    /// The new debit or credit charge dialog; true when one was created.
    std::function<bool(int MemberTableID, const QString &DivisionCode)> MakeMeANewDebitCharge;
    /// The dues waiver dialog; true when one was created.
    std::function<bool(int MemberTableID, const QString &DivisionCode)> MakeMeAWaiver;
    /// The year-end check-off adjustment dialog; true and "created" or "edited" in Action.
    std::function<bool(int MemberTableID, const QString &DivisionCode, QString &Action)>
        MakeMeANewDCKOCharge;
    /// The tax summary dialog; answers whether it left the member's tax statement for e-mailing.
    std::function<bool(int MemberTableID, const QString &DivisionCode, const QString &FullName,
                       const QString &EmailAddress)>
        GetTaxSummary;
    /// Prints, or e-mails to Address, the receipt of a payment transaction.
    std::function<void(int TransactionTableID, bool Email, const QString &Address)>
        PrintThisReceipt;
    /// Prints, or e-mails to Address, the receipt of a dues waiver charge.
    std::function<void(int ChargeTableID, bool Email, const QString &Address)>
        PrintThisWaiverReceipt;
    /// The data module's e-mail: the mail form with recipient, subject, text and attachment.
    std::function<void(const QString &AttachmentFilePath, const QString &RecipientName,
                       const QString &Body, const QString &Subject)>
        SendEmail;
    /// The transaction repair form, shown modally.
    std::function<void(int TransactionTableID)> ShowTransMedic;
    /// The member portal page, shown modally; answers true when it was shown.
    std::function<bool(int MemberTableID, const QString &Caption, const QString &Service,
                       const QString &Context, const QString &Role, const QString &AppType)>
        ShowMemberWebViewModally;
    /// Prints a report-pack report with one parameter. Empty: the main window's shared report.
    std::function<void(const QString &ReportFile, const QString &ParameterName, int Value)>
        PrintReportBuilderReport;

    // ---- payment-history corrections
    // Each is one transaction. The writer checks again the role a waiver or refund row needs,
    // and records the old and new values in the hidden audit inside the same transaction.
    /// The data module's void (it asks for confirmation and a comment); true when voided.
    std::function<bool(const TChargeCorrection &Row, int TTID, int PTID, const QString &Reconciled,
                       const QString &Voided, TDateTime TransDate, Currency Amount)>
        VoidThisTransaction;
    /// Moves a payment transaction to another member.
    std::function<bool(int TTID, int OldMTID, int NewMTID, const QString &OldDivision,
                       const QString &NewDivision)>
        TransferTransaction;
    std::function<void(const TChargeCorrection &Row)> DeleteThisCharge;
    /// Sets CHARGE_AMOUNT only while the charge still holds OldAmount; otherwise raises
    /// membercorrection_messages::SChangedMeanwhile and writes nothing.
    std::function<void(const TChargeCorrection &Row, Currency OldAmount, Currency NewAmount)>
        AdjustChargeAmount;
    /// Writes the charge's note (update or insert of CHARGE_NOTE).
    std::function<void(const TChargeCorrection &Row, const QString &OldNote,
                       const QString &NewNote)>
        WriteChargeNote;
    /// Sets PAID_FROM_DATE and PAID_THRU_DATE of the charge (no value: NULL).
    std::function<void(const TChargeCorrection &Row, std::optional<TDateTime> PaidFrom,
                       std::optional<TDateTime> PaidThru)>
        SetChargePaidDates;
    /// Sets PAY_PERIOD_BEGIN and PAY_PERIOD_END of the payment Row.TableID.
    std::function<void(const TChargeCorrection &Row, TDateTime Begin, TDateTime End)> SetPayPeriod;
    /// Moves a charge or waiver to another member and division.
    std::function<void(const TChargeCorrection &Row, int TargetMTID, const QString &TargetDivision)>
        TransferCharge;
};

/// Installs the services (an empty slot keeps its default).
void SetMemberMoneyServices(MemberMoneyServices Services);
const MemberMoneyServices &GetMemberMoneyServices();

/// Raises membermoney_messages::SFeatureNotEnabled.
[[noreturn]] void MoneyFeatureNotEnabled();

/// The installed slot, or raises membermoney_messages::SFeatureNotEnabled.
template <class Slot> const Slot &MoneySlot(const Slot &slot)
{
    if (!slot)
        MoneyFeatureNotEnabled();
    return slot;
}

} // namespace members
