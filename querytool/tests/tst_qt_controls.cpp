/*
 * Drives the custom controls and the scaled form with simulated keys, mouse events and direct
 * calls, then compares the text, geometry, pixels or page state that results. Slots ending in
 * _data supply the rows for the slot of the same name, and init() runs before each test and each
 * row. The tests share global state: init() sets the DPI globals to a plain 96 dpi, and the tests
 * that change FormatSettings hold a guard that restores it. Tests that depend on focus or on
 * laid-out positions show a real window and wait for it first, since neither is settled before
 * that.
 */
#include "controls/DPIUtil.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "querytool/kqbCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

namespace tst_qt_controls {

/// Puts the program's number settings back after a test changes them.
struct NumberSettingsRestore
{
    // The copy is taken when the guard is constructed, so the guard must be declared before the
    // test changes a setting.
    TFormatSettings saved = FormatSettings;
    // A failed QCOMPARE or QVERIFY returns from the test early. Restoring in the destructor covers
    // that path too, so one failure does not upset the number format of later tests.
    ~NumberSettingsRestore() { FormatSettings = saved; }
};

/// A shown window holding a spin edit and another edit to move the focus to.
struct SpinWindow
{
    // Declared before the two edits because members are built in order and both take it as parent.
    // The window then owns and deletes them.
    QWidget window;
    TkqbSpinEdit *spin = new TkqbSpinEdit(&window);
    TEdit *other = new TEdit(&window);

    SpinWindow()
    {
        window.resize(200, 80);
        spin->SetBounds(10, 10, 120, 24);
        other->SetBounds(10, 40, 120, 24);
        window.show();
        window.activateWindow();
        // Keyboard focus only takes effect in the active window, so typeAndLeave() depends on this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    /// Types `text` over the spin edit's contents and moves the focus away.
    void typeAndLeave(const QString &text)
    {
        spin->setFocus();
        // With the old text selected, the first typed character replaces it instead of being added
        // to the initial "0".
        spin->selectAll();
        QTest::keyClicks(spin, text);
        // Losing the focus is what makes the spin edit apply its limits, so the text has to be
        // read after this step.
        other->setFocus();
    }
};

// Delivers the event straight to the widget, so it has been handled when the call returns. The
// last button argument is the state after the event: the left button still counts as held for a
// press or move, which a drag needs, and as up for a release.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace tst_qt_controls

using namespace tst_qt_controls;

class ControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        InitializeDPIUtil();
        SetDPIVariablesUpdater(nullptr);
        // These assignments follow InitializeDPIUtil() so that the fixed values are the ones left
        // in force, whatever screen the tests run on. scaledFormScalesOnce() changes them and
        // relies on the next init() to put them back.
        DPIMode = dmWindows;
        AdditionalZoomPercent = 100;
        ActualWindowsDPI = OriginalWindowsDPI = 96;
    }

    void spinEditLimits_data()
    {
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // A minimum and maximum that are both 0 mean no limits. The text also keeps its three
        // decimals, so leaving the field does not reformat a value that was accepted.
        QTest::newRow("no limits keep a large value") << 0.0 << 0.0 << "12345.678"
                                                      << "12345.678";
        QTest::newRow("no limits keep a negative value") << 0.0 << 0.0 << "-7"
                                                         << "-7";
        // A value that has to be corrected is rewritten with two decimals, hence "10.00" and not
        // "10".
        QTest::newRow("above the maximum") << 1.0 << 10.0 << "25"
                                           << "10.00";
        QTest::newRow("below the minimum") << 1.0 << 10.0 << "-3"
                                           << "1.00";
        QTest::newRow("within the limits stays as typed") << 1.0 << 10.0 << "5.5"
                                                          << "5.5";
        // The x never reaches the text, so "2x5" becomes 25, which is above 10 and is cut to the
        // maximum.
        QTest::newRow("letters are dropped") << 1.0 << 10.0 << "2x5"
                                             << "10.00";
    }

    void spinEditLimits()
    {
        NumberSettingsRestore restore;
        // Set before anything is typed, because the rows write their decimals with a point.
        FormatSettings.DecimalSeparator = u'.';
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(QString, typed);
        SpinWindow window;
        window.spin->SetMinValue(minValue);
        window.spin->SetMaxValue(maxValue);
        window.typeAndLeave(typed);
        QTEST(window.spin->Text(), "shown");
    }

    void spinEditValue()
    {
        NumberSettingsRestore restore;
        FormatSettings.DecimalSeparator = u',';
        TkqbSpinEdit spin;
        QCOMPARE(spin.Text(), QStringLiteral("0"));
        spin.SetValue(12345.678);
        // SetValue() rounds to two decimals and uses the current separator, unlike typed text,
        // which is left as it is.
        QCOMPARE(spin.Text(), QStringLiteral("12345,68"));
        spin.SetText(QString());
        // Empty text reads as 0 while no limits are set.
        QCOMPARE(spin.GetValue(), 0.0);
        spin.SetMinValue(3);
        spin.SetMaxValue(9);
        spin.SetText(QStringLiteral("abc"));
        // Text that is no number reads as the minimum once limits exist: 3 here, not 0.
        QCOMPARE(spin.GetValue(), 3.0);
        spin.SetValue(8.5);
        spin.SetIncrement(1);
        QTest::keyClick(&spin, Qt::Key_Up);
        // 8.5 plus 1 would be 9.5, so the step is cut to the maximum of 9. The next step down
        // starts from that 9 and gives 8, not 8.5.
        QCOMPARE(spin.Text(), QStringLiteral("9,00"));
        QTest::keyClick(&spin, Qt::Key_Down);
        QCOMPARE(spin.Text(), QStringLiteral("8,00"));
        spin.SetReadOnly(true);
        QTest::keyClick(&spin, Qt::Key_Up);
        // Read-only blocks the arrow keys as well as typing, so the value stays at 8.
        QCOMPARE(spin.Text(), QStringLiteral("8,00"));
    }

    void spinEditWithoutEditor()
    {
        SpinWindow window;
        window.spin->SetEditorEnabled(false);
        window.spin->SetText(QStringLiteral("4"));
        window.spin->setFocus();
        // The cursor goes behind the "4" so that Backspace would have a character to delete if the
        // key were let through.
        window.spin->setCursorPosition(1);
        QTest::keyClicks(window.spin, QStringLiteral("12"));
        QTest::keyClick(window.spin, Qt::Key_Backspace);
        QCOMPARE(window.spin->Text(), QStringLiteral("4"));
    }

    void heldArrowRepeats()
    {
        SpinWindow window;
        TkqbSpinEdit *spin = window.spin;
        spin->SetValue(0);
        TkqbTimerSpeedButton *up = spin->Button()->UpButton();
        // The repeat timer is made on the first press, so an arrow that was never pressed has
        // none.
        QVERIFY(!up->RepeatTimer());
        QTest::mousePress(up, Qt::LeftButton, {}, up->rect().center());
        // Nothing yet: a held button first waits 400 ms.
        QCOMPARE(spin->Text(), QStringLiteral("0.00"));
        QVERIFY(up->RepeatTimer() && up->RepeatTimer()->isActive());
        QCOMPARE(up->RepeatTimer()->interval(), 400);
        // The expiry is called directly, so the test need not wait. The first one makes a step and
        // shortens the interval from 400 to 100 ms for the steps that follow.
        up->TimerExpired();
        QCOMPARE(spin->Text(), QStringLiteral("1.00"));
        QCOMPARE(up->RepeatTimer()->interval(), 100);
        up->TimerExpired();
        QCOMPARE(spin->Text(), QStringLiteral("2.00"));
        // Released over the button: one more step, and the repeating stops.
        QTest::mouseRelease(up, Qt::LeftButton, {}, up->rect().center());
        QCOMPARE(spin->Text(), QStringLiteral("3.00"));
        QVERIFY(!up->RepeatTimer()->isActive());
        // An expiry that arrives after the release must not step again, so the value stays at 3.
        up->TimerExpired();
        QCOMPARE(spin->Text(), QStringLiteral("3.00"));

        TkqbTimerSpeedButton *down = spin->Button()->DownButton();
        QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
        // A short click is a press and a release with no expiry between them, so it makes exactly
        // one step, from 3 to 2, and the interval is still the initial 400 ms.
        QCOMPARE(spin->Text(), QStringLiteral("2.00"));
        QCOMPARE(down->RepeatTimer()->interval(), 400);
        QVERIFY(!down->RepeatTimer()->isActive());
    }

    void spinButtonSize()
    {
        TkqbSpinButton button;
        button.SetBounds(0, 0, 8, 30);
        // The requested width of 8 is raised to 15, while the height of 30 is kept and shared by
        // the two arrows. The lower one starts at 14 and is 16 high, so it ends exactly at 30.
        QCOMPARE(button.width(), 15);
        QCOMPARE(button.UpButton()->geometry(), QRect(0, 0, 15, 15));
        // The down button overlaps the up button by one pixel.
        QCOMPARE(button.DownButton()->geometry(), QRect(0, 14, 15, 16));
    }

    void spinEditMinimumHeight_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("expected");
        // The sum is the font height, a quarter of the smaller of the two heights in whole
        // numbers, four borders, and 2. Here that is 15 + 15/4 + 4 + 2 = 24.
        QTest::newRow("9 point at 96 dpi") << 15 << 16 << 1 << 15 + 3 + 4 + 2;
        // Shows that the smaller height is the one quartered: 13/4 gives 3, where 20/4 would give
        // 5.
        QTest::newRow("system font smaller") << 20 << 13 << 1 << 20 + 3 + 4 + 2;
        // A border of 2 counts four times, giving 8, and 22/4 is cut to 5, so the result is 37.
        QTest::newRow("144 dpi borders") << 22 << 24 << 2 << 22 + 5 + 8 + 2;
    }

    void spinEditMinimumHeight()
    {
        QFETCH(int, font);
        QFETCH(int, system);
        QFETCH(int, border);
        QTEST(TkqbSpinEdit::MinimumHeightFor(font, system, border), "expected");
    }

    /// A spin edit made lower than its text needs grows back, its button the full height.
    void spinEditGrowsToItsMinimum()
    {
        QWidget window;
        auto *spin = new TkqbSpinEdit(&window);
        spin->SetBounds(0, 0, 80, 4);
        QCOMPARE(spin->height(), spin->MinimumHeight());
        QVERIFY(spin->height() > 4);
        QCOMPARE(spin->Button()->height(), spin->height());
        spin->SetBounds(0, 0, 80, 60);
        // The minimum is only a lower bound; a greater height is kept as given.
        QCOMPARE(spin->height(), 60);
    }

    void gaugeProgress()
    {
        TkqbGauge gauge;
        gauge.SetProgress(40);
        gauge.SetProgress(150);
        // A value outside the range, 0 to 100 here, is refused and the old progress stays. It is
        // not cut to the nearest limit.
        QCOMPARE(gauge.Progress(), 40);
        QCOMPARE(gauge.PercentDone(), 40);
        gauge.SetProgress(-1);
        QCOMPARE(gauge.Progress(), 40);
        gauge.AddProgress(70);
        // AddProgress() follows the same rule for the sum: 40 + 70 = 110 is refused, while 40 + 60
        // = 100 just fits.
        QCOMPARE(gauge.Progress(), 40);
        gauge.AddProgress(60);
        QCOMPARE(gauge.Progress(), 100);

        gauge.SetMaxValue(200);
        gauge.SetProgress(33);
        // 33 of 200 is 16.5 percent, and the fraction is dropped.
        QCOMPARE(gauge.PercentDone(), 16);
        gauge.SetMinValue(50);
        gauge.SetMaxValue(50);
        // An empty range, with minimum equal to maximum, reports 0 percent and so avoids a
        // division by zero.
        QCOMPARE(gauge.PercentDone(), 0);
    }

    void gaugeBarPicture()
    {
        TkqbGauge gauge;
        gauge.resize(100, 20);
        gauge.SetShowText(false);
        // Without border and text the bar fills the whole picture, so at 50 percent of 100 pixels
        // the colour changes at x = 50. The checks at 49 and 51 stay one pixel clear of that edge.
        gauge.SetBorderStyle(0);
        gauge.SetForeColor(clNavy);
        gauge.SetBackColor(clWhite);
        gauge.SetProgress(50);
        QImage picture = gauge.Picture();
        QCOMPARE(picture.pixelColor(10, 10), ColorToQColor(clNavy));
        QCOMPARE(picture.pixelColor(49, 10), ColorToQColor(clNavy));
        QCOMPARE(picture.pixelColor(51, 10), ColorToQColor(clWhite));
        QCOMPARE(picture.pixelColor(90, 10), ColorToQColor(clWhite));

        gauge.SetGaugeKind(gkVerticalBar);
        picture = gauge.Picture();
        // The vertical bar fills from the bottom, so the row near the lower edge has the bar
        // colour and the one near the top the background.
        QCOMPARE(picture.pixelColor(50, 18), ColorToQColor(clNavy));
        QCOMPARE(picture.pixelColor(50, 2), ColorToQColor(clWhite));

        // The percentage is written inverted over the bar: some of it shows on each colour.
        gauge.SetGaugeKind(gkHorizontalBar);
        gauge.SetShowText(true);
        gauge.resize(200, 40);
        picture = gauge.Picture();
        int changed = 0;
        for (int x = 0; x < 200; ++x) {
            for (int y = 0; y < 40; ++y) {
                // The picture expected without text: at 50 percent of 200 pixels the bar ends at x
                // = 100. Pixels that differ from it belong to the text, so the test needs no
                // knowledge of the font.
                const QColor expected = ColorToQColor(x < 100 ? clNavy : clWhite);
                if (picture.pixelColor(x, y) != expected)
                    ++changed;
            }
        }
        QVERIFY(changed > 0);
    }

    void pageControlPages()
    {
        TkqbPageControl control;
        control.AddPage(QStringLiteral("General"));
        control.AddPage(QStringLiteral("Page 3"));
        TkqbPageSheet *added = control.AddPage(QString());
        // An empty caption gets a numbered one. "Page 3" is already in use, so this third page
        // becomes "Page 4", and its object name takes the same number.
        QCOMPARE(added->Caption(), QStringLiteral("Page 4"));
        QCOMPARE(added->objectName(), QStringLiteral("kqbPageSheet4"));
        QCOMPARE(control.Pages(), (QStringList{"General", "Page 3", "Page 4"}));
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("Page 4"));

        // Captions are matched without regard to case. A caption that is not found returns false
        // and leaves the current page alone.
        QVERIFY(control.SelectPage(QStringLiteral("page 3")));
        QCOMPARE(control.ActivePage(), QStringLiteral("Page 3"));
        QVERIFY(!control.SelectPage(QStringLiteral("Layout")));
        QCOMPARE(control.GetPageIndex(), 1);

        TkqbPageSheet *third = control.PageByCaption(QStringLiteral("Page 3"));
        control.HidePage(QStringLiteral("Page 3"));
        QCOMPARE(control.Pages(), (QStringList{"General", "Page 4"}));
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("General"));
        // A hidden page leaves Pages() but can still be found by caption, and it remains the same
        // object.
        QCOMPARE(control.PageByCaption(QStringLiteral("Page 3")), third);
        // The control itself is never shown here, so isVisible() would be false for every page.
        // isVisibleTo() asks only about the state below the control.
        QVERIFY(!third->isVisibleTo(&control));
        QVERIFY(control.PageByCaption(QStringLiteral("General"))->isVisibleTo(&control));

        control.ShowPage(QStringLiteral("Page 3"));
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("Page 3"));
        QVERIFY(third->isVisibleTo(&control));

        control.NextPage();
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("Page 4"));
        control.NextPage();
        // Stepping past the last page wraps to the first, and PreviousPage() wraps the other way.
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("General"));
        control.PreviousPage();
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("Page 4"));

        third->SetCaption(QStringLiteral("Layout"));
        // The current page was "Page 4", so setting a caption on another page also makes that page
        // current.
        QCOMPARE(control.GetCurrentPage(), QStringLiteral("Layout"));
        // An empty caption stands for the current page, which is now "Layout".
        control.DeletePage(QString());
        QCOMPARE(control.Pages(), (QStringList{"General", "Page 4"}));
        QVERIFY(!control.PageByCaption(QStringLiteral("Layout")));
    }

    void pageControlEventsOnlyFromTheUser()
    {
        QWidget window;
        auto *control = new TkqbPageControl(&window);
        for (const char *caption : {"General", "Layout", "Labels"})
            control->AddPage(QString::fromLatin1(caption));
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<int> changes;
        int clicks = 0;
        bool allow = true;
        control->OnChange = [&](TObject *, int newTab, bool &allowChange) {
            changes << newTab;
            // The flag is read through the reference at each call, so the test can later refuse
            // changes without setting a new handler.
            allowChange = allow;
        };
        control->OnClick = [&](TObject *) { ++clicks; };

        control->SetPageIndex(0);
        control->SelectPage(QStringLiteral("Labels"));
        control->NextPage();
        control->SetActivePage(QStringLiteral("Layout"));
        // Page changes made by code raise neither event, whichever method is used. They leave
        // "Layout", index 1, as the page the click below moves away from.
        QVERIFY(changes.isEmpty());
        QCOMPARE(clicks, 0);

        QTabBar *tabs = control->TabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(changes, QList<int>{2});
        QCOMPARE(clicks, 1);
        QCOMPARE(control->GetCurrentPage(), QStringLiteral("Labels"));
        QCOMPARE(control->PreviousPageIndex(), 1);
        QCOMPARE(control->PreviousActivePage(), QStringLiteral("Layout"));

        allow = false;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        // OnChange runs before the switch, so the refused index 0 is recorded too. OnClick follows
        // only an accepted change, so its count stays at 1.
        QCOMPARE(changes, (QList<int>{2, 0}));
        QCOMPARE(clicks, 1);
        QCOMPARE(control->GetCurrentPage(), QStringLiteral("Labels"));
        QVERIFY(control->PageByCaption(QStringLiteral("Labels"))->isVisible());
        QVERIFY(!control->PageByCaption(QStringLiteral("General"))->isVisible());

        // A window that refuses the change and moves to the page itself stays there.
        control->OnChange = [&](TObject *, int newTab, bool &allowChange) {
            allowChange = false;
            // Because SetPageIndex() does not raise OnChange, the handler can call it without
            // being entered again. The refusal must then not put the old page back.
            control->SetPageIndex(newTab);
        };
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(control->GetCurrentPage(), QStringLiteral("Layout"));
        QVERIFY(control->PageByCaption(QStringLiteral("Layout"))->isVisible());
        QVERIFY(!control->PageByCaption(QStringLiteral("Labels"))->isVisible());
    }

    void splitBarLimits_data()
    {
        QTest::addColumn<int>("newTop");
        QTest::addColumn<int>("expected");
        // The parent is 400 high; the bar starts at 100.
        QTest::newRow("within") << 200 << 200;
        // The bar must stay more than 40 from the top and, in this parent, above 300. A move to or
        // past either limit is ignored, so the bar keeps its 100 and does not stop at the limit.
        QTest::newRow("just below the top limit") << 41 << 41;
        QTest::newRow("at the top limit") << 40 << 100;
        QTest::newRow("near the top") << 10 << 100;
        QTest::newRow("just above the bottom limit") << 299 << 299;
        QTest::newRow("at the bottom limit") << 300 << 100;
        QTest::newRow("near the bottom") << 380 << 100;
    }

    void splitBarLimits()
    {
        QFETCH(int, newTop);
        QWidget parent;
        parent.resize(300, 400);
        auto *top = new TPanel(&parent);
        top->SetHeight(100);
        top->SetAlign(alTop);
        auto *bar = new TkqbHorzSplit(&parent);
        auto *bottom = new TPanel(&parent);
        bottom->SetAlign(alClient);
        bar->SetTopControl(top);
        bar->SetBottomControl(bottom);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(bar->Top(), 100);

        sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 4));
        QVERIFY(bar->IsDragging());
        // Mouse positions are relative to the bar, so the current top is subtracted: for 200 the
        // event carries y = 100. The bar's top lands on the pointer itself; the 4 pixels at which
        // it was grabbed are not taken off.
        sendMouse(bar, QEvent::MouseMove, QPoint(5, newTop - bar->Top()));
        QTEST(bar->Top(), "expected");
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(5, 0));
        QVERIFY(!bar->IsDragging());
        // Lets pending events run, so that the panels are measured after the release has been
        // fully handled.
        QTest::qWait(0);
        QTEST(top->Height(), "expected");
        QTEST(bar->Top(), "expected");
        QCOMPARE(bottom->Top(), bar->Top() + bar->Height());
    }

    void splitBarNeedsBothPanels()
    {
        QWidget parent;
        parent.resize(300, 400);
        auto *bar = new TkqbVertSplit(&parent);
        bar->SetLeftControl(new TPanel(&parent));
        parent.show();
        sendMouse(bar, QEvent::MouseButtonPress, QPoint(2, 4));
        // Only the left control is set, so there is no second panel to resize and the press does
        // not start a drag.
        QVERIFY(!bar->IsDragging());
    }

    void tableTree()
    {
        TkqbTableTree tree;
        tree.AddLevel1(QStringLiteral("Member"));
        tree.AddLevel2(QStringLiteral("Last Name"));
        tree.AddLevel2(QStringLiteral("First Name"));
        tree.AddLevel1(QStringLiteral("Employer"));
        tree.AddLevel2(QStringLiteral("Name"));
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(tree.topLevelItem(0)->childCount(), 2);
        // AddLevel2() adds below the entry of the latest AddLevel1(), so the order of calls alone
        // decides the parent.
        QCOMPARE(tree.topLevelItem(0)->child(1)->text(0), QStringLiteral("First Name"));
        QCOMPARE(tree.topLevelItem(1)->child(0)->text(0), QStringLiteral("Name"));
        tree.Clear();
        QCOMPARE(tree.topLevelItemCount(), 0);
        // Adding again after Clear() shows that the tree keeps no hold on the entries it removed.
        tree.AddLevel1(QStringLiteral("Member"));
        QCOMPARE(tree.topLevelItemCount(), 1);
    }

    void scaledFormScalesOnce()
    {
        ActualWindowsDPI = 144;
        auto *form = TForm::Create<TKzwScaledForm>(nullptr);
        auto *button = new TBitBtn(form);
        QPixmap glyph(16, 16);
        glyph.fill(Qt::red);
        button->SetGlyph(glyph);
        // Creating the form does not scale it; the first Show() does. Controls added in between
        // are therefore scaled with it.
        QVERIFY(!form->FormAlreadyScaled());
        form->Show();
        QVERIFY(form->FormAlreadyScaled());
        // 144 / 96 = 1.5 turns the 16-pixel glyph into 24. Scaling again at the second Show()
        // would give 36.
        QCOMPARE(button->Glyph().width(), 24);
        form->Hide();
        form->Show();
        QCOMPARE(button->Glyph().width(), 24);
        QCOMPARE(form->font().family(), QStringLiteral("Segoe UI"));
        form->Free();

        // The second half takes its factor from the extra zoom of 150 percent, with the screen
        // itself at 96 dpi.
        DPIMode = dmAdditional;
        AdditionalZoomPercent = 150;
        ActualWindowsDPI = 96;
        form = TForm::Create<TKzwScaledForm>(nullptr);
        // The scaled design is wider than the test screen, so it scrolls in a window cut to fit.
        auto designWidth = [&form] {
            return form->ScrollArea() ? form->ScrollArea()->widget()->minimumWidth()
                                      : form->ClientWidth();
        };
        form->Show();
        const int width = designWidth();
        QVERIFY(width > 900);
        form->Hide();
        form->Show();
        QCOMPARE(designWidth(), width);
        form->Free();
    }
};

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ControlsTest)
#include "tst_qt_controls.moc"
