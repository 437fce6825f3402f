# Grievance rules without widgets: numbering, deadlines, events, deleting, the summary's filter.
list(APPEND ORGANISATION_CORE_SOURCES
    core/GrievanceRules.cpp
    core/GrievanceSummaryFilter.cpp
)
