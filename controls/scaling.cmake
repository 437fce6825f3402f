# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/DpiScaling.cpp
    core/GridColumnRules.cpp
)
list(APPEND CONTROLS_SOURCES
    DPIUtil.cpp
    ImageButton.cpp
)
list(APPEND CONTROLS_SOURCES
    ScaledLibraryForm.cpp
    GetMeANumberDlg.cpp
    GetMeAStringDlg.cpp
    SelectAllDateRangeDlg.cpp
)
list(APPEND CONTROLS_SOURCES
    frmProgress.cpp
    zbvProgressPanel.cpp
    frmValidatedPopup.cpp
)
list(APPEND CONTROLS_SOURCES
    zbvDBGrid.cpp
    DualListDialog.cpp DualListDialog.h
    GetDualStringLists.cpp
    zbvGridSortOrder.cpp zbvGridSortOrder.h
    zbvGridHelperUtils.cpp zbvGridHelperUtils.h
)
