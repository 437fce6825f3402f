# Sources of this group: append to CONTROLS_CORE_SOURCES (widget-free, in core/) and
# CONTROLS_SOURCES (widgets); extra libraries to CONTROLS_CORE_DEPENDS / CONTROLS_DEPENDS.

# Single instance, proper casing, encryption and hashing, validation, HTTP, small utilities.
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2_8 REQUIRED IMPORTED_TARGET libpcre2-8)

list(APPEND CONTROLS_CORE_SOURCES
    core/SingleInstanceGuard.cpp
    core/zbvstrfunc.cpp
    core/zbvCompStringList.cpp
    core/zbvCryptoUtil.cpp
    core/zbvRegExUtils.cpp
    core/zbvHttpSend.cpp
    core/zbvLibUtils.cpp
    core/WinsockUtils.cpp
    core/zbvTextComparer.cpp
)
list(APPEND CONTROLS_SOURCES
    MultipleInstances.cpp
    Images.cpp
    ImageMap.cpp
)
list(APPEND CONTROLS_CORE_DEPENDS
    Qt6::Network OpenSSL::SSL OpenSSL::Crypto PkgConfig::PCRE2_8 th_platform_modules
)
# libcurl is loaded by the first request (th::LazyLibrary), not linked: only the HTTP client sees
# its headers, and learns the name of the library it was built against.
th_library_soname(_th_curl_soname ${CURL_LIBRARIES})
th_unit_definitions(th_controls_core "TH_CURL_LIBRARY=\"${_th_curl_soname}\""
    INCLUDES ${CURL_INCLUDE_DIRS})
