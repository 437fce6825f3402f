/*
 * Stands in for real SMS and mail providers without any network traffic. The SMS gateway reads and
 * writes its settings as XML, and its Send marks recipients or raises according to NextOutcome.
 * That choice, LastSource and SendCount are static, so they carry over from one test to the next
 * until they are set again.
 */
#include "comms/tests/FakeGateway.h"

#include "comms/core/CommunicationsMessage.h"
#include "platform/core/SysUtils.h"

TFakeSmsGateway::Outcome TFakeSmsGateway::NextOutcome = TFakeSmsGateway::Outcome::Queued;
QString TFakeSmsGateway::LastSource;
int TFakeSmsGateway::SendCount = 0;

void TFakeSmsGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    AuthId = document.ElementText(QStringLiteral("AuthId"));
    Password = document.ElementText(QStringLiteral("Password"));
    Port = StrToInt(document.ElementText(QStringLiteral("Port")));
    // Only the exact text "1" turns HTML on; an empty or different value gives false.
    UseHTML = document.ElementText(QStringLiteral("UseHTML")) == QLatin1String("1");
    DefaultFrom = document.ElementText(QStringLiteral("DefaultFrom"));
}

QString TFakeSmsGateway::ToXML() const
{
    return ConfigurationXml(
        StorableFriendlyName(), QStringLiteral("SMS"), QStringLiteral("TFakeSmsGateway"),
        {{QStringLiteral("AuthId"), AuthId},
         {QStringLiteral("Password"), Password},
         {QStringLiteral("Port"), QString::number(Port), false},
         {QStringLiteral("UseHTML"), UseHTML ? QStringLiteral("1") : QStringLiteral("0"), false},
         {QStringLiteral("DefaultFrom"), DefaultFrom, false}});
}

void TFakeSmsGateway::Send(TCommunicationsMessage &message)
{
    // Counted and recorded before the outcome is chosen, so a Send that raises is still seen by
    // the test. No recipient is changed in that case.
    ++SendCount;
    LastSource = CommunicationSource();
    if (NextOutcome == Outcome::Raise)
        throw ESMSCommunicationsException(fakegateway::SProviderDown);
    for (int i = 0; i < message.GetRecipientCount(); ++i) {
        TCommunicationsRecipient *r = message.GetRecipient(i);
        if (NextOutcome == Outcome::Queued) {
            r->SetStatus(QStringLiteral("Queued"));
            // The double quotes are part of the key: the first recipient gets "KEY-1" with its
            // quotes, the second "KEY-2".
            r->SetReturnedKey(QStringLiteral("\"KEY-%1\"").arg(i + 1));
        } else {
            r->SetStatus(QStringLiteral("Error"));
            r->SetStatusMessage(fakegateway::SProviderDown);
        }
    }
}

QString TFakeMailGateway::ToXML() const
{
    return ConfigurationXml(StorableFriendlyName(), QStringLiteral("EMail"),
                            QStringLiteral("TFakeMailGateway"), {});
}

QString fakegateway::Configuration(const QString &authId)
{
    // Everything not set here keeps its default, so Password and DefaultFrom are written empty and
    // UseHTML as 0.
    TFakeSmsGateway g;
    g.AuthId = authId;
    g.Port = 443;
    return g.ToXML();
}
