/*
 * Reads and writes the texting data of members: the stored mobile number, the opt-in flag, the log
 * of direct texts and the search for members by number. It also supplies the opt-in site's address
 * and the dialog's counter text. Each database function opens its own queries on the database its
 * caller names and keeps nothing between calls. Writes run inside a TransactionScope, and commit
 * is reached only when the statements before it have succeeded.
 */
#include "comms/core/MemberSms.h"

#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/zbvDBLogger.h"
#include "platform/core/Registry.h"
#include "platform/sql/TransactionScope.h"

#include <QUrl>

namespace member_sms {

namespace {

const QString SDefaultOptInSite = QStringLiteral("https://optin.tallyhall.net");
constexpr int SmsSegment = 160;
constexpr int UserCodeWidth = 35;

// Both sides are stripped alike, so the way a number is written does not matter: "(212) 555-0142"
// and "+1 212.555.0142" both come down to 2125550142. A number shorter than ten characters is
// compared whole. The cast gives the parameter a definite text type inside the nested calls. The
// last condition leaves out members with a blank number, whom a blank search text would otherwise
// match.
const QString SMatchSql = QStringLiteral(
    "select member_table_id, first_name, last_name, mi, card_number, home_mobile_phone "
    "from member where right(replace(replace(replace(replace(replace(replace("
    "trim(home_mobile_phone), '+', ''), '(', ''), ')', ''), '-', ''), ' ', ''), '.', ''), 10) = "
    "right(replace(replace(replace(replace(replace(replace(trim(cast(:HOME_MOBILE_PHONE as "
    "varchar(50))), '+', ''), '(', ''), ')', ''), '-', ''), ' ', ''), '.', ''), 10) "
    "and trim(home_mobile_phone) <> ''");

// A shorter text comes back unchanged. The cut matters because the database refuses a text too
// long for its column, and the whole log entry would be lost with it.
QString cut(const QString &text, int width)
{
    return text.left(width);
}

} // namespace

QString OptInSiteUrl()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // When the key cannot be opened or the value is empty, control falls through to the default
    // address.
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\ZBV\\Tallyhall"))) {
        const QString url = registry.ReadString(QStringLiteral("SmsOptInSiteUrl"));
        if (!url.isEmpty())
            return url;
    }
    return SDefaultOptInSite;
}

QString OptInSiteHost()
{
    return QUrl(OptInSiteUrl()).host();
}

QString MessageCounterText(const QString &text)
{
    // A line break is sent as CR LF: two characters.
    const qsizetype n = text.size() + text.count(QLatin1Char('\n'));
    // Adding 159 before the integer division rounds up: 160 characters give 319 / 160 = 1, 161
    // give 320 / 160 = 2, and an empty text gives 0.
    const qsizetype messages = (n + SmsSegment - 1) / SmsSegment;
    return member_sms_messages::SCounter.arg(n).arg(messages);
}

QString MemberCellphone(int memberTableId, const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral(
        "select home_mobile_phone from member where member_table_id = :member_table_id"));
    q.ParamByName(QStringLiteral("member_table_id")).SetAsInteger(memberTableId);
    q.Open();
    // An id without a member row gives an empty text, not an error.
    const QString phone = q.Eof() ? QString() : q.Fields()[0]->AsString();
    q.Close();
    return phone;
}

QString EnsureMemberOptIn(int memberTableId, const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral("SELECT r.TEXT_OPT_IN FROM MEMBER_COMMUNICATION r where "
                                   "r.MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
    q.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(memberTableId);
    q.Open();
    const bool found = !q.Eof();
    // The "F" for a missing row is the value inserted below, so the answer agrees with what the
    // table then holds.
    const QString flag = found ? q.Fields()[0]->AsString() : QStringLiteral("F");
    q.Close();
    // This tests for the row, not for its flag: an existing row is left untouched whatever the
    // flag contains.
    if (!found) {
        TLiteQuery insert;
        insert.SetDatabaseName(databaseName);
        insert.SQL().SetText(
            QStringLiteral("insert into MEMBER_COMMUNICATION (MEMBER_TABLE_ID, TEXT_OPT_IN) "
                           "values (:MEMBER_TABLE_ID, 'F')"));
        insert.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(memberTableId);
        TransactionScope unit(comms::ConnectionOf(insert));
        insert.ExecSQL();
        unit.commit();
    }
    return flag;
}

void SetMemberOptIn(int memberTableId, const QString &flag, const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    // One statement covers both cases, matched on the member's key, so EnsureMemberOptIn need not
    // have run before. The flag is stored as passed.
    q.SQL().SetText(QStringLiteral(
        "update or insert into MEMBER_COMMUNICATION (MEMBER_TABLE_ID, TEXT_OPT_IN) values "
        "(:MEMBER_TABLE_ID, :TEXT_OPT_IN) matching (MEMBER_TABLE_ID)"));
    q.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(memberTableId);
    q.ParamByName(QStringLiteral("TEXT_OPT_IN")).SetAsString(flag);
    TransactionScope unit(comms::ConnectionOf(q));
    q.ExecSQL();
    unit.commit();
}

int LogToCommunicationLogTable(const TDirectSmsLog &entry, const QString &databaseName)
{
    using namespace comms_log;
    TLiteQuery key;
    key.SetDatabaseName(databaseName);
    // Opened before the key is drawn and committed after the second insert, so a batch row is not
    // committed when its log row fails.
    TransactionScope unit(comms::ConnectionOf(key));
    // The key is drawn ahead of the inserts because both rows carry it and the caller gets it
    // back. Firebird generators work outside transactions, so a failed write leaves a gap in the
    // numbers.
    key.SQL().SetText(QStringLiteral("select gen_id(communication_batch_id,1) from rdb$database"));
    key.Open();
    const int batch = key.Fields()[0]->AsInteger();
    key.Close();

    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(QStringLiteral(
        "insert into communication_batch (communication_batch_id, batch_date, "
        "communication_source, message_subject, user_code) values (:batch, current_timestamp, "
        "'SMS', :subject, :user_code)"));
    q.ParamByName(QStringLiteral("batch")).SetAsInteger(batch);
    q.ParamByName(QStringLiteral("subject")).SetAsString(cut(entry.Subject, SubjectWidth));
    q.ParamByName(QStringLiteral("user_code")).SetAsString(cut(entry.UserName, UserCodeWidth));
    q.ExecSQL();

    TLiteQuery log;
    log.SetDatabaseName(databaseName);
    log.SQL().SetText(QStringLiteral(
        "insert into communication_log (communication_batch_id, log_date, member_table_id, "
        "status, status_message, message_body, message_subject, communication_address, "
        "communication_channel, communication_source) values (:batch, current_timestamp, "
        ":member_table_id, :status, :status_message, :message_body, :message_subject, "
        ":communication_address, 'SMS', 'DIRECT SMS')"));
    log.ParamByName(QStringLiteral("batch")).SetAsInteger(batch);
    // Together with the batch key this ties the entry to one member; the batch row itself names
    // none.
    log.ParamByName(QStringLiteral("member_table_id")).SetAsInteger(entry.MemberTableId);
    log.ParamByName(QStringLiteral("status")).SetAsString(cut(entry.Status, StatusWidth));
    log.ParamByName(QStringLiteral("status_message"))
        .SetAsString(cut(entry.StatusMessage, StatusMessageWidth));
    log.ParamByName(QStringLiteral("message_body")).SetAsString(cut(entry.Body, BodyWidth));
    log.ParamByName(QStringLiteral("message_subject"))
        .SetAsString(cut(entry.Subject, SubjectWidth));
    log.ParamByName(QStringLiteral("communication_address"))
        .SetAsString(cut(entry.PhoneNumber, AddressWidth));
    log.ExecSQL();
    unit.commit();
    return batch;
}

QList<TPhoneMatch> MembersWithPhone(const QString &phone, const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(SMatchSql);
    q.ParamByName(QStringLiteral("HOME_MOBILE_PHONE")).SetAsString(phone);
    q.Open();
    // May end up with no, one or several members, as a number can be shared. The query sets no
    // order, so callers cannot rely on one.
    QList<TPhoneMatch> matches;
    // Columns are read by position and fill TPhoneMatch in its declared order, so the select list,
    // these indexes and the struct must change together.
    for (; !q.Eof(); q.Next())
        matches.append({q.Fields()[0]->AsInteger(), q.Fields()[1]->AsString(),
                        q.Fields()[2]->AsString(), q.Fields()[3]->AsString(),
                        q.Fields()[4]->AsString()});
    q.Close();
    return matches;
}

} // namespace member_sms
