#pragma once

// The directory of outside contacts ("Directory"): one entry per form view, many in the table
// view, with its codes, notes, contact log, tasks and documents; labels, e-mail to the listed
// addresses, and the merge of a duplicate entry.

#include "framework/MainEntry.h"

#include <QList>

#include <memory>

class QDialog;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TMemberDocumentsPanel;
class TMenuItem;
class TPopupMenu;
class TzbvDBLookupDlg;
class TzbvDBPhoneMaskEdit;
class TzbvDBPostalEdit;
class TzbvSQLClauser;
class TzbvSQLDataSet;

namespace framework {
class IAddressCorrector;
}

/// The directory window; the main window asks it for "SEARCHANDGO" when it opens it.
class TCustomDirectoryForm : public TMainEntryForm
{
    Q_OBJECT
    Q_PROPERTY(bool UseBCCMode READ UseBCCMode WRITE SetUseBCCMode)

public:
    explicit TCustomDirectoryForm(QWidget *AOwner = nullptr);
    ~TCustomDirectoryForm() override;

    bool UseBCCMode() const { return FUseBCCMode; }
    void SetUseBCCMode(bool Value) { FUseBCCMode = Value; }

    /// "SEARCH" runs the directory search; "SEARCHANDGO" runs it in search-and-go mode and
    /// closes the window when nothing was chosen; "NONE" shows no entry; any other value is the
    /// key of the entry to show (a value that is not a key shows none).
    Q_INVOKABLE void GetDirectoryRecord(const QString &TargetID);
    /// "SEARCH" with DIRECTORY_TABLE_ID=key shows that entry; no key: "Missing correct search
    /// field information.".
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;
    /// The main entry form's rule; Save and Revert also while codes, tasks or notes are edited.
    void UpdateButtonState() override;

    /// The main entry form's save, then pending edits of the codes, tasks and notes.
    void SaveAllClick(TObject *Sender);
    void FindButtonClick(TObject *Sender);
    void LabelButtonClick(TObject *Sender);
    void MergeButtonClick(TObject *Sender);
    void VerifyAddressClick(TObject *Sender);
    void EmailPopupPopup(TObject *Sender);
    /// E-mails the current entry, or every listed entry with an address; with `AddNotes` the
    /// user is then asked for a note that each e-mailed entry gets.
    void EmailEntries(bool WholeList, bool AddNotes);

    TzbvSQLDataSet *DirectorySDS;
    TzbvSQLDataSet *DirectoryNoteSDS;
    TzbvSQLDataSet *ContactSDS;
    TzbvSQLDataSet *DirectoryTaskSDS;
    TzbvSQLDataSet *DirectoryCodeSDS;
    TDataSource *NoteSource;
    TDataSource *ContactSource;
    TDataSource *TaskSource;
    TDataSource *CodeSource;
    TDBText *DisplayNameText;
    TcsTabSheet *AddressSheet;
    TcsTabSheet *NotesSheet;
    TcsTabSheet *ContactsSheet;
    TcsTabSheet *TasksSheet;
    TcsTabSheet *DocumentsSheet;
    QList<TzbvDBPhoneMaskEdit *> PhoneEdits;
    TzbvDBPostalEdit *ZipEdit;
    TzbvDBGrid *CodesGrid;
    TzbvDBGrid *NotesGrid;
    TzbvDBGrid *ContactsGrid;
    TzbvDBGrid *TasksGrid;
    TBitBtn *LabelButton;
    TBitBtn *MergeButton;
    TBitBtn *VerifyAddressButton;
    TPopupMenu *EmailPopup;
    TMenuItem *EmailPerson1;
    TMenuItem *EmailList1;
    TMenuItem *EmailPersonNote1;
    TMenuItem *EmailListNotes1;
    TzbvDBLookupDlg *DirectoryLookupDlg;
    TzbvSQLClauser *DirectoryClauser;
    TMemberDocumentsPanel *DocumentsPanel;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    void addNote(int DirectoryTableId, const QString &Note);

    bool FUseBCCMode = false;
    std::unique_ptr<framework::IAddressCorrector> m_corrector;
};

class TDirectoryForm : public TCustomDirectoryForm
{
    Q_OBJECT
public:
    using TCustomDirectoryForm::TCustomDirectoryForm;
};

void InstallDirectoryForms();
