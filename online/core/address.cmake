# Address verification: the address and district service client (its ENDPOINT look-up is the
# communications subsystem's), the address corrector with its audit trail and district look-up.
find_package(Qt6 REQUIRED COMPONENTS Network)
list(APPEND ONLINE_CORE_SOURCES
    core/OrvekClient.cpp
    core/zbvAddressCorrector.cpp
    core/OnlineAddressCorrector.cpp
    core/DistrictReload.cpp
)
list(APPEND ONLINE_CORE_DEPENDS Qt6::Network th_sql th_data_core th_framework_core th_comms_core)
