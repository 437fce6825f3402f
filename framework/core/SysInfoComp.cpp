/*
 * Takes all three system snapshots once, when the component is constructed.
 */
#include "framework/core/SysInfoComp.h"

TSysInfoComp::TSysInfoComp(QObject *AOwner) : TComponent(AOwner)
{
    m_info.getMemoryStatus();
    m_info.getSysInfo();
    m_info.getOsVerInfo();
}
