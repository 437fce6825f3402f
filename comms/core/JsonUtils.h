#pragma once

// The JSON routines every web-service client of the program uses: tolerant parsing with one
// parse error, forgiving typed getters of object members, escaping for JSON written as text,
// and the result envelope ("result" and "message") of the system's JSON services.

#include "platform/core/JsonEscapeString.h"
#include "comms/core/JsonValue.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/FieldType.h"
#include "platform/dataset/Variant.h"

#include <QObject>
#include <QVariant>

class EJsonParseError : public Exception
{
public:
    using Exception::Exception;
};

namespace json_messages {
inline const QString SUnableToParseContent = QStringLiteral("Unable to parse content");
inline const QString SUnableToParseJson = QStringLiteral("Unable to parse Json");
inline const QString SStrToJsonObjectContext = QStringLiteral("Error in StrToJsonObject()");
inline const QString SStrToJsonArrayContext = QStringLiteral("Error in StrToJsonArray()");
inline const QString SStrToJsonValueContext = QStringLiteral("Error in StrToJsonValue()");
} // namespace json_messages

/// The text up to its first NUL character.
QString StripNullTerminator(const QString &text);
/// Empty arrays written with one to ten blanks between the brackets become "[]".
QString FixEmptyArrays(const QString &text);
QString BoolToJson(bool value);
/// The value's JSON text, cut at the first NUL; empty for no value.
QString JsonToString(const TJSONValue *value);
QString JsonObjectToStr(const TJSONObject *value);

/// Parses JSON text (cut at a NUL, empty arrays with blanks mended). Raises EJsonParseError
/// "<context>: Unable to parse content" when it is no JSON value.
std::unique_ptr<TJSONValue> StrToJsonValue(const QString &text, const QString &context);
/// As StrToJsonValue; a value that is no object raises "<context>: Unable to parse Json".
std::unique_ptr<TJSONObject> StrToJsonObject(const QString &text, const QString &context);
/// An array; text of blanks around "[]" gives an empty one. Other text is read as the value of
/// a wrapper member, and a value that is no array raises EInvalidCast.
std::unique_ptr<TJSONArray> StrToJsonArray(const QString &text, const QString &context);

bool JsonHasPair(const TJSONObject *object, const QString &name);
/// True when the object has no member of that name (a member holding null is present).
bool JsonIsNull(const TJSONObject *object, const QString &name);
/// The member's array or object (owned by the object), nullptr without the member; a member of
/// another kind raises EInvalidCast.
TJSONArray *JsonGetArray(const TJSONObject *object, const QString &name);
TJSONObject *JsonGetObject(const TJSONObject *object, const QString &name);
/// A pair's value (name) as text: strings with each double quote behind a backslash, numbers
/// and the words true and false as written, arrays and objects as JSON text; null and the
/// string "null" give empty text.
QString JsonPairGetString(const TJSONPair *pair);
QString JsonPairGetName(const TJSONPair *pair);
/// The member's text by the rule of JsonPairGetString with the backslashes before double
/// quotes taken out again; empty without the member.
QString JsonGetString(const TJSONObject *object, const QString &name);
/// The getters below never raise for a missing, null, empty or unreadable member: they give
/// null (false for JsonGetBoolean). Numbers are read with the point as decimal separator.
Variant JsonGetInteger(const TJSONObject *object, const QString &name);
Variant JsonGetFloat(const TJSONObject *object, const QString &name);
Variant JsonGetBoolean(const TJSONObject *object, const QString &name);
/// Raise EConvertError for an ISO date that does not exist.
Variant JsonGetDate(const TJSONObject *object, const QString &name);
Variant JsonGetTime(const TJSONObject *object, const QString &name);
Variant JsonGetDateTime(const TJSONObject *object, const QString &name);
/// ISO dates ("yyyy-mm-dd", optionally "Thh:mm...") by their digits, other text by the
/// workstation's format; 0 when nothing can be read. A time-zone suffix is ignored.
TDateTime JsonStringToDate(const QString &text);
TDateTime JsonStringToTime(const QString &text);
/// The member read by the getter the field type selects; null for other field types.
Variant JsonToValue(const TJSONObject *object, const QString &name, TFieldType fieldType);

/// "{ \"result\":<flag> }", with ", \"message\":\"<escaped message>\"" when there is a message
/// or additional JSON, and ", <additional>" when there is additional JSON.
QString JsonResult(bool result, const QString &message, const QString &additionalJson = {});
QString JsonException(const Exception &e, const QString &additionalJson = {});
/// Whether a "result" member with false (true) appears anywhere in the text.
bool JsonResultIsFalse(const QString &text);
bool JsonResultIsTrue(const QString &text);
/// The "message" member of an envelope; raises EJsonParseError when the text is no object.
QString JsonResultMessage(const QString &text);

/// Value formatters that other units find by name (invokable methods, variant in and out).
class TJsonFormatter : public QObject
{
    Q_OBJECT
public:
    /// Neither empty nor null.
    Q_INVOKABLE QVariant HasValue(const QVariant &value) const;
    /// The value's text; empty text without a value.
    Q_INVOKABLE QVariant FormatString(const QVariant &value) const;
    /// The text trimmed; null without a value.
    Q_INVOKABLE QVariant FormatEmail(const QVariant &value) const;
    /// The text left-padded with "0" to at least four characters; null without a value.
    Q_INVOKABLE QVariant FormatLocal(const QVariant &value) const;
    /// The whole days of a "yyyy-mm-dd" date or of text in the workstation's date format, as
    /// a 64-bit integer; null when that is 0.
    Q_INVOKABLE QVariant FormatDate(const QVariant &value) const;
};

/// The one formatter object.
TJsonFormatter &JsonFormatter();
