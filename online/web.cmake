# The web-portal account editor and its activity history.
list(APPEND ONLINE_SOURCES
    WebLoginProgress.cpp
    WebModifyEditor.cpp
    WebUserEditor.cpp
    WebUserEditorHost.cpp
)
list(APPEND ONLINE_DEPENDS th_comms th_members)
