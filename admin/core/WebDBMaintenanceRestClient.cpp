/*
 * Talks to a remote migration service over JSON and moves its pending schema changes into the
 * local maintenance engine. Site options become a context, and the client trades that context's
 * credentials for a token and sends the token with its later requests. Pending migrations are
 * parsed into plain structures, and their steps are stored as engine rows whose entity name
 * carries the remote migration and step ids. After a row has been run, those ids are read back out
 * of the name to report the outcome. Client calls raise Exception on failure, while the two
 * engine-facing functions at the end absorb it so that local maintenance goes on.
 */
#include "admin/core/WebDBMaintenanceRestClient.h"

#include "comms/core/RestHttpClient.h"
#include "platform/core/Exception.h"
#include "schema/SchemaMaintenance.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace admin {

namespace {

// Lets the service send a member as string, number or boolean without the callers caring which. A
// missing member, null, array or object gives an empty string, so callers cannot tell these from
// an empty text.
QString text(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString())
        return v.toString();
    // Seventeen significant digits keep whole numbers in plain notation far beyond the int range,
    // so 1200345 becomes "1200345" and number() can parse it again.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Goes through text() so that 12 and "12" both give 12. Text that is not a whole number or does
// not fit an int, such as "12.5" or "3000000000", gives 0, the same as an absent member.
int number(const QJsonObject &o, const char *name)
{
    bool ok = false;
    const int n = text(o, name).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Folds a missing option and a blank one into the same empty string. Code that must tell the two
// apart calls the reader directly.
QString option(const OptionReader &read, const char *name)
{
    const std::optional<QString> v = read(QLatin1String(name));
    return v ? v->trimmed() : QString();
}

// Only the blank test trims; the value itself goes into the object with its surrounding spaces.
// Leaving the member out means the service never receives an empty text for it.
void putIfNotBlank(QJsonObject &o, const char *name, const QString &value)
{
    if (!value.trimmed().isEmpty())
        o.insert(QLatin1String(name), value);
}

// Adds the descriptive part of the context shared by the POST bodies. Client code, group code and
// key are not included, because each request decides which of them it sends.
void putContext(QJsonObject &o, const TWebDbDesktopContext &c)
{
    putIfNotBlank(o, "desktopAppVersion", c.DesktopAppVersion);
    putIfNotBlank(o, "databaseVersion", c.DatabaseVersion);
    putIfNotBlank(o, "machineName", c.MachineName);
    putIfNotBlank(o, "windowsUser", c.WindowsUser);
}

} // namespace

bool OptionBoolean(const QString &value, bool def)
{
    const QString v = value.trimmed().toUpper();
    for (const char *yes : {"T", "TRUE", "1", "Y", "YES"})
        if (v == QLatin1String(yes))
            return true;
    for (const char *no : {"F", "FALSE", "0", "N", "NO"})
        if (v == QLatin1String(no))
            return false;
    // Reached for blank or unrecognised text: "maybe" with def false gives false, and so does an
    // empty option.
    return def;
}

// Option reading and validation are one step: the caller gets either a context with all three
// credentials filled or nothing. An Exception raised by the reader counts as the service being
// switched off, so a failing option read does not reach the caller.
std::optional<TWebDbDesktopContext> BuildWebDbContext(const OptionReader &read,
                                                      const QString &requiredVersion,
                                                      const QString &existingVersion,
                                                      const QString &machineName,
                                                      const QString &userName)
{
    try {
        if (!OptionBoolean(option(read, "WebDBMaintenanceEnabled"), false))
            return std::nullopt;
        TWebDbDesktopContext c;
        c.ClientCode = option(read, "WebDBMaintenanceClientCode");
        c.ProgramGroupCode = option(read, "WebDBMaintenanceProgramGroupCode");
        // The group id is only a fallback for a blank group code. An id of "0" counts as not set,
        // so with no code and id "0" the context is refused below.
        if (c.ProgramGroupCode.isEmpty()) {
            const QString id = option(read, "WebDBMaintenanceProgramGroupId");
            if (!id.isEmpty() && id != QLatin1String("0"))
                c.ProgramGroupCode = id;
        }
        c.ApiKey = option(read, "WebDBMaintenanceApiKey");
        c.IncludeDevelopment =
            OptionBoolean(option(read, "WebDBMaintenanceIncludeDevelopment"), false);
        // Read directly rather than through option(), because only a missing option falls back to
        // the caller's version. An option that exists but is blank gives a blank version, which
        // putContext then leaves out of the bodies.
        const std::optional<QString> app =
            read(QStringLiteral("WebDBMaintenanceDesktopAppVersion"));
        c.DesktopAppVersion = app ? app->trimmed() : requiredVersion;
        const std::optional<QString> db = read(QStringLiteral("WebDBMaintenanceDatabaseVersion"));
        c.DatabaseVersion = db ? db->trimmed() : existingVersion;
        c.MachineName = machineName.trimmed();
        c.WindowsUser = userName.trimmed();
        // These three fields are what authentication sends, so a context without one of them is
        // never handed out.
        if (c.ClientCode.isEmpty() || c.ProgramGroupCode.isEmpty() || c.ApiKey.isEmpty())
            return std::nullopt;
        return c;
    } catch (const Exception &) {
        return std::nullopt;
    }
}

// When both options are blank the result is empty, and the client's constructor raises for an
// empty address, so callers should test it first if a missing address is acceptable.
QString WebDbBaseUrl(const OptionReader &read)
{
    const QString first = option(read, "WebDBMaintenanceBaseUrl");
    return first.isEmpty() ? option(read, "WEBDBMAINTENANCE_BASE_URL") : first;
}

// Does not raise on bad input: text that is not a JSON object parses to an empty object, which
// gives zeros, empty texts and no migrations. Migrations and steps keep the order in which the
// service sent them; runOrder and stepOrder are copied but not used for sorting.
TWebDbPendingMigrationResponse ParsePendingMigrations(const QByteArray &json)
{
    TWebDbPendingMigrationResponse r;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    r.ClientId = number(o, "clientId");
    r.ProgramGroupId = number(o, "programGroupId");
    // Only the word "true" in any case, or a JSON true, which text() turns into that word, sets
    // the flag. A numeric 1 leaves it false.
    r.IncludeDevelopment = text(o, "includeDevelopment")
                               .trimmed()
                               .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    r.ServerTime = text(o, "serverTime");
    for (const QJsonValue &mv : o.value(QLatin1String("migrations")).toArray()) {
        const QJsonObject m = mv.toObject();
        TWebDbMigration migration;
        migration.DatabaseMigrationId = number(m, "databaseMigrationId");
        migration.ProgramId = number(m, "programId");
        migration.ProgramCode = text(m, "programCode");
        migration.MigrationCode = text(m, "migrationCode");
        migration.MigrationName = text(m, "migrationName");
        migration.MigrationDateRaw = text(m, "migrationDate");
        migration.MigrationEnvironment = text(m, "migrationEnvironment");
        migration.MigrationStatus = text(m, "migrationStatus");
        migration.Checksum = text(m, "checksum");
        migration.RunOrder = number(m, "runOrder");
        // A separate flag is needed because number() gives 0 both for an absent minimum and for a
        // real 0. Only a non-blank member switches on the build check when migrations are stored.
        migration.HasMinRequiredBuild = !text(m, "minRequiredBuild").trimmed().isEmpty();
        migration.MinRequiredBuild = number(m, "minRequiredBuild");
        for (const QJsonValue &sv : m.value(QLatin1String("steps")).toArray()) {
            const QJsonObject s = sv.toObject();
            TWebDbMigrationStep step;
            step.DatabaseMigrationStepId = number(s, "databaseMigrationStepId");
            step.StepOrder = number(s, "stepOrder");
            step.StepName = text(s, "stepName");
            step.SqlStatement = text(s, "sqlStatement");
            step.ContinueOnError = text(s, "continueOnError");
            step.EntityName = text(s, "entityName");
            step.EntityType = text(s, "entityType");
            step.MaintenanceAction = text(s, "maintenanceAction");
            step.ReplaceIfExists = text(s, "replaceIfExists");
            step.RequiresZorvDbModelRebuild = text(s, "requiresZorvDbModelRebuild");
            migration.Steps.append(step);
        }
        r.Migrations.append(migration);
    }
    return r;
}

TWebDBMaintenanceRestClient::TWebDBMaintenanceRestClient(const QString &baseUrl)
    : m_baseUrl(baseUrl.trimmed())
{
    if (m_baseUrl.endsWith(u'/'))
        m_baseUrl.chop(1);
    const QUrl url(m_baseUrl);
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool loopback = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
                          QHostAddress(url.host()).isLoopback();
    // The host test also rejects an empty address and text without a scheme and host, so every
    // constructed client has an address that paths can be appended to.
    if (!url.isValid() || url.host().isEmpty() || !(https || loopback))
        throw Exception(SNotHttps.arg(m_baseUrl));
}

// The single way out to the service. The failure text must contain %1, which is filled with the
// service's answer when there was one and with the transport error otherwise.
QByteArray TWebDBMaintenanceRestClient::request(const QString &method, const QString &path,
                                                const QByteArray &body, const QString &failure)
{
    // A new HTTP client is made for each request with the token known at that moment, which is
    // still empty during authentication.
    std::unique_ptr<TRestHttpClient> http = getHttpClient(m_token);
    // Document carries the body out and holds the answer afterwards, so it must be set before the
    // call and read only after it.
    http->Document = body;
    const bool answered = http->HTTPMethod(method, m_baseUrl + path);
    // A result of 299 still passes and 300 is the first that raises, so a redirect that arrives
    // here counts as a failure.
    if (!answered || http->ResultCode >= 300)
        throw Exception(
            failure.arg(answered ? QString::fromUtf8(http->Document) : http->LastError));
    return http->Document;
}

// Raises when the request fails, but returns false when the service answers without a token, so
// callers have to handle both.
bool TWebDBMaintenanceRestClient::EnsureAuthenticated(const TWebDbDesktopContext &c)
{
    // Once a token is held the context is no longer looked at. One client object therefore belongs
    // to one client and group; another context needs a new object.
    if (!m_token.isEmpty())
        return true;
    QJsonObject body{{QStringLiteral("clientCode"), c.ClientCode},
                     {QStringLiteral("programGroupCode"), c.ProgramGroupCode},
                     {QStringLiteral("apiKey"), c.ApiKey}};
    putContext(body, c);
    const QByteArray answer =
        request(QStringLiteral("POST"), QStringLiteral("/api/v1/desktop/authenticate"),
                QJsonDocument(body).toJson(QJsonDocument::Compact), SAuthFailed);
    // An answer that is not JSON or lacks a string token leaves the member empty, so the next call
    // tries to authenticate again.
    m_token = QJsonDocument::fromJson(answer).object().value(QLatin1String("token")).toString();
    return !m_token.isEmpty();
}

// A missing token gives an empty response, which looks the same to the caller as having nothing
// pending. Transport and status failures raise instead.
TWebDbPendingMigrationResponse
TWebDBMaintenanceRestClient::GetPendingMigrations(const TWebDbDesktopContext &c)
{
    if (!EnsureAuthenticated(c))
        return {};
    // Values are encoded one by one so that a character such as & cannot split the query: "A&B"
    // travels as "A%26B". The encoded form is pure ASCII, so the Latin-1 conversion loses nothing.
    auto encode = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    const QString path = QStringLiteral("/api/v1/migrations/pending?clientCode=") +
                         encode(c.ClientCode) + QStringLiteral("&programGroupCode=") +
                         encode(c.ProgramGroupCode) + QStringLiteral("&includeDevelopment=") +
                         (c.IncludeDevelopment ? QStringLiteral("true") : QStringLiteral("false")) +
                         QStringLiteral("&desktopAppVersion=") + encode(c.DesktopAppVersion) +
                         QStringLiteral("&databaseVersion=") + encode(c.DatabaseVersion) +
                         QStringLiteral("&machineName=") + encode(c.MachineName) +
                         QStringLiteral("&windowsUser=") + encode(c.WindowsUser);
    return ParsePendingMigrations(request(QStringLiteral("GET"), path, {}, SPendingFailed));
}

// The status word chooses the last part of the address, so APPLIED for migration 12 posts to
// /api/v1/migrations/12/applied. True means reported or nothing to report; false means an unknown
// status or no token. A failed request raises.
bool TWebDBMaintenanceRestClient::PostMigrationStatus(const TWebDbDesktopContext &c,
                                                      int migrationId, int stepId,
                                                      const QString &errorMessage,
                                                      const QString &errorCode,
                                                      const QString &message, const QString &status)
{
    const QString s = status.trimmed().toUpper();
    // PULLED has no address of its own and succeeds without any network traffic, even before
    // authentication.
    if (s == QLatin1String("PULLED"))
        return true;
    QString segment;
    if (s == QLatin1String("STORED_LOCAL"))
        segment = QStringLiteral("stored-local");
    else if (s == QLatin1String("APPLIED"))
        segment = QStringLiteral("applied");
    else if (s == QLatin1String("FAILED"))
        segment = QStringLiteral("failed");
    else if (s == QLatin1String("SKIPPED"))
        segment = QStringLiteral("skipped");
    else
        return false;
    if (!EnsureAuthenticated(c))
        return false;
    QJsonObject body{{QStringLiteral("clientCode"), c.ClientCode},
                     {QStringLiteral("programGroupCode"), c.ProgramGroupCode}};
    // Step 0 stands for the migration as a whole, so the member is left out rather than sent as 0.
    if (stepId > 0)
        body.insert(QStringLiteral("databaseMigrationStepId"), stepId);
    putContext(body, c);
    putIfNotBlank(body, "message", message);
    putIfNotBlank(body, "errorCode", errorCode);
    putIfNotBlank(body, "errorMessage", errorMessage);
    request(QStringLiteral("POST"),
            QStringLiteral("/api/v1/migrations/%1/%2").arg(migrationId).arg(segment),
            QJsonDocument(body).toJson(QJsonDocument::Compact), SPostStatusFailed);
    return true;
}

// The step and migration ids are accepted but not sent, so a message that needs them must contain
// them itself. The event type only serves the filter below and is not part of the body either.
bool TWebDBMaintenanceRestClient::PostMigrationLog(const TWebDbDesktopContext &c,
                                                   const QString &eventType, int, int,
                                                   const QString &errorMessage,
                                                   const QString &errorCode, const QString &message,
                                                   const QString &eventStatus)
{
    if (!EnsureAuthenticated(c))
        return false;
    // Either condition is enough: MIGRATION_FAILED with status ERROR is sent, while the same event
    // with another status returns true without a post. Both kinds go to the same address.
    if (eventType.trimmed().toUpper() != QLatin1String("CLIENT_EXCEPTION") &&
        eventStatus.trimmed().toUpper() != QLatin1String("ERROR"))
        return true;
    QJsonObject body{{QStringLiteral("clientCode"), c.ClientCode},
                     {QStringLiteral("programGroupCode"), c.ProgramGroupCode},
                     {QStringLiteral("message"), message}};
    putContext(body, c);
    putIfNotBlank(body, "errorCode", errorCode);
    putIfNotBlank(body, "errorMessage", errorMessage);
    request(QStringLiteral("POST"), QStringLiteral("/api/v1/logs/client-exception"),
            QJsonDocument(body).toJson(QJsonDocument::Compact), SPostLogFailed);
    return true;
}

int FindAvailableRemoteModificationId(const schema::ModificationEngine &engine, int preferred)
{
    // Examples: 42 starts at -42, -7 stays -7 and 0 starts at -1. If -42 is taken, the search goes
    // on with -43.
    int id = preferred > 0 ? -preferred : (preferred < 0 ? preferred : -1);
    while (engine.ModificationIdExists(id))
        --id;
    return id;
}

// Works migration by migration, with an inner handler for storing one of them and an outer one for
// everything else. Rerunning it is harmless to steps already stored, because they are recognised
// by entity name.
int StorePendingWebMigrations(schema::ModificationEngine &engine,
                              TWebDBMaintenanceRestClient &client,
                              const TWebDbDesktopContext &context, int localBuild,
                              int *pendingCount)
{
    int stored = 0;
    try {
        const TWebDbPendingMigrationResponse pending = client.GetPendingMigrations(context);
        // Written only after the fetch has succeeded, so the caller should initialise it. It
        // counts all pending migrations, including those skipped or already stored.
        if (pendingCount)
            *pendingCount = int(pending.Migrations.size());
        for (const TWebDbMigration &m : pending.Migrations) {
            // With local build 100 and a minimum of 120 the migration is reported and passed over;
            // at 120 or above, or without a stated minimum, it is stored.
            if (m.HasMinRequiredBuild && localBuild < m.MinRequiredBuild) {
                // This report lies outside the inner handler, so an Exception from it ends the
                // loop and goes to the outer one.
                client.PostMigrationStatus(
                    context, m.DatabaseMigrationId, 0,
                    QStringLiteral("Local executable build (%1) does not satisfy remote minimum "
                                   "required build (%2).")
                        .arg(localBuild)
                        .arg(m.MinRequiredBuild),
                    QStringLiteral("MIN_BUILD_NOT_MET"),
                    QStringLiteral("Remote migration skipped. Local build %1 is below required "
                                   "build %2.")
                        .arg(localBuild)
                        .arg(m.MinRequiredBuild),
                    QStringLiteral("SKIPPED"));
                continue;
            }
            client.PostMigrationStatus(context, m.DatabaseMigrationId, 0, {}, {},
                                       QStringLiteral("Migration pulled from WebDBMaintenance "
                                                      "API."),
                                       QStringLiteral("PULLED"));
            try {
                // Collects the new rows of this migration so that they are written in one call and
                // counted together.
                QList<schema::ModificationRecord> fresh;
                for (const TWebDbMigrationStep &step : m.Steps) {
                    const QString name = schema::BuildRemoteEntityName(
                        m.DatabaseMigrationId, step.DatabaseMigrationStepId);
                    // A migration stays in the pending answer until the service drops it, so the
                    // same steps can arrive again. A name already known locally means there is
                    // nothing to store.
                    if (engine.RemoteEntityAlreadyExists(name))
                        continue;
                    schema::ModificationRecord r;
                    // Without a step id a number is built from migration and order: migration 12,
                    // order 3 gives 12003 and so prefers -12003. With orders below 1000, different
                    // migrations start from different numbers.
                    r.id = FindAvailableRemoteModificationId(
                        engine, step.DatabaseMigrationStepId > 0
                                    ? step.DatabaseMigrationStepId
                                    : m.DatabaseMigrationId * 1000 + step.StepOrder);
                    r.entityName = name;
                    const QString code = m.MigrationCode.trimmed().isEmpty()
                                             ? QString::number(m.DatabaseMigrationId)
                                             : m.MigrationCode;
                    // Migration 12 with neither a code nor a step name gives "12 - Step 3" for its
                    // third step. The cut applies to the joined text, so a long step name loses
                    // its end and not the code.
                    r.description = (code + QStringLiteral(" - ") +
                                     (step.StepName.trimmed().isEmpty()
                                          ? QStringLiteral("Step %1").arg(step.StepOrder)
                                          : step.StepName))
                                        .left(255);
                    r.entityType = step.EntityType.trimmed().toUpper();
                    if (r.entityType.isEmpty())
                        r.entityType = QStringLiteral("SCRIPT");
                    r.action = step.MaintenanceAction.trimmed().toUpper();
                    if (r.action.isEmpty())
                        r.action = QStringLiteral("EXECUTE");
                    // Reduces a flag to exactly "T" or "F": " t " becomes "T", and a blank value
                    // becomes "F".
                    auto tf = [](const QString &v) {
                        const QString u = v.trimmed().toUpper();
                        return u == QLatin1String("T") || u == QLatin1String("F")
                                   ? u
                                   : QStringLiteral("F");
                    };
                    r.replaceIfExists = tf(step.ReplaceIfExists);
                    r.rebuild = tf(step.RequiresZorvDbModelRebuild);
                    r.statement = step.SqlStatement;
                    r.group = schema::SWebGroup;
                    r.optional = QStringLiteral("F");
                    // The row joins the engine's list before the next step is handled, so that
                    // step's id search can see the id as taken.
                    engine.appendListRecord(r);
                    fresh.append(r);
                }
                // Empty when every step was already known or the migration has none; then nothing
                // is written and no STORED_LOCAL report goes out.
                if (!fresh.isEmpty()) {
                    // Writing comes before counting and reporting, so neither the total nor the
                    // service hears of rows whose write raised.
                    engine.SynchronizeProcedureData(fresh);
                    stored += int(fresh.size());
                    client.PostMigrationStatus(
                        context, m.DatabaseMigrationId, 0, {}, {},
                        QStringLiteral("Stored %1 migration step(s) in local maintenance table.")
                            .arg(fresh.size()),
                        QStringLiteral("STORED_LOCAL"));
                }
            } catch (const Exception &error) {
                // A migration that fails to store is reported twice, as a status and as a log
                // entry, and the loop then goes on with the next. If one of these reports raises,
                // the outer handler takes over.
                const QString message =
                    QStringLiteral("Exception while storing remote migration locally.");
                client.PostMigrationStatus(context, m.DatabaseMigrationId, 0, error.Message(),
                                           QStringLiteral("STORE_EXCEPTION"), message,
                                           QStringLiteral("FAILED"));
                client.PostMigrationLog(context, QStringLiteral("MIGRATION_FAILED"), 0,
                                        m.DatabaseMigrationId, error.Message(),
                                        QStringLiteral("STORE_EXCEPTION"), message,
                                        QStringLiteral("ERROR"));
            }
        }
    } catch (const Exception &error) {
        // The error may come from the very connection this log needs, so a second failure is
        // expected here and dropped.
        try {
            client.PostMigrationLog(context, QStringLiteral("CLIENT_EXCEPTION"), 0, 0,
                                    error.Message(), QStringLiteral("API_PULL_EXCEPTION"),
                                    QStringLiteral("Error pulling pending migrations from "
                                                   "WebDBMaintenance API."),
                                    QStringLiteral("ERROR"));
        } catch (const Exception &) {
            // The service never stops maintenance.
        }
    }
    // After an error this still returns the steps counted up to that point, so 0 does not by
    // itself tell a failure from nothing new.
    return stored;
}

// Can be called for any modification: rows that are missing or did not come from the service are
// ignored without a request.
void ReportRemoteOutcome(schema::ModificationEngine &engine, TWebDBMaintenanceRestClient &client,
                         const TWebDbDesktopContext &context, int modificationId, bool succeeded)
{
    const std::optional<schema::ModificationRow> row = engine.row(modificationId);
    int migration = 0, step = 0;
    if (!row || !row->entityName.trimmed().toUpper().startsWith(QStringLiteral("WDBM:")))
        return;
    // The prefix "WDBM:" is five characters long, so "WDBM:12:34" leaves "12:34" and gives
    // migration 12, step 34. A missing or unreadable step part becomes 0, which reports on the
    // whole migration.
    const QStringList ids = row->entityName.trimmed().mid(5).split(u':');
    migration = ids.value(0).toInt();
    step = ids.value(1).toInt();
    // Zero here means the id was missing or not a number, so there is no migration to address.
    if (migration <= 0)
        return;
    try {
        if (succeeded) {
            client.PostMigrationStatus(context, migration, step, {}, {},
                                       QStringLiteral("Remote migration step applied by local "
                                                      "maintenance flow."),
                                       QStringLiteral("APPLIED"));
            return;
        }
        const QString message =
            QStringLiteral("Remote migration step failed in local maintenance flow.");
        // The error text is whatever the engine's row held when it was read above, so the run's
        // messages must be in the row before this function is called.
        client.PostMigrationStatus(context, migration, step, row->messages,
                                   QStringLiteral("APPLY_FAILED"), message,
                                   QStringLiteral("FAILED"));
        client.PostMigrationLog(context, QStringLiteral("MIGRATION_FAILED"), step, migration,
                                row->messages, QStringLiteral("APPLY_FAILED"), message,
                                QStringLiteral("ERROR"));
    } catch (const Exception &) {
        // Reports are best effort.
    }
}

} // namespace admin
