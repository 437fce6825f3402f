#pragma once

#include "platform/core/Exception.h"

#include <QString>

#include <functional>

/// Stage of a send that a status line of the mail component belongs to.
enum TEmailLifeCycle { elcBeforeInit, elcInit, elcBeforeSend, elcSend, elcException };

/// The shared log-type enumeration.
enum TLogType { ltError, ltDebug, ltInfo, ltTransaction, ltTrace, ltStatus, ltUnknown };

/// Body kind of a message.
enum TContentType { ctText, ctRTF, ctHTML };

/// A failure report for one recipient or for the whole send.
using TMailStatusEvent =
    std::function<void(const QString &RecipientAddress, const QString &aMessage,
                       const QString &Status, const QString &RecipientName)>;

/// The mail component's own failures: validation, configuration and the desktop methods.
class EzbvMailException : public Exception
{
public:
    using Exception::Exception;
};
