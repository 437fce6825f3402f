#pragma once

// The base of the member windows: the member search of the main window, the hidden audit of
// changed member fields, the encrypted government ID and its display, the member's e-mail address
// and display name, the delete dialog with its choice to make a member inactive, the field popups,
// and the optional pages for online-form answers, text messages and shared documents.

#include "framework/CustYvqMainEntry.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TBitBtn;
class TComboBox;
class TCustomClientDataSet;
class TDBEdit;
class TImage;
class TMemberDocumentsPanel;
class TMemberMediaPart;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TStringList;
class TWinControl;
class TzbvBatchSQLDataset;
class TzbvCustomSQLDataset;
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
/// What "What is this Field?" says about the ID edit while IDs are stored encrypted.
inline const QString SPartialSSNFieldInfo = QStringLiteral(
    "This object is connected to a database field:\r\n\r\nTable: \tMEMBER\r\nField: "
    "\tMEMBER_ID\r\n\r\nPlease note: This field contains partial SSN data only.  Full SSN "
    "data is stored in a separate encrypted field and is not available for user reports or "
    "queries without assistance from ZWQ.");
/// The subject of a member's document e-mail, before the display name.
inline const QString SDocumentsFor = QStringLiteral("Documents for ");
} // namespace custyvqmembernew_messages

/// The answer of the member delete dialog.
enum TDeleteOption { doNothing, doDelete, doInactive };

/// How an online-form report template runs, by its extension (compared exactly).
enum class TOnlineFormTemplateKind { Invalid, PdfForm, Report };

/// One online-form report for the online-form report printer.
struct TOnlineFormPrintRequest
{
    int FormStackID = 0;
    QString FileName;
    QString ParamsJson;
    int MemberTableID = 0;
    QString ReportName;
    /// The member's full government ID; handed to the printer only, never logged.
    QString FullMemberID;
    TOnlineFormTemplateKind Kind = TOnlineFormTemplateKind::Invalid;
    bool Preview = false;
};

/// A member's document e-mail for the document e-mail review.
struct TMemberDocumentEmail
{
    /// Mail settings by name ("MailMethod", "MailHost", ...); holds the stored password.
    QStringList Settings;
    QString Subject;
    QString Recipient;
    QStringList Files;
    QStringList WebLinks;
};

/// The SharePoint client's settings from the options, trimmed.
struct TSharePointSettings
{
    QString SiteURL, TenantID, ClientID, RedirectURI, Scope, LibraryName, FilterFieldName,
        DownloadDirectory;
};
/// Shows on the SharePoint page the documents of the match value under the settings; the
/// documents subsystem installs it at start-up (without it the page stays empty).
using TSharePointDocumentsLoader = std::function<void(
    QWidget *Page, const TSharePointSettings &Settings, const QString &MatchValue)>;
void SetSharePointDocumentsLoader(TSharePointDocumentsLoader Loader);

/// What the member window base needs of dialogs and subsystems that come later. Each slot left
/// empty says "Feature not enabled" (the delete dialog then answers doNothing).
struct TMemberFormBaseServices
{
    /// The member delete dialog, shown modally; answers the user's choice.
    std::function<TDeleteOption(int MemberTableID, bool Inactive)> ShowMemberDeleteDialog;
    /// The online-form report printer: fills a PDF form or runs a report, previewed or printed.
    std::function<void(const TOnlineFormPrintRequest &Request)> PrintOnlineForm;
    /// The document e-mail review.
    std::function<void(const TMemberDocumentEmail &Email)> ReviewDocumentEmail;
    /// The authorised government-ID history of a member.
    std::function<void(int MemberTableID, bool FullIDAuthorized, const QString &DatabaseName)>
        ShowAuthorizedIDHistory;
    /// The field history of a data-bound control.
    std::function<void(QWidget *Control, const QString &DatabaseName)> ShowFieldHistory;
    /// The content of the "Comms" page (the member's texts), made on that page.
    std::function<QWidget *(QWidget *Page, const QString &DatabaseName)> CreateSmsTab;
    /// Shows the member on that content.
    std::function<void(QWidget *Tab, int MemberTableID, const QString &DatabaseName)> RefreshSmsTab;
};
void SetMemberFormBaseServices(TMemberFormBaseServices Services);
const TMemberFormBaseServices &MemberFormBaseServices();

namespace custyvqmembernew {
/// ".pdf" fills a PDF form, ".rtm" runs a report; any other extension (".PDF" too) is invalid.
TOnlineFormTemplateKind OnlineFormTemplateKind(const QString &FileName);
/// FIELD_VALUE with line feeds as blanks; when that is empty and the date is set, the date as
/// "mm/dd/yyyy".
QString OnlineFormDisplayValue(const QString &FieldValue, const Variant &FieldDateValue);
/// The first of E_MAIL, EMAIL, HOME_E_MAIL, EMAIL_ADDRESS, E_MAIL_ADDRESS that the dataset has
/// and that is not blank, trimmed; empty when none.
QString MemberEmailAddress(TDataSet *DataSet);
/// First name (mixed case first), a blank, last name (mixed case first), trimmed.
QString MemberDisplayName(TDataSet *DataSet);
/// The document e-mail settings from the options, under their mail-setting names; an option
/// that is missing or blank is left out.
void EmailSettingsFromOptions(TStringList &Settings);
/// The SharePoint settings from the options (scope "Sites.Read.All offline_access" unless set).
TSharePointSettings SharePointSettingsFromOptions();
} // namespace custyvqmembernew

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
    virtual QString GetMemberEmailAddress();
    virtual QString GetMemberDisplayName();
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
    /// A mouse press on a control (left on the ID edit shows the full ID when allowed).
    virtual void HookedMouseEvent(QWidget *Control, Qt::MouseButton Button);
    /// Before a modified record of an audited dataset that writes at once (a post in edit
    /// state) is written: its changed fields are audited.
    void GenericBDSProviderBeforeUpdateRecord(TDataSet *DataSet);
    /// Before each modified record of an audited batch dataset is written: DeltaDS is on the
    /// row; inserts and deletes are not audited.
    void GenericBDSProviderBeforeUpdateRecord(TzbvCustomSQLDataset *DataSet,
                                              TCustomClientDataSet *DeltaDS,
                                              TUpdateKind UpdateKind);
    /// The member search dialog in force: the main window's, or the form's own without one.
    TzbvDBLookupDlg *MemberSearchDialog() const;
    /// The loaded member's key; -1 without one.
    int MemberTableID() const;
    /// The user may see full government IDs (the main window says so).
    bool FullSSNAllowed() const;
    /// The photos, document e-mail, online-form printing, "Comms" and SharePoint pages.
    TMemberMediaPart *MediaPart() const { return FMediaPart; }

    // ---- components
    TcsTabSheet *FormStackSheet;
    TzbvDBGrid *FormStackGrid;
    TPanel *OnlineFormsBottomPanel;
    TComboBox *OnlineFormsReportCombo;
    TBitBtn *OnlineFormsPrintButton;
    TBitBtn *OnlineFormsPreviewButton;
    TcsTabSheet *NotificationsSheet;
    /// The content of the "Comms" page, when the communications subsystem made one.
    QWidget *FSmsTab = nullptr;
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
    TLabel *OnlineFormsReportLabel;
    TDataSource *FormStackSource;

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
    /// The documents panel that files dropped photos (its AddMeAPhotoFile) and lists them.
    TMemberDocumentsPanel *PhotoDocumentManager = nullptr;
    /// The photo area's pictures, fitted into the size they have when the photos are set up.
    TImage *DocPhotoImage1 = nullptr;
    TImage *DocPhotoImage2 = nullptr;
    TLabel *PhotoErrorMessageLabel1 = nullptr;
    TLabel *PhotoErrorMessageLabel2 = nullptr;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormActivate() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildMemberComponents();
    void setupEncryptedSSNEdit();
    void hookAuditedDatasets();
    void auditChangedField(const QString &TableName, TField *Field, const Variant &NewValue,
                           const Variant &OldValue);
    /// Deletes the member and its sub-rows in one transaction.
    void deleteMember(TObject *Sender);
    QWidget *popupControl(TObject *Sender) const;
    bool encryptedSSN() const;

    bool FHiddenAuditEnabled = false;
    bool FAutoHistoryEnabled = false;
    /// The save path has prepared an audit transaction; field changes are recorded meanwhile.
    bool FAuditPrepared = false;
    /// The table whose record CreateAutoHistory is given.
    QString FHistoryTableName;
    TMemberMediaPart *const FMediaPart;
};
