/*
 * Checks the SQL text that the query generator writes: a small model is set up through SqlFixture,
 * gen.BuildQuery() is called and the result is compared with a full expected statement. Tables are
 * placed first, because joins and values refer to them by the name that table() returns. The
 * data-driven tests pair a _data slot, which fills the rows, with a slot that handles one row at a
 * time. Fixtures are local to a test function, so no joins, settings or recorded prompts pass from
 * one case to another. Indentation and line breaks are part of what is compared.
 */
#include "SqlFixture.h"

#include <QTest>

namespace tst_qt_sqlgen {

using querytool::testing::lines;
using querytool::testing::SqlFixture;

/// The query the dialect goldens share: People_1 left-joined to Payments_1, names grouped and
/// sorted, amounts summed and sorted down, one criteria row over a name, an amount and a
/// payment date.
void buildDialectQuery(SqlFixture &f)
{
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    // People is the left side, so people without payments stay in the result. That direction has
    // to survive in every dialect, whether as LEFT OUTER JOIN, as a (+) after the Payments_1
    // column or as the operator *=.
    f.join(people, kqbJoinLeft, payments, "ID", "PERSON_ID");
    // The bar ends a value in the filter text and is not part of it. The apostrophe exercises
    // quoting: dialects with single-quoted text must write 'O''Brien', while the double-quoted one
    // keeps O'Brien as it is.
    f.value(people, "LAST_NAME", "Last_name", kqbShowGroup, kqbSortAscending)
        ->AddFilter(1, kqbFilterEqual, "O'Brien|", false);
    // This filter is on the same criteria row as the name, but a condition on a summed value has
    // to come out in HAVING, since WHERE is applied before the rows are grouped.
    f.value(payments, "AMOUNT", "Total", kqbShowSum, kqbSortDescending)
        ->AddFilter(1, kqbFilterGT, "100|", false);
    // A hidden value adds nothing to SELECT or GROUP BY, but its filter still reaches WHERE.
    // BETWEEN takes two values from one text, split at the bar: 01/01/2020 and 12/31/2020.
    f.value(payments, "PAID_ON", "Paid", kqbHide)
        ->AddFilter(1, kqbFilterBetween, "01/01/2020|12/31/2020|", false);
}

} // namespace tst_qt_sqlgen

using namespace tst_qt_sqlgen;

// Qt Test runs the private slots as tests in declared order. A slot whose name ends in _data is
// not a test itself but supplies the rows for its partner, so both must be renamed together or
// QFETCH finds no columns.
class SqlGenTest : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void dialects_data();
    void dialects();
    void fromClause_data();
    void fromClause();
    void distinctListAndQueryType();
    void quotedNames();
    void joinLoopIsRefused();
    void expressions_data();
    void expressions();
    void events();
};

// Pins a statement with two criteria rows: conditions within a row are tied by AND, the rows by
// OR, and the condition on the sum moves to HAVING.
void SqlGenTest::workedExample()
{
    SqlFixture f;
    querytool::testing::buildWorkedExample(f);
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.sql(), lines({
                          "  SELECT People_1.LAST_NAME,",
                          "         People_1.STATE,",
                          "         SUM(Payments_1.AMOUNT)",
                          "    FROM PEOPLE People_1",
                          "         INNER JOIN PAYMENTS Payments_1",
                          "                 ON People_1.ID = Payments_1.PERSON_ID",
                          "   WHERE (((People_1.LAST_NAME STARTING WITH 'S')",
                          "     AND (People_1.STATE IN('NY', 'NJ')))",
                          "      OR ((People_1.STATUS IS NULL)))",
                          "GROUP BY People_1.LAST_NAME,",
                          "         People_1.STATE",
                          "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
                          "ORDER BY People_1.LAST_NAME ASC",
                      }));
    // The display list uses the names given to the values and not the columns, so
    // SUM(Payments_1.AMOUNT) > 100 reads Total > 100. It has one entry per condition, with the
    // HAVING one last.
    QCOMPARE(f.gen.fFilterDisplayList,
             QStringList({"Last_name STARTING WITH 'S'", "State IN('NY', 'NJ')", "Status IS NULL",
                          "Total > 100"}));
    QVERIFY(f.gen.fFilterDisplayUserList.isEmpty());
    QVERIFY(f.prompts.prompts().isEmpty());
}

// All rows describe the same query from buildDialectQuery(); they differ in aliases, quoting, date
// literals and the place of the join condition. The database enum travels as int and is cast back
// in dialects().
void SqlGenTest::dialects_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<bool>("joinsInWhere");
    QTest::addColumn<QString>("sql");
    // Selected columns get no alias here, and ORDER BY repeats the whole SUM. The name is in
    // single quotes, while the dates stand in double quotes as they were entered.
    QTest::newRow("system") << int(kqbInterBase) << false
                            << lines({
                                   "  SELECT People_1.LAST_NAME,",
                                   "         SUM(Payments_1.AMOUNT)",
                                   "    FROM PEOPLE People_1",
                                   "         LEFT OUTER JOIN PAYMENTS Payments_1",
                                   "                      ON People_1.ID = Payments_1.PERSON_ID",
                                   "   WHERE (((People_1.LAST_NAME = 'O''Brien')",
                                   "     AND (Payments_1.PAID_ON BETWEEN \"01/01/2020\" AND "
                                   "\"12/31/2020\")))",
                                   "GROUP BY People_1.LAST_NAME",
                                   "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
                                   "ORDER BY People_1.LAST_NAME ASC,",
                                   "         SUM(Payments_1.AMOUNT) DESC",
                               });
    // With the join in WHERE, FROM is a plain comma list and the join condition comes first, tied
    // to the criteria by AND. The parentheses round the criteria keep an OR between criteria rows
    // from bypassing the join. The (+) marks the side that may be missing. Dates are rewritten,
    // 12/31/2020 becoming TO_DATE('31-Dec-2020', 'dd-mon-yyyy').
    QTest::newRow("joins in where, outer marks")
        << int(kqbOracle) << true
        << lines({
               "  SELECT People_1.LAST_NAME Last_name,",
               "         SUM(Payments_1.AMOUNT) Total",
               "    FROM PEOPLE People_1,",
               "         PAYMENTS Payments_1",
               "   WHERE (People_1.ID = Payments_1.PERSON_ID (+) )",
               "     AND (((People_1.LAST_NAME = 'O''Brien')",
               "     AND (Payments_1.PAID_ON BETWEEN TO_DATE('01-Jan-2020', 'dd-mon-yyyy') AND "
               "TO_DATE('31-Dec-2020', 'dd-mon-yyyy'))))",
               "GROUP BY People_1.LAST_NAME",
               "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
               "ORDER BY People_1.LAST_NAME ASC,",
               "         SUM(Payments_1.AMOUNT) DESC",
           });
    // Columns and tables both take their alias with AS, yet GROUP BY, HAVING and ORDER BY still
    // spell out the column or the sum. Dates stay as typed, in single quotes.
    QTest::newRow("AS aliases")
        << int(kqbMSSQL) << false
        << lines({
               "  SELECT People_1.LAST_NAME AS Last_name,",
               "         SUM(Payments_1.AMOUNT) AS Total",
               "    FROM PEOPLE AS People_1",
               "         LEFT OUTER JOIN PAYMENTS AS Payments_1",
               "                      ON People_1.ID = Payments_1.PERSON_ID",
               "   WHERE (((People_1.LAST_NAME = 'O''Brien')",
               "     AND (Payments_1.PAID_ON BETWEEN '01/01/2020' AND '12/31/2020')))",
               "GROUP BY People_1.LAST_NAME",
               "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
               "ORDER BY People_1.LAST_NAME ASC,",
               "         SUM(Payments_1.AMOUNT) DESC",
           });
    // Column aliases carry the table alias as a prefix, and GROUP BY and ORDER BY use them, down
    // to SUM(Payments_1.Total) in the sort, while HAVING keeps SUM(Payments_1.AMOUNT). Inside
    // double quotes the apostrophe in O'Brien is not doubled.
    QTest::newRow("aliases by table, double-quoted text")
        << int(kqbUnknown) << false
        << lines({
               "  SELECT People_1.LAST_NAME AS People_1.Last_name,",
               "         SUM(Payments_1.AMOUNT) AS Payments_1.Total",
               "    FROM PEOPLE AS People_1",
               "         LEFT OUTER JOIN PAYMENTS AS Payments_1",
               "                      ON People_1.ID = Payments_1.PERSON_ID",
               "   WHERE (((People_1.LAST_NAME = \"O'Brien\")",
               "     AND (Payments_1.PAID_ON BETWEEN \"01/01/2020\" AND \"12/31/2020\")))",
               "GROUP BY People_1.Last_name",
               "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
               "ORDER BY People_1.Last_name ASC,",
               "         SUM(Payments_1.Total) DESC",
           });
    // The operator itself marks the outer join: the star in *= is on the side of People_1, whose
    // rows are all kept.
    QTest::newRow("mssql outer joins in where")
        << int(kqbMSSQL) << true
        << lines({
               "  SELECT People_1.LAST_NAME AS Last_name,",
               "         SUM(Payments_1.AMOUNT) AS Total",
               "    FROM PEOPLE AS People_1,",
               "         PAYMENTS AS Payments_1",
               "   WHERE (People_1.ID *= Payments_1.PERSON_ID)",
               "     AND (((People_1.LAST_NAME = 'O''Brien')",
               "     AND (Payments_1.PAID_ON BETWEEN '01/01/2020' AND '12/31/2020')))",
               "GROUP BY People_1.LAST_NAME",
               "  HAVING (((SUM(Payments_1.AMOUNT) > 100)))",
               "ORDER BY People_1.LAST_NAME ASC,",
               "         SUM(Payments_1.AMOUNT) DESC",
           });
}

void SqlGenTest::dialects()
{
    QFETCH(int, database);
    QFETCH(bool, joinsInWhere);
    SqlFixture f{TkqbDatabase(database)};
    if (joinsInWhere)
        f.model->JoinMethod = kqbJoinWhere;
    // The join method is already set on the model at this point, so it is in place when BuildQuery
    // chooses between JOIN clauses and WHERE conditions. Rows with joinsInWhere false keep the
    // fixture's default.
    buildDialectQuery(f);
    QVERIFY(f.gen.BuildQuery());
    QTEST(f.sql(), "sql");
    // Comparing the SQL alone would miss a message box shown along the way.
    QVERIFY2(f.prompts.unexpectedCount() == 0, qPrintable(f.prompts.unexpectedReport()));
}

// The scenario number selects the joins that fromClause() sets up: 0 none, 1 a chain from People
// over Payments to Types, 2 the same chain with its last join declared from Types, 3 one join with
// a handwritten condition. Both functions must agree on these numbers, as an unknown one would
// just leave People unjoined.
void SqlGenTest::fromClause_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("from");
    // A third table puts parentheses round the first join, so that the second join applies to its
    // result.
    const QString chain = lines({
        "    FROM (PEOPLE People_1",
        "         INNER JOIN PAYMENTS Payments_1",
        "                 ON People_1.ID = Payments_1.PERSON_ID)",
        "         LEFT OUTER JOIN TYPES Types_1",
        "                      ON Payments_1.TYPE_ID = Types_1.TYPE_ID",
    });
    QTest::newRow("one table") << 0 << int(kqbInterBase) << "    FROM PEOPLE People_1";
    QTest::newRow("three tables in a chain") << 1 << int(kqbInterBase) << chain;
    // The text has a single pair of parentheses, so removing them all gives the form without
    // nesting. remove() changes the string in place, hence the copy of chain.
    QTest::newRow("chain without nesting")
        << 1 << int(kqbXQuery) << QString(chain).remove(u'(').remove(u')');
    // Types is declared as the left table, but FROM already holds Payments when Types is added.
    // LEFT therefore has to turn into RIGHT to keep all rows of Types, while the ON condition
    // stays in its declared order with Types_1 first.
    QTest::newRow("left join reached from its right table")
        << 2 << int(kqbInterBase)
        << lines({
               "    FROM (PEOPLE People_1",
               "         INNER JOIN PAYMENTS Payments_1",
               "                 ON People_1.ID = Payments_1.PERSON_ID)",
               "         RIGHT OUTER JOIN TYPES Types_1",
               "                       ON Types_1.TYPE_ID = Payments_1.TYPE_ID",
           });
    // ON stands alone with a trailing space, and the lines of the added condition follow below it,
    // indented alike.
    QTest::newRow("added condition only") << 3 << int(kqbInterBase)
                                          << lines({
                                                 "    FROM PEOPLE People_1",
                                                 "         INNER JOIN PAYMENTS Payments_1",
                                                 "                 ON ",
                                                 "                 People_1.ID = "
                                                 "Payments_1.PERSON_ID",
                                                 "                 AND Payments_1.AMOUNT > 0",
                                             });
}

void SqlGenTest::fromClause()
{
    QFETCH(int, scenario);
    QFETCH(int, database);
    SqlFixture f{TkqbDatabase(database)};
    const QString people = f.table("People");
    // A plain value without sort, group or filter leaves FROM as the last clause, which is why the
    // comparison below can take everything from there to the end.
    f.value(people, "LAST_NAME", "Name");
    if (scenario == 1 || scenario == 2) {
        const QString payments = f.table("Payments");
        const QString types = f.table("Types");
        f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
        if (scenario == 1)
            f.join(payments, kqbJoinLeft, types, "TYPE_ID", "TYPE_ID");
        else
            f.join(types, kqbJoinLeft, payments, "TYPE_ID", "TYPE_ID");
    } else if (scenario == 3) {
        const QString payments = f.table("Payments");
        TkqbJoin *join = f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
        // With the default condition off, the key pair given to join() is not written; the one
        // comparison of ID with PERSON_ID in the expected text comes from the added condition.
        join->SetNoDefaultJoinCondition(true);
        join->SetAddedJoinCondition(
            "People_1.ID = Payments_1.PERSON_ID\nAND Payments_1.AMOUNT > 0");
    }
    QVERIFY(f.gen.BuildQuery());
    // QStringList::indexOf needs the regular expression to match a whole entry, so .* takes in the
    // rest of the line. A miss gives -1 and entry 0 belongs to SELECT, so a valid position is
    // above 0.
    const int from = int(f.gen.fSQL.indexOf(QRegularExpression("    FROM .*")));
    QVERIFY(from > 0);
    QTEST(lines(f.gen.fSQL.mid(from)), "from");
}

void SqlGenTest::distinctListAndQueryType()
{
    SqlFixture f;
    // The query type does not show in the generated text: the expected lines are a bare SELECT
    // with no INSERT part.
    f.step.SetQueryType(kqbInsert);
    f.step.SetIsDistinct(true);
    const QString people = f.table("People");
    f.value(people, "LAST_NAME", "Last_name", kqbShowGroup);
    // A list value is an aggregate, so STATE stays out of GROUP BY. Its alias is made from the
    // column, List_of_STATE, and not from the name States given here; it is written even though
    // LAST_NAME gets no alias.
    f.value(people, "STATE", "States", kqbShowList);
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.sql(),
             lines({
                 "  SELECT DISTINCT",
                 "         People_1.LAST_NAME,",
                 "         CAST(LIST(People_1.STATE, ', ') as varchar(8000)) List_of_STATE",
                 "    FROM PEOPLE People_1",
                 "GROUP BY People_1.LAST_NAME",
             }));
}

void SqlGenTest::quotedNames()
{
    SqlFixture f{kqbMSSQL};
    // The new column is named after an SQL keyword, which would break the statement if written
    // bare, so it must appear as [ORDER] in SELECT and in ORDER BY. The People_1 prefix in the
    // expected text relies on table 0 of the model being PEOPLE.
    querytool::testing::addField(f.model->GetTables(0), "ORDER", "Order", ftInteger, 4, 5);
    const QString people = f.table("People");
    f.value(people, "Order", "Order", kqbShow, kqbSortAscending);
    // Fields are asked for by display name and written as database columns. In this case the alias
    // needs the brackets, because First Name contains a space and FIRST_NAME does not.
    f.value(people, "First Name", "First Name");
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.sql(), lines({
                          "  SELECT People_1.[ORDER] AS [Order],",
                          "         People_1.FIRST_NAME AS [First Name]",
                          "    FROM PEOPLE AS People_1",
                          "ORDER BY People_1.[ORDER] ASC",
                      }));
}

void SqlGenTest::joinLoopIsRefused()
{
    // People joins Payments and Types, and Payments joins Types: the third join would write
    // a table that is already in the FROM clause.
    SqlFixture f;
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    const QString types = f.table("Types");
    f.value(people, "LAST_NAME", "Name");
    f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
    f.join(people, kqbJoinInner, types, "ID", "TYPE_ID");
    f.join(payments, kqbJoinInner, types, "TYPE_ID", "TYPE_ID");
    // The message has to be announced before BuildQuery runs, since the check below fails on any
    // box that was not expected.
    f.prompts.expectMessage(mrOk, "form a loop");
    QVERIFY(!f.gen.BuildQuery());
    QVERIFY2(f.prompts.unexpectedCount() == 0, qPrintable(f.prompts.unexpectedReport()));

    // A ring where every table is on both sides has no first table.
    SqlFixture g;
    // A second fixture starts without the joins and prompts of the first.
    const QString a = g.table("People");
    const QString b = g.table("Payments");
    const QString c = g.table("Types");
    g.value(a, "LAST_NAME", "Name");
    g.join(a, kqbJoinInner, b, "ID", "PERSON_ID");
    g.join(b, kqbJoinInner, c, "TYPE_ID", "TYPE_ID");
    // This join makes People a right-hand table too. In the first case People was on the left
    // only, so the FROM clause had a place to start and the refusal came from the repeated table.
    g.join(c, kqbJoinInner, a, "TYPE_ID", "ID");
    g.prompts.expectMessage(mrOk, querytool::SNoFirstTable);
    QVERIFY(!g.gen.BuildQuery());
    QVERIFY2(g.prompts.unexpectedCount() == 0, qPrintable(g.prompts.unexpectedReport()));
}

void SqlGenTest::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("tableAlias");
    QTest::newRow("field alias") << "People_1.[First Name]"
                                 << "People_1.FIRST_NAME"
                                 << "People_1";
    QTest::newRow("database column name kept") << "People_1.LAST_NAME"
                                               << "People_1.LAST_NAME"
                                               << "People_1";
    // NICK is not a known field, so it passes through unchanged and does not stop the translation
    // of the name after it.
    QTest::newRow("unknown word kept, rest translated") << "People_1.NICK || People_1.[First Name]"
                                                        << "People_1.NICK || People_1.FIRST_NAME"
                                                        << "People_1";
    QTest::newRow("keywords in capitals") << "sum(Payments_1.AMOUNT)"
                                          << "SUM(Payments_1.AMOUNT)"
                                          << "Payments_1";
    // Parentheses round the whole expression leave the text untouched, display name included, yet
    // the table alias is still found.
    QTest::newRow("parenthesised whole kept") << "(People_1.[First Name])"
                                              << "(People_1.[First Name])"
                                              << "People_1";
    // The CR LF pair must become one space, so the expression ends up on a single line.
    QTest::newRow("over two lines") << "People_1.[First Name]\r\n|| People_1.LAST_NAME"
                                    << "People_1.FIRST_NAME || People_1.LAST_NAME"
                                    << "People_1";
    QTest::newRow("no table") << "1 + 2"
                              << "1 + 2"
                              << "";
    QTest::newRow("blank") << "   "
                           << ""
                           << "";
}

void SqlGenTest::expressions()
{
    QFETCH(QString, expression);
    SqlFixture f;
    // The tables are placed so that the aliases People_1 and Payments_1 used in the rows exist.
    f.table("People");
    f.table("Payments");
    QString tableAlias;
    // ParseExpr fills tableAlias as a side result, so this check has to come before the one on the
    // alias.
    QTEST(f.gen.ParseExpr(expression, tableAlias), "sql");
    QTEST(tableAlias, "tableAlias");
}

void SqlGenTest::events()
{
    SqlFixture f;
    f.value(f.table("People"), "LAST_NAME", "Name");
    QStringList fired;
    // The entry is added before the size is tested: the first build sees 1 and cancels, the second
    // sees 2 and goes on.
    f.gen.OnBeforeQuery = [&](bool &cancel) {
        fired << "before";
        cancel = fired.size() == 1;
    };
    f.gen.OnAfterQuery = [&] { fired << "after"; };
    // A cancelled build returns false, leaves fSQL empty and does not call OnAfterQuery, which is
    // why the list below has two entries "before" but one "after".
    QVERIFY(!f.gen.BuildQuery());
    QVERIFY(f.gen.fSQL.isEmpty());
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(fired, QStringList({"before", "before", "after"}));
    QCOMPARE(f.gen.fSQL.first(), "  SELECT People_1.LAST_NAME");
}

// Supplies a main() that creates no application object. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(SqlGenTest)
#include "tst_qt_sqlgen.moc"
