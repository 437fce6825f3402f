/*
 * Runs the form and control classes as real widgets and checks what a program using them can
 * observe. Qt Test calls the private slots in turn; a slot whose name ends in _data fills a table,
 * and the slot it is named after then runs once for each row. Each case builds its own widgets, so
 * nothing carries over from one to the next. Cases about size or keys show the window and let
 * layout or events run before reading a result, because sizes and texts are settled only then.
 */
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GridTitles.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QPrintDialog>
#include <QTableWidget>
#include <QtTest>

/// The component surface of controls: properties by name, names and owners, free notification,
/// alignment.
class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void printDialogOffersCurrentPage_data();
    void printDialogOffersCurrentPage();
    void propertyByName_data();
    void propertyByName();
    void unknownPropertyIsRefused();
    void ownFlagsSurviveParentState();
    void findComponentOnForm();
    void freeNotificationClearsReference();
    void componentFreeNotification();
    void alignedChildrenShareTheArea();
    void keyEventsCanChangeOrDropKeys();
    void classNameTests();
    void labelFitsItsText_data();
    void labelFitsItsText();
    void checkBoxGrowsToItsText();
    void gridColumnsFitTheirTitles();
    void alignedButtonsFitTheirText();
};

// Each row names a class, a property and a value to write and read back. The value needs the type
// the property returns, because the test compares whole variants.
void TestComponents::propertyByName_data()
{
    QTest::addColumn<QString>("controlClass");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("edit Text") << "TEdit"
                               << "Text" << QVariant(QStringLiteral("Smith"));
    QTest::newRow("edit ReadOnly") << "TEdit"
                                   << "ReadOnly" << QVariant(true);
    QTest::newRow("edit Color") << "TEdit"
                                << "Color" << QVariant(clYellow);
    QTest::newRow("edit Enabled") << "TEdit"
                                  << "Enabled" << QVariant(false);
    QTest::newRow("edit Visible") << "TEdit"
                                  << "Visible" << QVariant(false);
    // Larger than 65535, so a tag cut to 16 bits would not come back equal.
    QTest::newRow("edit Tag") << "TEdit"
                              << "Tag" << QVariant(0x20000);
    // Both parts and the bar between them must come back as one string.
    QTest::newRow("edit Hint") << "TEdit"
                               << "Hint" << QVariant(QStringLiteral("Short|Long"));
    QTest::newRow("edit TabOrder") << "TEdit"
                                   << "TabOrder" << QVariant(3);
    // The "&" must be returned as written, not stripped as an access mark.
    QTest::newRow("label Caption") << "TLabel"
                                   << "Caption" << QVariant(QStringLiteral("&Name"));
    QTest::newRow("check Checked") << "TCheckBox"
                                   << "Checked" << QVariant(true);
    QTest::newRow("combo Items") << "TComboBox"
                                 << "Items" << QVariant(QStringList{"A", "B"});
    QTest::newRow("memo Lines") << "TMemo"
                                << "Lines" << QVariant(QStringList{"one", "two"});
    QTest::newRow("panel Caption") << "TPanel"
                                   << "Caption" << QVariant(QStringLiteral("Totals"));
    QTest::newRow("tab TabVisible") << "TTabSheet"
                                    << "TabVisible" << QVariant(false);
}

// Makes a control of the named class, then writes and reads the property through Qt's meta-object
// system, with no call to the class's own setters.
void TestComponents::propertyByName()
{
    QFETCH(QString, controlClass);
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    TForm form;
    // Needed only by the TTabSheet row, whose sheet must sit in a page control; the other rows
    // leave it empty.
    auto *pages = new TPageControl(&form);
    QWidget *control = nullptr;
    if (controlClass == "TEdit")
        control = new TEdit(&form);
    else if (controlClass == "TLabel")
        control = new TLabel(&form);
    else if (controlClass == "TCheckBox")
        control = new TCheckBox(&form);
    else if (controlClass == "TComboBox")
        control = new TComboBox(&form);
    else if (controlClass == "TMemo")
        control = new TMemo(&form);
    else if (controlClass == "TPanel")
        control = new TPanel(&form);
    else if (controlClass == "TTabSheet")
        control = new TTabSheet(pages);
    // Stays null when a table row names a class that has no branch above, so a new class needs
    // both a row and a branch.
    QVERIFY(control);

    const QByteArray name = property.toLatin1();
    // Without this check a misspelt name could pass the final comparison: setProperty on an
    // undeclared name stores a dynamic property, which property() then returns.
    QVERIFY2(control->metaObject()->indexOfProperty(name) >= 0, name);
    // True only when the property is declared and took the value; creating a dynamic property
    // returns false.
    QVERIFY(control->setProperty(name, value));
    QCOMPARE(control->property(name), value);
}

void TestComponents::unknownPropertyIsRefused()
{
    TForm form;
    // Declared after the form, so it is destroyed first and leaves its parent before the form
    // deletes its children.
    TLabel label(&form);
    QCOMPARE(label.metaObject()->indexOfProperty("ReadOnly"), -1);
    // Shows that the lookup works for this class, so the -1 above means the property is missing
    // and not that nothing is found.
    QVERIFY(label.metaObject()->indexOfProperty("Caption") >= 0);
}

void TestComponents::ownFlagsSurviveParentState()
{
    // Role security sets a control's own Enabled and Visible; a disabled or unshown parent
    // must not change what the control reports.
    TForm form;
    TPanel panel(&form);
    TEdit edit(&panel);
    // The form has not been shown, so Qt's isVisible() would be false here; the property reports
    // the control's own flag.
    QVERIFY(edit.property("Visible").toBool());
    panel.SetEnabled(false);
    // With the panel off, the control's own flag is still true while Qt's isEnabled(), which
    // counts the parents, is false.
    QVERIFY(edit.property("Enabled").toBool());
    QVERIFY(!edit.isEnabled());
    // Now the other way round: the edit is switched off while its parent is off, and switching the
    // parent on must not bring it back.
    edit.SetEnabled(false);
    panel.SetEnabled(true);
    QVERIFY(!edit.property("Enabled").toBool());
}

void TestComponents::findComponentOnForm()
{
    TForm form;
    auto *panel = new TPanel(&form);
    panel->SetName("pnlTop");
    auto *edit = new TEdit(panel);
    edit->SetName("edtLastName");
    auto *menu = new TPopupMenu(&form);
    menu->SetName("pmGrid");

    // The name is matched without regard to case, and the search reaches the edit although it was
    // made inside the panel and not directly on the form.
    QCOMPARE(FindComponentIn(&form, "EDTLASTNAME"), edit);
    QCOMPARE(FindComponentIn(&form, "pmGrid"), menu);
    // An unknown name gives null, so callers have to test the result.
    QCOMPARE(FindComponentIn(&form, "missing"), nullptr);
    QVERIFY(ComponentsOf(&form).contains(panel));
    // Unlike FindComponentIn, ComponentsOf lists only what belongs to the form directly; the edit
    // belongs to the panel.
    QVERIFY(!ComponentsOf(&form).contains(edit));
    // The logical owner stays when the control moves to another parent.
    edit->SetOwner(&form);
    auto *other = new TPanel(&form);
    edit->SetParent(other);
    // Owner and parent are separate links: the move changes the parent to the second panel and
    // leaves the form as owner.
    QCOMPARE(edit->Owner(), &form);
    QCOMPARE(edit->Parent(), other);
}

// Two controls refer to one menu, and deleting the menu must clear both references, so that
// neither keeps a dangling pointer.
void TestComponents::freeNotificationClearsReference()
{
    TForm form;
    auto *edit = new TEdit(&form);
    auto *button = new TToolButton(&form);
    auto *menu = new TPopupMenu(&form);
    edit->SetPopupMenu(menu);
    button->SetDropdownMenu(menu);
    QCOMPARE(edit->PopupMenu(), menu);
    // The reference is also readable as a property, typed as a plain QObject pointer; it must
    // agree with the getter before and after the deletion.
    QCOMPARE(edit->property("PopupMenu").value<QObject *>(), menu);

    delete menu;
    QCOMPARE(edit->PopupMenu(), nullptr);
    QCOMPARE(edit->property("PopupMenu").value<QObject *>(), nullptr);
    QCOMPARE(button->DropdownMenu(), nullptr);
}

namespace {

// The smallest component that refers to another: Hold stores the pointer and asks to be told of
// the other's end, and Notification forgets it then.
class Holder : public TComponent
{
public:
    using TComponent::TComponent;
    // Not owned; null when nothing is held or the held component is gone.
    TComponent *held = nullptr;
    void Hold(TComponent *other)
    {
        held = other;
        FreeNotification(other);
    }

protected:
    // Notices may concern other components too, so the pointer is cleared only on a removal and
    // only for the one held. The base class is called first so that its own handling still
    // happens.
    void Notification(TComponent *component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == held)
            held = nullptr;
    }
};

} // namespace

void TestComponents::componentFreeNotification()
{
    TForm form;
    Holder holder(&form);
    // A timer has no window, so this covers components that are not controls.
    auto *timer = new TTimer(&form);
    holder.Hold(timer);
    delete timer;
    QCOMPARE(holder.held, nullptr);
}

// Lays out one control of each kind of alignment in a 400 by 300 form and checks the exact
// rectangles.
void TestComponents::alignedChildrenShareTheArea()
{
    TForm form;
    form.resize(400, 300);
    auto *top = new TPanel(&form);
    top->SetHeight(40);
    top->SetAlign(alTop);
    // Given no alignment here, yet expected at the bottom edge: a status bar docks there by
    // itself.
    auto *status = new TStatusBar(&form);
    status->SetHeight(20);
    auto *left = new TPanel(&form);
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto *client = new TPanel(&form);
    client->SetAlign(alClient);
    auto *free = new TPanel(&form);
    // No alignment is set, so the layout must leave these bounds alone, even though they overlap
    // the top panel.
    free->SetBounds(7, 9, 30, 30);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Runs the layout now instead of at a later event, so the rectangles can be read at once.
    form.layout()->activate();

    // The top panel takes 40 of the 300 and the status bar 20, leaving 240 in the middle. There
    // the left panel takes 100 of the 400, and the client panel gets 300 by 240 at (100, 40).
    QCOMPARE(top->geometry(), QRect(0, 0, 400, 40));
    QCOMPARE(status->geometry(), QRect(0, 280, 400, 20));
    QCOMPARE(left->geometry(), QRect(0, 40, 100, 240));
    QCOMPARE(client->geometry(), QRect(100, 40, 300, 240));
    QCOMPARE(free->geometry(), QRect(7, 9, 30, 30));

    // Hiding an aligned control gives its room to the client control.
    left->SetVisible(false);
    form.layout()->activate();
    // The hidden panel's 100 pixels go to the client panel, now 400 wide from the left edge.
    QCOMPARE(client->geometry(), QRect(0, 40, 400, 240));
}

void TestComponents::keyEventsCanChangeOrDropKeys()
{
    TForm form;
    auto *edit = new TEdit(&form);
    // The key is passed by reference: a null character drops it, and any other value replaces what
    // was typed.
    edit->OnKeyPress = [](TObject *, QChar &key) {
        if (key == u'x')
            key = QChar();
        else
            key = key.toUpper();
    };
    int downs = 0;
    // Sees the key code before the edit acts on it; setting it to 0 keeps Delete from reaching the
    // text.
    edit->OnKeyDown = [&downs](TObject *, int &key, TShiftState) {
        ++downs;
        if (key == Qt::Key_Delete)
            key = 0;
    };
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Of the four keys "x" is dropped and the rest are raised to capitals, which leaves "ABC".
    QTest::keyClicks(edit, "abxc");
    QCOMPARE(edit->Text(), QStringLiteral("ABC"));
    // Delete at the end of the text would remove nothing in any case; at the start it would take
    // the "A" if the handler failed to stop it.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->Text(), QStringLiteral("ABC"));
    // Four typed keys and one Delete. The "x" counts too, since key-down comes before the
    // key-press handler that drops it.
    QCOMPARE(downs, 5);
}

void TestComponents::classNameTests()
{
    TForm form;
    TPageControl pages(&form);
    TTabSheet sheet(&pages);
    QCOMPARE(ClassNameOf(&sheet), QStringLiteral("TTabSheet"));
    // Class names are matched without regard to case, and the test climbs to Qt's own base
    // classes, as the next line shows.
    QVERIFY(InheritsFromClass(&sheet, "ttabsheet"));
    QVERIFY(InheritsFromClass(&sheet, "QWidget"));
    // The page control is the sheet's parent widget, not its base class, so it must not count.
    QVERIFY(!InheritsFromClass(&sheet, "TPageControl"));
}

void TestComponents::labelFitsItsText_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("designedWidth");
    QTest::addColumn<bool>("fontAfterPlacing");
    QTest::addColumn<int>("anchor"); // 0 left edge kept, 1 right edge kept, 2 centre kept
    QTest::newRow("left, too narrow") << int(taLeftJustify) << 20 << false << 0;
    QTest::newRow("left, too wide") << int(taLeftJustify) << 300 << false << 0;
    QTest::newRow("right, too narrow") << int(taRightJustify) << 20 << false << 1;
    QTest::newRow("right, too wide") << int(taRightJustify) << 300 << false << 1;
    QTest::newRow("centre, too wide") << int(taCenter) << 300 << false << 2;
    // Width 0 stands for the label's own width at that moment; the larger font then makes that
    // width too small.
    QTest::newRow("larger font after placing") << int(taLeftJustify) << 0 << true << 0;
}

void TestComponents::labelFitsItsText()
{
    // An auto-sized label placed with a designed width (or given a larger font afterwards) is
    // as wide as its text, anchored where its text is aligned.
    QFETCH(int, alignment);
    QFETCH(int, designedWidth);
    QFETCH(bool, fontAfterPlacing);
    QFETCH(int, anchor);
    TForm form;
    auto *label = new TLabel(&form);
    label->SetAlignment(alignment);
    // Set before the width is read below, so that a row with width 0 starts from the width of this
    // text.
    label->SetCaption(QStringLiteral("Calculation of default payment amount"));
    if (designedWidth == 0)
        designedWidth = label->Width();
    label->SetBounds(100, 10, designedWidth, 16);
    if (fontAfterPlacing) {
        QFont font = label->font();
        // pixelSize() is -1 for a font sized in points; doubling that would be no size, so 30 is
        // used instead.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 30);
        label->setFont(font);
    }
    form.show();
    QCoreApplication::processEvents();
    const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->Caption());
    QVERIFY2(label->Width() >= textWidth, qPrintable(QString::number(label->Width())));
    // The exact comparison also catches labels that stay too wide, which the check above would let
    // through.
    QCOMPARE(label->Width(), label->sizeHint().width());
    // The designed box starts at 100. For width 20 with right alignment the right edge must stay
    // at 120, so the label grows to the left. For width 300 centred, the middle must stay at 250,
    // give or take one pixel lost in halving whole numbers.
    if (anchor == 0)
        QCOMPARE(label->Left(), 100);
    else if (anchor == 1)
        QCOMPARE(label->Left() + label->Width(), 100 + designedWidth);
    else
        QVERIFY(qAbs(label->Left() + label->Width() / 2 - (100 + designedWidth / 2)) <= 1);

    // A label that does not size itself keeps the width it was given.
    auto *fixed = new TLabel(&form);
    // Switched off before the caption and bounds are set, so that the long caption has no chance
    // to widen the label.
    fixed->SetAutoSize(false);
    fixed->SetCaption(label->Caption());
    fixed->SetBounds(0, 40, 20, 16);
    QCoreApplication::processEvents();
    QCOMPARE(fixed->Width(), 20);
}

void TestComponents::checkBoxGrowsToItsText()
{
    // A check box or radio button designed narrower than the style's box and text grows to
    // show them; one designed wider keeps its width.
    TForm form;
    auto *check = new TCheckBox(&form);
    check->SetCaption(QStringLiteral("Include Previously Exported Checks"));
    check->SetBounds(8, 8, 40, 17);
    auto *radio = new TRadioButton(&form);
    radio->SetCaption(QStringLiteral("Flat Amount:"));
    radio->SetBounds(8, 30, 20, 17);
    auto *wide = new TCheckBox(&form);
    wide->SetCaption(QStringLiteral("A"));
    wide->SetBounds(8, 50, 300, 17);
    form.show();
    QCoreApplication::processEvents();
    // Grown to exactly the width the style asks for; the left edge stays at 8, so the growth is to
    // the right.
    QCOMPARE(check->Width(), check->sizeHint().width());
    QCOMPARE(check->Left(), 8);
    QCOMPARE(radio->Width(), radio->sizeHint().width());
    // Much wider than the caption "A" needs, yet kept: unlike an auto-sized label, a check box
    // does not shrink.
    QCOMPARE(wide->Width(), 300);
}

void TestComponents::gridColumnsFitTheirTitles()
{
    // Columns are at least as wide as their titles, also titles given later; a column made
    // wider keeps its width.
    QTableWidget grid(0, 3);
    // Narrower than the long titles but enough for "A", so column 0 shows that a title which fits
    // changes nothing.
    grid.horizontalHeader()->setDefaultSectionSize(40);
    grid.setHorizontalHeaderLabels(
        {QStringLiteral("A"), QStringLiteral("Member Division Code"), QStringLiteral("B")});
    grid.setColumnWidth(2, 300);
    // Called once only. The titles set further down must be fitted without another call, so the
    // header has to follow its own changes.
    FitSectionsToTitles(grid.horizontalHeader());
    QHeaderView *header = grid.horizontalHeader();
    QCOMPARE(header->sectionSize(0), 40);
    const QFontMetrics fm(header->font());
    QVERIFY(header->sectionSize(1) >= fm.horizontalAdvance(QStringLiteral("Member Division Code")));
    QCOMPARE(header->sectionSize(2), 300);
    // The new column starts without a title and gets one on the next line; it must widen to fit.
    grid.setColumnCount(4);
    grid.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("Member Division Code"),
                                    QStringLiteral("B"), QStringLiteral("Year End Balance")});
    QVERIFY(header->sectionSize(3) >= fm.horizontalAdvance(QStringLiteral("Year End Balance")));
    // Changes one title through its item, a different route from setting the labels again; column
    // 0, until now 40 wide, has to grow.
    grid.horizontalHeaderItem(0)->setText(QStringLiteral("Last DCO Payment"));
    QVERIFY(header->sectionSize(0) >= fm.horizontalAdvance(QStringLiteral("Last DCO Payment")));
}

void TestComponents::alignedButtonsFitTheirText()
{
    // Buttons in a row aligned to an edge grow to their captions and the row makes room; a
    // button placed by hand keeps its width.
    TForm form;
    form.resize(600, 200);
    auto *bar = new TPanel(&form);
    bar->SetHeight(30);
    bar->SetAlign(alTop);
    auto *first = new TButton(bar);
    first->SetCaption(QStringLiteral("Refresh Sailing Documents"));
    // Far narrower than the caption, so the button has to grow to pass.
    first->SetWidth(60);
    first->SetAlign(alLeft);
    auto *second = new TButton(bar);
    second->SetCaption(QStringLiteral("Email Sailing Documents"));
    second->SetWidth(60);
    second->SetAlign(alLeft);
    // Sits on the form with no alignment, as the counterpart to the two in the row; its caption is
    // cut for the sake of its given place.
    auto *placed = new TButton(&form);
    placed->SetCaption(QStringLiteral("Remove Sailing Document"));
    placed->SetBounds(8, 100, 60, 25);
    form.show();
    QCoreApplication::processEvents();
    const QFontMetrics fm(first->font());
    QVERIFY(first->Width() >= fm.horizontalAdvance(first->Caption()));
    QVERIFY(second->Width() >= fm.horizontalAdvance(second->Caption()));
    // The second button must start where the grown first one ends; growth without a new layout
    // would make them overlap.
    QVERIFY(second->Left() >= first->Left() + first->Width());
    QCOMPARE(placed->Width(), 60);
}

void TestComponents::printDialogOffersCurrentPage_data()
{
    QTest::addColumn<bool>("offer");
    QTest::newRow("offered") << true;
    QTest::newRow("not offered") << false;
}

void TestComponents::printDialogOffersCurrentPage()
{
    // The real dialog, looked at while it runs and then cancelled.
    QFETCH(bool, offer);
    TPrintDialog dialog;
    dialog.SetFromPage(1);
    dialog.SetToPage(5);
    dialog.SetPrintCurrentPage(offer);
    // Neither 0 nor 1, so the last comparison fails if the dialog was never seen.
    int seen = -1;
    QTimer poll;
    // Execute blocks until the dialog closes, so the look and the cancel must come from a timer
    // running in the dialog's own event loop. Ticks before the dialog is up find no QPrintDialog
    // and do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *shown = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            seen = shown->testOption(QAbstractPrintDialog::PrintCurrentPage) ? 1 : 0;
            shown->reject();
        }
    });
    poll.start(20);
    // False because the timer rejected the dialog; the timer has to be started before this call.
    QVERIFY(!dialog.Execute());
    QCOMPARE(seen, offer ? 1 : 0);
}

QTEST_MAIN(TestComponents)
#include "tst_ui_components.moc"
