#pragma once

// Adding a second membership (another division or member type) for the same person: the dialog
// that asks for the division, type and effective date, and the routine that copies the person's
// member row into the new membership with its union and work rows and first activity.

#include "controls/ScaledLibraryForm.h"

#include <QString>

class TBitBtn;
class TDataSet;
class TDataSource;
class TDateTimePicker;
class TDBLookupComboBox;
class TLabel;
class TQuery;
class TClientDataSet;

/// Messages of this unit, byte for byte.
namespace makemeaduplicatemember_messages {
inline const QString SCaption = QStringLiteral("Add additional Membership (division or type)");
inline const QString SNoOtherDivisions =
    QStringLiteral("This member cannot be added to any other divisions");
inline const QString SDivisionRequired = QStringLiteral("Division is required");
inline const QString STypeRequired = QStringLiteral("Member Type is required");
inline const QString SEffectiveDateRequired = QStringLiteral("Effective Date is required");
inline const QString SSameMembership = QStringLiteral(
    "The selected division and member type for this member are the same as his existing record.  "
    "Please try again using a different division or membership type.");
} // namespace makemeaduplicatemember_messages

/// Statement texts of this unit; every value is a parameter.
namespace makemeaduplicatemember_sql {
inline const QString SDivisions = QStringLiteral("Select * from MEMBER_DIVISION_CODE");
inline const QString STypes = QStringLiteral("SELECT * FROM MEMBER_TYPE_CODE");
inline const QString SKeyUsed =
    QStringLiteral("Select count(Member_Table_ID) from MEMBER\nWHERE MEMBER_TABLE_ID = :MTID");
/// The person's columns the new membership copies. The encrypted ID, its last four digits and
/// the sound-alike code of the name go with them, so that the memberships stay one person.
inline const QString SCopiedColumns = QStringLiteral(
    "MEMBER_ID, E_MEMBER_ID, LAST4, LAST_NAME, FIRST_NAME, MI, NAME_PREFIX, NAME_SUFFIX, "
    "ADDRESS_1, ADDRESS_2, CITY, CARRIER_ROUTE, STATE, DELIVERY_POINT, FIPS, COUNTRY, "
    "ADDRESS_STATUS_CODE, ADDRESS_CHANGE_DATE, HOME_E_MAIL, BIRTHDATE, GENDER, BIRTHPLACE, "
    "HOME_MOBILE_PHONE, HOME_PHONE, LAST_NAME_MIXED, FIRST_NAME_MIXED, ADDRESS_1_MIXED, "
    "ADDRESS_2_MIXED, CITY_MIXED, NAME_SUFFIX_MIXED, POSTAL_CODE, NICKNAME, LAST_UPDATE_DATE, "
    "LAST_UPDATE_USER, BAD_ADDRESS, METAPHONE_LAST_NAME");
inline const QString SInsertMembership =
    QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_DIVISION_CODE, MEMBER_TYPE_CODE, "
                   "MEMBER_STATUS_CODE, %1) SELECT :NEW_MTID, :MDC, :MTC, :MSC, %1 FROM MEMBER "
                   "WHERE MEMBER_TABLE_ID = :EXISTING_MTID")
        .arg(SCopiedColumns);
inline const QString SInsertUnion =
    QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (:NEW_MTID)");
inline const QString SInsertWork =
    QStringLiteral("INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID) VALUES (:NEW_MTID)");
} // namespace makemeaduplicatemember_sql

/// The dialog of an additional membership.
class TMakeMeADuplicateMemberDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TMakeMeADuplicateMemberDlg(QWidget *AOwner = nullptr);

    /// The member's current division and type (the new membership must differ in one).
    QString CurrentDivision;
    QString CurrentType;

    /// Refuses a missing division, type or effective date, or the member's own membership;
    /// otherwise closes with OK.
    void OKBitBtnClick(TObject *Sender);
    QString ChosenDivision() const;
    QString ChosenType() const;
    /// The chosen type as the drop-down shows it.
    QString ChosenTypeText() const;

    TQuery *DivisionSDS;
    TQuery *MemberTypeSDS;
    TClientDataSet *ChoiceCDS;
    TDataSource *ChoiceDS;
    TLabel *DivisionLabel;
    TDBLookupComboBox *DivisionCombo;
    TLabel *MemberTypeLabel;
    TDBLookupComboBox *MemberTypeCombo;
    TLabel *EffectiveDateLabel;
    TDateTimePicker *EffectiveDatePicker;
    TBitBtn *OKBitBtn;
    TBitBtn *CancelBitBtn;
};

/// Writes the new membership of the member MemberTableID in one transaction of the main
/// connection's update connection (joined when one is open): a copy of the member row with the
/// division, type and status "A", its MEMBER_UNION and MEMBER_WORK rows, and the "MEMBER TYPE"
/// activity. Returns the new key; any error leaves nothing written.
int WriteDuplicateMembership(int MemberTableID, const QString &Division, const QString &MemberType,
                             const QString &MemberTypeText, TDateTime EffectiveDate);

/// Asks for the additional membership of the member row MemberDataset stands on and writes it.
/// Returns the new member key; raises EAbort when the user cancels. The ID text is not used.
int AddDuplicateMemberRecord(TDataSet *MemberDataset, const QString &MemberID, int MemberTableID);
