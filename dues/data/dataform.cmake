# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The central data module.
list(APPEND DUES_CORE_SOURCES
    data/DataModuleRules.cpp
)
list(APPEND DUES_SOURCES
    data/CustData.cpp
    data/Data.cpp
    data/MemberDuesInstall.cpp
)
# The member windows' dues services are filled in from here.
list(APPEND DUES_DEPENDS th_members_core)
