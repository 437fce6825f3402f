# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# Form utility (creating, finding and placing forms, customised layouts) and the scaled form base.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/FormPlacement.cpp core/FormPlacement.h
    core/FormRegistry.cpp core/FormRegistry.h
    core/CustomForm.cpp core/CustomForm.h
)
list(APPEND FRAMEWORK_SOURCES
    Formutil.cpp Formutil.h
    zbvScaledForm.cpp zbvScaledForm.h
)
