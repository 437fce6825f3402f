# Scan, picture-file and SharePoint rules and clients without widgets.
list(APPEND DOCUMENTS_CORE_SOURCES
    core/ScanRules.cpp
    core/ImageFiles.cpp
    core/SharePointAuthSession.cpp
    core/SharePointGraphClient.cpp)
