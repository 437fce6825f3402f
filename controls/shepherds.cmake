# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvSheep.cpp core/zbvSheep.h
    core/zbvIndexedSheep.cpp core/zbvIndexedSheep.h
    core/zbvProcessCreationController.cpp core/zbvProcessCreationController.h
    core/zbvProcessException.cpp core/zbvProcessException.h
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
