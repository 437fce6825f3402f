// The utility object and routines on real widgets: hints set up on a small form, enabling with
// colour, a column of buttons, monitors, scroll boxes around tab pages, status-bar scaling,
// finding forms by class, the number and file-name prompts, and the member photo.

#include "controls/CSPC.h"
#include "controls/GetMeANumberDlg.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvCustomEdit.h"
#include "framework/GenUtils.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilPhoto.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

/// Two form classes to find by class.
class TFirstTestForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
};

// formsByClass gives a form of this class the same caption as one of the first class, so that only
// the class can tell the two apart.
class TSecondTestForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
};

/// Runs `step` on the modal window once it shows.
template <class T> void onModal(const std::function<void(T *)> &step)
{
    // The timer is started before the dialog exists and fires inside the dialog's own event loop,
    // because the call that opens it blocks the test. onModal must therefore come before that
    // call. The step is copied into the timer's lambda and may outlive the caller's temporary.
    QTimer::singleShot(0, qApp, [step] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Returning here would leave a modal window open with nobody to close it, and the test
        // would hang. qFatal ends the program instead.
        if (!dialog)
            qFatal("no modal dialog of the expected class");
        step(dialog);
    });
}

/// A documents store over an in-memory table.
class WidgetsDocumentStore : public IzbvDocumentStore
{
public:
    // The field order must match the values that add passes to AppendRecord, and the fields have
    // to exist before CreateDataSet builds the table.
    WidgetsDocumentStore()
    {
        table.FieldDefs().Add(QStringLiteral("DOCUMENT_TYPE_CODE"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("DOCUMENT_PATH"), ftString, 200);
        table.FieldDefs().Add(QStringLiteral("FILE_NAME"), ftString, 100);
        table.CreateDataSet();
    }
    void add(const QString &type, const QString &path, const QString &name)
    {
        table.AppendRecord({Variant(type), Variant(path), Variant(name)});
    }
    bool DocumentsActive() const override { return active; }
    // The const interface hands out a data set that the caller may move through, hence the cast.
    // The table still belongs to the store.
    TDataSet *DocumentTable() const override { return const_cast<TClientDataSet *>(&table); }

    TClientDataSet table;
    bool active = true;
};

} // namespace

class TestUtilitiesWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hintsOnForm();
    void balloonHintText();
    void fancyEnabled_data();
    void fancyEnabled();
    void buttonColumn();
    void moveToMonitor();
    void scrollBoxesAroundPages();
    void statusBarScaling();
    void formsByClass();
    void numberDialogForExports();
    void numberDialogOfTheObject();
    void textFileName();
    void textFileNameCancelled();
    void memberPhoto();
    void fitImageBounds_data();
    void fitImageBounds();
    void trayNotification();

private:
    // A new object for each test, so that hint settings and borrowed controls do not carry over
    // from one test to the next.
    std::unique_ptr<TGenUtils> m_utils;
};

// Constructing the object also sets the global GenUtils pointer, which hintsOnForm checks first.
void TestUtilitiesWidgets::init()
{
    m_utils = std::make_unique<TGenUtils>();
}

// InstallGenUtilsServices sets both hooks globally. They are cleared so that a test which does not
// install them cannot find them left over from another.
void TestUtilitiesWidgets::cleanup()
{
    m_utils.reset();
    GetMeANumberDialog = nullptr;
    NotificationPresenter = nullptr;
}

void TestUtilitiesWidgets::hintsOnForm()
{
    QCOMPARE(GenUtils, m_utils.get());
    TForm form;
    // The controls belong to the form through their parent and are deleted with it, so the plain
    // pointers in these tests need no delete.
    auto *save = new TButton(&form);
    save->SetHint(QStringLiteral("Save"));
    auto *panel = new TPanel(&form);
    auto *name = new TEdit(panel); // on a panel: still one of the form's controls
    name->SetHint(QStringLiteral("Name|The member's full name"));
    auto *full = new TLabel(&form);
    full->SetHint(QStringLiteral("a|b|c"));
    auto *silent = new TButton(&form);

    // Hints are filled up to three parts separated by bars. "Save" gets an empty title in front
    // and a 1 behind, "Name|The member's full name" gets just the 1, and "a|b|c" is complete and
    // stays as it is.
    m_utils->SetupControlHints(&form, htBalloon, hiHelp, 0, 2500);
    QCOMPARE(save->Hint(), QStringLiteral("|Save|1"));
    QCOMPARE(name->Hint(), QStringLiteral("Name|The member's full name|1"));
    QCOMPARE(full->Hint(), QStringLiteral("a|b|c"));
    // A control without a hint keeps its empty text but is attached all the same, as the loop
    // below checks.
    QCOMPARE(silent->Hint(), QString());
    QCOMPARE(m_utils->BalloonHint->Style(), bhsBalloon);
    // The delay was passed as 0, which selects 1500 instead of no delay. The other call below
    // passes 300 and gets exactly that.
    QCOMPARE(m_utils->BalloonHint->Delay(), 1500);
    QCOMPARE(m_utils->BalloonHint->HideAfter(), 2500);
    for (QWidget *control : QList<QWidget *>{save, name, full, silent})
        QVERIFY(m_utils->BalloonHint->IsAttached(control));

    // Styling twice adds nothing; the default type gives the plain tool tips back.
    m_utils->SetupControlHints(&form, htStandard, hiZoom, 300, 0);
    // The first call already gave the hint three parts, so the new icon does not change it. Its
    // last part is still the 1 from before.
    QCOMPARE(save->Hint(), QStringLiteral("|Save|1"));
    QCOMPARE(m_utils->BalloonHint->Style(), bhsStandard);
    QCOMPARE(m_utils->BalloonHint->Delay(), 300);
    // htDefault detaches the controls and removes the CustomHint property, but the rewritten hint
    // text stays in its three-part form.
    m_utils->SetupControlHints(&form, htDefault, hiNone, 0, 0);
    QVERIFY(!m_utils->BalloonHint->IsAttached(save));
    QVERIFY(!save->property("CustomHint").isValid());
    QCOMPARE(save->Hint(), QStringLiteral("|Save|1"));
}

void TestUtilitiesWidgets::balloonHintText()
{
    TBalloonHint &hint = *m_utils->BalloonHint;
    hint.SetStyle(bhsStandard);
    // The last part is dropped from the shown text. With an empty title there is no blank first
    // line, and a hint without bars is shown as it is.
    QCOMPARE(hint.HintText(QStringLiteral("|Save|1")), QStringLiteral("Save"));
    QCOMPARE(hint.HintText(QStringLiteral("plain")), QStringLiteral("plain"));
    QCOMPARE(hint.HintText(QStringLiteral("Title|Body|0")), QStringLiteral("Title\nBody"));
    hint.SetStyle(bhsBalloon);
    // The balloon style shows rich text with the title in bold, so <, > and & from the hint must
    // be escaped. The standard style above joins title and body with a plain line break.
    QCOMPARE(hint.HintText(QStringLiteral("A<B|x & y|0")),
             QStringLiteral("<b>A&lt;B</b><br>x &amp; y"));
}

void TestUtilitiesWidgets::fancyEnabled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("doReadOnly");
    QTest::addColumn<bool>("windowColor"); // the enabled colour, else the button face
    QTest::addColumn<bool>("widgetEnabled");
    QTest::addColumn<bool>("readOnly");

    QTest::newRow("edit enabled") << "edit" << true << false << true << true << false;
    QTest::newRow("edit disabled") << "edit" << false << false << false << false << false;
    // Asking for read-only replaces disabling: the widget stays enabled and is locked through its
    // ReadOnly property, but still gets the button face colour. The row above shows the same call
    // without it, where the widget itself is disabled.
    QTest::newRow("edit read-only") << "edit" << false << true << false << true << true;
    QTest::newRow("edit read-only lifted") << "edit" << true << true << true << true << false;
    QTest::newRow("button edit disabled")
        << "buttonedit" << false << false << false << false << false;
    QTest::newRow("button edit read-only")
        << "buttonedit" << false << true << false << true << true;
    QTest::newRow("plain widget disabled") << "plain" << false << false << false << false << false;
    // A plain widget has no ReadOnly property to set, and because read-only was asked it is not
    // disabled either. It stays enabled.
    QTest::newRow("plain widget, read-only asked")
        << "plain" << false << true << false << true << false;
}

void TestUtilitiesWidgets::fancyEnabled()
{
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(bool, doReadOnly);
    QFETCH(bool, windowColor);
    QFETCH(bool, widgetEnabled);
    QFETCH(bool, readOnly);

    std::unique_ptr<QWidget> control;
    if (kind == QLatin1String("edit"))
        control = std::make_unique<TEdit>();
    else if (kind == QLatin1String("buttonedit"))
        control = std::make_unique<TzbvCustomEdit>();
    else
        control = std::make_unique<QWidget>();
    const bool plain = kind == QLatin1String("plain");
    // Start from the opposite state so that every change shows.
    if (!plain)
        control->setProperty("ReadOnly", !readOnly);
    // clWindow is the colour for the enabled state; the disabled and read-only states take
    // clBtnFace whatever is passed here.
    m_utils->FancyEnabled(control.get(), enabled, doReadOnly, clWindow);

    if (plain) {
        // setProperty with an undeclared name would silently create a dynamic property. An invalid
        // value proves that FancyEnabled did not add Color or ReadOnly to a widget that lacks
        // them.
        QVERIFY(!control->property("Color").isValid());
        QVERIFY(!control->property("ReadOnly").isValid());
    } else {
        QCOMPARE(control->property("Color").toInt(), int(windowColor ? clWindow : clBtnFace));
    }
    QCOMPARE(control->isEnabled(), widgetEnabled);
    // Without doReadOnly the flag is not compared, and in those rows the readOnly column just
    // decides the starting state.
    if (!plain && doReadOnly)
        QCOMPARE(control->property("ReadOnly").toBool(), readOnly);
    // The button follows enabled, not the widget's state: in the read-only row the widget stays
    // enabled but its button is hidden.
    if (kind == QLatin1String("buttonedit"))
        QCOMPARE(control->property("ShowButton").toBool(), enabled);
}

void TestUtilitiesWidgets::buttonColumn()
{
    TForm form;
    auto *panel = new TPanel(&form);
    auto *first = new TButton(panel); // first in child order: gives left and width
    auto *second = new TButton(panel);
    auto *third = new TBitBtn(panel);
    auto *hidden = new TButton(panel);
    auto *edit = new TEdit(panel);
    first->SetBounds(12, 100, 90, 20);
    second->SetBounds(40, 0, 50, 20);
    third->SetBounds(0, 0, 70, 20);
    hidden->SetBounds(5, 6, 7, 8);
    hidden->SetVisible(false);
    // The tab order differs from the order of creation on purpose. The column must run second,
    // third, first, while left and width still come from the first child.
    first->SetTabOrder(2);
    second->SetTabOrder(0);
    third->SetTabOrder(1);
    hidden->SetTabOrder(3);
    edit->SetTabOrder(4);
    edit->SetTag(0);

    // Height 25, gap 5, top 10. The tops are 10, then 10 + 25 + 5 = 40, then 40 + 25 + 5 = 70, and
    // each visible button takes left 12 and width 90 from first.
    AdjustButtonLayout(panel, 25, 5, 10);

    QCOMPARE(second->geometry(), QRect(12, 10, 90, 25));
    QCOMPARE(third->geometry(), QRect(12, 40, 90, 25));
    QCOMPARE(first->geometry(), QRect(12, 70, 90, 25));
    // An invisible button takes no place in the column and keeps its own bounds, so it leaves no
    // gap either.
    QCOMPARE(hidden->geometry(), QRect(5, 6, 7, 8));
    // The parked children have their tab order back and a clear Tag.
    QCOMPARE(edit->TabOrder(), 4);
    QCOMPARE(edit->Tag(), 0);
    QCOMPARE(hidden->TabOrder(), 3);
    QCOMPARE(first->TabOrder(), 2);
}

void TestUtilitiesWidgets::moveToMonitor()
{
    TForm form;
    form.SetBounds(3, 4, 200, 100);
    // A monitor number beyond the last one or below zero is ignored, and the form stays where it
    // is.
    MoveFormToMonitor(&form, 5);
    QCOMPARE(form.pos(), QPoint(3, 4));
    MoveFormToMonitor(&form, -1);
    QCOMPARE(form.pos(), QPoint(3, 4));

    // The form is centred in the work area, which leaves out task bars and may not start at 0,0.
    // That is why left and top are added to half of the remaining space.
    const QRect area = ScreenObject()->Monitors(0).WorkareaRect();
    MoveFormToMonitor(&form, 0);
    QCOMPARE(form.pos(), QPoint(area.left() + (area.width() - 200) / 2,
                                area.top() + (area.height() - 100) / 2));
    QCOMPARE(form.WindowState(), wsNormal);
}

void TestUtilitiesWidgets::scrollBoxesAroundPages()
{
    TForm form;
    auto *pages = new TcsPageControl(&form);
    auto *withBox = new TcsTabSheet(pages);
    withBox->setObjectName(QStringLiteral("GeneralSheet"));
    // The box already sits on the sheet but is not stored in the sheet's ScrollBox property, and
    // the label lies beside it, not in it. The routine has to find the box, store it and move the
    // label inside.
    auto *box = new TScrollBox(withBox);
    box->setObjectName(QStringLiteral("GeneralBox"));
    auto *label = new TLabel(withBox);
    label->SetBounds(7, 9, 40, 15);
    auto *without = new TcsTabSheet(pages);
    auto *edit1 = new TEdit(without);
    auto *edit2 = new TEdit(without);
    // Hidden before the move, to check that the control is still hidden afterwards.
    edit2->SetVisible(false);

    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // One message is expected, for the sheet whose box was found by searching. The sheet without a
    // box gets a new one and no message; an extra message would show up in unexpectedCount.
    prompts.expectMessage(mrOk, QStringLiteral("Programmer info: Please set the scroll box "
                                               "property for GeneralSheet to GeneralBox to speed "
                                               "up processing and eliminate this message"));

    AddScrollBoxesToPageControlTabs(pages, true);
    QVERIFY2(prompts.unexpectedCount() == 0 && prompts.pendingCount() == 0,
             qPrintable(prompts.unexpectedReport()));

    QCOMPARE(withBox->ScrollBox(), box);
    QCOMPARE(label->parentWidget(), box->Client());
    // The label keeps its position and size, now relative to the box's client area.
    QCOMPARE(label->geometry(), QRect(7, 9, 40, 15));
    // The box itself must stay on the sheet. Moving each child of the sheet would wrongly include
    // the box.
    QCOMPARE(box->parentWidget(), withBox);

    // The second sheet had no box, so one was created, placed on the sheet and aligned to fill it.
    auto *made = qobject_cast<TScrollBox *>(without->ScrollBox());
    QVERIFY(made);
    QCOMPARE(made->parentWidget(), without);
    QCOMPARE(made->Align(), alClient);
    QCOMPARE(edit1->parentWidget(), made->Client());
    QCOMPARE(edit2->parentWidget(), made->Client());
    // Qt hides a widget when its parent changes, so the routine has to show again what was visible
    // before. Without that edit1 would vanish; showing everything would reveal edit2.
    QVERIFY(!edit1->isHidden());
    QVERIFY(edit2->isHidden());

    // Once stored, the box is found without the programmer's message.
    QCOMPARE(GetScrollBoxForTabSheet(withBox, true), box);
    QCOMPARE(prompts.prompts().size(), 1);
    // On a sheet without a box the lookup returns null and creates nothing. The sheet is a local
    // object declared after the form, so it is destroyed first and leaves its parent before the
    // form deletes its children.
    TcsTabSheet empty(pages);
    QCOMPARE(GetScrollBoxForTabSheet(&empty, true), nullptr);
}

void TestUtilitiesWidgets::statusBarScaling()
{
    TStatusBar bar;
    TStatusPanel *wide = bar.AddPanel(100, QStringLiteral("one"));
    TStatusPanel *narrow = bar.AddPanel(25, QStringLiteral("two"));
    QFont font = wide->Label()->font();
    font.setPointSize(9);
    wide->Label()->setFont(font);
    // The factor is 144 / 96 = 1.5, so 100 becomes 150. The panel's font is scaled together with
    // its width.
    ScalefcStatusBar(&bar, 144, 96);
    QCOMPARE(wide->Width(), 150);
    QCOMPARE(narrow->Width(), 38);                   // 37.5: half to even
    QCOMPARE(wide->Label()->font().pointSize(), 14); // 13.5: half to even
    ScalefcStatusBar(&bar, 144, 0);                  // no old density: nothing changes
    QCOMPARE(wide->Width(), 150);
}

void TestUtilitiesWidgets::formsByClass()
{
    // Before any form of the class exists the result is null, not an error.
    QCOMPARE(GetMeAForm<TFirstTestForm>(), nullptr);
    auto *a = TForm::Create<TFirstTestForm>();
    a->SetCaption(QStringLiteral("Alpha"));
    auto *b = TForm::Create<TFirstTestForm>();
    b->SetCaption(QStringLiteral("Beta"));
    auto *other = TForm::Create<TSecondTestForm>();
    other->SetCaption(QStringLiteral("Beta"));
    a->Show();
    b->Show();
    other->Show();

    TForm *found = GetMeAForm<TFirstTestForm>();
    // Two forms of the class are open and the order of the search is left open, so either one is
    // accepted.
    QVERIFY(found == a || found == b);
    // Two forms carry the caption "Beta". Class and caption must both match, and the comparison is
    // case-sensitive, so "beta" finds nothing.
    QCOMPARE(m_utils->GetMeAFormWithACaption(FormClass<TFirstTestForm>(), QStringLiteral("Beta")),
             b);
    QCOMPARE(m_utils->GetMeAFormWithACaption(FormClass<TSecondTestForm>(), QStringLiteral("Beta")),
             other);
    QCOMPARE(m_utils->GetMeAFormWithACaption(FormClass<TFirstTestForm>(), QStringLiteral("beta")),
             nullptr);
    // Freed forms must disappear from the search at once, which the last check proves by getting
    // null again.
    a->Free();
    b->Free();
    other->Free();
    QCOMPARE(GetMeAForm<TFirstTestForm>(), nullptr);
}

void TestUtilitiesWidgets::numberDialogForExports()
{
    // Installs the dialog and the notification presenter in the global hooks, which cleanup clears
    // again. Without this step GetMeANumberDialog would still be null.
    InstallGenUtilsServices();
    QVERIFY(GetMeANumberDialog);
    QVERIFY(NotificationPresenter);

    // A subset of 25: OK gives the number.
    onModal<TGetMeANumberDlg>([](TGetMeANumberDlg *d) {
        // Both texts are passed empty by the call below, and the caption then falls back to "Enter
        // a number..". The choice "All" is selected at the start.
        if (d->Caption() != QLatin1String("Enter a number..") || !d->AllRadio->isVisibleTo(d) ||
            !d->AllRadio->Checked() || !d->AllButton->isVisibleTo(d))
            qFatal("number dialog not set up as asked");
        // "All" is selected at first, so the subset choice has to be made before the spin value
        // counts as the answer.
        d->SubsetRadio->SetChecked(true);
        d->TargetSpin->setValue(25);
        QTest::mouseClick(d->OKButton, Qt::LeftButton);
    });
    // Starts at 40, a value none of the steps enters, so that the results checked below must come
    // from the call.
    int value = 40;
    QCOMPARE(GetMeANumber(QString(), QString(), true, true, value), mrOk);
    QCOMPARE(value, 25);

    // "All" left selected and "OK to All": the value means every row.
    onModal<TGetMeANumberDlg>(
        [](TGetMeANumberDlg *d) { QTest::mouseClick(d->AllButton, Qt::LeftButton); });
    value = 40;
    // The dialog's button gives mrAll, and value becomes -1 as the sign for every row. A caller
    // must not use it as a row count.
    QCOMPARE(GetMeANumber(QStringLiteral("Rows"), QStringLiteral("How many?"), true, true, value),
             mrAll);
    QCOMPARE(value, -1);

    // Without the choices the spin value counts, and Cancel is reported.
    onModal<TGetMeANumberDlg>([](TGetMeANumberDlg *d) {
        if (d->AllRadio->isVisibleTo(d) || d->AllButton->isVisibleTo(d))
            qFatal("choices shown though not asked");
        // The value is written back even when the dialog is cancelled: 40 turns into 12 here. A
        // caller therefore has to look at the result before using it.
        d->TargetSpin->setValue(12);
        QTest::mouseClick(d->CancelButton, Qt::LeftButton);
    });
    value = 40;
    QCOMPARE(GetMeANumber(QString(), QString(), false, false, value), mrCancel);
    QCOMPARE(value, 12);
}

void TestUtilitiesWidgets::numberDialogOfTheObject()
{
    onModal<TGetMeANumberDlg>([](TGetMeANumberDlg *d) {
        // The last three arguments of the call are start value, maximum and minimum: 10, 50 and 5.
        if (d->SubsetRadio->Caption() != QLatin1String("Some of") ||
            d->TargetSpin->maximum() != 50 || d->TargetSpin->minimum() != 5 ||
            d->TargetSpin->value() != 10)
            qFatal("number dialog not set up as asked");
        d->TargetSpin->setValue(99); // limited to the maximum
        QTest::mouseClick(d->OKButton, Qt::LeftButton);
    });
    QCOMPARE(m_utils->GetMeANumber(QStringLiteral("Count"), QStringLiteral("Rows:"),
                                   QStringLiteral("Some of"), true, true, false, 10, 50, 5),
             50);
    onModal<TGetMeANumberDlg>(
        [](TGetMeANumberDlg *d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); });
    // This form returns the number itself, so Cancel needs a value of its own. -999 lies outside
    // the range of 5 to 50 asked for here.
    QCOMPARE(m_utils->GetMeANumber(QString(), QString(), QString(), false, false, false, 10, 50, 5),
             -999);
}

void TestUtilitiesWidgets::textFileName()
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("members.csv"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Queues the answer for the save dialog, which the edit's button opens inside the step below.
    // It has to be there before the prompt is opened.
    prompts.expectFile(chosen);

    onModal<TfrmValidatedPopup>([this](TfrmValidatedPopup *d) {
        // The prompt shows the utility object's own edit and check box, which is why the step
        // reaches them through m_utils and not through the dialog.
        if (d->Caption() != QLatin1String("Edit Text File Name") ||
            m_utils->TextFileEdit->text() != QLatin1String("start.txt"))
            qFatal("file name prompt not set up");
        // The edit's button chooses the file in the save dialog.
        m_utils->TextFileEdit->OnButtonClick()(m_utils->TextFileEdit);
        // The box is ticked while display starts as false, so the true checked below must come
        // from the prompt.
        m_utils->DisplayCB->SetChecked(true);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    bool display = false;
    // Returns the file chosen through the button, which replaced the "start.txt" that the prompt
    // opened with.
    QCOMPARE(m_utils->GetTextFileName(QStringLiteral("start.txt"), display), chosen);
    QVERIFY(display);
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    // The borrowed controls went back to the utility object.
    QCOMPARE(GetParentForm(m_utils->TextFileEdit), m_utils.get());
}

void TestUtilitiesWidgets::textFileNameCancelled()
{
    onModal<TfrmValidatedPopup>(
        [](TfrmValidatedPopup *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    bool display = true;
    // Cancel is reported by EAbort and not by an empty name, so a caller that needs to go on after
    // a cancel has to catch it.
    QVERIFY_THROWS_EXCEPTION(EAbort, m_utils->GetTextFileName(QStringLiteral("x.txt"), display));
}

void TestUtilitiesWidgets::fitImageBounds_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("bounds");
    // A picture that fits is not enlarged. Its margins are (400 - 100) / 2 = 150 and (400 - 50) /
    // 2 = 175.
    QTest::newRow("smaller keeps its size, centred")
        << QSize(400, 400) << QSize(100, 50) << QRect(150, 175, 100, 50);
    // The width decides: 800 to 400 is a factor of 0.5, which makes the height 200 and the top
    // margin (400 - 200) / 2 = 100.
    QTest::newRow("wider shrinks to the width")
        << QSize(400, 400) << QSize(800, 400) << QRect(0, 100, 400, 200);
    // The height decides: 600 to 400 makes the width 300 * 400 / 600 = 200, with 100 left on
    // either side.
    QTest::newRow("taller shrinks to the height")
        << QSize(400, 400) << QSize(300, 600) << QRect(100, 0, 200, 400);
    // The width is equal to the frame's, so the factor is 1 and the size stays 400 by 100, with a
    // top margin of 150.
    QTest::newRow("one side as large scales")
        << QSize(400, 400) << QSize(400, 100) << QRect(0, 150, 400, 100);
    // 150 / 200 * 100 = 75 high; (100 - 75) / 2 = 12.5 and (101 - 100) / 2 = 0.5 round to even.
    QTest::newRow("half rounds to even")
        << QSize(100, 100) << QSize(200, 150) << QRect(0, 12, 100, 75);
    QTest::newRow("half a pixel of margin")
        << QSize(101, 100) << QSize(200, 200) << QRect(0, 0, 100, 100);
}

void TestUtilitiesWidgets::fitImageBounds()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, picture);
    QFETCH(QRect, bounds);
    QCOMPARE(FitImageBounds(frame.width(), frame.height(), picture.width(), picture.height()),
             bounds);
    // The image control follows: out of alignment, at the bounds, stretching.
    TForm form;
    auto *image = new TImage(&form);
    // Starts aligned to the form, because an aligned control would get its bounds from the form's
    // layout and lose those set by the routine.
    image->SetAlign(alClient);
    QImage pixels(picture, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    image->SetPicture(QPixmap::fromImage(pixels));
    AdjustImageToFitBitmap(frame.width(), frame.height(), image);
    QCOMPARE(image->geometry(), bounds);
    QVERIFY(image->Stretch());
}

void TestUtilitiesWidgets::memberPhoto()
{
    QTemporaryDir dir;
    // Twice as wide as high, so both frames used below are limited by the width: 100 by 100 gives
    // 100 by 50, and 60 by 90 gives 60 by 30.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("photo.png"))));

    WidgetsDocumentStore store;
    // This file does not exist. The row must be skipped for its type, otherwise the labels would
    // show an error.
    store.add(QStringLiteral("LETTER"), dir.path(), QStringLiteral("nothing.png"));
    store.add(QStringLiteral("member photo"), dir.path(), QStringLiteral("photo.png"));

    TForm form;
    auto *image1 = new TImage(&form);
    auto *image2 = new TImage(&form);
    auto *label1 = new TLabel(&form);
    auto *label2 = new TLabel(&form);
    LoadPhotoFromDocManager(image1, image2, label1, label2, &store, 100, 100, 60, 90);
    QVERIFY(!image1->Picture().isNull());
    QCOMPARE(image1->size(), QSize(100, 50));
    QCOMPARE(image2->size(), QSize(60, 30));
    QVERIFY(label1->isHidden());
    QVERIFY(label2->isHidden());

    // No photo listed: both pictures cleared, both labels tell why; a missing image is fine.
    WidgetsDocumentStore none;
    // image1 still holds the picture from the first call, so an empty one afterwards proves that
    // it was cleared.
    LoadPhotoFromDocManager(image1, nullptr, label1, label2, &none, 100, 100, 60, 90);
    QVERIFY(image1->Picture().isNull());
    QVERIFY(!label1->isHidden());
    QCOMPARE(label1->Caption(), QStringLiteral("No photo file on file"));
    QCOMPARE(label2->Caption(), QStringLiteral("No photo file on file"));

    // A file that is no picture: its label shows the load error.
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered text to disk, so the loader reads the full content.
    broken.close();
    WidgetsDocumentStore bad;
    bad.add(QStringLiteral("MEMBER PHOTO"), dir.path(), QStringLiteral("broken.png"));
    // The file exists, so finding the path succeeds and the error has to come from loading the
    // picture. The second image and the second label are both null here and must be left alone.
    LoadPhotoFromDocManager(image1, nullptr, label1, nullptr, &bad, 100, 100, 0, 0);
    QVERIFY(!label1->isHidden());
    // Only the presence of a text is checked, not its wording.
    QVERIFY(!label1->Caption().isEmpty());
}

void TestUtilitiesWidgets::trayNotification()
{
    // The offscreen desktop has no tray: the message is dropped without an icon or an error.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // Installs the real presenter. Without it the notification would be dropped for lack of a
    // presenter, and the tray check would not be reached.
    InstallGenUtilsServices();
    ShowWindowsNotification(QStringLiteral("sms"), QStringLiteral("New text"), QStringLiteral("Hi"),
                            QStringLiteral("app"));
    QVERIFY(qApp->findChildren<QSystemTrayIcon *>().isEmpty());
}

// The test class and the two form classes with Q_OBJECT are declared in this .cpp file, so moc's
// output is included after them.
QTEST_MAIN(TestUtilitiesWidgets)
#include "tst_utilities_widgets.moc"
