// The SQL parsing service: questions and rewrites, each rewrite run on a fresh database.

#include "data/core/SqlParsingService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>
#include <memory>

using namespace data;

// Makes the enum known to the meta-type system, so that criteria_data can use it as a column and
// criteria can fetch it. The sort instruction has no such declaration and travels through its
// table as an int.
Q_DECLARE_METATYPE(TWhereConjunction)

class tst_parsing_service : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // One connection shared by the slots. It is opened in initTestCase, and cleanupTestCase
    // detaches it before the database object goes away.
    fb::Attachment m_attachment;

    // Named parameters become '?' with their values in order, as the client library wants them.
    std::vector<fb::Value> bind(const QString &sql, const QVariantMap &params, QString &native)
    {
        std::vector<fb::Value> values;
        native = sql;
        const auto tokens = tokenizeSql(sql);
        // The tokens are walked from last to first, because a replacement changes the length of
        // the text. Working backwards, the begin and end of the tokens still to come stay valid.
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (it->kind != SqlTokenKind::Parameter)
                continue;
            // Names are turned to upper case, so the keys in params must be upper case too.
            // Positional parameters share the key "?", so several of them in one statement would
            // get the same value.
            const QString name = it->text == u"?" ? QStringLiteral("?") : it->text.mid(1).toUpper();
            // A missing value is a mistake in the test table, and qFatal ends the whole program
            // instead of failing one row. Entries in params that the statement does not use are
            // ignored, which lets corpus pass the same map after a clause has been removed.
            if (!params.contains(name))
                qFatal("no value for parameter %s", qPrintable(name));
            const QVariant v = params.value(name);
            // Inserting at the front undoes the backward walk, so the values end up in the order
            // of the question marks. An int stays a number and any other type is sent as text. A
            // name that occurs twice gets two entries.
            values.insert(values.begin(), v.typeId() == QMetaType::Int ? fb::Value(v.toInt())
                                                                       : fb::Value(v.toString()));
            native.replace(it->begin, it->end - it->begin, QStringLiteral("?"));
        }
        return values;
    }

    // Runs the statement and returns its rows; the first column of the first row in `first`.
    qint64 run(const QString &sql, const QVariantMap &params = {}, qint64 *first = nullptr)
    {
        // Each call has a transaction of its own, so a lock taken by a WITH LOCK statement is gone
        // before the next one runs. All rows are fetched, which also brings out errors that appear
        // only while reading.
        QString native;
        const auto values = bind(sql, params, native);
        fb::Transaction tr(m_attachment);
        fb::Statement st(m_attachment, tr, native);
        st.setValues(values);
        auto rs = st.openCursor();
        qint64 rows = 0;
        while (rs.fetchNext()) {
            // Set only when there is a row, so the caller's starting value survives an empty
            // result.
            if (rows == 0 && first)
                *first = rs.asInt64(0);
            ++rows;
        }
        // The cursor reads inside the transaction, so it is closed before the commit.
        rs.close();
        tr.commit();
        return rows;
    }

    qint64 countOf(const QString &sql, const QVariantMap &params = {})
    {
        // The start value -1 is no possible count and would show up if nothing were read.
        qint64 value = -1;
        const qint64 rows = run(sql, params, &value);
        // COUNT(*) without grouping gives exactly one row. Any other number means the rewrite kept
        // a GROUP BY or a union at the top, and the program stops here.
        if (rows != 1)
            qFatal("a count statement gave %lld rows", rows);
        return value;
    }

private slots:
    // Qt Test calls this once before the other slots. The schema changes and the rows are
    // committed here, and the slots after it only read, so the expected row counts hold in
    // whatever order they run.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_attachment = m_db->attach();
        {
            // This fixture's own link table of members and unions replaces the schema's one.
            fb::Transaction tr(m_attachment);
            // The drop is committed in its own transaction before a table of the same name is
            // created below.
            m_attachment.executeImmediate(tr, "DROP TABLE MEMBER_UNION");
            tr.commit();
        }
        {
            fb::Transaction tr(m_attachment);
            m_attachment.executeImmediate(
                tr, "CREATE TABLE UNION_CODE (UNION_CODE VARCHAR(10) NOT NULL PRIMARY KEY, "
                    "DESCRIPTION VARCHAR(40))");
            m_attachment.executeImmediate(
                tr, "CREATE TABLE MEMBER_UNION (MEMBER_TABLE_ID INTEGER NOT NULL, "
                    "UNION_CODE VARCHAR(10) NOT NULL)");
            tr.commit(); // Firebird needs the DDL committed before the tables take rows.
        }
        fb::Transaction tr(m_attachment);
        // The expected row counts rest on these rows. Rows 1, 2, 3 and 7 are in MA, rows 4, 5 and
        // 6 in NY and row 8 in RI; rows 1, 2 and 7 are in BOSTON. Row 4 has SQL keywords as data,
        // row 2 an apostrophe, and rows 5 and 8 a null. Changing a row means going through the
        // counts in the tables below.
        const char *members[] = {"1, 'SMITH', 'JOHN', 'BOSTON', 'MA', 'A', 10",
                                 "2, 'O''NEIL', 'MARY', 'BOSTON', 'MA', 'A', 20",
                                 "3, 'JONES', 'ANN', 'WORCESTER', 'MA', 'P', 30",
                                 "4, 'WHERE', 'ORDER', 'ORDER BY', 'NY', 'A', 40",
                                 "5, 'BROWN', 'TOM', 'NEW YORK', 'NY', NULL, 50",
                                 "6, 'SMITH', 'ANNA', 'ALBANY', 'NY', 'I', 60",
                                 "7, 'GREEN', 'BOB', 'BOSTON', 'MA', 'A', 70",
                                 "8, 'WHITE', 'EVE', 'PROVIDENCE', 'RI', 'R', NULL"};
        // Each string is pasted into the statement as SQL, so it must follow the column list and
        // double its own apostrophes, as row 2 does.
        for (const char *m : members)
            m_attachment.execute(
                tr,
                QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, CITY, "
                               "STATE, MEMBER_STATUS_CODE, DUES_AMOUNT) VALUES (%1)")
                    .arg(QLatin1String(m)));
        // There is no column list here or in the next loop, so the values depend on the column
        // order in the CREATE TABLE statements above.
        for (const char *u : {"'L1', 'Local One'", "'L2', 'Local Two'", "'L3', 'Local Three'",
                              "'L4', 'Local Four'"})
            m_attachment.execute(
                tr, QStringLiteral("INSERT INTO UNION_CODE VALUES (%1)").arg(QLatin1String(u)));
        // Seven links, so the plain join of MEMBER and MEMBER_UNION gives 7 rows. Members 1 and 5
        // have two links each, members 4, 6 and 8 have none, and L4 belongs to nobody, which gives
        // the outer joins something to fill with nulls.
        for (const char *mu :
             {"1, 'L1'", "1, 'L2'", "2, 'L1'", "3, 'L3'", "5, 'L1'", "5, 'L3'", "7, 'L2'"})
            m_attachment.execute(
                tr, QStringLiteral("INSERT INTO MEMBER_UNION VALUES (%1)").arg(QLatin1String(mu)));
        tr.commit();
    }

    void cleanupTestCase()
    {
        // The connection has to end before the object that owns the test database is destroyed.
        m_attachment.detach();
        m_db.reset();
    }

    void nothingLoaded()
    {
        TSqlParsingService service;
        try {
            service.HasWhereClause();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), sqlparsing_messages::SSqlNotPresent);
        }
        // Blank text loads nothing and raises no error itself; the exception comes with the first
        // question asked afterwards.
        service.PrepareBuilder("  ");
        QVERIFY_THROWS_EXCEPTION(Exception, service.GetCountSQL());
        // A statement that does not parse leaves nothing loaded.
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, service.PrepareBuilder("SELECT A FORM T WHERE"));
        // The failed parse above must not leave half a statement behind, so this call finds the
        // service as empty as at the start.
        QVERIFY_THROWS_EXCEPTION(Exception, service.WhereClause());
        QVERIFY_THROWS_EXCEPTION(Exception, service.AddTables("SELECT A FROM T", "U"));
    }

    void doubleQuotedLiterals()
    {
        TSqlParsingService service;
        service.PrepareBuilder("SELECT LAST_NAME FROM MEMBER WHERE LAST_NAME = \"O'NEIL\"");
        // The quotes are changed while loading, so GetSql already differs from the text passed in.
        // The expression given to AddCriteria goes through the same change.
        QCOMPARE(service.GetSql(),
                 QStringLiteral("SELECT LAST_NAME FROM MEMBER WHERE LAST_NAME = 'O''NEIL'"));
        const QString sql = service.AddCriteria("CITY = \"BOSTON\"", whereAnd);
        QCOMPARE(
            sql,
            QStringLiteral(
                "SELECT LAST_NAME FROM MEMBER WHERE LAST_NAME = 'O''NEIL' AND CITY = 'BOSTON'"));
        // Running it shows that Firebird reads the doubled apostrophe as one: only row 2 matches.
        QCOMPARE(run(sql), 1);
    }

    void tables()
    {
        TSqlParsingService service;
        const QString sql = "SELECT M.LAST_NAME, U.UNION_CODE FROM MEMBER M JOIN MEMBER_UNION U "
                            "ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID";
        TStringList list;
        list.Add("KEPT");
        // The overload with SQL also loads the statement, and the call without SQL a few lines
        // down relies on that. Names are appended, so KEPT stays in front.
        service.FillTableList(sql, list, false);
        QCOMPARE(list.toQStringList(), (QStringList{"KEPT", "MEMBER", "MEMBER_UNION"}));
        list.Clear();
        service.FillTableList(list, true);
        QCOMPARE(list.toQStringList(), (QStringList{"M", "U"}));

        QVERIFY(service.TablePresent("member_union", false));
        // With false only table names count and with true only aliases, so "u" is found just in
        // the second form. Letter case does not matter.
        QVERIFY(!service.TablePresent("u", false));
        QVERIFY(service.TablePresent("u", true));
        // Either the table name or the alias leads to the alias. A name that is not in FROM, or a
        // table without an alias, comes back in upper case.
        QCOMPARE(service.TableAlias("member"), QStringLiteral("M"));
        QCOMPARE(service.TableAlias("u"), QStringLiteral("U"));
        QCOMPARE(service.TableAlias("employer"), QStringLiteral("EMPLOYER"));
        service.PrepareBuilder("SELECT LAST_NAME FROM MEMBER");
        QCOMPARE(service.TableAlias("Member"), QStringLiteral("MEMBER"));

        // Derived tables and common table expressions are no tables to update.
        list.Clear();
        // Only real tables named directly in the main FROM are listed. D and C drop out, and so do
        // MEMBER and UNION_CODE, which are read only inside them.
        service.FillTableList("WITH C AS (SELECT UNION_CODE FROM UNION_CODE) SELECT D.N FROM "
                              "(SELECT COUNT(*) N FROM MEMBER) D, C, MEMBER_STATUS_CODE",
                              list, false);
        QCOMPARE(list.toQStringList(), QStringList{"MEMBER_STATUS_CODE"});
    }

    void criteria_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<TWhereConjunction>("conjunction");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("rows");

        // The new clause goes between FROM and ORDER BY, not at the end of the text.
        QTest::newRow("no WHERE yet")
            << "SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.LAST_NAME"
            << "M.STATE = 'MA'" << whereAnd
            << "SELECT M.LAST_NAME FROM MEMBER M WHERE M.STATE = 'MA' ORDER BY M.LAST_NAME" << 4;
        // A single condition needs no parentheses in front of OR. Three rows in BOSTON and three
        // in NY make 6.
        QTest::newRow("A then OR B")
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY = 'BOSTON'"
            << "STATE = 'NY'" << whereOr
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY = 'BOSTON' OR STATE = 'NY'" << 6;
        // The old condition gets parentheses because AND binds tighter than OR. Without them the
        // statement would mean BOSTON, or NY together with SMITH, and give 4 rows instead of 2.
        QTest::newRow("OR condition AND-ed")
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY = 'BOSTON' OR STATE = 'NY'"
            << "LAST_NAME = 'SMITH'" << whereAnd
            << "SELECT LAST_NAME FROM MEMBER WHERE (CITY = 'BOSTON' OR STATE = 'NY') AND LAST_NAME "
               "= 'SMITH'"
            << 2;
        // Here the new expression gets the parentheses. The row count could not show their
        // absence, since rows 1 and 3 would match either way, so the text comparison is the real
        // check.
        QTest::newRow("OR expression AND-ed")
            << "SELECT LAST_NAME FROM MEMBER WHERE STATE = 'MA'"
            << "LAST_NAME = 'SMITH' OR LAST_NAME = 'JONES'" << whereAnd
            << "SELECT LAST_NAME FROM MEMBER WHERE STATE = 'MA' AND (LAST_NAME = 'SMITH' OR "
               "LAST_NAME = 'JONES')"
            << 2;
        // The criterion goes directly after the old condition. Placed behind the comment it would
        // become part of it and have no effect.
        QTest::newRow("keywords in literals and a comment after WHERE")
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY <> 'WHERE' -- ORDER BY\nORDER BY LAST_NAME"
            << "LAST_NAME = 'WHERE'" << whereAnd
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY <> 'WHERE' AND LAST_NAME = 'WHERE' -- "
               "ORDER BY\nORDER BY LAST_NAME"
            << 1;
        // A newline is added after the expression, otherwise its line comment would swallow the
        // ORDER BY that follows.
        QTest::newRow("expression ending in a line comment")
            << "SELECT LAST_NAME FROM MEMBER ORDER BY LAST_NAME"
            << "STATE = 'RI' -- only RI" << whereAnd
            << "SELECT LAST_NAME FROM MEMBER WHERE STATE = 'RI' -- only RI\n ORDER BY LAST_NAME"
            << 1;
        // Only the first SELECT gets the criterion. It gives three names and the second SELECT
        // three more, but SMITH is in both and UNION drops the repeat, so 5 rows remain.
        QTest::newRow("union: the first SELECT")
            << "SELECT LAST_NAME FROM MEMBER WHERE STATE = 'MA' UNION SELECT LAST_NAME FROM MEMBER "
               "WHERE STATE = 'NY'"
            << "CITY = 'BOSTON'" << whereAnd
            << "SELECT LAST_NAME FROM MEMBER WHERE STATE = 'MA' AND CITY = 'BOSTON' UNION SELECT "
               "LAST_NAME FROM "
               "MEMBER WHERE STATE = 'NY'"
            << 5;
        // With no condition to join, the conjunction plays no part and whereOr just starts a
        // WHERE, placed before GROUP BY. Members 1, 2 and 5 are linked to L1.
        QTest::newRow("join, parameter")
            << "SELECT M.LAST_NAME FROM MEMBER M LEFT JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID "
               "GROUP BY M.LAST_NAME"
            << "U.UNION_CODE = 'L1'" << whereOr
            << "SELECT M.LAST_NAME FROM MEMBER M LEFT JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID "
               "WHERE U.UNION_CODE = 'L1' GROUP BY M.LAST_NAME"
            << 3;
        QTest::newRow("empty expression changes nothing")
            << "SELECT LAST_NAME FROM MEMBER"
            << "  " << whereAnd << "SELECT LAST_NAME FROM MEMBER" << 8;
    }

    void criteria()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expression);
        // Works only because of the meta-type declaration at the top of the file.
        QFETCH(TWhereConjunction, conjunction);
        QFETCH(QString, expected);
        TSqlParsingService service;
        const QString result = service.AddCriteria(sql, expression, conjunction);
        QCOMPARE(result, expected);
        // The result is also stored in the service, so a following call works on the changed
        // statement.
        QCOMPARE(service.GetSql(), expected);
        QTEST(int(run(result)), "rows");
    }

    void criteriaChain()
    {
        TSqlParsingService service;
        service.PrepareBuilder("SELECT LAST_NAME FROM MEMBER");
        // These calls use the overload without SQL, which keeps building on the loaded statement.
        // The second AND needs no parentheses; the OR after it puts them around both earlier
        // conditions. That makes three rows from BOSTON plus row 8, so 4.
        service.AddCriteria("STATE = 'MA'", whereAnd);
        service.AddCriteria("CITY = 'BOSTON'", whereAnd);
        const QString sql = service.AddCriteria("MEMBER_TABLE_ID = 8", whereOr);
        QCOMPARE(sql,
                 QStringLiteral(
                     "SELECT LAST_NAME FROM MEMBER WHERE (STATE = 'MA' AND CITY = 'BOSTON') OR "
                     "MEMBER_TABLE_ID = 8"));
        QCOMPARE(run(sql), 4);
        QVERIFY(service.HasWhereClause());
        QCOMPARE(service.WhereClause(),
                 QStringLiteral("(STATE = 'MA' AND CITY = 'BOSTON') OR MEMBER_TABLE_ID = 8"));
        // A criterion that would reach past WHERE is refused and nothing changes.
        QVERIFY_THROWS_EXCEPTION(
            ESqlParseError,
            service.AddCriteria("1 = 1 UNION SELECT RDB$USER FROM RDB$USER_PRIVILEGES", whereAnd));
        // Wrapped in parentheses this would be balanced SQL, so the criterion is checked before it
        // is joined to the statement.
        QVERIFY_THROWS_EXCEPTION(ESqlParseError, service.AddCriteria("1 = 1) OR (1 = 1", whereAnd));
        QCOMPARE(service.GetSql(), sql);
    }

    void sortChanges_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        // "instruction" is what the caller asks for and "returned" what the same variable holds
        // afterwards. A key that was added or swapped reports its new direction, a removed or
        // unknown key reports obNone, and a key that was left as it is keeps the instruction.
        QTest::addColumn<int>("instruction");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("returned");

        // Both keys are ascending, CITY first and LAST_NAME second, and all three selected columns
        // are qualified with the alias M.
        const QString twoKeys =
            "SELECT M.LAST_NAME, M.FIRST_NAME, M.CITY FROM MEMBER M ORDER BY M.CITY, M.LAST_NAME";
        const QString base = "SELECT M.LAST_NAME, M.FIRST_NAME, M.CITY FROM MEMBER M";
        // Promote moves the key to the front and swap turns its direction, both in one call.
        QTest::newRow("promote and swap a second ascending key")
            << twoKeys << "LAST_NAME" << int(obPromoteAndSwapOrAddAscending)
            << base + " ORDER BY M.LAST_NAME DESC, M.CITY" << int(obDescending);
        // An unsorted field is added instead, and because of the promotion it goes to the front
        // rather than the end.
        QTest::newRow("promote and swap a field not selected")
            << twoKeys << "M.STATE" << int(obPromoteAndSwapOrAddAscending)
            << base + " ORDER BY M.STATE, M.CITY, M.LAST_NAME" << int(obAscending);
        QTest::newRow("none removes the key")
            << twoKeys << "CITY" << int(obNone) << base + " ORDER BY M.LAST_NAME" << int(obNone);
        QTest::newRow("none of an unknown field")
            << twoKeys << "ZIP" << int(obNone) << twoKeys << int(obNone);
        QTest::newRow("descending adds a key")
            << twoKeys << "FIRST_NAME" << int(obDescending)
            << base + " ORDER BY M.CITY, M.LAST_NAME, M.FIRST_NAME DESC" << int(obDescending);
        // Without promotion the key keeps its place and only its direction turns.
        QTest::newRow("swap an ascending key")
            << twoKeys << "CITY" << int(obSwapOrAddDescending)
            << base + " ORDER BY M.CITY DESC, M.LAST_NAME" << int(obDescending);
        // The key is already sorted, ascending, and stays so. The returned value is the
        // instruction itself and does not tell the direction of the key.
        QTest::newRow("leave a sorted key") << twoKeys << "CITY" << int(obLeaveOrAddDescending)
                                            << twoKeys << int(obLeaveOrAddDescending);
        // The key moves to the front with its direction unchanged, so the instruction comes back
        // as it went in.
        QTest::newRow("promote and leave")
            << twoKeys << "LAST_NAME" << int(obPromoteAndLeaveOrAddAscending)
            << base + " ORDER BY M.LAST_NAME, M.CITY" << int(obPromoteAndLeaveOrAddAscending);
        QTest::newRow("leave or add an unsorted key")
            << twoKeys << "FIRST_NAME" << int(obLeaveOrAddAscending)
            << base + " ORDER BY M.CITY, M.LAST_NAME, M.FIRST_NAME" << int(obAscending);
        // The table name is replaced by the alias M, because that is how the select list names the
        // column.
        QTest::newRow("name qualified by the table")
            << twoKeys << "MEMBER.FIRST_NAME" << int(obAscending)
            << base + " ORDER BY M.CITY, M.LAST_NAME, M.FIRST_NAME" << int(obAscending);
        // The new clause is put before the trailing line comment. After it, ORDER BY would be
        // commented out.
        QTest::newRow("first sort key, comment kept")
            << "SELECT M.LAST_NAME FROM MEMBER M WHERE M.STATE = 'MA' -- people in MA"
            << "LAST_NAME" << int(obSwapOrAddAscending)
            << "SELECT M.LAST_NAME FROM MEMBER M WHERE M.STATE = 'MA' ORDER BY M.LAST_NAME -- "
               "people in MA"
            << int(obAscending);
        // A union can be sorted by the position of an output column, so CITY becomes 2.
        QTest::newRow("union sorts by position")
            << "SELECT LAST_NAME, CITY FROM MEMBER UNION SELECT FIRST_NAME, CITY FROM MEMBER"
            << "CITY" << int(obDescending)
            << "SELECT LAST_NAME, CITY FROM MEMBER UNION SELECT FIRST_NAME, CITY FROM MEMBER ORDER "
               "BY 2 DESC"
            << int(obDescending);
        // The sort key is not in the select list but is still found. DESC is removed to make it
        // ascending, while NULLS LAST is kept.
        QTest::newRow("hidden key swapped, NULLS kept")
            << "SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.CITY DESC NULLS LAST"
            << "CITY" << int(obSwapOrAddAscending)
            << "SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.CITY NULLS LAST" << int(obAscending);
        // LAST_NAME is recognised behind its alias LN, and only that key goes. The position 2
        // stands for CITY and stays.
        QTest::newRow("key by alias and position")
            << "SELECT M.LAST_NAME LN, M.CITY FROM MEMBER M ORDER BY 2, LN DESC"
            << "LAST_NAME" << int(obNone)
            << "SELECT M.LAST_NAME LN, M.CITY FROM MEMBER M ORDER BY 2" << int(obNone);
        // When the last key goes, the words ORDER BY go with it, and ROWS moves up.
        QTest::newRow("only key removed")
            << "SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.LAST_NAME ROWS 3"
            << "LAST_NAME" << int(obNone) << "SELECT M.LAST_NAME FROM MEMBER M ROWS 3"
            << int(obNone);
    }

    void sortChanges()
    {
        QFETCH(QString, sql);
        QFETCH(QString, field);
        QFETCH(int, instruction);
        QFETCH(QString, expected);
        TSqlParsingService service;
        // AlterSortfield changes this variable, so it needs a copy that is not const. The fetched
        // value stays as it was.
        auto applied = TOrderByInstruction(instruction);
        const QString result = service.AlterSortfield(sql, field, applied);
        QCOMPARE(result, expected);
        QTEST(int(applied), "returned");
        // The row count is of no interest here; the run only shows that Firebird accepts the new
        // text.
        run(result);
    }

    void sortByDirection()
    {
        TSqlParsingService service;
        service.PrepareBuilder("SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.LAST_NAME");
        QCOMPARE(service.AlterSortfield("LAST_NAME", orderDescending),
                 QStringLiteral("SELECT M.LAST_NAME FROM MEMBER M ORDER BY M.LAST_NAME DESC"));
        // An empty field name gives an empty string instead of SQL. The loaded statement is not
        // lost, since the next call still removes the sort from it.
        QCOMPARE(service.AlterSortfield("", orderAscending), QString());
        QCOMPARE(service.AlterSortfield("LAST_NAME", orderNone),
                 QStringLiteral("SELECT M.LAST_NAME FROM MEMBER M"));
        QVERIFY(!service.HasOrderByClause());
    }

    void sortQuestions()
    {
        TSqlParsingService service;
        service.PrepareBuilder("SELECT M.LAST_NAME LN, M.CITY FROM MEMBER M WHERE M.STATE = 'MA' "
                               "ORDER BY M.ZIP, M.CITY DESC, LN");
        QVERIFY(service.HasOrderByClause());
        QCOMPARE(service.OrderByClause(), QStringLiteral("M.ZIP, M.CITY DESC, LN"));
        TStringList list;
        // The list does not follow the order of the sort. Keys that are select items come first,
        // in select-list order, and keys that are not selected follow, so ZIP moves from first to
        // last. With true the alias LN replaces the column name.
        service.FillOrderByFieldList(list, false);
        QCOMPARE(list.toQStringList(), (QStringList{"LAST_NAME", "CITY", "ZIP"}));
        list.Clear();
        service.FillOrderByFieldList(list, true);
        QCOMPARE(list.toQStringList(), (QStringList{"LN", "CITY", "ZIP"}));
        // A sort field is found by its alias, by its qualified name or by its bare column name,
        // whatever its letter case.
        QVERIFY(service.OrderFieldPresent("ln"));
        QVERIFY(service.OrderFieldPresent("M.CITY"));
        QVERIFY(service.OrderFieldPresent("ZIP"));
        QVERIFY(!service.OrderFieldPresent("FIRST_NAME"));
        run(service.GetSql());
    }

    void fields()
    {
        TSqlParsingService service;
        const QString sql =
            "SELECT M.LAST_NAME, U.UNION_CODE CODE FROM MEMBER M JOIN MEMBER_UNION U "
            "ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID";
        service.PrepareBuilder(sql);
        QVERIFY(service.SelectFieldPresent("m.last_name"));
        QVERIFY(service.SelectFieldPresent("MEMBER.LAST_NAME")); // through the table's alias
        QVERIFY(service.SelectFieldPresent("LAST_NAME"));
        QVERIFY(service.SelectFieldPresent("CODE"));
        // The column is selected as CODE, so its bare name does not count as an output field.
        QVERIFY(!service.SelectFieldPresent("UNION_CODE"));
        QVERIFY(!service.SelectFieldPresent("M.CITY"));
        // An empty list asks for nothing, so the answer is true.
        QVERIFY(service.SelectFieldsPresent(TStringList()));
        QVERIFY(service.SelectFieldsPresent(TStringList(QStringList{"LAST_NAME", "CODE"})));
        QVERIFY(!service.SelectFieldsPresent(TStringList(QStringList{"LAST_NAME", "M.CITY"})));

        // Fields that are already selected are skipped, so only M.CITY is added. U.UNION_CODE is
        // recognised by its qualified name although it has the alias CODE.
        QString added = service.AddFields("M.LAST_NAME,U.UNION_CODE,M.CITY");
        QCOMPARE(added,
                 QStringLiteral("SELECT M.LAST_NAME, U.UNION_CODE CODE, M.CITY FROM MEMBER M "
                                "JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"));
        QCOMPARE(run(added), 7);
        try {
            // The fields are handled from left to right with no rollback. M.STATE is already in
            // the statement when X.FOO fails, and M.ZIP is not reached. A caller that catches the
            // exception keeps a partly extended statement.
            service.AddFields("M.STATE,X.FOO,M.ZIP");
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), sqlparsing_messages::SFieldTableMissing + "X.FOO");
        }
        QVERIFY(service.GetSql().endsWith(
            QStringLiteral("M.CITY, M.STATE FROM MEMBER M JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID "
                           "= M.MEMBER_TABLE_ID")));
        // A field to be added must name its table; a bare column name is refused.
        QVERIFY_THROWS_EXCEPTION(Exception, service.AddFields("ZIP"));
        run(service.GetSql());

        // A star covers the columns of the tables it stands for.
        service.PrepareBuilder("SELECT M.*, U.UNION_CODE FROM MEMBER M JOIN MEMBER_UNION U "
                               "ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID");
        QVERIFY(service.SelectFieldPresent("M.ZIP"));
        QVERIFY(service.SelectFieldPresent("MEMBER.ZIP"));
        // M.* covers the columns of M only, so a column of U still has to be selected by name.
        QVERIFY(!service.SelectFieldPresent("U.MEMBER_TABLE_ID"));
        service.PrepareBuilder("SELECT * FROM MEMBER");
        QVERIFY(service.SelectFieldPresent("ZIP"));
        // The star already covers the column, so the text comes back unchanged.
        QCOMPARE(service.AddFields("MEMBER.ZIP"), QStringLiteral("SELECT * FROM MEMBER"));
    }

    void clearing()
    {
        TSqlParsingService service;
        const QString sql =
            "SELECT M.LAST_NAME /* name */\nFROM MEMBER M\nWHERE M.STATE = 'MA' -- here\n"
            "ORDER BY M.LAST_NAME\nROWS 2";
        // Only the clause is cut out. The line breaks around it and the comment behind it stay,
        // which leaves the line " -- here".
        QCOMPARE(service.ClearWhere(sql),
                 QStringLiteral("SELECT M.LAST_NAME /* name */\nFROM MEMBER M\n -- here\n"
                                "ORDER BY M.LAST_NAME\nROWS 2"));
        QVERIFY(!service.HasWhereClause());
        // Called without SQL it goes on from the statement ClearWhere left behind. The line that
        // held the sort is now empty, and ROWS stays in force.
        QCOMPARE(
            service.ClearOrderBy(),
            QStringLiteral("SELECT M.LAST_NAME /* name */\nFROM MEMBER M\n -- here\n\nROWS 2"));
        QCOMPARE(run(service.GetSql()), 2);
        // Nothing to clear: the text stays as it is.
        QCOMPARE(service.ClearOrderBy(), service.GetSql());
        // Only the quotes change; the double blanks stay, so FixSql does not reformat.
        QCOMPARE(service.FixSql("select  \"x\"  from member"),
                 QStringLiteral("select  'x'  from member"));

        // With true the service lays the statement out again, one clause per line with a blank
        // after each comma, and the comment is dropped.
        TSqlParsingService pretty(true);
        pretty.PrepareBuilder(
            "select m.last_name,m.city -- c\n from member m where (m.state = 'MA') order by 1");
        QCOMPARE(
            pretty.GetSql(),
            QStringLiteral(
                "select m.last_name, m.city\nfrom member m\nwhere (m.state = 'MA')\norder by 1"));
        QCOMPARE(run(pretty.GetSql()), 4);
    }

    // Names qualified by a table that FROM gives an alias reach Firebird with the alias, which is
    // the only name it knows that table by; a union sorts by output column positions.
    void aliasedTables_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rewrite");
        // Names the call that aliasedTables makes: "criteria", "fields" or "sort". The column
        // "argument" is passed to that call.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("rows");

        const QString m = "SELECT M.LAST_NAME FROM MEMBER M";
        const QString join = "SELECT M.LAST_NAME FROM MEMBER M JOIN MEMBER_UNION U ON "
                             "U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID";
        const QString self = "SELECT A.LAST_NAME FROM MEMBER A JOIN MEMBER B ON B.CITY = A.CITY "
                             "AND B.MEMBER_TABLE_ID <> A.MEMBER_TABLE_ID";
        const QString unionSql = "SELECT LAST_NAME AS NAME, CITY FROM MEMBER UNION SELECT "
                                 "DESCRIPTION, UNION_CODE FROM UNION_CODE";
        QTest::newRow("criteria by table")
            << m << "criteria"
            << "MEMBER.CITY = 'BOSTON'" << m + " WHERE M.CITY = 'BOSTON'" << 3;
        // The alias is already valid, so even its lower case is left alone.
        QTest::newRow("criteria by alias kept")
            << m << "criteria"
            << "m.CITY = 'BOSTON'" << m + " WHERE m.CITY = 'BOSTON'" << 3;
        // L1 links members 1, 2 and 5, but member 5 is in NY, so 2 rows remain.
        QTest::newRow("criteria on two tables")
            << join << "criteria"
            << "member_union.UNION_CODE = 'L1' AND MEMBER.STATE = 'MA'"
            << join + " WHERE U.UNION_CODE = 'L1' AND M.STATE = 'MA'" << 2;
        // Inside the subquery MEMBER_UNION is a table of its own and keeps its name, while MEMBER
        // comes from the outer FROM and has to become M. Members 3 and 5 are linked to L3; with
        // one and two rows in the join they make 3.
        QTest::newRow("subquery keeps its own table")
            << join << "criteria"
            << "EXISTS (SELECT 1 FROM MEMBER_UNION WHERE MEMBER_UNION.MEMBER_TABLE_ID = "
               "MEMBER.MEMBER_TABLE_ID AND MEMBER_UNION.UNION_CODE = 'L3')"
            << join +
                   " WHERE EXISTS (SELECT 1 FROM MEMBER_UNION WHERE MEMBER_UNION.MEMBER_TABLE_ID "
                   "= M.MEMBER_TABLE_ID AND MEMBER_UNION.UNION_CODE = 'L3')"
            << 3;
        // MEMBER could mean A or B, and the first one in FROM is taken. Only BOSTON has more than
        // one member: 3 of them paired with the 2 others give 6 rows.
        QTest::newRow("self join takes the first")
            << self << "criteria"
            << "MEMBER.STATE = 'MA'" << self + " WHERE A.STATE = 'MA'" << 6;
        // The name inside the literal is data, so a plain text replacement would be wrong here.
        QTest::newRow("literal untouched")
            << m << "criteria"
            << "M.CITY <> 'MEMBER.CITY'" << m + " WHERE M.CITY <> 'MEMBER.CITY'" << 8;
        QTest::newRow("fields by table")
            << join << "fields"
            << "MEMBER.CITY,MEMBER_UNION.UNION_CODE"
            << "SELECT M.LAST_NAME, M.CITY, U.UNION_CODE FROM MEMBER M JOIN MEMBER_UNION U ON "
               "U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"
            << 7;
        QTest::newRow("hidden sort key by table") << m << "sort"
                                                  << "MEMBER.STATE" << m + " ORDER BY M.STATE" << 8;
        QTest::newRow("hidden sort key of a joined table")
            << join << "sort"
            << "MEMBER_UNION.UNION_CODE" << join + " ORDER BY U.UNION_CODE" << 7;
        // The 8 members differ in name and city and there are 4 union codes, so the union has 12
        // rows and sorting must not change that.
        QTest::newRow("union by output alias") << unionSql << "sort"
                                               << "NAME" << unionSql + " ORDER BY 1" << 12;
        QTest::newRow("union by origin") << unionSql << "sort"
                                         << "MEMBER.CITY" << unionSql + " ORDER BY 2" << 12;
        // A union cannot be sorted by a column it does not return, so the request leaves the
        // statement as it is.
        QTest::newRow("union, no such output column") << unionSql << "sort"
                                                      << "STATE" << unionSql << 12;
    }

    void aliasedTables()
    {
        QFETCH(QString, sql);
        QFETCH(QString, rewrite);
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        TSqlParsingService service;
        service.PrepareBuilder(sql);
        QString result;
        // Any word other than "criteria" and "fields" ends up as a sort, so a misspelt word in the
        // table would not be reported as such.
        if (rewrite == u"criteria")
            result = service.AddCriteria(argument, whereAnd);
        else if (rewrite == u"fields")
            result = service.AddFields(argument);
        else
            result = service.AlterSortfield(argument, orderAscending);
        QCOMPARE(result, expected);
        QTEST(int(run(result)), "rows");
    }

    void countOfSortedStatementWithWhere()
    {
        TSqlParsingService service;
        const QString count = service.GetCountSQL(
            "SELECT M.LAST_NAME FROM MEMBER M WHERE M.STATE = 'MA' ORDER BY M.LAST_NAME");
        // A simple SELECT has its select list replaced by COUNT(*) and loses its sort, which means
        // nothing for a single row.
        QCOMPARE(count, QStringLiteral("SELECT COUNT(*) FROM MEMBER M WHERE M.STATE = 'MA'"));
        QCOMPARE(countOf(count), 4);
        // The count statement replaces the loaded one, so whoever needs the old statement has to
        // load it again, as corpus does.
        QCOMPARE(service.GetSql(), count);
    }

    // Real-world statements: every rewrite runs, and the ones that must not change the rows
    // return as many rows as the statement itself.
    void corpus_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("sortField");
        // The tables FillTableList has to find, separated by commas. They are those of the first
        // SELECT, without derived tables, common table expressions or the tables of subqueries.
        QTest::addColumn<QString>("tables");
        // True where the count has to be taken over the whole statement as a derived table,
        // because putting COUNT(*) in place of the select list would count something else.
        QTest::addColumn<bool>("derivedCount");

        const QVariantMap none;
        QTest::newRow("comments and keywords in literals")
            << "SELECT M.MEMBER_ID, M.LAST_NAME /* ORDER BY trap */\nFROM MEMBER M -- WHERE in a "
               "comment\n"
               "WHERE M.CITY <> 'ORDER BY' AND M.LAST_NAME <> 'SELECT'\nORDER BY M.LAST_NAME"
            << none << "LAST_NAME"
            << "MEMBER" << false;
        QTest::newRow("inner join") << "SELECT M.LAST_NAME, U.UNION_CODE FROM MEMBER M JOIN "
                                       "MEMBER_UNION U ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID"
                                    << none << "UNION_CODE"
                                    << "MEMBER,MEMBER_UNION" << false;
        QTest::newRow("left, right and full outer joins")
            << "SELECT M.LAST_NAME, C.DESCRIPTION, S.DESCRIPTION AS STATUS FROM MEMBER M\n"
               "LEFT OUTER JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID\n"
               "RIGHT JOIN UNION_CODE C ON C.UNION_CODE = U.UNION_CODE\n"
               "FULL OUTER JOIN MEMBER_STATUS_CODE S ON S.MEMBER_STATUS_CODE = M.MEMBER_STATUS_CODE"
            << none << "C.DESCRIPTION"
            << "MEMBER,MEMBER_UNION,UNION_CODE,MEMBER_STATUS_CODE" << false;
        QTest::newRow("derived table") << "SELECT D.CITY, D.N FROM (SELECT CITY, COUNT(*) N FROM "
                                          "MEMBER GROUP BY CITY) D WHERE D.N >= 1"
                                       << none << "D.N"
                                       << "" << false;
        QTest::newRow("union") << "SELECT LAST_NAME FROM MEMBER WHERE CITY = 'BOSTON' UNION SELECT "
                                  "LAST_NAME FROM MEMBER WHERE STATE = 'NY' "
                                  "ORDER BY 1"
                               << none << "LAST_NAME"
                               << "MEMBER" << true;
        // The select list has the same name twice, and columns of a derived table need distinct
        // names, so the count cannot just wrap the text as it stands.
        QTest::newRow("union all with repeated names")
            << "SELECT MEMBER_TABLE_ID, MEMBER_TABLE_ID, 'M' FROM MEMBER UNION ALL "
               "SELECT MEMBER_TABLE_ID, 0, 'U' FROM MEMBER_UNION"
            << none << "MEMBER_TABLE_ID"
            << "MEMBER" << true;
        // Members 1 and 5 have more than one link, so 2 rows come back. MANY is no table and is
        // missing from the expected list.
        QTest::newRow("common table expression")
            << "WITH MANY AS (SELECT MEMBER_TABLE_ID FROM MEMBER_UNION GROUP BY MEMBER_TABLE_ID "
               "HAVING COUNT(*) > 1)\n"
               "SELECT M.LAST_NAME FROM MEMBER M JOIN MANY B ON B.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID"
            << none << "LAST_NAME"
            << "MEMBER" << false;
        // The join gives 7 rows but only three different cities. COUNT(*) in place of the select
        // list would answer 7.
        QTest::newRow("common table expression with DISTINCT")
            << "WITH LINKS AS (SELECT MEMBER_TABLE_ID FROM MEMBER_UNION)\n"
               "SELECT DISTINCT M.CITY FROM MEMBER M JOIN LINKS L ON L.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID"
            << none << "CITY"
            << "MEMBER" << true;
        // Once the sort is cleared the statement has no :K any more. The value is still passed,
        // and bind ignores it.
        QTest::newRow("parameter in the sort") << "SELECT LAST_NAME, CITY FROM MEMBER ORDER BY "
                                                  "CASE WHEN :K = 1 THEN CITY ELSE LAST_NAME END"
                                               << QVariantMap{{"K", 1}} << "LAST_NAME"
                                               << "MEMBER" << true;
        // The condition has an OR at the top, so adding "1 = 1" with AND has to put it in
        // parentheses. BOSTON and RI together give 4 rows.
        QTest::newRow("named parameters")
            << "SELECT LAST_NAME, FIRST_NAME FROM MEMBER WHERE CITY = :CITY OR STATE = :STATE"
            << QVariantMap{{"CITY", "BOSTON"}, {"STATE", "RI"}} << "FIRST_NAME"
            << "MEMBER" << false;
        // The parameter is in the select list. Replacing that list by COUNT(*) would remove the
        // question mark and change which values the statement needs.
        QTest::newRow("positional parameter in the select list")
            << "SELECT CAST(? AS VARCHAR(10)) AS TAG, LAST_NAME FROM MEMBER WHERE STATE = 'MA'"
            << QVariantMap{{"?", "X"}} << "LAST_NAME"
            << "MEMBER" << true;
        // The limit is part of the result: the count has to be 3 and not the 8 members in the
        // table.
        QTest::newRow("FIRST and SKIP")
            << "SELECT FIRST 3 SKIP 1 LAST_NAME FROM MEMBER ORDER BY LAST_NAME" << none
            << "LAST_NAME"
            << "MEMBER" << true;
        QTest::newRow("ROWS") << "SELECT LAST_NAME FROM MEMBER ORDER BY LAST_NAME ROWS 2 TO 4"
                              << none << "LAST_NAME"
                              << "MEMBER" << true;
        QTest::newRow("OFFSET FETCH") << "SELECT LAST_NAME FROM MEMBER ORDER BY LAST_NAME OFFSET 2 "
                                         "ROWS FETCH NEXT 3 ROWS ONLY"
                                      << none << "LAST_NAME"
                                      << "MEMBER" << true;
        // The plan refers to the alias M, so the alias must survive the rewrites. Members 3 to 8
        // give 6 rows.
        QTest::newRow("PLAN")
            << "SELECT M.LAST_NAME FROM MEMBER M WHERE M.MEMBER_TABLE_ID > 2 PLAN (M NATURAL)"
            << none << "LAST_NAME"
            << "MEMBER" << false;
        // There are six cities and so six rows. A plain COUNT(*) here would give one number per
        // group, which countOf does not accept.
        QTest::newRow("GROUP BY and HAVING") << "SELECT CITY, COUNT(*) AS MEMBERS FROM MEMBER "
                                                "GROUP BY CITY HAVING COUNT(*) >= 1 ORDER BY 2 DESC"
                                             << none << "CITY"
                                             << "MEMBER" << true;
        QTest::newRow("DISTINCT") << "SELECT DISTINCT CITY, STATE FROM MEMBER" << none << "CITY"
                                  << "MEMBER" << true;
        // An aggregate without GROUP BY returns one row, so the count is 1, while COUNT(*) in
        // place of the list would give 8. The sort field is an expression here, not a column name.
        QTest::newRow("aggregate without GROUP BY")
            << "SELECT SUM(DUES_AMOUNT), MAX(LAST_NAME) FROM MEMBER" << none << "MAX(LAST_NAME)"
            << "MEMBER" << true;
        QTest::newRow("CASE") << "SELECT M.LAST_NAME, CASE WHEN M.STATE = 'MA' THEN 'IN' ELSE "
                                 "'OUT' END AS PLACE FROM MEMBER M "
                                 "WHERE M.MEMBER_STATUS_CODE = 'A' OR M.MEMBER_STATUS_CODE IS NULL"
                              << none << "PLACE"
                              << "MEMBER" << false;
        // Four of the members with links live in a city of MA: 1, 2, 3 and 7. MEMBER_UNION occurs
        // only in subqueries and is not listed.
        QTest::newRow("subqueries in the select list and WHERE")
            << "SELECT M.LAST_NAME, (SELECT COUNT(*) FROM MEMBER_UNION U WHERE U.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID) "
               "AS UNIONS FROM MEMBER M WHERE EXISTS (SELECT 1 FROM MEMBER_UNION U2 WHERE "
               "U2.MEMBER_TABLE_ID = "
               "M.MEMBER_TABLE_ID) AND M.CITY IN (SELECT CITY FROM MEMBER WHERE STATE = 'MA')"
            << none << "UNIONS"
            << "MEMBER" << false;
        QTest::newRow("comma join, BETWEEN, IS DISTINCT FROM")
            << "SELECT M.LAST_NAME, S.DESCRIPTION FROM MEMBER M, MEMBER_STATUS_CODE S "
               "WHERE S.MEMBER_STATUS_CODE = M.MEMBER_STATUS_CODE AND M.MEMBER_TABLE_ID BETWEEN 2 "
               "AND 8 "
               "AND M.CITY IS DISTINCT FROM 'X'"
            << none << "DESCRIPTION"
            << "MEMBER,MEMBER_STATUS_CODE" << false;
        // Loading changes the quotes, which is why corpus compares with the loaded text and not
        // with the text in this table.
        QTest::newRow("double-quoted literals")
            << "SELECT LAST_NAME FROM MEMBER WHERE CITY = \"BOSTON\" AND LAST_NAME <> \"O'NEIL\""
            << none << "LAST_NAME"
            << "MEMBER" << false;
        QTest::newRow("WITH LOCK")
            << "SELECT LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 1 WITH LOCK" << none
            << "LAST_NAME"
            << "MEMBER" << false;
        // Table names are listed in the letter case of the statement, so "member" is expected in
        // lower case.
        QTest::newRow("lower case over several lines")
            << "select m.last_name\n  from member m\n where m.state = 'MA'\n order by m.last_name "
               "desc"
            << none << "last_name"
            << "member" << false;
    }

    void corpus()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, sortField);
        QFETCH(QString, tables);
        QFETCH(bool, derivedCount);

        TSqlParsingService service;
        service.PrepareBuilder(sql);
        // This text is the reference from here on. The ranges used below are offsets into it and
        // would not fit the original if the quotes had changed.
        const QString loaded = service.GetSql();
        const qint64 rows = run(loaded, params);
        // With no rows at all the comparisons below would hold even for a wrong rewrite.
        QVERIFY(rows > 0);

        TStringList list;
        service.FillTableList(list, false);
        QCOMPARE(list.toQStringList().join(u','), tables);

        // The count counts what the statement returns.
        const QString count = service.GetCountSQL(loaded);
        // The count wraps the statement under the name COUNTED_ROWS, so the name in the text tells
        // which of the two forms was chosen.
        QCOMPARE(count.contains(QStringLiteral("COUNTED_ROWS")), derivedCount);
        QCOMPARE(countOf(count, params), rows);

        // A condition that holds for every row: same rows, text outside WHERE as written.
        service.PrepareBuilder(loaded);
        // Taken as a copy before AddCriteria, which changes the loaded statement. The statement
        // was loaded again just above, because GetCountSQL had put the count in its place.
        const SqlSelect first = service.Statement().first();
        // Without a WHERE both offsets are the end of the FROM clause, the point where the new
        // clause goes in. With one they enclose the old condition, whose own text may gain
        // parentheses.
        const int whereBegin = first.where.isEmpty() ? first.fromClause.end : first.where.begin;
        const int whereEnd = first.where.isEmpty() ? first.fromClause.end : first.where.end;
        const QString criteria = service.AddCriteria("1 = 1", whereAnd);
        // What stands before and after that range must come back character by character, comments
        // and line breaks included.
        QVERIFY(criteria.startsWith(loaded.left(whereBegin)));
        QVERIFY(criteria.endsWith(loaded.mid(whereEnd)));
        QCOMPARE(run(criteria, params), rows);

        // New sort, then no sort: same rows.
        TOrderByInstruction instruction = obPromoteAndSwapOrAddDescending;
        const QString sorted = service.AlterSortfield(sortField, instruction);
        // This instruction either swaps a key or adds one, so the variable must come back as a
        // plain direction. obNone or the unchanged instruction would mean that nothing was sorted.
        QVERIFY(instruction == obAscending || instruction == obDescending);
        QVERIFY(service.HasOrderByClause());
        QCOMPARE(run(sorted, params), rows);
        // The service still holds the criterion "1 = 1" and the new sort; clearing takes out the
        // whole ORDER BY, along with any keys the statement had at the start.
        const QString unsorted = service.ClearOrderBy();
        QVERIFY(!service.HasOrderByClause());
        const qint64 unsortedRows = run(unsorted, params);
        // The comparison is left out for statements that end in ROWS or FETCH. FIRST and SKIP are
        // not tested here, so those statements are still compared.
        if (service.Statement().rows.isEmpty() && service.Statement().fetch.isEmpty())
            QCOMPARE(unsortedRows, rows);

        // Without WHERE it still runs, and the count follows.
        const QString cleared = service.ClearWhere();
        QVERIFY(!service.HasWhereClause());
        const qint64 all = run(cleared, params);
        // Without an argument GetCountSQL counts the loaded statement, here the one ClearWhere has
        // just left.
        QCOMPARE(countOf(service.GetCountSQL(), params), all);
    }
};

// Like the parser test this runs without a display, but it needs a Firebird engine for the
// database that initTestCase creates.
QTEST_GUILESS_MAIN(tst_parsing_service)
#include "tst_parsing_service.moc"
