/*
 * Drives a real TcsPageControl in a window and checks which events it sends, in which order and
 * with which page active. Before each test a new control is made whose handlers write into a
 * shared log; the test adds pages, changes the selection through code, mouse, keys or a new
 * layout, and compares the log and the resulting page. Tests clear the log after their setup so
 * that only the step under test is compared. Those that check focus first wait until the window is
 * active.
 */
#include "controls/CSPC.h"
#include "platform/core/Exception.h"

#include <QLineEdit>
#include <QtTest>

/// The page control's events and their order, with the active page recorded at each event.
class TestTabsPageControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadingShowsDefaultPageWithOneChange();
    void loadingWithHiddenTabShowsPageWithoutEvents();
    void hiddenTabAssignmentHasNoEvents();
    void tabVisibleOnActiveAndEarlierPage();
    void tabEnabledFalseMovesSelectionAtNextLayout_data();
    void tabEnabledFalseMovesSelectionAtNextLayout();
    void vetoKeepsOldPage();
    void clickSelectsAndClickOnSelectedOnlyFocuses();
    void ctrlTabStepsAndStopsAtDisabledTab();
    void keyboardArrowsSkipDisabledTabs();
    void destroyingActivePageLeavesNone();
    void pageIndexAndVisibleErrors();
    void pageColoursFollowControl();

private:
    void makePages(int count);
    QPoint tabCentre(int tabIndex);

    QWidget *m_window = nullptr;
    TcsPageControl *m_pc = nullptr;
    // In order of creation, which SetPageIndex does not change. A deleted page's entry stays and
    // must not be used.
    QList<TcsTabSheet *> m_pages;
    QStringList m_log;
};

void TestTabsPageControl::init()
{
    m_window = new QWidget;
    m_window->resize(420, 260);
    m_pc = new TcsPageControl(m_window);
    m_pc->SetBounds(10, 10, 400, 240);
    m_pages.clear();
    m_log.clear();
    // The caption is read at the moment of the event, so a changing entry shows the page being
    // left and a change entry the new one. A dash stands for no page.
    const auto active = [this] { return m_pc->ActivePage() ? m_pc->ActivePage()->Caption() : "-"; };
    // The number is a tab index, not a page index, so hidden tabs do not count. The bool is left
    // alone, which lets the change go ahead.
    m_pc->OnChanging = [this, active](TObject *, int newIndex, bool &) {
        m_log << QStringLiteral("changing %1 -> %2").arg(active()).arg(newIndex);
    };
    m_pc->OnChange = [this, active](TObject *) {
        m_log << QStringLiteral("change %1").arg(active());
    };
    m_pc->OnTabClick = [this](TObject *) { m_log << QStringLiteral("tabclick"); };
}

void TestTabsPageControl::cleanup()
{
    // The window owns the control, its pages and the edits, so one delete clears everything a test
    // has made.
    delete m_window;
    m_window = nullptr;
}

void TestTabsPageControl::makePages(int count)
{
    static const QStringList names = {"One", "Two", "Three", "Four", "Five"};
    for (int i = 0; i < count; ++i) {
        // Constructing the sheet with the control as its argument is enough to add it as a page.
        // The list above limits count to five.
        auto *page = new TcsTabSheet(m_pc);
        page->SetCaption(names.at(i));
        m_pages << page;
    }
}

QPoint TestTabsPageControl::tabCentre(int tabIndex)
{
    // The rectangle comes from the last layout, so pending changes have to be worked in first. The
    // point is in the control's own coordinates, as mouseClick expects.
    m_pc->CheckCalcNeeded();
    const TRect r = m_pc->CalcMappedTabRect(tabIndex);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void TestTabsPageControl::loadingShowsDefaultPageWithOneChange()
{
    // The flag has to be set before pages are made or chosen, so that nothing is reported while
    // loading. Loaded then reports a change from no page, and the saved page Three never appears
    // in the log.
    m_pc->SetComponentStateFlag(csLoading, true);
    makePages(3);
    m_pc->SetActivePage(m_pages[2]); // as the designer saved it
    m_pc->SetActivePageDefault(m_pages[0]);
    QVERIFY(m_log.isEmpty());
    m_pc->Loaded();
    QCOMPARE(m_log, QStringList({"changing - -> 0", "change One"}));
    QCOMPARE(m_pc->ActivePage(), m_pages[0]);
    QCOMPARE(m_pc->TabIndex(), 0);
    QVERIFY(!m_pages[0]->isHidden());
    QVERIFY(m_pages[1]->isHidden());
    QVERIFY(m_pages[2]->isHidden());
}

void TestTabsPageControl::loadingWithHiddenTabShowsPageWithoutEvents()
{
    m_pc->SetComponentStateFlag(csLoading, true);
    makePages(2);
    m_pages[1]->SetTabVisible(false);
    // With no default page set, the saved one stays active. Its hidden tab has no index, so
    // TabIndex is -1 and no event is sent.
    m_pc->SetActivePage(m_pages[1]);
    m_pc->Loaded();
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_pc->ActivePage(), m_pages[1]);
    QCOMPARE(m_pc->TabIndex(), -1);
    QVERIFY(!m_pages[1]->isHidden());
}

void TestTabsPageControl::hiddenTabAssignmentHasNoEvents()
{
    // A wizard: every tab hidden, pages switched in code.
    makePages(3);
    for (TcsTabSheet *page : m_pages)
        page->SetTabVisible(false);
    m_pc->SetActivePage(m_pages[0]);
    // The final false lets the search accept pages whose tabs are hidden, as they all are here.
    m_pc->SetActivePage(m_pc->FindNextPage(m_pc->ActivePage(), true, false));
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_pc->ActivePage(), m_pages[1]);
    QCOMPARE(m_pc->TabIndex(), -1);
    QVERIFY(!m_pages[1]->isHidden());
    QVERIFY(m_pages[0]->isHidden());
    // Without tabs the pages fill the control.
    m_pc->CheckCalcNeeded();
    QCOMPARE(m_pc->GetDisplayRect().top(), 3);
}

void TestTabsPageControl::tabVisibleOnActiveAndEarlierPage()
{
    makePages(4);
    m_pc->SetActivePage(m_pages[2]);
    QCOMPARE(m_log, QStringList({"changing - -> 2", "change Three"}));
    m_log.clear();

    // One loses its tab, so Three moves from tab 2 to tab 1. Both events are sent because the tab
    // index changes, although the active page does not.
    m_pages[0]->SetTabVisible(false);
    QCOMPARE(m_log, QStringList({"changing Three -> 1", "change Three"}));
    QCOMPARE(m_pc->TabIndex(), 1);
    m_log.clear();

    // Hiding the active page's own tab keeps the page on screen and clears TabIndex, without
    // events.
    m_pages[2]->SetTabVisible(false);
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_pc->TabIndex(), -1);
    QCOMPARE(m_pc->ActivePage(), m_pages[2]);
    QVERIFY(!m_pages[2]->isHidden());
    // A layout does not pick another tab while the active page's tab is hidden.
    m_pc->CheckCalcNeeded();
    QCOMPARE(m_pc->TabIndex(), -1);
    QVERIFY(m_log.isEmpty());
}

void TestTabsPageControl::tabEnabledFalseMovesSelectionAtNextLayout_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("next enabled") << 1 << 2 << QStringList({"changing Two -> 2", "change Three"});
    // No tab follows Three, so the selection goes back to Two instead of wrapping round to One.
    QTest::newRow("else previous") << 2 << 1 << QStringList({"changing Three -> 1", "change Two"});
}

void TestTabsPageControl::tabEnabledFalseMovesSelectionAtNextLayout()
{
    QFETCH(int, active);
    QFETCH(int, expected);
    QFETCH(QStringList, log);
    makePages(3);
    m_pc->SetActivePage(m_pages[active]);
    m_pc->CheckCalcNeeded();
    m_log.clear();
    m_pages[active]->SetTabEnabled(false);
    QVERIFY(m_log.isEmpty()); // nothing until the next layout
    QCOMPARE(m_pc->ActivePage(), m_pages[active]);
    m_pc->grab(); // a paint brings the layout up to date
    QCOMPARE(m_log, log);
    QCOMPARE(m_pc->ActivePage(), m_pages[expected]);
    QCOMPARE(m_pc->TabIndex(), expected);
    QVERIFY(m_pages[active]->isHidden());
}

void TestTabsPageControl::vetoKeepsOldPage()
{
    makePages(3);
    m_pc->SetActivePage(m_pages[0]);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_log.clear();
    bool allow = false;
    // Replaces the handler from init. One refusal answers a click, the other an assignment in
    // code, and neither is followed by a change or tabclick entry.
    m_pc->OnChanging = [&](TObject *, int newIndex, bool &AllowChange) {
        m_log
            << QStringLiteral("changing %1 -> %2").arg(m_pc->ActivePage()->Caption()).arg(newIndex);
        AllowChange = allow;
    };
    QTest::mouseClick(m_pc, Qt::LeftButton, {}, tabCentre(1));
    m_pc->SetActivePage(m_pages[2]);
    QCOMPARE(m_log, QStringList({"changing One -> 1", "changing One -> 2"}));
    QCOMPARE(m_pc->ActivePage(), m_pages[0]);
    QCOMPARE(m_pc->TabIndex(), 0);
    QVERIFY(!m_pages[0]->isHidden());
    QVERIFY(m_pages[2]->isHidden());
}

void TestTabsPageControl::clickSelectsAndClickOnSelectedOnlyFocuses()
{
    makePages(3);
    auto *edit = new QLineEdit(m_window);
    edit->move(0, 0);
    m_pc->SetActivePage(m_pages[0]);
    m_window->show();
    // A widget has the focus only in an active window, so an exposed one would not be enough for
    // the hasFocus checks.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    edit->setFocus();
    m_log.clear();

    QTest::mouseClick(m_pc, Qt::LeftButton, {}, tabCentre(1));
    QCOMPARE(m_log, QStringList({"changing One -> 1", "change Two", "tabclick"}));
    QVERIFY(!m_pc->hasFocus()); // another tab does not take the focus
    m_log.clear();

    QTest::mouseClick(m_pc, Qt::LeftButton, {}, tabCentre(1));
    QCOMPARE(m_log, QStringList({"tabclick"}));
    QVERIFY(m_pc->hasFocus());
    m_log.clear();

    // A click on a disabled tab does nothing.
    m_pages[2]->SetTabEnabled(false);
    QTest::mouseClick(m_pc, Qt::LeftButton, {}, tabCentre(2));
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_pc->ActivePage(), m_pages[1]);
}

void TestTabsPageControl::ctrlTabStepsAndStopsAtDisabledTab()
{
    makePages(4);
    // The keys are sent to a child of the page, and the focus is expected to land on the new
    // page's edit, so both end pages get one.
    auto *edit = new QLineEdit(m_pages[0]);
    auto *edit4 = new QLineEdit(m_pages[3]);
    m_pages[1]->SetTabEnabled(false);
    m_pages[2]->SetTabVisible(false);
    m_pc->SetActivePage(m_pages[0]);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    m_log.clear();

    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier); // towards the disabled tab
    QCOMPARE(m_pc->ActivePage(), m_pages[0]);
    // Qt reports Shift+Tab as Key_Backtab, so the key and the modifier are both given.
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_pc->ActivePage(), m_pages[3]); // wraps backwards, the hidden tab skipped
    // The focus moves with the page to its first control.
    QVERIFY(edit4->hasFocus());
    // Stepping skips a hidden tab but stops at a disabled one: from Four it passes Three and halts
    // before Two, so the page stays.
    QTest::keyClick(edit4, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_pc->ActivePage(), m_pages[3]); // page 2 hidden, page 1 disabled
    QTest::keyClick(edit4, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_pc->ActivePage(), m_pages[0]);
    // A disabled tab is refused before OnChanging is asked.
    QCOMPARE(m_log,
             QStringList({"changing One -> 2", "change Four", "changing Four -> 0", "change One"}));
}

void TestTabsPageControl::keyboardArrowsSkipDisabledTabs()
{
    makePages(4);
    m_pages[0]->SetTabEnabled(false);
    m_pages[2]->SetTabEnabled(false);
    m_pc->SetActivePage(m_pages[1]);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_pc->setFocus();
    m_log.clear();
    // Unlike Ctrl+Tab, the arrows pass over disabled tabs: Right goes from 1 over 2 to 3, then
    // over 0 to 1. Each key press also logs a tabclick, which Ctrl+Tab does not.
    QTest::keyClick(m_pc, Qt::Key_Right);
    QCOMPARE(m_pc->ActivePage(), m_pages[3]);
    QTest::keyClick(m_pc, Qt::Key_Right); // wraps past the disabled first tab
    QCOMPARE(m_pc->ActivePage(), m_pages[1]);
    QTest::keyClick(m_pc, Qt::Key_End);
    QCOMPARE(m_pc->ActivePage(), m_pages[3]);
    QTest::keyClick(m_pc, Qt::Key_Home);
    QCOMPARE(m_pc->ActivePage(), m_pages[1]);
    QCOMPARE(m_log.count(QStringLiteral("tabclick")), 4);
    // Disabled tabs are passed over without asking OnChanging.
    QCOMPARE(m_log.mid(0, 3), QStringList({"changing Two -> 3", "change Four", "tabclick"}));
}

void TestTabsPageControl::destroyingActivePageLeavesNone()
{
    makePages(3);
    m_pc->SetActivePage(m_pages[1]);
    m_log.clear();
    // The page takes itself out of the control, and no neighbour is chosen in its place, neither
    // now nor at the next layout.
    delete m_pages[1];
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_pc->ActivePage(), nullptr);
    QCOMPARE(m_pc->TabIndex(), -1);
    QCOMPARE(m_pc->GetPageCount(), 2);
    QVERIFY(m_pages[0]->isHidden());
    QVERIFY(m_pages[2]->isHidden());
    m_pc->CheckCalcNeeded();
    QCOMPARE(m_pc->TabIndex(), -1);
    QVERIFY(m_log.isEmpty());
}

void TestTabsPageControl::pageIndexAndVisibleErrors()
{
    makePages(3);
    m_pages[2]->SetPageIndex(0);
    QCOMPARE(m_pc->GetPage(0), m_pages[2]);
    QCOMPARE(m_pages[2]->GetTabIndex(), 0);
    try {
        m_pages[0]->SetPageIndex(3);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral("3 is an invalid PageIndexValue. PageIndex must be between 0 and 2"));
    }
    try {
        // Which page shows is decided by the control, so setting Visible on a page raises, even
        // with true.
        m_pages[0]->SetVisible(true);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), TcsTabSheet::VisibleMessage);
    }
}

void TestTabsPageControl::pageColoursFollowControl()
{
    makePages(2);
    m_pc->SetActivePage(m_pages[0]);
    m_pages[0]->SetColor(clRed); // refused: the page control does not colour its tabs
    QCOMPARE(m_pages[0]->Color(), clBtnFace);
    // Without coloured tabs the control's colour is handed to its pages. Once they are switched
    // on, a page can take its own colour, and One keeps its yellow.
    m_pc->SetColor(clYellow);
    QCOMPARE(m_pages[0]->Color(), clYellow);
    QCOMPARE(m_pages[1]->Color(), clYellow);
    m_pc->SetColoredTabs(true);
    m_pages[1]->SetColor(clAqua);
    QCOMPARE(m_pages[1]->Color(), clAqua);
    // The front card takes the active page's colour.
    const QImage image = m_pc->grab().toImage();
    const QRect display = m_pc->GetDisplayRect();
    // The centre lies inside the active page, away from borders and tabs, so the pixel shows the
    // page's background. clAqua and Qt::cyan are the same colour.
    QCOMPARE(QColor(image.pixel(display.center())), QColor(Qt::yellow));
    m_pc->SetActivePage(m_pages[1]);
    const QImage second = m_pc->grab().toImage();
    QCOMPARE(QColor(second.pixel(display.center())), QColor(Qt::cyan));
}

// These tests create real widgets, so a full QApplication is needed.
QTEST_MAIN(TestTabsPageControl)
#include "tst_tabs_pagecontrol.moc"
