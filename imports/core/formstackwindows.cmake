# What the online-form windows decide without widgets: the submissions list's columns, the
# fetch cool-down and resync, new import types, and the fixed-layout member import.
list(APPEND IMPORTS_CORE_SOURCES core/FormStackWindows.cpp core/FormStackReview.cpp)
