// The main window's small dialogs offscreen: the please-wait window, the About box, the Custom
// Reports chooser and the System Information window, as the user sees them.

#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "shell/About.h"
#include "shell/AppHooks.h"
#include "shell/CustomReport.h"
#include "shell/PleaseWait.h"
#include "shell/SystemInfo.h"

#include "framework/Formutil.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestHooksDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pleaseWait();
    void aboutShowsVersionFacts();
    void aboutWithoutVersionFactsIsNotShown();
    void customReportsChoice_data();
    void customReportsChoice();
    void customReportsOptionsFollowTheButton();
    void systemInformation();
    void dialogsOpenByClassName();
    void escapeCloses_data();
    void escapeCloses();

private:
    ScriptedPromptService m_prompts;
    SettableEnvironment m_env;
    std::unique_ptr<EnvironmentScope> m_envScope;
};

// The program file is set to the running test executable, a real file, so the About box can read
// its date and path.
void TestHooksDialogs::init()
{
    m_prompts.clear();
    SetPromptService(&m_prompts);
    m_env.setProgramFile(QCoreApplication::applicationFilePath());
    m_envScope = std::make_unique<EnvironmentScope>(m_env);
}

// OnException is cleared because aboutWithoutVersionFactsIsNotShown() installs a handler that
// captures a local list by reference.
void TestHooksDialogs::cleanup()
{
    SetPromptService(nullptr);
    m_envScope.reset();
    Application->OnException = nullptr;
}

void TestHooksDialogs::pleaseWait()
{
    PleaseWaitDlg = TForm::Create<TPleaseWaitDlg>(nullptr);
    TPleaseWaitDlg *dlg = PleaseWaitDlg;
    dlg->Show();
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("One Moment Please..."));
    QCOMPARE(dlg->WaitMessageLabel->text(),
             QStringLiteral("Please wait while your system is being updated."));
    QVERIFY(dlg->WaitMessageLabel->wordWrap());
    QCOMPARE(dlg->WaitMessageLabel->font().pixelSize(), 19);
    // The gauge and the button exist from the start but stay hidden until a caller needs them.
    QVERIFY(!dlg->Gauge1->isVisible());
    QVERIFY(!dlg->BitBtn1->isVisible());
    QCOMPARE(dlg->size(), QSize(506, 305));
    QVERIFY(!(dlg->windowFlags() & Qt::WindowMinimizeButtonHint));

    // What the ID conversion does with it.
    dlg->WaitMessageLabel->setText(QStringLiteral("Converting 10 of 200"));
    dlg->Gauge1->setVisible(true);
    dlg->Gauge1->setValue(5);
    // isVisible() is true only when the parent window is showing as well, so this check depends on
    // the Show() above.
    QVERIFY(dlg->Gauge1->isVisible());
    delete dlg;
    // Deleting the window clears the global pointer by itself, so callers can test it to see
    // whether the window still exists. The local dlg is not cleared.
    QVERIFY(!PleaseWaitDlg);
}

void TestHooksDialogs::aboutShowsVersionFacts()
{
    auto *about = TForm::Create<TAboutForm>(nullptr);
    // The reader is replaced after creation and before Show(), which is when the labels are
    // filled. Fixed facts make the expected texts independent of how the test was built.
    about->VersionReader = [](const QString &) {
        TProgramVersionInfo info;
        info.Major = 3;
        info.Minor = 1;
        info.Release = 4;
        info.Build = 159;
        info.ProductName = QStringLiteral("Tallyhall");
        info.ProductVersion = QStringLiteral("3.1");
        info.CompanyName = QStringLiteral("ZBV");
        info.LegalCopyright = QStringLiteral("Copyright (C) 2024");
        return info;
    };
    about->Show();
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    // The four numbers are joined in the order major, minor, release, build: 3, 1, 4 and 159
    // become 3.1.4.159.
    QCOMPARE(about->VersionLabel->text(), QStringLiteral("3.1.4.159"));
    QCOMPARE(about->ProductNameLabel->text(), QStringLiteral("Tallyhall"));
    QCOMPARE(about->ProductVersionLabel->text(), QStringLiteral("3.1"));
    QCOMPARE(about->FileNameLabel->text(), QCoreApplication::applicationFilePath());
    QVERIFY(about->NoticeLabel->text().contains("Copyright (C) 2024"));
    QVERIFY(about->NoticeLabel->text().contains("ZBV"));
    QVERIFY(!about->FileDateLabel->text().isEmpty());
    QVERIFY(about->EmailLabel->text().contains("mailto:" + about->Contact.Email));
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    delete about;

    // The program's own facts, as built.
    const TProgramVersionInfo built =
        ReadProgramVersionInfo(QCoreApplication::applicationFilePath());
    // The path is that of the running test executable, so this binary has to be built with the
    // product's version facts for the check to pass.
    QCOMPARE(built.ProductName, QStringLiteral("Tallyhall"));
    QVERIFY(!built.ProductVersion.isEmpty());
}

// When the facts cannot be read, the exception raised while showing ends up in
// Application->OnException and not in the caller of Show(). One error is reported, with the file
// path at its end, and the window then closes itself.
void TestHooksDialogs::aboutWithoutVersionFactsIsNotShown()
{
    QStringList errors;
    Application->OnException = [&](TObject *, Exception &E) { errors << E.Message(); };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("tallyhall"));
    QVERIFY_THROWS_EXCEPTION(Exception, ReadProgramVersionInfo(missing));
    m_env.setProgramFile(missing);
    auto *about = TForm::Create<TAboutForm>(nullptr);
    about->Show();
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().endsWith(" - " + missing));
    // The close takes effect only once events are processed, so the check is retried while the
    // event loop runs.
    QTRY_VERIFY(!about->isVisible());
    delete about;
}

// The first column is the object name by which the test finds the button, so renaming a button in
// the dialog breaks its row.
void TestHooksDialogs::customReportsChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("preview") << "PreviewBtn" << int(rcPreview);
    QTest::newRow("print") << "PrintBtn" << int(rcPrint);
    QTest::newRow("edit") << "EditBtn" << int(rcEdit);
    QTest::newRow("new quick") << "NewQuickBtn" << int(rcNewQuick);
    QTest::newRow("new advanced") << "NewAdvancedBtn" << int(rcNewAdvanced);
}

// ShowModal() blocks until the dialog closes, so the click is queued beforehand and runs inside
// the dialog's own event loop.
void TestHooksDialogs::customReportsChoice()
{
    QFETCH(QString, button);
    QFETCH(int, choice);
    auto *dialog = TForm::Create<TCustomReportDialog>(nullptr);
    // Starts from a choice other than the expected one, so the test cannot pass on a leftover
    // value: the preview row starts at rcPrint, the others at rcPreview.
    dialog->ChoiceResult = choice == rcPreview ? rcPrint : rcPreview;
    QTimer::singleShot(0, dialog, [dialog, button] {
        auto *b = dialog->findChild<QPushButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    });
    QCOMPARE(dialog->ShowModal(), mrOk);
    QCOMPARE(int(dialog->ChoiceResult), choice);
    delete dialog;
}

// The option boxes shown belong to the action button that last got the focus or the mouse, and
// those of the other buttons are hidden again. Both ways of selecting a button are tried, first
// focus and then the pointer.
void TestHooksDialogs::customReportsOptionsFollowTheButton()
{
    auto *dialog = TForm::Create<TCustomReportDialog>(nullptr);
    dialog->Show();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Custom Reports"));
    QCOMPARE(dialog->HelpContext(), 62305);
    // No options loaded: no header is proposed.
    QVERIFY(!dialog->AddedAutoHeader);
    QVERIFY(!dialog->PreviewHeaderCB->isChecked());
    QVERIFY(!dialog->NewQuickTemplateCB->isChecked());

    dialog->ActionButton(rcNewQuick)->setFocus();
    QApplication::processEvents();
    QVERIFY(dialog->NewQuickHeaderCB->isVisible());
    QVERIFY(dialog->NewQuickTemplateCB->isVisible());
    QVERIFY(!dialog->PreviewHeaderCB->isVisible());
    QVERIFY(!dialog->NewAdvancedTemplateCB->isVisible());

    // The enter event is sent by hand, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(dialog->ActionButton(rcEdit), &enter);
    QVERIFY(dialog->EditHeaderCB->isVisible());
    QVERIFY(!dialog->NewQuickHeaderCB->isVisible());
    QVERIFY(!dialog->NewQuickTemplateCB->isVisible());

    QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    delete dialog;
}

// The figures differ from one machine to the next, so only their form is checked: memory ends in
// MB, and the available part reads as one amount of another followed by a percentage.
void TestHooksDialogs::systemInformation()
{
    auto *form = TForm::Create<TSystemInfoForm>(nullptr);
    form->Show();
    QCOMPARE(form->windowTitle(), QStringLiteral("System Information"));
    QVERIFY(!form->SystemNameLabel->text().isEmpty());
    QVERIFY(form->RamLabel->text().endsWith(" MB"));
    QVERIFY(form->AvailPhysLabel->text().contains(" of "));
    QVERIFY(form->AvailPhysLabel->text().endsWith("%)"));
    QVERIFY(!form->ProcessorCountLabel->text().isEmpty());
    QVERIFY(!form->ResourcesGroup->isVisible());
    delete form;
}

void TestHooksDialogs::dialogsOpenByClassName()
{
    // The class names are entered by this call, so it must come before the lookup.
    RegisterMainWindowDialogs();
    QVERIFY(bool(FindFormType("TAboutForm")));
    QVERIFY(bool(FindFormType("TSystemInfoForm")));
}

void TestHooksDialogs::escapeCloses_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("About") << QStringLiteral("TAboutForm");
    QTest::newRow("System Information") << QStringLiteral("TSystemInfoForm");
}

void TestHooksDialogs::escapeCloses()
{
    QFETCH(QString, className);
    // Runs again for each row in the same process, so registering the same dialogs repeatedly has
    // to be harmless.
    RegisterMainWindowDialogs();
    // The form is created from its class name alone, so another dialog can be covered by adding a
    // row, provided it is registered.
    TForm *form = CreateFormOf(FindFormType(className), nullptr);
    QVERIFY(form);
    form->Show();
    QVERIFY(form->isVisible());
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    // Escape hides the form but does not destroy it, so the test still owns it and deletes it
    // here.
    delete form;
}

QTEST_MAIN(TestHooksDialogs)
#include "tst_hooks_dialogs.moc"
