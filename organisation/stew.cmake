# The steward window, the representatives dialog and the gift catalogue.
list(APPEND ORGANISATION_SOURCES
    StewardConnection.cpp
    StewardForm.cpp
    StewardGridTicks.cpp
    StewardMainWindow.cpp
    StewardInstall.cpp
    KrqRepresentatives.cpp
    PcfGiftLookup.cpp
)
# The main window's header and the name routines declare the same enumeration.
set_source_files_properties(StewardMainWindow.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND ORGANISATION_DEPENDS th_shell th_dues)
