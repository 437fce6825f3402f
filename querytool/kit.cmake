# The tool's kit of windows: base form, controls, the messages window, the input box and the
# start-up that installs them.
list(APPEND QUERYTOOL_SOURCES
    zbvKZWScaledForm.cpp
    kqbCtrls.cpp
    kqbError.cpp
    kqbUtilUI.cpp
    QueryToolInstall.cpp
)
# The run-time questions of a stored query.
# The member question opens the member search the members subsystem registers by class name.
list(APPEND QUERYTOOL_SOURCES kqbParam.cpp kqbSync.cpp kqbAbout.cpp frmKqbExport.cpp)
# The query designer: the panel with its table and join diagram, and the diagram's dialogs.
list(APPEND QUERYTOOL_SOURCES kqbQBE.cpp kqbJoin.cpp kqbTable.cpp kqbMenu.cpp kqbSave.cpp)
