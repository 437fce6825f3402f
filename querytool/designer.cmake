# The query designer's field editor and table chooser.
list(APPEND QUERYTOOL_SOURCES kqbField.cpp)
