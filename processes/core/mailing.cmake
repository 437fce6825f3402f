# Mailing exports and report batches: the dBase table writer and reader, the export and
# read-back of member addresses, and the scheduled run of a saved report batch.
list(APPEND PROCESSES_CORE_SOURCES
    core/DbaseTable.cpp
    core/MailingExport.cpp
    core/ReportBatch.cpp
)
list(APPEND PROCESSES_CORE_DEPENDS th_framework_core)
