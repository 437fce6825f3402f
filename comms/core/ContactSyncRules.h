#pragma once

// Tying the message hub's contacts to members: the push account, the member look-ups, the
// contact rows the sync window shows and the write-back of matched contacts.

#include "comms/core/uMessageHubRestClient.h"

#include <QDate>
#include <QList>
#include <QString>

namespace contact_sync_messages {
inline const QString SNoConfiguration =
    QStringLiteral("Xml configuration not found on: COMMUNICATION_CHANNEL table.");
/// The push channel names no service to talk to.
inline const QString SNoService = QStringLiteral(
    "No push notification service is set up: the push channel has no service address. Set up "
    "the push channel in the communication channels first.");
inline const QString SNoEntityId =
    QStringLiteral("Entity ID not found for the member table id: %1");
inline const QString SSynchronized = QStringLiteral("Contact information synchronized!");
/// Contacts written, then the failing contact's name and id, then the hub's error.
inline const QString SSyncStopped =
    QStringLiteral("%1 contact(s) synchronized; contact %2 (%3) could not be updated: %4");
} // namespace contact_sync_messages

/// The push account of the first push channel that has a source assigned.
struct TPushAccount
{
    QString UserName, Password, MessageSenderId, BaseUrl;
};
/// Raises Exception SNoConfiguration when there is none.
TPushAccount ReadPushAccount(const QString &databaseName);

/// One hub contact with the member it is tied to (MemberTableId 0: none).
struct TSyncContactRow
{
    QString Id, Name, EntityID;
    bool Approved = false, OptInPush = false, OptInSms = false, OptInEmail = false;
    int MemberTableId = 0;
    QString FirstName, LastName, Email, MobilePhone, UnionId, MemberEntityId;
    QDate BirthDate;
    QList<TDevice> Devices;
};

/// A row for a hub contact, matched by entity id when it has one and by e-mail otherwise:
/// a member is taken only when exactly one has the value (e-mail in any letter case).
TSyncContactRow ContactRow(const QString &databaseName, const TContactMessageDto &contact);
/// Ties the row to the member chosen by hand; raises SNoEntityId when the member has none,
/// leaving the row unchanged.
void MatchMember(const QString &databaseName, int memberTableId, TSyncContactRow &row);
/// The hub contact a matched row writes back.
TContactMessageDto ContactFromRow(const TSyncContactRow &row);
/// Writes every matched row in order; the first failure stops the loop and raises SSyncStopped.
/// `progress` (may be empty) hears each row's position. Returns how many were written.
int SyncContacts(TMessageHubRestClient &client, const QList<TSyncContactRow> &rows,
                 const std::function<void(int)> &progress = {});
