# The flexible member-file import windows and the start-up install of the import windows.
list(APPEND IMPORTS_SOURCES FlexImport.cpp ManageFlexImport.cpp ImportsInstall.cpp)
list(APPEND IMPORTS_DEPENDS th_members th_shell)
