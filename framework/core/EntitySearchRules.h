#pragma once

// What the entity search forms decide apart from their widgets: whether the member-ID mask is a
// Canadian one, how the government-ID search field then reads, which extra term restricts a
// transaction search to the caller's batch, and the WHERE entries of the employer search.

#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>

/// Texts of the entity search forms, byte for byte.
namespace entitysearch_texts {
inline const QString SCanadaMaskMarker = QStringLiteral("### #");
inline const QString SSINLabel = QStringLiteral("SIN");
inline const QString SSSNLabel = QStringLiteral("SSN");
inline const QString SCanadaPictureMask = QStringLiteral("{### ### ###,###-##-####,xxx xx# ###}");
inline const QString SUSPictureMask = QStringLiteral("{###-##-####,### ### ###,xxx-xx-####}");
inline const QString SCanadaHint = QStringLiteral("Type an X to search for Last 4 of SIN");
inline const QString SUSHint = QStringLiteral("Type an X to search for Last 4 of SSN");
inline const QString SBatchRestrictionField = QStringLiteral("TRANSACTION_BATCH_TABLE_ID");
inline const QString SActiveEmployersOnly = QStringLiteral("Coalesce(Inactive_Record,'') <> 'T'");
inline const QString SAlwaysTrue = QStringLiteral("1=1");
} // namespace entitysearch_texts

namespace entitysearch {

/// The transaction search's reading of the option MemberIDMask: "### #" starts at one of the
/// mask's first four characters.
bool TransSearchIsCanada(const QString &MemberIDMask);
/// The grievance search's reading: the mask begins with "### #".
bool GrievSearchIsCanada(const QString &MemberIDMask);

/// How the government-ID search field reads.
struct TGovIdPresentation
{
    QString Label;
    QString PictureMask;
    QString Hint;
};
TGovIdPresentation GovIdPresentation(bool IsCanada);

/// The caller's batch restriction among the dialog's extra terms (the first
/// "TRANSACTION_BATCH_TABLE_ID=..." line, field compared ignoring case), or empty.
QString BatchRestrictionLine(const TStringList &ExtraFieldValues);
/// With `SearchAll`, every batch restriction is removed from the extra terms; without it the
/// remembered `Restriction` is put back when missing (nothing when it is empty).
void ApplyBatchRestriction(TStringList &ExtraFieldValues, bool SearchAll,
                           const QString &Restriction);

/// The employer search's WHERE entries: the active-only criterion unless `SearchAll`, then
/// "1=1", then the extra WHERE lines.
QStringList EmployerWhereEntries(bool SearchAll, const QStringList &ExtraWhere);
/// The entries as one condition: the first as it stands, each later one as "and (" + entry + ")".
QString JoinWhereEntries(const QStringList &Entries);

/// The encrypted form of a typed government ID through the installed government-ID service:
/// empty unless IDs are encrypted and the text is not. Raises when IDs are encrypted and no
/// service is installed.
QString EncryptedSSNValue(bool EncryptedSSN, const QString &Value);

} // namespace entitysearch
