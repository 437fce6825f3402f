#include "reportwriter/kzwReportPack.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/ReportDataView.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Printers.h"
#include "querytool/core/kzwDataSetRows.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwFontMeasure.h"
#include "reportwriter/kzwPackDesigner.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwPreviewToolbar.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cmath>

namespace reportpack {

using namespace messages;

namespace {

inline const QString SPdfPrinterNoFile = QStringLiteral("The PDF printer has no output file.");
inline const QString SPrinterMissing = QStringLiteral("The printer %1 is not available.");
inline const QString SCannotPrint = QStringLiteral("The report could not be printed on %1.");
inline const QString SNotRun = QStringLiteral("The report %1 could not be run.");
inline const QString SNoOutputFile = QStringLiteral("No file name was given for the report.");
inline const QString SNoSpreadsheetRows =
    QStringLiteral("The report has no query whose rows could go to a workbook.");
inline const QString SMissingFile = QStringLiteral("the file does not exist");
inline const QString SCannotOpenArchive = QStringLiteral("The archive %1 could not be opened: %2");
inline const QString SNotAnArchive = QStringLiteral("not an archive of the report writer");
inline const QString SNoSuchDevice = QStringLiteral("The report pack has no device \"%1\".");
/// The pack's reports have always shown a date column without a format this way.
inline const QString SDefaultDateFormat = QStringLiteral("mm/dd/yyyy");
/// New reports: letter paper with quarter-inch margins.
constexpr double PageMarginInches = 0.25;
const QString ReportFont = QStringLiteral("DejaVu Sans");

bool isDateType(TFieldType type)
{
    return type == ftDate || type == ftDateTime || type == ftTimeStamp || type == ftOraTimeStamp ||
           type == ftTimeStampOffset;
}

QString headerOption(const QString &name)
{
    try {
        return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}

TFieldType printedType(TFieldType type)
{
    switch (type) {
    case ftFMTBcd:
        return ftBCD;
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftTimeStampOffset:
        return ftDateTime;
    default:
        return type;
    }
}

/// "NAME=value" entries: the value of the name (any case), or a null string.
QString entryValue(const QStringList &entries, const QString &name, QString *declaredName = nullptr)
{
    for (const QString &entry : entries) {
        const int equals = entry.indexOf(u'=');
        const QString key = (equals < 0 ? entry : entry.left(equals)).trimmed();
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (declaredName)
            *declaredName = key;
        return equals < 0 ? QString(QLatin1String("")) : entry.mid(equals + 1).trimmed();
    }
    return QString();
}

void bindParameter(TQuery &query, const QString &name, const QString &type, const QString &value)
{
    TParam &param = query.ParamByName(name);
    if (value.isNull()) {
        param.Clear();
        return;
    }
    if (type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
        param.SetAsInteger(value.toInt());
    else if (type.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0)
        param.SetAsDate(TDateTime::fromDate(QDate::fromString(value, Qt::ISODate)));
    else
        param.SetAsString(value);
}

/// The report's column formats on the rows for one run; the caller's own formats come back
/// afterwards.
class ColumnFormats
{
public:
    ColumnFormats(TDataSet *rows, const QStringList &formats)
    {
        if (!rows || !rows->Active())
            return;
        for (TField *field : rows->Fields()) {
            // The engine prints a column by the type code the query tool would give it: the
            // engine's exact decimals and time stamps take the codes of the tool's decimals
            // and dates.
            const TFieldType code = printedType(field->DataType());
            if (field->Tag() <= 0 && code != field->DataType()) {
                m_tags.append(field);
                field->SetTag(int(code));
            }
            QString format = entryValue(formats, field->FieldName());
            if (format.isNull() && field->DisplayFormat().isEmpty() &&
                isDateType(field->DataType()))
                format = SDefaultDateFormat;
            if (format.isNull())
                continue;
            m_saved.append({field, field->DisplayFormat()});
            field->SetDisplayFormat(format);
        }
    }
    ~ColumnFormats()
    {
        for (const auto &[field, format] : m_saved)
            field->SetDisplayFormat(format);
        for (TField *field : m_tags)
            field->SetTag(0);
    }
    ColumnFormats(const ColumnFormats &) = delete;
    ColumnFormats &operator=(const ColumnFormats &) = delete;

private:
    QList<QPair<TField *, QString>> m_saved;
    QList<TField *> m_tags;
};

/// Keeps the messages of the report reader instead of showing them.
class ReaderMessages : public NonInteractivePromptService
{
public:
    TModalResult messageDlg(const QString &, const QString &text, TMsgDlgType,
                            TMsgDlgButtons, TMsgDlgBtn) override
    {
        texts << text;
        return mrOk;
    }
    QStringList texts;
};

bool deviceIs(const QString &device, const char *name)
{
    return device.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

/// Runs `action` with the report writer's message boxes kept instead of shown (the pack's
/// callers are told by an exception); answers what they said.
template <typename Action> QStringList keepingMessages(Action &&action)
{
    ReaderMessages kept;
    PromptService *previous = &Prompts();
    SetPromptService(&kept);
    const th::ScopeGuard restore([previous] { SetPromptService(previous); });
    action();
    return kept.texts;
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw Exception(file.errorString());
}

/// Opens an archive of the report writer in the preview; raises when it cannot.
void openArchive(TkzwPreview &preview, const QString &fileName)
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    if (!QFileInfo(fileName).isFile())
        throw Exception(SCannotOpenArchive.arg(fileName, SMissingFile));
    bool opened = false;
    const QStringList said =
        keepingMessages([&] { opened = preview.OpenReport(fileName, QString()); });
    if (!opened)
        throw Exception(
            SCannotOpenArchive.arg(fileName, said.isEmpty() ? SNotAnArchive : said.join(u' ')));
}

/// A window of its own for a preview (closing it deletes it). A preview asked for from a modal
/// window (the label wizard) belongs to it, or that window would block it until it closes.
std::pair<QDialog *, TkzwPreview *> newPreviewWindow(const QString &title)
{
    auto *window = new QDialog(QApplication::activeModalWidget());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("ReportPackPreview"));
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new TkzwPreviewToolbar(window);
    auto *preview = new TkzwPreview(window);
    preview->setObjectName(QStringLiteral("kzwPreview"));
    toolbar->SetPreview(preview);
    toolbar->SetEnableOpen(false);
    layout->addWidget(toolbar);
    layout->addWidget(preview, 1);
    return {window, preview};
}

/// Where the pages of the "Printer" device go: the program's PDF printer and the PDF printer
/// driver write a PDF file, any other printer prints them.
struct PrinterRoute
{
    QString pdfFile;     ///< the PDF printer's file; empty for a printer
    QString printerName; ///< the printer to print on for this job; empty: the current one
};

/// The route of a job for `printerName` (empty: the program's printer as the routing left it).
/// Raises EAbort when the user chose no file for the PDF printer, Exception when the PDF printer
/// driver has no file or the printer is not there.
PrinterRoute routeOf(const QString &printerName)
{
    TPrinter *current = Printer();
    if (current->IsPdfPrinter() &&
        (printerName.isEmpty() ||
         printerName.compare(current->PrinterName(), Qt::CaseInsensitive) == 0))
        return {LogicalPdfOutputFile(), QString()};
    if (printerName.compare(reportlauncher::TallyhallPdfPrinter, Qt::CaseInsensitive) == 0) {
        // The PDF printer driver writes where the switch says, without asking.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        const QString target = registry.ReadString(reportlauncher::OutputFileValue);
        if (registry.ReadString(reportlauncher::ByPassSaveAsValue) != QLatin1String("1") ||
            target.isEmpty())
            throw Exception(SPdfPrinterNoFile);
        return {target, QString()};
    }
    const bool other = !printerName.isEmpty() &&
                       printerName.compare(current->PrinterName(), Qt::CaseInsensitive) != 0;
    if (other && !current->Printers().contains(printerName, Qt::CaseInsensitive))
        throw Exception(SPrinterMissing.arg(printerName));
    return {QString(), other ? printerName : QString()};
}

/// Prints the preview's pages on the route, `copies` times: a PDF printer writes the pages
/// that many times over, a printer gets the job's copy count (the print dialog shows it). The
/// routing has made its printer the program's printer: the job takes that printer's paper
/// source and duplex; page size and orientation stay the report's.
void printRouted(TkzwPreview &preview, const PrinterRoute &route, bool showDialog, int copies)
{
    if (!route.pdfFile.isEmpty()) {
        preview.PdfCopies = copies;
        if (!preview.PrintPages(false, 0, 0, route.pdfFile))
            throw Exception(SCannotPrint.arg(route.pdfFile));
        return;
    }
    TPrinter *current = Printer();
    const QString previousName = current->PrinterName();
    const int previousCopies = current->Copies();
    if (!route.printerName.isEmpty())
        current->SetPrinterName(route.printerName);
    current->SetCopies(copies);
    const th::ScopeGuard restore([&] {
        current->SetCopies(previousCopies);
        if (!route.printerName.isEmpty())
            current->SetPrinterName(previousName);
    });
    preview.PrintPages(showDialog, 0, 0, QString());
}

// ---- The pages as text documents ------------------------------------------------------------

/// A text of a printed page, where it stands (pixels of the store from the paper's top-left)
/// and in which font.
struct PageText
{
    QRect rect;
    QString text;
    QString font;
    int points = 10;
    quint8 style = 0; ///< 1 bold, 2 italic, 4 underline, 8 struck out
    quint8 align = 0; ///< 0 left, 1 centred, 2 right
    bool wraps = false;
};

struct PrintedPages
{
    double width = 8.5; ///< inches
    double height = 11;
    int pixelsPerInch = 96;
    QList<QList<PageText>> pages;
};

/// The texts of every page of the preview's store, in the order they were drawn, with the font
/// each was drawn in (each page starts in 10-point Arial, as the preview draws it). Lines,
/// shapes and pictures are left out.
PrintedPages printedTexts(TkzwPreview &preview)
{
    PrintedPages result;
    TKzwTempStore *store = preview.TempStore();
    if (!store)
        return result;
    result.width = preview.PageWidth();
    result.height = preview.PageHeight();
    result.pixelsPerInch = qMax(1, preview.StoredPixelsPerInch());
    for (int number = 1; number <= preview.PageCount(); ++number) {
        QList<PageText> &texts = result.pages.emplace_back();
        TKzwPageRecord page;
        if (!store->ReadPageData(number, page))
            continue;
        QString font = QStringLiteral("Arial");
        int points = 10;
        quint8 style = 0;
        TKzwItemRecord item;
        for (int i = 0; i < page.NumberOfObjects && store->ReadItem(item); ++i) {
            if (item.ItemType == kzwItemFont || item.ItemType == kzwItemBarcodeFont) {
                if (item.ItemType != kzwItemFont || item.FontLength > 0 || item.FontSize > 0) {
                    style = item.FontStyle;
                    if (item.FontSize > 0)
                        points = item.FontSize;
                    if (item.FontLength > 0)
                        font = store->ReadString(item.FontStart, item.FontLength);
                }
            } else if (item.ItemType == kzwItemLabel) {
                const QString text = store->ReadString(item.LabelStart, item.LabelLength);
                if (text.trimmed().isEmpty())
                    continue;
                texts.append({QRect(QPoint(item.Left, item.Top), QPoint(item.Right, item.Bottom)),
                              text, font, points, style, item.Alignment,
                              item.LineWrap != kzwLineWrapSingle});
            }
        }
    }
    return result;
}

/// A font name as a document may name it: letters, digits, blanks, hyphens and underscores.
QString plainFontName(const QString &name)
{
    QString plain;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
            plain += c;
    return plain.trimmed().isEmpty() ? QStringLiteral("Arial") : plain.trimmed();
}

/// The pages as an HTML document: each page a box of the paper's size, each text placed where
/// it prints, in its font.
QByteArray htmlOfPages(const PrintedPages &pages, const QString &title)
{
    const auto inches = [&pages](double pixels) {
        return QString::number(pixels / pages.pixelsPerInch, 'f', 3) + QStringLiteral("in");
    };
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
        title.toHtmlEscaped() +
        QStringLiteral("</title>\n<style>\n"
                       "body{margin:0;background:#e0e0e0}\n"
                       ".page{position:relative;overflow:hidden;margin:0.25in auto;"
                       "background:#fff;page-break-after:always}\n"
                       ".page div{position:absolute;overflow:hidden;line-height:1.15}\n"
                       "</style>\n</head>\n<body>\n");
    for (const QList<PageText> &page : pages.pages) {
        html +=
            QStringLiteral("<div class=\"page\" style=\"width:%1in;height:%2in\">\n")
                .arg(QString::number(pages.width, 'f', 3), QString::number(pages.height, 'f', 3));
        for (const PageText &t : page) {
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(inches(t.rect.left()), inches(t.rect.top()),
                                     inches(t.rect.width()), inches(t.rect.height()));
            style += QStringLiteral("font-family:'%1';font-size:%2pt;")
                         .arg(plainFontName(t.font))
                         .arg(t.points);
            if (t.style & 1)
                style += QStringLiteral("font-weight:bold;");
            if (t.style & 2)
                style += QStringLiteral("font-style:italic;");
            if (t.style & 12)
                style += QStringLiteral("text-decoration:%1;")
                             .arg((t.style & 4) && (t.style & 8)
                                      ? QStringLiteral("underline line-through")
                                  : (t.style & 4) ? QStringLiteral("underline")
                                                  : QStringLiteral("line-through"));
            if (t.align == 1 || t.align == 2)
                style += t.align == 1 ? QStringLiteral("text-align:center;")
                                      : QStringLiteral("text-align:right;");
            style += t.wraps ? QStringLiteral("white-space:pre-wrap")
                             : QStringLiteral("white-space:pre");
            html += QStringLiteral("<div style=\"") + style + QStringLiteral("\">") +
                    t.text.toHtmlEscaped() + QStringLiteral("</div>\n");
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

/// Text for an RTF group: the control characters escaped, other characters beyond ASCII as
/// Unicode escapes (with "?" for readers without them), line breaks as RTF line breaks.
QString rtfText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += QLatin1Char('\\') + c;
        else if (c == u'\n')
            out += QStringLiteral("\\line ");
        else if (c == u'\t')
            out += QStringLiteral("\\tab ");
        else if (code < 0x20)
            continue;
        else if (code < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(code));
    }
    return out;
}

/// The texts of a page in lines, top down: a text whose top lies within half the height of a
/// line's first text below that text's top shares its line; a line's texts run left to right.
QList<QList<PageText>> linesOf(QList<PageText> texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const PageText &a, const PageText &b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top()
                                            : a.rect.left() < b.rect.left();
    });
    QList<QList<PageText>> lines;
    for (const PageText &t : std::as_const(texts)) {
        if (!lines.isEmpty()) {
            const QRect &first = lines.last().first().rect;
            if (t.rect.top() - first.top() <= qMax(1, first.height() / 2)) {
                lines.last().append(t);
                continue;
            }
        }
        lines.append({t});
    }
    for (QList<PageText> &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const PageText &a, const PageText &b) {
            return a.rect.left() < b.rect.left();
        });
    return lines;
}

/// The pages as an RTF document of the paper's size: a paragraph per line of texts, each text
/// at a tab stop where it prints (centred and right-aligned texts at centred and right tab
/// stops), the space above a line that above it on the paper, a page break per page.
QByteArray rtfOfPages(const PrintedPages &pages, const QString &title)
{
    const auto twips = [&pages](double pixels) {
        return qMax(0, int(std::lround(pixels * 1440.0 / pages.pixelsPerInch)));
    };
    QStringList fonts;
    QString body;
    for (int number = 0; number < pages.pages.size(); ++number) {
        int previousBottom = 0;
        bool firstLine = true;
        for (const QList<PageText> &line : linesOf(pages.pages.at(number))) {
            QString stops;
            QString runs;
            int lastStop = -1;
            int bottom = 0;
            for (const PageText &t : line) {
                bottom = qMax(bottom, t.rect.bottom());
                const int stop = t.align == 2   ? twips(t.rect.right())
                                 : t.align == 1 ? twips(t.rect.center().x())
                                                : twips(t.rect.left());
                if (stop > lastStop && stop > 0) {
                    stops += (t.align == 2   ? QStringLiteral("\\tqr")
                              : t.align == 1 ? QStringLiteral("\\tqc")
                                             : QString()) +
                             QStringLiteral("\\tx") + QString::number(stop);
                    runs += QStringLiteral("\\tab");
                    lastStop = stop;
                } else if (!runs.isEmpty()) {
                    // Drawn over the text before it: kept, a blank apart.
                    runs += QStringLiteral(" ");
                }
                const QString font = plainFontName(t.font);
                if (!fonts.contains(font))
                    fonts << font;
                runs += QStringLiteral("{\\f%1\\fs%2").arg(fonts.indexOf(font)).arg(t.points * 2);
                if (t.style & 1)
                    runs += QStringLiteral("\\b");
                if (t.style & 2)
                    runs += QStringLiteral("\\i");
                if (t.style & 4)
                    runs += QStringLiteral("\\ul");
                if (t.style & 8)
                    runs += QStringLiteral("\\strike");
                runs += QLatin1Char(' ') + rtfText(t.text) + QLatin1Char('}');
            }
            body += QStringLiteral("\\pard\\plain");
            if (firstLine && number > 0)
                body += QStringLiteral("\\pagebb");
            const int gap = line.first().rect.top() - previousBottom;
            if (gap > 0)
                body += QStringLiteral("\\sb") + QString::number(twips(gap));
            body += stops + runs + QStringLiteral("\\par\n");
            previousBottom = qMax(previousBottom, bottom);
            firstLine = false;
        }
        if (firstLine && number > 0)
            body += QStringLiteral("\\pard\\plain\\pagebb\\par\n");
    }
    if (fonts.isEmpty())
        fonts << QStringLiteral("Arial");
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        rtf += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(rtfText(fonts.at(i)));
    rtf += QStringLiteral("}\n{\\info{\\title ") + rtfText(title) + QStringLiteral("}}\n");
    rtf += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n")
               .arg(twips(pages.width * pages.pixelsPerInch))
               .arg(twips(pages.height * pages.pixelsPerInch));
    rtf += body + QStringLiteral("}\n");
    return rtf.toLatin1();
}

} // namespace

TkzwPackReport::TkzwPackReport() = default;
TkzwPackReport::~TkzwPackReport() = default;

void TkzwPackReport::NewTemplate()
{
    m_report = std::make_unique<TkzwReport>();
    m_report->AddQuery(QStringLiteral("Step 1"));
    m_report->Page->MarginTop = m_report->Page->MarginBottom = PageMarginInches;
    m_report->Page->MarginLeft = m_report->Page->MarginRight = PageMarginInches;
    m_report->ClearSections(true);
    // The first band starts at the top margin, where the engine starts the page.
    const int margin = int(std::lround(PageMarginInches * m_report->PixelsPerInch()));
    for (int slot = 0; slot < m_report->SectionCount(); ++slot)
        if (m_report->GetSections(slot)->IsActive)
            m_report->GetSections(slot)->Position += margin;
    m_parameters.clear();
    m_modified = false;
}

void TkzwPackReport::LoadTemplate()
{
    m_report.reset();
    m_parameters.clear();
    m_modified = false;
    QFile file(m_templateFile);
    if (!file.exists())
        throw Exception(SCannotLoad.arg(m_templateFile, SMissingFile));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(SCannotLoad.arg(m_templateFile, file.errorString()));
    // A report file names its class on the first line; anything else is refused before the
    // reader would show its own messages about it.
    const QString firstLine = QString::fromUtf8(file.readLine(512)).trimmed();
    if (!firstLine.startsWith(QLatin1String("object "), Qt::CaseInsensitive) ||
        !firstLine.contains(QLatin1String("TkzwReport"), Qt::CaseInsensitive))
        throw Exception(SCannotLoad.arg(m_templateFile, SNotAReport));
    file.close();
    auto report = std::make_unique<TkzwReport>();
    // The reader tells why a file cannot be read in a message box; the pack's callers are told
    // by the exception instead, which carries the reader's words.
    ReaderMessages readerMessages;
    PromptService *previous = &Prompts();
    SetPromptService(&readerMessages);
    const bool loaded = [&] {
        const th::ScopeGuard restore([previous] { SetPromptService(previous); });
        return report->LoadFromFile(m_templateFile);
    }();
    if (!loaded)
        throw Exception(SCannotLoad.arg(
            m_templateFile, readerMessages.texts.isEmpty() ? SNotAReport : readerMessages.texts.join(u' ')));
    m_report = std::move(report);
}

void TkzwPackReport::SaveToFile(const QString &FileName)
{
    if (!m_report)
        throw Exception(SNoTemplate);
    if (!m_report->SaveToFile(FileName))
        throw Exception(SCannotPrint.arg(FileName));
    m_modified = false;
}

void TkzwPackReport::SetParameter(const QString &Name, const QString &Value)
{
    QString declared;
    if (!m_report || entryValue(m_report->DataViewParams, Name, &declared).isNull())
        throw Exception(SUnknownParameter.arg(Name));
    m_parameters.insert(declared.toUpper(), Value);
    // Two parameters of a layout switch its bands, as the set-up of a summary or a detail
    // output asks: "T" prints the band, anything else leaves it out.
    const bool shown = Value.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    const auto showSlots = [this, shown](int first, int last) {
        for (int slot = first; slot <= last; ++slot) {
            if (TkqbSection *section = m_report->GetSections(slot))
                section->IsPrinted = shown;
        }
    };
    if (declared.compare(QLatin1String("ShowDetailBand"), Qt::CaseInsensitive) == 0)
        showSlots(12, 16);
    else if (declared.compare(QLatin1String("ShowGroupHeaderBand1"), Qt::CaseInsensitive) == 0)
        showSlots(2, 2);
}

QStringList TkzwPackReport::QuerySQL::SQLText() const
{
    return m_owner.m_report ? m_owner.m_report->DataViewSQL : QStringList();
}

void TkzwPackReport::QuerySQL::SetSQLText(const QStringList &Lines)
{
    if (m_owner.m_report)
        m_owner.m_report->DataViewSQL = Lines;
}

IRBSQL *TkzwPackReport::FirstQueryViewSQL()
{
    return m_report && !m_report->DataViewSQL.isEmpty() ? &m_querySQL : nullptr;
}

void TkzwPackReport::CreateAutoHeader(const QString &ReportName, const QString &Line1,
                                      const QString &UserCode)
{
    // A sheet of labels prints every object in every label: it takes no page header.
    if (!m_report || m_report->Labels->Active)
        return;
    AutoHeaderText text;
    text.reportName = ReportName.isEmpty() ? QFileInfo(m_templateFile).fileName() : ReportName;
    text.line1 = Line1.isEmpty() ? headerOption(QStringLiteral("Line1Info")) : Line1;
    text.line2 = headerOption(QStringLiteral("Line2Info"));
    text.line3 = headerOption(QStringLiteral("Line3Info"));
    text.userCode = UserCode;
    const TkqbPage &page = *m_report->Page;
    const int ppi = m_report->PixelsPerInch();
    const auto px = [ppi](double inches) { return int(std::lround(inches * ppi)); };
    for (const AutoHeaderElement &e : AutoHeaderElements(text, page.PageWidth, page.MarginLeft,
                                                         page.MarginRight)) {
        QString caption;
        switch (e.kind) {
        case AutoHeaderElement::Label:
            caption = e.text;
            break;
        case AutoHeaderElement::Date:
            caption = QStringLiteral("@DATE");
            break;
        case AutoHeaderElement::Time:
            caption = QStringLiteral("@TIME");
            break;
        case AutoHeaderElement::PageOfPages:
            caption = QStringLiteral("Page @PAGENO of @PAGECOUNT");
            break;
        }
        const int index = m_report->AddLabel(QStringLiteral("AutoHeader") + e.name, caption,
                                             px(page.MarginLeft + e.left),
                                             px(page.MarginTop + e.top), px(e.height),
                                             px(e.width));
        auto *label = qobject_cast<TkqbLabel *>(m_report->GetObjects(index));
        if (!label)
            continue;
        label->Font->Name = ReportFont;
        label->Font->Height = -int(std::lround(e.pointSize * ppi / 72.0));
        label->Font->Style = e.bold ? TFontStyles(fsBold) : TFontStyles();
        label->Alignment = e.align == AutoHeaderElement::Centre  ? taCenter
                           : e.align == AutoHeaderElement::Right ? taRightJustify
                                                                 : taLeftJustify;
    }
}

bool TkzwPackReport::run(TDataSet *rows, TkzwPreview &preview)
{
    // A field the rows lack would print as an error text on the paper: it is refused before
    // anything prints.
    static const QRegularExpression fieldToken(QStringLiteral("\\[([^\\]]*)\\]"));
    const bool active = rows && rows->Active();
    for (int index = 0; index < m_report->ObjectCount(); ++index) {
        const auto *label = qobject_cast<const TkqbLabel *>(m_report->GetObjects(index));
        if (!label)
            continue;
        const auto *memo = qobject_cast<const TkqbMemo *>(label);
        const QString text = memo ? memo->Memo().join(u'\n') : label->Caption;
        for (auto it = fieldToken.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!active || !rows->FindField(name))
                throw Exception(SUnknownField.arg(name));
        }
    }
    const ColumnFormats formats(rows, m_report->DataViewFormats);
    // A report without a data view prints its texts once, over one empty row (the engine runs
    // over a result with at least one column).
    reportwriter::MemoryRows noRows({{QString(), ftString, QString(), ftUnknown}},
                                    {QVector<QVariant>{QVariant()}});
    reportwriter::DataSetRows dataRows(rows);
    m_report->SetDataModel(nullptr);
    m_report->SetDataQuery(rows && rows->Active() ? static_cast<reportwriter::ReportRows *>(&dataRows)
                                                  : &noRows);
    m_report->SetPreview(&preview);
    const th::ScopeGuard detach([this] {
        m_report->SetDataQuery(nullptr);
        m_report->SetPreview(nullptr);
    });
    return m_report->Execute(QString());
}

void TkzwPackReport::Print()
{
    if (!m_report)
        throw Exception(SNoTemplate);
    std::unique_ptr<TQuery> query;
    if (!m_rows && !m_report->DataViewSQL.isEmpty()) {
        query = std::make_unique<TQuery>();
        query->SetDatabaseName(reportlauncher::ReportDatabaseName);
        query->SQL().SetText(m_report->DataViewSQL.join(u'\n'));
        // The count is taken from the rows the report has read, not by running the statement
        // a second time.
        query->SetLegacyRecordCount(true);
        for (const QString &entry : std::as_const(m_report->DataViewParams)) {
            const int equals = entry.indexOf(u'=');
            const QString name = (equals < 0 ? entry : entry.left(equals)).trimmed();
            const QString type = equals < 0 ? QString() : entry.mid(equals + 1).trimmed();
            bindParameter(*query, name, type, m_parameters.value(name.toUpper()));
        }
        query->Open();
    }
    const th::ScopeGuard close([&query] {
        if (query)
            query->Close();
    });
    // A report made on a ready-made data set reads its joined master and detail rows.
    std::unique_ptr<TDataSet> templateRows;
    if (!m_rows && !query && !m_report->DataViewTemplate.isEmpty())
        templateRows = output::OpenTemplateDataRows(reportlauncher::ReportDatabaseName,
                                                    m_report->DataViewTemplate);
    TDataSet *rows = m_rows ? m_rows : query ? query.get() : templateRows.get();
    m_recordCount = -1;
    if (deviceIs(m_device, "PDF"))
        printToPdf(m_textFile, rows);
    else if (deviceIs(m_device, "ArchiveFile") || deviceIs(m_device, "Archive")) {
        // An archive named as a PDF is one, as the pack has always written it.
        if (QFileInfo(m_textFile).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            printToPdf(m_textFile, rows);
        else
            printToArchive(m_textFile, rows);
    } else if (deviceIs(m_device, "TextFile"))
        printToText(m_textFile, rows);
    else if (deviceIs(m_device, "RTF"))
        printToDocument(m_textFile, rows, false);
    else if (deviceIs(m_device, "HTML"))
        printToDocument(m_textFile, rows, true);
    else if (deviceIs(m_device, "XLSData") || deviceIs(m_device, "XlsxData")) {
        if (!rows || !rows->Active())
            throw Exception(SNoSpreadsheetRows);
        if (ExportDatasetToMSExcel(rows, m_textFile).isEmpty())
            throw Exception(genutil_export_messages::SExportFailed);
    } else if (deviceIs(m_device, "Printer"))
        printToPrinter(rows);
    else if (deviceIs(m_device, "Screen"))
        printToScreen(rows);
    else
        throw Exception(SNoSuchDevice.arg(m_device));
    m_recordCount = rows && rows->Active() ? rows->RecordCount() : -1;
}

void TkzwPackReport::printToPdf(const QString &fileName, TDataSet *rows)
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    TkzwPreview preview;
    if (!run(rows, preview))
        throw Exception(SNotRun.arg(m_templateFile));
    if (!preview.PrintPages(false, 0, 0, fileName))
        throw Exception(SCannotPrint.arg(fileName));
}

void TkzwPackReport::printToArchive(const QString &fileName, TDataSet *rows)
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    TkzwPreview preview;
    if (!run(rows, preview))
        throw Exception(SNotRun.arg(m_templateFile));
    bool written = false;
    const QStringList said =
        keepingMessages([&] { written = preview.ExportArchive(fileName, QString()); });
    if (!written)
        throw Exception(said.isEmpty() ? SCannotPrint.arg(fileName) : said.join(u' '));
}

void TkzwPackReport::printToDocument(const QString &fileName, TDataSet *rows, bool html)
{
    if (fileName.isEmpty())
        throw Exception(SNoOutputFile);
    TkzwPreview preview;
    if (!run(rows, preview))
        throw Exception(SNotRun.arg(m_templateFile));
    const PrintedPages pages = printedTexts(preview);
    const QString title =
        m_documentName.isEmpty() ? QFileInfo(m_templateFile).completeBaseName() : m_documentName;
    writeFile(fileName, html ? htmlOfPages(pages, title) : rtfOfPages(pages, title));
}

void TkzwPackReport::printToText(const QString &fileName, TDataSet *rows) const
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
        for (const QString &name : names)
            widths << name.size();
        for (const QStringList &line : lines)
            for (int i = 0; i < line.size(); ++i)
                widths[i] = qMax(widths[i], int(line[i].size()));
        const auto fixedLine = [&widths](const QStringList &values) {
            QString out;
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
    writeFile(fileName, text.toUtf8());
}

void TkzwPackReport::printToPrinter(TDataSet *rows)
{
    // The route first: a PDF printer's file may be asked for, and a missing printer is told
    // before the report runs.
    const PrinterRoute route = routeOf(m_printer);
    TkzwPreview preview;
    if (!run(rows, preview))
        throw Exception(SNotRun.arg(m_templateFile));
    printRouted(preview, route, m_showPrintDialog, m_copies);
}

void TkzwPackReport::printToScreen(TDataSet *rows)
{
    const auto [window, preview] =
        newPreviewWindow(m_documentName.isEmpty() ? m_templateFile : m_documentName);
    bool ran = false;
    try {
        ran = run(rows, *preview);
    } catch (...) {
        delete window;
        throw;
    }
    if (!ran) {
        delete window;
        throw Exception(SNotRun.arg(m_templateFile));
    }
    ShowPrintPreview(window);
}

std::shared_ptr<IReportPackReport> TkzwReportPackEngine::CreateReport()
{
    return std::make_shared<TkzwPackReport>();
}

void TkzwReportPackEngine::OpenDesigner(const TRBDesignRequest &Request)
{
    std::shared_ptr<IReportPackReport> report = Request.UseThisReport;
    const bool modal = report != nullptr;
    // The caller's report may come before its template is read (the report manager's Edit).
    const auto *given = dynamic_cast<const TkzwPackReport *>(report.get());
    if (!report || (given && !given->Report())) {
        if (!report)
            report = CreateReport();
        if (report->TemplateFileName().isEmpty())
            report->SetTemplateFileName(Request.ReportFile);
        if (Request.Action == raNewBlank ||
            (Request.Action == raNewTemplate && report->TemplateFileName().isEmpty())) {
            report->NewTemplate();
        } else {
            report->LoadTemplate();
            if (Request.AfterLoad)
                Request.AfterLoad(report.get());
        }
        if (Request.AddAutoHeader)
            report->CreateRBAutoHeader();
        report->SetModified(false);
    }
    report->SetAllowPrintToFile(Request.AllowPrintToFile);
    if (!Request.RoutedPrinter.isEmpty())
        report->SetPrinterName(Request.RoutedPrinter);
    auto *window = TForm::Create<TfrmKzwPackDesigner>(modal ? QApplication::activeModalWidget()
                                                            : nullptr);
    try {
        window->SetReport(report, Request);
    } catch (...) {
        delete window;
        throw;
    }
    if (OnDesignerShown)
        OnDesignerShown(window);
    if (modal)
        window->ShowModal();
    else
        window->show();
}

void TkzwReportPackEngine::PrintArchive(const QString &ArchiveFile, const QString &Device,
                                        int Copies)
{
    if (deviceIs(Device, "Screen")) {
        const auto [window, preview] = newPreviewWindow(QFileInfo(ArchiveFile).fileName());
        try {
            openArchive(*preview, ArchiveFile);
        } catch (...) {
            delete window;
            throw;
        }
        ShowPrintPreview(window);
        return;
    }
    if (!deviceIs(Device, "Printer"))
        throw Exception(SNoSuchDevice.arg(Device));
    const PrinterRoute route = routeOf(QString());
    TkzwPreview preview;
    openArchive(preview, ArchiveFile);
    printRouted(preview, route, true, qMax(1, Copies));
}

IRBSQL *TkzwReportPackEngine::PipelineSQL(QObject *, const QString &)
{
    return nullptr;
}

} // namespace reportpack

void InstallKzwReportPack()
{
    // What reading and drawing a report needs, also where the rest of the report writer is
    // not installed (tools and tests that print only through the pack).
    RegisterKzwObjectClasses();
    SetTextMeasure(std::make_shared<TkzwFontMeasure>());
    TkzwReport::SetOlderFileReader(OpenReport);
    static reportpack::TkzwReportPackEngine engine;
    SetReportPackEngine(&engine);
}
