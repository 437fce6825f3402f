# The query designer's field editor and table chooser.
list(APPEND QUERYTOOL_SOURCES kqbField.cpp)
# The data model window and its dialog component.
list(APPEND QUERYTOOL_SOURCES kqbModel.cpp)
