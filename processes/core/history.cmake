# History processing: member field snapshots written as MEMBER_HISTORY rows.
list(APPEND PROCESSES_CORE_SOURCES
    core/HistoryProcessing.cpp
)
