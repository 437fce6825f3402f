// Typed searches on a real database: every operator against the rows the same condition
// returns when written by hand, hostile values and field names that must change nothing but
// the rows found, and the search component's bookkeeping (starting SELECT, parameters, events,
// errors, the three dataset kinds).

#include "controls/core/zbvSearchCommon.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/SysUtils.h"
#include "platform/sql/DataSetProvider.h"

#include <QtTest>
#include <memory>

namespace {

// Default text for query(). It leaves out METAPHONE_LAST_NAME, LAST4 and E_MEMBER_ID on purpose of
// the rows that search those columns unlisted, so adding them here would empty those rows of
// meaning. It also ends in an ORDER BY, so a search's condition has to go in front of that clause,
// not at the end of the text.
const QString baseSql = QStringLiteral(
    "select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, CITY, ADDRESS_2, BIRTHDATE, HOME_PHONE, "
    "HOME_MOBILE_PHONE, DUES_AMOUNT from MEMBER order by MEMBER_TABLE_ID");

// The member search's kind of SELECT: every table under an alias, a joined code table.
const QString aliasedFrom = QStringLiteral(
    "MEMBER M LEFT JOIN MEMBER_STATUS_CODE S ON S.MEMBER_STATUS_CODE = M.MEMBER_STATUS_CODE");
// Shares aliasedFrom with the hand-written counts, so both sides of a comparison run over the same
// join. STATUS is a name given in the select list to S.DESCRIPTION; a WHERE clause cannot use such
// a name, so a search on STATUS has to be turned back into the source column.
const QString aliasedSql =
    QStringLiteral("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.LAST_NAME_MIXED, "
                   "M.FIRST_NAME, M.CITY, S.DESCRIPTION AS STATUS FROM ") +
    aliasedFrom + QStringLiteral(" ORDER BY M.MEMBER_TABLE_ID");

// A last name that is itself an injection probe: a search for it must find that row alone.
const QString probeName = QStringLiteral("X' OR '1'='1");

/// Names and values of the parameters a search added, in order.
QStringList searchParams(const TParams &params)
{
    // Keeps parameters by their ZBVS_ prefix, so a parameter of the caller's own SELECT, such as
    // TOP, never shows up in the result. An entry reads like "ZBVS_1=SM", which lets one
    // comparison check name, value and order together.
    QStringList out;
    for (int i = 0; i < params.Count(); ++i)
        if (params[i].Name().startsWith(QLatin1String("ZBVS_")))
            out << params[i].Name() + u'=' + params[i].AsString();
    return out;
}

// Counts by walking the dataset from First to Eof, so the number is what the dataset delivers and
// not what the server reports. The walk leaves the cursor at the end: call First again before
// reading fields from the top.
int rowsOf(TDataSet &ds)
{
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++n;
    return n;
}

} // namespace

// The slots share the database that initTestCase fills; datasets and search components are made
// fresh inside each test. Many expected numbers rest on the fixture rows, for example exactly ten
// members with MEMBER_TABLE_ID below 11, so changing the fixture means checking those numbers too.
class TestSearchSql : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Declared after m_db, so it is also destroyed before it if cleanupTestCase has not run:
    // members are destroyed in reverse order, and the connection was built on that database.
    std::unique_ptr<facadetest::Connected> m_c;

    // Hands back an open dataset, because the tests apply a search to a dataset that already shows
    // its starting SELECT. The caller owns it. The tests using this helper declare it before the
    // search component, so the component normally goes first; searchForgetsADestroyedDataSet
    // covers the other order.
    std::unique_ptr<TzbvQuery> query(const QString &sql = baseSql)
    {
        auto q = std::make_unique<TzbvQuery>();
        q->SetName(QStringLiteral("qryMember"));
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(sql);
        q->Open();
        return q;
    }

    /// Rows of MEMBER (or `from`) that meet a condition written by the test itself.
    int expected(const QString &condition, const QString &from = QStringLiteral("MEMBER"))
    {
        // Uses a plain TQuery that never passes through the search component, so the count is an
        // independent yardstick. The condition is pasted into the text as it stands, which is why
        // it must be the test's own SQL with apostrophes already doubled, as in 'O''NEIL'.
        // count(*) returns one row even when nothing matches, so Fields()[0] exists and reads 0;
        // "1=0" and "1=1" therefore give none and all.
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SetCheckQuoteProblem(false);
        q.SQL().SetText(QStringLiteral("select count(*) from ") + from + QStringLiteral(" where ") +
                        condition);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true, 400);
        // The doubled apostrophes belong to the SQL literal: the stored names are O'BRIEN and
        // O'Brien. Having an upper-case and a mixed-case column on one row lets the
        // case-insensitive searches show that the column is folded as well as the value.
        facadetest::run(*m_db,
                        QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                       "LAST_NAME_MIXED, FIRST_NAME, MEMBER_STATUS_CODE) VALUES "
                                       "(9001, '9001', 'O''BRIEN', 'O''Brien', 'PAT', 'A')"));
        // QuotedStr doubles the apostrophes inside probeName, so the row stores the text X' OR
        // '1'='1 character for character. Without it the INSERT itself would not parse.
        facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                              "LAST_NAME, FIRST_NAME) VALUES (9002, '9002', ") +
                                   QuotedStr(probeName) + QStringLiteral(", 'PROBE')"));
        // Phone numbers with the characters LIKE treats specially, next to one without.
        facadetest::run(
            *m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                  "HOME_PHONE) SELECT 9003, '9003', 'PHONE', '555-12%4' FROM "
                                  "RDB$DATABASE UNION ALL SELECT 9004, '9004', 'PHONE', "
                                  "'555-1_34' FROM RDB$DATABASE UNION ALL SELECT 9005, '9005', "
                                  "'PHONE', '555-1\\34' FROM RDB$DATABASE"));
        // Gives member 9001 the values later rows look for. The amount 10.12 sits next to the
        // searched 10.125: a value cut to two decimals would find this member, while the
        // comparison as typed does not. The address goes into the work column, so the home e-mail
        // search can reach this row only through its work-address half. E_MEMBER_ID mixes cases,
        // so folding the value would miss it.
        facadetest::run(
            *m_db, QStringLiteral(
                       "UPDATE MEMBER SET WORK_E_MAIL_UPPER = 'PAT@EXAMPLE.ORG', "
                       "DUES_AMOUNT = 10.12, METAPHONE_LAST_NAME = 'OBRN', "
                       "LAST4 = '9001', E_MEMBER_ID = 'AbC9+/x=' WHERE MEMBER_TABLE_ID = 9001"));
        // A table no search has reason to touch. Counting its one row after a hostile value shows
        // two things: the query would raise if the table were gone, and would give 0 if the row
        // were.
        facadetest::run(*m_db, QStringLiteral("CREATE TABLE SENTINEL (ID INTEGER)"));
        facadetest::run(*m_db, QStringLiteral("INSERT INTO SENTINEL (ID) VALUES (1)"));
        // Made once the rows are in place and before the first expected() call, which opens its
        // query by database name.
        m_c = std::make_unique<facadetest::Connected>(*m_db);
        // Several comparisons use O'NEIL. With no such member they would pass as 0 against 0, so
        // the run stops here if the generated data lacks one.
        QVERIFY(expected(QStringLiteral("LAST_NAME = 'O''NEIL'")) > 0);
    }

    void cleanupTestCase()
    {
        // The connection has to go before the database it was made from.
        m_c.reset();
        m_db.reset();
    }

    void typedSearchReturnsTheRightRows_data()
    {
        // An item is a field name, one operator character and a value. What the character means
        // depends on the field's type: + and > ask for a prefix on a string, but for >= and > on a
        // number, as LAST_NAME+SMI and MEMBER_TABLE_ID+100 show. The condition column is the same
        // request written by hand in Firebird SQL.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("condition");
        QTest::newRow("prefix /") << "LAST_NAME/SM" << true << "LAST_NAME STARTING WITH 'SM'";
        QTest::newRow("prefix + on string")
            << "LAST_NAME+SMI" << true << "LAST_NAME STARTING WITH 'SMI'";
        QTest::newRow("prefix > on string")
            << "LAST_NAME>JO" << true << "LAST_NAME STARTING WITH 'JO'";
        QTest::newRow("apostrophe equal") << "LAST_NAME=O'NEIL" << true << "LAST_NAME = 'O''NEIL'";
        QTest::newRow("apostrophe prefix")
            << "LAST_NAME/O'N" << true << "LAST_NAME STARTING WITH 'O''N'";
        // With case sensitivity off, the typed o'n has to find names stored as O'N. STARTING WITH
        // itself distinguishes case, so the folding must come from the search.
        QTest::newRow("prefix not case sensitive")
            << "LAST_NAME/o'n" << false << "LAST_NAME STARTING WITH 'O''N'";
        QTest::newRow("qualified name")
            << "MEMBER.LAST_NAME=SMITH" << true << "LAST_NAME = 'SMITH'";
        QTest::newRow("not equal") << "LAST_NAME!SMITH" << true << "LAST_NAME <> 'SMITH'";
        // CONTAINING ignores case in Firebird, so beach finds BEACH although this row asks for a
        // case-sensitive search.
        QTest::newRow("containing") << "CITY~beach" << true << "CITY CONTAINING 'BEACH'";
        QTest::newRow("like") << "LAST_NAME|%NEIL" << true << "LAST_NAME LIKE '%NEIL'";
        // The value is a list of SQL-style literals. The doubled apostrophe inside the second one
        // is read as a single one, so the value compared is O'NEIL.
        QTest::newRow("in list") << "LAST_NAME&'SMITH', 'O''NEIL'" << true
                                 << "LAST_NAME IN ('SMITH', 'O''NEIL')";
        QTest::newRow("integer >=") << "MEMBER_TABLE_ID+100" << true << "MEMBER_TABLE_ID >= 100";
        QTest::newRow("integer <=") << "MEMBER_TABLE_ID-20" << true << "MEMBER_TABLE_ID <= 20";
        QTest::newRow("integer >") << "MEMBER_TABLE_ID>390" << true << "MEMBER_TABLE_ID > 390";
        // An IN list on an integer field adds no condition. The item is passed over without an
        // error, so the search returns the whole table, hence 1=1.
        QTest::newRow("integer in skipped") << "MEMBER_TABLE_ID&1, 2, 3" << true << "1=1";
        QTest::newRow("decimal") << "DUES_AMOUNT>10.5" << true << "DUES_AMOUNT > 10.5";
        // Values the column's type cannot hold still compare as typed.
        QTest::newRow("decimal finer than the column")
            << "DUES_AMOUNT=10.125" << true << "DUES_AMOUNT = 10.125";
        // 3000000000 is above 2147483647, the largest 32-bit integer. Forced into that type it
        // would overflow or wrap to a negative number and find nothing; compared as typed it is
        // simply larger than the IDs.
        QTest::newRow("integer beyond the column")
            << "MEMBER_TABLE_ID<3000000000" << true << "MEMBER_TABLE_ID < 3000000000";
        // 1/1/1990 is the same day whether the month or the day is read first, so this row does
        // not depend on the date order in force.
        QTest::newRow("date") << "BIRTHDATE>1/1/1990" << true << "BIRTHDATE > '1990-01-01'";
        // A lone ^ asks for an empty value, which covers both NULL and the empty string. A plain
        // equality would miss the NULL rows, since comparing NULL with = is never true.
        QTest::newRow("empty value string")
            << "ADDRESS_2=^" << true << "(ADDRESS_2 IS NULL OR ADDRESS_2 = '')";
        QTest::newRow("empty value none") << "CITY=^" << true << "(CITY IS NULL OR CITY = '')";
        // LAST_4_PHONE is no column of the SELECT. The search turns it into a test on the end of
        // both phone columns, joined by OR, and the typed part may be shorter than four
        // characters, as here.
        QTest::newRow("phone ending")
            << "LAST_4_PHONE=1" << true << "(HOME_PHONE LIKE '%1' OR HOME_MOBILE_PHONE LIKE '%1')";
        // The typed end of a number is matched literally, wildcards and escape included.
        QTest::newRow("phone percent") << "LAST_4_PHONE=%4" << true
                                       << "(RIGHT(HOME_PHONE, 2) = '%4' OR "
                                          "RIGHT(HOME_MOBILE_PHONE, 2) = '%4')";
        // Only a literal underscore gives the right count. As a wildcard, _34 would also match
        // member 9005, whose number 555-1\34 ends in some character followed by 34. RIGHT(..., 3)
        // compares the last three characters without any pattern rules, which makes it a fair
        // yardstick.
        QTest::newRow("phone underscore") << "LAST_4_PHONE=_34" << true
                                          << "(RIGHT(HOME_PHONE, 3) = '_34' OR "
                                             "RIGHT(HOME_MOBILE_PHONE, 3) = '_34')";
        // In C++ source \\34 is three characters: a backslash, 3 and 4. Member 9005 ends in
        // exactly that. If the backslash were taken as an escape for the 3, the pattern would look
        // for numbers ending in 34 instead and find others too.
        QTest::newRow("phone backslash") << "LAST_4_PHONE=\\34" << true
                                         << "(RIGHT(HOME_PHONE, 3) = '\\34' OR "
                                            "RIGHT(HOME_MOBILE_PHONE, 3) = '\\34')";
        // Member columns a search compares without listing them.
        QTest::newRow("sound-alike code not listed")
            << "METAPHONE_LAST_NAME=OBRN" << true << "METAPHONE_LAST_NAME = 'OBRN'";
        QTest::newRow("last four not listed") << "LAST4=9001" << true << "LAST4 = '9001'";
        // The encrypted ID is compared as stored, whatever the capitalisation settings.
        QTest::newRow("encrypted ID keeps its case")
            << "E_MEMBER_ID=AbC9+/x=" << false << "E_MEMBER_ID = 'AbC9+/x='";
        // The pattern match takes the value as a pattern.
        QTest::newRow("pattern percent") << "LAST_NAME|O'BR%" << true << "LAST_NAME LIKE 'O''BR%'";
        // In contrast to the phone-ending search, the underscore is a wildcard here. The pattern
        // matches 555-1_34 (member 9004) and 555-1\34 (member 9005) alike.
        QTest::newRow("pattern underscore")
            << "HOME_PHONE|555-1_34" << true << "HOME_PHONE LIKE '555-1_34'";
        // Hostile values: quoted as a whole, so they match no name and add no rows.
        QTest::newRow("injection apostrophe") << "LAST_NAME=x' OR '1'='1" << true << "1=0";
        QTest::newRow("injection double quote") << "LAST_NAME=x\" OR \"1\"=\"1" << true << "1=0";
        QTest::newRow("injection prefix") << "LAST_NAME/') OR (1=1" << true << "1=0";
        QTest::newRow("injection containing") << "CITY~' or ''='" << true << "1=0";
        // Overlong values must simply match nothing and leave the dataset open, not raise. The 30
        // digits below do the same for the phone-ending search, which adds its own wildcard to the
        // value.
        QTest::newRow("long value") << "LAST_NAME=" + QString(80, u'A') << true << "1=0";
        QTest::newRow("long phone") << "LAST_4_PHONE=" + QString(30, u'9') << true << "1=0";
    }

    void typedSearchReturnsTheRightRows()
    {
        QFETCH(QString, item);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, condition);
        // The yardstick is counted separately from the search, and the two are compared by number
        // of rows. The return value of ApplySQLSearch is left alone because this table also holds
        // an item that adds no condition.
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.SetCaseSensitive(caseSensitive);
        search.FieldValuesList().Add(item);
        const int want = expected(condition);
        search.ApplySQLSearch();
        QVERIFY(q->Active());
        QCOMPARE(rowsOf(*q), want);
    }

    void conditionText()
    {
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME/sm"));
        search.FieldValuesList().Add(QStringLiteral("FIRST_NAME&'A', 'B'"));
        // Builds the statement and its parameters without opening the dataset, so the text can be
        // read on its own. Numbering runs on across items: the prefix takes ZBVS_1, and the two
        // list values take ZBVS_2 and ZBVS_3.
        QVERIFY(search.ApplySQLButDontOpen());
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("LAST_NAME STARTING WITH :ZBVS_1")),
                 qPrintable(q->SQL().Text()));
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("IN (:ZBVS_2, :ZBVS_3)")),
                 qPrintable(q->SQL().Text()));
        QCOMPARE(searchParams(q->Params()), QStringList({"ZBVS_1=sm", "ZBVS_2=A", "ZBVS_3=B"}));
        // Case folding needs both halves: UPPER around the column and the value raised from sm to
        // SM before it is bound. Folding one side alone would miss mixed-case names. Delete(1)
        // removes the second item, as the list counts from 0.
        search.SetCaseSensitive(false);
        search.FieldValuesList().Delete(1);
        QVERIFY(search.ApplySQLButDontOpen());
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("UPPER(LAST_NAME) STARTING WITH :ZBVS_1")),
                 qPrintable(q->SQL().Text()));
        // The second search replaced the first: one condition, one parameter.
        QCOMPARE(q->SQL().Text().count(QStringLiteral("STARTING WITH")), 1);
        QCOMPARE(searchParams(q->Params()), QStringList({"ZBVS_1=SM"}));
    }

    // Values that would change the statement if pasted into it: they reach the database as
    // values only, match nothing, and the table they aim at is still there.
    void hostileValuesStayValues_data()
    {
        QTest::addColumn<QString>("item");
        const QString drop = QStringLiteral("'; DROP TABLE SENTINEL; --");
        QTest::newRow("equal") << "LAST_NAME=" + drop;
        QTest::newRow("always true") << "LAST_NAME=x' OR '1'='1";
        QTest::newRow("prefix") << "LAST_NAME/" + drop;
        QTest::newRow("containing") << "CITY~" + drop;
        // The leading % is a working wildcard, but the text after it, ' OR ''=', is part of the
        // pattern, so a name would have to end in those characters to match.
        QTest::newRow("pattern") << "LAST_NAME|%' OR ''='";
        // The apostrophe in drop is doubled so that the item is still a well-formed list of two
        // values, 'A' and the whole DROP text. Left single, it would be refused as an invalid
        // list, as badValuesRaiseAndTheDataSetReopens expects, and never reach the database.
        // replace works in place, hence the copy.
        QTest::newRow("in list") << "LAST_NAME&'A', '" + QString(drop).replace(u'\'', "''") + "'";
        QTest::newRow("phone") << "LAST_4_PHONE=" + drop;
    }

    void hostileValuesStayValues()
    {
        QFETCH(QString, item);
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(item);
        // True means a condition was applied. Together with the zero rows and the non-empty
        // parameter list below, it rules out that the item was just skipped, which would have
        // returned the whole table.
        QVERIFY(search.ApplySQLSearch());
        QCOMPARE(rowsOf(*q), 0);
        // The second fragment includes the apostrophe because a generated condition may contain an
        // OR of its own, as the two-column searches do. The case-insensitive match does not trip
        // over "order by" in the starting SELECT, where a letter follows OR.
        for (const QString &part : {QStringLiteral("DROP"), QStringLiteral("OR '")})
            QVERIFY2(!q->SQL().Text().contains(part, Qt::CaseInsensitive),
                     qPrintable(q->SQL().Text()));
        QVERIFY(!searchParams(q->Params()).isEmpty());
        QCOMPARE(expected(QStringLiteral("ID = 1"), QStringLiteral("SENTINEL")), 1);
    }

    // A field name reaches the SQL text only when it is a plain, known name: anything else is
    // skipped like an unknown field, and the other items still apply.
    void unsafeFieldNamesAreSkipped_data()
    {
        QTest::addColumn<QString>("name");
        // Most of these names end in a real column after the dot, so recognising that last part is
        // not enough: the qualifier in front must be checked as well. Pasted as it stands, this
        // one would make the condition true for each member having an ID.
        QTest::newRow("condition around a qualified name")
            << "MEMBER_TABLE_ID IS NOT NULL OR MEMBER.LAST_NAME";
        QTest::newRow("closing parenthesis") << "LAST_NAME) OR (1";
        QTest::newRow("quoted qualifier") << "\"MEMBER\".LAST_NAME";
        QTest::newRow("blank in qualifier") << "MEMBER M.LAST_NAME";
        QTest::newRow("statement in qualifier") << "M;DELETE FROM SENTINEL;.LAST_NAME";
    }

    void unsafeFieldNamesAreSkipped()
    {
        QFETCH(QString, name);
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        // The valid item fixes the result at ten rows. Were the odd name's condition applied too,
        // the count would change, and were the whole search dropped, the full table would come
        // back; ten shows that one item was kept and the other skipped.
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<11"));
        search.FieldValuesList().Add(name + QStringLiteral("=SMITH"));
        QVERIFY(search.ApplySQLSearch());
        QCOMPARE(rowsOf(*q), 10);
        QVERIFY2(!q->SQL().Text().contains(name), qPrintable(q->SQL().Text()));
    }

    void badValuesRaiseAndTheDataSetReopens_data()
    {
        // The message column holds a fragment, since the check is made with contains.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("date") << "BIRTHDATE>abc"
                              << "'abc' is not a valid date";
        // The item is split at its first operator, so the value is "1 OR 1=1". It must be an
        // integer from end to end; reading the leading 1 and ignoring the rest would turn bad
        // input into a search for member 1.
        QTest::newRow("integer") << "MEMBER_TABLE_ID=1 OR 1=1"
                                 << "not a valid integer";
        QTest::newRow("decimal") << "DUES_AMOUNT=1; drop table MEMBER"
                                 << "not a valid floating point value";
        QTest::newRow("in list") << "LAST_NAME&'A') OR (1=1"
                                 << "is not a valid list of values";
        // Words in a list need quotes. Bare numbers do not: aliasedSelect accepts 9001, 9002 for a
        // text column.
        QTest::newRow("in bare words") << "LAST_NAME&SMITH, JONES"
                                       << "is not a valid list of values";
        // A value made of nothing but double quotes raises, whereas an item with nothing after its
        // operator, LAST_NAME=, is skipped in emptySearchGoesBackToTheStartingSelect.
        QTest::newRow("quotes alone") << "LAST_NAME=\"\""
                                      << "There is no value to search LAST_NAME for";
        QTest::newRow("quotes alone, prefix") << "LAST_NAME/\""
                                              << "There is no value to search LAST_NAME for";
    }

    void badValuesRaiseAndTheDataSetReopens()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        auto q = query();
        const int all = rowsOf(*q);
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        // A search before the failing one: the failure goes back to the starting SELECT.
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<11"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(*q), 10);
        search.FieldValuesList().Clear();
        search.FieldValuesList().Add(item);
        bool afterSearch = false;
        // Attached after the successful first search, so the flag can be set only by the one that
        // fails.
        search.OnAfterSearch = [&](QObject *, TDataSet *) { afterSearch = true; };
        try {
            search.ApplySQLSearch();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        // After a failure the caller gets a usable dataset: open, on the starting SELECT kept in
        // OriginalSQL, with the ten-row search gone. The ControlsDisabled check matters because a
        // disable without its matching enable would leave bound controls frozen from then on.
        QVERIFY(q->Active());
        QVERIFY(!q->ControlsDisabled());
        QVERIFY(!afterSearch);
        QCOMPARE(q->SQL().Text(), q->OriginalSQL.Text());
        QCOMPARE(rowsOf(*q), all);
    }

    // The database refuses the text (here a handler spoils it): the dataset is open again on the
    // starting SELECT, not closed on the refused text.
    void refusedTextLeavesTheStartingSelectOpen()
    {
        auto q = query();
        const int all = rowsOf(*q);
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME/SM"));
        // The handler receives the statement by reference, so a line added here becomes part of
        // what is sent. It lands after the ORDER BY and makes the text invalid, which moves the
        // failure to the opening of the dataset, later than a bad value that is refused while its
        // condition is built.
        search.OnBeforeSearch = [](QObject *, TDataSet *, TStringList &sql, TParams &, bool &) {
            sql.Add(QStringLiteral("and no such clause"));
        };
        QVERIFY_THROWS_EXCEPTION(Exception, search.ApplySQLSearch());
        QVERIFY(q->Active());
        QVERIFY(!q->ControlsDisabled());
        QCOMPARE(q->SQL().Text(), q->OriginalSQL.Text());
        QCOMPARE(rowsOf(*q), all);
    }

    // Searches on a SELECT whose tables all have aliases, as the member and entity searches are:
    // every field is qualified by its origin (the table's name), which must reach Firebird as
    // the alias.
    void aliasedSelect_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("condition");
        // A lower bound for the hand-written count, so that a comparison cannot pass as 0 against
        // 0. Rows that are meant to find nothing give 0.
        QTest::addColumn<int>("least");
        QTest::newRow("apostrophe")
            << "LAST_NAME=O'BRIEN" << true << "M.LAST_NAME = 'O''BRIEN'" << 1;
        QTest::newRow("mixed case, not case sensitive")
            << "LAST_NAME_MIXED/o'b" << false << "UPPER(M.LAST_NAME_MIXED) STARTING WITH 'O''B'"
            << 1;
        // The value itself contains = and apostrophes. Splitting at the first operator keeps it
        // whole, and the row inserted as member 9002 is the one it should find.
        QTest::newRow("probe matches itself only")
            << "LAST_NAME=" + probeName << true << "M.LAST_NAME = 'X'' OR ''1''=''1'" << 1;
        QTest::newRow("probe as a prefix") << "LAST_NAME/') OR (1=1" << true << "1=0" << 0;
        QTest::newRow("mixed-case name with apostrophe")
            << "LAST_NAME_MIXED=O'Brien" << true << "M.LAST_NAME_MIXED = 'O''Brien'" << 1;
        QTest::newRow("joined table")
            << "STATUS=Retired" << true << "S.DESCRIPTION = 'Retired'" << 1;
        QTest::newRow("integer") << "MEMBER_TABLE_ID<11" << true << "M.MEMBER_TABLE_ID < 11" << 10;
        // Unquoted numbers are bound as text for a text column, so 9001 is compared as '9001' and
        // finds the fixture's member.
        QTest::newRow("numbers in a text IN list")
            << "MEMBER_ID&9001, 9002" << true << "M.MEMBER_ID IN ('9001', '9002')" << 2;
        // Compared as text, 10001 is just a name nobody has. Compared as a number, Firebird would
        // try to convert the names to numbers and raise an error.
        QTest::newRow("number IN list on names") << "LAST_NAME&10001" << true << "1=0" << 0;
        QTest::newRow("empty value") << "CITY=^" << true << "(M.CITY IS NULL OR M.CITY = '')" << 1;
    }

    void aliasedSelect()
    {
        QFETCH(QString, item);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, condition);
        QFETCH(int, least);
        auto q = query(aliasedSql);
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.SetCaseSensitive(caseSensitive);
        search.FieldValuesList().Add(item);
        QVERIFY(search.ApplySQLSearch());
        QVERIFY(q->Active());
        // Counts over aliasedFrom, because the condition uses the aliases M and S, which do not
        // exist in a plain FROM MEMBER.
        const int want = expected(condition, aliasedFrom);
        QVERIFY(want >= least);
        QCOMPARE(rowsOf(*q), want);
    }

    // A home e-mail search also looks at the work address: the same parameters, used twice. The
    // extension goes by the bare column name, which a column without table origin keeps.
    void emailSearchCoversTheWorkAddress_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("condition");
        QTest::newRow("equal") << "HOME_E_MAIL_UPPER=PAT@EXAMPLE.ORG"
                               << "(HOME_E_MAIL_UPPER = 'PAT@EXAMPLE.ORG' OR "
                                  "WORK_E_MAIL_UPPER = 'PAT@EXAMPLE.ORG')";
        QTest::newRow("prefix") << "HOME_E_MAIL_UPPER/PAT@"
                                << "(HOME_E_MAIL_UPPER STARTING WITH 'PAT@' OR "
                                   "WORK_E_MAIL_UPPER STARTING WITH 'PAT@')";
        QTest::newRow("in list") << "HOME_E_MAIL_UPPER&'PAT@EXAMPLE.ORG', 'NONE@EXAMPLE.ORG'"
                                 << "(HOME_E_MAIL_UPPER IN ('PAT@EXAMPLE.ORG', 'NONE@EXAMPLE.ORG') "
                                    "OR WORK_E_MAIL_UPPER IN ('PAT@EXAMPLE.ORG', "
                                    "'NONE@EXAMPLE.ORG'))";
    }

    void emailSearchCoversTheWorkAddress()
    {
        QFETCH(QString, item);
        QFETCH(QString, condition);
        // An expression in the select list has no table origin, although its name equals a real
        // column's. The condition must then use the bare name, and Firebird resolves it to the
        // table's column, as a select-list name is not visible in WHERE.
        auto q = query(QStringLiteral("select MEMBER_TABLE_ID, HOME_E_MAIL_UPPER || '' as "
                                      "HOME_E_MAIL_UPPER, WORK_E_MAIL_UPPER from MEMBER"));
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(item);
        QVERIFY(search.ApplySQLSearch());
        // Checks the text as well as the rows, because the count alone would not tell which column
        // matched.
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("OR WORK_E_MAIL_UPPER")),
                 qPrintable(q->SQL().Text()));
        const int want = expected(condition);
        QVERIFY(want >= 1);
        QCOMPARE(rowsOf(*q), want);
    }

    void aliasedSelectSortsByNames()
    {
        auto q = query(aliasedSql);
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME/S"));
        // Sorting by LAST_NAME brings FIRST_NAME along as the second key, and the new clause takes
        // the place of the starting ORDER BY on MEMBER_TABLE_ID.
        search.SetOrderByFieldName(QStringLiteral("LAST_NAME"));
        QVERIFY(search.ApplySQLSearch());
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("ORDER BY M.LAST_NAME, M.FIRST_NAME")),
                 qPrintable(q->SQL().Text()));
        QCOMPARE(rowsOf(*q),
                 expected(QStringLiteral("M.LAST_NAME STARTING WITH 'S'"), aliasedFrom));
        QString previous;
        for (q->First(); !q->Eof(); q->Next()) {
            // Joining the names with a blank keeps the order of the two keys, since a blank sorts
            // below the letters: "SMITH ANN" comes before "SMITHSON AL", just as SMITH comes
            // before SMITHSON. The first pass compares with an empty string and cannot fail.
            const QString name = q->FieldByName(QStringLiteral("LAST_NAME"))->AsString() + u' ' +
                                 q->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
            QVERIFY2(previous <= name, qPrintable(previous + u'/' + name));
            previous = name;
        }
        // A sort key the handler names by table, not in the select list.
        search.OnSetOrderBy = [](QObject *, TDataSet *, TStringList &order) {
            // The list arrives with the order the search has worked out, so it is cleared before
            // the handler's own key goes in. The key then gets the same treatment as a field:
            // MEMBER becomes the alias M, as Firebird rejects the table's name once it has an
            // alias.
            order.Clear();
            order.Add(QStringLiteral("MEMBER.ZIP desc"));
        };
        QVERIFY(search.ApplySQLSearch());
        QVERIFY2(q->SQL().Text().contains(QStringLiteral("ORDER BY M.ZIP DESC")),
                 qPrintable(q->SQL().Text()));
    }

    void emptySearchGoesBackToTheStartingSelect()
    {
        auto q = query();
        const int all = rowsOf(*q);
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        int after = 0;
        search.OnAfterSearch = [&](QObject *, TDataSet *) { ++after; };
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<11"));
        QVERIFY(search.ApplySQLSearch());
        QCOMPARE(rowsOf(*q), 10);
        QCOMPARE(after, 1);
        search.FieldValuesList().Clear();
        // With nothing to search for, the call returns false and does not raise OnAfterSearch, so
        // the counter stays at 1. The dataset still changes, going back to the starting SELECT
        // with its full set of rows.
        QVERIFY(!search.ApplySQLSearch());
        QCOMPARE(after, 1);
        QCOMPARE(q->SQL().Text(), q->OriginalSQL.Text());
        QCOMPARE(rowsOf(*q), all);
        // Unparsable items are skipped.
        search.FieldValuesList().Add(QStringLiteral("NO_SUCH_FIELD=1"));
        // An operator without a value is not a search for empty fields; that takes ^, as in
        // CITY=^.
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME="));
        search.FieldValuesList().Add(QStringLiteral("no operator"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(*q), all);
    }

    void emptyValueClearsTheSortField()
    {
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.SetOrderByFieldName(QStringLiteral("LAST_NAME"));
        // A search for an empty value resets the component's own OrderByFieldName, not just the
        // order of this one statement. A caller that reuses the component has to set the sort
        // field again.
        search.FieldValuesList().Add(QStringLiteral("ADDRESS_2=^"));
        search.ApplySQLSearch();
        QVERIFY(search.OrderByFieldName().isEmpty());
    }

    void sortFieldAndOrderEvent()
    {
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.SetOrderByFieldName(QStringLiteral("LAST_NAME"));
        // A sort field on its own is enough to count as a search: the value list is empty, yet the
        // call returns true.
        QVERIFY(search.ApplySQLSearch());
        QString previous;
        for (q->First(); !q->Eof(); q->Next()) {
            const QString name = q->FieldByName(QStringLiteral("LAST_NAME"))->AsString();
            QVERIFY2(previous <= name, qPrintable(q->SQL().Text() + previous + u' ' + name));
            previous = name;
        }
        search.OnSetOrderBy = [](QObject *, TDataSet *, TStringList &order) {
            order.Clear();
            order.Add(QStringLiteral("MEMBER_TABLE_ID desc"));
        };
        // Without a sort field the order comes from the handler alone. The IDs below 6 run from 1
        // to 5, so descending order puts 5 first.
        search.SetOrderByFieldName(QString());
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<6"));
        QVERIFY(search.ApplySQLSearch());
        q->First();
        QCOMPARE(q->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 5);
    }

    void beforeSearchSeesTheNewSql()
    {
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME=O'NEIL"));
        QString seen;
        QStringList seenParams;
        // The event comes after the parameters have been given their values and before the dataset
        // opens, with run already true. QVERIFY returns from the lambda only, so the checks after
        // the search still run if it fails.
        search.OnBeforeSearch = [&](QObject *, TDataSet *, TStringList &sql, TParams &params,
                                    bool &run) {
            seen = sql.Text();
            seenParams = searchParams(params);
            QVERIFY(run);
        };
        search.ApplySQLSearch();
        QVERIFY2(seen.contains(QStringLiteral("LAST_NAME = :ZBVS_1")), qPrintable(seen));
        // The apostrophe is single here: a bound value needs no doubling, unlike a literal in the
        // SQL text.
        QCOMPARE(seenParams, QStringList({"ZBVS_1=O'NEIL"}));
    }

    void parametersOfTheStartingSelectKeepTheirValues()
    {
        auto q = std::make_unique<TzbvQuery>();
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        // This SELECT has a WHERE of its own. The search's conditions must narrow it, not replace
        // it, so the expected counts below repeat MEMBER_TABLE_ID <= 50. TOP gets its value before
        // Open, which needs it.
        q->SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, BIRTHDATE from MEMBER "
                                        "where MEMBER_TABLE_ID <= :TOP"));
        q->ParamByName(QStringLiteral("TOP")).SetAsInteger(50);
        q->Open();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME/S"));
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID>10"));
        search.FieldValuesList().Add(QStringLiteral("BIRTHDATE>1/1/1950"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(*q), expected(QStringLiteral("MEMBER_TABLE_ID <= 50 and LAST_NAME starting "
                                                     "with 'S' and MEMBER_TABLE_ID > 10 and "
                                                     "BIRTHDATE > '1950-01-01'")));
        QCOMPARE(searchParams(q->Params()).size(), 3);
        // A second, smaller search: the first's extra parameters are gone.
        search.FieldValuesList().Clear();
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME/S"));
        search.ApplySQLSearch();
        // Numbering starts again at 1 for each search, and ZBVS_2 and ZBVS_3 are removed. Leftover
        // parameters would no longer match the placeholders in the text.
        QCOMPARE(searchParams(q->Params()), QStringList({"ZBVS_1=S"}));
        QCOMPARE(q->ParamByName(QStringLiteral("TOP")).AsInteger(), 50);
        QCOMPARE(rowsOf(*q),
                 expected(QStringLiteral("MEMBER_TABLE_ID <= 50 and LAST_NAME starting with 'S'")));
        // Back to the starting SELECT: the caller's parameter alone, with its value.
        search.ClearSQLSearch();
        QCOMPARE(q->Params().Count(), 1);
        QCOMPARE(q->ParamByName(QStringLiteral("TOP")).AsInteger(), 50);
        QCOMPARE(rowsOf(*q), expected(QStringLiteral("MEMBER_TABLE_ID <= 50")));
    }

    void clientAndSqlDataSets()
    {
        // The form owns the query, the provider and the client dataset, and frees them. The client
        // dataset refers to its provider by name, so the two are given the same owner and the name
        // must match exactly.
        TComponent form;
        auto *q = new TzbvQuery(&form);
        q->SetName(QStringLiteral("qryMember"));
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(baseSql);
        auto *provider = new TDataSetProvider(&form);
        provider->SetName(QStringLiteral("prvMember"));
        provider->SetDataSet(q);
        auto *cds = new TzbvClientDataSet(&form);
        cds->SetProviderName(QStringLiteral("prvMember"));
        cds->Open();
        QCOMPARE(GetDataSetType(cds), dszbvClientDS);
        // Each kind runs the search's parameters, a second search's in place of the first's.
        TzbvSQLSearchComponent search;
        search.SetDataSet(cds);
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME&'SMITH', 'O''NEIL'"));
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<300"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(*cds), expected(QStringLiteral("LAST_NAME IN ('SMITH', 'O''NEIL') and "
                                                       "MEMBER_TABLE_ID < 300")));
        search.FieldValuesList().Clear();
        search.FieldValuesList().Add(QStringLiteral("LAST_NAME=O'NEIL"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(*cds), expected(QStringLiteral("LAST_NAME = 'O''NEIL'")));
        QCOMPARE(searchParams(GetDataSetParams(cds)), QStringList({"ZBVS_1=O'NEIL"}));

        // Declared after the search component, so it is destroyed while the component still points
        // to it; the component has to let go of it by itself.
        TzbvSQLDataSet sqlDs;
        sqlDs.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        sqlDs.SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME from MEMBER"));
        sqlDs.Open();
        QCOMPARE(GetDataSetType(&sqlDs), dszbvCustomSQLDataset);
        // Changing the dataset keeps the value list. LAST_NAME=O'NEIL from the client dataset's
        // search still applies, so the count below combines both conditions, and Delete(1) later
        // removes the ID item, leaving the name.
        search.SetDataSet(&sqlDs);
        search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID<300"));
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(sqlDs),
                 expected(QStringLiteral("LAST_NAME = 'O''NEIL' and MEMBER_TABLE_ID < 300")));
        search.FieldValuesList().Delete(1);
        search.ApplySQLSearch();
        QCOMPARE(rowsOf(sqlDs), expected(QStringLiteral("LAST_NAME = 'O''NEIL'")));
        QCOMPARE(searchParams(GetDataSetParams(&sqlDs)), QStringList({"ZBVS_1=O'NEIL"}));
        search.ClearSQLSearch();
        QCOMPARE(rowsOf(sqlDs), expected(QStringLiteral("1=1")));
        QVERIFY(searchParams(GetDataSetParams(&sqlDs)).isEmpty());
    }

    void sameTermsAnotherValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("query") << "query";
        QTest::newRow("client") << "client";
        QTest::newRow("sql") << "sql";
    }

    /// The member window's load: one search after another for the same terms, the text kept,
    /// each finding its own row with the caller's parameter still bound.
    void sameTermsAnotherValue()
    {
        QFETCH(QString, kind);
        const QString sql = QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME from MEMBER where "
                                           "MEMBER_TABLE_ID <= :TOP");
        TComponent form;
        auto *q = new TzbvQuery(&form);
        q->SetName(QStringLiteral("qryMember"));
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(sql);
        auto *provider = new TDataSetProvider(&form);
        provider->SetName(QStringLiteral("prvMember"));
        provider->SetDataSet(q);
        auto *cds = new TzbvClientDataSet(&form);
        cds->SetProviderName(QStringLiteral("prvMember"));
        auto *sqlDs = new TzbvSQLDataSet(&form);
        sqlDs->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        sqlDs->SQL().SetText(sql);
        TDataSet *ds = kind == QLatin1String("query")    ? static_cast<TDataSet *>(q)
                       : kind == QLatin1String("client") ? static_cast<TDataSet *>(cds)
                                                         : static_cast<TDataSet *>(sqlDs);
        // One call reaches the parameters whichever kind is under test, before Open needs them.
        // The bound 9002 lets both searched members, 9001 and 9002, through.
        GetDataSetParams(ds).ParamByName(QStringLiteral("TOP")).SetAsInteger(9002);
        ds->Open();
        TzbvSQLSearchComponent search;
        search.SetDataSet(ds);
        QString text;
        // Going back to 9001 after 9002 shows that rows or values from an earlier search do not
        // linger when the statement's text stays the same.
        for (const int key : {9001, 9002, 9001}) {
            search.FieldValuesList().Clear();
            search.FieldValuesList().Add(QStringLiteral("MEMBER_TABLE_ID=%1").arg(key));
            search.ApplySQLSearch();
            QCOMPARE(rowsOf(*ds), 1);
            // rowsOf has walked past the end, but with a single row that row stays current, so its
            // field can still be read.
            QCOMPARE(ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), key);
            QCOMPARE(searchParams(GetDataSetParams(ds)),
                     QStringList{QStringLiteral("ZBVS_1=%1").arg(key)});
            QCOMPARE(GetDataSetParams(ds).ParamByName(QStringLiteral("TOP")).AsInteger(), 9002);
            // The first pass has nothing to compare with. From the second on the text must be
            // identical, with the new key travelling in ZBVS_1 alone.
            if (!text.isEmpty())
                QCOMPARE(GetDataSetSQL(ds).Text(), text);
            text = GetDataSetSQL(ds).Text();
        }
    }

    void otherDataSetsAreRefused()
    {
        TQuery plain;
        TzbvSQLSearchComponent search;
        try {
            // The refusal must happen before the dataset is stored, so that DataSet() is still
            // null afterwards.
            search.SetDataSet(&plain);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), zbvsearch_messages::SSearchNeedsZbv);
        }
        QVERIFY(!search.DataSet());
        QVERIFY_THROWS_EXCEPTION(Exception, GetDataSetSQL(&plain));
        // The kind is known from the dataset alone, but its SQL lives in the query behind the
        // provider. With no provider named there is none to reach, hence a different message.
        TzbvClientDataSet lonely;
        QCOMPARE(GetDataSetType(&lonely), dszbvClientDS);
        try {
            GetDataSetSQL(&lonely);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), zbvsearch_messages::SClientNeedsQuery);
        }
    }

    void searchForgetsADestroyedDataSet()
    {
        auto q = query();
        TzbvSQLSearchComponent search;
        search.SetDataSet(q.get());
        // Destroying the dataset has to clear the component's pointer. Otherwise DataSet() would
        // return a dangling address that the next search would use.
        q.reset();
        QVERIFY(!search.DataSet());
    }
};

// Runs on QCoreApplication, so the tests need no display. The include after it is required because
// a class with Q_OBJECT is defined in this .cpp, and its generated code must be compiled along
// with it.
QTEST_GUILESS_MAIN(TestSearchSql)
#include "tst_search_sql.moc"
