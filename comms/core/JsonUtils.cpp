/*
 * Converts between JSON and the program's own values, parsing leniently and reading members as
 * text, numbers, dates or variants. The parsers raise when the text cannot be read or has the
 * wrong kind. The typed getters first fetch a member's text through JsonGetString and then convert
 * it, so they accept a number or date whether or not it was quoted. JsonToValue picks the getter
 * for a dataset field's type. The remaining functions build and inspect small result replies and
 * format values for output.
 */
#include "comms/core/JsonUtils.h"

#include "platform/core/SysUtils.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace json_messages;

namespace {

// Anchored at the start only, so seconds, fractions and a zone may follow. It tests the shape, not
// whether the month or hour is in range.
const QRegularExpression &isoDateTimePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})"));
    return re;
}

const QRegularExpression &isoDatePattern()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})"));
    return re;
}

/// The text rule of the pair getters, applied to a value.
QString valueText(const TJSONValue *value)
{
    if (!value)
        return QString();
    QString text;
    switch (value->kind()) {
    case TJSONValue::Kind::Null:
        return QString();
    case TJSONValue::Kind::String:
        text = value->Value();
        // Quotes leave here escaped. JsonGetString undoes this, while callers of JsonPairGetString
        // receive the backslashes.
        text.replace(QLatin1Char('"'), QLatin1String("\\\""));
        break;
    default:
        text = value->Value();
        break;
    }
    // A string whose text is exactly null counts as no value, like a JSON null.
    return text == QLatin1String("null") ? QString() : text;
}

QString memberText(const TJSONObject *object, const QString &name)
{
    return object ? JsonGetString(object, name) : QString();
}

std::optional<double> toDouble(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // The conversion also accepts texts such as "inf" and "nan", which have no place in a field,
    // so only finite numbers pass.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Zero stands for a text that cannot be read; FormatDate relies on this to answer with no value.
TDateTime localeDateTime(const QString &text)
{
    TDateTime value;
    return TryStrToDateTime(text, value) ? value : TDateTime(0.0);
}

// Positions past the end read as 0, so "2024-05-06T10:30" yields 0 seconds at position 17.
int digitsAt(const QString &text, int from, int count)
{
    bool ok = false;
    const int n = text.mid(from, count).toInt(&ok);
    return ok ? n : 0;
}

bool hasValue(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

} // namespace

QString StripNullTerminator(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString FixEmptyArrays(const QString &text)
{
    // Shared by all calls and used only to stop early; the replacing below handles one width of
    // spaces at a time.
    static const QRegularExpression blanksArray(QStringLiteral("\\[\\s{1,10}\\]"));
    QString fixed = text;
    // "[   ]" is replaced in the round with n = 3. Eleven or more spaces are left as they are.
    for (int n = 1; n <= 10; ++n) {
        if (!fixed.contains(blanksArray))
            break;
        fixed.replace(QLatin1Char('[') + QString(n, QLatin1Char(' ')) + QLatin1Char(']'),
                      QLatin1String("[]"));
    }
    return fixed;
}

QString BoolToJson(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString JsonToString(const TJSONValue *value)
{
    return value ? StripNullTerminator(value->ToJSON()) : QString();
}

QString JsonObjectToStr(const TJSONObject *value)
{
    return JsonToString(value);
}

// Never returns null: the result is a parsed value, an empty array or an exception that starts
// with the context.
std::unique_ptr<TJSONValue> StrToJsonValue(const QString &text, const QString &context)
{
    const QString prepared = FixEmptyArrays(StripNullTerminator(text));
    std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(prepared.toUtf8());
    if (value)
        return value;
    // A second chance for an empty array that the parser rejected, tested on the text as given,
    // with any amount and kind of white space between the brackets.
    static const QRegularExpression emptyArray(QStringLiteral("^\\s*\\[\\s*\\]\\s*$"));
    if (emptyArray.match(text).hasMatch())
        return std::make_unique<TJSONArray>();
    throw EJsonParseError(context + QStringLiteral(": ") + SUnableToParseContent);
}

std::unique_ptr<TJSONObject> StrToJsonObject(const QString &text, const QString &context)
{
    std::unique_ptr<TJSONValue> value = StrToJsonValue(text, context);
    if (value->kind() != TJSONValue::Kind::Object)
        throw EJsonParseError(context + QStringLiteral(": ") + SUnableToParseJson);
    // The kind was checked above, so the cast holds. Ownership is released only now, so a raise
    // before this point still frees the value.
    return std::unique_ptr<TJSONObject>(static_cast<TJSONObject *>(value.release()));
}

// Wraps the text as a member of an object, so "[1,2]" is parsed as { "ARRAY": [1,2] }. Unreadable
// text raises EJsonParseError, while valid JSON of another kind, such as 5, raises EInvalidCast.
std::unique_ptr<TJSONArray> StrToJsonArray(const QString &text, const QString &context)
{
    if (QString(text).remove(QLatin1Char(' ')) == QLatin1String("[]"))
        return std::make_unique<TJSONArray>();
    const QString wrapper =
        FixEmptyArrays(QStringLiteral("{ \"ARRAY\": ") + text + QStringLiteral(" }"));
    std::unique_ptr<TJSONObject> object = StrToJsonObject(wrapper, context);
    // Takes the array out of the wrapper, which is destroyed on return and would otherwise free
    // it.
    std::unique_ptr<TJSONValue> value = object->TakeValue(QStringLiteral("ARRAY"));
    if (!value || value->kind() != TJSONValue::Kind::Array)
        throw EInvalidCast(SInvalidCast);
    return std::unique_ptr<TJSONArray>(static_cast<TJSONArray *>(value.release()));
}

bool JsonHasPair(const TJSONObject *object, const QString &name)
{
    return object && object->GetPairByName(name);
}

// Tells whether the pair is absent or the object is null. A pair that is present with the value
// null gives false.
bool JsonIsNull(const TJSONObject *object, const QString &name)
{
    return !JsonHasPair(object, name);
}

// The array still belongs to the object, so do not free it or keep it longer. An absent member
// gives nullptr, but one of another kind raises.
TJSONArray *JsonGetArray(const TJSONObject *object, const QString &name)
{
    TJSONValue *value = object ? object->GetValue(name) : nullptr;
    if (!value)
        return nullptr;
    if (value->kind() != TJSONValue::Kind::Array)
        throw EInvalidCast(SInvalidCast);
    return static_cast<TJSONArray *>(value);
}

TJSONObject *JsonGetObject(const TJSONObject *object, const QString &name)
{
    TJSONValue *value = object ? object->GetValue(name) : nullptr;
    if (!value)
        return nullptr;
    if (value->kind() != TJSONValue::Kind::Object)
        throw EInvalidCast(SInvalidCast);
    return static_cast<TJSONObject *>(value);
}

QString JsonPairGetString(const TJSONPair *pair)
{
    return pair ? valueText(pair->JsonValue()) : QString();
}

QString JsonPairGetName(const TJSONPair *pair)
{
    if (!pair)
        return QString();
    // Wrapped as a string value so that names follow the same text rule as values, including the
    // escaped quotes.
    const TJSONString name(pair->JsonStringName());
    return valueText(&name);
}

QString JsonGetString(const TJSONObject *object, const QString &name)
{
    const TJSONPair *pair = object ? object->GetPairByName(name) : nullptr;
    // Reverses the escaping done in valueText, so a value with quotes comes out as it was stored.
    // An absent pair gives an empty string.
    return JsonPairGetString(pair).replace(QLatin1String("\\\""), QLatin1String("\""));
}

// "12" gives 12, "12.9" gives 12 and "-3.7" gives -3, as fractions are cut toward zero. Absent,
// unreadable or out-of-range text gives null.
Variant JsonGetInteger(const TJSONObject *object, const QString &name)
{
    const QString text = memberText(object, name).trimmed();
    if (text.isEmpty())
        return Variant::null();
    bool ok = false;
    const int whole = text.toInt(&ok);
    if (ok)
        return Variant(whole);
    const std::optional<double> d = toDouble(text);
    if (!d || std::trunc(*d) < double(std::numeric_limits<int>::min()) ||
        std::trunc(*d) > double(std::numeric_limits<int>::max()))
        return Variant::null();
    return Variant(int(std::trunc(*d)));
}

Variant JsonGetFloat(const TJSONObject *object, const QString &name)
{
    const std::optional<double> d = toDouble(memberText(object, name));
    return d ? Variant(*d) : Variant::null();
}

// Never gives null, unlike the number getters: an absent member or an unreadable text is false.
// "TRUE" and "2" are true, "0" is false.
Variant JsonGetBoolean(const TJSONObject *object, const QString &name)
{
    const QString text = memberText(object, name).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return Variant(true);
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return Variant(false);
    const std::optional<double> d = toDouble(text);
    return Variant(d && *d != 0.0);
}

// The date is read from the digits as written, with no zone conversion: "2024-05-06T23:30:00Z"
// stays 6 May. Other forms follow the locale, and unreadable ones give the zero date.
TDateTime JsonStringToDate(const QString &text)
{
    if (isoDateTimePattern().match(text).hasMatch() || isoDatePattern().match(text).hasMatch())
        return EncodeDate(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    return localeDateTime(text).dateOnly();
}

TDateTime JsonStringToTime(const QString &text)
{
    static const QRegularExpression hoursMinutes(QStringLiteral("^(\\d{2}:\\d{2})"));
    // Reads fixed positions, hours at 11, minutes at 14 and seconds at 17, so
    // "2024-05-06T10:30:45.9Z" gives 10:30:45 without the fraction.
    if (isoDateTimePattern().match(text).hasMatch())
        return EncodeTime(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2), 0);
    // Only hours and minutes are taken from a bare time: "10:30:45" gives 10:30:00.
    if (hoursMinutes.match(text).hasMatch())
        return EncodeTime(digitsAt(text, 0, 2), digitsAt(text, 3, 2), 0, 0);
    return localeDateTime(text).timeOnly();
}

// Null only when the member has no text; an unreadable text still goes through JsonStringToDate.
Variant JsonGetDate(const TJSONObject *object, const QString &name)
{
    const QString text = memberText(object, name);
    return text.isEmpty() ? Variant::null() : Variant(JsonStringToDate(text));
}

Variant JsonGetTime(const TJSONObject *object, const QString &name)
{
    const QString text = memberText(object, name);
    return text.isEmpty() ? Variant::null() : Variant(JsonStringToTime(text));
}

Variant JsonGetDateTime(const TJSONObject *object, const QString &name)
{
    const Variant date = JsonGetDate(object, name);
    const Variant time = JsonGetTime(object, name);
    if (date.isNull())
        return time;
    if (time.isNull())
        return date;
    // A date is whole days and a time is a fraction of a day, so the sum is the full moment: noon
    // adds 0.5.
    return Variant(TDateTime(date.toDouble() + time.toDouble()));
}

Variant JsonToValue(const TJSONObject *object, const QString &name, TFieldType fieldType)
{
    switch (fieldType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
        // An absent member gives an empty string here, not null as for numbers and dates.
        return Variant(JsonGetString(object, name));
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return JsonGetInteger(object, name);
    case ftBoolean:
        return JsonGetBoolean(object, name);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return JsonGetFloat(object, name);
    case ftDate:
        return JsonGetDate(object, name);
    case ftTime:
        return JsonGetTime(object, name);
    case ftDateTime:
        return JsonGetDateTime(object, name);
    // Field types without a rule above are given null and no error.
    default:
        return Variant::null();
    }
}

// additionalJson is inserted as it is and must already be valid members without outer braces, such
// as "id":5. The message is escaped here, so pass it plain.
QString JsonResult(bool result, const QString &message, const QString &additionalJson)
{
    const QString flag = BoolToJson(result);
    // With additional members the message is written even when empty. The three texts are filled
    // in by one arg call, so a %1 inside the message is not expanded again.
    if (!additionalJson.isEmpty())
        return QStringLiteral("{ \"result\":%1 , \"message\":\"%2\" , %3 }")
            .arg(flag, EscapeJsonString(message), additionalJson);
    if (!message.isEmpty())
        return QStringLiteral("{ \"result\":%1 , \"message\":\"%2\" }")
            .arg(flag, EscapeJsonString(message));
    return QStringLiteral("{ \"result\":%1 }").arg(flag);
}

QString JsonException(const Exception &e, const QString &additionalJson)
{
    return JsonResult(false, e.Message(), additionalJson);
}

bool JsonResultIsFalse(const QString &text)
{
    // Searches the raw text without parsing, so the pair may stand anywhere in it and in either
    // kind of quotes. A text without such a pair makes both this test and JsonResultIsTrue false,
    // so neither is the opposite of the other.
    static const QRegularExpression re(QStringLiteral("\\s*[\"']result[\"']\\s*:\\s*false\\s*"));
    return re.match(text).hasMatch();
}

bool JsonResultIsTrue(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\s*[\"']result[\"']\\s*:\\s*true\\s*"));
    return re.match(text).hasMatch();
}

// Raises EJsonParseError when the text is no object; a reply without a message gives an empty
// string.
QString JsonResultMessage(const QString &text)
{
    const std::unique_ptr<TJSONObject> object = StrToJsonObject(text, SStrToJsonObjectContext);
    return JsonGetString(object.get(), QStringLiteral("message"));
}

QVariant TJsonFormatter::HasValue(const QVariant &value) const
{
    return hasValue(value);
}

QVariant TJsonFormatter::FormatString(const QVariant &value) const
{
    // Missing values become an empty string, where the formatters for e-mail, local and date
    // return an invalid QVariant.
    return hasValue(value) ? value.toString() : QString();
}

QVariant TJsonFormatter::FormatEmail(const QVariant &value) const
{
    return hasValue(value) ? QVariant(value.toString().trimmed()) : QVariant();
}

QVariant TJsonFormatter::FormatLocal(const QVariant &value) const
{
    // Pads to at least four characters, so "12" becomes "0012"; "12345" is longer and stays whole.
    return hasValue(value) ? QVariant(value.toString().rightJustified(4, QLatin1Char('0')))
                           : QVariant();
}

// The result is a whole day number, not a text. An exact yyyy-mm-dd is read by position, and
// anything else follows the locale.
QVariant TJsonFormatter::FormatDate(const QVariant &value) const
{
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = value.toString();
    TDateTime date;
    if (isoDate.match(text).hasMatch())
        date = EncodeDate(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    else
        date = localeDateTime(text);
    // Cuts off the time of day. Day 0 also stands for an unreadable text, so it is returned as no
    // value.
    const qint64 days = qint64(std::trunc(date.value()));
    return days == 0 ? QVariant() : QVariant(days);
}

TJsonFormatter &JsonFormatter()
{
    // Created on the first call and shared by every caller; C++ makes that creation happen once
    // even when threads meet here.
    static TJsonFormatter formatter;
    return formatter;
}
