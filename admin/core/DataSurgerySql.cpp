/*
 * Turns plain values into text: SQL for tables and member records, masked statements for a log, a
 * JSON list on disk and the bytes of a dump. No function here runs SQL; callers get strings, and
 * the member statements still need their ID parameter bound. Table names pass through
 * fb::quoteIdentifier and filter values through QuoteIfNeeded before they join a statement. A dump
 * starts at DumpBytes, which picks a format helper and encodes its text as UTF-8. Nothing is kept
 * between calls apart from constant lists, compiled patterns and the saved-statement file.
 */
#include "admin/core/DataSurgerySql.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace admin {

namespace {
const QString SSavedStatementsFile = QStringLiteral("DSurg.cds");
const QString SCannotSave = QStringLiteral("Cannot save the SQL statements to %1.");

// The upper-cased copy serves keyword comparison only: quoted texts change case too, so it must
// not be run in place of the statement.
QString leadingTrimmed(const QString &sql)
{
    int at = 0;
    while (at < sql.size() && (sql[at] == QLatin1Char(' ') || sql[at] == QLatin1Char('\r') ||
                               sql[at] == QLatin1Char('\n') || sql[at] == QLatin1Char('\t')))
        ++at;
    return sql.mid(at).toUpper();
}

// Both arguments must be in the same case. The word must end the text or be followed by something
// other than a letter or digit: "WITH" and "WITH A AS" pass, "WITHDRAW" does not.
bool startsWithWord(const QString &text, const QString &word)
{
    return text.startsWith(word) &&
           (text.size() == word.size() || !text[word.size()].isLetterOrNumber());
}

// MemberTableShown compares names case-sensitively, so entries here and in the two lists below
// must be spelled in the upper case in which Firebird stores unquoted names.
const QStringList &alwaysShown()
{
    static const QStringList names{"MEMBER_UNION", "MEMBER_OTHER", "MEMBER_NOTE", "MEMBER_CODE",
                                   "MEMBER_UNION_STATUS"};
    return names;
}

const QStringList &referralTables()
{
    static const QStringList names{"JOB_REFERRAL_REGISTRATION", "JOB_APPLICANT",
                                   "EMPLOYMENT_HISTORY",        "OFFER_HISTORY",
                                   "APPLICANT_CONDITION",       "QUALIFIED_BOOKS",
                                   "APPLICANT_SKILL",           "APPLICANT_NOTE",
                                   "REGISTRATION_PENALTY",      "APPLICANT_AVAILABILITY"};
    return names;
}

const QStringList &duesTables()
{
    static const QStringList names{"MEMBER_TRANSACTION", "CHARGE",
                                   "CHARGE_ITEM",        "MEMBER_PAYMENT_DATE",
                                   "AUTO_AUDIT_DETAIL",  "AUDIT_MAIN"};
    return names;
}
} // namespace

bool IsQueryStatement(const QString &sql)
{
    // A common table expression returns rows too; executing it would show nothing.
    const QString text = leadingTrimmed(sql);
    return text.startsWith(QStringLiteral("SELECT")) ||
           startsWithWord(text, QStringLiteral("WITH"));
}

// Numbers are quoted like texts, which leaves the conversion to the column's type to the engine.
// O'Brien becomes 'O''Brien', and an empty value becomes two quotes.
QString QuoteIfNeeded(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// `orderBy` enters the statement as given, in both the filter and the sort, so it must already be
// valid SQL. With ID, 5 and 9 the filter reads ID BETWEEN '5' AND '9'; with no end value it reads
// ID = '5'.
QString TableQuerySQL(const QString &table, const QString &orderBy, const QString &beginValue,
                      const QString &endValue)
{
    QString sql = QStringLiteral("SELECT * FROM ") + fb::quoteIdentifier(table);
    const bool ordered = !orderBy.trimmed().isEmpty();
    // An end value alone adds no filter, and without an order-by field both values are ignored
    // because there is no column to compare them with.
    if (ordered && !beginValue.trimmed().isEmpty()) {
        if (!endValue.trimmed().isEmpty())
            sql += QStringLiteral(" WHERE ") + orderBy + QStringLiteral(" BETWEEN ") +
                   QuoteIfNeeded(beginValue) + QStringLiteral(" AND ") + QuoteIfNeeded(endValue) +
                   QLatin1Char(' ');
        else
            sql += QStringLiteral(" WHERE ") + orderBy + QStringLiteral(" = ") +
                   QuoteIfNeeded(beginValue) + QLatin1Char(' ');
    }
    if (ordered)
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

QString MemberDetailSQL(const QString &table)
{
    return QStringLiteral("SELECT * FROM ") + fb::quoteIdentifier(table) +
           QStringLiteral("\nwhere Member_Table_ID = :Member_Table_ID");
}

QString RecordCountSQL(const QString &table)
{
    return QStringLiteral("Select  Count(*) from ") + fb::quoteIdentifier(table) +
           QStringLiteral("\nWHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
}

bool MemberTableShown(const QString &table, int recordCount, const MemberTableFilter &filter)
{
    // This test comes first, so it hides even the always-shown tables. A table not yet counted has
    // 0 rows and stays hidden until its count arrives.
    if (filter.recsOnly && recordCount <= 0)
        return false;
    // One true condition is enough. A table found in none of the three lists depends on `other`
    // alone.
    return alwaysShown().contains(table) || (filter.referral && referralTables().contains(table)) ||
           (filter.dues && duesTables().contains(table)) || filter.other;
}

QString SavedStatementsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') +
           SSavedStatementsFile;
}

QStringList LoadSavedStatements(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not valid JSON gives a null document, whose array is empty, so a damaged file
    // loads as no statements. Entries that are not strings are skipped.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QStringList statements;
    for (const QJsonValue &value : document.array())
        if (value.isString())
            statements << value.toString();
    return statements;
}

void StoreSavedStatements(const QString &path, const QStringList &statements)
{
    // QSaveFile does not create missing folders. A failure here needs no check of its own, since
    // opening the file then fails and raises the exception.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text goes to a temporary file that replaces the old one only at commit, so a failure on
    // the way leaves the earlier list intact. Permissions are set before the first byte is
    // written.
    QSaveFile file(path);
    // Statements may name members or hold values: the owner alone reads them.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(SCannotSave.arg(path));
    file.write(QJsonDocument(QJsonArray::fromStringList(statements)).toJson());
    // Commit also fails after an earlier write error, which is why the result of write is not
    // tested.
    if (!file.commit())
        throw Exception(SCannotSave.arg(path));
}

QString StatementForLog(const QString &sql)
{
    // The words are looked for anywhere in the statement, so PRIMARY KEY triggers masking too. SIN
    // needs word edges, or BUSINESS would match; _sin is listed apart because an underscore counts
    // as a word character and gives no edge.
    static const QRegularExpression secretColumn(
        QStringLiteral("(password|passwd|pwd|pass_?phrase|secret|token|key|hash|salt|ssn|"
                       "\\bsin\\b|_sin\\b|gov_?id|member_id)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!secretColumn.match(sql).hasMatch())
        return sql;
    // Quoted texts first (they may hold digits), then numbers standing as words of their own
    // (not the digits of a name such as ADDRESS2).
    static const QRegularExpression literal(
        QStringLiteral("'(?:[^']|'')*'|(?<![\\w.])[-+]?\\d[\\d.]*(?![\\w])"));
    QString out = sql;
    // Numbers also turn into quoted stars: SET PASSWORD='a''b', ADDRESS2=5 becomes SET
    // PASSWORD='*****', ADDRESS2='*****'. The result is for reading, not for running again.
    out.replace(literal, QStringLiteral("'*****'"));
    return out;
}

DumpFile DumpFileOf(TDumpType kind)
{
    switch (kind) {
    case dtSYLK:
        return {".slk", "Tempwork.slk", "Spreadsheet Files (*.slk)|*.slk"};
    case dtHTML:
        return {".htm", "Tempwork.htm", "HTML Files (*.htm)|*.htm"};
    // Fixed and delimited text share this entry, so the file name does not tell the two apart.
    default:
        return {".txt", "Tempwork.txt", "Text Files (*.txt)|*.txt"};
    }
}

namespace {
// With a comma as delimiter, the value 5" pipe, long is written as "5"" pipe, long". Inner quotes
// are doubled so that a reader can tell them from the closing one.
QString delimitedValue(const QString &value, QChar delimiter)
{
    if (!value.contains(delimiter) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Each column is as wide as its longest header or cell, plus one separating blank. Headers ID and
// NAME over 7 and Ann give widths 2 and 4, so both lines are 7 characters long. The headers fix
// the number of columns: extra cells are dropped and missing ones filled with blanks.
QString fixedText(const DumpTable &table)
{
    std::vector<int> widths;
    for (const QString &h : table.headers)
        widths.push_back(int(h.size()));
    for (const QStringList &row : table.rows)
        for (int c = 0; c < row.size() && c < int(widths.size()); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], int(row[c].size()));
    const auto line = [&widths](const QStringList &values) {
        QString out;
        for (int c = 0; c < int(widths.size()); ++c)
            out += values.value(c).leftJustified(widths[size_t(c)] + 1);
        // Drops the separator after the last column; the padding inside that column stays.
        return out.isEmpty() ? out : out.left(out.size() - 1);
    };
    QString out = line(table.headers) + QStringLiteral("\r\n");
    for (const QStringList &row : table.rows)
        out += line(row) + QStringLiteral("\r\n");
    return out;
}

QString htmlText(const DumpTable &table)
{
    QString out = QStringLiteral("<html>\r\n<body>\r\n<table border=\"1\">\r\n<tr>");
    for (const QString &h : table.headers)
        out += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\r\n");
    for (const QStringList &row : table.rows) {
        out += QStringLiteral("<tr>");
        for (const QString &v : row)
            out += QStringLiteral("<td>") + v.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\r\n");
    }
    return out + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
}

// The ID record must come first and the E record last. Each cell is a C record with row and column
// counted from 1, and its value is quoted, so numbers are written as text.
QString sylkText(const DumpTable &table)
{
    QString out = QStringLiteral("ID;PTallyhall\r\n");
    const auto cells = [&out](int row, const QStringList &values) {
        for (int c = 0; c < values.size(); ++c) {
            QString text = values[c];
            // SYLK separates fields with semicolons; a literal one is doubled.
            text.replace(QLatin1Char(';'), QStringLiteral(";;"));
            // A record must stay on one line, so a CR LF inside a value shrinks to a single blank.
            text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // The text is filled in last; otherwise a "%2" inside a value would be taken for a
            // place marker.
            out += QStringLiteral("C;Y%1;X%2;K\"%3\"\r\n").arg(row).arg(c + 1).arg(text);
        }
    };
    cells(1, table.headers);
    // Row 1 holds the headers, so the first data row, index 0, lands in sheet row 2.
    for (int r = 0; r < int(table.rows.size()); ++r)
        cells(r + 2, table.rows[size_t(r)]);
    return out + QStringLiteral("E\r\n");
}
} // namespace

// Only the delimited format, handled by the default branch, uses `delimiter`. No byte order mark
// is written.
QByteArray DumpBytes(TDumpType kind, const DumpTable &table, QChar delimiter)
{
    switch (kind) {
    case dtFixedText:
        return fixedText(table).toUtf8();
    case dtHTML:
        return htmlText(table).toUtf8();
    case dtSYLK:
        return sylkText(table).toUtf8();
    default: {
        QString out;
        const auto line = [&out, delimiter](const QStringList &values) {
            QStringList quoted;
            for (const QString &v : values)
                quoted << delimitedValue(v, delimiter);
            out += quoted.join(delimiter) + QStringLiteral("\r\n");
        };
        line(table.headers);
        for (const QStringList &row : table.rows)
            line(row);
        return out.toUtf8();
    }
    }
}

} // namespace admin
