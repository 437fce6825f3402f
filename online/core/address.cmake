# Address verification: the address and district service client, the ENDPOINT look-up, the
# address corrector with its audit trail and district look-up.
find_package(Qt6 REQUIRED COMPONENTS Network)
list(APPEND ONLINE_CORE_SOURCES
    core/EndpointUtils.cpp
    core/OrvekClient.cpp
    core/zbvAddressCorrector.cpp
    core/OnlineAddressCorrector.cpp
    core/DistrictReload.cpp
)
list(APPEND ONLINE_CORE_DEPENDS Qt6::Network th_sql th_data_core th_framework_core)
