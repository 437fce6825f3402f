# Options component on forms: option items bound to the controls that edit them.
list(APPEND FRAMEWORK_CORE_SOURCES
    core/zbvOptionsRules.cpp
)
list(APPEND FRAMEWORK_SOURCES
    zbvOptions.cpp
)
