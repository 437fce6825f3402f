# The record navigator.
list(APPEND CONTROLS_SOURCES
    zbvDBNav.cpp
)
