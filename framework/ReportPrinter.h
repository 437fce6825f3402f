#pragma once

// A small report printer that places text lines at inch positions on the program's printer,
// for the labels and envelopes printed without a report layout.

#include "platform/core/Component.h"
#include "platform/ui/Printers.h"

#include <QFont>
#include <functional>

class TReportPrinter;
using TReportPrintEvent = std::function<void(TReportPrinter *Sender)>;

/// Prints one job on the program's printer (Printer()): Execute begins the document, runs
/// OnPrint, where the handler moves and prints text in inches from the paper's top left, and
/// ends it. Lines advance by 1 / LinesPerInch inch.
class TReportPrinter : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString StatusFormat READ StatusFormat WRITE SetStatusFormat)
    Q_PROPERTY(int Orientation READ OrientationValue WRITE SetOrientationValue)

public:
    explicit TReportPrinter(QObject *AOwner = nullptr);

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    QString StatusFormat() const { return m_statusFormat; }
    void SetStatusFormat(const QString &format) { m_statusFormat = format; }
    TPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation orientation) { m_orientation = orientation; }
    int OrientationValue() const { return m_orientation; }
    void SetOrientationValue(int value) { m_orientation = TPrinterOrientation(value); }
    double LinesPerInch() const { return m_linesPerInch; }
    void SetLinesPerInch(double lines) { m_linesPerInch = lines > 0 ? lines : 6; }

    /// Takes over the settings of the program's current printer (its orientation).
    void TakeOverCurrentPrinter();
    /// Prints the job: the program's printer in this report's orientation (put back afterwards).
    void Execute();

    // Inside OnPrint.
    void SetFont(const QString &name, int pointSize, bool bold);
    /// Moves to a position in inches.
    void GotoXY(double x, double y);
    double XPos() const { return m_x; }
    double YPos() const { return m_y; }
    /// Prints the text with its left edge at the current position.
    void Print(const QString &text);
    /// Prints the text with its left edge at `x` inches on the current line.
    void PrintLeft(const QString &text, double x);
    /// Moves down one line.
    void NewLine();

    TReportPrintEvent OnPrint;

private:
    QPointF toDevice(double x, double y) const;

    QString m_title;
    QString m_statusFormat;
    TPrinterOrientation m_orientation = poPortrait;
    double m_linesPerInch = 6;
    double m_x = 0;
    double m_y = 0;
    QFont m_font;
    QPointF m_origin;
    int m_dpi = 0;
};
