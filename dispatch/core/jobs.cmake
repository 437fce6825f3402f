# Registration, job requests, dispatch, port relief and the vessel look-up: widget-free rules.
list(APPEND DISPATCH_CORE_SOURCES
    core/RegistrationRules.cpp core/RegistrationRules.h
    core/JobRequestRules.cpp core/JobRequestRules.h
    core/DispatchRules.cpp core/DispatchRules.h
    core/ProWatches.cpp core/ProWatches.h
    core/EmployerVesselRules.cpp core/EmployerVesselRules.h)
list(APPEND DISPATCH_CORE_DEPENDS th_sql th_data_core th_framework_core th_members_core)
