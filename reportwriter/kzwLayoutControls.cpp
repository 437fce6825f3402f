/*
 * Paints the controls of a report page and copies their display values out of report objects. A
 * repaint of a TKzwControl enters paintEvent, which opens one painter and passes it to the
 * subclass's Paint; the content is drawn there first and PaintHandles puts the selection marks on
 * top. Setters only store a value and call update(), so drawing reads the stored state later.
 * Assign tests the class of its source and leaves the control alone when it does not fit. The
 * helpers at the top translate report pens, colours and alignments into Qt's. Dividers and guides
 * stand outside this chain and draw a single line themselves.
 */
#include "reportwriter/kzwLayoutControls.h"

#include "controls/core/DpiScaling.h"
#include "platform/ui/Controls.h"
#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwObjects.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

/// Halves go to the even neighbour.
int controlRound(double value)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. qRound would turn 2.5 into 3 and
    // so shift the middle line of a control 5 pixels high.
    return int(std::nearbyint(value));
}

/// A report rectangle given by its corners, the right and bottom edges outside it.
QRect corners(int left, int top, int right, int bottom)
{
    // Built from a width and a height because QRect counts its own right and bottom edges as
    // inside. corners(0, 0, 4, 4) covers pixels 0 to 3 each way.
    return QRect(left, top, right - left, bottom - top);
}

Qt::Alignment textAlignment(TAlignment alignment)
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

QPen qtPen(const TkzwPen &pen)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                          Qt::SolidLine};
    const int style = int(pen.Style);
    QPen result(ColorToQColor(pen.Color));
    // The style number is an index into the table, so the order of the table must follow the pen
    // style's numbering. Numbers outside 0 to 6 draw solid.
    result.setStyle(style >= 0 && style < 7 ? styles[style] : Qt::SolidLine);
    // Qt treats width 0 as a special cosmetic pen; zero and negative widths become 1 here.
    result.setWidth(qMax(1, pen.Width));
    return result;
}

/// White brushes are drawn clear: what lies behind shows through.
QBrush qtBrush(TColor color)
{
    if (ColorToRGB(color) == 0xFFFFFF)
        return Qt::NoBrush;
    return QBrush(ColorToQColor(color));
}

} // namespace

// ---- TKzwControl -----------------------------------------------------------------------------

TKzwControl::TKzwControl(QWidget *parent) : QWidget(parent)
{
    resize(60, 20);
    // Without tracking, Qt reports mouse moves only while a button is held.
    setMouseTracking(true);
}

void TKzwControl::SetSelected(TKzwSelectedMode mode)
{
    if (mode == fSelected)
        return;
    fSelected = mode;
    update();
}

void TKzwControl::Assign(const TkqbObject *) {}

QList<QRect> TKzwControl::HandleRects(const QSize &size, TKzwSelectedMode mode)
{
    if (mode == kzwSelectedNone)
        return {};
    const int W = size.width();
    const int H = size.height();
    QList<QRect> rects{corners(0, 0, 4, 4), corners(W - 4, 0, W, 4), corners(0, H - 4, 4, H),
                       corners(W - 4, H - 4, W, H)};
    // A control of 60 by 20 has its middle at 30 and 10, so the upper mark spans x 28 to 31 and
    // the left one y 8 to 11. A multiple selection stops at the corners.
    if (mode == kzwSelectedSingle) {
        const int w = W / 2;
        const int h = H / 2;
        rects << corners(w - 2, 0, w + 2, 4) << corners(w - 2, H - 4, w + 2, H)
              << corners(0, h - 2, 4, h + 2) << corners(W - 4, h - 2, W, h + 2);
    }
    return rects;
}

void TKzwControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Paint(painter);
}

void TKzwControl::Paint(QPainter &) {}

void TKzwControl::PaintHandles(QPainter &painter, bool boundary)
{
    // Paint methods may go on drawing afterwards, so the pen and brush changed here are put back
    // at the end.
    painter.save();
    if (boundary) {
        painter.setPen(QPen(ColorToQColor(clBtnFace), 1));
        painter.setBrush(Qt::NoBrush);
        // A one pixel outline covers one pixel more than the width and height given; the minus 1
        // keeps the right and bottom edges inside the control.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    const QColor mark = fSelected == kzwSelectedSingle ? Qt::black : Qt::gray;
    for (const QRect &rect : HandleRects(size(), fSelected))
        painter.fillRect(rect, mark);
    painter.restore();
}

// ---- Labels and memos ------------------------------------------------------------------------

TKzwCustomLabel::TKzwCustomLabel(QWidget *parent) : TKzwControl(parent), Font(new TkzwFont(this))
{
    fObjectType = kzwLayoutLabel;
}

void TKzwCustomLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == fAlignment)
        return;
    fAlignment = alignment;
    update();
}

void TKzwCustomLabel::Assign(const TkqbObject *source)
{
    // The cast also yields null for a null source, which therefore changes nothing.
    const auto *label = qobject_cast<const TkqbLabel *>(source);
    if (!label)
        return;
    // The fields are written directly rather than through SetAlignment, and the one update() below
    // covers them all.
    fAlignment = label->Alignment;
    Font->Assign(*label->Font);
    Color = label->Color;
    update();
}

QFont TKzwCustomLabel::screenFont() const
{
    QFont font(Font->Name);
    // Points become pixels at 72 points to the inch: at 96 pixels per inch a scaled size of 10
    // gives 13.33, so 13. Qt refuses pixel sizes of 0 or less, hence the lower bound of 1.
    font.setPixelSize(qMax(1, controlRound(ScaleInteger(Font->Size()) * zbvPixelsPerInch / 72.0)));
    font.setBold(Font->Style.testFlag(fsBold));
    font.setItalic(Font->Style.testFlag(fsItalic));
    font.setUnderline(Font->Style.testFlag(fsUnderline));
    font.setStrikeOut(Font->Style.testFlag(fsStrikeOut));
    return font;
}

void TKzwLabel::Paint(QPainter &painter)
{
    const QFont font = screenFont();
    painter.setFont(font);
    const int lineHeight = QFontMetrics(font).height();
    // A line height of 16 gives 19.2, so the label becomes 19 high. The result is never below
    // lineHeight, so the next paint does not grow it again, and the rect() calls below already see
    // the new height.
    if (height() < lineHeight)
        resize(width(), controlRound(1.2 * lineHeight));
    painter.fillRect(rect(), qtBrush(Color));
    painter.setPen(ColorToQColor(Font->Color));
    painter.drawText(rect(), int(textAlignment(fAlignment) | Qt::AlignTop | Qt::TextWordWrap),
                     Caption);
    PaintHandles(painter, true);
}

TKzwMemo::TKzwMemo(QWidget *parent) : TKzwCustomLabel(parent)
{
    fObjectType = kzwLayoutMemo;
}

void TKzwMemo::SetMemo(const QStringList &lines)
{
    fMemo = lines;
    update();
}

void TKzwMemo::Assign(const TkqbObject *source)
{
    // The base copies font, colour and alignment; the lines are taken separately, so a plain label
    // as source leaves the memo's text as it was.
    TKzwCustomLabel::Assign(source);
    if (const auto *memo = qobject_cast<const TkqbMemo *>(source))
        SetMemo(memo->Memo());
}

void TKzwMemo::Paint(QPainter &painter)
{
    painter.setFont(screenFont());
    painter.setPen(ColorToQColor(Font->Color));
    // Only the text's own lines take a coloured background.
    if (ColorToRGB(Color) != 0xFFFFFF) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(ColorToQColor(Color));
    }
    painter.drawText(rect(), int(textAlignment(fAlignment) | Qt::AlignTop | Qt::TextWordWrap),
                     GetText());
    painter.setBackgroundMode(Qt::TransparentMode);
    PaintHandles(painter, true);
}

// ---- Shapes ----------------------------------------------------------------------------------

TKzwShape::TKzwShape(QWidget *parent)
    : TKzwControl(parent), Pen(new TkzwPen(this)), Brush(new TkzwBrush(this))
{
    fObjectType = kzwLayoutRectangle;
}

void TKzwShape::Assign(const TkqbObject *source)
{
    const auto *shape = qobject_cast<const TkqbShape *>(source);
    if (!shape)
        return;
    Pen->Assign(*shape->Pen);
    Brush->Assign(*shape->Brush);
    update();
}

void TKzwShape::Paint(QPainter &painter)
{
    painter.setPen(qtPen(*Pen));
    painter.setBrush(qtBrush(Brush->Color));
    const int W = width();
    const int H = height();
    // The object type alone picks the shape, so one class serves all four. The constructor starts
    // with a rectangle, and SetObjectType selects another.
    switch (fObjectType) {
    case kzwLayoutRectangle:
        // With a one pixel pen this leaves one pixel free on every side: at a width of 60 the
        // outline runs from 1 to 58.
        painter.drawRect(1, 1, W - 3, H - 3);
        PaintHandles(painter, false);
        break;
    case kzwLayoutCircle:
        painter.drawEllipse(1, 1, W - 3, H - 3);
        PaintHandles(painter, false);
        break;
    case kzwLayoutHorzLine:
        // The brush fills the whole control and the line runs through its middle. The boundary is
        // asked for because the line alone does not show how high the control is.
        painter.fillRect(rect(), painter.brush());
        painter.drawLine(0, controlRound(H / 2.0), W, controlRound(H / 2.0));
        PaintHandles(painter, true);
        break;
    case kzwLayoutVertLine:
        painter.fillRect(rect(), painter.brush());
        painter.drawLine(controlRound(W / 2.0), 0, controlRound(W / 2.0), H);
        PaintHandles(painter, true);
        break;
    default:
        break;
    }
}

// ---- Images ----------------------------------------------------------------------------------

TKzwImage::TKzwImage(QWidget *parent) : TKzwControl(parent)
{
    fObjectType = kzwLayoutImage;
}

void TKzwImage::SetFileName(const QString &fileName)
{
    if (fileName == fFileName)
        return;
    QByteArray bytes;
    QSize size;
    // The file is read into locals, so a failed load returns with the picture, size and name
    // untouched.
    const QString error = LoadBitmapFile(fileName, bytes, size);
    if (!error.isEmpty()) {
        MsgBox(error, mtError, TMsgDlgButtons(mbOK));
        return;
    }
    SetBitmap(bytes);
    resize(size);
    fFileName = fileName;
}

void TKzwImage::SetBitmap(const QByteArray &bitmap)
{
    fBitmap = bitmap;
    // Bytes that are not a readable BMP give a null image: fBitmap still holds them, but Paint
    // then draws only the outline and marks.
    fPicture = bitmap.isEmpty() ? QImage() : QImage::fromData(bitmap, "BMP");
    update();
}

void TKzwImage::Assign(const TkqbObject *source)
{
    if (const auto *image = qobject_cast<const TkqbImage *>(source))
        SetBitmap(image->Image());
}

void TKzwImage::Paint(QPainter &painter)
{
    // The picture is stretched to the control's rectangle without keeping its proportions.
    if (!fPicture.isNull())
        painter.drawImage(rect(), fPicture);
    PaintHandles(painter, true);
}

// ---- Dividers and guides ---------------------------------------------------------------------

TKzwSection::TKzwSection(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SplitVCursor);
    setMouseTracking(true);
    resize(parent ? parent->width() : 60, 1);
}

void TKzwSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::blue);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

TKzwGuide::TKzwGuide(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void TKzwGuide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::cyan);
    // The line lies on the widget's last row or last column, so its place on the page follows from
    // the guide's bottom or right edge.
    if (Mode == kzwGuideHorizontal)
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
