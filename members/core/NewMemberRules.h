#pragma once

// The decisions of the new-member entry and the small member dialogs, apart from their widgets:
// which fields a division and status require, the plausible range of an effective date, the
// shape of a typed government ID, the masked ID stored beside the encrypted one, the first
// charges a new member owes, and the amount and e-mail checks.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <vector>

namespace newmember {

/// Names the required-field rules use for the entry fields that are no member column.
inline const QString EffectiveDateField = QStringLiteral("EFFECTIVE_DATE");
inline const QString PermitExpiryField = QStringLiteral("PERMIT_EXPIRATION_DATE");
inline const QString DuesOwedField = QStringLiteral("DUES_OWED");
inline const QString InitFeeOwedField = QStringLiteral("Init_Fee_Owed");

/// The division that holds non-members, and the one whose probationary members need little.
inline const QString NonMemberDivision = QStringLiteral("8");
inline const QString AffiliatedDivision = QStringLiteral("7");
inline const QString PermitType = QStringLiteral("PERMIT");

/// What the edition's required-field rules look at.
struct RequiredContext
{
    QString Division;
    QString Status;
    QString Country;
    bool PermitExpiryVisible = false;
};

/// True when the state (and postal code) must be given: no country, or "USA".
bool StateRequired(const QString &Country);
/// The generic dialog: last name, first name and the ID (MEMBER_ID or TEMP_MEMBER_ID).
bool GenericFieldRequired(const QString &FieldName);
/// The edition's dialog (field names as the entry's fields are bound; see the constants above).
bool EditionFieldRequired(const QString &FieldName, const RequiredContext &Context);

/// Whether the picked effective date lies more than 100 days ahead of today or more than 1000
/// days before it (counting whole and part days from today's midnight).
bool EffectiveDateOutsideRange(TDateTime Picked, TDateTime Now);

/// True when the typed ID has the shape of a US number ("\d{3}(-)\d{2}(-)\d{4}") or, with
/// Canada, of a Canadian one ("\d{3}([- ])\d{3}([- ])\d{3}").
bool IdHasValidShape(const QString &Id, bool WeCareAboutCanada);
/// The masked ID stored in MEMBER_ID beside the encrypted one: the last three digits when the
/// dialog cares about Canada and the main window shows the last three, else the last four.
QString MaskedMemberId(const QString &PlainId, bool WeCareAboutCanada, bool ShowCanadaLast3SIN);

/// An e-mail address the entry accepts: empty, or containing "@".
bool EmailAcceptable(const QString &Email);

/// The last day of the quarter the date falls in.
TDateTime LastDayOfQuarter(TDateTime Value);
/// The date with the time of day of Now when it has none.
TDateTime WithTimeWhenNone(TDateTime Value, TDateTime Now);

/// One ledger charge the entry writes for a new member.
struct NewMemberCharge
{
    QString ChargeCode;
    Currency Amount;
    TDateTime PaidFrom; ///< 0: none
    TDateTime PaidThru; ///< 0: none
    TDateTime ChargePeriod;
    TDateTime ChargeDate;
};

/// What the new member owes at entry.
struct NewMemberDues
{
    Currency DuesOwed;
    Currency InitFeeOwed;
    QString MemberType;
    TDateTime EffectiveDate;
    TDateTime PermitExpiry;
    TDateTime Now;
};

/// The dues charge "A" (from the effective date to the end of the current quarter) when dues are
/// owed. Amounts are owed amounts, written negative.
std::vector<NewMemberCharge> DuesCharges(const NewMemberDues &Dues);
/// The fee charge: "4" for a permit (paid from the effective date to the permit's expiry), "2"
/// for any other type (no paid dates), when a fee is owed.
std::vector<NewMemberCharge> FeeCharges(const NewMemberDues &Dues);

/// The amount typed in the amount dialog, read as ReadFileAmount reads amounts (an optional
/// "$", commas only between groups of three, at most two decimals). False when it is blank or
/// no such amount.
bool ParseCurrencyAmount(const QString &Text, Currency &Amount);

} // namespace newmember
