# SQL generation: the SELECT writer with its dialects, filter conditions, query checks and
# run-time parameters, and the parameter definition codec.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/kqbClass.cpp
    core/kqbSqlGen.cpp
    core/kqbFilters.cpp
    core/kqbParams.cpp
)
