# The edition's client-file imports and the hooks of the member look-ups.
list(APPEND SHELL_CORE_SOURCES
    core/EditionImportReaders.cpp core/EditionImportReaders.h
    core/MemberSearchHooks.cpp core/MemberSearchHooks.h
)
list(APPEND SHELL_SOURCES
    EditionImports.cpp EditionImports.h
)
