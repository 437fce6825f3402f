// The decisions behind the grid export and the printing helpers: format table, file names,
// the text, HTML and XML writers, page arithmetic, address label lines and the routing values.

#include "framework/core/GenutilExport.h"
#include "framework/core/PrintingRules.h"
#include "framework/core/GridExport.h"
#include "platform/core/Exception.h"
#include "tst_printing_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Rows chosen for what the writers must handle: a comma, quotes with markup, a line break inside a
// value, and an empty row. Titles differ from the field names, so the tests can tell which of the
// two a writer uses.
TGridExportTable sampleTable()
{
    TGridExportTable table;
    table.Title = QStringLiteral("Members <& Co>");
    table.FieldNames = {QStringLiteral("NAME"), QStringLiteral("AMOUNT")};
    table.Titles = {QStringLiteral("Member name"), QStringLiteral("Amount")};
    // One flag per column, in the order of FieldNames and Titles. It decides alignment: AMOUNT is
    // right-aligned in the fixed-length and HTML output.
    table.Numeric = {false, true};
    table.Rows = {{QStringLiteral("Smith, Jr."), QStringLiteral("10")},
                  {QStringLiteral("O\"Hara <b>"), QStringLiteral("2500")},
                  {QStringLiteral("two\r\nlines"), QStringLiteral("7")},
                  {QString(), QString()}};
    return table;
}

} // namespace

// Calls plain functions with values and compares the results. No printer or window is involved;
// where routing is needed, a FakeRouting stands in for it.
class PrintingRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void formatItems_data();
    void formatItems();
    void preselection_data();
    void preselection();
    void extensions_data();
    void extensions();
    void newFileNames();
    void csvFollowsRfc4180();
    void tabAndFixedLengthText();
    void htmlEscapesAndAlternates();
    void xmlReadsBack();
    void fitToPage_data();
    void fitToPage();
    void formPrintSize_data();
    void formPrintSize();
    void captureOffsetAndTitle();
    void labelLines_data();
    void labelLines();
    void labelFontAndPositions();
    void jobValues_data();
    void jobValues();
    void duplexModes();
    void reportFiles_data();
    void reportFiles();
};

void PrintingRulesTest::formatItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("keepDelimiter");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("extension");
    QTest::newRow("tab") << 0 << int(etText) << false << "\t"
                         << "txt";
    QTest::newRow("comma") << 1 << int(etText) << false << ","
                           << "csv";
    // An empty delimiter on a text format means fixed-length columns. It shares the extension txt
    // with the tab format, so the extension alone does not identify the format.
    QTest::newRow("fixed") << 2 << int(etText) << false << ""
                           << "txt";
    // From here to Excel the delimiter is empty and KeepDelimiter is true; the text formats set
    // their own delimiter and have it false.
    QTest::newRow("html") << 3 << int(etHTML) << true << ""
                          << "htm";
    QTest::newRow("xml") << 4 << int(etXML) << true << ""
                         << "xml";
    QTest::newRow("excel") << 5 << int(etExcel) << true << ""
                           << "xlsx";
    // An item number outside the table does not fail but falls back to the comma format.
    QTest::newRow("outside the six") << 9 << int(etText) << false << ","
                                     << "csv";
}

void PrintingRulesTest::formatItems()
{
    QFETCH(int, item);
    const TExportFormat format = ExportFormatOfItem(item);
    QTEST(format.Type, "type");
    QTEST(format.KeepDelimiter, "keepDelimiter");
    QTEST(format.Delimiter, "delimiter");
    QTEST(format.Extension, "extension");
    // The extension lookup must agree with the format table, including for the item outside it.
    QTEST(GetFileExt(item), "extension");
}

void PrintingRulesTest::preselection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<int>("item");
    QTest::newRow("excel") << int(etExcel) << false << int(efiExcel);
    QTest::newRow("xml") << int(etXML) << false << int(efiXML);
    QTest::newRow("html") << int(etHTML) << true << int(efiHTML);
    // The target matters for text: a file preselects comma, the clipboard preselects Excel.
    QTest::newRow("text to a file") << int(etText) << false << int(efiComma);
    QTest::newRow("text to the clipboard") << int(etText) << true << int(efiExcel);
}

void PrintingRulesTest::preselection()
{
    QFETCH(int, type);
    QFETCH(bool, clipboard);
    QTEST(PreselectedFormatItem(type, clipboard ? edmClipboard : edmExport), "item");
}

void PrintingRulesTest::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::newRow("no extension") << "/x/members"
                                  << "csv"
                                  << "/x/members.csv";
    // An extension that is already there wins, even when it differs from the one asked for.
    QTest::newRow("has one") << "/x/members.txt"
                             << "csv"
                             << "/x/members.txt";
    // Only the part after the last slash counts. Looking for a dot in the whole path would find
    // the one in "x.y" and leave the name without an extension.
    QTest::newRow("dot in folder only") << "/x.y/members"
                                        << "xml"
                                        << "/x.y/members.xml";
    // No name means no file, so the result must not turn into a bare ".csv".
    QTest::newRow("empty stays empty") << ""
                                       << "csv"
                                       << "";
}

void PrintingRulesTest::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTEST(WithExtension(name, extension), "result");
    // These checks do not depend on the data row. For text the delimiter decides, comma giving csv
    // and tab giving txt; the other types have a fixed extension.
    QCOMPARE(ExtensionOfType(etText, QStringLiteral(",")), QStringLiteral("csv"));
    QCOMPARE(ExtensionOfType(etText, QStringLiteral("\t")), QStringLiteral("txt"));
    QCOMPARE(ExtensionOfType(etExcel, QString()), QStringLiteral("xlsx"));
    QCOMPARE(ExtensionOfType(etHTML, QString()), QStringLiteral("htm"));
    QCOMPARE(ExtensionOfType(etXML, QString()), QStringLiteral("xml"));
}

void PrintingRulesTest::newFileNames()
{
    QTemporaryDir dir;
    // Two calls with the same arguments must give different names, so one export does not
    // overwrite another.
    const QString first = NewExportFileName(dir.path(), QStringLiteral("xlsx"));
    const QString second = NewExportFileName(dir.path(), QStringLiteral("xlsx"));
    QVERIFY(first != second);
    for (const QString &name : {first, second}) {
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(QFileInfo(name).suffix(), QStringLiteral("xlsx"));
        // The file already exists when the name is returned, which reserves the name until the
        // export is written.
        QVERIFY(QFileInfo::exists(name));
    }
    // An empty folder means the system's temporary folder. That file lies outside dir, so the test
    // has to remove it itself.
    const QString temporary = NewExportFileName(QString(), QStringLiteral("htm"));
    QCOMPARE(QFileInfo(temporary).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile::remove(temporary);
    // A folder that does not exist raises an exception; it is not created on the way.
    QVERIFY_THROWS_EXCEPTION(Exception, NewExportFileName(dir.filePath(QStringLiteral("missing")),
                                                          QStringLiteral("csv")));
}

void PrintingRulesTest::csvFollowsRfc4180()
{
    const TGridExportTable table = sampleTable();
    const QString text = DelimitedExportText(table, QStringLiteral(","));
    // The header uses the titles, not the field names. A value is quoted when it needs it: "Smith,
    // Jr." contains the delimiter, 10 does not.
    QVERIFY(text.startsWith(QStringLiteral("Member name,Amount\r\n\"Smith, Jr.\",10\r\n")));
    // A quote inside a value is doubled and the value is quoted as a whole.
    QVERIFY(text.contains(QStringLiteral("\"O\"\"Hara <b>\",2500\r\n")));
    // Reading the text back proves that the quoting loses nothing, including the line break inside
    // the third row. The header comes first, so table row r is record r + 1, and four rows give
    // five records.
    const QVector<QStringList> records = ParseCsvRecords(text);
    QCOMPARE(records.size(), table.Rows.size() + 1);
    QCOMPARE(records[0], table.Titles);
    for (int r = 0; r < table.Rows.size(); ++r)
        QCOMPARE(records[r + 1], table.Rows[r]);
}

void PrintingRulesTest::tabAndFixedLengthText()
{
    const TGridExportTable table = sampleTable();
    // The parser must be given the same delimiter as the writer. The comma in "Smith, Jr." is then
    // ordinary text, and the line break still survives inside its value.
    const QVector<QStringList> tabbed =
        ParseCsvRecords(DelimitedExportText(table, QStringLiteral("\t")), u'\t');
    QCOMPARE(tabbed.size(), 5);
    QCOMPARE(tabbed[1], table.Rows[0]);
    QCOMPARE(tabbed[3], table.Rows[2]);

    // Column widths come from the longest text: 11 for "Member name" and 6 for "Amount", with one
    // space between, 18 in all.
    const QStringList lines = DelimitedExportText(table, QString()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // header, four rows, and the empty text after the last line end
    // Columns start at the same place on every line; numbers are right-aligned.
    QCOMPARE(lines[0], QStringLiteral("Member name Amount"));
    // "Smith, Jr." has 10 characters and "10" has 2, so 6 spaces fill the line to 18. The next row
    // needs 18 - 10 - 4 = 4.
    QCOMPARE(lines[1], QStringLiteral("Smith, Jr.") + QString(6, u' ') + QStringLiteral("10"));
    QCOMPARE(lines[2], QStringLiteral("O\"Hara <b>") + QString(4, u' ') + QStringLiteral("2500"));
    // There are no quotes to protect a line break here, so it becomes a single space; otherwise
    // the record would spread over two lines. The padding is 18 - 9 - 1 = 8.
    QCOMPARE(lines[3], QStringLiteral("two lines") + QString(8, u' ') + QStringLiteral("7"));
    // Trailing spaces are dropped, so the row of empty values is an empty line. It still takes its
    // place among the rows.
    QCOMPARE(lines[4], QString());
}

void PrintingRulesTest::htmlEscapesAndAlternates()
{
    const QString html = HtmlExportText(sampleTable());
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("<h3>Members &lt;&amp; Co&gt;</h3>")));
    QVERIFY(html.contains(QStringLiteral("<th>Member name</th><th>Amount</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>O&quot;Hara &lt;b&gt;</td>")));
    // The carriage return and line feed together become one break, not two.
    QVERIFY(html.contains(QStringLiteral("<td>two<br>lines</td>")));
    QVERIFY(html.contains(QStringLiteral("<td align=\"right\">2500</td>")));
    // Every other data row is shaded, which makes two of the four.
    QCOMPARE(html.count(QStringLiteral("<tr style=\"background-color:#eeeeee\">")), 2);
    // Text from the table must not turn into markup. The writer's own "<br>" does not match this
    // search.
    QVERIFY(!html.contains(QStringLiteral("<b>")));
}

void PrintingRulesTest::xmlReadsBack()
{
    const TGridExportTable table = sampleTable();
    const QString xml = XmlExportText(table);
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    QXmlStreamReader reader(xml);
    QString title;
    QStringList columns;
    QVector<QStringList> rows;
    // Walks the start elements in document order. A Row has to open before its Value elements,
    // because each value is appended to the last row. readElementText() also moves the reader past
    // the element's end.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Export"))
            title = reader.attributes().value(QStringLiteral("Title")).toString();
        else if (reader.name() == QLatin1String("Column"))
            columns << reader.attributes().value(QStringLiteral("Name")).toString();
        else if (reader.name() == QLatin1String("Row"))
            rows << QStringList();
        else if (reader.name() == QLatin1String("Value"))
            rows.last() << reader.readElementText();
    }
    // The loop also ends on malformed XML, so the error is checked before the collected values are
    // compared.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(title, table.Title);
    // XML columns carry the field names, unlike the text and HTML output, which show the titles.
    QCOMPARE(columns, table.FieldNames);
    // An XML reader reads every line break as a line feed.
    QVector<QStringList> expected = table.Rows;
    expected[2][0] = QStringLiteral("two\nlines");
    QCOMPARE(rows, expected);
}

void PrintingRulesTest::fitToPage_data()
{
    QTest::addColumn<int>("bw");
    QTest::addColumn<int>("bh");
    QTest::addColumn<int>("pw");
    QTest::addColumn<int>("ph");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // The smaller of the two scales wins, so the shape is kept and nothing runs off the page. Here
    // 4000 / 800 = 5 and 5000 / 200 = 25; scale 5 gives 4000 by 1000.
    QTest::newRow("wide bitmap uses the width") << 800 << 200 << 4000 << 5000 << 4000 << 1000;
    // The height limits this one: 5000 / 800 = 6.25, and 200 * 6.25 = 1250. Filling the width
    // would need a height of 16000.
    QTest::newRow("tall bitmap uses the height") << 200 << 800 << 4000 << 5000 << 1250 << 5000;
    QTest::newRow("same shape fills the page") << 400 << 500 << 4000 << 5000 << 4000 << 5000;
    // A bitmap without width has no scale, so the result is an empty size and not a division by
    // zero.
    QTest::newRow("empty bitmap") << 0 << 10 << 4000 << 5000 << 0 << 0;
}

void PrintingRulesTest::fitToPage()
{
    QFETCH(int, bw);
    QFETCH(int, bh);
    QFETCH(int, pw);
    QFETCH(int, ph);
    QFETCH(int, w);
    QFETCH(int, h);
    QCOMPARE(FitBitmapToPage(bw, bh, pw, ph), (TPrintSize{w, h}));
    QVERIFY(LandscapeForControl(300, 200));
    // A square control stays in portrait; landscape needs a width greater than the height.
    QVERIFY(!LandscapeForControl(200, 200));
}

void PrintingRulesTest::formPrintSize_data()
{
    QTest::addColumn<int>("fw");
    QTest::addColumn<int>("fh");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // Page 4800 x 6400 device units.
    QTest::newRow("portrait, narrow form: share of the width")
        << 400 << 300 << false << 2400 << 1800;
    // A form over the limit gets the page width less a margin, 4800 - 200 = 4600, and the height
    // 4600 * 600 / 1200 = 2300.
    QTest::newRow("portrait, wide form: width - 200") << 1200 << 600 << false << 4600 << 2300;
    // In landscape the share is taken of 1000: 900 / 1000 * 4800 = 4320. In portrait a form this
    // wide would already be over the limit.
    QTest::newRow("landscape limit 1000") << 900 << 450 << true << 4320 << 2160;
    // By width it would be 2400 by 7200, more than the 6400 - 200 = 6200 allowed. The height is
    // cut to 6200 and the width follows: 6200 * 400 / 1200 = 2066.67, truncated to 2066.
    QTest::newRow("too tall: height limited, width truncated")
        << 400 << 1200 << false << 2066 << 6200;
}

void PrintingRulesTest::formPrintSize()
{
    QFETCH(int, fw);
    QFETCH(int, fh);
    QFETCH(bool, landscape);
    QFETCH(int, w);
    QFETCH(int, h);
    QCOMPARE(FormPrintSize(fw, fh, 4800, 6400, landscape), (TPrintSize{w, h}));
}

void PrintingRulesTest::captureOffsetAndTitle()
{
    QCOMPARE(FormCaptureTopOffset(true, 10, 700, 640), 65);
    QCOMPARE(FormCaptureTopOffset(false, 10, 700, 640), -1);
    QCOMPARE(PrintTableTitle(QStringLiteral("Dues"), QStringLiteral("Members")),
             QStringLiteral("Dues"));
    // Without a title of its own the table is named after the form's caption, with " Table Print"
    // added.
    QCOMPARE(PrintTableTitle(QString(), QStringLiteral("Members")),
             QStringLiteral("Members Table Print"));
}

void PrintingRulesTest::labelLines_data()
{
    // Two stages are tested: lines become the memo, with blanks removed and capitals applied, and
    // the memo becomes the printed lines.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<QStringList>("printed");
    const QStringList six{"Jo Smith", "Local 12", "Apt 4", "100 Main St", "Springfield", "USA"};
    QTest::newRow("six lines all print") << six << false << six << six;
    // A line of spaces is as blank as an empty one. Three lines remain, and the printed list is
    // padded with an empty one to at least four; six lines are not cut.
    QTest::newRow("blank second line leaves no gap")
        << QStringList{"Jo Smith", "  ", "100 Main St", "Springfield", "", ""} << false
        << QStringList{"Jo Smith", "100 Main St", "Springfield"}
        << QStringList{"Jo Smith", "100 Main St", "Springfield", ""};
    QTest::newRow("two lines and two empty ones")
        << QStringList{"Jo Smith", "", "", "Springfield", "", ""} << false
        << QStringList{"Jo Smith", "Springfield"} << QStringList{"Jo Smith", "Springfield", "", ""};
    // Capitals must work beyond ASCII, so "ü" becomes "Ü".
    QTest::newRow("capitals") << QStringList{"Jo Smith", "ü street", "", "", "", ""} << true
                              << QStringList{"JO SMITH", "Ü STREET"}
                              << QStringList{"JO SMITH", "Ü STREET", "", ""};
}

void PrintingRulesTest::labelLines()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, upper);
    QFETCH(QStringList, memo);
    QCOMPARE(AddressLabelMemoLines(lines, upper), memo);
    // Takes the expected memo as input, so a failure in one stage is not reported as a failure in
    // the other.
    QTEST(AddressLabelPrintLines(memo), "printed");
}

void PrintingRulesTest::labelFontAndPositions()
{
    // An empty name becomes Times and size 5 becomes 12, while the flag passes through. Size 6 in
    // the next check is large enough to be kept.
    QCOMPARE(NormalizeLabelFont(QString(), 5, true),
             (TLabelFont{QStringLiteral("Times"), 12, true}));
    QCOMPARE(NormalizeLabelFont(QStringLiteral("Arial"), 6, false),
             (TLabelFont{QStringLiteral("Arial"), 6, false}));
    const TInchPoint first = AddressLabelLinePosition(0, 0, 0);
    QCOMPARE(first.X, 3.5);
    QCOMPARE(first.Y, 2.0);
    const TInchPoint fifth = AddressLabelLinePosition(0.25, -0.5, 5);
    QCOMPARE(fifth.X, 3.75);
    QCOMPARE(fifth.Y, 2.5);
}

void PrintingRulesTest::jobValues_data()
{
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("job");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("routedOrientation");
    QTest::newRow("both offsets") << "2"
                                  << "0.25"
                                  << "-0.5"
                                  << "Individual Labels" << 0.25 << -0.5 << 2;
    // The record is stored under another job name, so nothing is found: the offsets are 0 and the
    // orientation is 1, portrait.
    QTest::newRow("no record") << "2"
                               << "0.25"
                               << "0.5"
                               << "Checks" << 0.0 << 0.0 << 1;
    // The offsets count as a pair. With one missing, the valid 0.25 is dropped as well, so a label
    // is not shifted in one direction alone.
    QTest::newRow("top missing: both 0") << "1"
                                         << "0.25"
                                         << ""
                                         << "Individual Labels" << 0.0 << 0.0 << 1;
    // Orientation "x" cannot be read either and gives 1, independently of the offsets.
    QTest::newRow("left unreadable: both 0") << "x"
                                             << "abc"
                                             << "0.5"
                                             << "Individual Labels" << 0.0 << 0.0 << 1;
}

void PrintingRulesTest::jobValues()
{
    QFETCH(QString, orientation);
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, job);
    FakeRouting routing;
    routing.addJob(QStringLiteral("Individual Labels"), orientation, left, top);
    // Starts at a value no row expects, so a 0 in the result must have been written by the call.
    double x = 9;
    double y = 9;
    ReadJobOffsets(&routing, job, x, y);
    QTEST(x, "x");
    QTEST(y, "y");
    QTEST(ReadJobOrientation(&routing, job), "routedOrientation");
    // Without routing the call still overwrites x, which holds 0.25 after the first row, and does
    // not leave the old value in place.
    ReadJobOffsets(nullptr, job, x, y);
    QCOMPARE(x, 0.0);
    QCOMPARE(ReadJobOrientation(nullptr, job), 1);
}

void PrintingRulesTest::duplexModes()
{
    QCOMPARE(RBDuplexOfMode(1), dpNone);
    QCOMPARE(RBDuplexOfMode(2), dpVertical);
    QCOMPARE(RBDuplexOfMode(3), dpHorizontal);
    // Modes other than 2 and 3 mean no duplex, whether below the range or above it.
    QCOMPARE(RBDuplexOfMode(0), dpNone);
    QCOMPARE(RBDuplexOfMode(7), dpNone);
}

void PrintingRulesTest::reportFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Members.rtm"
                           << "/reports/Members.rtm";
    // A name may lead into a subfolder; the rule is that the result stays inside the report
    // folder.
    QTest::newRow("subfolder") << "dues/Paid.rtm"
                               << "/reports/dues/Paid.rtm";
    // A name that climbs out of the folder gives an empty result, which callers have to treat as
    // no file. An absolute path and an empty name give the same.
    QTest::newRow("up and out") << "../etc/passwd"
                                << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void PrintingRulesTest::reportFiles()
{
    QFETCH(QString, name);
    // The folder is passed with a trailing slash, and the result must not contain a double one.
    QTEST(ReportFileInFolder(QStringLiteral("/reports/"), name), "file");
}

// Runs without a GUI application, so tests added here must not create widgets.
QTEST_GUILESS_MAIN(PrintingRulesTest)
#include "tst_printing_rules.moc"
