#pragma once

// Moving a dataset's rows out of the program: a delimited text file and a spreadsheet workbook
// (.xlsx), the workbook opened with the desktop's program when no file name is given.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class TDataSet;
class TField;

/// Messages of this unit, byte for byte.
namespace genutil_export_messages {
inline const QString STooManyColumns =
    QStringLiteral("Export to excel feature only supports a maximum of 78 columns");
inline const QString STooFewColumns =
    QStringLiteral("Export to excel feature requires a minimum of 1 column");
inline const QString SExportFailed = QStringLiteral(
    "There was an error exporting to Excel. Please ensure Excel is installed on your computer.");
inline const QString SCsvCreated = QStringLiteral(" file has been successfully created.");
inline const QString SCsvProblem = QStringLiteral("Problem creating csv file:");
inline const QString SCsvFilter = QStringLiteral("CSV files (*.csv)");
/// %1 the loader's reason.
inline const QString SSpreadsheetLibraryNotLoaded =
    QStringLiteral("The spreadsheet library could not be loaded: %1");
} // namespace genutil_export_messages

/// Most and fewest columns a grid export accepts.
inline constexpr int MaxSpreadsheetColumns = 78;
/// Text columns declared wider than this are not fitted to their content.
inline constexpr int MaxAutoFitTextSize = 99;

/// One field quoted for a delimited line: a value containing the separator, a double quote, a
/// carriage return or a line feed goes between double quotes with inner quotes doubled; other
/// values stay as they are.
QString CsvQuoteField(const QString &Value, QChar Separator);
/// The fields joined into one line (without its line end).
QString CsvLine(const QStringList &Values, QChar Separator);
/// Splits delimited text into records of fields: quoted fields may hold separators, doubled
/// quotes and line breaks; records end at CRLF, LF or CR; a final line end adds no record.
QVector<QStringList> ParseCsvRecords(const QString &Text, QChar Separator = QLatin1Char(','));

/// Writes the dataset to a delimited file: the header line when given, then one line per row
/// from the first (only visible fields when asked), lines ending in CRLF, values quoted as
/// CsvQuoteField does. Without a file path a save dialog asks for one (Cancel gives false).
/// Shows path + " file has been successfully created." when asked; an error shows
/// "Problem creating csv file:" + the message and gives false. `QuoteChar` is accepted for the
/// callers' sake; quoting always uses the double quote.
bool MakeCSVfileFromDataset(TDataSet *Dataset, bool OnlyVisibleFields, QChar QuoteChar,
                            QChar Separator, const QString &FilePath, bool ShowMessage,
                            const QString &HeaderLine = QString());

/// One column of a spreadsheet export: the dataset's field and the heading above it.
/// Keeps a dataset's record and quiets its controls while an export walks it; both come back
/// however the walk ends.
class DataSetPositionKeeper
{
public:
    explicit DataSetPositionKeeper(TDataSet *ds);
    ~DataSetPositionKeeper();
    DataSetPositionKeeper(const DataSetPositionKeeper &) = delete;
    DataSetPositionKeeper &operator=(const DataSetPositionKeeper &) = delete;

private:
    TDataSet *m_ds;
    QByteArray m_bookmark; // the dataset's bookmark
};

struct TSpreadsheetColumn
{
    QString FieldName;
    QString Title;
};

/// Raises the limit messages for a grid export of `count` columns.
void CheckSpreadsheetColumnCount(int count);

/// Writes a workbook: headings in row 1, one row per record from the first (numbers as
/// numbers, everything else as text), columns fitted to their content unless they are text
/// columns wider than 99 (when `AutoFit`). The dataset's position is kept. Without a file name
/// the workbook goes to a new temporary file that the desktop opens (through ShellOpenHandler).
/// A workbook that cannot be written shows the export-failed message. Returns the file written,
/// or empty on failure.
QString ExportColumnsToSpreadsheet(TDataSet *Dataset, const QVector<TSpreadsheetColumn> &Columns,
                                   const QString &FileName, bool AutoFit);
/// The dataset's visible fields, headed by their display names, without fitting. The display
/// flag has no effect: the workbook is shown exactly when no file name is given.
QString ExportDatasetToMSExcel(TDataSet *Dataset, const QString &FileName, bool Display = false);
