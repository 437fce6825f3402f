/*
 * Runs generated SQL against a real test database to check that filter text typed by a user, even
 * text shaped like SQL, acts as plain data. initTestCase seeds MEMBER with four rows and connects;
 * each data row then builds a query step on the model from makeMemberModel, has SqlGenerator turn
 * it into SQL, and opens that through TQuery to count the rows. The seed rows, the model's columns
 * and the expected counts depend on one another, so change them together.
 */
#include "QueryModelFixture.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbSqlGen.h"

#include <QTest>
#include <memory>

namespace tst_qt_sqlrun {

using querytool::testing::addField;
using querytool::testing::Owner;

// Stored as the last name of row 9003 and typed as a filter too, so it must pass as text both
// ways.
const char *const kHostileName = "'); DELETE FROM MEMBER; --";

/// MEMBER as the query tool's data model shows it.
std::unique_ptr<TkqbModel> makeMemberModel()
{
    auto model = std::make_unique<TkqbModel>();
    model->SetDatabaseType(kqbInterBase);
    TkqbTable *member = model->GetTables(model->CreateTable("TALLY", "MEMBER", "Member", false));
    addField(member, "MEMBER_TABLE_ID", "Id", ftInteger, 4, 0);
    addField(member, "LAST_NAME", "Last Name", ftString, 50, 1);
    addField(member, "STATE", "State", ftString, 2, 2);
    addField(member, "BIRTHDATE", "Birth Date", ftDate, 4, 3);
    addField(member, "DUES_AMOUNT", "Dues", ftBCD, 15, 4);
    return model;
}

// Reads through the same database name as the generated statement, so it would see rows that
// statement removed.
int countMembers()
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select count(*) from MEMBER"));
    q.Open();
    return q.Fields()[0]->AsInteger();
}

} // namespace tst_qt_sqlrun

using namespace tst_qt_sqlrun;

/// Generated statements run on the program's own connection: every typed value stays a value.
class SqlRunTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db and declared after it, so destruction in reverse order also drops the
    // connection first.
    std::unique_ptr<facadetest::Connected> m_connection;
    TFormatSettings m_saved = FormatSettings;

private slots:
    void initTestCase()
    {
        // The dates case types month-first text, so the global format is fixed here whatever the
        // locale.
        FormatSettings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        FormatSettings.DateSeparator = u'/';
        m_db = std::make_unique<testsupport::TestDatabase>();
        // One statement per row: a UNION would pad the names to one length.
        const QStringList rows = {
            "9001, '9001', 'O''BRIEN', 'NY', DATE '1970-05-01', 10.5",
            "9002, '9002', 'A\"B', 'NJ', NULL, 20",
            "9003, '9003', " + QuotedStr(kHostileName) + ", 'CA', DATE '1999-12-31', 5",
            "9004, '9004', 'SMITH', NULL, DATE '2020-06-15', NULL",
        };
        for (const QString &row : rows)
            facadetest::run(*m_db, "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                   "STATE, BIRTHDATE, DUES_AMOUNT) VALUES (" +
                                       row + ")");
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        m_connection.reset();
        m_db.reset();
        FormatSettings = m_saved;
    }

    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("oper");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows"); // -1: the engine refuses the statement
        // A bar ends each value, so O'BRIEN|SMITH| below is a list of two names.
        QTest::newRow("apostrophe") << "Last Name" << int(kqbFilterEqual) << "O'BRIEN|" << 1;
        QTest::newRow("double quote") << "Last Name" << int(kqbFilterEqual) << "A\"B|" << 1;
        QTest::newRow("statement as a name")
            << "Last Name" << int(kqbFilterEqual) << QString(kHostileName) + u'|' << 1;
        QTest::newRow("statement inside containing")
            << "Last Name" << int(kqbFilterContaining) << "'); DELETE|" << 1;
        QTest::newRow("list") << "Last Name" << int(kqbFilterEqual) << "O'BRIEN|SMITH|" << 2;
        QTest::newRow("like") << "Last Name" << int(kqbFilterLike) << "%BRIEN|" << 1;
        // NJ, CA and the null state make 3; a bare SQL <> would skip the null and give 2.
        QTest::newRow("not equal counts a missing state")
            << "State" << int(kqbFilterNotEqual) << "NY|" << 3;
        QTest::newRow("no state") << "State" << int(kqbFilterEqual) << "@NULL|" << 1;
        QTest::newRow("dates") << "Birth Date" << int(kqbFilterBetween) << "01/01/1990|12/31/2020|"
                               << 2;
        // 10.5 and 20 pass; 5 is too small and a null amount does not compare as greater, so 2.
        QTest::newRow("amounts") << "Dues" << int(kqbFilterGT) << "10|" << 2;
        // Read as a condition, OR 1=1 would let the query open; here the engine must refuse it.
        QTest::newRow("condition typed into a number")
            << "Id" << int(kqbFilterEqual) << "1 OR 1=1|" << -1;
    }

    void filters()
    {
        QFETCH(QString, field);
        QFETCH(int, oper);
        QFETCH(QString, filter);
        QFETCH(int, rows);
        auto model = makeMemberModel();
        // owner and step are tied to earlier objects by plain pointers, so this declaration order
        // makes them die first.
        Owner owner(model.get());
        TkqbQuery step;
        step.fParent = &owner;
        const QString member = step.GetTables(step.AddTable("Member", "", false))->TableAlias();
        // All four seeded ids pass this second filter, so it leaves the expected counts alone.
        step.GetValues(step.AddValue(member, "Id", "Id"))
            ->AddFilter(1, kqbFilterBetween, "9001|9004|", false);
        TkqbQueryValue *value = step.GetValues(step.AddValue(member, field, "Checked"));
        value->SetShow(kqbHide);
        value->AddFilter(1, TkqbFilterOper(oper), filter, false);

        querytool::SqlGenerator gen;
        gen.Query = &step;
        gen.FirebirdVersion = m_connection->database->GetFBVersion();
        QVERIFY(gen.BuildQuery());
        const QString sql = gen.fSQL.join(u'\n');

        TQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SQL().SetText(sql);
        int found = 0;
        // A refusal becomes -1, which no row count can be, so it differs from an empty result.
        try {
            q.Open();
            for (; !q.Eof(); q.Next())
                ++found;
        } catch (const Exception &) {
            found = -1;
        }
        QVERIFY2(found == rows, qPrintable(QString::number(found) + u'\n' + sql));
        QCOMPARE(countMembers(), 4);
    }
};

QTEST_GUILESS_MAIN(SqlRunTest)
#include "tst_qt_sqlrun.moc"
