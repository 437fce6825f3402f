// The section wizard and the section editor over a design surface: which boxes can be checked,
// the page order, the checks, the summary and what Finish adds; the editor's footer and group
// field.

#include "DesignFixture.h"

#include "querytool/kqbCtrls.h"
#include "reportwriter/frmKzwSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

using namespace reportwriter::testing;

namespace tst_rw_sectiondialogs {

/// A surface with the five default sections and the result columns CITY, STATE and ZIP.
struct Sections : DesignSurface
{
    // The wizard keeps a pointer to the surface. As a base class member the surface is built
    // before the wizard and destroyed after it, so the pointer holds for the wizard's whole life.
    TfrmKzwAddSection wizard{&surface};

    // The layout must stand before Prepare runs, because the wizard takes its counts and the state
    // of its boxes from the sections it finds then. A test that changes the sections afterwards
    // has to call Prepare again.
    Sections()
    {
        surface.ResetLayout(true);
        // The handler ignores the number it is given and answers with the same three names, in
        // this order, on which the row positions used by the tests depend.
        surface.OnRequestFields = [](int, QStringList &list) {
            list = {QStringLiteral("CITY"), QStringLiteral("STATE"), QStringLiteral("ZIP")};
        };
        wizard.Prepare();
        QStringList fields;
        surface.LoadFields(71, fields);
        wizard.srcList->addItems(fields);
    }

    // Sets the selection of every source row, so a selection left from before is dropped, then
    // moves the selected rows to the chosen list. A name that is no longer in the source list is
    // passed over without a failure.
    void select(const QStringList &names)
    {
        for (int row = 0; row < wizard.srcList->count(); ++row)
            wizard.srcList->item(row)->setSelected(
                names.contains(wizard.srcList->item(row)->text()));
        wizard.MoveSelected(true);
    }

    /// "slot:field" of every active group slot.
    QStringList groups() const
    {
        QStringList list;
        // Slots 2 to 11 hold the ten group headers and 17 to 26 their footers; 12 to 16 between
        // them are the five details and are skipped. The footer of header slot h is 28 - h, so 2
        // pairs with 26 and 3 with 25.
        for (int slot = 2; slot <= 26; ++slot) {
            if (slot >= 12 && slot <= 16)
                continue;
            if (divider(slot))
                list << QStringLiteral("%1:%2").arg(slot).arg(
                    surface.Sections[std::size_t(slot)].GroupField);
        }
        return list;
    }
};

} // namespace tst_rw_sectiondialogs

using namespace tst_rw_sectiondialogs;

// Each test builds its own Sections on the stack, so no section, selection or prompt made by one
// test reaches the next.
class SectionDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultLayoutOffersGroupsAndDetailOnly()
    {
        Sections s;
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageSections));
        QCOMPARE(s.wizard.IconCaption, QString("Add Sections"));
        QCOMPARE(s.wizard.DetailCount, 1);
        QCOMPARE(s.wizard.GroupCount, 0);
        // These four sections can occur once and the default layout already has them, so nothing
        // is left to add. Groups and details may repeat and stay available until their limits are
        // reached.
        const QList<QCheckBox *> off{s.wizard.chkReportHeader, s.wizard.chkPageHeader,
                                     s.wizard.chkPageFooter, s.wizard.chkReportFooter};
        for (QCheckBox *box : off)
            QVERIFY2(!box->isEnabled(), qPrintable(box->text()));
        for (QCheckBox *box :
             {s.wizard.chkGroupHeader, s.wizard.chkGroupFooter, s.wizard.chkDetail})
            QVERIFY2(box->isEnabled(), qPrintable(box->text()));
    }

    // Neither the fields page nor the detail page has anything to ask for a report header, so one
    // Next leads from the first page to the last and the second Next adds the section.
    void reportHeaderAloneGoesStraightToFinish()
    {
        Sections s;
        // Starts from a layout without the default sections and adds a lone detail. Prepare has to
        // follow, since the constructor ran it over five sections and left the report header box
        // disabled.
        s.surface.ResetLayout(false);
        s.surface.AddSection(kzwDetail, kzwHeader, 100, QString());
        s.wizard.Prepare();
        s.wizard.chkReportHeader->setChecked(true);
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFinish));
        QCOMPARE(s.wizard.cmdNext->text(), QString("&Finish"));
        QCOMPARE(s.wizard.SummaryText(),
                 QString("You have requested to add 1 section, as follows:"));
        QCOMPARE(s.wizard.MessageLines(), QStringList{"1 Report Header"});
        s.wizard.NextClick();
        // The detail was added 100 high; with the new report header holding the first 100, its
        // divider is now expected at 200.
        QCOMPARE(s.dividers(), (QStringList{"0:100", "12:200"}));
    }

    // Two fields, each with a header and a footer, make the four sections of the summary.
    void groupsOnTwoFieldsAddHeaderThenFooterPerField()
    {
        Sections s;
        s.wizard.chkGroupHeader->setChecked(true);
        s.wizard.chkGroupFooter->setChecked(true);
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFields));
        QCOMPARE(s.wizard.lblGroupCount->text(),
                 QString("A report can have up to 10 Groups. The current report has 0 Groups."));
        s.select({"CITY", "STATE"});
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFinish));
        QCOMPARE(s.wizard.SummaryText(),
                 QString("You have requested to add 4 sections, as follows:"));
        QCOMPARE(s.wizard.MessageLines(), QStringList{"2 Group Headers and 2 Group Footers"});
        // A picture of the summary page is saved only when the variable names a folder; an
        // ordinary run skips this.
        if (const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(s.wizard.grab().save(folder + "/sections-builder.png"));
        s.wizard.NextClick();
        QCOMPARE(s.wizard.ModalResult(), mrOk);
        // CITY is the outer group: its header comes first and its footer last.
        QCOMPARE(s.groups(), (QStringList{"2:CITY", "3:STATE", "25:STATE", "26:CITY"}));
    }

    void pageChecks_data()
    {
        // The numbers are positions in the list of boxes that pageChecks builds. Only 0, 2 and 4
        // may be used, because the places between them are null.
        QTest::addColumn<QList<int>>("checked"); // 0 RH, 2 GH, 4 GF
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing checked")
            << QList<int>{} << 0 << "Error: Check one or more sections before pressing Next.";
        QTest::newRow("footer without header")
            << QList<int>{4} << 0 << "Error: Cannot add Group Footers without Group Headers.";
        // This check belongs to the fields page, which is why the expected page is 2: the wizard
        // must stay where the error arose.
        QTest::newRow("no field chosen")
            << QList<int>{2} << 2 << "Error: Select one or more fields before pressing Next.";
    }

    void pageChecks()
    {
        QFETCH(QList<int>, checked);
        QFETCH(int, page);
        QFETCH(QString, message);
        Sections s;
        // The nulls keep each box at the index named in the data rows. A row using 1 or 3 would
        // dereference a null pointer.
        const QList<QCheckBox *> boxes{s.wizard.chkReportHeader, nullptr, s.wizard.chkGroupHeader,
                                       nullptr, s.wizard.chkGroupFooter};
        for (int index : checked)
            boxes.at(index)->setChecked(true);
        // The row for the fields page first needs a Next that succeeds; the other rows are refused
        // on the page where the wizard opens.
        if (page == 2)
            s.wizard.NextClick();
        // Forgets what was asked on the way here, so the comparison below sees only the message of
        // the Next under test.
        s.prompts.service.clear();
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), page);
        QCOMPARE(s.prompts.service.messageTexts(), QStringList{message});
    }

    // The limit counts existing and chosen groups together: 9 + 2 = 11 is refused, and after one
    // field is taken back 9 + 1 = 10 passes. The header box stays enabled because one place is
    // still free.
    void nineGroupsTakeOneMoreOnly()
    {
        Sections s;
        for (int i = 1; i <= 9; ++i)
            s.surface.AddSection(kzwGroup, kzwHeader, 20, QStringLiteral("G%1").arg(i));
        // Counts again, as the nine groups were added after the constructor had prepared the
        // wizard.
        s.wizard.Prepare();
        QCOMPARE(s.wizard.GroupCount, 9);
        QVERIFY(s.wizard.chkGroupHeader->isEnabled());
        s.wizard.chkGroupHeader->setChecked(true);
        s.wizard.NextClick();
        s.select({"CITY", "STATE"});
        s.prompts.service.clear();
        s.wizard.NextClick();
        QCOMPARE(s.prompts.service.messageTexts(), QStringList{"Error: Cannot exceed 10 Groups."});
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFields));
        // Row 1 of the chosen list is STATE, since the fields were moved in list order; moving it
        // back leaves CITY alone.
        s.wizard.dstList->item(1)->setSelected(true);
        s.wizard.MoveSelected(false);
        QCOMPARE(s.wizard.dstList->count(), 1);
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFinish));
    }

    void detailsAreCappedAndBackSkipsTheFields()
    {
        Sections s;
        s.wizard.chkDetail->setChecked(true);
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageDetail));
        // The limit is 5 details and the default layout has 1, so at most 4 can be added.
        QCOMPARE(s.wizard.spnDetail->MaxValue(), 4.0);
        QCOMPARE(s.wizard.lblDetailCount->text(), QString("A report can have up to 5 Detail "
                                                          "sections. The current report has 1 "
                                                          "Detail section."));
        s.wizard.spnDetail->SetValue(2);
        s.wizard.NextClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageFinish));
        QCOMPARE(s.wizard.MessageLines(), QStringList{"2 Detail Sections"});
        // With no group box checked the fields page was never part of the path, so Back from the
        // last page must return to the detail page, and the button must lose its Finish caption.
        s.wizard.BackClick();
        QCOMPARE(s.wizard.PageIndex(), int(TfrmKzwAddSection::pageDetail));
        QCOMPARE(s.wizard.cmdNext->text(), QString("&Next >"));
        s.wizard.NextClick();
        // The first of these two clicks reaches the last page again and the second adds the
        // sections. Two details join the one in slot 12, filling 13 and 14 and leaving 15 free.
        s.wizard.NextClick();
        for (int slot : {12, 13, 14})
            QVERIFY(s.divider(slot));
        QVERIFY(!s.divider(15));
    }

    void fieldListsMoveInOrder()
    {
        Sections s;
        s.select({"CITY", "ZIP"});
        QCOMPARE(s.wizard.dstList->item(0)->text(), QString("CITY"));
        QCOMPARE(s.wizard.dstList->item(1)->text(), QString("ZIP"));
        // The entry now at the first moved one's place is selected: STATE.
        QCOMPARE(s.wizard.srcList->currentItem()->text(), QString("STATE"));
        s.wizard.MoveAll(true);
        QCOMPARE(s.wizard.srcList->count(), 0);
        // The buttons follow the contents of the lists: nothing can be added from an empty source
        // list, while the filled one on the other side can give its entries back.
        QVERIFY(!s.wizard.cmdAdd->isEnabled() && !s.wizard.cmdAddAll->isEnabled());
        QVERIFY(s.wizard.cmdRemove->isEnabled());
        s.wizard.MoveAll(false);
        // Moving back appends in the order of the chosen list, which was CITY, ZIP, STATE by then.
        // The original order is not restored, so STATE is now last.
        QCOMPARE(s.wizard.srcList->item(2)->text(), QString("STATE"));
    }

    void clearingHeaderHasFooterAsksAndDeletes()
    {
        Sections s;
        s.surface.AddSection(kzwGroup, kzwHeader, 40, "CITY");
        s.surface.AddSection(kzwGroup, kzwFooter, 40, "CITY");
        // The label is put 5 below the top of the footer, inside it, so that deleting the footer
        // has an object to take along.
        const int footerTop = s.surface.GetSectionTop(26);
        s.surface.PlaceLabel("Total", "Total", 10, footerTop + 5, 20, 100);
        TfrmKzwEditSection editor;
        editor.LoadSection(&s.surface, 2);
        // The editor is never shown, so isVisible would be false for all its controls. isHidden
        // tells whether a control itself was hidden.
        QVERIFY(!editor.chkFooter->isHidden());
        QVERIFY(!editor.grpGroup->isHidden());
        QVERIFY(editor.chkFooter->isChecked());
        QCOMPARE(editor.cmbValue->currentText(), QString("CITY"));

        editor.chkFooter->setChecked(false);
        // The answer must be queued before OkClick, which asks the question. On No the box is
        // checked again, and the ApplySection that follows therefore leaves the footer in place.
        s.prompts.service.expectMessage(mrNo, "Delete section footer and all its objects?");
        editor.OkClick();
        QVERIFY(editor.chkFooter->isChecked());
        editor.ApplySection(&s.surface, 2);
        QVERIFY(s.divider(26));

        editor.chkFooter->setChecked(false);
        s.prompts.service.expectMessage(mrYes, "Delete section footer and all its objects?");
        editor.OkClick();
        // OkClick only settles the question; the footer and the label in it go when ApplySection
        // writes the editor's state to the surface.
        editor.ApplySection(&s.surface, 2);
        QVERIFY(!s.divider(26));
        QVERIFY(!s.control("Total"));
        QVERIFY(s.surface.IsChanged);
    }

    // Header and footer of a group share one field, so applying the editor to header slot 2 must
    // also rename footer slot 26; otherwise the two would no longer form a pair.
    void groupValueRenamesHeaderAndFooter()
    {
        Sections s;
        s.surface.AddSection(kzwGroup, kzwHeader, 40, "CITY");
        s.surface.AddSection(kzwGroup, kzwFooter, 40, "CITY");
        TfrmKzwEditSection editor;
        editor.LoadSection(&s.surface, 2);
        editor.cmbValue->setCurrentText("STATE");
        editor.chkPrint->setChecked(true);
        editor.chkNewPage->setChecked(true);
        editor.OkClick();
        editor.ApplySection(&s.surface, 2);
        QCOMPARE(s.groups(), (QStringList{"2:STATE", "26:STATE"}));
        // The box works the other way round from the field: checked, it stores PrintSection as
        // false.
        QVERIFY(!s.surface.Sections[2].PrintSection);
        QVERIFY(s.surface.Sections[2].NewPage);

        // A detail has neither footer box nor group options; clearing the page break clears
        // the page numbering with it.
        editor.LoadSection(&s.surface, 12);
        QVERIFY(editor.chkFooter->isHidden());
        QVERIFY(editor.grpGroup->isHidden());
        // Loading slot 2 again brings back the page break saved above, so the box is checked and
        // the click below clears it.
        editor.LoadSection(&s.surface, 2);
        editor.chkNewPageNo->setChecked(true);
        // click() sends the clicked signal as a user's click does; setChecked would change the box
        // without it.
        editor.chkNewPage->click();
        QVERIFY(!editor.chkNewPageNo->isChecked());
        QVERIFY(!editor.chkNewPageNo->isEnabled());
    }
};

QTEST_MAIN(SectionDialogsTest)
#include "tst_rw_sectiondialogs.moc"
