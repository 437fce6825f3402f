/*
 * Looks up Qt meta-properties by name, checks that the kind fits, and reads or writes them through
 * QMetaProperty. The plain routines and the nested ones share one name lookup and the same kind
 * tests, but the plain ones report failure as false while the nested ones raise an Exception. A
 * nested call first reads the outer property. If that holds an object, the call goes on to the
 * object's own property; for other values it uses a get/set accessor, taken from a mutex-guarded
 * registry or else from the built-in one for font sizes.
 */
#include "data/core/rttlutil.h"

#include "platform/core/Exception.h"

#include <QMetaProperty>
#include <QStringList>
#include <map>
#include <mutex>

namespace {

const QString SNoProperty = QStringLiteral("Property %1 does not exist");

// Gives -1 for a null object as well as for an unknown name, so callers that stop on a negative
// index never dereference null. If no spelling matches exactly, the lowest matching index wins,
// and Qt numbers inherited properties before a class's own: with both `visible` and `Visible`
// present, "VISIBLE" finds the one declared nearer the base class.
int propertyIndex(const QObject *object, const QString &name)
{
    if (!object)
        return -1;
    const QMetaObject *mo = object->metaObject();
    // An exact match first: Qt's own lower-case `visible` or `enabled` must not shadow the
    // published `Visible` or `Enabled`.
    const int exact = mo->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (QString::fromLatin1(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The enumeration test comes first because an enumeration has its own metatype id, which the
// switch would reject. Qt counts flags as enumerations too.
bool isOrdinal(const QMetaProperty &p)
{
    if (p.isEnumType())
        return true;
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
        return true;
    default:
        return false;
    }
}

bool isObject(const QMetaProperty &p)
{
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

bool isString(const QMetaProperty &p)
{
    return p.metaType().id() == QMetaType::QString;
}

int ordinalOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.metaType().id() == QMetaType::QChar)
        return v.toChar().unicode();
    return v.toInt();
}

// Orders by type id, then by name ignoring case, so "Size" and "size" of one type are the same key
// and a second registration replaces the first.
struct AccessorKey
{
    int type;
    QString name;
    bool operator<(const AccessorKey &o) const
    {
        return type != o.type ? type < o.type : name.compare(o.name, Qt::CaseInsensitive) < 0;
    }
};

std::mutex &accessorMutex()
{
    static std::mutex m;
    return m;
}

// Built on first use, so a registration made from another unit's static initialisation still finds
// a constructed map. Hold accessorMutex() while using it.
std::map<AccessorKey, TNestedOrdinalAccessor> &accessors()
{
    static std::map<AccessorKey, TNestedOrdinalAccessor> map;
    return map;
}

// A font is a value type of the widget library, which this code does not link. Its text form
// ("family,pointSize,pixelSize,...") carries the point size in the second place; the conversion
// to and from text is registered by the widget library itself.
const TNestedOrdinalAccessor *builtInAccessor(QMetaType type, const QString &name)
{
    static const TNestedOrdinalAccessor fontSize{
        [](const QVariant &font) {
            QVariant text = font;
            text.convert(QMetaType::fromType<QString>());
            // A size of "10.5" gives 11; text without a second part gives 0.
            return qRound(text.toString().section(QLatin1Char(','), 1, 1).toDouble());
        },
        [](const QVariant &font, int size) {
            QVariant text = font;
            text.convert(QMetaType::fromType<QString>());
            QStringList parts = text.toString().split(QLatin1Char(','));
            // With size 14, "Arial,12,-1,5" becomes "Arial,14,-1,5". The pixel size is reset to
            // -1, meaning unset, so that an earlier pixel size does not compete with the new point
            // size. Text with fewer than three parts is left as it is.
            if (parts.size() > 2) {
                parts[1] = QString::number(size);
                parts[2] = QStringLiteral("-1");
            }
            QVariant result(parts.join(QLatin1Char(',')));
            result.convert(font.metaType());
            return result;
        }};
    // The type is compared by name because its class is not available to this code.
    if (qstrcmp(type.name(), "QFont") == 0 &&
        name.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0)
        return &fontSize;
    return nullptr;
}

} // namespace

bool PropertyAvailable(const QObject *Component, const QString &PropertyName)
{
    return propertyIndex(Component, PropertyName) >= 0;
}

bool ChangeStringProperty(QObject *Component, const QString &PropertyName,
                          const QString &PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    // The kind is tested here because QMetaProperty::write would otherwise try to convert the
    // text, for example "5" into an integer property.
    if (!isString(p) || !p.isWritable())
        return false;
    return p.write(Component, PropertyValue);
}

bool ChangeObjectProperty(QObject *Component, const QString &PropertyName, QObject *PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    if (!isObject(p) || !p.isWritable())
        return false;
    const QMetaObject *wanted = p.metaType().metaObject();
    // A null value skips the class check, so it can be used to clear the property.
    if (PropertyValue && wanted && !PropertyValue->metaObject()->inherits(wanted))
        return false;
    // Every pointer to a QObject has the same representation; the variant takes the property's
    // type.
    return p.write(Component, QVariant(p.metaType(), &PropertyValue));
}

bool ChangeOrdProperty(QObject *Component, const QString &PropertyName, int PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    if (!isOrdinal(p) || !p.isWritable())
        return false;
    // The variant is built to suit the property: for a Boolean any nonzero number is true, so 5
    // reads back as 1; for a QChar 65 becomes 'A', and only the low 16 bits count. Enumerations
    // take the plain integer, which Qt converts on writing.
    QVariant v;
    if (p.metaType().id() == QMetaType::Bool)
        v = QVariant(PropertyValue != 0);
    else if (p.metaType().id() == QMetaType::QChar)
        v = QVariant(QChar(char16_t(PropertyValue)));
    else
        v = QVariant(PropertyValue);
    return p.write(Component, v);
}

bool GetStringProperty(const QObject *Component, const QString &PropertyName,
                       QString &PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    if (!isString(p))
        return false;
    // Reading does not require a writable property, and the caller's variable is assigned only on
    // success.
    PropertyValue = p.read(Component).toString();
    return true;
}

bool GetObjectProperty(const QObject *Component, const QString &PropertyName,
                       QObject *&PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    if (!isObject(p))
        return false;
    // True means that the property exists and holds an object type; the pointer itself may still
    // be null.
    PropertyValue = p.read(Component).value<QObject *>();
    return true;
}

bool GetOrdProperty(const QObject *Component, const QString &PropertyName, int &PropertyValue)
{
    const int i = propertyIndex(Component, PropertyName);
    if (i < 0)
        return false;
    const QMetaProperty p = Component->metaObject()->property(i);
    if (!isOrdinal(p))
        return false;
    PropertyValue = ordinalOf(p.read(Component));
    return true;
}

void RegisterNestedOrdinalAccessor(QMetaType type, const QString &subPropName,
                                   TNestedOrdinalAccessor accessor)
{
    std::lock_guard<std::mutex> lock(accessorMutex());
    accessors()[AccessorKey{type.id(), subPropName}] = std::move(accessor);
}

namespace {

// Registered accessors are searched before the built-in one, so registering "Size" for QFont
// overrides it. Inserting other keys does not move a std::map entry, so the returned pointer does
// not depend on the lock being held for that.
const TNestedOrdinalAccessor *findAccessor(QMetaType type, const QString &name)
{
    {
        std::lock_guard<std::mutex> lock(accessorMutex());
        auto it = accessors().find(AccessorKey{type.id(), name});
        if (it != accessors().end())
            return &it->second;
    }
    return builtInAccessor(type, name);
}

// A null object raises the same exception as an unknown name, since both give a negative index.
QMetaProperty requireProperty(const QObject *object, const QString &name)
{
    const int i = propertyIndex(object, name);
    if (i < 0)
        throw Exception(SNoProperty.arg(name));
    return object->metaObject()->property(i);
}

} // namespace

int GetNestedOrdinalProperty(const QObject *Component, const QString &PropName,
                             const QString &SubPropName)
{
    const QMetaProperty p = requireProperty(Component, PropName);
    const QVariant value = p.read(Component);
    if (isObject(p)) {
        int result = 0;
        // A null inner object also ends in the exception, which names SubPropName rather than
        // PropName.
        if (!GetOrdProperty(value.value<QObject *>(), SubPropName, result))
            throw Exception(SNoProperty.arg(SubPropName));
        return result;
    }
    if (const TNestedOrdinalAccessor *a = findAccessor(p.metaType(), SubPropName))
        return a->get(value);
    throw Exception(SNoProperty.arg(SubPropName));
}

void SetNestedOrdinalProperty(QObject *Component, const QString &PropName,
                              const QString &SubPropName, int NewValue)
{
    const QMetaProperty p = requireProperty(Component, PropName);
    const QVariant value = p.read(Component);
    if (isObject(p)) {
        // The change goes through the pointer to the inner object itself, so the outer property is
        // not written back. A read-only or non-ordinal inner property raises the exception too.
        if (!ChangeOrdProperty(value.value<QObject *>(), SubPropName, NewValue))
            throw Exception(SNoProperty.arg(SubPropName));
        return;
    }
    if (const TNestedOrdinalAccessor *a = findAccessor(p.metaType(), SubPropName)) {
        // `value` is a copy, so the changed value has to be written back to the outer property to
        // take effect.
        p.write(Component, a->set(value, NewValue));
        return;
    }
    throw Exception(SNoProperty.arg(SubPropName));
}
