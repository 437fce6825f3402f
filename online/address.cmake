# Start-up installation of the online services.
list(APPEND ONLINE_SOURCES
    OnlineInstall.cpp
    UpdateDistrictDlg.cpp
)
