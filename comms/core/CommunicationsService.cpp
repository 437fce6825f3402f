#include "comms/core/CommunicationsService.h"

#include "comms/core/CommunicationsAdapter.h"
#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/CommunicationsException.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsRecipient.h"
#include "platform/sql/TransactionScope.h"

#include <QSet>

using namespace comms_service_messages;

namespace {

QList<TCommunicationSource> &sources()
{
    static QList<TCommunicationSource> list;
    return list;
}

QString &currentDatabaseName()
{
    static QString name;
    return name;
}

const QString SChannelMappings =
    QStringLiteral("select csc.COMMUNICATION_SOURCE,cc.COMMUNICATION_CHANNEL_CONFIG from "
                   "COMMUNICATION_SOURCE_CHANNEL  csc inner join COMMUNICATION_CHANNEL cc on "
                   "csc.COMMUNICATION_CHANNEL_CODE = CC.COMMUNICATION_CHANNEL_CODE");
const QString SNextBatch =
    QStringLiteral("select gen_id(communication_batch_id,1) from rdb$database");
const QString SBatchColumns =
    QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = "
                   "'COMMUNICATION_BATCH'");

/// Columns that older databases may lack, with their widths.
struct OptionalColumn
{
    const char *name;
    int width;
    const QString &(TCommunicationsMessage::*value)() const;
};
const OptionalColumn optionalColumns[] = {
    {"TEMPLATE_NAME", 35, &TCommunicationsMessage::CommunicationsTemplate},
    {"QUERY_FILE", 50, &TCommunicationsMessage::QueryFile},
    {"QUERY_SQL", 4096, &TCommunicationsMessage::QuerySQL},
    {"USER_CODE", 35, &TCommunicationsMessage::User},
};
constexpr int SourceWidth = 50;
constexpr int SubjectWidth = 255;

QSet<QString> batchColumns(const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(SBatchColumns);
    q.Open();
    QSet<QString> names;
    for (; !q.Eof(); q.Next())
        names.insert(q.Fields()[0]->AsString().trimmed().toUpper());
    q.Close();
    return names;
}

/// Who the message went to, one line per recipient with the gateway's result; long lists are cut.
QString sentTo(const TCommunicationsMessage &message)
{
    constexpr int Shown = 20;
    QStringList lines;
    const int count = message.GetRecipientCount();
    for (int i = 0; i < count && i < Shown; ++i) {
        const TCommunicationsRecipient &r = *message.GetRecipient(i);
        QString address = message.CommunicationChannelType() == cctEmail ? r.EmailAddress()
                          : message.CommunicationChannelType() == cctSMS ? r.SMSPhoneNumber()
                                                                         : r.EntityId();
        if (address.isEmpty())
            address = r.Id();
        lines << (r.Status().isEmpty() ? address
                                       : address + QStringLiteral(" (") + r.Status() + u')');
    }
    if (count > Shown)
        lines << SMoreRecipients.arg(count - Shown);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QList<TCommunicationSource> RegisteredCommunicators()
{
    return sources();
}

bool IsCommunicationSourceRegistered(const QString &sourceName)
{
    for (const TCommunicationSource &s : sources())
        if (s.SourceName().compare(sourceName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RegisterCommunicationSource(const QString &sourceName,
                                 TCommunicationsChannelTypes channelTypes)
{
    if (IsCommunicationSourceRegistered(sourceName))
        throw ECommunicationsException(sourceName + SAlreadyRegistered);
    sources().append(TCommunicationSource(sourceName, channelTypes));
}

TCommunicationsService::TCommunicationsService(std::unique_ptr<TzbvCommunicationsLogger> logger,
                                               const QString &databaseName, QObject *owner)
    : QObject(owner),
      FLogger(logger ? std::move(logger) : std::make_unique<TzbvCommunicationsLogger>()),
      FDatabaseName(databaseName)
{
    currentDatabaseName() = databaseName;
    RefreshChannels();
}

TCommunicationsService::~TCommunicationsService() = default;

QString TCommunicationsService::CurrentDatabaseName()
{
    return currentDatabaseName();
}

void TCommunicationsService::RefreshChannels()
{
    FChannelMappings.clear();
    TLiteQuery q;
    q.SetDatabaseName(FDatabaseName);
    q.SQL().SetText(SChannelMappings);
    q.Open();
    for (; !q.Eof(); q.Next())
        FChannelMappings.append({q.Fields()[0]->AsString(), q.Fields()[1]->AsString()});
    q.Close();
}

void TCommunicationsService::LoadRegisteredSources(QStringList &list,
                                                   TCommunicationsChannelTypes channelTypes) const
{
    for (const TCommunicationSource &s : sources())
        for (TCommunicationsChannelType t : {cctEmail, cctSMS, cctPushNotification})
            if (s.GetAllowChannelType(t) && channelTypes.contains(t))
                list << s.SourceName();
}

void TCommunicationsService::Notify(TCommunicationsAdapter &adapter)
{
    const QString source = adapter.GetCommunicationSource();
    const std::unique_ptr<TCommunicationsMessage> message = adapter.GetMessage();
    Notify(*message, source);
}

void TCommunicationsService::Notify(TCommunicationsMessage &message, const QString &sourceName)
{
    QString configuration;
    for (const auto &mapping : FChannelMappings)
        if (mapping.first.compare(sourceName, Qt::CaseInsensitive) == 0) {
            configuration = mapping.second;
            break;
        }
    const std::unique_ptr<TCommunicationsGateway> gateway = CreateGateway(configuration);
    gateway->SetCommunicationSource(sourceName);
    gateway->OnSendProgress = OnSendProgress;
    gateway->OnSendStart = OnSendStart;
    gateway->OnSendEnd = OnSendEnd;
    Notify(message, *gateway);
}

void TCommunicationsService::Notify(TCommunicationsMessage &message,
                                    TCommunicationsGateway &gateway)
{
    gateway.Send(message);
    // The messages are out: the batch row and the log rows are written as one unit, and a
    // failure tells the user what went out, since nothing else records it.
    try {
        TLiteQuery connection;
        connection.SetDatabaseName(FDatabaseName);
        TransactionScope unit(comms::ConnectionOf(connection));
        message.SetBatch(message.GetRecipientCount() > 0
                             ? writeBatchRow(message, gateway.CommunicationSource())
                             : 0);
        FLogger->LogMessage(message);
        unit.commit();
    } catch (const Exception &e) {
        message.SetBatch(0);
        throw ECommunicationsException(
            SSentNotRecorded.arg(message.GetRecipientCount()).arg(e.Message(), sentTo(message)));
    }
}

int TCommunicationsService::writeBatchRow(const TCommunicationsMessage &message,
                                          const QString &source)
{
    const QSet<QString> columns = batchColumns(FDatabaseName);
    TLiteQuery key;
    key.SetDatabaseName(FDatabaseName);
    key.SQL().SetText(SNextBatch);
    key.Open();
    const int batch = key.Fields()[0]->AsInteger();
    key.Close();

    QStringList names{QStringLiteral("COMMUNICATION_BATCH_ID"),
                      QStringLiteral("COMMUNICATION_SOURCE"), QStringLiteral("MESSAGE_SUBJECT")};
    for (const OptionalColumn &c : optionalColumns)
        if (columns.contains(QString::fromLatin1(c.name)))
            names << QString::fromLatin1(c.name);
    QStringList markers;
    for (const QString &n : names)
        markers << QLatin1Char(':') + n;
    TLiteQuery insert;
    insert.SetDatabaseName(FDatabaseName);
    insert.SQL().SetText(QStringLiteral("insert into COMMUNICATION_BATCH (%1) values (%2)")
                             .arg(names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
    insert.ParamByName(QStringLiteral("COMMUNICATION_BATCH_ID")).SetAsInteger(batch);
    insert.ParamByName(QStringLiteral("COMMUNICATION_SOURCE"))
        .SetAsString(source.left(SourceWidth));
    insert.ParamByName(QStringLiteral("MESSAGE_SUBJECT"))
        .SetAsString(message.MessageSubject().left(SubjectWidth));
    for (const OptionalColumn &c : optionalColumns)
        if (columns.contains(QString::fromLatin1(c.name)))
            insert.ParamByName(QString::fromLatin1(c.name))
                .SetAsString((message.*c.value)().left(c.width));
    insert.ExecSQL();
    return batch;
}
