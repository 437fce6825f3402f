# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The member window's payment-history corrections as the data module writes them.
list(APPEND DUES_SOURCES
    data/MemberCorrectionsInstall.cpp data/MemberCorrectionsInstall.h
)
list(APPEND DUES_DEPENDS th_members_core)
