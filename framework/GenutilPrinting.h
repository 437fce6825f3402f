#pragma once

// The general utilities that put things on paper: a data grid as a table, a picture of one
// control or of a form, and the alignment of the report printers with the printer routing.
// Their arithmetic lives in framework/core/PrintingRules.h.

#include "framework/core/PrintingRules.h"

#include <QString>

class QWidget;
class TForm;
class TReportPrinter;
class TzbvPrinter;

/// The printer settings of a report-builder report that the routing decides.
struct TRBPrinterSetup
{
    QString PrinterName;
    TRBDuplex Duplex = dpNone;
};

/// Lets the report printer take over the current printer's settings, then gives it the job's
/// routed orientation ("Orientation": 1 portrait, 2 landscape; 1 when it cannot be read) when
/// that differs from the report printer's.
void SetRPProPrinterToCurrent(TReportPrinter *ReportPrinter, TzbvPrinter *Printer,
                              const QString &JobName);
/// With a job name, makes the job's routed printer current (false when that fails or there is
/// no routing). Then gives the report the current printer's name and the routing's duplex mode.
bool SetRBPrinterToCurrentPrinter(TRBPrinterSetup &Report, TzbvPrinter *Printer,
                                  const QString &JobName);

/// Prints the dataset behind a data control as a table on the program's printer: headed by
/// the title (the given text, or the active form's caption + " Table Print") and dated today
/// (short date format). The utility object's grid printer is used while it exists. A control
/// without a data source prints nothing.
void PrintTable(QWidget *Control, const QString &TitleText);
/// Prints a picture of the control on one page, landscape when the control is wider than
/// high, scaled to the page keeping its proportions; the printer's orientation is put back.
void PrintWinControl(QWidget *WinControl);
/// Prints a picture of the form at (200, 200) device units, sized by FormPrintSize. The form
/// draws itself, so its window frame and the top offset of a screen capture play no part.
void PrintAForm(TForm *Form, int TopOffset);
