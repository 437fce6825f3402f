#pragma once

// A tokenizer and parser for Firebird 3 SELECT statements. Every part it finds keeps its place
// in the text, so callers can read the statement and rewrite single clauses while everything
// else stays exactly as written (comments, line breaks, case, literals).

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace data {

/// A statement the parser cannot read. `Position` is the 0-based character offset of the
/// offending token (the text's length at its end).
class ESqlParseError : public Exception
{
public:
    ESqlParseError(const QString &message, int position) : Exception(message), m_position(position)
    {
    }
    int Position() const { return m_position; }

private:
    int m_position;
};

enum class SqlTokenKind { Identifier, QuotedIdentifier, String, Number, Parameter, Symbol };

struct SqlToken
{
    SqlTokenKind kind = SqlTokenKind::Symbol;
    int begin = 0; ///< offset of the first character
    int end = 0;   ///< offset just past the last character
    QString text;  ///< as written
    /// Identifiers upper-cased, quoted identifiers without quotes; other tokens as written.
    QString name;

    /// True for an unquoted identifier that reads `keyword` (upper case, ignoring case).
    bool is(const char *keyword) const;
    bool isSymbol(const char *symbol) const;
};

/// Splits SQL text into tokens, dropping blanks and both kinds of comment. String literals keep
/// doubled apostrophes; `:NAME` and `?` are parameters. Raises ESqlParseError for an unterminated
/// literal, quoted identifier or block comment.
std::vector<SqlToken> tokenizeSql(const QString &text);

/// A piece of the statement's text: [begin, end) in characters; empty when begin < 0.
struct SqlSpan
{
    int begin = -1;
    int end = -1;
    bool isEmpty() const { return begin < 0 || end <= begin; }
    QString text(const QString &sql) const
    {
        return isEmpty() ? QString() : sql.mid(begin, end - begin);
    }
};

class SelectStatement;

/// One entry of a FROM clause (joined tables are entries of their own, in FROM order).
struct SqlDataSource
{
    QString objectName; ///< table, view, procedure or common table expression; empty for a derived
                        ///< table
    QString alias;      ///< empty when none is written
    bool derived = false;
    bool procedure = false;
    bool commonTableExpression = false;
    SqlSpan span;
    std::shared_ptr<SelectStatement> subquery; ///< the derived table's statement
};

/// One output column of a select list.
struct SqlSelectItem
{
    SqlSpan span;       ///< expression and alias
    SqlSpan expression; ///< without the alias
    QString expressionText;
    QString alias;
    /// For a column reference (`M.LAST_NAME`, `LAST_NAME`) and `M.*`: the qualifier as written.
    QString qualifier;
    /// For a column reference: the column name as written (unquoted).
    QString columnName;
    bool star = false;      ///< `*` or `M.*`
    int source = -1;        ///< the data source the expression refers to, -1 when none is known
    bool aggregate = false; ///< holds an aggregate function outside any subquery
};

enum class SqlSortDirection { Ascending, Descending };

/// One key of ORDER BY.
struct SqlOrderItem
{
    SqlSpan span;       ///< the whole key
    SqlSpan expression; ///< without direction and NULLS placement
    QString expressionText;
    QString qualifier;  ///< for a column reference
    QString columnName; ///< for a column reference
    int position = 0;   ///< ORDER BY 2: the select-list position, 1-based
    SqlSortDirection direction = SqlSortDirection::Ascending;
    bool explicitDirection = false;
    SqlSpan nulls; ///< NULLS FIRST / NULLS LAST, when written
};

/// One SELECT ... [FROM ... WHERE ... GROUP BY ... HAVING ... PLAN ...] of a statement.
struct SqlSelect
{
    SqlSpan span;
    SqlSpan first; ///< FIRST n
    SqlSpan skip;  ///< SKIP n
    bool distinct = false;
    SqlSpan selectList;
    std::vector<SqlSelectItem> items;
    SqlSpan fromClause; ///< after FROM up to the end of the last data source
    std::vector<SqlDataSource> sources;
    SqlSpan whereKeyword;
    SqlSpan where; ///< the condition
    SqlSpan groupByKeyword;
    SqlSpan groupBy;
    SqlSpan havingKeyword;
    SqlSpan having;
    SqlSpan plan;

    /// The data source whose alias or object name is `name`, ignoring case; -1 if none. An alias
    /// hides the object name of its own source.
    int findSource(const QString &name) const;
    bool hasAggregate() const;
};

struct SqlCommonTableExpression
{
    QString name;
    SqlSpan span;
    std::shared_ptr<SelectStatement> query;
};

/// A parsed SELECT statement: optional WITH, one or more SELECTs joined by UNION, then the
/// statement-wide ORDER BY, ROWS, OFFSET/FETCH, FOR UPDATE and WITH LOCK.
class SelectStatement
{
public:
    QString text; ///< the whole text the spans point into
    SqlSpan span;
    SqlSpan with; ///< WITH ... up to the first SELECT
    std::vector<SqlCommonTableExpression> commonTableExpressions;
    std::vector<SqlSelect> selects; ///< union members in order
    SqlSpan body;                   ///< from the first SELECT to the end of the last one
    SqlSpan orderByKeyword;
    SqlSpan orderBy; ///< the keys
    std::vector<SqlOrderItem> orderItems;
    SqlSpan rows;
    SqlSpan offset;
    SqlSpan fetch;
    SqlSpan forUpdate;
    SqlSpan withLock;
    SqlSpan terminator; ///< a final ';'

    bool isUnion() const { return selects.size() > 1; }
    const SqlSelect &first() const { return selects.front(); }
    /// The select-list item an ORDER BY key names (by position, alias, same expression or same
    /// column), -1 when it names none.
    int selectItemOf(const SqlOrderItem &order) const;
    /// True when some token of the span is a parameter.
    bool hasParameters(SqlSpan part) const;
};

/// Parses one SELECT statement (a final ';' is allowed). Raises ESqlParseError.
SelectStatement parseSelect(const QString &text);

/// Checks that `text` reads as a condition that can stand in a WHERE clause: balanced
/// parentheses, at least one token, and no clause keyword outside parentheses. Raises
/// ESqlParseError; returns false for a text that is blank or only comments.
bool checkCondition(const QString &text);

/// How a condition is built at its top level (outside parentheses).
struct SqlConditionShape
{
    bool hasAnd = false; ///< an AND that is not part of BETWEEN
    bool hasOr = false;
    bool endsWithLineComment = false;
};
SqlConditionShape conditionShape(const QString &text);

/// The terms of a condition joined by AND at its top level; the whole condition when it has an
/// OR at the top level.
QStringList conditionTerms(const QString &condition);

/// Tokens joined by single blanks, identifiers upper-cased: two expressions that differ only in
/// layout, comments or case of names compare equal.
QString normalizedSql(const QString &text);

/// Text edits by position in the original text, applied together.
class SqlTextEditor
{
public:
    void replace(int begin, int end, const QString &replacement);
    void insert(int position, const QString &text) { replace(position, position, text); }
    /// Removes [begin, end) and the blanks and tabs (not line breaks) just before it.
    void remove(const QString &sql, int begin, int end);
    QString apply(const QString &sql) const;
    bool isEmpty() const { return m_edits.empty(); }

private:
    struct Edit
    {
        int begin;
        int end;
        QString replacement;
    };
    std::vector<Edit> m_edits;
};

} // namespace data
