/*
 * Works out the decisions behind entering a dues batch from plain values: the caller passes codes,
 * amounts and texts in and gets a small result to act on. For a member line, one function turns
 * the typed entry into search criteria, another narrows the matches to one or a list to offer, and
 * a third gives the reason to refuse a member. The header functions build batch names, check
 * required fields and choose which controls show. No state is kept between calls; running defaults
 * and the flash counter belong to the caller and are changed through references.
 */
#include "dues/batches/BatchEntryRules.h"

#include "platform/core/SysUtils.h"

using namespace batchentry_messages;

namespace dues {

namespace {

// Status and division codes are compared after trimming the input, so these constants must carry
// no padding themselves.
const QString batchEntryActive = QStringLiteral("A");
const QString batchEntryPending = QStringLiteral("P");
const QString batchEntryAffiliateDivision = QStringLiteral("7");
const QString batchEntryNamingDivision = QStringLiteral("4");
const QString batchEntryNoEmployerUpdateDivision = QStringLiteral("2");
const QString batchEntryDcoPrefix = QStringLiteral("DCO:  ");
const Currency batchEntryMinimum = Currency::fromString(QStringLiteral("0.001"));

bool batchEntryCounts(Currency Amount)
{
    return Amount.abs() >= batchEntryMinimum;
}

} // namespace

// The order of the tests matters: the prefix must be tried first, or a last-four entry would fall
// into one of the later kinds. The blank test also protects the read of the first character.
MemberEntrySearch ClassifyMemberEntry(const QString &Entry)
{
    MemberEntrySearch search;
    if (Entry.trimmed().isEmpty())
        return search;
    if (Entry.startsWith(SLastFourPrefix)) {
        search.Kind = MemberEntryKind::LastFour;
        // Takes the four characters from index 7, behind the prefix, and puts the wildcard in
        // front so that they match the end of a number.
        search.ThisSSN = QLatin1Char('%') + Entry.mid(7, 4);
    } else if (!Entry.at(0).isDigit()) {
        search.Kind = MemberEntryKind::Name;
        search.ThisName = Entry.toUpper();
    } else if (Entry.size() == 5) {
        // Length alone separates the two numeric kinds: "12345" gives the number 12345, while any
        // other length starting with a digit is searched as typed.
        search.Kind = MemberEntryKind::AffiliateNumber;
        bool ok = false;
        const int number = Entry.toInt(&ok);
        if (ok)
            search.FVOXID = number;
    } else {
        search.Kind = MemberEntryKind::GovernmentId;
        search.ThisSSN = Entry;
    }
    return search;
}

bool IsAffiliateDivision(const QString &DivisionCode)
{
    return DivisionCode.trimmed() == batchEntryAffiliateDivision;
}

QString MemberEntryMask(const QString &DivisionCode)
{
    return IsAffiliateDivision(DivisionCode) ? SAffiliateMask : SSsnMask;
}

QString MemberEntryLabel(const QString &DivisionCode)
{
    return IsAffiliateDivision(DivisionCode) ? SAffiliateLabel : SSsnLabel;
}

// Answers with indexes into StatusCodes. A sole match is taken whatever its status, since
// MemberRefusal judges that. Otherwise active members win: P, A takes index 1; A, P, A offers 0
// and 2; P, P has no active one and offers both. An empty list offers nothing.
MemberChoice ChooseAmongMatches(const std::vector<QString> &StatusCodes)
{
    MemberChoice choice;
    if (StatusCodes.size() == 1) {
        choice.Taken = 0;
        return choice;
    }
    for (int i = 0; i < int(StatusCodes.size()); ++i)
        if (StatusCodes[i].trimmed() == batchEntryActive)
            choice.Offered.push_back(i);
    if (choice.Offered.size() == 1) {
        choice.Taken = choice.Offered.front();
        choice.Offered.clear();
    } else if (choice.Offered.empty()) {
        for (int i = 0; i < int(StatusCodes.size()); ++i)
            choice.Offered.push_back(i);
    }
    return choice;
}

// An empty answer means accepted. Status is tested first, so a division mismatch is reported only
// for a member whose status is acceptable.
QString MemberRefusal(const QString &StatusCode, const QString &MemberDivision,
                      const QString &BatchDivision)
{
    const QString status = StatusCode.trimmed();
    if (status != batchEntryActive && status != batchEntryPending)
        return SStatusRefused;
    if (MemberDivision.trimmed() != BatchDivision.trimmed())
        return SDivisionMismatch;
    return QString();
}

bool UpdateEmployerStartsTicked(const QString &MemberDivision, const QString &BatchEmployer)
{
    const QString employer = BatchEmployer.trimmed();
    return MemberDivision.trimmed() != batchEntryNoEmployerUpdateDivision &&
           employer != QLatin1String("40") && employer != QLatin1String("41");
}

bool NoAmountEntered(const QuickEntryAmounts &Amounts)
{
    return !batchEntryCounts(Amounts.Dues) && !batchEntryCounts(Amounts.Init) &&
           !batchEntryCounts(Amounts.Permit);
}

// Overwrites only the defaults whose amount counts. With defaults 25, 10, 0 and a line of 30, 0, 0
// the result is 30, 10, 0.
void TakeAmountsAsDefaults(const QuickEntryAmounts &Amounts, QuickEntryAmounts &Defaults)
{
    if (batchEntryCounts(Amounts.Dues))
        Defaults.Dues = Amounts.Dues;
    if (batchEntryCounts(Amounts.Init))
        Defaults.Init = Amounts.Init;
    if (batchEntryCounts(Amounts.Permit))
        Defaults.Permit = Amounts.Permit;
}

QString BatchNameForType(const QString &TypeCode, TDateTime BatchDate)
{
    return TypeCode + QLatin1Char(' ') + DateToStr(BatchDate);
}

QString BatchNameForEmployer(const QString &EmployerText, TDateTime BatchDate)
{
    return batchEntryDcoPrefix + EmployerText + QLatin1Char(' ') + DateToStr(BatchDate);
}

// An empty result means that the division does not name the batch.
QString BatchNameForDivision(const QString &DivisionCode, const QString &DivisionText,
                             TDateTime BatchDate)
{
    if (DivisionCode.trimmed() != batchEntryNamingDivision)
        return QString();
    return batchEntryDcoPrefix + DivisionText + QLatin1Char(' ') + DateToStr(BatchDate);
}

// Stops at the first error, so the user sees one problem at a time.
BatchHeaderCheck CheckBatchHeader(const BatchHeaderValues &Values)
{
    BatchHeaderCheck check;
    if (Values.BatchCode.trimmed().isEmpty()) {
        check.Error = SBatchNameRequired;
        return check;
    }
    if (Values.BatchTypeCode.trimmed() != SCheckOffType)
        return check;
    if (Values.DivisionCode.trimmed().isEmpty()) {
        check.Error = SDivisionRequired;
        return check;
    }
    // The division that names the batch itself needs no employer.
    if (Values.EmployerCode.trimmed().isEmpty() &&
        Values.DivisionCode.trimmed() != batchEntryNamingDivision) {
        check.Error = SEmployerRequired;
        check.FocusEmployer = true;
        return check;
    }
    // This is a question, not an error: Error stays empty, and an existing batch is not asked
    // again.
    check.AskZeroCheckAmount = Values.NewBatch && !batchEntryCounts(Values.CheckAmount);
    return check;
}

BatchEntryLayout LayoutFor(bool CheckOff, bool Inserting, bool HasTransactions)
{
    BatchEntryLayout layout;
    layout.CheckDetailsShown = CheckOff;
    // Quick entry waits until the batch is written, because its lines are recorded as payments in
    // that batch.
    layout.QuickEntryShown = CheckOff && !Inserting;
    layout.CheckDetailsLocked = !Inserting && HasTransactions;
    layout.UpdateEmployerShown = CheckOff;
    layout.CancelShown = Inserting;
    layout.DefaultShown = !CheckOff;
    layout.OkCaption = Inserting ? QStringLiteral("OK") : QStringLiteral("Close");
    return layout;
}

// Starting from 0, three calls give false with 500, true with 750, then false with 0, which resets
// Count for the next flash.
NoteFlashStep NextNoteFlashStep(int &Count)
{
    ++Count;
    switch (Count) {
    case 1:
        return {false, 500};
    case 2:
        return {true, 750};
    default:
        Count = 0;
        return {false, 0};
    }
}

QString MemberFullName(const QString &LastNameMixed, const QString &FirstNameMixed,
                       const QString &MI)
{
    return LastNameMixed + QStringLiteral(", ") + FirstNameMixed + QLatin1Char(' ') + MI;
}

QString MemberNoteLine(const QString &LastNameMixed, const QString &FirstNameMixed,
                       const QString &MI, const QString &MemberId)
{
    return MemberFullName(LastNameMixed, FirstNameMixed, MI) + QStringLiteral(" (") + MemberId +
           QLatin1Char(')');
}

} // namespace dues
