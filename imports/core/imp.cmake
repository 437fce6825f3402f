# Flexible member-file import and the online-form import's contracts and registries.
list(APPEND IMPORTS_CORE_SOURCES core/FlexImportEngine.cpp core/BaseFieldHandler.cpp)
list(APPEND IMPORTS_CORE_DEPENDS th_sql th_data_core th_framework_core th_members_core)
