# Code groups, committees, report codes and the directory: rosters, attendance and the merge.
list(APPEND ORGANISATION_CORE_SOURCES
    core/CodeGroupRosters.cpp
    core/CommitteeAttendance.cpp
    core/DirectoryRecords.cpp
)
list(APPEND ORGANISATION_CORE_DEPENDS th_sql th_data_core)
