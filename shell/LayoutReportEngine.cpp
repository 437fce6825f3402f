/*
 * Fills a page template with the rows of a query and sends the result to a PDF file, a printer, a
 * preview, a text file or a workbook. LayoutReport holds the loaded template, its parameter values
 * and the header; Print opens the query and picks the output by the device name. The paged outputs
 * share one path: pages() turns template and rows into items placed in millimetres, and render()
 * draws them. Text and workbook output skip the layout and read the dataset itself. LoadTemplate
 * has to come first, because SetParameter and Print raise without a template and CreateAutoHeader
 * then does nothing.
 */
#include "shell/LayoutReportEngine.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Printers.h"
#include "shell/core/CustMAIN.h"
#include "shell/core/ReportLauncher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace reportpack {

using namespace layout_messages;

namespace {

inline const QString SPdfPrinterNoFile = QStringLiteral("The PDF printer has no output file.");
inline const QString SPrinterMissing = QStringLiteral("The printer %1 is not available.");
inline const QString SCannotPrint = QStringLiteral("The report could not be printed on %1.");
inline const QString SNoOutputFile = QStringLiteral("No file name was given for the report.");
inline const QString SNoSpreadsheetRows =
    QStringLiteral("The report has no query whose rows could go to a workbook.");
// Used for date fields whose token names no format of its own; "mm" is the month here.
inline const QString SDefaultDateFormat = QStringLiteral("mm/dd/yyyy");
/// The receipt forms' page: letter paper with quarter-inch margins.
constexpr double PageMarginMm = 6.35;
const QString ReportFont = QStringLiteral("DejaVu Sans");

bool isDateType(TFieldType type)
{
    return type == ftDate || type == ftDateTime || type == ftTimeStamp || type == ftOraTimeStamp ||
           type == ftTimeStampOffset;
}

// Tells which fields a token's number format applies to. A type not listed here is printed as
// plain text even when the token has a format.
bool isNumberType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftLargeint:
    case ftAutoInc:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
    case ftSingle:
        return true;
    default:
        return false;
    }
}

/// Stand for the page number and the page count until the pages are known.
const QString PageNumberMark = QStringLiteral("\uE000");
// Both marks are private-use code points, which Unicode assigns to no character, so replacing them
// later does not disturb ordinary text.
const QString PageCountMark = QStringLiteral("\uE001");
constexpr double MmPerInch = 25.4;
/// The header's text sits this far below the top of its element (a line of 10 points).
constexpr double HeaderBaselineInches = 0.18;

// An option that is missing or cannot be read gives an empty text, so a header line may be blank
// but the report still prints.
QString headerOption(const QString &name)
{
    try {
        return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}

/// The header's elements as page items, with the date and time of now.
QList<LayoutItem> headerItems(const QList<AutoHeaderElement> &header)
{
    QList<LayoutItem> items;
    // Taken once for the whole header, so that the date and the time cannot fall on different
    // sides of midnight.
    const TDateTime now = TDateTime::fromDateTime(QDateTime::currentDateTime());
    for (const AutoHeaderElement &e : header) {
        LayoutItem item;
        switch (e.kind) {
        case AutoHeaderElement::Label:
            item.text = e.text;
            break;
        case AutoHeaderElement::Date:
            item.text = DateToStr(now);
            break;
        case AutoHeaderElement::Time:
            item.text = TimeToStr(now);
            break;
        case AutoHeaderElement::PageOfPages:
            item.text = QStringLiteral("Page %1 of %2").arg(PageNumberMark, PageCountMark);
            break;
        }
        item.pointSize = e.pointSize;
        item.bold = e.bold;
        // Inches become millimetres, and y is the baseline of the text: an element at 0.25 inches
        // lands at (0.25 + 0.18) * 25.4 = 10.922 mm.
        item.y = (e.top + HeaderBaselineInches) * MmPerInch;
        item.x = e.left * MmPerInch;
        if (e.align == AutoHeaderElement::Centre) {
            item.alignCenter = true;
            // For centred text x is the middle of the element, and render() moves the text back by
            // half its width. Left 1 and width 6 give (1 + 3) * 25.4 = 101.6 mm.
            item.x = (e.left + e.width / 2) * MmPerInch;
        } else if (e.align == AutoHeaderElement::Right) {
            item.alignRight = true;
            // For right-aligned text x is the right edge: left 5.75 and width 2 give 7.75 * 25.4 =
            // 196.85 mm.
            item.x = (e.left + e.width) * MmPerInch;
        }
        items << item;
    }
    return items;
}

// Gives the text for one token. The row's own fields are looked up first, so a column with the
// page number's name wins over the page number. Any other unknown name raises, also when there is
// no row at all.
QString fieldText(TDataSet *row, const QString &name, const QString &format)
{
    TField *field = row ? row->FindField(name) : nullptr;
    if (!field && name.compare(PageNumberField, Qt::CaseInsensitive) == 0)
        return PageNumberMark;
    if (!field)
        throw Exception(SUnknownField.arg(name));
    // An empty dataset prints blanks instead of failing, but only after the name has been checked,
    // so a misspelt field shows up even without data.
    if (row->IsEmpty() || field->IsNull())
        return QString();
    const TFieldType type = field->DataType();
    if (isDateType(type))
        return FormatDateTime(format.isEmpty() ? SDefaultDateFormat : format, field->AsDateTime());
    // A number without a format falls through to its plain text below.
    if (isNumberType(type) && !format.isEmpty())
        return type == ftFloat || type == ftExtended || type == ftSingle
                   ? FormatFloat(format, field->AsFloat())
                   : FormatFloat(format, field->AsCurrency());
    // CHAR columns come padded with blanks.
    QString text = field->AsString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

/// The template's items with their tokens filled from the row.
QList<LayoutItem> resolvedItems(const LayoutTemplate &layout, TDataSet *row)
{
    // Works on a copy, so the template keeps its tokens and can be filled again for the next
    // print.
    QList<LayoutItem> items = layout.items;
    for (LayoutItem &item : items) {
        if (item.kind == LayoutItem::Text)
            item.text =
                fillLayoutText(item.text, [row](const QString &name, const QString &format) {
                    return fieldText(row, name, format);
                });
    }
    return items;
}

// Has to run before render() starts painting, so that the first page already has this layout. The
// painter's origin then lies inside the margins, which is why item positions count from the margin
// corner and not from the paper's edge.
void setUpPage(QPagedPaintDevice &device, bool landscape)
{
    device.setPageSize(QPageSize(QPageSize::Letter));
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm),
                          QPageLayout::Millimeter);
}

using LayoutPages = QList<QList<LayoutItem>>;

/// The pages of a report: the items outside the band filled from the first row on every page,
/// and one band per row placed in the band's columns and lines.
LayoutPages resolvedPages(const LayoutTemplate &layout, TDataSet *query)
{
    const bool rowsToRead = query && query->Active();
    // The items outside the band are filled from the current row, so the cursor must stand on the
    // first row before they are resolved.
    if (rowsToRead)
        query->First();
    const QList<LayoutItem> fixed = resolvedItems(layout, query);
    // There is one page from the start, so a report without a band or without rows still prints
    // its fixed items.
    LayoutPages pages{fixed};
    const LayoutRows &rows = layout.rows;
    if (!rows.present || !rowsToRead)
        return pages;
    // A band from 12.7 to 266.7 mm with rows of 25.4 mm holds 254 / 25.4 = 10 lines; with three
    // columns that is 30 rows a page. The tiny addend keeps a quotient such as 9.9999999999 from
    // being cut to 9, and a band lower than one row still gets one line.
    const int linesPerPage = qMax(1, int((rows.bottom - rows.top) / rows.height + 1e-9));
    const int perPage = linesPerPage * rows.columns;
    int slot = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        // A page is added only when a further row needs it. With 30 places, 30 rows stay on one
        // page and the 31st opens the second, so no empty page follows a full one.
        if (slot == perPage) {
            pages << fixed;
            slot = 0;
        }
        const double dx = (slot % rows.columns) * rows.columnWidth;
        const double dy = rows.top + (slot / rows.columns) * rows.height;
        // Taken by value, as the shift below must not build up in the template from row to row.
        for (LayoutItem item : rows.items) {
            if (item.kind == LayoutItem::Text)
                item.text =
                    fillLayoutText(item.text, [query](const QString &name, const QString &format) {
                        return fieldText(query, name, format);
                    });
            item.x += dx;
            // The second end point moves along with the first, so a ruled line keeps its length
            // and direction.
            item.x2 += dx;
            item.y += dy;
            item.y2 += dy;
            pages.last() << item;
        }
        ++slot;
    }
    // Leaves the cursor on the first row again, as the loop has run it to the end.
    query->First();
    return pages;
}

// Draws the resolved pages on the device; where is only used to name the target when painting
// cannot start.
void render(QPagedPaintDevice &device, const LayoutPages &pages, const QString &where)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(SCannotPrint.arg(where));
    // The horizontal resolution serves both directions. At 300 dots per inch this is about 11.81
    // dots per mm, so 101.6 mm becomes 1200 dots.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int page = 0; page < pages.size(); ++page) {
        // Starting the painter has already opened the first page; calling this for page 0 would
        // put a blank sheet in front.
        if (page > 0)
            device.newPage();
        for (const LayoutItem &item : pages.at(page)) {
            if (item.kind == LayoutItem::Line) {
                painter.setPen(QPen(Qt::black, 0.3 * dotsPerMm));
                painter.drawLine(QPointF(item.x * dotsPerMm, item.y * dotsPerMm),
                                 QPointF(item.x2 * dotsPerMm, item.y2 * dotsPerMm));
                continue;
            }
            QFont font(ReportFont);
            font.setPointSizeF(item.pointSize);
            font.setBold(item.bold);
            painter.setFont(font);
            painter.setPen(Qt::black);
            double x = item.x * dotsPerMm;
            // The width is measured for this device, so it is in the same dots as x; screen
            // metrics would misplace the text on a high-resolution printer.
            if (item.alignRight)
                x -= QFontMetricsF(font, &device).horizontalAdvance(item.text);
            else if (item.alignCenter)
                x -= QFontMetricsF(font, &device).horizontalAdvance(item.text) / 2;
            painter.drawText(QPointF(x, item.y * dotsPerMm), item.text);
        }
    }
    painter.end();
}

// Keeps a null value apart from an empty one: null binds SQL NULL, while an empty string for a
// text parameter stays an empty string. Dates are expected in ISO form, such as 2024-03-31.
void bindParameter(TQuery &query, const LayoutParameter &parameter, const QString &value)
{
    TParam &param = query.ParamByName(parameter.name);
    if (value.isNull()) {
        param.Clear();
        return;
    }
    switch (parameter.type) {
    case LayoutParameterType::Integer:
        param.SetAsInteger(value.toInt());
        break;
    case LayoutParameterType::Date:
        param.SetAsDate(TDateTime::fromDate(QDate::fromString(value, Qt::ISODate)));
        break;
    case LayoutParameterType::String:
        param.SetAsString(value);
        break;
    }
}

} // namespace

QList<AutoHeaderElement> AutoHeaderElements(const AutoHeaderText &Text, double PaperWidth,
                                            double LeftMargin, double RightMargin)
{
    const double w = PaperWidth - LeftMargin - RightMargin;
    using E = AutoHeaderElement;
    QList<E> elements;
    const auto add = [&elements](const QString &name, E::Kind kind, const QString &text, double top,
                                 double left, double width, E::Align align, bool bold, int points) {
        E e;
        e.name = name;
        e.kind = kind;
        e.text = text;
        e.top = top;
        e.left = left;
        e.width = width;
        e.height = 0.25;
        e.align = align;
        e.bold = bold;
        e.pointSize = points;
        elements << e;
    };
    add(QStringLiteral("Date"), E::Date, QString(), 0, 0, 1, E::Default, false, 10);
    add(QStringLiteral("Time"), E::Time, QString(), 0.25, 0, 1, E::Default, false, 10);
    // User, Line2 and Line3 are left out when empty; the others keep their place, since the
    // positions are fixed and do not close up.
    if (!Text.userCode.isEmpty())
        add(QStringLiteral("User"), E::Label, QStringLiteral("User: ") + Text.userCode, 0, 1, 1,
            E::Default, false, 10);
    add(QStringLiteral("ReportName"), E::Label, Text.reportName, 0, 1, w - 2, E::Centre, true, 12);
    add(QStringLiteral("Line1"), E::Label, Text.line1, 0.25, 1, w - 2, E::Centre, true, 10);
    if (!Text.line2.isEmpty())
        add(QStringLiteral("Line2"), E::Label, Text.line2, 0.5, 1, w - 2, E::Centre, false, 10);
    if (!Text.line3.isEmpty())
        add(QStringLiteral("Line3"), E::Label, Text.line3, 0.75, 1, w - 2, E::Centre, false, 10);
    add(QStringLiteral("PageInfo"), E::PageOfPages, QString(), 0, w - 2.25, 2, E::Right, false, 10);
    return elements;
}

// Swaps the extension for ".pdf", or appends it when there is none. A dot counts only after the
// last slash of either kind: "out/report.raf" gives "out/report.pdf", while "data.old/report"
// gives "data.old/report.pdf" with the folder name intact.
QString LayoutArchiveFileName(const QString &ArchiveFileName)
{
    const int slash = qMax(ArchiveFileName.lastIndexOf(QLatin1Char('/')),
                           ArchiveFileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = ArchiveFileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? ArchiveFileName.left(dot) : ArchiveFileName) + QStringLiteral(".pdf");
}

// Works out the header once and keeps it for later prints; the date, time and page numbers are
// filled in at print time. An empty ReportName becomes the template's file name, and an empty
// Line1 the option's text.
void LayoutReport::CreateAutoHeader(const QString &ReportName, const QString &Line1,
                                    const QString &UserCode)
{
    if (!m_template)
        return;
    AutoHeaderText text;
    text.reportName = ReportName.isEmpty() ? QFileInfo(m_templateFile).fileName() : ReportName;
    text.line1 = Line1.isEmpty() ? headerOption(QStringLiteral("Line1Info")) : Line1;
    text.line2 = headerOption(QStringLiteral("Line2Info"));
    text.line3 = headerOption(QStringLiteral("Line3Info"));
    text.userCode = UserCode;
    const double margin = PageMarginMm / MmPerInch;
    // Widths of letter paper in inches, lying or standing, matching the page that setUpPage()
    // sets.
    const double paper = m_template->landscape ? 11.0 : 8.5;
    m_header = AutoHeaderElements(text, paper, margin, margin);
}

// Needs a loaded template, which Print checks before it gets here.
LayoutPages LayoutReport::pages(TDataSet *query) const
{
    LayoutPages pages = resolvedPages(*m_template, query);
    const QList<LayoutItem> header = headerItems(m_header);
    // The count is known only now that the rows are spread over pages, which is why the marks stay
    // in the text until this point.
    const QString count = QString::number(pages.size());
    for (int page = 0; page < pages.size(); ++page) {
        // Added before the marks are replaced, so that the header's page line is filled too: on
        // the third of five pages it reads "Page 3 of 5".
        pages[page] << header;
        for (LayoutItem &item : pages[page]) {
            item.text.replace(PageNumberMark, QString::number(page + 1));
            item.text.replace(PageCountMark, count);
        }
    }
    return pages;
}

// Writes the dataset's columns, not the page layout: a line of field names and then one line per
// row. The type is "fixed" or "tab" in any letter case; anything else gives comma-separated
// values.
void LayoutReport::printToText(const QString &fileName, TDataSet *rows) const
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    const QString type = m_textFileType.toLower();
    const bool fixed = type == QLatin1String("fixed");
    const QChar separator = type == QLatin1String("tab") ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList names;
    QList<QStringList> lines;
    if (rows && rows->Active()) {
        for (TField *field : rows->Fields())
            names << field->FieldName();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList values;
            for (TField *field : rows->Fields()) {
                QString value = field->IsNull() ? QString() : field->AsString();
                // Trailing blanks are dropped here, before the widths are measured, so padded
                // columns do not widen the fixed layout.
                while (value.endsWith(QLatin1Char(' ')))
                    value.chop(1);
                values << value;
            }
            lines << values;
        }
        rows->First();
    }
    QString text;
    if (fixed) {
        QList<int> widths;
        // Each width starts with the column's name and grows to its longest value, so the heading
        // fits as well.
        for (const QString &name : names)
            widths << name.size();
        for (const QStringList &line : lines)
            for (int i = 0; i < line.size(); ++i)
                widths[i] = qMax(widths[i], int(line[i].size()));
        const auto fixedLine = [&widths](const QStringList &values) {
            QString out;
            // Columns are padded to their width plus one blank, except the last. A column "ID"
            // whose longest value is "1234" has width 4 and takes 5 characters.
            for (int i = 0; i < values.size(); ++i)
                out += i + 1 < values.size() ? values[i].leftJustified(widths[i] + 1) : values[i];
            return out;
        };
        text += fixedLine(names) + QStringLiteral("\r\n");
        for (const QStringList &line : lines)
            text += fixedLine(line) + QStringLiteral("\r\n");
    } else {
        text += CsvLine(names, separator) + QStringLiteral("\r\n");
        for (const QStringList &line : lines)
            text += CsvLine(line, separator) + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(file.errorString());
}

// Also drops the parameter values. LoadTemplate calls this, so parameters have to be set after
// loading.
void LayoutReport::NewTemplate()
{
    m_template.reset();
    m_templateText.clear();
    m_parameters.clear();
}

void LayoutReport::LoadTemplate()
{
    // Emptying first means that when the loading fails, no earlier template is left to be printed
    // by mistake.
    NewTemplate();
    m_template = loadLayoutTemplate(m_templateFile);
    // The raw text is kept beside the parsed template because SaveToFile writes that text.
    QFile file(m_templateFile);
    if (file.open(QIODevice::ReadOnly))
        m_templateText = QString::fromUtf8(file.readAll());
}

void LayoutReport::SaveToFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(m_templateText.toUtf8()) < 0)
        throw Exception(file.errorString());
}

void LayoutReport::SetParameter(const QString &Name, const QString &Value)
{
    const LayoutParameter *parameter = m_template ? m_template->parameter(Name) : nullptr;
    if (!parameter)
        throw Exception(SUnknownParameter.arg(Name));
    // Stored under the template's own spelling of the name, which is the key that Print looks up.
    m_parameters.insert(parameter->name, Value);
}

// Gives the loaded template's query as lines. SetSQLText joins them with the same line break and
// changes the template in place, so the next Print runs the new text.
QStringList LayoutReport::QuerySQL::SQLText() const
{
    return m_report.m_template ? m_report.m_template->sql.split(QLatin1Char('\n')) : QStringList();
}

void LayoutReport::QuerySQL::SetSQLText(const QStringList &Lines)
{
    if (m_report.m_template)
        m_report.m_template->sql = Lines.join(QLatin1Char('\n'));
}

// Returns null when there is no template or it has no query. The object is part of the report, so
// the caller must neither free it nor keep it longer than the report.
IRBSQL *LayoutReport::FirstQueryViewSQL()
{
    return m_template && !m_template->sql.isEmpty() ? &m_querySQL : nullptr;
}

// Draws the items outside the band for the row on a single page, without the automatic header. It
// needs a loaded template and leaves the page set-up to the caller.
void LayoutReport::renderPage(QPagedPaintDevice &device, TDataSet *row) const
{
    render(device, {resolvedItems(*m_template, row)}, m_device);
}

// Opens the template's query, if it has one, with the parameters bound, and hands the rows to the
// output chosen by the device name, compared without regard to case. An unknown device raises.
void LayoutReport::Print()
{
    if (!m_template)
        throw Exception(SNoTemplate);
    std::unique_ptr<TQuery> query;
    if (!m_template->sql.isEmpty()) {
        query = std::make_unique<TQuery>();
        query->SetDatabaseName(reportlauncher::ReportDatabaseName);
        query->SQL().SetText(m_template->sql);
        // A parameter that was never set yields a null string here and so is bound as SQL NULL.
        for (const LayoutParameter &parameter : m_template->parameters)
            bindParameter(*query, parameter, m_parameters.value(parameter.name));
        query->Open();
    }
    // Declared after the query, so it runs before the query is destroyed, and it does so on an
    // exception too.
    const th::ScopeGuard close([&query] {
        if (query)
            query->Close();
    });
    // Rows supplied from outside take precedence over the template's own query.
    TDataSet *rows = m_rows ? m_rows : query.get();
    // -1 means there was no open dataset to count, as distinct from 0 for a query without rows.
    m_recordCount = rows && rows->Active() ? rows->RecordCount() : -1;
    const auto device = [this](const char *name) {
        return m_device.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (device("PDF"))
        printToPdf(m_textFile, rows);
    else if (device("ArchiveFile"))
        printToPdf(LayoutArchiveFileName(m_textFile), rows);
    else if (device("TextFile"))
        printToText(m_textFile, rows);
    else if (device("XLSData") || device("XlsxData")) {
        if (!rows || !rows->Active())
            throw Exception(SNoSpreadsheetRows);
        // An empty result is the export's sign of failure and is turned into an exception here.
        if (ExportDatasetToMSExcel(rows, m_textFile).isEmpty())
            throw Exception(genutil_export_messages::SExportFailed);
    } else if (device("Printer"))
        printToPrinter(rows);
    else if (device("Screen"))
        printToScreen(rows);
    else
        throw Exception(custmain::SFeatureNotEnabled);
}

void LayoutReport::printToPdf(const QString &fileName, TDataSet *row) const
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    // The pages are resolved before the writer is created, so an unknown field raises before any
    // output is started.
    const LayoutPages items = pages(row);
    QPdfWriter writer(fileName);
    // Positions are scaled by the device's resolution in render(), so this number affects fineness
    // and not placement.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tallyhall"));
    if (!m_documentName.isEmpty())
        writer.setTitle(m_documentName);
    setUpPage(writer, m_template->landscape);
    render(writer, items, fileName);
}

void LayoutReport::printToPrinter(TDataSet *row)
{
    // The routing has made its printer the program's printer: this job takes that printer's
    // copies, paper source and duplex; page size and orientation stay the template's.
    TPrinter *current = Printer();
    // Applies when the program's current printer is the PDF one and this report names either no
    // printer or that same one.
    const bool routedPdf = current->IsPdfPrinter() &&
                           (m_printer.isEmpty() ||
                            m_printer.compare(current->PrinterName(), Qt::CaseInsensitive) == 0);
    if (routedPdf) {
        printToPdf(LogicalPdfOutputFile(), row);
        return;
    }
    // Reached when the report names the PDF printer while another one is current. The target file
    // then comes from the registry, and both the switch "1" and a file name are required.
    if (m_printer.compare(reportlauncher::TallyhallPdfPrinter, Qt::CaseInsensitive) == 0) {
        // The PDF printer driver writes where the switch says, without asking.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        const QString target = registry.ReadString(reportlauncher::OutputFileValue);
        if (registry.ReadString(reportlauncher::ByPassSaveAsValue) != QLatin1String("1") ||
            target.isEmpty())
            throw Exception(SPdfPrinterNoFile);
        printToPdf(target, row);
        return;
    }
    const LayoutPages items = pages(row);
    QPrinter printer(QPrinter::HighResolution);
    const QString printerName = m_printer.isEmpty() ? current->PrinterName() : m_printer;
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    // The copies, paper source and duplex belong to the current printer, so they are taken over
    // only when the job really goes there; another printer keeps its own settings.
    if (printerName == current->PrinterName()) {
        const QPrinter *settings = current->QtPrinter();
        printer.setCopyCount(settings->copyCount());
        printer.setCollateCopies(settings->collateCopies());
        printer.setPaperSource(settings->paperSource());
        printer.setDuplex(settings->duplex());
    }
    bool askForPrinter = m_showPrintDialog;
    // Without a print system Qt falls back to a PDF writer with no file.
    if (!printer.isValid() || printer.outputFormat() == QPrinter::PdfFormat) {
        // Printers exist but the wanted one cannot be used: this raises, so the job does not end
        // up unnoticed in a PDF file.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            throw Exception(SPrinterMissing.arg(m_printer));
        // No printer is installed at all: the print dialog still offers a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (!folder.exists())
            folder.setPath(QDir::homePath());
        // Proposes the template's name without its last extension: "receipt.v2.txt" becomes
        // "receipt.v2.pdf" in the documents folder, or in the home folder when that does not
        // exist.
        printer.setOutputFileName(
            folder.filePath(QFileInfo(m_templateFile).completeBaseName() + QStringLiteral(".pdf")));
        // Asked for even when the caller switched the dialog off, so the user sees and can change
        // where the file goes.
        askForPrinter = true;
    }
    printer.setFontEmbeddingEnabled(true);
    // Set after the printer's settings were copied, so that the template's size and orientation
    // hold, and before the dialog, so that it opens with them.
    setUpPage(printer, m_template->landscape);
    if (askForPrinter) {
        QPrintDialog dialog(&printer);
        // Cancelling is a normal end: nothing is printed and nothing is raised.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    render(printer, items, printer.printerName());
}

void LayoutReport::printToScreen(TDataSet *row) const
{
    // Resolved now because the preview outlives this call and Print closes the query as soon as it
    // returns. The handler below captures the finished pages by value and needs neither the
    // dataset nor this report.
    const LayoutPages items = pages(row);
    // A preview asked for from a modal window (the label wizard) belongs to it, or that window
    // would block it until it closes.
    auto *preview = new QPrintPreviewDialog(QApplication::activeModalWidget());
    // The preview is not modal and nobody keeps a pointer to it, so it has to delete itself when
    // closed.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(m_documentName.isEmpty() ? m_templateFile : m_documentName);
    const bool landscape = m_template->landscape;
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [items, landscape](QPrinter *printer) {
                         // The signal can come again while the preview is open, so the page is set
                         // up anew each time before drawing.
                         setUpPage(*printer, landscape);
                         try {
                             render(*printer, items, printer->printerName());
                         } catch (const Exception &) {
                             // The preview stays empty; nothing may leave the event loop.
                         }
                     });
    // Returns at once; the painting happens later from the event loop.
    preview->showMaximized();
}

std::shared_ptr<IReportPackReport> LayoutReportEngine::CreateReport()
{
    return std::make_shared<LayoutReport>();
}

// This engine has no designer and cannot print archives, so both requests raise the "not enabled"
// message instead of doing nothing.
void LayoutReportEngine::OpenDesigner(const TRBDesignRequest &)
{
    throw Exception(custmain::SFeatureNotEnabled);
}

void LayoutReportEngine::PrintArchive(const QString &, const QString &)
{
    throw Exception(custmain::SFeatureNotEnabled);
}

// Templates here carry a single query of their own and no pipelines, so callers have to be ready
// for null.
IRBSQL *LayoutReportEngine::PipelineSQL(QObject *, const QString &)
{
    return nullptr;
}

} // namespace reportpack

// The engine is a local static, made on the first call and kept until the program ends, so the
// pointer handed over stays valid. Calling this again installs the same object.
void InstallLayoutReportEngine()
{
    static reportpack::LayoutReportEngine engine;
    SetReportPackEngine(&engine);
}
