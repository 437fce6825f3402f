# Automatic checks (list, editor, creation and export dialogs) and address verification.
list(APPEND PROCESSES_SOURCES
    AutoCheckChoice.cpp
    AutoVerifyChoice.cpp
)
