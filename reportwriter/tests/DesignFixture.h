#pragma once

#include "ReportFixture.h"

#include "reportwriter/kzwLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

/// Fixtures of the layout designer's tests: a surface on a report, and mouse gestures as a user
/// makes them.
namespace reportwriter::testing {

/// A design surface showing an empty report; message boxes are answered by the script.
struct DesignSurface
{
    ScriptedPrompts prompts;
    std::unique_ptr<TkzwReport> report = emptyReport();
    TKzwLayout surface;

    DesignSurface()
    {
        surface.resize(1000, 700);
        surface.SetReport(report.get());
    }

    QWidget *page() const { return surface.pntPage; }
    TKzwControl *control(const QString &name) const { return surface.ControlByName(name); }
    TKzwSection *divider(int slot) const { return surface.Sections[std::size_t(slot)].Section; }

    /// "name:selection" of every design control in stacking order (s single, m multiple).
    QStringList selection() const
    {
        QStringList list;
        for (const TKzwControl *each : surface.DesignControls()) {
            const char mark = each->Selected() == kzwSelectedSingle     ? 's'
                              : each->Selected() == kzwSelectedMultiple ? 'm'
                                                                        : '-';
            list << each->ObjectName() + u':' + QLatin1Char(mark);
        }
        return list;
    }

    /// "slot:top" of every divider in slot order.
    QStringList dividers() const
    {
        QStringList list;
        for (int slot = 0; slot < TKzwLayout::SectionSlots; ++slot) {
            if (const TKzwSection *each = divider(slot))
                list << QStringLiteral("%1:%2").arg(slot).arg(each->y());
        }
        return list;
    }
};

inline void press(QWidget *widget, const QPoint &at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(widget, Qt::LeftButton, modifiers, at);
}

inline void release(QWidget *widget, const QPoint &at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, at);
}

/// A click: press and release at one point.
inline void click(QWidget *widget, const QPoint &at, Qt::KeyboardModifiers modifiers = {})
{
    press(widget, at, modifiers);
    release(widget, at, modifiers);
}

/// Presses at `from`, moves through `steps` (in the pressed widget's coordinates, as the mouse
/// stays captured by it) and releases at the last point.
inline void drag(QWidget *widget, const QPoint &from, const QList<QPoint> &steps,
                 Qt::KeyboardModifiers modifiers = {})
{
    press(widget, from, modifiers);
    for (const QPoint &step : steps)
        QTest::mouseMove(widget, step);
    release(widget, steps.isEmpty() ? from : steps.last(), modifiers);
}

/// The mouse moving over a widget with no button held (QTest moves the real cursor instead).
inline void hover(QWidget *widget, const QPoint &at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace reportwriter::testing
