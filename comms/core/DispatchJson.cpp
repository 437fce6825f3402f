/*
 * Gives script-like access to JSON trees through light handles. A handle pairs a raw pointer into
 * the tree with a shared Document that keeps the root and replaced values alive. Object access
 * runs in two steps: GetIDsOfNames turns a name into an index, and DispatchPropertyGet or
 * DispatchPropertyPut works on that index. Reads convert JSON to a Variant or to a nested handle
 * on the same document, while puts store a fresh value, so the tree never shares nodes with the
 * value passed in.
 */
#include "comms/core/DispatchJson.h"

#include "comms/core/JsonUtils.h"
#include "platform/core/SysUtils.h"

#include <QLocale>
#include <cmath>
#include <limits>

using namespace dispatch_json_messages;
using dispatch_json::Document;

namespace {

std::shared_ptr<Document> owningDocument(std::unique_ptr<TJSONValue> root)
{
    auto document = std::make_shared<Document>();
    document->root = std::move(root);
    return document;
}

/// A copy of a value in a document of its own making (numbers keep their text).
std::unique_ptr<TJSONValue> copyOf(const TJSONValue *value)
{
    if (!value)
        return std::make_unique<TJSONNull>();
    // Going through text gives the new tree its own nodes, which leaves the source with its
    // present owner. A text that does not parse back becomes JSON null.
    std::unique_ptr<TJSONValue> copy = TJSONValue::ParseJSONValue(value->ToJSON().toUtf8());
    return copy ? std::move(copy) : std::make_unique<TJSONNull>();
}

/// The text rule of JsonPairGetString for a value without its pair.
QString stringText(const TJSONValue *value)
{
    QString text = value->Value();
    // A string whose text is exactly "null" reads as an empty string, and quotes in other strings
    // come back with a backslash before them.
    if (text == QLatin1String("null"))
        return QString();
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return text;
}

/// A whole number as Int32 when it fits, else Int64; the text must be an integer literal.
Variant wholeNumber(const QString &text)
{
    const qint64 value = StrToInt64(text);
    // 2147483647 still gives Int32, while 2147483648 gives Int64.
    if (value >= -qint64(std::numeric_limits<std::int32_t>::max()) &&
        value <= std::numeric_limits<std::int32_t>::max())
        return Variant(int(value));
    return Variant(value);
}

/// The new JSON value a put stores, or nullptr when the value's kind changes nothing.
std::unique_ptr<TJSONValue> valueToPut(const TDispatchValue &value)
{
    if (value.isObject()) {
        const TJSONObject *object = value.object().JsonObject();
        return object ? copyOf(object) : std::make_unique<TJSONNull>();
    }
    if (value.isArray()) {
        const TJSONArray *array = value.array().JsonArray();
        return array ? copyOf(array) : std::make_unique<TJSONNull>();
    }
    const Variant v = value.value();
    switch (v.kind()) {
    case Variant::Null:
        return std::make_unique<TJSONNull>();
    case Variant::Int32:
        return std::make_unique<TJSONNumber>(QString::number(v.toInt()));
    case Variant::Int64:
        return std::make_unique<TJSONNumber>(QString::number(v.toInt64()));
    case Variant::Double:
    case Variant::DecimalKind:
    case Variant::DateTime: {
        const double d = v.toDouble();
        // JSON has no notation for infinity or NaN, so such a value raises here before any member
        // is changed.
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Invalid floating point operation"));
        return std::make_unique<TJSONNumber>(
            QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    case Variant::Bool:
        if (v.toBool())
            return std::make_unique<TJSONTrue>();
        return std::make_unique<TJSONFalse>();
    case Variant::String: {
        const QString whole = v.toString();
        // Text that looks like an object or array is stored as parsed JSON: "[1,2]" becomes an
        // array of two numbers. If parsing fails, as for "{abc", the original untrimmed text is
        // stored as a string.
        const QString text = StripNullTerminator(whole).trimmed();
        if (text.size() >= 2 &&
            (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))))
            if (std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(text.toUtf8()))
                return parsed;
        return std::make_unique<TJSONString>(whole);
    }
    case Variant::Unassigned:
    case Variant::Bytes:
        break;
    }
    // Unassigned values and bytes end here, and the put then leaves the member as it was.
    return nullptr;
}

/// The value of a JSON boolean, object, array or null, the same for object members and array
/// items; numbers and strings are read apart by each.
TDispatchValue sharedKindValue(const std::shared_ptr<dispatch_json::Document> &document,
                               TJSONValue *value)
{
    switch (value->kind()) {
    case TJSONValue::Kind::True:
        return Variant(true);
    case TJSONValue::Kind::False:
        return Variant(false);
    case TJSONValue::Kind::Object:
        return TDispatchJsonObject(document, static_cast<TJSONObject *>(value));
    case TJSONValue::Kind::Array:
        return TDispatchJsonArray(document, static_cast<TJSONArray *>(value));
    default:
        return Variant::null();
    }
}

} // namespace

Variant TDispatchValue::value() const
{
    const Variant *v = std::get_if<Variant>(&m_v);
    return v ? *v : Variant();
}

TDispatchJsonObject TDispatchValue::object() const
{
    const TDispatchJsonObject *o = std::get_if<TDispatchJsonObject>(&m_v);
    return o ? *o : TDispatchJsonObject();
}

TDispatchJsonArray TDispatchValue::array() const
{
    const TDispatchJsonArray *a = std::get_if<TDispatchJsonArray>(&m_v);
    return a ? *a : TDispatchJsonArray();
}

// ---------------------------------------------------------------- object

TDispatchJsonObject::TDispatchJsonObject(std::unique_ptr<TJSONObject> root)
{
    // The raw pointer is taken before ownership moves into the document. A null root leaves the
    // handle empty and without a document.
    m_object = root.get();
    if (m_object)
        m_document = owningDocument(std::move(root));
}

TDispatchJsonObject::TDispatchJsonObject(const std::shared_ptr<Document> &document,
                                         TJSONObject *object)
    : m_document(document), m_object(object)
{
}

int TDispatchJsonObject::GetIDsOfNames(const QString &name)
{
    if (!m_object)
        throw EInvalidCast(SInvalidCast);
    // Reserved names are tested before the members, so a member called "size" cannot be reached by
    // name.
    if (name == QLatin1String("size") || name == QLatin1String("length"))
        return DispIdSize;
    if (name == QLatin1String("typeof"))
        return DispIdTypeOf;
    if (name == QLatin1String("toString"))
        return DispIdToString;
    for (int i = 0; i < m_object->Count(); ++i)
        if (m_object->Pairs(i).JsonStringName() == name)
            return i;
    // New members go at the end and puts replace values in place, so identifiers handed out
    // earlier keep pointing to the same members.
    m_object->AddPair(name, std::make_unique<TJSONNull>());
    return m_object->Count() - 1;
}

TDispatchValue TDispatchJsonObject::DispatchPropertyGet(int dispId) const
{
    switch (dispId) {
    case DispIdSize:
        return Variant(size());
    case DispIdTypeOf:
        return Variant(typeOf());
    case DispIdToString:
        return Variant(toString());
    default:
        break;
    }
    if (!m_object || dispId < 0 || dispId >= m_object->Count())
        return Variant();
    const TJSONPair &pair = m_object->Pairs(dispId);
    TJSONValue *value = pair.JsonValue();
    switch (value->kind()) {
    case TJSONValue::Kind::Number: {
        const QString text = value->Value();
        const double d = text.toDouble();
        // The double serves to detect a whole number; the result is parsed from the text, so large
        // integers keep digits a double would lose. "5" gives Int32 5 and "2.5" gives Double 2.5.
        if (std::isfinite(d) && d == std::trunc(d))
            return wholeNumber(text);
        return Variant(d);
    }
    case TJSONValue::Kind::String:
        return Variant(JsonPairGetString(&pair));
    default:
        break;
    }
    return sharedKindValue(m_document, value);
}

void TDispatchJsonObject::DispatchPropertyPut(int dispId, const TDispatchValue &value)
{
    try {
        if (!m_object || dispId < 0 || dispId >= m_object->Count())
            throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(dispId));
        // The replacement is complete before the old value is detached, so a failed conversion
        // leaves the member intact and an object can be put into one of its own members.
        std::unique_ptr<TJSONValue> fresh = valueToPut(value);
        if (!fresh)
            return;
        std::unique_ptr<TJSONValue> old =
            m_object->Pairs(dispId).ReplaceJsonValue(std::move(fresh));
        // A handle may still point into the old value.
        m_document->retired.push_back(std::move(old));
    } catch (const Exception &e) {
        // Range and conversion errors alike leave as a plain Exception with the class name in
        // front, for example "TDispatchJsonObject: List index out of bounds (7)".
        throw Exception(QStringLiteral("%1: %2").arg(SObjectClassName, e.Message()));
    }
}

TDispatchValue TDispatchJsonObject::Get(const QString &name)
{
    return DispatchPropertyGet(GetIDsOfNames(name));
}

void TDispatchJsonObject::Put(const QString &name, const TDispatchValue &value)
{
    // An absent name is first added as null and then overwritten. If the value is of a kind that
    // changes nothing, that null member remains.
    DispatchPropertyPut(GetIDsOfNames(name), value);
}

int TDispatchJsonObject::size() const
{
    return m_object ? m_object->Count() : 0;
}

QString TDispatchJsonObject::toString() const
{
    return JsonObjectToStr(m_object);
}

// ---------------------------------------------------------------- array

TDispatchJsonArray::TDispatchJsonArray(std::unique_ptr<TJSONArray> root)
{
    m_array = root.get();
    if (m_array)
        m_document = owningDocument(std::move(root));
}

TDispatchJsonArray::TDispatchJsonArray(const std::shared_ptr<Document> &document, TJSONArray *array)
    : m_document(document), m_array(array)
{
}

TDispatchValue TDispatchJsonArray::item(int index) const
{
    // An empty handle has length 0, so every index raises here and m_array is not dereferenced.
    if (index < 0 || index >= length())
        throw ERangeError(SRangeError);
    TJSONValue *value = m_array->Items(index);
    switch (value->kind()) {
    case TJSONValue::Kind::String:
        return Variant(stringText(value));
    case TJSONValue::Kind::Number:
        // Unlike a whole number read from an object member, an element written as 5 comes back as
        // Double 5.0.
        return Variant(value->Value().toDouble());
    default:
        break;
    }
    return sharedKindValue(m_document, value);
}

int TDispatchJsonArray::length() const
{
    return m_array ? m_array->Count() : 0;
}

QString TDispatchJsonArray::toString() const
{
    QString joined;
    for (int i = 0; i < length(); ++i) {
        const QString element = m_array->Items(i)->ToJSON();
        // Passing both texts in one arg call fills the two places in a single pass, so a "%2"
        // inside an element's own text is not taken for a place to fill.
        joined = i == 0 ? element : QStringLiteral("%1,%2").arg(joined, element);
    }
    return QStringLiteral("[%1]").arg(joined);
}

TDispatchValue TDispatchJsonArray::add(const QString &text)
{
    return add(StrToJsonValue(text, json_messages::SStrToJsonValueContext));
}

TDispatchValue TDispatchJsonArray::add(std::unique_ptr<TJSONValue> value)
{
    if (!m_array)
        throw EInvalidCast(SInvalidCast);
    m_array->AddElement(std::move(value));
    // Reading the element back gives the caller the usual converted form: an added object returns
    // as a handle on this document, an added number as a Double.
    return item(m_array->Count() - 1);
}

// ---------------------------------------------------------------- free routines

TDispatchJsonObject JsonToVariant(const QString &text)
{
    return TDispatchJsonObject(StrToJsonObject(text, json_messages::SStrToJsonObjectContext));
}

TDispatchJsonObject JsonObjectToVariant(TJSONObject *object, bool ownsObject)
{
    if (ownsObject)
        return TDispatchJsonObject(std::unique_ptr<TJSONObject>(object));
    // The document has no root, so dropping the handles leaves the caller's object alone. It still
    // must exist, because puts move the replaced values into its retired list; those values are
    // freed with the last handle.
    return TDispatchJsonObject(std::make_shared<Document>(), object);
}

TDispatchJsonArray JsonArrayToVariant(TJSONArray *array, bool ownsArray)
{
    if (ownsArray)
        return TDispatchJsonArray(std::unique_ptr<TJSONArray>(array));
    return TDispatchJsonArray(std::make_shared<Document>(), array);
}

TJSONObject *JsonUnwrap(const TDispatchValue &value)
{
    // The temporary handle ends with this statement, but the pointer stays usable while the value
    // passed in, or another handle, still holds the document.
    return value.isObject() ? value.object().JsonObject() : nullptr;
}

TJSONArray *JsonArrayUnwrap(const TDispatchValue &value)
{
    return value.isArray() ? value.array().JsonArray() : nullptr;
}
