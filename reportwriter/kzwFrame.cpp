/*
 * Shows a single page in a scrolling work area and keeps its geometry in step with page size,
 * zoom, frame size and scroll position. ResizePage turns inches and zoom into pixel sizes for the
 * page and its shadow; Resize then places bars, status line, region and page from those sizes and
 * the scroll values, so ResizePage has to run first. Scroll signals lead back into Resize through
 * scrolled. The frame surface and the page are paint boxes that pass painting to handlers: the
 * frame draws its own work area and rulers, then gives the owner a turn.
 */
#include "reportwriter/kzwFrame.h"

#include "controls/core/DpiScaling.h"
#include "querytool/kqbCtrls.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <qdrawutil.h>

namespace {

/// Halves go to the even neighbour, as every size of the frame rounds.
int roundEven(double value)
{
    // The rounding follows the current floating-point mode, to-even by default: 2.5 gives 2 and
    // 3.5 gives 4.
    return int(std::nearbyint(value));
}

QFont arialPixels(int pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void sunkenFace(QPainter &painter, const QRect &rect, const QPalette &palette)
{
    qDrawShadePanel(&painter, rect, palette, true, 2, &palette.brush(QPalette::Button));
}

} // namespace

int TkzwFrame::CalcPixels(int value)
{
    // The division is done in double so that the half survives until the rounding: 26 at 120
    // pixels per inch is 32.5 and becomes 32.
    return roundEven(double(value) * zbvPixelsPerInch / 96.0);
}

void TKzwPaintBox::paintEvent(QPaintEvent *)
{
    // The painter is opened after this test, so a box without a handler shows just its background.
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(this, painter);
}

void TKzwPaintBox::mousePressEvent(QMouseEvent *event)
{
    // Without a handler the base class ignores the press, which lets it travel on to the parent
    // widget.
    if (OnMouseDown)
        OnMouseDown(this, event);
    else
        QWidget::mousePressEvent(event);
}

TkzwFrame::TkzwFrame(QWidget *parent) : QWidget(parent)
{
    // Most positions set in this constructor are starting values; the ResizePage and Resize calls
    // at its end replace those that depend on resolution or frame size.
    resize(260, 160);

    pntFrame = new TKzwPaintBox(this);
    pntFrame->setObjectName(QStringLiteral("pntFrame"));
    pntFrame->setGeometry(rect());
    pntFrame->setFont(arialPixels(11, true));
    pntFrame->OnPaint = [this](TKzwPaintBox *sender, QPainter &painter) {
        pntFramePaint(sender, painter);
    };

    barPageHorz = new QScrollBar(Qt::Horizontal, this);
    barPageHorz->setObjectName(QStringLiteral("barPageHorz"));
    barPageHorz->setFixedHeight(17);
    barPageHorz->setPageStep(128);
    barPageHorz->setSingleStep(64);
    // A starting range; Resize computes the real maximum from the frame size.
    barPageHorz->setMaximum(1000);
    // Only the end of a scroll moves the page.
    barPageHorz->setTracking(false);
    connect(barPageHorz, &QScrollBar::valueChanged, this, [this] { scrolled(true); });

    barPageVert = new QScrollBar(Qt::Vertical, this);
    barPageVert->setObjectName(QStringLiteral("barPageVert"));
    barPageVert->setFixedWidth(17);
    barPageVert->setPageStep(256);
    barPageVert->setSingleStep(64);
    barPageVert->setMaximum(500);
    barPageVert->setTracking(false);
    connect(barPageVert, &QScrollBar::valueChanged, this, [this] { scrolled(false); });

    // The region clips its children, so a page scrolled to a negative position disappears at the
    // region's edge and does not cover the rulers.
    panPageRegion = new QWidget(this);
    panPageRegion->setObjectName(QStringLiteral("panPageRegion"));
    panPageRegion->setGeometry(55, 29, 161, 68);

    // Created before the page, so it stacks beneath it.
    boxPageShadow = new QWidget(panPageRegion);
    boxPageShadow->setObjectName(QStringLiteral("boxPageShadow"));
    boxPageShadow->setGeometry(8, 8, 129, 57);
    boxPageShadow->setAutoFillBackground(true);
    QPalette shadow = boxPageShadow->palette();
    shadow.setColor(QPalette::Window, Qt::gray);
    boxPageShadow->setPalette(shadow);

    Page = new QFrame(panPageRegion);
    Page->setObjectName(QStringLiteral("Page"));
    Page->setGeometry(0, 0, 129, 57);
    Page->setFrameShape(QFrame::Box);
    Page->setAutoFillBackground(true);
    QPalette white = Page->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Page->setPalette(white);
    QFont pageFont(QStringLiteral("Arial"));
    pageFont.setPointSize(10);
    Page->setFont(pageFont);

    pntPage = new TKzwPaintBox(Page);
    pntPage->setObjectName(QStringLiteral("pntPage"));
    pntPage->setGeometry(Page->rect());

    panStatus = new QWidget(this);
    panStatus->setObjectName(QStringLiteral("panStatus"));
    panStatus->setGeometry(8, 108, 316, 16);
    QFont statusFont(QStringLiteral("Segoe UI"));
    statusFont.setPixelSize(11);
    statusFont.setBold(true);
    panStatus->setFont(statusFont);
    panStatus->hide();

    panGauge = new TkqbGauge(panStatus);
    panGauge->setObjectName(QStringLiteral("panGauge"));
    panGauge->setGeometry(152, 0, 161, 13);
    panGauge->SetShowText(false);
    panGauge->SetBorderStyle(0);
    panGauge->SetForeColor(clNavy);
    panGauge->SetBackColor(clBtnFace);
    panGauge->SetProgress(0);
    bevGauge = new QFrame(panStatus);
    bevGauge->setObjectName(QStringLiteral("bevGauge"));
    bevGauge->setGeometry(152, 0, 161, 13);
    bevGauge->setFrameShape(QFrame::Panel);
    bevGauge->setFrameShadow(QFrame::Sunken);
    // The bevel lies exactly over the gauge, so mouse events have to pass through it.
    bevGauge->setAttribute(Qt::WA_TransparentForMouseEvents);

    const auto statusLabel = [this](const char *name, int left, int width) {
        auto *label = new QLabel(panStatus);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(left, 1, width, 13);
        label->setFont(arialPixels(11, true));
        return label;
    };
    labMsg = statusLabel("labMsg", 0, 230);
    labX = statusLabel("labX", 200, 45);
    labY = statusLabel("labY", 250, 35);

    // The frame's own sizes; a subclass's override has not been built yet.
    TkzwFrame::ResizePage();
    // Runs after ResizePage because it takes the shadow's size from the page, and last of all
    // because it touches nearly every child built above.
    Resize();
}

TkzwFrame::~TkzwFrame() = default;

void TkzwFrame::ResizePage()
{
    // Two pixels are added to the paper size: 11 inches at 96 pixels per inch give 1056 + 2 =
    // 1058. At 75 % the zoomed height is 793.5, which rounds to 794.
    fPixelHeight = roundEven(zbvPixelsPerInch * fPageHeight) + 2;
    fPixelWidth = roundEven(zbvPixelsPerInch * fPageWidth) + 2;
    fZoomHeight = roundEven(fZoomPercent / 100.0 * fPixelHeight);
    fZoomWidth = roundEven(fZoomPercent / 100.0 * fPixelWidth);
    Page->resize(fZoomWidth, fZoomHeight);
    // No Qt layout manages the page, so its paint box has to be resized by hand.
    pntPage->setGeometry(Page->rect());
    boxPageShadow->resize(qMax(0, fZoomWidth - CalcPixels(4)),
                          qMax(0, fZoomHeight - CalcPixels(4)));
}

void TkzwFrame::Resize()
{
    const int frameWidth = width();
    const int frameHeight = height();
    pntFrame->setGeometry(rect());
    const int vbarWidth = barPageVert->width();
    const int hbarHeight = barPageHorz->height();
    // The extra pixel lets the vertical bar overlap the top row of the horizontal one.
    barPageVert->setGeometry(frameWidth - vbarWidth, 0, vbarWidth,
                             qMax(0, frameHeight - hbarHeight + 1));
    // The space left of the bar belongs to the status line: at 96 pixels per inch that starts at
    // 32 and is 316 wide, so it ends at 348, short of 380.
    const int hbarLeft = CalcPixels(380);
    barPageHorz->setGeometry(hbarLeft, frameHeight - hbarHeight,
                             qMax(0, frameWidth - hbarLeft - vbarWidth), hbarHeight);
    panStatus->move(CalcPixels(32), frameHeight - hbarHeight + 2);

    // The range is the same for every page and zoom.
    const QSignalBlocker blockVert(barPageVert);
    const QSignalBlocker blockHorz(barPageHorz);
    // Lowering a maximum can pull the bar's value down and emit valueChanged, which would re-enter
    // this method through scrolled; hence the blocked signals. With a frame 600 high, a bar of 17
    // and 96 pixels per inch, the maximum is 1800 - 583 = 1217.
    barPageVert->setMaximum(qMax(0, CalcPixels(1800) - (frameHeight - hbarHeight)));
    barPageHorz->setMaximum(qMax(0, CalcPixels(1800) - (frameWidth - vbarWidth)));

    const QPoint regionAt = panPageRegion->pos();
    panPageRegion->resize(qMax(0, barPageVert->x() - regionAt.x()),
                          qMax(0, barPageHorz->y() - regionAt.y() - 1));
    // Read after the maxima are set, so a value that was just clamped is the one used for the
    // page.
    const int h = barPageHorz->value();
    const int v = barPageVert->value();
    Page->move(CalcPixels(8) - h, CalcPixels(8) - v);
    // The shadow starts 8 layout pixels further right and down than the page but is 4 smaller, so
    // 4 of them show past the page's right and bottom edges.
    boxPageShadow->setGeometry(CalcPixels(16) - h, CalcPixels(16) - v,
                               qMax(0, Page->width() - CalcPixels(4)),
                               qMax(0, Page->height() - CalcPixels(4)));
    // The frame surface fills the whole widget and has to stay behind the bars, the region and the
    // status line.
    pntFrame->lower();
}

void TkzwFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void TkzwFrame::SetZoom(TKzwZoom zoom)
{
    fZoom = zoom;
    // Relies on the zoom steps being declared in order from 25 % upwards: kzwZoom075 has the value
    // 2 and gives (2 + 1) * 25 = 75.
    fZoomPercent = (int(zoom) + 1) * 25;
    ResizePage();
    // Needs the new page size, since it ends in Resize, which derives the shadow from the page.
    ResetPage();
    pntPage->update();
    pntFrame->update();
    if (OnZoomChange)
        OnZoomChange(this);
}

void TkzwFrame::ResetPage()
{
    {
        // With signals blocked, setting the two values does not run scrolled for each bar; the
        // single Resize below does the work once.
        const QSignalBlocker blockVert(barPageVert);
        const QSignalBlocker blockHorz(barPageHorz);
        barPageHorz->setValue(0);
        barPageVert->setValue(0);
    }
    Resize();
}

void TkzwFrame::RefreshPage()
{
    pntPage->update();
}

void TkzwFrame::SetPageHeight(double inches)
{
    // Takes effect at the current zoom; scroll position and bar layout stay as they are.
    fPageHeight = inches;
    ResizePage();
}

void TkzwFrame::SetPageWidth(double inches)
{
    fPageWidth = inches;
    ResizePage();
}

void TkzwFrame::SetStatusMode(TKzwFrameStatus mode)
{
    fStatusMode = mode;
    // The message label ends 5 pixels before its right-hand neighbour: at x 195 before labX in
    // layout mode, at 147 before the gauge in preview mode.
    if (mode == kzwStatusLayout)
        labMsg->resize(labX->x() - labMsg->x() - 5, labMsg->height());
    else if (mode == kzwStatusPreview)
        labMsg->resize(panGauge->x() - labMsg->x() - 5, labMsg->height());
    labX->setVisible(mode == kzwStatusLayout);
    labY->setVisible(mode == kzwStatusLayout);
    panGauge->setVisible(mode == kzwStatusPreview);
    bevGauge->setVisible(mode == kzwStatusPreview);
    panStatus->setVisible(mode != kzwStatusNone);
}

void TkzwFrame::UpdateStatus(const QString &message, int x, int y, int percent)
{
    // Layout mode uses the coordinates and ignores the percentage, preview mode the reverse; with
    // no status mode the texts stay untouched. Pending events are dispatched at the end in each
    // case, so other handlers can run before this method returns.
    if (fStatusMode == kzwStatusLayout) {
        labMsg->setText(message);
        labX->setText(QStringLiteral("X: ") + QString::number(x));
        labY->setText(QStringLiteral("Y: ") + QString::number(y));
    } else if (fStatusMode == kzwStatusPreview) {
        panGauge->SetProgress(percent);
        labMsg->setText(message.isEmpty() ? QString() : message + QStringLiteral("..."));
    }
    // Long operations keep the window alive (and their cancel button live) through here.
    QCoreApplication::processEvents();
}

void TkzwFrame::scrolled(bool horizontal)
{
    // The bar already holds its new value here; Resize moves page and shadow to match.
    Resize();
    // A vertical scroll moves what the owner paints beside the page (the layout's section
    // strip); the rulers move with either scroll.
    if ((!horizontal && OnFramePaint) || fZoom == kzwZoom100)
        pntFrame->update();
}

void TkzwFrame::pntFramePaint(TKzwPaintBox *sender, QPainter &painter)
{
    QRect work = sender->rect();
    work.setLeft(work.left() + CalcPixels(52));
    work.setTop(work.top() + CalcPixels(26));
    work.setBottom(sender->rect().bottom() - barPageHorz->height() + 2);
    // The order matters: background first, then the sunken area, the rulers, and the owner's
    // handler last so that its drawing lies on top.
    painter.fillRect(sender->rect(), palette().window());
    sunkenFace(painter, work, palette());
    // Tick spacing is a twelfth of a screen inch and does not follow the zoom, so the rulers match
    // the page at 100 % alone.
    if (fZoom == kzwZoom100) {
        drawHorizontalRuler(painter);
        drawVerticalRuler(painter);
    }
    if (OnFramePaint)
        OnFramePaint(sender, painter);
}

namespace {

QImage rulerImage(int width, int height, const QPalette &palette)
{
    // At least one pixel each way, because a painter cannot be opened on an empty image.
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    image.fill(palette.color(QPalette::Button));
    QPainter painter(&image);
    qDrawShadePanel(&painter, image.rect(), palette, true, 2, &palette.brush(QPalette::Button));
    // Leaves the two-pixel bevel standing around the white face.
    painter.fillRect(image.rect().adjusted(2, 2, -2, -2), Qt::white);
    return image;
}

int tickLength(int tick)
{
    // Ticks are twelfths of an inch: half inches get 9 pixels, quarter inches 6 and the others 3.
    // Whole inches get a number from the callers instead.
    return 3 * (tick % 6 == 0 ? 3 : tick % 3 == 0 ? 2 : 1);
}

} // namespace

void TkzwFrame::drawHorizontalRuler(QPainter &target)
{
    QImage image = rulerImage(pntFrame->rect().right() - CalcPixels(73), CalcPixels(18), palette());
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // At 96 pixels per inch a step is 8. The lower bound of 1 keeps the loop below advancing.
    const int step = qMax(1, roundEven(zbvPixelsPerInch / 12.0));
    const int y = ScaleInteger(4);
    // Scrolling shifts the starting point left while ticks still count from zero, so the numbers
    // stay with the page; ticks at negative positions are clipped by the image.
    int x = ScaleInteger(16) - barPageHorz->value();
    for (int tick = 0; x < image.width() - 4; ++tick, x += step) {
        if (tick % 12 == 0)
            painter.drawText(QRect(x - 3, y - 2, 40, 40), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(tick / 12));
        else
            painter.drawLine(x, y, x, y + tickLength(tick) - 1);
    }
    // The painter is closed before the image is drawn, so nothing is still writing to it.
    painter.end();
    target.drawImage(CalcPixels(52), CalcPixels(4), image);
}

void TkzwFrame::drawVerticalRuler(QPainter &target)
{
    QImage image =
        rulerImage(CalcPixels(18), pntFrame->rect().bottom() - CalcPixels(41), palette());
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int step = qMax(1, roundEven(zbvPixelsPerInch / 12.0));
    const int x = ScaleInteger(4);
    int y = ScaleInteger(11) - barPageVert->value();
    for (int tick = 0; y < image.height() - 4; ++tick, y += step) {
        if (tick % 12 == 0) {
            const int number = tick / 12;
            // A number too close to the top edge is left out rather than drawn over the bevel.
            // Single digits are moved 4 pixels right to line up with two-digit ones.
            if (y > 4)
                painter.drawText(QRect(number <= 9 ? x + 4 : x, y - 6, 40, 40),
                                 Qt::AlignLeft | Qt::AlignTop, QString::number(number));
        } else {
            painter.drawLine(x, y, x + tickLength(tick) - 1, y);
        }
    }
    painter.end();
    target.drawImage(CalcPixels(30), CalcPixels(26), image);
}
