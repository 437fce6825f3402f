#pragma once

#include <QString>
#include <QtGlobal>

/// The memory status snapshot: load in percent, sizes in bytes. The "page file" is memory plus
/// swap, the "virtual" figures the process's address space.
struct TMemoryStatus
{
    quint32 dwLength = 0;
    quint32 dwMemoryLoad = 0;
    quint64 dwTotalPhys = 0;
    quint64 dwAvailPhys = 0;
    quint64 dwTotalPageFile = 0;
    quint64 dwAvailPageFile = 0;
    quint64 dwTotalVirtual = 0;
    quint64 dwAvailVirtual = 0;
};

/// The processor and memory layout snapshot.
struct TSystemInfo
{
    quint16 wProcessorArchitecture = 0;
    quint32 dwPageSize = 0;
    quint64 lpMinimumApplicationAddress = 0;
    quint64 lpMaximumApplicationAddress = 0;
    quint64 dwActiveProcessorMask = 0;
    quint32 dwNumberOfProcessors = 0;
    quint32 dwProcessorType = 0;
    quint32 dwAllocationGranularity = 0;
    quint16 wProcessorLevel = 0;
    quint16 wProcessorRevision = 0;
};

/// The operating-system version snapshot. Major, minor and build come from the kernel version;
/// the platform id is osPlatformOther (never the old consumer family, 1); the service-pack text
/// holds the system's product name, at most 128 characters.
struct TOSVersionInfo
{
    quint32 dwOSVersionInfoSize = 0;
    quint32 dwMajorVersion = 0;
    quint32 dwMinorVersion = 0;
    quint32 dwBuildNumber = 0;
    quint32 dwPlatformId = 0;
    QString szCSDVersion;
};

/// The platform id of the old consumer family, the only one on which free system resources mean
/// anything, and the one reported here.
inline constexpr quint32 osPlatformConsumer = 1;
inline constexpr quint32 osPlatformOther = 2;

/// Processor architecture codes.
inline constexpr quint16 PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr quint16 PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr quint16 PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr quint16 PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr quint16 PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

/// Operating-system facts: memory status, system information and version, each taken by its
/// Create... maker and taken again by the get... calls.
class TSysInfo
{
public:
    static TSysInfo CreateMemStatus();
    static TSysInfo CreateSysInfo();
    static TSysInfo CreateOsVerInfo();

    void getMemoryStatus();
    void getSysInfo();
    void getOsVerInfo();
    QString getszCSDVersion() const { return OsVerInfo.szCSDVersion; }

    TMemoryStatus MemoryStatus;
    TSystemInfo SysInfo;
    TOSVersionInfo OsVerInfo;
    quint32 BuildNumber = 0;
};

/// The memory status from the text of /proc/meminfo (kB figures) and the process's own virtual
/// size in bytes.
TMemoryStatus MemoryStatusFromMeminfo(const QString &meminfo, quint64 processVirtualSize);
/// Major, minor and build number of a kernel version such as "6.1.0-18-amd64".
void VersionNumbersFromKernel(const QString &kernelVersion, quint32 &major, quint32 &minor,
                              quint32 &build);
