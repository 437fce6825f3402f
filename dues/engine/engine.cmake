# The charge calculation engine.
list(APPEND DUES_CORE_SOURCES
    engine/CustomChargeCalcForm.cpp
    engine/KrqChargeCalcForm.cpp
    engine/ChargeCalcForm.cpp
    engine/ChargeCalcDatabase.cpp
)
