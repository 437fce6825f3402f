#pragma once

// The decisions of the member window's notes, address, e-mail and contribution-fund pages that
// depend only on values: the notes filter, what an address change stamps, the postal-code
// picture, when an e-mail address is questioned, and who may edit contribution-fund gifts.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace members {

/// Messages of the notes, address and e-mail handling, byte for byte.
namespace membernotes_messages {
inline const QString SEmailFormat = QStringLiteral(
    "Email address listed is not correct format: must contain @ symbol.  Continue anyway?");
inline const QString SNoteTransferStart =
    QStringLiteral("You are about to transfer the selected note from ");
inline const QString SNoteTransferComplete = QStringLiteral("Note transfer complete");
inline const QString STransferNoteToDifferent =
    QStringLiteral("Transfer Note To a Different Member");
inline const QString STransferNoteToLast =
    QStringLiteral("Transfer Note to Last Transferred Member");
inline const QString STransferNoteTo = QStringLiteral("Transfer Note to ");
inline const QString SDivisionCaption = QStringLiteral(" Division: ");
inline const QString SAllNoteTypes = QStringLiteral("(All)");
} // namespace membernotes_messages

/// The US and Canadian postal-code picture.
inline const QString ZipPicture = QStringLiteral("{#####[-####],&#& #&#}");

/// The notes filter of the Notes page: unexpired notes (no expiry date, or one after `today`,
/// compared as dates), hot or priority notes, and notes of one type (`noteType` empty for all),
/// each part when asked for, joined with " AND ". Empty when nothing is asked for.
QString NotesFilter(bool unexpiredOnly, bool hotPriorityOnly, const QString &noteType,
                    const QDate &today);

/// The address fields of a member row compared before a save.
struct TAddressFields
{
    QString Address1;
    QString Address2;
    QString State;
    QString City;
    QString Country;
    QString PostalCode;
};

/// What a save does about the address.
struct TAddressChange
{
    /// An address field changed: ADDRESS_CHANGE_DATE becomes today.
    bool Changed = false;
    /// BAD_ADDRESS becomes 'T'.
    bool MarkBadAddress = false;
};

/// Compares the address as read with the address as saved. A changed domestic address (country
/// empty or "USA") with an empty street, state, city or postal code is marked bad, unless it is
/// bad already (`badAddress` 'T').
TAddressChange AddressChange(const TAddressFields &before, const TAddressFields &after,
                             const QString &badAddress);

/// The postal code's picture: none when forced or for a country other than "USA", else
/// ZipPicture.
QString ZipPictureMask(const QString &country, bool forceNone);

/// A typed e-mail address is questioned when it is not blank and has no "@".
bool EmailQuestioned(const QString &address);
/// The e-mail confirmation is needed when the address has no "@" and the member has not opted
/// out of mail (`noMail` 'T').
bool EmailConfirmationNeeded(const QString &address, const QString &noMail);

/// The question before a note moves to another member.
QString NoteTransferQuestion(const QString &memberName, const QString &memberDivision,
                             const QString &targetName, const QString &targetDivision);

/// Whether contribution-fund gifts may be edited: a balance above 0 (none without receipts), the
/// role "PCF_EDIT" in any case, or SYSDBA.
bool GiftsEditable(const std::optional<Decimal> &availableBalance, const QString &role,
                   bool sysdba);

/// A footer amount of the contribution-fund grid: "$0.00"; empty without a value.
QString PcfFooterAmount(const std::optional<Decimal> &amount);

} // namespace members
