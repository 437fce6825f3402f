# Political divisions, events, offices, skills and organising events: officials by level,
# division rosters, event names, target lists, occurrences and the attendance view.
list(APPEND ORGANISATION_CORE_SOURCES
    core/DivisionRules.cpp
    core/EventRecords.cpp
    core/OrganizingEvents.cpp
)
