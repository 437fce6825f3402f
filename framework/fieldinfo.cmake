# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# The field and object information dialogs.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/FieldInfoTexts.cpp core/FieldInfoTexts.h
)
list(APPEND FRAMEWORK_SOURCES
    GenutilFieldInfo.cpp GenutilFieldInfo.h
)
