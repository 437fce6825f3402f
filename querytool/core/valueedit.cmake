# The rules of the value editor and the filter definition dialog.
list(APPEND QUERYTOOL_CORE_SOURCES core/kqbValueEdit.cpp)
