/*
 * Checks how SQL scripts are cut into statements, first with small hand-written scripts and then
 * with the schema scripts built into the program. The built-in scripts must be in order, must each
 * yield a statement, and must survive being joined into a modification row and cut again.
 */
#include "schema/SchemaMaintenance.h"
#include "schema/SqlScript.h"

#include <QtTest>

class TestSqlScript : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void builtInScriptsAreOrdered();
    void shippedRowsSplitBackIntoTheScriptsStatements();
};

void TestSqlScript::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("plain") << "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);"
                           << QStringList{"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"};
    // A semicolon inside quotes ends nothing, and the doubled quote does not close the literal, so
    // the first statement keeps both of its inner semicolons.
    QTest::newRow("terminator inside literal and identifier")
        << "INSERT INTO A VALUES ('a;b''c;');\nSELECT \"X;Y\" FROM A;"
        << QStringList{"INSERT INTO A VALUES ('a;b''c;')", "SELECT \"X;Y\" FROM A"};
    // The expected list has no COMMIT: the splitter drops that statement along with the comments.
    QTest::newRow("comments dropped")
        << "/* one; two */ CREATE TABLE A (X INTEGER); -- trailing; note\nCOMMIT;"
        << QStringList{"CREATE TABLE A (X INTEGER)"};
    // While the caret is the terminator, the semicolon after X = 1 belongs to the procedure body.
    // The SET TERM lines themselves are not returned.
    QTest::newRow("set term around a procedure")
        << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^\nSET TERM ; ^\nSELECT 1 FROM "
           "RDB$DATABASE;"
        << QStringList{"CREATE PROCEDURE P AS BEGIN X = 1; END", "SELECT 1 FROM RDB$DATABASE"};
    QTest::newRow("last statement without terminator")
        << "SELECT 1 FROM RDB$DATABASE" << QStringList{"SELECT 1 FROM RDB$DATABASE"};
}

void TestSqlScript::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(schema::splitSqlScript(script), statements);
}

void TestSqlScript::builtInScriptsAreOrdered()
{
    const auto scripts = schema::schemaScripts();
    QVERIFY(scripts.size() >= 4);
    QCOMPARE(scripts.first().first, QStringLiteral("001_security.sql"));
    // Names compare as text, which is why the number is padded: 10_ would sort before 9_. The
    // strict comparison also rejects duplicates.
    for (int i = 1; i < scripts.size(); ++i)
        QVERIFY(scripts.at(i - 1).first < scripts.at(i).first);
    for (const auto &script : scripts)
        QVERIFY2(!schema::splitSqlScript(script.second).isEmpty(), qPrintable(script.first));
}

void TestSqlScript::shippedRowsSplitBackIntoTheScriptsStatements()
{
    // A row joins its script's statements with "^"; cutting the row again must give each
    // statement whole, whatever carets sit in its literals or comments.
    const auto scripts = schema::schemaScripts();
    const QList<schema::ModificationRecord> rows = schema::shippedModifications();
    // Must hold before the loop, which uses one index for both lists.
    QCOMPARE(rows.size(), scripts.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(schema::splitCaretScript(rows.at(i).statement),
                 schema::splitSqlScript(scripts.at(i).second));
}

QTEST_GUILESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"
