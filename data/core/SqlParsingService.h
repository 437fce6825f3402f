#pragma once

// Questions about one SELECT statement and rewrites of it: its tables, fields, conditions and
// sort, with added criteria, fields or sort keys, or turned into a count. Works on the text
// alone; nothing is looked up in the database.

#include "data/core/SelectParser.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QString>
#include <memory>

/// Messages raised by this unit, byte for byte.
namespace sqlparsing_messages {
inline const QString SSqlNotPresent = QStringLiteral(
    "Please set the SqlParsingService.SQL property before calling SqlParsingService methods");
inline const QString SFieldTableMissing =
    QStringLiteral("You attempted to add a field but the table was not in the original query: ");
inline const QString SNotImplemented = QStringLiteral("Not Implemented");
} // namespace sqlparsing_messages

/// SQL text may write string literals in double quotes. Turns each double-quoted token into an
/// apostrophe-quoted literal ("O'Neil" gives 'O''Neil', a doubled double quote inside stands for
/// one); double quotes inside apostrophe literals and comments stay as they are. The same rule
/// as the facade's ApplyQuoteFix, which it calls.
QString ReplaceDoubleQuotes(const QString &SQL);

enum TWhereConjunction { whereAnd, whereOr };
enum TOrderByDirection { orderNone, orderAscending, orderDescending };
enum TOrderByInstruction {
    obNone,
    obAscending,
    obDescending,
    obSwapOrAddAscending,
    obSwapOrAddDescending,
    obLeaveOrAddAscending,
    obLeaveOrAddDescending,
    obPromoteAndLeaveOrAddAscending,
    obPromoteAndLeaveOrAddDescending,
    obPromoteAndSwapOrAddAscending,
    obPromoteAndSwapOrAddDescending
};

/// Reads one SELECT statement and answers questions about it or rewrites it. Every question and
/// rewrite exists with the SQL text as first argument (loads it first, as PrepareBuilder) and
/// without (acts on the text loaded). Rewrites change only the clause they touch; the rest of
/// the text stays as written. A rewrite returns the whole new text, which stays loaded, so
/// several rewrites can follow one load.
///
/// Everything reads and changes the first SELECT of a UNION, except ORDER BY, which belongs to
/// the whole statement. Parse errors raise data::ESqlParseError; using the service with no
/// statement loaded raises Exception(SSqlNotPresent).
///
/// Known limits of working without the database: a `*` in the select list stands for every
/// column of the tables it covers; derived tables and common table expressions are data sources
/// with an alias but no table name. Double quotes become apostrophes before parsing, so quoted
/// identifiers cannot be used through the service.
class TSqlParsingService
{
public:
    explicit TSqlParsingService(bool usePrettySql = false);
    ~TSqlParsingService();
    TSqlParsingService(const TSqlParsingService &) = delete;
    TSqlParsingService &operator=(const TSqlParsingService &) = delete;

    void SetUsePrettySql(bool value) { FUsePrettySql = value; }
    bool UsePrettySql() const { return FUsePrettySql; }

    /// Loads a statement (double quotes replaced first). An empty text unloads.
    void PrepareBuilder(const QString &SQL);
    /// The loaded text; with pretty SQL one clause a line, single blanks, no comments.
    QString GetSql() const;
    QString FixSql();
    QString FixSql(const QString &SQL);

    bool HasWhereClause();
    bool HasWhereClause(const QString &SQL);
    bool HasOrderByClause();
    bool HasOrderByClause(const QString &SQL);
    /// The WHERE condition of the first SELECT as written, without the keyword.
    QString WhereClause();
    QString WhereClause(const QString &SQL);
    /// The ORDER BY keys as written, without the keywords.
    QString OrderByClause();
    QString OrderByClause(const QString &SQL);
    bool TablePresent(const QString &TableName, bool AliasAllowed);
    bool TablePresent(const QString &SQL, const QString &TableName, bool AliasAllowed);
    bool SelectFieldPresent(const QString &FieldName);
    bool SelectFieldPresent(const QString &SQL, const QString &FieldName);
    bool SelectFieldsPresent(const TStrings &FieldNames);
    bool SelectFieldsPresent(const QString &SQL, const TStrings &FieldNames);
    bool OrderFieldPresent(const QString &FieldName);
    bool OrderFieldPresent(const QString &SQL, const QString &FieldName);
    /// Appends one line per FROM data source: its alias (with UseAliases, when it has one) or its
    /// table name. Derived tables and common table expressions have no table name and are
    /// listed only by their alias.
    void FillTableList(TStrings &List, bool UseAliases);
    void FillTableList(const QString &SQL, TStrings &List, bool UseAliases);
    /// Appends one line per sort key: select-list items in select-list order, then keys that
    /// are not in the select list in ORDER BY order.
    void FillOrderByFieldList(TStrings &List, bool UseAliases);
    void FillOrderByFieldList(const QString &SQL, TStrings &List, bool UseAliases);

    /// AND-s or OR-s the condition into the WHERE of the first SELECT, in parentheses where the
    /// precedence needs them. A column qualified by the name of a table that FROM gives an alias
    /// is written with the alias (columns of a subquery's own tables stay as they are).
    QString AddCriteria(const QString &Expression, TWhereConjunction Conjunction);
    QString AddCriteria(const QString &SQL, const QString &Expression,
                        TWhereConjunction Conjunction);
    /// Adds table-qualified fields to the select list (qualified by the table's alias where it
    /// has one); raises SFieldTableMissing + name for a field whose table is not in FROM (fields
    /// before it stay added).
    QString AddFields(const QString &FieldList);
    QString AddFields(const QString &SQL, const QString &FieldList);
    /// Raises SNotImplemented.
    QString AddTables(const QString &TableList);
    QString AddTables(const QString &SQL, const QString &TableList);
    QString AlterSortfield(const QString &FieldName, TOrderByDirection Direction);
    QString AlterSortfield(const QString &SQL, const QString &FieldName,
                           TOrderByDirection Direction);
    /// On return `Instruction` is obAscending or obDescending when the call set or swapped the
    /// direction; it keeps its value when an existing sort was left alone or removed. A field
    /// outside the select list becomes a hidden key, qualified by its table's alias; a union is
    /// matched by its output names first, sorted by column position, and never gets a hidden
    /// key (the text stays unchanged for a name that is none of its columns).
    QString AlterSortfield(const QString &FieldName, TOrderByInstruction &Instruction);
    QString AlterSortfield(const QString &SQL, const QString &FieldName,
                           TOrderByInstruction &Instruction);
    /// A statement that counts the rows the loaded one returns. A statement that groups,
    /// aggregates, removes duplicates, limits its rows or is a UNION is counted as a derived
    /// table; any other gets COUNT(*) as its select list. ORDER BY, FOR UPDATE and WITH LOCK go.
    QString GetCountSQL();
    QString GetCountSQL(const QString &SQL);
    QString ClearWhere();
    QString ClearWhere(const QString &SQL);
    QString ClearOrderBy();
    QString ClearOrderBy(const QString &SQL);

    /// The part before the first period; the whole name without one.
    static QString TableFromField(const QString &FieldName);
    /// The part after the first period; the whole name without one.
    static QString GetPlainFieldname(const QString &FieldName);
    /// The alias of the first data source whose alias or table name is `TableName` (its table
    /// name when it has no alias); `TableName` upper-cased when none is.
    QString TableAlias(const QString &TableName);
    /// Raises SSqlNotPresent when no statement is loaded.
    void CheckSQLPresent() const;

    /// The parsed statement (valid while loaded).
    const data::SelectStatement &Statement() const;

private:
    struct SortKey;
    void setText(const QString &text);
    std::vector<SortKey> sortKeys() const;
    QString applySortKeys(const std::vector<SortKey> &keys);
    QString applyEdit(const data::SqlTextEditor &editor);
    QString prettySql() const;

    bool FUsePrettySql = false;
    QString m_sql;
    /// Shared with the cache of recently parsed texts; never changed once parsed.
    std::shared_ptr<const data::SelectStatement> m_statement;
};
