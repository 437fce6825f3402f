# The transaction repair window, its save of every cached dataset in one transaction and the
# data-surgery console page it embeds.
list(APPEND DUES_CORE_SOURCES
    engine/TransRepairSave.cpp
)
list(APPEND DUES_SOURCES
    engine/TransMedic.cpp
)
