# The online-form import's services, audit and submission importer, and the guard of the SQL its
# configuration tables hold.
list(APPEND IMPORTS_CORE_SOURCES core/ConfigurationSql.cpp core/FormStackImportServices.cpp
    core/FormStackAuditServices.cpp core/FormStackImporter.cpp)
# The common field handlers.
list(APPEND IMPORTS_CORE_SOURCES core/FormStackFieldHandlers.cpp)
# Filling PDF forms: only this unit sees the PDF toolkit's headers; the library links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PODOFO REQUIRED IMPORTED_TARGET libpodofo)
list(APPEND IMPORTS_CORE_SOURCES core/OnlineFormsPdf.cpp)
# As system headers: the toolkit's own deprecation warnings are not ours to fix.
set(_imp_podofo_flags ${PODOFO_CFLAGS_OTHER})
foreach(_dir IN LISTS PODOFO_INCLUDE_DIRS)
    list(APPEND _imp_podofo_flags "-isystem${_dir}")
endforeach()
set_source_files_properties(core/OnlineFormsPdf.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    COMPILE_OPTIONS "${_imp_podofo_flags}")
function(_th_imports_link_podofo)
    target_link_libraries(th_imports_core PRIVATE $<LINK_ONLY:PkgConfig::PODOFO>)
endfunction()
cmake_language(DEFER CALL _th_imports_link_podofo)
