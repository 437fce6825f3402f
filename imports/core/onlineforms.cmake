# The online-form import's services, audit and submission importer, and the guard of the SQL its
# configuration tables hold.
list(APPEND IMPORTS_CORE_SOURCES core/ConfigurationSql.cpp core/FormStackImportServices.cpp
    core/FormStackAuditServices.cpp core/FormStackImporter.cpp)
# The common field handlers.
list(APPEND IMPORTS_CORE_SOURCES core/FormStackFieldHandlers.cpp)
# Filling PDF forms: a module loaded by the first form filled. Only it sees the PDF toolkit's
# headers (as system headers: the toolkit's own deprecation warnings are not ours to fix) and
# links the toolkit, which the program then does not map at start.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PODOFO REQUIRED IMPORTED_TARGET libpodofo)
list(APPEND IMPORTS_CORE_SOURCES core/OnlineFormsPdf.cpp)
list(APPEND IMPORTS_CORE_DEPENDS th_platform_modules)
th_add_module(pdfforms SOURCES core/PodofoPdfForms.cpp core/PdfFormModule.h
    LIBS PkgConfig::PODOFO USED_BY th_imports_core)
