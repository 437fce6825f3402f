/*
 * Works out sizes, positions, texts and routing values for printing without drawing anything
 * itself. Most functions depend only on their arguments; the routing readers also query the
 * printer object they are given and fall back to defaults when a field cannot be read. Address
 * lines are filtered first, then padded, then placed by index.
 */
#include "framework/core/PrintingRules.h"

#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace genutil_printing_messages {
QString NoReportCreateOne(const QString &fileName)
{
    return QStringLiteral("No report by this name exists (") + fileName +
           QStringLiteral("), create one now?");
}
} // namespace genutil_printing_messages

bool LandscapeForControl(int ControlWidth, int ControlHeight)
{
    return ControlWidth > ControlHeight;
}

TPrintSize FitBitmapToPage(int BitmapWidth, int BitmapHeight, int PageWidth, int PageHeight)
{
    if (BitmapWidth <= 0 || BitmapHeight <= 0 || PageWidth <= 0 || PageHeight <= 0)
        return {};
    // Compare the proportions without division: taller means h/w of the bitmap above the page's.
    const qint64 bitmapTallness = qint64(BitmapHeight) * PageWidth;
    const qint64 pageTallness = qint64(PageHeight) * BitmapWidth;
    // A 200 x 400 bitmap on an 800 x 1000 page compares 320000 with 200000, so the height rules
    // and the result is 500 x 1000. The 64-bit products keep large device sizes from overflowing
    // int.
    if (bitmapTallness > pageTallness)
        return {int(qint64(BitmapWidth) * PageHeight / BitmapHeight), PageHeight};
    return {PageWidth, int(qint64(BitmapHeight) * PageWidth / BitmapWidth)};
}

TPrintSize FormPrintSize(int FormWidth, int FormHeight, int PageWidth, int PageHeight,
                         bool Landscape)
{
    if (FormWidth <= 0 || FormHeight <= 0)
        return {};
    const int limit = Landscape ? 1000 : 800;
    double width = FormWidth <= limit ? PageWidth * (double(FormWidth) / limit) : PageWidth - 200;
    double height = double(FormHeight) / FormWidth * width;
    const int maxHeight = PageHeight - 200;
    // Width must be scaled before height is overwritten, because the ratio uses the old height. An
    // 800 x 1600 portrait form on a 2000 x 3000 page starts at 2000 x 4000 and ends at 1400 x
    // 2800.
    if (height > maxHeight) {
        width = std::trunc(width * maxHeight / height);
        height = maxHeight;
    }
    return {int(std::lround(width)), int(std::lround(height))};
}

int FormCaptureTopOffset(bool MdiChild, int TopOffset, int MainHeight, int MainClientHeight)
{
    // With an offset of 10, a main height of 700 and a client height of 650, an MDI child gets 55.
    return MdiChild ? TopOffset + MainHeight - MainClientHeight - 5 : -1;
}

QString PrintTableTitle(const QString &TitleText, const QString &ActiveFormCaption)
{
    if (!TitleText.isEmpty())
        return TitleText;
    return ActiveFormCaption + genutil_printing_messages::STablePrintSuffix;
}

TLabelFont NormalizeLabelFont(const QString &FontName, int FontSize, bool FontBold)
{
    TLabelFont font;
    font.Name = FontName.isEmpty() ? QStringLiteral("Times") : FontName;
    // A size of 5 jumps to 12, not to 6; 6 itself is kept.
    font.Size = FontSize < 6 ? 12 : FontSize;
    font.Bold = FontBold;
    return font;
}

QStringList AddressLabelMemoLines(const QStringList &Lines, bool DoUppercase)
{
    QStringList memo;
    for (const QString &line : Lines)
        if (!line.trimmed().isEmpty())
            memo << (DoUppercase ? line.toUpper() : line);
    return memo;
}

QStringList AddressLabelPrintLines(const QStringList &MemoLines)
{
    QStringList lines = MemoLines;
    // Pads only: two lines become four, while six stay six.
    while (lines.size() < 4)
        lines << QString();
    return lines;
}

TInchPoint AddressLabelLinePosition(double XOffset, double YOffset, int Index)
{
    // The cast avoids integer division, which would put the first five lines at the same height.
    // Index 3 with no offset lands at 2.6 inches.
    return {XOffset + 3.5, YOffset + 2.0 + double(Index) / AddressLabelLinesPerInch};
}

namespace {

/// The field's value as a number; false when the job has no such field or it is no number.
bool readNumber(TzbvPrinter *printer, const QString &job, const QString &fieldName, double &value)
{
    if (!printer)
        return false;
    try {
        TField *field = printer->FieldByName(job, fieldName);
        if (!field || field->IsNull())
            return false;
        value = field->AsFloat();
        // NaN and infinity count as unreadable, yet value has already been overwritten, so callers
        // may use it only after true.
        return std::isfinite(value);
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

void ReadJobOffsets(TzbvPrinter *Printer, const QString &JobName, double &XOffset, double &YOffset)
{
    double left = 0;
    double top = 0;
    // The offsets are taken as a pair: a readable Left with a null Top still gives 0 and 0.
    if (readNumber(Printer, JobName, zbv_printer_fields::Left, left) &&
        readNumber(Printer, JobName, zbv_printer_fields::Top, top)) {
        XOffset = left;
        YOffset = top;
        return;
    }
    XOffset = 0;
    YOffset = 0;
}

int ReadJobOrientation(TzbvPrinter *Printer, const QString &JobName)
{
    double value = 0;
    if (!readNumber(Printer, JobName, zbv_printer_fields::Orientation, value))
        return 1;
    return int(value);
}

TRBDuplex RBDuplexOfMode(int DuplexMode)
{
    switch (DuplexMode) {
    case 2:
        return dpVertical;
    case 3:
        return dpHorizontal;
    default:
        return dpNone;
    }
}

QString ReportFileInFolder(const QString &ReportFolder, const QString &ReportName)
{
    if (ReportName.isEmpty() || QDir::isAbsolutePath(ReportName))
        return QString();
    const QString folder = QDir::cleanPath(ReportFolder);
    const QString file = QDir::cleanPath(folder + u'/' + ReportName);
    // Cleaning has already resolved "..", so "a/../b" passes but "../b" does not. The slash in the
    // prefix keeps a sibling such as "reports2" from matching "reports". The test is on the text
    // alone; whether the file exists is not checked.
    if (!file.startsWith(folder + u'/'))
        return QString();
    return file;
}
