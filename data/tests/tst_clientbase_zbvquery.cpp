// The search query on a real database: its tables, index lists, field names and row counts,
// and the one search control it accepts; clause-splitter rewrites are run on the database too.

#include "FacadeTestSupport.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLClause.h"
#include "platform/core/ScriptedPromptService.h"

#include <QtTest>
#include <memory>

/// A search control as the query sees it: an ordinal "EndSearch" property.
class FakeSearch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int EndSearch READ EndSearch WRITE SetEndSearch)
public:
    int EndSearch() const { return m_endSearch; }
    void SetEndSearch(int v) { m_endSearch = v; }
    // Starts at a value other than 0, so the 0 seen after the search is switched off must have
    // been written by the query.
    int m_endSearch = 7;
};

// The tests share one small table whose row counts can be worked out by hand. Most of them build a
// new TzbvQuery through query(), so the lists one query has gathered do not reach the next test.
class TestZbvQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, so it is created after the database and released before it.
    std::unique_ptr<facadetest::Connected> m_c;

    // Returns a query that is set up but not opened, so a test can still fill in parameters or ask
    // for the lists and counts first.
    std::unique_ptr<TzbvQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TzbvQuery>();
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(sql);
        return q;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        facadetest::run(
            *m_db,
            QStringLiteral(
                "create table CB_ITEM (ID integer not null primary key, CODE varchar(10) not null, "
                "GRP integer, NAME varchar(40))"));
        // With the primary key and the two-field index below, this gives the table three indexes,
        // two of them unique and on a single field.
        facadetest::run(*m_db,
                        QStringLiteral("create unique index CB_ITEM_CODE on CB_ITEM (CODE)"));
        facadetest::run(*m_db,
                        QStringLiteral("create index CB_ITEM_GRP_NAME on CB_ITEM (GRP, NAME)"));
        // Makes IDs 1 to 30 with codes C1 to C30. GRP is ID mod 3, so groups 0, 1 and 2 have ten
        // rows each. NAME is "Where From" for the 15 even IDs, which puts SQL keywords into the
        // data.
        facadetest::run(
            *m_db,
            QStringLiteral(
                "insert into CB_ITEM (ID, CODE, GRP, NAME) "
                "with recursive R (N) as (select 1 from RDB$DATABASE union all select N + 1 from R "
                "where N < 30) "
                "select N, 'C' || N, mod(N, 3), iif(mod(N, 2) = 0, 'Where From', 'plain') from R"));
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }

    void tablesAndIndexes()
    {
        auto q = query(QStringLiteral(
            "select i.ID, i.NAME from CB_ITEM i join cb_item j on j.ID = i.ID where i.GRP = 1"));
        // The same table joined twice is listed twice, each time as spelled in the statement. The
        // first one is the main table.
        QCOMPARE(q->AllTableNames().toQStringList(), (QStringList{"CB_ITEM", "cb_item"}));
        QCOMPARE(q->MainTableName(), QStringLiteral("CB_ITEM"));
        // Primary key and unique index give unique fields; one-field indexes give indexed fields.
        QStringList unique = q->UniqueFieldNames().toQStringList();
        unique.sort();
        QCOMPARE(unique, (QStringList{"CODE", "ID"}));
        QStringList indexed = q->IndexedFields().toQStringList();
        indexed.sort();
        // GRP and NAME are missing although they are indexed, because their index has two fields.
        QCOMPARE(indexed, (QStringList{"CODE", "ID"}));
        QVERIFY(q->IndexNames().IndexOf(QStringLiteral("CB_ITEM_GRP_NAME")) >= 0);
        QCOMPARE(q->IndexNames().Count(), 3);
        QCOMPARE(q->TableFieldNames().toQStringList(), (QStringList{"ID", "CODE", "GRP", "NAME"}));
        // The lists stay until a reset, whatever the SQL becomes.
        q->SQL().SetText(QStringLiteral("select * from RDB$DATABASE"));
        QCOMPARE(q->MainTableName(), QStringLiteral("CB_ITEM"));
    }

    void count_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("expected");
        // IDs above 25 are 26 to 30, which makes 5.
        QTest::newRow("parameterised")
            << "select ID from CB_ITEM where ID > :LOW order by ID" << 25 << 5;
        QTest::newRow("group by counts groups")
            << "select GRP, count(*) from CB_ITEM where ID > :LOW group by GRP" << 0 << 3;
        QTest::newRow("distinct") << "select distinct NAME from CB_ITEM where ID > :LOW" << 0 << 2;
        QTest::newRow("first") << "select first 4 ID from CB_ITEM where ID > :LOW" << 0 << 4;
        // The first part gives IDs 29 and 30 and the second gives groups 0, 1 and 2. The union
        // removes duplicates, leaving 5 rows.
        QTest::newRow("union")
            << "select ID from CB_ITEM where ID > :LOW union select GRP from CB_ITEM" << 28 << 5;
        QTest::newRow("literal with keywords")
            << "select ID from CB_ITEM where NAME = 'Where From' and ID > :LOW" << 0 << 15;
    }

    void count()
    {
        QFETCH(QString, sql);
        QFETCH(int, low);
        auto q = query(sql);
        q->ParamByName(QStringLiteral("LOW")).SetAsInteger(low);
        // The count is taken on a query that was never opened, so it must carry the parameter
        // value over by itself.
        QTEST(q->GetSQLRecordCount(), "expected");
    }

    void countWithoutConnection()
    {
        TzbvQuery q;
        q.SetDatabaseName(QStringLiteral("NoSuchDatabase"));
        q.SQL().SetText(QStringLiteral("select ID from CB_ITEM"));
        // An unknown database gives a count of 0 and no exception, so 0 does not prove that the
        // query has no rows.
        QCOMPARE(q.GetSQLRecordCount(), 0);
    }

    void originalSqlAndDoNotOpen()
    {
        auto q = query(QStringLiteral("select ID from CB_ITEM where ID < :HIGH"));
        q->ParamByName(QStringLiteral("HIGH")).SetAsInteger(3);
        q->Open();
        QCOMPARE(q->OriginalSQL.Text(), q->SQL().Text());
        QCOMPARE(q->OriginalParams.Count(), 1);
        q->Close();
        q->SQL().SetText(QStringLiteral("select ID from CB_ITEM"));
        q->Open();
        // The statement and parameters are recorded at the first Open. Opening again with other
        // SQL does not replace them, so :HIGH is still there.
        QVERIFY(q->OriginalSQL.Text().contains(QStringLiteral(":HIGH")));
        q->Close();
        q->DoNotOpen = true;
        // DoNotOpen stops Open with EAbort, and the query stays closed.
        QVERIFY_THROWS_EXCEPTION(EAbort, q->Open());
        QVERIFY(!q->Active());
    }

    void oneSearchControlAtATime()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        TzbvQuery q;
        FakeSearch first, second;
        q.SetSearchOn(false); // nobody recorded: nothing changes
        QVERIFY(!q.SearchOn());
        QVERIFY(q.RegisterSearch(&first));
        // Registering the control that already holds the search succeeds again without a message.
        QVERIFY(q.RegisterSearch(&first));
        QVERIFY(prompts.prompts().isEmpty());
        prompts.expectMessage(mrOk);
        // A second control is refused with a message, and the first one keeps its place.
        QVERIFY(!q.RegisterSearch(&second));
        QCOMPARE(prompts.messageTexts(), QStringList{zbvquery_messages::SAlreadySearched});
        QCOMPARE(q.SearchComponent(), &first);
        // Switching the search off sets the control's EndSearch to 0 and frees the place, which is
        // why the second control is accepted afterwards.
        q.SetSearchOn(false);
        QVERIFY(!q.SearchOn());
        QCOMPARE(first.EndSearch(), 0);
        QVERIFY(q.RegisterSearch(&second));

        // The sort object is held apart from the search control: first can take the sort while
        // second holds the search.
        QVERIFY(q.RegisterSort(&first));
        QVERIFY(q.SortOn());
        QCOMPARE(q.SortObject(), &first);
        q.SetSortOn(false);
        QCOMPARE(q.SortObject(), nullptr);
    }

    /// Clause-splitter rewrites are valid statements that select what they should.
    void splitterRewritesRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<int>("rows");
        QTest::newRow("add where")
            << "select ID, NAME from CB_ITEM order by ID" << QStringList{"ID <= 10"} << 10;
        // The old condition would match nothing, so the 5 rows (IDs 2, 4, 6, 8 and 10) show that
        // it was replaced. The empty line in the list is dropped.
        QTest::newRow("replace where, literal kept")
            << "select ID from CB_ITEM where ID > 100"
            << QStringList{"NAME = 'Where From'", "", "and ID <= 10"} << 5;
        // IDs 25 to 30 put two rows in each of the three groups, so each group still passes the
        // having clause.
        QTest::newRow("grouped")
            << "select GRP, count(*) from CB_ITEM group by GRP having count(*) > 1 order by GRP"
            << QStringList{"ID > 24"} << 3;
        // The new condition must go to the outer statement and leave the where inside the subquery
        // alone. One row has the code C7.
        QTest::newRow("subquery in select list")
            << "select ID, (select count(*) from CB_ITEM j where j.GRP = i.GRP) as N from CB_ITEM i"
            << QStringList{"i.CODE = 'C7'"} << 1;
    }

    void splitterRewritesRun()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, where);
        TzbvSQLParser parser;
        parser.SetSQL(sql);
        parser.Parse();
        // The setter assembles the statement again, so SQL() below already holds the rewritten
        // text.
        parser.SetWhereClause(where);
        auto q = query(parser.SQL().Text());
        q->Open();
        int n = 0;
        // Walks the result to count the rows that really arrive, independently of
        // GetSQLRecordCount.
        for (; !q->Eof(); q->Next())
            ++n;
        QTEST(n, "rows");
    }
};

QTEST_GUILESS_MAIN(TestZbvQuery)
#include "tst_clientbase_zbvquery.moc"
