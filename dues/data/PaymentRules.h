#pragma once

// The plain rules behind the charge, payment and transaction services: what a complete payment
// writes (its pay period, its charge lines), how old a payment may be to be voided, and the texts
// of the void's questions. No database, no widgets.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <QString>
#include <vector>

/// Messages of the services, byte for byte.
namespace payment_messages {
inline const QString SAlreadyVoided = QStringLiteral("This payment has already been voided.");
inline const QString STooOldToVoid =
    QStringLiteral("This payment is more than 30 days old and cannot be voided");
inline const QString SVoidUnreconciled = QStringLiteral(
    "This payment has not been marked as reconciled.  It is still possible to delete the payment "
    "rather than void.  Do you still want to proceed with the void?");
inline const QString SVoidCommentCaption = QStringLiteral("Void comment");
inline const QString SVoidCommentPrompt = QStringLiteral("Please enter a comment for the void:");
/// A payment may not be added to a batch that was closed meanwhile (another workstation).
inline const QString SBatchClosed =
    QStringLiteral("Batch %1 is closed.  The payment was not saved; choose an open batch.");
} // namespace payment_messages

namespace dues {

/// The charge codes a complete payment pays.
inline const QString SDuesCode = QStringLiteral("A");
inline const QString SInitiationCode = QStringLiteral("2");
inline const QString SPermitCode = QStringLiteral("4");
/// Payment type and source of a dues check-off payment.
inline const QString SDuesCheckOff = QStringLiteral("DCKO");

/// Everything a complete payment is made of: a member transaction in a batch, its payment
/// (same key) and one ledger line per amount paid (dues, permit, initiation).
struct CompletePaymentRequest
{
    int BatchTableID = 0;
    int MemberTableID = 0;
    QString DuesCheckOffValue;
    QString EmployerCode;
    QString PaymentNote;
    QString AdjustmentCode;
    QString DivisionCode;
    QString ActivityCode;
    TDateTime EffectiveDate;
    int ReceiptNumber = 0;
    QString PaymentTypeCode;
    QString PaymentSourceCode;
    QString CheckNumber;
    Currency DuesPaymentAmount;
    Currency InitPaymentAmount;
    Currency PermitPaymentAmount;
    QString ReceiptPrefix;
    TDateTime PaidFromDate;
    TDateTime PaidToDate;
    /// Not used: the number always comes from the number generator.
    QString TransactionNumber;
    /// A number the caller has drawn from the generator for this payment (a file's numbers are
    /// drawn together); empty: the payment draws its own.
    QString DrawnTransactionNumber;
    /// The caller has locked the batch open in its transaction (TDataForm::LockBatchOpen), as a
    /// run of many payments into one batch does once: the payment does not lock it again.
    bool BatchLocked = false;
    /// The caller's own savepoint holds this payment with the rest of its unit and undoes all
    /// of it when any part fails: the payment sets no savepoint of its own.
    bool InCallersUnit = false;
};

/// One charge line of a complete payment.
struct CompletePaymentLine
{
    QString ChargeCode;
    Currency Amount;
    TDateTime ChargePeriod;
    TDateTime PaidFromDate;
    TDateTime PaidThruDate;
};

/// What a complete payment writes besides its transaction.
struct CompletePaymentPlan
{
    TDateTime PayPeriodBegin;
    TDateTime PayPeriodEnd;
    Currency PaymentAmount;
    /// Dues, permit, initiation, in that order; only amounts of at least 0.001.
    std::vector<CompletePaymentLine> Lines;
};

/// An amount counts when it is at least 0.001 either way.
bool AmountCounts(Currency Amount);

/// The pay period and the lines of a complete payment. A check-off payment ("DCKO" type) keeps
/// the paid dates as its pay period (when it pays dues or permit fees) and its lines carry no
/// dates; otherwise dues and permit lines carry the paid dates, the initiation line none.
CompletePaymentPlan PlanCompletePayment(const CompletePaymentRequest &Request);

/// A payment's pay period is kept only for the check-off source and only for real dates (later
/// than 9 January 1900).
bool KeepsPayPeriodDate(const QString &PaymentSourceCode, TDateTime Value);

/// A payment can no longer be voided when today's date lies more than 30 days after its
/// transaction date and time (a payment made at 09:00 thirty days ago is 29.625 days old).
bool VoidIsTooOld(const QDate &Today, TDateTime TransactionDate);

/// The confirmation asked before voiding a payment of a closed batch.
QString VoidReconciledQuestion(TDateTime TransactionDate, Currency PaymentAmount);

} // namespace dues
