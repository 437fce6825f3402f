// The Page Designer window over a design surface: the property rows for each kind of selection,
// typing into a number cell, renaming, colours and the indented section list.

#include "DesignFixture.h"

#include "querytool/kqbUtilUI.h"
#include "reportwriter/frmKzwDesign.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

using namespace reportwriter::testing;

namespace tst_rw_designwindow {

/// A surface with a label and a rectangle, and its design window shown.
struct Designer : DesignSurface
{
    // The surface belongs to the base struct, so it exists before the window that takes its
    // address and is destroyed after it.
    TfrmKzwDesign window{&surface};

    Designer()
    {
        surface.ResetLayout(true);
        // The numbers are left, top, height and width: Label1 later shows Left 20, Top 160, Height
        // 20, Width 100.
        surface.PlaceLabel("Label1", "Hello", 20, 160, 20, 100);
        surface.PlaceRectangle("Rect1", 200, 170, 30, 60);
        // Set after both controls are placed, so the placing itself does not reach the window
        // through this handler.
        surface.OnSelectionChange = [this](int count, TKzwControl *control) {
            window.SetSelectedCount(count);
            window.SetSelectedObject(control);
        };
        window.show();
    }

    // Clears the selection before adding the names, so a call replaces the previous selection and
    // an empty list leaves nothing selected.
    void select(const QStringList &names)
    {
        surface.ScanControls(nullptr, kzwScanSelectNone);
        for (const QString &name : names)
            surface.SelectObject(name);
    }

    /// Column 0 of the property grid down to the first empty row, each row "name=value".
    QStringList rows() const
    {
        QStringList list;
        for (int row = 0; row < window.grdValues->RowCount(); ++row) {
            const QString name = window.grdValues->Cells(0, row);
            if (name.isEmpty())
                break;
            const QString value = window.grdValues->Cells(1, row);
            // A heading has no value and is listed by name alone, leading blanks included; a
            // property with an empty value would look the same.
            list << (value.isEmpty() ? name : name + u'=' + value);
        }
        return list;
    }
};

} // namespace tst_rw_designwindow

using namespace tst_rw_designwindow;

class DesignWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void propertyRowsFollowTheSelection()
    {
        Designer d;
        d.select({"Label1"});
        QCOMPARE(d.rows(),
                 (QStringList{" General", "   Name=Label1", "   Type=Label", " Dimensions",
                              "   Top=160", "   Left=20", "   Height=20", "   Width=100", " Color",
                              "   Background=White", "   Foreground=Black", " Label",
                              "   Alignment=Left", "   Font=Arial"}));
        QCOMPARE(d.window.tabCustomize->count(), 2);
        QCOMPARE(d.window.tabCustomize->tabText(1), QString("Caption"));
        QCOMPARE(d.window.memCaption->toPlainText(), QString("Hello"));
        QCOMPARE(d.window.cmbNames->currentText(), QString("Label1"));
        d.window.ShowPage(TfrmKzwDesign::pageCustomize);
        // Without a folder in the environment variable no picture is saved and the test goes on.
        if (const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(d.window.grab().save(folder + "/page-designer.png"));

        d.select({"Rect1"});
        QCOMPARE(d.rows(),
                 (QStringList{" General", "   Name=Rect1", "   Type=Rectangle", " Dimensions",
                              "   Top=170", "   Left=200", "   Height=30", "   Width=60", " Color",
                              "   Background=White", "   Foreground=Black", " Shape",
                              "   Line Style=Solid", "   Line Width=1"}));
        QCOMPARE(d.window.tabCustomize->count(), 1);

        d.select({"Label1", "Rect1"});
        // For a double selection the values are those of Label1; Rect1 has Top 170, Left 200,
        // Height 30 and Width 60.
        QCOMPARE(d.rows(), (QStringList{" Dimensions", "   Top=160", "   Left=20", "   Height=20",
                                        "   Width=100"}));
        QCOMPARE(d.window.tabCustomize->count(), 1);
        QCOMPARE(d.window.cmbNames->currentIndex(), -1);

        d.select({});
        QVERIFY(d.rows().isEmpty());
    }

    void typingIntoTopMovesAsTheDigitsArrive()
    {
        Designer d;
        d.select({"Label1", "Rect1"});
        TKzwControl *label = d.control("Label1");
        QList<int> tops;
        // Notes the label's top at each change notice, so the list holds the values in between and
        // not just the last one.
        d.surface.OnModifyReport = [&](TKzwLayout *) { tops << label->y(); };
        const int row = d.window.RowOf(kzwValueTop);
        QCOMPARE(row, 1);
        d.window.grdValues->setCurrentCell(row, 1);
        // The grid creates its line edit when editing starts, so the cell must be opened before
        // the search for it.
        d.window.grdValues->editItem(d.window.grdValues->item(row, 1));
        auto *edit = d.window.grdValues->findChild<QLineEdit *>();
        QVERIFY(edit);
        // The first key then replaces the old 160 instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, "1x2a5");
        QCOMPARE(tops, (QList<int>{1, 12, 125}));
        // Rect1 takes the typed value itself. Moving it by the label's shift of -35 would have
        // given 135.
        QCOMPARE(d.control("Rect1")->y(), 125);
        QCOMPARE(d.window.grdValues->Cells(1, row), QString("125"));
        QVERIFY(d.surface.IsChanged);
    }

    void renamingChecksBlankAndUsedNames()
    {
        Designer d;
        d.select({"Label1"});
        d.surface.IsChanged = false;
        // A name that differs from the object's own only in case is accepted, and lookups still
        // find the control under any casing.
        QVERIFY(d.window.ApplyName("LABEL1"));
        QCOMPARE(d.control("label1")->ObjectName(), QString("LABEL1"));
        QVERIFY(d.rows().contains("   Name=LABEL1"));
        QVERIFY(!d.surface.IsChanged);

        // Neither refusal may touch the object: its name is still LABEL1 after both.
        QVERIFY(!d.window.ApplyName("   "));
        QVERIFY(!d.window.ApplyName("Rect1"));
        QCOMPARE(d.prompts.service.messageTexts(),
                 (QStringList{"Error: Blank object names are not allowed.",
                              "Error: The object name [Rect1] is already in use."}));
        QCOMPARE(d.control("LABEL1")->ObjectName(), QString("LABEL1"));
        QVERIFY(d.window.ApplyName("Heading"));
        QCOMPARE(d.window.cmbNames->currentText(), QString("Heading"));
    }

    void coloursByNameAndTheCaptionTab()
    {
        Designer d;
        d.select({"Rect1"});
        const int row = d.window.RowOf(kzwValueBackground);
        d.window.grdValues->setCurrentCell(row, 1);
        QVERIFY(!d.window.cmbColor->isHidden());
        d.window.cmbColor->setCurrentText("Navy");
        // Qt sends activated for a choice by the user, not for setCurrentText, so the test emits
        // it to make the choice count.
        emit d.window.cmbColor->activated(d.window.cmbColor->currentIndex());
        auto *rect = qobject_cast<TKzwShape *>(d.control("Rect1"));
        // TColor holds blue in its highest byte and red in its lowest, so Navy, half-strength
        // blue, is 0x800000.
        QCOMPARE(rect->Brush->Color, TColor(0x800000));
        QCOMPARE(d.window.grdValues->Cells(1, row), QString("Navy"));
        QCOMPARE(TfrmKzwDesign::ColorName(TColor(0x123456)), QString("Custom"));

        d.select({"Label1"});
        d.window.tabCustomize->setCurrentIndex(1);
        d.window.memCaption->setPlainText("Changed");
        // Leaving the Caption tab comes before the check, so the edit must have reached the label
        // by then.
        d.window.tabCustomize->setCurrentIndex(0);
        QCOMPARE(qobject_cast<TKzwLabel *>(d.control("Label1"))->Caption, QString("Changed"));
    }

    void sectionsIndentUnderTheirHeaders()
    {
        Designer d;
        d.surface.AddSection(kzwGroup, kzwHeader, 40, "CITY");
        d.surface.AddSection(kzwGroup, kzwFooter, 40, "CITY");
        // Written straight into the section, so the list is loaded again to show the page header
        // as suppressed.
        d.surface.Sections[1].PrintSection = false;
        d.window.LoadSections();
        QStringList lines;
        for (int row = 0; !d.window.grdSections->Cells(2, row).isEmpty(); ++row)
            lines << d.window.grdSections->Cells(0, row) + u'|' +
                         d.window.grdSections->Cells(1, row);
        QCOMPARE(lines, (QStringList{" RH|Report Header", " PH|  Page Header (suppressed)",
                                     " GH|    Group Header: CITY", " D0|      Detail 0",
                                     " GF|    Group Footer: CITY",
                                     // Slot order: the report footer's slot comes before the
                                     // page footer's.
                                     " RF|  Report Footer", " PF|Page Footer"}));
        // Rows count from 0: RH, PH and GH come first, so row 3 is Detail 0, which lives in slot
        // 12.
        QCOMPARE(d.window.SectionSlotOfRow(3), 12);
    }
};

// Real widgets are shown, so this main creates an application object before the tests run.
QTEST_MAIN(DesignWindowTest)
#include "tst_rw_designwindow.moc"
