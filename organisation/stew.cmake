# The steward window, the representatives dialog and the gift catalogue.
list(APPEND ORGANISATION_SOURCES
    StewardForm.cpp
    StewardInstall.cpp
)
list(APPEND ORGANISATION_DEPENDS th_shell th_dues)
