// Rows out of the program: delimited files that read back to the same values whatever the text
// holds, and spreadsheet workbooks checked by reading the written package.

#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each entry strains the quoting in its own way: a separator, embedded quotes, a line break,
// nothing special, and no text. The order matters, because the tests use positions: entry 2 is
// expected in narrow[2], and the empty entry, being fifth, lands in spreadsheet row 6.
const QStringList Names{QStringLiteral("Smith, Jr."), QStringLiteral("O\"Hara \"the\" great"),
                        QStringLiteral("two\r\nlines"), QStringLiteral("plain"),
                        QStringLiteral("")};

/// NAME text, NOTE memo, N integer; one row per entry of Names.
struct People
{
    TClientDataSet ds;
    People()
    {
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
        ds.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
        ds.FieldDefs().Add(QStringLiteral("N"), ftInteger);
        // The field definitions have to be complete before the dataset is created from them.
        ds.CreateDataSet();
        for (int i = 0; i < Names.size(); ++i) {
            ds.Append();
            ds.FieldByName(QStringLiteral("NAME"))->SetAsString(Names[i]);
            // The prefix keeps NOTE filled even where NAME is empty, so the last row still has a
            // text cell to look for.
            ds.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("note ") + Names[i]);
            // N is ten times the row index, 0, 10, 20, 30 and 40, so a value tells which row it
            // came from.
            ds.FieldByName(QStringLiteral("N"))->SetAsString(QString::number(i * 10));
            ds.Post();
        }
        // Only NAME gets a label. The delimited file is expected to head the column with the field
        // name, the workbook with this label, and NOTE falls back to its field name.
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Member name"));
    }
};

// Runs the external unzip program, whose -p option writes the entry's bytes to standard output. If
// the program cannot be started or takes over 30 seconds the result is empty, and a later search
// for expected text then fails.
QString unzipEntry(const QString &archive, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Opened without text mode, so line ends arrive as written and \r\n can be checked. A file that
// cannot be opened reads as empty text.
QString readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestUtilitiesExport : public QObject
{
    Q_OBJECT

private slots:
    void csvQuoting_data();
    void csvQuoting();
    void csvRoundTrip();
    void csvChoosesFileAndReportsErrors();
    void spreadsheetReadBack();
    void spreadsheetColumnLimits();
    void spreadsheetWithoutNameIsOpened();
};

void TestUtilitiesExport::csvQuoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("comma") << "Smith, Jr."
                           << "\"Smith, Jr.\"";
    QTest::newRow("quote") << "a\"b"
                           << "\"a\"\"b\"";
    // Without the quotes a reader would take the line break as the end of the record.
    QTest::newRow("newline") << "a\nb"
                             << "\"a\nb\"";
    QTest::newRow("cr") << "a\rb"
                        << "\"a\rb\"";
    // An empty value stays empty and does not become a pair of quotes.
    QTest::newRow("empty") << ""
                           << "";
}

void TestUtilitiesExport::csvQuoting()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(CsvQuoteField(value, QLatin1Char(',')), quoted);
}

void TestUtilitiesExport::csvRoundTrip()
{
    People p;
    p.ds.Last(); // the export starts from the first row whatever the position
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("people.csv"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Only the fixed end of the message is given here; the full text with the file name in front
    // is compared after the call.
    prompts.expectMessage(mrOk, QStringLiteral(" file has been successfully created."));
    QVERIFY(MakeCSVfileFromDataset(&p.ds, false, QLatin1Char('"'), QLatin1Char(','), file, true,
                                   QStringLiteral("NAME,NOTE,N")));
    QCOMPARE(prompts.messageTexts(),
             QStringList{file + QStringLiteral(" file has been successfully created.")});

    const QString text = readAll(file);
    // The name and note are quoted because of their comma, the number is not, and each record ends
    // in \r\n.
    QVERIFY(
        text.startsWith(QStringLiteral("NAME,NOTE,N\r\n\"Smith, Jr.\",\"note Smith, Jr.\",0\r\n")));
    const QVector<QStringList> records = ParseCsvRecords(text);
    // Five names and the header give six records; the line break inside "two\r\nlines" must not
    // start a seventh.
    QCOMPARE(records.size(), Names.size() + 1);
    QCOMPARE(records[0],
             (QStringList{QStringLiteral("NAME"), QStringLiteral("NOTE"), QStringLiteral("N")}));
    for (int i = 0; i < Names.size(); ++i)
        QCOMPARE(records[i + 1], (QStringList{Names[i], QStringLiteral("note ") + Names[i],
                                              QString::number(i * 10)}));

    // Only the visible fields, another separator.
    p.ds.FieldByName(QStringLiteral("NOTE"))->SetVisible(false);
    QVERIFY(MakeCSVfileFromDataset(&p.ds, true, QLatin1Char('"'), QLatin1Char(';'), file, false));
    const QVector<QStringList> narrow = ParseCsvRecords(readAll(file), QLatin1Char(';'));
    // No header text was passed this time, so the records match the names one to one.
    QCOMPARE(narrow.size(), Names.size());
    // With NOTE hidden, two values remain per record. The comma in the name does not split it now
    // that the semicolon separates.
    QCOMPARE(narrow[0], (QStringList{QStringLiteral("Smith, Jr."), QStringLiteral("0")}));
    QCOMPARE(narrow[2], (QStringList{QStringLiteral("two\r\nlines"), QStringLiteral("20")}));
}

void TestUtilitiesExport::csvChoosesFileAndReportsErrors()
{
    People p;
    QTemporaryDir dir;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // An empty answer stands for a cancelled file choice: the export returns false and writes
    // nothing about it.
    prompts.expectFile(QString());
    QVERIFY(!MakeCSVfileFromDataset(&p.ds, false, QLatin1Char('"'), QLatin1Char(','), QString(),
                                    false));

    // The chosen name has no extension, so the export adds one: "chosen" becomes "chosen.csv".
    prompts.expectFile(dir.filePath(QStringLiteral("chosen")));
    QVERIFY(
        MakeCSVfileFromDataset(&p.ds, false, QLatin1Char('"'), QLatin1Char(','), QString(), false));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("chosen.csv"))));

    // The folder does not exist, so the file cannot be created; the last argument, true, lets the
    // export report that.
    prompts.expectMessage(mrOk, QStringLiteral("Problem creating csv file:"));
    QVERIFY(!MakeCSVfileFromDataset(&p.ds, false, QLatin1Char('"'), QLatin1Char(','),
                                    dir.filePath(QStringLiteral("no/such/dir/x.csv")), true));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

void TestUtilitiesExport::spreadsheetReadBack()
{
    People p;
    p.ds.First();
    p.ds.Next(); // the position comes back afterwards
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("people.xlsx"));
    QCOMPARE(ExportDatasetToMSExcel(&p.ds, file), file);
    QCOMPARE(p.ds.RecNo(), 2);

    // A workbook is a zip package in which text is kept in a shared list and the sheet's cells
    // refer to it. That is why labels and names are looked up in one entry and numbers and cell
    // positions in the other.
    const QString strings = unzipEntry(file, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(strings.contains(QStringLiteral("<t>Member name</t>")), qPrintable(strings));
    QVERIFY(strings.contains(QStringLiteral("<t>Smith, Jr.</t>")));
    // A double quote inside XML text may be written escaped or plain, so either form is accepted.
    QVERIFY(strings.contains(QStringLiteral("O&quot;Hara &quot;the&quot; great")) ||
            strings.contains(QStringLiteral("O\"Hara \"the\" great")));
    QVERIFY(strings.contains(QStringLiteral("<t>NOTE</t>")));
    // Numbers stay numbers: the integer column holds values, not shared strings.
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"C3\"><v>10</v></c>")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A6\"")) ==
            false); // the empty name writes no cell
    // B6 holds the note of the record with the empty name, which proves that the row was written
    // and only A6 left out.
    QVERIFY(sheet.contains(QStringLiteral("r=\"B6\"")));
}

void TestUtilitiesExport::spreadsheetColumnLimits()
{
    try {
        CheckSpreadsheetColumnCount(79);
        // QFAIL records the failure and returns from the function; it throws nothing, so the
        // handler below cannot swallow it.
        QFAIL("79 columns accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), genutil_export_messages::STooManyColumns);
    }
    try {
        CheckSpreadsheetColumnCount(0);
        QFAIL("no column accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), genutil_export_messages::STooFewColumns);
    }
    // 78 and 1 are the outermost counts accepted. An exception from either call would leave the
    // function and fail the test.
    CheckSpreadsheetColumnCount(78);
    CheckSpreadsheetColumnCount(1);

    // A workbook that cannot be written says so and gives no file.
    People p;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrOk, genutil_export_messages::SExportFailed);
    QCOMPARE(ExportColumnsToSpreadsheet(&p.ds, {{QStringLiteral("NAME"), QStringLiteral("Name")}},
                                        QStringLiteral("/nonexistent-folder/x.xlsx"), true),
             QString());
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

void TestUtilitiesExport::spreadsheetWithoutNameIsOpened()
{
    People p;
    QStringList opened;
    ShellOpenHandler = [&opened](const QString &file, const QString &verb, const QStringList &) {
        opened.append(verb + QLatin1Char(' ') + file);
        return ShellSuccess;
    };
    const QString file = ExportColumnsToSpreadsheet(
        &p.ds, {{QStringLiteral("N"), QStringLiteral("Number")}}, QString(), true);
    // Cleared before the checks, since a failing check returns at once and would leave the handler
    // pointing at a list that is gone.
    ShellOpenHandler = nullptr;
    QVERIFY(file.endsWith(QStringLiteral(".xlsx")));
    QCOMPARE(opened, QStringList{QStringLiteral("open ") + file});
    QVERIFY(unzipEntry(file, QStringLiteral("xl/sharedStrings.xml"))
                .contains(QStringLiteral("<t>Number</t>")));
    // The export chose this file's place itself, outside any temporary folder of the test, so it
    // has to be removed by hand.
    QFile::remove(file);
}

QTEST_GUILESS_MAIN(TestUtilitiesExport)
#include "tst_utilities_export.moc"
