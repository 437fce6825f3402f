/*
 * Turns what a user enters in a search form into text terms, each a field name, a one-character
 * operator and a value, and keeps the rules that pick the operator. BuildSearchTerms drives it:
 * quick-search texts are tried against their masks first, and the form's fields are read only when
 * those give no term. Both paths settle the sort field as they go, and a name term can afterwards
 * be swapped for a sound-code term. Apart from two process-wide flags near the end, the functions
 * work only on what they are passed.
 */
#include "framework/core/SearchTerms.h"

#include "framework/core/zbvMetaphone.h"
#include "platform/mask/PictureMask.h"

using namespace search_messages;

namespace {

bool sameSearchName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The callback is optional. When it is unset the value comes out empty, and a term built from it
// ends at its operator.
QString encrypted(const TSearchIdOptions &Options, const QString &Value)
{
    return Options.EncryptedValue ? Options.EncryptedValue(Value) : QString();
}

} // namespace

// Patterns and masked SSNs share "|" because both carry their own "%" in the value. A number
// outside the enum falls through to the operator for a match from the beginning.
QString MatchTypeOperator(TFieldMatchType MatchType)
{
    switch (MatchType) {
    case fmtBeginning:
        return QStringLiteral("+");
    case fmtExact:
        return QStringLiteral("=");
    case fmtContaining:
        return QStringLiteral("~");
    case fmtLike:
    case fmtSSN:
        return QStringLiteral("|");
    case fmtStarting:
        return QStringLiteral("/");
    }
    return QStringLiteral("+");
}

QString MatchTypeDescription(TFieldMatchType MatchType)
{
    switch (MatchType) {
    case fmtBeginning:
        return QStringLiteral("Match from beginning");
    case fmtExact:
        return QStringLiteral("Match exactly");
    case fmtContaining:
        return QStringLiteral("Match anywhere");
    case fmtLike:
        return QStringLiteral("Match with a pattern");
    case fmtSSN:
        return QString();
    case fmtStarting:
        return QStringLiteral("Match case insensitive from beginning");
    }
    return QString();
}

// Mapped case by case, so the two enums need not number their values alike. fmtSSN has no default
// counterpart and cannot be reached from here.
TFieldMatchType FieldMatchTypeOf(TDefaultMatchType MatchType)
{
    switch (MatchType) {
    case dmtBeginning:
        return fmtBeginning;
    case dmtExact:
        return fmtExact;
    case dmtContaining:
        return fmtContaining;
    case dmtLike:
        return fmtLike;
    case dmtStarting:
        return fmtStarting;
    }
    return fmtBeginning;
}

QString DefaultMatchTypeDescription(TDefaultMatchType MatchType)
{
    return MatchTypeDescription(FieldMatchTypeOf(MatchType));
}

// The first source that answers wins: the field's own number, then the exact flag, then the
// containing flag, then the default. Names are looked up in upper case, the form in which
// SetMatchType and AddFieldFlag store them.
TFieldMatchType GetMatchType(const TMatchTypeLists &Lists, const QString &FieldName)
{
    const QString field = FieldName.toUpper();
    if (Lists.FieldMatchTypeList.IndexOfName(field) >= 0) {
        bool ok = false;
        const int value = Lists.FieldMatchTypeList.Values(field).trimmed().toInt(&ok);
        // Text that is no number, or a number outside the range, is passed over and the flags
        // decide. The test takes fmtBeginning and fmtStarting as the two ends of the enum, so a
        // match type added beyond them would be ignored here.
        if (ok && value >= fmtBeginning && value <= fmtStarting)
            return TFieldMatchType(value);
    }
    if (sameSearchName(Lists.ExactSearchFieldList.Values(field), QStringLiteral("True")))
        return fmtExact;
    if (sameSearchName(Lists.ContainingSearchFieldList.Values(field), QStringLiteral("True")))
        return fmtContaining;
    return FieldMatchTypeOf(Lists.DefaultMatchType);
}

// The enum's number is what gets stored, so renumbering TFieldMatchType changes the meaning of
// lists already filled. The entry outranks both flag lists in GetMatchType.
void SetMatchType(TMatchTypeLists &Lists, const QString &FieldName, TFieldMatchType MatchType)
{
    Lists.FieldMatchTypeList.SetValues(FieldName.toUpper(), QString::number(int(MatchType)));
}

// Adding a field twice leaves one entry: "zip" gives "ZIP=True" once, and an entry already present
// is not rewritten.
void AddFieldFlag(TStringList &List, const QString &FieldName)
{
    const QString field = FieldName.toUpper();
    if (List.IndexOfName(field) < 0)
        List.Add(field + QStringLiteral("=True"));
}

void RemoveFieldFlag(TStringList &List, const QString &FieldName)
{
    const int index = List.IndexOfName(FieldName.toUpper());
    if (index >= 0)
        List.Delete(index);
}

// Overrides the match type chosen so far for these fields and locks it; other fields pass through
// unchanged. MEMBER_ID stays free when partial numbers may match anywhere.
void ApplyFixedFieldRules(TSearchFieldInfo &Info, bool SearchPartialSSNAnywhere)
{
    const QString field = Info.FieldName.toUpper();
    if (field == QLatin1String("ADDRESS_1")) {
        Info.MatchType = fmtLike;
        Info.UserCanChange = false;
    } else if (field == QLatin1String("ZIP")) {
        Info.MatchType = fmtExact;
        Info.UserCanChange = false;
    } else if (field == QLatin1String("MEMBER_ID") && !SearchPartialSSNAnywhere) {
        Info.MatchType = fmtBeginning;
        Info.UserCanChange = false;
    }
}

// The order of the tests matters, as the first that fits returns: masked SSNs, then the two fields
// with fixed patterns, then ordinary fields. Everything below the isId test concerns MEMBER_ID
// alone.
QString SearchTermFor(const TSearchFieldInfo &Info, const TSearchIdOptions &Options)
{
    const QString &f = Info.FieldName;
    const QString field = f.toUpper();
    const QString &v = Info.SearchValue;
    const QString op = MatchTypeOperator(Info.MatchType);
    const bool isId = field == QLatin1String("MEMBER_ID");
    // Masks may write the X placeholders in either case.
    auto startsWith = [&v](const char *prefix) {
        return v.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // The prefix is seven characters long, so the four digits start at index 7: "XXX-XX-1234" in
    // SSN becomes "SSN|%1234".
    if ((isId || field == QLatin1String("SSN") || Info.MatchType == fmtSSN) &&
        startsWith("XXX-XX-"))
        return f + QStringLiteral("|%") + v.mid(7, 4);
    // From here MatchType has no say for ADDRESS_1 and ZIP. "12 Oak" becomes "ADDRESS_1|%12 Oak%",
    // while ZIP gets only the trailing "%" and so matches from its start.
    if (field == QLatin1String("ADDRESS_1"))
        return f + QStringLiteral("|%") + v + QStringLiteral("%");
    if (field == QLatin1String("ZIP"))
        return f + QStringLiteral("|") + v + QStringLiteral("%");
    if (!isId)
        return f + op + v;
    if (Options.SearchPartialSSNAnywhere)
        return (Options.EncryptedSSN ? QStringLiteral("MEMBER_GOV_ID.GOV_ID~")
                                     : QStringLiteral("MEMBER.MEMBER_ID~")) +
               v;
    // A value holding an X is a masked one with digits missing, so it is not encrypted but goes on
    // to the pattern tests below.
    if (Options.EncryptedSSN && !v.contains(u'X', Qt::CaseInsensitive))
        return QStringLiteral("E_MEMBER_ID+") + encrypted(Options, v);
    // Must precede the "XXX XX" test, which would also accept "XXX XXX". The visible digits start
    // at index 8: "XXX XXX 789" gives "MEMBER_ID|%789".
    if (startsWith("XXX XXX") || startsWith("XXX-XXX"))
        return f + QStringLiteral("|%") + v.mid(8, 3);
    // Takes the digit at index 6, the separator and the last three digits: "XXX XX6 789" gives
    // "MEMBER_ID|%6 789".
    if (startsWith("XXX XX"))
        return f + QStringLiteral("|%") + v.mid(6, 5);
    // The size test comes first because at(7) needs eight characters. The separator is skipped
    // here: "XXX-XX6-789" gives "LAST4=6789".
    if (startsWith("XXX-XX") && v.size() >= 8 && v.at(7) == u'-' && v.at(6) != u'-')
        return QStringLiteral("LAST4=") + v.at(6) + v.mid(8, 3);
    return f + op + v;
}

// Compares the whole value, unlike SearchTermFor, whose operator follows the field's match type.
// BuildSearchTerms passes the text as the mask accepted it, not as typed.
QString QuickSearchTermFor(const QString &FieldName, const QString &Text,
                           const TSearchIdOptions &Options)
{
    if (Options.EncryptedSSN && sameSearchName(FieldName, QStringLiteral("MEMBER_ID")))
        return QStringLiteral("E_MEMBER_ID=") + encrypted(Options, Text);
    return FieldName + QStringLiteral("=") + Text;
}

// Replays the text through the mask one character at a time and requires the result to be
// complete. An empty mask takes any text, even an empty one. Accepted is optional and written only
// on success; it may differ from Text by the literals the mask filled in.
bool MaskAcceptsText(const QString &Mask, const QString &Text, QString *Accepted)
{
    QString text;
    if (Mask.isEmpty()) {
        text = Text;
    } else {
        const PictureMask mask(Mask);
        // Typed with its literals ("123-45-6789") or without them ("123456789"): filling in
        // literals would reject the typed ones, so each way is tried on its own.
        auto typeIn = [&](bool fillLiterals) {
            text.clear();
            for (const QChar c : Text) {
                const PictureMask::AutoFill typed = mask.autoFill(text, c, fillLiterals);
                if (!typed.accepted)
                    return false;
                text = typed.text;
            }
            return mask.isComplete(text);
        };
        // The second try runs only if the first fails, and typeIn clears the text at its start, so
        // what remains is the result of the try that succeeded.
        if (!typeIn(false) && !typeIn(true))
            return false;
    }
    if (Accepted)
        *Accepted = text;
    return true;
}

// The list's order is its priority: the first mask that accepts wins, so an entry with an empty
// mask hides those after it. Returns -1, with Accepted untouched, when none fits.
int QuickSearchFor(const QList<TQuickSearchDef> &QuickSearches, const QString &Text,
                   QString *Accepted)
{
    for (int i = 0; i < QuickSearches.size(); ++i)
        if (MaskAcceptsText(QuickSearches.at(i).FieldMask, Text, Accepted))
            return i;
    return -1;
}

// A sort field set by the caller is kept; only an empty one or one the dialog added earlier is
// replaced. AddedByDialog lets AdjustOrderBy tell them apart later.
void TakeOrderByField(TSearchOrderBy &OrderBy, const QString &FieldName)
{
    if (!OrderBy.FieldName.isEmpty() && !OrderBy.AddedByDialog)
        return;
    OrderBy.FieldName = FieldName;
    OrderBy.AddedByDialog = true;
}

// Takes back a sort field the dialog chose when several fields are searched, unless it is
// LAST_NAME. With MEMBER_ID and then FIRST_NAME filled in, the sort on MEMBER_ID is cleared.
void AdjustOrderBy(TSearchOrderBy &OrderBy, bool MultiFieldSearch)
{
    if (MultiFieldSearch && OrderBy.AddedByDialog &&
        !sameSearchName(OrderBy.FieldName, QStringLiteral("LAST_NAME"))) {
        OrderBy.FieldName.clear();
        OrderBy.AddedByDialog = false;
    }
}

// An empty result means there is no term to use: the name yields no sound code or no field holds
// such codes.
QString MetaphoneTerm(const QString &MetaphoneDataField, const QString &Name, bool Exact)
{
    const QString code = Metaphone(Name);
    if (code.isEmpty() || MetaphoneDataField.isEmpty())
        return QString();
    return MetaphoneDataField + (Exact ? QStringLiteral("=") : QStringLiteral("+")) + code;
}

TSearchTerms BuildSearchTerms(const TSearchRequest &Request)
{
    TSearchTerms result;
    result.OrderBy = Request.OrderBy;
    const bool soundName = Request.MetaphoneManual || Request.MetaphoneAuto;
    // Both sources of terms go through here. The first term's field is offered as sort field, and
    // the first term on the name field is remembered if a sound search may follow.
    auto add = [&](const QString &term, const QString &field, const QString &value) {
        if (result.Terms.isEmpty())
            TakeOrderByField(result.OrderBy, field);
        if (soundName && result.NameTermIndex < 0 && !Request.NameDataField.isEmpty() &&
            sameSearchName(field, Request.NameDataField)) {
            // The term is appended below, so the present size is the index it will get.
            result.NameTermIndex = int(result.Terms.size());
            result.NameValue = value;
        }
        result.Terms << term;
    };

    for (const QString &text : Request.QuickTexts) {
        if (text.isEmpty())
            continue;
        QString accepted;
        const int index = QuickSearchFor(Request.QuickSearches, text, &accepted);
        if (index < 0)
            continue;
        const QString &field = Request.QuickSearches.at(index).FieldName;
        add(QuickSearchTermFor(field, accepted, Request.Ids), field, accepted);
    }
    // Read before the extra values are added, so only recognised quick texts count. A single one
    // makes the form's fields be ignored and leaves the sort field unadjusted.
    result.FromQuickSearch = !result.Terms.isEmpty();

    if (!result.FromQuickSearch) {
        for (const TSearchFieldInfo &info : Request.Fields) {
            if (info.FieldName.isEmpty() || info.SearchValue.isEmpty())
                continue;
            add(SearchTermFor(info, Request.Ids), info.FieldName, info.SearchValue);
        }
        const bool multiField = result.Terms.size() > 1;
        if (Request.AdjustOrderBy)
            Request.AdjustOrderBy(result.OrderBy, multiField);
        else
            AdjustOrderBy(result.OrderBy, multiField);
    }

    // Added after the field count and without add(), so these values neither make a search
    // multi-field nor touch the sort field or the name term. With no other term they are left out
    // unless an empty search is allowed.
    if (!result.Terms.isEmpty() || Request.AllowEmptySearch)
        for (int i = 0; i < Request.ExtraFieldValues.Count(); ++i)
            result.Terms << Request.ExtraFieldValues[i];

    // With MetaphoneAuto alone the plain name term stays; its recorded index and value let
    // SubstituteMetaphone be called on the result later.
    if (Request.MetaphoneManual)
        SubstituteMetaphone(result, Request.MetaphoneDataField, Request.MetaphoneExact);
    return result;
}

// Replaces the name term in place, so the other terms keep their positions. On false nothing has
// changed: no name term was recorded, or no sound code could be made.
bool SubstituteMetaphone(TSearchTerms &Terms, const QString &MetaphoneDataField, bool Exact)
{
    if (Terms.NameTermIndex < 0 || Terms.NameTermIndex >= Terms.Terms.size())
        return false;
    const QString term = MetaphoneTerm(MetaphoneDataField, Terms.NameValue, Exact);
    if (term.isEmpty())
        return false;
    Terms.Terms[Terms.NameTermIndex] = term;
    Terms.SoundSearch = true;
    return true;
}

// A sound search reports its count even for one row; otherwise a single row, like none, gives no
// message. Exact tells whether the number may be shown: 25 appears as "25" plus the text, or else
// as the general wording.
QString SearchResultMessage(int Count, bool Exact, bool SoundSearch)
{
    if (Count <= 0)
        return QString();
    if (SoundSearch)
        return SSoundSearchInUse + u' ' + QString::number(Count);
    if (Count == 1)
        return QString();
    return Exact ? QString::number(Count) + SRecordsMatch : SMoreThanOne;
}

QString MatchTypeHint(const QString &CurrentHint, const QString &FieldName,
                      TFieldMatchType MatchType)
{
    // Cutting at the marker replaces the match text of an earlier call instead of piling up. "Last
    // name" gets ". " before the new text; on the next call its own full stop is kept and only a
    // blank is added.
    const qsizetype marker = CurrentHint.indexOf(SSearchForMatchesWith);
    QString prefix = (marker >= 0 ? CurrentHint.left(marker) : CurrentHint);
    // Trailing blanks go, so that refreshing the hint again does not add a second ". ".
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix += prefix.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ");
    return prefix + SSearchForMatchesWith + FieldName + QStringLiteral(" -- ") +
           MatchTypeDescription(MatchType) + QStringLiteral(". ");
}

QString MatchChoiceTitle(const QString &FieldName, bool UserCanChange)
{
    return SMatchTypeForField + FieldName +
           (UserCanChange ? QStringLiteral(":") : SUserCannotChange);
}

QString SearchFormClassNameOf(TSearchFormType SearchFormType)
{
    switch (SearchFormType) {
    case sfMember:
        return QStringLiteral("TzbvMemberSearchForm");
    case sfAssist:
        return QStringLiteral("TzbvAssistSearchForm");
    case sfCase:
        return QStringLiteral("TzbvCaseSearchForm");
    case sfSteward:
        return QStringLiteral("TzbvStewardSearchForm");
    case sfTrans:
        return QStringLiteral("TzbvTransSearchForm");
    case sfGriev:
        return QStringLiteral("TzbvGrievSearchForm");
    case sfStewHist:
        return QStringLiteral("TzbvStewardHistorySearchForm");
    case sfGeneric:
        break;
    }
    return QString();
}

namespace {
// The term builders do not read these flags; they go by the TSearchIdOptions they are given, so
// setting a flag alone changes no term.
bool mainWindowEncryptedSSN = false;
bool mainWindowFullSSNAuthorized = false;
} // namespace

void SetMainWindowEncryptedSSN(bool Value)
{
    mainWindowEncryptedSSN = Value;
}

bool MainWindowEncryptedSSN()
{
    return mainWindowEncryptedSSN;
}

void SetMainWindowFullSSNAuthorized(bool Value)
{
    mainWindowFullSSNAuthorized = Value;
}

bool MainWindowFullSSNAuthorized()
{
    return mainWindowFullSSNAuthorized;
}

// Inactive is applied after Current and overwrites its background, so an inactive row keeps its
// own colour when selected. clNone means no colour was chosen: with both unset, a selected
// inactive row gets clSilver with clHighlightText. When neither case applies, the defaults of
// TSearchRowColors stand.
TSearchRowColors SearchRowColors(bool Current, bool Inactive, bool DisableInactiveHighlight,
                                 TColor InactiveBackgroundColor, TColor InactiveFontColor)
{
    TSearchRowColors colors;
    if (Current) {
        colors.Background = clHighlight;
        colors.Font = clWhite;
    }
    if (Inactive && !DisableInactiveHighlight) {
        colors.Background = InactiveBackgroundColor == clNone ? clSilver : InactiveBackgroundColor;
        if (InactiveFontColor != clNone)
            colors.Font = InactiveFontColor;
        else
            colors.Font = Current ? clHighlightText : clBlack;
    }
    return colors;
}
