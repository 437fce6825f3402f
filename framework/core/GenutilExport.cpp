/*
 * Writes a dataset's rows to delimited text or to a workbook, and reads delimited text back into
 * records. Both exports walk the dataset from First to Eof: the text one passes each row through
 * the quoting functions into a file, the workbook one resolves its fields once, writes cells
 * through functions loaded at run time and notes text lengths for fitting the columns later. A
 * guard object brings back the record position and the controls after the workbook walk. Failed
 * writes end in a message and a false or empty result, whereas the column limits and a library
 * that cannot be loaded raise.
 */
#include "framework/core/GenutilExport.h"

#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/modules/LazyLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <xlsxwriter.h>

using namespace genutil_export_messages;

namespace {

bool isText(const TField *field)
{
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

/// The functions of libxlsxwriter the export calls. The library is loaded by the first
/// spreadsheet written, not linked, so the program does not map it at every start.
struct XlsxFunctions
{
    // The types come from the library's own header, so a call that does not match its signatures
    // fails to compile although nothing is linked.
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_close) workbook_close;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_set_column) worksheet_set_column;
};

/// Loaded once per process; raises when it cannot be.
const XlsxFunctions &xlsxFunctions()
{
    // Functions are found by their exported names; a member added to the struct needs its own
    // resolve line here.
    static th::LazyLibrary<XlsxFunctions> library(
        TH_XLSXWRITER_LIBRARY, [](XlsxFunctions &f, th::FunctionResolver &resolve) {
            resolve(f.workbook_new, "workbook_new");
            resolve(f.workbook_add_worksheet, "workbook_add_worksheet");
            resolve(f.workbook_close, "workbook_close");
            resolve(f.worksheet_write_string, "worksheet_write_string");
            resolve(f.worksheet_write_number, "worksheet_write_number");
            resolve(f.worksheet_set_column, "worksheet_set_column");
        });
    return library.functions(SSpreadsheetLibraryNotLoaded);
}

} // namespace

QString CsvQuoteField(const QString &Value, QChar Separator)
{
    if (!Value.contains(Separator) && !Value.contains(QLatin1Char('"')) &&
        !Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n')))
        return Value;
    QString quoted = Value;
    // Inner quotes are doubled before the outer ones are added, which must stay single: a "b"
    // becomes "a ""b""".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList &Values, QChar Separator)
{
    QStringList quoted;
    quoted.reserve(Values.size());
    for (const QString &v : Values)
        quoted.append(CsvQuoteField(v, Separator));
    return quoted.join(Separator);
}

// Goes through the text once with one character of look-ahead. The text a,"b""c" gives one record
// holding a and b"c. Finished fields collect in record, and any tells at the end whether an
// unfinished record is still pending.
QVector<QStringList> ParseCsvRecords(const QString &Text, QChar Separator)
{
    QVector<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool any = false; // something of the current record was read
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one; its second half is skipped so that it does not
                // close the field.
                if (i + 1 < n && Text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is empty; in ab"c it is an ordinary
        // character.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            inQuotes = true;
            any = true;
        } else if (c == Separator) {
            record.append(field);
            field.clear();
            // Needed for text ending in a separator: "a," still owes a second, empty field.
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF is one line end; without the skip its LF would add a record with one empty
            // field, as a blank line does.
            if (c == QLatin1Char('\r') && i + 1 < n && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        record.append(field);
        records.append(record);
    }
    return records;
}

bool MakeCSVfileFromDataset(TDataSet *Dataset, bool OnlyVisibleFields, QChar QuoteChar,
                            QChar Separator, const QString &FilePath, bool ShowMessage,
                            const QString &HeaderLine)
{
    Q_UNUSED(QuoteChar);
    QString path = FilePath;
    if (path.isEmpty()) {
        path = Prompts().chooseSaveFile(QString(), QString(), SCsvFilter);
        if (path.isEmpty())
            return false;
        // Only a name from the dialog gets the extension; a path from the caller is used as given.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".csv");
    }
    QFile file(path);
    try {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(file.errorString());
        const QByteArray lineEnd("\r\n");
        if (!HeaderLine.isEmpty())
            file.write(HeaderLine.toUtf8() + lineEnd);
        // A closed dataset is opened here and stays open afterwards.
        if (!Dataset->Active())
            Dataset->Open();
        Dataset->First();
        while (!Dataset->Eof()) {
            QStringList values;
            for (TField *field : Dataset->Fields()) {
                if (OnlyVisibleFields && !field->Visible())
                    continue;
                values.append(field->AsString());
            }
            if (file.write(CsvLine(values, Separator).toUtf8() + lineEnd) < 0)
                throw Exception(file.errorString());
            Dataset->Next();
        }
        file.close();
        // Closing flushes buffered data, so a full disk may show up only now; the check has to
        // follow close and precede the success message.
        if (file.error() != QFileDevice::NoError)
            throw Exception(file.errorString());
    } catch (const EAbort &) {
        // An abort passes through without a message; this handler must stand before the general
        // one.
        throw;
    } catch (const std::exception &e) {
        file.close();
        ::ShowMessage(SCsvProblem + QString::fromUtf8(e.what()));
        return false;
    }
    // The parameter hides the function of the same name, hence the leading colons.
    if (ShowMessage)
        ::ShowMessage(path + SCsvCreated);
    return true;
}

// Accepts 1 to 78 inclusive. The exports below do not call it, so a caller that wants the limits
// checks them first.
void CheckSpreadsheetColumnCount(int count)
{
    if (count > MaxSpreadsheetColumns)
        throw Exception(STooManyColumns);
    if (count < 1)
        throw Exception(STooFewColumns);
}

QString ExportColumnsToSpreadsheet(TDataSet *Dataset, const QVector<TSpreadsheetColumn> &Columns,
                                   const QString &FileName, bool AutoFit)
{
    // Fetched first, so that a library that cannot be loaded raises before a temporary file is
    // created.
    const XlsxFunctions &xlsx = xlsxFunctions();
    QString target = FileName;
    if (target.isEmpty()) {
        // Serves only to reserve a unique name: the handle closes at the end of this block, and
        // the library then writes to that name.
        QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/export_XXXXXX.xlsx"));
        temporary.setAutoRemove(false); // the desktop's program reads it after we return
        if (!temporary.open()) {
            ShowMessage(SExportFailed);
            return QString();
        }
        target = temporary.fileName();
    }

    lxw_workbook *workbook = xlsx.workbook_new(QFile::encodeName(target).constData());
    if (!workbook) {
        ShowMessage(SExportFailed);
        return QString();
    }
    lxw_worksheet *sheet = xlsx.workbook_add_worksheet(workbook, nullptr);
    QVector<int> widths(Columns.size(), 0);
    QVector<TField *> fields(Columns.size(), nullptr);
    for (int c = 0; c < Columns.size(); ++c) {
        // An entry may stay null; that column keeps its heading, but its cells are left out and
        // its width is not fitted.
        fields[c] = Dataset->FindField(Columns[c].FieldName);
        xlsx.worksheet_write_string(sheet, 0, lxw_col_t(c), Columns[c].Title.toUtf8().constData(),
                                    nullptr);
        widths[c] = int(Columns[c].Title.size());
    }
    {
        // The enclosing block bounds the guard, so position and controls are back before the
        // workbook is fitted and closed.
        DataSetPositionKeeper keep(Dataset);
        Dataset->First();
        // The library counts rows from 0, and row 0 holds the headings.
        lxw_row_t row = 1;
        while (!Dataset->Eof()) {
            for (int c = 0; c < Columns.size(); ++c) {
                TField *field = fields[c];
                // A null leaves its cell absent instead of showing 0, and the later columns keep
                // their place.
                if (!field || field->IsNull())
                    continue;
                const QString text = field->AsString();
                if (IsNumericType(field->DataType()))
                    xlsx.worksheet_write_number(sheet, row, lxw_col_t(c), field->Value().toDouble(),
                                                nullptr);
                else
                    xlsx.worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(),
                                                nullptr);
                widths[c] = std::max(widths[c], int(text.size()));
            }
            ++row;
            Dataset->Next();
        }
    }
    if (AutoFit) {
        for (int c = 0; c < Columns.size(); ++c) {
            const TField *field = fields[c];
            // The declared size matters for text only: a text field of size 99 is still fitted,
            // one of size 100 is not.
            if (!field || (isText(field) && field->Size() > MaxAutoFitTextSize))
                continue;
            // Two characters of margin, capped at 255, the widest column Excel allows: a longest
            // text of 10 gives 12, one of 300 gives 255.
            xlsx.worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                      std::min(widths[c] + 2, 255), nullptr);
        }
    }
    // The file is written only now, so a path that cannot be written shows up here. The call also
    // frees the workbook, which must not be used afterwards.
    if (xlsx.workbook_close(workbook) != LXW_NO_ERROR) {
        ShowMessage(SExportFailed);
        return QString();
    }
    if (FileName.isEmpty())
        OpenOrPrintFile(target, QStringLiteral("open"), QString());
    return target;
}

QString ExportDatasetToMSExcel(TDataSet *Dataset, const QString &FileName, bool Display)
{
    Q_UNUSED(Display);
    QVector<TSpreadsheetColumn> columns;
    for (TField *field : Dataset->Fields())
        if (field->Visible())
            columns.append({field->FieldName(), field->DisplayName()});
    return ExportColumnsToSpreadsheet(Dataset, columns, FileName, false);
}

// The dataset is not owned and must outlive the keeper. The bookmark is taken before the controls
// are disabled, so if that throws there is nothing to undo.
DataSetPositionKeeper::DataSetPositionKeeper(TDataSet *ds) : m_ds(ds), m_bookmark(ds->GetBookmark())
{
    m_ds->DisableControls();
}

DataSetPositionKeeper::~DataSetPositionKeeper()
{
    // Nothing may escape from a destructor: an exception during stack unwinding would end the
    // program.
    try {
        if (m_ds->Active() && !m_bookmark.isEmpty() && m_ds->BookmarkValid(m_bookmark))
            m_ds->GotoBookmark(m_bookmark);
    } catch (...) {
        // The position is a courtesy; the controls must come back regardless.
    }
    m_ds->EnableControls();
}
