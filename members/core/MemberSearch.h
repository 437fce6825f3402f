#pragma once

// What the member search dialog decides, apart from its widgets: the options it follows, the
// active-record term kept in the look-up dialog's extra terms, the no-match text, the ID edit's
// picture, whether and how a partial ID may be searched anywhere, and the colours of a result row.

#include "framework/core/SearchTerms.h"
#include "platform/core/Colors.h"
#include "platform/core/StringList.h"

#include <QString>

/// Texts of the member search dialog, byte for byte.
namespace membersearch_messages {
inline const QString SSearchForMember = QStringLiteral("Search for Member");
inline const QString SMemberSearchForm = QStringLiteral("Member Search Form");
inline const QString SFullSSNRequired =
    QStringLiteral("Full SSN Authorization is required to use the \"Search Partial SSN "
                   "Anywhere\" option");
inline const QString SNoMatchAll = QStringLiteral("-- No matching records were found --");
inline const QString SNoMatchActive =
    QStringLiteral("-- No matching records found for \"Active\" members (Search All checkbox) --");
} // namespace membersearch_messages

/// Statement texts of the member search.
namespace membersearch_sql {
inline const QString SGovIdJoin = QStringLiteral(
    "INNER JOIN (SELECT MEMBER_TABLE_ID AS GOV_MEMBER_TABLE_ID, GOV_ID FROM MEMBER_GOV_ID) "
    "MEMBER_GOV_ID ON MEMBER_GOV_ID.GOV_MEMBER_TABLE_ID = MEMBER.MEMBER_TABLE_ID");
} // namespace membersearch_sql

/// Picture masks of the ID edit.
namespace membersearch_masks {
/// One to four digits, for a partial ID searched anywhere.
inline const QString SPartialIdMask = QStringLiteral("{#[#][#][#]}");
/// A full SSN, a SIN with spaces, or the masked form with the last four digits.
inline const QString SFullIdMask = QStringLiteral("{###-##-####,### ### ###,xxx-xx-####}");
/// The concrete dialog's ID mask: a full SSN or its masked form.
inline const QString SMemberIdMask = QStringLiteral("{###-##-####,XXX-XX-####}");
} // namespace membersearch_masks

/// The options the member search follows.
struct TMemberSearchOptions
{
    bool SoundSearchEnabled = false;
    bool SoundSearchAuto = false;
    QString MemberIDMask;
    QString CardMask;
};

/// "SoundSearchEnabled", "SoundSearchAuto", "MemberIDMask" and "CardMask" from the global options.
TMemberSearchOptions ReadMemberSearchOptions();

/// Adds `Filter` to the extra terms when searching active records only and it is not there yet;
/// removes it when searching all. A search pressed again never adds it twice.
void ApplyActiveRecordFilter(TStringList &ExtraFieldValues, const QString &Filter, bool SearchAll);

/// The text shown when nothing matches.
QString NoMatchText(bool SearchAll);

/// The ID edit's picture: a partial ID when searching anywhere, else a full or masked ID.
QString IdEditMask(bool PartialAnywhere);

/// What a search does about a partial ID typed for a search anywhere.
enum class TPartialIdSearch {
    None,      ///< not asked for: the ID is searched from its beginning
    Plain,     ///< MEMBER.MEMBER_ID holds the full ID
    Encrypted, ///< the decrypted IDs must be put into the attachment's work table first
    Refused    ///< encrypted IDs without full-ID authorisation
};
TPartialIdSearch PartialIdSearchFor(bool IdTyped, bool PartialAnywhereChecked, bool EncryptedSSN,
                                    bool FullSSNAuthorized);

/// A result row's colours after the generic ones: a row whose status is not "A" gets, when it is
/// the current row, the highlight with the inactive font colour (highlight text when none),
/// otherwise the inactive background (silver when none) and font (black when none); other rows
/// keep the generic colours.
TSearchRowColors MemberRowColors(const TSearchRowColors &Generic, bool Current,
                                 bool StatusNotActive, TColor InactiveBackgroundColor,
                                 TColor InactiveFontColor);

/// The member SELECT with the attachment's decrypted IDs joined in, so that a term on
/// MEMBER_GOV_ID.GOV_ID can run: the first "FROM MEMBER" gets the work table as a derived table
/// (its key renamed, so that the SELECT's unqualified MEMBER_TABLE_ID stays unambiguous). Text
/// without "FROM MEMBER" is returned unchanged.
QString JoinGovIdTable(const QString &Sql);

/// A sound-alike search's SELECT (ordered by METAPHONE_LAST_NAME first) with a row bound no
/// search reaches, so that the engine walks the index on the code and the names in ORDER BY
/// order instead of sorting every member of the code: Firebird 3 walks an index for ORDER BY
/// only when the statement asks for its first rows. Other text, or text that already bounds its
/// rows, is returned unchanged.
QString WalkSoundCodeIndex(const QString &Sql);
