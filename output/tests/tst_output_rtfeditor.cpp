// The letter editor's window: a missing letter is created empty before the word processor opens
// it; the query's fields are offered and copied as merge fields; Preview and Print (buttons and
// the Merge menu) run the merge form's RunMerge with their option; a merge form is freed only
// by the editor that made it; without a merge form the editor says so and closes. Pictures of
// the editor and of the note editor go to TH_SHOT_DIR when it is set.

#include "members/LetterNoteEditor.h"
#include "output/RTFEditor.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the real merge form. The setters other than SetOption drop their argument, so a
// test sees just the option in force and what RunMerge was given.
class RecordingMergeForm : public IMergeProcessForm
{
public:
    QStringList calls;
    // Starts as fmsNoMerge, which RunMerge writes as "other". A caller that forgets SetOption
    // before RunMerge therefore shows up in the recorded text.
    TfmsMergeOptions option = fmsNoMerge;
    void SetMergeMethod(TMergeMethod) override {}
    void SetDocumentdirectory(const QString &) override {}
    void SetQueryDirectory(const QString &) override {}
    void SetNoteStaffCode(const QString &) override {}
    void setDatabaseName(const QString &) override {}
    void SetLetterTableName(const QString &) override {}
    void SetOption(TfmsMergeOptions Option) override { option = Option; }
    void RunMerge(const QString &SaveName, QObject *Panel) override
    {
        // The option is turned into text at the moment of the call, so a later SetOption does not
        // change earlier entries. Preview with an empty name and no panel gives
        // "RunMerge(fmsPreview,'',none)".
        calls << QStringLiteral("RunMerge(%1,'%2',%3)")
                     .arg(option == fmsPreview ? "fmsPreview"
                          : option == fmsPrint ? "fmsPrint"
                                               : "other")
                     .arg(SaveName)
                     .arg(Panel ? "panel" : "none");
    }
};

// Hands out the same shared form on each request and counts the requests. Because the engine keeps
// its own reference, a test can still read the form's calls after the editor has let go of it.
class RecordingEngine : public ILettersLabelsEngine
{
public:
    std::shared_ptr<RecordingMergeForm> form = std::make_shared<RecordingMergeForm>();
    int made = 0;
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override { return nullptr; }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override
    {
        ++made;
        return form;
    }
};

// Does nothing when the folder variable is unset or empty. A failed QVERIFY in here marks the test
// as failed but returns from this helper alone; the calling test runs on.
void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TH_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(window->grab().save(QDir(folder).filePath(name)));
}

} // namespace

class OutputRtfEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsMissingLetterAndOffersFields();
    void previewAndPrintRunTheMerge();
    void freesOnlyTheFormItMade();
    void noMergeFormClosesWithMessage();
    void noteEditorPicture();

private:
    ScriptedPromptService m_prompts;
    RecordingEngine m_engine;
    QStringList m_opened;
};

// QtTest runs this before each test function, so every test starts with no queued prompts, no
// recorded calls and no merge form.
void OutputRtfEditorTest::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_engine.form = std::make_shared<RecordingMergeForm>();
    m_engine.made = 0;
    SetLettersLabelsEngine(&m_engine);
    m_opened.clear();
    // The hook just notes the path, so showing the editor starts no outside program through it,
    // and the tests can count how often a letter was opened.
    TCustomZBVRTFEditorForm::OpenLetter = [this](const QString &file) { m_opened << file; };
    // With the global form empty, an editor has to ask the engine for one; a form left from an
    // earlier test would be taken over instead.
    MergeProcessForm.reset();
}

// The globals point at members of this test object, so they are detached after each test, also
// after a failed one.
void OutputRtfEditorTest::cleanup()
{
    MergeProcessForm.reset();
    SetLettersLabelsEngine(nullptr);
    SetPromptService(nullptr);
}

void OutputRtfEditorTest::createsMissingLetterAndOffersFields()
{
    QTemporaryDir dir;
    const QString letter = dir.filePath(QStringLiteral("Welcome.rtf"));
    TClientDataSet query;
    // Defined out of alphabetical order on purpose of the check below: the combo must list CITY,
    // FIRST_NAME, LAST_NAME. No records are added, since the field definitions are enough.
    query.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
    query.FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 30);
    query.FieldDefs().Add(QStringLiteral("CITY"), ftString, 30);
    query.CreateDataSet();

    auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
    // Created without a parent, so the test owns the editor. It is declared after the query and
    // therefore destroyed before it, while the dataset it was given still exists.
    const std::unique_ptr<TRTFEditorForm> owner(editor);
    editor->SetDataset(&query);
    editor->SetFileName(letter);
    editor->ShowEditor();
    QVERIFY(QTest::qWaitForWindowExposed(editor));

    QFile created(letter);
    QVERIFY(created.open(QIODevice::ReadOnly));
    QCOMPARE(created.readAll(), rtfeditor_messages::SEmptyLetter);
    QCOMPARE(m_opened, QStringList{letter});
    QCOMPARE(editor->FieldNameCombo->Items(), (QStringList{"CITY", "FIRST_NAME", "LAST_NAME"}));
    QVERIFY(!editor->CaseCombo->isEnabled());

    // Index 1 is FIRST_NAME in the sorted list. The list is not really dropped down, so its close
    // event is called by hand; that event does the copying.
    editor->FieldNameCombo->SetItemIndex(1);
    editor->FieldNameCombo->OnCloseUp(editor->FieldNameCombo);
    // The bytes C2 AB and C2 BB are « and » in UTF-8. The literal is split because the F of
    // FIRST_NAME is a hex digit and would otherwise be read as part of the escape before it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\xC2\xAB"
                                                                     "FIRST_NAME\xC2\xBB"));

    // An existing letter is left as it is.
    editor->Close();
    QFile::remove(letter);
    {
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 kept}");
    }
    // The same editor is shown again with the same file name. Had it written the empty letter a
    // second time, the "kept" text would be gone.
    editor->ShowEditor();
    QFile kept(letter);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{\\rtf1 kept}"));
    editor->FieldNameCombo->SetItemIndex(1);
    saveShot(editor, QStringLiteral("rtf-editor.png"));
    editor->Close();
}

void OutputRtfEditorTest::previewAndPrintRunTheMerge()
{
    auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
    const std::unique_ptr<TRTFEditorForm> owner(editor);
    editor->Show();
    // Showing the editor is what makes the merge form, and it does so once; the four merges below
    // share it.
    QCOMPARE(m_engine.made, 1);
    QTest::mouseClick(editor->MergePreviewButton, Qt::LeftButton);
    QTest::mouseClick(editor->MergePrintButton, Qt::LeftButton);
    // The menu is not opened; its handlers are called directly. The expected list thus holds the
    // two button runs first and then the two menu runs.
    editor->MergePreview1->OnClick(editor->MergePreview1);
    editor->MergePrint1->OnClick(editor->MergePrint1);
    QCOMPARE(m_engine.form->calls,
             (QStringList{"RunMerge(fmsPreview,'',none)", "RunMerge(fmsPrint,'',none)",
                          "RunMerge(fmsPreview,'',none)", "RunMerge(fmsPrint,'',none)"}));
    // No override cursor may remain after the merges, or the whole application would keep showing
    // it.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    editor->Close();
}

void OutputRtfEditorTest::freesOnlyTheFormItMade()
{
    {
        auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
        const std::unique_ptr<TRTFEditorForm> owner(editor);
        editor->Show();
        QVERIFY(editor->WeMadeForm());
        QVERIFY(MergeProcessForm);
        editor->Close();
        // The editor object still exists here, so it is Close, not the destructor, that must empty
        // the global form.
        QVERIFY(!MergeProcessForm);
    }
    // A merge form that was there before stays after the editor closes.
    auto existing = std::make_shared<RecordingMergeForm>();
    MergeProcessForm = existing;
    auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
    const std::unique_ptr<TRTFEditorForm> owner(editor);
    editor->Show();
    QVERIFY(!editor->WeMadeForm());
    QTest::mouseClick(editor->MergePreviewButton, Qt::LeftButton);
    editor->Close();
    // The global must hold the very same object. The one recorded call shows that the click ran on
    // this form and not on one from the engine.
    QCOMPARE(MergeProcessForm, existing);
    QCOMPARE(existing->calls.size(), 1);
}

void OutputRtfEditorTest::noMergeFormClosesWithMessage()
{
    SetLettersLabelsEngine(nullptr);
    // Queued before Show, because the message comes up while the editor is being shown.
    m_prompts.expectMessage(mrOk, QStringLiteral("The auto letter feature is not available: "));
    auto *editor = TForm::Create<TRTFEditorForm>(nullptr);
    const std::unique_ptr<TRTFEditorForm> owner(editor);
    editor->Show();
    // Closing may need a turn of the event loop, so this waits for it instead of checking at once.
    // The pending count of 0 then proves that the message really appeared.
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY(!MergeProcessForm);
}

void OutputRtfEditorTest::noteEditorPicture()
{
    auto *notes = TForm::Create<TLetterNoteEditorForm>(nullptr);
    const std::unique_ptr<TLetterNoteEditorForm> owner(notes);
    QCOMPARE(notes->Caption(), QStringLiteral("Note Editor"));
    notes->MainMemo->SetText(QStringLiteral("Called the shop steward about the dues letter; "
                                            "she will bring the signed card on Monday."));
    notes->Show();
    QVERIFY(QTest::qWaitForWindowExposed(notes));
    // The caller of the dialog learns from mrYes that the note is to be saved.
    QCOMPARE(notes->SaveButton->ModalResult(), mrYes);
    saveShot(notes, QStringLiteral("note-editor.png"));
    QTest::mouseClick(notes->CancelButton, Qt::LeftButton);
    QTRY_VERIFY(!notes->isVisible());
}

// QTEST_MAIN sets up the application object that windows and the clipboard need. The moc file is
// included below it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(OutputRtfEditorTest)
#include "tst_output_rtfeditor.moc"
