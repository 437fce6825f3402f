/*
 * Runs whole reports over small sets of rows and checks the pages that come out, as texts or as
 * drawn items with pixel positions. A test builds a Run, which ties rows and preview to a report,
 * activates sections by slot, adds texts to those slots, calls Execute and then reads the preview.
 * Sections come before texts because a text is placed relative to the band of its slot. Layouts
 * that cannot print are checked through the messages they raise and the absence of pages. The
 * expected positions follow from 96 pixels to the inch, so a 2.5-inch page is 240 pixels high.
 */
#include "ReportFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kzwDataSetRows.h"

#include <QRandomGenerator>
#include <QTest>

namespace tst_rw_engine {

using namespace reportwriter::testing;
using reportwriter::MemoryRows;

/// A report over member rows with a preview that keeps its pages in memory. Sections are
/// 20 pixels high; margins a quarter inch (24 pixels).
struct Run
{
    ScriptedPrompts prompts;
    MemoryPreview preview;
    MemoryRows rows;
    // Declared last and so destroyed first: the report holds pointers to the preview and the rows,
    // which must outlive it.
    std::unique_ptr<TkzwReport> report = emptyReport();

    // The page height is in inches. A height of 2.5 with both margins at 0.25 leaves 240 - 48 =
    // 192 pixels for the bands.
    Run(double pageHeight, const QVector<QVector<QVariant>> &data) : rows(memberRows(data))
    {
        report->Page->PageHeight = pageHeight;
        report->Page->MarginTop = report->Page->MarginBottom = 0.25;
        report->SetPreview(&preview);
        report->SetDataQuery(&rows);
        // Status is the one sorted value, which a group on it needs to pass the layout checks; a
        // group on Name or Dues is refused unless the test sorts that value too.
        addValue(*report, "Status", kqbSortAscending, 0);
        addValue(*report, "Name", kqbSortNone, 1);
        addValue(*report, "Dues", kqbSortNone, 2);
    }

    /// Activates the slots in slot order (20 pixels each unless given) and starts them at
    /// the top margin.
    void sections(const QList<int> &slotList, const QMap<int, int> &heights = {})
    {
        // Slots used in these tests: 0 report header, 1 page header, 2 and 3 group headers, 12 to
        // 14 details, 25 and 26 group footers, 27 report footer, 28 page footer. Footers mirror
        // headers, so 26 closes the group of 2 and 25 that of 3.
        for (int slot : slotList) {
            const TkqbSectionType type = SectionTypeOfSlot(slot);
            report->AddSection(type, SectionModeOfSlot(slot), heights.value(slot, 20),
                               type == kqbGroup ? QStringLiteral("Status") : QString());
        }
        startAtMargin(*report);
    }

    // Page numbers start at 1 here, while the list from Pages() is indexed from 0.
    QStringList texts(int page) const { return preview.Texts(page); }
};

using Heights = QMap<int, int>;

// Builds rows of one status with numbered names and rising dues: members("B", 2, 5) gives B, B1, 5
// and B, B2, 6.
QVector<QVector<QVariant>> members(const QString &status, int count, int firstDues = 1)
{
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.append({status, QStringLiteral("%1%2").arg(status).arg(i + 1), firstDues + i});
    return rows;
}

} // namespace tst_rw_engine

using namespace tst_rw_engine;

class EngineTest : public QObject
{
    Q_OBJECT

private slots:
    // With no rows, each of the seven sections still prints once: fields come out empty, and Sum
    // and Count give 0.
    void emptyResultMakesOnePageOfEverySection()
    {
        Run run(11, {});
        run.sections({0, 1, 2, 12, 26, 27, 28});
        addText(*run.report, 0, "Report");
        addText(*run.report, 1, "Page @PageNo");
        addText(*run.report, 2, "Group [Status]");
        addText(*run.report, 12, "[Name]");
        addText(*run.report, 26, "Total @Sum([Dues])");
        addText(*run.report, 27, "End @Count([Name])");
        addText(*run.report, 28, "Bottom");
        QStringList cursor;
        TkzwReport::SetBusyCursor([&](bool busy) { cursor << (busy ? "busy" : "normal"); });
        const bool ran = run.report->Execute(QString());
        // The hook is shared by all reports and refers to the local list, so it is removed before
        // the first check that could leave the function.
        TkzwReport::SetBusyCursor(nullptr);
        QVERIFY(ran);
        QCOMPARE(cursor, (QStringList{"busy", "normal"}));
        QCOMPARE(run.preview.Pages().size(), 1);
        QCOMPARE(run.texts(1),
                 (QStringList{"Report", "Page 1", "Group ", "", "Total 0", "End 0", "Bottom"}));
        QCOMPARE(run.rows.CurrentRow(), 0);
    }

    void groupsTotalsAndPositions()
    {
        QVector<QVector<QVariant>> data = {{"A", "Ann", 10}, {"A", "Bob", 20}, {"B", "Cy", 5}};
        Run run(11, data);
        run.sections({0, 1, 2, 12, 26, 27, 28});
        addText(*run.report, 0, "Report");
        addText(*run.report, 1, "Page @PageNo");
        // Field names are matched without regard to case: STATUS finds Status.
        addText(*run.report, 2, "Group [STATUS]");
        // In a detail, Sum is the running total of the group so far: 10 for Ann, 10 + 20 = 30 for
        // Bob, and 5 for Cy because group B starts afresh.
        addText(*run.report, 12, "[Name] @Sum([Dues])");
        addText(*run.report, 26, "Total [Status] @Sum([Dues]) @Avg([Dues])");
        // In the report footer the same functions cover all records: 3 names, 10 + 20 + 5 = 35,
        // first name Ann, highest dues 20.
        addText(*run.report, 27, "End @Count([Name]) @Sum([Dues]) @Min([Name]) @Max([Dues])");
        addText(*run.report, 28, "Bottom");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 1);
        QCOMPARE(run.texts(1),
                 (QStringList{"Report", "Page 1", "Group A", "Ann 10", "Bob 30", "Total A 30 15",
                              "Group B", "Cy 5", "Total B 5 5", "End 3 35 Ann 20", "Bottom"}));
        // Entry 0 is the font, so texts start at entry 1. Bands stack from the top margin at 24 in
        // steps of 20: report header 24, page header 44, group header 64, first detail 84. The
        // page footer starts at 1056 - 24 - 20 = 1012.
        const QStringList dump = run.preview.Dump(1);
        QCOMPARE(dump.first(), QString("font Arial 10 [] 000000"));
        QCOMPARE(dump.at(1), QString("text 10,24,410,44 'Report'"));
        QCOMPARE(dump.at(4), QString("text 10,84,410,104 'Ann 10'"));
        // The page footer sits at the bottom: 11 inches less the margin and its own height.
        QCOMPARE(dump.last(), QString("text 10,1012,410,1032 'Bottom'"));
        QCOMPARE(run.preview.Global().PageCount, 1);
        QVERIFY(!run.preview.IsPrinting());
    }

    void pageBreaksAndPageCount()
    {
        // 2.5 inches: six details fit under the report and page headers, seven below a page
        // header alone.
        Run run(2.5, members("A", 15));
        // The page footer starts at 240 - 24 - 20 = 196. Six details below two headers end at 184
        // and a seventh would end at 204; with one header the seventh ends at 184.
        run.sections({0, 1, 12, 27, 28});
        addText(*run.report, 0, "Report");
        addText(*run.report, 12, "[Name]");
        addText(*run.report, 27, "End");
        // The first page must already show the final count, 3, although that number is not settled
        // until the last page has been laid out.
        addText(*run.report, 28, "Page @PageNo of @PageCount");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 3);
        QCOMPARE(run.texts(1),
                 (QStringList{"Report", "A1", "A2", "A3", "A4", "A5", "A6", "Page 1 of 3"}));
        // Seven details, A7 to A13, and the footer; the page header has no text on it and adds
        // nothing to the list.
        QCOMPARE(run.texts(2).size(), 8);
        QCOMPARE(run.texts(2).last(), QString("Page 2 of 3"));
        QCOMPARE(run.texts(3), (QStringList{"A14", "A15", "End", "Page 3 of 3"}));
        QCOMPARE(run.preview.Global().PageCount, 3);
        QCOMPARE(run.preview.Pages().at(2).record.PageNumber, 3);
        // The font item counts as an object too: one font and four texts make 5.
        QCOMPARE(run.preview.Pages().at(2).record.NumberOfObjects, 5);
    }

    void detailSlotsPrintInOrderForEachRecord()
    {
        // 2.5 inches under a page and a group header: seven bands of 20 pixels fit, so the
        // third record's further details go to the next page, below its page header.
        Run run(2.5, members("A", 4));
        // There is no page footer here, so bands may run to the bottom margin at 216. Starting at
        // 64, the seventh ends at 204 and an eighth would end at 224.
        run.sections({1, 2, 12, 13, 14, 26});
        addText(*run.report, 1, "Page @PageNo");
        addText(*run.report, 2, "Group [Status]");
        addText(*run.report, 12, "[Name]");
        addText(*run.report, 13, "more [Name]");
        addText(*run.report, 14, "sum @Sum([Dues])");
        // A record counts once although it prints three detail bands: four records give dues of 1
        // + 2 + 3 + 4 = 10 and a count of 4.
        addText(*run.report, 26, "Total @Sum([Dues]) @Count([Name])");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 2);
        QCOMPARE(run.texts(1), (QStringList{"Page 1", "Group A", "A1", "more A1", "sum 1", "A2",
                                            "more A2", "sum 3", "A3"}));
        // The group header is not printed again on the second page, because RepeatGroupHeader is
        // left off.
        QCOMPARE(run.texts(2), (QStringList{"Page 2", "more A3", "sum 6", "A4", "more A4", "sum 10",
                                            "Total 10 4"}));
        const QStringList first = run.preview.Dump(1);
        QCOMPARE(first.at(3), QString("text 10,64,410,84 'A1'"));
        QCOMPARE(first.at(4), QString("text 10,84,410,104 'more A1'"));
        QCOMPARE(first.at(5), QString("text 10,104,410,124 'sum 1'"));
        QCOMPARE(first.last(), QString("text 10,184,410,204 'A3'"));
        QCOMPARE(run.preview.Dump(2).at(2), QString("text 10,44,410,64 'more A3'"));
    }

    void newPageAndNumberPerGroup()
    {
        QVector<QVector<QVariant>> data = members("A", 2) + members("B", 2);
        Run run(11, data);
        run.sections({0, 1, 2, 12, 26, 27, 28});
        // The break comes between groups and not ahead of the first one, so two groups make two
        // pages with no blank page in front.
        run.report->GetSections(2)->StartPage = true;
        // Numbering restarts with the group, so the second sheet is also headed Page 1.
        run.report->GetSections(2)->StartNumber = true;
        addText(*run.report, 1, "Page @PageNo");
        addText(*run.report, 2, "Group [Status]");
        addText(*run.report, 12, "[Name]");
        addText(*run.report, 26, "Total [Status]");
        addText(*run.report, 27, "End");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 2);
        QCOMPARE(run.texts(1), (QStringList{"Page 1", "Group A", "A1", "A2", "Total A"}));
        QCOMPARE(run.texts(2), (QStringList{"Page 1", "Group B", "B1", "B2", "Total B", "End"}));
        QVERIFY(run.report->GetSections(2)->PrintedOnce);
    }

    void footerCarriedOverWithRepeatedHeader()
    {
        // Six details fill the first page; the footer of A no longer fits below them.
        QVector<QVector<QVariant>> data = members("A", 6) + members("B", 1, 100);
        Run run(2.5, data);
        // The page footer has no text but still takes its 20 pixels. The details end at 184, and
        // the group footer would end at 204, past the limit of 196; without slot 28 it would fit.
        run.sections({1, 2, 12, 26, 28});
        run.report->GetSections(2)->RepeatGroupHeader = true;
        addText(*run.report, 1, "Page @PageNo");
        addText(*run.report, 2, "Group [Status]");
        addText(*run.report, 12, "[Name]");
        addText(*run.report, 26, "Total [Status] @Sum([Dues])");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 2);
        QCOMPARE(run.texts(1),
                 (QStringList{"Page 1", "Group A", "A1", "A2", "A3", "A4", "A5", "A6"}));
        // The header of A is repeated although just its footer is left to print, and the total
        // still covers the first page: 1 + 2 + 3 + 4 + 5 + 6 = 21.
        QCOMPARE(run.texts(2),
                 (QStringList{"Page 2", "Group A", "Total A 21", "Group B", "B1", "Total B 100"}));
    }

    void repeatedHeaderOnEveryPageOfItsGroup()
    {
        Run run(2.5, members("A", 9));
        run.sections({1, 2, 12, 28});
        run.report->GetSections(2)->RepeatGroupHeader = true;
        addText(*run.report, 2, "Group [Status]");
        addText(*run.report, 12, "[Name]");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 2);
        // The page header does print on this page but holds no text, so the list starts with the
        // repeated group header.
        QCOMPARE(run.texts(2), (QStringList{"Group A", "A7", "A8", "A9"}));
    }

    void tooTallSectionIsRefusedBeforePrinting_data()
    {
        // A 2.5-inch page with quarter-inch margins: 192 pixels between them, all sections 20
        // high unless given.
        QTest::addColumn<QList<int>>("slotList");
        QTest::addColumn<Heights>("heights");
        QTest::addColumn<int>("repeatedHeader");
        QTest::addColumn<bool>("refused");
        QTest::newRow("detail taller than the page")
            << QList<int>{1, 12, 28} << Heights{{12, 300}} << -1 << true;
        // Strictly above the footer: 192 - 40 - 1 is the tallest band.
        QTest::newRow("detail one pixel too tall")
            << QList<int>{1, 12, 28} << Heights{{12, 152}} << -1 << true;
        // Below the page header the detail runs from 44 to 195, one pixel short of the footer at
        // 196; with 152 pixels it would touch it.
        QTest::newRow("detail just fits")
            << QList<int>{1, 12, 28} << Heights{{12, 151}} << -1 << false;
        // A repeated group header takes 20 more pixels from any page, so the tallest detail drops
        // from 151 to 131.
        QTest::newRow("detail below a repeated group header")
            << QList<int>{1, 2, 12, 28} << Heights{{12, 132}} << 2 << true;
        // The same 132 pixels pass here: if the detail does not fit below the group header, it can
        // move to a page with just the page header above it.
        QTest::newRow("detail below a group header printed once")
            << QList<int>{1, 2, 12, 28} << Heights{{12, 132}} << -1 << false;
        // With no page header or footer the whole 192 pixels are free, but the strict limit still
        // holds and 191 is the tallest footer.
        QTest::newRow("group footer") << QList<int>{2, 12, 26} << Heights{{26, 192}} << -1 << true;
        QTest::newRow("report footer") << QList<int>{1, 12, 27} << Heights{{27, 172}} << -1 << true;
        // The report header shares the first page with the page header: 173 + 20 = 193 pixels, one
        // more than there are. The next row, at 192, fills the page exactly and is allowed.
        QTest::newRow("report header") << QList<int>{0, 1, 12} << Heights{{0, 173}} << -1 << true;
        QTest::newRow("report header filling the page")
            << QList<int>{0, 1, 12} << Heights{{0, 172}} << -1 << false;
        // Page header and page footer alone need 100 + 93 = 193 of the 192 pixels, so no band of
        // any height could print between them.
        QTest::newRow("page header and footer")
            << QList<int>{1, 28} << Heights{{1, 100}, {28, 93}} << -1 << true;
    }

    void tooTallSectionIsRefusedBeforePrinting()
    {
        QFETCH(QList<int>, slotList);
        // QFETCH is a macro, and the comma in QMap<int, int> would split its arguments, hence the
        // alias.
        QFETCH(Heights, heights);
        QFETCH(int, repeatedHeader);
        QFETCH(bool, refused);
        Run run(2.5, members("A", 3));
        run.sections(slotList, heights);
        if (repeatedHeader >= 0)
            run.report->GetSections(repeatedHeader)->RepeatGroupHeader = true;
        // Texts of the other sections start with S, so the pattern below picks out the member
        // names alone.
        for (int slot : slotList)
            addText(*run.report, slot, slot == 12 ? "[Name]" : "S" + QString::number(slot));
        QCOMPARE(run.report->Execute(QString()), !refused);
        QCOMPARE(run.prompts.service.messageTexts(),
                 refused ? QStringList{SKzwSectionsTooTall} : QStringList());
        if (refused) {
            // The refusal must come before the first page, not after part of the report has gone
            // to the preview.
            QVERIFY(run.preview.Pages().isEmpty());
            return;
        }
        // Collected over all pages, because tall details may take a page each; each record must
        // appear once and in order.
        QStringList printed;
        for (int page = 1; page <= run.preview.Pages().size(); ++page)
            printed += run.texts(page).filter(QRegularExpression("^A\\d$"));
        QCOMPARE(printed, (QStringList{"A1", "A2", "A3"}));
    }

    void groupFieldMissingFromTheResult()
    {
        Run run(11, members("A", 2));
        // Region is added to the query as a sorted value but is absent from the rows, so the
        // layout checks let it through and the look at the result stops the run.
        addValue(*run.report, "Region", kqbSortAscending, 0);
        run.report->GetQueries(0)->GetValues(0)->SetPosition(1);
        run.report->AddSection(kqbGroup, kqbHeader, 20, "Region");
        QVERIFY(!run.report->Execute(QString()));
        QCOMPARE(run.prompts.service.messageTexts(),
                 QStringList{"Error: The [Region] group section field does not exist in the "
                             "query result"});
        QVERIFY(run.preview.Pages().isEmpty());
    }

    void layoutChecks_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("withPreview");
        QTest::addColumn<QStringList>("lines");
        // The group itself is valid in this row, so the missing preview is the one complaint.
        QTest::newRow("no preview") << QStringList{"Status"} << false
                                    << QStringList{"Error 5: The TkzwReport.Preview property "
                                                   "must be assigned to execute a report."};
        QTest::newRow("not in the query")
            << QStringList{"Region"} << true
            << QStringList{"Error 7: Group Header [Region] in the Layout tab is missing from "
                           "the Query tab."};
        QTest::newRow("not sorted")
            << QStringList{"Name"} << true
            << QStringList{"Error 8: Group Header [Name] in the Layout tab is not sorted in the "
                           "Query tab."};
        // Both fields are sorted, but Status comes first in the query and Dues second, the reverse
        // of the groups. A mismatch is reported for each group, in three lines.
        QTest::newRow("sort order differs")
            << QStringList{"Dues", "Status"} << true
            << QStringList{"Error 9: Group Header [Dues] in the Layout tab does not match the "
                           "sort order position in the Query tab:",
                           "   Group Order: 1",
                           "   Value Order: 2",
                           "Error 9: Group Header [Status] in the Layout tab does not match the "
                           "sort order position in the Query tab:",
                           "   Group Order: 2",
                           "   Value Order: 1"};
    }

    void layoutChecks()
    {
        QFETCH(QStringList, groups);
        QFETCH(bool, withPreview);
        QFETCH(QStringList, lines);
        Run run(11, members("A", 1));
        // Gives the query a second sorted value. Without it the last data row would fail as not
        // sorted, as Name does, and never reach the order check.
        run.report->GetQueries(0)->GetValues(2)->SetSort(kqbSortDescending);
        if (!withPreview)
            run.report->SetPreview(nullptr);
        for (const QString &field : groups)
            run.report->AddSection(kqbGroup, kqbHeader, 20, field);
        QStringList shown;
        QString caption;
        SetErrorListHandler([&](const QStringList &list, const QString &subject) {
            shown = list;
            caption = subject;
        });
        const bool ran = run.report->Execute(QString());
        // The handler writes to local variables, so it is taken out before a failing check can end
        // the function.
        SetErrorListHandler(nullptr);
        QVERIFY(!ran);
        QCOMPARE(shown, lines);
        QCOMPARE(caption, QString("TkzwReport Messages"));
    }

    void duplicateGroupReportedOnce()
    {
        Run run(11, members("A", 1));
        TkqbSection *first = run.report->GetSections(2);
        TkqbSection *second = run.report->GetSections(3);
        for (TkqbSection *section : {first, second}) {
            section->IsActive = true;
            section->GroupField = "Missing";
        }
        // Differs from the first field in case alone and still counts as a duplicate. Neither
        // field is in the query, yet the duplicate is the one thing reported.
        second->GroupField = "MISSING";
        QStringList shown;
        SetErrorListHandler([&](const QStringList &list, const QString &) { shown = list; });
        QVERIFY(!run.report->Execute(QString()));
        SetErrorListHandler(nullptr);
        QCOMPARE(shown, QStringList{"Error 6: Group Header [MISSING] in the Layout tab is defined "
                                    "more than once."});
    }

    void fontItemsOnlyWhenTheFontChanges()
    {
        Run run(11, members("A", 1));
        run.sections({1, 12}, {{12, 100}});
        addText(*run.report, 12, "[Name]");
        // A caption of blanks leaves no item in the dump. The last argument is the offset from the
        // top of the band.
        addText(*run.report, 12, "   ", 20);
        addText(*run.report, 12, "same", 40);
        addText(*run.report, 12, "larger", 60)->Font->SetSize(12);
        addText(*run.report, 12, "bold", 80)->Font->Style = fsBold;
        QVERIFY(run.report->Execute(QString()));
        // The detail band starts at 44, so offsets 40, 60 and 80 give 84, 104 and 124. No font
        // item precedes 'same', whose font is unchanged, while 'bold' needs one for its style and
        // for the return to size 10.
        QCOMPARE(run.preview.Dump(1),
                 (QStringList{"font Arial 10 [] 000000", "text 10,44,410,64 'A1'",
                              "text 10,84,410,104 'same'", "font Arial 12 [] 000000",
                              "text 10,104,410,124 'larger'", "font Arial 10 [b] 000000",
                              "text 10,124,410,144 'bold'"}));
    }

    void shapesAndPictures()
    {
        // Declared before the Run so that it outlives the report that is pointed at it.
        reportwriter::MemoryRows rows({{"Photo", ftGraphic, QString(), ftUnknown}},
                                      {{QByteArray("BMpicture")}});
        Run run(11, {});
        run.report->SetDataQuery(&rows);
        // The values set up by Run name fields that these rows do not have.
        run.report->GetQueries(0)->ClearValues();
        run.sections({12}, {{12, 200}});
        const int top = bandTop(*run.report, 12);
        // Position and size are given as left, top, height, width, while the dump shows left, top,
        // right, bottom: 5, 24, 50, 100 becomes 5,24,105,74.
        const int box = run.report->AddRectangle("Box", 5, top, 50, 100);
        run.report->ShapeByName("Box")->Brush->Style = bsSolid;
        run.report->ShapeByName("Box")->Brush->Color = clRed;
        run.report->AddLine("Rule", 5, top + 60, 2, 100);
        run.report->AddImageFromStream("Logo", "BMlogo", 120, top, 30, 40);
        run.report->AddLabel("Photo", "[Photo]", 200, top, 60, 50);
        QCOMPARE(box, 0);
        QVERIFY(run.report->Execute(QString()));
        // An image entry ends with the size of its data: 6 bytes for BMlogo, 9 for BMpicture. The
        // label on the graphic field prints the picture and an empty text over the same box.
        QCOMPARE(run.preview.Dump(1),
                 (QStringList{"shape R 5,24,105,74", "shape H 5,84,105,86", "image 120,24,160,54 6",
                              "font Arial 10 [] 000000", "image 200,24,250,84 9",
                              "text 200,24,250,84 ''"}));
        const TKzwItemRecord &rectangle = run.preview.Pages().at(0).items.at(0);
        QCOMPARE(rectangle.BrushColor, 0x0000FFu);
        QCOMPARE(int(rectangle.BrushStyle), int(bsSolid));
        // The line follows the red rectangle but must not pick up its brush colour.
        QCOMPARE(run.preview.Pages().at(0).items.at(1).BrushColor, 0u);
    }

    void sectionEventsMayChangeCaptions()
    {
        Run run(11, members("A", 2));
        run.sections({12});
        addText(*run.report, 12, "[Name]")->SetName("Detail");
        QStringList seen;
        // Called before a section prints, so a caption set here is the one that band shows. The
        // list grows with each call: the second record sees 12,12.
        run.report->OnBeforeSection = [&](TkzwReport *report, int slot) {
            seen << QString::number(slot);
            report->LabelByName("detail")->Caption = "[Name] (" + seen.join(',') + ")";
        };
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.texts(1), (QStringList{"A1 (12)", "A2 (12,12)"}));
    }

    void longMemoContinuesOnTheNextPage()
    {
        Run run(2.5, members("A", 1));
        // The band is 40 pixels high while the memo needs 20 lines of 15, or 300 pixels, so the
        // text has to run past its section.
        run.sections({1, 12, 28}, {{12, 40}});
        addText(*run.report, 1, "Page @PageNo");
        QStringList lines;
        for (int i = 1; i <= 20; ++i)
            lines << QStringLiteral("line%1").arg(i);
        run.report->AddMemo("Notes", lines, 10, bandTop(*run.report, 12), 40, 400);
        QVERIFY(run.report->Execute(QString()));
        // The height check goes by the section's 40 pixels and not by the length of the memo, so
        // the run is not refused.
        QCOMPARE(run.prompts.service.messageTexts(), QStringList());
        QCOMPARE(run.preview.Pages().size(), 2);
        // Ten lines of 15 pixels fit between the page header and the footer.
        QCOMPARE(run.texts(1), QStringList{"Page 1"} + lines.mid(0, 10));
        QCOMPARE(run.texts(2), QStringList{"Page 2"} + lines.mid(10));
        QCOMPARE(run.preview.Dump(2).filter("'line11'").first(),
                 QString("text 10,44,410,59 'line11'"));
    }

    void anyLayoutEnds()
    {
        // Random layouts, some with sections taller than the page, over random groups: every
        // run ends, with a bounded number of pages (a record may need a page for its group
        // break, its header, its detail and its footer). Long text continues on the next page
        // but never starts over.
        QRandomGenerator random(4242);
        for (int round = 0; round < 200; ++round) {
            QVector<QVector<QVariant>> data;
            const int count = int(random.bounded(12));
            // Three records share a status: 11 records give A, B and C three times and D twice.
            // The names all differ, so an inner group breaks at each record.
            for (int i = 0; i < count; ++i)
                data.append({QString(QChar(u'A' + i / 3)), QString::number(i), i});
            Run run(2.5, data);
            // The inner group is on Name, which must be sorted for the layout to pass.
            run.report->GetQueries(0)->GetValues(1)->SetSort(kqbSortAscending);
            QMap<int, int> heights;
            QList<int> chosen;
            for (int slot : {0, 1, 2, 3, 12, 25, 26, 27, 28}) {
                // The inner group needs the outer one, or the sort check refuses the layout.
                if (random.bounded(3) == 0 || (slot == 3 && !chosen.contains(2)))
                    continue;
                chosen << slot;
                // About one height in four is drawn from 1 to 300 and the rest from 1 to 60, so
                // some sections exceed the 192 pixels between the margins.
                heights[slot] = 1 + int(random.bounded(random.bounded(4) == 0 ? 300 : 60));
            }
            for (int slot : chosen) {
                const TkqbSectionType type = SectionTypeOfSlot(slot);
                const bool outer = slot == 2 || slot == 26;
                run.report->AddSection(type, SectionModeOfSlot(slot), heights[slot],
                                       type == kqbGroup ? (outer ? "Status" : "Name") : "");
            }
            startAtMargin(*run.report);
            for (int slot : chosen) {
                TkqbSection *section = run.report->GetSections(slot);
                section->StartPage = random.bounded(2) == 0;
                section->StartNumber = random.bounded(2) == 0;
                section->RepeatGroupHeader = random.bounded(2) == 0;
                addText(*run.report, slot, "[Name] @PageNo/@PageCount", 0, 1);
            }
            // Every fourth round with a section gets long text and the wider page limit below: for
            // 11 records 31 * 12 = 372 pages instead of 5 * 12 = 60. The added 1 leaves room for
            // the page an empty result prints.
            const bool longText = !chosen.isEmpty() && round % 4 == 0;
            if (longText) {
                const int slot = chosen.at(int(random.bounded(qint64(chosen.size()))));
                run.report->AddMemo("Long", QStringList(30, "text"), 10, bandTop(*run.report, slot),
                                    1, 300);
            }
            // A layout with a section no page can take is refused before anything prints.
            const bool ran = run.report->Execute(QString());
            const QStringList messages = run.prompts.service.messageTexts();
            QVERIFY2(messages.size() <= 1, qPrintable(QString::number(round)));
            // A run may fail for one reason only, a section that is too tall, and then it must
            // leave no pages behind.
            if (!ran) {
                QVERIFY2(messages == QStringList{SKzwSectionsTooTall} &&
                             run.preview.Pages().isEmpty(),
                         qPrintable(QString::number(round)));
                continue;
            }
            // Thirty lines of long text may need a page for each line.
            QVERIFY2(run.preview.Pages().size() <= (longText ? 31 : 5) * (count + 1),
                     qPrintable(
                         QString("round %1: %2 pages").arg(round).arg(run.preview.Pages().size())));
        }
    }

    void overADataSet()
    {
        TClientDataSet dataSet;
        dataSet.FieldDefs().Add("STATUS", ftString, 10);
        dataSet.FieldDefs().Add("NAME", ftString, 20);
        dataSet.FieldDefs().Add("DUES", ftInteger);
        dataSet.CreateDataSet();
        for (const auto &row : members("A", 2, 1000) + members("B", 1, 5))
            dataSet.AppendRecord({Variant(row.at(0).toString()), Variant(row.at(1).toString()),
                                  Variant(row.at(2).toInt())});
        // The field's display format also applies to Sum and Max, so 1000 + 1001 prints as
        // 2,001.00, while Count stays a plain 3.
        dataSet.FieldByName("DUES")->SetDisplayFormat("#,##0.00");
        // Captions can name a field by its display label, so [Member] reads NAME.
        dataSet.FieldByName("NAME")->SetDisplayLabel("Member");
        reportwriter::DataSetRows rows(&dataSet);
        Run run(11, {});
        // Replaces the empty rows that Run supplied; the data set and its adapter are declared
        // first and outlive the report.
        run.report->SetDataQuery(&rows);
        run.sections({2, 12, 26, 27});
        addText(*run.report, 2, "[status]");
        addText(*run.report, 12, "[Member] [Dues]");
        addText(*run.report, 26, "@Sum([Dues])");
        addText(*run.report, 27, "@Count([Member]) @Max([Dues])");
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.texts(1), (QStringList{"A", "A1 1,000.00", "A2 1,001.00", "2,001.00", "B",
                                            "B1 5.00", "5.00", "3 1,001.00"}));
        // The run steps through the data set and must leave it back at its start.
        QVERIFY(dataSet.Bof());
    }

    void labelSheets()
    {
        Run run(11, members("A", 45));
        // No sections are activated: on a label sheet each record fills one cell, 3 * 10 = 30 to a
        // page, so 45 records make pages of 30 and 15.
        run.report->Labels->Active = true;
        run.report->Labels->NumberAcross = 3;
        run.report->Labels->NumberDown = 10;
        run.report->Labels->LabelHeight = 1;
        run.report->Labels->LabelWidth = 2.5;
        run.report->AddLabel("Name", "[Name]", 30, 30, 20, 200);
        QVERIFY(run.report->Execute(QString()));
        QCOMPARE(run.preview.Pages().size(), 2);
        // Counts the cells through the outline shape that the dump shows for each of them.
        const auto cells = [&](int page) {
            return run.preview.Dump(page).filter(QRegularExpression("^shape L ")).size();
        };
        QCOMPARE(cells(1), 30);
        QCOMPARE(cells(2), 15);
        QCOMPARE(run.texts(2).first(), QString("A31"));
        // The second cell of a row is one label width to the right of the first.
        QCOMPARE(run.preview.Dump(1).filter("'A2'").first(), QString("text 270,30,470,50 'A2'"));
    }
};

// No application object is created for these tests, so the code they run must do without one.
QTEST_APPLESS_MAIN(EngineTest)
#include "tst_rw_engine.moc"
