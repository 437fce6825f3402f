#pragma once

// Whether a debugger is attached to this process: it picks the development environment when
// none is configured and turns on the development placeholders of the endpoint data.

#include <QByteArray>
#include <functional>

/// Whether a debugger is attached (the installed probe; by default the TracerPid line of
/// /proc/self/status).
bool IsDevelopment();

/// Replaces the debugger probe (tests); an empty function restores the system one.
using TDebuggerProbe = std::function<bool()>;
void SetDebuggerProbe(TDebuggerProbe probe);

/// Whether a process status text (the format of /proc/<pid>/status) names a tracer: its
/// "TracerPid:" line holds a number other than 0. A text without that line names none.
bool StatusNamesTracer(const QByteArray &statusText);
