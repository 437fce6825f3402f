# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Workstation settings, system information, debug log and folder checks, property saver.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/MasterPropertySaver.cpp core/MasterPropertySaver.h
    core/Ini.cpp core/Ini.h
    core/zbvLogger.cpp core/zbvLogger.h
    core/zbvFileLogger.cpp core/zbvFileLogger.h
    core/zbvFastDirExist.cpp core/zbvFastDirExist.h
    core/SysInfoClass.cpp core/SysInfoClass.h
    core/SysInfoComp.cpp core/SysInfoComp.h
    core/zbvFreeRes.cpp core/zbvFreeRes.h
)
list(APPEND FRAMEWORK_SOURCES
    csPropertySaver.cpp csPropertySaver.h
)
