# Sources of this group: append to DATA_CORE_SOURCES (widget-free, in core/) and DATA_SOURCES
# (widgets); extra libraries to DATA_CORE_DEPENDS / DATA_DEPENDS.
list(APPEND DATA_CORE_SOURCES
    core/zbvSecurityBits.cpp
)
list(APPEND DATA_SOURCES
    zbvRoleRights.cpp
)
