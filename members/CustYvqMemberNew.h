#pragma once

// The base of the member windows: the member search of the main window, the hidden audit of
// changed member fields, the encrypted government ID and its display, the member's e-mail address
// and display name, the delete dialog with its choice to make a member inactive, the field popups,
// and the optional pages for online-form answers, text messages and shared documents.

#include "framework/CustYvqMainEntry.h"

#include <QString>

#include <functional>
#include <memory>

class TBitBtn;
class TComboBox;
class TDBEdit;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TStringList;
class TWinControl;
class TzbvBatchSQLDataset;
class TzbvDBGrid;
class TzbvSQLDataSet;

/// Messages of this unit, byte for byte.
namespace custyvqmembernew_messages {
inline const QString SMissingSearchField =
    QStringLiteral("Missing correct search field information.");
inline const QString SMissingSSNEdit = QStringLiteral(
    "Encrypted SSN feature is enabled, but a required SSNEdit control is missing on this form.");
inline const QString SMissingEncryptedField =
    QStringLiteral("Encrypted SSN feature is enabled, but the Encrypted field is missing.");
inline const QString SDeleteCanceled = QStringLiteral("Delete was canceled.");
inline const QString SRecordDeleted = QStringLiteral("Record was deleted.");
inline const QString SRecordInactive = QStringLiteral("Record is now inactive.");
inline const QString SInactiveNotAvailable = QStringLiteral("Inactive field not available.");
inline const QString SSelectReport = QStringLiteral("You must select a report to continue");
inline const QString SNoOnlineFormsData =
    QStringLiteral("No Online Forms data present for this member record.");
inline const QString SInvalidFileExtension = QStringLiteral(
    "Invalid file extension in REPORT_LISTING.FILE_NAME.  Please contact ZWQ Support.");
} // namespace custyvqmembernew_messages

/// The member window base. Descendants switch the hidden audit on before the form is shown and
/// name their audited batch datasets in AddDatasetsToAuditedList.
class TCustomYvqMemberFormNew : public TCustomYvqMainEntryForm
{
    Q_OBJECT

public:
    explicit TCustomYvqMemberFormNew(QWidget *AOwner = nullptr);
    ~TCustomYvqMemberFormNew() override;

    bool HiddenAuditEnabled() const { return FHiddenAuditEnabled; }
    void SetHiddenAuditEnabled(bool Value) { FHiddenAuditEnabled = Value; }
    bool AutoHistoryEnabled() const { return FAutoHistoryEnabled; }
    void SetAutoHistoryEnabled(bool Value) { FAutoHistoryEnabled = Value; }

    // ---- virtual operations added, in slot order
    virtual bool GetIsCanada();
    virtual void BeforePostEncryptedMemberID(const QString &PlainID);
    virtual bool NormalEditingAllowed();
    virtual void AddDatasetsToAuditedList();
    virtual void SetupAutoHistory();
    virtual void ResetAutoHistory();
    virtual void CreateAutoHistory(TDataSet *DataSet);
    virtual void BeforeAllDatasetUpdates();
    virtual void BeforeAuditTransactionCommmitted();
    virtual void EditEncryptedMemberID(bool IsCanada);
    virtual void InitializeDocumentPhotos();
    virtual void LoadPhotoID();
    virtual void SetupNotificationsTab();
    virtual void SetupSharePointTab();
    virtual void HookDocumentManagerEmail();
    virtual void DocumentManagerEmailDocuments(const QString &Sender, const QStringList &Files,
                                               const QStringList &WebLinks);
    virtual QString GetMemberEmailAddress();
    virtual QString GetMemberDisplayName();
    virtual void GetEmailSettings(TStringList &Settings);
    virtual void LoadSharePointDocuments(const QString &MatchValue);
    /// Loads the member with the key TargetID, or "NONE", "SEARCH", "SEARCHANDGO" (also empty).
    virtual void GetMemberRecord(const QString &TargetID);

    // ---- overridden
    void GetFormRecord(const QString &Action, TStrings *ValueList) override;
    void ApplyAllDatasetUpdates() override;
    void GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                       const QString &Target) override;
    void AfterSearch() override;

    /// Gives the data-bound controls of Container the field-history popup.
    void EnableAuditFieldHistory(QWidget *Container);
    /// Shows the masked or the full government ID in the ID edit.
    void UpdateSSNDisplay(bool ShowFull, bool ForceRefresh);
    /// Whether an audited dataset holds cached changes (each open one is posted first).
    bool ChangesMadeSomewhere();

    // ---- handlers
    void SaveButtonClick(TObject *Sender) override;
    void DeleteButtonClick(TObject *Sender) override;
    void InsertButtonClick(TObject *Sender) override;
    void LabelButtonClick(TObject *Sender) override;
    void TransButtonClick(TObject *Sender);
    void PrintButtonClick(TObject *Sender);
    void ShowFullSSN1Click(TObject *Sender);
    void AuditHistory1Click(TObject *Sender);
    void WhatIsThisField1Click(TObject *Sender);
    void OnlineFormsPrintClick(TObject *Sender);
    void OnlineFormsPreviewClick(TObject *Sender);
    /// A mouse press on a control (left on the ID edit shows the full ID when allowed).
    virtual void HookedMouseEvent(QWidget *Control, Qt::MouseButton Button);
    /// Before each modified record of an audited dataset is written.
    void GenericBDSProviderBeforeUpdateRecord(TDataSet *DataSet);

    // ---- components
    TcsTabSheet *FormStackSheet;
    TzbvDBGrid *FormStackGrid;
    TPanel *OnlineFormsBottomPanel;
    TComboBox *OnlineFormsReportCombo;
    TBitBtn *OnlineFormsPrintButton;
    TBitBtn *OnlineFormsPreviewButton;
    TcsTabSheet *NotificationsSheet;
    TcsTabSheet *SharePointTab;
    TBitBtn *TransButton;
    TBitBtn *PrintButton;
    TzbvBatchSQLDataset *HistoryStructureBDS;
    TzbvBatchSQLDataset *MemberHistoryBDS;
    TzbvSQLDataSet *SSNCheckQuery;
    TzbvSQLDataSet *FormStackSDS;
    TzbvSQLDataSet *OFReportListingSDS;
    TPopupMenu *AuditFieldPopupMenu;
    TMenuItem *AuditHistory1;
    TMenuItem *WhatIsThisField1;
    TMenuItem *ShowFullSSN1;
    TPopupMenu *WhatIsThisFieldPopupMenu;
    TMenuItem *WhatIsThisField2;

    // ---- state descendants read and set
    /// The control named "SSNEdit", found on create.
    TDBEdit *TargetSSNEdit = nullptr;
    bool FTransBtnAntiRecursion = false;
    bool FullSSNisShowing = false;
    /// The member's mobile number for the text-message page.
    std::function<QString()> GetCellphoneNumber;
    /// The audited batch datasets (owned list, not the datasets).
    std::unique_ptr<QList<TDataSet *>> AuditedDataSetList;
    bool InReconcile = false;
    bool DoDocumentPhotos = false;
    QString PhotoPath;
    QWidget *PhotoDropWinControl = nullptr;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    bool FHiddenAuditEnabled = false;
    bool FAutoHistoryEnabled = false;
};
