# The query designer's field editor and table chooser.
list(APPEND QUERYTOOL_SOURCES kqbField.cpp)
# The data model window and its dialog component, the value editor and the filter dialog.
list(APPEND QUERYTOOL_SOURCES kqbModel.cpp kqbValue.cpp zbvEditFilter.cpp)
