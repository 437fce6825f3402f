# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.

# Notices memo, notes helper, data form helper and the memo with its large editor.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvNoticeRules.cpp core/zbvNoticeRules.h
    core/zbvNoticeEngine.cpp core/zbvNoticeEngine.h
)
list(APPEND CONTROLS_CORE_DEPENDS th_data_core)
list(APPEND CONTROLS_SOURCES
    zbvNoticeMemo.cpp zbvNoticeMemo.h
    zbvNotesHelper.cpp zbvNotesHelper.h
    zbvDataFormHelper.cpp zbvDataFormHelper.h
    zbvDBMemo.cpp zbvDBMemo.h
)
