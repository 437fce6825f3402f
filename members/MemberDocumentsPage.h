#pragma once

// The member's documents: the document popup of every document-path field (scan, browse,
// paste, view, remove, e-mail), the names and storage of attached files, and the e-mail of
// credential documents.

#include "members/Member.h"

/// The document popup of the window's document fields and the list of credential documents. A page
/// of the member window: it holds the page's controls, datasets and handlers; the window (its
/// parent) builds the controls and keeps the record.
class TMemberDocumentsPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberDocumentsPage(TMemberForm *Form);

    /// Opens the document popup below Sender, a document-path edit, for its field.
    void ScanEditButtonClick(TObject *Sender);
    /// The control whose document field the next document command works on.
    void SetScanControl(QWidget *Control);
    /// The document-path field of the control in use (see SetScanControl, else the focused
    /// control); Kind None when there is none.
    members::TScanField CurrentScanField();
    QString GetMeANewFileName(const members::TScanField &Field, const QString &MyFileType);
    /// The prerequisites of scan, browse and paste for CurrentField; false after showing why.
    bool CheckRequiredFields();
    bool CheckMemberID();
    /// The clipboard holds a local file.
    bool ClipboardHasFile() const;
    /// Copies the clipboard's first file into storage under the name for Field; the stored
    /// path, empty when the clipboard holds no file.
    QString GetClipBoardFile(const members::TScanField &Field);
    /// Scan and attach (also Browse, when Sender is ScanActionBrowse).
    void ScanActionScanExecute(TObject *Sender);
    void ScanActionViewExecute(TObject *Sender);
    void ScanActionRemoveExecute(TObject *Sender);
    void ScanActionEmailExecute(TObject *Sender);
    /// Sets the actions' states and captions for the current field.
    void ScanPopupMenuPopup(TObject *Sender);
    void RemoveSailingDocumentButtonClick(TObject *Sender);
    /// Ctrl pressed on a credential grid or attachment: attaches the clipboard's file.
    void MemberLicensesGridKeyDown(TObject *Sender, int &Key, TShiftState Shift);
    /// "Email this document" of the documents panel.
    void EmailThisDocumentClick(TObject *Sender);
    /// "Email this document" of the licence grid.
    void EmailLicenseDocumentClick(TObject *Sender);
    void EmailBitBtnClick(TObject *Sender);
    void wireDocumentHandlers();
    /// The sailing document dialog's attachment uses the document popup and the Ctrl paste.
    void attachDocumentOptions(TSailingDocumentEntryDlg *Dialog);
    void showLicenseDocuments();
    /// Removes the scanned or browsed sources whose stored copies DataSet now holds saved.
    void documentSourcesSaved(TDataSet *DataSet);
    members::TScanField listScanField();

    members::TScanField CurrentField;
    TPopupMenu *ScanPopupMenu = nullptr;
    TAction *ScanActionScan = nullptr, *ScanActionView = nullptr, *ScanActionRemove = nullptr,
            *ScanActionEmail = nullptr, *ScanActionBrowse = nullptr;
    /// The list of attached credential documents with their "Email" ticks.
    QTableWidget *LicenseDocumentsGrid = nullptr;
    struct TPendingSource
    {
        TDataSet *DataSet;
        QString FieldName;
        QString StoredPath;
        QString Source;
    };
    QPointer<QWidget> FScanControl;
    QString FBrowseFolder;
    QList<TPendingSource> FPendingSources;

private:
    TMemberForm *const m_form;
};
