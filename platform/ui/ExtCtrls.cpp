/*
 * Implements the simple visual controls, the splitter, the scroll box and the timer. The drawn
 * controls keep their look in fields, and their setters only store a value and request a repaint,
 * so the geometry is worked out afresh in each paintEvent. TSplitter finds its neighbour by
 * position whenever it moves, instead of holding a pointer to it. TScrollBox watches its client
 * and the controls on it through an event filter and refits the client when they change. TTimer
 * passes each timeout of its QTimer on to OnTimer.
 */
#include "platform/ui/ExtCtrls.h"

#include "platform/core/Exception.h"

#include <QChildEvent>
#include <QPainter>
#include <QStyleOptionFrame>

TPanel::TPanel(QWidget *parent) : TControl<QFrame>(parent)
{
    resize(185, 41);
    setLineWidth(1);
    // The bevel fields already hold their in-class defaults, so a new panel gets its raised frame
    // here.
    updateFrame();
}

void TPanel::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::SetBevelOuter(int bevel)
{
    m_bevelOuter = bevel;
    updateFrame();
}

void TPanel::SetBevelInner(int bevel)
{
    m_bevelInner = bevel;
    updateFrame();
}

void TPanel::SetBorderStyle(int style)
{
    m_borderStyle = style;
    updateFrame();
}

void TPanel::SetAlignment(int alignment)
{
    m_alignment = alignment;
    update();
}

// Maps three settings onto the single frame that QFrame can draw. A single border wins over both
// bevels, and the inner bevel counts only when the outer one is bvNone. Outer bvNone with inner
// bvLowered gives a sunken panel; outer bvSpace gives no frame, whatever the inner bevel is.
void TPanel::updateFrame()
{
    const int bevel = m_bevelOuter != bvNone ? m_bevelOuter : m_bevelInner;
    if (m_borderStyle == bsSingleBorder)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else if (bevel == bvRaised)
        setFrameStyle(QFrame::Panel | QFrame::Raised);
    else if (bevel == bvLowered)
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::NoFrame);
}

void TPanel::paintEvent(QPaintEvent *event)
{
    // The frame is painted first so that the caption lies on top of it.
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    Qt::Alignment align = Qt::AlignVCenter;
    // 0 is left and 1 is right; every other value centres.
    align |= m_alignment == 0   ? Qt::AlignLeft
             : m_alignment == 1 ? Qt::AlignRight
                                : Qt::AlignHCenter;
    // contentsRect() leaves out the frame, and the further 4 pixels on each side keep the text off
    // it.
    painter.drawText(contentsRect().adjusted(4, 0, -4, 0), int(align), m_caption);
}

// ---------------------------------------------------------------------------------------------

TImage::TImage(QWidget *parent) : TControl<QWidget>(parent)
{
    resize(105, 105);
}

void TImage::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A null picture has no useful size, so clearing the picture leaves the control as large as it
    // was.
    if (m_autoSize && !picture.isNull())
        resize(picture.size());
    update();
}

void TImage::LoadFromFile(const QString &fileName)
{
    // Loaded into a local first: when loading fails, the exception leaves the current picture in
    // place.
    QPixmap picture;
    if (!picture.load(fileName))
        throw Exception(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    SetPicture(picture);
}

// Turning it on fits the control to the present picture at once. Turning it off keeps the current
// size.
void TImage::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (autoSize && !m_picture.isNull())
        resize(m_picture.size());
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    QSize size = m_picture.size();
    // Stretch scales both up and down, whereas Proportional alone only shrinks a picture that does
    // not fit. A 200x100 picture in a 105x105 control is drawn at 105x52 with Proportional, and at
    // 105x105 with Stretch alone.
    if (m_stretch || (m_proportional && (size.width() > width() || size.height() > height())))
        size = m_proportional ? size.scaled(this->size(), Qt::KeepAspectRatio) : this->size();
    QPoint origin(0, 0);
    // In the 105x52 case the top margin is (105 - 52) / 2 = 26. For an unscaled picture larger
    // than the control the origin turns negative, which shows its middle part.
    if (m_center)
        origin = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(origin, size), m_picture);
}

// ---------------------------------------------------------------------------------------------

TShape::TShape(QWidget *parent) : TControl<QWidget>(parent)
{
    resize(65, 65);
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorToQColor(m_penColor), m_penWidth));
    painter.setBrush(ColorToQColor(m_brushColor));
    // A pen is centred on the outline, so half its width falls outside. The area shrinks by that
    // half, rounded up: 1 pixel for a pen of 1, 2 pixels for a pen of 3. Without it the widget's
    // edge would clip the outline.
    const int inset = (m_penWidth + 1) / 2;
    QRect area = rect().adjusted(inset, inset, -inset, -inset);
    // These three shapes use the largest centred square. In an area of 100x60 the side is 60 and
    // the square starts 20 pixels further right.
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        const int side = std::min(area.width(), area.height());
        area = QRect(area.left() + (area.width() - side) / 2,
                     area.top() + (area.height() - side) / 2, side, side);
    }
    switch (m_shape) {
    case stEllipse:
    case stCircle:
        painter.drawEllipse(area);
        break;
    case stRoundRect:
    case stRoundSquare: {
        // The corners follow the shorter side: at the initial 65x65 with a pen of 1 the area is
        // 63x63 and the radius 15.
        const int radius = std::min(area.width(), area.height()) / 4;
        painter.drawRoundedRect(area, radius, radius);
        break;
    }
    default:
        painter.drawRect(area);
        break;
    }
}

// ---------------------------------------------------------------------------------------------

TBevel::TBevel(QWidget *parent) : TControl<QWidget>(parent)
{
    resize(50, 50);
}

void TBevel::paintEvent(QPaintEvent *)
{
    if (m_shape == bsSpacer)
        return;
    QPainter painter(this);
    const QColor dark = palette().color(QPalette::Mid);
    const QColor light = palette().color(QPalette::Light);
    // The groove or ridge comes from two neighbouring strokes: dark then light looks sunken, light
    // then dark looks raised.
    const QColor first = m_style == bsLowered ? dark : light;
    const QColor second = m_style == bsLowered ? light : dark;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // Draws the stroke twice, the second time moved by `offset` in the other colour. `offset` must
    // be at right angles to the line, or the strokes would overlap.
    auto line = [&](QPoint a, QPoint b, QPoint offset) {
        painter.setPen(first);
        painter.drawLine(a, b);
        painter.setPen(second);
        painter.drawLine(a + offset, b + offset);
    };
    switch (m_shape) {
    case bsTopLine:
        line(r.topLeft(), r.topRight(), QPoint(0, 1));
        break;
    case bsBottomLine:
        line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), QPoint(0, 1));
        break;
    case bsLeftLine:
        line(r.topLeft(), r.bottomLeft(), QPoint(1, 0));
        break;
    case bsRightLine:
        line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), QPoint(1, 0));
        break;
    // bsBox and bsFrame share this drawing. drawRect covers one pixel more than the given width,
    // so in a 50x50 control the first outline spans pixels 0 to 48 and the second 1 to 49.
    default:
        painter.setPen(first);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(second);
        painter.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    }
}

// ---------------------------------------------------------------------------------------------

TSplitter::TSplitter(QWidget *parent) : TControl<QWidget>(parent)
{
    resize(3, 100);
    SetAlign(alLeft);
    setCursor(Qt::SplitHCursor);
}

// Searches the siblings each time, so controls may be added, hidden or realigned between calls.
// The first match in child order wins.
QWidget *TSplitter::ResizeControl() const
{
    QWidget *container = parentWidget();
    if (!container)
        return nullptr;
    // The neighbour is the visible control with the same alignment that touches our leading edge.
    const QRect me = geometry();
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // isHidden() is true only for widgets hidden themselves, so neighbours are still found
        // while the window is not shown yet.
        if (!widget || widget == this || widget->isHidden() ||
            widget->property("Align").toInt() != int(m_align))
            continue;
        const QRect other = widget->geometry();
        // QRect's right() and bottom() are the last pixel inside, hence the + 1. A left-aligned
        // neighbour at x 0 with width 100 has right() 99 and touches a splitter at x 100.
        switch (m_align) {
        case alLeft:
            if (other.right() + 1 == me.left())
                return widget;
            break;
        case alRight:
            if (other.left() == me.right() + 1)
                return widget;
            break;
        case alTop:
            if (other.bottom() + 1 == me.top())
                return widget;
            break;
        case alBottom:
            if (other.top() == me.bottom() + 1)
                return widget;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

void TSplitter::MoveBy(int delta)
{
    QWidget *target = ResizeControl();
    if (!target || delta == 0)
        return;
    // A positive delta moves right or down. That enlarges a left or top neighbour but shrinks a
    // right or bottom one: width 200 and delta 30 give 170 for alRight. The result never goes
    // below MinSize.
    switch (m_align) {
    case alLeft:
        target->resize(std::max(m_minSize, target->width() + delta), target->height());
        break;
    case alRight:
        target->resize(std::max(m_minSize, target->width() - delta), target->height());
        break;
    case alTop:
        target->resize(target->width(), std::max(m_minSize, target->height() + delta));
        break;
    case alBottom:
        target->resize(target->width(), std::max(m_minSize, target->height() - delta));
        break;
    default:
        return;
    }
    // activate() lays the siblings out now instead of at a later event, so OnMoved handlers see
    // the new positions.
    if (parentWidget() && parentWidget()->layout()) {
        parentWidget()->layout()->invalidate();
        parentWidget()->layout()->activate();
    }
    FireEvent(this, OnMoved, this);
}

void TSplitter::mousePressEvent(QMouseEvent *event)
{
    TControl<QWidget>::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Global coordinates, because the splitter itself moves during the drag and positions
        // relative to it would shift along.
        m_dragStart = event->globalPosition().toPoint();
    }
}

void TSplitter::mouseMoveEvent(QMouseEvent *event)
{
    TControl<QWidget>::mouseMoveEvent(event);
    if (!m_dragging)
        return;
    const QPoint now = event->globalPosition().toPoint();
    const bool horizontal = m_align == alLeft || m_align == alRight;
    const int delta = horizontal ? now.x() - m_dragStart.x() : now.y() - m_dragStart.y();
    if (delta != 0) {
        MoveBy(delta);
        // Each step is measured from the previous one, since MoveBy expects a change and not the
        // total distance.
        m_dragStart = now;
    }
}

void TSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    TControl<QWidget>::mouseReleaseEvent(event);
    m_dragging = false;
}

void TSplitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The constructor chose the cursor for left alignment, so the top and bottom alignments get
    // theirs here.
    if (m_align == alTop || m_align == alBottom)
        setCursor(Qt::SplitVCursor);
}

// ---------------------------------------------------------------------------------------------

TScrollBox::TScrollBox(QWidget *parent) : TControl<QScrollArea>(parent)
{
    resize(185, 41);
    auto *client = new QWidget;
    client->setObjectName(QString());
    setWidget(client);
    // The client's size is managed by fitClient, so the scroll area must not resize it to the
    // viewport.
    setWidgetResizable(false);
    client->installEventFilter(this);
    fitClient();
}

void TScrollBox::fitClient()
{
    QWidget *client = widget();
    if (!client)
        return;
    // Hidden children do not count in childrenRect(). A child at x 10 with width 50 ends at pixel
    // 59 and needs a client 60 wide. With no children the viewport size decides.
    const QRect used = client->childrenRect();
    client->resize(std::max(viewport()->width(), used.right() + 1),
                   std::max(viewport()->height(), used.bottom() + 1));
}

bool TScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget()) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved ||
            event->type() == QEvent::LayoutRequest)
            fitClient();
        // The client is not told when a child moves or changes size, so each child widget gets
        // this filter as well and reports through the branch below.
        if (event->type() == QEvent::ChildAdded) {
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // Only the children's moves and resizes lead here. The client's own Resize takes the first
        // branch and is not acted on there, so fitClient does not set itself off again.
        fitClient();
    }
    // The base class must see the events too: QScrollArea follows its widget's size this way to
    // adjust the scroll bars.
    return TControl<QScrollArea>::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TTimer::TTimer(QObject *AOwner) : TComponent(AOwner)
{
    m_timer.setInterval(1000);
    m_timer.start();
    // OnTimer is read at each timeout, so a handler assigned later is picked up without connecting
    // again.
    connect(&m_timer, &QTimer::timeout, this, [this] { FireEvent(this, OnTimer, this); });
}

void TTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int interval)
{
    m_timer.setInterval(interval);
    update();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    OnTimer = std::move(handler);
    update();
}

void TTimer::update()
{
    // As the class library's timer: changing Enabled or Interval restarts the count.
    m_timer.stop();
    // QTimer would treat an interval of 0 as firing whenever the event loop is idle; here 0 means
    // stopped.
    if (m_enabled && m_timer.interval() > 0)
        m_timer.start();
}
