/*
 * Checks how a stored query is named, saved and loaded as text, without a database. Most tests
 * write a file to a temporary folder, through the query itself or byte by byte, load it into a
 * query object and look at the resulting steps, values and page. Messages go to scripted prompts:
 * an expected one is queued before the call and its text compared afterwards. Date settings are
 * global, so a guard object changes them for one scope.
 */
#include "ReportFixture.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/ObjectText.h"
#include "reportwriter/core/kzwObjects.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_rw_briskquery {

using reportwriter::testing::ScriptedPrompts;

// Returns a result in place of using QVERIFY, so that the calling test can stop when it fails. The
// file is closed on return, and its bytes are on disk before the query opens it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Date settings of one machine, put back when the test ends.
struct DateSettings
{
    // Copied before the constructor body runs, so it holds the settings from before the change.
    // The copy is the whole structure, though two fields are changed.
    TFormatSettings saved = FormatSettings;
    DateSettings(const QString &shortDate, QChar separator)
    {
        FormatSettings.ShortDateFormat = shortDate;
        FormatSettings.DateSeparator = separator;
    }
    // Runs on an early return from a failed check as well, so later tests do not inherit a foreign
    // date format.
    ~DateSettings() { FormatSettings = saved; }
};

} // namespace tst_rw_briskquery

using namespace tst_rw_briskquery;

class TestRwBriskQuery : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, which load files that name their objects by class.
    void initTestCase() { RegisterKzwObjectClasses(); }

    void fileNames_data()
    {
        // An extension is added only if the name has none: .kzw for a report and .kqb otherwise. A
        // name that brings its own keeps it, whatever it is.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("saved");
        QTest::newRow("query") << "monthly" << false << "monthly.kqb";
        QTest::newRow("report") << "monthly" << true << "monthly.kzw";
        QTest::newRow("own extension") << "monthly.txt" << false << "monthly.txt";
        // Only the file's own name counts: a dot in a folder name is no extension.
        QTest::newRow("dotted folder") << "v2.1/monthly" << false << "v2.1/monthly.kqb";
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, report);
        QTEST(TkqbBriskQuery::QueryFileName(name, report), "saved");
    }

    /// A saved query names no data model, dataset or display setting, writes whole margins
    /// with a decimal point and carries the writing machine's date and number settings.
    void savedText()
    {
        QTemporaryDir folder;
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("Monthly"));
        query.AddQuery(QStringLiteral("Step 1"));
        // One margin is whole and the other is not, because the whole one has to be written as 1.0
        // and not as 1.
        query.Page->MarginTop = 1;
        query.Page->MarginLeft = 0.5;
        // The path has no extension here, while the file is opened below as monthly.kqb, so saving
        // has to add it.
        QVERIFY(query.SaveToFile(folder.filePath(QStringLiteral("monthly"))));
        QFile file(folder.filePath(QStringLiteral("monthly.kqb")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines must end in CR LF; with other line ends the split would give one long line and the
        // checks for whole lines would fail.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(), QStringLiteral("object Monthly: TkqbBriskQuery"));
        // Looked for anywhere in a line, so a nested or indented property is found too.
        for (const char *dropped :
             {"DataModel", "DataQuery", "Font.Charset", "Preview = ", "DisplayParams = "})
            QVERIFY2(lines.filter(QLatin1String(dropped)).isEmpty(), dropped);
        QVERIFY(lines.contains(QStringLiteral("  Page.MarginTop = 1.0")));
        QVERIFY(lines.contains(QStringLiteral("  Page.MarginLeft = 0.5")));
        // Each setting must be there exactly once; a second line would leave it open which one
        // counts on loading.
        QCOMPARE(lines.filter(QStringLiteral("  DateOrder = ")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("  DateSeparator = ")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("  DecimalSeparator = ")).size(), 1);
    }

    /// Dates written under day-month-year are read under month-day-year; keywords, questions
    /// and values that are not dates stay as they are.
    void dateOrderOfTheWritingMachine()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("dates.kqb"));
        {
            // The inner block plays the writing machine. Its query and settings are gone at the
            // closing brace, so what is read later can come from the file alone.
            DateSettings dmy(QStringLiteral("dd.mm.yyyy"), u'.');
            TkqbBriskQuery query;
            TkqbQuery *step = query.AddQuery(QStringLiteral("Step 1"));
            // AddValue returns the index of the new value, and GetValues turns it into the object.
            TkqbQueryValue *born = step->GetValues(step->AddValue(QString(), "B", "Born"));
            born->SetDataType(ftDate);
            // The filter holds its parts separated by bars: a date to be converted and a keyword
            // that must be left alone.
            born->AddFilter(1, kqbFilterBetween, "31.12.1999|TODAY|", false);
            // The text after the equals sign looks like a date, but it belongs to a question and
            // is kept as written.
            born->AddFilter(2, kqbFilterEqual, "[Start]=01.02.2003|", false);
            TkqbQueryValue *code = step->GetValues(step->AddValue(QString(), "C", "Code"));
            // The same characters as in the date filter, on a text value. The value's data type
            // decides about conversion, not the look of the text.
            code->SetDataType(ftString);
            code->AddFilter(1, kqbFilterEqual, "31.12.1999|", false);
            QVERIFY(query.SaveToFile(path));
        }
        DateSettings mdy(QStringLiteral("mm/dd/yyyy"), u'/');
        ScriptedPrompts prompts;
        TkqbBriskQuery query;
        QVERIFY(query.LoadFromFile(path));
        QCOMPARE(query.FileName, path);
        TkqbQuery *step = query.GetQueries(0);
        QVERIFY(step);
        // 31.12.1999 was written day first and comes back as 12/31/1999; TODAY is untouched.
        QCOMPARE(step->GetValues(0)->GetFilters(0)->Filter(), QStringLiteral("12/31/1999|TODAY|"));
        QCOMPARE(step->GetValues(0)->GetFilters(1)->Filter(),
                 QStringLiteral("[Start]=01.02.2003|"));
        QCOMPARE(step->GetValues(1)->GetFilters(0)->Filter(), QStringLiteral("31.12.1999|"));
        // After loading, the query describes the reading machine: month first, which is 0, and a
        // slash. The settings of the file have served their purpose by then.
        QCOMPARE(query.DateOrder, 0);
        QCOMPARE(query.DateSeparator, QStringLiteral("/"));
        // The conversion must go through without asking or telling the user anything.
        QCOMPARE(prompts.service.prompts().size(), 0);
    }

    /// A report file is a query too: read by LoadFromFile it gives its page and first step;
    /// handed over as query lines it is refused, as are other first lines.
    void reportFileAndRefusedFirstLines()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("members.kzw"));
        // A small report with a page, one step and one table. Title and margin differ from each
        // other in type, so text and number properties are both read.
        const QByteArray report = "object Members: TkzwReport\r\n"
                                  "  Page.MarginTop = 1.5\r\n"
                                  "  Page.TitleCaption = 'Members'\r\n"
                                  "  object TkqbQuery\r\n"
                                  "    QueryName = 'Step 1'\r\n"
                                  "    object TkqbQueryTable\r\n"
                                  "      TableAlias = 'Member_1'\r\n"
                                  "      TableName = 'Member'\r\n"
                                  "    end\r\n"
                                  "  end\r\n"
                                  "end\r\n";
        QVERIFY(writeFile(path, report));
        ScriptedPrompts prompts;
        TkqbBriskQuery query;
        QVERIFY(query.LoadFromFile(path));
        QCOMPARE(query.Page->MarginTop, 1.5);
        QCOMPARE(query.Page->TitleCaption, QStringLiteral("Members"));
        QCOMPARE(query.GetQueries(0)->GetTableCount(), 1);
        QCOMPARE(query.GetQueries(0)->GetTables(0)->TableAlias(), QStringLiteral("Member_1"));

        // Each entry pairs the lines with the message they must give: the report from above,
        // another class, and a blank line ahead of a valid one.
        const QList<std::pair<QStringList, QString>> refused{
            {QString::fromUtf8(report).split(QStringLiteral("\r\n")),
             QStringLiteral("Error: Invalid file type")},
            {{QStringLiteral("object M: TkqbModel"), QStringLiteral("end")},
             QStringLiteral("Error: Invalid file type")},
            {{QString(), QStringLiteral("object Q: TkqbBriskQuery"), QStringLiteral("end")},
             QStringLiteral("Error: The first line of the report is blank")},
        };
        // The same query object is used for all entries. It still holds the table from the report
        // at the first one, so the emptying of the step can be seen there.
        for (const auto &[lines, message] : refused) {
            prompts.service.clear();
            // The message has to be expected before the call, since the box is answered while
            // OpenFileItems runs.
            prompts.service.expectMessage(mrOk);
            query.FileItems = lines;
            QVERIFY(!query.OpenFileItems(path));
            QCOMPARE(prompts.service.messageTexts(), QStringList{message});
            // The first step was emptied before anything was read.
            QCOMPARE(query.GetQueries(0)->GetTableCount(), 0);
        }
        prompts.service.clear();
        prompts.service.expectMessage(mrOk);
        // A missing file is reported with its full path, and LoadFromFile returns false like the
        // other refusals.
        QVERIFY(!query.LoadFromFile(folder.filePath(QStringLiteral("missing.kqb"))));
        QCOMPARE(prompts.service.messageTexts(),
                 QStringList{"Error: The " + folder.filePath(QStringLiteral("missing.kqb")) +
                             " file does not exist"});
    }

    /// Hostile files give an error naming the line, not a crash.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The objects are opened 10000 deep and never closed, so a reader that calls itself for
        // each level without a limit could run out of stack.
        QByteArray nested = "object Q: TkqbBriskQuery\r\n";
        for (int i = 0; i < 10000; ++i)
            nested += "object TkqbQuery\r\n";
        QTest::newRow("10 000 nested objects") << nested << "nested";
        QByteArray big = "object Q: TkqbBriskQuery\r\n  Page.TitleCaption = '";
        // A single quoted text of 2 MB, twice the limit named in the message. The rest of the file
        // is well formed, so the length alone causes the refusal.
        big += QByteArray(2 * 1024 * 1024, 'x');
        big += "'\r\nend\r\n";
        QTest::newRow("2 MB text") << big << "longer than 1 MB";
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("hostile.kqb"));
        QVERIFY(writeFile(path, bytes));
        ScriptedPrompts prompts;
        prompts.service.expectMessage(mrOk);
        TkqbBriskQuery query;
        QVERIFY(!query.LoadFromFile(path));
        const QStringList shown = prompts.service.messageTexts();
        // One message for the whole file; an error at each nested level would give thousands.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(message) && shown.first().contains(QStringLiteral("Line ")),
                 qPrintable(shown.first()));
    }
};

QTEST_GUILESS_MAIN(TestRwBriskQuery)
#include "tst_rw_briskquery.moc"
