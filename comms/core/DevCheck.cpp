/*
 * Decides whether this process is being debugged, by asking an installed probe or, when the slot
 * is empty, by parsing the process's own status text from /proc.
 */
#include "comms/core/DevCheck.h"

#include <QFile>

namespace {

/// The status file is a few kilobytes; more than this is not read.
constexpr qint64 MaxStatusBytes = 64 * 1024;

bool systemProbe()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return StatusNamesTracer(status.read(MaxStatusBytes));
}

TDebuggerProbe &probeSlot()
{
    static TDebuggerProbe probe;
    return probe;
}

} // namespace

bool StatusNamesTracer(const QByteArray &statusText)
{
    static const QByteArray tag("TracerPid:");
    for (const QByteArray &line : statusText.split('\n')) {
        if (!line.startsWith(tag))
            continue;
        bool ok = false;
        // "TracerPid:" followed by a tab and 4321 gives true; 0 or an unreadable number gives
        // false. The first matching line decides.
        const qint64 pid = line.mid(tag.size()).trimmed().toLongLong(&ok);
        return ok && pid != 0;
    }
    return false;
}

bool IsDevelopment()
{
    const TDebuggerProbe &probe = probeSlot();
    return probe ? probe() : systemProbe();
}

void SetDebuggerProbe(TDebuggerProbe probe)
{
    probeSlot() = std::move(probe);
}
