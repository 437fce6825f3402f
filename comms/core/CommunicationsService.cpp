/*
 * Sends messages through the gateway configured for their source and records who was reached. The
 * Notify overloads lead into one another: adapter to message and source name, then to message and
 * gateway, where the work is done. There a batch row is committed first, the gateway sends, and
 * each reported part is logged. A send that stops or cannot be logged ends in an exception that
 * sums up the outcome. The source list and the current database name are shared by all services in
 * the process.
 */
#include "comms/core/CommunicationsService.h"

#include "comms/core/CommunicationsAdapter.h"
#include "comms/core/CommunicationsDatabase.h"
#include "comms/core/CommunicationsException.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsRecipient.h"
#include "platform/sql/TransactionScope.h"

#include <QScopeGuard>
#include <QSet>

#include <exception>

using namespace comms_service_messages;

namespace {

// The local static is built on the first call, so a registration that runs during static
// initialisation already finds a constructed list.
QList<TCommunicationSource> &sources()
{
    static QList<TCommunicationSource> list;
    return list;
}

// Holds the name given to the service constructed last; each new service overwrites it.
QString &currentDatabaseName()
{
    static QString name;
    return name;
}

const QString SChannelMappings =
    QStringLiteral("select csc.COMMUNICATION_SOURCE,cc.COMMUNICATION_CHANNEL_CONFIG from "
                   "COMMUNICATION_SOURCE_CHANNEL  csc inner join COMMUNICATION_CHANNEL cc on "
                   "csc.COMMUNICATION_CHANNEL_CODE = CC.COMMUNICATION_CHANNEL_CODE");
// A generator is not rolled back with its transaction, so a failed insert leaves a gap in the
// batch numbers.
const QString SNextBatch =
    QStringLiteral("select gen_id(communication_batch_id,1) from rdb$database");
const QString SDeleteBatch = QStringLiteral(
    "delete from COMMUNICATION_BATCH where COMMUNICATION_BATCH_ID = :COMMUNICATION_BATCH_ID");
const QString SBatchColumns =
    QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = "
                   "'COMMUNICATION_BATCH'");

/// Columns that older databases may lack, with their widths.
struct OptionalColumn
{
    // The accessor in `value` supplies the column's text; writeBatchRow calls it through the
    // member pointer and cuts the result to `width` characters.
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
constexpr int ServiceSourceWidth = 50;
constexpr int ServiceSubjectWidth = 255;

// Names are trimmed and put in upper case because the lookup in writeBatchRow is an exact match
// against the upper-case names in optionalColumns. The query runs for each batch row, so an added
// column is picked up by the next send.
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

constexpr int ShownRecipients = 20;

// A recipient whose address was rejected is shown by his key, so the error text can still point to
// him. Types other than e-mail and SMS use the entity id.
QString addressOf(const TCommunicationsMessage &message, const TCommunicationsRecipient &r)
{
    const QString address = message.CommunicationChannelType() == cctEmail ? r.EmailAddress()
                            : message.CommunicationChannelType() == cctSMS ? r.SMSPhoneNumber()
                                                                           : r.EntityId();
    return address.isEmpty() ? r.Id() : address;
}

/// The first ShownRecipients of `recipients` by address (with the gateway's result when
/// `withStatus`), joined by `separator`; a longer list ends with SMoreRecipients.
QString named(const TCommunicationsMessage &message, const QList<int> &recipients, bool withStatus,
              const QString &separator)
{
    // With 23 recipients this gives 20 entries and a last one built from SMoreRecipients with 3.
    QStringList lines;
    for (qsizetype k = 0; k < recipients.size() && k < ShownRecipients; ++k) {
        const TCommunicationsRecipient &r = *message.GetRecipient(recipients[k]);
        const QString address = addressOf(message, r);
        lines << (!withStatus || r.Status().isEmpty()
                      ? address
                      : address + QStringLiteral(" (") + r.Status() + u')');
    }
    if (recipients.size() > ShownRecipients)
        lines << SMoreRecipients.arg(recipients.size() - ShownRecipients);
    return lines.join(separator);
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

// The name check ignores case, so a second registration that differs only in case raises and
// leaves the list as it was.
void RegisterCommunicationSource(const QString &sourceName,
                                 TCommunicationsChannelTypes channelTypes)
{
    if (IsCommunicationSourceRegistered(sourceName))
        throw ECommunicationsException(sourceName + SAlreadyRegistered);
    sources().append(TCommunicationSource(sourceName, channelTypes));
}

// A null logger is replaced by a default one, so Notify can use FLogger without a test. The
// channel mappings are read here, so a failing query prevents construction.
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
    // Clearing first means that a failing query leaves no old mappings behind; Notify by source
    // name then finds no configuration.
    FChannelMappings.clear();
    TLiteQuery q;
    q.SetDatabaseName(FDatabaseName);
    q.SQL().SetText(SChannelMappings);
    q.Open();
    for (; !q.Eof(); q.Next())
        FChannelMappings.append({q.Fields()[0]->AsString(), q.Fields()[1]->AsString()});
    q.Close();
}

// Appends to `list` without clearing it. A source that allows two of the requested types is listed
// twice, once for each.
void TCommunicationsService::LoadRegisteredSources(QStringList &list,
                                                   TCommunicationsChannelTypes channelTypes) const
{
    for (const TCommunicationSource &s : sources())
        for (TCommunicationsChannelType t : {cctEmail, cctSMS, cctPushNotification})
            if (s.GetAllowChannelType(t) && channelTypes.contains(t))
                list << s.SourceName();
}

// The message lives only for this call, so the statuses on its recipients are gone afterwards; the
// caller learns of a failure from the exception.
void TCommunicationsService::Notify(TCommunicationsAdapter &adapter)
{
    const QString source = adapter.GetCommunicationSource();
    const std::unique_ptr<TCommunicationsMessage> message = adapter.GetMessage();
    Notify(*message, source);
}

// The first mapping whose source matches, ignoring case, wins. Without a match the configuration
// stays empty and CreateGateway raises SNoGatewayConfigured.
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
    const int count = message.GetRecipientCount();
    // Zero stands for "no batch row" and is tested below; the reset keeps a reused message from
    // carrying its earlier number.
    message.SetBatch(0);
    // The batch row comes first: a send that cannot be recorded does not go out.
    if (count > 0) {
        try {
            // The recorded source comes from the gateway, so a caller of this overload sets
            // CommunicationSource on it beforehand.
            message.SetBatch(writeBatchRow(message, gateway.CommunicationSource()));
        } catch (const Exception &e) {
            throw ECommunicationsException(SBatchNotRecorded.arg(e.Message()));
        }
    }

    // Each part is logged in its own transaction as soon as the gateway reports it, so a later
    // failure cannot take back the record of what already went out.
    QList<bool> reported(count, false), logged(count, false);
    QString logFailure;
    // Filters out other messages, indexes out of range and repeats: with 3 recipients, a part {0,
    // 0, 5} logs only 0. `reported` is set before the logger runs and `logged` after it, so a
    // recipient with only the first mark has an outcome that was not recorded.
    const auto logPart = [&](TCommunicationsMessage &sent, const QList<int> &part) {
        QList<int> fresh;
        for (const int i : part)
            if (&sent == &message && i >= 0 && i < count && !reported[i]) {
                reported[i] = true;
                fresh << i;
            }
        if (fresh.isEmpty())
            return;
        try {
            FLogger->LogRecipients(message, fresh);
        } catch (const Exception &e) {
            logFailure = e.Message();
            // Passing the error on out of the callback ends the send, so no further part goes out
            // unrecorded.
            throw;
        }
        for (const int i : fresh)
            logged[i] = true;
    };
    const TRecipientsDoneEvent previous = gateway.OnRecipientsDone;
    gateway.OnRecipientsDone = logPart;
    // logPart refers to locals of this call, and the gateway may outlive it, so the previous
    // handler is put back on every way out.
    const auto restore = qScopeGuard([&] { gateway.OnRecipientsDone = previous; });

    QString stopped;
    std::exception_ptr stoppedBy;
    bool textGateway = false;
    try {
        gateway.Send(message);
    } catch (const Exception &e) {
        // When logFailure is set, the error came from the logger by way of the callback, so it is
        // not taken for the gateway's own.
        if (logFailure.isEmpty()) {
            stopped = e.Message();
            stoppedBy = std::current_exception();
            textGateway = dynamic_cast<const ESMSCommunicationsException *>(&e) != nullptr;
        }
    }

    const bool completed = stopped.isEmpty() && logFailure.isEmpty();
    if (completed) {
        // Gateways that never call OnRecipientsDone leave every recipient to this step. If all
        // were reported, `rest` is empty and logPart returns at once.
        QList<int> rest;
        for (int i = 0; i < count; ++i)
            if (!reported[i])
                rest << i;
        try {
            logPart(message, rest);
        } catch (const Exception &) {
            // logFailure says why; reported below
        }
        if (logFailure.isEmpty())
            return;
    }

    const bool anyLogged = logged.contains(true);
    if (!anyLogged && message.Batch() != 0) {
        // A batch row with no log row records nothing: it goes with the send that failed.
        try {
            removeBatchRow(message.Batch());
            // Reached only once the delete is committed; if it fails, the message keeps the number
            // of the row that stays.
            message.SetBatch(0);
        } catch (const Exception &) {
            // the row stays; the error below is what matters
        }
    }
    // Nothing went out and nothing was recorded: the gateway's own error says it all.
    if (stoppedBy && !reported.contains(true))
        std::rethrow_exception(stoppedBy);

    // Example with 5 recipients, where the send stops after 0 to 2 were reported as "sent",
    // "Error" and "unknown": went is {0}, notSent {1, 3, 4} and unknown {2}.
    QList<int> went, notSent, unknown, wentUnlogged;
    for (int i = 0; i < count; ++i) {
        TCommunicationsRecipient &r = *message.GetRecipient(i);
        if (!reported[i] && r.Status().isEmpty()) {
            // Fills in only recipients the gateway left without any status; one it set itself is
            // kept. This happens after logging, so it shows on the message but not in the log.
            r.SetStatus(comms_status::SUnsent);
            r.SetStatusMessage(SNotAttempted);
        }
        if (r.Status().compare(comms_status::SUnknown, Qt::CaseInsensitive) == 0)
            unknown << i;
        else if (!reported[i] || comms_status::IsNotSent(r.Status()))
            notSent << i;
        else {
            // Only recipients counted as reached enter wentUnlogged, since theirs is the delivery
            // that would otherwise leave no trace.
            went << i;
            if (!logged[i])
                wentUnlogged << i;
        }
    }

    QStringList text;
    // At most one of `stopped` and `logFailure` has text here, because the catch above stores the
    // gateway's message only while logFailure is empty.
    if (!stopped.isEmpty())
        text << SSendStopped.arg(stopped);
    if (!logFailure.isEmpty())
        text << (wentUnlogged.isEmpty() ? SOutcomeNotRecorded.arg(logFailure)
                                        : SSentNotRecorded.arg(wentUnlogged.size())
                                              .arg(logFailure, named(message, wentUnlogged, true,
                                                                     QStringLiteral("\r\n"))));
    if (!notSent.isEmpty() || !unknown.isEmpty()) {
        // Recipients with an unknown outcome are not counted as reached: the example above gives 1
        // of 5, followed by both lists.
        QString counts = SSentOf.arg(went.size()).arg(count);
        if (!notSent.isEmpty())
            counts += SNotSent.arg(named(message, notSent, false, QStringLiteral(", ")));
        if (!unknown.isEmpty())
            counts += SNotKnown.arg(named(message, unknown, false, QStringLiteral(", ")));
        text << counts;
    }
    const QString joined = text.join(QStringLiteral("\r\n"));
    // The text was rebuilt, so the original exception cannot be rethrown; its text-message type is
    // kept for callers that catch it separately.
    if (textGateway)
        throw ESMSCommunicationsException(joined);
    throw ECommunicationsException(joined);
}

void TCommunicationsService::removeBatchRow(int batch)
{
    TLiteQuery remove;
    remove.SetDatabaseName(FDatabaseName);
    TransactionScope unit(comms::ConnectionOf(remove));
    remove.SQL().SetText(SDeleteBatch);
    remove.ParamByName(QStringLiteral("COMMUNICATION_BATCH_ID")).SetAsInteger(batch);
    remove.ExecSQL();
    unit.commit();
}

// Commits before it returns, so the row exists before Send starts and does not depend on how the
// send ends.
int TCommunicationsService::writeBatchRow(const TCommunicationsMessage &message,
                                          const QString &source)
{
    const QSet<QString> columns = batchColumns(FDatabaseName);
    TLiteQuery key;
    key.SetDatabaseName(FDatabaseName);
    TransactionScope unit(comms::ConnectionOf(key));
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
    // Column names come from the fixed lists and are joined into the statement, while values are
    // bound as parameters. If USER_CODE is the only optional column present, the statement has
    // four names and four markers.
    insert.SQL().SetText(QStringLiteral("insert into COMMUNICATION_BATCH (%1) values (%2)")
                             .arg(names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
    insert.ParamByName(QStringLiteral("COMMUNICATION_BATCH_ID")).SetAsInteger(batch);
    insert.ParamByName(QStringLiteral("COMMUNICATION_SOURCE"))
        .SetAsString(source.left(ServiceSourceWidth));
    insert.ParamByName(QStringLiteral("MESSAGE_SUBJECT"))
        .SetAsString(message.MessageSubject().left(ServiceSubjectWidth));
    // Repeats the test used to build `names`; the two must agree, or a marker would go unbound or
    // a missing parameter be set.
    for (const OptionalColumn &c : optionalColumns)
        if (columns.contains(QString::fromLatin1(c.name)))
            insert.ParamByName(QString::fromLatin1(c.name))
                .SetAsString((message.*c.value)().left(c.width));
    insert.ExecSQL();
    unit.commit();
    return batch;
}
