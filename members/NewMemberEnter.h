#pragma once

// The edition's new-member entry: the generic dialog without the ID requirement, with the
// membership (division, type, status, dues, employer, port, licence, position, dues exception,
// effective date), the entry's plausibility checks, and the dues, fee and first membership
// activity written with the member in one transaction.

#include "members/CustNewMemberEnter.h"

class TDateTimePicker;
class TDBLookupComboBox;
class TQuery;

/// Messages of this unit, byte for byte.
namespace newmemberenter_messages {
inline const QString SPlaceholderCollision = QStringLiteral(
    "Multiple records share the same last four digits of the SSN and contain \"X\" "
    "placeholders.\nBecause these records cannot be uniquely identified, adding this record "
    "would overwrite another one.\nThe operation has been canceled to prevent data loss.");
inline const QString SEffectiveDateMissing = QStringLiteral("Effective date must be entered");
inline const QString SEffectiveDateRangeStart = QStringLiteral("The effective date entered: ");
inline const QString SEffectiveDateRangeEnd =
    QStringLiteral("is outside the typical range. Continue anyway?");
inline const QString SInvalidEmail =
    QStringLiteral("Invalid email address:  must contain @ character.");
inline const QString SSameDivisionQuestion =
    QStringLiteral("An existing member record exists within this division with an identical SSN: ");
inline const QString SContinueQuestion = QStringLiteral("  Do you really want to continue?");
inline const QString SSameDivisionRefused =
    QStringLiteral("Please check with Headquarters: An existing member record exists within this "
                   "division with an identical SSN: ");
inline const QString SInitFeeOwed = QStringLiteral("Init Fee Owed");
inline const QString SPermitFeeOwed = QStringLiteral("Permit Fee Owed");
inline const QString SFVOXID = QStringLiteral("FVOX ID");
inline const QString SMemberTypeActivity = QStringLiteral("MEMBER TYPE");
inline const QString SFromBlankTo = QStringLiteral("FROM BLANK TO ");
inline const QString SNewRecord = QStringLiteral("NEW RECORD");
} // namespace newmemberenter_messages

/// Statement texts of the edition's look-ups; every value is a parameter.
namespace newmemberenter_sql {
inline const QString SDivisions = QStringLiteral(
    "select D.* from MEMBER_DIVISION_CODE D join USER_DIVISION_CODE U on "
    "U.MEMBER_DIVISION_CODE = D.MEMBER_DIVISION_CODE where U.RDB$USER = :THIS_USER order by "
    "D.MEMBER_DIVISION_CODE");
inline const QString STypes =
    QStringLiteral("select * from MEMBER_TYPE_CODE where MEMBER_DIVISION_CODE = :DIVISION or "
                   "MEMBER_DIVISION_CODE = 'ALL' order by DESCRIPTION");
inline const QString SStatuses = QStringLiteral(
    "select * from MEMBER_STATUS_CODE where MEMBER_STATUS_CODE in ('A', 'P') order by "
    "MEMBER_STATUS_CODE");
inline const QString SDuesTypes = QStringLiteral("select * from DUES_TYPE_CODE order by 1");
inline const QString SPorts = QStringLiteral(
    "select PORT_CODE, PORT_CODE || ' : ' || coalesce(PORT_DESCRIPTION, '') as PORT_DISPLAY from "
    "PORT_CODE where coalesce(MEMBER_DIVISION_CODE, '') = '' or MEMBER_DIVISION_CODE = :DIVISION "
    "order by PORT_CODE");
inline const QString SLicenseStatuses =
    QStringLiteral("select * from LICENSE_STATUS order by LICENSE_STATUS");
inline const QString SEmployers = QStringLiteral(
    "select EMPLOYER_CODE, EMPLOYER_NAME from EMPLOYER where DIVISION_CODE = :DIVISION or "
    "not exists (select 1 from EMPLOYER E where E.DIVISION_CODE = :DIVISION) order by "
    "EMPLOYER_NAME");
/// Without a division column every employer is listed.
inline const QString SAllEmployers =
    QStringLiteral("select EMPLOYER_CODE, EMPLOYER_NAME from EMPLOYER order by EMPLOYER_NAME");
inline const QString SSchools = QStringLiteral("select * from SCHOOL_CODE order by 1");
inline const QString SPositions = QStringLiteral("select * from WORKING_POSITION order by 1");
inline const QString SSameDivisionPlain =
    QStringLiteral("select first 1 LAST_NAME, FIRST_NAME, MI from MEMBER where MEMBER_ID = :ID and "
                   "MEMBER_DIVISION_CODE = :DIVISION");
inline const QString SSameDivisionEncrypted = QStringLiteral(
    "select first 1 LAST_NAME, FIRST_NAME, MI from MEMBER where E_MEMBER_ID = :ID and "
    "MEMBER_DIVISION_CODE = :DIVISION");
inline const QString SPlaceholderPlain =
    QStringLiteral("select count(*) from MEMBER where MEMBER_ID = :ID");
inline const QString SInsertUnionRow =
    QStringLiteral("UPDATE OR INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (:MTID) MATCHING "
                   "(MEMBER_TABLE_ID)");
inline const QString SInsertWorkRow =
    QStringLiteral("UPDATE OR INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID) VALUES (:MTID) MATCHING "
                   "(MEMBER_TABLE_ID)");
inline const QString SUserAndRole =
    QStringLiteral("select CURRENT_USER, CURRENT_ROLE from RDB$DATABASE");
} // namespace newmemberenter_sql

/// The edition's new-member dialog (registered with the form utility as "TNewMemberEnterForm").
class TNewMemberEnterForm : public TCustNewMemberEnterForm
{
    Q_OBJECT

public:
    explicit TNewMemberEnterForm(QWidget *AOwner = nullptr);
    ~TNewMemberEnterForm() override;

    // ---- state
    QString TargetDivision;
    /// Run after the show, with the dialog as sender.
    std::function<void(TObject *Sender)> FAfterShowEvent;
    bool FFromDuesActivity = false;
    QString NewRequestedActivity;
    /// The user may confirm a second membership with an identical ID in one division (role
    /// "SUPER_ADMIN"); read at creation.
    bool FSuperAdmin = false;
    /// The user is SYSDBA; read at creation.
    bool FSysDBA = false;

    // ---- overridden operations
    void PostEm() override;
    bool TestCompletedFields() override;
    bool RequiredData(QWidget *Control) override;
    void LocalCheckforValidAddress() override;
    void OKBitBtnClick(TObject *Sender) override;
    /// Does nothing in this edition.
    virtual void SetNewREquestedActivity(const QString &Activity);

    // ---- handlers
    /// A division was chosen: the look-ups and the fields follow it.
    void MemberDivisionLookupComboCloseUp(TObject *Sender);
    /// A member type was chosen: the fee label and the permit expiry follow it.
    void MemberTypeLookupComboCloseUp(TObject *Sender);
    void MemberStatusLookupComboCloseUp(TObject *Sender);
    void AddressBitBtnClick(TObject *Sender);

    // ---- look-ups
    TQuery *DivisionLookupSDS;
    TQuery *MemberTypeLookupSDS;
    TQuery *MemberStatusLookupSDS;
    TQuery *DuesTypeLookupSDS;
    TQuery *PortLookupSDS;
    TQuery *LicenseLookupSDS;
    TQuery *EmployerLookupSDS;
    TQuery *SchoolLookupSDS;
    TQuery *PositionLookupSDS;

    // ---- controls
    TLabel *DivisionLabel;
    TDBLookupComboBox *MemberDivisionLookupCombo;
    TLabel *TypeLabel;
    TDBLookupComboBox *MemberTypeLookupCombo;
    TLabel *StatusLabel;
    TDBLookupComboBox *MemberStatusLookupCombo;
    TLabel *DuesCheckOffLabel;
    TDBComboBox *DuesCheckOffCombo;
    TLabel *DuesTypeLabel;
    TDBLookupComboBox *DuesTypeLookupCombo;
    TLabel *PortLabel;
    TDBLookupComboBox *PortLookupCombo;
    TLabel *LicenseLabel;
    TDBLookupComboBox *LicenseLookupCombo;
    TLabel *EmployerLabel;
    TDBLookupComboBox *EmployerLookupCombo;
    TLabel *SchoolLabel;
    TDBLookupComboBox *SchoolLookupCombo;
    TLabel *PositionLabel;
    TDBLookupComboBox *PositionLookupCombo;
    TLabel *DuesAmountLabel;
    TDBEdit *DuesAmountEdit;
    TLabel *DuesOwedLabel;
    TDBEdit *DuesOwedEdit;
    TLabel *InitFeeLabel;
    TDBEdit *InitFeeOwedEdit;
    TLabel *EffectiveDateLabel;
    TDateTimePicker *EffectiveDatePicker;
    TLabel *PermitExpiryLabel;
    TDateTimePicker *PermitExpiryPicker;
    TLabel *FVOXLabel;
    TDBEdit *FVOXEdit;

protected:
    void FormCreate() override;
    void FormShow() override;
    void BlankMemberBeforePost(TDataSet *DataSet) override;
    void BeforeTargetWritten(TDataSet *Target) override;

    /// The ID typed contains "X" placeholders and matches existing members: refused.
    void ValidateSSNDup();
    /// The effective date is set and, when implausible, confirmed.
    void CheckEffectiveDate();
    /// The e-mail address has an "@" when given.
    void CheckEmail();
    /// A member of the same division with this ID: confirmed by a super administrator,
    /// refused for anyone else.
    void CheckSameDivisionDuplicate();
    /// Reopens the look-ups that follow the division.
    void FilterLookupsForDivision();
    /// The employers of the chosen division (all when none match, or when the table has no
    /// division column); none without the table.
    void OpenEmployers();
    /// The union and work rows of a member written without an assistant, unless the caller
    /// gave datasets for them.
    void WriteOwnCompanionRows();
    /// Writes the charges the new member owes and the first membership activity.
    void WriteChargesAndActivity();

private:
    void buildMembershipControls();
    TQuery *lookup(const char *name, const QString &sql);
    TDBLookupComboBox *lookupCombo(const char *name, const char *field, TQuery *list,
                                   const char *keyField, const char *listField, int left, int top,
                                   int width);
};

/// Registers "TNewMemberEnterForm" with the form utility.
void RegisterNewMemberEnterForm();
