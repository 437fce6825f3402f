# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# The option catalogue: every declared option as one table, and the routine that declares them.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/OptionCatalogue.cpp core/OptionCatalogue.h
)
