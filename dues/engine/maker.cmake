# The transaction maker and its edition layers.
list(APPEND DUES_CORE_SOURCES
    engine/TransactionMaker.cpp
)
