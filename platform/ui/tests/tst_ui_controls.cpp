/*
 * Drives the form controls with simulated key presses, mouse clicks and direct calls, then
 * compares their text, state and event counts with fixed expectations. Qt Test runs init() before
 * and cleanup() after every test and every data row, so each starts with a new shown form and an
 * emptied prompt script. Slots ending in _data fill a table, and the slot of the same name without
 * the suffix runs once per row. Many tests attach a counting lambda to an event, which shows
 * whether a change made by code and one made by the user are reported differently. Dialogs ask the
 * scripted prompt service for their answers, so an answer has to be queued before the dialog is
 * executed.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

/// Behaviour of the standard controls that code relies on beyond Qt's own.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolButtonVisibilityOnABar();
    void maskedEditTyping_data();
    void maskedEditTyping();
    void comboChangeOnlyFromUser();
    void datePickerBlankState();
    void datePickerYearEpoch_data();
    void datePickerYearEpoch();
    void pageControlChangingCanRefuse();
    void tabVisibility();
    void radioGroupAndMenus();
    void actionsDriveMenuItemsAndButtons();
    void fileDialogsGoThroughPrompts();
    void filterConversion_data();
    void filterConversion();
    void timerStartsAndStops();
    void splitterResizesNeighbour();
    void treeAndListViews();
    void printerWritesPdf();

private:
    // One service object serves all tests, which is why init() clears it instead of making a new
    // one.
    ScriptedPromptService m_prompts;
    TForm *m_form = nullptr;
};

// Installs the prompt service first, so it is in place before the form or a control could ask for
// an answer. The wait at the end matters because simulated clicks and focus changes need a window
// that is really on the screen.
void TestControls::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_form = new TForm;
    m_form->resize(500, 400);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

// Qt Test calls this even when a check has made the test return early, so the form is released
// either way. The service is withdrawn after the form is gone, so it stays installed while the
// controls are destroyed.
void TestControls::cleanup()
{
    delete m_form;
    SetPromptService(nullptr);
}

void TestControls::maskedEditTyping_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("complete");
    // Only the ten digits are typed; the brackets and the dash are put in by the mask.
    QTest::newRow("phone fills literals") << "(###)###-####"
                                          << "5551234567"
                                          << "(555)123-4567" << true;
    // The "a" is dropped and the 3 takes the third place. The dash follows at once, without
    // waiting for the next digit, and the text counts as incomplete.
    QTest::newRow("letters refused") << "###-##-####"
                                     << "12a3"
                                     << "123-" << false;
    QTest::newRow("upper-cased") << "&&"
                                 << "ca"
                                 << "CA" << true;
    // The braces hold two alternatives: five digits with an optional dash and four more, or
    // letter, digit, letter, space, digit, letter, digit. A leading "k" fits the second one, which
    // also supplies the space and the capitals.
    QTest::newRow("postal alternatives") << "{#####[-####],&#& #&#}"
                                         << "k1a0b1"
                                         << "K1A 0B1" << true;
}

void TestControls::maskedEditTyping()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, complete);
    auto *edit = new TMaskEdit(m_form);
    edit->SetPictureMask(mask);
    edit->setFocus();
    int changes = 0;
    // Attached after the mask is set, so the counter covers the typing and not the setup.
    edit->OnChange = [&changes](TObject *) { ++changes; };
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->Text(), expected);
    QCOMPARE(edit->IsValidText(), complete);
    // The check asks for at least one report, not one per key, so it doesn't depend on how
    // literals and refused keys are counted.
    QVERIFY(changes > 0);
    // With the mask off, anything goes.
    edit->SetUsePictureMask(false);
    // Empties the edit first, so that the comparison below sees nothing but the newly typed
    // letters.
    edit->Clear();
    QTest::keyClicks(edit, "zz");
    QCOMPARE(edit->Text(), QStringLiteral("zz"));
}

// Follows one date picker through blank and filled states. The order matters: the counter runs
// through the whole test, and the later expectations build on the earlier counts.
void TestControls::datePickerBlankState()
{
    auto *picker = new TDateTimePicker(m_form);
    int changes = 0;
    picker->OnChange = [&changes](TObject *) { ++changes; };

    // The 0 date is no date: blank text, and it reads back as 0.
    picker->SetDate(TDateTime(0));
    QVERIFY(picker->IsBlank());
    QVERIFY(picker->text().trimmed().isEmpty());
    QCOMPARE(double(picker->Date()), 0.0);
    // The day after is a real date.
    picker->SetDate(TDateTime(1));
    QVERIFY(!picker->IsBlank());
    // Day 0 is 30 December 1899, so day 1 is the 31st.
    QCOMPARE(picker->Date().toDate(), QDate(1899, 12, 31));
    // Neither SetDate call above raised OnChange; dates set by code are silent.
    QCOMPARE(changes, 0);

    // Erasing the whole text blanks it as a user change; typing a date fills it again.
    picker->SetDate(TDateTime::fromDate(QDate(2024, 5, 17)));
    picker->setFocus();
    picker->selectAll();
    QTest::keyClick(picker, Qt::Key_Delete);
    QVERIFY(picker->IsBlank());
    QCOMPARE(double(picker->Date()), 0.0);
    // The one change comes from the Delete key, since the SetDate before it was silent too.
    QCOMPARE(changes, 1);
    // Two-digit years now fall in 1950 to 2049, so the "24" typed next means 2024 and not 1924.
    picker->SetEpoch(1950);
    // Six digits go in without separators, month first: 05, 17, 24. Return then completes the
    // entry.
    QTest::keyClicks(picker, "051724");
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(picker->Date().toDate(), QDate(2024, 5, 17));
    QVERIFY(changes > 1);
    picker->Clear();
    QVERIFY(picker->IsBlank());

    // A raised minimum keeps the blank state below it.
    picker->SetMinDate(TDateTime::fromDate(QDate(2000, 1, 1)));
    QVERIFY(picker->IsBlank());
    // The minimum itself is a real date, so blank has to be told apart from the lowest allowed
    // value.
    picker->SetDate(TDateTime::fromDate(QDate(2000, 1, 1)));
    QVERIFY(!picker->IsBlank());

    // A time picker has no blank state: 0 is midnight.
    auto *time = new TDateTimePicker(m_form);
    // The kind is set before the time, because the same value 0 would mean blank for a date
    // picker.
    time->SetKind(dtkTime);
    time->SetTime(TDateTime(0));
    QVERIFY(!time->IsBlank());
    QCOMPARE(time->time(), QTime(0, 0));
}

void TestControls::datePickerYearEpoch_data()
{
    QTest::addColumn<int>("epoch");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("expected");
    // The epoch is the first year of a window of 100 years. 1949 lies before 1950, so 49 moves on
    // a century to 2049, while 50 in the next row stays at 1950.
    QTest::newRow("below the epoch's digits") << 1950 << 49 << 2 << 2049;
    QTest::newRow("at the epoch") << 1950 << 50 << 2 << 1950;
    QTest::newRow("zero") << 1950 << 0 << 2 << 2000;
    // A single digit is expanded like two: 1907 is before the epoch, which gives 2007.
    QTest::newRow("one digit") << 1950 << 7 << 1 << 2007;
    QTest::newRow("other epoch") << 1930 << 29 << 2 << 2029;
    // A year typed in full is kept, even though 1949 lies before the epoch.
    QTest::newRow("four digits stay") << 1950 << 1949 << 4 << 1949;
    // An epoch of 0 switches the expansion off, so 49 stays the year 49.
    QTest::newRow("no epoch") << 0 << 49 << 2 << 49;
}

// Calls the static function directly, without a picker. The number of typed digits is passed
// separately because the value alone can't tell a short year from a full one.
void TestControls::datePickerYearEpoch()
{
    QFETCH(int, epoch);
    QFETCH(int, year);
    QFETCH(int, digits);
    QFETCH(int, expected);
    QCOMPARE(TDateTimePicker::ExpandYear(year, digits, epoch), expected);
}

void TestControls::comboChangeOnlyFromUser()
{
    auto *combo = new TComboBox(m_form);
    combo->SetStyle(csDropDownList);
    combo->SetItems({"Active", "Inactive", "Pending"});
    int changes = 0;
    combo->OnChange = [&changes](TObject *) { ++changes; };
    // The handler is already attached here, so a report caused by code would show up in the count.
    combo->SetItemIndex(1);
    QCOMPARE(changes, 0);
    QCOMPARE(combo->Text(), QStringLiteral("Inactive"));
    combo->setFocus();
    // Down moves from index 1 to index 2 as a user change, which gives exactly one report.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->ItemIndex(), 2);
    QCOMPARE(changes, 1);
    QCOMPARE(combo->property("ItemIndex").toInt(), 2);
    // setProperty returns true only for a property the class declares, so this also proves that
    // ReadOnly can be reached by name. The Up key below must then change nothing.
    QVERIFY(combo->setProperty("ReadOnly", true));
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->ItemIndex(), 2);
    QCOMPARE(changes, 1);
}

void TestControls::pageControlChangingCanRefuse()
{
    auto *pages = new TPageControl(m_form);
    pages->SetAlign(alClient);
    auto *first = new TTabSheet(pages);
    first->SetCaption("General");
    auto *second = new TTabSheet(pages);
    second->SetCaption("Dues");
    bool allow = false;
    int changes = 0;
    // The handler answers through its reference parameter. It reads the local flag at each call,
    // so the test can switch from refusing to allowing without a new handler.
    pages->OnChanging = [&allow](TObject *, bool &allowChange) { allowChange = allow; };
    pages->OnChange = [&changes](TObject *) { ++changes; };
    // Lays the form out now, so the tab positions used for the clicks are the final ones.
    m_form->layout()->activate();

    QTabBar *bar = pages->findChild<QTabBar *>();
    QVERIFY(bar);
    // Clicks the inner tab bar, as a user would, because SetActivePage is code and raises no
    // OnChange. The refused click must leave both the page and the counter alone.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(pages->ActivePage(), first);
    QCOMPARE(changes, 0);
    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(pages->ActivePage(), second);
    QCOMPARE(changes, 1);
    // Code that sets the page raises no OnChange.
    pages->SetActivePage(first);
    QCOMPARE(changes, 1);
    QCOMPARE(pages->property("ActivePageIndex").toInt(), 0);
}

// Shows that a hidden tab keeps its place among the pages but drops out of the tab numbering: of
// pages 0, 1 and 2, hiding page 1 leaves the last with page index 2 and tab index 1.
void TestControls::tabVisibility()
{
    auto *pages = new TPageControl(m_form);
    auto *a = new TTabSheet(pages);
    auto *b = new TTabSheet(pages);
    auto *c = new TTabSheet(pages);
    QVERIFY(b->setProperty("TabVisible", false));
    QCOMPARE(pages->PageCount(), 3);
    QCOMPARE(b->PageIndex(), 1);
    QCOMPARE(b->TabIndex(), -1);
    QCOMPARE(c->TabIndex(), 1);
    // The last argument limits the search to pages with a visible tab: with true it skips b and
    // finds c, with false it stops at b.
    QCOMPARE(pages->FindNextPage(a, true, true), c);
    QCOMPARE(pages->FindNextPage(a, true, false), b);
    // Activating a page with a hidden tab has no effect, so a stays active.
    pages->SetActivePage(b);
    QCOMPARE(pages->ActivePage(), a);
    // Deleting a sheet takes it out of its control. The hidden page still counts, which leaves 2.
    delete c;
    QCOMPARE(pages->PageCount(), 2);
}

void TestControls::radioGroupAndMenus()
{
    auto *group = new TRadioGroup(m_form);
    group->SetItems({"&Monthly", "&Quarterly", "&Yearly"});
    int clicks = 0;
    group->OnClick = [&clicks](TObject *) { ++clicks; };
    QCOMPARE(group->ItemIndex(), -1);
    group->SetItemIndex(2);
    QCOMPARE(group->Buttons(2)->isChecked(), true);
    // The ampersand of the item text is no longer in the button's text.
    QCOMPARE(group->Buttons(2)->text(), QStringLiteral("Yearly"));
    QTest::mouseClick(group->Buttons(0), Qt::LeftButton);
    QCOMPARE(group->ItemIndex(), 0);
    // One click comes from SetItemIndex(2) and one from the mouse. Unlike the combo box, the radio
    // group reports changes made by code.
    QCOMPARE(clicks, 2);

    // The menu is a local object and is gone before cleanup() deletes the form.
    TMainMenu menu(m_form);
    TMenuItem *view = NewItem(m_form, "&View", "mnuView");
    menu.Items()->Add(view);
    TMenuItem *small = NewItem(m_form, "&Small", "mnuSmall");
    TMenuItem *large = NewItem(m_form, "&Large", "mnuLarge");
    // Radio items with the same group index exclude each other, so checking large below unchecks
    // small.
    for (TMenuItem *item : {small, large}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
        view->Add(item);
    }
    // The line goes between the two items, which moves large from index 1 to index 2.
    view->Insert(1, NewLine(m_form));
    small->SetChecked(true);
    large->SetChecked(true);
    QVERIFY(!small->Checked());
    QCOMPARE(view->Count(), 3);
    // The search matches "&Large" although the ampersand and the capital are left out.
    QCOMPARE(view->Find("large"), large);
    QCOMPARE(large->MenuIndex(), 2);
    QCOMPARE(view->Items(1)->isSeparator(), true);
    // A separator is a line: the style would draw a separator's text as a section title.
    QCOMPARE(view->Items(1)->Caption(), QStringLiteral("-"));
    QVERIFY(view->Items(1)->text().isEmpty());
    // Whether an item is a separator follows its caption in both directions; the caption is set
    // back to a dash afterwards.
    view->Items(1)->SetCaption(QStringLiteral("Sizes"));
    QVERIFY(!view->Items(1)->isSeparator());
    QCOMPARE(view->Items(1)->text(), QStringLiteral("Sizes"));
    view->Items(1)->SetCaption(QStringLiteral("-"));
    // A click does not toggle a plain checked item; AutoCheck does.
    large->Click();
    QVERIFY(large->Checked());
    small->SetAutoCheck(true);
    small->Click();
    QVERIFY(small->Checked());
    // Hiding an item leaves its own Enabled setting alone, and showing it enables it again.
    large->SetVisible(false);
    QVERIFY(large->Enabled());
    large->SetVisible(true);
    QVERIFY(large->isEnabled());
    // The reverse case: an item disabled on its own account must not be enabled by being hidden
    // and shown.
    large->SetEnabled(false);
    large->SetVisible(false);
    large->SetVisible(true);
    QVERIFY(!large->Enabled() && !large->isEnabled());
    large->SetEnabled(true);
    m_form->SetMenu(&menu);
    QMenuBar *bar = m_form->findChild<QMenuBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 1);
    // Items added after the menu was attached reach the menu bar as well, so it grows from 1 to 2.
    menu.Items()->Add(NewItem(m_form, "&Help"));
    QCOMPARE(bar->actions().size(), 2);
    QCOMPARE(FindComponentIn(m_form, "mnuLarge"), large);
}

void TestControls::actionsDriveMenuItemsAndButtons()
{
    TActionList list(m_form);
    auto *action = new TAction(m_form);
    action->SetCaption("&Post");
    action->SetActionList(&list);
    int executed = 0;
    bool canPost = false;
    action->OnExecute = [&executed](TObject *) { ++executed; };
    // The cast relies on the event passing the action itself as its sender.
    action->OnUpdate = [&canPost](TObject *sender) {
        static_cast<TAction *>(sender)->SetEnabled(canPost);
    };
    auto *item = new TMenuItem(m_form);
    item->SetAction(action);
    auto *button = new TButton(m_form);
    button->SetAction(action);
    // Runs OnUpdate by an explicit call, so the test needn't wait for idle time. The handler sets
    // the state on the action alone, and the linked item and button have to follow.
    list.UpdateActions();
    QVERIFY(!item->isEnabled());
    QVERIFY(!button->isEnabled());
    canPost = true;
    list.UpdateActions();
    QVERIFY(button->isEnabled());
    QCOMPARE(button->Caption(), QStringLiteral("&Post"));
    QTest::mouseClick(button, Qt::LeftButton);
    item->Click();
    // One execution comes from the button and one from the menu item; both run the same OnExecute.
    QCOMPARE(executed, 2);
    QCOMPARE(action->ActionList(), &list);
    QCOMPARE(list.ActionCount(), 1);
}

void TestControls::fileDialogsGoThroughPrompts()
{
    TOpenDialog open(m_form);
    open.SetFilter("Quick Reports (*.kzw)|*.kzw|All Files (*.*)|*.*");
    open.SetDefaultExt("kzw");
    // The scripted name has no extension, so the dialog has to add the default one, giving
    // "reports/dues.kzw".
    m_prompts.expectFile("reports/dues");
    QVERIFY(open.Execute());
    QCOMPARE(open.FileName(), QStringLiteral("reports/dues.kzw"));
    // The recorded prompt holds the converted filter. The pattern already in the description isn't
    // repeated, and *.* becomes *.
    QCOMPARE(m_prompts.prompts().last().detail,
             QStringLiteral("Quick Reports (*.kzw);;All Files (*)"));
    // An empty name stands for a cancelled dialog, and Execute() then returns false.
    m_prompts.expectFile(QString());
    QVERIFY(!open.Execute());

    TSaveDialog save(m_form);
    save.SetTitle("Save export as file");
    m_prompts.expectFile("exports/out.csv");
    QVERIFY(save.Execute());
    QCOMPARE(save.FileName(), QStringLiteral("exports/out.csv"));
    QCOMPARE(m_prompts.prompts().last().caption, QStringLiteral("Save export as file"));

    m_prompts.expectInput(QStringLiteral("42"));
    QCOMPARE(InputBox("Local", "Number:", "1"), QStringLiteral("42"));
    // Without an input the box returns its default, here "1".
    m_prompts.expectInput(std::nullopt);
    QCOMPARE(InputBox("Local", "Number:", "1"), QStringLiteral("1"));
    // Each prompt above found a queued answer.
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void TestControls::filterConversion_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // Descriptions and patterns alternate between bars; each pair becomes one entry, and ";;"
    // separates the entries.
    QTest::newRow("pairs") << "Text|*.txt|All|*.*"
                           << "Text (*.txt);;All (*)";
    // Several patterns of one entry are split at semicolons and joined with spaces. A text without
    // bars, as in the next row, passes through unchanged.
    QTest::newRow("several patterns") << "Images|*.bmp;*.jpg"
                                      << "Images (*.bmp *.jpg)";
    QTest::newRow("already Qt") << "Text (*.txt)"
                                << "Text (*.txt)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestControls::filterConversion()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtFilterOf(filter), expected);
}

void TestControls::timerStartsAndStops()
{
    TTimer timer(m_form);
    timer.SetInterval(5000);
    QVERIFY(timer.IsActive());
    timer.SetEnabled(false);
    QVERIFY(!timer.IsActive());
    timer.SetEnabled(true);
    // An interval of 0 stops the timer although it is enabled. A plain QTimer would instead fire
    // on each pass of the event loop.
    timer.SetInterval(0);
    QVERIFY(!timer.IsActive());
    QCOMPARE(timer.property("Interval").toInt(), 0);
}

void TestControls::splitterResizesNeighbour()
{
    auto *left = new TPanel(m_form);
    left->SetWidth(120);
    left->SetAlign(alLeft);
    // Created after the left panel and beside it, so that panel is the one it resizes.
    auto *splitter = new TSplitter(m_form);
    auto *client = new TPanel(m_form);
    client->SetAlign(alClient);
    int moved = 0;
    splitter->OnMoved = [&moved](TObject *) { ++moved; };
    m_form->layout()->activate();
    QCOMPARE(splitter->ResizeControl(), left);
    splitter->MoveBy(30);
    QCOMPARE(left->width(), 150);
    // The panel is now 120 + 30 = 150 wide and the splitter takes 3, so the client panel starts at
    // 153.
    QCOMPARE(client->x(), 153);
    // The move is far too large and ends at the minimum size, yet it still counts as a move below.
    splitter->MoveBy(-500);
    QCOMPARE(left->width(), splitter->MinSize());
    QCOMPARE(moved, 2);
}

void TestControls::treeAndListViews()
{
    auto *tree = new TTreeView(m_form);
    TTreeNode *root = tree->AddChild(nullptr, "Employers");
    tree->AddChildObject(root, "Zeta", 3);
    TTreeNode *alpha = tree->AddChildObject(root, "Alpha", 1);
    TTreeNode *contact = tree->AddChild(alpha, "Contact");
    // Levels count from 0 at the root: Employers 0, Alpha 1, Contact 2.
    QCOMPARE(contact->Level(), 2);
    QCOMPARE(tree->NodeCount(), 4);
    tree->CustomSort([](TTreeNode *a, TTreeNode *b) { return a->Text().compare(b->Text()); });
    QCOMPARE(root->Item(0), alpha);
    // After sorting, Zeta with its data 3 follows Alpha, although it was added first.
    QCOMPARE(alpha->GetNextSibling()->Data().toInt(), 3);
    TTreeNode *changed = nullptr;
    tree->OnChange = [&changed](TObject *, TTreeNode *node) { changed = node; };
    // Selecting a node in code does raise OnChange here.
    tree->SetSelected(contact);
    QCOMPARE(changed, contact);

    auto *list = new TListView(m_form);
    list->AddColumn("Name", 120);
    list->AddColumn("City", 80);
    TListItem *first = list->AddItem("Smith");
    first->AddSubItem("Boston");
    TListItem *second = list->AddItem("Jones");
    second->SetSubItems({"Halifax"});
    QCOMPARE(list->ItemCount(), 2);
    QCOMPARE(first->SubItems(), QStringList{"Boston"});
    list->AlphaSort();
    QCOMPARE(list->Items(0), second);
    QStringList deleted;
    list->OnDeletion = [&deleted](TObject *, TListItem *item) { deleted << item->Caption(); };
    list->ClearItems();
    // Deletions are reported in the order the items were added, not in the sorted order, and the
    // caption can still be read at that time.
    QCOMPARE(deleted, (QStringList{"Smith", "Jones"}));
}

void TestControls::printerWritesPdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TPrinter printer;
    const QString file = dir.filePath("receipt.pdf");
    printer.SetOutputFileName(file);
    printer.SetTitle("Receipt");
    printer.SetOrientation(poLandscape);
    QCOMPARE(printer.Orientation(), poLandscape);
    QCOMPARE(printer.PrinterIndex(), -1);
    // Outside a document a new page is an error, and so is a second BeginDoc() while one is open.
    QVERIFY_THROWS_EXCEPTION(Exception, printer.NewPage());
    printer.BeginDoc();
    QVERIFY(printer.Printing());
    QVERIFY_THROWS_EXCEPTION(Exception, printer.BeginDoc());
    QVERIFY(printer.PageWidth() > printer.PageHeight());
    printer.Canvas()->drawText(100, 100, "Payment received");
    printer.NewPage();
    // Pages count from 1, so the first NewPage() leads to 2.
    QCOMPARE(printer.PageNumber(), 2);
    printer.EndDoc();
    QVERIFY(!printer.Printing());
    // Read only after EndDoc(), when the document is finished. A PDF file starts with these five
    // characters.
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY_THROWS_EXCEPTION(Exception, printer.SetPrinterName("No such printer"));
}

void TestControls::toolButtonVisibilityOnABar()
{
    // Uses its own form because the button has to be hidden before the window shows, and init()
    // has already shown the shared one.
    TForm form;
    auto *bar = new TToolBar(&form);
    auto *first = new TToolButton(bar);
    auto *second = new TToolButton(bar);
    first->SetCaption(QStringLiteral("First"));
    second->SetCaption(QStringLiteral("Second"));
    // Rights and bound menu items hide buttons before the window shows: they stay off the bar.
    second->SetVisible(false);
    form.Show();
    // Visible() is the button's own setting, while isVisible() is what Qt really shows. The short
    // wait lets pending events run, which could otherwise bring the button back unnoticed.
    QVERIFY(!second->Visible());
    QTest::qWait(10);
    QVERIFY(!second->isVisible());
    QVERIFY(first->isVisible());
    second->SetVisible(true);
    QVERIFY(second->Visible());
    // The bar may follow the setting a little later, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(second->isVisible());
    QVERIFY(second->setProperty("Visible", false));
    QVERIFY(!second->Visible());
    QTRY_VERIFY(!second->isVisible());
    // Off a bar the button's own flag holds.
    TToolButton loose;
    loose.SetVisible(false);
    QVERIFY(!loose.Visible());
}

QTEST_MAIN(TestControls)
#include "tst_ui_controls.moc"
