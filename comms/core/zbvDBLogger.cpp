/*
 * Turns a sent message into rows of communication_log, one insert per recipient. LogMessage lists
 * every recipient index and hands the list to LogRecipients, which cleans the texts, binds the
 * parameters through the small helpers and runs the insert inside one TransactionScope. The two
 * entry points differ in one effect: after logging a text message, LogMessage also rewrites the
 * message's subject and body, while LogRecipients leaves them alone.
 */
#include "comms/core/zbvDBLogger.h"

#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/CommunicationsMessage.h"
#include "platform/sql/TransactionScope.h"

namespace {

// The placeholders are bound by name in LogRecipients, so a column added here needs its
// placeholder and a matching ParamByName call there.
const QString SInsertLog = QStringLiteral(
    "insert into communication_log (member_table_id,employer_code,communication_batch_id,"
    "communication_source,communication_channel,provider_key,status,status_message,"
    "communication_address,message_subject,message_body) values(:member_table_id,"
    ":employer_code,:communication_batch_id,:communication_source,:communication_channel,"
    ":provider_key,:status,:status_message,:communication_address,:message_subject,"
    ":message_body)");

QString recipientAddress(const TCommunicationsMessage &message, const TCommunicationsRecipient &r)
{
    switch (message.CommunicationChannelType()) {
    case cctEmail:
        return r.EmailAddress();
    case cctSMS:
        return r.SMSPhoneNumber();
    // A push notification has no address to log, so its row gets an empty string in
    // communication_address, not a null.
    case cctPushNotification:
        break;
    }
    return QString();
}

void setText(TParam &param, const QString &value, int width)
{
    // QString::left gives the whole string when it is shorter than the width, so only longer
    // values change: a source of 60 characters keeps its first 50.
    param.SetAsString(value.left(width));
}

void setNullableInteger(TParam &param, bool present, int value)
{
    // The type is set before the value so that a cleared parameter is still bound as an integer.
    param.SetDataType(ftInteger);
    if (present)
        param.SetAsInteger(value);
    else
        param.Clear();
}

void setNullableText(TParam &param, const QString &value, bool present, int width)
{
    // The present flag decides between value and null, not the text itself: an empty text with
    // present true is stored as an empty string.
    param.SetDataType(ftString);
    if (present)
        setText(param, value, width);
    else
        param.Clear();
}

/// The member key as a number; false for other recipients and keys that are no number.
bool memberKey(const TCommunicationsRecipient &r, int &key)
{
    bool ok = false;
    // " 42 " gives 42; an empty key or "12a" leaves ok false. The caller must use key only when
    // the result is true.
    key = r.Id().trimmed().toInt(&ok);
    return ok && r.RecipientType() == rtMember;
}

} // namespace

void TzbvCommunicationsLogger::LogMessage(TCommunicationsMessage &commMessage)
{
    InternalLogMessage(commMessage.GetDebugMessage(), false);
}

void TzbvCommunicationsLogger::LogRecipients(TCommunicationsMessage &commMessage,
                                             const QList<int> &)
{
    InternalLogMessage(commMessage.GetDebugMessage(), false);
}

TzbvDBLogger::TzbvDBLogger(const QString &databaseName) : FDatabaseName(databaseName) {}

QString TzbvDBLogger::LoggedText(const QString &text)
{
    QString logged = text;
    // The result is never longer than the input, because a quote is dropped and CR LF becomes two
    // other characters. Texts cut to their column width beforehand therefore still fit. A lone LF
    // stays as it is.
    logged.remove(QLatin1Char('"'));
    logged.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    return logged;
}

void TzbvDBLogger::LogMessage(TCommunicationsMessage &commMessage)
{
    using namespace comms_log;
    // Returns before the rewriting below, so a text message without recipients keeps its subject
    // and body.
    if (commMessage.GetRecipientCount() == 0)
        return;
    QList<int> all;
    for (int i = 0; i < commMessage.GetRecipientCount(); ++i)
        all << i;
    // Must run before the subject is cut below: LogRecipients takes the body from the full
    // subject. If it raises, the message stays unchanged.
    LogRecipients(commMessage, all);
    if (commMessage.CommunicationChannelType() == cctSMS) {
        // This copy holds the full text for both cuts. With 300 characters the body keeps all 300,
        // trimmed, and the subject the first 255.
        const QString text = commMessage.MessageSubject();
        commMessage.SetMessageBody(text.left(BodyWidth).trimmed());
        commMessage.SetMessageSubject(text.left(SubjectWidth));
    }
}

void TzbvDBLogger::LogRecipients(TCommunicationsMessage &commMessage, const QList<int> &recipients)
{
    using namespace comms_log;
    if (recipients.isEmpty())
        return;
    // A text message's text is its subject; the log keeps it as the body too.
    const bool text = commMessage.CommunicationChannelType() == cctSMS;
    const QString subject = LoggedText(text ? commMessage.MessageSubject().left(SubjectWidth)
                                            : commMessage.MessageSubject());
    const QString body = LoggedText(text ? commMessage.MessageSubject().left(BodyWidth).trimmed()
                                         : commMessage.GetMessageBody());
    const int batch = commMessage.Batch();

    TLiteQuery q;
    q.SetDatabaseName(FDatabaseName);
    q.SQL().SetText(SInsertLog);
    // Opened on the query's own connection, so that the inserts below belong to this unit.
    TransactionScope unit(comms::ConnectionOf(q));
    for (const int i : recipients) {
        const TCommunicationsRecipient &r = *commMessage.GetRecipient(i);
        int member = 0;
        const bool isMember = memberKey(r, member);
        // One query serves all recipients, so every parameter is set or cleared in each pass.
        // Without the clearing, an employer's row would repeat the key of the member logged before
        // it.
        setNullableInteger(q.ParamByName(QStringLiteral("member_table_id")), isMember, member);
        setNullableText(q.ParamByName(QStringLiteral("employer_code")), r.Id(),
                        r.RecipientType() == rtEmployer, EmployerCodeWidth);
        // Batch 0 stands for no batch and is stored as null.
        setNullableInteger(q.ParamByName(QStringLiteral("communication_batch_id")), batch != 0,
                           batch);
        setText(q.ParamByName(QStringLiteral("communication_source")),
                commMessage.CommunicationSource(), SourceWidth);
        setText(q.ParamByName(QStringLiteral("communication_channel")),
                ChannelTypeToDBString(commMessage.CommunicationChannelType()), ChannelWidth);
        setText(q.ParamByName(QStringLiteral("provider_key")), r.ReturnedKey(), ProviderKeyWidth);
        setText(q.ParamByName(QStringLiteral("status")), r.Status(), StatusWidth);
        setText(q.ParamByName(QStringLiteral("status_message")), r.StatusMessage(),
                StatusMessageWidth);
        setText(q.ParamByName(QStringLiteral("communication_address")),
                recipientAddress(commMessage, r), AddressWidth);
        setText(q.ParamByName(QStringLiteral("message_subject")), subject, SubjectWidth);
        setText(q.ParamByName(QStringLiteral("message_body")), body, BodyWidth);
        q.ExecSQL();
    }
    // Reached only when each insert has succeeded; an error leaves the loop before it.
    unit.commit();
}
