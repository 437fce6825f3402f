# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The batch window, its selection dialog and batch search, and the rules they share.
list(APPEND DUES_CORE_SOURCES
    batches/BatchWindowRules.cpp
    batches/BatchPostings.cpp
    batches/BatchReports.cpp
)
list(APPEND DUES_SOURCES
    batches/CustBatchNGo.cpp
    batches/BatchNGo.cpp
    batches/BatchSelection.cpp
    batches/BatchWindowCommands.cpp
)
# The member-name helpers and the main window's header declare the same enumeration.
set_source_files_properties(batches/CustBatchNGo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
