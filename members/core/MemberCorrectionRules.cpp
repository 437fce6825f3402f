/*
 * Decides which corrections a payment-history row offers, how the captions read and how its
 * amounts are signed. CorrectionMenuFor sets the flags that depend on the row and the editor right
 * first, then adds the two transfer items when a row is current. The remaining functions stand
 * apart from it and serve the steps of a correction. None of them keeps state or reaches a
 * database; the caller passes in all they use.
 */
#include "members/core/MemberCorrectionRules.h"

#include "platform/core/SysUtils.h"

namespace members {

namespace {

namespace ac = adjustment_codes;
namespace cap = membercorrection_captions;

const QString STransferPrefix = QStringLiteral("Transfer ");
const QString SToDifferentMember = QStringLiteral(" to different member");
const QString SDivisionCaption = QStringLiteral(" Division: ");
/// PERMIT_EXPIRE_DATE at or below this many days is no real date.
constexpr double NoRealDate = 10;

/// "Payment", "Charge" or "Waiver" for the codes a transfer takes; empty for others.
QString transferNoun(const QString &Code)
{
    if (Code == ac::SPayment)
        return QStringLiteral("Payment");
    if (Code == ac::SCharge)
        return QStringLiteral("Charge");
    if (Code == ac::SWaiver)
        return QStringLiteral("Waiver");
    return QString();
}

} // namespace

TCorrectionMenu CorrectionMenuFor(const TCorrectionRow &Row, bool WaiverEditor, bool HasRow,
                                  const TTransferState &Transfer)
{
    const QString &code = Row.Code;
    const bool payment = code == ac::SPayment;
    const bool charge = code == ac::SCharge;
    const bool waiver = code == ac::SWaiver;
    // Without the editor right a REFUND row ends with every menu flag false, since no other test
    // below accepts that code for such a user.
    const bool editorRefund = code == ac::SRefund && WaiverEditor;
    const bool checkOff = payment && Row.PaymentTypeCode == QLatin1String("DCKO");
    const bool duesCharge = Row.DuesChargeTableID != 0;

    TCorrectionMenu m;
    m.Void = payment || editorRefund;
    m.AdjustAmount = charge || waiver || editorRefund;
    m.EditNote = charge || ((waiver || code == ac::SRefund) && WaiverEditor);
    // The caption is filled even when EditNote is false, and a refund gets the charge wording.
    m.EditNoteCaption = waiver ? cap::SEditWaiverNote : cap::SEditChargeNote;
    m.RemoveCharge = charge;
    m.ClearDates = checkOff && duesCharge && Row.HasDuesPaidFromOrThru;
    m.AdjustPayPeriod = (checkOff && duesCharge) || editorRefund;
    m.AdjustPaidDates = (payment && duesCharge) || waiver || charge || editorRefund;
    // Ten days hides the item for a payment and eleven shows it; an empty date arrives as 0 and
    // hides it too.
    m.AdjustPermitDates =
        (payment && Row.PermitExpireDate > NoRealDate) || waiver || charge || editorRefund;
    // Leaving here keeps the flags set above, so just the transfer items depend on HasRow.
    if (!HasRow)
        return m;
    const QString noun = transferNoun(code);
    m.Transfer = !noun.isEmpty();
    if (m.Transfer)
        m.TransferCaption = STransferPrefix + noun + SToDifferentMember;
    // The test for a nonzero target matters because a fresh state holds 0 in all four ids, which
    // would otherwise match each other and offer a transfer to nobody.
    m.TransferToLast = m.Transfer && Transfer.FormMemberTableID == Transfer.LastSourceMTID &&
                       Transfer.TargetMTID == Transfer.LastTargetMTID && Transfer.TargetMTID != 0;
    if (m.TransferToLast)
        m.TransferToLastCaption = STransferPrefix + noun + QStringLiteral(" to ") +
                                  Transfer.TargetName + SDivisionCaption + Transfer.TargetDivision;
    return m;
}

std::optional<TChargeAmount> PickChargeAmount(const std::optional<Currency> &Dues,
                                              const std::optional<Currency> &Initiation,
                                              const std::optional<Currency> &LateFee)
{
    // Presence decides, not size: dues of 0.00 still win over an initiation fee of 50.00.
    if (Dues)
        return TChargeAmount{*Dues, QStringLiteral("A")};
    if (Initiation)
        return TChargeAmount{*Initiation, QStringLiteral("2")};
    if (LateFee)
        return TChargeAmount{*LateFee, QStringLiteral("1")};
    return std::nullopt;
}

Currency AmountAsEntered(Currency Amount, bool Waiver)
{
    // Negation undoes itself: a charge of -25.00 is shown as 25.00, and an entered 25.00 becomes
    // -25.00 again.
    return Waiver ? Amount : -Amount;
}

QString TransferQuestion(const QString &Code, Currency Amount, const QString &FullName,
                         const QString &Division, const QString &TargetName,
                         const QString &TargetDivision)
{
    return QStringLiteral("You are about to transfer the selected ") + Code +
           QStringLiteral(" of ") + FormatCurr(QStringLiteral("$0.00"), Amount) +
           QStringLiteral(" From ") + FullName + QStringLiteral(" (Division: ") + Division +
           QStringLiteral(") to ") + TargetName + QStringLiteral(" (Division: ") + TargetDivision +
           QStringLiteral(").   Continue?");
}

bool CorrectionNeedsWaiverEditor(const QString &Code)
{
    return Code == ac::SWaiver || Code == ac::SRefund;
}

} // namespace members
