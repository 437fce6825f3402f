// The JSON routines: escaping, tolerant parsing and its one error, the forgiving getters, the
// result envelope and the formatters.

#include "comms/core/JsonUtils.h"

#include <QtTest>

namespace tst_comms_json {

// Text that is no JSON object raises EJsonParseError here, so a test that uses this helper fails
// at the parse and not later on a null pointer.
std::unique_ptr<TJSONObject> object(const QString &text)
{
    return StrToJsonObject(text, QStringLiteral("test"));
}

// Returns the message of the parse error, or "no error" when nothing was thrown, so that an
// unexpected success shows up in the comparison. Other exception types are not turned into text.
QString parseError(const std::function<void()> &parse)
{
    try {
        parse();
    } catch (const EJsonParseError &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace tst_comms_json

using namespace tst_comms_json;

// Escaping, parse errors and getters are driven by tables of rows; the remaining tests are single
// runs that pin down one group of routines each. No state is carried from one test to the next.
class CommsJsonTest : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        // All three kinds of line break become one \n, so the original kind cannot be recovered
        // after escaping.
        QTest::newRow("Windows line break") << "a\r\nb"
                                            << "a\\nb";
        QTest::newRow("lone line feed") << "a\nb"
                                        << "a\\nb";
        QTest::newRow("lone carriage return") << "a\rb"
                                              << "a\\nb";
        QTest::newRow("tab") << "a\tb"
                             << "a\\tb";
        // The text is built from a QChar because a NUL inside an ordinary literal would end the
        // string there.
        QTest::newRow("NUL") << QString(QChar(u'\0')) + QStringLiteral("x") << "\\u0000x";
        // The literal is split on purpose: a hex escape takes every hex digit that follows, so
        // \x1f directly before b would be read as \x1fb.
        QTest::newRow("other control characters") << QString("a\x01\x1f"
                                                             "b")
                                                  << "a\\u0001\\u001Fb";
        QTest::newRow("form feed, backspace, escape, vertical tab")
            << QString("\f\b\x1b\v") << "\\u000C\\u0008\\u001B\\u000B";
        QTest::newRow("control character before a line break")
            << QString("\x02\r\n") << "\\u0002\\n";
        // A slash is left as it is, which JSON allows.
        QTest::newRow("quote and backslash") << "say \"hi\" \\o/"
                                             << "say \\\"hi\\\" \\\\o/";
        QTest::newRow("accent") << "caf\u00e9"
                                << "caf\\u00E9";
        // Escaping works on UTF-16 units, so one character outside the basic plane gives two
        // escapes, the high surrogate first.
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << "\\uD83D\\uDE00";
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeJsonString(text), escaped);
        // What is escaped reads back as the text (line breaks as one line feed).
        {
            // The escaped text is placed between quotes in a real document, so a quote or
            // backslash that was missed would break the parse or change the value.
            const auto read = object(QStringLiteral("{\"v\":\"") + escaped + QStringLiteral("\"}"));
            QString expected = text;
            // The pair has to be replaced first. Replacing the lone carriage return first would
            // turn CR LF into two line feeds.
            expected.replace(QLatin1String("\r\n"), QLatin1String("\n"))
                .replace(QLatin1Char('\r'), QLatin1Char('\n'));
            QCOMPARE(JsonGetString(read.get(), QStringLiteral("v")), expected);
        }
    }

    void parsing()
    {
        // Brackets with nothing but blanks or a tab between them are an empty array, both at the
        // top level and as a member.
        auto a = StrToJsonValue(QStringLiteral("[   ]"), QStringLiteral("c"));
        QCOMPARE(a->kind(), TJSONValue::Kind::Array);
        auto o = object(QStringLiteral("{\"list\":[   ],\"n\":1}"));
        QCOMPARE(JsonGetArray(o.get(), QStringLiteral("list"))->Count(), 0);
        auto tab = StrToJsonValue(QStringLiteral("[\t]"), QStringLiteral("c"));
        QCOMPARE(tab->kind(), TJSONValue::Kind::Array);
        // Reading stops at the first NUL and what follows is ignored. Without the NUL, trailing
        // text is an error, as the row "{} x" in parseErrors_data() shows.
        auto cut = object(QStringLiteral("{\"a\":1}") + QChar(u'\0') + QStringLiteral("garbage"));
        QCOMPARE(JsonToString(cut.get()), QStringLiteral("{\"a\":1}"));
        QCOMPARE(StrToJsonArray(QStringLiteral("  [ ]  "), QStringLiteral("c"))->Count(), 0);
        auto items =
            StrToJsonArray(QStringLiteral("[1, \"two\", [ ], {\"x\":null}]"), QStringLiteral("c"));
        // Writing drops the blanks between tokens but keeps null members and the order of the
        // items.
        QCOMPARE(JsonToString(items.get()), QStringLiteral("[1,\"two\",[],{\"x\":null}]"));
        // Valid JSON of the wrong kind raises EInvalidCast here, whereas StrToJsonObject() reports
        // a non-object as EJsonParseError. Callers that catch only one of them must know which
        // routine they use.
        QVERIFY_THROWS_EXCEPTION(EInvalidCast, StrToJsonArray(QStringLiteral("42"), "c"));

        // Members keep their order; a repeated name finds the first.
        auto dup = object(QStringLiteral("{\"b\":1,\"a\":2,\"b\":3}"));
        QCOMPARE(JsonGetInteger(dup.get(), QStringLiteral("b")).toInt(), 1);
        QCOMPARE(JsonObjectToStr(dup.get()), QStringLiteral("{\"b\":1,\"a\":2,\"b\":3}"));
        // A member of the wrong kind throws, while an absent one gives a null pointer. Callers
        // have to test for null before using the result.
        QVERIFY_THROWS_EXCEPTION(EInvalidCast, JsonGetObject(dup.get(), QStringLiteral("a")));
        QCOMPARE(JsonGetObject(dup.get(), QStringLiteral("zz")), nullptr);

        // A surrogate without its partner is written back escaped, so the text reads again
        // as the same value; a whole pair is written as it is.
        for (const char *text : {"[\"a\\ud83d\"]", "[\"\\ude00b\"]", "[\"\\ud83d\\ude00\"]"}) {
            auto first = TJSONValue::ParseJSONValue(QByteArray(text));
            QVERIFY(first);
            const QString written = first->ToJSON();
            // The trip through UTF-8 is the point of the check: a lone surrogate has no UTF-8
            // form, so it survives only if ToJSON() wrote it as an escape.
            auto again = TJSONValue::ParseJSONValue(written.toUtf8());
            QVERIFY2(again, qPrintable(written));
            QCOMPARE(again->ToJSON(), written);
        }
    }

    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asObject");
        QTest::addColumn<QString>("message");
        // The message tells two cases apart: "Unable to parse content" for text that is not one
        // complete JSON value, and "Unable to parse Json" for a valid value that is not an object.
        // The caller's context comes first in both.
        QTest::newRow("garbage") << "{not json" << false << "ctx: Unable to parse content";
        QTest::newRow("empty") << "" << false << "ctx: Unable to parse content";
        QTest::newRow("trailing text") << "{} x" << false << "ctx: Unable to parse content";
        QTest::newRow("array for an object") << "[1]" << true << "ctx: Unable to parse Json";
        QTest::newRow("number for an object") << "7" << true << "ctx: Unable to parse Json";
    }
    void parseErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, asObject);
        QFETCH(QString, message);
        QCOMPARE(parseError([&] {
                     if (asObject)
                         StrToJsonObject(text, QStringLiteral("ctx"));
                     else
                         StrToJsonValue(text, QStringLiteral("ctx"));
                 }),
                 message);
    }

    void getters_data()
    {
        // The member column is raw JSON for the member m; when it is empty the object has no such
        // member. Expected numbers are given as text so that "null" can stand for a null Variant.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("floating");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("absent") << ""
                                << ""
                                << "null"
                                << "null" << false;
        QTest::newRow("null") << "null"
                              << ""
                              << "null"
                              << "null" << false;
        // The word null in quotes is read like a real null, so a text member holding exactly that
        // word comes back empty.
        QTest::newRow("text null") << "\"null\""
                                   << ""
                                   << "null"
                                   << "null" << false;
        QTest::newRow("text abc") << "\"abc\""
                                  << "abc"
                                  << "null"
                                  << "null" << false;
        // Text that looks like a number is converted, and any number other than zero counts as
        // true.
        QTest::newRow("text 7") << "\"7\""
                                << "7"
                                << "7"
                                << "7" << true;
        // Integers are cut towards zero and not rounded: 7.9 gives 7, and the next row gives -7
        // for -7.9.
        QTest::newRow("number 7.9") << "7.9"
                                    << "7.9"
                                    << "7"
                                    << "7.9" << true;
        QTest::newRow("number -7.9") << "-7.9"
                                     << "-7.9"
                                     << "-7"
                                     << "-7.9" << true;
        // The string getter returns the number as it was written, 1e3, while the numeric getters
        // return its value, 1000.
        QTest::newRow("number 1e3") << "1e3"
                                    << "1e3"
                                    << "1000"
                                    << "1000" << true;
        // The word true counts in any case here, but other words such as yes are false.
        QTest::newRow("text TRUE") << "\"TRUE\""
                                   << "TRUE"
                                   << "null"
                                   << "null" << true;
        QTest::newRow("text 0") << "\"0\""
                                << "0"
                                << "0"
                                << "0" << false;
        QTest::newRow("text yes") << "\"yes\""
                                  << "yes"
                                  << "null"
                                  << "null" << false;
        // A JSON true has no numeric value for these getters: the integer is null, not 1.
        QTest::newRow("true") << "true"
                              << "true"
                              << "null"
                              << "null" << true;
        QTest::newRow("quoted text") << "\"a \\\"b\\\"\""
                                     << "a \"b\""
                                     << "null"
                                     << "null" << false;
        // An object read as a string comes back as text with the inner escapes undone, so the
        // result cannot be parsed again when a value contains a quote.
        QTest::newRow("object") << "{\"q\":\"x\\\"y\"}"
                                << "{\"q\":\"x\"y\"}"
                                << "null"
                                << "null" << false;
    }
    void getters()
    {
        QFETCH(QString, member);
        QFETCH(QString, string);
        QFETCH(QString, integer);
        QFETCH(QString, floating);
        QFETCH(bool, boolean);
        const auto o = object(member.isEmpty() ? QStringLiteral("{}")
                                               : QStringLiteral("{\"m\":") + member + "}");
        const QString m = QStringLiteral("m");
        // Only an absent member counts as null here. A member that is present with the value null
        // gives false, although the getters treat both alike.
        QCOMPARE(JsonIsNull(o.get(), m), member.isEmpty());
        QCOMPARE(JsonGetString(o.get(), m), string);
        const Variant i = JsonGetInteger(o.get(), m);
        QCOMPARE(i.isNull() ? QStringLiteral("null") : QString::number(i.toInt()), integer);
        const Variant f = JsonGetFloat(o.get(), m);
        QCOMPARE(f.isNull() ? QStringLiteral("null") : QString::number(f.toDouble()), floating);
        QCOMPARE(JsonGetBoolean(o.get(), m).toBool(), boolean);
        // JsonToValue() with ftInteger is null in the same rows as JsonGetInteger(). With
        // ftLargeint it gives null for each row, numbers included.
        QCOMPARE(JsonToValue(o.get(), m, ftInteger).isNull(), i.isNull());
        QVERIFY(JsonToValue(o.get(), m, ftLargeint).isNull());
    }

    void datesAndTimes()
    {
        const auto o = object(QStringLiteral(
            "{\"stamp\":\"2026-03-04T07:08:09Z\",\"day\":\"2026-03-04\",\"clock\":\"13:45\","
            "\"bad\":\"2026-02-30\",\"none\":\"\"}"));
        const TDateTime day = EncodeDate(2026, 3, 4);
        // A TDateTime counts days in its whole part and holds the time as a fraction, so one stamp
        // can be checked as a day, as a time, and as the sum of both. The hour is taken as
        // written; the Z causes no shift.
        QCOMPARE(JsonGetDate(o.get(), "stamp").toDouble(), day.value());
        QCOMPARE(JsonGetTime(o.get(), "stamp").toDouble(), EncodeTime(7, 8, 9, 0).value());
        QCOMPARE(JsonGetDateTime(o.get(), "stamp").toDouble(),
                 day.value() + EncodeTime(7, 8, 9, 0).value());
        QCOMPARE(JsonGetDate(o.get(), "day").toDouble(), day.value());
        QCOMPARE(JsonGetTime(o.get(), "clock").toDouble(), EncodeTime(13, 45, 0, 0).value());
        // Empty text and an absent member both give null instead of an error.
        QVERIFY(JsonGetDate(o.get(), "none").isNull());
        QVERIFY(JsonGetDateTime(o.get(), "absent").isNull());
        // A date in the right form that does not exist, 30 February, throws. JsonStringToDate() on
        // text that is no date at all quietly returns 0.
        QVERIFY_THROWS_EXCEPTION(Exception, JsonGetDate(o.get(), "bad"));
        QCOMPARE(JsonStringToDate(QStringLiteral("whenever")).value(), 0.0);
    }

    void envelopes()
    {
        // An empty message is left out of a failure but kept as "" in a success. The optional
        // third text is inserted as it stands, so it must already be valid JSON members.
        QCOMPARE(JsonResult(false, QString()), QStringLiteral("{ \"result\":false }"));
        QCOMPARE(JsonResult(false, QStringLiteral("No \"member\"")),
                 QStringLiteral("{ \"result\":false , \"message\":\"No \\\"member\\\"\" }"));
        QCOMPARE(JsonResult(true, QString(), QStringLiteral("\"id\":5")),
                 QStringLiteral("{ \"result\":true , \"message\":\"\" , \"id\":5 }"));
        QCOMPARE(JsonException(Exception(QStringLiteral("Broke")), QString()),
                 QStringLiteral("{ \"result\":false , \"message\":\"Broke\" }"));
        // These checks accept single quotes and extra blanks, and they also find a result nested
        // inside another object. A payload with its own false result therefore makes the whole
        // answer count as failed.
        QVERIFY(JsonResultIsFalse(QStringLiteral("{ 'result' :  false }")));
        QVERIFY(JsonResultIsFalse(QStringLiteral("{\"data\":{\"result\":false}}")));
        QVERIFY(!JsonResultIsTrue(QStringLiteral("{\"result\":false}")));
        QVERIFY(JsonResultIsTrue(JsonResult(true, QStringLiteral("ok"))));
        // The message is escaped on the way in and unescaped on the way out, so accents and quotes
        // come back unchanged.
        QCOMPARE(JsonResultMessage(JsonResult(false, QStringLiteral("caf\u00e9 \"x\""))),
                 QStringLiteral("caf\u00e9 \"x\""));
        QCOMPARE(parseError([] { JsonResultMessage(QStringLiteral("oops")); }),
                 QStringLiteral("Error in StrToJsonObject(): Unable to parse content"));
    }

    void formatters()
    {
        TJsonFormatter &f = JsonFormatter();
        QVERIFY(!f.HasValue(QVariant()).toBool());
        // An empty string counts as a value; only an invalid QVariant does not.
        QVERIFY(f.HasValue(QStringLiteral("")).toBool());
        QCOMPARE(f.FormatString(QVariant()), QVariant(QString()));
        QCOMPARE(f.FormatEmail(QStringLiteral(" a@b.org ")), QVariant(QStringLiteral("a@b.org")));
        // An invalid value stays invalid for an e-mail address, a local number would be padded,
        // and FormatString() turns it into an empty string instead.
        QVERIFY(!f.FormatEmail(QVariant()).isValid());
        // Local numbers are padded with zeros to four digits; longer ones are left uncut.
        QCOMPARE(f.FormatLocal(7), QVariant(QStringLiteral("0007")));
        QCOMPARE(f.FormatLocal(QStringLiteral("12345")), QVariant(QStringLiteral("12345")));
        // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
        QCOMPARE(f.FormatDate(QStringLiteral("1900-01-01")), QVariant(qint64(2)));
        QVERIFY(!f.FormatDate(QStringLiteral("nonsense")).isValid());
        // Found by name, as the record set calls them.
        QVariant result;
        // The name is looked up at run time, so renaming FormatLocal or hiding it from the
        // meta-object still compiles and fails only here. The argument and the result must both be
        // declared as QVariant.
        QVERIFY(QMetaObject::invokeMethod(&f, "FormatLocal", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QVariant(42))));
        QCOMPARE(result, QVariant(QStringLiteral("0042")));
    }
};

QTEST_GUILESS_MAIN(CommsJsonTest)
#include "tst_comms_json.moc"
