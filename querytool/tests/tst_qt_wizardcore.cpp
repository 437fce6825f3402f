// The report wizard's files and report changes without a database: which folder a report name
// is read from, names that would leave their folder, the PDF's name, the bounded queue wait, and
// the changes screens make to a loaded report by value and object name.

#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "querytool/core/ZorvReportChanges.h"
#include "querytool/core/ZorvViewerFiles.h"
#include "querytool/core/kqbQuery.h"
#include "reportwriter/core/ZorvReportObjects.h"
#include "reportwriter/core/kzwReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_wizardcore {

using namespace zorvviewer;

// QFile::open does not create missing folders, so the path is made first. A failed QVERIFY returns
// from this helper alone: the test is marked as failed, but the caller goes on with its next line.
void touch(const QString &file)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("x");
}

/// A report whose first step has the free values Name, City and Id at positions 1 to 3, a
/// label "Title" and a memo "Notes".
std::unique_ptr<TkzwReport> valuesReport()
{
    // The tests change the report they get, so each asks for a fresh one here instead of sharing
    // one through the class.
    auto report = std::make_unique<TkzwReport>();
    TkqbQuery *step = report->AddQuery(QStringLiteral("Step 1"));
    int position = 1;
    for (const char *alias : {"Name", "City", "Id"}) {
        // AddValue gives back an index, which GetValues turns into the value itself. The alias
        // also goes in as upper case, so "City" is added together with "CITY".
        TkqbQueryValue *value = step->GetValues(step->AddValue(
            QString(), QString::fromLatin1(alias).toUpper(), QString::fromLatin1(alias)));
        // Positions count from 1 in list order, giving Name 1, City 2 and Id 3. The expected lists
        // in positions_data rest on these numbers.
        value->SetPosition(position++);
    }
    report->AddLabel(QStringLiteral("Title"), QStringLiteral("old"), 0, 0, 20, 100);
    report->AddMemo(QStringLiteral("Notes"), {QStringLiteral("old")}, 0, 30, 20, 100);
    return report;
}

// Looks only in the report's first step. The index found for the alias goes to GetValues
// unchecked, so pass an alias that the step is known to hold.
TkqbQueryValue *value(TkzwReport &report, const QString &alias)
{
    TkqbQuery *step = report.GetQueries(0);
    return step->GetValues(step->GetValueAliasIndex(alias));
}

/// The live filters of a value as "position:operator:text".
QStringList filters(TkzwReport &report, const QString &alias)
{
    // A filter for row 1 with operator number 0 and text "Smith|" reads "1:0:Smith|". One string
    // per filter lets a test compare row, operator, text and the number of live filters at once.
    QStringList seen;
    TkqbQueryValue *target = value(report, alias);
    for (int i = 0; i < target->GetFilterCount(); ++i) {
        const TkqbQueryFilter *filter = target->GetFilters(i);
        // A deleted filter can stay in the list with its flag set and is still counted by
        // GetFilterCount, so it has to be left out here.
        if (!filter->IsDeleted)
            seen << QStringLiteral("%1:%2:%3")
                        .arg(filter->Position())
                        .arg(int(filter->Operator()))
                        .arg(filter->Filter());
    }
    return seen;
}

} // namespace tst_qt_wizardcore

using namespace tst_qt_wizardcore;

// Qt Test runs initTestCase once before the other slots, and before a test it calls the slot of
// the same name ending in _data for its rows. The folder tests share m_dir and m_folders; the
// report tests build their own data and do not depend on each other's order.
class TestQtWizardCore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once in initTestCase and only read afterwards. Its paths lie inside m_dir, which
    // removes the whole tree when the test object is destroyed.
    TZorvFolders m_folders;

private slots:
    // Lays out the files so that one name decides one rule: Both.kzw is in special and custom,
    // Site.kzw in custom and standard, and Shipped.kzw and Mine.kzw in one folder each. A wrong
    // search order then shows up as a wrong path.
    void initTestCase()
    {
        // If this fails, Qt Test skips the test functions, so no file is written to a path outside
        // a temporary folder.
        QVERIFY(m_dir.isValid());
        m_folders.Special = m_dir.filePath(QStringLiteral("special"));
        // Custom ends in a slash and the other folders do not, so the lookups cover both ways of
        // writing a folder.
        m_folders.Custom = m_dir.filePath(QStringLiteral("custom")) + u'/';
        m_folders.Standard = m_dir.filePath(QStringLiteral("standard"));
        m_folders.Added = m_dir.filePath(QStringLiteral("added"));
        touch(m_folders.Special + QStringLiteral("/Both.kzw"));
        touch(m_folders.Custom + QStringLiteral("Both.kzw"));
        touch(m_folders.Custom + QStringLiteral("Site.kzw"));
        touch(m_folders.Standard + QStringLiteral("/Site.kzw"));
        touch(m_folders.Standard + QStringLiteral("/Shipped.kzw"));
        touch(m_folders.Added + QStringLiteral("/Mine.kzw"));
        touch(m_folders.Custom + QStringLiteral("Dues/Monthly.kzw"));
        // This file lies one level above the four folders, exactly where "../Outside.kzw" would
        // lead. An empty result for that name therefore shows a refusal and not just a missing
        // file.
        touch(m_dir.filePath(QStringLiteral("Outside.kzw")));
    }

    /// Special wins, custom over standard, added last; stored names with "\" read; a name
    /// that would leave its folder is refused even where the file exists.
    void folderTable_data()
    {
        // The column names must match the QFETCH names in folderTable. The expected path is
        // relative to the temporary folder, and an empty one means that nothing is found.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("special over custom") << "Both.kzw"
                                             << "special/Both.kzw";
        QTest::newRow("custom over standard") << "Site.kzw"
                                              << "custom/Site.kzw";
        QTest::newRow("standard") << "Shipped.kzw"
                                  << "standard/Shipped.kzw";
        QTest::newRow("added") << "Mine.kzw"
                               << "added/Mine.kzw";
        QTest::newRow("stored with a backslash") << "Dues\\Monthly.kzw"
                                                 << "custom/Dues/Monthly.kzw";
        QTest::newRow("up and out with ..\\") << "..\\Outside.kzw"
                                              << "";
        QTest::newRow("up and out with ../") << "../Outside.kzw"
                                             << "";
        // Dues goes one level down, the first ".." comes back to the report folder and the second
        // leaves it. A check of the start of the name alone would let this through.
        QTest::newRow("in and out again") << "Dues\\..\\..\\Outside.kzw"
                                          << "";
        QTest::newRow("absolute") << m_dir.filePath(QStringLiteral("Outside.kzw")) << "";
        QTest::newRow("missing") << "Nowhere.kzw"
                                 << "";
    }

    void folderTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString found = FindReportFile(m_folders, name);
        // An empty expectation is handled apart, because joining an empty name to the temporary
        // folder would give the folder's own path instead of an empty string.
        QCOMPARE(found, expected.isEmpty() ? QString() : QDir(m_dir.path()).filePath(expected));
    }

    // Works on names alone: the queries folder is not created. A relative name is joined to the
    // folder with "/" for "\", one that climbs out gives an empty string, and so does a relative
    // name without a folder. An absolute path passes unchanged, unlike in FindReportFile.
    void queryFileNames()
    {
        const QString folder = m_dir.filePath(QStringLiteral("queries"));
        QCOMPARE(QueryFilePath(folder, QStringLiteral("Group\\Members.kqb")),
                 folder + QStringLiteral("/Group/Members.kqb"));
        QCOMPARE(QueryFilePath(folder, QStringLiteral("..\\secret.kqb")), QString());
        QCOMPARE(QueryFilePath(folder, QStringLiteral("/elsewhere/Members.kqb")),
                 QStringLiteral("/elsewhere/Members.kqb"));
        QCOMPARE(QueryFilePath(QString(), QStringLiteral("Members.kqb")), QString());
    }

    // The texts after the folders are standard, custom, added, query and special, in that order.
    // An empty added or query folder takes the custom one, while an empty special folder leaves
    // the earlier value standing.
    void directoryFallbacks()
    {
        TZorvFolders folders;
        // Set beforehand so that the first call, which passes an empty special folder, can show
        // that "s" survives.
        folders.Special = QStringLiteral("s");
        UpdateDirectoryVars(folders, QStringLiteral("std"), QStringLiteral("cus"), QString(),
                            QString(), QString());
        QCOMPARE(folders.Special, QStringLiteral("s"));
        QCOMPARE(folders.Added, QStringLiteral("cus"));
        QCOMPARE(folders.Query, QStringLiteral("cus"));
        UpdateDirectoryVars(folders, QStringLiteral("std"), QStringLiteral("cus"),
                            QStringLiteral("add"), QStringLiteral("q"), QStringLiteral("s2"));
        QCOMPARE(folders.Special, QStringLiteral("s2"));
        QCOMPARE(folders.Added, QStringLiteral("add"));
        QCOMPARE(folders.Query, QStringLiteral("q"));
    }

    // Only the last extension is replaced, whatever its length, so "Tax.Stmt.kzw" keeps its inner
    // dot. A path stored with backslashes must lose its folders on other platforms too.
    void pdfNames_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("pdf");
        QTest::newRow("dots in the name") << "Tax.Stmt.kzw"
                                          << "Tax.Stmt.pdf";
        QTest::newRow("stored Windows path") << "C:\\Reports\\TaxStatement.kzw"
                                             << "TaxStatement.pdf";
        QTest::newRow("short extension") << "/r/a.b"
                                         << "a.pdf";
    }

    void pdfNames()
    {
        QFETCH(QString, report);
        QFETCH(QString, pdf);
        QCOMPARE(PdfFileNameFor(report, QStringLiteral("/private")),
                 QStringLiteral("/private/") + pdf);
    }

    /// The wait polls every half second and gives up at its bound, naming the printer.
    void queueWaitIsBounded()
    {
        // Both the sleep and the look at the queue are replaced, so the test takes no real time
        // and needs no printer; slept adds up the milliseconds asked for.
        int slept = 0;
        int looks = 0;
        TQueueWait wait;
        wait.Sleep = [&](int ms) { slept += ms; };
        // Looks 1, 2 and 3 find the queue busy and the fourth finds it empty. That makes three
        // sleeps of 500 ms, the 1500 compared below.
        wait.IsPrinterQueueEmpty = [&](const QString &) { return ++looks > 3; };
        WaitForPrinterQueueToClear(QStringLiteral("Front Desk"), wait);
        QCOMPARE(slept, 1500);

        slept = 0;
        // Now the queue never empties, so the wait has to end by throwing; reaching QFAIL would
        // mean that it returned as if the printer were free.
        wait.IsPrinterQueueEmpty = [](const QString &) { return false; };
        try {
            WaitForPrinterQueueToClear(QStringLiteral("Front Desk"), wait);
            QFAIL("the wait did not end");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), SPrinterQueueNotCleared.arg("Front Desk").arg(60));
        }
        // The bound of 60 seconds in the message and the time slept must agree: 120 sleeps of 500
        // ms make 60000.
        QCOMPARE(slept, 60000);
    }

    /// The changes screens make, one table: filter numbers, positions, labels on memos.
    void filterNumbers()
    {
        // One report is carried through the whole test, so the later steps start from the filters
        // that the earlier ones left behind.
        auto report = valuesReport();
        value(*report, "Name")->AddFilter(1, kqbFilterLike, QStringLiteral("A%|"), false);

        // FilterNum 2 on a value with one filter: a filter for row 1.
        QVERIFY(SetZorvaanFilter(*report, "name", 2, kzwIsEqual, QStringLiteral("Smith"), QString(),
                                 false));
        // The Like filter added above is no longer live; the new one stands alone in row 1. The
        // lower-case "name" also shows that the alias is found whatever its case.
        QCOMPARE(filters(*report, "Name"), QStringList{"1:0:Smith|"});

        // FilterNum 1 replaces the first filter's text and operator and revives it.
        value(*report, "Name")->GetFilters(0)->IsDeleted = true;
        QVERIFY(SetZorvaanFilter(*report, "Name", 1, kzwIsNotEqual,
                                 QStringList{"O'Brien", "", "Łódź"}, QString(), false));
        // The empty string in the list is dropped and the others are closed with "|" and run
        // together. The apostrophe is stored as it is, without doubling.
        QCOMPARE(filters(*report, "Name"),
                 QStringList{QStringLiteral("1:%1:O'Brien|Łódź|").arg(int(kqbFilterNotEqual))});

        // An explicit number is the criteria row; a filter string stands as it is.
        QVERIFY(SetZorvaanFilter(*report, "City", 3, kzwIsBetween, QStringLiteral("ignored"),
                                 QStringLiteral("A|M|"), true));
        // With the last argument true, 3 is taken as the row itself. The value "ignored" does not
        // appear, because a filter string was given as well.
        QCOMPARE(filters(*report, "City"),
                 QStringList{QStringLiteral("3:%1:A|M|").arg(int(kqbFilterBetween))});

        // Values are cut to 255 characters.
        SetZorvaanFilter(*report, "Id", 1, kzwIsEqual, QString(300, u'9'), QString(), false);
        // The limit applies to the value before its closing "|": of 300 nines 255 remain, so the
        // stored text is 256 characters long.
        QCOMPARE(value(*report, "Id")->GetFilters(0)->Filter(), QString(255, u'9') + u'|');

        // An unknown alias throws, while other changes that find no target, such as
        // EditReportLabel, return false.
        QVERIFY_THROWS_EXCEPTION(EkqbError,
                                 SetZorvaanFilter(*report, "Nobody", 1, kzwIsEqual,
                                                  QStringLiteral("x"), QString(), false));
        // The filters helper leaves out deleted filters, so the checks hold whether they are
        // flagged or removed from the list.
        DeleteAllFiltersInReport(*report);
        QVERIFY(filters(*report, "Name").isEmpty());
        QVERIFY(filters(*report, "City").isEmpty());
    }

    // Expected positions are in the order Name, City, Id, and Name is the one moved. Position 3
    // belongs to Id, which gets Name's old 1 in exchange; position 7 is free, so City and Id keep
    // 2 and 3.
    void positions_data()
    {
        QTest::addColumn<int>("newPosition");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("held by another: swapped") << 3 << QList<int>{3, 2, 1};
        QTest::newRow("free: only moved") << 7 << QList<int>{7, 2, 3};
    }

    void positions()
    {
        QFETCH(int, newPosition);
        QFETCH(QList<int>, expected);
        auto report = valuesReport();
        QVERIFY(SetZorvaanFieldPosition(*report, "NAME", newPosition));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE((QList<int>{value(*report, "Name")->Position(), value(*report, "City")->Position(),
                             value(*report, "Id")->Position()}),
                 expected);
    }

    void valuesAndObjects()
    {
        auto report = valuesReport();
        QVERIFY(SetZorvaanSort(*report, "city", kqbSortDescending));
        QCOMPARE(value(*report, "City")->Sort(), kqbSortDescending);
        QVERIFY(SetZorvaanFieldFormat(*report, "Id", QStringLiteral("#,##0")));
        QCOMPARE(value(*report, "Id")->Format(), QStringLiteral("#,##0"));

        QVERIFY(
            AddZorvaanField(*report, QString(), QStringLiteral("X"), QStringLiteral("Name"), true));
        // The alias Name exists already. With the last argument true the call still succeeds, but
        // adds no fourth value.
        QCOMPARE(report->GetQueries(0)->GetValueCount(), 3);
        QVERIFY(SetZorvaanExpression(*report, "Total", QStringLiteral("1+1"), true));
        QCOMPARE(value(*report, "Total")->Expression(), QStringLiteral("1+1"));
        // With true an existing expression is left alone and the answer is false; with false, as
        // in the next call, it is replaced.
        QVERIFY(!SetZorvaanExpression(*report, "Total", QStringLiteral("2+2"), true));
        QVERIFY(SetZorvaanExpression(*report, "Total", QStringLiteral("2+2"), false));
        QCOMPARE(value(*report, "Total")->Expression(), QStringLiteral("2+2"));

        // A memo is a label: its caption is set by the label's name.
        QVERIFY(EditReportLabel(*report, "notes", QStringLiteral("Memo caption")));
        QCOMPARE(report->MemoByName("Notes")->Caption, QStringLiteral("Memo caption"));
        QVERIFY(EditReportLabel(*report, "TITLE", QStringLiteral("Local 12")));
        QCOMPARE(report->LabelByName("Title")->Caption, QStringLiteral("Local 12"));
        QVERIFY(!EditReportLabel(*report, "Missing", QStringLiteral("x")));
        QVERIFY(EditReportMemo(*report, "Notes", QStringLiteral("one\ntwo")));
        QCOMPARE(report->MemoByName("Notes")->Memo(), (QStringList{"one", "two"}));
        // The relation holds one way only: a memo can be edited as a label, but a label cannot be
        // edited as a memo.
        QVERIFY(!EditReportMemo(*report, "Title", QStringLiteral("a label is no memo")));
        QVERIFY(!EditReportImage(*report, "Logo", m_dir.filePath("missing.bmp")));
        // valuesReport adds no joins or stored procedures, so these calls must answer false
        // instead of throwing.
        QVERIFY(!SetZorvanAddedJoinCondition(*report, QStringLiteral("1=1"), 0, 5));
        QVERIFY(!SetZorvanStoredProcParams(*report, QStringLiteral("(1)"), 0, 4));
    }

    /// Query text without a file is used with its user parameters answered; neither gives
    /// nothing.
    void queryFieldsWithoutFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "";
        QTest::newRow("blank file, plain text") << "select 1 from rdb$database"
                                                << ""
                                                << "select 1 from rdb$database";
        // The bracketed text is the question. Its answer is put in as a quoted SQL string with the
        // apostrophe doubled, so O'Brien becomes 'O''Brien'.
        QTest::newRow("a question answered") << "select * from MEMBER where LAST_NAME = [Last name]"
                                             << "O'Brien"
                                             << "select * from MEMBER where LAST_NAME = 'O''Brien'";
    }

    void queryFieldsWithoutFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        ScriptedPromptService prompts;
        // Puts the scripted answers in place of real dialogs until the function ends, so a
        // question cannot stop the test run.
        const PromptServiceScope scope(prompts);
        if (!answer.isEmpty())
            prompts.expectInput(answer);
        TkqbBriskQuery query;
        // The file name is two spaces and not empty, which shows that a blank name counts as no
        // file.
        QCOMPARE(GetSQLFromQueryFields(query, m_dir.path(), text, QStringLiteral("  "), false),
                 expected);
        // The rows without an answer queue none, so a question asked there would be counted here.
        QCOMPARE(prompts.unexpectedCount(), 0);
    }
};

QTEST_MAIN(TestQtWizardCore)
#include "tst_qt_wizardcore.moc"
