/*
 * Reports left and right button releases to the form they happen on. The first
 * TMouseControlHooker::Create puts one filter on the application; the filter drops repeats of a
 * release, finds the innermost control under the pointer, climbs to its form and calls that form's
 * handler. All hookers share one list, and the destructor of the last one takes the filter away.
 * The filter never consumes an event, so the controls still get their releases.
 */
#include "controls/HookMouseUniversal.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace {

TMouseHookList theMouseHookList;

/// The application-wide stand-in for the thread mouse hook.
class MouseReleaseFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Objects that are not widgets, such as the native window object, see the release too;
        // leaving them out also makes the cast to QWidget below valid.
        if (event->type() != QEvent::MouseButtonRelease || !watched->isWidgetType())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        // One release reaches the window and then the widgets (and their parents when ignored):
        // report it once.
        const QPoint global = mouse->globalPosition().toPoint();
        if (mouse->timestamp() == m_lastTimestamp && global == m_lastPosition &&
            mouse->button() == m_lastButton)
            return false;
        m_lastTimestamp = mouse->timestamp();
        m_lastPosition = global;
        m_lastButton = mouse->button();
        QWidget *widget = static_cast<QWidget *>(watched);
        QWidget *under = getControlAtMouse(widget->window(), global);
        if (!under)
            return false;
        TMouseControlHooker *hooker = MouseHookList->GetHookByWinControl(GetTopParent(under));
        if (hooker && hooker->aHookedEvent) {
            const TMouseButton button = mouse->button() == Qt::RightButton ? mbRight : mbLeft;
            RunGuarded(hooker, [&] { hooker->aHookedEvent(under, button); });
        }
        return false;
    }

private:
    quint64 m_lastTimestamp = 0;
    QPoint m_lastPosition;
    Qt::MouseButton m_lastButton = Qt::NoButton;
};

MouseReleaseFilter *WHook = nullptr;

bool isDisplayOnly(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) != nullptr;
}

} // namespace

TMouseHookList *const MouseHookList = &theMouseHookList;

TMouseControlHooker::TMouseControlHooker(TForm *Owner, THookedMouseEvent OnMouseDown)
    : QObject(Owner), aHookedEvent(std::move(OnMouseDown)), m_form(Owner)
{
}

TMouseControlHooker *TMouseControlHooker::Create(TForm *Owner, THookedMouseEvent OnMouseDown)
{
    // Checked before anything is created or registered, so a refused second hooker changes
    // nothing.
    if (MouseHookList->GetHookByWinControl(Owner))
        throw Exception(QStringLiteral("More than one mouse event hook created on ") +
                        Owner->objectName());
    auto *hooker = new TMouseControlHooker(Owner, std::move(OnMouseDown));
    if (MouseHookList->isEmpty() && !WHook) {
        WHook = new MouseReleaseFilter;
        qApp->installEventFilter(WHook);
    }
    MouseHookList->append(hooker);
    return hooker;
}

TMouseControlHooker::~TMouseControlHooker()
{
    // The hooker must leave the list before the emptiness test, or the last one would still count
    // itself and the filter would stay.
    MouseHookList->removeAll(this);
    if (MouseHookList->isEmpty())
        UnhookMe();
}

void TMouseControlHooker::UnhookMe()
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (WHook) {
        // qApp is null once the application object is gone, which can happen before the last
        // hooker is destroyed.
        if (qApp)
            qApp->removeEventFilter(WHook);
        delete WHook;
        WHook = nullptr;
    }
}

TMouseControlHooker *TMouseHookList::GetHookByWinControl(QWidget *aWincontrol) const
{
    auto *form = qobject_cast<TForm *>(aWincontrol);
    if (!form)
        return nullptr;
    for (TMouseControlHooker *hooker : *this) {
        if (hooker->aForm() == form)
            return hooker;
    }
    return nullptr;
}

QWidget *GetTopParent(QWidget *control)
{
    if (!control)
        return nullptr;
    // Forms sit inside the main window's workspace: the form is the outer control that counts.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (qobject_cast<TForm *>(w))
            return w;
    }
    return control->window();
}

QWidget *AnycontrolAtPos(QWidget *control, const QPoint &point)
{
    for (QObject *child : control->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // A child that is a window of its own is skipped because its geometry is in screen
        // coordinates and cannot be compared with `point`.
        if (!widget || widget->isWindow() || !widget->isVisible())
            continue;
        if (!widget->geometry().contains(point) || isDisplayOnly(widget))
            continue;
        return widget;
    }
    return nullptr;
}

QWidget *getControlAtMouse(QWidget *start, const QPoint &globalPos)
{
    if (!start)
        return nullptr;
    QWidget *target = start;
    QWidget *current = start;
    // The global position is mapped afresh at each level, since a child's geometry is relative to
    // its parent. Over an edit in a panel the walk goes form, panel, edit; over a label in that
    // panel it stops at the panel.
    while (QWidget *child = AnycontrolAtPos(current, current->mapFromGlobal(globalPos))) {
        current = child;
        target = child;
    }
    return qobject_cast<TForm *>(GetTopParent(target)) ? target : nullptr;
}
