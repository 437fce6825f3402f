/*
 * Runs one job on the program's shared printer and turns inch positions into device pixels.
 * Execute applies the settings, opens the document, takes its resolution and origin, and then lets
 * OnPrint move and print. The position in m_x and m_y is kept in inches, and the printer gets its
 * former orientation and title back afterwards.
 */
#include "framework/ReportPrinter.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

#include <QPageLayout>

TReportPrinter::TReportPrinter(QObject *AOwner) : TComponent(AOwner) {}

void TReportPrinter::TakeOverCurrentPrinter()
{
    m_orientation = Printer()->Orientation();
}

void TReportPrinter::Execute()
{
    TPrinter *printer = Printer();
    const TPrinterOrientation previous = printer->Orientation();
    const QString previousTitle = printer->Title();
    printer->SetOrientation(m_orientation);
    printer->SetTitle(m_title);
    const th::ScopeGuard restoreSettings([printer, previous, previousTitle] {
        printer->SetOrientation(previous);
        printer->SetTitle(previousTitle);
    });
    // Declared after the restoring guard, so it runs first: when OnPrint raises, the job is
    // aborted and then the settings return.
    th::ScopeGuard abortJob([printer] { printer->Abort(); });
    printer->BeginDoc();
    QPrinter *device = printer->QtPrinter();
    m_dpi = device->resolution();
    // The painter starts at the printable area; positions here count from the paper's edge.
    m_origin = device->pageLayout().paintRectPixels(m_dpi).topLeft();
    m_x = 0;
    m_y = 0;
    SetFont(QStringLiteral("Times"), 12, false);
    if (OnPrint)
        OnPrint(this);
    printer->EndDoc();
    abortJob.dismiss();
}

void TReportPrinter::SetFont(const QString &name, int pointSize, bool bold)
{
    m_font = QFont(name);
    // Zero or negative sizes become 12.
    m_font.setPointSize(pointSize > 0 ? pointSize : 12);
    m_font.setBold(bold);
    if (QPainter *canvas = Printer()->Canvas())
        canvas->setFont(m_font);
}

void TReportPrinter::GotoXY(double x, double y)
{
    m_x = x;
    m_y = y;
}

QPointF TReportPrinter::toDevice(double x, double y) const
{
    // At 600 dpi with a printable area starting 150 pixels in, x = 3.5 gives 2100 - 150 = 1950.
    return QPointF(x * m_dpi, y * m_dpi) - m_origin;
}

void TReportPrinter::Print(const QString &text)
{
    QPainter *canvas = Printer()->Canvas();
    if (!canvas)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    canvas->setFont(m_font);
    // Qt takes this point as the text's baseline, not its top.
    canvas->drawText(toDevice(m_x, m_y), text);
    // Later text on the same line continues after this one.
    m_x += double(canvas->fontMetrics().horizontalAdvance(text)) / (m_dpi > 0 ? m_dpi : 1);
}

void TReportPrinter::PrintLeft(const QString &text, double x)
{
    m_x = x;
    Print(text);
}

void TReportPrinter::NewLine()
{
    // Leaves m_x alone and starts no new page.
    m_y += 1.0 / m_linesPerInch;
}
