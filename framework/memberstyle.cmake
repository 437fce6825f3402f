# Member-style main entry form and the services of later subsystems it calls.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/MemberStyleServices.cpp core/MemberStyleServices.h
)
list(APPEND FRAMEWORK_SOURCES
    CustYvqMainEntry.cpp CustYvqMainEntry.h
)
