#pragma once

// What the member SMS tab and the inbound texts window read and write: the member's texting
// opt-in row, the log of a direct text or an opt-in request, the dialog's counter, and the
// matching of an inbound number to members.

#include <QList>
#include <QString>

namespace member_sms_messages {
inline const QString SNoRecord =
    QStringLiteral("No Opt-In Record Found For This Phone Number %1 (Needs to visit %2)");
inline const QString SCanReceive = QStringLiteral("Can Receive SMS (Opted-In)");
inline const QString SCannotReceive = QStringLiteral("Cannot Receive SMS (Opted-Out)");
inline const QString SNotOptedIn = QStringLiteral(
    "The member cannot be sent a direct message as their number on file is not currently "
    "opted-in to SMS messages. Please have them visit %1 to update their SMS opt-in settings.");
inline const QString SNoCellphone =
    QStringLiteral("Cellphone number not found for the current member");
inline const QString SConfirmOptIn =
    QStringLiteral("Would you to proceed with the Opt-in request?");
inline const QString SConfirmOptOut =
    QStringLiteral("Would you to proceed with the Opt-out request?");
inline const QString SOptInBy = QStringLiteral("OPT-IN BY %1 | RESPONSE: %2");
inline const QString SOptOutBy = QStringLiteral("OPT-OUT BY %1 | RESPONSE: %2");
inline const QString SSentBy = QStringLiteral("SENT BY %1 | RESPONSE: %2");
inline const QString SMessageSent = QStringLiteral("Message Sent!");
/// The number and the log's error: the text went out, only its record is missing.
inline const QString SSentNotLogged =
    QStringLiteral("The text was sent to %1, but it could not be recorded in the communication "
                   "log:\r\n%2");
inline const QString SPlaceholder = QStringLiteral("Please type your message here...");
inline const QString SCounter = QStringLiteral("Character count: %1 - Message Count: %2");
inline const QString SPage = QStringLiteral("Page: %1");
inline const QString SMemberNotFound = QStringLiteral("Member not found for the phone number %1");
inline const QString SMultipleMembers =
    QStringLiteral("Your database has has multiple members with the phone number %1");
inline const QString SUnableToLoad = QStringLiteral("Unable to load inbound text messages.\r\n");
inline const QString SNoMemberToChat = QStringLiteral(
    "Tallyhall could not find a member record with the cellphone %1. Please make sure this "
    "number is associated with a member record before chatting.");
} // namespace member_sms_messages

namespace member_sms {

/// The public opt-in site: the setting "SmsOptInSiteUrl", else the maker's address.
QString OptInSiteUrl();
/// Its host name.
QString OptInSiteHost();

/// "Character count: n - Message Count: m" for the dialog's text (a line break counts two):
/// m is 0 for no text, else n / 160 rounded up.
QString MessageCounterText(const QString &text);

/// The member's stored mobile number.
QString MemberCellphone(int memberTableId, const QString &databaseName);
/// The member's TEXT_OPT_IN; a member without a row gets one with "F" first.
QString EnsureMemberOptIn(int memberTableId, const QString &databaseName);
/// Sets the member's TEXT_OPT_IN.
void SetMemberOptIn(int memberTableId, const QString &flag, const QString &databaseName);

/// One direct text or opt-in request as it is logged.
struct TDirectSmsLog
{
    int MemberTableId = 0;
    QString Status, StatusMessage, Subject, Body, PhoneNumber, UserName;
};
/// Writes the batch row (source "SMS") and its log row (source "DIRECT SMS", channel "SMS") as
/// one unit, values cut to the column widths. Returns the batch key.
int LogToCommunicationLogTable(const TDirectSmsLog &entry, const QString &databaseName);

/// A member whose stored mobile number ends in the same ten digits.
struct TPhoneMatch
{
    int MemberTableId = 0;
    QString FirstName, LastName, MI, CardNumber;
};
/// The members whose HOME_MOBILE_PHONE, stripped of "+", "(", ")", "-", blanks and points,
/// ends in the same last ten characters as `phone` stripped alike.
QList<TPhoneMatch> MembersWithPhone(const QString &phone, const QString &databaseName);

} // namespace member_sms
