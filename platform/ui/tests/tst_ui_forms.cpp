/*
 * Creates, shows, activates, closes and frees forms under a new MDI main window for each test, and
 * checks the order of their events, their lifetime, modal results, input hooks and scrolling. The
 * helper forms log or count what reaches them, and the tests compare those records with the exact
 * sequence expected. Prompts are answered by script, so an answer must be queued before the call
 * that raises the question. Closing and window state changes may finish only in the event loop, so
 * the tests process events before checking the result.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QVBoxLayout>
#include <QtTest>

namespace {

/// A child window as feature forms are: built in the constructor, finished in FormCreate.
class TMemberForm : public TForm
{
    Q_OBJECT

public:
    explicit TMemberForm(QWidget *owner) : TForm(owner)
    {
        SetFormStyle(fsMDIChild);
        SetCaption("Members");
        edtName = new TEdit(this);
        edtName->SetName("edtName");
    }

    TEdit *edtName;
    // Records the virtual calls in order, so a test can tell a missing or repeated FormCreate or
    // FormShow from a correct one.
    QStringList log;
    bool askOnClose = false;

protected:
    void FormCreate() override
    {
        TForm::FormCreate();
        log << "FormCreate";
    }
    // Does not call the base, yet tests that set OnShow on this form still expect that event, so
    // the event must not depend on this override.
    void FormShow() override { log << "FormShow"; }
    void FormCloseQuery(bool &CanClose) override
    {
        // Only Cancel keeps the form open; Yes and No both let it close. When askOnClose is false,
        // CanClose keeps the value it came in with.
        if (askOnClose)
            CanClose = MessageDlg("Save changes?", mtConfirmation, mbYesNoCancel) != mrCancel;
    }
    // Closing destroys the form, so tests that close one watch it through a QPointer and do not
    // use the raw pointer afterwards.
    void FormClose(TCloseAction &Action) override { Action = caFree; }
};

// A second child class, so lookups by class have something to tell apart from TMemberForm.
class TOtherForm : public TForm
{
    Q_OBJECT

public:
    explicit TOtherForm(QWidget *owner) : TForm(owner) { SetFormStyle(fsMDIChild); }
};

/// A modal dialog with OK and Cancel buttons.
class TAskForm : public TForm
{
    Q_OBJECT

public:
    explicit TAskForm(QWidget *owner = nullptr) : TForm(owner)
    {
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        btnOK = new TButton(this);
        btnOK->SetCaption("OK");
        // Clicking the button passes this value to the form, which ends ShowModal with it.
        btnOK->SetModalResult(mrOk);
        // Enter triggers this button even while another control has the focus; SetCancel below
        // does the same for Escape.
        btnOK->SetDefault(true);
        btnCancel = new TButton(this);
        btnCancel->SetCaption("Cancel");
        btnCancel->SetModalResult(mrCancel);
        btnCancel->SetCancel(true);
        // Moves Cancel clear of OK, which keeps its initial position, so a simulated click lands
        // on the intended button.
        btnCancel->SetLeft(100);
    }
    TButton *btnOK;
    TButton *btnCancel;
};

/// Follows the application's focus as some feature forms do, and counts the calls that reach
/// it after its destructor began.
class TFocusFollowerForm : public TForm
{
    Q_OBJECT

public:
    // The counter is held by reference because it is read after the form is gone; it must outlive
    // the form.
    TFocusFollowerForm(QWidget *owner, int &lateCalls) : TForm(owner), m_lateCalls(lateCalls)
    {
        SetFormStyle(fsMDIChild);
        edtName = new TEdit(this);
        // Having this as the context object ends the connection only in QObject's destructor,
        // which runs after the derived ones. A focus change in between could still get here, and
        // that is what the flag detects.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *) {
            if (m_destroying)
                ++m_lateCalls;
        });
    }
    // A derived destructor's body runs before the base destructors, so the flag is set before
    // TForm starts taking down its controls.
    ~TFocusFollowerForm() override { m_destroying = true; }

    TEdit *edtName;

private:
    int &m_lateCalls;
    bool m_destroying = false;
};

} // namespace

class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoPhaseCreation();
    void childFormOpensInMdiAreaAndIsFoundByClass();
    void childShowsOnceThroughMaximiseAndRestore();
    void closeQueryAnsweredByScriptedPrompt();
    void showModalEndsWithModalResult();
    void showModalByButtons_data();
    void showModalByButtons();
    void modalOnCloseCanRefuse();
    void activeFormFollowsFocus();
    void keyPreviewSeesKeysFirst();
    void waitCursorRestores();
    void applicationHintAndMessageHooks();
    void formGuardFreesOnce_data();
    void formGuardFreesOnce();
    void applicationSignalsStopAtTheFormsDestructor();
    void largerDesignScrollsInAWindowThatFits_data();
    void largerDesignScrollsInAWindowThatFits();
    void scrolledLayoutKeepsItsMinimum();

private:
    TForm *m_main = nullptr;
    ScriptedPromptService m_prompts;
};

// Runs before every test function and every data row, so each starts with an empty main window and
// no prompts left over.
void TestForms::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_main = TForm::Create<TForm>();
    m_main->SetFormStyle(fsMDIForm);
    m_main->SetCaption("Main");
    m_main->resize(800, 600);
    Application->SetMainForm(m_main);
    m_main->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TestForms::cleanup()
{
    // Child forms that a test leaves open, such as the TOtherForm in the class lookup test, go
    // with the main form that owns them.
    m_main->Free();
    m_main = nullptr;
    SetPromptService(nullptr);
}

void TestForms::twoPhaseCreation()
{
    QStringList seen;
    TFormClass formClass = FormClass<TMemberForm>();
    QCOMPARE(formClass.ClassName, QStringLiteral("TMemberForm"));
    // Registration must come first: the lookup by name below finds only registered classes.
    RegisterFormClass(formClass);
    TForm *form = CreateFormOf(FindFormClass("TMemberForm"), m_main);
    auto *member = qobject_cast<TMemberForm *>(form);
    QVERIFY(member);
    // The second phase has already run when CreateFormOf returns, exactly once, and the form has
    // not been shown.
    QCOMPARE(member->log, QStringList{"FormCreate"});
    QCOMPARE(member->Owner(), m_main);
    QVERIFY(!FindFormClass("TNoSuchForm"));
    // An unknown name gives an empty class, which tests false; creating from it throws and does
    // not return null.
    QVERIFY_THROWS_EXCEPTION(Exception, CreateFormOf(FindFormClass("TNoSuchForm"), m_main));
    member->Free();
}

void TestForms::childFormOpensInMdiAreaAndIsFoundByClass()
{
    auto *member = TForm::Create<TMemberForm>(m_main);
    member->SetName("MemberForm");
    auto *other = TForm::Create<TOtherForm>(m_main);
    // Nothing is shown yet, so both no match and this instance are accepted; a different form is
    // not.
    QVERIFY(!Screen->FindForm<TMemberForm>() || Screen->FindForm<TMemberForm>() == member);

    // The form sits in its frame in the area, and the area's font reaches its controls.
    QFont areaFont = m_main->ClientArea()->font();
    // The larger size differs from the default, so finding it in the edit below proves that the
    // font was inherited from the area.
    areaFont.setPointSize(areaFont.pointSize() + 3);
    m_main->ClientArea()->setFont(areaFont);
    member->Show();
    other->Show();
    QVERIFY(member->SubWindow());
    QCOMPARE(member->SubWindow()->mdiArea(), m_main->ClientArea());
    QCOMPARE(member->SubWindow()->widget(), member);
    QCOMPARE(member->parentWidget(), member->SubWindow());
    QVERIFY(!member->isWindow());
    QVERIFY(member->edtName->isVisible());
    QCOMPARE(member->edtName->font().pointSize(), areaFont.pointSize());
    QCOMPARE(m_main->MDIChildCount(), 2);
    QCOMPARE(member->log, (QStringList{"FormCreate", "FormShow"}));

    QCOMPARE(Screen->FindForm("TMemberForm"), member);
    QCOMPARE(Screen->FindForm<TOtherForm>(), other);
    QCOMPARE(Screen->FindForm("TMissingForm"), nullptr);
    QCOMPARE(FindComponentIn(m_main, "MemberForm"), member);
    // A second form of the same name under the same owner is refused, as are bad names.
    auto *second = TForm::Create<TMemberForm>(m_main);
    // Differs from "MemberForm" only in case, so names are compared without regard to case. The
    // name on the next line is refused because it starts with a digit.
    QVERIFY_THROWS_EXCEPTION(Exception, second->SetName("memberform"));
    QVERIFY_THROWS_EXCEPTION(Exception, second->edtName->SetName("2nd"));
    second->Free();

    // Showing again brings the open instance forward rather than making another.
    member->BringToFront();
    QCOMPARE(m_main->ActiveMDIChild(), member);

    // An MDI child that chooses caFree is gone after closing.
    bool destroyed = false;
    member->OnDestroy = [&destroyed](TObject *) { destroyed = true; };
    // Becomes null when the form is destroyed, so the check after closing does not touch a
    // dangling pointer.
    QPointer<TMemberForm> watch(member);
    member->Close();
    QCoreApplication::processEvents();
    QVERIFY(!watch);
    QVERIFY(destroyed);
    QCOMPARE(Screen->FindForm("TMemberForm"), nullptr);
    // Two children were open and only the member form was closed, so the other one remains.
    QCOMPARE(m_main->MDIChildCount(), 1);
}

void TestForms::childShowsOnceThroughMaximiseAndRestore()
{
    auto *member = TForm::Create<TMemberForm>(m_main);
    QStringList shows;
    member->OnShow = [&shows](TObject *) { shows << "OnShow"; };
    member->OnHide = [&shows](TObject *) { shows << "OnHide"; };
    member->Show();
    QVERIFY(QTest::qWaitForWindowExposed(member));
    // Maximising, restoring and minimising the window, by the frame's buttons or through
    // WindowState, neither shows nor hides the form again: its first-show work stays done.
    member->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    member->SubWindow()->showNormal();
    QCoreApplication::processEvents();
    member->SetWindowState(wsMaximized);
    QCoreApplication::processEvents();
    QCOMPARE(member->WindowState(), wsMaximized);
    member->SetWindowState(wsNormal);
    member->SubWindow()->showMinimized();
    QCoreApplication::processEvents();
    member->Show();
    QCoreApplication::processEvents();
    // The Show() on the minimised form above must not add a second FormShow either.
    QCOMPARE(member->log, (QStringList{"FormCreate", "FormShow"}));
    QCOMPARE(shows, QStringList{"OnShow"});
    // Hidden and shown again, it is shown anew.
    member->Hide();
    member->Show();
    QCOMPARE(member->log, (QStringList{"FormCreate", "FormShow", "FormShow"}));
    QCOMPARE(shows, (QStringList{"OnShow", "OnHide", "OnShow"}));
    member->Free();
}

void TestForms::closeQueryAnsweredByScriptedPrompt()
{
    auto *member = TForm::Create<TMemberForm>(m_main);
    member->askOnClose = true;
    member->Show();
    QPointer<TMemberForm> watch(member);

    // Cancel sets CanClose to false, so the form has to survive this close with its pointer still
    // valid.
    m_prompts.expectMessage(mrCancel, "Save changes?");
    member->Close();
    QCoreApplication::processEvents();
    QVERIFY(watch);
    QVERIFY(member->isVisible());

    // No is not Cancel, so the query passes and the caFree action destroys the form.
    m_prompts.expectMessage(mrNo, "Save changes?");
    member->Close();
    QCoreApplication::processEvents();
    QVERIFY(!watch);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QCOMPARE(m_prompts.messageTexts(), (QStringList{"Save changes?", "Save changes?"}));
}

void TestForms::showModalEndsWithModalResult()
{
    TAskForm ask;
    QStringList events;
    ask.OnShow = [&](TObject *) { events << "show"; };
    ask.OnClose = [&](TObject *, TCloseAction &action) {
        events << "close";
        // A modal form is hidden by default, not freed. This one lives on the stack, and the test
        // reads it and shows it again afterwards.
        QCOMPARE(action, caHide);
    };
    // ShowModal blocks until the form has a result, so the timer is started first and fires inside
    // the modal loop.
    QTimer::singleShot(0, &ask, [&ask] { ask.SetModalResult(mrYes); });
    QCOMPARE(ask.ShowModal(), mrYes);
    QVERIFY(!ask.isVisible());
    QCOMPARE(events, (QStringList{"show", "close"}));
    // A hidden form can be shown modally again.
    QTimer::singleShot(0, &ask, [&ask] { ask.Close(); });
    // Closing without setting a result counts as Cancel.
    QCOMPARE(ask.ShowModal(), mrCancel);
}

void TestForms::showModalByButtons_data()
{
    // Zero means a mouse click, with clickOk choosing the button; for any other key clickOk is
    // ignored.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("clickOk");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK clicked") << 0 << true << mrOk;
    QTest::newRow("Cancel clicked") << 0 << false << mrCancel;
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << mrOk;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false << mrCancel;
}

void TestForms::showModalByButtons()
{
    QFETCH(int, key);
    QFETCH(bool, clickOk);
    QFETCH(int, expected);
    TAskForm ask;
    auto *edit = new TEdit(&ask);
    // Placed below the buttons so that it does not cover them. It gets the focus, so Enter and
    // Escape arrive at the edit and must find their way to the default and cancel buttons.
    edit->SetTop(60);
    ask.SetActiveControl(edit);
    QTimer::singleShot(0, &ask, [&] {
        if (key)
            QTest::keyClick(edit, Qt::Key(key));
        else
            QTest::mouseClick(clickOk ? ask.btnOK : ask.btnCancel, Qt::LeftButton);
    });
    QCOMPARE(ask.ShowModal(), expected);
}

void TestForms::modalOnCloseCanRefuse()
{
    TAskForm ask;
    int queries = 0;
    // Refuses the first query and accepts the second: ++queries gives 1, then 2, and only 2 is
    // greater than 1.
    ask.OnCloseQuery = [&queries](TObject *, bool &canClose) { canClose = ++queries > 1; };
    ask.btnOK->OnClick = [&ask](TObject *) {
        // OnClick runs after the button set ModalResult and may still put it back.
        if (ask.ModalResult() == mrOk && !ask.property("clickedOnce").toBool()) {
            // Remembered on the form so that only the first click is put back; later clicks keep
            // mrOk.
            ask.setProperty("clickedOnce", true);
            ask.SetModalResult(mrNone);
        }
    };
    QTimer::singleShot(0, &ask, [&ask] {
        ask.btnOK->Click(); // put back by OnClick
        // Lets a close started by the click run to its end before the next click, so the three
        // attempts stay separate.
        QCoreApplication::processEvents();
        ask.btnOK->Click(); // refused by OnCloseQuery
        QCoreApplication::processEvents();
        QVERIFY(ask.isVisible());
        ask.btnOK->Click(); // closes
    });
    QCOMPARE(ask.ShowModal(), mrOk);
    // Three clicks but two queries: the first click's result was reset to mrNone, so no close was
    // attempted for it.
    QCOMPARE(queries, 2);
}

void TestForms::activeFormFollowsFocus()
{
    auto *first = TForm::Create<TMemberForm>(m_main);
    auto *second = TForm::Create<TOtherForm>(m_main);
    auto *secondEdit = new TEdit(second);
    QStringList events;
    first->OnActivate = [&](TObject *) { events << "first+"; };
    first->OnDeactivate = [&](TObject *) { events << "first-"; };
    second->OnActivate = [&](TObject *) { events << "second+"; };
    int changes = 0;
    // Screen is shared by all tests and this handler refers to a local, so it is cleared again
    // below, before the forms are freed.
    Screen->OnActiveFormChange = [&changes](TObject *) { ++changes; };

    first->Show();
    first->edtName->setFocus();
    // Activation can arrive later through the event loop, so this retries until it does or the
    // time runs out.
    QTRY_COMPARE(Screen->ActiveForm(), first);
    second->Show();
    secondEdit->setFocus();
    QTRY_COMPARE(Screen->ActiveForm(), second);
    QCOMPARE(Screen->ActiveControl(), secondEdit);
    // The list of forms starts with the one active last.
    QCOMPARE(Screen->Forms().first(), second);
    QVERIFY(events.contains("first+"));
    // The form losing the focus hears of it before the form gaining it.
    QVERIFY(events.indexOf("first-") < events.indexOf("second+"));
    // A lower bound, as focus may pass through further changes on its way from one form to the
    // other.
    QVERIFY(changes >= 2);
    Screen->OnActiveFormChange = nullptr;
    first->Free();
    second->Free();
}

void TestForms::keyPreviewSeesKeysFirst()
{
    TForm form;
    auto *edit = new TEdit(&form);
    form.SetKeyPreview(true);
    // The key is passed by reference, and setting it to 0 swallows it. Here that drops Ctrl+F
    // before the edit sees it.
    form.OnKeyDown = [](TObject *, int &key, TShiftState shift) {
        if (key == Qt::Key_F && shift.testFlag(ssCtrl))
            key = 0;
    };
    // A null character swallows the typed one, so "a#b" arrives in the edit as "ab".
    form.OnKeyPress = [](TObject *, QChar &key) {
        if (key == u'#')
            key = QChar();
    };
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit->setFocus();
    QTest::keyClicks(edit, "a#b");
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(edit->Text(), QStringLiteral("ab"));
}

void TestForms::waitCursorRestores()
{
    QCOMPARE(Screen->Cursor(), crDefault);
    {
        TWaitCursor wait;
        QCOMPARE(Screen->Cursor(), crHourGlass);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Each object puts back the cursor it found: crDefault, crHourGlass, crSQLWait, then
            // crHourGlass and crDefault again as the scopes end.
            TWaitCursor inner(crSQLWait);
            QCOMPARE(Screen->Cursor(), crSQLWait);
        }
        QCOMPARE(Screen->Cursor(), crHourGlass);
    }
    QCOMPARE(Screen->Cursor(), crDefault);
    // Qt returns null only when no override is left, so every cursor that was set has also been
    // removed.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestForms::applicationHintAndMessageHooks()
{
    TForm form;
    auto *edit = new TEdit(&form);
    // The part before the bar becomes the tooltip, and the part after it becomes the long hint
    // shown through the status tip.
    edit->SetHint("Last name|The member's family name");
    QCOMPARE(edit->toolTip(), QStringLiteral("Last name"));
    QStringList hints;
    Application->OnHint = [&hints](TObject *) { hints << Application->Hint(); };
    // Sends the event Qt itself would send for a status tip; Application->Hint() must already hold
    // the new text when OnHint runs.
    QStatusTipEvent tip(edit->statusTip());
    QCoreApplication::sendEvent(edit, &tip);
    QCOMPARE(hints, QStringList{"The member's family name"});

    // The message hook sees input first and can swallow it (the idle timer's key reset).
    int keys = 0;
    Application->OnMessage = [&keys](QObject *, QEvent *event, bool &handled) {
        if (event->type() == QEvent::KeyPress) {
            ++keys;
            // Marks only Z as handled, so the edit receives "ab" while the counter still reaches
            // 3.
            handled = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Z;
        }
    };
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit->setFocus();
    QTest::keyClicks(edit, "azb");
    QCOMPARE(edit->Text(), QStringLiteral("ab"));
    QCOMPARE(keys, 3);
    // Both hooks refer to locals of this test and Application outlives it, so they are removed
    // before returning.
    Application->OnMessage = nullptr;
    Application->OnHint = nullptr;

    Application->SetHintPause(800);
    // The pause is read back through the application style, where Qt looks up the tooltip delay,
    // in milliseconds.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 800);
    QCOMPARE(form.PixelsPerInch(), Screen->PixelsPerInch());
}

void TestForms::formGuardFreesOnce_data()
{
    // Names the way the guarded scope is left; only a released form is expected to survive.
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("formStays");
    QTest::newRow("scope ends") << "end" << false;
    QTest::newRow("exception") << "throw" << false;
    QTest::newRow("released") << "release" << true;
    QTest::newRow("freed inside the scope") << "free" << false;
    QTest::newRow("closed with caFree") << "close" << false;
}

void TestForms::formGuardFreesOnce()
{
    QFETCH(QString, exit);
    QFETCH(bool, formStays);
    auto *form = TForm::Create<TMemberForm>(m_main);
    // A count, not a flag, so that a form destroyed twice would show up.
    int destroyed = 0;
    form->OnDestroy = [&destroyed](TObject *) { ++destroyed; };
    form->Show();
    const QPointer<TMemberForm> watch(form);
    try {
        // Declared inside the try block, so in the "throw" row unwinding destroys the guard, and
        // with it the form, before the handler is entered.
        th::FormGuard guard(form);
        if (exit == "throw")
            throw Exception("set-up failed");
        if (exit == "release")
            QCOMPARE(guard.release(), form);
        if (exit == "free")
            form->Free();
        if (exit == "close") {
            form->Close();
            QCoreApplication::processEvents();
        }
        // The guard tests false once it has released the form or the form is gone, so its
        // destructor has nothing left to free.
        QCOMPARE(bool(guard), exit == "end" || exit == "throw");
    } catch (const Exception &) {
    }
    QCOMPARE(bool(watch), formStays);
    QCOMPARE(destroyed, formStays ? 0 : 1);
    // Freed, not merely deleted: the MDI frame is gone at once as well.
    QCOMPARE(m_main->ClientArea()->subWindowList().size(), formStays ? 1 : 0);
    if (watch)
        watch->Free();
}

void TestForms::applicationSignalsStopAtTheFormsDestructor()
{
    // Taking down a form takes its focused control with it, and the focus change that makes
    // must not reach a handler of the form being destroyed.
    int lateCalls = 0;
    // Constructed directly because of the extra counter argument, so the second phase is started
    // by hand with DoCreate.
    auto *form = new TFocusFollowerForm(m_main, lateCalls);
    form->DoCreate();
    form->Show();
    form->edtName->setFocus();
    // The form must really hold the focus first; otherwise deleting it would cause no focus change
    // and the count would prove nothing.
    QTRY_COMPARE(QApplication::focusWidget(), form->edtName);
    delete form;
    QCOMPARE(lateCalls, 0);
}

void TestForms::largerDesignScrollsInAWindowThatFits_data()
{
    QTest::addColumn<bool>("child");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    // The main window is resized to 800 by 600 in init, so 300 by 1500 is too large for its area
    // in height alone.
    QTest::newRow("child, too wide and tall") << true << 2000 << 1500 << true;
    QTest::newRow("child, too tall") << true << 300 << 1500 << true;
    QTest::newRow("child that fits") << true << 300 << 200 << false;
    QTest::newRow("window, too wide and tall") << false << 2000 << 1500 << true;
    // Needs a screen with less than 2000 pixels of usable width.
    QTest::newRow("window, too wide") << false << 2000 << 200 << true;
    QTest::newRow("window that fits") << false << 300 << 200 << false;
}

void TestForms::largerDesignScrollsInAWindowThatFits()
{
    // A form designed larger than the main window's area or the screen opens in a window that
    // fits, its controls where the design put them in a scroll area; one that fits is as it was.
    QFETCH(bool, child);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, scrolls);
    auto *form = TForm::Create<TForm>(m_main);
    if (child)
        form->SetFormStyle(fsMDIChild);
    auto *top = new TPanel(form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto *last = new TButton(form);
    last->SetCaption(QStringLiteral("Last"));
    // Sits at the bottom right of the design: for 2000 by 1500 at (1910, 1460), ending 10 pixels
    // from the right edge and 15 from the bottom.
    last->SetBounds(width - 90, height - 40, 80, 25);
    auto *hidden = new TButton(form);
    hidden->SetBounds(10, 50, 80, 25);
    // Moving the controls into the scroll area must not make a hidden one visible.
    hidden->SetVisible(false);
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    form->Show();
    QCoreApplication::processEvents();

    QCOMPARE(form->ScrollArea() != nullptr, scrolls);
    if (child) {
        // Sub-windows are children of the area's viewport, so both rectangles are in the same
        // coordinates.
        const QRect area = m_main->ClientArea()->viewport()->rect();
        QVERIFY2(area.contains(form->SubWindow()->geometry()),
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(form->SubWindow()->width())
                                .arg(form->SubWindow()->height())));
    } else {
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
    }
    // Geometry is relative to the parent, so the same numbers must hold whether that is the form
    // or the scrolled content.
    QCOMPARE(last->geometry(), QRect(width - 90, height - 40, 80, 25));
    QVERIFY(last->isVisible());
    QVERIFY(!hidden->isVisible());
    if (scrolls) {
        QWidget *content = form->ScrollArea()->widget();
        QCOMPARE(last->parentWidget(), content);
        QCOMPARE(top->parentWidget(), content);
        // The content has the design's size but is never smaller than the viewport: where a design
        // is too large in one direction only, the other may be stretched to fill the window.
        QCOMPARE(content->size(),
                 QSize(width, height).expandedTo(form->ScrollArea()->viewport()->size()));
        // The aligned panel still spans the design's width.
        QCOMPARE(top->width(), content->width());
        // Scrolled to, the last control shows whole.
        form->ScrollArea()->ensureWidgetVisible(last, 0, 0);
        QCoreApplication::processEvents();
        // Converts the button's rectangle to viewport coordinates, which take the scroll position
        // into account.
        const QRect shown(last->mapTo(form->ScrollArea()->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(form->ScrollArea()->viewport()->rect().contains(shown));
    } else {
        QCOMPARE(last->parentWidget(), form);
        QCOMPARE(top->width(), form->ClientWidth());
    }
    form->Free();
}

void TestForms::scrolledLayoutKeepsItsMinimum()
{
    // A laid-out form too wide for the screen scrolls; its layout still gets the height it needs
    // when that is more than the design's, so nothing it places lies over its neighbour.
    auto *form = TForm::Create<TForm>(m_main);
    auto *layout = new QVBoxLayout(form);
    QList<QWidget *> rows;
    for (int i = 0; i < 8; ++i) {
        auto *row = new QWidget(form);
        // Eight rows of 60 need at least 480 pixels, well over the 200 the form is given below, so
        // the content has to grow beyond the design.
        row->setMinimumHeight(60);
        layout->addWidget(row);
        rows << row;
    }
    // The width of 3000 is what makes the form scroll; the height alone would fit.
    form->resize(3000, 200);
    form->Show();
    QCoreApplication::processEvents();
    QVERIFY(form->ScrollArea());
    // QRect's bottom() is top plus height minus one, so rows that touch without a gap still pass,
    // while rows overlapping by more than one pixel fail.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(rows.at(i)->geometry().top() >= rows.at(i - 1)->geometry().bottom(),
                 qPrintable(QString::number(i)));
    form->Free();
}

QTEST_MAIN(TestForms)
#include "tst_ui_forms.moc"
