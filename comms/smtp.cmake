# SMTP submission, recipient batches and direct delivery.
list(APPEND COMMS_CORE_SOURCES
    core/BccManager.cpp core/BccManager.h
    core/MailAddress.cpp core/MailAddress.h
    core/MxList.cpp core/MxList.h
)
list(APPEND COMMS_SOURCES
    SmtpClient.cpp SmtpClient.h
    SmtpSubmission.cpp SmtpSubmission.h
    MxResolver.cpp MxResolver.h
    DirectDelivery.cpp DirectDelivery.h
)
list(APPEND COMMS_DEPENDS Qt6::Network)
