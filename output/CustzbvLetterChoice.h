#pragma once

// The automatic-letter list: the communication templates (rows of AUTO_LETTER) and what can be
// done with one: edit its source document, preview, print or e-mail the merged documents, send
// its message as an e-mail, create notes, and move the reminder date on after printing. The
// merging itself is the one merge form of the program (MergeProcessForm); the list makes it on
// show when none exists and frees it on close when it made it.

#include "framework/CustListChoiceEntry.h"
#include "framework/core/ReportServices.h"

#include <QStringList>

class TCheckBox;
class TDataSource;
class TDBLookupComboBox;
class TPanel;
class TRadioGroup;
class TzbvSQLDataSet;
class TCustomzbvMergeProcessForm;

/// The list and its Send menu. The communications wizard derives from it and uses StartMerge,
/// SendEMailMessage and the note operations.
class TCustomzbvAutoLetterChoiceForm : public TCustomListChoiceEntryForm
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(
        int MergeDocumentFormat READ MergeDocumentFormatValue WRITE SetMergeDocumentFormatValue)
    Q_PROPERTY(QString EMailFrom READ EMailFrom WRITE SetEMailFrom)
    Q_PROPERTY(QString QueryFolder READ QueryFolder WRITE SetQueryFolder)
    Q_PROPERTY(bool HideEmail READ HideEmail WRITE SetHideEmail)
    Q_PROPERTY(bool HideNotes READ HideNotes WRITE SetHideNotes)
    Q_PROPERTY(bool HideReminder READ HideReminder WRITE SetHideReminder)
    Q_PROPERTY(bool HideEMailMerge READ HideEMailMerge WRITE SetHideEMailMerge)
    Q_PROPERTY(bool HideDocument READ HideDocument WRITE SetHideDocument)
    Q_PROPERTY(bool HideType READ HideType WRITE SetHideType)
    Q_PROPERTY(bool HideMergeType READ HideMergeType WRITE SetHideMergeType)
    Q_PROPERTY(QString RecipientType READ RecipientType WRITE SetRecipientType)

public:
    explicit TCustomzbvAutoLetterChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomzbvAutoLetterChoiceForm() override;

    // ---- properties -------------------------------------------------------------------------
    QString DatabaseName() const { return FDatabaseName; }
    /// Gives the alias to every dataset of the form.
    void SetDatabaseName(const QString &Value);
    TMergeMethod MergeDocumentFormat() const { return FMergeDocumentFormat; }
    void SetMergeDocumentFormat(TMergeMethod Value) { FMergeDocumentFormat = Value; }
    int MergeDocumentFormatValue() const { return int(FMergeDocumentFormat); }
    void SetMergeDocumentFormatValue(int Value) { FMergeDocumentFormat = TMergeMethod(Value); }
    QString EMailFrom() const { return FEMailFrom; }
    void SetEMailFrom(const QString &Value) { FEMailFrom = Value; }
    QString QueryFolder() const { return FQueryFolder; }
    void SetQueryFolder(const QString &Value) { FQueryFolder = Value; }
    bool HideEmail() const { return FHideEmail; }
    void SetHideEmail(bool Value) { FHideEmail = Value; }
    bool HideNotes() const { return FHideNotes; }
    void SetHideNotes(bool Value) { FHideNotes = Value; }
    bool HideReminder() const { return FHideReminder; }
    void SetHideReminder(bool Value) { FHideReminder = Value; }
    bool HideEMailMerge() const { return FHideEMailMerge; }
    void SetHideEMailMerge(bool Value) { FHideEMailMerge = Value; }
    bool HideDocument() const { return FHideDocument; }
    void SetHideDocument(bool Value) { FHideDocument = Value; }
    bool HideType() const { return FHideType; }
    void SetHideType(bool Value) { FHideType = Value; }
    bool HideMergeType() const { return FHideMergeType; }
    void SetHideMergeType(bool Value) { FHideMergeType = Value; }
    /// "MEMBER" or "EMPLOYER"; when set, notes are made for the merged documents.
    QString RecipientType() const { return FRecipientType; }
    void SetRecipientType(const QString &Value) { FRecipientType = Value; }

    /// Files added to every e-mail of a merge or message; owned by the form.
    QStringList &AdditionalAttachmentList() { return FAdditionalAttachmentList; }
    void SetAdditionalAttachmentList(const QStringList &Value)
    {
        FAdditionalAttachmentList = Value;
    }

    // ---- operations -------------------------------------------------------------------------
    /// Merges the selected template as the option says (fmsNoMerge edits the source document),
    /// then asks about notes after an e-mail merge, moves the reminder date on after printing
    /// and makes the notes of the merged documents when RecipientType is set.
    virtual void StartMerge(TfmsMergeOptions MergeOption);
    /// Sends the selected template's message to the addresses of its query, the recipients in
    /// blind copy with UseBCC, then asks about notes.
    virtual void SendEMailMessage(bool UseBCC);
    /// Loads the selected template into the merge form and shows and enables the Send menu's
    /// items for it; false (nothing changed) when no row is selected.
    virtual bool SetMergeMenuAndButtons();
    /// The Send menu's preparation.
    void LetterMenuPopup(TObject *Sender);
    /// Rebuilds the list from the display filters.
    void ResetLetterDisplay();
    /// Hands the open template edit form the list's settings; the list calls it after opening
    /// the edit form.
    void SetDetailFormMergeFormat();

    // ---- handlers ---------------------------------------------------------------------------
    /// "Send" pressed: with a row selected, prepares the menu and runs the preview merge when
    /// the preview is enabled (the process runner presses it).
    void LetterTBClick(TObject *Sender);
    void EditSourceDocument1Click(TObject *Sender);
    void PrintMergedDocuments1Click(TObject *Sender);
    void PreviewMergedDocuments1Click(TObject *Sender);
    void EmailMessage1Click(TObject *Sender);
    void EmailMergedDocuments1Click(TObject *Sender);
    void DisplayOneTypeCheckClick(TObject *Sender);
    void TypeLookupCloseUp(TObject *Sender);
    void MergeTypeGroupClick(TObject *Sender);
    /// Template defaults: EMAIL_AS_ATTACHMENT "F", CREATE_NOTE "F", MERGE_TYPE "B".
    void AutoLetterSDSNewRecord(TDataSet *DataSet);

    // ---- components (names as the system's) -------------------------------------------------
    /// The list's view, rebuilt by the display filters.
    TzbvSQLDataSet *AutoLetterLookupSDS;
    /// The edit dataset: one template per fetch, by AUTO_LETTER_CODE.
    TzbvSQLDataSet *AutoLetterSDS;
    TzbvSQLDataSet *TypeLookupSDS;
    TDataSource *TypeLookupDS;
    TzbvSQLDataSet *CheckFieldQuery;
    TzbvSQLDataSet *AddFieldQuery;
    TzbvSQLDataSet *AddTableQuery;

    TPanel *FilterPanel;
    TCheckBox *DisplayOneTypeCheck;
    TDBLookupComboBox *TypeLookup;
    TRadioGroup *MergeTypeGroup;
    TToolButton *LetterTB;
    TPopupMenu *LetterMenu;
    TMenuItem *EditSourceDocument1;
    TMenuItem *PrintMergedDocuments1;
    TMenuItem *PreviewMergedDocuments1;
    TMenuItem *EmailMessage1;
    TMenuItem *EmailMergedDocuments1;

protected:
    /// Trims the display columns for HideReminder and HideType, checks (and repairs) the
    /// AUTO_LETTER table, then loads the list.
    void FormCreate(TObject *Sender) override;
    /// Makes the merge form when none exists, then sets up the filters and the list.
    void FormShow(TObject *Sender) override;
    /// Frees the merge form when this form made it.
    void FormClose(TObject *Sender, TCloseAction &Action) override;

    /// The note text of the merged documents' notes; empty here.
    virtual QString CreateMergeDocumentsNotes();
    /// Whether StartMerge runs the merge; true here.
    virtual bool ShouldExecuteDocumentMerge();
    /// Whether the merge form made on show checks for the word processor; true here (the
    /// wizard's e-mail, text and push types need none).
    virtual bool MergeFormNeedsWordCheck();
    /// Opens the table once and repairs it when it lacks any of RequiredLetterFields: creates it
    /// when it cannot be opened and the user agrees, adds the missing columns otherwise, all in
    /// one transaction. A failed repair shows the missing-fields message once and raises.
    virtual void CheckAutoLetterTable();
    /// The AUTO_LETTER columns the form's edit dataset reads (the wizard's adds RECIPIENTS).
    virtual QStringList RequiredLetterFields();

    /// The program's merge form as the list uses it, made when none exists; raises "Feature not
    /// enabled" when the program's is of another kind.
    TCustomzbvMergeProcessForm &MergeForm();
    /// The template the Send operations work on: the selected row's code (empty when none).
    virtual QString SelectedCode() const;

    /// This form made the merge form (and frees it).
    bool FWeCreatedMergeForm = false;

private:
    /// Whether the merge form's loaded template has the flag column set to "T".
    bool letterFlag(const QString &FieldName);
    /// Moves the template's next print date on by its schedule and posts it.
    void advanceReminder(const QString &Code);
    /// Makes the program's merge form when none exists (through the main window when there is
    /// one) and remembers that this form made it; raises what the making raised.
    void ensureMergeForm();
    void freeMergeForm();

    QString FDatabaseName;
    TMergeMethod FMergeDocumentFormat = mmWord;
    QString FEMailFrom;
    QString FQueryFolder;
    bool FHideEmail = false;
    bool FHideNotes = false;
    bool FHideReminder = false;
    bool FHideEMailMerge = false;
    bool FHideDocument = false;
    bool FHideType = false;
    bool FHideMergeType = false;
    QString FRecipientType;
    QStringList FAdditionalAttachmentList;
    /// The repair's missing-field message was shown once.
    bool FAddFieldMessageShown = false;
};

namespace output {
/// Registers the list and the template edit form by class name; called by InstallOutput.
void InstallAutoLetterForms();
} // namespace output
