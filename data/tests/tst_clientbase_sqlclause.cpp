// The clause splitter: keywords only as whole words outside literals, comments and
// parentheses; clause text as written; assembly in SQL order.

#include "data/core/zbvSQLClause.h"

#include <QtTest>

namespace {
// Joins the clause's lines and collapses runs of white space, so split() compares the words of a
// clause and not its line breaks or outer blanks. The parser itself keeps those blanks, as the
// assembly tests below show.
QString flat(const TSQLClause &clause)
{
    return clause.toQStringList().join(u' ').simplified();
}
} // namespace

// Follows the splitter through its whole path: SetSQL takes the statement, Parse divides it into
// clauses, and a clause setter puts the SQL together again. The clause and the trimming routine
// are also tested on their own.
class TestClauseSplitter : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("sql");
        // The expected texts must stand in the same order as the kinds array in split(), which has
        // the order clause before having. A clause the statement lacks is expected as an empty
        // string.
        QTest::addColumn<QStringList>("clauses"); // select, from, where, group, order, having
        QTest::newRow("two lines, mixed case literal kept")
            << "select ID, LAST_NAME\nfrom MEMBER where LAST_NAME = 'McKay'"
            << QStringList{"ID, LAST_NAME", "MEMBER", "LAST_NAME = 'McKay'", "", "", ""};
        // An underscore belongs to the word, so neither FROM_DATE here nor DATE_FROM in the next
        // row may end the select list.
        QTest::newRow("FROM_DATE is no FROM")
            << "SELECT FROM_DATE FROM PERIODS WHERE FROM_DATE > :D"
            << QStringList{"FROM_DATE", "PERIODS", "FROM_DATE > :D", "", "", ""};
        QTest::newRow("column ending in FROM")
            << "SELECT DATE_FROM , X FROM T" << QStringList{"DATE_FROM , X", "T", "", "", "", ""};
        QTest::newRow("keyword inside a literal")
            << "SELECT 'where from' AS W FROM T WHERE A = 'order by x'"
            << QStringList{"'where from' AS W", "T", "A = 'order by x'", "", "", ""};
        QTest::newRow("subquery keywords stay in their clause")
            << "select A, (select max(B) from U where U.K = T.K) as M from T where A in (select A "
               "from V)"
            << QStringList{"A, (select max(B) from U where U.K = T.K) as M",
                           "T",
                           "A in (select A from V)",
                           "",
                           "",
                           ""};
        QTest::newRow("comments are skipped")
            << "SELECT A /* from nowhere */ FROM T -- where not\nWHERE B = 1"
            << QStringList{"A /* from nowhere */", "T -- where not", "B = 1", "", "", ""};
        // The two blanks in "GROUP  BY" must still make one keyword, and the closing semicolon
        // must not end up in the order clause.
        QTest::newRow("group, having and order in SQL order")
            << "SELECT K, COUNT(*) FROM T GROUP  BY K HAVING COUNT(*) > 1 ORDER BY 2 DESC;"
            << QStringList{"K, COUNT(*)", "T", "", "K", "2 DESC", "COUNT(*) > 1"};
        QTest::newRow("join with lower-case keywords")
            << "select m.ID from MEMBER m join EMPLOYER e on e.ID = m.EMPLOYER_ID order by m.ID"
            << QStringList{
                   "m.ID", "MEMBER m join EMPLOYER e on e.ID = m.EMPLOYER_ID", "", "", "m.ID", ""};
        QTest::newRow("double-quoted literal holding a keyword")
            << "SELECT A FROM T WHERE B = \"x where y\""
            << QStringList{"A", "T", "B = \"x where y\"", "", "", ""};
    }

    void split()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, clauses);
        TzbvSQLParser parser;
        parser.SetSQL(sql);
        parser.Parse();
        const TSQLToken kinds[] = {selectlist,    from,          where,
                                   groupbyclause, orderbyclause, havingclause};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(flat(parser.SQLClause(kinds[i])), clauses[i]);
    }

    void assembleWritesKeywordLinesInSqlOrder()
    {
        TzbvSQLParser parser;
        parser.SetSQL(QStringLiteral("select ID\nfrom MEMBER where Last_Name = 'Lee' order by ID"));
        // The handlers are attached before Parse. Counts of 1 at the end therefore show that Parse
        // does not assemble and that SetHaving does so once.
        int before = 0, after = 0;
        parser.OnBeforeAssemble = [&](TObject *) { ++before; };
        parser.OnAfterAssemble = [&](TObject *) { ++after; };
        parser.Parse();
        parser.SetHaving({QStringLiteral("COUNT(*) > 0")});
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        const QStringList lines = parser.SQL().toQStringList();
        QCOMPARE(lines.first(), QStringLiteral("SELECT"));
        // The having clause was added last but must still come before ORDER BY in the finished
        // statement.
        QVERIFY(lines.indexOf(QStringLiteral("HAVING")) <
                lines.indexOf(QStringLiteral("ORDER BY")));
        // A parsed clause keeps its case and the blanks around it, so the line carries a space at
        // both ends.
        QVERIFY(lines.contains(QStringLiteral(" Last_Name = 'Lee' ")));
        QVERIFY(lines.contains(QStringLiteral("WHERE")));
    }

    void whereClauseSetterDropsBlankLinesAndAssembles()
    {
        TzbvSQLParser parser;
        parser.SetSQL(QStringLiteral("SELECT A FROM T"));
        parser.Parse();
        // Two of the four lines are blank, one made of spaces and one empty, so two lines are
        // left. The setter also rewrites SQL() without a further call.
        parser.SetWhereClause({QStringLiteral("A = 1"), QStringLiteral("   "), QString(),
                               QStringLiteral("AND B = 2")});
        QCOMPARE(parser.WhereClause().Count(), 2);
        QCOMPARE(parser.SQL().toQStringList(),
                 (QStringList{"SELECT", " A ", "FROM", " T", "WHERE", "A = 1", "AND B = 2"}));
        // The text form keeps blank lines, as a parse leaves them.
        TSQLClause clause(where);
        // The same text gives three lines through SetTextStr, which keeps the empty one, and two
        // through SetText, which drops it.
        clause.SetTextStr(QStringLiteral("A\n\nB"));
        QCOMPARE(clause.Count(), 3);
        clause.SetText(QStringLiteral("A\n\nB"));
        QCOMPARE(clause.Count(), 2);
        QCOMPARE(clause.Token(), QStringLiteral("WHERE"));
    }

    void trimLeftDropsControlCharacters()
    {
        // Tab, blank, carriage return and line feed are removed on the left, while the blanks
        // inside and at the end stay.
        QCOMPARE(TrimLeft(QStringLiteral("\t \r\n x y ")), QStringLiteral("x y "));
    }
};

QTEST_GUILESS_MAIN(TestClauseSplitter)
#include "tst_clientbase_sqlclause.moc"
