#include "shell/core/MemberSearchHooks.h"

#include "data/core/zbvSQLClause.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"

using namespace membersearchhooks_messages;

namespace {

TMemberSearchEntriesReader g_entriesReader;
TAuthorizedDivisionNamesReader g_divisionNamesReader;
TAuthorizedDivisionsLoader g_divisionsLoader;
TMemberWindowInsert g_memberWindowInsert;

/// True when `text` holds a top-level SELECT of its own: the tail of a clause that swallowed the
/// second half of a UNION.
bool holdsAnotherSelect(const QString &text)
{
    TzbvSQLParser parser;
    parser.SetSQL(text);
    parser.Parse();
    return !parser.ColumnList().IsEmpty();
}

QString divisionCondition(const QStringList &codes)
{
    if (codes.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList quoted;
    quoted.reserve(codes.size());
    for (const QString &code : codes)
        quoted << QuotedStr(code);
    return QStringLiteral("MEMBER.MEMBER_DIVISION_CODE in (%1)")
        .arg(quoted.join(QStringLiteral(", ")));
}

} // namespace

QString AddDivisionRestriction(const QString &Sql, const QStringList &DivisionCodes)
{
    TzbvSQLParser parser;
    parser.SetSQL(Sql);
    parser.Parse();
    // The splitter keeps only the first of each keyword: a UNION's second SELECT ends up inside
    // one of the first one's clauses, where a restriction would miss it.
    for (TSQLToken kind : {from, where, groupbyclause, orderbyclause, havingclause})
        if (holdsAnotherSelect(parser.SQLClause(kind).Text()))
            throw Exception(SCannotRestrictCompound);
    QStringList where;
    where << divisionCondition(DivisionCodes);
    // The caller's condition stays whole (an OR in it must not bypass the restriction); the
    // closing parenthesis gets a line of its own in case the condition ends in a line comment.
    const QStringList existing = parser.WhereClause().toQStringList();
    if (!existing.isEmpty())
        where << QStringLiteral("and (") << existing << QStringLiteral(")");
    parser.SetWhereClause(where);
    return parser.SQL().Text();
}

void SetMemberSearchEntriesReader(TMemberSearchEntriesReader Reader)
{
    g_entriesReader = std::move(Reader);
}

void SetAuthorizedDivisionNamesReader(TAuthorizedDivisionNamesReader Reader)
{
    g_divisionNamesReader = std::move(Reader);
}

std::optional<QStringList> AuthorizedDivisionNames()
{
    if (!g_divisionNamesReader)
        return std::nullopt;
    return g_divisionNamesReader();
}

void SetAuthorizedDivisionsLoader(TAuthorizedDivisionsLoader Loader)
{
    g_divisionsLoader = std::move(Loader);
}

void LoadAuthorizedDivisionsFor(const QString &UserName)
{
    if (g_divisionsLoader)
        g_divisionsLoader(UserName);
}

void SetMemberWindowInsert(TMemberWindowInsert Insert)
{
    g_memberWindowInsert = std::move(Insert);
}

void MemberSearchDlgInsertBtnClick(QObject *SearchForm)
{
    const TMemberSearchEntries entries =
        g_entriesReader ? g_entriesReader(SearchForm) : TMemberSearchEntries();
    if (!g_memberWindowInsert || !g_memberWindowInsert(entries))
        ShowMessage(SFeatureTemporarilyUnavailable);
}
