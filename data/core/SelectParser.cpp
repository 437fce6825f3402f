/*
 * Breaks Firebird SELECT text into tokens and reads them into a SelectStatement whose parts are
 * spans of offsets into the original text, so a clause can be found and rewritten while the rest
 * stays as typed. tokenizeSql runs first; the Parser then walks the token list with one shared
 * position, calls itself for WITH queries and derived tables, and skims expressions without
 * analysing them. The condition helpers need the tokens alone. SqlTextEditor gathers edits at such
 * offsets and applies them together. Text that cannot be read raises ESqlParseError with its
 * position.
 */
#include "data/core/SelectParser.h"

#include <QSet>
#include <algorithm>

namespace data {

namespace {

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// The dollar sign is allowed inside a name but not as its first character, so RDB$DATABASE is one
// token.
bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Words that end an expression or introduce the next piece of syntax, so they are never read as
// an alias.
const QSet<QString> &reservedWords()
{
    // The words are in upper case because they are looked up by the upper-cased SqlToken::name.
    // ROW, NEXT, LAST and LIST are left out, so they can still be read as aliases.
    static const QSet<QString> words = {"ADD",
                                        "ALL",
                                        "ALTER",
                                        "AND",
                                        "ANY",
                                        "AS",
                                        "ASC",
                                        "ASCENDING",
                                        "AT",
                                        "AVG",
                                        "BETWEEN",
                                        "BOTH",
                                        "BY",
                                        "CASE",
                                        "CAST",
                                        "CHARACTER",
                                        "COLLATE",
                                        "CONTAINING",
                                        "COUNT",
                                        "CROSS",
                                        "CURRENT",
                                        "CURRENT_CONNECTION",
                                        "CURRENT_DATE",
                                        "CURRENT_ROLE",
                                        "CURRENT_TIME",
                                        "CURRENT_TIMESTAMP",
                                        "CURRENT_TRANSACTION",
                                        "CURRENT_USER",
                                        "DELETE",
                                        "DESC",
                                        "DESCENDING",
                                        "DISTINCT",
                                        "ELSE",
                                        "END",
                                        "ESCAPE",
                                        "EXISTS",
                                        "EXTRACT",
                                        "FALSE",
                                        "FETCH",
                                        "FIRST",
                                        "FOR",
                                        "FROM",
                                        "FULL",
                                        "GROUP",
                                        "HAVING",
                                        "IN",
                                        "INNER",
                                        "INSERT",
                                        "INTO",
                                        "IS",
                                        "JOIN",
                                        "LEADING",
                                        "LEFT",
                                        "LIKE",
                                        "LOCK",
                                        "MAX",
                                        "MIN",
                                        "NATURAL",
                                        "NOT",
                                        "NULL",
                                        "NULLS",
                                        "OF",
                                        "OFFSET",
                                        "ON",
                                        "ONLY",
                                        "OR",
                                        "ORDER",
                                        "OUTER",
                                        "OVER",
                                        "PLAN",
                                        "RIGHT",
                                        "ROWS",
                                        "SELECT",
                                        "SIMILAR",
                                        "SKIP",
                                        "SOME",
                                        "STARTING",
                                        "SUM",
                                        "THEN",
                                        "TO",
                                        "TRAILING",
                                        "TRUE",
                                        "UNION",
                                        "UNKNOWN",
                                        "UPDATE",
                                        "USING",
                                        "VALUE",
                                        "WHEN",
                                        "WHERE",
                                        "WITH"};
    return words;
}

// The name alone proves nothing, as a column may be called LIST; scanExpression also asks for an
// opening parenthesis right after it.
bool isAggregateName(const QString &upperName)
{
    static const QSet<QString> names = {"COUNT", "SUM", "AVG", "MIN", "MAX", "LIST"};
    return names.contains(upperName);
}

QString lineColumn(const QString &text, int position)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The exception carries the raw offset besides the readable line and column, so a caller can place
// a cursor without parsing the message.
[[noreturn]] void raiseAt(const QString &text, int position, const QString &what)
{
    throw ESqlParseError(
        QStringLiteral("SQL syntax error at %1: %2").arg(lineColumn(text, position), what),
        position);
}

// Brackets close with their counterpart; another delimiter closes with itself, so q'!text!' ends
// at the second exclamation mark when an apostrophe follows it.
QChar closingQuoteOf(QChar open)
{
    switch (open.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

} // namespace

// The keyword must be passed in upper case, since an identifier's name is upper-cased by
// tokenizeSql. A quoted identifier is not matched, so a column written as "ORDER" in double quotes
// does not start a clause.
bool SqlToken::is(const char *keyword) const
{
    return kind == SqlTokenKind::Identifier && name == QLatin1String(keyword);
}

bool SqlToken::isSymbol(const char *symbol) const
{
    return kind == SqlTokenKind::Symbol && text == QLatin1String(symbol);
}

// Cuts the text from left to right; white space and comments yield no token. The order of the
// tests matters: comments come before the symbols minus and slash, and the q literal before
// identifiers. Each token keeps its begin and end offsets, and these become the spans of the
// parsed statement. An empty text gives an empty list.
std::vector<SqlToken> tokenizeSql(const QString &text)
{
    std::vector<SqlToken> tokens;
    const int n = int(text.size());
    int i = 0;
    auto push = [&](SqlTokenKind kind, int begin, int end, const QString &name) {
        SqlToken t;
        t.kind = kind;
        t.begin = begin;
        t.end = end;
        t.text = text.mid(begin, end - begin);
        // Without a name of its own a token takes its text, so strings keep their apostrophes in
        // both members. Identifiers pass their upper-cased form and quoted identifiers their
        // content without the quotes.
        t.name = name.isNull() ? t.text : name;
        tokens.push_back(std::move(t));
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            // Stops in front of the line break, which the white-space test then passes over.
            while (i < n && text[i] != u'\n' && text[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const int close = int(text.indexOf(QStringLiteral("*/"), i + 2));
            if (close < 0)
                raiseAt(text, i, QStringLiteral("unterminated comment"));
            i = close + 2;
            continue;
        }
        const int begin = i;
        // q'{...}': Firebird's literal with a chosen delimiter.
        if ((c == u'q' || c == u'Q') && i + 2 < n && text[i + 1] == u'\'') {
            // The literal ends only where the closing delimiter is directly followed by an
            // apostrophe, so the apostrophe in q'{it's}' is content. Read as an identifier, the q
            // would be split off and the rest cut at the wrong apostrophe.
            const QChar close = closingQuoteOf(text[i + 2]);
            int j = i + 3;
            while (j + 1 < n && !(text[j] == close && text[j + 1] == u'\''))
                ++j;
            if (j + 1 >= n)
                raiseAt(text, begin, QStringLiteral("unterminated string literal"));
            i = j + 2;
            push(SqlTokenKind::String, begin, i, QString());
            continue;
        }
        if (isIdentifierStart(c)) {
            while (i < n && isIdentifierPart(text[i]))
                ++i;
            push(SqlTokenKind::Identifier, begin, i, text.mid(begin, i - begin).toUpper());
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString content;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == c) {
                    // A doubled quote stands for one quote character and does not close the token:
                    // "a""b" in double quotes is one identifier with the name a"b.
                    if (i + 1 < n && text[i + 1] == c) {
                        content += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                content += text[i++];
            }
            if (!closed)
                raiseAt(text, begin,
                        c == u'"' ? QStringLiteral("unterminated quoted identifier")
                                  : QStringLiteral("unterminated string literal"));
            if (c == u'"')
                push(SqlTokenKind::QuotedIdentifier, begin, i, content);
            else
                push(SqlTokenKind::String, begin, i, QString());
            continue;
        }
        // A number may start with a point, as in .5, but only when a digit follows; otherwise the
        // point is the symbol that joins a qualifier to a name.
        if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            if (c == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
                i += 2;
                while (i < n &&
                       (text[i].isDigit() || QStringLiteral("abcdefABCDEF").contains(text[i])))
                    ++i;
            } else {
                while (i < n && text[i].isDigit())
                    ++i;
                if (i < n && text[i] == u'.') {
                    ++i;
                    while (i < n && text[i].isDigit())
                        ++i;
                }
                if (i < n && (text[i] == u'e' || text[i] == u'E')) {
                    int j = i + 1;
                    if (j < n && (text[j] == u'+' || text[j] == u'-'))
                        ++j;
                    // The exponent belongs to the number only if it has a digit: 1.5e-3 is one
                    // token, while 2e becomes the number 2 and the identifier e. The separate
                    // index j leaves i untouched until that is settled.
                    if (j < n && text[j].isDigit()) {
                        i = j;
                        while (i < n && text[i].isDigit())
                            ++i;
                    }
                }
            }
            push(SqlTokenKind::Number, begin, i, QString());
            continue;
        }
        // A colon starts a parameter only in front of a name or a double quote; any other colon
        // falls through to the symbols. The token text includes the colon.
        if (c == u':' && i + 1 < n && (isIdentifierStart(text[i + 1]) || text[i + 1] == u'"')) {
            ++i;
            if (text[i] == u'"') {
                const int close = int(text.indexOf(u'"', i + 1));
                if (close < 0)
                    raiseAt(text, begin, QStringLiteral("unterminated quoted identifier"));
                i = close + 1;
            } else {
                while (i < n && isIdentifierPart(text[i]))
                    ++i;
            }
            push(SqlTokenKind::Parameter, begin, i, QString());
            continue;
        }
        if (c == u'?') {
            push(SqlTokenKind::Parameter, begin, ++i, QString());
            continue;
        }
        static const QStringList twoCharSymbols = {
            "||", "<>", "!=", "^=", "~=", "<=", ">=", "!<", "!>", "^<", "^>", "~<", "~>"};
        // Pairs are tried before single characters; otherwise "<=" would come out as "<" and "=".
        if (i + 1 < n && twoCharSymbols.contains(text.mid(i, 2))) {
            i += 2;
            push(SqlTokenKind::Symbol, begin, i, QString());
            continue;
        }
        push(SqlTokenKind::Symbol, begin, ++i, QString());
    }
    return tokens;
}

// ---- Parser ----------------------------------------------------------------------------------

namespace {

// Recursive-descent reader over the token list. Each parse method expects m_pos on the first token
// of its construct and leaves it on the first token behind it. Spans are taken with here() before
// reading and lastEnd() afterwards, so white space and comments at either edge stay outside them.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text), m_tokens(tokenizeSql(text)) {}

    // Text made of nothing but white space or comments has no tokens and is refused here. Spans
    // are only offsets, so the statement also receives the text they refer to.
    SelectStatement parseTopLevel()
    {
        if (m_tokens.empty())
            raiseAt(m_text, 0, QStringLiteral("the statement is empty"));
        SelectStatement statement = parseStatement(false);
        statement.text = m_text;
        return statement;
    }

    const std::vector<SqlToken> &tokens() const { return m_tokens; }

private:
    // Held by reference, so the caller's string must outlive the parser.
    const QString &m_text;
    // Not changed after construction, so pointers and references to tokens stay valid while m_pos
    // moves on.
    std::vector<SqlToken> m_tokens;
    size_t m_pos = 0;

    bool atEnd() const { return m_pos >= m_tokens.size(); }
    const SqlToken *peek(size_t ahead = 0) const
    {
        // Gives null beyond the last token, which lets peekIs and peekSymbol look ahead near the
        // end of the text without a check of their own.
        return m_pos + ahead < m_tokens.size() ? &m_tokens[m_pos + ahead] : nullptr;
    }
    bool peekIs(const char *keyword, size_t ahead = 0) const
    {
        const SqlToken *t = peek(ahead);
        return t && t->is(keyword);
    }
    bool peekSymbol(const char *symbol, size_t ahead = 0) const
    {
        const SqlToken *t = peek(ahead);
        return t && t->isSymbol(symbol);
    }
    // At the end of the tokens this is the length of the text, so a span begun there is still a
    // valid offset.
    int here() const { return atEnd() ? int(m_text.size()) : m_tokens[m_pos].begin; }
    int lastEnd() const { return m_pos == 0 ? 0 : m_tokens[m_pos - 1].end; }

    // Reports what was expected at the current token and quotes that token; when the tokens have
    // run out it points at the end of the text. It raises, so callers need no return after it.
    [[noreturn]] void fail(const QString &expected) const
    {
        if (atEnd())
            raiseAt(m_text, int(m_text.size()),
                    expected + QStringLiteral(" expected at the end of the text"));
        raiseAt(m_text, here(),
                QStringLiteral("%1 expected near \"%2\"").arg(expected, m_tokens[m_pos].text));
    }

    void expectKeyword(const char *keyword)
    {
        if (!peekIs(keyword))
            fail(QString::fromLatin1(keyword));
        ++m_pos;
    }
    void expectSymbol(const char *symbol)
    {
        if (!peekSymbol(symbol))
            fail(QStringLiteral("\"%1\"").arg(QLatin1String(symbol)));
        ++m_pos;
    }

    // A token that ends an expression at parenthesis depth 0 (besides ',' and ')', which the
    // callers decide on).
    bool isClauseStop(size_t index) const
    {
        const SqlToken &t = m_tokens[index];
        const SqlToken *next = index + 1 < m_tokens.size() ? &m_tokens[index + 1] : nullptr;
        const SqlToken *prev = index > 0 ? &m_tokens[index - 1] : nullptr;
        if (t.isSymbol(";"))
            return true;
        if (t.kind != SqlTokenKind::Identifier)
            return false;
        const QString &w = t.name;
        if (w == u"FROM")
            return !(prev && prev->is("DISTINCT")); // IS [NOT] DISTINCT FROM
        if (w == u"WHERE" || w == u"GROUP" || w == u"HAVING" || w == u"PLAN" || w == u"ORDER" ||
            w == u"ROWS" || w == u"UNION")
            return true;
        // FOR, WITH, FETCH and OFFSET end an expression only when the following token completes
        // the clause, so the bare word does not cut an expression short.
        if (w == u"FOR")
            return next && next->is("UPDATE");
        if (w == u"WITH")
            return next && next->is("LOCK");
        if (w == u"FETCH")
            return next && (next->is("FIRST") || next->is("NEXT"));
        if (w == u"OFFSET")
            return next && (next->kind == SqlTokenKind::Number ||
                            next->kind == SqlTokenKind::Parameter || next->isSymbol("("));
        return false;
    }

    bool isJoinStart(size_t index) const
    {
        const SqlToken &t = m_tokens[index];
        const SqlToken *next = index + 1 < m_tokens.size() ? &m_tokens[index + 1] : nullptr;
        if (t.is("JOIN") || t.is("INNER") || t.is("CROSS") || t.is("NATURAL"))
            return true;
        // LEFT and RIGHT are also string functions, as in LEFT(NAME, 3), so they start a join only
        // in front of JOIN or OUTER.
        if (t.is("LEFT") || t.is("RIGHT") || t.is("FULL"))
            return next && (next->is("JOIN") || next->is("OUTER"));
        return false;
    }

    // Says where scanExpression stops besides a closing parenthesis or a clause word. SelectItem,
    // OnCondition and ListItem end at a comma, while Condition and Rows read on through it.
    // OnCondition also ends at the next join, and ListItem at a sort direction or NULLS.
    enum class Context { SelectItem, Condition, OnCondition, ListItem, Rows };

    // Reads tokens up to the end of an expression; returns its span (empty when there is none).
    SqlSpan scanExpression(Context context, bool *aggregate = nullptr)
    {
        const size_t start = m_pos;
        int depth = 0;
        std::vector<size_t> openSubqueries; // depth at which a subquery opened
        while (!atEnd()) {
            const SqlToken &t = m_tokens[m_pos];
            if (depth == 0) {
                // This parenthesis was opened outside the expression; it stays unread for the
                // caller.
                if (t.isSymbol(")"))
                    break;
                if (t.isSymbol(",") && context != Context::Condition && context != Context::Rows)
                    break;
                if (isClauseStop(m_pos))
                    break;
                if (context == Context::OnCondition && (isJoinStart(m_pos) || t.isSymbol(",")))
                    break;
                if (context == Context::ListItem &&
                    (t.is("ASC") || t.is("ASCENDING") || t.is("DESC") || t.is("DESCENDING") ||
                     t.is("NULLS")))
                    break;
            }
            if (t.isSymbol("(")) {
                ++depth;
                // Remembers the depth of each subquery, because an aggregate inside one belongs to
                // that query. COALESCE(SUM(X), 0) therefore marks the item, while (SELECT MAX(X)
                // FROM T) does not.
                if (peekIs("SELECT", 1) || peekIs("WITH", 1))
                    openSubqueries.push_back(size_t(depth));
            } else if (t.isSymbol(")")) {
                if (!openSubqueries.empty() && openSubqueries.back() == size_t(depth))
                    openSubqueries.pop_back();
                --depth;
            } else if (aggregate && openSubqueries.empty() && t.kind == SqlTokenKind::Identifier &&
                       isAggregateName(t.name) && peekSymbol("(", 1)) {
                // An aggregate unless a window (OVER) follows its argument list.
                size_t j = m_pos + 1;
                // Finds the end of the argument list with a separate index, leaving m_pos where it
                // is. SUM(X) sets the flag, SUM(X) OVER (...) does not, since a window function
                // does not group rows.
                int d = 0;
                for (; j < m_tokens.size(); ++j) {
                    if (m_tokens[j].isSymbol("("))
                        ++d;
                    else if (m_tokens[j].isSymbol(")") && --d == 0)
                        break;
                }
                if (!(j + 1 < m_tokens.size() && m_tokens[j + 1].is("OVER")))
                    *aggregate = true;
            }
            ++m_pos;
        }
        // The loop breaks only at depth 0, so an open parenthesis here means that the tokens ran
        // out.
        if (depth > 0)
            raiseAt(m_text, int(m_text.size()),
                    QStringLiteral("\")\" expected at the end of the text"));
        // Nothing was read: the first token already ended the expression. The callers turn the
        // empty span into their own error message.
        if (m_pos == start)
            return {};
        return {m_tokens[start].begin, m_tokens[m_pos - 1].end};
    }

    void skipBalanced()
    {
        // At '(' : skips to just past the matching ')'.
        int depth = 0;
        // Must start on an opening parenthesis, which brings the depth to 1 in the first round. On
        // "(A, (B))" the depth runs 1, 2, 1, 0 and the loop leaves m_pos behind the last
        // parenthesis.
        do {
            if (atEnd())
                fail(QStringLiteral("\")\""));
            if (m_tokens[m_pos].isSymbol("("))
                ++depth;
            else if (m_tokens[m_pos].isSymbol(")"))
                --depth;
            ++m_pos;
        } while (depth > 0);
    }

    // Tells whether a token may stand as a name where nothing announces one. Quoted identifiers
    // qualify whatever they contain, plain ones only when they are not reserved.
    bool isNameToken(const SqlToken *t) const
    {
        return t && (t->kind == SqlTokenKind::QuotedIdentifier ||
                     (t->kind == SqlTokenKind::Identifier && !reservedWords().contains(t->name)));
    }

    // Accepts reserved words as well, because the callers ask for it where a name has to stand,
    // such as after AS. A plain name comes back as typed and a quoted one without its quotes, so
    // later comparisons ignore case.
    QString readName()
    {
        const SqlToken *t = peek();
        if (!t ||
            (t->kind != SqlTokenKind::Identifier && t->kind != SqlTokenKind::QuotedIdentifier))
            fail(QStringLiteral("a name"));
        ++m_pos;
        return t->kind == SqlTokenKind::QuotedIdentifier ? t->name : t->text;
    }

    // [AS] alias, when one follows.
    QString readOptionalAlias()
    {
        if (peekIs("AS")) {
            ++m_pos;
            return readName();
        }
        // Without AS only an unreserved word is taken; otherwise the WHERE in "FROM T WHERE" or
        // the LEFT in "FROM T LEFT JOIN" would become the alias.
        if (isNameToken(peek()))
            return readName();
        return {};
    }

    // Reads WITH, the SELECTs joined by UNION, and then the clauses that apply to the whole
    // result, in the fixed order ORDER BY, ROWS, OFFSET, FETCH, FOR UPDATE, WITH LOCK. A clause
    // out of this order is left unread and fails the check at the end. A nested call stops in
    // front of the closing parenthesis, which its caller consumes.
    SelectStatement parseStatement(bool nested)
    {
        SelectStatement s;
        const int start = here();
        if (peekIs("WITH")) {
            ++m_pos;
            if (peekIs("RECURSIVE"))
                ++m_pos;
            do {
                SqlCommonTableExpression cte;
                cte.span.begin = here();
                cte.name = readName();
                // The column list of the common table expression is passed over and not recorded.
                if (peekSymbol("("))
                    skipBalanced();
                expectKeyword("AS");
                expectSymbol("(");
                cte.query = std::make_shared<SelectStatement>(parseStatement(true));
                // Spans in a nested query are offsets into the whole text, not into the subquery,
                // so it has to carry the whole text as well.
                cte.query->text = m_text;
                expectSymbol(")");
                cte.span.end = lastEnd();
                s.commonTableExpressions.push_back(std::move(cte));
                if (!peekSymbol(","))
                    break;
                ++m_pos;
            } while (true);
            s.with = {start, lastEnd()};
        }
        // The statement under construction is passed along so that table names can be compared
        // with the common table expressions read above; those must therefore be complete before
        // the first SELECT is parsed.
        s.selects.push_back(parseSelectCore(s));
        while (peekIs("UNION")) {
            ++m_pos;
            if (peekIs("ALL") || peekIs("DISTINCT"))
                ++m_pos;
            s.selects.push_back(parseSelectCore(s));
        }
        // Covers the SELECTs with their UNIONs, without WITH in front and without ORDER BY and the
        // later clauses.
        s.body = {s.selects.front().span.begin, s.selects.back().span.end};
        if (peekIs("ORDER")) {
            const int keywordBegin = here();
            ++m_pos;
            expectKeyword("BY");
            s.orderByKeyword = {keywordBegin, lastEnd()};
            parseOrderItems(s);
        }
        if (peekIs("ROWS")) {
            const int b = here();
            ++m_pos;
            // Reads "10" as well as "11 TO 20" as one span, since TO does not end an expression.
            if (scanExpression(Context::Rows).isEmpty())
                fail(QStringLiteral("a row count"));
            s.rows = {b, lastEnd()};
        }
        if (peekIs("OFFSET") && isClauseStop(m_pos)) {
            const int b = here();
            ++m_pos;
            scanSimpleValue();
            if (peekIs("ROW") || peekIs("ROWS"))
                ++m_pos;
            s.offset = {b, lastEnd()};
        }
        if (peekIs("FETCH") && isClauseStop(m_pos)) {
            const int b = here();
            // Skips FETCH together with FIRST or NEXT, which isClauseStop has just confirmed.
            m_pos += 2;
            // The count may be missing: FETCH FIRST ROW ONLY goes straight on to ROW.
            if (!peekIs("ROW") && !peekIs("ROWS"))
                scanSimpleValue();
            if (peekIs("ROW") || peekIs("ROWS"))
                ++m_pos;
            expectKeyword("ONLY");
            s.fetch = {b, lastEnd()};
        }
        if (peekIs("FOR") && peekIs("UPDATE", 1)) {
            const int b = here();
            m_pos += 2;
            if (peekIs("OF")) {
                ++m_pos;
                readName();
                while (peekSymbol(",")) {
                    ++m_pos;
                    readName();
                }
            }
            s.forUpdate = {b, lastEnd()};
        }
        if (peekIs("WITH") && peekIs("LOCK", 1)) {
            const int b = here();
            m_pos += 2;
            s.withLock = {b, lastEnd()};
        }
        // Taken before the semicolon is read, so the terminator is recorded separately and lies
        // outside the statement's span.
        s.span = {start, lastEnd()};
        if (nested) {
            if (!peekSymbol(")"))
                fail(QStringLiteral("\")\""));
        } else {
            if (peekSymbol(";")) {
                s.terminator = {here(), here() + 1};
                ++m_pos;
            }
            // One semicolon is accepted, and only white space or comments may follow it; a second
            // statement is refused.
            if (!atEnd())
                fail(QStringLiteral("the end of the statement"));
        }
        return s;
    }

    // The value of FIRST, SKIP, OFFSET and FETCH: a number, a parameter or a parenthesised
    // expression such as (:N + 1). A free expression is not accepted, since after FIRST nothing
    // would separate it from the select list.
    void scanSimpleValue()
    {
        if (peekSymbol("("))
            skipBalanced();
        else if (peek() &&
                 (peek()->kind == SqlTokenKind::Number || peek()->kind == SqlTokenKind::Parameter))
            ++m_pos;
        else
            fail(QStringLiteral("a number or parameter"));
    }

    // Reads one SELECT up to and including PLAN. The clauses are tested in the one order the
    // syntax allows, and an absent clause leaves its span untouched. Sources are matched to select
    // items only at the end, because the list is read before FROM.
    SqlSelect parseSelectCore(const SelectStatement &statement)
    {
        SqlSelect sel;
        sel.span.begin = here();
        expectKeyword("SELECT");
        if (peekIs("FIRST")) {
            const int b = here();
            ++m_pos;
            scanSimpleValue();
            sel.first = {b, lastEnd()};
        }
        if (peekIs("SKIP")) {
            const int b = here();
            ++m_pos;
            scanSimpleValue();
            sel.skip = {b, lastEnd()};
        }
        if (peekIs("DISTINCT")) {
            sel.distinct = true;
            ++m_pos;
        } else if (peekIs("ALL")) {
            ++m_pos;
        }
        // Starts behind FIRST, SKIP and DISTINCT, so replacing this span exchanges the columns and
        // leaves those words in place.
        sel.selectList.begin = here();
        do {
            sel.items.push_back(parseSelectItem());
            if (!peekSymbol(","))
                break;
            ++m_pos;
        } while (true);
        sel.selectList.end = lastEnd();
        expectKeyword("FROM");
        sel.fromClause.begin = here();
        do {
            parseTableReference(sel, statement);
            if (!peekSymbol(","))
                break;
            ++m_pos;
        } while (true);
        sel.fromClause.end = lastEnd();
        if (peekIs("WHERE")) {
            // The keyword has its own span apart from the condition, so the condition can be
            // edited with or without the word in front of it.
            sel.whereKeyword = {here(), m_tokens[m_pos].end};
            ++m_pos;
            sel.where = scanExpression(Context::Condition);
            if (sel.where.isEmpty())
                fail(QStringLiteral("a condition"));
        }
        if (peekIs("GROUP")) {
            const int b = here();
            ++m_pos;
            expectKeyword("BY");
            sel.groupByKeyword = {b, lastEnd()};
            sel.groupBy.begin = here();
            do {
                // The SelectItem context is used because it ends at a comma, which is what
                // separates grouping expressions.
                if (scanExpression(Context::SelectItem).isEmpty())
                    fail(QStringLiteral("an expression"));
                if (!peekSymbol(","))
                    break;
                ++m_pos;
            } while (true);
            sel.groupBy.end = lastEnd();
        }
        if (peekIs("HAVING")) {
            sel.havingKeyword = {here(), m_tokens[m_pos].end};
            ++m_pos;
            sel.having = scanExpression(Context::Condition);
            if (sel.having.isEmpty())
                fail(QStringLiteral("a condition"));
        }
        if (peekIs("PLAN")) {
            const int b = here();
            ++m_pos;
            // Passes over words such as JOIN or SORT between PLAN and its parenthesis; the content
            // of the plan is not examined.
            while (!atEnd() && m_tokens[m_pos].kind == SqlTokenKind::Identifier)
                ++m_pos;
            if (!peekSymbol("("))
                fail(QStringLiteral("\"(\""));
            skipBalanced();
            sel.plan = {b, lastEnd()};
        }
        sel.span.end = lastEnd();
        // Clauses that may follow a SELECT; anything else is a mistake in the text.
        if (!atEnd() && !peekSymbol(")") && !isClauseStop(m_pos))
            fail(QStringLiteral("the next clause"));
        // The previous test lets every clause word through, yet these have had their turn above.
        // Meeting one now means that it is repeated or out of order, as in "GROUP BY A WHERE B =
        // 1".
        if (peekIs("WHERE") || peekIs("GROUP") || peekIs("HAVING") || peekIs("PLAN") ||
            peekIs("FROM"))
            fail(QStringLiteral("the next clause"));

        // A qualifier is looked up among the aliases and table names. An unqualified column or a
        // bare asterisk is given source 0 only when there is a single source; in a join the text
        // alone does not tell which table is meant.
        for (SqlSelectItem &item : sel.items) {
            if (!item.qualifier.isEmpty())
                item.source = sel.findSource(item.qualifier);
            else if ((!item.columnName.isEmpty() || item.star) && sel.sources.size() == 1)
                item.source = 0;
        }
        return sel;
    }

    // Scans the item as a whole and then looks at its last two tokens to separate an alias from
    // the expression. span covers both, expression leaves out the alias and the AS.
    SqlSelectItem parseSelectItem()
    {
        SqlSelectItem item;
        const size_t first = m_pos;
        bool aggregate = false;
        const SqlSpan whole = scanExpression(Context::SelectItem, &aggregate);
        if (whole.isEmpty())
            fail(QStringLiteral("a select-list expression"));
        item.aggregate = aggregate;
        const size_t last = m_pos - 1;
        size_t exprLast = last;
        // A trailing name is an alias when it follows an operand: "expr AS name" or "expr name".
        if (last > first) {
            const SqlToken &lastToken = m_tokens[last];
            const SqlToken &before = m_tokens[last - 1];
            const bool lastIsName = isNameToken(&lastToken);
            if (before.is("AS") && (lastToken.kind == SqlTokenKind::Identifier ||
                                    lastToken.kind == SqlTokenKind::QuotedIdentifier)) {
                // Drops AS and the name. After AS even a reserved word is accepted as the alias.
                exprLast = last - 2;
            } else if (lastIsName) {
                // The last name is an alias only if the token before it can end an operand. In
                // "PRICE * 2 TOTAL" the 2 does, so TOTAL is the alias. In "A.NAME" and "A || B" a
                // symbol precedes the name, so it belongs to the expression. END, NULL, TRUE,
                // FALSE and the CURRENT_ words are reserved but complete a value, as in "CASE ...
                // END KIND".
                const bool operandEnd =
                    before.isSymbol(")") || before.kind == SqlTokenKind::String ||
                    before.kind == SqlTokenKind::Number || before.kind == SqlTokenKind::Parameter ||
                    before.kind == SqlTokenKind::QuotedIdentifier ||
                    (before.kind == SqlTokenKind::Identifier &&
                     (!reservedWords().contains(before.name) || before.is("END") ||
                      before.is("NULL") || before.is("TRUE") || before.is("FALSE") ||
                      before.name.startsWith(u"CURRENT_")));
                if (operandEnd && !before.is("COLLATE") && !before.isSymbol("*"))
                    exprLast = last - 1;
            }
            if (exprLast != last) {
                const SqlToken &a = m_tokens[last];
                item.alias = a.kind == SqlTokenKind::QuotedIdentifier ? a.name : a.text;
            }
        }
        // Happens for "AS NAME" with no expression in front. The subtraction above cannot go below
        // zero, because SELECT precedes the first item in the token list.
        if (exprLast < first)
            fail(QStringLiteral("a select-list expression"));
        item.span = whole;
        item.expression = {m_tokens[first].begin, m_tokens[exprLast].end};
        item.expressionText = item.expression.text(m_text);
        describeReference(first, exprLast, item.qualifier, item.columnName, &item.star);
        return item;
    }

    // Column references: NAME, Q.NAME, *, Q.*
    void describeReference(size_t first, size_t last, QString &qualifier, QString &column,
                           bool *star) const
    {
        auto nameOf = [](const SqlToken &t) {
            return t.kind == SqlTokenKind::QuotedIdentifier ? t.name : t.text;
        };
        auto isName = [](const SqlToken &t) {
            return t.kind == SqlTokenKind::QuotedIdentifier ||
                   (t.kind == SqlTokenKind::Identifier && !reservedWords().contains(t.name));
        };
        if (first == last) {
            if (m_tokens[first].isSymbol("*")) {
                if (star)
                    *star = true;
            } else if (isName(m_tokens[first])) {
                column = nameOf(m_tokens[first]);
            }
        } else if (last == first + 2 && m_tokens[first + 1].isSymbol(".") &&
                   isName(m_tokens[first])) {
            qualifier = nameOf(m_tokens[first]);
            if (m_tokens[last].isSymbol("*")) {
                if (star)
                    *star = true;
            } else if (m_tokens[last].kind == SqlTokenKind::Identifier ||
                       m_tokens[last].kind == SqlTokenKind::QuotedIdentifier) {
                column = nameOf(m_tokens[last]);
            } else {
                // What follows the point is neither a column nor an asterisk, so the qualifier is
                // taken back and no half reference remains.
                qualifier.clear();
            }
        }
    }

    // Reads one table with the joins attached to it. The tables are added to sel.sources in the
    // order in which they appear, and the conditions are checked for presence but not stored.
    void parseTableReference(SqlSelect &sel, const SelectStatement &statement)
    {
        parseTablePrimary(sel, statement);
        while (!atEnd() && isJoinStart(m_pos)) {
            bool natural = false;
            bool cross = false;
            if (peekIs("NATURAL")) {
                natural = true;
                ++m_pos;
            }
            if (peekIs("CROSS")) {
                cross = true;
                ++m_pos;
            } else if (peekIs("INNER")) {
                ++m_pos;
            } else if (peekIs("LEFT") || peekIs("RIGHT") || peekIs("FULL")) {
                ++m_pos;
                if (peekIs("OUTER"))
                    ++m_pos;
            }
            expectKeyword("JOIN");
            parseTablePrimary(sel, statement);
            // NATURAL and CROSS joins take no condition. For the other joins ON or USING is
            // required.
            if (natural || cross)
                continue;
            if (peekIs("ON")) {
                ++m_pos;
                if (scanExpression(Context::OnCondition).isEmpty())
                    fail(QStringLiteral("a join condition"));
            } else if (peekIs("USING")) {
                ++m_pos;
                if (!peekSymbol("("))
                    fail(QStringLiteral("\"(\""));
                skipBalanced();
            } else {
                fail(QStringLiteral("ON"));
            }
        }
    }

    // Reads a derived table, a parenthesised join, or a table or procedure name. A parenthesised
    // join adds its tables to the same flat list, so "(A JOIN B ON ...) JOIN C ON ..." gives
    // sources 0, 1 and 2.
    void parseTablePrimary(SqlSelect &sel, const SelectStatement &statement)
    {
        const int b = here();
        if (peekSymbol("(")) {
            if (peekIs("SELECT", 1) || peekIs("WITH", 1)) {
                ++m_pos;
                SqlDataSource source;
                source.derived = true;
                source.subquery = std::make_shared<SelectStatement>(parseStatement(true));
                source.subquery->text = m_text;
                expectSymbol(")");
                source.alias = readOptionalAlias();
                if (peekSymbol("("))
                    skipBalanced(); // column names of the derived table
                source.span = {b, lastEnd()};
                sel.sources.push_back(std::move(source));
            } else {
                ++m_pos;
                parseTableReference(sel, statement);
                expectSymbol(")");
            }
            return;
        }
        SqlDataSource source;
        source.objectName = readName();
        if (peekSymbol(".")) { // a package procedure
            ++m_pos;
            source.objectName += u'.' + readName();
        }
        if (peekSymbol("(")) {
            // Only an argument list marks a source as a procedure; a name without parentheses
            // looks the same as a table here.
            source.procedure = true;
            skipBalanced();
        }
        source.alias = readOptionalAlias();
        source.span = {b, lastEnd()};
        // The comparison ignores case because both names are kept as typed.
        for (const SqlCommonTableExpression &cte : statement.commonTableExpressions) {
            if (cte.name.compare(source.objectName, Qt::CaseInsensitive) == 0)
                source.commonTableExpression = true;
        }
        sel.sources.push_back(std::move(source));
    }

    // The expression ends before ASC, DESC or NULLS, which are then read one after another. span
    // includes these words and expression does not, so a direction can be changed without touching
    // the sort expression.
    void parseOrderItems(SelectStatement &s)
    {
        s.orderBy.begin = here();
        do {
            SqlOrderItem item;
            const size_t first = m_pos;
            item.expression = scanExpression(Context::ListItem);
            if (item.expression.isEmpty())
                fail(QStringLiteral("a sort expression"));
            const size_t last = m_pos - 1;
            item.expressionText = item.expression.text(m_text);
            // A lone number is a column position counted from 1. "2 DESC" gives position 2 and a
            // descending direction, while "2 + 1" consists of three tokens and is no position.
            if (first == last && m_tokens[first].kind == SqlTokenKind::Number)
                item.position = m_tokens[first].text.toInt();
            describeReference(first, last, item.qualifier, item.columnName, nullptr);
            if (peekIs("ASC") || peekIs("ASCENDING")) {
                // Records that the direction was written out, which the direction value by itself
                // cannot show for ascending.
                item.explicitDirection = true;
                ++m_pos;
            } else if (peekIs("DESC") || peekIs("DESCENDING")) {
                item.explicitDirection = true;
                item.direction = SqlSortDirection::Descending;
                ++m_pos;
            }
            if (peekIs("NULLS")) {
                const int nb = here();
                ++m_pos;
                if (!peekIs("FIRST") && !peekIs("LAST"))
                    fail(QStringLiteral("FIRST or LAST"));
                ++m_pos;
                item.nulls = {nb, lastEnd()};
            }
            item.span = {item.expression.begin, lastEnd()};
            s.orderItems.push_back(std::move(item));
            if (!peekSymbol(","))
                break;
            ++m_pos;
        } while (true);
        s.orderBy.end = lastEnd();
    }
};

} // namespace

// Gives the index into sources, or -1. Aliases are searched first. A table name counts only when
// its source has no alias, since the alias hides it: for "FROM CUSTOMER C" the name C gives 0 and
// CUSTOMER gives -1.
int SqlSelect::findSource(const QString &name) const
{
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].alias.isEmpty() && sources[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].alias.isEmpty() &&
            sources[i].objectName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool SqlSelect::hasAggregate() const
{
    return std::any_of(items.begin(), items.end(),
                       [](const SqlSelectItem &i) { return i.aggregate; });
}

// Finds the select item that a sort item refers to, as an index from 0, or -1. A position is
// converted directly: 2 gives 1, and a position beyond the list gives -1. Otherwise the first item
// that passes one of the tests wins: its alias, the same normalized text, or the same column as
// far as the qualifiers allow.
int SelectStatement::selectItemOf(const SqlOrderItem &order) const
{
    const SqlSelect &sel = first();
    if (order.position > 0)
        return order.position <= int(sel.items.size()) ? order.position - 1 : -1;
    // Normalizing makes "b.id" equal to "B . ID", so spacing, comments and the case of plain names
    // do not matter.
    const QString orderNormal = normalizedSql(order.expressionText);
    for (size_t i = 0; i < sel.items.size(); ++i) {
        const SqlSelectItem &item = sel.items[i];
        if (order.qualifier.isEmpty() && !order.columnName.isEmpty() && !item.alias.isEmpty() &&
            item.alias.compare(order.columnName, Qt::CaseInsensitive) == 0)
            return int(i);
        if (normalizedSql(item.expressionText) == orderNormal)
            return int(i);
        if (!order.columnName.isEmpty() && !item.columnName.isEmpty() &&
            order.columnName.compare(item.columnName, Qt::CaseInsensitive) == 0) {
            if (order.qualifier.isEmpty() || item.qualifier.isEmpty()) {
                // One side unqualified: the same column unless the statement reads several sources.
                if (sel.sources.size() == 1)
                    return int(i);
                // With several sources an unqualified sort name matches a qualified column without
                // an alias: "ORDER BY NAME" finds A.NAME. A column renamed by an alias is not
                // taken on this ground.
                if (order.qualifier.isEmpty() && item.alias.isEmpty())
                    return int(i);
            } else if (sel.findSource(order.qualifier) == item.source && item.source >= 0) {
                return int(i);
            }
        }
    }
    return -1;
}

// Tokenizes the part again instead of searching for "?" or ":", so those characters inside a
// literal or a comment do not count. The part should begin and end at token borders, as the
// parser's spans do; a cut literal would raise.
bool SelectStatement::hasParameters(SqlSpan part) const
{
    if (part.isEmpty())
        return false;
    const auto tokens = tokenizeSql(part.text(text));
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const SqlToken &t) { return t.kind == SqlTokenKind::Parameter; });
}

// Raises ESqlParseError when the text is not one single SELECT with balanced parentheses.
SelectStatement parseSelect(const QString &text)
{
    Parser parser(text);
    return parser.parseTopLevel();
}

// Checks that the text can stand behind WHERE without breaking out of it. Returns false when it
// holds no tokens and true when it is acceptable, and raises at the offending token otherwise.
// Clause words, commas and semicolons are refused at depth 0 only, so "ID IN (SELECT ID FROM T)"
// passes. Operators and operands are not checked.
bool checkCondition(const QString &text)
{
    const auto tokens = tokenizeSql(text);
    if (tokens.empty())
        return false;
    int depth = 0;
    static const QSet<QString> clauseWords = {"SELECT", "FROM", "WHERE", "GROUP", "HAVING", "PLAN",
                                              "ORDER",  "ROWS", "UNION", "FETCH", "OFFSET"};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (t.isSymbol("(")) {
            ++depth;
        } else if (t.isSymbol(")")) {
            // Tested at once, because in "A) OR (B" the counts balance at the end although the
            // first parenthesis closes nothing.
            if (--depth < 0)
                raiseAt(text, t.begin, QStringLiteral("\")\" without \"(\""));
        } else if (depth == 0 && (t.isSymbol(";") || t.isSymbol(","))) {
            raiseAt(text, t.begin,
                    QStringLiteral("\"%1\" is not allowed in a condition").arg(t.text));
        } else if (depth == 0 && t.kind == SqlTokenKind::Identifier &&
                   clauseWords.contains(t.name)) {
            // IS DISTINCT FROM is a comparison, so its FROM starts no clause.
            if (t.is("FROM") && i > 0 && tokens[i - 1].is("DISTINCT"))
                continue;
            raiseAt(text, t.begin, QStringLiteral("%1 is not allowed in a condition").arg(t.name));
        } else if (depth == 0 &&
                   ((t.is("FOR") && i + 1 < tokens.size() && tokens[i + 1].is("UPDATE")) ||
                    (t.is("WITH") && i + 1 < tokens.size() && tokens[i + 1].is("LOCK")))) {
            raiseAt(text, t.begin, QStringLiteral("%1 is not allowed in a condition").arg(t.name));
        }
    }
    if (depth != 0)
        raiseAt(text, int(text.size()), QStringLiteral("\")\" expected at the end of the text"));
    return true;
}

// Reports which logical operators stand at the top level, which decides whether the condition
// needs parentheses when it is combined with another. CASE and END count like parentheses, so an
// AND within a CASE is not seen.
SqlConditionShape conditionShape(const QString &text)
{
    SqlConditionShape shape;
    const auto tokens = tokenizeSql(text);
    int depth = 0;
    int pendingBetween = 0;
    for (const SqlToken &t : tokens) {
        if (t.isSymbol("(") || t.is("CASE"))
            ++depth;
        else if (t.isSymbol(")") || (t.is("END") && depth > 0))
            --depth;
        else if (depth == 0 && t.is("BETWEEN"))
            ++pendingBetween;
        else if (depth == 0 && t.is("AND")) {
            // The first AND after BETWEEN separates its two bounds and is used up here. In "A
            // BETWEEN 1 AND 2 AND B = 3" only the second AND sets hasAnd.
            if (pendingBetween > 0)
                --pendingBetween;
            else
                shape.hasAnd = true;
        } else if (depth == 0 && t.is("OR")) {
            shape.hasOr = true;
        }
    }
    const int lastTokenEnd = tokens.empty() ? 0 : tokens.back().end;
    // Searches behind the last token only, so two hyphens inside a literal do not count. Text
    // appended on the same line as such a comment would be swallowed by it.
    shape.endsWithLineComment = text.indexOf(QStringLiteral("--"), lastTokenEnd) >= 0;
    return shape;
}

// Splits a condition at its top-level ANDs and returns the pieces as typed. "A = 1 AND B BETWEEN 2
// AND 3" gives "A = 1" and "B BETWEEN 2 AND 3". Text without tokens gives an empty list.
QStringList conditionTerms(const QString &condition)
{
    const auto tokens = tokenizeSql(condition);
    QStringList terms;
    if (tokens.empty())
        return terms;
    // AND binds tighter than OR, so cutting "A OR B AND C" at its AND would change the meaning.
    // Such a condition stays one term, without any comment before its first or after its last
    // token.
    if (conditionShape(condition).hasOr)
        return {condition.mid(tokens.front().begin, tokens.back().end - tokens.front().begin)};
    int depth = 0;
    int pendingBetween = 0;
    int termBegin = tokens.front().begin;
    int termEnd = termBegin;
    for (const SqlToken &t : tokens) {
        if (t.isSymbol("(") || t.is("CASE"))
            ++depth;
        else if (t.isSymbol(")") || (t.is("END") && depth > 0))
            --depth;
        else if (depth == 0 && t.is("BETWEEN"))
            ++pendingBetween;
        else if (depth == 0 && t.is("AND")) {
            if (pendingBetween > 0) {
                --pendingBetween;
            } else {
                terms << condition.mid(termBegin, termEnd - termBegin);
                // Marks that the next term has not begun; the following token sets its start, so
                // the AND and the blanks around it belong to neither term.
                termBegin = -1;
                continue;
            }
        }
        if (termBegin < 0)
            termBegin = t.begin;
        termEnd = t.end;
    }
    if (termBegin >= 0)
        terms << condition.mid(termBegin, termEnd - termBegin);
    return terms;
}

// Makes a comparison key, not SQL to be stored: plain identifiers become upper case, comments
// disappear, and tokens are joined by one space. Literals and quoted identifiers keep their case,
// which is significant there.
QString normalizedSql(const QString &text)
{
    QStringList parts;
    for (const SqlToken &t : tokenizeSql(text))
        parts << (t.kind == SqlTokenKind::Identifier ? t.name : t.text);
    return parts.join(u' ');
}

// Only records the edit. The offsets refer to the text as it is before any edit, so several
// changes can be noted without recalculating positions. Equal begin and end make an insertion.
void SqlTextEditor::replace(int begin, int end, const QString &replacement)
{
    m_edits.push_back({begin, end, replacement});
}

// Widens the removal over the blanks and tabs in front, so that taking "ROWS 10" out of "select *
// from T ROWS 10" leaves no trailing space. Line breaks are kept.
void SqlTextEditor::remove(const QString &sql, int begin, int end)
{
    while (begin > 0 && (sql[begin - 1] == u' ' || sql[begin - 1] == u'\t'))
        --begin;
    replace(begin, end, QString());
}

// Must be given the same text the offsets were taken from, and the recorded spans must not
// overlap. The edits stay recorded, as the sort works on a copy.
QString SqlTextEditor::apply(const QString &sql) const
{
    std::vector<Edit> edits = m_edits;
    // Works from the end towards the start, so a replacement of another length does not shift the
    // offsets still to come. In "select A from T", replacing 14 to 15 by "U" and then 7 to 8 by
    // "B, C" gives "select B, C from U". Of two insertions at the same offset, the one recorded
    // later ends up in front.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    QString result = sql;
    for (const Edit &e : edits)
        result.replace(e.begin, e.end - e.begin, e.replacement);
    return result;
}

} // namespace data
