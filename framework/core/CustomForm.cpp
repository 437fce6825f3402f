/*
 * Turns a form's property values into compact JSON and back, and moves that JSON between memory
 * and table Custom_Form. Saving runs through WriteComponentResource and then
 * WriteCustomFormResource, loading through ReadCustomFormResource and then ReadComponentResource;
 * the halves meet only in a byte array, so the caller joins them. Both directions share the same
 * filters for components, property types and names, which keeps what is read in step with what was
 * written. The class name serves both as the row's search key and as a tag inside the JSON, so it
 * must be given alike on saving and loading.
 */
#include "framework/core/CustomForm.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QObject>

namespace framework {

namespace {

const QString SSelectResource = QStringLiteral("Select Form_Resource from Custom_Form");
const QString SSelectRow =
    QStringLiteral("Select Form_Class_Name, Role_Name, User_name, Form_Resource from Custom_Form");
/// The class name travels as a parameter, never inside the statement text.
const QString SWhereClassName = QStringLiteral("Where Form_Class_Name=:FORM_CLASS_NAME");
const QString SDefault = QStringLiteral("DEFAULT");
const QString SNotAResource = QStringLiteral("Invalid stream format");

// Rows already stored depend on both keys: with another class key ReadComponentResource refuses
// them, with another components key it restores nothing and raises no error.
const char *const kClassKey = "ClassName";
const char *const kComponentsKey = "Components";

bool isKeptType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

// Keeps a component's name out of the values in both directions, because the name is the key it is
// found by and restoring values must not rename it.
bool isSkipped(const QMetaProperty &property)
{
    const QByteArray name(property.name());
    return name == "objectName" || name == "Name";
}

QJsonObject propertiesOf(const QObject *object)
{
    QJsonObject values;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isWritable() || !property.isStored() ||
            isSkipped(property) || !isKeptType(property.userType()))
            continue;
        values.insert(QString::fromLatin1(property.name()),
                      QJsonValue::fromVariant(property.read(object)));
    }
    return values;
}

/// Named components below `root`, first of each name; Qt's own helper objects are left out.
QList<QObject *> namedComponents(const QObject *root)
{
    QList<QObject *> result;
    QStringList seen;
    for (QObject *child : root->findChildren<QObject *>()) {
        const QString name = child->objectName();
        // An unnamed child could not be found again, and its empty key would replace the root's
        // own entry in the resource.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        // Names that differ only in case count as one: with Grid1 and GRID1 the first one found is
        // kept and the other is not saved.
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen.append(name);
        result.append(child);
    }
    return result;
}

QObject *componentNamed(QObject *root, const QString &name)
{
    if (name.isEmpty())
        return root;
    for (QObject *child : namedComponents(root)) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

void applyProperties(QObject *object, const QJsonObject &values)
{
    const QMetaObject *meta = object->metaObject();
    // Written in the class's property order, so that related properties settle as designed.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (!values.contains(name) || !property.isWritable() || isSkipped(property) ||
            !isKeptType(property.userType()))
            continue;
        QVariant value = values.value(name).toVariant();
        // JSON does not keep the exact number type, so the value is brought to the property's own
        // type before it is compared; if that fails, the property keeps what it has.
        if (!value.convert(property.metaType()))
            continue;
        // An equal value is not written, which spares the setter and whatever it triggers.
        if (property.read(object) != value)
            property.write(object, value);
    }
}

} // namespace

QByteArray WriteComponentResource(const QObject *root, const QString &className)
{
    QJsonObject components;
    components.insert(QString(), propertiesOf(root));
    for (QObject *component : namedComponents(root))
        components.insert(component->objectName(), propertiesOf(component));
    QJsonObject document;
    document.insert(QLatin1String(kClassKey), className);
    document.insert(QLatin1String(kComponentsKey), components);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void ReadComponentResource(QObject *root, const QString &className, const QByteArray &resource)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(resource, &error);
    // This check and the next stand before the first write, so a refused resource leaves the form
    // untouched.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(SNotAResource);
    const QJsonObject object = document.object();
    // The comparison is case-sensitive, and a missing tag reads as an empty text, which no named
    // class matches.
    if (object.value(QLatin1String(kClassKey)).toString() != className)
        throw Exception(SNotAResource);
    const QJsonObject components = object.value(QLatin1String(kComponentsKey)).toObject();
    for (auto it = components.begin(); it != components.end(); ++it) {
        if (QObject *target = componentNamed(root, it.key()))
            applyProperties(target, it.value().toObject());
    }
}

std::optional<QByteArray> ReadCustomFormResource(const QString &className,
                                                 const QString &databaseName)
{
    TQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().Add(SSelectResource);
    query.SQL().Add(SWhereClassName);
    query.ParamByName(QStringLiteral("FORM_CLASS_NAME")).SetAsString(className);
    query.Open();
    // Filtering is by class name alone, so rows of other roles or users count here as well.
    if (query.RecordCount() != 1)
        return std::nullopt;
    return query.Fields()[0]->AsBytes();
}

void WriteCustomFormResource(const QString &className, const QByteArray &resource,
                             const QString &databaseName)
{
    TQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().Add(SSelectRow);
    query.SQL().Add(SWhereClassName);
    query.ParamByName(QStringLiteral("FORM_CLASS_NAME")).SetAsString(className);
    // Edit, Insert and Post below work on the result set itself, so it is requested as live before
    // it is opened.
    query.SetRequestLive(true);
    query.Open();
    if (query.RecordCount() == 1) {
        query.Edit();
        query.FieldByName(QStringLiteral("FORM_RESOURCE"))->Clear();
    } else {
        query.Insert();
        query.FieldByName(QStringLiteral("FORM_CLASS_NAME"))->SetAsString(className);
        query.FieldByName(QStringLiteral("ROLE_NAME"))->SetAsString(SDefault);
        query.FieldByName(QStringLiteral("USER_NAME"))->SetAsString(SDefault);
    }
    query.FieldByName(QStringLiteral("FORM_RESOURCE"))->SetAsBytes(resource);
    query.Post();
}

} // namespace framework
