# The "Delete Charges & Batches" window and the generic detail view it shows items in.
list(APPEND PROCESSES_SOURCES
    ChargesBatches.cpp
    DetailView.cpp
)
