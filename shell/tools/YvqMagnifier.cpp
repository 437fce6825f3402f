/*
 * Magnifies the part of the program's own window under the pointer in a floating lens, and drives
 * that lens from a menu. A running timer is the lens's on state: each tick reads the pointer,
 * window, monitor and application state through the probes, places the lens, grabs the area into a
 * buffer and asks for a repaint, which stretches the buffer over the lens. The menu component
 * changes zoom, size and on state, and each change also starts the help overlay's deadline or
 * switches the lens off, then saves the settings. Installation applies the saved zoom and size
 * before switching on, because switching on writes the settings back.
 */
#include "shell/tools/YvqMagnifier.h"

#include "platform/core/EnvironmentService.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>

namespace {

std::optional<QPoint> magnifierPointer()
{
    return QCursor::pos();
}

std::pair<int, QRect> magnifierMonitor(QPoint point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    // A point can lie on no screen, for instance in a gap between monitors of different sizes; the
    // primary screen then stands in. With no screen at all the caller gets 96 dpi and an empty
    // work area.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {96, QRect()};
    return {qRound(screen->logicalDotsPerInch()), screen->availableGeometry()};
}

qint64 magnifierClock()
{
    // Starts on the first call, so readings begin near 0 and only their differences matter.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The lens

TYvqMagnifier::TYvqMagnifier(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                          Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("YvqMagnifier"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Promises Qt that paintEvent covers the whole widget, so nothing is erased beforehand. Any
    // new path in paintEvent must still fill the full rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    FTimer.setInterval(magnifier::UpdateIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TYvqMagnifier::UpdateLens);
    m_probes.PointerPos = magnifierPointer;
    m_probes.OwnWindowAt = [this](QPoint point) -> QWidget * {
        QWidget *window = QApplication::topLevelAt(point);
        // The lookup can return the lens itself; reporting no window then makes UpdateLens hide it
        // instead of magnifying its own picture.
        return window == this ? nullptr : window;
    };
    m_probes.ApplicationActive = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    m_probes.Monitor = magnifierMonitor;
    m_probes.Clock = magnifierClock;
}

TYvqMagnifier::~TYvqMagnifier()
{
    FTimer.stop();
}

void TYvqMagnifier::SetZoomPct(int value)
{
    // Only stores the value; the next UpdateLens call turns it into a new geometry.
    FZoomPct = magnifier::ClampZoom(value);
}

void TYvqMagnifier::SetSizePct(int value)
{
    FSizePct = magnifier::ClampSize(value);
}

void TYvqMagnifier::SwitchOn()
{
    // Shows nothing yet: the first tick decides whether the pointer is over a window that can be
    // magnified.
    FTimer.start();
}

void TYvqMagnifier::SwitchOff()
{
    FTimer.stop();
    if (isVisible())
        hide();
}

void TYvqMagnifier::ShowHelp()
{
    // Calling again while the help is up restarts the full period from now. Nothing fires at the
    // deadline; the overlay goes with the first repaint after it, which the running timer's ticks
    // supply.
    FHelpUntil = m_probes.Clock() + magnifier::HelpOverlayMs;
    update();
}

bool TYvqMagnifier::HelpShown() const
{
    return m_probes.Clock() < FHelpUntil;
}

void TYvqMagnifier::UpdateLens()
{
    const std::optional<QPoint> pointer = m_probes.PointerPos();
    if (!pointer)
        return;
    QWidget *window = m_probes.OwnWindowAt(*pointer);
    if (!window || !m_probes.ApplicationActive()) {
        // Hides only the window. The timer keeps running, so IsOn() stays true and the lens
        // returns once the pointer is back over an active program window.
        if (isVisible())
            hide();
        return;
    }
    const auto [dpi, workArea] = m_probes.Monitor(*pointer);
    const magnifier::TLensGeometry geometry =
        magnifier::LensGeometry(*pointer, dpi, FSizePct, FZoomPct, workArea);
    // Moved before it is shown, so it doesn't first appear at its previous place.
    setGeometry(geometry.Lens);
    if (!isVisible())
        show();
    capture(window, geometry.Capture);
    update();
}

void TYvqMagnifier::capture(QWidget *window, const QRect &area)
{
    // Only the program's own window is drawn; what lies outside it stays in the window colour.
    QPixmap buffer(area.size());
    buffer.fill(palette().color(QPalette::Window));
    // The area arrives in screen coordinates and may start left of or above the window, giving
    // negative values here. With the area at (100,100), sized 200x100, and an 800x600 window at
    // (150,80), this starts at (-50,20); the visible part starts at (0,20) and is drawn at (50,0),
    // leaving a 50-pixel strip of window colour on the left.
    const QRect inWindow(window->mapFromGlobal(area.topLeft()), area.size());
    const QRect visible = inWindow.intersected(window->rect());
    if (!visible.isEmpty()) {
        QPainter painter(&buffer);
        painter.drawPixmap(visible.topLeft() - inWindow.topLeft(), window->grab(visible));
    }
    FBuffer = buffer;
}

void TYvqMagnifier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FBuffer.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        painter.drawPixmap(rect(), FBuffer);

    // A 2-pixel pen straddles its line, so the rectangle is inset by 1 to keep the full border
    // inside the widget.
    QPen border(palette().color(QPalette::Highlight), 2);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));

    // The crosshair: each arm from a third of L to L from the centre, L a twelfth of the height.
    const int arm = height() / 12;
    // Integer division: a lens 240 high has arms reaching from 6 to 20 pixels off the centre,
    // which leaves the magnified point itself uncovered.
    const int inner = arm / 3;
    const QPoint centre = rect().center();
    painter.setPen(QPen(Qt::red, 1));
    painter.drawLine(centre.x() - arm, centre.y(), centre.x() - inner, centre.y());
    painter.drawLine(centre.x() + inner, centre.y(), centre.x() + arm, centre.y());
    painter.drawLine(centre.x(), centre.y() - arm, centre.x(), centre.y() - inner);
    painter.drawLine(centre.x(), centre.y() + inner, centre.x(), centre.y() + arm);

    if (!HelpShown())
        return;
    const QRect inset = rect().adjusted(2, 2, -2, -2);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(std::max(10, inset.height() / 13));
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    // Four and a half lines, capped at the lens height. With a line of 20 the band is 90 high and
    // text starts 5 down, so four lines end at 85 and a fifth would not fit.
    const int bandHeight = std::min(line * 9 / 2, inset.height());
    const QRect band(inset.left(), inset.bottom() + 1 - bandHeight, inset.width(), bandHeight);
    painter.fillRect(band, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    int top = band.top() + line / 4;
    for (const QString &text : magnifier::HelpLines(FZoomPct, FSizePct)) {
        // Stops at the first line that would cross the band's lower edge, so a small lens drops
        // whole lines rather than cutting one. The + 1 is there because QRect::bottom() is the
        // last row inside the rectangle.
        if (top + line > band.bottom() + 1)
            break;
        painter.drawText(QRect(band.left() + line / 2, top, band.width() - line / 2, line),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        top += line;
    }
}

// ---------------------------------------------------------------------------------------------
// The menu

TYvqMagnifierMenu::TYvqMagnifierMenu(QObject *AOwner, TYvqMagnifier *lens)
    : TComponent(AOwner), FLens(lens)
{
}

void TYvqMagnifierMenu::OnClick(TObject *)
{
    if (!FLens)
        return;
    if (FLens->IsOn())
        FLens->SwitchOff();
    else
        FLens->SwitchOn();
    // The tick is copied from the lens, not toggled, so the two can't drift apart. There is no
    // item when the lens was installed without a menu.
    if (FOnItem)
        FOnItem->SetChecked(FLens->IsOn());
    if (FLens->IsOn())
        FLens->ShowHelp();
    SaveSettings();
}

void TYvqMagnifierMenu::ZoomClick(TObject *Sender)
{
    if (!FLens)
        return;
    // A missing sender or property counts as a step up; only a negative value steps down.
    const int sign = Sender && Sender->property("MagnifierSign").toInt() < 0 ? -1 : 1;
    // The setter clamps the sum, so a step at either limit leaves the zoom unchanged but still
    // shows the help and saves.
    FLens->SetZoomPct(FLens->ZoomPct() + sign * magnifier::ZoomStep);
    afterChange();
}

void TYvqMagnifierMenu::SizeClick(TObject *Sender)
{
    if (!FLens)
        return;
    const int sign = Sender && Sender->property("MagnifierSign").toInt() < 0 ? -1 : 1;
    FLens->SetSizePct(FLens->SizePct() + sign * magnifier::SizeStep);
    afterChange();
}

void TYvqMagnifierMenu::afterChange()
{
    if (FLens->IsOn()) {
        FLens->ShowHelp();
        SaveSettings();
    } else {
        // The lens is off here, so the flip in OnClick turns it on. The caller has already set the
        // new value, which is therefore saved along with the on state.
        OnClick(FOnItem);
    }
}

void TYvqMagnifierMenu::SaveSettings()
{
    if (!FLens)
        return;
    magnifier::TMagnifierSettings settings;
    settings.On = FLens->IsOn();
    settings.ZoomPct = FLens->ZoomPct();
    settings.SizePct = FLens->SizePct();
    magnifier::SaveSettings(Environment().programFile(), settings);
}

TYvqMagnifier *InstallYvqMagnifier(QWidget *AOwner, TMenuItem *AParentMenu)
{
    auto *lens = new TYvqMagnifier(AOwner);
    auto *menu = new TYvqMagnifierMenu(AOwner, lens);
    const magnifier::TMagnifierSettings settings =
        magnifier::LoadSettings(Environment().programFile());
    lens->SetZoomPct(settings.ZoomPct);
    lens->SetSizePct(settings.SizePct);

    if (AParentMenu) {
        auto *sub = new TMenuItem(AOwner);
        sub->SetName(QStringLiteral("MagnifierMenu1"));
        sub->SetCaption(magnifier::SMagnifierCaption);
        auto add = [&](const char *name, const QString &caption, QKeySequence keys, int tag,
                       void (TYvqMagnifierMenu::*handler)(TObject *)) {
            auto *item = new TMenuItem(AOwner);
            item->SetName(QString::fromLatin1(name));
            item->SetCaption(caption);
            item->SetShortCut(keys);
            // The sign of the step; Tag is left alone, since the main window marks hidden
            // items with Tag 1.
            item->setProperty("MagnifierSign", tag);
            // Captures the handler by value, since the item outlives this call to add.
            item->OnClick = [menu, handler](TObject *Sender) { (menu->*handler)(Sender); };
            sub->Add(item);
            return item;
        };
        TMenuItem *onItem =
            add("MagnifierOn1", magnifier::SMagnifierOnCaption,
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), 0, &TYvqMagnifierMenu::OnClick);
        // Must precede the switch-on at the end, or the restored lens would run with its item
        // unticked.
        menu->SetOnItem(onItem);
        add("MagnifierZoomIn1", magnifier::SZoomInCaption,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), 1, &TYvqMagnifierMenu::ZoomClick);
        add("MagnifierZoomOut1", magnifier::SZoomOutCaption,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down), -1, &TYvqMagnifierMenu::ZoomClick);
        add("MagnifierLarger1", magnifier::SLargerLensCaption,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), 1, &TYvqMagnifierMenu::SizeClick);
        add("MagnifierSmaller1", magnifier::SSmallerLensCaption,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), -1,
            &TYvqMagnifierMenu::SizeClick);
        AParentMenu->Insert(0, sub);
        auto *separator = new TMenuItem(AOwner);
        separator->SetName(QStringLiteral("MagnifierSeparator1"));
        separator->SetCaption(QStringLiteral("-"));
        AParentMenu->Insert(1, separator);
    }
    // The new lens is still off, so one click turns it on, with tick, help and save. Zoom and size
    // must be applied by now, or this save would overwrite them with the defaults.
    if (settings.On)
        menu->OnClick(menu->OnItem());
    return lens;
}
