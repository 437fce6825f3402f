# The communications framework: message model, gateways and their registry, loggers, adapters
# and the service.
list(APPEND COMMS_CORE_SOURCES
    core/CommunicationsException.h
    core/CommunicationsClasses.cpp core/CommunicationsClasses.h
    core/CommunicationsRecipient.cpp core/CommunicationsRecipient.h
    core/CommunicationsMessage.cpp core/CommunicationsMessage.h
    core/EmailCommunicationsMessage.cpp core/EmailCommunicationsMessage.h
    core/CommunicationsGateway.cpp core/CommunicationsGateway.h
    core/ChannelConfiguration.cpp core/ChannelConfiguration.h
    core/CommunicationsDatabase.h
    core/zbvDBLogger.cpp core/zbvDBLogger.h
    core/CommunicationsAdapter.cpp core/CommunicationsAdapter.h
    core/DBCommunicationsAdapter.cpp core/DBCommunicationsAdapter.h
    core/AutoLetterCommunicationsAdapter.cpp core/AutoLetterCommunicationsAdapter.h
    core/CustSMSCommunicationsAdapter.cpp core/CustSMSCommunicationsAdapter.h
    core/CommunicationsService.cpp core/CommunicationsService.h
)
# The JSON document model and routines of the web-service clients.
list(APPEND COMMS_CORE_SOURCES
    core/JsonValue.cpp core/JsonValue.h
    core/JsonUtils.cpp core/JsonUtils.h
)
# Late-bound JSON objects, the ENDPOINT look-up and the JSON face of datasets.
list(APPEND COMMS_CORE_SOURCES
    core/DispatchJson.cpp core/DispatchJson.h
    core/DevCheck.cpp core/DevCheck.h
    core/EndpointUtils.cpp core/EndpointUtils.h
    core/BaseJsonDataSet.cpp core/BaseJsonDataSet.h
)
