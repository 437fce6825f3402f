# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.
list(APPEND CONTROLS_CORE_SOURCES
    core/zbvPeriods.cpp core/zbvPeriods.h
    core/zbvDBPeriodUtils.cpp core/zbvDBPeriodUtils.h
    core/zbvPeriodSpinRules.cpp core/zbvPeriodSpinRules.h
    core/zbvSafeHookEvents.cpp core/zbvSafeHookEvents.h
    core/zbvAutoFillDate.cpp core/zbvAutoFillDate.h
)
list(APPEND CONTROLS_SOURCES
    zbvSpinButton.cpp zbvSpinButton.h
    zbvDBCustomPeriodEdit.cpp zbvDBCustomPeriodEdit.h
    zbvDBPeriodSpin.cpp zbvDBPeriodSpin.h
)
list(APPEND CONTROLS_CORE_SOURCES core/zbvPhoneRules.cpp core/zbvPhoneRules.h)
list(APPEND CONTROLS_SOURCES
    HookMouseUniversal.cpp HookMouseUniversal.h
    ActiveNotifier.cpp ActiveNotifier.h
    Dialer.cpp Dialer.h
    zbvDBPhoneEdits.cpp zbvDBPhoneEdits.h
)
