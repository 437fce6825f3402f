/*
 * Prints a grid's data, a control or a whole form, and passes the current printer's settings to
 * two kinds of report. Tables go through a print grid, while controls and forms are grabbed as
 * pictures and sent through printImage as a job of one page. Picture sizes are computed from the
 * printer's page, so the orientation must be settled before the page is measured.
 */
#include "framework/GenutilPrinting.h"

#include "controls/Prtgrid.h"
#include "framework/GenUtils.h"
#include "framework/GenutilWidgets.h"
#include "framework/ReportPrinter.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

void SetRPProPrinterToCurrent(TReportPrinter *ReportPrinter, TzbvPrinter *Printer,
                              const QString &JobName)
{
    if (!ReportPrinter)
        return;
    // Done first, so that the orientation compared below is that of the printer taken over.
    ReportPrinter->TakeOverCurrentPrinter();
    // 1 asks for portrait and 2 for landscape; with another value, such as 0, the orientation
    // stays as it is.
    const int orientation = ReadJobOrientation(Printer, JobName);
    const TPrinterOrientation wanted = orientation == 2 ? poLandscape : poPortrait;
    if ((orientation == 1 || orientation == 2) && wanted != ReportPrinter->Orientation())
        ReportPrinter->SetOrientation(wanted);
}

bool SetRBPrinterToCurrentPrinter(TRBPrinterSetup &Report, TzbvPrinter *Printer,
                                  const QString &JobName)
{
    // An empty job name keeps the current printer. When a named job's printer cannot be selected,
    // Report is left untouched.
    if (!JobName.isEmpty()) {
        if (!Printer || !Printer->SetCurrentPrinter(JobName, false))
            return false;
    }
    // The :: is needed because the parameter Printer hides the global function of that name.
    Report.PrinterName = ::Printer()->PrinterName();
    Report.Duplex = RBDuplexOfMode(Printer ? Printer->GetDuplexMode() : 1);
    return true;
}

void PrintTable(QWidget *Control, const QString &TitleText)
{
    TForm *active = ScreenObject() ? ScreenObject()->ActiveForm() : nullptr;
    const QString title = PrintTableTitle(TitleText, active ? active->Caption() : QString());
    TDataSource *source = GetDatasourceFromControl(Control);
    if (!source)
        return;
    // Stands in when the shared grid does not exist, and lives until Print returns.
    TPrintGrid ownGrid;
    TPrintGrid *grid = GenUtils && GenUtils->PrintGrid1 ? GenUtils->PrintGrid1 : &ownGrid;
    // Source, header and date are set on each call, because the shared grid may still hold those
    // of an earlier table.
    grid->SetGridDataSource(source);
    grid->SetHeader(title);
    grid->SetDateLabel(DateToStr(TDateTime::fromDate(Environment().now().date())));
    grid->Print();
}

namespace {

/// Draws the image at the top left of one printed page in the size given.
void printImage(const QImage &image, const QRect &target)
{
    TPrinter *printer = Printer();
    printer->BeginDoc();
    // Armed once the job has begun: an exception while drawing or ending aborts the job instead of
    // leaving it open.
    th::ScopeGuard abortJob([printer] { printer->Abort(); });
    printer->Canvas()->drawImage(target, image);
    printer->EndDoc();
    abortJob.dismiss();
}

} // namespace

void PrintWinControl(QWidget *WinControl)
{
    if (!WinControl)
        return;
    TPrinter *printer = Printer();
    const TPrinterOrientation previous = printer->Orientation();
    // Must come before PageWidth and PageHeight are read, as turning the page changes them.
    printer->SetOrientation(
        LandscapeForControl(WinControl->width(), WinControl->height()) ? poLandscape : poPortrait);
    // Puts the shared printer's orientation back on leaving, even by an exception.
    const th::ScopeGuard restoreOrientation(
        [printer, previous] { printer->SetOrientation(previous); });
    const QImage image = WinControl->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const TPrintSize size =
        FitBitmapToPage(image.width(), image.height(), printer->PageWidth(), printer->PageHeight());
    printImage(image, QRect(0, 0, size.Width, size.Height));
}

void PrintAForm(TForm *Form, int TopOffset)
{
    Q_UNUSED(TopOffset);
    if (!Form)
        return;
    TPrinter *printer = Printer();
    const QImage image = Form->grab().toImage();
    // Sized from the form's own width and height, not the image's, which has more pixels on a
    // scaled display; drawing fits the image to the target. The printer's orientation is taken as
    // it stands.
    const TPrintSize size =
        FormPrintSize(Form->width(), Form->height(), printer->PageWidth(), printer->PageHeight(),
                      printer->Orientation() == poLandscape);
    printImage(image, QRect(200, 200, size.Width, size.Height));
}
