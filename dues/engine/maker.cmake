# The transaction maker and its edition layers.
list(APPEND DUES_CORE_SOURCES
    engine/TransactionMaker.cpp
)
# The batch error report goes through the report pack's interface.
list(APPEND DUES_CORE_DEPENDS th_shell_core)
