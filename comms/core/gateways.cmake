# The REST clients of the maker's message hub and SMS relay, and the SMS and push gateways.
list(APPEND COMMS_CORE_SOURCES
    core/RestHttpClient.cpp core/RestHttpClient.h
    core/uMessageHubRestClient.cpp core/BandwidthRestClient.cpp core/uMessageHubRestClient.h
)
list(APPEND COMMS_CORE_DEPENDS Qt6::Network)
list(APPEND COMMS_CORE_SOURCES
    core/Transmission.cpp core/Transmission.h
    core/ZbvSmsGateway.cpp core/ZbvSmsGateway.h
    core/PlivoGateway.cpp core/PlivoGateway.h
    core/ChannelStore.cpp core/ChannelStore.h
    core/ContactSyncRules.cpp core/ContactSyncRules.h
)
list(APPEND COMMS_CORE_SOURCES
    core/ZwqPushNotificationGateway.cpp core/ZwqPushNotificationGateway.h
)
# Phone number routines and dial-out, and the SMS routines beside the service (relay account,
# direct texts, opt-in refresh, chat program, inbound poller).
list(APPEND COMMS_CORE_SOURCES
    core/PhoneUtils.cpp core/PhoneUtils.h
    core/BandwidthUtils.cpp core/BandwidthUtils.h
    core/MemberSms.cpp core/MemberSms.h
)
