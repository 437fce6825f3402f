#pragma once

// The arithmetic and decisions of the printing helpers: how a picture is fitted to the page,
// which lines an address label holds and where they go, and what the printer routing says about
// a job's offsets, orientation and duplex mode.

#include <QString>
#include <QStringList>
#include <QVector>

class TzbvPrinter;

/// Messages of the printing helpers, byte for byte.
namespace genutil_printing_messages {
inline const QString STablePrintSuffix = QStringLiteral(" Table Print");
inline const QString SCannotLocateReport = QStringLiteral("Cannot locate report file: ");
/// "No report by this name exists (<file>), create one now?"
QString NoReportCreateOne(const QString &fileName);
} // namespace genutil_printing_messages

/// A size in device units.
struct TPrintSize
{
    int Width = 0;
    int Height = 0;
    bool operator==(const TPrintSize &other) const = default;
};

/// Landscape for a control wider than it is high, portrait otherwise.
bool LandscapeForControl(int ControlWidth, int ControlHeight);
/// The size of a bitmap stretched onto the page keeping its aspect ratio: the full page height
/// when the bitmap is relatively taller than the page, otherwise the full page width.
TPrintSize FitBitmapToPage(int BitmapWidth, int BitmapHeight, int PageWidth, int PageHeight);
/// The size on paper of a captured form: in portrait a form up to 800 pixels wide gets that
/// share of the page width and a wider one the page width - 200 (in landscape the limit is
/// 1000); the height keeps the form's proportions, limited to the page height - 200 (the width
/// then shrinks in proportion, truncated).
TPrintSize FormPrintSize(int FormWidth, int FormHeight, int PageWidth, int PageHeight,
                         bool Landscape);
/// The top offset of a form capture: for an MDI child the given offset plus the main window's
/// height - its client height - 5; -1 for other forms.
int FormCaptureTopOffset(bool MdiChild, int TopOffset, int MainHeight, int MainClientHeight);

/// The title of a printed table: the given text, or the active form's caption + " Table Print".
QString PrintTableTitle(const QString &TitleText, const QString &ActiveFormCaption);

/// The font of the quick address label.
struct TLabelFont
{
    QString Name;
    int Size = 12;
    bool Bold = false;
    bool operator==(const TLabelFont &other) const = default;
};
/// An empty name becomes "Times" and a size below 6 becomes 12.
TLabelFont NormalizeLabelFont(const QString &FontName, int FontSize, bool FontBold);

/// The memo lines of an address: the given lines in order, each only when it is not blank
/// after trimming, in capitals with DoUppercase.
QStringList AddressLabelMemoLines(const QStringList &Lines, bool DoUppercase);
/// The lines printed for the memo: every line of the address, and at least four (missing ones
/// print as empty lines).
QStringList AddressLabelPrintLines(const QStringList &MemoLines);
/// Lines per inch of the address label.
inline constexpr int AddressLabelLinesPerInch = 5;
/// Where line `Index` (0-based) of the label starts, in inches from the paper's top left: the
/// first at (XOffset + 3.5, YOffset + 2.0), each next one a fifth of an inch lower.
struct TInchPoint
{
    double X = 0;
    double Y = 0;
};
TInchPoint AddressLabelLinePosition(double XOffset, double YOffset, int Index);

/// The job's "Left" and "Top" offsets (inches) from the routing; both 0 when there is no
/// routing, the job has no record or either value cannot be read.
void ReadJobOffsets(TzbvPrinter *Printer, const QString &JobName, double &XOffset, double &YOffset);
/// The job's "Orientation" (1 portrait, 2 landscape); 1 when it cannot be read.
int ReadJobOrientation(TzbvPrinter *Printer, const QString &JobName);

/// The duplex setting of a report-builder report.
enum TRBDuplex { dpNone, dpVertical, dpHorizontal };
/// The routing's duplex mode as a report's setting: 2 vertical, 3 horizontal, anything else
/// none.
TRBDuplex RBDuplexOfMode(int DuplexMode);

/// The report file of a report name in the report folder, or empty when the name would leave
/// the folder (an absolute name, or one going up through "..").
QString ReportFileInFolder(const QString &ReportFolder, const QString &ReportName);
