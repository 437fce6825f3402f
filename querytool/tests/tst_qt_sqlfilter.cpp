/*
 * Checks how filter text is turned into SQL conditions, first one condition at a time through
 * FormatFilter and then inside whole statements through BuildQuery. The table-driven tests pass a
 * column simply called C, so the expected text shows the operator, the quoting and the joining of
 * several values. The later tests add values and filters to a fixture step and compare the
 * complete statement, the readable filter lists or the message shown on refusal. Comparisons are
 * exact, including blanks and line layout.
 */
#include "SqlFixture.h"

#include <QTest>

namespace tst_qt_sqlfilter {

using querytool::testing::lines;
using querytool::testing::SqlFixture;

} // namespace tst_qt_sqlfilter

using namespace tst_qt_sqlfilter;

// The slots up to parameterAnswers call the formatter directly; those after it go through a full
// build, where prompts, select list, grouping and criteria meet.
class SqlFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void formatFilter_data();
    void formatFilter();
    void parameterAnswers_data();
    void parameterAnswers();
    void promptCarrierAndDisplay();
    void promptNamesInStatement();
    void promptNamedLikeAKeyword();
    void customTruncatedAndHaving();
    void statementsTheEngineRefuses_data();
    void statementsTheEngineRefuses();
};

void SqlFilterTest::formatFilter_data()
{
    // Database, operator and field type travel as int and are cast back in the test. A firebird
    // value of 0 stands for no version given, and condition is the full text expected for column
    // C.
    QTest::addColumn<int>("database");
    QTest::addColumn<int>("oper");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("having");
    QTest::addColumn<int>("firebird");
    QTest::addColumn<QString>("condition");
    const int ib = kqbInterBase;
    // Lists, repeated columns and ranges.
    QTest::newRow("text list") << ib << int(kqbFilterEqual) << int(ftString) << "A|B|" << false << 0
                               << "C IN('A', 'B')";
    // In a WHERE, several texts are gathered into one list instead of repeating the column.
    QTest::newRow("text not in") << ib << int(kqbFilterNotEqual) << int(ftString) << "A|B|" << false
                                 << 0 << "C NOT IN('A', 'B')";
    // Numbers repeat the column where texts would use IN: "1|2|" splits at the bars into 1 and 2,
    // and the last bar merely ends the second value.
    QTest::newRow("numbers or") << ib << int(kqbFilterEqual) << int(ftInteger) << "1|2|" << false
                                << 0 << "C = 1 OR C = 2";
    // Joined by AND, because with OR the condition would hold for any number: 1 differs from 2,
    // and 2 differs from 1.
    QTest::newRow("numbers not equal") << ib << int(kqbFilterNotEqual) << int(ftInteger) << "1|2|"
                                       << false << 0 << "C <> 1 AND C <> 2";
    // With version 307 the generator picks the operator that also keeps rows where the column is
    // null; a plain <> yields unknown for those and drops them.
    QTest::newRow("not equal on firebird") << ib << int(kqbFilterNotEqual) << int(ftInteger) << "1|"
                                           << false << 307 << "C IS DISTINCT FROM 1";
    // The same two texts as in the first row, but for a HAVING they are written as repeated
    // comparisons.
    QTest::newRow("text in having") << ib << int(kqbFilterEqual) << int(ftString) << "A|B|" << true
                                    << 0 << "C = 'A' OR C = 'B'";
    // STARTING WITH takes a single operand, so a second value needs the column again.
    QTest::newRow("starting with two")
        << ib << int(kqbFilterStartingWith) << int(ftString) << "A|B|" << false << 0
        << "C STARTING WITH 'A' OR C STARTING WITH 'B'";
    QTest::newRow("later dates repeat the column")
        << ib << int(kqbFilterGT) << int(ftDate) << "01/01/2020|06/01/2020|" << false << 0
        << "C > \"01/01/2020\" OR C > \"06/01/2020\"";
    // The two values are the ends of one range here, not alternatives joined by OR.
    QTest::newRow("between text") << ib << int(kqbFilterBetween) << int(ftString) << "a|m|" << false
                                  << 0 << "C BETWEEN 'a' AND 'm'";
    QTest::newRow("not between numbers") << ib << int(kqbFilterNotBetween) << int(ftInteger)
                                         << "1|5|" << false << 0 << "C NOT BETWEEN 1 AND 5";
    QTest::newRow("between dates")
        << ib << int(kqbFilterBetween) << int(ftDate) << "01/01/2020|12/31/2020|" << false << 0
        << "C BETWEEN \"01/01/2020\" AND \"12/31/2020\"";
    // Special values.
    // Date literals per dialect.
    QTest::newRow("date with a time")
        << ib << int(kqbFilterLT) << int(ftDateTime) << "01/15/2024 13:45:00|" << false << 0
        << "C < \"01/15/2024 13:45:00\"";
    // The input month has one digit; the literal is rewritten with two, between pound signs.
    QTest::newRow("pound-quoted date") << int(kqbAccess) << int(kqbFilterEqual) << int(ftDate)
                                       << "1/15/2024|" << false << 0 << "C = #01/15/2024#";
    // The same date in year-month-day order, as the DATE literal wants it.
    QTest::newRow("typed date literal") << int(kqbFlashFiler) << int(kqbFilterEqual) << int(ftDate)
                                        << "1/15/2024|" << false << 0 << "C = DATE'2024-01-15'";
    // The month is spelled as a short English name to match the mon part of the format mask.
    QTest::newRow("oracle date") << int(kqbOracle) << int(kqbFilterEqual) << int(ftDate)
                                 << "1/15/2024|" << false << 0
                                 << "C = TO_DATE('15-Jan-2024', 'dd-mon-yyyy')";
    QTest::newRow("date that is none kept in its literal")
        << ib << int(kqbFilterEqual) << int(ftDate) << "x\" OR 1=1 --|" << false << 0
        << "C = \"x\"\" OR 1=1 --\"";
    QTest::newRow("null") << ib << int(kqbFilterEqual) << int(ftString) << "@NULL|" << false << 0
                          << "C IS NULL";
    // The lower-case spelling is accepted too, and the unequal operator turns the test into IS NOT
    // NULL.
    QTest::newRow("not null") << ib << int(kqbFilterNotEqual) << int(ftString) << "@null|" << false
                              << 0 << "C IS NOT NULL";
    // The blank at the end belongs to the expected text; trimming it here would fail the
    // comparison.
    QTest::newRow("blank") << ib << int(kqbFilterEqual) << int(ftString) << "@BLANK|" << false << 0
                           << "C = '' ";
    // A date has no empty text to compare with, so blank is written as a null test.
    QTest::newRow("blank date is null")
        << ib << int(kqbFilterEqual) << int(ftDate) << "@BLANK|" << false << 0 << "C IS NULL";
    // Without the @ the word covers both cases, null and empty text, whereas @BLANK on a text
    // tests for the empty one alone.
    QTest::newRow("blank or null") << ib << int(kqbFilterEqual) << int(ftString) << "BLANK|"
                                   << false << 0 << "C IS NULL OR C = '' ";
    // The negated pair is joined by AND, since a value must be neither of the two.
    QTest::newRow("neither blank nor null")
        << ib << int(kqbFilterNotEqual) << int(ftString) << "@EMPTY|" << false << 0
        << "C IS NOT NULL AND C <> '' ";
    // Null cannot be matched through a list or an equals sign, so it gets its own IS NULL next to
    // the ordinary comparison.
    QTest::newRow("value or null") << ib << int(kqbFilterEqual) << int(ftString) << "A|@NULL|"
                                   << false << 0 << "C = 'A' OR C IS NULL";
    QTest::newRow("space") << ib << int(kqbFilterEqual) << int(ftString) << "SPACE|" << false << 0
                           << "C = ' '";
    // The expected day is a constant, so the fixture has to keep today at 01/15/2024.
    QTest::newRow("today") << ib << int(kqbFilterEqual) << int(ftDate) << "today|" << false << 0
                           << "C = \"01/15/2024\"";
    // The month containing 01/15/2024 begins on 01/01/2024, and one day less gives 12/31/2023.
    QTest::newRow("date token") << ib << int(kqbFilterGE) << int(ftDate) << "@MONTHBEGIN_MINUS_1|"
                                << false << 0 << "C >= \"12/31/2023\"";
    // The name inside the token is written bare, so the engine compares two columns and not a
    // column with a text.
    QTest::newRow("field reference") << ib << int(kqbFilterEqual) << int(ftInteger)
                                     << "@FIELD('People_1.ID')|" << false << 0 << "C = People_1.ID";
    // The text between the apostrophes goes in as it stands, without the quotes a date would get;
    // the blanks inside the parentheses are dropped.
    QTest::newRow("literal") << ib << int(kqbFilterGT) << int(ftDate)
                             << "@LITERAL( 'CURRENT_DATE - 7' )|" << false << 0
                             << "C > CURRENT_DATE - 7";
    // Patterns.
    QTest::newRow("like") << ib << int(kqbFilterLike) << int(ftString) << "smi|" << false << 0
                          << "C LIKE '%smi%'";
    // A wildcard typed by the user is taken as the whole pattern, so no further ones are put
    // around it.
    QTest::newRow("like with its own wildcard") << ib << int(kqbFilterNotLike) << int(ftString)
                                                << "smi%|" << false << 0 << "C NOT LIKE 'smi%'";
    // This dialect's wildcard is the asterisk, again placed on both sides.
    QTest::newRow("access wildcard") << int(kqbAccess) << int(kqbFilterLike) << int(ftString)
                                     << "smi|" << false << 0 << "C LIKE '*smi*'";
    // Typed values never leave their literal.
    QTest::newRow("apostrophe") << ib << int(kqbFilterEqual) << int(ftString) << "O'Brien|" << false
                                << 0 << "C = 'O''Brien'";
    // The leading apostrophe is doubled, so the rest, semicolons and comment dashes included,
    // remains part of one text.
    QTest::newRow("statement in a value")
        << ib << int(kqbFilterEqual) << int(ftString) << "'); DELETE FROM MEMBER; --|" << false << 0
        << "C = '''); DELETE FROM MEMBER; --'";
    // This dialect encloses text in double quotes, so here it is the double quote that has to be
    // doubled.
    QTest::newRow("double quote in double-quoted text")
        << int(kqbUnknown) << int(kqbFilterEqual) << int(ftString) << "a\"b|" << false << 0
        << "C = \"a\"\"b\"";
    // The bracket matters in names but not in a text held by apostrophes, so it is left single.
    QTest::newRow("bracket in bracket-named dialect")
        << int(kqbMSSQL) << int(kqbFilterContaining) << int(ftString) << "x]y|" << false << 0
        << "C CONTAINING 'x]y'";
    // Input that does not read as a number is quoted whole, which keeps OR 1=1 from becoming a
    // condition of its own.
    QTest::newRow("condition typed into a number") << ib << int(kqbFilterEqual) << int(ftInteger)
                                                   << "1 OR 1=1|" << false << 0 << "C = '1 OR 1=1'";
    // A recognised truth value is written bare and keeps its spelling; the row below shows other
    // input being quoted.
    QTest::newRow("truth value") << ib << int(kqbFilterEqual) << int(ftBoolean) << "True|" << false
                                 << 0 << "C = True";
    QTest::newRow("condition typed into a truth value")
        << ib << int(kqbFilterEqual) << int(ftBoolean) << "1 OR 1=1|" << false << 0
        << "C = '1 OR 1=1'";
    // A sign and a decimal point still count as a number, so no quotes are added.
    QTest::newRow("decimal number")
        << ib << int(kqbFilterLE) << int(ftFloat) << "-12.5|" << false << 0 << "C <= -12.5";
}

void SqlFilterTest::formatFilter()
{
    QFETCH(int, database);
    QFETCH(int, oper);
    QFETCH(int, type);
    QFETCH(QString, filter);
    QFETCH(bool, having);
    // The dialect is chosen when the fixture is built, so each row gets a fresh one.
    SqlFixture f{TkqbDatabase(database)};
    QFETCH(int, firebird);
    // Set before FormatFilter runs, because the version decides between <> and IS DISTINCT FROM.
    f.gen.FirebirdVersion = firebird;
    QTEST(f.gen.FormatFilter("C", filter, TkqbFilterOper(oper), TFieldType(type),
                             having ? kqbFilterHaving : kqbFilterWhere),
          "condition");
}

void SqlFilterTest::parameterAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("condition");
    QTest::newRow("empty integer") << int(ftInteger) << ""
                                   << "C = 0";
    QTest::newRow("empty date") << int(ftDate) << ""
                                << "C = \"01/01/2000\"";
    QTest::newRow("empty text") << int(ftString) << ""
                                << "C = ''";
    // Switches can still hang on the stored line; the blank and everything from \T on must not
    // reach the value.
    QTest::newRow("default with switches") << int(ftString) << "NY \\T//H"
                                           << "C = 'NY'";
    // Each apostrophe of the answer is doubled, so the whole of it is compared as one text.
    QTest::newRow("hostile answer") << int(ftString) << "x' OR 'a'='a"
                                    << "C = 'x'' OR ''a''=''a'";
}

void SqlFilterTest::parameterAnswers()
{
    QFETCH(int, type);
    QFETCH(QString, answer);
    SqlFixture f;
    // Stored directly as a name=answer line, which is the form the generator collects, so no
    // prompt is involved.
    f.gen.fParams.Add("Prompt=" + answer);
    // The default x appears in none of the expected conditions: a stored answer takes precedence
    // even when it is empty.
    QTEST(f.gen.FormatFilter("C", "[Prompt]=x|", kqbFilterEqual, TFieldType(type), kqbFilterWhere),
          "condition");
}

void SqlFilterTest::promptCarrierAndDisplay()
{
    SqlFixture f;
    // Makes the unequal filter on State come out as IS DISTINCT FROM.
    f.gen.FirebirdVersion = 307;
    const QString people = f.table("People");
    TkqbQueryValue *name = f.value(people, "LAST_NAME", "Last_name");
    TkqbQueryValue *cutoff = f.value("", "[Cutoff]", "Cutoff");
    // The value has no table column to take a type from. Set to date, its answer is written as a
    // quoted date in the select list.
    cutoff->SetDataType(ftDate);
    // The first row only carries the prompt into the select list.
    cutoff->AddFilter(1, kqbFilterEqual, "[Cutoff]=01/15/2024|", false);
    name->AddFilter(2, kqbFilterStartingWith, "[Name]=S|", false);
    // Hidden, so the column is filtered on but missing from the select list.
    f.value(people, "STATE", "State", kqbHide)->AddFilter(2, kqbFilterNotEqual, "NY|", false);
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.sql(), lines({
                          "  SELECT People_1.LAST_NAME,",
                          "         \"01/15/2024\"",
                          "    FROM PEOPLE People_1",
                          "   WHERE (((People_1.LAST_NAME STARTING WITH 'S')",
                          "     AND (People_1.STATE IS DISTINCT FROM 'NY')))",
                      }));
    // The description uses captions instead of column names and spells the operator out, and the
    // carrier's filter leaves no entry in it.
    QCOMPARE(f.gen.fFilterDisplayList,
             QStringList({"Last_name STARTING WITH 'S'", "State IS NOT EQUAL TO 'NY'"}));
    QCOMPARE(f.gen.fFilterDisplayUserList, QStringList());
}

void SqlFilterTest::promptNamesInStatement()
{
    SqlFixture f;
    const QString people = f.table("People");
    // The marker is replaced together with the apostrophes around it; otherwise the quoted answer
    // would end up in a second pair of quotes.
    f.value("", "':State'", "Quoted");
    // Begins with the name of the prompt but is a longer name, so it must come through unchanged.
    f.value("", ":State_Code", "Longer");
    f.value(people, "STATE", "State")->AddFilter(1, kqbFilterEqual, "[State]=NY|", false);
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.sql(), lines({
                          "  SELECT 'NY',",
                          "         :State_Code,",
                          "         People_1.STATE",
                          "    FROM PEOPLE People_1",
                          "   WHERE (((People_1.STATE = 'NY')))",
                      }));
}

// A question named after a word of the statement changes only the column that carries it.
void SqlFilterTest::promptNamedLikeAKeyword()
{
    {
        // Each block has its own fixture, so the second statement starts without the tables and
        // prompts of the first.
        SqlFixture f;
        const QString people = f.table("People");
        // Replacing the word From across the finished statement would destroy its FROM clause; the
        // answer may appear in the condition alone.
        f.value(people, "STATE", "State")->AddFilter(1, kqbFilterEqual, "[From]=NY|", false);
        QVERIFY(f.gen.BuildQuery());
        QCOMPARE(f.sql(), lines({
                              "  SELECT People_1.STATE",
                              "    FROM PEOPLE People_1",
                              "   WHERE (((People_1.STATE = 'NY')))",
                          }));
    }
    {
        SqlFixture f;
        const QString people = f.table("People");
        f.value(people, "LAST_NAME", "Last_name")
            ->AddFilter(1, kqbFilterStartingWith, "[Select]=S|", false);
        // The caption, expression and prompt share one name. The filter supplies the answer, which
        // takes the place of the expression in the select list and adds no condition.
        f.value("", "[From]", "From")->AddFilter(1, kqbFilterEqual, "[From]=NY|", false);
        // No filter defines this prompt, so there is no answer to insert and the bare name is left
        // once the brackets are gone.
        f.value("", "[Where]", "Where");
        QVERIFY(f.gen.BuildQuery());
        QCOMPARE(f.sql(), lines({
                              "  SELECT People_1.LAST_NAME,",
                              "         'NY',",
                              "         Where",
                              "    FROM PEOPLE People_1",
                              "   WHERE (((People_1.LAST_NAME STARTING WITH 'S')))",
                          }));
    }
}

void SqlFilterTest::customTruncatedAndHaving()
{
    SqlFixture f;
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
    // A custom filter is a complete condition: it goes between the parentheses as written, without
    // the column in front.
    f.value(people, "LAST_NAME", "Name", kqbShowGroup)
        ->AddFilter(1, kqbFilterCustom, "People_1.STATUS IN ('A', 'R')|", false);
    // The last argument asks for the time to be cut off, which wraps the column in the cast of its
    // first 11 characters. The value is grouped by but not shown, so it appears under GROUP BY in
    // its plain form and not in the select list.
    f.value(payments, "PAID_ON", "Paid", kqbHideGroup)
        ->AddFilter(1, kqbFilterLT, "02/01/2024|", true);
    // A filter on an aggregate cannot stand in a WHERE, so it moves to the HAVING.
    f.value(payments, "AMOUNT", "Count", kqbShowCount)->AddFilter(2, kqbFilterGE, "3|", false);
    // In the select list the LIST call carries a separator and an alias; in the HAVING the same
    // value is written without either.
    f.value(people, "STATE", "States", kqbShowList)
        ->AddFilter(2, kqbFilterContaining, "NY|", false);
    QVERIFY(f.gen.BuildQuery());
    // Four filters are split by kind: the two on grouped values form the WHERE, the two on
    // aggregates the HAVING.
    QCOMPARE(f.sql(),
             lines({
                 "  SELECT People_1.LAST_NAME,",
                 "         COUNT(Payments_1.AMOUNT),",
                 "         CAST(LIST(People_1.STATE, ', ') as varchar(8000)) List_of_STATE",
                 "    FROM PEOPLE People_1",
                 "         INNER JOIN PAYMENTS Payments_1",
                 "                 ON People_1.ID = Payments_1.PERSON_ID",
                 "   WHERE (((People_1.STATUS IN ('A', 'R'))",
                 "     AND (Cast(SUBSTRING(cast(Payments_1.PAID_ON as varchar(20)) FROM 1 for 11) "
                 "as Date) < \"02/01/2024\")))",
                 "GROUP BY People_1.LAST_NAME,",
                 "         Payments_1.PAID_ON",
                 "  HAVING (((COUNT(Payments_1.AMOUNT) >= 3)",
                 "     AND (CAST(LIST(People_1.STATE) as varchar(8000)) CONTAINING 'NY')))",
             }));
}

void SqlFilterTest::statementsTheEngineRefuses_data()
{
    QTest::addColumn<int>("oper");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");
    // Each would be written as SQL the engine refuses: "AND ()", "BETWEEN 'a'" and a range
    // followed by a stray "AND 'c'".
    QTest::newRow("empty custom filter")
        << int(kqbFilterCustom) << "|" << querytool::SEmptyCustomFilter("State");
    // Blanks alone count as empty, so the text has to be trimmed before it is tested.
    QTest::newRow("blank custom filter")
        << int(kqbFilterCustom) << "   |" << querytool::SEmptyCustomFilter("State");
    QTest::newRow("between with one value")
        << int(kqbFilterBetween) << "a|" << querytool::SBetweenNeedsTwoValues("State");
    // There are two entries, but null cannot be the end of a range, so just one usable value is
    // left.
    QTest::newRow("not between with one value and null")
        << int(kqbFilterNotBetween) << "a|@NULL|" << querytool::SBetweenNeedsTwoValues("State");
    // Too many values are refused as well; a range takes exactly two.
    QTest::newRow("between with three values")
        << int(kqbFilterBetween) << "a|m|z|" << querytool::SBetweenNeedsTwoValues("State");
}

void SqlFilterTest::statementsTheEngineRefuses()
{
    QFETCH(int, oper);
    QFETCH(QString, filter);
    QFETCH(QString, message);
    SqlFixture f;
    const QString people = f.table("People");
    // An unfiltered value beside the faulty one; the message must name State, the value that
    // carries the filter.
    f.value(people, "LAST_NAME", "Name");
    f.value(people, "STATE", "State")->AddFilter(1, TkqbFilterOper(oper), filter, false);
    // Has to be queued before the build, because the message is shown and answered while
    // BuildQuery runs.
    f.prompts.expectMessage(mrOk, message);
    // The refusal comes back as false after the message, not as an exception.
    QVERIFY(!f.gen.BuildQuery());
    QCOMPARE(f.prompts.messageTexts(), QStringList{message});
}

// The generated .moc has to be included at the end, since the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_APPLESS_MAIN(SqlFilterTest)
#include "tst_qt_sqlfilter.moc"
