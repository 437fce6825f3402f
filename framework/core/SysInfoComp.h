/*
 * Wraps one TSysInfo in a component so that its figures can be read through Qt's property system
 * as well as by direct calls. The constructor fills the memory, processor and version snapshots,
 * and each getter then returns one stored field without asking the system again. The properties
 * have neither a WRITE nor a NOTIFY part, so the figures stay fixed and a fresh reading needs a
 * new component. The prefixes ms, si and os tell which snapshot a property comes from.
 */
#pragma once

#include "framework/core/SysInfoClass.h"
#include "platform/core/Component.h"

/// The operating system's memory, processor and version facts as read-only published
/// properties, taken once when the component is made (the system information dialog shows them).
class TSysInfoComp : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(uint msMemoryLoad READ msMemoryLoad)
    Q_PROPERTY(qulonglong msTotalPhys READ msTotalPhys)
    Q_PROPERTY(qulonglong msAvailPhys READ msAvailPhys)
    Q_PROPERTY(qulonglong msTotalPageFile READ msTotalPageFile)
    Q_PROPERTY(qulonglong msAvailPageFile READ msAvailPageFile)
    Q_PROPERTY(qulonglong msTotalVirtual READ msTotalVirtual)
    Q_PROPERTY(qulonglong msAvailVirtual READ msAvailVirtual)
    Q_PROPERTY(uint siProcessorArchitecture READ siProcessorArchitecture)
    Q_PROPERTY(uint siPageSize READ siPageSize)
    Q_PROPERTY(qulonglong siMinimumApplicationAddress READ siMinimumApplicationAddress)
    Q_PROPERTY(qulonglong siMaximumApplicationAddress READ siMaximumApplicationAddress)
    Q_PROPERTY(qulonglong siActiveProcessorMask READ siActiveProcessorMask)
    Q_PROPERTY(uint siNumberOfProcessors READ siNumberOfProcessors)
    Q_PROPERTY(uint siProcessorType READ siProcessorType)
    Q_PROPERTY(uint siAllocationGranularity READ siAllocationGranularity)
    Q_PROPERTY(uint siProcessorLevel READ siProcessorLevel)
    Q_PROPERTY(uint siProcessorRevision READ siProcessorRevision)
    Q_PROPERTY(uint osMajorVersion READ osMajorVersion)
    Q_PROPERTY(uint osMinorVersion READ osMinorVersion)
    Q_PROPERTY(uint osBuildNumber READ osBuildNumber)
    Q_PROPERTY(uint osPlatformId READ osPlatformId)
    Q_PROPERTY(QString osCSDVersion READ osCSDVersion)

public:
    explicit TSysInfoComp(QObject *AOwner = nullptr);

    // Whole percent from 0; it is also 0 when the total memory could not be read.
    uint msMemoryLoad() const { return m_info.MemoryStatus.dwMemoryLoad; }
    qulonglong msTotalPhys() const { return m_info.MemoryStatus.dwTotalPhys; }
    qulonglong msAvailPhys() const { return m_info.MemoryStatus.dwAvailPhys; }
    qulonglong msTotalPageFile() const { return m_info.MemoryStatus.dwTotalPageFile; }
    qulonglong msAvailPageFile() const { return m_info.MemoryStatus.dwAvailPageFile; }
    qulonglong msTotalVirtual() const { return m_info.MemoryStatus.dwTotalVirtual; }
    qulonglong msAvailVirtual() const { return m_info.MemoryStatus.dwAvailVirtual; }
    // One of the PROCESSOR_ARCHITECTURE_... codes. Here 0 means 32-bit Intel, not a missing value;
    // an unrecognised processor gives 0xFFFF.
    uint siProcessorArchitecture() const { return m_info.SysInfo.wProcessorArchitecture; }
    uint siPageSize() const { return m_info.SysInfo.dwPageSize; }
    qulonglong siMinimumApplicationAddress() const
    {
        return m_info.SysInfo.lpMinimumApplicationAddress;
    }
    qulonglong siMaximumApplicationAddress() const
    {
        return m_info.SysInfo.lpMaximumApplicationAddress;
    }
    // Bit n stands for processor n, for 0 to 63. A restricted process can show fewer bits than
    // siNumberOfProcessors counts.
    qulonglong siActiveProcessorMask() const { return m_info.SysInfo.dwActiveProcessorMask; }
    uint siNumberOfProcessors() const { return m_info.SysInfo.dwNumberOfProcessors; }
    uint siProcessorType() const { return m_info.SysInfo.dwProcessorType; }
    uint siAllocationGranularity() const { return m_info.SysInfo.dwAllocationGranularity; }
    uint siProcessorLevel() const { return m_info.SysInfo.wProcessorLevel; }
    // Two numbers in one: the model is the value shifted right by 8, the stepping its low byte.
    uint siProcessorRevision() const { return m_info.SysInfo.wProcessorRevision; }
    uint osMajorVersion() const { return m_info.OsVerInfo.dwMajorVersion; }
    uint osMinorVersion() const { return m_info.OsVerInfo.dwMinorVersion; }
    uint osBuildNumber() const { return m_info.OsVerInfo.dwBuildNumber; }
    uint osPlatformId() const { return m_info.OsVerInfo.dwPlatformId; }
    QString osCSDVersion() const { return m_info.OsVerInfo.szCSDVersion; }

private:
    // Filled only by the constructor; the getters rely on that and do not check whether a snapshot
    // was taken.
    TSysInfo m_info;
};
