# Automatic charges: a charge type charged to a member set in one charge batch.
list(APPEND PROCESSES_CORE_SOURCES
    core/AutoChargeRun.cpp
    core/ChargeSetupReader.cpp
)
list(APPEND PROCESSES_CORE_DEPENDS th_data_core th_dues_core)
