/*
 * Supplies the member search with its options, ID search mode, row colours and SQL changes. The
 * two SQL functions take a finished statement, look for one pattern and return the text unchanged
 * when it is absent, so they can be applied to any query. ApplyActiveRecordFilter is the exception
 * to the value-in, value-out style: it edits the caller's list.
 */
#include "members/core/MemberSearch.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

#include <QRegularExpression>

using namespace membersearch_messages;
using namespace membersearch_masks;

TMemberSearchOptions ReadMemberSearchOptions()
{
    TMemberSearchOptions options;
    options.SoundSearchEnabled =
        GlobalOptionByName(QStringLiteral("SoundSearchEnabled"))->AsBoolean();
    options.SoundSearchAuto = GlobalOptionByName(QStringLiteral("SoundSearchAuto"))->AsBoolean();
    options.MemberIDMask = GlobalOptionByName(QStringLiteral("MemberIDMask"))->AsString();
    options.CardMask = GlobalOptionByName(QStringLiteral("CardMask"))->AsString();
    return options;
}

void ApplyActiveRecordFilter(TStringList &ExtraFieldValues, const QString &Filter, bool SearchAll)
{
    if (Filter.isEmpty())
        return;
    // Looking the filter up first makes repeated calls harmless: it is not added a second time,
    // and removing it when absent does nothing.
    const int index = ExtraFieldValues.IndexOf(Filter);
    if (SearchAll) {
        if (index >= 0)
            ExtraFieldValues.Delete(index);
    } else if (index < 0) {
        ExtraFieldValues.Add(Filter);
    }
}

QString NoMatchText(bool SearchAll)
{
    return SearchAll ? SNoMatchAll : SNoMatchActive;
}

QString IdEditMask(bool PartialAnywhere)
{
    return PartialAnywhere ? SPartialIdMask : SFullIdMask;
}

TPartialIdSearch PartialIdSearchFor(bool IdTyped, bool PartialAnywhereChecked, bool EncryptedSSN,
                                    bool FullSSNAuthorized)
{
    if (!IdTyped || !PartialAnywhereChecked)
        return TPartialIdSearch::None;
    if (!EncryptedSSN)
        return TPartialIdSearch::Plain;
    // Reached only for a typed ID, with partial search checked and encrypted numbers; the
    // authorisation plays no part in the other cases.
    return FullSSNAuthorized ? TPartialIdSearch::Encrypted : TPartialIdSearch::Refused;
}

TSearchRowColors MemberRowColors(const TSearchRowColors &Generic, bool Current,
                                 bool StatusNotActive, TColor InactiveBackgroundColor,
                                 TColor InactiveFontColor)
{
    if (!StatusNotActive)
        return Generic;
    auto orDefault = [](TColor color, TColor fallback) {
        return color == clNone ? fallback : color;
    };
    TSearchRowColors colors;
    // The current row ignores InactiveBackgroundColor and keeps the highlight, so the selection
    // stays visible among inactive members.
    if (Current) {
        colors.Background = clHighlight;
        colors.Font = orDefault(InactiveFontColor, clHighlightText);
    } else {
        colors.Background = orDefault(InactiveBackgroundColor, clSilver);
        colors.Font = orDefault(InactiveFontColor, clBlack);
    }
    return colors;
}

QString WalkSoundCodeIndex(const QString &Sql)
{
    // The tail may hold no parentheses, so an ORDER BY inside a subquery, which is followed by its
    // closing one, does not match.
    static const QRegularExpression soundOrder(
        QStringLiteral("\\bORDER\\s+BY\\s+(MEMBER\\.)?METAPHONE_LAST_NAME\\b[^()]*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Whole words only: FIRST_NAME does not count as FIRST, because the underscore belongs to the
    // word. A statement that already limits its rows must not get a second limit.
    static const QRegularExpression bounded(QStringLiteral("\\b(ROWS|FIRST|SKIP)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!soundOrder.match(Sql).hasMatch() || bounded.match(Sql).hasMatch())
        return Sql;
    QString walked = Sql;
    // Trailing blanks and semicolons go first, since a clause added after a semicolon would fall
    // outside the statement.
    while (!walked.isEmpty() && (walked.back().isSpace() || walked.back() == u';'))
        walked.chop(1);
    return walked + QStringLiteral("\nROWS 2147483647");
}

QString JoinGovIdTable(const QString &Sql)
{
    static const QRegularExpression fromMember(QStringLiteral("\\bFROM\\s+MEMBER\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = fromMember.match(Sql);
    if (!match.hasMatch())
        return Sql;
    QString joined = Sql;
    // Only the first match is extended, with its own spelling kept. The word boundary stops the
    // pattern from matching a table whose name merely starts with MEMBER, such as MEMBER_NOTE.
    joined.replace(match.capturedStart(), match.capturedLength(),
                   match.captured() + QStringLiteral(" ") + membersearch_sql::SGovIdJoin);
    return joined;
}
