# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/CSGfx.cpp
    core/CSTCTExC.cpp
    core/CSTCLayout.cpp
)
list(APPEND CONTROLS_SOURCES
    CSGfxMask.cpp
    CSTCRgn.cpp
    CSUpDown.cpp
    CSTCBase.cpp
    CSTCPaint.cpp
    CSPC.cpp
)
