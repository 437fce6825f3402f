// Late-bound JSON objects: reads by member name and their kinds, puts by value kind, and
// handles on nested values that outlive every other handle on their document.

#include "comms/core/DispatchJson.h"
#include "comms/core/JsonUtils.h"

#include <QtTest>
#include <optional>

namespace tst_comms_dispatch {

/// What a read gave, as text for a data table: "<kind>:<text>", or "raises <class>".
QString describe(const std::function<TDispatchValue()> &read)
{
    // Only these two exception classes are turned into text. Any other leaves the function and
    // fails the test. Objects and arrays are asked about first, since value() is meant for plain
    // values.
    try {
        const TDispatchValue v = read();
        if (v.isObject())
            return QStringLiteral("object:") + v.object().toString();
        if (v.isArray())
            return QStringLiteral("array:") + v.array().toString();
        const Variant value = v.value();
        switch (value.kind()) {
        case Variant::Unassigned:
            return QStringLiteral("unassigned");
        case Variant::Null:
            return QStringLiteral("null");
        // The two integer widths are reported separately, so a table row can pin down which one a
        // number was read as.
        case Variant::Int32:
            return QStringLiteral("int32:") + value.toString();
        case Variant::Int64:
            return QStringLiteral("int64:") + value.toString();
        case Variant::Double:
            // The shortest text that reads back as the same number, so 2.5 is shown as "2.5"
            // without rounding noise.
            return QStringLiteral("double:") +
                   QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case Variant::Bool:
            return QStringLiteral("bool:") + value.toString();
        case Variant::String:
            return QStringLiteral("string:") + value.toString();
        default:
            return QStringLiteral("other:") + value.toString();
        }
    } catch (const EConvertError &) {
        return QStringLiteral("raises EConvertError");
    } catch (const ERangeError &) {
        return QStringLiteral("raises ERangeError");
    }
}

} // namespace tst_comms_dispatch

using namespace tst_comms_dispatch;

// The checks compare the text of a document, or the text that describe makes of a read, because
// kind and content both matter. Each test parses its own documents, so nothing carries over
// between tests or data rows.
class CommsDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows share one document with 13 members. A textAfter that is filled in is the expected
    // end of the document's text after the read; an empty one means that the read must not have
    // added a member.
    void reads_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("textAfter");

        const QString doc = QStringLiteral(
            R"({"n":3,"big":3000000000,"neg":-2147483647,"half":2.5,"three":3.0,"exp":1e3,)"
            "\"s\":\"say \\\"hi\\\"\",\"t\":true,\"f\":false,\"z\":null,\"o\":{\"a\":1},"
            "\"list\":[3],"
            R"("url":"lower"})");
        // Reading a name that does not exist is not free of effects: it appends the member with a
        // null value, which is why the text now ends with it.
        QTest::newRow("absent name is added as null") << doc << "count"
                                                      << "null"
                                                      << "\"count\":null}";
        QTest::newRow("small whole number") << doc << "n"
                                            << "int32:3"
                                            << "";
        // 3000000000 is above 2147483647, the largest 32-bit value, so the read changes to the
        // 64-bit kind.
        QTest::newRow("whole number beyond 32 bits") << doc << "big"
                                                     << "int64:3000000000"
                                                     << "";
        QTest::newRow("most negative 32-bit magnitude") << doc << "neg"
                                                        << "int32:-2147483647"
                                                        << "";
        QTest::newRow("fraction") << doc << "half"
                                  << "double:2.5"
                                  << "";
        // How the number is written decides the result, not its value: 3.0 raises an error
        // although it equals 3, while 2.5 reads as a double. The next row shows the same for 1e3.
        QTest::newRow("whole number written with a fraction") << doc << "three"
                                                              << "raises EConvertError"
                                                              << "";
        QTest::newRow("whole number written with an exponent") << doc << "exp"
                                                               << "raises EConvertError"
                                                               << "";
        // The text comes back with its backslashes, as it stands in the JSON source, so a caller
        // gets say \"hi\" and not say "hi".
        QTest::newRow("string keeps its quotes escaped") << doc << "s"
                                                         << "string:say \\\"hi\\\""
                                                         << "";
        QTest::newRow("true") << doc << "t"
                              << "bool:True"
                              << "";
        QTest::newRow("false") << doc << "f"
                               << "bool:False"
                               << "";
        QTest::newRow("null") << doc << "z"
                              << "null"
                              << "";
        QTest::newRow("object") << doc << "o"
                                << "object:{\"a\":1}"
                                << "";
        QTest::newRow("array") << doc << "list"
                               << "array:[3]"
                               << "";
        // The document has "url", but "URL" counts as absent and is therefore added as null.
        QTest::newRow("names are case-sensitive") << doc << "URL"
                                                  << "null"
                                                  << "\"URL\":null}";
        // size, length and typeof are answered by the handle itself. They are not looked up as
        // members, so nothing is added and the count stays at 13.
        QTest::newRow("size") << doc << "size"
                              << "int32:13"
                              << "";
        QTest::newRow("length") << doc << "length"
                                << "int32:13"
                                << "";
        QTest::newRow("typeof") << doc << "typeof"
                                << "string:object"
                                << "";
    }

    void reads()
    {
        QFETCH(QString, json);
        QFETCH(QString, member);
        QFETCH(QString, read);
        QFETCH(QString, textAfter);

        // Parsed afresh for each row, because a read can change the document.
        TDispatchJsonObject data = JsonToVariant(json);
        QCOMPARE(describe([&] { return data.Get(member); }), read);
        // Without an expected ending, the member count is checked instead, since an unwanted null
        // would raise it to 14.
        if (!textAfter.isEmpty())
            QVERIFY2(data.toString().endsWith(textAfter), qPrintable(data.toString()));
        else
            QCOMPARE(data.size(), 13);
    }

    void arrayItems()
    {
        TDispatchJsonObject data =
            JsonToVariant(QStringLiteral("{\"list\":[3,\"a\\\"b\",true,null,{\"k\":2},[1,2]]}"));
        TDispatchJsonArray list = data.Get(QStringLiteral("list")).array();
        QCOMPARE(list.length(), 6);
        // Array items read numbers as doubles, even a whole 3. Get on an object member gives int32
        // for the same digits.
        QCOMPARE(describe([&] { return list.item(0); }), QStringLiteral("double:3"));
        QCOMPARE(describe([&] { return list.item(1); }), QStringLiteral("string:a\\\"b"));
        QCOMPARE(describe([&] { return list.item(2); }), QStringLiteral("bool:True"));
        QCOMPARE(describe([&] { return list.item(3); }), QStringLiteral("null"));
        QCOMPARE(describe([&] { return list.item(4); }), QStringLiteral("object:{\"k\":2}"));
        QCOMPARE(describe([&] { return list.item(5); }), QStringLiteral("array:[1,2]"));
        // With six items, 6 is the first index past the end. It raises an error, as -1 does, and
        // unlike an absent member name it adds nothing.
        QCOMPARE(describe([&] { return list.item(6); }), QStringLiteral("raises ERangeError"));
        QCOMPARE(describe([&] { return list.item(-1); }), QStringLiteral("raises ERangeError"));
        QCOMPARE(list.toString(), QStringLiteral("[3,\"a\\\"b\",true,null,{\"k\":2},[1,2]]"));

        // The text is parsed before it is added, and the result is a handle on the new item.
        QCOMPARE(describe([&] { return list.add(QStringLiteral("{\"x\":1}")); }),
                 QStringLiteral("object:{\"x\":1}"));
        QCOMPARE(list.length(), 7);
        QVERIFY_THROWS_EXCEPTION(EJsonParseError, list.add(QStringLiteral("{bad")));
        // A text that does not parse leaves the array as it was.
        QCOMPARE(list.length(), 7);
        // The array sits in the document: the root's text shows what was added.
        QVERIFY(data.toString().endsWith(QStringLiteral("{\"x\":1}]}")));
    }

    // Text that parses as an object or array is stored as that structure; other text is stored as
    // a JSON string. The rows with a handle leave the text column empty because they take their
    // value from the source document in puts.
    void puts_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("kind"); // 0 Variant, 1 object handle, 2 array handle
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");

        // The text is parsed and written anew, so the blanks around and inside it are gone from
        // the stored form.
        QTest::newRow("text that is a JSON object") << "v" << 0 << " {\"a\": [1]} "
                                                    << "{\"a\":[1]}";
        QTest::newRow("text that is a JSON array") << "v" << 0 << "[1,2]"
                                                   << "[1,2]";
        QTest::newRow("text that starts with a brace but does not parse") << "v" << 0 << "{bad"
                                                                          << "\"{bad\"";
        QTest::newRow("a lone brace is text") << "v" << 0 << "{"
                                              << "\"{\"";
        QTest::newRow("plain text") << "v" << 0 << "x\"y"
                                    << "\"x\\\"y\"";
        QTest::newRow("an object handle is copied") << "v" << 1 << ""
                                                    << "{\"k\":1,\"a\":[7]}";
        QTest::newRow("an array handle is copied") << "v" << 2 << ""
                                                   << "[7]";
        QTest::newRow("a new member") << "fresh" << 0 << "t"
                                      << "\"t\"";
    }

    void puts()
    {
        QFETCH(QString, member);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, stored);

        TDispatchJsonObject data = JsonToVariant(QStringLiteral(R"({"v":0})"));
        TDispatchJsonObject source = JsonToVariant(QStringLiteral(R"({"k":1,"a":[7]})"));
        // Kind 1 puts the whole source object and kind 2 only its array "a". Any other kind puts
        // the text column as a Variant.
        if (kind == 1)
            data.Put(member, source);
        else if (kind == 2)
            data.Put(member, source.Get(QStringLiteral("a")));
        else
            data.Put(member, Variant(text));
        QVERIFY2(
            data.toString().contains(QLatin1Char('"') + member + QStringLiteral("\":") + stored),
            qPrintable(data.toString()));
        // A copy: changing the source afterwards leaves the stored value alone.
        source.Put(QStringLiteral("k"), Variant(2));
        // Only the object row can show this, because "k" lies in the object and not in the array.
        // The stored copy must keep 1 after the source has changed to 2.
        if (kind == 1)
            QVERIFY(data.toString().contains(QStringLiteral("{\"k\":1,")));
    }

    void putsByValueKind()
    {
        TDispatchJsonObject data = JsonToVariant(QStringLiteral(R"({"v":"old"})"));
        // Every put overwrites the same member, so each result depends on the put before it
        // whenever a value is ignored.
        const auto put = [&](const Variant &value) {
            data.Put(QStringLiteral("v"), value);
            return data.toString();
        };
        // Too large for 32 bits, so it shows that the 64-bit value is written without being cut
        // off.
        QCOMPARE(put(Variant(qint64(5000000000))), QStringLiteral(R"({"v":5000000000})"));
        QCOMPARE(put(Variant(7)), QStringLiteral(R"({"v":7})"));
        QCOMPARE(put(Variant(true)), QStringLiteral(R"({"v":true})"));
        QCOMPARE(put(Variant(2.5)), QStringLiteral(R"({"v":2.5})"));
        QCOMPARE(put(Variant(Decimal::fromString(QStringLiteral("12.34")))),
                 QStringLiteral(R"({"v":12.34})"));
        QCOMPARE(put(Variant::null()), QStringLiteral(R"({"v":null})"));
        // Kinds with no JSON counterpart change nothing.
        QCOMPARE(put(Variant(QByteArray("raw"))), QStringLiteral(R"({"v":null})"));
        // An unassigned Variant is not the same as Variant::null(): it is ignored, whereas null is
        // stored.
        QCOMPARE(put(Variant()), QStringLiteral(R"({"v":null})"));
        // An empty handle stores null.
        data.Put(QStringLiteral("v"), Variant(1));
        data.Put(QStringLiteral("v"), TDispatchJsonObject());
        QCOMPARE(data.toString(), QStringLiteral(R"({"v":null})"));
    }

    // A read of size, length or typeof is answered by the handle, so a member stored under such a
    // name could not be read back with Get. Put refuses these names and toString with an exception
    // and leaves the document alone.
    void reservedNamesCannotBePut()
    {
        TDispatchJsonObject data = JsonToVariant(QStringLiteral(R"({"v":1})"));
        for (const char *name : {"size", "length", "typeof", "toString"}) {
            try {
                data.Put(QLatin1String(name), Variant(2));
                // Reached only if Put raised nothing; the name in the failure tells which one was
                // accepted.
                QFAIL(name);
            } catch (const Exception &e) {
                QVERIFY2(e.Message().startsWith(QStringLiteral("TDispatchJsonObject: ")),
                         qPrintable(e.Message()));
            }
        }
        QCOMPARE(data.toString(), QStringLiteral(R"({"v":1})"));
    }

    void parseFailures()
    {
        try {
            // Valid JSON, but an array: JsonToVariant accepts only an object at the top and
            // reports anything else as a parse error.
            JsonToVariant(QStringLiteral("[1]"));
            QFAIL("no error");
        } catch (const EJsonParseError &e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Error in StrToJsonObject(): Unable to parse Json"));
        }
        QVERIFY_THROWS_EXCEPTION(EJsonParseError, JsonToVariant(QStringLiteral("{bad")));
    }

    void nestedHandlesOutliveTheirRoot()
    {
        // Held in an optional so that the root handle can be destroyed in the middle of the test
        // while the nested handles live on.
        std::optional<TDispatchJsonObject> root =
            JsonToVariant(QStringLiteral(R"({"outer":{"list":[{"k":"v"},2]},"x":1})"));
        TDispatchJsonObject outer = root->Get(QStringLiteral("outer")).object();
        TDispatchJsonArray list = outer.Get(QStringLiteral("list")).array();
        TDispatchJsonObject first = list.item(0).object();

        // Replacing a value that handles point into keeps it alive for them.
        root->Put(QStringLiteral("outer"), Variant(5));
        QCOMPARE(root->toString(), QStringLiteral(R"({"outer":5,"x":1})"));
        root.reset();
        // Assigning an empty handle lets go of the object that held the list.
        outer = TDispatchJsonObject();

        // Only the array handle and the object taken from it are left.
        QCOMPARE(list.length(), 2);
        QCOMPARE(list.item(1).value().toDouble(), 2.0);
        QCOMPARE(first.Get(QStringLiteral("k")).value().toString(), QStringLiteral("v"));
        // The remaining handle can still change the array, not just read it.
        list.add(QStringLiteral("[3]"));
        QCOMPARE(list.toString(), QStringLiteral(R"([{"k":"v"},2,[3]])"));
        // Now the array handle is the last one left, and it must keep the nested items alive by
        // itself.
        first = TDispatchJsonObject();
        QCOMPARE(list.item(2).array().item(0).value().toDouble(), 3.0);
    }

    // The unwrap functions give the object or array behind a handle, and null when the value is of
    // another kind, so callers have to check the result.
    void unwrap()
    {
        TDispatchJsonObject data = JsonToVariant(QStringLiteral(R"({"o":{},"a":[]})"));
        QCOMPARE(JsonUnwrap(data), data.JsonObject());
        QVERIFY(JsonUnwrap(data.Get(QStringLiteral("a"))) == nullptr);
        QVERIFY(JsonArrayUnwrap(data.Get(QStringLiteral("a"))) != nullptr);
        QVERIFY(JsonArrayUnwrap(Variant(1)) == nullptr);

        // A handle that does not own its object leaves it to the caller.
        TJSONObject mine;
        mine.AddPair(QStringLiteral("k"), std::make_unique<TJSONNumber>(4));
        {
            // The false means that the handle does not own the object. An owning one would delete
            // mine at the end of this block, although it is a local variable that is destroyed on
            // its own.
            TDispatchJsonObject view = JsonObjectToVariant(&mine, false);
            QCOMPARE(view.Get(QStringLiteral("k")).value().toInt(), 4);
        }
        // Read after the handle is gone, to show that the object and its one pair are still there.
        QCOMPARE(mine.Count(), 1);
    }
};

// These tests use no widgets, so a main function without a GUI application is enough.
QTEST_GUILESS_MAIN(CommsDispatchTest)
#include "tst_comms_dispatch.moc"
