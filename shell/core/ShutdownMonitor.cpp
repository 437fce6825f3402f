/*
 * Counts idle seconds tick by tick, asks for the warning dialog once the delay is reached inside
 * the time window, and runs that dialog's countdown.
 */
#include "shell/core/ShutdownMonitor.h"

namespace shell {

namespace {

bool isNoTime(const QTime &t)
{
    return !t.isValid() || t == QTime(0, 0);
}

} // namespace

bool InShutdownWindow(const QTime &now, const QTime &start, const QTime &end)
{
    if (isNoTime(start) || isNoTime(end))
        return true;
    if (start <= end)
        return now >= start && now <= end;
    // A night window: from the start until midnight, and from midnight until the end.
    return now >= start || now <= end;
}

void TShutdownMonitor::Setup(int autoShutdownMinutes, const QTime &start, const QTime &end)
{
    ShutDownDelay = autoShutdownMinutes > 0 ? autoShutdownMinutes * 60 : 0;
    ShutDownStart = start;
    ShutdownEnd = end;
    ShutdownCounter = 0;
}

TShutdownMonitor::TickResult TShutdownMonitor::Tick(int intervalMs, const QTime &now)
{
    if (FIgnoreShutdownTimer || ShutDownDelay == 0)
        return TickResult::Nothing;
    // Whole seconds only: a tick of 1500 ms adds 1.
    ShutdownCounter += intervalMs / 1000;
    if (ShutdownCounter < ShutDownDelay)
        return TickResult::Nothing;
    if (!InShutdownWindow(now, ShutDownStart, ShutdownEnd))
        return TickResult::Nothing;
    // The count is not reset here, so later ticks inside the window report ShowDialog again until
    // activity, a cancel or Setup clears it.
    return TickResult::ShowDialog;
}

bool TShutdownCountdown::Tick(int intervalMs)
{
    Remaining -= intervalMs / 1000;
    return Expired();
}

int TShutdownCountdown::Progress() const
{
    if (Total <= 0 || Remaining <= 0)
        return 0;
    // Multiplying first keeps the integer division useful: 45 of 60 gives 4500 / 60 = 75.
    return Remaining * 100 / Total;
}

} // namespace shell
