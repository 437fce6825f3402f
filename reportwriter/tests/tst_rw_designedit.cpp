/*
 * Drives a design surface with simulated mouse and keyboard input and checks what the user's edits
 * do: selecting, moving, sizing, dragging section dividers, placing guides, deleting, nudging and
 * the context menu. All tests but the divider one start from ThreeLabels, so a selection or a
 * changed mark comes from the test's own input. Selections are read as name:mark in stacking
 * order, where the mark is - for none, s for a single selected object and m for one of several.
 * Mouse positions are in the coordinates of the widget they are sent to.
 */
#include "DesignFixture.h"

#include <QMenu>

namespace tst_rw_designedit {

using namespace reportwriter::testing;

/// A default layout with three labels in the detail band (250 to 350), nothing selected.
struct ThreeLabels : DesignSurface
{
    ThreeLabels()
    {
        surface.ResetLayout(true);
        surface.PlaceLabel("A", "a", 20, 260, 20, 100);
        surface.PlaceLabel("B", "b", 200, 260, 20, 100);
        surface.PlaceLabel("C", "c", 400, 260, 20, 100);
        // Placing an object also selects it, so the selection is cleared. The changed mark is
        // reset last, after all the setting up.
        surface.ScanControls(nullptr, kzwScanSelectNone);
        surface.IsChanged = false;
    }
};

} // namespace tst_rw_designedit

using namespace tst_rw_designedit;

class DesignEditTest : public QObject
{
    Q_OBJECT

private slots:
    void clickAndShiftClickSelection()
    {
        ThreeLabels design;
        click(design.control("A"), {5, 5});
        // A plain click replaces the selection and raises the control to the top, hence A at the
        // end of the list.
        QCOMPARE(design.selection(), (QStringList{"B:-", "C:-", "A:s"}));
        click(design.control("B"), {5, 5});
        QCOMPARE(design.selection(), (QStringList{"C:-", "A:-", "B:s"}));
        click(design.control("C"), {5, 5}, Qt::ShiftModifier);
        // Shift adds C without raising it, and the mark of both selected labels is now m.
        QCOMPARE(design.selection(), (QStringList{"C:m", "A:-", "B:m"}));
        click(design.control("A"), {5, 5}, Qt::ShiftModifier);
        QCOMPARE(design.surface.SelectedCount(), 3);
        // Shift-clicking one of the selection takes it out; the last one left turns single.
        click(design.control("C"), {5, 5}, Qt::ShiftModifier);
        click(design.control("A"), {5, 5}, Qt::ShiftModifier);
        QCOMPARE(design.selection(), (QStringList{"C:-", "A:-", "B:s"}));
        QCOMPARE(design.surface.SelectedCount(), 1);
        // Empty page clears the selection, with Shift too.
        click(design.page(), {600, 600}, Qt::ShiftModifier);
        QCOMPARE(design.surface.SelectedCount(), 0);
        QCOMPARE(design.selection(), (QStringList{"C:-", "A:-", "B:-"}));
        // Clicks alone move nothing.
        QCOMPARE(design.control("A")->pos(), QPoint(20, 260));
    }

    void rubberBandSelectsWhatLiesWhollyInside()
    {
        ThreeLabels design;
        // Dragged from bottom right to top left; C is only half inside.
        drag(design.page(), {450, 300}, {{300, 280}, {10, 250}});
        // The band covers x 10 to 450 and y 250 to 300. A (20 to 120) and B (200 to 300) fit in; C
        // runs from 400 to 500.
        QCOMPARE(design.selection(), (QStringList{"A:m", "B:m", "C:-"}));
        QCOMPARE(design.surface.SelectedCount(), 2);
        design.surface.ScanControls(nullptr, kzwScanSelectAll);
        QCOMPARE(design.surface.SelectedCount(), 3);
    }

    void gridMovesInStepsFromThePressOffset_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QList<int>>("mouseX");
        QTest::addColumn<QList<int>>("lefts");
        // The press 7 pixels inside A (left 20): the mouse positions inside the control are
        // snapped toward zero, so the left edge runs 20 - 7 + 4k.
        QTest::newRow("4 x 4") << int(kzwGridFourByFour) << QList<int>{8, 9, 10, 11, 12, 19}
                               << QList<int>{21, 21, 21, 21, 25, 29};
        QTest::newRow("no grid") << int(kzwGridNone) << QList<int>{8, 9, 12}
                                 << QList<int>{21, 22, 25};
        // With steps of 8, mouse x 15 snaps to 8 and gives 13 + 8 = 21, 16 stays and gives 29, and
        // 30 snaps to 24 and gives 37.
        QTest::newRow("8 x 8") << int(kzwGridEightByEight) << QList<int>{15, 16, 30}
                               << QList<int>{21, 29, 37};
    }

    void gridMovesInStepsFromThePressOffset()
    {
        QFETCH(int, grid);
        QFETCH(QList<int>, mouseX);
        QFETCH(QList<int>, lefts);
        ThreeLabels design;
        design.surface.SetGrid(TKzwLayoutGrid(grid));
        TKzwControl *a = design.control("A");
        for (int i = 0; i < mouseX.size(); ++i) {
            // Every round starts again from left 20 with nothing selected, the position the
            // expected values are reckoned from.
            design.surface.ScanControls(nullptr, kzwScanSelectNone);
            a->move(20, 260);
            drag(a, {7, 7}, {{mouseX.at(i), 7}});
            QCOMPARE(a->x(), lefts.at(i));
            QVERIFY(design.surface.IsChanged);
        }
    }

    void movingSeveralTogether()
    {
        ThreeLabels design;
        click(design.control("A"), {5, 5});
        click(design.control("B"), {5, 5}, Qt::ShiftModifier);
        // B is pressed without Shift, yet being part of the selection it keeps A selected too. The
        // distance is the last position less the press, 35 - 5 and 25 - 5, so 30 and 20; the stop
        // in between adds nothing.
        drag(design.control("B"), {5, 5}, {{30, 20}, {35, 25}});
        QCOMPARE(design.control("A")->pos(), QPoint(50, 280));
        QCOMPARE(design.control("B")->pos(), QPoint(230, 280));
        QCOMPARE(design.control("C")->pos(), QPoint(400, 260));
    }

    void sizingByTheHandles_data()
    {
        QTest::addColumn<QPoint>("handle");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("bounds");
        // A is at 20, 260, 100 x 20; handles in its own coordinates.
        QTest::newRow("right edge to 3 wide stops at 10")
            << QPoint(99, 10) << QPoint(2, 10) << QRect(20, 260, 10, 20);
        QTest::newRow("bottom right grows")
            << QPoint(99, 19) << QPoint(149, 39) << QRect(20, 260, 149, 39);
        // The top left corner follows the mouse to 20 + 98 and 260 + 19. That would leave 2 x 1,
        // so the size is held at 10 x 10 and the right and bottom edges move out.
        QTest::newRow("top left shrinks to the minimum")
            << QPoint(1, 1) << QPoint(98, 19) << QRect(118, 279, 10, 10);
        QTest::newRow("bottom edge") << QPoint(50, 19) << QPoint(50, 59) << QRect(20, 260, 100, 59);
    }

    void sizingByTheHandles()
    {
        QFETCH(QPoint, handle);
        QFETCH(QPoint, to);
        QFETCH(QRect, bounds);
        ThreeLabels design;
        TKzwControl *a = design.control("A");
        // Handles exist for a single selection, so A must be selected before the hover.
        click(a, {50, 10});
        QCOMPARE(a->Selected(), kzwSelectedSingle);
        // The hover sets the sizing action, before any button goes down.
        hover(a, handle);
        QVERIFY(design.surface.Action() >= kzwLayoutSizeTopLeft);
        drag(a, handle, {to});
        QCOMPARE(a->geometry(), bounds);
        QVERIFY(design.surface.IsChanged);
        // Hovering in the middle ends the sizing action.
        hover(a, {50, 10});
        QCOMPARE(design.surface.Action(), kzwLayoutNone);
    }

    void multipleSelectionHasNoHandles()
    {
        ThreeLabels design;
        design.surface.ScanControls(nullptr, kzwScanSelectAll);
        // The same point starts sizing when A alone is selected.
        hover(design.control("A"), {99, 10});
        QCOMPARE(design.surface.Action(), kzwLayoutNone);
    }

    void dividerStopsAboveItsObjectsAndCarriesTheRest()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        // Bottom at 240 in the page header's band (150 to 250).
        design.surface.PlaceLabel("Header", "h", 10, 220, 20, 100);
        design.surface.PlaceLabel("Detail", "d", 10, 300, 20, 100);
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        TKzwSection *pageHeader = design.divider(1);
        // The divider starts at y 250, so the positions ask for 220, 242, 243 and 150. The label
        // ends at 240 and the divider comes to rest at 243, which keeps 3 pixels between them.
        drag(pageHeader, {5, 0}, {{5, -30}, {5, -8}, {5, -7}, {5, -100}});
        QCOMPARE(pageHeader->y(), 243);
        // The next divider and the label between them move up by the same 7 pixels, 350 to 343 and
        // 300 to 293, while the label above stays.
        QCOMPARE(design.divider(12)->y(), 343);
        QCOMPARE(design.control("Detail")->y(), 293);
        QCOMPARE(design.control("Header")->y(), 220);

        drag(pageHeader, {5, 0}, {{5, 30}});
        // The entries are section number and y. The drag of 30 takes 243 to 273 and shifts the
        // dividers below alike; number 0, above, stays at 150.
        QCOMPARE(design.dividers(), (QStringList{"0:150", "1:273", "12:373", "27:473", "28:573"}));
        QCOMPARE(design.control("Detail")->y(), 323);
        QCOMPARE(design.control("Header")->y(), 220);
        QVERIFY(design.surface.IsChanged);
    }

    void guidesFromTheRulerAndSnapping()
    {
        ThreeLabels design;
        // Dragged down from the top ruler onto the page at y 300.
        QWidget *frame = design.surface.pntFrame;
        // The page point is mapped through the surface, an ancestor of both widgets, to get the
        // same spot in the frame's coordinates for the drop.
        const QPoint onPage = design.page()->mapTo(&design.surface, QPoint(300, 300));
        const QPoint dropAt = frame->mapFrom(&design.surface, onPage);
        drag(frame, {100, 10}, {{100, 10 + QApplication::startDragDistance()}, dropAt});
        QCOMPARE(design.surface.Guides().size(), 1);
        QCOMPARE(design.surface.Guides().first()->y(), 300);
        // A press without a drag places nothing; a drop off the page neither.
        click(frame, {100, 10});
        drag(frame, {100, 10}, {{100, 40}, {100, 12}});
        QCOMPARE(design.surface.Guides().size(), 1);

        // Bottom 3 pixels above the guide: it snaps down onto it.
        TKzwControl *a = design.control("A");
        // 260 + 17 is 277, with the bottom at 297, and snapping adds the last 3.
        drag(a, {5, 5}, {{5, 22}});
        QCOMPARE(a->y(), 280);
        QCOMPARE(a->y() + a->height(), 300);
        // Top 2 pixels below the guide (and the bottom far from it): top one below the guide.
        TKzwControl *b = design.control("B");
        // 260 + 42 is 302, which snaps back to 301.
        drag(b, {5, 5}, {{5, 47}});
        QCOMPARE(b->y(), 301);
        // Further away nothing snaps.
        TKzwControl *c = design.control("C");
        drag(c, {5, 5}, {{5, 15}});
        QCOMPARE(c->y(), 270);

        // Dragging the guide onto the page's top edge removes it.
        TKzwGuide *guide = design.surface.Guides().first();
        drag(guide, {5, 0}, {{5, -300}});
        // No event loop runs here, so an object released with deleteLater is freed by delivering
        // those events by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(design.surface.Guides().isEmpty());
    }

    void deleteKey()
    {
        ThreeLabels design;
        QTest::keyClick(&design.surface, Qt::Key_Delete);
        QVERIFY(design.prompts.service.prompts().isEmpty());
        QCOMPARE(design.surface.GetControlCount(), 3);

        click(design.control("A"), {5, 5});
        click(design.control("C"), {5, 5}, Qt::ShiftModifier);
        // The answer has to be queued before the key press that opens the question. No leaves all
        // three labels, Yes removes A and C.
        design.prompts.service.expectMessage(mrNo, "Delete selected objects?");
        QTest::keyClick(&design.surface, Qt::Key_Delete);
        QCOMPARE(design.surface.GetControlCount(), 3);
        design.prompts.service.expectMessage(mrYes, "Delete selected objects?");
        QTest::keyClick(&design.surface, Qt::Key_Delete);
        QVERIFY2(design.prompts.service.unexpectedCount() == 0,
                 qPrintable(design.prompts.service.unexpectedReport()));
        QCOMPARE(design.selection(), (QStringList{"B:-"}));
        QCOMPARE(design.surface.SelectedCount(), 0);
    }

    void nudgesMarkTheLayoutChanged_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QRect>("bounds");
        // Ctrl moves the object by one pixel, with Shift held too; Shift alone changes its width
        // or height by one at the right or bottom edge.
        QTest::newRow("Ctrl+Right")
            << int(Qt::Key_Right) << int(Qt::ControlModifier) << QRect(21, 260, 100, 20);
        QTest::newRow("Ctrl+Shift+Up")
            << int(Qt::Key_Up) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << QRect(20, 259, 100, 20);
        QTest::newRow("Shift+Left")
            << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QRect(20, 260, 99, 20);
        QTest::newRow("Shift+Down")
            << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QRect(20, 260, 100, 21);
    }

    void nudgesMarkTheLayoutChanged()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QRect, bounds);
        ThreeLabels design;
        QTest::keyClick(&design.surface, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!design.surface.IsChanged);
        design.surface.SelectObject("A");
        QTest::keyClick(&design.surface, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(design.control("A")->geometry(), bounds);
        QCOMPARE(design.control("B")->pos(), QPoint(200, 260));
        QVERIFY(design.surface.IsChanged);
    }

    void rightButtonOffersTheCommands()
    {
        ThreeLabels design;
        // The menu opens on the press, and the test goes on while it is up. Nothing is selected or
        // copied yet, so Cut and Paste are off.
        QTest::mousePress(design.page(), Qt::RightButton, {}, {600, 600});
        QVERIFY(!design.surface.popCut->isEnabled());
        QVERIFY(!design.surface.popPaste->isEnabled());
        // Closed before the next right press, so that the menu opens again and its entries are set
        // for the selected label.
        design.surface.popMenu->hide();
        design.surface.SelectObject("A");
        QVERIFY(design.surface.CopyObjects());
        QTest::mousePress(design.control("A"), Qt::RightButton, {}, {5, 5});
        QVERIFY(design.surface.popCut->isEnabled());
        QVERIFY(design.surface.popEditCaption->isEnabled());
        QVERIFY(design.surface.popPaste->isEnabled());
        QVERIFY(!design.surface.popAlign->isVisible());
        design.surface.popMenu->hide();
        int setups = 0;
        design.surface.OnReportSetup = [&](TKzwLayout *) { ++setups; };
        design.surface.popPageSetup->trigger();
        QCOMPARE(setups, 1);
    }
};

QTEST_MAIN(DesignEditTest)
#include "tst_rw_designedit.moc"
