/*
 * Turns the filter of the grievance summary into an SQL condition with bound values, and supplies
 * the select and the sort order that go around it. BuildSummaryWhere passes the filled-in fields
 * to a small clause writer, which adds the connecting words, while bind stores the value and
 * leaves a numbered marker in the text. Keyword searches are first split into words and then
 * written as one condition per searched column. The condition uses the table aliases G and ST of
 * SummarySelectSql, so the pieces are meant to be joined in the order select, condition, sort.
 * Markers are numbered as values are bound, so values must be bound in the order in which their
 * markers appear in the text.
 */
#include "organisation/core/GrievanceSummaryFilter.h"

#include <QRegularExpression>

namespace organisation {

QString SqlWithParams::ParamName(int index)
{
    return QStringLiteral("P%1").arg(index + 1);
}

// Works on a copy, so Sql keeps its named markers. The question marks carry no number, so the text
// fits Params only while the markers stand in binding order. The pattern takes all digits up to a
// word boundary, so ":P12" becomes one "?" and is not cut off after ":P1".
QString SqlWithParams::positional() const
{
    static const QRegularExpression names(QStringLiteral(":P\\d+\\b"));
    QString text = Sql;
    return text.replace(names, QStringLiteral("?"));
}

namespace {

/// Adds a parameter and returns its marker.
QString bind(SqlWithParams &out, const fb::Value &value)
{
    out.Params.push_back(value);
    // The value is already stored, so its index is the size less one: the first value bound gets
    // index 0 and the marker ":P1".
    return QLatin1Char(':') + SqlWithParams::ParamName(int(out.Params.size()) - 1);
}

// The characters a whole word may stand between. The field is searched with a blank added at
// both ends, so a word at the very start or end of a text is found too.
const std::pair<QString, QString> &wordBounds(int i)
{
    static const QString b = QStringLiteral(" "), t = QStringLiteral("\t"),
                         lf = QStringLiteral("\n"), cr = QStringLiteral("\r"),
                         dot = QStringLiteral("."), comma = QStringLiteral(","),
                         q = QStringLiteral("?");
    // Pairs of the character before and the character after the word. Callers index this without a
    // range check, so WordBoundCount has to change together with the list.
    static const std::pair<QString, QString> pairs[] = {
        {b, b},    {b, dot},    {b, comma}, {b, q},   {b, cr}, {t, b},
        {t, dot},  {t, comma},  {t, q},     {t, cr},  {t, t},  {lf, b},
        {lf, dot}, {lf, comma}, {lf, q},    {lf, cr}, {lf, t}};
    return pairs[i];
}
constexpr int WordBoundCount = 17;

// Writes the clauses into the shared SqlWithParams. The brackets keep an OR inside one clause
// apart from the word that joins the clauses. Every open needs its close; between the two, the
// caller may append its own text and bind several values, as the article and keyword clauses do.
class Where
{
public:
    Where(SqlWithParams &out, bool any) : m_out(out), m_any(any) {}
    /// Opens the next clause: " Where (" for the first, then " AND (" or " OR (".
    void open()
    {
        m_out.Sql += m_count++ == 0 ? QStringLiteral(" Where (")
                                    : (m_any ? QStringLiteral(" OR (") : QStringLiteral(" AND ("));
    }
    void close() { m_out.Sql += QLatin1Char(')'); }
    void add(const QString &left, const fb::Value &value)
    {
        open();
        m_out.Sql += left + bind(m_out, value);
        close();
    }

private:
    SqlWithParams &m_out;
    bool m_any;
    // Clauses opened so far; zero is what makes open write " Where (" once, so one object has to
    // serve the whole condition.
    int m_count = 0;
};

/// The day after `day` at midnight: a "to" date includes the whole day.
QDateTime dayAfter(const QDate &day)
{
    return QDateTime(day.addDays(1), QTime(0, 0));
}

} // namespace

// Splits at commas and white space outside double quotes, and drops the quotes themselves. For
// example, late, "just cause" gives LATE and JUST CAUSE. Upper case lets the connectors be
// recognised however they were typed, and costs no matches because CONTAINING ignores case.
QStringList KeywordWords(const QString &keywords)
{
    QStringList words;
    QString word;
    bool quoted = false;
    const QString text = keywords.toUpper();
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == u',' || c.isSpace())) {
            // Several separators in a row, such as a comma and a blank, would otherwise yield
            // empty words.
            if (!word.isEmpty())
                words << word;
            word.clear();
            continue;
        }
        word += c;
    }
    // The last word has no separator after it; this also takes in the text of a quote that was
    // never closed.
    if (!word.isEmpty())
        words << word;
    return words;
}

// Appends one bracketed condition that tests a single column. The word OR anywhere in the text
// joins all the words with OR, otherwise all must match: "late or absent" gives (F CONTAINING :P1)
// OR (F CONTAINING :P2) within the outer brackets.
void AppendKeywordCondition(SqlWithParams &out, const QString &field, const QString &keywords)
{
    QStringList words = KeywordWords(keywords);
    QString join = QStringLiteral(" AND ");
    if (const int orAt = words.indexOf(QStringLiteral("OR")); orAt >= 0) {
        words.removeAt(orAt);
        join = QStringLiteral(" OR ");
    }
    if (const int andAt = words.indexOf(QStringLiteral("AND")); andAt >= 0)
        words.removeAt(andAt);

    const QString f = field.toUpper();
    QStringList parts;
    for (QString w : words) {
        // A word with "=" is searched as a whole word. This test comes before the one for "-", so
        // "=CO-OP" looks for the whole word CO-OP with its hyphen kept.
        if (const int eq = w.indexOf(u'='); eq >= 0) {
            w.remove(eq, 1);
            // A lone "=" is skipped before anything is bound, so no value is left without a
            // marker.
            if (w.isEmpty())
                continue;
            QStringList alternatives;
            // One test and one bound value per pair: for "=PAY" the values begin with PAY between
            // two blanks, then PAY between a blank and a full stop, 17 in all.
            for (int i = 0; i < WordBoundCount; ++i) {
                const auto &[before, after] = wordBounds(i);
                alternatives << QStringLiteral("((' ' || %1 || ' ') CONTAINING %2)")
                                    .arg(f, bind(out, before + w + after));
            }
            parts << QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) +
                         QLatin1Char(')');
        } else if (const int minus = w.indexOf(u'-'); minus >= 0) {
            // The sign is taken off and the rest becomes an exclusion: "-LATE" asks for texts
            // without LATE.
            w.remove(minus, 1);
            if (w.isEmpty())
                continue;
            parts << QStringLiteral("(%1 NOT CONTAINING %2)").arg(f, bind(out, w));
        } else {
            parts << QStringLiteral("(%1 CONTAINING %2)").arg(f, bind(out, w));
        }
    }
    // A text of connector words only matches nothing rather than raising.
    out.Sql += parts.isEmpty() ? QStringLiteral("(1=0)")
                               : QLatin1Char('(') + parts.join(join) + QLatin1Char(')');
}

// Builds the condition from the fields that are set; with none set, Sql stays empty and the select
// runs unrestricted. The day counts are measured from `today`, which the caller passes in.
SqlWithParams BuildSummaryWhere(const GrievanceSummaryFilter &f, const QDate &today)
{
    SqlWithParams out;
    Where where(out, f.MatchAny);
    // A blank field adds no clause, and surrounding blanks are cut off before the comparison.
    const auto text = [&](const QString &value, const QString &left) {
        if (!value.trimmed().isEmpty())
            where.add(left, value.trimmed());
    };

    text(f.Status, QStringLiteral("G.GRIEVANCE_STATUS_CODE = "));
    text(f.Rep1, QStringLiteral("G.REP_NAME_1 = "));
    text(f.Rep2, QStringLiteral("G.REP_NAME_2 = "));
    text(f.Category, QStringLiteral("EXISTS (SELECT * FROM GRIEVANCE_CATEGORY GC WHERE "
                                    "GC.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID AND "
                                    "GC.GRIEVANCE_CATEGORY_CODE = "));
    // The category text opens a subselect that add does not close, so its bracket is put in just
    // before the clause's own. This must directly follow the category clause, while that clause is
    // still the end of Sql.
    if (!f.Category.trimmed().isEmpty())
        out.Sql.insert(out.Sql.size() - 1, QLatin1Char(')'));
    text(f.Contract, QStringLiteral("G.CONTRACT_CODE = "));
    text(f.Outcome, QStringLiteral("G.GRIEVANCE_OUTCOME_CODE = "));
    if (!f.Article.trimmed().isEmpty()) {
        where.open();
        out.Sql += QStringLiteral("EXISTS (SELECT * FROM GRIEVANCE_ARTICLE_SECTION GAS WHERE "
                                  "GAS.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID AND "
                                  "GAS.GRIEVANCE_ARTICLE_CODE = ") +
                   bind(out, f.Article.trimmed());
        // The section is tested inside the article's subselect, so both codes must stand in the
        // same row. A section without an article is ignored.
        if (!f.Section.trimmed().isEmpty())
            out.Sql += QStringLiteral(" AND GAS.GRIEVANCE_SECTION_CODE = ") +
                       bind(out, f.Section.trimmed());
        out.Sql += QLatin1Char(')');
        where.close();
    }
    if (f.FilingFrom.isValid())
        where.add(QStringLiteral("G.FILING_DATE >= "), QDateTime(f.FilingFrom, QTime(0, 0)));
    if (f.FilingTo.isValid())
        where.add(QStringLiteral("G.FILING_DATE < "), dayAfter(f.FilingTo));
    if (f.ViolationFrom.isValid())
        where.add(QStringLiteral("G.VIOLATION_TIMESTAMP >= "),
                  QDateTime(f.ViolationFrom, QTime(0, 0)));
    if (f.ViolationTo.isValid())
        where.add(QStringLiteral("G.VIOLATION_TIMESTAMP < "), dayAfter(f.ViolationTo));
    text(f.Employer, QStringLiteral("G.EMPLOYER_CODE = "));
    text(f.Worksite, QStringLiteral("G.WORKSITE_CODE = "));
    text(f.Building, QStringLiteral("G.BUILDING_CODE = "));

    // Keywords count only when at least one place to search is ticked.
    const bool anyBox = f.InProblem || f.InViolation || f.InRemedy || f.InOutcome || f.InNotes;
    if (!f.Keywords.trimmed().isEmpty() && anyBox) {
        where.open();
        // Only whether this list is empty matters: an entry means a condition has already been
        // written and the next one needs " OR " before it.
        QStringList done;
        if (f.InNotes) {
            out.Sql += QStringLiteral("(EXISTS (SELECT * FROM GRIEVANCE_NOTE GN WHERE "
                                      "(GN.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID) AND ");
            AppendKeywordCondition(out, QStringLiteral("GN.NOTE"), f.Keywords);
            out.Sql += QStringLiteral("))");
            done << QString();
        }
        const std::pair<bool, const char *> fields[] = {{f.InProblem, "G.PROBLEM_DESCRIPTION"},
                                                        {f.InViolation, "G.VIOLATION_DESCRIPTION"},
                                                        {f.InRemedy, "G.REMEDY_DESCRIPTION"},
                                                        {f.InOutcome, "G.OUTCOME_DESCRIPTION"}};
        // Each ticked column gets the full keyword condition with its own values. Words joined
        // with AND must therefore all occur in the same column, or in the same note, and cannot be
        // spread over several.
        for (const auto &[ticked, field] : fields) {
            if (!ticked)
                continue;
            if (!done.isEmpty())
                out.Sql += QStringLiteral(" OR ");
            AppendKeywordCondition(out, QLatin1String(field), f.Keywords);
            done << QString();
        }
        where.close();
    }

    if (f.GrievantMemberId != 0)
        where.add(QStringLiteral("G.MAIN_GRIEVANT_MEMBER_TABLE_ID = "), f.GrievantMemberId);
    if (f.StewardMemberId != 0)
        where.add(QStringLiteral("G.STEWARD_MEMBER_TABLE_ID = "), f.StewardMemberId);
    if (f.CurrentStep != 0)
        where.add(QStringLiteral("G.CURRENT_STEP = "), f.CurrentStep);
    // There is no lower limit, so pending deadlines already past match too. With today 10 May and
    // 7 days the limit is before 18 May 00:00, which includes the 17th; -1 gives before 10 May
    // 00:00, so only earlier days.
    if (f.DeadlineDays != 0) {
        where.open();
        out.Sql += QStringLiteral("EXISTS (SELECT * FROM GRIEVANCE_EVENT GE WHERE "
                                  "GE.GRIEVANCE_EVENT_DEADLINE < ") +
                   bind(out, dayAfter(today.addDays(f.DeadlineDays))) +
                   QStringLiteral(" AND GE.GRIEVANCE_EVENT_STATUS = 'P' AND "
                                  "GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID)");
        where.close();
    }

    // This edition's filters.
    text(f.StepDescription, QStringLiteral("ST.DESCRIPTION = "));
    text(f.Type, QStringLiteral("G.GRIEVANCE_TYPE_CODE = "));
    // Same day arithmetic as for the deadlines, applied to the event date of events whose code
    // contains "Hearing" in any case.
    if (f.HearingDays != 0) {
        where.open();
        out.Sql += QStringLiteral("EXISTS (SELECT * FROM GRIEVANCE_EVENT GE WHERE "
                                  "GE.GRIEVANCE_EVENT_DATE < ") +
                   bind(out, dayAfter(today.addDays(f.HearingDays))) +
                   QStringLiteral(" AND GE.GRIEVANCE_EVENT_STATUS = 'P' AND GE.EVENT_CODE "
                                  "CONTAINING 'Hearing' AND "
                                  "GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID)");
        where.close();
    }
    // Compares the type of the event with the earliest deadline, chosen just as NEXT_DEADLINE_TYPE
    // is in SummarySelectSql, so filter and displayed column agree. Change both together.
    if (f.DeadlineDays != 0 && !f.DeadlineType.trimmed().isEmpty())
        where.add(QStringLiteral("(SELECT FIRST 1 GE.DEADLINE_TYPE FROM GRIEVANCE_EVENT GE "
                                 "WHERE GE.GRIEVANCE_EVENT_STATUS = 'P' AND "
                                 "GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID "
                                 "ORDER BY GE.GRIEVANCE_EVENT_DEADLINE) = "),
                  f.DeadlineType.trimmed());
    return out;
}

// Ends after the joins, without a WHERE, so that the condition can follow directly. The left joins
// keep grievances that lack a member, steward, employer or step row; their columns are then NULL.
// The step description needs both contract and step number, as step numbers repeat between
// contracts.
QString SummarySelectSql()
{
    return QStringLiteral(
        "SELECT G.GRIEVANCE_TABLE_ID, G.GRIEVANCE_CODE, G.CONTRACT_CODE, "
        "G.MAIN_GRIEVANT_MEMBER_TABLE_ID, G.STEWARD_MEMBER_TABLE_ID, G.CURRENT_STEP, "
        "G.VIOLATION_TIMESTAMP, G.FILING_DATE, G.PROBLEM_DESCRIPTION, G.VIOLATION_DESCRIPTION, "
        "G.REMEDY_DESCRIPTION, G.OUTCOME_DESCRIPTION, G.GRIEVANCE_STATUS_CODE, "
        "G.GRIEVANCE_OUTCOME_CODE, G.GRIEVANCE_REMEDY_CODE, G.GRIEVANCE_VIOLATION_CODE, "
        "G.GRIEVANCE_TYPE_CODE, G.REP_NAME_1, G.REP_NAME_2, G.EMPLOYER_CODE, G.WORKSITE_CODE, "
        "G.BUILDING_CODE, G.JOB_CLASS_CODE, "
        "M.LAST_NAME, M.FIRST_NAME, M.MI, "
        "S.LAST_NAME AS STEW_LAST_NAME, S.FIRST_NAME AS STEW_FIRST_NAME, S.MI AS STEW_MI, "
        "E.EMPLOYER_NAME, ST.DESCRIPTION AS STEP_DESCRIPTION, "
        "(SELECT MIN(GE.GRIEVANCE_EVENT_DEADLINE) FROM GRIEVANCE_EVENT GE "
        "WHERE GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID AND GE.GRIEVANCE_EVENT_STATUS = 'P') "
        "AS NEXT_DEADLINE, "
        "(SELECT FIRST 1 GE.DEADLINE_TYPE FROM GRIEVANCE_EVENT GE "
        "WHERE GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID AND GE.GRIEVANCE_EVENT_STATUS = 'P' "
        "ORDER BY GE.GRIEVANCE_EVENT_DEADLINE) AS NEXT_DEADLINE_TYPE, "
        "(SELECT MIN(GE.GRIEVANCE_EVENT_DATE) FROM GRIEVANCE_EVENT GE "
        "WHERE GE.GRIEVANCE_TABLE_ID = G.GRIEVANCE_TABLE_ID AND GE.GRIEVANCE_EVENT_STATUS = 'P' "
        "AND GE.EVENT_CODE CONTAINING 'Hearing') AS NEXT_HEARING "
        "FROM GRIEVANCE G "
        "LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = G.MAIN_GRIEVANT_MEMBER_TABLE_ID "
        "LEFT JOIN MEMBER S ON S.MEMBER_TABLE_ID = G.STEWARD_MEMBER_TABLE_ID "
        "LEFT JOIN EMPLOYER E ON E.EMPLOYER_CODE = G.EMPLOYER_CODE "
        "LEFT JOIN CONTR_GRIEV_STEP_TYPE ST ON ST.CONTRACT_CODE = G.CONTRACT_CODE "
        "AND ST.STEP_NUMBER = G.CURRENT_STEP");
}

QString SummaryOrderSql()
{
    // The leading blank separates this from whatever text it is appended to.
    return QStringLiteral(" ORDER BY M.LAST_NAME, M.FIRST_NAME, M.MI");
}

} // namespace organisation
