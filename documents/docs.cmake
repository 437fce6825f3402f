# The documents panel, its dialogs and the start-up install.
list(APPEND DOCUMENTS_SOURCES
    DocumentDialogs.cpp
    zbvDocumentManager.cpp
    AllDocumentManager.cpp
    DocumentsInstall.cpp)
list(APPEND DOCUMENTS_DEPENDS th_members)
