# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
