# Mailing exports and report batches: their lists with the Export, Update and Run buttons, and
# their editors.
list(APPEND PROCESSES_SOURCES
    AutoExportChoice.cpp
    AutoReportChoice.cpp
    MailingInstall.cpp
)
