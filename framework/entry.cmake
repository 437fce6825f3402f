# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Entry form base, main and detail entry forms, the custom SQL edit dialog.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/DetailEntryQuery.cpp core/DetailEntryQuery.h
    core/UserSQLTest.cpp core/UserSQLTest.h
    core/EntryServices.cpp core/EntryServices.h
)
list(APPEND FRAMEWORK_SOURCES
    Entry.cpp Entry.h
    EntryViews.cpp EntryViews.h
    MainEntry.cpp MainEntry.h
    DetailEntry.cpp DetailEntry.h
    CustMemoEdit.cpp CustMemoEdit.h
)
