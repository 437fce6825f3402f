/*
 * Runs report templates through the report engine and compares the text that comes out. The
 * evaluate helper tokenizes the template lines, reads the tokens against the report's current row
 * and returns the report's cOutput, so a template's errors show up as ordinary output text. Most
 * checks sit in the templates table, which uses the first sample row; the other tests move the
 * cursor, fix the clock, feed the totals row by row or give a memo a width. Totals depend on call
 * order: fields and values are set up and reset before the rows are added.
 */
#include "ReportFixture.h"

#include "platform/core/SettableEnvironment.h"
#include "platform/core/SysUtils.h"
#include "reportwriter/core/kzwTextWrap.h"

#include <QDateTime>
#include <QTest>

namespace tst_rw_tokens {

using namespace reportwriter::testing;
using reportwriter::MemoryRows;

/// Rows with a text, a nullable phone, a memo and an integer column.
MemoryRows sampleRows()
{
    // The values are picked for the expectations below: "b" and "B" differ in case alone, Phone is
    // null in the first and third rows, and Dues adds up to 4 + 6 + 8 = 18.
    return MemoryRows({{"Name", ftString, QString(), ftUnknown},
                       {"Phone", ftString, QString(), ftUnknown},
                       {"Notes", ftMemo, QString(), ftUnknown},
                       {"Dues", ftInteger, QString(), ftUnknown}},
                      {{"b", QVariant(), "first\r\nsecond", 4},
                       {"B", "555-0100", "", 6},
                       {"a", QVariant(), QVariant(), 8}});
}

/// The output of a template for the current row.
QStringList evaluate(TkzwReport &report, const QStringList &lines)
{
    // ReadTokens gets no memo here; memoObjectIsWrappedToItsWidth passes one in the same place to
    // have its text wrapped.
    QList<TKzwTokenData> tokens;
    report.cInput = lines;
    const int count = report.Tokenize(lines, tokens);
    report.ReadTokens(tokens, count, nullptr);
    return report.cOutput;
}

} // namespace tst_rw_tokens

using namespace tst_rw_tokens;

class TokensTest : public QObject
{
    Q_OBJECT

private slots:
    void templates_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("output");
        QTest::newRow("plain") << QStringList{"Roster"} << QStringList{"Roster"};
        QTest::newRow("column in other case")
            << QStringList{"Name: [NAME]."} << QStringList{"Name: b."};
        QTest::newRow("at sign inside a word")
            << QStringList{"mail@home [Name]"} << QStringList{"mail@home b"};
        QTest::newRow("empty line") << QStringList{"[Name]", "", "x"} << QStringList{"b", "", "x"};
        // The first row's Notes hold a line break, so one template line gives two output lines,
        // and the leading text stays on the first.
        QTest::newRow("memo column")
            << QStringList{"Notes: [Notes]"} << QStringList{"Notes: first", "second"};
        // Phone is null in the first row, so everything between the tildes goes, the space
        // included, while "Tel" and the final period stand outside the block and stay.
        QTest::newRow("block with a null column")
            << QStringList{"Tel@IsData~ [Phone]~."} << QStringList{"Tel."};
        QTest::newRow("percent prints nothing")
            << QStringList{"[Name]@Percent([Dues])%"} << QStringList{"b%"};
        // An error takes the place of the whole output: the "Total " before the sign is not kept.
        QTest::newRow("lone at sign")
            << QStringList{"Total @"} << QStringList{"#Error: Invalid function name"};
        QTest::newRow("bad column")
            << QStringList{"[Nope] x"} << QStringList{"#Error: [Nope] is an invalid field name"};
        QTest::newRow("closing bracket missing")
            << QStringList{"a [Name"} << QStringList{"#Error: Closing field bracket is missing"};
        QTest::newRow("opening bracket missing")
            << QStringList{"Name]"} << QStringList{"#Error: Opening field bracket is missing"};
        QTest::newRow("opening parenthesis missing")
            << QStringList{"@Sum[Dues]"} << QStringList{"#Error: Opening parenthesis is missing"};
        QTest::newRow("closing parenthesis missing")
            << QStringList{"@Sum([Dues]"} << QStringList{"#Error: Closing parenthesis is missing"};
        QTest::newRow("block opening missing")
            << QStringList{"a", "@IsData [Name]"}
            << QStringList{"#Error: Opening @IsData delimitor ( ~ ) is missing"};
        QTest::newRow("block never closed")
            << QStringList{"@IsData~[Name]", "b"}
            << QStringList{"#Error: Closing @IsData delimitor ( ~ ) is missing"};
        QTest::newRow("nested block")
            << QStringList{"@IsData~a @IsData~b~"}
            << QStringList{"#Error: An @IsData function cannot be used within an @IsData "
                           "function"};
        // The good first line is dropped as well, and this message carries the line number, which
        // the two-line block errors above do not.
        QTest::newRow("error on the second of three lines")
            << QStringList{"[Name]", "x [Bad]", "@PageNo"}
            << QStringList{"#Error: [Bad] is an invalid field name (line 2)"};
    }

    void templates()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, output);
        // Declared before the report, which keeps working through the pointer it is given, so the
        // rows are destroyed after it.
        MemoryRows rows = sampleRows();
        TkzwReport report;
        report.SetDataQuery(&rows);
        report.SetupTotalFields();
        QCOMPARE(evaluate(report, lines), output);
    }

    void blockWithAValue()
    {
        MemoryRows rows = sampleRows();
        // The second row has a phone, so the block that vanished in the templates table is printed
        // here.
        rows.Next();
        TkzwReport report;
        report.SetDataQuery(&rows);
        QCOMPARE(evaluate(report, {"Tel@IsData~ [Phone]~."}), QStringList{"Tel 555-0100."});
    }

    void dateTimeAndPages()
    {
        SettableEnvironment environment;
        EnvironmentScope scope(environment);
        const QDateTime moment(QDate(2026, 3, 14), QTime(9, 26));
        environment.setNow(moment);
        MemoryRows rows = sampleRows();
        TkzwReport report;
        report.SetDataQuery(&rows);
        report.PageNo = 2;
        report.PageCount = 5;
        const TDateTime value = TDateTime::fromDateTime(moment);
        // The expected text is formatted from the same fixed moment, so neither the real clock nor
        // a spelled-out date format enters the comparison.
        QCOMPARE(evaluate(report, SplitTextLines("@date\r\n@time")),
                 (QStringList{FormatDateTime("ddddd", value), FormatDateTime("t", value)}));
        QCOMPARE(evaluate(report, {"Page @PageNo of @PageCount"}), QStringList{"Page 2 of 5"});
        QVERIFY(report.IsPageCount);
    }

    void totals()
    {
        MemoryRows rows = sampleRows();
        TkzwReport report;
        report.SetDataQuery(&rows);
        report.SetupTotalFields();
        // The output of this first pass is ignored. It puts the six totals before the report ahead
        // of SetupTotalValues, ResetTotalValues and the loop that adds the rows.
        evaluate(report, {"@Sum([Dues]) @Min([Name]) @Max([Name]) @Count([Phone]) @Avg([Dues])"
                          " @Sum([Name])"});
        report.SetupTotalValues();
        report.ResetTotalValues(true, 1, 11);
        // With no row added yet an average is empty, as there is nothing to divide by, while a sum
        // is already 0.
        QCOMPARE(evaluate(report, {"@Avg([Dues])|@Sum([Dues])"}), QStringList{"|0"});
        for (rows.First(); !rows.Eof(); rows.Next())
            report.UpdateTotalValues();
        // Strings compare by character codes: capitals come first. Nulls are counted.
        QCOMPARE(evaluate(report, {"@Sum([Dues]) @Min([Name]) @Max([Name]) @Count([Phone]) "
                                   "@Avg([Dues]) @Sum([Name])."}),
                 QStringList{"18 B b 3 6 ."});
        // A group level that no record reached.
        report.fDisplayLevel = 2;
        // The rows were added before the display level changed, and level 2 still shows the empty
        // state: 0 for the sum, nothing for the average.
        QCOMPARE(evaluate(report, {"@Sum([Dues])|@Avg([Dues])"}), QStringList{"0|"});
        QCOMPARE(report.ReadValue(kzwTokenSum, 9), QString("#Error: Field #9 does not exist"));
        // A later reset of a group level keeps the report's level.
        report.fDisplayLevel = 1;
        report.ResetTotalValues(false, 1, 11);
        QCOMPARE(evaluate(report, {"@Sum([Dues])"}), QStringList{"18"});
    }

    void filterDescriptions()
    {
        MemoryRows rows = sampleRows();
        TkzwReport report;
        report.SetDataQuery(&rows);
        report.fFilterDisplayList = {"Status = A", "Dues>5", "a\\b"};
        report.fFilterDisplayUserList = {"Mine"};
        // The label is one line closed by a period: the equals sign gets extra spaces, a backslash
        // turns into a semicolon, and "Dues>5" is left as it is.
        QCOMPARE(evaluate(report, {"@FilterLabel"}), QStringList{"Status  =  A ; Dues>5;  a; b ."});
        QCOMPARE(evaluate(report, {"@UserFilterLabel"}), QStringList{"Mine."});
        QCOMPARE(evaluate(report, {"Filters: @FilterMemo"}),
                 (QStringList{"Filters: Status = A", "Dues>5", "a\\b"}));
    }

    void memoObjectIsWrappedToItsWidth()
    {
        MemoryRows rows = sampleRows();
        TkzwReport report;
        report.SetDataQuery(&rows);
        // Ten-point text measures six pixels a character by default; 15 pixels are kept free.
        const int index = report.AddMemo("M", {"one two three four"}, 0, 0, 20, 15 + 6 * 9);
        // The width leaves 6 * 9 = 54 pixels, nine characters. "one two" takes seven and fits, but
        // "three four" would take ten, so those words go on separate lines.
        auto *memo = qobject_cast<TkqbMemo *>(report.GetObjects(index));
        report.cInput = memo->Memo();
        const int count = report.Tokenize(report.cInput, memo->Tokens);
        QVERIFY(report.ReadTokens(memo->Tokens, count, memo));
        QCOMPARE(report.cOutput, (QStringList{"one two", "three", "four"}));
    }
};

// No application object is created, so these tests must stay free of widgets and of anything else
// that needs one.
QTEST_APPLESS_MAIN(TokensTest)
#include "tst_rw_tokens.moc"
