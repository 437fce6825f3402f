/*
 * Pairs contacts of the message service with rows of the member table and writes the paired ones
 * back to the service. ContactRow looks for a member automatically, and MatchMember applies one
 * chosen by its key; both fill a TSyncContactRow through takeMember. SyncContacts turns each row
 * that has a member into a contact and sends it, stopping at the first failure. ReadPushAccount
 * supplies the account data from the push channel's stored configuration.
 */
#include "comms/core/ContactSyncRules.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsDatabase.h"

namespace {

// takeMember reads these columns by position, so a change in their order or number must be made
// there as well.
const QString SMemberColumns = QStringLiteral(
    "MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, HOME_E_MAIL, HOME_MOBILE_PHONE, CARD_NUMBER, "
    "BIRTHDATE, ENTITY_ID");

/// The member whose column equals the value (lower-cased both sides), when exactly one does.
QString matchSql(const QString &column)
{
    // The count keeps an ambiguous value from matching: an e-mail address shared by two members
    // yields no row, not the first of them. The column name becomes part of the SQL text, so it
    // must come from the code; only the value is bound as a parameter.
    return QStringLiteral("select %1 from member where lower(%2) = lower(:value) and %2 <> '' "
                          "and (select count(*) from member where lower(%2) = lower(:value) and "
                          "%2 <> '') = 1")
        .arg(SMemberColumns, column);
}

// The query must stand on a row. Only the member's fields are overwritten; the contact's id,
// entity id, approval and opt-ins stay as they were.
void takeMember(TLiteQuery &q, TSyncContactRow &row)
{
    row.MemberTableId = q.Fields()[0]->AsInteger();
    row.FirstName = q.Fields()[1]->AsString();
    row.LastName = q.Fields()[2]->AsString();
    row.Email = q.Fields()[3]->AsString();
    row.MobilePhone = q.Fields()[4]->AsString();
    row.UnionId = q.Fields()[5]->AsString();
    row.BirthDate = q.Fields()[6]->IsNull() ? QDate() : q.Fields()[6]->AsDateTime().toDate();
    row.MemberEntityId = q.Fields()[7]->AsString();
}

} // namespace

TPushAccount ReadPushAccount(const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral(
        "select first 1 s.COMMUNICATION_SOURCE, c.COMMUNICATION_CHANNEL_CONFIG, "
        "c.COMMUNICATION_CHANNEL_TYPE from COMMUNICATION_SOURCE_CHANNEL s join "
        "COMMUNICATION_CHANNEL c on c.COMMUNICATION_CHANNEL_CODE = s.COMMUNICATION_CHANNEL_CODE "
        "where c.COMMUNICATION_CHANNEL_TYPE = 'PUSH'"));
    q.Open();
    const QString configuration = q.Eof() ? QString() : q.Fields()[1]->AsString();
    q.Close();
    // Having no push channel and having one with a blank configuration end in the same error.
    if (configuration.trimmed().isEmpty())
        throw Exception(contact_sync_messages::SNoConfiguration);
    const TPushChannelSettings settings =
        TPushChannelSettings::FromXML(CreateXmlDocument(configuration));
    // Without an address the first request fails with no answer at all, which says nothing.
    if (settings.BaseUrl.trimmed().isEmpty())
        throw Exception(contact_sync_messages::SNoService);
    return {settings.UserName, settings.Password, settings.MessageSenderId, settings.BaseUrl};
}

TSyncContactRow ContactRow(const QString &databaseName, const TContactMessageDto &contact)
{
    TSyncContactRow row;
    row.Id = contact.id;
    row.Name = contact.name;
    row.EntityID = contact.entityId;
    row.Approved = contact.approved;
    row.OptInPush = contact.pushNotificationOptIn;
    row.OptInSms = contact.smsOptIn;
    row.OptInEmail = contact.emailOptIn;
    row.Devices = contact.devices;
    // The entity id takes precedence. A contact that has one but matches no member by it is not
    // tried by e-mail; the address is used only when the entity id is blank.
    const bool byEntity = !contact.entityId.trimmed().isEmpty();
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(
        matchSql(byEntity ? QStringLiteral("ENTITY_ID") : QStringLiteral("HOME_E_MAIL")));
    q.ParamByName(QStringLiteral("value"))
        .SetAsString(byEntity ? contact.entityId.trimmed() : contact.email);
    q.Open();
    // Without a match the row is still returned, holding the contact's data only.
    if (!q.Eof())
        takeMember(q, row);
    q.Close();
    return row;
}

void MatchMember(const QString &databaseName, int memberTableId, TSyncContactRow &row)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral("select %1 from member where MEMBER_TABLE_ID = :MEMBER_TABLE_ID")
                        .arg(SMemberColumns));
    q.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(memberTableId);
    q.Open();
    // The work is done on a copy, so the caller's row is unchanged when the exception below is
    // thrown.
    TSyncContactRow matched = row;
    const bool found = !q.Eof();
    if (found)
        takeMember(q, matched);
    q.Close();
    // An unknown key and a member without an entity id are refused alike, because that id becomes
    // the contact's own in the next step.
    if (!found || matched.MemberEntityId.trimmed().isEmpty())
        throw Exception(contact_sync_messages::SNoEntityId.arg(memberTableId));
    matched.EntityID = matched.MemberEntityId;
    matched.Approved = true;
    // An opt-in the contact has not set is taken as given.
    matched.OptInPush = matched.OptInPush || !row.OptInPush;
    matched.OptInSms = matched.OptInSms || !row.OptInSms;
    matched.OptInEmail = matched.OptInEmail || !row.OptInEmail;
    row = matched;
}

TContactMessageDto ContactFromRow(const TSyncContactRow &row)
{
    TContactMessageDto contact;
    contact.id = row.Id;
    // Trimming removes the joining blank when one name is missing: an empty first name and "Smith"
    // give "Smith".
    contact.name = (row.FirstName + u' ' + row.LastName).trimmed();
    contact.entityId = row.EntityID;
    contact.pushNotificationOptIn = row.OptInPush;
    contact.smsOptIn = row.OptInSms;
    contact.emailOptIn = row.OptInEmail;
    contact.cellphone = row.MobilePhone;
    contact.phone = row.MobilePhone;
    contact.email = row.Email;
    contact.approved = row.Approved;
    contact.contactType = QStringLiteral("MEMBER");
    contact.contactTypeId = QString::number(row.MemberTableId);
    contact.unionId = row.UnionId;
    contact.birthDate = row.BirthDate.isValid() ? TDateTime::fromDate(row.BirthDate) : TDateTime();
    contact.devices = row.Devices;
    return contact;
}

// Returns the number of contacts written. For three rows of which the second has no member,
// progress receives 1, 2 and 3 and the result is 2.
int SyncContacts(TMessageHubRestClient &client, const QList<TSyncContactRow> &rows,
                 const std::function<void(int)> &progress)
{
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (progress)
            progress(i + 1);
        // Key 0 marks a row without a member; it is skipped but has already been counted in the
        // progress.
        if (rows[i].MemberTableId == 0)
            continue;
        TContactMessageDto contact = ContactFromRow(rows[i]);
        try {
            client.UpdateContact(contact);
        } catch (const Exception &e) {
            // The rest is not attempted, and contacts already written stay written; the message
            // gives their number. The three texts are filled in by a single call, so a "%1" inside
            // a name is not taken for a placeholder.
            throw Exception(contact_sync_messages::SSyncStopped.arg(written).arg(
                contact.name, contact.id, e.Message()));
        }
        ++written;
    }
    return written;
}
