# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The payment file import and the batch date change of the batch window.
list(APPEND DUES_CORE_SOURCES
    batches/PaymentImportRules.cpp
)
list(APPEND DUES_SOURCES
    batches/PaymentImportStore.cpp
    batches/PaymentFileImport.cpp
    batches/BatchDateChange.cpp
)
