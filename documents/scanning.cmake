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
list(APPEND DOCUMENTS_DEPENDS th_platform_modules)
# SANE is loaded by the first scan (th::LazyLibrary), not linked: only the scanner sees its
# headers, and learns the name of the library it was built against.
th_library_soname(_th_sane_soname ${SANE_LINK_LIBRARIES})
th_unit_definitions(th_documents "TH_SANE_LIBRARY=\"${_th_sane_soname}\""
    INCLUDES ${SANE_INCLUDE_DIRS})
