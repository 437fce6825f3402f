# Scanning through SANE into PDF, the picture helper and photo window, and the SharePoint
# documents panel (its sign-in window with the embedded browser is th_documents_web).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
list(APPEND DOCUMENTS_SOURCES
    SaneScanner.cpp
    ScanPdf.cpp
    ScanPageEdit.cpp
    zbvDocumentScanPreviewDlg.cpp
    PhotoDisplayForm.cpp
    zbvImageDisplayHelper.cpp
    SharePointRequests.cpp
    zbvSharePointManager.cpp)
list(APPEND DOCUMENTS_DEPENDS PkgConfig::SANE)
