#pragma once

// The member window "Member Information": one member on nineteen pages, with every sub-record of
// the member in datasets bound to its key; the notices shown when a member is found; the
// controls and pages each member division shows; the identity fields opened by Edit; the
// membership fields that change only through membership activities; save, revert and delete.
// The window keeps the record (navigation, save and the list of pages); each page's controls,
// datasets and handlers belong to a page class (members/Member*Page.h).

#include "members/CustYvqMemberNew.h"
#include "members/core/MemberPaymentRules.h"
#include "members/core/DispatchEligibility.h"
#include "members/core/MemberCredentialRules.h"
#include "members/core/MemberDocumentRules.h"

#include "platform/ui/DBCtrls.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <optional>

class TcsPropertySaver;
class TDBCheckBox;
class TDBDateTimePicker;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPopupMenu;
class TLiteQuery;
class TQuery;
class TScrollBox;
class TzbvDBGrid;
class TzbvDBNavigator;
class TMemberDocumentsPanel;
class TMemberWebEditorHost;
class TMouseControlHooker;
class TTransHistoryFooter;
class TAction;
class TSailingDocumentEntryDlg;
class QTableWidget;
class IReportPackReport;
class TMemberNotesPage;
class TMemberLettersPage;
class TMemberDocumentsPage;
class TMemberCredentialsPage;
class TMemberProPage;
class TMemberDispatchPage;
class TMemberPcfPage;
class TMemberActivityPage;
class TMemberCorrectionsPage;
class TMemberPaymentsPage;

/// Messages of the member window, byte for byte.
namespace member_messages {
inline const QString SMemberStatusNotActive = QStringLiteral("Error: Member status is not Active.");
inline const QString SDocumentManagerNotAvailable =
    QStringLiteral("Document Manager is not available.");
inline const QString SCannotDeleteWithPayment =
    QStringLiteral("Cannot delete this member because a payment transaction exists.");
inline const QString SBalancesOnAccount = QStringLiteral(
    "This person has one or more balances on his account.  Do you want to continue?");
inline const QString STransferReview =
    QStringLiteral("Member Type, Dues Type, Position, Port, Employer, and Dues Checkoff may have "
                   "been changed as a result of this transfer.  Please review all of these "
                   "fields.");
inline const QString SOffshoreEmployer = QStringLiteral(
    "Employer for Offshore Division should be changed using Dispatch tab.  Continue anyway?");
/// The record header's member number ("Member No 10").
inline const QString SMemberNumberCaption = QStringLiteral("Member No ");
} // namespace member_messages

/// Statement texts of the member window. Values always travel as parameters.
namespace member_sql {
extern const QString SMember;
extern const QString SMemberUnion;
extern const QString SMemberNote;
extern const QString SMemberLicense;
extern const QString SMemberEndorsement;
extern const QString SMemberW4Tax;
extern const QString SMemberNextOfKin;
extern const QString SMemberReportCode;
extern const QString SMemberTrans;
extern const QString SUnpaidCharge;
extern const QString SDuesChargeStatus;
extern const QString SGetDuesAmount;
extern const QString SStatusDate;
extern const QString SMemberActivity;
extern const QString SMultipleRecord;
extern const QString SMemberTypeLookup;
extern const QString SMemberStatusLookup;
/// The status look-up of a non-member: active and inactive only.
extern const QString SNonMemberStatusLookup;
extern const QString SMemberDivisionLookup;
extern const QString SDuesTypeLookup;
extern const QString SWorkingPositionLookup;
extern const QString SEmployerLookup;
extern const QString SVesselLookup;
extern const QString SPortCodeLookup;
extern const QString SSchoolCodeLookup;
extern const QString SPensionStatusLookup;
extern const QString SDuesCheckoffLookup;
extern const QString SKRQEmployeeType;
extern const QString SGenderLookup;
extern const QString SLicenseRatingCode;
extern const QString SPaymentTransactionExists;
extern const QString SMemberSearch;
} // namespace member_sql

/// A membership combo: its value changes only through a membership activity, so it never drops
/// down and ignores keys and the wheel that would step its value; a drop-down or double click
/// runs OnActivityRequest instead.
class TMembershipLookupCombo : public TDBLookupComboBox
{
    Q_OBJECT

public:
    explicit TMembershipLookupCombo(QWidget *parent = nullptr);
    std::function<void()> OnActivityRequest;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void request();
};

/// The member window. The open instance is held in MemberForm.
class TMemberForm : public TCustomYvqMemberFormNew
{
    Q_OBJECT

public:
    explicit TMemberForm(QWidget *AOwner = nullptr);
    ~TMemberForm() override;

    // ---- operations other windows call
    /// Reopens `MyBDS` on the loaded member unless it is open on that member and fetching on
    /// demand already.
    void GetFreshData(TDataSet *MyBDS);
    bool IsAllowedToEditWaiver(bool IsWaiver);
    /// Raises SMemberStatusNotActive unless the member is active.
    void ValidateMemberStatus();
    QString GetFullName();
    /// Opens or closes the identity and licence fields (always open in debug mode and for
    /// offshore-remote users).
    void SetAllowEditing(bool Value);
    void SetControlsForDivision();
    void UpdateStatusLabel();
    /// Starts a new member pre-filled with the entries of the main window's member search.
    void InsertFromSearch(const QString &SSN, const QString &LastName, const QString &FirstName,
                          const QString &MI, const QString &Suffix, const QString &Phone);

    /// Reloads the current charges, the charge status and the payment history.
    void UpdatePaymentDatasets();
    /// Whether the member load under way has read DataSet's rows for the loaded member already
    /// (through its link to the member or a re-read), so that a second read would fetch the same.
    bool ReadInThisLoad(const TDataSet *DataSet) const;
    bool UserInEdit() const { return FUserInEdit; }
    QDate OneQuarterCutoffDate() const { return FOneQuarterCutoffDate; }
    int LastRegistrationID() const { return FLastRegistrationID; }
    /// The search entries handed over for a new member.
    QStringList SearchEntries() const;

    // ---- the pages, each with its widgets, datasets and handlers
    /// The page of class T; every page exists from construction on and goes with the window.
    template <class T> T *memberPage() const
    {
        for (QObject *candidate : m_pages)
            if (auto *typed = qobject_cast<T *>(candidate))
                return typed;
        return nullptr;
    }

    /// Whether the widgets of `Sheet` exist: the pages but the first are built when they first
    /// show, with the rights, saved settings and data the window's other controls got.
    bool PageBuilt(const TcsTabSheet *Sheet) const;
    /// Builds the widgets of `Sheet` now when they are still to come.
    void EnsurePageBuilt(TcsTabSheet *Sheet);

    // ---- overridden operations
    void ApplyAllDatasetUpdates() override;
    void AfterGetMainRecord() override;
    void AfterSearch() override;
    void GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                       const QString &Target) override;
    void SetFormInactive() override;
    void UpdateButtonState() override;
    void AddDatasetsToAuditedList() override;
    void BeforeAllDatasetUpdates() override;

    // ---- handlers
    void FindButtonClick(TObject *Sender) override;
    void InsertButtonClick(TObject *Sender) override;
    void DeleteButtonClick(TObject *Sender) override;
    void SaveButtonClick(TObject *Sender) override;
    void MainPageControlChange(TObject *Sender) override;
    void MainPageControlChanging(TObject *Sender, bool &AllowChange) override;
    void PrimaryDataSourceStateChange(TObject *Sender) override;
    void HookedMouseEvent(QWidget *Control, Qt::MouseButton Button) override;
    void bbEditClick(TObject *Sender);
    /// Commands whose windows come later.
    void FeatureNotEnabledClick(TObject *Sender);

    // ---- the header and the button column
    TPanel *HeaderPanel;
    TDBText *FullNameText;
    TDBText *StatusText;
    TDBText *TypeText;
    TDBText *DivisionText;
    TDBText *PensionerText;
    TDBText *FVOXText;
    /// The member number (MEMBER_TABLE_ID) beside the name.
    TDBText *MemberNumberText;
    TPopupMenu *HeaderPopupMenu;
    TMenuItem *Addadditionalmembership1;
    TBitBtn *LetterBtn;
    TBitBtn *ReportButton;
    TBitBtn *bbEdit;
    TBitBtn *EmailBitBtn;
    TBitBtn *PayWebDuesBtn;
    TBitBtn *bbMultipleRecords;

    // ---- pages
    TcsTabSheet *DispatchTab;
    TcsTabSheet *PaymentHistoryTab;
    TcsTabSheet *ActivityTab;
    TcsTabSheet *NoteSheet;
    TcsTabSheet *PLANSTab;
    TcsTabSheet *CourseTab;
    TcsTabSheet *DocsTab;
    TcsTabSheet *SailingDocumentsSheet;
    TcsTabSheet *NextOfKinTab;
    TcsTabSheet *WebTabSheet;
    TcsTabSheet *PROTab;
    TcsTabSheet *PCFTab;
    TcsTabSheet *ReportCodesTab;
    TcsTabSheet *MembershipTab;

    // ---- Basic page
    TScrollBox *BasicSB;
    TPanel *LicenseEndorsementPanel;
    TGroupBox *gbLicense;
    TDBEdit *ScanLicenseEdit;
    TDBEdit *ScanEndorsementEdit;
    TDBEdit *PassportNumberEdit;
    TDBDateTimePicker *PassportExpirationDTP;
    TDBEdit *PassportAttachmentEdit;
    TDBEdit *TwicNumberEdit;
    TDBDateTimePicker *TwicExpirationDTP;
    TDBEdit *TwicAttachmentEdit;
    TGroupBox *NameIDGroup;
    TLabel *LastNameLabel, *FirstNameLabel, *MILabel, *SuffixLabel, *SSNLabel;
    TDBEdit *LastNameEdit, *FirstNameEdit, *MIEdit, *SuffixEdit;
    /// The government ID (found by name by the member window base).
    TDBEdit *SSNEdit;
    TLabel *RaceLabel, *GenderLabel;
    TDBLookupComboBox *RaceLookupCombo, *GenderLookupCombo;
    TLabel *Label32, *Label7, *Label18;
    TDBDateTimePicker *BirthDate;
    TDBLookupComboBox *SchoolCodeLookupCombo;
    TDBEdit *MarinerRef;
    TLabel *Address1Label, *Address2Label, *CityLabel, *StateLabel, *PostalCodeLabel, *CountryLabel;
    TDBEdit *Address1Edit, *Address2Edit, *CityEdit, *PostalCodeEdit, *CountryEdit;
    TDBLookupComboBox *StateLookupCombo;
    TLabel *HomePhoneLabel, *MobilePhoneLabel, *AltPhoneLabel, *EmailLabel;
    TDBEdit *HomePhoneEdit, *MobilePhoneEdit, *AltPhoneEdit, *EmailEdit;
    TLabel *lblBadAddress, *NoMailLabel, *LabelMagOptOut, *Label2, *Label8, *Label65;
    TDBCheckBox *cbBadAddress, *cbNoMail, *dbMagOptOut, *cbDuesOptOut, *cbPensioner;
    TDBCheckBox *cbMembershipOath, *PaperworkPendingCB;
    TGroupBox *gbMembership;
    TLabel *Label19, *Label34, *MemberTypeLabel, *DuesTypeLabel, *DuesCheckLabel;
    TMembershipLookupCombo *MemberStatusLookup, *MemberTypeLookupCombo, *MemberDivisionLookupCombo;
    TMembershipLookupCombo *DuesTypeLookupCombo, *DuesCheckLookupCombo, *EmployerLookupCombo;
    TMembershipLookupCombo *PositionLookupCombo, *PensionStatusLookupCombo;
    TLabel *EmployerLabel, *PortLabel, *PositionLabel, *VesselLabel, *FVOXIDLabel,
        *PensionStatusLabel;
    TDBLookupComboBox *PortCodeLookupCombo, *VesselLookupCombo;
    TDBEdit *FakeDivisionEdit;
    TDBEdit *FVOXEdit;
    TLabel *ClassificationLabel, *EmployeeTypeLabel, *ReturnToWorkLabel, *Label15;
    TDBEdit *ClassificationCustomEdit;
    TDBLookupComboBox *KRQEmployeeTypeLookup;
    TDBDateTimePicker *ReturnToWorkDTP, *PensionDate;
    TLabel *ApplicantDateLabel, *MemberDateLabel, *StatusDateLabel, *CalcDuesLabel;
    TDBDateTimePicker *ApplicantDateEdit, *MemberDateTimePicker;
    TDBText *StatusDateText;
    TEdit *CalcDuesEdit;
    TLabel *LabelLicense;
    TDBCheckBox *dbCheckboxLicensed;
    TPanel *ChargesPanel;
    TLabel *OFCLabel, *LRCountLabel, *LettersPositiveLabel, *LettersOtherLabel;
    TDBDateTimePicker *OFCDateEdit;
    TDBEdit *LRCountSpinEdit, *LettersPositiveSpinEdit, *LettersOtherSpinEdit;
    TGroupBox *gbCurrentCharges;

    // ---- other pages
    TMemberDocumentsPanel *DocumentManager;
    TDBEdit *SailingLicenseEdit;
    TGroupBox *W4TaxGroup, *NextOfKinGroup;
    TMemberWebEditorHost *WebEditorHost;
    TPopupMenu *EmailDocPopup2;
    TcsPropertySaver *csPropertySaver1;

    // ---- datasets
    TzbvSQLDataSet *MemberSDS;
    TzbvBatchSQLDataset *MemberUnionBDS;
    TzbvBatchSQLDataset *MemberNoteBDS;
    TzbvSQLDataSet *MemberW4TaxSDS;
    TzbvSQLDataSet *MemberNextOfKinSDS;
    TzbvSQLDataSet *MemberReportCodeSDS;
    TzbvBatchSQLDataset *StatusDateBDS;
    TQuery *MultipleRecordQuery;
    TzbvBatchSQLDataset *MemberTypeLookupBDS, *MemberStatusLookupBDS, *MemberDivisionLookupBDS,
        *DuesTypeLookupBDS, *WorkingPositionLookpupBDS, *EmployerLookupBDS, *VesselLookupBDS,
        *PortCodeLookupBDS, *SchoolCodeLookupBDS, *PensionStatusLookupBDS, *DuesCheckoffLookupBDS;
    TzbvSQLDataSet *KRQEmployeeTypeSDs, *GenderLookupSDS;

    // ---- notes, address and classification
    int LastTransferredSourceMTID() const { return FLastTransferredSourceMTID; }
    int LastTransferredTargetMTID() const { return FLastTransferredTargetMTID; }

    /// The dataset the new-member entry's ID search runs on.
    TzbvSQLDataSet *MemberSearchBDS;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    /// The web account count, prepared once: it runs on every member shown.
    TLiteQuery *FWebUserCount = nullptr;

    void buildComponents();
    void buildDatasets();
    void buildHeaderAndButtons();
    void buildBasicPage();
    void buildNameGroup(QWidget *parent);
    void buildMembershipGroup(QWidget *parent);
    void buildOtherPages();
    void buildPageAssistant();
    /// `Build` makes the page's widgets when the page first shows (or EnsurePageBuilt asks).
    void deferPage(TcsTabSheet *Sheet, std::function<void()> Build);
    /// What every control made under `Root` gets once made: a handler for commands that have
    /// none, captions that fit, the field limits.
    void finishControls(QWidget *Root);
    void wireHandlers();
    TDataSource *sourceFor(TDataSet *dataSet);
    void memberCalcFields(TDataSet *DataSet);
    void statusDateCalcFields(TDataSet *DataSet);
    void editGuard(TDataSet *DataSet);
    void showNotices();
    void applyNonMemberStep(bool nonMember);
    void applyMemberLayout();
    void applyLookupFilters(const QString &division);
    void refreshStatusLookup(bool nonMember);
    /// The member's sub-record datasets whose reads a load notes.
    QList<TzbvCustomSQLDataset *> loadReadDatasets() const;
    /// Notes each read of those datasets during a load.
    void watchLoadReads();
    /// Activates the shown page's details that this load has not read yet, then opens its
    /// look-ups: the page assistant's activation without its second reads.
    void activateShownPageInLoad();
    QString memberValue(const QString &FieldName) const;
    void clearSearchEntries();

    QPointer<TMouseControlHooker> AMouseHooker;
    QDate FOneQuarterCutoffDate;
    int FLastTransferredSourceMTID = 0;
    int FLastTransferredTargetMTID = 0;
    QString FCurrentLicenseFilter;
    int FLastFooterMTID = 0;
    /// What the division layout was last made for: the division, the check-off, the offshore
    /// user, the charges panel's size and the scale. The same again leaves the layout as it is.
    QString FDivisionLayoutKey;
    /// The division the look-up lists were last filtered for.
    std::optional<QString> FLookupFilterDivision;
    /// A member load (GetMainRecord) is under way.
    bool FLoading = false;
    /// The member each sub-record dataset was last read for during the load under way.
    QHash<const TDataSet *, int> FLoadReads;
    bool FTranSSelectedLoaded = false;
    bool FCentralDocuments = false;
    bool FScanningEnabled = false;
    QString FDocumentSearchDirectory;
    QString FDocumentStorageDirectory;
    bool FUserInEdit = false;
    int FLastRegistrationID = -99884;
    QString FSearchSIN, FSearchLastName, FSearchFirstName, FSearchMI, FSearchSuffix, FSearchPhone;
    int FTargetMTID = 0;
    QString FTargetName, FTargetDivision;
    /// The status look-up as designed (every status but 'I').
    QString FStatusLookupSQL;
    QList<TDataSource *> FDetailSources;

public:
    void LabelButtonClick(TObject *Sender) override;

private:
    friend class TMemberNotesPage;
    friend class TMemberLettersPage;
    friend class TMemberDocumentsPage;
    friend class TMemberCredentialsPage;
    friend class TMemberProPage;
    friend class TMemberDispatchPage;
    friend class TMemberPcfPage;
    friend class TMemberActivityPage;
    friend class TMemberCorrectionsPage;
    friend class TMemberPaymentsPage;
    QList<QObject *> m_pages;
    QHash<const QObject *, std::function<void()>> m_pageBuilders;
};

/// The open member window, or null.
extern QPointer<TMemberForm> MemberForm;
