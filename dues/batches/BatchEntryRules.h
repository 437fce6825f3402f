#pragma once

// The plain rules of the batch entry dialog: how a typed member entry is searched, which of
// several matches is taken, which member is refused, what the quick entry's tick and amounts
// start with, how a batch is named from its type, employer or division, and what OK checks.
// No database, no widgets.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <vector>

/// Texts of the batch entry dialog, byte for byte.
namespace batchentry_messages {
inline const QString SCaption = QStringLiteral("Enter/Edit Batch Details");
inline const QString SCheckOffType = QStringLiteral("DUES CHECK-OFF");
inline const QString SBatchNameRequired = QStringLiteral("Batch Name is required");
inline const QString SDivisionRequired = QStringLiteral("Division required");
inline const QString SEmployerRequired = QStringLiteral("Employer required");
inline const QString SZeroCheckAmount = QStringLiteral("Check amount is $0.00, continue anyway?");
inline const QString SUseQuickEntry = QStringLiteral("Use Quick Entry for payments now?");
inline const QString SSearchValueBlank = QStringLiteral("Search value is blank");
inline const QString SNoMatchingMember = QStringLiteral("No matching Member found: (");
inline const QString SMultipleCaption = QStringLiteral("Multiple matches found");
inline const QString SMultiplePrompt =
    QStringLiteral("Multiple members matched: Select from the list");
inline const QString SStatusRefused = QStringLiteral("Member status is not Active or Pending");
inline const QString SDivisionMismatch =
    QStringLiteral("Member division does not match Batch Division");
inline const QString SOverrideDivision = QStringLiteral("Override Division Mismatch");
inline const QString SAlreadyInBatch =
    QStringLiteral("Transaction has already been created for this member.");
inline const QString SNoAmounts = QStringLiteral("No amounts entered");
inline const QString SNoPermitCharge =
    QStringLiteral("No existing permit charge found for member.") + QLatin1Char('\n') +
    QStringLiteral("Not able to add this permit fee charge!");
inline const QString SLastPaymentCreated = QStringLiteral("Last Payment Created: ");
inline const QString SAffiliateLabel = QStringLiteral("FVOX ID / Name");
inline const QString SSsnLabel = QStringLiteral("SSN / Name");
inline const QString SAffiliateMask = QStringLiteral("{#####,&*[&]}");
inline const QString SSsnMask = QStringLiteral("{###-##-####,;#;#;#-;#;#-####,&*[&]}");
/// The literal start of a last-four entry.
inline const QString SLastFourPrefix = QStringLiteral("###-##");
} // namespace batchentry_messages

namespace dues {

/// What a typed member entry is searched as.
enum class MemberEntryKind { Blank, LastFour, Name, AffiliateNumber, GovernmentId };

/// The member search's parameters for one entry; the ones the entry does not use hold values
/// that match no member.
struct MemberEntrySearch
{
    MemberEntryKind Kind = MemberEntryKind::Blank;
    QString ThisSSN = QStringLiteral("XXXXXXXXX");
    QString ThisName = QStringLiteral("XXXXXXXXX");
    int FVOXID = 9999999;
};

/// Classifies an entry: "###-##" and four digits search the last four digits of the ID
/// ("%1234", matched with LIKE), text beginning with a non-digit the last name (in capitals),
/// five characters beginning with a digit the affiliated group's number, any other text
/// beginning with a digit the full ID.
MemberEntrySearch ClassifyMemberEntry(const QString &Entry);

/// The division whose members are keyed by the affiliated group's number.
bool IsAffiliateDivision(const QString &DivisionCode);
/// The entry's picture mask and caption for a batch of the division.
QString MemberEntryMask(const QString &DivisionCode);
QString MemberEntryLabel(const QString &DivisionCode);

/// Which of several matching members is taken. Taken >= 0: that one, no question; otherwise the
/// user picks among Offered (indexes into the statuses given).
struct MemberChoice
{
    int Taken = -1;
    std::vector<int> Offered;
};
/// One match is taken; of several, the active ones (status "A") are kept: one is taken, none
/// offers all matches again, several are offered.
MemberChoice ChooseAmongMatches(const std::vector<QString> &StatusCodes);

/// Why a member may not pay into the batch (empty when it may): a status other than "A" or
/// "P", then a division other than the batch's.
QString MemberRefusal(const QString &StatusCode, const QString &MemberDivision,
                      const QString &BatchDivision);

/// "Update Member's Employer " starts ticked (when shown) unless the member is of division "2"
/// or the batch's employer is "40" or "41".
bool UpdateEmployerStartsTicked(const QString &MemberDivision, const QString &BatchEmployer);

/// The three amounts of a quick-entry line.
struct QuickEntryAmounts
{
    Currency Dues;
    Currency Init;
    Currency Permit;
};
/// True when no amount counts (all below 0.001 either way).
bool NoAmountEntered(const QuickEntryAmounts &Amounts);
/// Each amount that counts becomes the default Space enters next for its kind.
void TakeAmountsAsDefaults(const QuickEntryAmounts &Amounts, QuickEntryAmounts &Defaults);

/// Batch names proposed by the choices of the header ("DCO:  " has two blanks).
QString BatchNameForType(const QString &TypeCode, TDateTime BatchDate);
QString BatchNameForEmployer(const QString &EmployerText, TDateTime BatchDate);
/// Only division "4" names its batches; other divisions give an empty text (name kept).
QString BatchNameForDivision(const QString &DivisionCode, const QString &DivisionText,
                             TDateTime BatchDate);

/// The header values OK checks.
struct BatchHeaderValues
{
    QString BatchCode;
    QString BatchTypeCode;
    QString DivisionCode;
    QString EmployerCode;
    Currency CheckAmount;
    /// The OK button reads "OK": the batch is being made now.
    bool NewBatch = false;
};
/// What OK finds: an error to show (the dialog stays open), or whether to ask about a check
/// amount of 0.00.
struct BatchHeaderCheck
{
    QString Error;
    /// The error is the missing employer (the employer box takes the focus).
    bool FocusEmployer = false;
    bool AskZeroCheckAmount = false;
};
BatchHeaderCheck CheckBatchHeader(const BatchHeaderValues &Values);

/// Which parts of the dialog show, by batch type and state.
struct BatchEntryLayout
{
    bool CheckDetailsShown = false;
    bool QuickEntryShown = false;
    /// Division, employer, date received and port locked: the stored batch has payments.
    bool CheckDetailsLocked = false;
    bool UpdateEmployerShown = false;
    bool CancelShown = false;
    bool DefaultShown = false;
    /// "OK" while Cancel shows, else "Close".
    QString OkCaption;
};
BatchEntryLayout LayoutFor(bool CheckOff, bool Inserting, bool HasTransactions);

/// One step of a flashing note line: whether the line shows its colour after the step and the
/// timer's next interval in ms (0: the timer stops). Count is the tick count, kept by the caller.
struct NoteFlashStep
{
    bool Coloured = true;
    int NextInterval = 0;
};
NoteFlashStep NextNoteFlashStep(int &Count);

/// The member line of a validated member: "LAST, FIRST MI (ID)".
QString MemberNoteLine(const QString &LastNameMixed, const QString &FirstNameMixed,
                       const QString &MI, const QString &MemberId);
/// "LAST, FIRST MI", as the member lists and the last-payment note show it.
QString MemberFullName(const QString &LastNameMixed, const QString &FirstNameMixed,
                       const QString &MI);

} // namespace dues
