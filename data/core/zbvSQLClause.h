#pragma once

// Splits a SELECT statement held as lines of text into its clauses by keyword, lets the caller
// change a clause and puts the statement together again. For screens that add a condition to a
// stored statement or read its column and table lists without a full parse.

#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h" // TrimLeft: leading characters below 33 dropped

#include <QString>
#include <array>

enum TSQLToken { selectlist, from, where, groupbyclause, orderbyclause, havingclause, terminator };

/// The keyword text of a clause kind: "SELECT", "FROM", "WHERE", "GROUP BY", "ORDER BY",
/// "HAVING", ";".
QString SQLTokenText(TSQLToken kind);

/// The lines of one clause, without its keyword. Assign and SetText drop blank lines (nothing
/// left after TrimLeft); SetTextStr keeps them.
class TSQLClause : public TStringList
{
public:
    explicit TSQLClause(TSQLToken kind = selectlist) : FKind(kind) {}

    TSQLToken Kind() const { return FKind; }
    QString Token() const { return SQLTokenText(FKind); }
    bool IsEmpty() const { return Count() == 0; }

    void Assign(const TStringList &source);
    void Assign(const QStringList &source);
    void SetText(const QString &text);
    /// Splits `text` into lines as it stands, blank lines included.
    void SetTextStr(const QString &text) { TStringList::SetText(text); }

private:
    void removeBlankLines();
    TSQLToken FKind;
};

/// Splits `SQL` into clauses (Parse) and joins them again (Assemble).
///
/// A keyword counts only as a whole word outside string literals, quoted names, comments and
/// parentheses, matched ignoring case; GROUP BY and ORDER BY may have any blanks between their
/// words. The first such occurrence of each keyword starts its clause, which runs to the next
/// keyword found, so a subquery or a literal holding FROM does not split the statement. Clause
/// text is taken as written. Assemble writes the clauses in the order SQL wants them (select
/// list, FROM, WHERE, GROUP BY, HAVING, ORDER BY), each keyword on a line of its own.
class TzbvSQLParser : public TComponent
{
    Q_OBJECT
public:
    explicit TzbvSQLParser(QObject *AOwner = nullptr);

    TStringList &SQL() { return fSQL; }
    void SetSQL(const TStringList &lines) { fSQL.Assign(lines); }
    void SetSQL(const QString &text) { fSQL.SetText(text); }

    TSQLClause &SQLClause(TSQLToken kind) { return m_clauses[size_t(kind)]; }
    TSQLClause &ColumnList() { return SQLClause(selectlist); }
    TSQLClause &TableList() { return SQLClause(from); }
    TSQLClause &WhereClause() { return SQLClause(where); }
    TSQLClause &GroupBy() { return SQLClause(groupbyclause); }
    TSQLClause &OrderBy() { return SQLClause(orderbyclause); }
    TSQLClause &Having() { return SQLClause(havingclause); }

    /// Each setter copies the lines (blank ones dropped) into its clause and assembles.
    void SetColumnList(const QStringList &lines) { setClause(selectlist, lines); }
    void SetTableList(const QStringList &lines) { setClause(from, lines); }
    void SetWhereClause(const QStringList &lines) { setClause(where, lines); }
    void SetGroupBy(const QStringList &lines) { setClause(groupbyclause, lines); }
    void SetOrderBy(const QStringList &lines) { setClause(orderbyclause, lines); }
    void SetHaving(const QStringList &lines) { setClause(havingclause, lines); }

    void Parse();
    TStringList &Assemble();
    void ClearAllClauses();

    TNotifyEvent OnAfterAssemble;
    TNotifyEvent OnAfterParse;
    TNotifyEvent OnBeforeAssemble;
    TNotifyEvent OnBeforeParse;

private:
    void setClause(TSQLToken kind, const QStringList &lines);

    TStringList fSQL;
    std::array<TSQLClause, 6> m_clauses{TSQLClause(selectlist),    TSQLClause(from),
                                        TSQLClause(where),         TSQLClause(groupbyclause),
                                        TSQLClause(orderbyclause), TSQLClause(havingclause)};
};
