# Index and sort combos, and the edit with an ellipsis button.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvIndexComboFields.cpp
)
list(APPEND CONTROLS_SOURCES
    zbvIndxComb.cpp
    zbvSortCombo.cpp
    zbvCustomEdit.cpp
)
