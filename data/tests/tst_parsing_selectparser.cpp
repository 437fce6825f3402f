// The SELECT tokenizer and parser, the double-quote fix and the SQL builder routines.

#include "data/core/SQLBuild.h"
#include "data/core/SelectParser.h"
#include "data/core/SqlParsingService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtTest>

using namespace data;

namespace {

// "NAME ALIAS" per data source, ';'-separated; a derived table shows as "(derived) ALIAS".
QString describeSources(const SqlSelect &sel)
{
    // The parts follow the order in which the parser lists the sources, so the expected strings
    // check that order as well as the names.
    QStringList parts;
    for (const auto &s : sel.sources) {
        // A derived table has its marker put in place of objectName, so the expected text does not
        // depend on what the parser stores there.
        QString name = s.derived ? QStringLiteral("(derived)") : s.objectName;
        if (!s.alias.isEmpty())
            name += u' ' + s.alias;
        parts << name;
    }
    return parts.join(u';');
}

// "expression[ AS alias]" per select-list item, '|'-separated.
QString describeItems(const SqlSelect &sel)
{
    // The AS in the result is put in here, so "M.LAST_NAME LN" and "M.LAST_NAME AS LN" both show
    // as "M.LAST_NAME AS LN".
    QStringList parts;
    for (const auto &i : sel.items)
        parts << (i.alias.isEmpty() ? i.expressionText
                                    : i.expressionText + QStringLiteral(" AS ") + i.alias);
    return parts.join(u'|');
}

} // namespace

// Checks the parsing routines on text alone, with no database. A slot whose name ends in _data
// fills a table of named rows, and Qt Test runs the slot of the same name once per row. QFETCH and
// QTEST look values up by column name and type, so a renamed column must change in both slots.
class tst_parsing_selectparser : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        // The line comment ends at the newline, so the FROM after it is a token again while the
        // FROM inside the comment is dropped.
        QTest::newRow("comments dropped")
            << "SELECT /* a, b */ A -- FROM X\nFROM T" << QStringList{"SELECT", "A", "FROM", "T"};
        // The two apostrophes must not end the literal. If they did, the "--" after them would
        // start a comment and swallow the rest.
        QTest::newRow("doubled apostrophe stays in the literal")
            << "WHERE N = 'O''Neil -- not a comment'"
            << QStringList{"WHERE", "N", "=", "'O''Neil -- not a comment'"};
        // A parameter keeps its colon and its letter case. "C=:x1" has no blanks, so the tokenizer
        // has to split "=" from ":x1" by itself.
        QTest::newRow("parameters")
            << "A = :CITY AND B = ? AND C=:x1"
            << QStringList{"A", "=", ":CITY", "AND", "B", "=", "?", "AND", "C", "=", ":x1"};
        // The SQL text is "My ""Col""".X, and the token keeps the outer and the doubled quotes as
        // written.
        QTest::newRow("quoted identifier with doubled quote")
            << "\"My \"\"Col\"\"\".X" << QStringList{"\"My \"\"Col\"\"\"", ".", "X"};
        // Without blanks the longest operator has to win: "<>" and ">=" are single tokens. The dot
        // in ".5" starts a number, unlike the dot between two names in the row above.
        QTest::newRow("numbers and operators")
            << "1.5e3<>.5||x>=0x1F" << QStringList{"1.5e3", "<>", ".5", "||", "x", ">=", "0x1F"};
        // A q-string opened with "{" ends only at "}'", so the apostrophe in "it's" is plain text.
        QTest::newRow("q-string with its own delimiter")
            << "q'{it's}' || RDB$DATABASE" << QStringList{"q'{it's}'", "||", "RDB$DATABASE"};
    }

    void tokens()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QStringList texts;
        // Only the texts are compared here; the kind and the position of a token are left out.
        for (const auto &t : tokenizeSql(sql))
            texts << t.text;
        QCOMPARE(texts, expected);
    }

    void statements_data()
    {
        // The values streamed into a row must follow these columns in number, order and type.
        // "where" and "orderBy" hold the clause without its keywords, and an empty string stands
        // for a missing clause.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sources");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<int>("selects");

        QTest::newRow("aliases with and without AS")
            << "SELECT M.LAST_NAME LN, M.FIRST_NAME AS FN, M.CITY FROM MEMBER M"
            << "MEMBER M"
            << "M.LAST_NAME AS LN|M.FIRST_NAME AS FN|M.CITY"
            << ""
            << "" << 1;
        QTest::newRow("keywords inside literals and comments")
            << "SELECT A /* FROM B */ FROM T -- WHERE X\nWHERE C = 'ORDER BY' AND D <> 'WHERE' "
               "ORDER BY A"
            << "T"
            << "A"
            << "C = 'ORDER BY' AND D <> 'WHERE'"
            << "A" << 1;
        // The kind of join leaves no trace in the list: the sources come in FROM order, with their
        // letter case as written.
        QTest::newRow("joins of every kind")
            << "select m.last_name, u.union_code from member m inner join member_union u on u.id = "
               "m.id "
               "left outer join status s on s.code = m.code right join employer e on e.code = "
               "m.employer "
               "full outer join port p on p.code = m.port cross join rdb$database"
            << "member m;member_union u;status s;employer e;port p;rdb$database"
            << "m.last_name|u.union_code"
            << ""
            << "" << 1;
        // LEFT and RIGHT are functions when a parenthesis follows and join words otherwise. The
        // row has LEFT both ways, and a mix-up would lose source C or invent one.
        QTest::newRow("LEFT as a function in a join condition")
            << "SELECT A.X FROM A JOIN B ON LEFT(B.Y, 2) = A.X LEFT JOIN C ON C.Z = RIGHT(A.X, 1)"
            << "A;B;C"
            << "A.X"
            << ""
            << "" << 1;
        // The GROUP BY and the select-list comma inside the derived table belong to the inner
        // SELECT and must not reach the outer one.
        QTest::newRow("derived table and comma join")
            << "SELECT D.CITY, D.N FROM (SELECT CITY, COUNT(*) N FROM MEMBER GROUP BY CITY) D, "
               "OPTIONS O WHERE D.N > 1"
            << "(derived) D;OPTIONS O"
            << "D.CITY|D.N"
            << "D.N > 1"
            << "" << 1;
        // Sources, items and WHERE are those of the first SELECT, while the sort belongs to the
        // whole union. Three SELECTs joined by two UNION words give the count 3.
        QTest::newRow("union with statement-wide sort")
            << "SELECT A FROM T WHERE X = 1 UNION ALL SELECT B FROM U UNION SELECT C FROM V ORDER "
               "BY 1 DESC"
            << "T"
            << "A"
            << "X = 1"
            << "1 DESC" << 3;
        // A name defined by WITH counts as an ordinary source in FROM. The UNION ALL inside R is
        // not part of the main statement, so the count stays 1.
        QTest::newRow("common table expression")
            << "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R "
               "WHERE N < 5), "
               "S AS (SELECT * FROM T) SELECT R.N FROM R JOIN S ON S.ID = R.N"
            << "R;S"
            << "R.N"
            << ""
            << "" << 1;
        // FIRST, SKIP and DISTINCT come before the select list and must not stick to its first
        // item. KIND after END is the alias of the whole CASE.
        QTest::newRow("FIRST SKIP DISTINCT and CASE")
            << "SELECT FIRST 10 SKIP (:S) DISTINCT CASE WHEN A = 1 THEN 'WHERE' ELSE 'X' END KIND, "
               "B FROM T"
            << "T"
            << "CASE WHEN A = 1 THEN 'WHERE' ELSE 'X' END AS KIND|B"
            << ""
            << "" << 1;
        // The sort text has to stop before ROWS yet keep NULLS LAST. HAVING is not reported as
        // WHERE, so that column is empty.
        QTest::newRow("GROUP BY HAVING PLAN ROWS")
            << "SELECT CITY, COUNT(*) FROM MEMBER GROUP BY CITY HAVING COUNT(*) > 1 PLAN SORT "
               "(MEMBER NATURAL) "
               "ORDER BY 2 DESC NULLS LAST, CITY ROWS 1 TO :LAST"
            << "MEMBER"
            << "CITY|COUNT(*)"
            << ""
            << "2 DESC NULLS LAST, CITY" << 1;
        // The FROM in IS NOT DISTINCT FROM opens no clause, and the FROM and WHERE of the
        // subqueries stay inside their parentheses.
        QTest::newRow("subqueries in select list and WHERE, IS DISTINCT FROM, BETWEEN")
            << "SELECT M.ID, (SELECT MAX(X) FROM U WHERE U.ID = M.ID) AS MX FROM M "
               "WHERE M.A IS NOT DISTINCT FROM M.B AND M.ID BETWEEN 1 AND 9 AND EXISTS (SELECT 1 "
               "FROM V)"
            << "M"
            << "M.ID|(SELECT MAX(X) FROM U WHERE U.ID = M.ID) AS MX"
            << "M.A IS NOT DISTINCT FROM M.B AND M.ID BETWEEN 1 AND 9 AND EXISTS (SELECT 1 FROM V)"
            << "" << 1;
        // Object names and aliases lose their quotes, but expression texts keep them because they
        // are taken as written. UNICODE_CI belongs to COLLATE and is no alias.
        QTest::newRow("quoted identifiers and collation")
            << "SELECT \"m\".\"Last Name\" \"Name\", X COLLATE UNICODE_CI FROM \"member\" \"m\" "
               "ORDER BY \"Name\""
            << "member m"
            << "\"m\".\"Last Name\" AS Name|X COLLATE UNICODE_CI"
            << ""
            << "\"Name\"" << 1;
        // The arguments of a selectable procedure are left out of its name, and one semicolon at
        // the very end is accepted.
        QTest::newRow("procedure, star and lock, final semicolon")
            << "SELECT P.*, T.* FROM GET_ROWS(:A, 'x') P JOIN T ON T.ID = P.ID FOR UPDATE OF ID "
               "WITH LOCK;"
            << "GET_ROWS P;T"
            << "P.*|T.*"
            << ""
            << "" << 1;
        QTest::newRow("OFFSET and FETCH, NEXT VALUE FOR")
            << "SELECT NEXT VALUE FOR GEN_X, A FROM T ORDER BY A OFFSET 5 ROWS FETCH NEXT 10 ROWS "
               "ONLY"
            << "T"
            << "NEXT VALUE FOR GEN_X|A"
            << ""
            << "A" << 1;
        // The parentheses around the first join do not make it a derived table, so A and B are
        // listed like plain sources.
        QTest::newRow("parenthesised join") << "SELECT A.X FROM (A JOIN B ON B.ID = A.ID) LEFT "
                                               "JOIN C ON C.ID = A.ID WHERE A.X STARTING WITH 'S'"
                                            << "A;B;C"
                                            << "A.X"
                                            << "A.X STARTING WITH 'S'"
                                            << "" << 1;
    }

    void statements()
    {
        QFETCH(QString, sql);
        // The where and orderBy members are ranges in the SQL text, so text() must get the same
        // string that was parsed.
        const SelectStatement s = parseSelect(sql);
        QTEST(describeSources(s.first()), "sources");
        QTEST(describeItems(s.first()), "items");
        QTEST(s.first().where.text(sql), "where");
        QTEST(s.orderBy.text(sql), "orderBy");
        // QTEST needs the exact type of the column, hence the cast of the size to int.
        QTEST(int(s.selects.size()), "selects");
    }

    void detailsOfParts()
    {
        // The sources are numbered from 0 in FROM order: M is 0, C is 1 and U is 2. The select
        // items run from 0 to 3 in the same way.
        const QString sql =
            "WITH C AS (SELECT 1 AS N FROM RDB$DATABASE) "
            "SELECT M.LAST_NAME, COUNT(*) OVER (PARTITION BY M.CITY) W, SUM(M.DUES) S, U.CODE "
            "FROM MEMBER M JOIN C ON C.N = 1 LEFT JOIN MEMBER_UNION U ON U.ID = M.ID "
            "ORDER BY 1, S DESC, M.CITY";
        const SelectStatement s = parseSelect(sql);
        const SqlSelect &sel = s.first();
        QVERIFY(sel.sources[1].commonTableExpression);
        // Origins: the data source of a qualified column.
        QCOMPARE(sel.items[0].source, 0);
        QCOMPARE(sel.items[0].columnName, QStringLiteral("LAST_NAME"));
        // U.CODE belongs to source 2, because the common table expression C takes number 1 like
        // any other source.
        QCOMPARE(sel.items[3].source, 2);
        // A window function is no aggregate of the statement; SUM is.
        QVERIFY(!sel.items[1].aggregate);
        QVERIFY(sel.items[2].aggregate);
        // Sort keys map to select items by position, alias and column; M.CITY is hidden.
        QCOMPARE(s.selectItemOf(s.orderItems[0]), 0);
        // ORDER BY 1 counts from one but the result counts from zero, so the first key gives 0. S
        // is found by its alias as item 2. M.CITY gives -1 although it occurs in the PARTITION BY
        // of item 1, because it is no select item itself.
        QCOMPARE(s.selectItemOf(s.orderItems[1]), 2);
        QCOMPARE(s.orderItems[1].direction, SqlSortDirection::Descending);
        QCOMPARE(s.selectItemOf(s.orderItems[2]), -1);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        // A text with only a comment has no tokens, and that is an error rather than an empty
        // statement.
        QTest::newRow("empty") << " -- nothing\n";
        QTest::newRow("no FROM") << "SELECT 1";
        // FORM could pass for an alias of A, which leaves T in the place where FROM has to stand.
        QTest::newRow("misspelt FROM") << "SELECT A FORM T";
        QTest::newRow("unterminated literal") << "SELECT A FROM T WHERE B = 'x";
        QTest::newRow("unterminated comment") << "SELECT A /* FROM T";
        QTest::newRow("unbalanced parenthesis") << "SELECT (A FROM T";
        QTest::newRow("clauses out of order") << "SELECT A FROM T ORDER BY A WHERE B = 1";
        QTest::newRow("join without condition") << "SELECT A FROM T JOIN U WHERE X = 1";
        QTest::newRow("not a SELECT") << "DELETE FROM T";
        // The final semicolon is allowed in statements_data, but nothing except the end may follow
        // it.
        QTest::newRow("text after the statement") << "SELECT A FROM T; DROP TABLE T";
    }

    void errors()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, parseSelect(sql));
    }

    void errorMessageNamesThePlace()
    {
        try {
            parseSelect("SELECT A\nFROM T\nORDER BY A WHERE B = 1");
            QFAIL("no error");
        } catch (const ESqlParseError &e) {
            QCOMPARE(
                e.Message(),
                QStringLiteral("SQL syntax error at line 3, column 12: the end of the statement "
                               "expected near \"WHERE\""));
            QCOMPARE(e.Position(), 27);
        }
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("hasAnd");
        QTest::addColumn<bool>("hasOr");
        QTest::addColumn<QStringList>("terms");
        // The AND of BETWEEN joins no conditions, so there are three terms and not four. The OR is
        // inside parentheses and does not count as one at the top.
        QTest::newRow("AND chain")
            << "A = 1 AND (B = 2 OR C = 3) AND D BETWEEN 1 AND 2" << true << false
            << QStringList{"A = 1", "(B = 2 OR C = 3)", "D BETWEEN 1 AND 2"};
        // AND binds tighter than OR, so splitting at the AND would change the meaning. The whole
        // text stays one term although hasAnd is true.
        QTest::newRow("OR at the top") << "A = 1 AND B = 2 OR C = 'AND'" << true << true
                                       << QStringList{"A = 1 AND B = 2 OR C = 'AND'"};
        QTest::newRow("CASE hides its AND") << "CASE WHEN A AND B THEN 1 END = 1" << false << false
                                            << QStringList{"CASE WHEN A AND B THEN 1 END = 1"};
    }

    void conditions()
    {
        QFETCH(QString, condition);
        const auto shape = conditionShape(condition);
        QTEST(shape.hasAnd, "hasAnd");
        QTEST(shape.hasOr, "hasOr");
        QTEST(conditionTerms(condition), "terms");
    }

    void conditionCheck()
    {
        // checkCondition has three outcomes: true for a condition, false for text without any
        // tokens, and an exception for text that is more than one condition.
        QVERIFY(checkCondition("A = 1 AND B IN (SELECT X FROM Y WHERE Z = 2)"));
        QVERIFY(!checkCondition("  /* nothing */ "));
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, checkCondition("1 = 1 ORDER BY X"));
        // Put between parentheses this text would balance, as (1 = 1) OR (1 = 1), so the condition
        // has to be parsed on its own before it is wrapped.
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, checkCondition("1 = 1) OR (1 = 1"));
        QVERIFY_THROWS_EXCEPTION(ESqlParseError,
                                 checkCondition("1 = 1 UNION SELECT PASSWD FROM USERS"));
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, checkCondition("A = 1; DROP TABLE T"));
    }

    void doubleQuotes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain literal") << "WHERE A = \"M\""
                                       << "WHERE A = 'M'";
        // The new delimiter is an apostrophe, so one inside the text has to be doubled or it would
        // end the literal early.
        QTest::newRow("apostrophe inside is doubled") << "WHERE N = \"O'Neil\""
                                                      << "WHERE N = 'O''Neil'";
        QTest::newRow("doubled double quote stands for one") << "X = \"say \"\"hi\"\"\""
                                                             << "X = 'say \"hi\"'";
        // Double quotes inside an apostrophe literal are data and stay as they are.
        QTest::newRow("inside an apostrophe literal") << "X = 'a \"b\" c'"
                                                      << "X = 'a \"b\" c'";
        // After the doubled apostrophe and the closing one the scan must be outside the literal
        // again, otherwise "z" would be left unchanged.
        QTest::newRow("doubled apostrophes before a quote") << "X = 'it''s' AND Y = \"z\""
                                                            << "X = 'it''s' AND Y = 'z'";
        // The apostrophe in the comment must not open a literal, or the "y" on the next line would
        // be taken for its contents.
        QTest::newRow("line comment") << "A -- \"x\" it's\nB = \"y\""
                                      << "A -- \"x\" it's\nB = 'y'";
        QTest::newRow("block comment") << "A /* \"x\" don't */ = \"y\""
                                       << "A /* \"x\" don't */ = 'y'";
        QTest::newRow("no double quote") << "SELECT 'a' FROM T"
                                         << "SELECT 'a' FROM T";
        QTest::newRow("empty literal") << "X = \"\""
                                       << "X = ''";
        // Only the opening quote is replaced. No closing one is added, so the text remains
        // unterminated.
        QTest::newRow("unterminated") << "X = \"abc"
                                      << "X = 'abc";
    }

    void doubleQuotes()
    {
        QFETCH(QString, sql);
        QTEST(ReplaceDoubleQuotes(sql), "expected");
    }

    void removeBlanks()
    {
        QCOMPARE(RemoveBlanks("  MEMBER  UNION TABLE "), QStringLiteral("MEMBERUNIONTABLE"));
        QCOMPARE(RemoveBlanks(""), QString());
    }

    void parseFields()
    {
        TStringList list;
        // ParseFields replaces the contents of the list, and this entry must be gone after the
        // first call.
        list.Add("OLD");
        ParseFields(u';', "MEMBER_ID;LAST_NAME;FIRST_NAME", list);
        QCOMPARE(list.toQStringList(), (QStringList{"MEMBER_ID", "LAST_NAME", "FIRST_NAME"}));
        ParseFields(u';', "ID", list);
        QCOMPARE(list.toQStringList(), QStringList{"ID"});
        // Empty parts are dropped, both between two separators and after the last one.
        ParseFields(u';', "A;;B;", list);
        QCOMPARE(list.toQStringList(), (QStringList{"A", "B"}));
    }

    void qualifiedFieldName_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("origin used") << "M.LAST_NAME"
                                     << "LAST_NAME"
                                     << "M.LAST_NAME";
        QTest::newRow("NONE") << "NONE"
                              << "LAST_NAME"
                              << "LAST_NAME";
        QTest::newRow("empty origin") << ""
                                      << "LAST_NAME"
                                      << "LAST_NAME";
        // The origin is used only when the dataset has a field of that name; otherwise the name
        // comes back as given.
        QTest::newRow("field not in the dataset") << "M.LAST_NAME"
                                                  << "CITY"
                                                  << "CITY";
    }

    void qualifiedFieldName()
    {
        QFETCH(QString, origin);
        QFETCH(QString, field);
        TClientDataSet ds;
        auto *f = new TStringField(&ds);
        f->SetFieldName("LAST_NAME");
        f->SetOrigin(origin);
        f->SetDataSet(&ds);
        QTEST(GetQualifiedFieldName(field, &ds), "expected");
        // Without a dataset there is no origin to look up, so the result is the name itself for
        // every row of the table.
        QCOMPARE(GetQualifiedFieldName(field, nullptr), field);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_parsing_selectparser)
#include "tst_parsing_selectparser.moc"
