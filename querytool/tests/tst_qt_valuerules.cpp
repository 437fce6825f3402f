// The rules of the value editor and the filter dialog: commands and their value rows, the
// refused blank and null tokens, the stored filter, the kind a filter opens as, the
// special-date defaults and the expression insertion.

#include "querytool/core/kqbValueEdit.h"

#include <QTest>

using namespace kqbvalue;

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name, which then runs once per row. The tests keep no state in the class, so none
// depends on another having run.
class ValueRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // With the third argument true the rows that still fit keep their text, so three typed values
    // cut to the two of a between become 1 and 2. With false the same call gives two empty rows.
    void commandChangeKeepsFirstRows()
    {
        const QStringList typed = {"1", "2", "3"};
        QCOMPARE(CommandValueRows(kqbFilterBetween), 2);
        QCOMPARE(ResizeValues(typed, CommandValueRows(kqbFilterBetween), true),
                 (QStringList{"1", "2"}));
        QCOMPARE(ResizeValues(typed, 2, false), (QStringList{"", ""}));
        // Distinct from shares the list entry of not equal, while a number without an entry gives
        // -1, which a caller must check before using it as an index.
        QCOMPARE(CommandEntry(kqbFilterDistinctFrom), int(kqbFilterNotEqual));
        QCOMPARE(CommandEntry(18), -1);
        QCOMPARE(CommandTexts().value(kqbFilterCustom), QStringLiteral("Custom"));
    }

    void specialValues_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("null greater") << int(kqbFilterGT) << "@NULL"
                                      << "Error: Cannot use \"@NULL\" with the [Is Greater Than] "
                                         "command";
        QTest::newRow("blank between") << int(kqbFilterBetween) << "blank"
                                       << "Error: Cannot use \"blank\" with the [Is Between] "
                                          "command";
        QTest::newRow("null equal") << int(kqbFilterEqual) << "@NULL"
                                    << "";
        QTest::newRow("empty like") << int(kqbFilterNotLike) << "@EMPTY"
                                    << "";
        QTest::newRow("plain greater") << int(kqbFilterGT) << "10"
                                       << "";
    }

    // The value under test sits in the second row behind a null string, so a check that stopped at
    // the first row would fail here. The message repeats the value as typed, and an empty message
    // means it is accepted.
    void specialValues()
    {
        QFETCH(int, command);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(SpecialValueError(command, {QString(), value}), message);
    }

    void storedFilter()
    {
        // The text starts with the command's number, 1 for between and 0 for equal, and a bar
        // closes each part. The empty middle value is dropped, giving 1|1|9| and not 1|1||9|.
        QStringList values = {"1", "", "9"};
        QCOMPARE(ComposeFilter(kqbFilterBetween, values), QStringLiteral("1|1|9|"));
        values = {"null", "Nil", "x"};
        QCOMPARE(ComposeFilter(kqbFilterEqual, values), QStringLiteral("0|BLANK|BLANK|x|"));
        // The list is changed in place: null and Nil, whatever their case, come back as BLANK, so
        // the caller's rows match what was stored.
        QCOMPARE(values, (QStringList{"BLANK", "BLANK", "x"}));
        // When no row holds more than white space the result is empty, without even the command
        // number.
        values = {" ", ""};
        QCOMPARE(ComposeFilter(kqbFilterEqual, values), QString());
    }

    void openingKind_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << int(fkQuestion) << "";
        QTest::newRow("blank lower case") << "@blank" << int(fkSpecial) << "@BLANK";
        QTest::newRow("field") << "@field('MEMBER_1.CITY')" << int(fkField) << "MEMBER_1.CITY";
        QTest::newRow("literal") << "@LITERAL('CURRENT_DATE - 30')" << int(fkLiteral)
                                 << "CURRENT_DATE - 30";
        QTest::newRow("value") << "Smith" << int(fkValue) << "Smith";
    }

    // FilterKindOf returns the kind and fills its second argument with the text to show, stripped
    // of the @FIELD or @LITERAL wrapper. FieldFilterValue goes the other way and doubles an
    // apostrophe, so O'X becomes @FIELD('O''X').
    void openingKind()
    {
        QFETCH(QString, filter);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QString seen;
        QCOMPARE(int(FilterKindOf(filter, seen)), kind);
        QCOMPARE(seen, shown);
        QCOMPARE(FieldFilterValue("O'X"), QStringLiteral("@FIELD('O''X')"));
    }

    void specialDefaults_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("relative");
        QTest::addColumn<int>("plusMinus");
        QTest::addColumn<int>("count");
        // PlusMinus is 0 for plus, 1 for minus and 2 for no offset, in which case the count is 0.
        QTest::newRow("quarter end minus 10") << "@QUARTEREND_MINUS_10" << 4 << 1 << 10;
        QTest::newRow("month end alone") << "@MONTHEND" << 2 << 2 << 0;
        QTest::newRow("today plus 5") << "@TODAY_PLUS_5" << 0 << 0 << 5;
        // Relative is 0 here as it is for @TODAY, so that number alone does not name the base
        // word.
        QTest::newRow("this period minus 2") << "@THISPERIOD_MINUS_2" << 0 << 1 << 2;
    }

    /// Taken apart and composed again, a special default is what was stored.
    void specialDefaults()
    {
        QFETCH(QString, stored);
        QFETCH(int, relative);
        QFETCH(int, plusMinus);
        QFETCH(int, count);
        const TzbvSpecialDefault parsed = ParseSpecialDefault(stored);
        QCOMPARE(parsed.Relative, relative);
        QCOMPARE(parsed.PlusMinus, plusMinus);
        QCOMPARE(parsed.Count, count);
        QCOMPARE(ComposeSpecialDefault(parsed), stored);
    }

    void expressionInsertion()
    {
        int caret = 0;
        // Spaces are added on the sides that touch other text. One letter, a space, the 16
        // characters of the name and a space put the caret at 19, just before the plus sign.
        QCOMPARE(InsertExpressionText("a+b", 1, 0, "[ORDERS].[TOTAL]", caret),
                 QStringLiteral("a [ORDERS].[TOTAL] +b"));
        QCOMPARE(caret, 19);
        QCOMPARE(InsertExpressionText("x", 0, 0, "UPPER", caret), QStringLiteral("UPPER x"));
        QCOMPARE(InsertExpressionText("", 0, 0, "+", caret), QStringLiteral("+"));
        // The third argument is the length of the selection, so the b is replaced. The spaces
        // around it are reused and not doubled, which leaves the caret at 2 + 2 = 4.
        QCOMPARE(InsertExpressionText("a b c", 2, 1, "||", caret), QStringLiteral("a || c"));
        QCOMPARE(caret, 4);
    }

    void parametersAndTypes()
    {
        // A name found twice is listed once, with its brackets, and a bracket that is not closed
        // gives no name.
        QCOMPARE(BracketedNames({"=[City]", "[City] OR [Zip]", "[open"}),
                 (QStringList{"[City]", "[Zip]"}));
        QCOMPARE(ProposedControlType(ftInteger), QStringLiteral("I"));
        QCOMPARE(ProposedControlType(ftBCD), QStringLiteral("N"));
        QCOMPARE(ProposedControlType(ftTimeStamp), QStringLiteral("D"));
        QCOMPARE(ProposedControlType(ftString), QStringLiteral("T"));
        QVERIFY(IgnoreTimesApplies(ftDate) && !IgnoreTimesApplies(ftString));
        QVERIFY(MultipleAllowed(kqbFilterNotEqual) && !MultipleAllowed(kqbFilterBetween));
    }
};

QTEST_MAIN(ValueRulesTest)
#include "tst_qt_valuerules.moc"
