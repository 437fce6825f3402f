# SQL search over the query-backed datasets, stored filters and the filter file.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvSearchCommon.cpp
    core/zbvFilterDialog.cpp
    core/Wwfltfl.cpp
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
# The window the filter dialog's criteria are set in.
list(APPEND CONTROLS_SOURCES
    zbvFilterDialogForm.cpp
)
