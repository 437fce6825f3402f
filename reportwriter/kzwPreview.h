#pragma once

#include "reportwriter/core/kzwPageStore.h"
#include "reportwriter/core/kzwTempStore.h"
#include "reportwriter/kzwFrame.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class TkzwPreviewToolbar;

/// What a drawn page lands on: the preview's bitmap, a printer or a PDF page.
enum TKzwSurface { kzwSurfaceBitmap, kzwSurfacePrinter, kzwSurfacePdf };

/// Where printed pages go: a document of pages on one paint device. Raises Exception when the
/// document cannot be started.
class TkzwPrintTarget
{
public:
    virtual ~TkzwPrintTarget();
    virtual void BeginDoc() = 0;
    virtual QPainter *Canvas() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    /// Discards the document: nothing more reaches the printer.
    virtual void Abort() = 0;
    /// Dots per inch across and down.
    virtual int ResolutionX() const = 0;
    virtual int ResolutionY() const = 0;
    /// The unprintable margin the device's origin lies inside the paper, in its dots.
    virtual QPoint Offset() const { return QPoint(); }
};

/// Shows the pages of a finished report run and prints them or writes them to a PDF. It owns
/// the run's page store (the engine writes into it through TkzwPreviewBase) and draws one page
/// at a time into a bitmap at the current zoom, onto a printer or onto PDF pages: one drawing
/// routine for the three, which differ only where paper and screen must.
class TkzwPreview : public TkzwFrame, public TkzwPreviewBase
{
    Q_OBJECT

public:
    explicit TkzwPreview(QWidget *parent = nullptr);
    ~TkzwPreview() override;

    // The store as the engine fills it.
    void SetPrinting(bool printing) override { IsPrinting = printing; }
    void BeginTempStore() override;
    void BeginPage(const TKzwPageRecord &page) override;
    void EndPage(const TKzwPageRecord &page) override;
    void SaveItem(const TKzwItemRecord &item) override;
    qint32 SaveString(const QString &text, qint32 &length) override;
    void SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length) override;
    void SaveGlobal(const TKzwPageRecord &global) override;
    void ReopenStore() override;
    void SetStatusMode(int mode) override;
    void SetStatus(const QString &text, int percent) override;
    void ClearCanvas() override;
    void RefreshPage() override { TkzwFrame::RefreshPage(); }
    bool PrintPages(bool showDialog, int firstPage, int lastPage,
                    const QString &pdfFileName) override;
    bool ExportArchive(const QString &fileName, const QString &password) override
    {
        return ExportReport(fileName, password);
    }

    /// Starts an empty store (no folder: a private one under the temporary folder).
    bool BeginTemp(const QString &folder, TKzwTempMode mode);
    bool CloseTemp();
    /// Reopens the store and shows its page 1.
    bool OpenTemp();
    bool EndTemp();

    int PageNumber() const { return fPageNumber; }
    void SetPageNumber(int pageNumber);
    int PageCount() const { return fPageCount; }
    bool PageFirst();
    bool PageNext();
    bool PagePrior();
    bool PageLast();
    void SetZoom(TKzwZoom zoom) override;
    void SetToolbar(TkzwPreviewToolbar *toolbar);
    TkzwPreviewToolbar *Toolbar() const { return fToolbar; }
    bool Cancel();
    bool CloseReport();
    /// Prints pages first to last (0 and 0: all) on the program's printer, or writes them to
    /// `pdfFileName` when IsPDFReport. True when the page loop ran, cancelled or not.
    bool PrintReport(bool showDialog, int firstPage, int lastPage, const QString &pdfFileName);
    /// Writes the store as an archived report (no name: the save dialog). Archive errors are
    /// raised after the store has been reopened; false when cancelled or there is no store.
    bool ExportReport(const QString &fileName, const QString &password);
    /// Replaces the report by an archived one (no name: the open dialog) and shows page 1.
    /// Errors are shown and leave the preview empty; false then.
    bool OpenReport(const QString &fileName, const QString &password);
    /// The archive routines' progress on the status line.
    void ShowProgress(int &percent);
    /// Draws the current page onto the current surface.
    void RedrawPage();

    /// The bitmap of the current page at the current zoom.
    const QImage &Bitmap() const { return fPreview; }
    /// The store (none when no report is loaded).
    TKzwTempStore *TempStore() const { return pTempFile.get(); }
    int StoredPixelsPerInch() const { return fPixelsPerInch; }

    std::function<void(TkzwPreview *sender)> OnPageChange;
    std::function<void(TkzwPreview *sender)> OnOpenReport;
    /// Makes the target printing goes to (by default the program's printer).
    std::function<std::unique_ptr<TkzwPrintTarget>()> PrinterTarget;
    /// Sets collation on the current printer (by default through its device mode).
    std::function<void(bool collate)> SetCollate;
    /// Called after each printed page is drawn (tests cancel from here).
    std::function<void(int pageNumber)> OnPagePrinted;

    bool IsPrinting = false;
    bool IsPDFReport = false;
    /// How many times a PDF holds the pages printed, each copy whole before the next (a
    /// printer makes its copies from its own copy count).
    int PdfCopies = 1;
    QString ReportFolder;
    QString FileName;

private:
    void takeOverStore();
    void calcPixelsPerPage();
    void setScaleMode(int viewportWidth, int viewportHeight, QPoint origin);
    void setDrawingScale();
    QRect itemRect(const TKzwItemRecord &item) const;
    void drawLabel(const TKzwItemRecord &item);
    void drawFont(const TKzwItemRecord &item);
    void drawShape(const TKzwItemRecord &item);
    void drawImage(const TKzwItemRecord &item);
    void reportError(const QString &message);
    void clearInk();
    /// Notes that something was drawn inside `rect` on the current page.
    void addInk(const QRect &rect);
    /// Whether anything drawn on the current page may reach into `rect`.
    bool isInked(const QRect &rect) const;
    void updateToolbarPage();
    bool printPages(bool showDialog, int firstPage, int lastPage, const QString &pdfFileName);

    QPainter *fCanvas = nullptr;
    TKzwSurface fSurface = kzwSurfaceBitmap;
    QImage fPreview;
    std::unique_ptr<TKzwTempStore> pTempFile;
    TKzwPageRecord rPageData;
    qint32 m_firstObject = 0;
    bool fCancel = false;
    quint8 fOptions = 0;
    int fPageNumber = 0;
    int fPageCount = 0;
    int fPrinterWidth = 0;
    int fPrinterHeight = 0;
    QPoint fPrinterOffset;
    int fPixelsPerInch = 96;
    bool fPixelsMatch = true;
    quint8 fPaperType = 0;
    quint8 fPaperOrientation = 0;
    /// Cleared by the tool bar when it goes.
    TkzwPreviewToolbar *fToolbar = nullptr;
    /// The font of the surface being drawn: name, points and style as the items set them.
    QString fFontName = QStringLiteral("Arial");
    int fFontSize = 10;
    quint8 fFontStyle = 0;
    quint32 fFontColor = 0;
    /// The pixel page of the surface's window: the screen's on the bitmap, the store's on paper.
    int fWindowWidth = 0;
    int fWindowHeight = 0;
    int fWindowDensity = 96;
    /// What the current page has drawn, by bands of its height: a label's white background
    /// is painted only where it covers something drawn before it.
    QVector<QVector<QRect>> fInk;
    /// "Exporting" or "Opening" while an archive operation runs.
    QString fShowMsg;
};
