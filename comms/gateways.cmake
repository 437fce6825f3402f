# The e-mail gateways (they send through the mail component) and the start-up registration of
# every gateway class.
list(APPEND COMMS_DEPENDS th_members)
list(APPEND COMMS_SOURCES
    SMTPGateway.cpp SMTPGateway.h
    GatewaysInstall.cpp GatewaysInstall.h
    TransmissionProgress.cpp TransmissionProgress.h
    CustzbvCommunicationsGateway.cpp CustzbvCommunicationsGateway.h
    MessageHubContactSync.cpp MessageHubContactSync.h
    CustMemberSmsTab.cpp CustMemberSmsTab.h
    CustMemberSmsInbound.cpp CustMemberSmsInbound.h
)
