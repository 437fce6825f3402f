# Political divisions and officials; events, offices, skills and worksites; organising events.
list(APPEND ORGANISATION_SOURCES
    PoliticalDivisions.cpp
    EventChoice.cpp
    OfficeChoice.cpp
    SkillChoice.cpp
    WorksiteEdit.cpp
    OrganizingEventEdit.cpp
    OrganisingInstall.cpp
)
list(APPEND ORGANISATION_DEPENDS th_members th_shell_core th_shell)
# The main window's header and the name helpers both declare the header-type enumeration.
set_source_files_properties(OrganizingEventEdit.cpp PoliticalDivisions.cpp EventChoice.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
