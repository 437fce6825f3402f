# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/GenutilSql.cpp
    core/GenutilParams.cpp
)
list(APPEND FRAMEWORK_SOURCES
    GenutilViews.cpp
)
