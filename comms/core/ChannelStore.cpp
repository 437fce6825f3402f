/*
 * Reads, writes and deletes communication channel rows with their source assignments, and turns a
 * gateway's properties into an editable list and back. Each function opens its own queries under
 * the given database name. The two that change data hold a TransactionScope on the connection of
 * that name, send their statements through run, and commit as the last step, so a statement that
 * raises skips the commit. Saving an existing channel first compares the stored configuration with
 * the new one to avoid needless rewrites of cipher text.
 */
#include "comms/core/ChannelStore.h"

#include "comms/core/CommunicationsDatabase.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/sql/TransactionScope.h"

#include <QMetaProperty>

namespace {

// Runs one statement on a fresh query. Values are bound as string parameters, so a quote in a code
// or configuration cannot change the SQL. The statement belongs to the caller's transaction
// because the database name leads to the same connection.
void run(const QString &databaseName, const QString &sql,
         const QList<QPair<QString, QString>> &params)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(sql);
    for (const auto &[name, value] : params)
        q.ParamByName(name).SetAsString(value);
    q.ExecSQL();
}

QString storedConfiguration(const QString &databaseName, const QString &code)
{
    return Genutil::GetThisGenericSQLReturnValue(
        QStringLiteral("Select COMMUNICATION_CHANNEL_CONFIG From communication_channel Where "
                       "COMMUNICATION_CHANNEL_CODE = :code"),
        {{QStringLiteral("code"), Variant(code)}}, databaseName);
}

// True only when both texts are non-empty, both decrypt, and the results are equal. A clear text
// fails to decrypt, so it does not match the cipher text of the same secret and the new text gets
// stored.
bool sameSecret(const QString &first, const QString &second)
{
    QString a, b;
    return !first.isEmpty() && !second.isEmpty() && zbvoptions::TryDecryptOptionValue(first, a) &&
           zbvoptions::TryDecryptOptionValue(second, b) && a == b;
}

} // namespace

bool SameChannelConfiguration(const QString &first, const QString &second)
{
    if (first == second)
        return true;
    // A text that does not parse makes CreateXmlDocument raise, which counts as different. An
    // empty stored configuration therefore gives way to any new one, while two identical texts
    // have already matched above.
    try {
        const TCommunicationsXmlDocument a = CreateXmlDocument(first);
        const TCommunicationsXmlDocument b = CreateXmlDocument(second);
        if (a.RootName != b.RootName || a.Attributes != b.Attributes ||
            a.Elements.size() != b.Elements.size())
            return false;
        // Elements are compared position by position, so the same elements in another order count
        // as different. Where the texts differ, only two cipher texts of one secret still pass;
        // this is tried for every element, whatever its name.
        for (qsizetype i = 0; i < a.Elements.size(); ++i)
            if (a.Elements[i].first != b.Elements[i].first ||
                (a.Elements[i].second != b.Elements[i].second &&
                 !sameSecret(a.Elements[i].second, b.Elements[i].second)))
                return false;
        return true;
    } catch (const Exception &) {
        return false;
    }
}

QList<TChannelRow> LoadCommunicationChannels(const QString &databaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    // The column order matters: fields 0, 1 and 2 fill Code, Config and Type in the order
    // TChannelRow declares them.
    q.SQL().SetText(QStringLiteral(
        "Select COMMUNICATION_CHANNEL_CODE,COMMUNICATION_CHANNEL_CONFIG,COMMUNICATION_CHANNEL_TYPE "
        "From communication_channel Order by COMMUNICATION_CHANNEL_CODE"));
    q.Open();
    QList<TChannelRow> rows;
    for (; !q.Eof(); q.Next())
        rows.append(
            {q.Fields()[0]->AsString(), q.Fields()[1]->AsString(), q.Fields()[2]->AsString()});
    q.Close();
    return rows;
}

QStringList ChannelSources(const QString &databaseName, const QString &code, bool handled)
{
    TLiteQuery q;
    q.SetDatabaseName(databaseName);
    // Only the comparison operator is put into the SQL text; the code stays a parameter. There is
    // no distinct, so with "<>" a source is listed once for each matching row.
    q.SQL().SetText(QStringLiteral("select communication_channel_code,communication_source from "
                                   "communication_source_channel where "
                                   "communication_channel_code %1 :code")
                        .arg(handled ? QStringLiteral("=") : QStringLiteral("<>")));
    q.ParamByName(QStringLiteral("code")).SetAsString(code);
    q.Open();
    QStringList sources;
    for (; !q.Eof(); q.Next())
        sources << q.Fields()[1]->AsString();
    q.Close();
    return sources;
}

void ApplyCommunicationChannel(const QString &databaseName, const QString &oldCode,
                               const QString &code, const QString &typeText,
                               const QString &configuration, const QStringList &sources)
{
    // This query runs no SQL; it serves only to find the connection the transaction is opened on.
    TLiteQuery connection;
    connection.SetDatabaseName(databaseName);
    TransactionScope unit(comms::ConnectionOf(connection));
    if (oldCode.isEmpty())
        run(databaseName,
            QStringLiteral("insert into communication_channel (COMMUNICATION_CHANNEL_CODE,"
                           "COMMUNICATION_CHANNEL_TYPE,COMMUNICATION_CHANNEL_CONFIG) "
                           "values (:code, :type, :config)"),
            {{QStringLiteral("code"), code},
             {QStringLiteral("type"), typeText},
             {QStringLiteral("config"), configuration}});
    else {
        // An unchanged secret keeps its stored cipher text rather than a new one that says the
        // same; a clear one stored before is not the same and is replaced.
        const QString stored = storedConfiguration(databaseName, oldCode);
        // The type is not part of the update, so typeText matters only for a new row. The stored
        // configuration has to be read by the old code before this statement, as afterwards the
        // row may carry the new one.
        run(databaseName,
            QStringLiteral("update communication_channel set COMMUNICATION_CHANNEL_CODE = :code, "
                           "COMMUNICATION_CHANNEL_CONFIG = :config "
                           "where COMMUNICATION_CHANNEL_CODE = :old"),
            {{QStringLiteral("code"), code},
             {QStringLiteral("config"),
              SameChannelConfiguration(stored, configuration) ? stored : configuration},
             {QStringLiteral("old"), oldCode}});
    }
    // Must follow the update. When channel A is renamed to B, the cascade has by now moved A's
    // source rows to B, so deleting by the new code clears them before the list is inserted.
    run(databaseName,
        QStringLiteral(
            "delete from communication_source_channel where communication_channel_code = :code"),
        {{QStringLiteral("code"), code}});
    // An empty list inserts nothing and leaves the channel without sources.
    for (const QString &source : sources)
        run(databaseName,
            QStringLiteral(
                "insert into communication_source_channel "
                "(communication_channel_code,communication_source) values(:code,:source)"),
            {{QStringLiteral("code"), code}, {QStringLiteral("source"), source}});
    unit.commit();
}

void DeleteCommunicationChannel(const QString &databaseName, const QString &code)
{
    TLiteQuery connection;
    connection.SetDatabaseName(databaseName);
    TransactionScope unit(comms::ConnectionOf(connection));
    run(databaseName,
        QStringLiteral(
            "Delete From communication_channel Where Communication_Channel_Code = :code"),
        {{QStringLiteral("code"), code}});
    unit.commit();
}

QList<TGatewaySetting> GatewaySettings(const TCommunicationsGateway &gateway)
{
    QList<TGatewaySetting> settings;
    const QMetaObject *meta = gateway.metaObject();
    // Starting at the base class's property offset skips what QObject itself declares, such as
    // objectName, but keeps the properties of the gateway base and its descendants.
    for (int i = TCommunicationsGateway::staticMetaObject.propertyOffset();
         i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // A read-only property could not be set again by SetGatewaySettings, so it is left out.
        if (!p.isWritable())
            continue;
        const auto type = QMetaType::Type(p.metaType().id());
        if (type != QMetaType::Int && type != QMetaType::Bool && type != QMetaType::QString)
            continue;
        const QString name = QString::fromLatin1(p.name());
        settings.append({name, type, p.read(&gateway), gateway.IsMaskedProperty(name)});
    }
    return settings;
}

// Values are set in list order. The names should come from GatewaySettings: QObject::setProperty
// does not raise for an undeclared name but attaches a dynamic property, leaving the gateway's
// settings as they were.
void SetGatewaySettings(TCommunicationsGateway &gateway, const QList<TGatewaySetting> &settings)
{
    for (const TGatewaySetting &s : settings)
        gateway.setProperty(s.Name.toLatin1().constData(), s.Value);
}
