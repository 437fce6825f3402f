#pragma once

// The rules of the grid export: the formats the export dialog offers, the names of the files it
// writes, and the writers of the text, HTML and XML files from a snapshot of the grid's rows.
// The workbook format is written by the spreadsheet export of the general utilities.

#include <QString>
#include <QStringList>
#include <QVector>

/// Messages of the grid export, byte for byte.
namespace export_dlg_messages {
inline const QString SErrorCreatingExport = QStringLiteral("Error creating export: ");
} // namespace export_dlg_messages

/// The export types of a grid's export options.
enum TExportType { etText = 0, etHTML = 1, etExcel = 2, etXML = 3 };

/// Whether the export dialog writes a file or fills the clipboard.
enum TExportDialogMode { edmExport, edmClipboard };

/// The items of the dialog's format group, in order.
enum TExportFormatItem {
    efiTab = 0,
    efiComma = 1,
    efiFixed = 2,
    efiHTML = 3,
    efiXML = 4,
    efiExcel = 5
};

/// What one format item means.
struct TExportFormat
{
    int Type = etText;
    /// True when the item keeps the caller's delimiter (it does not use one).
    bool KeepDelimiter = false;
    QString Delimiter;
    QString Extension;
};

/// The format of an item of the format group; an item outside the six is comma-delimited.
TExportFormat ExportFormatOfItem(int Item);
/// The file extension of a format item, without the dot.
QString GetFileExt(int Item);
/// The format item the dialog preselects for an export type: Excel, XML or HTML for their
/// types, otherwise Excel for the clipboard and comma-delimited for a file.
int PreselectedFormatItem(int ExportType, TExportDialogMode Mode);
/// The extension of a file of that type and delimiter: xlsx, htm, xml, and for text csv with
/// a comma, txt otherwise.
QString ExtensionOfType(int ExportType, const QString &Delimiter);
/// The file name with "." + Extension added when it has no extension.
QString WithExtension(const QString &FileName, const QString &Extension);
/// A new file of unique random name with the extension in the default folder (environment
/// variables written %NAME% expanded), or in the system's temporary folder without one. The
/// file is made empty so the name stays taken. Raises Exception when it cannot be made.
QString NewExportFileName(const QString &DefaultFolder, const QString &Extension);

/// The rows of a grid as the export writes them: column titles, field names and display
/// texts; numeric columns are right-aligned in fixed-length text and typed in the XML.
struct TGridExportTable
{
    QString Title;
    QStringList FieldNames;
    QStringList Titles;
    QVector<bool> Numeric;
    QVector<QStringList> Rows;
};

/// Delimited text: a header line of titles, then one line per row, lines ending in CRLF. With a
/// delimiter, fields are quoted as RFC 4180 asks (a field holding the delimiter, a double quote
/// or a line break goes between double quotes, inner quotes doubled). With an empty delimiter
/// the columns have a fixed width (the longest of title and values, one space between
/// columns), numbers right-aligned and line breaks inside values shown as spaces.
QString DelimitedExportText(const TGridExportTable &Table, const QString &Delimiter);
/// An HTML page holding the title and a table with a header row and alternating row colours;
/// every text escaped.
QString HtmlExportText(const TGridExportTable &Table);
/// An XML document: root "Export" with the title, "Columns" naming each field, then one "Row"
/// per row holding one "Value" per column with its field name.
QString XmlExportText(const TGridExportTable &Table);
/// Writes one of the text, HTML or XML formats (UTF-8) to the file. Raises Exception when the
/// file cannot be written.
void WriteGridExportFile(const TGridExportTable &Table, int ExportType, const QString &Delimiter,
                         const QString &FileName);
