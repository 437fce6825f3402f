/*
 * Pins down the exact text that DataSetRowsToJson produces. A table-driven test sends one value at
 * a time through a one-column, one-row memory provider and compares the whole output, brackets and
 * spacing included. A second test takes rows from the shared fixture and checks row order, field
 * visibility and a source without rows. Nothing is parsed back, so a change in spacing alone fails
 * the tests.
 */
#include "DataSetFixture.h"
#include "platform/dataset/DataSetJson.h"
#include "platform/dataset/Field.h"

#include <QtTest>

// QTest keeps table cells as QVariant, so addColumn and QFETCH need Variant registered as a
// metatype.
Q_DECLARE_METATYPE(Variant)

// A dataset's rows as JSON text: value forms by field type, hidden fields, the closed and the
// empty dataset.
class TestDataSetJson : public QObject
{
    Q_OBJECT

private slots:
    void valueForms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("integer") << int(ftInteger) << Variant(-42) << "-42";
        // 2^53 + 1 is the smallest positive integer a double cannot hold; written by way of a
        // double it would end in 992.
        QTest::newRow("large") << int(ftLargeint) << Variant(qint64(9007199254740993LL))
                               << "9007199254740993";
        // Whatever the workstation's separators, the C locale's point and no trailing zeros.
        QTest::newRow("decimal") << int(ftBCD) << Variant(Decimal::fromRaw(12500)) << "1.25";
        QTest::newRow("double") << int(ftFloat) << Variant(0.1) << "0.1";
        QTest::newRow("boolean") << int(ftBoolean) << Variant(true) << "true";
        QTest::newRow("null") << int(ftString) << Variant() << "null";
        QTest::newRow("blanks and controls trimmed")
            << int(ftString) << Variant(QStringLiteral("\t Smith \r\n")) << "\"Smith\"";
        QTest::newRow("escapes") << int(ftString)
                                 << Variant(QStringLiteral("a\"b\\c\r\nd\re\tf\x01g"))
                                 << "\"a\\\"b\\\\c\\nd\\ne\\tf\\u0001g\"";
        QTest::newRow("beyond ASCII") << int(ftString) << Variant(QStringLiteral("Zoë €"))
                                      << "\"Zo\\u00EB \\u20AC\"";
    }
    void valueForms()
    {
        QFETCH(int, type);
        QFETCH(Variant, value);
        QFETCH(QString, json);
        TMemoryProvider provider;
        provider.AddField(QStringLiteral("V"), TFieldType(type), type == ftString ? 30 : 0);
        provider.AddRow({value});
        TClientDataSet rows;
        rows.SetProvider(&provider);
        // The dataset was not opened above, so the call itself has to open it.
        QCOMPARE(DataSetRowsToJson(rows), QStringLiteral("[ { \"V\": ") + json + " } ]");
    }

    void rowsAndFields()
    {
        TMemoryProvider provider;
        fillProvider(provider, 2);
        TClientDataSet rows;
        rows.SetProvider(&provider);
        rows.Open();
        rows.Last();
        rows.FieldByName(QStringLiteral("DUE"))->SetVisible(false);
        // From the first row whatever the current one, hidden fields left out.
        QCOMPARE(DataSetRowsToJson(rows),
                 QStringLiteral("[ { \"ID\": 1, \"NAME\": \"Name 1\", \"AMOUNT\": 1.25 } , "
                                "{ \"ID\": 2, \"NAME\": \"Name 2\", \"AMOUNT\": 2.25 } ]"));

        TMemoryProvider none;
        fillProvider(none, 0);
        TClientDataSet empty;
        empty.SetProvider(&none);
        // The two spaces are the ones after the opening and before the closing bracket, with no
        // row between them.
        QCOMPARE(DataSetRowsToJson(empty), QStringLiteral("[  ]"));
        QVERIFY(empty.Active());
    }
};

QTEST_GUILESS_MAIN(TestDataSetJson)
#include "tst_dataset_json.moc"
