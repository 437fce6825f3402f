// Stored filters on a real database (kept per dataset, restored on rebinding, the base of a
// search, dropped with the dataset) and the filter file (blocks saved, replaced, deleted and
// loaded again; a damaged file refused with a clear message).

#include "controls/core/Wwfltfl.h"
#include "controls/core/zbvFilterDialog.h"
#include "controls/core/zbvSearchCommon.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QtTest>
#include <memory>

namespace {

// Walks from First to Eof, so the result is what the dataset really delivers with its current SQL,
// not a stored record count. The cursor is left at the end.
int filterRowsOf(TDataSet &ds)
{
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++n;
    return n;
}

// Builds a case-sensitive criterion; a test that wants another setting changes the returned copy.
// The label is the field name in lower case, which is why the saved lines checked in
// fileKeepsBlocksInOrder read "LAST_NAME", then "last_name". The bounds matter for range matches
// and stay empty otherwise.
TwwFieldFilter criterion(const QString &field, TwwFilterMatchType match, const QString &value,
                         const QString &minValue = QString(), const QString &maxValue = QString())
{
    TwwFieldFilter c;
    c.FieldName = field;
    c.DisplayLabel = field.toLower();
    c.MatchType = match;
    c.FilterValue = value;
    c.MinValue = minValue;
    c.MaxValue = maxValue;
    c.CaseSensitive = true;
    return c;
}

/// Applies criteria through the dialog as its form would; the silent abort is the normal end.
void applyThrough(TzbvFilterDialog &dialog, const std::vector<TwwFieldFilter> &criteria)
{
    // Stands in for the form: it fills in the criteria, applies them and reports OK. The handler
    // holds `criteria` by reference and stays set on the dialog after this function returns, so
    // give the dialog a new handler before calling Execute again.
    dialog.OnShowDialog = [&](TzbvFilterDialog &d) {
        d.FieldInfo() = criteria;
        d.ApplyFilter();
        return true;
    };
    // The abort skips Execute's return value, so callers look at ExecuteResult() or the stored
    // filter instead. Any other exception still leaves this function.
    try {
        dialog.Execute();
    } catch (const EAbort &) {
    }
}

} // namespace

// One database and one connection serve all the tests, and FilterListManager() is shared by them
// too. Each test therefore opens its own query under its own name, and checks the effect of a
// filter by comparing the rows that query delivers with a separate count in SQL.
class TestSearchFilters : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on *m_db and declared after it, so it is also destroyed first if cleanupTestCase never
    // ran.
    std::unique_ptr<facadetest::Connected> m_c;

    // Opens the whole MEMBER table with no WHERE clause, so any missing row is the work of a
    // filter or a search. Tests declare the query before the data source and the dialog, so it
    // outlives both at the end of the test.
    std::unique_ptr<TzbvQuery> query(const QString &name)
    {
        auto q = std::make_unique<TzbvQuery>();
        q->SetName(name);
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, CITY from MEMBER"));
        q->Open();
        return q;
    }

    // Counts the wanted rows with a query of its own that no filter touches. The condition goes
    // into the SQL as written: "1=1" gives the size of the table and "1=0" gives zero.
    int expected(const QString &condition)
    {
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        // The conditions carry quoted literals such as 'O''NEIL', so the quote check is switched
        // off for this query.
        q.SetCheckQuoteProblem(false);
        q.SQL().SetText(QStringLiteral("select count(*) from MEMBER where ") + condition);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

    // Opened without the Text flag, so the "\r\n" in the test data reaches the disk unchanged. The
    // file is closed when `f` goes out of scope, before the code under test opens it.
    static void writeFile(const QString &path, const QString &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Keeps line ends as they are on disk, which the exact comparisons with "\r\n" need. A file
    // that can't be opened reads as an empty string.
    static QString readFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

private slots:
    // Qt Test runs this once before the first test. The database has to exist before the
    // connection that is built on it.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true, 300);
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    // Reverse order of the setup: the connection goes while its database still exists.
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }

    // Each row pairs a criterion with a hand-written condition that must select the same number of
    // rows. The SQL text the dialog generates is not compared, only its effect.
    void criteriaBecomeConditions_data()
    {
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("minValue");
        QTest::addColumn<QString>("maxValue");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("nonMatching");
        QTest::addColumn<QString>("condition");
        QTest::newRow("exact apostrophe") << int(fdMatchExact) << "LAST_NAME"
                                          << "O'NEIL"
                                          << ""
                                          << "" << true << false << "LAST_NAME = 'O''NEIL'";
        // The criterion ignores case, but the condition compares the raw column with "SM". The
        // counts agree only while no stored name starts with those letters in another casing.
        QTest::newRow("start any case") << int(fdMatchStart) << "LAST_NAME"
                                        << "sm"
                                        << ""
                                        << "" << false << false << "LAST_NAME STARTING WITH 'SM'";
        // CONTAINING ignores case, so "beach" and "BEACH" find the same rows even though the
        // criterion is marked case-sensitive.
        QTest::newRow("any") << int(fdMatchAny) << "CITY"
                             << "beach"
                             << ""
                             << "" << true << false << "CITY CONTAINING 'BEACH'";
        // Both bounds belong to the range: members 10 and 20 are counted. The value column stays
        // empty, since a range uses only the minimum and maximum.
        QTest::newRow("range") << int(fdMatchRange) << "MEMBER_TABLE_ID"
                               << ""
                               << "10"
                               << "20" << true << false << "MEMBER_TABLE_ID between 10 and 20";
        // A NULL name satisfies neither = nor <>, so such rows are not part of the expected count.
        QTest::newRow("non matching") << int(fdMatchExact) << "LAST_NAME"
                                      << "SMITH"
                                      << ""
                                      << "" << true << true << "LAST_NAME <> 'SMITH'";
        // The whole text must be treated as one value. No name equals it, so no rows are expected;
        // if its first quote ended the literal, the OR part would be true for every row and the
        // counts would differ.
        QTest::newRow("injection") << int(fdMatchExact) << "LAST_NAME"
                                   << "x' OR '1'='1"
                                   << ""
                                   << "" << true << false << "1=0";
    }

    // Runs one criterion through the whole path: dialog, stored filter, rewritten query, rows.
    // Dropping the filter must then bring back the full table and remove the entry from the
    // manager.
    void criteriaBecomeConditions()
    {
        QFETCH(int, match);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, minValue);
        QFETCH(QString, maxValue);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, nonMatching);
        QFETCH(QString, condition);
        auto q = query(QStringLiteral("qryCriteria"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&source);
        TwwFieldFilter c = criterion(field, TwwFilterMatchType(match), value, minValue, maxValue);
        c.CaseSensitive = caseSensitive;
        c.NonMatching = nonMatching;
        applyThrough(dialog, {c});
        QVERIFY(dialog.ExecuteResult());
        QVERIFY(FilterListManager().FilterOn(q.get()));
        QCOMPARE(filterRowsOf(*q), expected(condition));
        dialog.DropFilter();
        QVERIFY(!FilterListManager().FilterOn(q.get()));
        QCOMPARE(filterRowsOf(*q), expected(QStringLiteral("1=1")));
    }

    // Moves one dialog between two queries to show that criteria belong to the dataset and not to
    // the dialog, then runs a search on top of the stored filter.
    void filterFollowsItsDataSetAndFeedsTheSearch()
    {
        auto a = query(QStringLiteral("qryA"));
        auto b = query(QStringLiteral("qryB"));
        TDataSource sa, sb;
        sa.SetDataSet(a.get());
        sb.SetDataSet(b.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&sa);
        applyThrough(dialog,
                     {criterion(QStringLiteral("LAST_NAME"), fdMatchStart, QStringLiteral("S"))});
        const int filtered = expected(QStringLiteral("LAST_NAME starting with 'S'"));
        QCOMPARE(filterRowsOf(*a), filtered);

        // A -> B -> A: the criteria come back and A keeps its filtered SQL.
        dialog.SetDataSource(&sb);
        // Query B has no stored filter, so binding to it must empty the criteria list without
        // losing those of A.
        QVERIFY(dialog.FieldInfo().empty());
        QCOMPARE(filterRowsOf(*b), expected(QStringLiteral("1=1")));
        dialog.SetDataSource(&sa);
        QCOMPARE(int(dialog.FieldInfo().size()), 1);
        QCOMPARE(dialog.FieldInfo()[0].FilterValue, QStringLiteral("S"));
        QCOMPARE(filterRowsOf(*a), filtered);

        // A search starts from the filtered SELECT, and from the plain one after clearing.
        TzbvSQLSearchComponent search;
        search.SetDataSet(a.get());
        // The entry has the form field~value; the counts below show that it acts as CITY
        // containing 'A'.
        search.FieldValuesList().Add(QStringLiteral("CITY~A"));
        search.ApplySQLSearch();
        QCOMPARE(filterRowsOf(*a),
                 expected(QStringLiteral("LAST_NAME starting with 'S' and CITY containing 'A'")));
        dialog.DropFilter();
        QVERIFY(dialog.FieldInfo().empty());
        // The same search object runs again with its CITY entry still in the list. The condition
        // on LAST_NAME must be gone, so the search can't keep the filtered SELECT from its first
        // run.
        search.ApplySQLSearch();
        QCOMPARE(filterRowsOf(*a), expected(QStringLiteral("CITY containing 'A'")));
    }

    void runWithoutCriteriaForgetsTheFilter()
    {
        auto q = query(QStringLiteral("qryForget"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&source);
        applyThrough(dialog, {criterion(QStringLiteral("LAST_NAME"), fdMatchExact,
                                        QStringLiteral("SMITH"))});
        QVERIFY(FilterListManager().FilterOn(q.get()));
        // Replaces the handler left by applyThrough with one that leaves no criteria and returns
        // false. This run must end normally: an EAbort here would escape and fail the test.
        dialog.OnShowDialog = [](TzbvFilterDialog &d) {
            d.ClearFilter();
            return false;
        };
        QVERIFY(!dialog.Execute());
        QVERIFY(!FilterListManager().FilterOn(q.get()));
        // Execute must also leave the query with its controls enabled, or bound controls would
        // stop following it.
        QVERIFY(!q->ControlsDisabled());
    }

    void destroyedDataSetDropsItsFilter()
    {
        // The manager is shared by all tests, so the checks are relative to this starting count.
        const int before = FilterListManager().Count();
        auto q = query(QStringLiteral("qryGone"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&source);
        applyThrough(dialog, {criterion(QStringLiteral("LAST_NAME"), fdMatchExact,
                                        QStringLiteral("SMITH"))});
        QCOMPARE(FilterListManager().Count(), before + 1);
        // The source lets go of the query first, so it never points to a destroyed dataset.
        source.SetDataSet(nullptr);
        q.reset();
        QCOMPARE(FilterListManager().Count(), before);
    }

    void unboundDialogRaises()
    {
        TzbvFilterDialog dialog;
        try {
            dialog.Execute();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), zbvfilter_messages::SDataSourceMustBeSet);
        }
        // GetQuery is called without a dialog here; a TQuery that is not a TzbvQuery must be
        // refused with an exception, not returned.
        TQuery plain;
        QVERIFY_THROWS_EXCEPTION(Exception, TzbvFilterDialog::GetQuery(&plain));
    }

    void fileKeepsBlocksInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("filters.txt"));
        TzbvFilterDialog dialog;
        TwwFilterFile file;
        file.SetFilePath(path);
        file.SetwwFilterDialog(&dialog);
        // A missing file gives a list whose single entry is the message, not an exception or an
        // empty list.
        QCOMPARE(file.GetFilterNames()->toQStringList(),
                 QStringList{wwfilterfile_messages::SFileDoesNotExist});
        // Each name is also the value of its first criterion, so the blocks differ in content and
        // not just in their title.
        for (const QString &name :
             {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}) {
            dialog.FieldInfo() = {criterion(QStringLiteral("LAST_NAME"), fdMatchExact, name),
                                  criterion(QStringLiteral("MEMBER_TABLE_ID"), fdMatchRange,
                                            QString(), QStringLiteral("1"), QStringLiteral("9"))};
            file.SaveFilterToFile(name);
        }
        QCOMPARE(file.GetFilterNames()->toQStringList(), (QStringList{"X", "Y", "Z"}));
        // Pins the file format: a name line, one line per criterion, then "///". A criterion line
        // has seven fields separated by tabs: field, label, match type, value, minimum, maximum
        // and case flag. Exact is stored as 2 and range as 3, so renumbering the enum would change
        // the meaning of saved files.
        QVERIFY(readFile(path).startsWith(
            QStringLiteral("X\r\nLAST_NAME\tlast_name\t2\tX\t\t\tTrue\r\nMEMBER_TABLE_ID\tmember_"
                           "table_id\t3\t\t1\t9\tTrue\r\n///\r\n")));
        // The result tells whether a block was found, so deleting the same name again returns
        // false.
        QVERIFY(file.DeleteFilter(QStringLiteral("Y")));
        QVERIFY(!file.DeleteFilter(QStringLiteral("Y")));
        QCOMPARE(file.GetFilterNames()->toQStringList(), (QStringList{"X", "Z"}));
        // Saving with no criteria: the name line right before the delimiter, appended last.
        dialog.FieldInfo().clear();
        file.SetOverwriteMessage(false);
        file.SaveFilterToFile(QStringLiteral("Y"));
        QCOMPARE(file.GetFilterNames()->toQStringList(), (QStringList{"X", "Z", "Y"}));
        QVERIFY(readFile(path).endsWith(QStringLiteral("Y\r\n///\r\n")));
    }

    void overwriteQuestion()
    {
        QTemporaryDir dir;
        TzbvFilterDialog dialog;
        TwwFilterFile file;
        file.SetFilePath(dir.filePath(QStringLiteral("f.txt")));
        file.SetwwFilterDialog(&dialog);
        dialog.FieldInfo() = {
            criterion(QStringLiteral("LAST_NAME"), fdMatchExact, QStringLiteral("OLD"))};
        // The file doesn't exist yet, so this save asks nothing and can run before the scripted
        // prompts are in place.
        file.SaveFilterToFile(QStringLiteral("N"));
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        prompts.expectMessage(mrNo, QStringLiteral("\"N\" already exists.  Overwrite?"));
        dialog.FieldInfo() = {
            criterion(QStringLiteral("LAST_NAME"), fdMatchExact, QStringLiteral("NEW"))};
        file.SaveFilterToFile(QStringLiteral("N"));
        QCOMPARE(prompts.unexpectedCount(), 0);
        // Declined: the old block stays first and wins; the new one is appended anyway.
        QCOMPARE(file.GetFilterNames()->toQStringList(), (QStringList{"N", "N"}));
        TStringList lines;
        lines.LoadFromFile(file.FilePath());
        int start = 0, length = 0;
        // Finds the first block of that name. Its length of 3 counts the name line, one criterion
        // and the delimiter, so the second "N" begins at index 3.
        QVERIFY(file.GetFilterInfo(lines, QStringLiteral("N"), start, length));
        QCOMPARE(start, 0);
        QCOMPARE(length, 3);
        QVERIFY(lines[0].contains(QStringLiteral("\tOLD\t")));
    }

    void filterSurvivesSaveAndLoad()
    {
        QTemporaryDir dir;
        auto q = query(QStringLiteral("qryFile"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&source);
        TwwFilterFile file;
        file.SetFilePath(dir.filePath(QStringLiteral("filters.txt")));
        file.SetwwFilterDialog(&dialog);
        TwwFieldFilter c =
            criterion(QStringLiteral("LAST_NAME"), fdMatchExact, QStringLiteral("O'NEIL"));
        c.DisplayLabel = QStringLiteral("Last\tname"); // a tab in a value must not split the line
        dialog.FieldInfo() = {c};
        file.SaveFilterToFile(QStringLiteral("Irish"));
        // Emptied so that whatever the dialog holds later can only have come from the file.
        dialog.ClearFilter();

        // A second file object has to read the block from disk; it has no state from the save.
        TwwFilterFile reader;
        reader.SetFilePath(file.FilePath());
        reader.SetwwFilterDialog(&dialog);
        // Loading applies the filter at once and so ends in the same silent abort as the dialog.
        QVERIFY_THROWS_EXCEPTION(EAbort, reader.LoadFilterFromFile(QStringLiteral("Irish")));
        QCOMPARE(int(dialog.FieldInfo().size()), 1);
        // These fields come after the label in the line, so a tab kept as it is in the label would
        // shift them and both comparisons would fail.
        QCOMPARE(dialog.FieldInfo()[0].FilterValue, QStringLiteral("O'NEIL"));
        QCOMPARE(dialog.FieldInfo()[0].MatchType, fdMatchExact);
        QVERIFY(dialog.FieldInfo()[0].CaseSensitive);
        QVERIFY(FilterListManager().FilterOn(q.get()));
        QCOMPARE(filterRowsOf(*q), expected(QStringLiteral("LAST_NAME = 'O''NEIL'")));
        // An unknown name leaves the dialog alone.
        reader.LoadFilterFromFile(QStringLiteral("Nobody"));
        QCOMPARE(int(dialog.FieldInfo().size()), 1);
        dialog.DropFilter();
    }

    void damagedFileGivesAClearMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("two delimiters") << "A\r\n///\r\n///\r\n"
                                        << "line 3: a filter name was expected";
        QTest::newRow("no closing line") << "A\r\nF\tf\t2\tv\t\t\tTrue\r\n"
                                         << "has no closing \"///\" line";
        QTest::newRow("short line") << "A\r\nF\tf\t2\r\n///\r\n"
                                    << "line 2: a filter line needs 7";
        QTest::newRow("match type") << "A\r\nF\tf\tx\tv\t\t\tTrue\r\n///\r\n"
                                    << "line 2: \"x\" is not a match type";
    }

    void damagedFileGivesAClearMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.txt"));
        writeFile(path, text);
        TzbvFilterDialog dialog;
        TwwFilterFile file;
        file.SetFilePath(path);
        file.SetwwFilterDialog(&dialog);
        // Listing, loading and saving must each refuse the file. The save uses the new name "B",
        // so even a plain append has to check the existing blocks first.
        for (int op = 0; op < 3; ++op) {
            try {
                if (op == 0)
                    file.GetFilterNames();
                else if (op == 1)
                    file.LoadFilterFromFile(QStringLiteral("A"));
                else
                    file.SaveFilterToFile(QStringLiteral("B"));
                QFAIL("no exception");
            } catch (const EFilterFileError &e) {
                QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
                QVERIFY(e.Message().contains(path));
            }
        }
        QCOMPARE(readFile(path), text); // the save refused to touch it
    }
};

// No widgets are needed, because applyThrough takes the place of the form; the test runs with a
// core application only.
QTEST_GUILESS_MAIN(TestSearchFilters)
#include "tst_search_filters.moc"
