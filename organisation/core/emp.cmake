# Employer records: the notification date, delete and merge, the contract change and the web
# accounts of employer contacts.
list(APPEND ORGANISATION_CORE_SOURCES
    core/EmployerRecords.cpp
    core/ChangeContractRules.cpp
    core/EmployerWebAccounts.cpp
)
