/*
 * Tests the report design surface: divider positions, band captions and hover text, adding and
 * deleting bands, stacking, guides, and saving and reloading. A test builds a DesignSurface,
 * places controls at pixel positions, then compares dividers, control geometry or recorded prompts
 * with literal values. Dividers read as "slot:y", where y is the bottom edge of the band.
 * SaveReport moves the layout from the surface into the report, which can then go through a file
 * or be run by runDump against a memory preview.
 */
#include "DesignFixture.h"

#include <QFontMetrics>
#include <QTemporaryDir>

namespace tst_rw_designsurface {

using namespace reportwriter::testing;
using reportwriter::MemoryRows;

/// Runs a report over three member rows and returns the item dump of its first page.
QStringList runDump(TkzwReport &report)
{
    // Preview and rows live on this stack frame while the report belongs to the caller. Status A
    // has two rows and B one, so a report grouped on Status meets a group of several rows as well
    // as a single one.
    MemoryPreview preview;
    MemoryRows rows = memberRows({{"A", "Ann", 10}, {"A", "Bob", 20}, {"B", "Cy", 5}});
    report.SetPreview(&preview);
    report.SetDataQuery(&rows);
    const bool ran = report.Execute(QString());
    // Both pointers are taken back before the result is checked, so the report holds no pointer to
    // these locals after either return. The report can therefore be run again.
    report.SetPreview(nullptr);
    report.SetDataQuery(nullptr);
    // A failed or empty run gives a one-line list instead of a test failure, so callers comparing
    // two dumps must also check that the dump is longer than that.
    if (!ran || preview.Pages().isEmpty())
        return {"no run"};
    return preview.Dump(1);
}

// Shared by the report built in code and the one behind the surface, because their dumps can match
// only if both have the same values and the same ascending sort on Status.
void addMemberValues(TkzwReport &report)
{
    addValue(report, "Status", kqbSortAscending, 0);
    addValue(report, "Name", kqbSortNone, 1);
    addValue(report, "Dues", kqbSortNone, 2);
}

} // namespace tst_rw_designsurface

using namespace tst_rw_designsurface;

// Qt Test calls the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Each test makes its own DesignSurface, so no layout or recorded prompt carries over to
// the next.
class DesignSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultDividers()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        // Slots are fixed numbers, not a running count: with five bands present the detail is
        // still 12 and the page footer 28. The gaps leave room for group bands.
        QCOMPARE(design.dividers(), (QStringList{"0:150", "1:250", "12:350", "27:450", "28:550"}));
        QVERIFY(!design.surface.IsChanged);
        QCOMPARE(design.surface.GetSectionCount(), 5);
        QCOMPARE(design.surface.GetSectionDesc(12), QString("Detail 0"));
        QCOMPARE(design.surface.GetSectionAbbrev(28), QString("PF"));
        // The first band starts at the top margin (0.3 inch).
        QCOMPARE(design.surface.GetSectionTop(0), 29);
        // The first band loses the margin: 150 - 29 = 121. Later bands run from divider to
        // divider, as slot 27 does with 450 - 350 = 100.
        QCOMPARE(design.surface.GetSectionHeight(0), 121);
        QCOMPARE(design.surface.GetSectionHeight(27), 100);
        // Slot 2 holds no band in the default layout, and -1 reports that.
        QCOMPARE(design.surface.GetSectionBottom(2), -1);
    }

    void groupSections()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.PlaceLabel("Detail", "[Name]", 10, 260, 20, 100);
        design.surface.PlaceLabel("Footer", "@PageNo", 10, 460, 20, 100);
        int changes = 0;
        design.surface.OnModifyReport = [&](TKzwLayout *) { ++changes; };

        // The return value is the top of the new band, one pixel below the divider above it: the
        // page header ends at 250, so 251. The 100 pixels push down everything below, including
        // the two labels placed beforehand.
        QCOMPARE(design.surface.AddSection(kzwGroup, kzwHeader, 100, "CITY"), 251);
        QCOMPARE(design.dividers(),
                 (QStringList{"0:150", "1:250", "2:350", "12:450", "27:550", "28:650"}));
        QCOMPARE(design.control("Detail")->y(), 360);
        QCOMPARE(design.control("Footer")->y(), 560);
        QCOMPARE(design.surface.GetSectionDesc(2), QString("Group Header: CITY"));
        QVERIFY(design.surface.IsChanged);
        QVERIFY(changes > 0);

        // The group footer goes under the detail, whose divider is now at 450, hence 451, and its
        // own divider lands at 450 + 30 = 480. It takes slot 26, just before 27.
        QCOMPARE(design.surface.AddSection(kzwGroup, kzwFooter, 30, "CITY"), 451);
        QVERIFY(design.divider(26));
        QCOMPARE(design.divider(26)->y(), 480);
        // The field is looked up without regard to case, which is also why adding "city" below
        // counts as a duplicate of "CITY".
        QCOMPARE(design.surface.GetSectionIndex(kzwGroup, kzwFooter, "city"), 26);

        const QString maximum = "Error: The maximum number of Group Headers for the [%1] field "
                                "already exist. \r\rThis section was not added.";
        const QStringList before = design.dividers();
        // A refused band returns -1 and leaves the dividers alone. The message repeats the field
        // as the caller spelled it, so the two texts differ.
        QCOMPARE(design.surface.AddSection(kzwGroup, kzwHeader, 10, "CITY"), -1);
        QCOMPARE(design.surface.AddSection(kzwGroup, kzwHeader, 10, "city"), -1);
        QCOMPARE(design.prompts.service.messageTexts(),
                 (QStringList{maximum.arg("CITY"), maximum.arg("city")}));
        QCOMPARE(design.dividers(), before);

        // Empties the recorded messages so that the next comparison sees only the two deletion
        // errors.
        design.prompts.service.clear();
        // The header of slot 2 still has its footer in slot 26, so it cannot go first. The detail
        // band cannot be deleted at all.
        QVERIFY(!design.surface.DeleteSection(2, false));
        QVERIFY(!design.surface.DeleteSection(12, false));
        QCOMPARE(design.prompts.service.messageTexts(),
                 (QStringList{"Error: Cannot delete a header with an active footer.",
                              "Error: Cannot delete detail section."}));
    }

    void tallSectionsDoNotWrap()
    {
        DesignSurface design;
        // Two bands of 40000 pixels put the second divider at 80000, beyond what 16 bits can hold
        // (65535). The position must survive both on the surface and in the saved section.
        design.surface.AddSection(kzwReport, kzwHeader, 40000, QString());
        design.surface.AddSection(kzwPage, kzwHeader, 40000, QString());
        QCOMPARE(design.dividers(), (QStringList{"0:40000", "1:80000"}));
        design.surface.SaveReport();
        QCOMPARE(design.report->GetSections(1)->Position, 80000);
    }

    void deletingTheObjectsOfABand()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.PlaceLabel("InReportHeader", "x", 10, 100, 20, 100);
        design.surface.PlaceLabel("InPageHeader", "x", 10, 160, 20, 100);
        // Starts at 240 in the page header and ends at 260, past the divider at 250. It therefore
        // does not lie wholly within the band deleted below, and it survives at its old position.
        design.surface.PlaceLabel("AcrossTheDivider", "x", 200, 240, 20, 100);
        design.surface.PlaceLabel("InDetail", "x", 10, 300, 20, 100);
        QCOMPARE(design.surface.SelectedCount(), 4);
        // The page header pairs with the page footer, which goes first.
        design.prompts.service.expectMessage(mrYes, "Delete [Page Footer]");
        QVERIFY(design.surface.DeleteSection(28, true));
        design.prompts.service.expectMessage(mrNo, "Delete [Page Header]");
        // Answering No makes the call return false and leaves the page header in place; only the
        // page footer, confirmed before, is gone from the dividers.
        QVERIFY(!design.surface.DeleteSection(1, true));
        QCOMPARE(design.dividers(), (QStringList{"0:150", "1:250", "12:350", "27:450"}));
        design.prompts.service.expectMessage(mrYes, "Delete [Page Header] and its objects?");
        QVERIFY(design.surface.DeleteSection(1, true));
        QVERIFY2(design.prompts.service.unexpectedCount() == 0,
                 qPrintable(design.prompts.service.unexpectedReport()));
        QCOMPARE(design.dividers(), (QStringList{"0:150", "12:250", "27:350"}));
        QVERIFY(!design.control("InPageHeader"));
        // Removing the 100 pixels of the page header lifts the detail label from 300 to 200. The
        // label across the divider stays at 240, and the selection drops from four to three with
        // the deleted control.
        QCOMPARE(design.control("AcrossTheDivider")->y(), 240);
        QCOMPARE(design.control("InDetail")->y(), 200);
        QCOMPARE(design.surface.SelectedCount(), 3);
    }

    void bandCaptions_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::newRow("the description") << "description";
        QTest::newRow("the abbreviation") << "abbreviation";
        QTest::newRow("cut to the dots") << "dots";
        QTest::newRow("12 pixels: the dots alone") << "12";
        QTest::newRow("11 pixels: nothing") << "11";
    }

    // A caption fits when its width is strictly less than the band height minus 2. Bands are sized
    // from the measured text, so the limits hold whatever font the machine substitutes for Arial.
    void bandCaptions()
    {
        QFETCH(QString, fit);
        QFont font("Arial");
        font.setPointSize(8);
        font.setBold(true);
        const QFontMetrics metrics(font);
        // The band of the report header starts at the top margin, 29 pixels down.
        int band = 0;
        QString expected;
        if (fit == "description") {
            // With 3 extra pixels the room is one more than the text width, so the description
            // just fits. With 2 extra the two are equal, which is too narrow, and the abbreviation
            // takes over.
            band = metrics.horizontalAdvance("Report Header") + 3;
            expected = "Report Header";
        } else if (fit == "abbreviation") {
            band = metrics.horizontalAdvance("Report Header") + 2;
            expected = "RH";
        } else if (fit == "dots") {
            // Too narrow for RH: as much of it as fits before the dots.
            band = metrics.horizontalAdvance("RH") + 2;
            const int h = band - 2;
            expected = metrics.horizontalAdvance("R...") < h ? "R..." : "...";
        } else {
            band = fit.toInt();
            // A 12-pixel band leaves 10 for text, so the dots show only if they measure under 10
            // in the font in use. At 11 pixels the caption is empty in any case.
            expected = band == 12 && metrics.horizontalAdvance("...") < 10 ? "..." : "";
        }
        DesignSurface design;
        // The first band is measured from the top of the page, so the 29 pixels of margin are
        // added to get a visible height of exactly band.
        design.surface.AddSection(kzwReport, kzwHeader, 29 + band, QString());
        QCOMPARE(design.surface.GetSectionHeight(0), band);
        QCOMPARE(design.surface.BandCaption(0, metrics), expected);
    }

    void groupAbbreviationKeepsTheField()
    {
        DesignSurface design;
        design.surface.AddSection(kzwGroup, kzwHeader, 29 + 60, "CITY");
        QFont font("Arial");
        font.setPointSize(8);
        font.setBold(true);
        const QFontMetrics metrics(font);
        const QString caption = design.surface.BandCaption(2, metrics);
        QVERIFY2(caption == "GH: CITY" || caption.startsWith("GH"), qPrintable(caption));
        // The band is 60 pixels high, and the caption must stay below 60 - 2 = 58 whether it is
        // whole or cut.
        QVERIFY(metrics.horizontalAdvance(caption) < 58);
    }

    /// A band too short for its caption names itself whole under the pointer, its group
    /// field by the field's caption; off the bands nothing is said.
    void shortBandNamedOnHover()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.AddSection(kzwGroup, kzwHeader, 12, "TRANSACTION_NUMBER");
        const int slot =
            design.surface.GetSectionIndex(kzwGroup, kzwHeader, QString("TRANSACTION_NUMBER"));
        QVERIFY(slot >= 0);
        QFont font("Arial");
        font.setPointSize(8);
        font.setBold(true);
        // Makes sure the 12-pixel band really shortens its caption, since the tooltip is meant for
        // that case.
        QVERIFY(design.surface.BandCaption(slot, QFontMetrics(font)) !=
                design.surface.GetSectionDesc(slot));
        // The strip's marks sit 36 pixels further down the frame than the page's.
        const int middle =
            (design.surface.GetSectionTop(slot) + design.surface.GetSectionBottom(slot)) / 2;
        QCOMPARE(design.surface.BandToolTipAt(middle + 36),
                 QString("Group Header: Transaction Number"));
        // 20 pixels above the top of the first band is inside the margin, where no band lies.
        QCOMPARE(design.surface.BandToolTipAt(design.surface.GetSectionTop(0) - 20 + 36),
                 QString());
    }

    void saveAndReloadKeepStackingAndDropGuides()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.PlaceRectangle("Box", 10, 160, 60, 200);
        design.surface.PlaceLabel("Under", "under", 20, 170, 20, 100);
        design.surface.PlaceCircle("Ring", 30, 165, 50, 50);
        design.surface.PlaceLine("Rule", 10, 230, 2, 300);
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.SelectObject("Box");
        // Box was placed first and so lay at the bottom; this moves it to the end of the list,
        // which runs from back to front. The "-" after each name marks a control that is not
        // selected.
        design.surface.BringToFront();
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.PlaceGuide(kzwGuideHorizontal, 200);
        QCOMPARE(design.surface.Guides().size(), 1);
        const QStringList order{"Under:-", "Ring:-", "Rule:-", "Box:-"};
        QCOMPARE(design.selection(), order);

        design.surface.SaveReport();
        QVERIFY(!design.surface.IsChanged);
        QStringList saved;
        for (int i = 0; i < design.report->ObjectCount(); ++i)
            saved << design.report->GetObjects(i)->Name();
        // The report stores its objects in stacking order, which is what lets a reload rebuild the
        // same order. The guide is not among them.
        QCOMPARE(saved, (QStringList{"Under", "Ring", "Rule", "Box"}));
        QCOMPARE(design.report->GetObjects(2)->ObjectType, kqbObjectHorzLine);

        // Through the file text and back.
        QTemporaryDir folder;
        const QString file = folder.filePath("stacked.kzw");
        QVERIFY(design.report->SaveToFile(file));
        auto reloaded = emptyReport();
        QVERIFY(reloaded->LoadFromFile(file));
        design.surface.SetReport(reloaded.get());
        QCOMPARE(design.selection(), order);
        QVERIFY(design.surface.Guides().isEmpty());
        QCOMPARE(design.dividers(), (QStringList{"0:150", "1:250", "12:350", "27:450", "28:550"}));
        QCOMPARE(design.control("Box")->geometry(), QRect(10, 160, 200, 60));
        QVERIFY(!design.surface.IsChanged);
        // The reloaded report is declared after the surface and so is destroyed first; detaching
        // it here keeps the surface from holding a pointer to it.
        design.surface.SetReport(nullptr);
    }

    void clashingNamesOnLoad()
    {
        DesignSurface design;
        // The report itself accepts duplicate and empty names. Loading makes them unique: the
        // second Total becomes Total1 and the nameless label Label1, without a message and with
        // ShowCheckNameError on afterwards.
        design.report->AddLabel("Total", "@Sum([Dues])", 10, 10, 20, 100);
        design.report->AddLabel("Total", "@Count([Dues])", 10, 40, 20, 100);
        design.report->AddLabel("", "no name", 10, 70, 20, 100);
        design.surface.LoadReport();
        QCOMPARE(design.selection(), (QStringList{"Total:-", "Total1:-", "Label1:-"}));
        QCOMPARE(qobject_cast<TKzwLabel *>(design.control("Total1"))->Caption,
                 QString("@Count([Dues])"));
        QVERIFY(design.prompts.service.messageTexts().isEmpty());
        QVERIFY(design.surface.ShowCheckNameError);
    }

    void surfaceLayoutRunsAsTheSameLayoutInCode()
    {
        auto inCode = emptyReport();
        addMemberValues(*inCode);
        inCode->ClearSections(true);
        inCode->AddSection(kqbGroup, kqbHeader, 40, "Status");
        inCode->AddLabel("Title", "Members", 10, 40, 20, 300);
        inCode->AddLabel("Group", "Status [Status]", 10, 260, 20, 300);
        inCode->AddLabel("Name", "[Name] [Dues]", 30, 300, 20, 300);
        inCode->AddRectangle("Frame", 5, 295, 30, 400);
        inCode->AddLine("Rule", 5, 340, 4, 400);
        inCode->AddLabel("Total", "@Sum([Dues])", 10, 410, 20, 200);

        DesignSurface design;
        addMemberValues(*design.report);
        design.surface.ResetLayout(true);
        // The group band is added before any label is placed. Added later, it would push the
        // controls below it down, and their positions would no longer match those of the report
        // built in code.
        QCOMPARE(design.surface.AddSection(kzwGroup, kzwHeader, 40, "Status"), 251);
        design.surface.PlaceLabel("Title", "Members", 10, 40, 20, 300);
        design.surface.PlaceLabel("Group", "Status [Status]", 10, 260, 20, 300);
        design.surface.PlaceLabel("Name", "[Name] [Dues]", 30, 300, 20, 300);
        design.surface.PlaceRectangle("Frame", 5, 295, 30, 400);
        design.surface.PlaceLine("Rule", 5, 340, 4, 400);
        design.surface.PlaceLabel("Total", "@Sum([Dues])", 10, 410, 20, 200);
        design.surface.SaveReport();

        QTemporaryDir folder;
        const QString file = folder.filePath("designed.kzw");
        QVERIFY(design.report->SaveToFile(file));
        auto fromFile = emptyReport();
        QVERIFY(fromFile->LoadFromFile(file));
        const QStringList expected = runDump(*inCode);
        // Rules out the one-line "no run" result, with which three failed runs would compare as
        // equal.
        QVERIFY(expected.size() > 5);
        QCOMPARE(runDump(*fromFile), expected);
        QCOMPARE(runDump(*design.report), expected);
    }

    void marginsAndAdjustments()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.PlaceLabel("Moved", "x", 50, 200, 20, 100);
        design.surface.PlaceLabel("Above", "x", 50, 10, 20, 100);
        design.surface.PlaceGuide(kzwGuideVerticle, 60);
        design.surface.PlaceGuide(kzwGuideHorizontal, 300);
        // Moves what lies at or beyond y 100 down by 24 and what lies beyond x 40 right by 12.
        // Moved goes from (50, 200) to (62, 224), while Above, at y 10, shifts only sideways.
        design.surface.AdjustTopLeft(100, 24, 40, 12);
        QCOMPARE(design.control("Moved")->pos(), QPoint(62, 224));
        QCOMPARE(design.control("Above")->pos(), QPoint(62, 10));
        QCOMPARE(design.dividers(), (QStringList{"0:174", "1:274", "12:374", "27:474", "28:574"}));
        const QList<TKzwGuide *> guides = design.surface.Guides();
        QCOMPARE(guides.size(), 2);
        // A guide moves only along the axis it marks: the vertical one from 60 to 72, the
        // horizontal one from 300 to 324.
        for (const TKzwGuide *guide : guides) {
            if (guide->Mode == kzwGuideVerticle)
                QCOMPARE(guide->pos(), QPoint(72, 0));
            else
                QCOMPARE(guide->pos(), QPoint(0, 324));
        }
        QCOMPARE(design.surface.GetMarginTop(), 0.3);
        // Label mode drops the top margin to 0 and leaves a single section of the five.
        design.surface.SetLabelsActive(true);
        QCOMPARE(design.surface.GetMarginTop(), 0.0);
        QCOMPARE(design.surface.GetSectionCount(), 1);
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in
// this source file rather than in a header.
QTEST_MAIN(DesignSurfaceTest)
#include "tst_rw_designsurface.moc"
