# The online-form report output and the handlers that create rows of their own (registrations,
# documents, beneficiaries, text opt-ins).
list(APPEND IMPORTS_SOURCES OnlineFormsReportHelper.cpp FormStackRecordHandlers.cpp)
list(APPEND IMPORTS_DEPENDS th_comms_core)
