#pragma once

// What bench_startup and its floor (startup_floor) share: the clock both read, from the moment
// the benchmark launched the process, and the wait for a window's first paint.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <ctime>
#include <functional>

namespace bench {

/// The variable through which bench_startup hands its children the moment it launched them.
inline const char *const LaunchedVariable = "TH_BENCH_STARTUP_LAUNCHED_NS";

/// The system's monotonic clock in nanoseconds: one clock for every process of the machine, so
/// a child can tell how long ago its parent launched it.
inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// Milliseconds since the parent launched this process; -1 when it did not say.
inline double msSinceLaunch()
{
    bool ok = false;
    const qint64 launched = qEnvironmentVariable(LaunchedVariable).toLongLong(&ok);
    return ok ? double(monotonicNs() - launched) / 1e6 : -1;
}

/// Shows `window` through `show` and runs the event loop until it (or a widget in it) has
/// painted, at most two seconds. Answers whether it painted.
inline bool showAndWaitForFirstPaint(QWidget *window, const std::function<void()> &show)
{
    class Watch : public QObject
    {
    public:
        explicit Watch(QWidget *top) : m_top(top) {}
        bool painted = false;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && m_top &&
                static_cast<QWidget *>(watched)->window() == m_top)
                painted = true;
            return false;
        }

    private:
        QPointer<QWidget> m_top;
    };
    Watch watch(window);
    qApp->installEventFilter(&watch);
    show();
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents();
    while (!watch.painted && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->removeEventFilter(&watch);
    return watch.painted;
}

} // namespace bench
