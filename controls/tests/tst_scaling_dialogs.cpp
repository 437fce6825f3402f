/*
 * Drives the scaled forms, prompts, progress windows and popups as a user would, with real widgets
 * and scripted message boxes. A test that opens a modal dialog first queues a step with onModal()
 * and then makes the blocking call; the step runs inside the dialog's own loop and has to click a
 * button that closes it, or the call does not return. init() resets the shared DPI globals and
 * installs an emptied prompt service before each test and each data row. Forms are made with
 * TForm::Create and released with Free(), and several tests check what is left after that release.
 */
#include "controls/DPIUtil.h"
#include "controls/GetMeANumberDlg.h"
#include "controls/GetMeAStringDlg.h"
#include "controls/ImageButton.h"
#include "controls/ScaledLibraryForm.h"
#include "controls/SelectAllDateRangeDlg.h"
#include "controls/frmProgress.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvProgressPanel.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QScrollArea>
#include <QtTest>

namespace {

/// Runs `step` on the modal dialog once its loop runs; the dialog is found, never waited for.
void onModal(const std::function<void(QWidget *)> &step)
{
    // A zero timer fires only when an event loop runs, so this must be called before the modal
    // call and not after it. The step is captured by copy, because the caller's temporary function
    // object is gone by the time the timer fires.
    QTimer::singleShot(0, qApp, [step] {
        QWidget *dialog = QApplication::activeModalWidget();
        // QVERIFY returns from the lambda and not from the test. A missing dialog is recorded as a
        // failure and the step is skipped.
        QVERIFY(dialog);
        step(dialog);
    });
}

template <class T> T *child(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    // QVERIFY needs a void function, so a missing child ends the whole program here. Callers can
    // therefore use the result without a null check.
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

class TestScalingDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstShowScalesOnce();
    void savedModeStillScalesGlyphs();
    void inputQuery_data();
    void inputQuery();
    void integerPrompt_data();
    void integerPrompt();
    void stringPromptForcedInput();
    void stringPromptEmptyAllowed();
    void datePrompt();
    void datePromptTwoDigitYear_data();
    void datePromptTwoDigitYear();
    void progressLayouts_data();
    void progressLayouts();
    void progressCancelledDuringLoop();
    void progressPanelTitleFollowsCaption();
    void popupReturnsBorrowedControls();
    void popupIgnoresMissingControlAndKeepsButtonWidth();
    void popupScalesControlOnce();
    void popupFocusesFirstEditOfARow();
    void scaleFormSizesToolBarOnce_data();
    void scaleFormSizesToolBarOnce();
    void appWindowFontsReadBack_data();
    void appWindowFontsReadBack();
    void imageButtonGlyph_data();
    void imageButtonGlyph();

private:
    // Registered by address in init(), so it has to live as long as the tests run; as a member of
    // the test object it does.
    ScriptedPromptService m_prompts;
};

void TestScalingDialogs::init()
{
    InitializeDPIUtil();
    SetDPIVariablesUpdater(nullptr);
    DPIMode = dmWindows;
    AdditionalZoomPercent = 100;
    ImageMode = 0;
    ActualWindowsDPI = OriginalWindowsDPI = 96;
    // Drops the messages and expectations of the previous test, so that the counts checked later
    // start from zero.
    m_prompts.clear();
    SetPromptService(&m_prompts);
}

void TestScalingDialogs::firstShowScalesOnce()
{
    DPIMode = dmAdditional;
    AdditionalZoomPercent = 150;
    auto *form = TForm::Create<TScaledLibraryForm>(nullptr);
    // The scaled design is wider than the test screen, so it scrolls in a window cut to fit.
    auto designWidth = [form] {
        // The minimum width of the scrolled content is the scaled design width. Without a scroll
        // area the client width is the same measure.
        return form->ScrollArea() ? form->ScrollArea()->widget()->minimumWidth()
                                  : form->ClientWidth();
    };
    form->Show();
    // The design is 635 wide, and 635 * 1.5 = 952.5.
    QCOMPARE(designWidth(), 952); // 952.5 to even
    // The tag remembers the applied percentage. The second Show() finds it equal to the current
    // one and does not scale; otherwise the width would grow to 952 * 1.5 = 1428.
    QCOMPARE(form->Tag(), 150);
    form->Hide();
    form->Show();
    QCOMPARE(designWidth(), 952);
    form->Free();
}

void TestScalingDialogs::savedModeStillScalesGlyphs()
{
    // In this mode the form keeps its size while its button glyphs still follow the density, so
    // the two are checked separately.
    DPIMode = dmSaved;
    ActualWindowsDPI = 144;
    auto *form = TForm::Create<TScaledLibraryForm>(nullptr);
    auto *button = new TBitBtn(form);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    button->SetGlyph(glyph);
    form->Show();
    QCOMPARE(form->ClientWidth(), 635);
    // 16 * 144 / 96 = 24, although the client width above is still the unscaled 635.
    QCOMPARE(button->Glyph().width(), 24);
    form->Free();
}

void TestScalingDialogs::inputQuery_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("value");
    QTest::newRow("upper case") << true << true << true << "START ABC";
    QTest::newRow("as typed") << false << true << true << "startabc";
    // The value cell is not used for this row; a cancelled prompt is compared with the text that
    // was passed in.
    QTest::newRow("cancel keeps value") << true << false << false << "start";
}

void TestScalingDialogs::inputQuery()
{
    QFETCH(bool, upper);
    QFETCH(bool, ok);
    onModal([ok](QWidget *dialog) {
        auto *edit = child<TEdit>(dialog, "Edit");
        QCOMPARE(edit->MaxLength(), 255);
        // Moves the cursor behind the existing text, so the typed letters are appended to it.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        // The click ends the modal loop, and only then does ScaledInputQuery return to the test.
        child<TButton>(dialog, ok ? "OKButton" : "CancelButton")->Click();
    });
    QString value = QStringLiteral("start");
    // The trailing space separates the words, so typing "abc" gives "start abc" and then "START
    // ABC".
    if (upper)
        value = QStringLiteral("start ");
    const bool result =
        ScaledInputQuery(QStringLiteral("Confirm"), QStringLiteral("Type it:"), value, upper);
    QTEST(result, "result");
    // After Cancel the variable must hold exactly the original text, with neither the typed
    // letters nor a change to upper case.
    if (!ok)
        QCOMPARE(value, upper ? QStringLiteral("start ") : QStringLiteral("start"));
    else
        QTEST(value, "value");
}

void TestScalingDialogs::integerPrompt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("value");
    // 7.9 is entered and 7 is returned; rounding would have given 8.
    QTest::newRow("OK truncates") << "OKButton" << true << 7;
    // "OK to All" reports false and leaves the number at 3, just as Cancel does in the next row.
    QTest::newRow("OK to All") << "AllButton" << false << 3;
    QTest::newRow("Cancel") << "CancelButton" << false << 3;
}

void TestScalingDialogs::integerPrompt()
{
    QFETCH(QString, button);
    onModal([button](QWidget *dialog) {
        // The global pointer refers to the dialog only while it is open. The last check of this
        // test expects it to be null again once the call has returned.
        QCOMPARE(GetMeANumberDlg, dialog);
        QCOMPARE(GetMeANumberDlg->Messagelabel->Caption(), QStringLiteral("How many?"));
        QVERIFY(GetMeANumberDlg->AllButton->isVisible());
        QVERIFY(!GetMeANumberDlg->AllRadio->isVisible());
        // A whole number shows without decimals, a fraction without trailing zeros.
        QCOMPARE(GetMeANumberDlg->TargetSpin->text(), QStringLiteral("3"));
        GetMeANumberDlg->TargetSpin->setValue(7.9);
        QCOMPARE(GetMeANumberDlg->TargetSpin->text(), QStringLiteral("7.9"));
        // The object name comes from the data row, so one step serves all three ways of closing
        // the dialog.
        child<TBitBtn>(dialog, button.toLatin1().constData())->Click();
    });
    int value = 3;
    QTEST(GetMeAnInteger(value, 0, 100, false, true, true, QStringLiteral("How many?"),
                         QStringLiteral("Copies"), 0),
          "result");
    QTEST(value, "value");
    QVERIFY(!GetMeANumberDlg);
}

void TestScalingDialogs::stringPromptForcedInput()
{
    // The expected message has to be queued before the dialog opens, since the refusal happens
    // inside the nested modal loop.
    m_prompts.expectMessage(mrOk, QStringLiteral("Please entered required information"));
    onModal([](QWidget *dialog) {
        QCOMPARE(GetMeAStringDlg->Edit1->PasswordChar(), QStringLiteral("*"));
        // The edit is still empty, so this click brings up the message instead of closing the
        // dialog.
        GetMeAStringDlg->Button1->Click();
        // Still open after the refusal: type and confirm.
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(GetMeAStringDlg->Edit1, QStringLiteral("secret"));
        GetMeAStringDlg->Button1->Click();
    });
    QString value;
    QVERIFY(GetMeAFrikkenString(QStringLiteral("Password"), QStringLiteral("Enter it"), value, true,
                                false, true, QString()));
    QCOMPARE(value, QStringLiteral("secret"));
    // Exactly one message shows that the first click was refused and the second one accepted.
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void TestScalingDialogs::stringPromptEmptyAllowed()
{
    onModal([](QWidget *) { GetMeAStringDlg->Button1->Click(); });
    QString value;
    QVERIFY(GetMeAFrikkenString(QStringLiteral("Name"), QStringLiteral("Name?"), value, false, true,
                                false, QString()));
    QVERIFY(value.isEmpty());
    // With empty input allowed, OK closes the dialog at once and no message appears.
    QVERIFY(m_prompts.messageTexts().isEmpty());

    // A queued step runs a single time, so the second dialog needs one of its own.
    onModal([](QWidget *) { GetMeAStringDlg->Button2->Click(); });
    value = QStringLiteral("kept");
    QVERIFY(!GetMeAFrikkenString(QStringLiteral("Name"), QStringLiteral("Name?"), value, false,
                                 true, false, QString()));
    QCOMPARE(value, QStringLiteral("kept"));
}

void TestScalingDialogs::datePrompt()
{
    // All Dates with both pickers empty is a valid answer.
    TDateTime start = 0;
    TDateTime end = 0;
    bool all = true;
    onModal([](QWidget *) {
        // A start value of zero is shown as a blank picker, and blank pickers come back as zero
        // below.
        QVERIFY(SelectAllDateRangeDlg->StartDateEdit->IsBlank());
        QVERIFY(SelectAllDateRangeDlg->EndDateEdit->text().trimmed().isEmpty());
        SelectAllDateRangeDlg->BitBtn1->Click();
    });
    QVERIFY(GetMeAllOrSelectedDates(start, end, all, true));
    QVERIFY(all);
    QCOMPARE(double(start), 0.0);
    QCOMPARE(double(end), 0.0);

    // A range needs both ends; a picker change chooses "Only Dates:".
    m_prompts.expectMessage(mrOk, QStringLiteral("Selected date range is required"));
    onModal([](QWidget *dialog) {
        SelectAllDateRangeDlg->StartDateEdit->setDate(QDate(2024, 1, 31));
        QVERIFY(SelectAllDateRangeDlg->rbselected->Checked());
        // The end date is still missing, so this click is refused with the message queued above.
        // The dialog must stay open for the second date.
        SelectAllDateRangeDlg->BitBtn1->Click();
        QVERIFY(dialog->isVisible());
        SelectAllDateRangeDlg->EndDateEdit->setDate(QDate(2024, 3, 31));
        SelectAllDateRangeDlg->BitBtn1->Click();
    });
    QVERIFY(GetMeAllOrSelectedDates(start, end, all, true));
    QVERIFY(!all);
    QCOMPARE(start.toDate(), QDate(2024, 1, 31));
    QCOMPARE(end.toDate(), QDate(2024, 3, 31));
    QCOMPARE(m_prompts.unexpectedCount(), 0);

    // Cancel changes nothing.
    onModal([](QWidget *) { SelectAllDateRangeDlg->BitBtn2->Click(); });
    // The previous answer left this false. Setting it to true makes a change by the cancelled
    // dialog visible.
    all = true;
    QVERIFY(!GetMeAllOrSelectedDates(start, end, all, false));
    QVERIFY(all);
    QCOMPARE(start.toDate(), QDate(2024, 1, 31));
}

// Two-digit years fall into the window from 1950 to 2049, which is why 49 and 50 land a century
// apart. A year typed with four digits is outside this rule, so 1949 stays.
void TestScalingDialogs::datePromptTwoDigitYear_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("year");
    QTest::newRow("49 is the next century") << QStringLiteral("49") << 2049;
    QTest::newRow("50 starts the window") << QStringLiteral("50") << 1950;
    QTest::newRow("99") << QStringLiteral("99") << 1999;
    QTest::newRow("one digit") << QStringLiteral("7") << 2007;
    QTest::newRow("four digits stay") << QStringLiteral("1949") << 1949;
}

void TestScalingDialogs::datePromptTwoDigitYear()
{
    QFETCH(QString, typed);
    QFETCH(int, year);
    // Both dates are given, so only the year section is typed over. The 15 March of the start date
    // has to survive the change.
    TDateTime start = TDateTime::fromDate(QDate(2020, 3, 15));
    TDateTime end = TDateTime::fromDate(QDate(2020, 12, 31));
    bool all = false;
    onModal([typed](QWidget *) {
        TDateTimePicker *picker = SelectAllDateRangeDlg->StartDateEdit;
        picker->setFocus();
        // Sends the typed digits to the year and not to the day or month.
        picker->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(picker, typed);
        // Leaving the picker completes the year.
        SelectAllDateRangeDlg->EndDateEdit->setFocus();
        SelectAllDateRangeDlg->BitBtn1->Click();
    });
    QVERIFY(GetMeAllOrSelectedDates(start, end, all, true));
    QCOMPARE(start.toDate(), QDate(year, 3, 15));
    QCOMPARE(end.toDate(), QDate(2020, 12, 31));
}

void TestScalingDialogs::progressLayouts_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("withComment");
    QTest::addColumn<int>("barWithComment");
    QTest::newRow("96") << 96 << 67 << 160 << 104;
    // Each size is the 96 DPI one times 1.5: 67 becomes 100.5 and rounds to the even 100, 160
    // becomes 240 and 104 becomes 156.
    QTest::newRow("144") << 144 << 100 << 240 << 156;
}

void TestScalingDialogs::progressLayouts()
{
    QFETCH(int, dpi);
    // Set before the form is created, so that creation and the first show both see this density.
    ActualWindowsDPI = dpi;
    auto *progress = TForm::Create<TfrmProgress>(nullptr);
    progress->Show();
    QTEST(progress->ClientHeight(), "plain");
    QCOMPARE(progress->ProgressBar1->Top(), ScaleInteger(12));
    QVERIFY(!progress->CommentsLabel->isVisible());
    progress->SetComment(QStringLiteral("Creating automatic charges - 1 of 3"));
    QTEST(progress->ClientHeight(), "withComment");
    QTEST(progress->ProgressBar1->Top(), "barWithComment");
    QVERIFY(progress->CommentsLabel->isVisible());
    // An emptied comment does not shrink the window again; it keeps the height it grew to.
    progress->SetComment(QString());
    QTEST(progress->ClientHeight(), "withComment");
    progress->Free();
}

void TestScalingDialogs::progressCancelledDuringLoop()
{
    auto *progress = TForm::Create<TfrmProgress>(nullptr);
    progress->SetCanCancel(true);
    progress->SetMax(10000);
    progress->Show();
    QVERIFY(progress->bbClose->isVisible());
    // The button has to lie wholly inside the client area, not merely be flagged as visible.
    QVERIFY(progress->bbClose->y() + progress->bbClose->height() <= progress->ClientHeight());
    // The user's click is an event that reaches the dialog only while the loop lets events run.
    QTimer::singleShot(0, progress->bbClose, [progress] { progress->bbClose->Click(); });
    int done = 0;
    // The queued click is delivered by the first ProcessMessages call, at i = 50. The loop
    // condition then sees the cancellation before step 51, so both the counter and the position
    // end at 50.
    for (int i = 1; i <= 10000 && !progress->Cancelled(); ++i) {
        progress->SetPosition(i);
        done = i;
        if (i % 50 == 0)
            Application->ProcessMessages();
    }
    QVERIFY(progress->Cancelled());
    QCOMPARE(done, 50);
    QCOMPARE(progress->GetPosition(), 50);
    progress->Free();

    // Closing the window cancels too.
    progress = TForm::Create<TfrmProgress>(nullptr);
    progress->Show();
    progress->Close();
    QVERIFY(progress->Cancelled());
    progress->Free();
}

void TestScalingDialogs::progressPanelTitleFollowsCaption()
{
    TzbvProgressPanel panel;
    QCOMPARE(panel.Width(), 150);
    QCOMPARE(panel.TitleHeight(), 25);
    panel.SetCaption(QStringLiteral("Importing members"));
    panel.SetMax(10);
    panel.SetPosition(4);
    panel.SetComment(QStringLiteral("Row 4"));
    // Renders the panel into a pixmap, so its painting code runs although the panel is never
    // shown.
    panel.grab();
    QCOMPARE(panel.TitlePanel()->Caption(), QStringLiteral("Importing members"));
    QCOMPARE(panel.ProgressBar->Position(), 4);
    QCOMPARE(panel.CommentsLabel()->Caption(), QStringLiteral("Row 4"));
}

void TestScalingDialogs::popupReturnsBorrowedControls()
{
    auto *form = TForm::Create<TForm>(nullptr);
    auto *edit = new TEdit(form);
    edit->setObjectName(QStringLiteral("NameEdit"));
    auto *check = new TCheckBox(form);
    check->SetCaption(QStringLiteral("Active"));
    auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
    popup->SetCaption(QStringLiteral("New user"));
    // Adding the edit moves it to a new parent inside the popup and marks it with tag 99. The form
    // is only its lender and gets it back later.
    popup->AddQuestion(QStringLiteral("User name:"), edit);
    popup->AddCheckBox(check);
    popup->AddText(QStringLiteral("The user gets the default role."));
    QCOMPARE(edit->Tag(), 99);
    QVERIFY(edit->parentWidget() != form);
    onModal([edit, popup](QWidget *) {
        QTest::keyClicks(edit, QStringLiteral("jsmith"));
        popup->btnOK->Click();
    });
    QCOMPARE(popup->ShowModal(), mrOk);
    // Freeing the popup must hand the controls back and not delete them with its own children. The
    // checks that follow would otherwise touch deleted objects.
    popup->Free();
    QCOMPARE(edit->parentWidget(), form);
    QCOMPARE(check->parentWidget(), form);
    // A returned control stays hidden, so it does not turn up on the lending form; the text typed
    // into it is kept.
    QVERIFY(edit->isHidden());
    QCOMPARE(edit->Text(), QStringLiteral("jsmith"));
    // Freed last, since the edit and the check box are its children again.
    form->Free();
}

void TestScalingDialogs::popupIgnoresMissingControlAndKeepsButtonWidth()
{
    auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
    const int height = popup->ControlsPanelHeight;
    popup->AddQuestion(QStringLiteral("Nothing"), nullptr);
    // A null control adds no row at all, not even one for its caption, so the panel height does
    // not move.
    QCOMPARE(popup->ControlsPanelHeight, height);
    auto *form = TForm::Create<TForm>(nullptr);
    auto *check = new TCheckBox(form);
    // Much narrower than the two buttons together, so here the buttons decide the width that
    // SizeIt() has to reach.
    check->resize(20, 17);
    popup->AddCheckBox(check);
    popup->SizeIt();
    QVERIFY(popup->ClientWidth() >=
            popup->btnOK->Width() + popup->btnCancel->Width() + popup->MarginValue());
    QCOMPARE(popup->MarginValue(), 10);
    popup->Free();
    form->Free();
}

void TestScalingDialogs::popupScalesControlOnce()
{
    DPIMode = dmAdditional;
    AdditionalZoomPercent = 150;
    auto *form = TForm::Create<TForm>(nullptr);
    auto *edit = new TEdit(form);
    edit->resize(100, 20);
    // The same edit goes through two popups. The first takes it from 100 to 150 and sets tag 100;
    // the second finds that tag and leaves the width alone, where scaling again would give 225.
    for (int round = 0; round < 2; ++round) {
        auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
        popup->SetScaleAddedControls(true);
        popup->AddQuestion(QStringLiteral("Name:"), edit);
        QCOMPARE(edit->Width(), 150);
        QCOMPARE(edit->Tag(), 100);
        popup->Free();
    }
    form->Free();
}

void TestScalingDialogs::popupFocusesFirstEditOfARow()
{
    // A file-name question is a row holding the edit and its browse button: typing right after
    // the dialog opens must land in the edit.
    auto *row = new QWidget;
    auto *edit = new TEdit(row);
    auto *browse = new TButton(row);
    browse->SetCaption(QStringLiteral("..."));
    auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
    popup->AddQuestion(QStringLiteral("File name:"), row);
    QWidget *focused = nullptr;
    onModal([&focused, popup](QWidget *) {
        // Focus is read while the dialog is still open, because closing it can move the focus
        // elsewhere.
        focused = popup->focusWidget();
        popup->btnCancel->Click();
    });
    popup->ShowModal();
    QCOMPARE(focused, edit);
    popup->Free();
    // The row was created without a parent and outlives the popup that borrowed it, so the test
    // deletes it, and its two children go with it.
    delete row;
}

// The main function and the moc include may stand before the remaining test bodies: moc works from
// the slots declared in the class, not from their definitions.
QTEST_MAIN(TestScalingDialogs)
#include "tst_scaling_dialogs.moc"

void TestScalingDialogs::scaleFormSizesToolBarOnce_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("newDPI");
    QTest::addColumn<int>("oldDPI");
    QTest::addColumn<int>("expected");
    // 29 * 1.5 = 43.5 goes to the even 44. Scaling the tool bar a second time would give 66.
    QTest::newRow("150 percent") << 29 << 150 << 100 << 44;
    QTest::newRow("96 to 144 DPI") << 22 << 144 << 96 << 33;
    // 44 * 100 / 150 = 29.33 becomes 29, the height the first row started from.
    QTest::newRow("back down") << 44 << 100 << 150 << 29;
}

void TestScalingDialogs::scaleFormSizesToolBarOnce()
{
    QFETCH(int, height);
    QFETCH(int, newDPI);
    QFETCH(int, oldDPI);
    QFETCH(int, expected);
    auto *form = TForm::Create<TForm>(nullptr);
    auto *toolBar = new TToolBar(form);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setGeometry(0, 0, 200, height);
    // The new density comes first and the old one second; swapped arguments would shrink the bar
    // instead of enlarging it.
    ScaleForm(form, newDPI, oldDPI);
    QCOMPARE(toolBar->height(), expected);
    form->Free();
}

void TestScalingDialogs::appWindowFontsReadBack_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("menu");
    QTest::newRow("100 percent") << int(dmAdditional) << 100 << 9 << 9;
    // 9 * 1.5 = 13.5 rounds to the even 14 for hints, while the menu font stops at 13.
    QTest::newRow("150 percent") << int(dmAdditional) << 150 << 14 << 13;
    QTest::newRow("200 percent, menu capped") << int(dmAdditional) << 200 << 18 << 13;
    QTest::newRow("saved mode leaves them") << int(dmSaved) << 200 << 7 << 7;
}

void TestScalingDialogs::appWindowFontsReadBack()
{
    QFETCH(int, mode);
    QFETCH(int, percent);
    QFETCH(int, hint);
    QFETCH(int, menu);
    QFont start = QApplication::font();
    // 7 is not a result of any scaling row, so a font that was left alone can be told from one
    // that was set.
    start.setPointSize(7);
    Screen->SetHintFont(start);
    Screen->SetMenuFont(start);
    DPIMode = TzbvDPIMode(mode);
    AdditionalZoomPercent = percent;
    SetAppWindowFonts(96, 96);
    QCOMPARE(Screen->HintFont().pointSize(), hint);
    QCOMPARE(Screen->MenuFont().pointSize(), menu);
}

void TestScalingDialogs::imageButtonGlyph_data()
{
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("width");   // of the glyph afterwards; 0 for none
    QTest::addColumn<QRgb>("colour"); // of its first pixel
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    // Stretching by 150 / 100 turns the 16 pixel glyph into 24 and keeps its own red.
    QTest::newRow("legacy stretches") << int(imLegacy) << 0 << 24 << red;
    QTest::newRow("legacy, tag above 10000 kept") << int(imLegacy) << 10001 << 16 << red;
    // Tag 5001 is list 5, image 1. That is the second image put into the list below, the blue one.
    QTest::newRow("extended takes the list image") << int(imExtended) << 5001 << 24 << blue;
    QTest::newRow("extended, tag 0 kept") << int(imExtended) << 0 << 16 << red;
    QTest::newRow("extended, negative tag kept") << int(imExtended) << -5 << 16 << red;
    // No list is registered under number 7, so the glyph is removed instead of kept. The colour
    // cell is not read when the width is 0.
    QTest::newRow("extended, missing list clears") << int(imExtended) << 7001 << 0 << red;
    QTest::newRow("extended, no list number clears") << int(imExtended) << 1 << 0 << red;
    QTest::newRow("web style kept") << int(imWebStyle) << 5001 << 16 << red;
}

void TestScalingDialogs::imageButtonGlyph()
{
    QFETCH(int, imageMode);
    QFETCH(int, tag);
    QFETCH(int, width);
    QFETCH(QRgb, colour);
    TImageList list;
    list.SetWidth(24);
    list.SetHeight(24);
    // The order fixes the indexes: green is image 0 and blue is image 1. Taking the wrong index
    // would show as green.
    for (const QColor c : {Qt::green, Qt::blue}) {
        QPixmap image(24, 24);
        image.fill(c);
        list.Add(image);
    }
    list.SetTag(iltTButtonCommon);
    // A global array now points to a local list. The 24 pixel slot is the one that fits 150
    // percent, which is 144 DPI.
    ImageListArray[iltTButtonCommon][is24] = &list;
    ImageMode = imageMode;
    auto *form = TForm::Create<TForm>(nullptr);
    auto *button = new TImageButton(form);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    button->SetGlyph(glyph);
    button->SetTag(tag);
    SetAllButtonGlyphs(form, 150, 100);
    // Cleared before the first comparison: a failing QCOMPARE leaves the function at once, and the
    // array would keep the address of a destroyed list.
    ImageListArray[iltTButtonCommon][is24] = nullptr;
    QCOMPARE(button->Glyph().width(), width);
    if (width > 0) {
        QCOMPARE(button->NumGlyphs(), 1);
        // Samples the middle of the glyph, pixel 12,12 for a width of 24, to see which picture the
        // button ended up with.
        QCOMPARE(button->Glyph().toImage().pixel(width / 2, width / 2), colour);
    }
    form->Free();
}
