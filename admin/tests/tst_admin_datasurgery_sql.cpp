// The console's statement rules: which texts are queries, the browse statement with its range
// filter and quoted table, the member page's filter and the saved-statement file.

#include "admin/core/DataSurgerySql.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks the console's text, file and export functions by calling them directly, with no window
// and no database connection. A slot whose name ends in _data fills a table of cases, and Qt Test
// runs the slot of the same name without the suffix once per case. The other slots run once. No
// state is shared between slots, so they can run in any order. Texts and bytes are compared
// exactly, so blanks and line ends in the expected values count.
class AdminDataSurgerySqlTest : public QObject
{
    Q_OBJECT

private slots:
    void queryDetection_data();
    void queryDetection();
    void tableQuery_data();
    void tableQuery();
    void memberFilter();
    void savedStatementsFile();
    void dumpFormats_data();
    void dumpFormats();
    void statementForLog_data();
    void statementForLog();
};

// The keyword must be a whole word: `with t as` is a query, WITHDRAW is not. A procedure call
// counts as a statement to execute.
void AdminDataSurgerySqlTest::queryDetection_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("query");
    QTest::newRow("blanks and breaks before lower case") << "\r\n  \n select 1 from rdb$database"
                                                          << true;
    QTest::newRow("common table expression") << "with t as (select 1 a from rdb$database) "
                                                "select * from t"
                                             << true;
    QTest::newRow("update") << "UPDATE MEMBER SET LAST_NAME = 'X'" << false;
    QTest::newRow("procedure call") << "execute procedure p" << false;
    QTest::newRow("word beginning with with") << "WITHDRAW" << false;
    QTest::newRow("placeholder") << admin::SWriteSqlHere << false;
}

void AdminDataSurgerySqlTest::queryDetection()
{
    QFETCH(QString, sql);
    QFETCH(bool, query);
    QCOMPARE(admin::IsQueryStatement(sql), query);
}

void AdminDataSurgerySqlTest::tableQuery_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("sql");
    // Without an order column the range has nothing to apply to, so A and B are dropped.
    QTest::newRow("plain") << "MEMBER" << "" << "A" << "B" << "SELECT * FROM MEMBER";
    QTest::newRow("range") << "MEMBER" << "LAST_NAME" << "A" << "B"
                           << "SELECT * FROM MEMBER WHERE LAST_NAME BETWEEN 'A' AND 'B'  ORDER "
                              "BY LAST_NAME";
    // An end of one blank counts as empty, which turns BETWEEN into an equality. The quote in
    // O'Hara is doubled to stay inside the literal.
    QTest::newRow("begin only, two blanks") << "MEMBER" << "LAST_NAME" << "O'Hara" << " "
                                            << "SELECT * FROM MEMBER WHERE LAST_NAME = "
                                               "'O''Hara'  ORDER BY LAST_NAME";
    // Quotes inside the name are doubled and the whole is wrapped: Odd "Name" becomes "Odd
    // ""Name""", while MEMBER stays bare.
    QTest::newRow("odd table name quoted") << "Odd \"Name\"" << "" << "" << ""
                                           << "SELECT * FROM \"Odd \"\"Name\"\"\"";
}

void AdminDataSurgerySqlTest::tableQuery()
{
    QFETCH(QString, table);
    QFETCH(QString, orderBy);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, sql);
    QCOMPARE(admin::TableQuerySQL(table, orderBy, begin, end), sql);
}

void AdminDataSurgerySqlTest::memberFilter()
{
    admin::MemberTableFilter filter;
    // With the three groups off, CHARGE is hidden despite its 3 rows, while MEMBER_NOTE shows even
    // with a count of 0.
    filter.referral = filter.dues = filter.other = false;
    QVERIFY(admin::MemberTableShown("MEMBER_NOTE", 0, filter));
    QVERIFY(!admin::MemberTableShown("CHARGE", 3, filter));
    QVERIFY(!admin::MemberTableShown("JOB_APPLICANT", 3, filter));
    filter.dues = true;
    QVERIFY(admin::MemberTableShown("CHARGE", 3, filter));
    // The count now matters as well as the group: MEMBER_NOTE goes at 0, CHARGE stays at 1 because
    // dues is still on.
    filter.recsOnly = true;
    QVERIFY(!admin::MemberTableShown("MEMBER_NOTE", 0, filter));
    QVERIFY(admin::MemberTableShown("CHARGE", 1, filter));
}

void AdminDataSurgerySqlTest::savedStatementsFile()
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet: loading must cope with that, and storing must create
    // it.
    const QString path = dir.filePath("sub/DSurg.cds");
    QVERIFY(admin::LoadSavedStatements(path).isEmpty());
    // The first statement holds a line break, so the file cannot simply keep one statement per
    // line.
    admin::StoreSavedStatements(path, {"select 1\nfrom rdb$database", "delete from x"});
    QCOMPARE(admin::LoadSavedStatements(path),
             QStringList({"select 1\nfrom rdb$database", "delete from x"}));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // An unreadable file gives an empty list, without a message.
    QFile garbage(path);
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("not json");
    // Closing flushes the buffered text, so that the load below really meets it.
    garbage.close();
    QVERIFY(admin::LoadSavedStatements(path).isEmpty());
}

void AdminDataSurgerySqlTest::dumpFormats_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // Each column is as wide as its longest text, heading included, with one blank between: ID
    // takes 2 and NAME 4, so "a;b" gets one trailing blank.
    QTest::newRow("fixed") << int(dtFixedText) << QByteArray("ID NAME\r\n1  a;b \r\n");
    QTest::newRow("delimited, quoted when needed")
        << int(dtDelimitedText) << QByteArray("ID,NAME\r\n1,a;b\r\n");
    // The headings are row Y1 and the data starts at Y2. A semicolon separates fields in this
    // format, hence a;;b.
    QTest::newRow("sylk doubles semicolons")
        << int(dtSYLK)
        << QByteArray("ID;PTallyhall\r\nC;Y1;X1;K\"ID\"\r\nC;Y1;X2;K\"NAME\"\r\n"
                      "C;Y2;X1;K\"1\"\r\nC;Y2;X2;K\"a;;b\"\r\nE\r\n");
}

void AdminDataSurgerySqlTest::dumpFormats()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    admin::DumpTable table{{"ID", "NAME"}, {{"1", "a;b"}}};
    QCOMPARE(admin::DumpBytes(TDumpType(kind), table), bytes);
    // The value now holds both the delimiter and quotes, so it is quoted and its own quotes are
    // doubled.
    table.rows.front()[1] = "x,\"y\"";
    QCOMPARE(admin::DumpBytes(dtDelimitedText, table), QByteArray("ID,NAME\r\n1,\"x,\"\"y\"\"\"\r\n"));
    QVERIFY(admin::DumpBytes(dtHTML, {{"<b>"}, {}}).contains("<th>&lt;b&gt;</th>"));
}

// Masking is all or nothing: once a secret column is named, every literal is replaced, even the
// harmless 3 and 'x', because an insert lists its values apart from their columns. A masked number
// turns into a quoted '*****'.
void AdminDataSurgerySqlTest::statementForLog_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no secret column: as typed")
        << "update MEMBER set LAST_NAME = 'O''Neil', ADDRESS2 = '12' where MEMBER_TABLE_ID = 7"
        << "update MEMBER set LAST_NAME = 'O''Neil', ADDRESS2 = '12' where MEMBER_TABLE_ID = 7";
    QTest::newRow("password in a name of its own")
        << "update WEB_USER set WEB_PASSWORD = 'a''b c' where ID = 3"
        << "update WEB_USER set WEB_PASSWORD = '*****' where ID = '*****'";
    QTest::newRow("values listed apart from their columns")
        << "insert into T (NAME, API_TOKEN) values ('x', 'abc')"
        << "insert into T (NAME, API_TOKEN) values ('*****', '*****')";
    QTest::newRow("an ID number as a number, names with digits kept")
        << "select ADDRESS2 from MEMBER where SSN = 123456789"
        << "select ADDRESS2 from MEMBER where SSN = '*****'";
}

void AdminDataSurgerySqlTest::statementForLog()
{
    QFETCH(QString, sql);
    QFETCH(QString, logged);
    QCOMPARE(admin::StatementForLog(sql), logged);
}

QTEST_GUILESS_MAIN(AdminDataSurgerySqlTest)
#include "tst_admin_datasurgery_sql.moc"
