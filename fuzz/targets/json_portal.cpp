// JSON of the web portal: the service answers read through the late-bound object (every member
// read, nested objects and arrays followed one level), the session answer, and the request
// kind the translator guesses from a request's text.

#include "comms/core/DispatchJson.h"
#include "comms/core/JsonValue.h"
#include "fuzz/FuzzSupport.h"
#include "online/core/SessionGeneratorClient.h"
#include "online/core/WebRequestTranslator.h"

int fuzz::json_portal::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QString text = Utf8(Data, Size);
    try {
        TDispatchJsonObject object = JsonToVariant(text);
        object.toString();
        const TJSONObject *json = object.JsonObject();
        for (int i = 0; json && i < json->Count() && i < 64; ++i) {
            const TDispatchValue value = object.DispatchPropertyGet(i);
            if (value.isObject())
                value.object().toString();
            else if (value.isArray())
                value.array().size();
        }
    } catch (const Exception &) {
    }
    try {
        online::ExtractSessionId(text);
    } catch (const Exception &) {
    }
    TWebRequestInfoAnalyzer(text).Method();
    return 0;
}
