# The outside e-mail list services and the keeping of saved lists in step with them.
list(APPEND COMMS_CORE_SOURCES
    core/ExternalEmailProvider.cpp core/ExternalEmailProvider.h
    core/SendGridUtils.cpp core/SendGridUtils.h
    core/ConstantContactUtils.cpp core/ConstantContactUtils.h
    core/EmailSyncLists.cpp core/EmailSyncLists.h
)
