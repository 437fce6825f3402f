/*
 * Looks up declared properties of a QObject by name and reads their values through Qt's
 * meta-object. The lookups share one helper that answers a null object and an unknown name alike
 * with an invalid QMetaProperty, so one isValid() test covers both.
 */
#include "querytool/core/zbvRTTI.h"

#include "platform/core/Exception.h"

#include <QMetaProperty>
#include <QObject>

namespace {

QMetaProperty publishedProperty(const QObject *component, const QString &name)
{
    if (!component)
        return {};
    const QMetaObject *meta = component->metaObject();
    // Finds declared properties, inherited ones included, by exact case; dynamic properties are
    // not found.
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    return index < 0 ? QMetaProperty() : meta->property(index);
}

} // namespace

int GetBitValue(int BitNumber)
{
    // Tags are 32-bit signed: bit 31 would be the sign.
    if (BitNumber < 0 || BitNumber > 30)
        throw Exception(zbvrtti_messages::SInvalidBit);
    return 1 << BitNumber;
}

bool IsTagBitSet(const QObject *Component, int BitNumber)
{
    const QMetaProperty tag = publishedProperty(Component, QStringLiteral("Tag"));
    if (!tag.isValid())
        return false;
    // The bit number is checked only here: without a Tag, bit 31 gives false, with one it throws.
    // A Tag of 5 has bits 0 and 2 set.
    return (tag.read(Component).toInt() & GetBitValue(BitNumber)) != 0;
}

bool PropertyAvailable(const QObject *Component, const QString &PropertyName)
{
    return publishedProperty(Component, PropertyName).isValid();
}

bool GetStringProperty(const QObject *Component, const QString &PropName, QString &PropertyValue)
{
    const QMetaProperty property = publishedProperty(Component, PropName);
    if (!property.isValid())
        return false;
    PropertyValue = property.read(Component).toString();
    return true;
}

bool GetOrdProperty(const QObject *Component, const QString &PropName, QVariant &PropertyValue)
{
    const QMetaProperty property = publishedProperty(Component, PropName);
    if (!property.isValid())
        return false;
    PropertyValue = property.read(Component);
    return true;
}
