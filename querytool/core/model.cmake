# Query model: vocabulary, keyword table and tokenizer, object-text files, schema, data model
# and query steps.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/ObjectText.cpp
    core/kqbTypes.cpp
    core/kqbKeywords.cpp
    core/kqbUtil.cpp
    core/kqbSchema.cpp
    core/kqbDataModelClasses.cpp
    core/kqbQuery.cpp
)
list(APPEND QUERYTOOL_CORE_DEPENDS th_dataset)
# The designer's arithmetic: the values grid and the table and join diagram.
list(APPEND QUERYTOOL_CORE_SOURCES
    core/kqbValueGrid.cpp
    core/kqbJoinsGeometry.cpp
)
