#pragma once

// The sick-dues batch's transfer of a member who has been paid sick dues too long: the member
// leaves the prepared batch and gets an "SI" activity six months after the sick dues began.

#include "platform/core/TDateTime.h"

#include <QString>
#include <QVariant>

namespace fb {
class Attachment;
} // namespace fb

namespace long_term_sick_messages {
inline const QString SDefinitionCode = QStringLiteral("Sick Dues");
inline const QString STransferItem = QStringLiteral("Transfer To Long Term Sick");
inline const QString SNoEffectiveDate =
    QStringLiteral("Problem determining effective date, please call support.");
inline const QString SComplete = QStringLiteral("Transfer to SI activity complete.");
/// "Remove this member from this list, and add a new "SI" activity effective mm/yyyy?"
QString ConfirmTransfer(TDateTime effective);
} // namespace long_term_sick_messages

namespace processes::activity {

/// A row of dues type "SS" with more than five sick months paid may be transferred.
bool IsLongTermSick(const QString &duesTypeCode, const QVariant &sickMonthsPaid);
/// Six months after the dues type became effective.
TDateTime LongTermSickEffectiveDate(TDateTime duesTypeEffective);
/// Writes the member's "SI" activity ("Transferred from SS") in one transaction, under a random
/// key not yet used; returns the key.
int TransferToLongTermSick(fb::Attachment &db, int member, TDateTime effective,
                           const QString &userCode, TDateTime today);

} // namespace processes::activity
