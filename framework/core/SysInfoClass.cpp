/*
 * Fills three independent snapshots of the running Linux system: memory status, processor and
 * memory layout, and version. Memory figures come from /proc/meminfo and /proc/self/status,
 * processor figures from Qt, sysconf, the scheduler's affinity call and /proc/cpuinfo, and version
 * numbers from the kernel's version string. Each Create... maker fills one snapshot and leaves the
 * other two at their defaults. A source that cannot be read raises no error: it ends as zeros or
 * as a fallback value.
 */
#include "framework/core/SysInfoClass.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <sched.h>
#include <unistd.h>

namespace {

// An unreadable file gives the same empty text as an empty one, so the parsers below treat both as
// "no entry found".
QString readProcFile(const char *name)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// The key must start a line and be followed directly by a colon. The figure is in kB and is
// returned in bytes: "MemTotal: 2048 kB" gives 2048 * 1024 = 2097152. A missing key gives 0, just
// like a real zero.
quint64 meminfoValue(const QString &text, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral(":\\s*(\\d+)"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(text);
    return match.hasMatch() ? match.captured(1).toULongLong() * 1024 : 0;
}

quint64 processVirtualSize()
{
    const QRegularExpression line(QStringLiteral("^VmSize:\\s*(\\d+)"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(readProcFile("/proc/self/status"));
    return match.hasMatch() ? match.captured(1).toULongLong() * 1024 : 0;
}

// The user part of the address space of a 64-bit process (47 bits), or of a 32-bit one.
constexpr quint64 lowestAddress = 0x10000;
// The last address itself, not the one after it; the 64-bit value lies 0x1000 bytes below the top
// of the 47-bit range.
constexpr quint64 highestAddress = sizeof(void *) == 8 ? 0x7FFFFFFFEFFFull : 0xBFFFFFFFull;

} // namespace

TMemoryStatus MemoryStatusFromMeminfo(const QString &meminfo, quint64 processVirtualSize)
{
    TMemoryStatus status;
    status.dwLength = sizeof(TMemoryStatus);
    status.dwTotalPhys = meminfoValue(meminfo, QStringLiteral("MemTotal"));
    status.dwAvailPhys = meminfoValue(meminfo, QStringLiteral("MemAvailable"));
    // Kernels that do not report MemAvailable still report MemFree, a lower figure because it
    // leaves out reclaimable cache.
    if (status.dwAvailPhys == 0)
        status.dwAvailPhys = meminfoValue(meminfo, QStringLiteral("MemFree"));
    status.dwTotalPageFile =
        status.dwTotalPhys + meminfoValue(meminfo, QStringLiteral("SwapTotal"));
    status.dwAvailPageFile = status.dwAvailPhys + meminfoValue(meminfo, QStringLiteral("SwapFree"));
    // Both bounds are inclusive, hence the + 1.
    status.dwTotalVirtual = highestAddress - lowestAddress + 1;
    // The sizes are unsigned, so a process size above the total would wrap to a huge number
    // without this test.
    status.dwAvailVirtual =
        processVirtualSize < status.dwTotalVirtual ? status.dwTotalVirtual - processVirtualSize : 0;
    // Used share, from the available share rounded to the nearest percent: with 8000 total and
    // 3000 available, (300000 + 4000) / 8000 = 38, so the load is 62. A total of 0 skips the
    // division and leaves the load at 0.
    if (status.dwTotalPhys > 0)
        status.dwMemoryLoad =
            quint32(100 - (status.dwAvailPhys * 100 + status.dwTotalPhys / 2) / status.dwTotalPhys);
    return status;
}

void VersionNumbersFromKernel(const QString &kernelVersion, quint32 &major, quint32 &minor,
                              quint32 &build)
{
    // The second and third numbers are optional, and a group that did not match converts to 0:
    // "6.1" gives 6, 1, 0, and text without a leading digit gives three zeros.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(kernelVersion);
    major = match.captured(1).toUInt();
    minor = match.captured(2).toUInt();
    build = match.captured(3).toUInt();
}

TSysInfo TSysInfo::CreateMemStatus()
{
    TSysInfo info;
    info.getMemoryStatus();
    return info;
}

TSysInfo TSysInfo::CreateSysInfo()
{
    TSysInfo info;
    info.getSysInfo();
    return info;
}

TSysInfo TSysInfo::CreateOsVerInfo()
{
    TSysInfo info;
    info.getOsVerInfo();
    return info;
}

void TSysInfo::getMemoryStatus()
{
    MemoryStatus = MemoryStatusFromMeminfo(readProcFile("/proc/meminfo"), processVirtualSize());
}

void TSysInfo::getSysInfo()
{
    // Start from the defaults, because the processor mask below is only OR-ed into and some
    // branches set no processor type; a repeated call would otherwise keep old values.
    SysInfo = TSystemInfo();
    const QString architecture = QSysInfo::currentCpuArchitecture();
    if (architecture == QLatin1String("x86_64")) {
        SysInfo.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
        SysInfo.dwProcessorType = 8664;
    } else if (architecture == QLatin1String("i386")) {
        SysInfo.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
        SysInfo.dwProcessorType = 586;
    } else if (architecture == QLatin1String("arm64")) {
        SysInfo.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    } else if (architecture.startsWith(QLatin1String("arm"))) {
        // The exact "arm64" test has to come before this prefix test, which would match it too.
        SysInfo.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    } else {
        SysInfo.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which must not be cast to an unsigned size.
    SysInfo.dwPageSize = pageSize > 0 ? quint32(pageSize) : 4096;
    SysInfo.dwAllocationGranularity = SysInfo.dwPageSize;
    SysInfo.lpMinimumApplicationAddress = lowestAddress;
    SysInfo.lpMaximumApplicationAddress = highestAddress;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    SysInfo.dwNumberOfProcessors = processors > 0 ? quint32(processors) : 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread, so the mask shows where it may run and can have fewer
    // bits than there are processors online. On failure it stays 0.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        // The mask field has 64 bits, so processors numbered 64 and up are not shown.
        for (int cpu = 0; cpu < 64; ++cpu)
            if (CPU_ISSET(cpu, &set))
                SysInfo.dwActiveProcessorMask |= quint64(1) << cpu;
    }
    const QString cpuinfo = readProcFile("/proc/cpuinfo");
    // Takes the first match, which is the first processor listed. Only blanks may stand between
    // name and colon, so "model" does not pick up the "model name" line. A missing field gives 0.
    auto field = [&cpuinfo](const char *name) {
        const QRegularExpression line(QStringLiteral("^") + QLatin1String(name) +
                                          QStringLiteral("\\s*:\\s*(\\d+)"),
                                      QRegularExpression::MultilineOption);
        return line.match(cpuinfo).captured(1).toUInt();
    };
    SysInfo.wProcessorLevel = quint16(field("cpu family"));
    // Model in the high byte, stepping in the low one: model 158 (0x9E) with stepping 10 (0x0A)
    // gives 0x9E0A.
    SysInfo.wProcessorRevision = quint16((field("model") << 8) | (field("stepping") & 0xFF));
}

void TSysInfo::getOsVerInfo()
{
    OsVerInfo = TOSVersionInfo();
    OsVerInfo.dwOSVersionInfoSize = sizeof(TOSVersionInfo);
    VersionNumbersFromKernel(QSysInfo::kernelVersion(), OsVerInfo.dwMajorVersion,
                             OsVerInfo.dwMinorVersion, OsVerInfo.dwBuildNumber);
    OsVerInfo.dwPlatformId = osPlatformOther;
    OsVerInfo.szCSDVersion = QSysInfo::prettyProductName().left(128);
    // A second copy of the build number, which has to be refreshed together with the snapshot.
    BuildNumber = OsVerInfo.dwBuildNumber;
}
