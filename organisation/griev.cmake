# Grievance windows: set-up, the grievance record and the summary.
list(APPEND ORGANISATION_SOURCES
    GrievFormParts.cpp
    GrievSetup.cpp
    Griev.cpp
    GrievanceInstall.cpp
    GrievanceSummary.cpp
)
list(APPEND ORGANISATION_DEPENDS th_processes th_members)
list(APPEND ORGANISATION_CORE_DEPENDS th_fb)
