# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The data module's member services as the member dialogs call them.
list(APPEND DUES_SOURCES
    data/MemberActivityInstall.cpp
)
list(APPEND DUES_DEPENDS th_members_core)
