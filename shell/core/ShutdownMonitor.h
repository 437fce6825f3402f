#pragma once

// The idle auto-shutdown apart from timers and widgets: the idle count, the optional time-of-day
// window, and the countdown of the warning dialog. The caller feeds ticks and the time of day, so
// the whole behaviour runs under an injected clock.

#include <QTime>

namespace shell {

/// Whether `now` lies in the shutdown window from `start` to `end` (both inclusive). A null or
/// midnight (00:00:00) start or end means there is no window, so every time qualifies. A window
/// whose start lies after its end is read across midnight (22:00 to 06:00 holds 23:00 and 05:00).
bool InShutdownWindow(const QTime &now, const QTime &start, const QTime &end);

/// The idle count of the auto-shutdown.
class TShutdownMonitor
{
public:
    enum class TickResult { Nothing, ShowDialog };

    /// Seconds without user activity before the warning; 0 switches the auto-shutdown off.
    int ShutDownDelay = 0;
    /// Seconds counted idle so far.
    int ShutdownCounter = 0;
    /// The time-of-day window (null: no window).
    QTime ShutDownStart;
    QTime ShutdownEnd;
    /// While set, ticks do nothing.
    bool FIgnoreShutdownTimer = false;

    /// Takes the options: minutes idle (0 = off) and the window.
    void Setup(int autoShutdownMinutes, const QTime &start, const QTime &end);
    bool Enabled() const { return ShutDownDelay != 0; }

    /// One timer tick of `intervalMs`; `now` is the time of day. ShowDialog when the delay is
    /// reached and the time lies in the window; the count keeps growing while it does not.
    TickResult Tick(int intervalMs, const QTime &now);
    /// A key press or left click: the count starts again.
    void UserActivity() { ShutdownCounter = 0; }
    /// The user chose to stay: the count starts again.
    void Cancelled() { ShutdownCounter = 0; }
};

/// The countdown of the warning dialog: 60 seconds from a full bar down to 0.
class TShutdownCountdown
{
public:
    static constexpr int TotalSeconds = 60;

    int Total = TotalSeconds;
    int Remaining = TotalSeconds;

    void Start()
    {
        Total = TotalSeconds;
        Remaining = TotalSeconds;
    }
    /// One tick of `intervalMs`; true when the time has run out.
    bool Tick(int intervalMs = 1000);
    /// The bar's position, 0 to 100 (the whole part of remaining x 100 / total).
    int Progress() const;
    bool Expired() const { return Remaining <= 0; }
};

} // namespace shell
