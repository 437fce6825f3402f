/*
 * Checks how report files of the older 2.x and 3.x formats are read: sample text is written to
 * disk, loaded into a fresh TkzwReport and compared with the expected values. The two sample files
 * feed the load tests, and edited copies of them feed the refusal and fuzz tests. Loading depends
 * on OpenReport being installed beforehand as a static hook on TkzwReport. What the reader
 * complains about arrives as prompts, which a scripted prompt service records for the tests to
 * read back. ConvertFilter is also tested directly, without a file.
 */
#include "controls/core/DpiScaling.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/tests/QueryModelFixture.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 2.x file has bracketed section names, followed by key=value lines or by records split with ~
// or |. refusals_data replaces lines by index (1 is the version, 3 is [SETTINGS], 13 is PageTop),
// so adding or removing a line before those moves the edits onto the wrong text. file2x expects
// exact values from here, so the two must change together.
const QStringList kFile2x = {
    "[ZORVAN REPORT WIZARD]",
    "Version=3.1",
    "Program=3.1.2",
    "[SETTINGS]",
    "PixelsPerInch=120",
    "Distinct=Y",
    "Title=Members by Local|16|Times New Roman|BOLD",
    "SubTitle=Page header|||",
    "BodyFont=|9|Courier New|ITALICS",
    "PageType=1",
    "PageHeight=11",
    "PageWidth=8.5",
    "PageOrient=L",
    "PageTop=0.5",
    "PageBottom=0.75",
    "PageLeft=0.25",
    "PageRight=1.25",
    "[TABLES]",
    "C:\\DATA\\MEMBER.DB~M~10~20~100~150",
    ":UNIONDATA:LOCALS~L~30~200~100~150",
    "[FILTERS]",
    "LAST~M~LAST_NAME~Show~A-Z~~~~~~~~1~30~|1|A|B||||~~~~~Right~~ #0.00 ",
    "ID~M~Member Id~Sum~Group by~~~~~~~~An integer field~3~8~~~~~~Center~~",
    "[LINKS]",
    "M.Member Id~Equals~L.LOCAL_ID~PU",
    "[SECTIONS]",
    "1|1||60|0||||0|0",
    "2|0||40|1||||0|0",
    "3|1||30|3||||0|0",
    "4|1||45|6||||1|0",
    "[LAYOUT]",
    "1|Title1|120|12|30|600|Member list|1|16777215|Arial|255|14|1|0|1|0",
    "3|Box1|0|0|120|240|65280|0|0|4|0|2",
    "5|Line1|0|60|2|600|255|4|0|3",
    "2|Ignored|0|0|10|10",
};

// A 3.x file has BEGIN/END blocks of name = value lines. refusals_data counts on index 2 being the
// density, 3 the file version and 8 the start of the PAGE block. A name may repeat within a block:
// the label's two Caption lines become one caption of two lines.
const QStringList kFile3x = {
    "ZORVAN REPORT WIZARD",
    "BEGIN REPORT",
    "  PixelsPerInch = 120",
    "  FileVersion = 3.5",
    "  ProductRevision = N",
    "  Distinct = 0",
    "  DataModel = 1",
    "END REPORT",
    "BEGIN PAGE",
    "  PaperType = 5",
    "  PaperHeight = 11.693",
    "  PaperWidth = 8.268",
    "  PaperOrientation = 0",
    "  MarginTop = 0.4",
    "  MarginBottom = 0.6",
    "  MarginLeft = 0.5",
    "  MarginRight = 1",
    "  LabelsActive = 0",
    "END PAGE",
    "BEGIN TITLE",
    "  Caption = Stewards",
    "  FontName = Arial",
    "  FontSize = 18",
    "  FontBold = 1",
    "  FontItalic = 0",
    "  FontUnderline = 0",
    "  FontStrikeOut = 0",
    "END TITLE",
    "BEGIN TABLE",
    "  TableName = Member",
    "  TableAlias = M",
    "  Top = 120",
    "  Left = 121",
    "  Height = 119",
    "  Width = 241",
    "  Sorted = 1",
    "END TABLE",
    "BEGIN FILTER",
    "  FieldAlias = Name",
    "  FieldExpr = LAST_NAME",
    "  TableAlias = M",
    "  Show = 1",
    "  Sort = 2",
    "  DataType = 14",
    "  Width = 25",
    "  FilterValues2 = x|7|Smith||Jones|||",
    "END FILTER",
    "BEGIN SECTION",
    "  Type = 3",
    "  Mode = 0",
    "  Height = 50",
    "  NewPage = 0",
    "  NewPageNo = 0",
    "  PrintSection = 1",
    "END SECTION",
    "BEGIN SECTION",
    "  Type = 2",
    "  Mode = 0",
    "  Field = Name",
    "  Height = 30",
    "  NewPage = 1",
    "  NewPageNo = 0",
    "  PrintSection = 1",
    "  RepeatGroupHeader = 1",
    "END SECTION",
    "BEGIN LABEL",
    "  Name = Heading",
    "  Left = 10",
    "  Top = 121",
    "  Height = 39",
    "  Width = 601",
    "  Caption = First line",
    "  Caption = Second line",
    "  Alignment = 2",
    "  Color = clYellow",
    "  FontName = Arial",
    "  FontSize = 10",
    "  FontColor = clRed",
    "  FontBold = 0",
    "  FontItalic = 1",
    "  FontUnderline = 0",
    "  FontStrikeOut = 0",
    "END LABEL",
    "BEGIN SHAPE",
    "  Name = Ring",
    "  Type = 4",
    "  Left = 0",
    "  Top = 0",
    "  Height = 60",
    "  Width = 60",
    "  BrushColor = clBlue",
    "  BrushStyle = 0",
    "  PenWidth = 3",
    "END SHAPE",
};

} // namespace

class OlderFilesTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;
    QTemporaryDir m_dir;
    std::unique_ptr<TkqbModel> m_model = querytool::testing::makeModel();
    // Declared after m_model and therefore destroyed before it, since the report is handed the
    // model as a raw pointer.
    std::unique_ptr<TkzwReport> m_report;

    // Replaces the report so that nothing from an earlier load remains, and attaches the shared
    // model, which stays owned by the test class. Besides init, mutationFuzz calls this in each
    // round.
    void newReport()
    {
        m_report = std::make_unique<TkzwReport>();
        m_report->SetDataModel(m_model.get());
    }

    // Writes the lines to one reused file in the temporary directory and answers what LoadFromFile
    // says. A file that cannot be opened also gives false, but then no prompt is recorded, so
    // refusals still fails on the message.
    bool load(const QStringList &lines)
    {
        const QString name = m_dir.filePath("old.kzw");
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The samples are stored as Latin-1 with CRLF line ends, the last line included.
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
        // Closing flushes the buffered text; the report opens the file by name and would otherwise
        // find it incomplete.
        file.close();
        return m_report->LoadFromFile(name);
    }

    // Answers the report's first query, adding one if there is none. After a load this is the
    // query read from the file; convertFilter relies on the adding, because its report is new and
    // empty.
    TkqbQuery &step()
    {
        if (!m_report->GetQueries(0))
            m_report->AddQuery("Query1");
        return *m_report->GetQueries(0);
    }

    // The texts of the recorded prompts in the order they were raised, so that value(0) is the
    // first complaint.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &prompt : m_prompts.prompts())
            out << prompt.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        // The expected pixel values below are worked out for 96 pixels per inch and mean nothing
        // at another density.
        QCOMPARE(zbvPixelsPerInch, 96);
        // The hook is static, so one call serves the reports of all tests, including those
        // newReport makes later.
        TkzwReport::SetOlderFileReader(OpenReport);
    }
    // Qt Test runs this before each test function and each data row, so message 0 in refusals
    // belongs to the current row alone.
    void init()
    {
        SetPromptService(&m_prompts);
        m_prompts.clear();
        newReport();
    }
    void cleanup()
    {
        // The report is destroyed while the prompt service is still installed.
        m_report.reset();
        SetPromptService(nullptr);
    }
    void cleanupTestCase() { TkzwReport::SetOlderFileReader(nullptr); }

    // Pins entries of the word tables by index, so a word inserted or removed earlier in a table
    // is noticed. The spelling "Verticle" is part of what is compared and must stay as it is.
    void wordLists()
    {
        QCOMPARE(QString(TKZWOBJECTS[17]), QString("ZORVAN REPORT WIZARD"));
        QCOMPARE(QString(TKZWPROPERTIES[41]), QString("Verticle"));
        QCOMPARE(QString(TKZWPROPERTIES[101]), QString("DataModel"));
        QCOMPARE(QString(TKZWPROPERTIES[108]), QString("RepeatGroupHeader"));
    }

    // Each row spoils one thing in an otherwise loadable sample, apart from the row that is no
    // report at all, and names the first message expected.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        // Version 3.1 loads in file2x and 3.2 is refused here, which fixes the upper limit for the
        // bracketed format.
        QStringList v32 = kFile2x;
        v32[1] = "Version=3.2";
        QTest::newRow("2.x version 3.2")
            << v32
            << "ERROR: This is a version 3.2 report file format.  You need this version or "
               "later of Zorvan Report Wizard to open this file.";
        QStringList settings = kFile2x;
        settings[3] = "[SETTING]";
        QTest::newRow("2.x without SETTINGS") << settings << SKzwOldSettings;
        QTest::newRow("not a report") << QStringList{"[SOMETHING ELSE]", "a=b"} << SKzwOldNotReport;
        // The block format loads at 3.5 and is refused at 3.6; the message prints the number with
        // two decimals, as 3.60.
        QStringList v36 = kFile3x;
        v36[3] = "  FileVersion = 3.6";
        QTest::newRow("3.x version 3.6")
            << v36 << "Error: Cannot open a version 3.60 report file format.";
        // Inserted between END REPORT and BEGIN PAGE, so the unknown name is met where a new block
        // may start.
        QStringList unknownBlock = kFile3x;
        unknownBlock.insert(8, "BEGIN NOTHING");
        QTest::newRow("3.x unknown block") << unknownBlock << "Error: unknown block NOTHING";
        // Removes PixelsPerInch. The table, section and label measures that follow are in pixels
        // and cannot be converted without it.
        QStringList noDensity = kFile3x;
        noDensity.removeAt(2);
        QTest::newRow("3.x pixels without density")
            << noDensity << "Error: the report's pixel density is not known";
        // Both Caption lines have to go, because a single one would still give the label a
        // caption.
        QStringList noCaption = kFile3x;
        noCaption.removeAll("  Caption = First line");
        noCaption.removeAll("  Caption = Second line");
        QTest::newRow("3.x label without caption")
            << noCaption << "Error: a label of the report has no caption";
        QStringList badInches = kFile2x;
        badInches[13] = "PageTop=half";
        QTest::newRow("2.x inches not a number")
            << badInches << "'half' is not a valid floating point value";
    }

    void refusals()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        // The return value and the message are both checked: a load refused for another reason
        // would pass the first check and fail the second.
        QVERIFY(!load(lines));
        QCOMPARE(messages().value(0), message);
    }

    // Loads the 2.x sample and follows it in file order: settings, tables, filters, links,
    // sections, layout. The messages are printed if the load fails, which tells what the reader
    // objected to.
    void file2x()
    {
        QVERIFY2(load(kFile2x), qPrintable(messages().join('\n')));
        QVERIFY(step().IsDistinct());
        TkqbPage &page = *m_report->Page;
        QCOMPARE(page.TitleCaption, QString("Members by Local"));
        QCOMPARE(page.TitleFont->Name, QString("Times New Roman"));
        QCOMPARE(page.TitleFont->Size(), 16);
        QCOMPARE(page.TitleFont->Style, TFontStyles(fsBold));
        // The SubTitle line leaves its font fields blank, and the header font comes out as Arial
        // 10.
        QCOMPARE(page.HeaderFont->Name, QString("Arial"));
        QCOMPARE(page.HeaderFont->Size(), 10);
        QCOMPARE(page.RecordFont->Style, TFontStyles(fsItalic));
        QCOMPARE(page.PageOrientation, kqbPageLandscape);
        QCOMPARE(page.MarginRight, 1.25);
        // A path gives its file name without ".DB"; ":alias:table" is a table the data model
        // does not have.
        QCOMPARE(step().GetTables(0)->TableName(), QString("MEMBER"));
        QCOMPARE(step().GetTables(0)->TableAlias(), QString("M"));
        // Table boxes of this format are not scaled: the stored width 150 stays 150 although the
        // file says 120 ppi, where scaling would give 120.
        QCOMPARE(step().GetTables(0)->Width(), 150);
        QCOMPARE(step().GetTables(1)->TableName(), QString("LOCALS"));
        QCOMPARE(step().GetTables(1)->TableAlias(), QString("L"));
        QCOMPARE(step().GetValueCount(), 2);
        TkqbQueryValue *last = step().GetValues(0);
        QCOMPARE(last->Sort(), kqbSortAscending);
        // The stored format has blanks around it, which are trimmed.
        QCOMPARE(last->Format(), QString("#0.00"));
        QCOMPARE(last->Alignment(), taRightJustify);
        QCOMPARE(last->GetFilterCount(), 1);
        // The filter text "|1|A|B||||" splits into an empty first part, operator 1 (between) and
        // the values A and B; the blank values after them are dropped and each kept one ends with
        // a bar.
        QCOMPARE(last->GetFilters(0)->Operator(), kqbFilterBetween);
        QCOMPARE(last->GetFilters(0)->Filter(), QString("A|B|"));
        // A description in the data type's place moves the later fields along.
        TkqbQueryValue *local = step().GetValues(1);
        QCOMPARE(local->Show(), kqbShowSum);
        QCOMPARE(int(local->DataType()), 3);
        QCOMPARE(local->Width(), 8);
        QCOMPARE(local->Alignment(), taCenter);
        TkqbJoin *join = step().GetJoins(0);
        // The link's closing code PU is read as a left join, and the word Equals as the equal
        // operator.
        QCOMPARE(join->JoinType(), kqbJoinLeft);
        QCOMPARE(join->GetFields(0)->JoinOper(), kqbJoinEqual);
        // Heights at 120 ppi become 96 ppi ones; the first section takes the top margin too.
        QVERIFY(m_report->IsSection(0, kqbReport, kqbHeader, QString()));
        // The report may hold more section slots than the file names, so the active ones are
        // counted. Of the four section records, the second has 0 in its second field, which leaves
        // three.
        const int slotCount = m_report->SectionCount();
        int active = 0;
        for (int s = 0; s < slotCount; ++s)
            active += m_report->GetSections(s)->IsActive ? 1 : 0;
        QCOMPARE(active, 3);
        // 60 pixels at 120 ppi become 48, and the top margin of 0.5 inch adds another 48, giving
        // 96.
        QCOMPARE(m_report->GetSections(0)->Position, 60 * 96 / 120 + 48);
        // The layout has four records, but the one of type 2 makes no object.
        QCOMPARE(m_report->ObjectCount(), 3);
        auto *title = qobject_cast<TkqbLabel *>(m_report->GetObjects(0));
        QCOMPARE(title->Caption, QString("Member list"));
        QCOMPARE(title->Left, 96);
        // The four flags 1|0|1|0 at the end of the label record stand for bold, italic, underline
        // and strikeout.
        QCOMPARE(title->Font->Style, TFontStyles(fsBold | fsUnderline));
        QCOMPARE(title->Font->Color, TColor(255));
        auto *box = qobject_cast<TkqbShape *>(m_report->GetObjects(1));
        QCOMPARE(box->ObjectType, kqbObjectRectangle);
        // Pen widths are not scaled; 2 at 120 ppi would otherwise shrink to 1.
        QCOMPARE(box->Pen->Width, 2);
        // The record is 2 high and 600 wide, and comes out as a horizontal line.
        QCOMPARE(m_report->GetObjects(2)->ObjectType, kqbObjectHorzLine);
    }

    // Loads the 3.x sample. Unlike the 2.x format, table boxes are scaled here, and several stored
    // numbers differ from the values they are read as.
    void file3x()
    {
        QVERIFY2(load(kFile3x), qPrintable(messages().join('\n')));
        QVERIFY(m_report->FileItems.isEmpty());
        QVERIFY(!step().IsDistinct());
        TkqbPage &page = *m_report->Page;
        QCOMPARE(page.PageSize, kqbPageA4);
        // The left and right margins are stored crossed.
        QCOMPARE(page.MarginLeft, 1.0);
        QCOMPARE(page.MarginRight, 0.5);
        QCOMPARE(page.TitleCaption, QString("Stewards"));
        QCOMPARE(page.TitleFont->Style, TFontStyles(fsBold));
        TkqbTable *table = step().GetTables(0);
        QCOMPARE(table->TableName(), QString("Member"));
        // 120 ppi to 96: the fraction dropped.
        QCOMPARE(table->Top(), 96);
        // 121 * 96 / 120 is 96.8 and gives 96, the same as the 120 above it; rounding would give
        // 97.
        QCOMPARE(table->Left(), 96);
        QCOMPARE(table->Height(), 95);
        QCOMPARE(table->Width(), 192);
        QVERIFY(table->Sorted());
        QVERIFY(!table->HasParams());
        TkqbQueryValue *value = step().GetValues(0);
        QCOMPARE(value->Show(), kqbShowGroup);
        QCOMPARE(value->Sort(), kqbSortDescending);
        // The stored type 14 is read as 15, one higher.
        QCOMPARE(int(value->DataType()), 15);
        // The digit ending the name FilterValues2 becomes the filter's position.
        QCOMPARE(value->GetFilters(0)->Position(), 2);
        QCOMPARE(value->GetFilters(0)->Operator(), TkqbFilterOper(7));
        QCOMPARE(value->GetFilters(0)->Filter(), QString("Smith|Jones|"));
        // The detail (no word for repeating) does not repeat; the group header does.
        int detail = -1, group = -1;
        // Sections are searched for by kind and field because their slot need not follow the order
        // in the file, where the detail comes before the group.
        for (int s = 0; s < m_report->SectionCount(); ++s) {
            if (m_report->IsSection(s, kqbDetail, kqbHeader, QString()))
                detail = s;
            if (m_report->IsSection(s, kqbGroup, kqbHeader, "Name"))
                group = s;
        }
        QVERIFY(detail >= 0 && group >= 0);
        QVERIFY(!m_report->GetSections(detail)->RepeatGroupHeader);
        QVERIFY(m_report->GetSections(group)->RepeatGroupHeader);
        QVERIFY(m_report->GetSections(group)->StartPage);
        auto *label = m_report->LabelByName("Heading");
        QVERIFY(label);
        QCOMPARE(label->Caption, QString("First line\r\nSecond line"));
        QCOMPARE(label->Top, 96);
        QCOMPARE(label->Height, 31);
        QCOMPARE(label->Width, 480);
        QCOMPARE(label->Alignment, taCenter);
        QCOMPARE(label->Color, clYellow);
        QCOMPARE(label->Font->Color, clRed);
        QCOMPARE(label->Font->Style, TFontStyles(fsItalic));
        auto *ring = m_report->ShapeByName("Ring");
        QCOMPARE(ring->ObjectType, kqbObjectCircle);
        QCOMPARE(ring->Brush->Color, clBlue);
        QCOMPARE(ring->Pen->Width, 3);
    }

    // The text holds a leading part, the operator number and up to five values, split by bars.
    // Later values are ignored, blank ones are skipped, and an operator beyond the range becomes
    // kqbFilterNotDistinctFrom, as 99 does. Blank text adds no filter, so the other two
    // expectations of that row are not compared.
    void convertFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("oper");
        QTest::addColumn<QString>("values");
        QTest::newRow("seven fields") << "x|1|10|20|30|40|50" << 1 << 1 << "10|20|30|40|50|";
        QTest::newRow("blank values dropped") << "x|0| |a||b|" << 1 << 0 << "a|b|";
        QTest::newRow("more than seven") << "x|2|1|2|3|4|5|6|7" << 1 << 2 << "1|2|3|4|5|";
        QTest::newRow("blank text") << "   " << 0 << 0 << "";
        QTest::newRow("operator out of range")
            << "x|99|v" << 1 << int(kqbFilterNotDistinctFrom) << "v|";
    }

    void convertFilter()
    {
        QFETCH(QString, text);
        QFETCH(int, filters);
        QFETCH(int, oper);
        QFETCH(QString, values);
        step().AddTable("Member", "M", false);
        // ConvertFilter needs an existing query value, so a table and a field are added first;
        // AddValue answers the index for GetValues.
        TkqbQueryValue *value = step().GetValues(step().AddValue("M", "LAST_NAME", "Last"));
        ConvertFilter(*value, 3, text);
        QCOMPARE(value->GetFilterCount(), filters);
        if (filters) {
            QCOMPARE(value->GetFilters(0)->Position(), 3);
            QCOMPARE(int(value->GetFilters(0)->Operator()), oper);
            QCOMPARE(value->GetFilters(0)->Filter(), values);
        }
    }

    /// Lines of both formats dropped, doubled, cut, swapped and garbled, seeded: every load
    /// ends with true or false, never a crash.
    void mutationFuzz()
    {
        // The fixed seed repeats the same edits in each run, so a failing round can be reproduced.
        QRandomGenerator random(1051);
        for (int round = 0; round < 400; ++round) {
            // Even rounds spoil the 3.x sample and odd ones the 2.x sample, 200 rounds each, with
            // one to six edits per round.
            QStringList lines = round % 2 ? kFile2x : kFile3x;
            const int edits = 1 + int(random.bounded(6));
            for (int e = 0; e < edits && !lines.isEmpty(); ++e) {
                const int at = int(random.bounded(lines.size()));
                switch (random.bounded(5)) {
                case 0:
                    lines.removeAt(at);
                    break;
                case 1:
                    lines.insert(at, lines.at(int(random.bounded(lines.size()))));
                    break;
                case 2:
                    // The + 1 allows the full length, which leaves the line alone, and makes the
                    // call valid for an empty line, since bounded needs a limit above zero.
                    lines[at].truncate(int(random.bounded(lines[at].size() + 1)));
                    break;
                case 3:
                    lines.swapItemsAt(at, int(random.bounded(lines.size())));
                    break;
                default: {
                    QString &line = lines[at];
                    // An empty line has no character to replace, and bounded(0) would not be a
                    // valid call.
                    if (!line.isEmpty())
                        line[int(random.bounded(line.size()))] =
                            QChar(u"|~=0 9-Z\t"[random.bounded(9)]);
                    break;
                }
                }
            }
            newReport();
            // The result is ignored on purpose: some edits leave a readable file and others do
            // not, and both outcomes are accepted.
            load(lines);
        }
    }
};

QTEST_MAIN(OlderFilesTest)
#include "tst_rw_olderfiles.moc"
