# The online-form import's services, audit and submission importer, and the guard of the SQL its
# configuration tables hold.
list(APPEND IMPORTS_CORE_SOURCES core/ConfigurationSql.cpp core/FormStackImportServices.cpp
    core/FormStackAuditServices.cpp core/FormStackImporter.cpp)
