#pragma once

// The member window "Member Information": one member on nineteen pages, with every sub-record of
// the member in datasets bound to its key; the notices shown when a member is found; the
// controls and pages each member division shows; the identity fields opened by Edit; the
// membership fields that change only through membership activities; save, revert and delete.

#include "members/CustYvqMemberNew.h"
#include "members/core/MemberPaymentRules.h"
#include "members/core/DispatchEligibility.h"
#include "members/core/MemberCredentialRules.h"
#include "members/core/MemberDocumentRules.h"

#include "platform/ui/DBCtrls.h"

#include <QDate>
#include <QPointer>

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
    /// Reloads the current charges, the charge status and the payment history.
    void UpdatePaymentDatasets();
    /// Refreshes the contribution-fund datasets.
    void UpdatePcfDatasets();
    /// The member has a current charge.
    bool BalanceDueExists();
    /// Recomputes the calculated dues of the member.
    void SetupCalcDuesQuery();
    void UpdateStatusLabel();
    virtual void PrintLetter();
    /// Starts a new member pre-filled with the entries of the main window's member search.
    void InsertFromSearch(const QString &SSN, const QString &LastName, const QString &FirstName,
                          const QString &MI, const QString &Suffix, const QString &Phone);

    bool UserInEdit() const { return FUserInEdit; }
    QDate OneQuarterCutoffDate() const { return FOneQuarterCutoffDate; }
    int LastRegistrationID() const { return FLastRegistrationID; }
    /// The search entries handed over for a new member.
    QStringList SearchEntries() const;

    // ---- overridden operations
    void ApplyAllDatasetUpdates() override;
    void AfterGetMainRecord() override;
    void AfterSearch() override;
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
    void bbReceiptClick(TObject *Sender);
    /// Commands whose windows come later.
    void FeatureNotEnabledClick(TObject *Sender);
    void MemberStatusLookupActivity();
    void MemberTypeLookupComboActivity();
    void MemberDivisionLookupComboActivity();
    void EmployerLookupComboActivity();
    void OtherMembershipComboActivity();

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
    TzbvDBGrid *MemberLicensesGrid;
    TzbvDBGrid *MembEndorsementGrid;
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
    TzbvDBGrid *CurrentChargeGrid;

    // ---- other pages
    TzbvDBGrid *RegGrid, *AssignmentGrid;
    TzbvDBGrid *TransHistoryGrid;
    TCheckBox *cbDisplayAllPayments, *cbCharges, *cbPayments;
    TBitBtn *bbTrans2, *TransMedicBtn;
    TzbvDBGrid *ActivityGrid;
    TzbvDBGrid *NotesGrid;
    TzbvDBNavigator *NotesNavigator;
    TDBMemo *NoteMemo;
    TComboBox *NotesCombo;
    TCheckBox *cbExpiredNotesFilter, *cbHotPriorityFilter;
    TzbvDBGrid *MemberCourseGrid;
    TMemberDocumentsPanel *DocumentManager;
    TzbvDBGrid *SailingDocumentsGrid;
    TDBEdit *SailingLicenseEdit;
    TGroupBox *W4TaxGroup, *NextOfKinGroup;
    TMemberWebEditorHost *WebEditorHost;
    TzbvDBGrid *PRORegGrid, *PROAssnGrid;
    TzbvDBGrid *PcfGrid;
    TBitBtn *PcfEditGiftButton, *PcfEditReceiptButton;
    TzbvDBGrid *CodeGridRC;
    TzbvDBGrid *LettersOfReccomendationGrid;
    TPopupMenu *EmailDocPopup2;
    TcsPropertySaver *csPropertySaver1;

    // ---- datasets
    TzbvSQLDataSet *MemberSDS;
    TzbvBatchSQLDataset *MemberUnionBDS;
    TzbvBatchSQLDataset *MemberNoteBDS;
    TzbvSQLDataSet *MemberLicenseSDS;
    TzbvSQLDataSet *MemberEndorsementSDS;
    TzbvSQLDataSet *MemberW4TaxSDS;
    TzbvSQLDataSet *MemberNextOfKinSDS;
    TzbvSQLDataSet *MemberReportCodeSDS;
    TzbvSQLDataSet *MemberTransSDS;
    TzbvBatchSQLDataset *UnpaidChargeBDS;
    TzbvBatchSQLDataset *DuesChargeStatusBDS;
    TzbvBatchSQLDataset *StatusDateBDS;
    TzbvSQLDataSet *MemberActivitySDS;
    TzbvSQLDataSet *AppRegSDS, *EmploymentHistorySDS, *PRORegistrationsSDS, *PROAssignmentHistory,
        *MemberCourseSDS, *PcfSDS, *PcfSummarySDS, *SailingDocumentsSDS,
        *LettersOfRecommendationSDS;
    TzbvSQLDataSet *GetDuesAmountSDs;
    TQuery *MultipleRecordQuery;
    TzbvBatchSQLDataset *MemberTypeLookupBDS, *MemberStatusLookupBDS, *MemberDivisionLookupBDS,
        *DuesTypeLookupBDS, *WorkingPositionLookpupBDS, *EmployerLookupBDS, *VesselLookupBDS,
        *PortCodeLookupBDS, *SchoolCodeLookupBDS, *PensionStatusLookupBDS, *DuesCheckoffLookupBDS;
    TzbvSQLDataSet *KRQEmployeeTypeSDs, *GenderLookupSDS, *LicenseRatingCodeBDS;

    // ---- notes, address and classification
    /// Rebuilds the notes filter from the two check boxes and the type combo (while the window
    /// is visible and the notes are open).
    void RefreshNotesFilter();
    /// Asks for a new classification and records it; true when one was recorded. The member is
    /// saved first and read again afterwards, so its current classification shows.
    bool CreateNewClassification();
    /// Writes one registration audit row (empty texts stay NULL) in the caller's transaction,
    /// or on its own.
    void CreateRegAudit(int RegID, const QString &Description, const QString &NewValue,
                        const QString &OldValue, const QString &FieldName, const QString &Comment,
                        TDateTime AuditDate);
    /// The e-mail check before a registration or dispatch: a member without an address with
    /// "@" who has not opted out must confirm one; raises EAbort when the confirmation is
    /// cancelled.
    void ValidateEmail();
    bool HasWebUserAccount(int MemberTableID);
    /// Before a save: stamps an address change on the member row; true when an address field
    /// changed.
    bool MadeAddressChanges();
    void UPdateZipPictureMask(bool ForceNone);
    void GenerateMockSSN1Click(TObject *Sender);
    void NotesPopupPopup(TObject *Sender);
    /// Moves the current note to the transfer target (picked in the search dialog first when
    /// Sender is the "different member" item).
    void TransferNotestoLastTransferredMember1Click(TObject *Sender);
    void ClassificationCustomEditDblClick(TObject *Sender);
    void EmailEditExit(TObject *Sender);
    void AddressButtonClick(TObject *Sender);
    void Addadditionalmembership1Click(TObject *Sender);
    void EnterEditLookupValues1Click(TObject *Sender);
    /// Shows the audit trail of the current offshore registration.
    void bbAuditClick(TObject *Sender);
    void AfterShowNewMemberEnterEvent(TObject *Sender);
    int LastTransferredSourceMTID() const { return FLastTransferredSourceMTID; }
    int LastTransferredTargetMTID() const { return FLastTransferredTargetMTID; }

    TBitBtn *bbAudit;
    TLabel *NotesFilterLabel;
    TPopupMenu *NotesPopup;
    TMenuItem *TransferNoteToDifferentMember1, *TransferNotestoLastTransferredMember1;
    TPopupMenu *PostalCodePopup;
    TMenuItem *TempRemoveFormatting1;
    TMenuItem *GenerateMockSSN1;
    TPopupMenu *ReportCodesPopup;
    TMenuItem *EnterEditLookupValues1;
    /// The dataset the new-member entry's ID search runs on.
    TzbvSQLDataSet *MemberSearchBDS;

    // ---- contribution fund
    void EditReceiptsClick(TObject *Sender);
    void EditGiftsClick(TObject *Sender);
    /// Writes the totals of the summary under the grid's columns.
    void PcfGridUpdateFooter();

    TPanel *PcfFooterPanel;
    TLabel *PcfTotalsFooter, *PcfAmountFooter, *PcfGiftFooter;
    TLabel *PcfBalanceLabel, *PcfBalanceText;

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
    /// Runs the membership activity of `Kind`; true when one was entered.
    bool RunNewActivity(const QString &Kind);
    QString memberValue(const QString &FieldName) const;
    void clearSearchEntries();

    QPointer<TMouseControlHooker> AMouseHooker;
    QDate FOneQuarterCutoffDate;
    int FLastTransferredSourceMTID = 0;
    int FLastTransferredTargetMTID = 0;
    QString FCurrentLicenseFilter;
    int FLastFooterMTID = 0;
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

    // ---- payment history
public:
    /// Applies the three filter boxes to the history.
    void SetTransFilter();
    /// The history row is an unreconciled payment or refund.
    bool PaymentOKForEditing();
    /// Captions of the dues columns and totals: service fees for applicants, objectors, permits.
    void UpdateTransGridColumnHeaders();
    void TransHistoryGridUpdateFooter();
    /// The footer text under the column of `FieldName` (empty: the first column).
    QString TransFooterText(const QString &FieldName) const;
    /// The colours of a history cell (0-based row of the grid).
    members::TCellColors TransHistoryGridCalcCellColors(int Row, const QString &FieldName) const;
    /// The colour of the balance cell of a current-charge row.
    TColor CurrentChargeBalanceColor(int Row) const;
    void TransHistoryGridTitleButtonClick(const QString &FieldName);
    void MemberTransSDSBeforeOpen();
    void ShowTransDetailsReadOnly();
    void OpenThisTransaction();
    void TransButtonClick(TObject *Sender);
    void OpenTransactionBtnClick(TObject *Sender);
    void bbShowTransDetailsClick(TObject *Sender);
    void TransHistoryGridDblClick(TObject *Sender);
    void PreviewBtnClick(TObject *Sender);
    void bbAddChargeClick(TObject *Sender);
    void bbWaiverClick(TObject *Sender);
    void bbDckoChargeClick(TObject *Sender);
    void bbTaxClick(TObject *Sender);
    void bbEReceiptClick(TObject *Sender);
    void TransMedicBtnClick(TObject *Sender);
    void PayWebDuesBtnClick(TObject *Sender);
    void cbDisplayAllPaymentsClick(TObject *Sender);

    /// Set by the tax summary when it left the member's statement for e-mailing.
    bool EmailTaxStatement = false;
    TBitBtn *PrintBtn = nullptr, *bbShowTransDetails = nullptr, *OpenTransactionBtn = nullptr,
            *bbAddCharge = nullptr, *bbReceipt = nullptr, *bbWaiver = nullptr, *bbTax = nullptr,
            *bbEReceipt = nullptr, *bbDckoCharge = nullptr;
    TPanel *TransTotalsPanel = nullptr;
    TTransHistoryFooter *TransHistoryFooter = nullptr;
    TLabel *Label41 = nullptr, *Label44 = nullptr, *LYDuesOwedLabel = nullptr,
           *LastYearDuesPaidNonDCOLabel = nullptr, *LastYearDuesPaidDCO = nullptr;
    TLabel *Label39 = nullptr, *PermitStatusLabel = nullptr, *NotInGoodStandingLabel = nullptr;
    TDBEdit *DuesAmountEdit = nullptr;

private:
    void buildPaymentHistoryControls();
    void wirePaymentHandlers();
    void printRowReceipt(bool Email);
    // ---- notes, address and classification
    void buildNotesAndAddress();
    /// Runs the search dialog only to pick a transfer target; false when cancelled.
    bool pickTransferTarget();
    void openClassificationHistory();
    // ---- contribution fund
    void buildPcfPage();
    void pcfSummaryOpened();

    // ---- membership activity entry
public:
    /// Saves the member and enters a new activity of ActivityType for the field Combo shows;
    /// true when one was saved (the member is read again then).
    bool EnterNewActivity(const QString &ActivityType, TDBLookupComboBox *Combo);
    /// Appends an activity row of the member: a new key, the type and the prior value.
    void InitializeMemberActivityRecord(const QString &ActivityType, const QString &CurrentValue);
    /// Opens the current activity in the activity dialog.
    void bbActivityClick(TObject *Sender);
    /// Pressed: every activity of the member (all divisions, deleted ones too).
    void cbShowAllActivitiesClick(TObject *Sender);

    TBitBtn *bbActivity = nullptr;
    TBitBtn *cbShowAllActivities = nullptr;

private:
    void buildActivityEntry();
    TDBLookupComboBox *comboForActivity(const QString &Kind) const;

    // ---- payment-history corrections
public:
    void TransactionGridPopupMenuPopup(TObject *Sender);
    void VoidThisTransaction1Click(TObject *Sender);
    void AdjustChargeAmount1Click(TObject *Sender);
    void EditChargeNote1Click(TObject *Sender);
    void RemoveCharge1Click(TObject *Sender);
    void ClearDuesServiceFeeDates1Click(TObject *Sender);
    /// Also for AdjustPermitFeeDates1.
    void AdjustPaidFromToDates1Click(TObject *Sender);
    void AdjustPayPeriodDates1Click(TObject *Sender);
    /// Also for TransferItemToLastTransferredMember.
    void TransferItemtodifferentMember1Click(TObject *Sender);

    TPopupMenu *TransactionGridPopupMenu = nullptr;
    TMenuItem *VoidThisTransaction1 = nullptr, *AdjustChargeAmount1 = nullptr,
              *EditChargeNote1 = nullptr, *RemoveCharge1 = nullptr,
              *ClearDuesServiceFeeDates1 = nullptr, *AdjustPayPeriodDates1 = nullptr,
              *AdjustPaidFromToDates1 = nullptr, *AdjustPermitFeeDates1 = nullptr,
              *TransferItemtodifferentMember1 = nullptr,
              *TransferItemToLastTransferredMember = nullptr;

private:
    void buildCorrectionMenu();
    // ---- registration and dispatch, PRO (MemberDispatch.cpp, MemberPro.cpp)
public:
    void bbRegistrationInsertClick(TObject *Sender);
    void bbRegistrationEditClick(TObject *Sender);
    void bbDispatchClick(TObject *Sender);
    void bbEditAssignmentClick(TObject *Sender);
    /// Edits the member's most recent assignment in the dispatch dialog.
    void EditDispatch();
    void bbCancelAssignmentClick(TObject *Sender);
    void bbPrintLetterClick(TObject *Sender);
    void bbCardClick(TObject *Sender);
    void PrintShippingCard();
    void bbRegistrationReportClick(TObject *Sender);
    void bbAssignmentReportClick(TObject *Sender);
    void bbCourseReportClick(TObject *Sender);
    /// E-mails the assignment letter of assignment TargetID (a PRO assignment when IsPro); true
    /// when it was sent or none was needed, false when the send was not confirmed.
    bool EmailThisDispatch(bool IsPro, int TargetID);
    /// Reviews the dates of the newest assignment before a new registration (only for the
    /// review users and employer of the dispatch settings); false when the review was
    /// cancelled. ActualDischargeDate is the date entered, 0 when none.
    bool ReviewLastDispatch(TDateTime &ActualDischargeDate);
    /// The list of the member's newest registration (empty: none).
    QString MostRecentRegistrationBook() const;
    void bbPRORegisterClick(TObject *Sender);
    void bbPROEditClick(TObject *Sender);
    void bbPRODispatchClick(TObject *Sender);
    /// Edits the member's most recent PRO assignment in the PRO dispatch dialog.
    void EditPRODispatch();
    void bbCancelPROAssnClick(TObject *Sender);
    void bbPROAssignmentLetterClick(TObject *Sender);
    void bbTimesheetClick(TObject *Sender);
    void bbPROCardClick(TObject *Sender);
    void PrintPROShippingCard();
    void bbReportPRORegClick(TObject *Sender);
    void bbReportPROAssignClick(TObject *Sender);

    TBitBtn *bbRegistrationInsert = nullptr, *bbRegistrationEdit = nullptr, *bbDispatch = nullptr,
            *bbEditAssignment = nullptr, *bbCancelAssignment = nullptr, *bbPrintLetter = nullptr,
            *bbCard = nullptr, *bbRegistrationReport = nullptr, *bbAssignmentReport = nullptr,
            *bbCourseReport = nullptr, *bbAuditDispatch = nullptr;
    TBitBtn *bbPRORegister = nullptr, *bbPROEdit = nullptr, *bbPRODispatch = nullptr,
            *bbEditPRODispatch = nullptr, *bbCancelPROAssn = nullptr,
            *bbPROAssignmentLetter = nullptr, *bbTimesheet = nullptr, *bbPROCard = nullptr,
            *bbReportPROReg = nullptr, *bbReportPROAssign = nullptr;

private:
    void buildDispatchPages();
    void buildProPage();
    /// Reads the registrations, assignments and PRO sets of the member again.
    void refreshDispatchSets();
    /// Runs a ".kzw" report filtered on one value; false when it could not be opened.
    bool runDispatchReport(const QString &FileName, const QString &FilterField, int Value,
                           bool PostMemberEdits, const QString &PdfFile = QString());
    /// Asks about the e-mail of a completed dispatch until it is sent or the user gives up.
    void confirmDispatchEmail(bool IsPro, int TargetID);
    /// The most recent row of an assignment set after asking, when another row is selected,
    /// whether to go on with it; false when there is none or the user said No.
    bool goToMostRecent(TDataSet *Assignments, const QString &KeyField, const QString &Question);
    // ---- credentials
public:
    /// The endorsement dialog; `FirstKey` (when set) starts its type-ahead. The changes are
    /// written in one transaction and the endorsements reloaded.
    void EditEndorsements(QChar FirstKey = QChar());
    /// Asks, then deletes the current row's licence of the member (that licence type only).
    void DeleteLicenseClick(TObject *Sender);
    void DeleteOffshoreLicense();
    void MemberLicenseSDSAfterEdit(TDataSet *DataSet);
    void MemberLicenseSDSBeforePost(TDataSet *DataSet);
    void MemberLicenseSDSAfterPost(TDataSet *DataSet);
    void MemberEndorsementSDSBeforeDelete(TDataSet *DataSet);
    void MemberEndorsementSDSBeforePost(TDataSet *DataSet);
    void MemberEndorsementSDSAfterPost(TDataSet *DataSet);
    /// Prerequisites of an attachment: each shows its error and returns false when unmet.
    bool CheckRatingCode();
    bool CheckEndorseCode();
    bool CheckPassport();
    bool CheckTwic();
    /// Rebuilds the list of the member's attached credential documents.
    void PopulateLicenseCDS();
    const QVector<members::TLicenseDocument> &LicenseDocuments() const { return FLicenseDocuments; }
    /// What the eligibility checks read of the loaded member.
    members::TCredentialSnapshot CredentialSnapshot();
    /// The eligibility chain over the loaded member (posts pending endorsement edits first).
    members::TEligibilityResult ValidateForDispatchOrPro(bool IsPro);
    bool InsertingLicense() const { return FInsertingLicense; }
    /// The sailing document dialog; on OK the new document is written.
    void EditSailingDocuments(QChar FirstKey = QChar());
    void RefreshLicenseDocumentsButtonClick(TObject *Sender);
    /// Hands the ticked documents to a new e-mail for the user to address.
    void EmailSailingDocsButtonClick(TObject *Sender);
    /// Ticks or unticks a document of the list for the e-mail.
    void SetLicenseDocumentIncluded(int Index, bool Include);
    void RatingLookupComboDropDown(TObject *Sender);
    void RatingLookupComboCloseUp(TObject *Sender);
    /// True while the sailing document dialog is open.
    bool AddingSailing = false;
    /// The rating of the current licence row, from the ratings of its licence type.
    TDBLookupComboBox *RatingLookupCombo = nullptr;

    // ---- member documents (MemberDocuments.cpp)
public:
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

    members::TScanField CurrentField;
    TPopupMenu *ScanPopupMenu = nullptr;
    TAction *ScanActionScan = nullptr, *ScanActionView = nullptr, *ScanActionRemove = nullptr,
            *ScanActionEmail = nullptr, *ScanActionBrowse = nullptr;
    /// The list of attached credential documents with their "Email" ticks.
    QTableWidget *LicenseDocumentsGrid = nullptr;

private:
    void wireDocumentHandlers();
    /// The sailing document dialog's attachment uses the document popup and the Ctrl paste.
    void attachDocumentOptions(TSailingDocumentEntryDlg *Dialog);
    void showLicenseDocuments();
    /// Removes the scanned or browsed sources whose stored copies DataSet now holds saved.
    void documentSourcesSaved(TDataSet *DataSet);
    members::TScanField listScanField();
    QPointer<QWidget> FScanControl;
    QString FBrowseFolder;
    struct TPendingSource
    {
        TDataSet *DataSet;
        QString FieldName;
        QString StoredPath;
        QString Source;
    };
    QList<TPendingSource> FPendingSources;

private:
    void wireCredentialHandlers();
    bool FInsertingLicense = false;
    QVector<members::TLicenseDocument> FLicenseDocuments;

    // ---- letters, report, report codes and small commands (MemberLetters.cpp)
public:
    /// Chooses and prints a merge letter of group "M" for the member.
    void LetterBtnClick(TObject *Sender);
    void ReportButtonClick(TObject *Sender);
    /// Prints the member report `FileName` with the parameter MTID (on the screen in debug
    /// mode).
    void RunMemberReport(const QString &FileName);
    void LabelButtonClick(TObject *Sender) override;
    /// The report code dialog; `FirstKey` (when set) starts its type-ahead. The changes are
    /// written in one transaction and the report codes read again.
    void EditReportCodes(QChar FirstKey = QChar());
    void ReportCodeCustomEditButtonClick(TObject *Sender);
    /// Keys of the report-code field; Key becomes 0 when it opened the dialog.
    void ReportCodeCustomEditKeyDown(TObject *Sender, int &Key, TShiftState Shift);
    void bbMultipleRecordsClick(TObject *Sender);
    void EditMemberDateClick(TObject *Sender);
    void ApplicantDateEditMenuItemClick(TObject *Sender);
    void cbDuesOptOutClick(TObject *Sender);
    void VesselLookupComboBeforeDropDown(TObject *Sender);
    // letters of recommendation
    void LettersOfRecommendationSDSBeforeOpen(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterInsert(TDataSet *DataSet);
    /// Writes the letter with its duration and the member's counts (one transaction).
    void LettersOfRecommendationSDSBeforePost(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterPost(TDataSet *DataSet);
    void LettersOfRecommendationSDSBeforeDelete(TDataSet *DataSet);
    void LettersOfRecommendationSDSAfterDelete(TDataSet *DataSet);
    void EditLetterNotes();
    void CalculateDuration();
    /// Puts the member's letter counts into a member edit still pending, so its save keeps
    /// them; the counts themselves are written with the letter and the refresh shows them.
    void CalculateLetterCount();
    int GetQualifiedLetterCount();
    int GetNotRecommendedLetterCount();
    int GetNonQualifiedLetterCount();

    TDBEdit *ReportCodeCustomEdit = nullptr;
    TPopupMenu *MemberDatePopup = nullptr, *ApplicantDatePopup = nullptr;
    TMenuItem *EditMemberDate = nullptr, *ApplicantDateEditMenuItem = nullptr;
    TzbvDBNavigator *LettersNavigator = nullptr;
    TDBLookupComboBox *LetterTypeCombo = nullptr;
    TBitBtn *LetterOfRecommendationNote = nullptr;
    TzbvSQLDataSet *LetterTypeSDS = nullptr;
    TGroupBox *LettersOverviewGroup = nullptr;
    TDBEdit *NetLettersEdit = nullptr, *QualifiedCountEdit = nullptr,
            *NotRecommendedEdit = nullptr, *NonQualifiedEdit = nullptr;

private:
    void buildLetterControls();
    void wireLetterHandlers();
    /// Frees the main window's merge form when this window made it.
    void freeOwnMergeForm();
    void setDateUnlocked(TDBDateTimePicker *Picker, TMenuItem *Item, bool Unlocked);
    bool FWeMadeForm = false;
    /// The employer whose vessels the vessel list shows (empty: every employer).
    QString FVesselEmployer;
    std::shared_ptr<IReportPackReport> ppReport1;
};

/// The open member window, or null.
extern QPointer<TMemberForm> MemberForm;
