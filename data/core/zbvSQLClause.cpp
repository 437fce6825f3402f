/*
 * Cuts a SELECT statement into clause texts and joins them again. Parse joins the lines of fSQL,
 * has findKeywords locate the keywords and stores the text between one hit and the next in
 * m_clauses; Assemble goes the other way and overwrites fSQL. Both directions share these two
 * members, so Parse has to run before a clause is changed, or Assemble rebuilds the statement from
 * clauses that do not match it.
 */
#include "data/core/zbvSQLClause.h"

#include <algorithm>
#include <vector>

QString SQLTokenText(TSQLToken kind)
{
    // The order must follow TSQLToken, whose value is the index: groupbyclause is 3 and gives
    // "GROUP BY".
    static const char *const texts[] = {"SELECT",   "FROM",   "WHERE", "GROUP BY",
                                        "ORDER BY", "HAVING", ";"};
    return QString::fromLatin1(texts[int(kind)]);
}

// ---------------------------------------------------------------- TSQLClause

void TSQLClause::removeBlankLines()
{
    // Runs from the end so that a Delete moves only lines already checked.
    for (int i = Count() - 1; i >= 0; --i)
        if (TrimLeft(Strings(i)).isEmpty())
            Delete(i);
}

void TSQLClause::Assign(const TStringList &source)
{
    TStringList::Assign(source);
    removeBlankLines();
}

void TSQLClause::Assign(const QStringList &source)
{
    TStringList::Assign(source);
    removeBlankLines();
}

void TSQLClause::SetText(const QString &text)
{
    TStringList::SetText(text);
    removeBlankLines();
}

// ---------------------------------------------------------------- splitting

namespace {

// Characters that make a keyword part of a longer name: FROM inside FROM_DATE or X$FROM is not a
// keyword.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Offsets into the joined text; a clause body runs from end to the start of the next hit.
struct KeywordHit
{
    TSQLToken kind;
    int start; // where the keyword begins
    int end;   // just after it
};

// Length of keyword `word` at `pos` as a whole word (ignoring case), 0 when it is not there.
int wordAt(const QString &text, int pos, QStringView word)
{
    if (pos + word.size() > text.size())
        return 0;
    if (QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return 0;
    if (pos > 0 && isWordChar(text[pos - 1]))
        return 0;
    const int end = pos + int(word.size());
    if (end < text.size() && isWordChar(text[end]))
        return 0;
    return int(word.size());
}

// "GROUP BY" / "ORDER BY" with any blanks (or comments-free whitespace) between the words.
int twoWordsAt(const QString &text, int pos, QStringView first)
{
    const int n1 = wordAt(text, pos, first);
    if (!n1)
        return 0;
    int j = pos + n1;
    while (j < text.size() && text[j].isSpace())
        ++j;
    if (j == pos + n1)
        return 0;
    const int n2 = wordAt(text, j, u"BY");
    // The length covers both words and the gap: GROUP, two blanks and BY give 9.
    return n2 ? j + n2 - pos : 0;
}

// The first top-level occurrence of each keyword, skipping literals, quoted names, comments and
// anything inside parentheses.
std::vector<KeywordHit> findKeywords(const QString &text)
{
    std::vector<KeywordHit> hits;
    bool found[6] = {};
    const int n = int(text.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    // A doubled quote is part of the literal, so 'it''s' ends at the last quote.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed literal j is n here, which ends the outer loop.
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n' && text[i] != u'\r')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const int close = int(text.indexOf(QStringLiteral("*/"), i + 2));
            i = close < 0 ? n : close + 2;
            continue;
        }
        if (c == u'(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            // A surplus closing parenthesis must not push the depth below zero, or later keywords
            // at top level would be missed.
            depth = std::max(0, depth - 1);
            ++i;
            continue;
        }
        if (depth == 0 && isWordChar(c) && (i == 0 || !isWordChar(text[i - 1]))) {
            int len = 0;
            TSQLToken kind = terminator;
            if ((len = wordAt(text, i, u"SELECT")))
                kind = selectlist;
            else if ((len = wordAt(text, i, u"FROM")))
                kind = from;
            else if ((len = wordAt(text, i, u"WHERE")))
                kind = where;
            else if ((len = twoWordsAt(text, i, u"GROUP")))
                kind = groupbyclause;
            else if ((len = twoWordsAt(text, i, u"ORDER")))
                kind = orderbyclause;
            else if ((len = wordAt(text, i, u"HAVING")))
                kind = havingclause;
            // Later occurrences stay inside the clause they stand in: in "SELECT a FROM t UNION
            // SELECT b FROM u" only the first SELECT and FROM count, and the FROM clause holds "t
            // UNION SELECT b FROM u".
            if (kind != terminator && !found[kind]) {
                found[kind] = true;
                hits.push_back({kind, i, i + len});
            }
            // Skip the rest of the word so its tail is never read as a keyword.
            while (i < n && isWordChar(text[i]))
                ++i;
            continue;
        }
        ++i;
    }
    return hits;
}

} // namespace

// ---------------------------------------------------------------- TzbvSQLParser

TzbvSQLParser::TzbvSQLParser(QObject *AOwner) : TComponent(AOwner) {}

void TzbvSQLParser::ClearAllClauses()
{
    for (TSQLClause &clause : m_clauses)
        clause.Clear();
}

void TzbvSQLParser::Parse()
{
    if (OnBeforeParse)
        OnBeforeParse(this);
    ClearAllClauses();
    const QString text = fSQL.toQStringList().join(QStringLiteral("\r\n"));
    std::vector<KeywordHit> hits = findKeywords(text);
    std::sort(hits.begin(), hits.end(),
              [](const KeywordHit &a, const KeywordHit &b) { return a.start < b.start; });
    for (size_t k = 0; k < hits.size(); ++k) {
        const int end = k + 1 < hits.size() ? hits[k + 1].start : int(text.size());
        QString body = text.mid(hits[k].end, end - hits[k].end);
        // A statement terminator belongs to no clause.
        if (k + 1 == hits.size()) {
            const int semicolon = int(body.lastIndexOf(u';'));
            // Only a semicolon with nothing but blanks after it is cut: "ID; " becomes "ID", while
            // a semicolon followed by more text stays in the clause.
            if (semicolon >= 0 && body.mid(semicolon + 1).trimmed().isEmpty())
                body.truncate(semicolon);
        }
        m_clauses[size_t(hits[k].kind)].SetTextStr(body);
    }
    if (OnAfterParse)
        OnAfterParse(this);
}

TStringList &TzbvSQLParser::Assemble()
{
    if (OnBeforeAssemble)
        OnBeforeAssemble(this);
    // Not the order of the enum, where orderbyclause comes before havingclause.
    static const TSQLToken sqlOrder[] = {selectlist,    from,         where,
                                         groupbyclause, havingclause, orderbyclause};
    QStringList lines;
    for (TSQLToken kind : sqlOrder) {
        const TSQLClause &clause = m_clauses[size_t(kind)];
        if (clause.IsEmpty())
            continue;
        lines << SQLTokenText(kind);
        lines << clause.toQStringList();
    }
    fSQL.Assign(lines);
    if (OnAfterAssemble)
        OnAfterAssemble(this);
    return fSQL;
}

void TzbvSQLParser::setClause(TSQLToken kind, const QStringList &lines)
{
    // Assemble replaces the whole of fSQL from the clauses, so a statement that was set but not
    // yet parsed would be lost here.
    m_clauses[size_t(kind)].Assign(lines);
    Assemble();
}
