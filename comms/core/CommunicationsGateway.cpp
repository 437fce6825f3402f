/*
 * Reads and writes the configuration XML of gateways and keeps the program's registry of gateway
 * classes. RegisterGateway files a factory under the names and channel type that a blank gateway
 * reports. CreateGateway parses a stored text, finds the class named on its root in that registry,
 * and lets the new gateway load itself from the parsed document. A class must therefore be
 * registered before a configuration naming it can be loaded.
 */
#include "comms/core/CommunicationsGateway.h"

#include "platform/core/NestingLimit.h"

#include <QMetaProperty>
#include <QXmlStreamReader>

using namespace comms_gateway_messages;

namespace {

struct GatewayRegistry
{
    QList<TGatewayClass> email, sms, push;

    // E-mail is also the fallback: a value outside the enumeration ends up in that list.
    QList<TGatewayClass> &listFor(TCommunicationsChannelType type)
    {
        switch (type) {
        case cctSMS:
            return sms;
        case cctPushNotification:
            return push;
        case cctEmail:
            break;
        }
        return email;
    }

    // Searches SMS, push, then e-mail; the first match wins if a name was registered twice. The
    // pointer refers to an entry inside a list, so it must not be kept across a registration or
    // removal.
    const TGatewayClass *byClassName(const QString &className) const
    {
        for (const QList<TGatewayClass> *list : {&sms, &push, &email})
            for (const TGatewayClass &c : *list)
                if (c.ClassName == className)
                    return &c;
        return nullptr;
    }
};

GatewayRegistry &registry()
{
    // Built on the first call, so gateways may register from static initialisers in any file,
    // whatever order those run in.
    static GatewayRegistry r;
    return r;
}

QString escapedText(QString value)
{
    // The ampersand must go first; otherwise the ampersands that the next two replacements bring
    // in would be escaped again.
    value.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    value.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    value.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return value;
}

// For the value a]]>b the first section holds a]] and the second holds >b; elementText joins them
// to a]]>b again.
QString cdata(QString value)
{
    // "]]>" would end the section: the standard split keeps it readable as one text.
    value.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QLatin1String("<![CDATA[") + value + QLatin1String("]]>");
}

/// The text of the element just started, its child elements' text included, as
/// QXmlStreamReader::readElementText(IncludeChildElements) gives it. That call recurses once per
/// nested element, so a deeply nested configuration could exhaust the stack: here the nesting
/// is counted and refused past OutsideTextMaxNesting levels (the root is the first).
QString elementText(QXmlStreamReader &reader)
{
    QString text;
    int open = 1;
    while (open > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text();
            break;
        case QXmlStreamReader::StartElement:
            // The element being read is a child of the root, thus level 2, while open is 1. One
            // starting now is at level open + 2, so the first nested element is level 3.
            if (open + 2 > OutsideTextMaxNesting)
                throw Exception(SNestedTooDeep.arg(reader.lineNumber()).arg(OutsideTextMaxNesting));
            ++open;
            break;
        case QXmlStreamReader::EndElement:
            // When this reaches 0 the reader stands on the element's own end tag, which is thereby
            // used up and does not reach the caller's loop.
            --open;
            break;
        case QXmlStreamReader::Invalid:
            return text; // the caller reports the reader's error
        default:
            break;
        }
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------- configuration XML

QString TCommunicationsXmlDocument::ElementText(const QString &name) const
{
    // The first element of that name wins, and the match is case-sensitive. An absent element and
    // an empty one both give empty text; HasElement tells them apart.
    for (const auto &e : Elements)
        if (e.first == name)
            return e.second;
    return QString();
}

bool TCommunicationsXmlDocument::HasElement(const QString &name) const
{
    for (const auto &e : Elements)
        if (e.first == name)
            return true;
    return false;
}

// Keeps the root's name and attributes and, for each direct child, its name and whole text.
// Attributes of children and text directly under the root are dropped. The depth is 0 outside the
// root and 1 inside it: children do not change it, because elementText consumes each up to its end
// tag.
TCommunicationsXmlDocument CreateXmlDocument(const QString &configuration)
{
    TCommunicationsXmlDocument doc;
    QXmlStreamReader reader(configuration);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 0 && !doc.RootName.isEmpty())
                throw Exception(QStringLiteral("Only one top level element is allowed"));
            if (depth == 0) {
                doc.RootName = reader.name().toString();
                for (const QXmlStreamAttribute &a : reader.attributes())
                    doc.Attributes.insert(a.name().toString(), a.value().toString());
                ++depth;
            } else {
                const QString name = reader.name().toString();
                doc.Elements.append({name, elementText(reader)});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The reader also counts as at its end after an error, so the loop simply stops there. Without
    // this check a broken text would return the elements read so far.
    if (reader.hasError())
        throw Exception(reader.errorString());
    if (doc.RootName.isEmpty())
        throw Exception(QStringLiteral("No root element"));
    return doc;
}

QString ConfigurationXml(const QString &rootName, const QString &typeText, const QString &className,
                         const QList<TConfigurationElement> &elements)
{
    // Only element values are escaped or wrapped. The root name, type, class and element names go
    // in as given, so callers must pass valid XML names and no apostrophe in the two attributes.
    QString xml = QLatin1Char('<') + rootName + QLatin1String(" type='") + typeText +
                  QLatin1String("' class='") + className + QLatin1String("'>");
    for (const TConfigurationElement &e : elements)
        xml += QLatin1Char('<') + e.Name + QLatin1Char('>') +
               (e.CData ? cdata(e.Value) : escapedText(e.Value)) + QLatin1String("</") + e.Name +
               QLatin1Char('>');
    return xml + QLatin1String("</") + rootName + QLatin1Char('>');
}

// ---------------------------------------------------------------- gateway base

bool comms_status::IsNotSent(const QString &status)
{
    for (const QString *s : {&SError, &SUnsent, &SUnknown})
        if (status.compare(*s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TCommunicationsGateway::TCommunicationsGateway() = default;
TCommunicationsGateway::~TCommunicationsGateway() = default;

QString TCommunicationsGateway::ConvertDestination(const QString &destination) const
{
    return destination;
}

bool TCommunicationsGateway::IsMaskedProperty(const QString &propertyName) const
{
    // The whole name is compared in any letter case, so AuthKey is masked but AuthId is not.
    // GatewaySettings passes the answer on as Masked.
    return propertyName.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           propertyName.compare(QLatin1String("AuthKey"), Qt::CaseInsensitive) == 0;
}

QString TCommunicationsGateway::StorableFriendlyName() const
{
    // "Plivo SMS" becomes "PlivoSMS", the form its configuration has as root name; an XML name
    // cannot contain a space.
    return FriendlyName().remove(QLatin1Char(' '));
}

QStringList TCommunicationsGateway::PublishedPropertyNames() const
{
    QStringList names;
    const QMetaObject *meta = metaObject();
    // Skips the properties of QObject itself. Unlike GatewaySettings, this list includes read-only
    // properties and those of any type.
    for (int i = TCommunicationsGateway::staticMetaObject.propertyOffset();
         i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

// ---------------------------------------------------------------- registry

QList<TGatewayClass> RegisteredEmailGateways()
{
    return registry().email;
}

QList<TGatewayClass> RegisteredSMSGateways()
{
    return registry().sms;
}

QList<TGatewayClass> RegisteredPushGateways()
{
    return registry().push;
}

void RegisterGateway(const TGatewayFactory &factory)
{
    // The blank gateway exists only to be asked for its names and channel type and is freed on
    // return. Its meta-object class name is what the class attribute of a stored configuration
    // must match. Registering the same class again adds a second entry.
    const std::unique_ptr<TCommunicationsGateway> blank = factory();
    TGatewayClass c;
    c.ClassName = QString::fromLatin1(blank->metaObject()->className());
    c.FriendlyName = blank->FriendlyName();
    c.ChannelType = blank->ChannelType();
    c.Create = factory;
    registry().listFor(c.ChannelType).append(c);
}

void UnregisterGateway(const QString &className)
{
    // Removes every entry of that class name from all three lists; an unknown name changes
    // nothing.
    for (QList<TGatewayClass> *list : {&registry().sms, &registry().push, &registry().email})
        list->removeIf([&](const TGatewayClass &c) { return c.ClassName == className; });
}

std::unique_ptr<TCommunicationsGateway> CreateGateway(const QString &configuration)
{
    // Checked outside the try block, so this message goes out without the SGatewayProblem prefix.
    if (configuration.isEmpty())
        throw ECommunicationsException(SNoGatewayConfigured);
    // Parse errors, an unregistered class and settings that fail to convert all leave as
    // ECommunicationsException, so callers need to handle one type only. A gateway already created
    // is freed when SetFromXML raises.
    try {
        const TCommunicationsXmlDocument doc = CreateXmlDocument(configuration);
        const QString className = doc.Attribute(QStringLiteral("class"));
        const TGatewayClass *c = registry().byClassName(className);
        if (!c)
            throw Exception(SClassNotFound.arg(className));
        std::unique_ptr<TCommunicationsGateway> gateway = c->Create();
        gateway->SetFromXML(doc);
        return gateway;
    } catch (const Exception &e) {
        throw ECommunicationsException(SGatewayProblem + e.Message());
    } catch (const std::exception &e) {
        throw ECommunicationsException(SGatewayProblem + QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<TCommunicationsGateway> FindGateway(const QString &friendlyName)
{
    // Compares the friendly name exactly, spaces included, not its storable form. The gateway
    // returned is fresh from its factory, with no configuration loaded.
    for (const QList<TGatewayClass> *list : {&registry().sms, &registry().push, &registry().email})
        for (const TGatewayClass &c : *list)
            if (c.FriendlyName == friendlyName)
                return c.Create();
    throw ECommunicationsException(SUnknownGateway.arg(friendlyName));
}
