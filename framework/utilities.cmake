# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GenutilControls.cpp core/GenutilControls.h
    core/GenutilExport.cpp core/GenutilExport.h
    core/GenutilFiles.cpp core/GenutilFiles.h
    core/HarborneUtil.cpp core/HarborneUtil.h
)
list(APPEND FRAMEWORK_CORE_DEPENDS th_platform_modules)
# libxlsxwriter is loaded by the first spreadsheet written (th::LazyLibrary), not linked: only the
# export sees its headers, and learns the name of the library it was built against.
th_library_soname(_th_xlsxwriter_soname ${XLSXWRITER_LINK_LIBRARIES})
th_unit_definitions(th_framework_core "TH_XLSXWRITER_LIBRARY=\"${_th_xlsxwriter_soname}\""
    INCLUDES ${XLSXWRITER_INCLUDE_DIRS})
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GenutilContract.cpp core/GenutilContract.h
    core/GenutilAdminPassword.cpp core/GenutilAdminPassword.h
    core/GenutilPhoto.cpp core/GenutilPhoto.h
)
list(APPEND FRAMEWORK_SOURCES
    GenutilWidgets.cpp GenutilWidgets.h
    GenUtils.cpp GenUtils.h
)
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GenutilNames.cpp core/GenutilNames.h
    core/GenutilGovId.cpp core/GenutilGovId.h
    core/zbvNumberGenerator.cpp core/zbvNumberGenerator.h
)
list(APPEND FRAMEWORK_SOURCES
    NumGen.cpp NumGen.h
)
