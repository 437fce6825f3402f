#pragma once

// Reading and setting a component's published properties by name, for shared code that works on
// controls and datasets of classes it does not know. Names match ignoring case. Each routine
// answers false, and changes nothing, when the object is missing or has no such property.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

bool PropertyAvailable(const QObject *Component, const QString &PropertyName);
bool ChangeStringProperty(QObject *Component, const QString &PropertyName,
                          const QString &PropertyValue);
/// The value must be of the property's class (or derived from it).
bool ChangeObjectProperty(QObject *Component, const QString &PropertyName, QObject *PropertyValue);
/// Integer, enumeration, Boolean, flags or character properties.
bool ChangeOrdProperty(QObject *Component, const QString &PropertyName, int PropertyValue);
bool GetStringProperty(const QObject *Component, const QString &PropertyName,
                       QString &PropertyValue);
bool GetObjectProperty(const QObject *Component, const QString &PropertyName,
                       QObject *&PropertyValue);
/// A Boolean gives 0 or 1.
bool GetOrdProperty(const QObject *Component, const QString &PropertyName, int &PropertyValue);

/// The ordinal SubPropName of the value held by PropName: an object's property, or a part of a
/// value type that has registered accessors (a font's Size in points). Raises Exception when
/// either name does not exist.
int GetNestedOrdinalProperty(const QObject *Component, const QString &PropName,
                             const QString &SubPropName);
void SetNestedOrdinalProperty(QObject *Component, const QString &PropName,
                              const QString &SubPropName, int NewValue);

/// How to read and change one ordinal part of a value type (a QFont's Size): `get` reads it from
/// the value, `set` returns the value with the part changed.
struct TNestedOrdinalAccessor
{
    std::function<int(const QVariant &)> get;
    std::function<QVariant(const QVariant &, int)> set;
};
/// Registers an accessor for `subPropName` of values of `type` (names match ignoring case).
void RegisterNestedOrdinalAccessor(QMetaType type, const QString &subPropName,
                                   TNestedOrdinalAccessor accessor);
