#pragma once

// What the search form decides, apart from its widgets: how one filled search control becomes a
// search term ("FIELD" + one operator character + value, nothing between), which match type a
// field has, which quick search takes a typed text, how the sort field is chosen and how a name
// term becomes a sound-alike term. Term values are the user's text: they reach SQL only through
// the search component, which binds them.

#include "platform/core/Colors.h"
#include "platform/core/StringList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

/// Texts of the search form, byte for byte.
namespace search_messages {
inline const QString SNoRecordFound = QStringLiteral("-- No matching records were found --");
inline const QString SMoreThanOne = QStringLiteral("More than one record matches criteria");
inline const QString SRecordsMatch = QStringLiteral(" Records match selection criteria");
inline const QString SSoundSearchInUse = QStringLiteral("Sound Search in use. Records found:");
inline const QString SSearchForMatchesWith = QStringLiteral("Search for matches with ");
inline const QString SMatchTypeForField = QStringLiteral("Match Type for Field ");
inline const QString SUserCannotChange = QStringLiteral(" (User cannot change)");
} // namespace search_messages

/// Which entity search form a look-up dialog opens when no class name is given.
enum TSearchFormType {
    sfMember,
    sfAssist,
    sfCase,
    sfSteward,
    sfTrans,
    sfGriev,
    sfStewHist,
    sfGeneric
};

/// How a field's typed value is matched.
enum TFieldMatchType { fmtBeginning, fmtExact, fmtContaining, fmtLike, fmtSSN, fmtStarting };
/// The match type of fields that have none of their own.
enum TDefaultMatchType { dmtBeginning, dmtExact, dmtContaining, dmtLike, dmtStarting };

/// The term operator of a match type ("+", "=", "~", "|", "|", "/").
QString MatchTypeOperator(TFieldMatchType MatchType);
/// The hint text of a match type (empty for fmtSSN).
QString MatchTypeDescription(TFieldMatchType MatchType);
/// The field match type of the same name as a default match type.
TFieldMatchType FieldMatchTypeOf(TDefaultMatchType MatchType);
/// The caption of a default match type in the match-choice menu (its field type's description).
QString DefaultMatchTypeDescription(TDefaultMatchType MatchType);

/// The per-field match settings of a look-up dialog. Field names are compared in upper case.
struct TMatchTypeLists
{
    /// Lines "FIELD=n", n the match type's number.
    TStringList FieldMatchTypeList;
    /// Lines "FIELD=True": matched exactly.
    TStringList ExactSearchFieldList;
    /// Lines "FIELD=True": matched anywhere.
    TStringList ContainingSearchFieldList;
    TDefaultMatchType DefaultMatchType = dmtBeginning;
};

/// The field's own entry, else exact or anywhere by the two lists, else the default type.
TFieldMatchType GetMatchType(const TMatchTypeLists &Lists, const QString &FieldName);
void SetMatchType(TMatchTypeLists &Lists, const QString &FieldName, TFieldMatchType MatchType);
/// Adds "FIELD=True" to `List` unless the field is there already.
void AddFieldFlag(TStringList &List, const QString &FieldName);
/// Removes the field's line from `List`.
void RemoveFieldFlag(TStringList &List, const QString &FieldName);

/// What one search control holds.
struct TSearchFieldInfo
{
    QString FieldName;
    TFieldMatchType MatchType = fmtBeginning;
    QString SearchValue;
    bool UserCanChange = true;
};

/// The fields whose match type is fixed: ADDRESS_1 always a pattern, ZIP always exact, MEMBER_ID
/// from its beginning unless a partial ID may match anywhere (then it keeps its type and stays
/// changeable).
void ApplyFixedFieldRules(TSearchFieldInfo &Info, bool SearchPartialSSNAnywhere);

/// How government IDs are searched.
struct TSearchIdOptions
{
    bool EncryptedSSN = false;
    bool SearchPartialSSNAnywhere = false;
    /// The encrypted form of a typed ID (empty when there is none).
    std::function<QString(const QString &)> EncryptedValue;
};

/// The term for one filled search control.
QString SearchTermFor(const TSearchFieldInfo &Info, const TSearchIdOptions &Options);
/// The term for an accepted quick search.
QString QuickSearchTermFor(const QString &FieldName, const QString &Text,
                           const TSearchIdOptions &Options);

/// One quick search: a field and the picture mask a typed text must fit to search it.
struct TQuickSearchDef
{
    QString FieldName;
    QString FieldMask;
};

/// `Text` typed character by character into `Mask` (with or without its literals filled in);
/// true when every character was taken and the result fits the whole mask, which `Accepted` then
/// receives. An empty mask takes any text as it is.
bool MaskAcceptsText(const QString &Mask, const QString &Text, QString *Accepted = nullptr);
/// The first quick search whose mask takes `Text`, or -1.
int QuickSearchFor(const QList<TQuickSearchDef> &QuickSearches, const QString &Text,
                   QString *Accepted = nullptr);

/// The sort field the search chooses and whether the dialog chose it.
struct TSearchOrderBy
{
    QString FieldName;
    bool AddedByDialog = false;
};

/// The first term's field becomes the sort field when the caller set none (or the dialog set it).
void TakeOrderByField(TSearchOrderBy &OrderBy, const QString &FieldName);
/// After the terms: with several, a sort field the dialog added is dropped unless it is LAST_NAME.
void AdjustOrderBy(TSearchOrderBy &OrderBy, bool MultiFieldSearch);

/// The sound-alike term that replaces a name term: the code field, "=" ("+" when not exact) and
/// the code of the name. Empty when the name has no code (no letters): such a term would match
/// every row, so the name term stays.
QString MetaphoneTerm(const QString &MetaphoneDataField, const QString &Name, bool Exact);

/// Everything one press of Search gathers from the form.
struct TSearchRequest
{
    /// Filled quick-search texts, in control order (empty texts are skipped).
    QStringList QuickTexts;
    QList<TQuickSearchDef> QuickSearches;
    /// The search controls, in control order.
    QList<TSearchFieldInfo> Fields;
    TSearchIdOptions Ids;
    QString NameDataField;
    QString MetaphoneDataField;
    bool MetaphoneManual = false;
    bool MetaphoneAuto = false;
    bool MetaphoneExact = true;
    bool AllowEmptySearch = false;
    TStringList ExtraFieldValues;
    TSearchOrderBy OrderBy;
    /// Called after the terms with whether there are several (the form's virtual hook).
    std::function<void(TSearchOrderBy &OrderBy, bool MultiFieldSearch)> AdjustOrderBy;
};

struct TSearchTerms
{
    QStringList Terms;
    /// Index of the name term in Terms (-1: none) and the value typed for it.
    int NameTermIndex = -1;
    QString NameValue;
    /// The name term was replaced by its sound-alike term (manual sound search).
    bool SoundSearch = false;
    TSearchOrderBy OrderBy;
    /// The terms came from quick searches.
    bool FromQuickSearch = false;
};

/// Builds the term list: accepted quick searches first; when none gives a term, one term per
/// filled search field; then the extra terms (only when there are terms, or empty searches are
/// allowed) and, with manual sound search, the name term replaced by its code.
TSearchTerms BuildSearchTerms(const TSearchRequest &Request);

/// The automatic second pass: the name term replaced by its sound-alike term. False when there is
/// no name term.
bool SubstituteMetaphone(TSearchTerms &Terms, const QString &MetaphoneDataField, bool Exact);

/// The search form's result message for a count (counting stops at 3 unless `Exact`); empty when
/// nothing was found, which the form shows as its no-records text.
QString SearchResultMessage(int Count, bool Exact, bool SoundSearch);

/// The control's hint after its match type changed: the text before "Search for matches with "
/// is kept (". " added when it does not end with "."), then the field and the type's description.
QString MatchTypeHint(const QString &CurrentHint, const QString &FieldName,
                      TFieldMatchType MatchType);
/// The title of the field part of the match-choice menu.
QString MatchChoiceTitle(const QString &FieldName, bool UserCanChange);

/// Search form class names by search form type (empty for the generic type).
QString SearchFormClassNameOf(TSearchFormType SearchFormType);

/// The main window's encrypted-ID setting, which the member searches follow. The main window sets
/// it when it reads its options; false until then.
void SetMainWindowEncryptedSSN(bool Value);
bool MainWindowEncryptedSSN();
/// The main window's full-ID authorisation of the logged-in user, set beside the setting above;
/// false until then.
void SetMainWindowFullSSNAuthorized(bool Value);
bool MainWindowFullSSNAuthorized();

/// The colours of one result row.
struct TSearchRowColors
{
    TColor Background = clNone; ///< clNone: the grid's own
    TColor Font = clBlack;
};
/// The current row is highlighted with white text, others have black text; inactive rows (unless
/// the highlight is switched off) take the inactive colours, silver and black when unset, with
/// the highlight text colour for the font when the row is current.
TSearchRowColors SearchRowColors(bool Current, bool Inactive, bool DisableInactiveHighlight,
                                 TColor InactiveBackgroundColor, TColor InactiveFontColor);
