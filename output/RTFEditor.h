#pragma once

// The letter editor of the RTF merge method. The letter itself is edited in the word processor
// (or the desktop's program for ".rtf" files); this small "RTF Editor" window stands beside it
// with the merge query's fields, which it copies to the clipboard as the word processor's merge
// fields («NAME»), and a Merge menu whose Preview and Print run the merge form's RunMerge.

#include "platform/ui/Forms.h"
#include "framework/core/ReportServices.h"

#include <functional>

class TComboBox;
class TDataSet;
class TLabel;
class TMainMenu;
class TMenuItem;
class TPanel;
class TSpeedButton;

namespace rtfeditor_messages {
inline const QString SCaption = QStringLiteral("RTF Editor");
inline const QString SAutoLetterNotAvailable =
    QStringLiteral("The auto letter feature is not available: ");
/// What an empty letter holds when the editor creates it.
inline const QByteArray SEmptyLetter =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\pard\\plain\\f0\\fs24\\par}";
} // namespace rtfeditor_messages

class TCustomZBVRTFEditorForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustomZBVRTFEditorForm(QWidget *AOwner = nullptr);

    void SetDataset(TDataSet *Value);
    void SetFileName(const QString &Value);
    QString FileName() const { return FFileName; }
    void SetMergeMethod(TMergeMethod Value) { FMergeMethod = Value; }
    void SetMergeDocumentDirectory(const QString &Value) { FMergeDocumentDirectory = Value; }
    void SetMergeQueryDirectory(const QString &Value) { FMergeQueryDirectory = Value; }
    void SetMergeNoteStaffCode(const QString &Value) { FMergeNoteStaffCode = Value; }
    void SetMergeDatabaseName(const QString &Value) { FMergeDatabaseName = Value; }
    void SetMergeLetterTableName(const QString &Value) { FMergeLetterTableName = Value; }

    /// Creates the letter file when it is missing, fills the field list, opens the letter in the
    /// word processor and shows this window.
    void ShowEditor();

    /// Opens a letter file for editing: the word processor, else the desktop's program.
    /// Tests replace it.
    static std::function<void(const QString &FileName)> OpenLetter;

    TPanel *FieldsPanel;
    TLabel *FieldsLabel;
    TComboBox *FieldNameCombo;
    TSpeedButton *DeleteFieldButton;
    TPanel *CasePanel;
    TLabel *CaseLabel;
    TComboBox *CaseCombo;
    TPanel *ButtonPanel;
    TSpeedButton *MergePreviewButton;
    TSpeedButton *MergePrintButton;
    TSpeedButton *EditLetterButton;
    TMainMenu *MainMenu;
    TMenuItem *Merge1;
    TMenuItem *MergePreview1;
    TMenuItem *MergePrint1;

    void MergePreviewButtonClick(TObject *Sender);
    void MergePrintButtonClick(TObject *Sender);
    /// Copies the chosen field, as the word processor's merge field, to the clipboard.
    void FieldNameComboCloseUp(TObject *Sender);

protected:
    virtual void CreateMergeProcessForm();
    virtual void FreeMergeProcessForm();
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void merge(TfmsMergeOptions Option);

    TDataSet *FDataset = nullptr;
    QString FFileName;
    TMergeMethod FMergeMethod = mmRTF;
    QString FMergeDocumentDirectory, FMergeQueryDirectory, FMergeNoteStaffCode, FMergeDatabaseName,
        FMergeLetterTableName;
};

class TRTFEditorForm : public TCustomZBVRTFEditorForm
{
    Q_OBJECT

public:
    explicit TRTFEditorForm(QWidget *AOwner = nullptr) : TCustomZBVRTFEditorForm(AOwner) {}

    /// Whether this editor made the merge form (and frees it).
    bool WeMadeForm() const { return FWeMadeForm; }

protected:
    void CreateMergeProcessForm() override;
    void FreeMergeProcessForm() override;

private:
    bool FWeMadeForm = false;
};

/// The editor the merge process opens (nullptr when none is open).
extern QPointer<TRTFEditorForm> RTFEditorForm;

namespace output {
/// Registers the editor's window class; called by InstallOutput.
void RegisterRTFEditorForm();
} // namespace output
