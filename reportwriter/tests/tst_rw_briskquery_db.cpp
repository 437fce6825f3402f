/*
 * Runs stored queries against a test database and checks the columns, rows and messages they give.
 * The database, its connection and a data model are set up once and shared; each test builds its
 * own query, mostly from memberQuery, executes it and reads the result set. Questions at run time
 * and columns that have gone missing are answered by scripted objects, which install themselves
 * globally while they live. Scripted prompts catch error messages and are cleared before each
 * test.
 */
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/core/kzwRows.h"
#include "reportwriter/core/kzwObjects.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tst_rw_briskquery_db {

// The connection name shared by the model, the queries and countMembers, so that all of them reach
// the same data.
const QString kDatabase = QStringLiteral("Tallyhall32Q");

/// Answers the run-time questions from a table; an answer of "*" is "Show All".
class ScriptedQuestions : public querytool::IParamPrompter
{
public:
    // Installs itself, so creating the object in a test is enough. The destructor leaves no
    // prompter behind, which means that only one should live at a time and that it must outlive
    // the Execute it answers.
    ScriptedQuestions() { querytool::SetParamPrompter(this); }
    ~ScriptedQuestions() override { querytool::SetParamPrompter(nullptr); }

    bool Execute(TDataSet &params, const QString &) override
    {
        // The parameters arrive as a data set with one row for each question. A row without a
        // scripted answer keeps what it had.
        for (params.First(); !params.Eof(); params.Next()) {
            const QString name = params.FieldByName(QStringLiteral("ParamName"))->AsString();
            if (!answers.contains(name))
                continue;
            params.Edit();
            // For "*" the value is emptied and ShowAll set. Otherwise ShowAll is explicitly
            // cleared, so an earlier setting cannot linger.
            const bool all = answers.value(name) == u"*";
            params.FieldByName(QStringLiteral("ParamValue"))
                ->SetAsString(all ? QString() : answers.value(name));
            params.FieldByName(QStringLiteral("ShowAll"))->SetAsBoolean(all);
            params.Post();
        }
        // True means the user confirmed; this script has no way to cancel.
        return true;
    }

    QHash<QString, QString> answers;
};

/// The re-mapping as a script: records what it was shown and answers each row with `answer`,
/// or cancels when that is empty.
class ScriptedRemapping : public querytool::IAliasRemapper
{
public:
    // Registered for the lifetime of the object, in the same way as ScriptedQuestions.
    ScriptedRemapping() { querytool::SetAliasRemapper(this); }
    ~ScriptedRemapping() override { querytool::SetAliasRemapper(nullptr); }

    bool Execute(TkqbModel *, TkqbQuery *, QList<QStringList> &rows) override
    {
        // The rows are changed in place: entry 0 names the lost column and entry 1 takes the
        // replacement, so a row must have at least two entries. The name is recorded even when the
        // answer is a cancel.
        for (QStringList &row : rows) {
            shown << row.value(0);
            row[1] = answer;
        }
        return !answer.isEmpty();
    }

    QString answer;
    QStringList shown;
};

// Counts through a plain TQuery and not through the component being tested, so the count does not
// depend on the code it checks.
int countMembers()
{
    TQuery q;
    q.SetDatabaseName(kDatabase);
    q.SQL().SetText(QStringLiteral("select count(*) from MEMBER"));
    q.Open();
    return q.Fields()[0]->AsInteger();
}

} // namespace tst_rw_briskquery_db

using namespace tst_rw_briskquery_db;

/// The stored query component run on the program's own database.
class TestRwBriskQueryDb : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Made from the test database, so it is created after it and released before it.
    std::unique_ptr<facadetest::Connected> m_connection;
    // One model for all tests; a test that adds a table has to take it out again.
    std::unique_ptr<TkqbDataModel> m_model;
    ScriptedPromptService m_prompts;
    // Copied when the object is constructed, before initTestCase changes the global settings.
    TFormatSettings m_saved = FormatSettings;

    /// A query over MEMBER with the member numbers 9001 to 9004 only.
    std::unique_ptr<TkqbBriskQuery> memberQuery(TkqbQuery *&step)
    {
        // The step handed back through the parameter belongs to the query, so it may be used only
        // while the returned pointer is alive. Callers add the values they want to see.
        auto query = std::make_unique<TkqbBriskQuery>();
        query->setObjectName(QStringLiteral("Members"));
        query->SetDataModel(m_model.get());
        query->DatabaseName = kDatabase;
        step = query->AddQuery(QStringLiteral("Step 1"));
        // The table is added under its model name and is then known in the step as Member_1, the
        // alias the values have to use.
        step->AddTable(QStringLiteral("Member"), QString(), false);
        TkqbQueryValue *id = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("Id")));
        // The value is there for its filter alone: it limits the rows but gives no column, so the
        // callers' values start at column 0.
        id->SetShow(kqbHide);
        id->AddFilter(1, kqbFilterBetween, QStringLiteral("9001|9004|"), false);
        return query;
    }

    QStringList column(TkqbBriskQuery &query, int index)
    {
        // Reads one result column from top to bottom as text, in the order of the rows. It moves
        // the result's cursor to the end.
        QStringList seen;
        TDataSet *result = query.ResultDataSet();
        for (result->First(); !result->Eof(); result->Next())
            seen << result->Fields()[index]->AsString();
        return seen;
    }

private slots:
    void initTestCase()
    {
        // Fixed settings, since filter dates such as 01/01/2000 are typed as text and would be
        // read differently on another machine.
        FormatSettings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        FormatSettings.DateSeparator = u'/';
        SetPromptService(&m_prompts);
        // Execute needs the runner and the registrations that follow, so they come before any
        // test; cleanupTestCase takes the runner out again.
        TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
        RegisterKzwObjectClasses();
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>();
        // The rows are picked for the edges: names that start beyond "z", a birth date after 2040,
        // one on the last day of 1999, and a row whose state, date and amount are NULL.
        const QStringList rows = {
            QStringLiteral("9001, '9001', 'ŁUKASZ', 'NY', DATE '1970-05-01', 10.5"),
            QStringLiteral("9002, '9002', 'ÖMER', 'NJ', DATE '2045-03-01', 20"),
            QStringLiteral("9003, '9003', 'ADAMS', 'CA', DATE '1999-12-31', 5"),
            QStringLiteral("9004, '9004', 'SMITH', NULL, NULL, NULL"),
        };
        for (const QString &row : rows)
            facadetest::run(*m_db, "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                   "STATE, BIRTHDATE, DUES_AMOUNT) VALUES (" +
                                       row + ")");
        // The table has no OLD_NOTE column; droppedColumnIsRemapped depends on that.
        facadetest::run(*m_db, QStringLiteral("create table QT_ORDERS (ORDER_ID integer, "
                                              "NOTE varchar(20))"));
        facadetest::run(*m_db, QStringLiteral("insert into QT_ORDERS values (1, 'first')"));
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = std::make_unique<TkqbDataModel>();
        m_model->setObjectName(QStringLiteral("QorlDataModel"));
        m_model->SetDatabaseType(kqbInterBase);
        // Errors are then read from ErrorMessage, as the check below does. A negative index from
        // AddTable means failure.
        m_model->ShowError = false;
        QVERIFY2(m_model->AddTable(kDatabase, QStringLiteral("MEMBER"), false) >= 0,
                 qPrintable(m_model->ErrorMessage));
    }

    void cleanupTestCase()
    {
        // Released in the reverse order of creation: the model works through the connection, and
        // the connection uses the database.
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        TkqbBriskQuery::SetQueryRunner({});
        SetPromptService(nullptr);
        FormatSettings = m_saved;
    }

    // Messages left by one test would otherwise show up in the next one's comparison.
    void init() { m_prompts.clear(); }

    /// Each shown value owns the next column: label, width, alignment, type code and the
    /// model's default format; a hidden value owns none.
    void executeSetsUpColumns()
    {
        TkqbQuery *step = nullptr;
        auto query = memberQuery(step);
        TkqbQueryValue *name = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QStringLiteral("Last Name")));
        // No data type or alignment is set for this value, so the text type and left alignment
        // checked below are not due to the test.
        name->SetWidth(25);
        name->SetSort(kqbSortAscending);
        name->SetPosition(1);
        TkqbQueryValue *dues = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("DUES_AMOUNT"), QStringLiteral("Dues")));
        dues->SetDataType(ftBCD);
        dues->SetAlignment(taRightJustify);
        dues->SetPosition(2);
        TkqbQueryValue *born = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("BIRTHDATE"), QStringLiteral("Born")));
        born->SetDataType(ftDate);
        // This value has a format of its own, which must win over the model's default. The dues
        // above have none and must get the default.
        born->SetFormat(QStringLiteral("yyyy"));
        born->SetPosition(3);
        QVERIFY(query->Execute(QString()));
        TDataSet *result = query->ResultDataSet();
        // Four values were added, one of them hidden, so three columns remain.
        QCOMPARE(result->FieldCount(), 3);
        const TField *first = result->Fields()[0];
        QCOMPARE(first->DisplayLabel(), QStringLiteral("Last Name"));
        QCOMPARE(first->DisplayWidth(), 25);
        QCOMPARE(first->Alignment(), taLeftJustify);
        // The field's Tag carries the value's data type as a number.
        QCOMPARE(first->Tag(), int(ftString));
        const TField *second = result->Fields()[1];
        QCOMPARE(second->DisplayLabel(), QStringLiteral("Dues"));
        QCOMPARE(second->Alignment(), taRightJustify);
        QCOMPARE(second->Tag(), int(ftBCD));
        QCOMPARE(second->DisplayFormat(), m_model->Display()->FormatFloat);
        const TField *third = result->Fields()[2];
        QCOMPARE(third->Tag(), int(ftDate));
        QCOMPARE(third->DisplayFormat(), QStringLiteral("yyyy"));
        // The order follows the code points: S is U+0053, Ö is U+00D6 and Ł is U+0141. An
        // alphabetical order for a language would place the last two elsewhere.
        QCOMPARE(column(*query, 0), QStringList({"ADAMS", "SMITH", "ÖMER", "ŁUKASZ"}));
        QVERIFY(query->DataQuery());
        QCOMPARE(query->DataQuery()->DisplayLabel(1), QStringLiteral("Dues"));
        // The run's rows export under the values' labels.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("members.csv"));
        QVERIFY(query->ExportRecords(path, kqbExportComma, true, false));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first line holds the labels, not the database column names, and ends in CR LF.
        QCOMPARE(file.readLine(), QByteArray("Last Name,Dues,Born\r\n"));
    }

    /// A column the model still names but the database dropped goes to the re-mapping:
    /// cancelled, nothing runs; re-mapped, the query runs on the new column.
    void droppedColumnIsRemapped()
    {
        // The table goes into the shared model for this test alone and is removed at the end.
        const int index = m_model->AddTable(kDatabase, QStringLiteral("QT_ORDERS"), false);
        QVERIFY2(index >= 0, qPrintable(m_model->ErrorMessage));
        TkqbTable *orders = m_model->GetTables(index);
        // The model as it was saved when the table still had OLD_NOTE.
        orders->GetFields(orders->CreateField(QStringLiteral("OLD_NOTE"),
                                              QStringLiteral("OLD_NOTE"), ftString, 20));
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("Orders"));
        query.SetDataModel(m_model.get());
        query.DatabaseName = kDatabase;
        TkqbQuery *step = query.AddQuery(QStringLiteral("Step 1"));
        step->AddTable(orders->TableAlias(), QString(), false);
        // The alias in the step is taken from the step itself, because it need not equal the one
        // in the model.
        const QString alias = step->GetTables(0)->TableAlias();
        step->AddValue(alias, QStringLiteral("OLD_NOTE"), QStringLiteral("Note"));

        // The answer is still empty, so the first Execute meets a cancel.
        ScriptedRemapping remapping;
        QVERIFY(!query.Execute(QString()));
        QCOMPARE(remapping.shown, QStringList{alias + QStringLiteral(".OLD_NOTE")});
        // After the cancel there must be no result set, not even an empty one.
        QVERIFY(!query.ResultDataSet());

        // The same query is executed again, so the cancel must have left it in a state that can
        // still be re-mapped.
        remapping.answer = QStringLiteral("NOTE");
        QVERIFY2(query.Execute(QString()), qPrintable(m_prompts.messageTexts().join(u'\n')));
        // The replacement is stored in the value itself and not just used for this run.
        QCOMPARE(step->GetValues(0)->Expression(), QStringLiteral("NOTE"));
        QCOMPARE(column(query, 0), QStringList{"first"});
        m_model->RemoveTable(orders->TableAlias());
    }

    /// Rows handed to a query without a data model are what it runs over.
    void handedRowsNeedNoModel()
    {
        reportwriter::MemoryRows::Column name;
        name.label = QStringLiteral("Name");
        // One column and one row held in memory. Declared before the query, so the rows are
        // destroyed after it and its pointer stays valid.
        reportwriter::MemoryRows rows({name}, {{QStringLiteral("SMITH")}});
        TkqbBriskQuery query;
        query.SetDataQuery(&rows);
        QVERIFY(query.Execute(QString()));
        // The query must hand back the very same object, not a copy or a new result.
        QCOMPARE(query.DataQuery(), &rows);
        QVERIFY(m_prompts.messageTexts().isEmpty());
    }

    /// Typed SQL that is no SELECT never runs; the table keeps its rows.
    void typedStatementMustRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM MEMBER";
        // This one begins with SELECT, so looking at the first word is not enough to refuse it.
        QTest::newRow("select for update") << "SELECT LAST_NAME FROM MEMBER FOR UPDATE";
        QTest::newRow("procedure") << "EXECUTE BLOCK AS BEGIN DELETE FROM MEMBER; END";
    }

    void typedStatementMustRead()
    {
        QFETCH(QString, sql);
        TkqbQuery *step = nullptr;
        auto query = memberQuery(step);
        // The typed text replaces the statement that would be built from the step, once UserSQL is
        // set.
        query->fSQL = QStringList{sql};
        query->UserSQL = true;
        m_prompts.expectMessage(mrOk);
        QVERIFY(!query->Execute(QString()));
        QCOMPARE(m_prompts.messageTexts(),
                 QStringList{"Error: Only a SELECT statement can run as a query"});
        // The refusal also switches the query back from typed SQL to its own steps.
        QVERIFY(!query->UserSQL);
        // The four rows from initTestCase are all there; had the delete run, the count would be 0.
        QCOMPARE(countMembers(), 4);
    }

    /// "Show All" for the upper end of a range keeps everything past the lower end: names
    /// beyond "z" and dates after 2040 too.
    void showAllUpperBounds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("names");
        // ADAMS lies below "B" and drops out. The other three stay, although Ö and Ł sort after
        // every unaccented letter.
        QTest::newRow("names") << "LAST_NAME" << int(ftString) << "B"
                               << QStringList({"SMITH", "ÖMER", "ŁUKASZ"});
        // The dates of 1970 and 1999 are before the lower end, and the NULL date of SMITH matches
        // no range, so the one in 2045 remains.
        QTest::newRow("dates") << "BIRTHDATE" << int(ftDate) << "01/01/2000"
                               << QStringList({"ÖMER"});
    }

    void showAllUpperBounds()
    {
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(QString, from);
        TkqbQuery *step = nullptr;
        auto query = memberQuery(step);
        TkqbQueryValue *name = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QStringLiteral("Name")));
        name->SetSort(kqbSortAscending);
        name->SetPosition(1);
        TkqbQueryValue *ranged = step->GetValues(
            step->AddValue(QStringLiteral("Member_1"), field, QStringLiteral("Ranged")));
        // The type comes from the row as an int, because that is how the test data column was
        // declared.
        ranged->SetDataType(TFieldType(type));
        // The ranged value is hidden, so the result has the names as its single column in both
        // rows.
        ranged->SetShow(kqbHide);
        ranged->SetPosition(2);
        // Both ends of the range are questions in brackets, answered by name at run time.
        ranged->AddFilter(1, kqbFilterBetween, QStringLiteral("[Lowest]|[Highest]|"), false);
        ScriptedQuestions questions;
        // The lower end gets the row's value and the upper end "*", which ScriptedQuestions turns
        // into Show All.
        questions.answers = {{QStringLiteral("Lowest"), from}, {QStringLiteral("Highest"), "*"}};
        // On failure the messages and the generated SQL are printed together, since the statement
        // shows how the open end was written.
        QVERIFY2(query->Execute(QString()), qPrintable(m_prompts.messageTexts().join(u'\n') +
                                                       u'\n' + query->fSQL.join(u'\n')));
        QTEST(column(*query, 0), "names");
    }
};

QTEST_GUILESS_MAIN(TestRwBriskQueryDb)
#include "tst_rw_briskquery_db.moc"
