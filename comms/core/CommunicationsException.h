#pragma once

#include "platform/core/Exception.h"

/// Configuration and registration faults of the communications framework.
class ECommunicationsException : public Exception
{
public:
    using Exception::Exception;
};

/// A request to an SMS provider that failed.
class ESMSCommunicationsException : public ECommunicationsException
{
public:
    using ECommunicationsException::ECommunicationsException;
};
