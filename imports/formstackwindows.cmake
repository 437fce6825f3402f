# The online-form windows: the import window with its resolution dialog, the import
# configuration window and the fixed-layout submissions review window.
list(APPEND IMPORTS_SOURCES FSResolveAmbiguous.cpp FormStackImport.cpp FormstackConfig.cpp
    FormStack.cpp)
