#pragma once

// The gateway base, the registry of gateway classes by channel type, and the channel
// configuration XML that COMMUNICATION_CHANNEL stores.

#include "comms/core/CommunicationsClasses.h"
#include "comms/core/CommunicationsException.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCommunicationsMessage;

namespace comms_gateway_messages {
inline const QString SNoGatewayConfigured = QStringLiteral(
    "There is no gateway configured for this type of notification. Please have your "
    "administrator go into the communications options and choose which gateway should handle "
    "this type of notification.");
inline const QString SGatewayProblem = QStringLiteral(
    "There is a problem with the gateway being used for this notification. Please have your "
    "administrator go into the communications options and choose which gateway should handle "
    "this type of notification.\r\n\r\nThe error returned is: \r\n");
inline const QString SClassNotFound = QStringLiteral("Class %1 not found");
/// Line, then the deepest level allowed.
inline const QString SNestedTooDeep =
    QStringLiteral("Line %1: Elements are nested more than %2 levels deep");
inline const QString SUnknownGateway = QStringLiteral("No gateway is registered as \"%1\"");
} // namespace comms_gateway_messages

/// The recipient statuses that say a message did not reach its recipient, or may not have.
namespace comms_status {
inline const QString SError = QStringLiteral("Error");
inline const QString SUnsent = QStringLiteral("Unsent");
/// The request went out but its answer was lost: the recipient may or may not have the message.
inline const QString SUnknown = QStringLiteral("unknown");
/// True for the statuses above (ignoring case): the recipient cannot be counted as reached.
bool IsNotSent(const QString &status);
} // namespace comms_status

/// A parsed channel configuration: one root element with attributes and text children.
struct TCommunicationsXmlDocument
{
    QString RootName;
    QMap<QString, QString> Attributes;
    /// The root's child elements in document order: name and text.
    QList<QPair<QString, QString>> Elements;

    QString Attribute(const QString &name) const { return Attributes.value(name); }
    /// The text of the first child of that name; empty text when there is none.
    QString ElementText(const QString &name) const;
    bool HasElement(const QString &name) const;
};

/// Parses a configuration text; raises Exception with the parser's message when it is not one
/// well-formed element.
TCommunicationsXmlDocument CreateXmlDocument(const QString &configuration);

/// One setting of a configuration text: written inside CDATA, or as escaped element text.
struct TConfigurationElement
{
    QString Name;
    QString Value;
    bool CData = true;
};

/// The configuration text "<root type='..' class='..'>" + the settings + "</root>", with no
/// declaration and no white space. A CDATA value holding "]]>" is split over two sections and
/// plain text has "&", "<" and ">" escaped, so every value reads back as written.
QString ConfigurationXml(const QString &rootName, const QString &typeText, const QString &className,
                         const QList<TConfigurationElement> &elements);

using TProgressProc = std::function<void(int aCurrent, int aTotal, const QString &aProgressMsg)>;
class TCommunicationsGateway;
using TGatewayNotifyEvent = std::function<void(TCommunicationsGateway *Sender)>;
/// A part of a send has its outcome: the message's recipients by index, each with its status.
using TRecipientsDoneEvent =
    std::function<void(TCommunicationsMessage &message, const QList<int> &recipients)>;

/// One way of delivering messages. A concrete gateway publishes its settings as Q_PROPERTYs
/// (text, integer or Boolean, in declaration order) so the configuration form can list and edit
/// them by name; the base publishes none.
class TCommunicationsGateway : public QObject
{
    Q_OBJECT

public:
    TCommunicationsGateway();
    ~TCommunicationsGateway() override;

    const QString &CommunicationSource() const { return FCommunicationSource; }
    void SetCommunicationSource(const QString &v) { FCommunicationSource = v; }
    TProgressProc OnSendProgress;
    TGatewayNotifyEvent OnSendStart;
    TGatewayNotifyEvent OnSendEnd;
    /// Called by gateways that send in parts, once a part has ended (also the part that failed),
    /// before the next part goes out; each recipient is named in one call at most. What it
    /// raises ends the send and passes out of Send. Gateways that do not call it leave all
    /// recipients to the caller.
    TRecipientsDoneEvent OnRecipientsDone;
    QString AsXML() const { return ToXML(); }

    /// The recipient address in the provider's form; the base returns it unchanged.
    virtual QString ConvertDestination(const QString &destination) const;
    /// Reads the settings from a parsed configuration; raises when one does not convert.
    virtual void SetFromXML(const TCommunicationsXmlDocument &document) = 0;
    virtual QString ToXML() const = 0;
    /// Delivers the message and records each recipient's result.
    virtual void Send(TCommunicationsMessage &message) = 0;
    /// The name shown to users and the registry key.
    virtual QString FriendlyName() const = 0;
    virtual TCommunicationsChannelType ChannelType() const = 0;
    /// Instructions shown in the configuration form.
    virtual QString GatewayNotes() const = 0;
    /// True for "Password" and "AuthKey", ignoring case.
    virtual bool IsMaskedProperty(const QString &propertyName) const;

    /// FriendlyName without blanks: the root element of the configuration.
    QString StorableFriendlyName() const;
    /// The published settings' names, in declaration order.
    QStringList PublishedPropertyNames() const;

private:
    QString FCommunicationSource;
};

using TGatewayFactory = std::function<std::unique_ptr<TCommunicationsGateway>()>;

/// A registered gateway class.
struct TGatewayClass
{
    QString ClassName;
    QString FriendlyName;
    TCommunicationsChannelType ChannelType = cctEmail;
    TGatewayFactory Create;
};

/// The registered gateway classes of one channel list, in registration order.
QList<TGatewayClass> RegisteredEmailGateways();
QList<TGatewayClass> RegisteredSMSGateways();
QList<TGatewayClass> RegisteredPushGateways();

/// Registers a gateway class by its class name and adds it under its FriendlyName to the SMS,
/// push or (any other type) e-mail list. `factory` makes a blank gateway.
void RegisterGateway(const TGatewayFactory &factory);
template <class Gateway> void RegisterGateway()
{
    RegisterGateway([] { return std::make_unique<Gateway>(); });
}
/// Forgets a class registered by name (for tests that register their own gateways).
void UnregisterGateway(const QString &className);

/// A configured gateway for a stored configuration text; the caller owns it. Raises
/// ECommunicationsException: SNoGatewayConfigured for empty text, SGatewayProblem followed by
/// the cause when the text does not parse, names no registered class or holds a bad setting.
std::unique_ptr<TCommunicationsGateway> CreateGateway(const QString &configuration);
/// A blank gateway of the class registered under `friendlyName` (SMS list, then push, then
/// e-mail); raises ECommunicationsException SUnknownGateway for a name in no list.
std::unique_ptr<TCommunicationsGateway> FindGateway(const QString &friendlyName);
