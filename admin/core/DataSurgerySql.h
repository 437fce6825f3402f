#pragma once

// The widget-free rules of the data-surgery console: which statements are queries, the SQL the
// table and member pages build, the member page's table filter and the saved-statement file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

/// The files the dump writes, in the order the dump dialog offers them.
enum TDumpType { dtFixedText, dtDelimitedText, dtSYLK, dtHTML };

namespace admin {

/// Placeholder of a fresh statement row; submitted unchanged it runs but is never saved.
inline const QString SWriteSqlHere = QStringLiteral("Write SQL HERE !");
/// The engine's refusal of a live result that the retry answers with a read-only one.
inline const QString STableIsReadOnly = QStringLiteral("Table is read only.");

/// Whether `sql` returns rows: after leading blanks and line breaks it begins with SELECT or
/// with a common table expression (WITH), in any case.
bool IsQueryStatement(const QString &sql);

/// How the debug log keeps a statement run in the console: as typed, except that when it names
/// a column that holds secrets or identification numbers (password, pass phrase, secret, token,
/// key, hash, salt, SSN, SIN, government or member ID) every literal value in it - quoted text
/// and numbers - is masked, since a value cannot be matched to its column reliably (an INSERT
/// lists them apart).
QString StatementForLog(const QString &sql);

/// `value` in single quotes with inner single quotes doubled.
QString QuoteIfNeeded(const QString &value);

/// The browse statement of a table: the table quoted as an identifier; with an order-by field
/// and a begin value a range (or equality) filter on that field, then the ORDER BY.
QString TableQuerySQL(const QString &table, const QString &orderBy, const QString &beginValue,
                      const QString &endValue);

/// The member page's detail statement and row count for one table, keyed by :MEMBER_TABLE_ID.
QString MemberDetailSQL(const QString &table);
QString RecordCountSQL(const QString &table);

/// Every table but MEMBER that has a MEMBER_TABLE_ID column, by name.
inline const QString SMemberTablesSQL =
    QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS TABLE_NAME FROM RDB$RELATION_FIELDS "
                   "WHERE RDB$FIELD_NAME = 'MEMBER_TABLE_ID' AND RDB$RELATION_NAME <> 'MEMBER' "
                   "ORDER BY RDB$RELATION_NAME");

/// The columns of every unique index of the table named :TABLE_NAME (exactly, as listed),
/// index by index in creation order.
inline const QString SUniqueIndexColumnsSQL = QStringLiteral(
    "SELECT TRIM(I.RDB$INDEX_NAME) AS INDEX_NAME, TRIM(S.RDB$FIELD_NAME) AS FIELD_NAME "
    "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
    "WHERE I.RDB$RELATION_NAME = :TABLE_NAME AND I.RDB$UNIQUE_FLAG = 1 "
    "ORDER BY I.RDB$INDEX_ID, S.RDB$FIELD_POSITION");

/// The member page's list filter switches.
struct MemberTableFilter
{
    bool recsOnly = false; ///< "Recs" shown and checked
    bool referral = true;
    bool dues = true;
    bool other = true;
};

/// Whether a detail table shows under `filter`; `recordCount` is its counted rows (0 before
/// counting).
bool MemberTableShown(const QString &table, int recordCount, const MemberTableFilter &filter);

/// The saved statements' file in the user's settings folder.
QString SavedStatementsPath();
/// The statements stored in `path`; an unreadable or missing file gives none.
QStringList LoadSavedStatements(const QString &path);
/// Writes `statements` to `path`, readable by its owner only. Raises Exception on failure.
void StoreSavedStatements(const QString &path, const QStringList &statements);

/// The grid's rows as the dump writes them: column titles and display texts.
struct DumpTable
{
    QStringList headers;
    std::vector<QStringList> rows;
};

/// The save dialog's default extension, proposed file name and filter of a file kind.
struct DumpFile
{
    QString defaultExt, fileName, filter;
};
DumpFile DumpFileOf(TDumpType kind);

/// The file's bytes (UTF-8): fixed-width columns, delimited lines (values holding the delimiter,
/// a double quote or a line break in double quotes), an HTML table or a SYLK sheet. Lines end in
/// CR LF.
QByteArray DumpBytes(TDumpType kind, const DumpTable &table, QChar delimiter = QLatin1Char(','));

} // namespace admin
