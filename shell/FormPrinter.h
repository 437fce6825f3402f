#pragma once

// Printing a picture of a window: a quick printer through the report printer and a careful one
// straight on the program's printer. Both shrink windows wider than a page (see
// shell/core/SmallDialogRules.h).

#include <QPixmap>

class QWidget;
class TReportPrinter;

/// The last captured window.
QPixmap &MainBitMap();
/// The shrink factor of the last print (at least 1).
extern double ShrinkCoeff;

/// Copies the screen from (x, y) into `bm`, which gets the size; nothing when Width or Height
/// is 0.
void ScreenShot(int x, int y, int Width, QPixmap &bm, int Height);
/// Prints the form's picture at 0.5 inch from the left and top through `aReportPrinter` (or a
/// report printer made for the job). The report printer's print event is put back afterwards.
void PrettyGoodFormPrinter(QWidget *aForm, bool Landscape, TReportPrinter *aReportPrinter);
/// Prints the form's picture at 0.3 inch from the left and top on the program's printer.
void VeryGoodButSlowFormPrinter(QWidget *aForm, bool Landscape);
