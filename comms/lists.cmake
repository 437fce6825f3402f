# The "Email Sync Management" window.
list(APPEND COMMS_SOURCES
    EmailSync.cpp EmailSync.h EmailSyncInstall.h
)
