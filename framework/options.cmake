# Option model: items, their owner, reading by name, the adapter for service units.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/zbvOptionsNoForm.cpp
    core/OptionUtil.cpp
    core/GlobalOptionsAdapter.cpp
)
