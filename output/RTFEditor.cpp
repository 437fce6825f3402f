/*
 * Runs the small window that accompanies a letter being edited in another program and starts the
 * merge for it. The caller sets the dataset, file name and merge settings first; ShowEditor then
 * makes sure the letter exists, lists the fields, opens the letter and shows the window. Showing
 * the window creates the shared MergeProcessForm and closing it frees that form, through a pair of
 * virtual methods. The base class creates and configures a form of its own, while TRTFEditorForm
 * works with one that may already exist and frees only what it made. Preview and print differ only
 * in the option handed to merge().
 */
#include "output/RTFEditor.h"

#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>

using namespace rtfeditor_messages;

// A QPointer, so it turns null by itself when the window is destroyed.
QPointer<TRTFEditorForm> RTFEditorForm;

// Tries the word processor first and returns as soon as it has started; the program runs detached
// and is not waited for. If none is found or it fails to start, the desktop gets the file, and the
// user sees a message only when that fails too.
std::function<void(const QString &)> TCustomZBVRTFEditorForm::OpenLetter =
    [](const QString &FileName) {
        const QString program = FindWordProcessor();
        if (!program.isEmpty() &&
            QProcess::startDetached(program, {QStringLiteral("--writer"), FileName}))
            return;
        if (!HandToDesktop(FileName))
            MessageDlg(genutil_files_messages::SNoProgramOpened.arg(FileName), mtError, mbOK);
    };

namespace {

// Makes a text-only button owned by its parent. The object name is set apart from the caption, so
// the button can be found by a name that does not change with the visible text.
TSpeedButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new TSpeedButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

TCustomZBVRTFEditorForm::TCustomZBVRTFEditorForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ZBVRTFEditorForm"));
    SetCaption(SCaption);
    SetBorderStyle(bsSizeable);
    SetPosition(poMainFormCenter);

    MainMenu = new TMainMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    Merge1 = new TMenuItem(MainMenu);
    Merge1->setObjectName(QStringLiteral("Merge1"));
    Merge1->SetCaption(QStringLiteral("Merge"));
    MainMenu->Items()->Add(Merge1);
    MergePreview1 = new TMenuItem(Merge1);
    MergePreview1->setObjectName(QStringLiteral("MergePreview1"));
    MergePreview1->SetCaption(QStringLiteral("Preview"));
    // The menu items and the buttons further down call the same two handlers, so both ways of
    // starting a merge behave alike.
    MergePreview1->OnClick = [this](TObject *s) { MergePreviewButtonClick(s); };
    Merge1->Add(MergePreview1);
    MergePrint1 = new TMenuItem(Merge1);
    MergePrint1->setObjectName(QStringLiteral("MergePrint1"));
    MergePrint1->SetCaption(QStringLiteral("Print"));
    MergePrint1->OnClick = [this](TObject *s) { MergePrintButtonClick(s); };
    Merge1->Add(MergePrint1);
    SetMenu(MainMenu);

    FieldsPanel = new TPanel(this);
    FieldsPanel->setObjectName(QStringLiteral("FieldsPanel"));
    FieldsPanel->SetBevelOuter(bvNone);
    FieldsPanel->SetAlign(alTop);
    FieldsPanel->SetHeight(38);
    auto *fields = new QHBoxLayout(FieldsPanel);
    fields->setContentsMargins(8, 8, 8, 2);
    FieldsLabel = new TLabel(FieldsPanel);
    FieldsLabel->setObjectName(QStringLiteral("FieldsLabel"));
    FieldsLabel->SetCaption(QStringLiteral("Mer&ge Fields:"));
    FieldNameCombo = new TComboBox(FieldsPanel);
    FieldNameCombo->setObjectName(QStringLiteral("FieldNameCombo"));
    FieldNameCombo->SetStyle(csDropDownList);
    FieldNameCombo->SetSorted(true);
    FieldNameCombo->SetDropDownCount(20);
    FieldNameCombo->SetHint(QStringLiteral("Inserts field names into document"));
    FieldNameCombo->SetShowHint(true);
    FieldNameCombo->setMinimumContentsLength(24);
    // Acts when the list closes, not when the selection changes, so choosing the same field twice
    // in a row copies it again.
    FieldNameCombo->OnCloseUp = [this](TObject *s) { FieldNameComboCloseUp(s); };
    FieldsLabel->setBuddy(FieldNameCombo);
    DeleteFieldButton = button(FieldsPanel, "DeleteFieldButton", QStringLiteral("Delete"),
                               QStringLiteral("Delete text with merge field(s)"));
    DeleteFieldButton->SetVisible(false);
    fields->addWidget(FieldsLabel);
    fields->addWidget(FieldNameCombo, 1);

    CasePanel = new TPanel(this);
    CasePanel->setObjectName(QStringLiteral("CasePanel"));
    CasePanel->SetBevelOuter(bvNone);
    CasePanel->SetAlign(alTop);
    CasePanel->SetHeight(34);
    auto *cases = new QHBoxLayout(CasePanel);
    cases->setContentsMargins(8, 2, 8, 2);
    CaseLabel = new TLabel(CasePanel);
    CaseLabel->setObjectName(QStringLiteral("CaseLabel"));
    CaseLabel->SetCaption(QStringLiteral("Format:"));
    CaseCombo = new TComboBox(CasePanel);
    CaseCombo->setObjectName(QStringLiteral("CaseCombo"));
    CaseCombo->SetItems({QStringLiteral("mixed"), QStringLiteral("lower"), QStringLiteral("upper"),
                         QStringLiteral("mm/dd/yy"), QStringLiteral("m/d/yy"),
                         QStringLiteral("mm/dd/yyyy"), QString()});
    CaseCombo->SetHint(QStringLiteral("Sets case and format of merge fields"));
    CaseCombo->SetShowHint(true);
    CaseCombo->setProperty("HelpContext", 83730);
    CaseCombo->setEnabled(false);
    cases->addWidget(CaseLabel);
    cases->addWidget(CaseCombo, 1);
    // One column for both captions, so the two lists line up.
    const int captionWidth = qMax(FieldsLabel->sizeHint().width(), CaseLabel->sizeHint().width());
    FieldsLabel->setMinimumWidth(captionWidth);
    CaseLabel->setMinimumWidth(captionWidth);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetBevelOuter(bvNone);
    ButtonPanel->SetAlign(alTop);
    ButtonPanel->SetHeight(42);
    auto *buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    EditLetterButton = button(ButtonPanel, "EditLetterButton", QStringLiteral("&Edit Letter"),
                              QStringLiteral("Opens the letter in the word processor"));
    // OpenLetter and the file name are read at the click, not when the button is made, so a later
    // SetFileName or a replaced function takes effect. The test is needed because calling an empty
    // std::function throws.
    EditLetterButton->OnClick = [this](TObject *) {
        if (OpenLetter)
            OpenLetter(FFileName);
    };
    MergePreviewButton = button(ButtonPanel, "MergePreviewButton", QStringLiteral("&Preview"),
                                QStringLiteral("Previews merge document"));
    MergePreviewButton->OnClick = [this](TObject *s) { MergePreviewButtonClick(s); };
    MergePrintButton = button(ButtonPanel, "MergePrintButton", QStringLiteral("&Merge"),
                              QStringLiteral("Prints merge document"));
    MergePrintButton->OnClick = [this](TObject *s) { MergePrintButtonClick(s); };
    buttons->addWidget(EditLetterButton);
    buttons->addStretch();
    buttons->addWidget(MergePreviewButton);
    buttons->addWidget(MergePrintButton);
    SetClientWidth(440);
    SetClientHeight(114);
}

void TCustomZBVRTFEditorForm::SetDataset(TDataSet *Value)
{
    // Only the pointer is kept. The fields are read in ShowEditor, so a dataset set after that
    // does not change the list until the editor is shown through it again.
    FDataset = Value;
}

void TCustomZBVRTFEditorForm::SetFileName(const QString &Value)
{
    FFileName = Value;
    // Only the file name goes into the title, without its folder: a path ending in
    // letters/welcome.rtf gives "RTF Editor - welcome.rtf". An empty name restores the plain
    // title.
    SetCaption(Value.isEmpty() ? SCaption
                               : SCaption + QStringLiteral(" - ") + QFileInfo(Value).fileName());
}

void TCustomZBVRTFEditorForm::ShowEditor()
{
    // Only a missing letter is written; an existing one is left untouched. The QFile lives in this
    // block so that it is closed, and its contents written out, before the other program opens the
    // letter below. A failure throws before anything is opened or shown.
    if (!FFileName.isEmpty() && !QFileInfo::exists(FFileName)) {
        QFile file(FFileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(SEmptyLetter) < 0)
            throw Exception(QStringLiteral("Cannot create file \"%1\".").arg(FFileName));
    }
    QStringList names;
    // Without a dataset the list is set to empty, which also removes the fields of an earlier
    // call.
    if (FDataset)
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            names << FDataset->Fields()[i]->FieldName();
    FieldNameCombo->SetItems(names);
    if (OpenLetter && !FFileName.isEmpty())
        OpenLetter(FFileName);
    Show();
}

void TCustomZBVRTFEditorForm::FieldNameComboCloseUp(TObject *)
{
    const QString name = FieldNameCombo->Text();
    if (name.isEmpty())
        return;
    // 0xAB and 0xBB are the characters « and », so the field NAME goes to the clipboard as «NAME»,
    // replacing what was there. Given as code points, they do not depend on the encoding of the
    // source file.
    QApplication::clipboard()->setText(QString(QChar(0xAB)) + name + QChar(0xBB));
}

void TCustomZBVRTFEditorForm::CreateMergeProcessForm()
{
    // Replaces whatever MergeProcessForm held. The settings are copied now, so a setter called on
    // the editor afterwards does not reach this form.
    MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
    MergeProcessForm->SetMergeMethod(FMergeMethod);
    MergeProcessForm->SetDocumentdirectory(FMergeDocumentDirectory);
    MergeProcessForm->SetQueryDirectory(FMergeQueryDirectory);
    MergeProcessForm->SetNoteStaffCode(FMergeNoteStaffCode);
    MergeProcessForm->setDatabaseName(FMergeDatabaseName);
    MergeProcessForm->SetLetterTableName(FMergeLetterTableName);
}

void TCustomZBVRTFEditorForm::FreeMergeProcessForm()
{
    MergeProcessForm.reset();
}

void TCustomZBVRTFEditorForm::FormShow()
{
    TForm::FormShow();
    // A virtual call: in TRTFEditorForm it runs the override, which may keep an existing form or
    // report an error and close the window.
    CreateMergeProcessForm();
}

void TCustomZBVRTFEditorForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    // Also virtual, so TRTFEditorForm can leave a form it did not make in place.
    FreeMergeProcessForm();
}

void TCustomZBVRTFEditorForm::merge(TfmsMergeOptions Option)
{
    // The form may be gone by now, since MergeProcessForm is shared and can be released elsewhere
    // while the window stays open.
    if (!MergeProcessForm)
        CreateMergeProcessForm();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set must be removed once. The guard does this even
    // when RunMerge throws; otherwise the wait cursor would stay on for the whole application.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    MergeProcessForm->SetOption(Option);
    MergeProcessForm->RunMerge(QString(), nullptr);
}

void TCustomZBVRTFEditorForm::MergePreviewButtonClick(TObject *)
{
    merge(fmsPreview);
}

void TCustomZBVRTFEditorForm::MergePrintButtonClick(TObject *)
{
    merge(fmsPrint);
}

void TRTFEditorForm::CreateMergeProcessForm()
{
    // A form that already exists belongs to someone else. FWeMadeForm stays false, so closing this
    // editor does not free it.
    if (MergeProcessForm)
        return;
    try {
        // The main window, when there is one, sets up the shared form itself; otherwise the engine
        // supplies one directly, without the settings the base class would copy into it.
        if (MainForm)
            MainForm->InitializeMergeForm(true);
        else
            MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
        // Ownership is claimed only if a form really resulted, as the main window's call returns
        // nothing that is checked here.
        FWeMadeForm = bool(MergeProcessForm);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        MessageDlg(SAutoLetterNotAvailable + error.Message(), mtError, mbOK);
        // This runs while the window is still being shown, so the close is queued until control
        // returns to the event loop. With the window as context object, the call is dropped if the
        // window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Close(); }, Qt::QueuedConnection);
    }
}

void TRTFEditorForm::FreeMergeProcessForm()
{
    if (!FWeMadeForm)
        return;
    // Cleared before the form is released, so a repeated call finds nothing left to do.
    FWeMadeForm = false;
    if (MainForm)
        MainForm->FreeMergeForm();
    // Runs after the main window's own clean-up too; resetting a pointer that is already empty
    // does nothing.
    MergeProcessForm.reset();
}

void output::RegisterRTFEditorForm()
{
    RegisterFormType<TRTFEditorForm>();
}
