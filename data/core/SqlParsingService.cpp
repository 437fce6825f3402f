/*
 * Holds one SELECT statement as text together with its parsed form, answers questions about its
 * clauses and rewrites single clauses in place. Text enters through PrepareBuilder, which fixes
 * quotes and hands it to setText for parsing. A rewrite reads spans from the parsed statement,
 * collects edits in a SqlTextEditor and has the result parsed again, so the next call sees spans
 * that fit the new text. The overloads taking an SQL argument load that text first and then run
 * the plain method, so the result stays held and later calls build on it. Without a loaded
 * statement, questions and rewrites raise an exception.
 */
#include "data/core/SqlParsingService.h"

#include "data/core/NoBDE.h"
#include "platform/core/ScopeGuards.h"

#include <algorithm>
#include <deque>

using data::SelectStatement;
using data::SqlSelect;
using data::SqlSortDirection;
using data::SqlTextEditor;

QString ReplaceDoubleQuotes(const QString &SQL)
{
    return ApplyQuoteFix(SQL);
}

namespace {

// Compares names without regard to case, so `Employee` and `EMPLOYEE` count as the same table or
// column.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first data source whose table name or alias is `name`.
int sourceNamed(const SqlSelect &sel, const QString &name)
{
    // Unlike findSource, a table's own name matches here even when the source has an alias: with
    // FROM EMPLOYEE E both EMPLOYEE and E give 0. For a table joined to itself the earliest source
    // wins.
    for (size_t i = 0; i < sel.sources.size(); ++i) {
        const auto &s = sel.sources[i];
        if ((!s.objectName.isEmpty() && sameText(s.objectName, name)) ||
            (!s.alias.isEmpty() && sameText(s.alias, name)))
            return int(i);
    }
    return -1;
}

// A condition ending in a `--` comment needs a line break before the closing parenthesis, or the
// comment would swallow it.
QString parenthesised(const QString &condition)
{
    return data::conditionShape(condition).endsWithLineComment
               ? u'(' + condition + QStringLiteral("\n)")
               : u'(' + condition + u')';
}

// The names a subquery of an expression reads its own tables under; a qualifier that is one of
// them belongs to the subquery, not to the statement.
struct SubqueryScope
{
    // Offsets of the text between the parentheses, in the same text the tokens were taken from, so
    // token positions can be compared with them directly.
    int begin = 0;
    int end = 0;
    QStringList names;
    // Set when the subquery could not be parsed. Its names are then unknown, and qualifiers inside
    // it are left as written.
    bool unreadable = false;
};

// Finds each parenthesis that opens directly on SELECT or WITH and records what its query reads.
// The scan goes on with the next token, not after the closing parenthesis, so a nested subquery
// gets a scope of its own as well.
std::vector<SubqueryScope> subqueryScopes(const QString &text,
                                          const std::vector<data::SqlToken> &tokens)
{
    std::vector<SubqueryScope> scopes;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (!tokens[i].isSymbol("(") || !(tokens[i + 1].is("SELECT") || tokens[i + 1].is("WITH")))
            continue;
        size_t j = i;
        // The walk starts on the opening parenthesis itself, so depth is 1 after the first step
        // and returns to 0 at the matching close.
        int depth = 0;
        for (; j < tokens.size(); ++j) {
            if (tokens[j].isSymbol("("))
                ++depth;
            else if (tokens[j].isSymbol(")") && --depth == 0)
                break;
        }
        SubqueryScope scope;
        scope.begin = tokens[i].end;
        // With no matching close the scope runs to the end of the text.
        scope.end = j < tokens.size() ? tokens[j].begin : int(text.size());
        try {
            const SelectStatement inner =
                data::parseSelect(text.mid(scope.begin, scope.end - scope.begin));
            // Both table names and aliases are collected, from every union member, because either
            // may appear as a qualifier inside the subquery. Empty entries do no harm, since an
            // identifier token has a name.
            for (const SqlSelect &sel : inner.selects)
                for (const auto &source : sel.sources)
                    scope.names << source.objectName << source.alias;
            for (const auto &cte : inner.commonTableExpressions)
                scope.names << cte.name;
        } catch (const data::ESqlParseError &) {
            scope.unreadable = true;
        }
        scopes.push_back(scope);
    }
    return scopes;
}

// Firebird knows a table that FROM gives an alias only by that alias: a column qualified by the
// table's name is written with the alias (the first source of that table, as TableAlias).
QString qualifiedByAliases(const QString &text, const SqlSelect &sel)
{
    // With FROM EMPLOYEE E, the text `EMPLOYEE.ID = 1` becomes `E.ID = 1`. Working on tokens keeps
    // string literals and comments out of reach, and the edits leave the rest of the text as it
    // was.
    const auto tokens = data::tokenizeSql(text);
    const auto scopes = subqueryScopes(text, tokens);
    SqlTextEditor editor;
    // A qualified name takes three tokens (name, dot, column), hence the bound. Only the first
    // name of a dotted chain is considered, and quoted qualifiers stay as they are.
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        const data::SqlToken &t = tokens[i];
        if (t.kind != data::SqlTokenKind::Identifier || !tokens[i + 1].isSymbol(".") ||
            (i > 0 && tokens[i - 1].isSymbol(".")))
            continue;
        // A name can lie in several nested scopes; it is enough that one of them claims it. A name
        // no scope claims refers to the outer statement, as in a correlated subquery, and is still
        // rewritten.
        const bool inSubquery = std::any_of(scopes.begin(), scopes.end(), [&](const auto &s) {
            return t.begin >= s.begin && t.end <= s.end &&
                   (s.unreadable || s.names.contains(t.name, Qt::CaseInsensitive));
        });
        if (inSubquery)
            continue;
        // A qualifier that is already an alias stays, even if another source has a table of that
        // name. This test must come before the search by table name.
        if (std::any_of(sel.sources.begin(), sel.sources.end(),
                        [&](const auto &s) { return sameText(s.alias, t.name); }))
            continue;
        // The search stops at the first source of that table whether or not it has an alias: with
        // FROM EMPLOYEE M JOIN EMPLOYEE E, `EMPLOYEE.ID` becomes `M.ID`. A source without an alias
        // needs no edit.
        for (const auto &s : sel.sources) {
            if (!s.objectName.isEmpty() && sameText(s.objectName, t.name)) {
                if (!s.alias.isEmpty())
                    editor.replace(t.begin, t.end, s.alias);
                break;
            }
        }
    }
    return editor.apply(text);
}

// obNone falls on the descending side here, so callers must deal with it before they use the
// direction.
bool isAscending(TOrderByInstruction i)
{
    return i == obAscending || i == obSwapOrAddAscending || i == obLeaveOrAddAscending ||
           i == obPromoteAndLeaveOrAddAscending || i == obPromoteAndSwapOrAddAscending;
}

} // namespace

// A working copy of one ORDER BY key. AlterSortfield reorders, changes, adds or drops these
// copies, and applySortKeys turns the list back into text.
struct TSqlParsingService::SortKey
{
    QString expression;   ///< what a rewritten key writes
    QString originalText; ///< the key as written; empty for a new key
    // Position in the written ORDER BY, 0-based; -1 for a new key. A key that no longer stands at
    // this index has been moved.
    int originalIndex = -1;
    SqlSortDirection direction = SqlSortDirection::Ascending;
    QString nulls;
    // Index of the select-list item this key sorts by, or -1 for a key that is not in the select
    // list.
    int selectItem = -1;
    QString qualifier;
    QString columnName;
    // Set when the key must be written anew from its fields. Otherwise its original text is
    // reused, comments and layout included.
    bool changed = false;
};

TSqlParsingService::TSqlParsingService(bool usePrettySql) : FUsePrettySql(usePrettySql) {}

TSqlParsingService::~TSqlParsingService() = default;

// Replaces the held text and its parsed form together, since the spans of the statement only make
// sense for the text they were taken from. Text without tokens (blank or only comments) gives a
// null statement and no error; unreadable text raises ESqlParseError.
void TSqlParsingService::setText(const QString &text)
{
    m_sql = text;
    m_statement.reset();
    // A search rewrites the same few texts over and over (load, clear WHERE, add criteria):
    // each is parsed once. Only texts that parse are kept.
    struct Parsed
    {
        QString text;
        std::shared_ptr<const SelectStatement> statement;
    };
    constexpr std::size_t Kept = 16;
    // One list per thread, so no lock is needed. It is shared by all service objects of that
    // thread, which is possible because the cached statements are const.
    thread_local std::deque<Parsed> recent;
    const auto found = std::find_if(recent.begin(), recent.end(),
                                    [&text](const Parsed &p) { return p.text == text; });
    if (found != recent.end()) {
        // The entry is copied before the erase, which would invalidate the iterator, and then goes
        // to the front so that the least recently used text is the one dropped.
        Parsed hit = *found;
        recent.erase(found);
        recent.push_front(hit);
        m_statement = hit.statement;
        return;
    }
    std::shared_ptr<const SelectStatement> statement;
    if (!data::tokenizeSql(text).empty()) {
        // If parsing throws, the guard empties m_sql on the way out. The object then holds neither
        // text nor statement, instead of a text without its parsed form.
        th::ScopeGuard forgetText([this] { m_sql.clear(); });
        statement = std::make_shared<const SelectStatement>(data::parseSelect(text));
        forgetText.dismiss();
    }
    recent.push_front(Parsed{text, statement});
    // The list may reach 17 entries for a moment; the oldest then goes. A service still using that
    // statement keeps it alive through its own shared pointer.
    if (recent.size() > Kept)
        recent.pop_back();
    m_statement = std::move(statement);
}

void TSqlParsingService::PrepareBuilder(const QString &SQL)
{
    setText(ReplaceDoubleQuotes(SQL));
}

// Pretty printing affects only what is returned. The held text keeps its layout, because the spans
// of the statement point into it.
QString TSqlParsingService::GetSql() const
{
    return FUsePrettySql && m_statement ? prettySql() : m_sql;
}

// Rebuilds the statement from its tokens, so comments and the original line breaks are not part of
// the result. `select count(*) from T` gives `select count (*)`, a line break, then `from T`.
QString TSqlParsingService::prettySql() const
{
    QString out;
    const auto tokens = data::tokenizeSql(m_sql);
    // Clause words break the line only outside parentheses, so subqueries and calls such as
    // EXTRACT(YEAR FROM D) stay on one line.
    int depth = 0;
    static const QStringList clauseWords = {"FROM",  "WHERE", "GROUP", "HAVING", "PLAN",
                                            "ORDER", "UNION", "ROWS",  "OFFSET", "FETCH"};
    const data::SqlToken *previous = nullptr;
    for (const data::SqlToken &t : tokens) {
        // The kind is tested as well as the name, so a quoted identifier "ORDER" is not taken for
        // a clause. SELECT starts a new line only straight after UNION.
        const bool clause =
            depth == 0 && t.kind == data::SqlTokenKind::Identifier &&
            (clauseWords.contains(t.name) || (t.is("SELECT") && previous && previous->is("UNION")));
        if (previous) {
            if (clause)
                out += u'\n';
            else if (!(t.isSymbol(",") || t.isSymbol(")") || t.isSymbol(".") ||
                       previous->isSymbol("(") || previous->isSymbol(".")))
                out += u' ';
        }
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        out += t.text;
        // Points into `tokens`, which is not changed during the loop, so the pointer stays valid.
        previous = &t;
    }
    return out;
}

QString TSqlParsingService::FixSql()
{
    CheckSQLPresent();
    return GetSql();
}

QString TSqlParsingService::FixSql(const QString &SQL)
{
    PrepareBuilder(SQL);
    return FixSql();
}

void TSqlParsingService::CheckSQLPresent() const
{
    // Blank text passes setText without an error but leaves no statement; this is where it is
    // turned into an exception.
    if (!m_statement || m_sql.trimmed().isEmpty())
        throw Exception(sqlparsing_messages::SSqlNotPresent);
}

// The reference belongs to the statement held now. Loading or rewriting text replaces that
// statement, so fetch it again afterwards.
const SelectStatement &TSqlParsingService::Statement() const
{
    CheckSQLPresent();
    return *m_statement;
}

// Last step of the span-based rewrites. With no edits the text is not parsed again. Otherwise the
// new text is parsed at once, so a rewrite yielding unreadable SQL raises here, and references
// into the old statement must not be used afterwards.
QString TSqlParsingService::applyEdit(const SqlTextEditor &editor)
{
    if (!editor.isEmpty())
        setText(editor.apply(m_sql));
    return GetSql();
}

// ---- Questions --------------------------------------------------------------------------------

bool TSqlParsingService::HasWhereClause()
{
    // In a union only the first SELECT is looked at; a WHERE in a later member does not count.
    CheckSQLPresent();
    return !m_statement->first().where.isEmpty();
}

bool TSqlParsingService::HasWhereClause(const QString &SQL)
{
    PrepareBuilder(SQL);
    return HasWhereClause();
}

bool TSqlParsingService::HasOrderByClause()
{
    // ORDER BY belongs to the whole statement, so for a union this covers all members.
    CheckSQLPresent();
    return !m_statement->orderItems.empty();
}

bool TSqlParsingService::HasOrderByClause(const QString &SQL)
{
    PrepareBuilder(SQL);
    return HasOrderByClause();
}

QString TSqlParsingService::WhereClause()
{
    CheckSQLPresent();
    return m_statement->first().where.text(m_sql);
}

QString TSqlParsingService::WhereClause(const QString &SQL)
{
    PrepareBuilder(SQL);
    return WhereClause();
}

QString TSqlParsingService::OrderByClause()
{
    CheckSQLPresent();
    return m_statement->orderBy.text(m_sql);
}

QString TSqlParsingService::OrderByClause(const QString &SQL)
{
    PrepareBuilder(SQL);
    return OrderByClause();
}

// Looks only at the FROM entries of the first SELECT; tables used inside subqueries or derived
// tables are not found. A table with an alias is still found by its own name.
bool TSqlParsingService::TablePresent(const QString &TableName, bool AliasAllowed)
{
    CheckSQLPresent();
    for (const auto &s : m_statement->first().sources) {
        if (!s.objectName.isEmpty() && s.objectName.toUpper() == TableName.toUpper())
            return true;
        if (AliasAllowed && !s.alias.isEmpty() && s.alias.toUpper() == TableName.toUpper())
            return true;
    }
    return false;
}

bool TSqlParsingService::TablePresent(const QString &SQL, const QString &TableName,
                                      bool AliasAllowed)
{
    PrepareBuilder(SQL);
    return TablePresent(TableName, AliasAllowed);
}

// Accepts an output name, a column name or a qualified name. With FROM EMPLOYEE E and a select
// list of `E.ID`, the names `ID`, `E.ID` and `EMPLOYEE.ID` are all found.
bool TSqlParsingService::SelectFieldPresent(const QString &FieldName)
{
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    const bool qualified = FieldName.contains(u'.');
    const QString table = TableFromField(FieldName);
    const QString aliasQualified =
        qualified ? TableAlias(table) + u'.' + GetPlainFieldname(FieldName) : QString();
    for (const auto &item : sel.items) {
        if (item.star) {
            // Offline a star stands for every column of the tables it covers.
            if (item.qualifier.isEmpty()) {
                // A bare `*` covers every source, so a qualified name only needs a source it can
                // belong to, and an unqualified name is taken as present.
                if (!qualified || sourceNamed(sel, table) >= 0)
                    return true;
            } else if (qualified) {
                // `M.*` covers one source. The qualifier and the field's table may be written
                // differently (alias and table name), so the source indexes are compared, not the
                // names. An unqualified name is not matched by `M.*`.
                const int covered = sel.findSource(item.qualifier);
                if (covered >= 0 && covered == sourceNamed(sel, table))
                    return true;
            }
            continue;
        }
        if (sameText(item.expressionText, FieldName))
            return true;
        if (qualified && sameText(item.expressionText, aliasQualified))
            return true;
        // An alias replaces the column name as output name: for `E.ID AS NUM` the plain name `NUM`
        // is found and `ID` is not.
        const QString columnName = item.alias.isEmpty() ? item.columnName : item.alias;
        if (!columnName.isEmpty() && sameText(columnName, FieldName))
            return true;
    }
    return false;
}

bool TSqlParsingService::SelectFieldPresent(const QString &SQL, const QString &FieldName)
{
    PrepareBuilder(SQL);
    return SelectFieldPresent(FieldName);
}

bool TSqlParsingService::SelectFieldsPresent(const TStrings &FieldNames)
{
    CheckSQLPresent();
    // Stops at the first field that is absent. An empty list counts as present.
    for (int i = 0; i < FieldNames.Count(); ++i) {
        if (!SelectFieldPresent(FieldNames[i]))
            return false;
    }
    return true;
}

bool TSqlParsingService::SelectFieldsPresent(const QString &SQL, const TStrings &FieldNames)
{
    PrepareBuilder(SQL);
    return SelectFieldsPresent(FieldNames);
}

// Copies the written keys in their order. The texts are taken from m_sql now, because the spans
// would not fit once the statement has been rewritten.
std::vector<TSqlParsingService::SortKey> TSqlParsingService::sortKeys() const
{
    std::vector<SortKey> keys;
    int index = 0;
    for (const auto &order : m_statement->orderItems) {
        SortKey key;
        key.expression = order.expressionText;
        key.originalText = order.span.text(m_sql);
        key.originalIndex = index++;
        key.direction = order.direction;
        key.nulls = order.nulls.text(m_sql);
        key.selectItem = m_statement->selectItemOf(order);
        key.qualifier = order.qualifier;
        key.columnName = order.columnName;
        keys.push_back(key);
    }
    return keys;
}

bool TSqlParsingService::OrderFieldPresent(const QString &FieldName)
{
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    // A key is known by its own text and by the names of the item it sorts by, so ORDER BY 2 is
    // found under the alias, column name or expression of the second select item.
    for (const SortKey &key : sortKeys()) {
        QStringList names = {key.expression, key.columnName};
        if (key.selectItem >= 0) {
            const auto &item = sel.items[size_t(key.selectItem)];
            names << item.alias << item.columnName << item.expressionText;
        }
        for (const QString &name : names) {
            if (!name.isEmpty() && sameText(name, FieldName))
                return true;
        }
    }
    return false;
}

bool TSqlParsingService::OrderFieldPresent(const QString &SQL, const QString &FieldName)
{
    PrepareBuilder(SQL);
    return OrderFieldPresent(FieldName);
}

void TSqlParsingService::FillTableList(TStrings &List, bool UseAliases)
{
    CheckSQLPresent();
    // A derived table or common table expression has no table name to report, so it is listed only
    // by its alias, and only when UseAliases is set. Lines are added to what List already holds.
    for (const auto &s : m_statement->first().sources) {
        const QString line = UseAliases && !s.alias.isEmpty()       ? s.alias
                             : s.derived || s.commonTableExpression ? QString()
                                                                    : s.objectName;
        if (!line.isEmpty())
            List.Add(line);
    }
}

void TSqlParsingService::FillTableList(const QString &SQL, TStrings &List, bool UseAliases)
{
    PrepareBuilder(SQL);
    FillTableList(List, UseAliases);
}

// Lists sorted select items first, in select-list order, then the keys outside the select list in
// ORDER BY order. `SELECT ID, NAME ... ORDER BY NAME, ID` therefore gives ID, NAME. An item sorted
// by twice is listed once.
void TSqlParsingService::FillOrderByFieldList(TStrings &List, bool UseAliases)
{
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    const auto keys = sortKeys();
    for (size_t i = 0; i < sel.items.size(); ++i) {
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const SortKey &k) { return k.selectItem == int(i); }))
            continue;
        const auto &item = sel.items[i];
        if (UseAliases && !item.alias.isEmpty())
            List.Add(item.alias);
        else
            List.Add(item.columnName.isEmpty() ? item.expressionText : item.columnName);
    }
    for (const SortKey &key : keys) {
        if (key.selectItem < 0)
            List.Add(key.columnName.isEmpty() ? key.expression : key.columnName);
    }
}

void TSqlParsingService::FillOrderByFieldList(const QString &SQL, TStrings &List, bool UseAliases)
{
    PrepareBuilder(SQL);
    FillOrderByFieldList(List, UseAliases);
}

// ---- Name routines ----------------------------------------------------------------------------

QString TSqlParsingService::TableFromField(const QString &FieldName)
{
    // Without a dot the whole name is returned, not an empty string, so callers that need a table
    // must test for the dot first.
    const int dot = int(FieldName.indexOf(u'.'));
    return dot < 0 ? FieldName : FieldName.left(dot);
}

QString TSqlParsingService::GetPlainFieldname(const QString &FieldName)
{
    // Cuts after the first dot: `E.ID` gives `ID`, and a name without a dot comes back unchanged.
    const int dot = int(FieldName.indexOf(u'.'));
    return dot < 0 ? FieldName : FieldName.mid(dot + 1);
}

// Gives the name by which columns of the table must be qualified: the alias if there is one, else
// the table name as the statement has it. A table that is not in FROM comes back in upper case,
// without an error.
QString TSqlParsingService::TableAlias(const QString &TableName)
{
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    const int index = sourceNamed(sel, TableName);
    if (index < 0)
        return TableName.toUpper();
    const auto &s = sel.sources[size_t(index)];
    return s.alias.isEmpty() ? s.objectName : s.alias;
}

// ---- Rewrites ---------------------------------------------------------------------------------

QString TSqlParsingService::AddCriteria(const QString &Expression, TWhereConjunction Conjunction)
{
    CheckSQLPresent();
    QString expression = ReplaceDoubleQuotes(Expression).trimmed();
    // An empty or comment-only criterion leaves the statement as it is. One that is not a complete
    // condition raises ESqlParseError before anything has been changed.
    if (expression.isEmpty() || !data::checkCondition(expression))
        return GetSql();
    const SqlSelect &sel = m_statement->first();
    expression = qualifiedByAliases(expression, sel);
    SqlTextEditor editor;
    // A new WHERE goes straight behind the last data source, before GROUP BY or ORDER BY. A
    // criterion ending in a line comment gets a line break, or the clause that follows would
    // become part of the comment.
    if (sel.where.isEmpty()) {
        const QString added =
            data::conditionShape(expression).endsWithLineComment ? expression + u'\n' : expression;
        editor.insert(sel.fromClause.end, QStringLiteral(" WHERE ") + added);
    } else {
        // Parentheses keep each side's own meaning whatever the precedence of AND over OR.
        const QString old = sel.where.text(m_sql);
        const auto oldShape = data::conditionShape(old);
        const auto newShape = data::conditionShape(expression);
        const bool useAnd = Conjunction == whereAnd;
        // Only a side holding the other operator needs parentheses: adding `C = 3` with AND to `A
        // = 1 OR B = 2` gives `(A = 1 OR B = 2) AND C = 3`, while `A = 1 AND B = 2` stays bare.
        const QString left = (useAnd ? oldShape.hasOr : oldShape.hasAnd) ? parenthesised(old) : old;
        QString right = expression;
        if (useAnd ? newShape.hasOr : newShape.hasAnd)
            right = parenthesised(expression);
        else if (newShape.endsWithLineComment)
            right += u'\n';
        editor.replace(sel.where.begin, sel.where.end,
                       left + (useAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + right);
    }
    return applyEdit(editor);
}

QString TSqlParsingService::AddCriteria(const QString &SQL, const QString &Expression,
                                        TWhereConjunction Conjunction)
{
    PrepareBuilder(SQL);
    return AddCriteria(Expression, Conjunction);
}

// Fields are added one at a time, and the statement is parsed after each, so a name given twice in
// the list is found the second time and skipped. If a later name raises the exception, the fields
// before it are already in the held text.
QString TSqlParsingService::AddFields(const QString &FieldList)
{
    CheckSQLPresent();
    TStringList names;
    names.SetCommaText(FieldList);
    for (int i = 0; i < names.Count(); ++i) {
        const QString name = names[i].trimmed();
        if (name.isEmpty() || SelectFieldPresent(name))
            continue;
        // Fetched anew in each round, because applyEdit replaces the statement this reference
        // points into.
        const SqlSelect &sel = m_statement->first();
        // A field that is not yet selected must be qualified by a table or alias of the FROM
        // clause; a plain name gives no way to tell which table it belongs to.
        if (!name.contains(u'.') || sourceNamed(sel, TableFromField(name)) < 0)
            throw Exception(sqlparsing_messages::SFieldTableMissing + name);
        SqlTextEditor editor;
        editor.insert(sel.selectList.end, QStringLiteral(", ") + qualifiedByAliases(name, sel));
        applyEdit(editor);
    }
    return GetSql();
}

QString TSqlParsingService::AddFields(const QString &SQL, const QString &FieldList)
{
    PrepareBuilder(SQL);
    return AddFields(FieldList);
}

QString TSqlParsingService::AddTables(const QString &)
{
    throw Exception(sqlparsing_messages::SNotImplemented);
}

QString TSqlParsingService::AddTables(const QString &SQL, const QString &TableList)
{
    PrepareBuilder(SQL);
    return AddTables(TableList);
}

QString TSqlParsingService::AlterSortfield(const QString &FieldName, TOrderByDirection Direction)
{
    // The other overload writes its result back into the instruction, so it needs a variable here.
    // A direction that is neither ascending nor descending becomes obNone, which removes the sort
    // key.
    TOrderByInstruction instruction = Direction == orderAscending    ? obAscending
                                      : Direction == orderDescending ? obDescending
                                                                     : obNone;
    return AlterSortfield(FieldName, instruction);
}

QString TSqlParsingService::AlterSortfield(const QString &SQL, const QString &FieldName,
                                           TOrderByDirection Direction)
{
    PrepareBuilder(SQL);
    return AlterSortfield(FieldName, Direction);
}

QString TSqlParsingService::AlterSortfield(const QString &SQL, const QString &FieldName,
                                           TOrderByInstruction &Instruction)
{
    PrepareBuilder(SQL);
    return AlterSortfield(FieldName, Instruction);
}

// Works in three steps: find the select item or sort key the field names, change the copied key
// list as the instruction asks, then let applySortKeys write it. Instruction is also an output:
// after a key is added or swapped it holds obAscending or obDescending, the direction now in
// force.
QString TSqlParsingService::AlterSortfield(const QString &FieldName,
                                           TOrderByInstruction &Instruction)
{
    if (FieldName.isEmpty())
        return QString();
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    const QString plainName = GetPlainFieldname(FieldName);
    // The plain name, or the name qualified by the item's table or alias; case counts here.
    auto matches = [&](const QString &expression, int sourceIndex) {
        const QString itemPlain = GetPlainFieldname(expression);
        QString byTable = itemPlain;
        QString byAlias = itemPlain;
        if (sourceIndex >= 0) {
            const auto &s = sel.sources[size_t(sourceIndex)];
            byTable = s.objectName + u'.' + itemPlain;
            byAlias = s.alias + u'.' + itemPlain;
        }
        return itemPlain == plainName || byTable == FieldName || byAlias == FieldName;
    };

    std::vector<SortKey> keys = sortKeys();
    // itemIndex counts select-list items and keyIndex counts sort keys. An item with no key is in
    // the select list but not sorted by; a key with no item is a hidden one.
    int itemIndex = -1;
    int keyIndex = -1;
    const bool isUnion = m_statement->isUnion();
    // A union is known by its output columns, so their names come first.
    for (size_t i = 0; isUnion && i < sel.items.size() && itemIndex < 0; ++i) {
        const auto &item = sel.items[i];
        const QString output = item.alias.isEmpty() ? item.columnName : item.alias;
        if (!output.isEmpty() && sameText(output, plainName))
            itemIndex = int(i);
    }
    // Runs only while nothing has been found, so a union's match by output name keeps precedence.
    // Stars are skipped, as they name no single column.
    for (size_t i = 0; i < sel.items.size() && itemIndex < 0; ++i) {
        if (!sel.items[i].star && matches(sel.items[i].expressionText, sel.items[i].source))
            itemIndex = int(i);
    }
    if (itemIndex >= 0) {
        for (size_t k = 0; k < keys.size() && keyIndex < 0; ++k) {
            if (keys[k].selectItem == itemIndex)
                keyIndex = int(k);
        }
    } else {
        // Sort keys outside the select list are items too, hidden ones.
        for (size_t k = 0; k < keys.size() && keyIndex < 0; ++k) {
            if (keys[k].selectItem >= 0)
                continue;
            // An unqualified key can be tied to a table only when FROM has exactly one source;
            // otherwise it is matched by its plain name alone.
            const int source = !keys[k].qualifier.isEmpty() ? sel.findSource(keys[k].qualifier)
                               : sel.sources.size() == 1    ? 0
                                                            : -1;
            if (matches(keys[k].expression, source))
                keyIndex = int(k);
        }
    }
    const bool found = itemIndex >= 0 || keyIndex >= 0;
    // Firebird sorts a union only by its output columns (by position), never by a hidden key.
    if (!found && isUnion)
        return GetSql();
    const SqlSortDirection wanted =
        isAscending(Instruction) ? SqlSortDirection::Ascending : SqlSortDirection::Descending;
    // Relies on the order of the enum: the promoting instructions must come last, beginning with
    // obPromoteAndLeaveOrAddAscending.
    const bool promote = Instruction >= obPromoteAndLeaveOrAddAscending;
    auto applied = [](SqlSortDirection d) {
        return d == SqlSortDirection::Ascending ? obAscending : obDescending;
    };
    auto addKey = [&](SqlSortDirection direction) {
        SortKey key;
        // A union key is written as a 1-based position, so item index 2 becomes `3`. Other
        // statements repeat the item's expression, and a field outside the select list is written
        // with its table's alias.
        if (itemIndex >= 0)
            key.expression = isUnion ? QString::number(itemIndex + 1)
                                     : sel.items[size_t(itemIndex)].expressionText;
        else
            key.expression = qualifiedByAliases(FieldName, sel);
        key.selectItem = itemIndex;
        key.direction = direction;
        key.changed = true;
        keys.push_back(key);
        // Points at the key just added, so a promoting instruction can move it to the front
        // afterwards.
        keyIndex = int(keys.size()) - 1;
    };
    auto setDirection = [&](SqlSortDirection direction) {
        SortKey &key = keys[size_t(keyIndex)];
        // A key already sorting the wanted way is not marked as changed, which keeps its text
        // exactly as written.
        if (key.direction != direction) {
            key.direction = direction;
            key.changed = true;
        }
    };

    if (!found) {
        if (Instruction == obNone)
            return GetSql();
        addKey(wanted);
        Instruction = applied(wanted);
    } else {
        const bool sorted = keyIndex >= 0;
        switch (Instruction) {
        case obNone:
            if (sorted)
                keys.erase(keys.begin() + keyIndex);
            // The erased key's index must not be used by the promotion step below.
            keyIndex = -1;
            break;
        case obAscending:
        case obDescending:
            if (sorted)
                setDirection(wanted);
            else
                addKey(wanted);
            break;
        case obSwapOrAddAscending:
        case obSwapOrAddDescending:
        case obPromoteAndSwapOrAddAscending:
        case obPromoteAndSwapOrAddDescending: {
            // An existing key is turned round whatever direction the instruction names; that
            // direction is used only for a key that has to be added.
            const SqlSortDirection direction =
                !sorted ? wanted
                : keys[size_t(keyIndex)].direction == SqlSortDirection::Ascending
                    ? SqlSortDirection::Descending
                    : SqlSortDirection::Ascending;
            if (sorted)
                setDirection(direction);
            else
                addKey(direction);
            Instruction = applied(direction);
            break;
        }
        case obLeaveOrAddAscending:
        case obLeaveOrAddDescending:
        case obPromoteAndLeaveOrAddAscending:
        case obPromoteAndLeaveOrAddDescending:
            // A key that is already there keeps its direction; the instruction's direction applies
            // only to a new one.
            if (!sorted) {
                addKey(wanted);
                Instruction = applied(wanted);
            }
            break;
        }
    }
    // Moves the key to the front and leaves the others in their order: A, B, C with C promoted
    // becomes C, A, B. At index 0 there is nothing to move.
    if (promote && keyIndex > 0) {
        SortKey key = keys[size_t(keyIndex)];
        keys.erase(keys.begin() + keyIndex);
        keys.insert(keys.begin(), key);
    }
    return applySortKeys(keys);
}

QString TSqlParsingService::applySortKeys(const std::vector<SortKey> &keys)
{
    const SelectStatement &s = *m_statement;
    // A moved key is not marked as changed, so its original index is compared too. If count, order
    // and content are all as before, the text is left untouched and not parsed again.
    bool unchanged = keys.size() == s.orderItems.size();
    for (size_t i = 0; unchanged && i < keys.size(); ++i)
        unchanged = !keys[i].changed && keys[i].originalIndex == int(i);
    if (unchanged)
        return GetSql();
    QStringList rendered;
    for (const SortKey &key : keys) {
        if (!key.changed && !key.originalText.isEmpty()) {
            rendered << key.originalText;
            continue;
        }
        // A rewritten key carries its expression, DESC if needed, and its NULLS placement;
        // ascending is the default and is not spelled out. `2` turned to descending becomes `2
        // DESC`.
        QString text = key.expression;
        if (key.direction == SqlSortDirection::Descending)
            text += QStringLiteral(" DESC");
        if (!key.nulls.isEmpty())
            text += u' ' + key.nulls;
        rendered << text;
    }
    SqlTextEditor editor;
    // There are three cases: no keys left removes the whole clause, a first key creates the clause
    // right after the last SELECT (so ahead of ROWS, OFFSET or FETCH), and otherwise only the key
    // list is replaced and the keywords stay as written.
    if (keys.empty())
        editor.remove(m_sql, s.orderByKeyword.begin, s.orderBy.end);
    else if (s.orderItems.empty())
        editor.insert(s.body.end,
                      QStringLiteral(" ORDER BY ") + rendered.join(QStringLiteral(", ")));
    else
        editor.replace(s.orderBy.begin, s.orderBy.end, rendered.join(QStringLiteral(", ")));
    return applyEdit(editor);
}

// Turns the held statement into one that counts its rows, and keeps it as the new text. A second
// call would therefore count the single row of the first count.
QString TSqlParsingService::GetCountSQL()
{
    CheckSQLPresent();
    const SelectStatement &s = *m_statement;
    const SqlSelect &sel = s.first();
    // Parameters of the select list or sort stay, so the count takes the same parameters.
    const bool keepsParameters = s.hasParameters(sel.selectList) || s.hasParameters(s.orderBy);
    // In these cases putting COUNT(*) in place of the select list would count something else.
    // `SELECT MAX(ID) FROM T` returns one row, but `SELECT COUNT(*) FROM T` would give the number
    // of rows in T; with GROUP BY it would give one count per group.
    const bool derived = s.isUnion() || sel.distinct || !sel.groupBy.isEmpty() ||
                         !sel.having.isEmpty() || !sel.first.isEmpty() || !sel.skip.isEmpty() ||
                         !s.rows.isEmpty() || !s.offset.isEmpty() || !s.fetch.isEmpty() ||
                         sel.hasAggregate() || keepsParameters;
    if (!derived) {
        SqlTextEditor editor;
        // `SELECT ID FROM T ORDER BY ID` becomes `SELECT COUNT(*) FROM T`. Sorting does not alter
        // the count, and row locking does not go with an aggregate.
        editor.replace(sel.selectList.begin, sel.selectList.end, QStringLiteral("COUNT(*)"));
        if (!s.orderItems.empty())
            editor.remove(m_sql, s.orderByKeyword.begin, s.orderBy.end);
        if (!s.forUpdate.isEmpty())
            editor.remove(m_sql, s.forUpdate.begin, s.forUpdate.end);
        if (!s.withLock.isEmpty())
            editor.remove(m_sql, s.withLock.begin, s.withLock.end);
        return applyEdit(editor);
    }
    // The statement itself becomes a derived table. Its columns are named C1..Cn, since a
    // derived table refuses unnamed or repeated column names; a star leaves the names to it.
    SqlTextEditor inner;
    // Sorting goes unless it holds parameters; removing those would change the number of values
    // the caller has to supply.
    if (!s.orderItems.empty() && !s.hasParameters(s.orderBy))
        inner.remove(m_sql, s.orderByKeyword.begin, s.orderBy.end);
    if (!s.forUpdate.isEmpty())
        inner.remove(m_sql, s.forUpdate.begin, s.forUpdate.end);
    if (!s.withLock.isEmpty())
        inner.remove(m_sql, s.withLock.begin, s.withLock.end);
    // Mark the statement's bounds so they can be found after the edits.
    const QChar open(0xE000);
    const QChar close(0xE001);
    // The opening mark stands at the first SELECT, behind any WITH clause, so common table
    // expressions stay in front of the new outer SELECT. The closing mark follows ROWS, OFFSET and
    // FETCH, which limit the rows to be counted.
    inner.insert(s.body.begin, QString(open));
    inner.insert(s.span.end, QString(close));
    const QString marked = inner.apply(m_sql);
    const int b = int(marked.indexOf(open));
    const int e = int(marked.lastIndexOf(close));
    const QString statement = marked.mid(b + 1, e - b - 1);

    QString columns;
    // Names are needed for each column, and the first SELECT of a union gives their number for all
    // members. With a star the number of columns is not known here, so no list is written.
    if (std::none_of(sel.items.begin(), sel.items.end(), [](const auto &i) { return i.star; })) {
        QStringList names;
        for (size_t i = 0; i < sel.items.size(); ++i)
            names << QStringLiteral("C%1").arg(i + 1);
        columns = QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
    }
    // `SELECT DISTINCT A, B FROM T` becomes `SELECT COUNT(*) FROM (SELECT DISTINCT A, B FROM T)
    // COUNTED_ROWS (C1, C2)`.
    const QString text = marked.left(b) + QStringLiteral("SELECT COUNT(*) FROM (") + statement +
                         QStringLiteral(") COUNTED_ROWS") + columns + marked.mid(e + 1);
    setText(text);
    return GetSql();
}

QString TSqlParsingService::GetCountSQL(const QString &SQL)
{
    PrepareBuilder(SQL);
    return GetCountSQL();
}

QString TSqlParsingService::ClearWhere()
{
    CheckSQLPresent();
    const SqlSelect &sel = m_statement->first();
    SqlTextEditor editor;
    // The removal starts at the keyword and takes the blanks before it too: `FROM T WHERE B = 1
    // ORDER BY A` becomes `FROM T ORDER BY A`. In a union only the first SELECT loses its
    // condition.
    if (!sel.where.isEmpty())
        editor.remove(m_sql, sel.whereKeyword.begin, sel.where.end);
    return applyEdit(editor);
}

QString TSqlParsingService::ClearWhere(const QString &SQL)
{
    PrepareBuilder(SQL);
    return ClearWhere();
}

QString TSqlParsingService::ClearOrderBy()
{
    CheckSQLPresent();
    const SelectStatement &s = *m_statement;
    SqlTextEditor editor;
    // Without sort keys the editor stays empty and applyEdit returns the text unchanged. ROWS,
    // OFFSET and FETCH are not part of the removed range and stay.
    if (!s.orderItems.empty())
        editor.remove(m_sql, s.orderByKeyword.begin, s.orderBy.end);
    return applyEdit(editor);
}

QString TSqlParsingService::ClearOrderBy(const QString &SQL)
{
    PrepareBuilder(SQL);
    return ClearOrderBy();
}
