#pragma once

// The decisions of the member window that depend only on the member's values: which controls
// and pages each member division shows, the notices shown after a member is found, the local
// filters of the look-up lists, and the few texts built from the member record.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace members {

/// Division codes the member window tests.
inline const QString DivisionOffshore = QStringLiteral("1");
inline const QString DivisionAffiliated = QStringLiteral("7");
inline const QString DivisionNonMember = QStringLiteral("8");
inline const QString DivisionAssociate = QStringLiteral("9");
/// The division code of look-up rows every division offers.
inline const QString SAllDivisions = QStringLiteral("ALL");
/// Two further divisions whose members hold licences, like the affiliated group's.
inline const QString DivisionLicensedThree = QStringLiteral("3");
inline const QString DivisionLicensedSix = QStringLiteral("6");
/// The divisions whose employers and vessels every member outside the associate division picks
/// from.
inline const QStringList EmployerListDivisions{DivisionAffiliated, DivisionLicensedThree,
                                               DivisionLicensedSix};

/// What the member window shows for a member of a division.
struct TDivisionControls
{
    bool NonMember = false;
    /// "Licensed" check box and its label.
    bool Licensed = false;
    /// Classification, employee type and return-to-work controls.
    bool OffshoreDetails = false;
    /// Employer label and combo.
    bool Employer = false;
    /// The employer controls stand in the position's place, captioned "Check-off Employer".
    bool EmployerAsCheckOff = false;
    /// Vessel label and combo, FVOX ID label and edit.
    bool Vessel = false;
    bool Port = false;
    bool PositionCombo = false;
    bool PositionLabel = false;
    /// "Working Division" for the associate division, else "Position".
    QString PositionCaption;
    /// The read-only working-division edit in the position's place.
    bool WorkingDivision = false;
    /// OFC date and the letter counts.
    bool OfcAndLetters = false;
    /// Dispatch, Tax & Next of Kin, PRO and Course History pages.
    bool OffshorePages = false;
};

/// The controls of a member of `division` with dues check-off `duesCheckOff` ('T' or other),
/// for an offshore-remote user or another.
TDivisionControls DivisionControls(const QString &division, const QString &duesCheckOff,
                                   bool offshoreUser);

/// The values of a loaded member the after-search notices depend on.
struct TMemberNoticeInput
{
    QString Status;
    QString Division;
    QString DuesCheckOff;
    QString BadAddress;
};

/// Whether the late fee is asked of the data module: active offshore members who pay directly.
bool LateFeeApplies(const TMemberNoticeInput &member);

/// The notices after a search: "Need new address" for an active member with a bad address, and
/// "Owes Late Fee: $x.xx" when the late fee applies and is above 0.001. Each goes to the memo and
/// to the pop-up.
QStringList MemberNotices(const TMemberNoticeInput &member, const Decimal &lateFee);

/// "Member has additional membership: " and the division description.
QString AdditionalMembershipNotice(const QString &divisionDescription);

/// A text value for a local filter expression: in apostrophes, each apostrophe doubled.
QString FilterQuoted(const QString &value);

/// Whether the employer (or vessel) list offers a row of `rowDivision` to a member of
/// `memberDivision`: an associate sees the rows of every division ("ALL") and of its own, any
/// other member those of EmployerListDivisions.
bool EmployerRowAccepted(const QString &rowDivision, const QString &memberDivision);

/// The port look-up's filter: ports of no division or of `division`.
QString PortFilter(const QString &division);
/// The membership history's filter: live rows of `division` and every transfer.
QString ActivityFilter(const QString &division);
/// The unexpired notes: no expiry date, or one after `today` (compared as dates).
QString UnexpiredNotesFilter(const QDate &today);

/// "LAST, FIRST MI" with trailing blanks removed.
QString MemberFullName(const QString &lastName, const QString &firstName, const QString &mi);
/// The status date's text: the activity date "m/d/yy", " : " and the activity code.
QString StatusDateText(const QDate &activityDate, const QString &activityCode);

/// Whether a user of `role` may edit a row (a waiver needs the role "WAIVER_EDIT").
bool AllowedToEditWaiver(bool isWaiver, const QString &role);

} // namespace members
