/*
 * Holds one addressee and cleans what is stored about him. Addresses pass through setters that
 * turn an unusable value into empty text instead of raising, and gateway results lose their double
 * quotes on the way in.
 */
#include "comms/core/CommunicationsRecipient.h"

namespace {

QString withoutDoubleQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

} // namespace

TCommunicationsRecipient::TCommunicationsRecipient(const QString &key, TRecipientType recipientType)
    : FId(key), FRecipientType(recipientType)
{
}

// The address goes through the setter, so a rejected one still yields a recipient, with his key
// and an empty address.
std::unique_ptr<TCommunicationsRecipient>
TCommunicationsRecipient::createWithEmail(const QString &key, const QString &email,
                                          TRecipientType recipientType)
{
    auto r = std::make_unique<TCommunicationsRecipient>(key, recipientType);
    r->SetEmail(email);
    return r;
}

std::unique_ptr<TCommunicationsRecipient>
TCommunicationsRecipient::createWithPhoneNumber(const QString &key, const QString &phone,
                                                TRecipientType recipientType)
{
    auto r = std::make_unique<TCommunicationsRecipient>(key, recipientType);
    r->SetPhoneNumber(phone);
    return r;
}

std::unique_ptr<TCommunicationsRecipient>
TCommunicationsRecipient::createWithEntityId(const QString &key, const QString &entityId,
                                             TRecipientType recipientType)
{
    auto r = std::make_unique<TCommunicationsRecipient>(key, recipientType);
    r->SetEntityId(entityId);
    return r;
}

void TCommunicationsRecipient::SetEmail(const QString &email)
{
    FEmail = email.contains(QLatin1Char('@')) ? email : QString();
}

// Only the length is tested after the removal: "(555) 123-4567" becomes "5551234567" and is kept,
// while "+1 555 123 4567" leaves 12 characters and stores empty text, replacing any earlier
// number.
void TCommunicationsRecipient::SetPhoneNumber(const QString &phone)
{
    QString digits = phone;
    for (const QChar c : {QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('('), QLatin1Char(')')})
        digits.remove(c);
    FSMSPhone = digits.length() == 10 ? digits : QString();
}

void TCommunicationsRecipient::SetEntityId(const QString &entityId)
{
    FEntityId = entityId;
}

void TCommunicationsRecipient::SetReturnedKey(const QString &key)
{
    FReturnedKey = withoutDoubleQuotes(key);
}

// Without the quotes a JSON value such as "unknown" still matches the comms_status texts it is
// compared with.
void TCommunicationsRecipient::SetStatus(const QString &status)
{
    FStatus = withoutDoubleQuotes(status);
}

void TCommunicationsRecipient::SetStatusMessage(const QString &message)
{
    FStatusMessage = withoutDoubleQuotes(message);
}
