// JSON answers of the message gateways: the parser, its writer read back, and the result and
// message checks every gateway makes of an answer.

#include "comms/core/JsonUtils.h"
#include "comms/core/JsonValue.h"
#include "fuzz/FuzzSupport.h"

int fuzz::json_gateway::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QByteArray bytes = Bytes(Data, Size);
    if (std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(bytes)) {
        // What the parser takes, its own writer writes so that it parses again the same.
        const QString written = value->ToJSON();
        const std::unique_ptr<TJSONValue> again = TJSONValue::ParseJSONValue(written.toUtf8());
        if (!again || again->ToJSON() != written)
            abort();
    }
    const QString text = QString::fromUtf8(bytes);
    JsonResultIsTrue(text);
    try {
        JsonResultMessage(text);
    } catch (const Exception &) {
    }
    return 0;
}
