#pragma once

// Mailing exports without widgets: the mailing program's table layouts, the address block of
// one row, writing a definition's query to a dBase table or a delimited file, and reading the
// returned table back into the members' addresses.
//
// The table's SEARCHNAME carries the member's MEMBER_TABLE_ID (sources M and A), so a returned
// row finds its member and no government ID leaves in the file.

#include "platform/core/TDateTime.h"
#include "processes/core/DbaseTable.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Row;
} // namespace fb

namespace processes {

namespace mailing_messages {
inline const QString SCaption = QStringLiteral("Automatic Exports");
inline const QString SEditCaption = QStringLiteral("Edit Export Process");
inline const QString SExportHint = QStringLiteral("Export a list");
inline const QString SUpdateHint = QStringLiteral("Update changed records");
inline const QString SNeedExportFormat =
    QStringLiteral("You must choose an Export Format before making a query.");
inline const QString SNeedSource =
    QStringLiteral("You must choose a Source before making a query.");
inline const QString SEMFilter = QStringLiteral("Envelope Manager Files (*.DBF)|*.dbf");
inline const QString SExportTitle = QStringLiteral("Choose file name for export table");
inline const QString STabFilter = QStringLiteral("Tab-delimited Files (*.txt)|*.txt");
inline const QString SCommaFilter = QStringLiteral("Comma-delimited Files (*.csv)|*.csv");
inline const QString SDelimitedTitle = QStringLiteral("Choose name for export file");
inline const QString SProgressCaption = QStringLiteral("Create Export Table");
inline const QString STableCreated = QStringLiteral("Export table has been created");
inline const QString SIndexFailed = QStringLiteral("Unable to create index on export table.");
inline const QString SOpenFailed = QStringLiteral("Unable to open export table.");
inline const QString SUpdateTitle = QStringLiteral("Choose file containing updated records");
inline const QString SUpdatingCaption = QStringLiteral("Updating records");
inline const QString SUpdated = QStringLiteral("Records have been updated");
inline const QString SUpdateOnlyMembers =
    QStringLiteral("Only exports of member residence or mailing addresses can be read back.");
/// "You are about to create an export file for <n> records. Continue?" (n with separators)
QString ConfirmExport(int count);
/// "Error attempting to create table "<file>"."
QString CreateTableFailed(const QString &file);
/// "Creating Export Table -- <n> of <total> records"
QString CreatingProgress(int row, int total);
/// "You are about to update <n> records from an export file. Continue?"
QString ConfirmUpdate(int count);
/// "Error attempting to open table "<file>"."
QString OpenTableFailed(const QString &file);
/// "Updating Records -- <n> of <total> records"
QString UpdatingProgress(int row, int total);
/// The returned table lacks columns the read-back needs.
QString MissingColumns(const QStringList &columns);
/// A returned row whose SEARCHNAME is no member key.
QString BadSearchName(const QString &value);
} // namespace mailing_messages

/// The 25 columns of the standard table, in order.
std::vector<dbase::Field> StandardMailingLayout();
/// The standard columns and the 78 of the extended table (103 in all).
std::vector<dbase::Field> ExtendedMailingLayout();

/// First name, then a blank and each of middle initial, last name and suffix that is present.
QString MailingName(const QString &first, const QString &mi, const QString &last,
                    const QString &suffix);
/// City, then ", " and the state, a blank and the ZIP, "-" and the plus-four, each when present.
QString MailingCityLine(const QString &city, const QString &state, const QString &zip,
                        const QString &plus4);
/// ADDRESS1-ADDRESS4 from the name, the two address lines and the city line.
std::array<QString, 4> MailingAddressBlock(const QString &name, const QString &address1,
                                           const QString &address2, const QString &cityLine);
/// City and state of a returned city line (split at the first comma, else at the second blank
/// from the end).
void ParseMailingCityLine(const QString &line, QString &city, QString &state);
/// The member's ADDRESS_STATUS_CODE for a returned ZIPVALID; none leaves it unchanged.
std::optional<QString> AddressStatusForZipValid(const QString &zipValid);

/// One AUTO_EXPORT row.
struct MailingDefinition
{
    QString Code;
    QString Description;
    QChar SourceType;
    QChar ExportType;
    QString UpdateCode;
    QString SelectQuery;
    QString QueryFile;
};

/// The rows of a returned table that carry a definition's update code.
struct ReturnedMailingTable
{
    dbase::Table table;
    std::vector<const dbase::Record *> rows;
};

/// The export and the read-back of one definition on a database.
class MailingExport
{
public:
    explicit MailingExport(fb::Attachment &attachment);

    /// The definition; raises "Record missing" when there is none.
    MailingDefinition ReadDefinition(const QString &code);
    /// The definition's query text through the query-fields service; empty when it has none.
    static QString QueryText(const MailingDefinition &definition);
    /// The rows the query returns.
    int CountRows(const QString &sql);

    /// Writes the query's rows to a new standard (E) or extended (X) table at `path`; a file
    /// that cannot be created raises CreateTableFailed. `total` (counted when negative) is what
    /// Progress reports against. Returns the rows written.
    int WriteTable(const QString &sql, QChar sourceType, QChar exportType, const QString &path,
                   int total = -1);
    /// Writes the query's rows to a tab (B) or comma (C) delimited file with a heading line,
    /// Windows-1252 and CRLF. Returns the rows written.
    int WriteDelimited(const QString &sql, QChar exportType, const QString &path);

    /// Reads a returned standard table and keeps the rows whose GROUP is `updateCode` (none for
    /// an empty code). Raises
    /// for a file that is no table, is truncated or lacks a column the read-back needs.
    static ReturnedMailingTable OpenReturned(const QString &path, const QString &updateCode);
    /// Rewrites the address of each row's member (the mailing address for source A, the
    /// residence for M) in one transaction; any failure rolls back every row. Returns the
    /// members updated. Raises SUpdateOnlyMembers for other sources.
    int UpdateMembers(const ReturnedMailingTable &returned, QChar sourceType);

    /// Moves the definition's NEXT_EXPORT_DATE on by one period (methods R and A).
    void AdvanceSchedule(const QString &code, TDateTime today);

    /// Called for each exported row before it is written, with the query's row and the table
    /// row's values by column (editions fill further columns here).
    std::function<void(const fb::Row &source, std::vector<QVariant> &values)> RowValues;
    /// Called with the row count every 100 rows (export) or 10 rows (read-back).
    std::function<void(int row, int total)> Progress;
    /// Values cut to a narrower column by the last UpdateMembers (ADDRESS_1 among them).
    int CutValues = 0;

private:
    fb::Attachment &m_db;
};

/// Moves a definition row's next date on by one period when its METHOD is "R" or "A" (an empty
/// date counts from `today`). `table`, `keyField` and `dateField` are the program's own names.
void AdvanceDefinitionSchedule(fb::Attachment &attachment, const QString &table,
                               const QString &keyField, const QString &key,
                               const QString &dateField, TDateTime today);

} // namespace processes
