# Start-up installation of the communications framework.
list(APPEND COMMS_SOURCES
    CommunicationsInstall.cpp CommunicationsInstall.h
)
