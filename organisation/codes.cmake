# Code groups: committees, report codes and the directory windows.
list(APPEND ORGANISATION_SOURCES
    CodeGroupRoster.cpp
    CodeGroupInstall.cpp
    CommitteeAttendanceModel.cpp
    CommitteeChoice.cpp
    Directory.cpp
    DirectoryMerge.cpp
    ReportCodeChoice.cpp
)
list(APPEND ORGANISATION_DEPENDS th_members th_shell_core th_shell)
# The main window's header and the name helpers both declare the header-type enumeration.
set_source_files_properties(CodeGroupRoster.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
