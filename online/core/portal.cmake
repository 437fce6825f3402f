# Staff login to the portal, the session generator client with the member web view's address
# rules, and the posting of reviewed web-submitted changes; all without windows.
list(APPEND ONLINE_CORE_SOURCES
    core/SessionGeneratorClient.cpp
    core/WebLoginHelper.cpp
    core/WebModifyPosting.cpp
)
