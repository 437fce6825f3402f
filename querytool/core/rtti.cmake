# Published properties and tag bits of components read by name.
list(APPEND QUERYTOOL_CORE_SOURCES core/zbvRTTI.cpp)
