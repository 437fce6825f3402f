/*
 * Turns a snapshot of a grid into text, HTML or XML, and maps between dialog items, export types,
 * delimiters and file extensions. WriteGridExportFile picks the writer by type, builds the whole
 * document in memory and only then opens the target. The writers share no state and depend on the
 * table alone. Its lists may differ in length: fixed-width text, HTML and XML fill the missing
 * cells of a short row with empty ones and drop surplus cells. For text, an empty delimiter is the
 * signal for fixed-width columns.
 */
#include "framework/core/GridExport.h"

#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

TExportFormat ExportFormatOfItem(int Item)
{
    switch (Item) {
    case efiTab:
        return {etText, false, QStringLiteral("\t"), QStringLiteral("txt")};
    case efiFixed:
        // The empty delimiter is what later makes DelimitedExportText choose fixed-width output;
        // the HTML, XML and Excel items also have an empty one, but flag it as not to be used.
        return {etText, false, QString(), QStringLiteral("txt")};
    case efiHTML:
        return {etHTML, true, QString(), QStringLiteral("htm")};
    case efiXML:
        return {etXML, true, QString(), QStringLiteral("xml")};
    case efiExcel:
        return {etExcel, true, QString(), QStringLiteral("xlsx")};
    // Shares the default branch, so an item such as -1 also gives comma-delimited text with the
    // extension csv.
    case efiComma:
    default:
        return {etText, false, QStringLiteral(","), QStringLiteral("csv")};
    }
}

QString GetFileExt(int Item)
{
    return ExportFormatOfItem(Item).Extension;
}

int PreselectedFormatItem(int ExportType, TExportDialogMode Mode)
{
    switch (ExportType) {
    case etExcel:
        return efiExcel;
    case etXML:
        return efiXML;
    case etHTML:
        return efiHTML;
    default:
        return Mode == edmClipboard ? efiExcel : efiComma;
    }
}

QString ExtensionOfType(int ExportType, const QString &Delimiter)
{
    switch (ExportType) {
    case etExcel:
        return QStringLiteral("xlsx");
    case etHTML:
        return QStringLiteral("htm");
    case etXML:
        return QStringLiteral("xml");
    default:
        // Tab-delimited and fixed-width text both end up as txt, in step with ExportFormatOfItem.
        return Delimiter == QLatin1String(",") ? QStringLiteral("csv") : QStringLiteral("txt");
    }
}

QString WithExtension(const QString &FileName, const QString &Extension)
{
    // Any suffix counts as an extension: "list" with "csv" becomes "list.csv", while "list.old"
    // stays as it is. An empty name stays empty rather than turning into a bare ".csv".
    if (FileName.isEmpty() || !QFileInfo(FileName).suffix().isEmpty())
        return FileName;
    return FileName + u'.' + Extension;
}

QString NewExportFileName(const QString &DefaultFolder, const QString &Extension)
{
    const QString folder =
        DefaultFolder.isEmpty() ? QDir::tempPath() : ExpandEnvVars(DefaultFolder);
    // QTemporaryFile replaces the XXXXXX with random characters and keeps what follows, so the
    // extension survives.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("export_XXXXXX.") + Extension));
    // The caller writes the export over it, so the file must outlive this routine.
    file.setAutoRemove(false);
    // Opening is what creates the file and settles its name; until then there is only the
    // template. The handle closes when the object goes out of scope, leaving an empty file behind.
    if (!file.open())
        throw Exception(QStringLiteral("Cannot create a file in ") + folder + QStringLiteral(": ") +
                        file.errorString());
    return file.fileName();
}

namespace {

/// A value on one line: its line breaks become spaces.
QString flat(const QString &text)
{
    QString result = text;
    // The pair must go first: "a\r\nb" becomes "a b", whereas replacing the single characters
    // first would leave two spaces.
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(u'\r', u' ').replace(u'\n', u' ');
    return result;
}

QString fixedCell(const QString &text, int width, bool rightAligned)
{
    // Justifying pads but does not cut, so the width has to be measured on the flattened text, as
    // fixedLengthText does.
    return rightAligned ? flat(text).rightJustified(width) : flat(text).leftJustified(width);
}

// Works in two passes: the first finds the widest flattened text of each column, the second pads
// to it. With titles "Name" and "Qty" (numeric) and the row "Al", "5", the widths are 4 and 3, so
// the row is "Al", five spaces, "5". The number of titles fixes the number of columns.
QString fixedLengthText(const TGridExportTable &Table)
{
    const int columns = int(Table.Titles.size());
    QVector<int> widths(columns, 0);
    for (int c = 0; c < columns; ++c)
        widths[c] = int(flat(Table.Titles[c]).size());
    for (const QStringList &row : Table.Rows)
        for (int c = 0; c < columns && c < row.size(); ++c)
            widths[c] = std::max(widths[c], int(flat(row[c]).size()));
    auto line = [&](const QStringList &values) {
        QStringList cells;
        // Walks the columns, not the values, so a short row still keeps its later columns in
        // position.
        for (int c = 0; c < columns; ++c)
            cells << fixedCell(c < values.size() ? values[c] : QString(), widths[c],
                               c < Table.Numeric.size() && Table.Numeric[c]);
        QString text = cells.join(u' ');
        // Trailing blanks of the last column carry nothing.
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    };
    QString text = line(Table.Titles) + QStringLiteral("\r\n");
    for (const QStringList &row : Table.Rows)
        text += line(row) + QStringLiteral("\r\n");
    return text;
}

} // namespace

QString DelimitedExportText(const TGridExportTable &Table, const QString &Delimiter)
{
    // Must come before the first character is taken, since an empty delimiter has none.
    if (Delimiter.isEmpty())
        return fixedLengthText(Table);
    // Only the first character separates fields; a longer delimiter is cut to it.
    const QChar separator = Delimiter.at(0);
    QString text = CsvLine(Table.Titles, separator) + QStringLiteral("\r\n");
    for (const QStringList &row : Table.Rows)
        text += CsvLine(row, separator) + QStringLiteral("\r\n");
    return text;
}

QString HtmlExportText(const TGridExportTable &Table)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
            Table.Title.toHtmlEscaped() + QStringLiteral("</title>\n</head>\n<body>\n");
    if (!Table.Title.isEmpty())
        html += QStringLiteral("<h3>") + Table.Title.toHtmlEscaped() + QStringLiteral("</h3>\n");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString &title : Table.Titles)
        html += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (int r = 0; r < Table.Rows.size(); ++r) {
        // Odd indexes are shaded, so the first data row is plain and the second grey.
        html += r % 2 ? QStringLiteral("<tr style=\"background-color:#eeeeee\">")
                      : QStringLiteral("<tr>");
        const QStringList &row = Table.Rows[r];
        for (int c = 0; c < Table.Titles.size(); ++c) {
            const bool numeric = c < Table.Numeric.size() && Table.Numeric[c];
            html += numeric ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            // Escaping comes before the line breaks are replaced; in the other order the inserted
            // <br> tags would themselves be escaped and show as text.
            QString cell = (c < row.size() ? row[c] : QString()).toHtmlEscaped();
            cell.replace(QLatin1String("\r\n"), QLatin1String("<br>"))
                .replace(u'\n', QLatin1String("<br>"));
            html += cell + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html;
}

QString XmlExportText(const TGridExportTable &Table)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Export"));
    writer.writeAttribute(QStringLiteral("Title"), Table.Title);
    writer.writeStartElement(QStringLiteral("Columns"));
    // Field names, not titles, set the number of columns here and in the rows below, so the two
    // sections match. A field without a title gets an empty one, and one without a numeric flag is
    // typed as text.
    for (int c = 0; c < Table.FieldNames.size(); ++c) {
        writer.writeStartElement(QStringLiteral("Column"));
        writer.writeAttribute(QStringLiteral("Name"), Table.FieldNames[c]);
        writer.writeAttribute(QStringLiteral("Title"),
                              c < Table.Titles.size() ? Table.Titles[c] : QString());
        writer.writeAttribute(QStringLiteral("Type"), c < Table.Numeric.size() && Table.Numeric[c]
                                                          ? QStringLiteral("number")
                                                          : QStringLiteral("text"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("Rows"));
    for (const QStringList &row : Table.Rows) {
        writer.writeStartElement(QStringLiteral("Row"));
        for (int c = 0; c < Table.FieldNames.size(); ++c) {
            writer.writeStartElement(QStringLiteral("Value"));
            writer.writeAttribute(QStringLiteral("Name"), Table.FieldNames[c]);
            // The stream writer escapes markup characters itself, so the raw value is passed;
            // escaping it beforehand would double it.
            writer.writeCharacters(c < row.size() ? row[c] : QString());
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    // Closes Rows, then the next call closes Export; each end call closes the innermost open
    // element.
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    // The stream writer declares no encoding for a string target; the file is UTF-8.
    xml.replace(QStringLiteral("<?xml version=\"1.0\"?>"),
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return xml;
}

void WriteGridExportFile(const TGridExportTable &Table, int ExportType, const QString &Delimiter,
                         const QString &FileName)
{
    QString text;
    switch (ExportType) {
    case etHTML:
        text = HtmlExportText(Table);
        break;
    case etXML:
        text = XmlExportText(Table);
        break;
    case etText:
        text = DelimitedExportText(Table, Delimiter);
        break;
    // etExcel lands here too, because the workbook has its own writer. Raising before the file is
    // opened leaves an existing target untouched.
    default:
        throw Exception(QStringLiteral("Unsupported export type %1").arg(ExportType));
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit. If
    // opening, writing or committing fails, the chain stops there, the exception is raised and the
    // previous file keeps its content. Without text mode the line endings go out exactly as the
    // writers built them.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") +
                        file.errorString());
}
