#pragma once

// "Edit Communication": one communication template (a row of AUTO_LETTER) as the automatic-
// letter list opens it, on the selected row or a new one. From here the user also opens or
// makes the source document, designs the recipients' query, previews an HTML message and sends
// the template's message.

#include "framework/ProcessEntry.h"
#include "framework/core/ReportServices.h"

#include <QPointer>

class TButton;
class TCheckBox;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDataSource;
class TLabel;
class TOpenDialog;
class TcsTabSheet;
class TzbvDBListView;
class TzbvSQLDataSet;

/// The editor. The list binds it to its edit dataset and, after opening it, hands it its
/// settings and calls SetFormOptions.
class TCustomAutoLetterEditForm : public TProcessEntryForm
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(
        int MergeDocumentFormat READ MergeDocumentFormatValue WRITE SetMergeDocumentFormatValue)
    Q_PROPERTY(bool HideEmail READ HideEmail WRITE SetHideEmail)
    Q_PROPERTY(bool HideNotes READ HideNotes WRITE SetHideNotes)
    Q_PROPERTY(bool HideReminder READ HideReminder WRITE SetHideReminder)
    Q_PROPERTY(bool HideDocument READ HideDocument WRITE SetHideDocument)
    Q_PROPERTY(bool HideType READ HideType WRITE SetHideType)
    Q_PROPERTY(bool HideEmailAndNotes READ HideEmailAndNotes WRITE SetHideEmailAndNotes)

public:
    explicit TCustomAutoLetterEditForm(QWidget *AOwner = nullptr);
    ~TCustomAutoLetterEditForm() override;

    QString DatabaseName() const { return FDatabaseName; }
    /// Gives the alias to the form's look-up datasets.
    void SetDatabaseName(const QString &Value);
    TMergeMethod MergeDocumentFormat() const { return FMergeDocumentFormat; }
    void SetMergeDocumentFormat(TMergeMethod Value) { FMergeDocumentFormat = Value; }
    int MergeDocumentFormatValue() const { return int(FMergeDocumentFormat); }
    void SetMergeDocumentFormatValue(int Value) { FMergeDocumentFormat = TMergeMethod(Value); }
    bool HideEmail() const { return FHideEmail; }
    void SetHideEmail(bool Value) { FHideEmail = Value; }
    bool HideNotes() const { return FHideNotes; }
    void SetHideNotes(bool Value) { FHideNotes = Value; }
    bool HideReminder() const { return FHideReminder; }
    void SetHideReminder(bool Value) { FHideReminder = Value; }
    bool HideDocument() const { return FHideDocument; }
    void SetHideDocument(bool Value) { FHideDocument = Value; }
    bool HideType() const { return FHideType; }
    void SetHideType(bool Value) { FHideType = Value; }
    bool HideEmailAndNotes() const { return FHideEmail && FHideNotes; }
    /// Sets HideEmail and HideNotes alike.
    void SetHideEmailAndNotes(bool Value) { FHideEmail = FHideNotes = Value; }
    /// The main window's document folder, with its trailing separator.
    QString DocumentDirectory;
    /// The problems CheckOK collected.
    QString MessageStr;
    /// The folder of query files, handed on to the query builder (empty: left as it is).
    void SetQueryFolder(const QString &Folder);

    /// Shows and enables the pages, the reminder group and the type for the Hide switches.
    void SetFormOptions();
    /// Makes the query builder require MEMBER.MEMBER_TABLE_ID exactly when notes are offered and
    /// the template creates them.
    virtual void SetQueryRequirements();
    /// `folder` with a separator added when it is not empty and does not end with one.
    static QString QualifyDirectory(const QString &folder);
    /// A name with a folder as it is; a bare name in DocumentDirectory.
    QString GetFullSourceFileName(const QString &Name) const;
    /// Collects the record's problems in MessageStr; true when there are none.
    bool CheckOK();

    // ---- handlers ---------------------------------------------------------------------------
    void SourceBrowseButtonClick(TObject *Sender);
    void DestinationBrowseButtonClick(TObject *Sender);
    /// "New" and "Edit" of the source document.
    void DocumentButtonClick(TObject *Sender);
    void SendMessageButtonClick(TObject *Sender);
    void HTMLCheckClick(TObject *Sender);
    void PreviewButtonClick(TObject *Sender);
    void CreateNoteCheckClick(TObject *Sender);
    void NewQueryClick(TObject *Sender);
    void EditQueryClick(TObject *Sender);
    void TypeClearButtonClick(TObject *Sender);

    // ---- components (names as the system's) -------------------------------------------------
    TGroupBox *ListingGroup;
    TLabel *CodeLabel;
    TDBEdit *CodeEdit;
    TLabel *DescriptionLabel;
    TDBEdit *DescriptionEdit;
    TLabel *TypeLabel;
    TDBLookupComboBox *TypeLookup;
    TButton *TypeClearButton;
    TLabel *MergeTypeLabel;
    TDBComboBox *MergeTypeCombo;
    TzbvSQLDataSet *TypeSDS;
    TDataSource *TypeDS;

    TcsTabSheet *QuerySheet;

    TcsTabSheet *DocumentSheet;
    TGroupBox *DocumentGroup;
    TLabel *SourceFileLabel;
    TDBEdit *SourceFileEdit;
    TButton *SourceBrowseButton;
    TButton *NewDocButton;
    TButton *EditDocButton;
    TLabel *DestinationFileLabel;
    TDBEdit *DestinationFileEdit;
    TButton *DestinationBrowseButton;
    TCheckBox *LimitQueryCheck;
    TOpenDialog *DocumentDialog;

    TcsTabSheet *EmailSheet;
    TGroupBox *EmailGroup;
    TLabel *EmailAddressFieldLabel;
    TDBEdit *EmailAddressFieldEdit;
    TLabel *EmailSubjectLabel;
    TDBEdit *EmailSubjectEdit;
    TDBCheckBox *AttachmentCheck;
    TCheckBox *HTMLCheck;
    TButton *PreviewButton;
    TLabel *MessageTextLabel;
    TDBMemo *MessageTextMemo;
    TButton *SendMessageButton;

    TcsTabSheet *NotesSheet;
    TDBCheckBox *CreateNoteCheck;
    TLabel *NoteTypeLabel;
    TDBLookupComboBox *NoteTypeLookup;
    TzbvSQLDataSet *NoteTypeSDS;
    TDataSource *NoteTypeDS;
    TLabel *NoteTextLabel;
    TDBEdit *NoteTextEdit;

protected:
    void FormCreate(TObject *Sender) override;
    /// Binds the list's edit dataset, moves the query group onto its page and makes the merge
    /// form when none exists.
    void FormShow(TObject *Sender) override;
    /// A record with problems asks to fix them (stays open) or cancel its changes.
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;
    /// Frees the merge form when this form made it.
    void FormClose(TObject *Sender, TCloseAction &Action) override;

    /// This form made the merge form (and frees it).
    bool FWeCreatedMergeForm = false;

private:
    TDataSet *letter() const;
    QString fieldText(const char *Name) const;
    void setFieldText(const char *Name, const QString &Value);
    /// Makes a blank word-processor document; false (Problem set) when it could not.
    bool createBlankDocument(const QString &FullName, QString &Problem);

    QString FDatabaseName;
    TMergeMethod FMergeDocumentFormat = mmWord;
    bool FHideEmail = true;
    bool FHideNotes = true;
    bool FHideReminder = false;
    bool FHideDocument = false;
    bool FHideType = false;
    QPointer<TzbvDBListView> m_list;
};

/// The class the list opens: the e-mail and note pages are offered unless the list hides them.
class TAutoLetterEditForm : public TCustomAutoLetterEditForm
{
    Q_OBJECT
public:
    explicit TAutoLetterEditForm(QWidget *AOwner = nullptr) : TCustomAutoLetterEditForm(AOwner)
    {
        SetHideEmailAndNotes(false);
    }
};
