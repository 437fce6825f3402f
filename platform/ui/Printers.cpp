/*
 * Wraps a QPrinter and the QPainter of the running job; whether that painter exists is what tells
 * if a job is open. Output goes to a system printer, to a file named by the caller, or to the
 * program's own PDF printer, which m_pdfPrinter marks as chosen and which asks for its file only
 * in BeginDoc. The PDF printer's description and the program-wide TPrinter live in function-local
 * statics, made on first use. A job runs BeginDoc, drawing and NewPage, then EndDoc or Abort.
 */
#include "platform/ui/Printers.h"

#include "platform/core/Exception.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QScreen>

namespace {

TLogicalPdfPrinter &logicalPdf()
{
    static TLogicalPdfPrinter printer;
    return printer;
}

// An empty name means no PDF printer is installed, so it must not match an empty `name`.
bool isLogicalPdf(const QString &name)
{
    return !logicalPdf().Name.isEmpty() &&
           name.compare(logicalPdf().Name, Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TPrinter> &programPrinter()
{
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

} // namespace

void SetLogicalPdfPrinter(const TLogicalPdfPrinter &printer)
{
    logicalPdf() = printer;
}

const TLogicalPdfPrinter &LogicalPdfPrinter()
{
    return logicalPdf();
}

// A missing callback counts the same as an empty answer: both raise EAbort.
QString LogicalPdfOutputFile()
{
    const QString file = logicalPdf().OutputFile ? logicalPdf().OutputFile() : QString();
    if (file.isEmpty())
        throw EAbort();
    return file;
}

TPrinter *Printer()
{
    if (!programPrinter())
        programPrinter() = std::make_unique<TPrinter>();
    return programPrinter().get();
}

// After a null printer is passed in, the next call of Printer() makes a fresh one.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    std::unique_ptr<TPrinter> previous = std::move(programPrinter());
    programPrinter() = std::move(printer);
    return previous;
}

TPrinter::TPrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter()
{
    // Finishes a job left open while the QPrinter it paints on still exists.
    if (m_painter)
        m_painter->end();
}

QStringList TPrinter::Printers() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // A system printer of the same name, ignoring case, hides the program's own entry.
    if (!logicalPdf().Name.isEmpty() && !names.contains(logicalPdf().Name, Qt::CaseInsensitive))
        names << logicalPdf().Name;
    return names;
}

int TPrinter::PrinterIndex() const
{
    // Tested first because BeginDoc also sets an output file name for the PDF printer, which would
    // otherwise report -1 below.
    if (m_pdfPrinter)
        return int(Printers().indexOf(logicalPdf().Name));
    if (!m_printer->outputFileName().isEmpty())
        return -1;
    return int(Printers().indexOf(m_printer->printerName()));
}

// With two system printers and the PDF printer listed after them, 2 selects the PDF printer, 3
// raises and -1 goes back to the system default.
void TPrinter::SetPrinterIndex(int index)
{
    const QStringList names = Printers();
    if (index == -1) {
        m_pdfPrinter = false;
        m_printer->setOutputFileName(QString());
        m_printer->setPrinterName(QPrinterInfo::defaultPrinterName());
        return;
    }
    if (index < 0 || index >= names.size())
        throw Exception(QStringLiteral("Printer index out of range"));
    SetPrinterName(names.at(index));
}

QString TPrinter::PrinterName() const
{
    return m_pdfPrinter ? logicalPdf().Name : m_printer->printerName();
}

void TPrinter::SetPrinterName(const QString &name)
{
    // A system printer with exactly this name wins. The PDF printer's name matches in any case, a
    // system printer's only as spelled.
    if (isLogicalPdf(name) && !QPrinterInfo::availablePrinterNames().contains(name)) {
        m_pdfPrinter = true;
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        return;
    }
    if (!Printers().contains(name))
        throw Exception(QStringLiteral("Printer selected is not valid"));
    m_pdfPrinter = false;
    // Clearing the file name ends output to a file, so the job goes to the named printer.
    m_printer->setOutputFileName(QString());
    m_printer->setPrinterName(name);
}

QString TPrinter::OutputFileName() const
{
    return m_printer->outputFileName();
}

void TPrinter::SetOutputFileName(const QString &fileName)
{
    // Unless the flag is dropped, BeginDoc would ask for a file and replace the one given here.
    m_pdfPrinter = false;
    m_printer->setOutputFormat(fileName.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    m_printer->setOutputFileName(fileName);
}

TPrinterOrientation TPrinter::Orientation() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape
                                                                           : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation)
{
    m_printer->setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
}

int TPrinter::Copies() const
{
    return m_printer->copyCount();
}

void TPrinter::SetCopies(int copies)
{
    // Zero and negative counts become 1.
    m_printer->setCopyCount(std::max(1, copies));
}

void TPrinter::BeginDoc()
{
    if (m_painter)
        throw Exception(QStringLiteral("Printing in progress"));
    // A cancelled file choice raises here, before a painter exists, so no job is left open.
    if (m_pdfPrinter) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(LogicalPdfOutputFile());
    }
    m_printer->setDocName(m_title);
    m_aborted = false;
    // Held locally until begin succeeds; on failure m_painter stays null and Printing() stays
    // false.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(m_printer.get()))
        throw Exception(QStringLiteral("Printer selected is not valid"));
    m_painter = std::move(painter);
    m_pageNumber = 1;
}

void TPrinter::EndDoc()
{
    if (!m_painter)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    // Ending the painter completes the job; Canvas() is null from the reset on.
    m_painter->end();
    m_painter.reset();
    m_pageNumber = 0;
}

void TPrinter::NewPage()
{
    if (!m_painter)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    m_printer->newPage();
    ++m_pageNumber;
}

void TPrinter::Abort()
{
    // Unlike EndDoc, this does nothing when no job runs, so cleanup code can call it without
    // checking.
    if (!m_painter)
        return;
    // Comes before end(), which would otherwise complete the job normally.
    m_printer->abort();
    m_painter->end();
    m_painter.reset();
    m_aborted = true;
    m_pageNumber = 0;
}

// Width of the printable area inside the margins, following the orientation: 8 inches at 600 dots
// per inch give 4800.
int TPrinter::PageWidth() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int TPrinter::PageHeight() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

int TPrinter::PixelsPerInch() const
{
    return m_printer->resolution();
}

void ShowPrintPreview(QWidget *Preview)
{
    // Shown maximized, the window still needs a size of its own to go back to when the user
    // restores it: without one it restores to a sliver and the page fits in at a few percent.
    const QScreen *screen = Preview->parentWidget() ? Preview->parentWidget()->screen()
                                                    : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // On a 1920 by 1080 area this is 1440 by 810, leaving 240 pixels at each side and 135
        // above and below. It must be set before the window is maximized to count as its normal
        // geometry.
        QRect normal(QPoint(), available.size() * 3 / 4);
        normal.moveCenter(available.center());
        Preview->setGeometry(normal);
    }
    Preview->showMaximized();
}
