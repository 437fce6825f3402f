/*
 * Plays back a stored report: the preview records pages, items, strings and images into a
 * temporary store, then reads them back to draw one page at a time. The same drawing path serves
 * three surfaces, a screen bitmap, a printer and a PDF file; fSurface says which one is current
 * and fCanvas holds its painter. A store is begun, filled, closed and opened again before pages
 * can be shown, and opening it takes over the paper data and shows page 1. Archiving packs the
 * closed store's files into one file and unpacks them into a fresh store. Printing borrows the
 * page number, surface and canvas for the length of the job and puts them back afterwards.
 */
#include "reportwriter/kzwPreview.h"

#include "controls/core/DpiScaling.h"
#include "framework/core/zbvPrinterHelper.h"
#include "platform/core/Exception.h"
#include "platform/core/PrinterSystem.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwComp.h"
#include "reportwriter/kzwPreviewToolbar.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>
#include <optional>

namespace {

// Rounds to the nearest integer; under the default rounding mode a tie goes to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
int halfEven(double value)
{
    return int(std::nearbyint(value));
}

/// The height of the bands the drawn areas of a page are kept in, in window pixels.
constexpr int kInkBand = 32;

// The lowest byte is red, the next green, the third blue: 0x0000FF is pure red and 0xFF0000 pure
// blue. The top byte is ignored.
QColor rgbColor(quint32 rgb)
{
    return QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff));
}

// Style 0 and numbers above 5 fall through to a solid line.
Qt::PenStyle penStyle(quint8 style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// The stored number indexes the table directly, so the order of the entries is part of the store's
// format; 8 and above fall back to a solid fill.
Qt::BrushStyle brushStyle(quint8 style)
{
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    return style < 8 ? styles[style] : Qt::SolidPattern;
}

/// The program's printer as a print target.
class ProgramPrinterTarget : public TkzwPrintTarget
{
public:
    void BeginDoc() override { Printer()->BeginDoc(); }
    QPainter *Canvas() override { return Printer()->Canvas(); }
    void NewPage() override { Printer()->NewPage(); }
    void EndDoc() override { Printer()->EndDoc(); }
    void Abort() override { Printer()->Abort(); }
    int ResolutionX() const override { return Printer()->QtPrinter()->logicalDpiX(); }
    int ResolutionY() const override { return Printer()->QtPrinter()->logicalDpiY(); }
    // The distance in device pixels from the paper's corner to the printable area's corner. A
    // full-page printer already counts from the paper's corner, so its offset is zero.
    // setDrawingScale subtracts it.
    QPoint Offset() const override
    {
        const QPrinter *printer = Printer()->QtPrinter();
        if (printer->fullPage())
            return QPoint();
        return printer->pageRect(QPrinter::DevicePixel).topLeft().toPoint() -
               printer->paperRect(QPrinter::DevicePixel).topLeft().toPoint();
    }
};

/// A PDF file of pages of round(inches x 72) points, written only when the document ends.
class PdfTarget : public TkzwPrintTarget
{
public:
    // Only remembers the values; the file is opened in BeginDoc.
    PdfTarget(const QString &fileName, double widthInches, double heightInches, int density)
        : m_file(fileName), m_width(widthInches), m_height(heightInches), m_density(density)
    {
    }

    // Resolution, page size and margins are set before the painter begins, because the first page
    // takes its layout from them. Raises an Exception when the file cannot be opened or painted
    // on.
    void BeginDoc() override
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Cannot create ") + m_file.fileName() +
                            QStringLiteral(": ") + m_file.errorString());
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setResolution(m_density);
        // A page of 8.5 x 11 inches becomes 612 x 792 points. ExactMatch keeps an odd size from
        // being replaced by a near standard one.
        m_writer->setPageSize(QPageSize(QSizeF(halfEven(m_width * 72), halfEven(m_height * 72)),
                                        QPageSize::Point, QString(), QPageSize::ExactMatch));
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get()))
            throw Exception(QStringLiteral("Cannot create ") + m_file.fileName());
    }
    QPainter *Canvas() override { return m_painter.get(); }
    void NewPage() override { m_writer->newPage(); }
    // Ending the painter completes the PDF, so it has to come before commit, which puts the
    // finished file under its real name.
    void EndDoc() override
    {
        m_painter->end();
        if (!m_file.commit())
            throw Exception(QStringLiteral("Cannot write ") + m_file.fileName() +
                            QStringLiteral(": ") + m_file.errorString());
    }
    // Also works when BeginDoc got only part of the way and there is no painter yet. After
    // cancelWriting a file that already had this name keeps its old content.
    void Abort() override
    {
        if (m_painter && m_painter->isActive())
            m_painter->end();
        m_file.cancelWriting();
    }
    int ResolutionX() const override { return m_density; }
    int ResolutionY() const override { return m_density; }

private:
    // The painter draws on the writer and the writer writes to the file. Members are destroyed in
    // reverse order, so this order of declaration lets each go before the one it uses.
    QSaveFile m_file;
    double m_width;
    double m_height;
    int m_density;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace

TkzwPrintTarget::~TkzwPrintTarget() = default;

TkzwPreview::TkzwPreview(QWidget *parent) : TkzwFrame(parent)
{
    setObjectName(QStringLiteral("kzwPreview"));
    // Painting only copies the finished bitmap; RedrawPage is what fills it. A change to the page
    // therefore needs a redraw first and a refresh after.
    pntPage->OnPaint = [this](TKzwPaintBox *, QPainter &painter) {
        painter.drawImage(0, 0, fPreview);
    };
    // Left click goes one zoom step down, right click one step up, stopping at both ends of the
    // range. Clicks are ignored while printing.
    pntPage->OnMouseDown = [this](TKzwPaintBox *, QMouseEvent *event) {
        if (IsPrinting)
            return;
        if (event->button() == Qt::LeftButton && fZoom > kzwZoom025)
            SetZoom(TKzwZoom(fZoom - 1));
        else if (event->button() == Qt::RightButton && fZoom < kzwZoom200)
            SetZoom(TKzwZoom(fZoom + 1));
    };
    // The default way to pass on the dialog's collate choice; a caller may put another function
    // here or clear it, as PrintReport tests it first.
    SetCollate = [](bool collate) {
        TzbvPrinterHelper helper;
        helper.SetCollate(collate);
    };
    calcPixelsPerPage();
    ClearCanvas();
}

// The store is ended explicitly while the preview still exists, as its error handler calls back
// into the preview.
TkzwPreview::~TkzwPreview()
{
    if (pTempFile)
        pTempFile->EndTemp();
}

void TkzwPreview::reportError(const QString &message)
{
    MsgBox(message, mtError, TMsgDlgButtons(mbOK));
}

// ---- The store -------------------------------------------------------------------------------

bool TkzwPreview::BeginTemp(const QString &folder, TKzwTempMode mode)
{
    // Only one store exists at a time, so a former report's store is ended before the new one
    // begins.
    if (pTempFile)
        pTempFile->EndTemp();
    pTempFile = std::make_unique<TKzwTempStore>();
    pTempFile->SetErrorHandler([this](const QString &message) { reportError(message); });
    if (pTempFile->BeginTemp(folder, mode))
        return true;
    // A store that failed to begin is dropped, so that a set pTempFile means a store that has
    // begun. The other methods rely on this test.
    pTempFile.reset();
    return false;
}

bool TkzwPreview::CloseTemp()
{
    return pTempFile && pTempFile->CloseTemp();
}

// Turns the closed store into the shown report. On failure the store stays in place and the
// preview keeps its former page data.
bool TkzwPreview::OpenTemp()
{
    if (!pTempFile || !pTempFile->OpenTemp())
        return false;
    takeOverStore();
    return true;
}

bool TkzwPreview::EndTemp()
{
    if (!pTempFile)
        return false;
    // The store object goes whatever the result; the result only tells how the ending went.
    const bool ended = pTempFile->EndTemp();
    pTempFile.reset();
    return ended;
}

// The outcome is not passed on: if no store could begin, pTempFile stays null and the saving calls
// below do nothing.
void TkzwPreview::BeginTempStore()
{
    BeginTemp(QString(), kzwTempOptional);
}

void TkzwPreview::BeginPage(const TKzwPageRecord &page)
{
    if (!pTempFile)
        return;
    // The store fills in FirstObject, so it gets a copy, and the number is kept for EndPage.
    TKzwPageRecord record = page;
    pTempFile->BeginPage(record);
    m_firstObject = record.FirstObject;
}

void TkzwPreview::EndPage(const TKzwPageRecord &page)
{
    if (!pTempFile)
        return;
    // The engine's record does not know where the page's items began; the store does.
    TKzwPageRecord record = page;
    record.FirstObject = m_firstObject;
    pTempFile->EndPage(record);
}

void TkzwPreview::SaveItem(const TKzwItemRecord &item)
{
    if (pTempFile)
        pTempFile->SaveItem(item);
}

// Returns where the text begins in the store and sets length to its stored length. Without a store
// both are 0.
qint32 TkzwPreview::SaveString(const QString &text, qint32 &length)
{
    qint32 offset = 0;
    length = 0;
    if (pTempFile)
        pTempFile->SaveString(text, offset, length);
    return offset;
}

void TkzwPreview::SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length)
{
    start = length = 0;
    if (pTempFile)
        pTempFile->SaveImage(bitmap, start, length);
}

void TkzwPreview::SaveGlobal(const TKzwPageRecord &global)
{
    if (pTempFile)
        pTempFile->SaveGlobalData(global);
}

// Moves from writing to reading: after the last page is saved, closing and opening again loads the
// global data and shows page 1.
void TkzwPreview::ReopenStore()
{
    CloseTemp();
    OpenTemp();
}

// Hides the base method of the same name, translating any non-zero mode into the preview status.
// Code that has the status constant itself calls the base method by its qualified name.
void TkzwPreview::SetStatusMode(int mode)
{
    TkzwFrame::SetStatusMode(mode ? kzwStatusPreview : kzwStatusNone);
}

void TkzwPreview::SetStatus(const QString &text, int percent)
{
    UpdateStatus(text, 0, 0, percent);
}

// Loads the paper, page count and density of the opened store. When the global data cannot be
// read, the former values stay.
void TkzwPreview::takeOverStore()
{
    TKzwPageRecord global;
    if (!pTempFile->ReadGlobalData(global))
        return;
    fPaperType = global.PaperType;
    fPaperOrientation = global.PaperOrientation;
    fPageHeight = global.PaperHeight;
    fPageWidth = global.PaperWidth;
    fPageCount = global.PageCount;
    fOptions = global.Options;
    // A store without a usable density counts as one made at the screen's. When both are equal,
    // itemRect can skip its scaling.
    fPixelsPerInch = global.PixelsPerInch > 0 ? global.PixelsPerInch : zbvPixelsPerInch;
    fPixelsMatch = fPixelsPerInch == zbvPixelsPerInch;
    calcPixelsPerPage();
    // Page 0 means no page shown. In a report without pages SetPageNumber refuses 1, and the
    // number stays 0.
    fPageNumber = 0;
    SetPageNumber(1);
}

// ---- Pages and zoom --------------------------------------------------------------------------

void TkzwPreview::calcPixelsPerPage()
{
    ResizePage();
    // At least one pixel each way, since a QImage of size zero is null and cannot be painted on.
    // The new bitmap is blank, so callers redraw the page after this.
    fPreview = QImage(qMax(1, fZoomWidth), qMax(1, fZoomHeight), QImage::Format_RGB32);
    fPreview.fill(Qt::white);
}

// Paper surfaces are left alone: a printed page starts empty.
void TkzwPreview::ClearCanvas()
{
    if (fSurface == kzwSurfaceBitmap && !fPreview.isNull())
        fPreview.fill(Qt::white);
}

void TkzwPreview::updateToolbarPage()
{
    if (fToolbar)
        fToolbar->labPage->setText(QStringLiteral("Page ") + QString::number(fPageNumber) +
                                   QStringLiteral(" of ") + QString::number(fPageCount));
}

// A number outside 1 to the page count is ignored, not moved to the nearest page. The bitmap is
// redrawn before the refresh that shows it, and listeners hear of the change last.
void TkzwPreview::SetPageNumber(int pageNumber)
{
    if (IsPrinting || pageNumber < 1 || pageNumber > fPageCount)
        return;
    fPageNumber = pageNumber;
    if (pTempFile)
        RedrawPage();
    RefreshPage();
    if (OnPageChange)
        OnPageChange(this);
    updateToolbarPage();
}

// The result says only that no print job stood in the way; in a report without pages nothing
// changes.
bool TkzwPreview::PageFirst()
{
    if (IsPrinting)
        return false;
    SetPageNumber(1);
    return true;
}

// False on the last page, so a caller can step until the end.
bool TkzwPreview::PageNext()
{
    if (IsPrinting || fPageNumber >= fPageCount)
        return false;
    SetPageNumber(fPageNumber + 1);
    return true;
}

bool TkzwPreview::PagePrior()
{
    if (IsPrinting || fPageNumber <= 1)
        return false;
    SetPageNumber(fPageNumber - 1);
    return true;
}

bool TkzwPreview::PageLast()
{
    if (IsPrinting)
        return false;
    SetPageNumber(fPageCount);
    return true;
}

void TkzwPreview::SetZoom(TKzwZoom zoom)
{
    if (IsPrinting)
        return;
    ClearCanvas();
    TkzwFrame::SetZoom(zoom);
    if (fToolbar)
        fToolbar->SetZoomIndex(int(zoom));
    calcPixelsPerPage();
    // calcPixelsPerPage has just replaced the bitmap with a blank one of the new size, so the
    // current page must be drawn again.
    if (pTempFile && fPageNumber > 0)
        RedrawPage();
    RefreshPage();
}

// Null detaches the toolbar. A new one is brought up to date at once, with the page text only when
// a page is shown.
void TkzwPreview::SetToolbar(TkzwPreviewToolbar *toolbar)
{
    fToolbar = toolbar;
    if (!toolbar)
        return;
    toolbar->SetZoomIndex(int(fZoom));
    if (fPageNumber > 0)
        updateToolbarPage();
}

// Only raises a flag. printPages looks at it after each page and clears it when a job starts.
bool TkzwPreview::Cancel()
{
    fCancel = true;
    return true;
}

// Refused while printing, because the job reads its pages from the store that would be ended here.
bool TkzwPreview::CloseReport()
{
    if (IsPrinting)
        return false;
    EndTemp();
    fPageNumber = fPageCount = 0;
    if (OnPageChange)
        OnPageChange(this);
    fPreview.fill(Qt::white);
    RefreshPage();
    return true;
}

// ---- Archived reports ------------------------------------------------------------------------

namespace {

const QString SArchiveFilter = QStringLiteral("Zorvan Archive (*.QXV)|*.QXV|All Files (*.*)|*.*");

// The archive's name with the default extension when it has none.
QString archiveName(const QString &chosen)
{
    // "Sales" becomes "Sales.QXV" while "Sales.May" keeps its own ending. An empty name stays
    // empty, so that a cancelled dialog can still be recognised.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QStringLiteral(".QXV");
}

} // namespace

bool TkzwPreview::ExportReport(const QString &fileName, const QString &password)
{
    if (!pTempFile) {
        reportError(QStringLiteral("Error: There is no report in the preview to export"));
        return false;
    }
    QString name = fileName;
    // Only a name chosen in the dialog gets the default extension; a name given by the caller is
    // used as it is.
    if (name.isEmpty()) {
        const QString start =
            ReportFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ReportFolder;
        name = archiveName(Prompts().chooseSaveFile(QStringLiteral("Save Archived Report"), start,
                                                    QtFilterOf(SArchiveFilter)));
        if (name.isEmpty())
            return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatusMode(1);
    // The archive is made from the store's files, so the store is closed first and opened again by
    // the guard below.
    CloseTemp();
    fShowMsg = QStringLiteral("Exporting");
    SetArchiveProgress([this](int &percent) { ShowProgress(percent); });
    // Runs also when the archiver raises, so the preview gets its store, status and cursor back.
    // Opening the store again returns the preview to page 1.
    const th::ScopeGuard restore([this] {
        OpenTemp();
        SetStatusMode(0);
        QGuiApplication::restoreOverrideCursor();
    });
    const TKzwFileNames &names = pTempFile->Names();
    // The archive gets three characters of the page file's name, from the sixth on: "abcdeXYZ"
    // gives "XYZ". The password is put in upper case here and in OpenReport, so its case does not
    // matter.
    COMPRESSREPORT(name, names.FilePath, names.PageFileName.mid(5, 3), KZWCOMPVERSION1ARCHIVE,
                   KZWCOMPLZH5COMPRESSION, password.toUpper());
    return true;
}

bool TkzwPreview::OpenReport(const QString &fileName, const QString &password)
{
    if (IsPrinting)
        return false;
    QString name = fileName;
    if (name.isEmpty()) {
        const QString start =
            ReportFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ReportFolder;
        name = Prompts().chooseOpenFile(QStringLiteral("Open Archived Report"), start,
                                        QtFilterOf(SArchiveFilter));
        if (name.isEmpty())
            return false;
    }
    FileName = name;
    SetStatusMode(1);
    // From here on the report shown before is gone: beginning the new store ends the old one, even
    // if the archive then cannot be read.
    if (!BeginTemp(QString(), kzwTempOptional)) {
        SetStatusMode(0);
        return false;
    }
    // The new store only provides file names and a folder; it is closed so that the archive can be
    // unpacked into its files.
    CloseTemp();
    fShowMsg = QStringLiteral("Opening");
    SetArchiveProgress([this](int &percent) { ShowProgress(percent); });
    const TKzwFileNames names = pTempFile->Names();
    bool expanded = false;
    try {
        quint8 version = 0;
        expanded = EXPANDREPORT(name, names.FilePath, names.PageFileName.mid(5, 3), version,
                                password.toUpper());
    } catch (const Exception &e) {
        // The status is reset before the message appears, and CloseReport then drops the
        // half-filled store, leaving an empty preview.
        SetStatusMode(0);
        reportError(e.Message());
        CloseReport();
        return false;
    }
    if (!expanded) {
        SetStatusMode(0);
        OpenTemp();
        CloseReport();
        return false;
    }
    const bool opened = OpenTemp();
    SetStatusMode(0);
    if (!opened) {
        CloseReport();
        return false;
    }
    // Told only after the report was unpacked and opened, so a listener finds its page data
    // loaded.
    if (OnOpenReport)
        OnOpenReport(this);
    return true;
}

// Updates the status only at multiples of 4, 7 or 10: 7, 8 and 10 are shown, 9 and 11 are not.
// Both 0 and 100 get through.
void TkzwPreview::ShowProgress(int &percent)
{
    if (percent % 4 == 0 || percent % 7 == 0 || percent % 10 == 0)
        UpdateStatus(fShowMsg + QStringLiteral(" report ") + QString::number(percent) +
                         QLatin1Char('%'),
                     0, 0, percent);
}

// ---- Drawing ---------------------------------------------------------------------------------

void TkzwPreview::clearInk()
{
    // One more band than the whole ones that fit, for the remainder: a window height of 1056 gives
    // 34 bands. Needs fWindowHeight set for the current surface first.
    fInk.resize(qMax(1, fWindowHeight / kInkBand + 1));
    for (QVector<QRect> &band : fInk)
        band.clear();
}

// Files the rectangle under each band it touches: one from y 40 to y 100 goes into bands 1 to 3.
// Parts beyond the page are filed in the first or last band.
void TkzwPreview::addInk(const QRect &rect)
{
    if (rect.isEmpty() || fInk.isEmpty())
        return;
    const int last = int(fInk.size()) - 1;
    const int first = qBound(0, rect.top() / kInkBand, last);
    const int end = qBound(0, rect.bottom() / kInkBand, last);
    for (int band = first; band <= end; ++band)
        fInk[band].append(rect);
}

// Compares only with rectangles in the bands the area touches, clamped as in addInk so that both
// look in the same place. Without bands it answers true, which costs a needless fill but cannot
// leave old drawing showing.
bool TkzwPreview::isInked(const QRect &rect) const
{
    if (fInk.isEmpty())
        return true;
    const int last = int(fInk.size()) - 1;
    const int first = qBound(0, rect.top() / kInkBand, last);
    const int end = qBound(0, rect.bottom() / kInkBand, last);
    for (int band = first; band <= end; ++band) {
        for (const QRect &drawn : fInk.at(band)) {
            if (drawn.intersects(rect))
                return true;
        }
    }
    return false;
}

void TkzwPreview::setScaleMode(int viewportWidth, int viewportHeight, QPoint origin)
{
    fCanvas->setWindow(0, 0, fWindowWidth, fWindowHeight);
    fCanvas->setViewport(origin.x(), origin.y(), viewportWidth, viewportHeight);
}

// A PDF has the store's own density, so its window maps one to one. For a printer, a letter page
// stored at 96 per inch has a window 818 wide that maps onto 5100 pixels at 600 per inch. The
// viewport moves back by the unprintable margin, so that coordinates count from the paper's
// corner.
void TkzwPreview::setDrawingScale()
{
    switch (fSurface) {
    case kzwSurfacePdf:
        setScaleMode(fWindowWidth, fWindowHeight, QPoint());
        break;
    case kzwSurfacePrinter:
        setScaleMode(fPrinterWidth, fPrinterHeight, -fPrinterOffset);
        break;
    case kzwSurfaceBitmap:
        setScaleMode(fZoomWidth, fZoomHeight, QPoint());
        break;
    }
}

// The corners are inclusive, as QRect takes them, so the width is right - left + 1. On screen a
// store of 120 per inch shown at 96 turns 101 into 80 (80.8 cut off).
QRect TkzwPreview::itemRect(const TKzwItemRecord &item) const
{
    int left = item.Left;
    int top = item.Top;
    int right = item.Right;
    int bottom = item.Bottom;
    if (fSurface == kzwSurfaceBitmap && !fPixelsMatch) {
        // On screen a store of another density is scaled to the screen's, truncating.
        left = left * zbvPixelsPerInch / fPixelsPerInch;
        top = top * zbvPixelsPerInch / fPixelsPerInch;
        right = right * zbvPixelsPerInch / fPixelsPerInch;
        bottom = bottom * zbvPixelsPerInch / fPixelsPerInch;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TkzwPreview::RedrawPage()
{
    if (!pTempFile || fPageNumber < 1)
        return;
    // On screen the painter lives only for this call; on paper fCanvas is the print target's, set
    // by printPages, and lasts for the whole job.
    std::unique_ptr<QPainter> own;
    if (fSurface == kzwSurfaceBitmap) {
        ClearCanvas();
        own = std::make_unique<QPainter>(&fPreview);
        fCanvas = own.get();
        fWindowDensity = zbvPixelsPerInch;
        fWindowWidth = fPixelWidth;
        fWindowHeight = fPixelHeight;
    } else {
        // Paper keeps the store's coordinates; the window is the page at the store's density.
        fWindowDensity = fPixelsPerInch;
        // 8.5 inches at 96 per inch give 816 + 2 = 818.
        fWindowWidth = halfEven(fPixelsPerInch * fPageWidth) + 2;
        fWindowHeight = halfEven(fPixelsPerInch * fPageHeight) + 2;
    }
    // Clears fCanvas when it points to the local painter, which ends with this call. A print
    // target's canvas is kept for the next page.
    struct CanvasReset
    {
        TkzwPreview *preview;
        bool own;
        ~CanvasReset()
        {
            if (own)
                preview->fCanvas = nullptr;
        }
    } reset{this, bool(own)};
    fCanvas->setRenderHint(QPainter::TextAntialiasing, true);
    setDrawingScale();
    clearInk();
    // Each page starts from the same font, so a page looks the same whether it is reached in order
    // or by a jump.
    fFontName = QStringLiteral("Arial");
    fFontSize = 10;
    fFontStyle = 0;
    fFontColor = 0;
    TKzwItemRecord defaultFont;
    defaultFont.ItemType = kzwItemFont;
    drawFont(defaultFont);
    // A label paints its background only under a brush with a style, so the page starts with one.
    fCanvas->setBrush(Qt::white);
    // A page that cannot be read stays blank.
    if (!pTempFile->ReadPageData(fPageNumber, rPageData))
        return;
    TKzwItemRecord item;
    // Stops at the page's own item count or at the first item that cannot be read, whichever comes
    // first.
    for (int i = 0; i < rPageData.NumberOfObjects && pTempFile->ReadItem(item); ++i) {
        switch (item.ItemType) {
        case kzwItemLabel:
            drawLabel(item);
            break;
        case kzwItemFont:
        case kzwItemBarcodeFont:
            drawFont(item);
            break;
        case kzwItemShape:
            drawShape(item);
            break;
        case kzwItemImage:
            drawImage(item);
            break;
        default:
            break;
        }
    }
}

void TkzwPreview::drawFont(const TKzwItemRecord &item)
{
    // A plain font item always sets style and colour, and its size and name only where given. A
    // barcode font item with neither size nor name changes nothing, and the font in force is set
    // again.
    if (item.ItemType != kzwItemFont || item.FontLength > 0 || item.FontSize > 0) {
        fFontStyle = item.FontStyle;
        fFontColor = item.FontColor;
        if (item.FontSize > 0)
            fFontSize = item.FontSize;
        if (item.FontLength > 0)
            fFontName = pTempFile->ReadString(item.FontStart, item.FontLength);
    }
    // 10 points become 13 pixels in a window of 96 per inch (13.33 rounded) and 21 in one of 150
    // (20.83).
    QFont font(fFontName);
    // Points at the density of the surface's window: the painter scales it to the device.
    font.setPixelSize(qMax(1, halfEven(fFontSize * double(fWindowDensity) / 72.0)));
    // The style is a set of bits: 5 means bold and underlined.
    font.setBold(fFontStyle & 1);
    font.setItalic(fFontStyle & 2);
    font.setUnderline(fFontStyle & 4);
    font.setStrikeOut(fFontStyle & 8);
    // Without hinting the glyph widths are not fitted to the pixel grid, so text keeps its
    // proportions when the painter scales it.
    font.setHintingPreference(QFont::PreferNoHinting);
    fCanvas->setFont(font);
    // Text is drawn with the pen, which is why drawShape puts this colour back when it is done.
    fCanvas->setPen(rgbColor(fFontColor));
}

void TkzwPreview::drawLabel(const TKzwItemRecord &item)
{
    QString text = pTempFile->ReadString(item.LabelStart, item.LabelLength);
    QRect rect = itemRect(item);
    const bool onPaper = fSurface != kzwSurfaceBitmap;
    if (onPaper) {
        // Paper's fonts run a little wider than the screen's the layout was measured with.
        if ((fFontStyle & 2) || item.Alignment == 2)
            text += u' ';
        rect.setRight(rect.right() + 1);
        // Widens the box further where the screen is not at 96 per inch: 120 gives 240 / 96 = 2.5,
        // rounded to 2, and 144 gives 5.
        if (zbvPixelsPerInch != 96)
            rect.setRight(rect.right() + halfEven((zbvPixelsPerInch * 10 - 960) / 96.0));
    }
    if (fSurface == kzwSurfacePdf)
        rect.setBottom(rect.bottom() + 1);
    int flags = Qt::AlignTop;
    flags |= item.Alignment == 2   ? Qt::AlignRight
             : item.Alignment == 1 ? Qt::AlignHCenter
                                   : Qt::AlignLeft;
    // Any wrap mode other than the single-line one breaks the text at words within the box.
    flags |= item.LineWrap == kzwLineWrapSingle ? Qt::TextSingleLine : Qt::TextWordWrap;
    setDrawingScale();
    // The text's own area takes the label's colour, as an opaque text background does. White
    // shows on the white page only where it covers something drawn before; finding the area
    // lays the text out once more, which costs as much as drawing it, so it is done only then.
    const QRect exact(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1);
    const QColor background = rgbColor(item.BackgroundColor);
    // The brush left by an earlier shape counts here: after a shape without a fill, labels stay
    // transparent until another shape sets a fill. Horizontal and vertical lines do not touch the
    // brush.
    if (fCanvas->brush().style() != Qt::NoBrush &&
        (background != QColor(Qt::white) || isInked(exact))) {
        const QRect used = fCanvas->boundingRect(exact, flags, text).intersected(exact);
        fCanvas->fillRect(used, background);
        // The filled area counts as drawn, so a later white label on top of it knows that it has
        // to cover it.
        addInk(used);
    }
    QRect drawn;
    fCanvas->drawText(exact, flags, text, &drawn);
    // Glyphs may reach a little past the box the layout gives the text.
    const int reach = qMax(2, fCanvas->font().pixelSize() / 4);
    // The margin is a quarter of the font's pixel size, at least 2: 3 for a 13-pixel font and 10
    // for a 40-pixel one.
    addInk(drawn.adjusted(-reach, -reach, reach, reach));
}

void TkzwPreview::drawShape(const TKzwItemRecord &item)
{
    const QChar type = item.ShapeType;
    // This type is drawn on screen only.
    if (type == u'L' && fSurface != kzwSurfaceBitmap)
        return;
    if (type != u'R' && type != u'C' && type != u'L' && type != u'H' && type != u'V')
        return;
    QPen pen(rgbColor(item.PenColor));
    pen.setStyle(penStyle(item.PenStyle));
    // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale.
    pen.setWidth(qMax<int>(0, item.PenWidth));
    fCanvas->setPen(pen);
    if (type == u'R' || type == u'C' || type == u'L') {
        const Qt::BrushStyle style = brushStyle(item.BrushStyle);
        fCanvas->setBrush(style == Qt::NoBrush ? QBrush(Qt::NoBrush)
                                               : QBrush(rgbColor(item.BrushColor), style));
    }
    const QRect rect = itemRect(item);
    const int reach = qMax<int>(0, item.PenWidth) + 1;
    // Notes the whole rectangle, widened by the pen, even for a single line through its middle.
    // Noting too much only makes a white label fill an area needlessly; noting too little would
    // let the shape show through.
    addInk(rect.adjusted(-reach, -reach, reach, reach));
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();
    // The outline covers the rectangle's left and top edges up to (not over) right and bottom.
    const QRect outline(left, top, qMax(0, right - left - 1), qMax(0, bottom - top - 1));
    // The PDF cuts off the half and the others round it to even: between 10 and 17 the line lies
    // at 13 in a PDF and at 14 elsewhere.
    const auto middle = [this](int low, int high) {
        return fSurface == kzwSurfacePdf ? low + (high - low) / 2
                                         : low + halfEven((high - low) / 2.0);
    };
    if (type == u'C') {
        fCanvas->drawEllipse(outline);
    } else if (type == u'R' || type == u'L') {
        fCanvas->drawRect(outline);
    } else if (type == u'H') {
        const int m = middle(top, bottom);
        fCanvas->drawLine(left, m, right, m);
    } else {
        const int m = middle(left, right);
        fCanvas->drawLine(m, top, m, bottom);
    }
    // Gives the pen back to the text; the brush stays as the shape left it.
    fCanvas->setPen(rgbColor(fFontColor));
}

void TkzwPreview::drawImage(const TKzwItemRecord &item)
{
    const QImage picture =
        QImage::fromData(pTempFile->ReadImageBytes(item.ImageStart, item.ImageLength));
    // Bytes that Qt cannot decode as a picture leave the place empty.
    if (picture.isNull())
        return;
    if (fSurface != kzwSurfacePdf)
        setDrawingScale();
    addInk(itemRect(item).adjusted(-1, -1, 1, 1));
    // The picture is stretched to fill the rectangle; its own proportions are not kept.
    fCanvas->drawImage(itemRect(item), picture);
}

// ---- Printing --------------------------------------------------------------------------------

bool TkzwPreview::PrintPages(bool showDialog, int firstPage, int lastPage,
                             const QString &pdfFileName)
{
    // PrintReport and printPages read this flag to choose between PDF and printer. The guard
    // clears it however the call ends, so the next job is not taken for a PDF.
    IsPDFReport = !pdfFileName.isEmpty();
    struct Clear
    {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{IsPDFReport};
    return PrintReport(showDialog, firstPage, lastPage, pdfFileName);
}

bool TkzwPreview::PrintReport(bool showDialog, int firstPage, int lastPage,
                              const QString &pdfFileName)
{
    // Jobs do not nest. A PDF does not use the program's printer, so it may be made while that
    // printer is busy.
    if (!pTempFile || IsPrinting || (!IsPDFReport && Printer()->Printing()))
        return false;
    if (showDialog && !IsPDFReport) {
        QPrinter *printer = Printer()->QtPrinter();
        // The printer object is shared, so the range of an earlier job is cleared before the
        // dialog opens.
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
        TPrintDialog dialog;
        dialog.SetFromPage(1);
        dialog.SetToPage(fPageCount);
        dialog.SetPrintCurrentPage(true);
        if (!dialog.Execute())
            return false;
        if (SetCollate)
            SetCollate(printer->collateCopies());
        // The dialog's choice replaces the range the caller gave. A selection is treated as the
        // page now shown.
        switch (printer->printRange()) {
        case QPrinter::Selection:
        case QPrinter::CurrentPage:
            firstPage = lastPage = fPageNumber;
            break;
        case QPrinter::PageRange:
            firstPage = printer->fromPage();
            lastPage = printer->toPage();
            break;
        default:
            firstPage = 1;
            lastPage = fPageCount;
            break;
        }
    }
    RefreshPage();
    // Zero or less means from the start or to the end, and a last page past the end is cut back: 0
    // to 99 in a report of 12 pages prints 1 to 12.
    if (firstPage <= 0)
        firstPage = 1;
    if (lastPage <= 0 || lastPage > fPageCount)
        lastPage = fPageCount;
    return printPages(showDialog, firstPage, lastPage, pdfFileName);
}

bool TkzwPreview::printPages(bool, int firstPage, int lastPage, const QString &pdfFileName)
{
    // The program's printer is shared by every window: the paper and orientation a report
    // needs last for its job only, however the job ends. Declared first, so that the job is
    // over before the paper goes back.
    QPrinter *shared = IsPDFReport ? nullptr : Printer()->QtPrinter();
    // Taken before anything below changes the printer. At the end of the function the guards run
    // in reverse order: the job is aborted if need be, the preview restored, the target destroyed,
    // and only then the paper put back.
    const QPageLayout sharedLayout = shared ? shared->pageLayout() : QPageLayout();
    const int sharedCopies = shared ? shared->copyCount() : 1;
    const bool sharedCollate = shared && shared->collateCopies();
    std::optional<TDeviceMode> sharedMode;
    const th::ScopeGuard restorePaper([&] {
        if (!shared)
            return;
        // The device mode first: applying it sets the printer's paper from its own numbers.
        if (sharedMode)
            PrinterSystem().SetDeviceMode(*sharedMode);
        shared->setPageLayout(sharedLayout);
        shared->setCopyCount(sharedCopies);
        shared->setCollateCopies(sharedCollate);
    });

    std::unique_ptr<TkzwPrintTarget> target;
    if (IsPDFReport) {
        target = std::make_unique<PdfTarget>(pdfFileName, fPageWidth, fPageHeight, fPixelsPerInch);
    } else {
        if (fPaperType == kqbPageCustom || fPaperType == kqbPageMini) {
            // The custom form becomes the printer system's paper for this printer.
            sharedMode = PrinterSystem().DeviceMode();
            // A paper form of the page's size, named by its hundredths of an inch.
            const QString form = QStringLiteral("Zorv") +
                                 QString::number(halfEven(fPageWidth * 100)) + u'X' +
                                 QString::number(halfEven(fPageHeight * 100));
            TzbvPrinterHelper helper;
            helper.SetCustomFormSize(form, fPageHeight, fPageWidth);
            Printer()->QtPrinter()->setPageSize(
                QPageSize(QSizeF(fPageWidth, fPageHeight), QPageSize::Inch, form));
        }
        // Draft quality for fanfold paper has no setting in Qt's print support.
        Printer()->SetOrientation(fPaperOrientation ? poLandscape : poPortrait);
        // A caller can supply its own target through PrinterTarget; the rest of the job sees only
        // the TkzwPrintTarget interface.
        target = PrinterTarget ? PrinterTarget() : std::make_unique<ProgramPrinterTarget>();
    }

    // A cancel left over from an earlier job must not stop this one.
    fCancel = false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TkzwFrame::SetStatusMode(kzwStatusPreview);
    // The loop counts through fPageNumber itself, since RedrawPage draws the page it names.
    const int remembered = fPageNumber;
    // However the loop ends, the preview shows its bitmap and the page it showed.
    struct Restore
    {
        TkzwPreview *preview;
        int page;
        ~Restore()
        {
            // The surface goes back to the bitmap before RedrawPage runs, as that is where it
            // learns what to draw on.
            preview->fSurface = kzwSurfaceBitmap;
            preview->fCanvas = nullptr;
            QGuiApplication::restoreOverrideCursor();
            preview->TkzwFrame::SetStatusMode(kzwStatusNone);
            preview->fPageNumber = page;
            if (preview->pTempFile && page > 0)
                preview->RedrawPage();
            preview->RefreshPage();
            preview->updateToolbarPage();
        }
    } restore{this, remembered};

    // If the document cannot be started, the message is shown and the result is false; the preview
    // and the paper are still restored by the guards above.
    try {
        target->BeginDoc();
    } catch (const Exception &error) {
        reportError(error.Message());
        return false;
    }
    // Only after BeginDoc does the target have a canvas; the PDF's painter is created there.
    fSurface = IsPDFReport ? kzwSurfacePdf : kzwSurfacePrinter;
    fCanvas = target->Canvas();
    // The page in device pixels, which setDrawingScale uses as the viewport: 11 inches at 600 per
    // inch are 6600.
    fPrinterHeight = halfEven(target->ResolutionY() * fPageHeight);
    fPrinterWidth = halfEven(target->ResolutionX() * fPageWidth);
    fPrinterOffset = target->Offset();
    // Starts as true, so that an exception or a cancel aborts the job; it is cleared only when the
    // pages are complete.
    bool aborted = true;
    struct AbortOnRaise
    {
        TkzwPrintTarget &target;
        bool &aborted;
        ~AbortOnRaise()
        {
            if (aborted)
                target.Abort();
        }
    } abortOnRaise{*target, aborted};

    // Copies in a PDF are made by repeating the pages: two copies of pages 1 to 3 come out as 1 2
    // 3 1 2 3. A paper job goes through the pages once here.
    const int copies = IsPDFReport ? qMax(1, PdfCopies) : 1;
    for (int copy = 0; copy < copies && !fCancel; ++copy) {
        for (int page = firstPage; page <= lastPage; ++page) {
            fPageNumber = page;
            // The percentage is the page's place in the whole report, not in the chosen range:
            // page 3 of 8 shows 37.5 rounded to 38.
            UpdateStatus(QStringLiteral("Printing page ") + QString::number(page), 0, 0,
                         halfEven(double(page) / qMax(1, fPageCount) * 100));
            // BeginDoc already opened the first page, so a new one is needed only before later
            // pages and at the start of a further copy.
            if (page > firstPage || copy > 0)
                target->NewPage();
            RedrawPage();
            if (OnPagePrinted)
                OnPagePrinted(page);
            // Lets the user's click on cancel arrive between pages. Other clicks arrive here too,
            // which is why the page and zoom methods test IsPrinting.
            QCoreApplication::processEvents();
            if (fCancel)
                break;
        }
    }
    if (fCancel) {
        UpdateStatus(QStringLiteral("Canceling document"), 0, 0, 0);
        // Aborted by the guard: nothing more reaches the printer and no PDF is saved.
    } else {
        UpdateStatus(QStringLiteral("Finishing document"), 0, 0, 100);
        // Cleared before EndDoc, so that a failure there is reported and not followed by an Abort.
        aborted = false;
        try {
            target->EndDoc();
        } catch (const Exception &error) {
            reportError(error.Message());
        }
    }
    // True means that the job was started, also after a cancel or a reported failure at the end.
    return true;
}
