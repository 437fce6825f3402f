# Automatic activities: prepared batches, payment amounts and the creation of transactions.
list(APPEND PROCESSES_CORE_SOURCES
    core/AutoActivity.cpp
    core/LongTermSick.cpp
)
