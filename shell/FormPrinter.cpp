#include "shell/FormPrinter.h"

#include "framework/ReportPrinter.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Printers.h"
#include "shell/core/SmallDialogRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <memory>

QPixmap &MainBitMap()
{
    // Made on first use: a pixmap cannot exist before the application object.
    static QPixmap bitmap;
    return bitmap;
}
double ShrinkCoeff = 1.0;

void ScreenShot(int x, int y, int Width, QPixmap &bm, int Height)
{
    if (Width == 0 || Height == 0)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen ? screen->grabWindow(0, x, y, Width, Height) : QPixmap();
    if (shot.isNull() || shot.size() != QSize(Width, Height)) {
        QPixmap sized(Width, Height);
        sized.fill(Qt::white);
        if (!shot.isNull()) {
            QPainter painter(&sized);
            painter.drawPixmap(0, 0, shot);
        }
        shot = sized;
    }
    bm = shot;
}

namespace {

/// The window with its frame when the window system can give it, else its own pixels.
void captureForm(QWidget *aForm, bool landscape)
{
    QWidget *window = aForm->window();
    MainBitMap() = window->grab();
    ShrinkCoeff =
        shell::FormPrintShrinkCoeff(MainBitMap().width(), MainBitMap().height(), landscape);
}

void drawPicture(QPainter *painter, int dpi, double offsetInches, bool roundOffset)
{
    if (!painter || MainBitMap().isNull())
        return;
    const double scale = dpi / 100.0 / ShrinkCoeff;
    const double offset = roundOffset ? std::round(offsetInches * dpi) : offsetInches * dpi;
    const QRectF target(offset, offset, MainBitMap().width() * scale,
                        MainBitMap().height() * scale);
    painter->drawPixmap(target, MainBitMap(), QRectF(MainBitMap().rect()));
}

} // namespace

void PrettyGoodFormPrinter(QWidget *aForm, bool Landscape, TReportPrinter *aReportPrinter)
{
    if (!aForm)
        return;
    captureForm(aForm, Landscape);
    std::unique_ptr<TReportPrinter> own;
    TReportPrinter *report = aReportPrinter;
    if (!report) {
        own = std::make_unique<TReportPrinter>();
        report = own.get();
    }
    const TReportPrintEvent previous = report->OnPrint;
    const TPrinterOrientation previousOrientation = report->Orientation();
    // Put the caller's report printer back as it was, whatever happens while printing.
    const th::ScopeGuard restore([report, previous, previousOrientation] {
        report->OnPrint = previous;
        report->SetOrientation(previousOrientation);
    });
    if (Landscape)
        report->SetOrientation(poLandscape);
    report->OnPrint = [](TReportPrinter *) {
        TPrinter *printer = Printer();
        drawPicture(printer->Canvas(), printer->PixelsPerInch(), 0.5, false);
    };
    report->Execute();
}

void VeryGoodButSlowFormPrinter(QWidget *aForm, bool Landscape)
{
    if (!aForm)
        return;
    captureForm(aForm, Landscape);
    TPrinter *printer = Printer();
    if (Landscape)
        printer->SetOrientation(poLandscape);
    printer->BeginDoc();
    const th::ScopeGuard endDoc([printer] { printer->EndDoc(); });
    drawPicture(printer->Canvas(), printer->PixelsPerInch(), 0.3, true);
}
