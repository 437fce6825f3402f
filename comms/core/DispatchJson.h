#pragma once

// JSON documents read and changed by member name, the way a script reads data.URL: an object
// handle's members are its properties, nested objects and arrays come back as handles of their
// own. Every handle shares ownership of the document it came from, so a nested handle stays
// valid after the handle of its root is gone.

#include "comms/core/JsonValue.h"
#include "platform/dataset/Variant.h"

#include <memory>
#include <variant>

class TDispatchJsonObject;
class TDispatchJsonArray;

namespace dispatch_json {
/// What every handle on one document shares: the root (absent when the caller owns it) and
/// the values puts replaced, kept until the last handle goes so that a handle on a replaced
/// value never dangles.
struct Document
{
    std::unique_ptr<TJSONValue> root;
    std::vector<std::unique_ptr<TJSONValue>> retired;
};
} // namespace dispatch_json

/// An index outside an array: the class library's ERangeError.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

namespace dispatch_json_messages {
inline const QString SRangeError = QStringLiteral("Range check error");
inline const QString SObjectClassName = QStringLiteral("TDispatchJsonObject");
inline const QString SArrayClassName = QStringLiteral("TDispatchJsonArray");
} // namespace dispatch_json_messages

class TDispatchValue;

/// A late-bound JSON object. Copies share the document. Reading a name that no member has adds
/// a member of that name holding null (so toString shows it afterwards).
class TDispatchJsonObject
{
public:
    /// The identifiers of the reserved names: "size" and "length", "typeof", "toString".
    static constexpr int DispIdSize = 10000;
    static constexpr int DispIdTypeOf = 10001;
    static constexpr int DispIdToString = 10003;

    /// An empty handle (IsNull).
    TDispatchJsonObject() = default;
    /// A handle that owns `root`.
    explicit TDispatchJsonObject(std::unique_ptr<TJSONObject> root);
    /// A handle on `object` inside the document `document`.
    TDispatchJsonObject(const std::shared_ptr<dispatch_json::Document> &document,
                        TJSONObject *object);

    bool IsNull() const { return !m_object; }
    TJSONObject *JsonObject() const { return m_object; }

    /// The identifier of `name` (exact, case-sensitive): a reserved one, or the index of the
    /// first member of that name, appending a null member when there is none.
    int GetIDsOfNames(const QString &name);
    /// The value at `dispId`: reserved values, a whole number as Int32 or Int64 (raising
    /// EConvertError when it is written with a fraction or an exponent), other numbers as
    /// Double, strings by JsonPairGetString, true and false as Bool, objects and arrays as
    /// handles on the same document, null as null, no member as unassigned.
    TDispatchValue DispatchPropertyGet(int dispId) const;
    /// Replaces the value at `dispId`. Raises Exception "TDispatchJsonObject: <reason>" for a
    /// reserved identifier or no member there.
    void DispatchPropertyPut(int dispId, const TDispatchValue &value);

    /// Reads (and, when absent, adds as null) the member `name`.
    TDispatchValue Get(const QString &name);
    void Put(const QString &name, const TDispatchValue &value);

    int size() const;
    int length() const { return size(); }
    QString typeOf() const { return QStringLiteral("object"); }
    QString toString() const;

private:
    friend class TDispatchValue;
    std::shared_ptr<dispatch_json::Document> m_document;
    TJSONObject *m_object = nullptr;
};

/// A late-bound JSON array. Copies share the document.
class TDispatchJsonArray
{
public:
    TDispatchJsonArray() = default;
    explicit TDispatchJsonArray(std::unique_ptr<TJSONArray> root);
    TDispatchJsonArray(const std::shared_ptr<dispatch_json::Document> &document, TJSONArray *array);

    bool IsNull() const { return !m_array; }
    TJSONArray *JsonArray() const { return m_array; }

    /// Element `index` (0-based): strings by the text rule, numbers always Double, true and
    /// false as Bool, objects and arrays as handles, anything else null. Raises ERangeError
    /// outside the array.
    TDispatchValue item(int index) const;
    int length() const;
    int size() const { return length(); }
    /// "[" + the elements' JSON texts joined by "," + "]".
    QString toString() const;
    /// Parses `text` (StrToJsonValue, context "Error in StrToJsonValue()") and appends it.
    TDispatchValue add(const QString &text);
    /// Appends `value`; the document owns it.
    TDispatchValue add(std::unique_ptr<TJSONValue> value);

private:
    friend class TDispatchValue;
    std::shared_ptr<dispatch_json::Document> m_document;
    TJSONArray *m_array = nullptr;
};

/// What a late-bound read gives and a put takes: a plain value, or a handle on an object or an
/// array.
class TDispatchValue
{
public:
    TDispatchValue() = default;
    TDispatchValue(const Variant &value) : m_v(value) {}
    TDispatchValue(const TDispatchJsonObject &object) : m_v(object) {}
    TDispatchValue(const TDispatchJsonArray &array) : m_v(array) {}

    bool isObject() const { return m_v.index() == 1; }
    bool isArray() const { return m_v.index() == 2; }
    /// The plain value; unassigned for a handle.
    Variant value() const;
    /// The handle; an empty handle when the value holds none.
    TDispatchJsonObject object() const;
    TDispatchJsonArray array() const;

private:
    std::variant<Variant, TDispatchJsonObject, TDispatchJsonArray> m_v;
};

/// Parses a JSON object text (StrToJsonObject, context "Error in StrToJsonObject()") into a
/// handle that owns it.
TDispatchJsonObject JsonToVariant(const QString &text);
/// A handle on `object`. With `ownsObject` the handle takes it over (it must be a root, made
/// with new and not held elsewhere); without, the caller keeps it alive while the handle is
/// used.
TDispatchJsonObject JsonObjectToVariant(TJSONObject *object, bool ownsObject);
TDispatchJsonArray JsonArrayToVariant(TJSONArray *array, bool ownsArray);
/// The JSON object (array) inside a value, nullptr when it holds none.
TJSONObject *JsonUnwrap(const TDispatchValue &value);
TJSONArray *JsonArrayUnwrap(const TDispatchValue &value);
