/*
 * Keeps each message as QString and as UTF-8, so what() returns a pointer without converting
 * anything.
 */
#include "platform/core/Exception.h"

Exception::Exception(const QString &message, int helpContext)
    : m_message(message), m_utf8(message.toUtf8()), m_helpContext(helpContext)
{
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    // Both copies change together, or Message() and what() would disagree.
    m_message = message;
    m_utf8 = message.toUtf8();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

EAbort::EAbort(const QString &message) : Exception(message) {}

void Abort()
{
    throw EAbort();
}
