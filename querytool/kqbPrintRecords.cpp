/*
 * Turns an open dataset into a paged list in two stages: a layout pass that measures and places
 * everything, then a drawing pass that only replays the result. LayoutRecordList walks the dataset
 * once and fills a TRecordListLayout with texts and lines in device pixels; DrawRecordListPage
 * paints one of its pages and never touches the data. The dataset form of PrintRecords sets up the
 * printer first, because the layout depends on the device's density, then lays out and draws
 * inside one print job. The query form only checks that there is a result to print and passes it
 * on.
 */
#include "querytool/kqbPrintRecords.h"

#include "platform/core/Captions.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbUtil.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// Halves round away from zero, so 2.5 gives 3.
int roundToInt(double value)
{
    return int(std::lround(value));
}

/// The report font at its point size; the device gives it its density.
QFont qtFont(const TkzwFont *font)
{
    QFont result(font ? font->Name : QStringLiteral("Arial"));
    // QFont accepts only point sizes above zero, hence the floor of 1. A null font gives plain
    // Arial at 10 points.
    result.setPointSize(font ? std::max(1, font->Size()) : 10);
    if (font) {
        result.setBold(font->Style.testFlag(fsBold));
        result.setItalic(font->Style.testFlag(fsItalic));
        result.setUnderline(font->Style.testFlag(fsUnderline));
        result.setStrikeOut(font->Style.testFlag(fsStrikeOut));
    }
    return result;
}

Qt::Alignment alignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

/// The layout's pen and the page being filled.
struct Pen
{
    TRecordListLayout &layout;
    QPaintDevice &device;
    // One entry per TRecordListItem::Font; 0 means not measured yet.
    int lineHeight[5] = {};
    int x = 0;
    int y = 0;

    // Measures each font once, on the target device, and serves later calls from the cache. The
    // layout's fonts must therefore be set before the first call for them.
    int height(TRecordListItem::Font font)
    {
        if (lineHeight[font] == 0)
            lineHeight[font] = QFontMetrics(layout.fonts[font], &device)
                                   .boundingRect(QStringLiteral("Tg"))
                                   .height();
        return lineHeight[font];
    }

    // Adds to the last page, so a page must have been appended to the layout before this or line()
    // is called.
    void text(TRecordListItem::Font font, const QRect &rect, const QString &value, int flags)
    {
        TRecordListItem item;
        item.font = font;
        item.rect = rect;
        item.text = value;
        item.flags = flags;
        layout.pages.last().append(item);
    }

    // The item's text stays empty, which is how DrawRecordListPage tells a line from a text.
    void line(const QLine &value)
    {
        TRecordListItem item;
        item.line = value;
        layout.pages.last().append(item);
    }
};

} // namespace

TRecordListLayout LayoutRecordList(TDataSet &rows, const TkqbPage &page, QPaintDevice &device)
{
    TRecordListLayout layout;
    layout.fonts[TRecordListItem::TitleFont] = qtFont(page.TitleFont);
    layout.fonts[TRecordListItem::HeaderFont] = qtFont(page.HeaderFont);
    layout.fonts[TRecordListItem::RecordFont] = qtFont(page.RecordFont);
    layout.fonts[TRecordListItem::CaptionFont] = layout.fonts[TRecordListItem::RecordFont];
    layout.fonts[TRecordListItem::CaptionFont].setBold(true);
    layout.fonts[TRecordListItem::FooterFont] = qtFont(page.FooterFont);

    // Page settings are in inches and this one density converts both directions: a width of 8.5 at
    // 600 pixels per inch becomes 5100.
    const int ppi = device.logicalDpiY();
    layout.pixelsPerInch = ppi;
    const int pageWidth = roundToInt(page.PageWidth * ppi);
    const int pageHeight = roundToInt(page.PageHeight * ppi);
    const int marginLeft = roundToInt(page.MarginLeft * ppi);
    const int marginTop = roundToInt(page.MarginTop * ppi);
    const int marginRight = roundToInt(page.MarginRight * ppi);
    const int marginBottom = roundToInt(page.MarginBottom * ppi);
    const int gutter = roundToInt(0.15 * ppi);

    Pen pen{layout, device};
    const int recordLine = pen.height(TRecordListItem::RecordFont);
    // Rows may start only above this y. With a page height of 1100, a bottom margin of 50, a
    // record line of 16 and a footer line of 14 it is 1100 - 50 - 48 - 14 = 988. A row started at
    // 987 then still ends above the footer's rule, which is drawn at 988 + 16 = 1004.
    layout.footerStart =
        pageHeight - marginBottom - 3 * recordLine - pen.height(TRecordListItem::FooterFont);

    // Columns: 75 % of the width of "T" times the wider of the display width and the label;
    // a column fits while it ends left of the right margin.
    const int charWidth =
        QFontMetrics(layout.fonts[TRecordListItem::RecordFont], &device).horizontalAdvance(u'T');
    struct Column
    {
        TField *field;
        int x;
        int width;
    };
    QVector<Column> columns;
    int x = marginLeft;
    for (int i = 0; i < rows.FieldCount(); ++i) {
        TField *field = rows.Fields()[i];
        const int product =
            charWidth *
            std::max(field->DisplayWidth(), int(ReadableCaption(field->DisplayLabel()).size()));
        // With a "T" 10 pixels wide, a display width of 12 and an 8-character caption, the product
        // is 120 and the column 120 - 30 = 90 wide.
        const int width = product - roundToInt(product / 4.0);
        // Set before the fit test, so the first field that does not fit gets a Tag too; the fields
        // after it keep theirs.
        field->SetTag(x);
        // The first column that does not fit ends the list, even if a narrower field follows.
        // Ending exactly on the right margin counts as not fitting.
        if (x + width >= pageWidth - marginRight)
            break;
        columns.append({field, x, width});
        x += width + gutter;
    }
    layout.columnsShown = int(columns.size());

    const bool hasTitle = !IsBlank(page.TitleCaption);
    const bool hasHeader = !IsBlank(page.HeaderCaption);
    const int textFlags = Qt::AlignTop | Qt::TextSingleLine;
    const int fullWidth = pageWidth - marginRight - marginLeft;

    rows.DisableControls();
    rows.First();
    pen.x = marginLeft;
    pen.y = marginTop;
    bool firstPage = true;
    // The firstPage test gives an empty dataset one page with its headings and footer.
    while (firstPage || !rows.Eof()) {
        layout.pages.append(QVector<TRecordListItem>());
        if (firstPage && hasTitle) {
            const int h = pen.height(TRecordListItem::TitleFont);
            pen.text(TRecordListItem::TitleFont, QRect(marginLeft, pen.y, fullWidth, h),
                     page.TitleCaption, textFlags | Qt::AlignLeft);
            pen.y += h;
        }
        if (hasHeader) {
            const int h = pen.height(TRecordListItem::HeaderFont);
            pen.text(TRecordListItem::HeaderFont, QRect(marginLeft, pen.y, fullWidth, h),
                     page.HeaderCaption, textFlags | Qt::AlignLeft);
            pen.y += h;
        }
        // One blank record line separates the headings from the captions, only on pages where a
        // heading was printed.
        if (hasHeader || (firstPage && hasTitle))
            pen.y += recordLine;
        for (const Column &column : std::as_const(columns)) {
            const QRect cell(column.x, pen.y, column.width, recordLine);
            pen.text(TRecordListItem::CaptionFont, cell,
                     ReadableCaption(column.field->DisplayLabel()), textFlags | Qt::AlignLeft);
            pen.line(QLine(cell.left(), cell.bottom(), cell.right(), cell.bottom()));
        }
        pen.y += recordLine + roundToInt(recordLine / 3.0);
        bool rowOnPage = false;
        // The first row of a page is placed even when the headings already reach past footerStart.
        // Without that, such a page would take no row, the cursor would never advance and pages
        // would be added without end.
        while (!rows.Eof() && (!rowOnPage || pen.y < layout.footerStart)) {
            for (const Column &column : std::as_const(columns)) {
                const QString value = column.field->DisplayText();
                // No item is stored for a blank cell; one with empty text would be drawn as a
                // line.
                if (IsBlank(value))
                    continue;
                pen.text(TRecordListItem::RecordFont,
                         QRect(column.x, pen.y, column.width, recordLine), value,
                         textFlags | alignmentOf(column.field->Alignment()));
            }
            pen.y += recordLine;
            rowOnPage = true;
            rows.Next();
        }
        // The footer's place does not depend on how many rows the page took, so it is the same on
        // a short last page.
        pen.y = layout.footerStart + recordLine;
        pen.line(QLine(marginLeft, pen.y, pageWidth - marginRight, pen.y));
        const int footerLine = pen.height(TRecordListItem::FooterFont);
        pen.y += roundToInt(footerLine / 2.0);
        if (!IsBlank(page.FooterCaption))
            pen.text(TRecordListItem::FooterFont, QRect(marginLeft, pen.y, fullWidth, footerLine),
                     page.FooterCaption, textFlags | Qt::AlignLeft);
        pen.x = marginLeft;
        pen.y = marginTop;
        firstPage = false;
    }
    rows.First();
    rows.EnableControls();
    return layout;
}

void DrawRecordListPage(QPainter &painter, const TRecordListLayout &layout, int index)
{
    // Matches no font value, so the first text sets the painter's font; after that it is set only
    // when it changes.
    int current = -1;
    for (const TRecordListItem &item : layout.pages.at(index)) {
        if (item.text.isEmpty()) {
            painter.drawLine(item.line);
            continue;
        }
        if (item.font != current) {
            painter.setFont(layout.fonts[item.font]);
            current = item.font;
        }
        painter.drawText(item.rect, item.flags, item.text);
    }
}

bool PrintRecords(TDataSet &rows, const TkqbPage &page, bool showDialog)
{
    TPrinter *printer = Printer();
    // Checked before the dialog and before any printer setting is changed, so a running job is
    // left alone.
    if (printer->Printing())
        return false;
    if (showDialog) {
        TPrintDialog dialog;
        if (!dialog.Execute())
            return false;
    }
    QPrinter *device = printer->QtPrinter();
    // The list is laid out from the paper's corner in the page settings' size.
    const bool fullPage = device->fullPage();
    device->setFullPage(true);
    // The shorter side is always given as the width, and the orientation set next turns the sheet.
    // Settings of 11 by 8.5 with landscape become an 8.5 by 11 sheet turned sideways.
    device->setPageSize(QPageSize(QSizeF(std::min(page.PageWidth, page.PageHeight),
                                         std::max(page.PageWidth, page.PageHeight)),
                                  QPageSize::Inch));
    printer->SetOrientation(page.PageOrientation == kqbPageLandscape ? poLandscape : poPortrait);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor runs on normal return and on an exception alike. It covers the full-page mode
    // and the cursor; the page size and orientation stay as set above.
    struct Restore
    {
        QPrinter *device;
        bool fullPage;
        ~Restore()
        {
            device->setFullPage(fullPage);
            QGuiApplication::restoreOverrideCursor();
        }
    } restore{device, fullPage};
    printer->BeginDoc();
    try {
        // Laid out inside the try block, so a failure while reading the rows also aborts the job.
        const TRecordListLayout layout = LayoutRecordList(rows, page, *device);
        for (int index = 0; index < layout.pages.size(); ++index) {
            // The first page comes with BeginDoc, so a new one is requested only between pages.
            if (index > 0)
                printer->NewPage();
            DrawRecordListPage(*printer->Canvas(), layout, index);
        }
    } catch (...) {
        // The job is dropped and the exception goes on to the caller; false is returned only for a
        // busy printer or a cancelled dialog.
        printer->Abort();
        throw;
    }
    printer->EndDoc();
    return true;
}

bool PrintRecords(TkqbBriskQuery &query, int iStart, int iFinish, bool showDialog)
{
    Q_UNUSED(iStart);
    Q_UNUSED(iFinish);
    TDataSet *rows = query.ResultDataSet();
    // An empty result stops here, whereas the dataset form called directly would print a page of
    // captions for it.
    if (!rows || !rows->Active() || rows->IsEmpty())
        return false;
    return PrintRecords(*rows, *query.Page, showDialog);
}
