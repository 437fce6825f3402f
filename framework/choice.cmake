# Sources of this group: append to FRAMEWORK_CORE_SOURCES (widget-free, in core/) and
# FRAMEWORK_SOURCES (widgets); extra libraries to FRAMEWORK_CORE_DEPENDS / FRAMEWORK_DEPENDS.
# List-choice, tree-choice, roster and process entry forms, the employer tree and its editor, the
# code tick list of the tick-list dialogs.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/ChoiceServices.cpp core/ChoiceServices.h
)
list(APPEND FRAMEWORK_SOURCES
    ChoiceFormParts.h
    CustListChoiceEntry.cpp CustListChoiceEntry.h
    TreeChoiceEntry.cpp TreeChoiceEntry.h
    DetailRosterEntry.cpp DetailRosterEntry.h
    ProcessEntry.cpp ProcessEntry.h
    CustEmployerChoice.cpp CustEmployerChoice.h
    CustEmployerEdit.cpp CustEmployerEdit.h
    TickList.cpp TickList.h
)
