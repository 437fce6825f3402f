#pragma once

// The documents panel that record windows put on their Documents page: for the window's current
// record it lists the documents filed for it (rows of the DOCUMENT table, or the files of the
// record's own folder) and adds, views, edits, moves, deletes and e-mails them.

#include "data/core/zbvGenerators.h"
#include "documents/core/DocumentLayout.h"
#include "members/MemberExternalPanels.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemDelegate;
class QIODevice;
class QListWidget;
class TButton;
class TCheckBox;
class TComboBox;
class TDataSet;
class TDataSource;
class TField;
class TLabel;
class TPopupMenu;
class TMenuItem;
class TShellFileOp;
class TzbvDBGrid;
class TzbvDBNavigator;
class TzbvSQLDataSet;
class TzbvDataSource;

class TzbvDocumentManager;
class TzbvDocumentScanPreviewDlg;
using TzbvDocNamePrefixEvent = std::function<void(QString &DocumentNamePrefix)>;
using TzbvDocFolderNameEvent = std::function<void(QString &DocumentFolderName)>;
using TzbvDocEmailEvent = std::function<void(TzbvDocumentManager *Sender, const QStringList &Files,
                                             const QStringList &WebLinks)>;
using TzwqDocGridEvent = std::function<void(TzbvDBGrid *DocumentGrid)>;

/// The documents panel. Hosts set the column names and folders, then `SetActive(true)` once
/// their own datasets are open. Configuration errors raise Exception; commands run their
/// questions through the prompt service and raise their errors to the caller (the button
/// handlers hand them to the application's exception hook).
class TzbvDocumentManager : public TMemberDocumentsPanel
{
    Q_OBJECT

public:
    explicit TzbvDocumentManager(QWidget *parent = nullptr);
    ~TzbvDocumentManager() override;

    // ---- the host's interface (TMemberDocumentsPanel)
    void Configure(const TMemberDocumentsSettings &Settings) override;
    bool Active() const override { return FActive; }
    void SetActive(bool Value) override;
    TDataSet *DocumentTable() const override;
    void SetEmailHandler(TMemberDocumentsEmailHandler Handler) override;
    bool AddFileToDocuments(const QString &CurrentFilePathAndName, const QString &NewFileName,
                            const QString &FileType, const QString &Description) override;

    // ---- settings
    QString DatabaseName, TableName, IndexFieldNames, MasterFields, KeyFieldName, PathFieldName,
        DocumentFieldName, DescriptionFieldName, DateFieldName, TypeFieldName, UserFieldName,
        TypeLookupTableName;
    TDataSource *MasterSource = nullptr;
    bool AutoStampUserName = true;
    QStringList DisplayFields;
    QString DocumentSearchDirectory;
    QString DocumentStorageDirectory() const { return FDocumentStorageDirectory; }
    void SetDocumentStorageDirectory(const QString &Value);
    bool CentralDocuments() const { return FCentralDocuments; }
    void SetCentralDocuments(bool Value);
    TzbvStorageMode StorageMode() const { return FStorageMode; }
    void SetStorageMode(TzbvStorageMode Value);
    TzbvDocumentSortType SortType = dstDateAscending;
    TzbvGeneratorType GeneratorType = gtRandomGenerator;
    bool AllowFileNameEdit() const { return FAllowFileNameEdit; }
    void SetAllowFileNameEdit(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool TableRecordLock() const { return FTableRecordLock; }
    void SetTableRecordLock(bool Value);
    int FileNameLength = 64;
    /// The name of the last file written into central storage.
    QString FileName;
    bool EmailEnabled() const { return FEmailEnabled; }
    void SetEmailEnabled(bool Value);
    bool AllowMultiSelect() const { return FAllowMultiSelect; }
    void SetAllowMultiSelect(bool Value);
    bool AllowScanSnap = false;
    bool ScanSnap() const { return FScanSnap; }
    void SetScanSnap(bool Value);
    bool AlwaysShowPathField = false;
    QString AlternativeDocumentsFolder;
    bool AllowColorScanning = true;
    bool ScanningEnabled = false;
    /// Scans without showing the dialog and files them as `SilentModeFileName`.
    bool SilentMode = false;
    QString SilentModeFileName;
    /// The site's text for a scan without central storage (empty: the built-in one).
    QStringList CentralDocsAlert;
    /// Lets the host adjust the scan dialog before it shows.
    std::function<void(TzbvDocumentScanPreviewDlg *Dialog)> OnDocumentScanPreviewDlg;
    QString DefaultUser;
    QString DefaultTypeCode;
    bool SkipPrefix = false;

    std::function<void(TDataSet *)> BeforePost, BeforeDelete;
    TzbvDocNamePrefixEvent OnGetDocumentNamePrefix;
    TzbvDocFolderNameEvent OnGetDocumentFolderName;
    TzwqDocGridEvent BeforeRefreshGrid;
    TzbvDocEmailEvent OnEmailDocuments() const { return FOnEmailDocuments; }
    void SetOnEmailDocuments(TzbvDocEmailEvent Value);

    // ---- the parts, for hosts and tests
    TzbvSQLDataSet *DocumentSQLTable() const { return FDocumentTable; }
    TzbvDataSource *DocumentSource() const { return FDocumentSource; }
    TzbvDBGrid *DocumentGrid() const { return FDocumentGrid; }
    TzbvDBNavigator *DocumentNavigator() const { return FDocumentNavigator; }
    TzbvSQLDataSet *TypeLookupTable() const { return FTypeLookupTable; }
    TComboBox *TypeFilter() const { return FTypeFilter; }
    TCheckBox *WebCheckBox() const { return FWebCheckBox; }
    QListWidget *DocumentFileListBox() const { return FDocumentFileListBox; }
    TButton *AddButton, *ViewButton, *EditButton, *ScanButton, *DeleteButton, *RefreshButton,
        *EmailButton;
    TPanel *BottomPanel;
    TShellFileOp *ShellFileOp() const { return fShellFileOp; }
    /// Folder mode: the current record's folder (no trailing separator), empty without one.
    QString TargetFolder() const { return FTargetFolder; }
    bool NoKeyValueShowing() const;
    bool NoDocsShowing() const;
    /// Web mode: Add makes web links.
    bool UseWebDocuments() const { return FUseWebDocuments; }

    // ---- naming and filing
    /// The prefix offered before new names: the host's handler, else the built-in one.
    QString DocumentNamePrefix();
    /// The folder new files go to: the record folder in folder mode, else the storage folder;
    /// with a trailing separator unless empty.
    QString DocumentStoragePath() const;
    /// Files the existing file of another subsystem into storage under `NewFileName` (or its
    /// own name), trying "_1" to "_10" when the name is taken; the source stays.
    void AddThisFileToCentralDocuments(const QString &CurrentFilePathAndName,
                                       const QString &NewFileName, const QString &MyFileType,
                                       const QString &MyDescription);
    /// Moves the current row's file between the storage and the alternative folder.
    void MoveThisFile();
    /// Files one file: a copy (or a move with RemoveOldFile) into the record folder or central
    /// storage, or a row pointing at the file where it lies.
    void AddMeAFile(const QString &ThisFileName, bool RemoveOldFile,
                    const QString &OverrideCentralDocsDirectory = QString(),
                    bool DoSetFocus = false, const QString &FileDescription = QString(),
                    const QString &FileType = QString());
    /// Writes `Source` as `NewFileName` into the storage folder and records it. The file is made
    /// new: an existing file of that name is never replaced.
    void CopyThisFileToCentralDocuments(QIODevice &Source, const QString &NewFileName,
                                        const QString &MyFileType,
                                        const QString &MyFileDescription);
    /// Asks for the new document's name, type and description in "Document Details"; raises
    /// EAbort when the user cancels. The name comes back with its extension.
    QString GetNewFileNameFromUser(const QString &DefaultName, bool ForcePDFExtension,
                                   QString &Description, QString &TypeCode);
    /// Lets the user choose between the storage and the alternative folder (only when an
    /// alternative folder is set).
    void ChooseDocumentFolder();

    // ---- commands
    void AddRecords();
    void ToggleWebDocuments(bool On);
    void AddMeAWebFile(const QString &TypeCode, const QString &Name, const QString &Address,
                       const QString &Description);
    void EditRecord();
    /// The ellipsis of the in-grid file and path editors: points the row at another existing
    /// file, chosen starting in the row's folder.
    void EditFileClick();
    void ViewRecord();
    /// Scan: a scan through the dialog (or the ScanSnap device), named and filed as a move.
    void DoScan();
    /// The ScanSnap road: a silent scan from the SANE device whose name or model says
    /// ScanSnap; raises "ScanSnap configuration error" when that fails.
    QString GetMeAScanSnapDocument();
    void OpenFileLocationMenuClick();
    void DeleteDocument();
    void RefreshListBox();
    void RefreshDataSet();
    /// Files dropped on the panel (paths), as a drop of files does.
    void DropFiles(const QStringList &Paths);
    Q_INVOKABLE bool AddMeAPhotoFile(const QString &ThisFileName, const QString &PhotoDirectory);
    /// Fills the lists with the chosen documents' full names; returns how many it added.
    int GetSelectedDocumentFiles(QStringList &Files, QStringList *WebLinks);
    void EmailDocuments();
    /// A document's full name: the path itself for a web document, else the path (the storage
    /// folder when empty) with a trailing separator and the file name.
    QString FullDocumentName(const QString &Path, const QString &File) const;

    /// Answers the chooser of documents to e-mail: entries (caption, full name, enabled,
    /// checked) come in and the checked ones go out; false is Cancel. Tests install their own.
    struct ChooserEntry
    {
        QString Caption;
        QString FullName;
        bool Web = false;
        bool Enabled = true;
        bool Checked = false;
    };
    std::function<bool(std::vector<ChooserEntry> &Entries)> ChooseDocuments;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetupForMode();
    void SetupDataComponents();
    void SetupGridColumns();
    void ChooseIndex();
    void InternalAfterScroll(TDataSet *DataSet);
    void UpdateFolderButtons();
    void UpdateEditors();
    void UpdateEmailCommand();
    void DocumentSourceDataChange();
    void TableBeforePost(TDataSet *DataSet);
    void TableBeforeDelete(TDataSet *DataSet);
    void TypeFilterCloseUp();
    void PlaceEmailButton();
    QString FolderNameOfRecord() const;
    std::optional<QString> MasterFieldText(const QString &FieldName) const;
    TField *DocField(const QString &Name) const;
    void SetDocText(const QString &Name, const QString &Value);
    /// The new row's path, name, today's date, type (or the default type) and description.
    void FillNewRow(const QString &Path, const QString &Name, const QString &TypeCode,
                    const QString &Description);
    void InsertDocumentRow(const QString &Path, const QString &Name, const QString &TypeCode,
                           const QString &Description);
    void EnsureShellFileOp();
    /// Copies or moves the file into the folder; true when the file there is now this one.
    bool PlaceInStorage(const QString &Source, const QString &Destination, bool Move);
    /// The current row points at the file (copied into storage with central storage) and posts.
    void PointRowAt(const QString &ChosenFile);
    bool AllDocuments(std::vector<ChooserEntry> &Entries);
    bool RunChooser(QStringList &Files, QStringList *WebLinks);
    void FileDroppedStream(QIODevice &Source, const QString &DefaultName);

    bool FActive = false;
    QString FDocumentStorageDirectory;
    bool FCentralDocuments = false;
    TzbvStorageMode FStorageMode = smTable;
    bool FAllowFileNameEdit = false;
    bool FReadOnly = false;
    bool FTableRecordLock = false;
    bool FEmailEnabled = true;
    bool FAllowMultiSelect = false;
    bool FScanSnap = false;
    bool FUseWebDocuments = false;
    bool AfterScrollIsHooked = false;
    std::function<void(TDataSet *)> FPriorAfterScroll;
    QPointer<TDataSet> FHookedMaster;
    QString FTargetFolder;
    QString fLastSelectedDocDirectory, fOriginalDocumentsDirectory, fOriginalAlternateDirectory;
    TzbvDocEmailEvent FOnEmailDocuments;

    TzbvSQLDataSet *FDocumentTable;
    TzbvDataSource *FDocumentSource;
    TzbvSQLDataSet *FTypeLookupTable;
    TzbvDBGrid *FDocumentGrid;
    TzbvDBNavigator *FDocumentNavigator;
    QAbstractItemDelegate *FCellEditors;
    TLabel *FTypeFilterLabel;
    TComboBox *FTypeFilter;
    TCheckBox *FWebCheckBox;
    QListWidget *FDocumentFileListBox;
    TPanel *FNoDocsPanel;
    TPanel *FNoKeyValuePanel;
    TShellFileOp *fShellFileOp = nullptr;
    TPopupMenu *FPopupMenu;
    TMenuItem *OpenFileLocationMenuItem;
    TMenuItem *EmailMenuItem;
};
