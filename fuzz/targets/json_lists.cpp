// JSON answers of the mailing-list services: an object or an array of objects, whose members
// the list helpers read by name in every type.

#include "comms/core/JsonUtils.h"
#include "comms/core/JsonValue.h"
#include "fuzz/FuzzSupport.h"

namespace {

void readMembers(const TJSONObject *object)
{
    static const QStringList names = {"id", "name", "email", "status", "list_id", "contacts",
                                      "results", "created_at", "count", "active"};
    for (const QString &name : names) {
        // Caught per name: a getter that throws skips the remaining getters for that name, but the
        // next name is still read.
        try {
            JsonGetString(object, name);
            JsonGetInteger(object, name);
            JsonGetFloat(object, name);
            JsonGetBoolean(object, name);
            JsonGetDate(object, name);
            JsonGetArray(object, name);
            JsonGetObject(object, name);
        } catch (const Exception &) {
        }
    }
}

} // namespace

int fuzz::json_lists::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QString text = Utf8(Data, Size);
    try {
        const std::unique_ptr<TJSONObject> object =
            StrToJsonObject(text, json_messages::SStrToJsonObjectContext);
        readMembers(object.get());
    } catch (const Exception &) {
    }
    // The same text is tried again as an array in its own block, so being refused as an object
    // does not end the run.
    try {
        const std::unique_ptr<TJSONArray> array =
            StrToJsonArray(text, json_messages::SStrToJsonArrayContext);
        // The kind test is what makes the cast below valid: of [1, {"id": 2}] just the second
        // element is read.
        for (int i = 0; i < array->Count(); ++i)
            if (array->Items(i)->kind() == TJSONValue::Kind::Object)
                readMembers(static_cast<const TJSONObject *>(array->Items(i)));
    } catch (const Exception &) {
    }
    return 0;
}
