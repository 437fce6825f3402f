/*
 * Stores a message's text, its recipients and the fields kept with a batch row, and builds the
 * lists used to describe it. The derived kinds hand their channel type and debug phrase to the
 * protected constructor. GetDebugMessage goes through the virtual GetCommaText, so a kind that
 * overrides the address list changes its debug text too.
 */
#include "comms/core/CommunicationsMessage.h"

#include "platform/core/EnvironmentService.h"

#include <QStringList>

namespace {
// GetDebugMessage joins its parts without separators, so the blanks at both ends of these phrases
// are what keeps them apart.
const QString SExternalPhrase = QStringLiteral(" External message sent to: ");
const QString SSmsPhrase = QStringLiteral(" SMS message sent to: ");
const QString SPushPhrase = QStringLiteral(" Push Notification message sent to: ");
} // namespace

TCommunicationsMessage::TCommunicationsMessage() : FDebugMessage(SExternalPhrase) {}

TCommunicationsMessage::TCommunicationsMessage(TCommunicationsChannelType type,
                                               const QString &debugPhrase)
    : FCommunicationChannelType(type), FDebugMessage(debugPhrase)
{
}

TCommunicationsMessage::~TCommunicationsMessage() = default;

void TCommunicationsMessage::AddRecipient(std::unique_ptr<TCommunicationsRecipient> recipient)
{
    FRecipients.push_back(std::move(recipient));
}

void TCommunicationsMessage::ClearRecipients()
{
    // Destroys the recipients, so pointers obtained from GetRecipient are dangling afterwards.
    FRecipients.clear();
}

void TCommunicationsMessage::SetMessageBody(const QString &body)
{
    FBody = body;
}

QString TCommunicationsMessage::GetMessageBody() const
{
    return FBody;
}

void TCommunicationsMessage::SetMessageSubject(const QString &subject)
{
    FSubject = subject;
}

QString TCommunicationsMessage::GetDebugMessage() const
{
    // In the format "MM" is the month and "mm" the minutes; "hh" counts 24 hours because no AM/PM
    // marker follows.
    return Environment().now().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) + FDebugMessage +
           GetCommaText();
}

QString TCommunicationsMessage::GetResult() const
{
    return QString();
}

QString TCommunicationsMessage::GetCommaText() const
{
    return QString();
}

// An empty key keeps its place, so entries line up with recipient indexes: "12", "" and "15" give
// "12,,15".
QString TCommunicationsMessage::GetKeyFieldCommaText() const
{
    QStringList keys;
    for (const auto &r : FRecipients)
        keys << r->Id();
    return keys.join(QLatin1Char(','));
}

void TCommunicationsMessage::SetCommunicationsTemplate(const QString &v)
{
    FCommunicationsTemplate = v;
}

void TCommunicationsMessage::SetQueryFile(const QString &v)
{
    FQueryFile = v;
}

void TCommunicationsMessage::SetQuerySQL(const QString &v)
{
    FQuerySQL = v;
}

void TCommunicationsMessage::SetUser(const QString &v)
{
    FUser = v;
}

TSMSCommunicationsMessage::TSMSCommunicationsMessage() : TCommunicationsMessage(cctSMS, SSmsPhrase)
{
}

QString TSMSCommunicationsMessage::GetCommaText() const
{
    QStringList numbers;
    for (int i = 0; i < GetRecipientCount(); ++i)
        numbers << GetRecipient(i)->SMSPhoneNumber();
    return numbers.join(QLatin1Char(','));
}

TPushCommunicationsMessage::TPushCommunicationsMessage()
    : TCommunicationsMessage(cctPushNotification, SPushPhrase)
{
}
