# The stored query component: page and label settings with their fonts, the query steps, and
# the result rows a run leaves for printing and reports.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/kzwGraphics.cpp
    core/kzwRows.cpp
    core/kzwDataSetRows.cpp
    core/kqbBriskQuery.cpp
)
