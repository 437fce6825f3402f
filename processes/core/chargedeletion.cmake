# Charge and batch deletion: unpaid charges of an automatic charge batch and the dates they moved.
list(APPEND PROCESSES_CORE_SOURCES
    core/ChargeBatchDeletion.cpp
)
