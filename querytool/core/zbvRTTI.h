#pragma once

#include <QString>
#include <QVariant>

class QObject;

// Reading published properties and tag bits of components by name.

namespace zbvrtti_messages {
inline const QString SInvalidBit = QStringLiteral("Invalid bit");
} // namespace zbvrtti_messages

/// 2 to the power `BitNumber`; a number above 30 or below 0 raises Exception "Invalid bit".
int GetBitValue(int BitNumber);
/// True when that bit of the component's "Tag" property is set (false without a tag).
bool IsTagBitSet(const QObject *Component, int BitNumber);
/// True when the component's class publishes a property of that name.
bool PropertyAvailable(const QObject *Component, const QString &PropertyName);
/// A published string property; false when the component has no such property.
bool GetStringProperty(const QObject *Component, const QString &PropName, QString &PropertyValue);
/// A published ordinal or object-reference property; false for a nil component or when there is
/// no such property.
bool GetOrdProperty(const QObject *Component, const QString &PropName, QVariant &PropertyValue);
