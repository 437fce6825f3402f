# Web-portal accounts: the request translator and the account rules without windows.
list(APPEND ONLINE_CORE_SOURCES
    core/WebRequestTranslator.cpp
    core/WebUserAccounts.cpp
)
