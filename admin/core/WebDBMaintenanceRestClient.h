#pragma once

// The client of the maker's migration service: pending schema migrations for this client and
// program group, and the reports of what became of each step.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace schema {
class ModificationEngine;
}

namespace admin {

inline const QString SAuthFailed = QStringLiteral("WebDBMaintenance authentication failed: %1");
inline const QString SPendingFailed =
    QStringLiteral("WebDBMaintenance pending migrations failed: %1");
inline const QString SPostStatusFailed = QStringLiteral("WebDBMaintenance post status failed: %1");
inline const QString SPostLogFailed = QStringLiteral("WebDBMaintenance post log failed: %1");
/// Downloaded SQL runs with administrator rights, so it only travels over verified TLS.
inline const QString SNotHttps = QStringLiteral("WebDBMaintenance address must use https: %1");

/// Who asks: built afresh for each use from the site's options.
struct TWebDbDesktopContext
{
    QString ClientCode;
    QString ProgramGroupCode;
    QString ApiKey;
    bool IncludeDevelopment = false;
    QString DesktopAppVersion;
    QString DatabaseVersion;
    QString MachineName;
    QString WindowsUser;
};

/// Reads an option's trimmed text; nullopt when the option does not exist.
using OptionReader = std::function<std::optional<QString>(const QString &name)>;
/// The context from the options "WebDBMaintenance*", or nothing when the service is off or the
/// client code, group code or key is blank. `requiredVersion` and `existingVersion` stand in
/// for unreadable version options; machine and user come from the caller.
std::optional<TWebDbDesktopContext> BuildWebDbContext(const OptionReader &option,
                                                      const QString &requiredVersion,
                                                      const QString &existingVersion,
                                                      const QString &machineName,
                                                      const QString &userName);
/// The first non-blank of "WebDBMaintenanceBaseUrl" and "WEBDBMAINTENANCE_BASE_URL".
QString WebDbBaseUrl(const OptionReader &option);
/// "T", "TRUE", "1", "Y", "YES" are true; "F", "FALSE", "0", "N", "NO" false; else `def`.
bool OptionBoolean(const QString &text, bool def);

struct TWebDbMigrationStep
{
    int DatabaseMigrationStepId = 0;
    int StepOrder = 0;
    QString StepName;
    QString SqlStatement;
    QString ContinueOnError;
    QString EntityName;
    QString EntityType;
    QString MaintenanceAction;
    QString ReplaceIfExists;
    QString RequiresZorvDbModelRebuild;
};

struct TWebDbMigration
{
    int DatabaseMigrationId = 0;
    int ProgramId = 0;
    QString ProgramCode;
    QString MigrationCode;
    QString MigrationName;
    QString MigrationDateRaw;
    QString MigrationEnvironment;
    QString MigrationStatus;
    /// Stored with the migration; the service names no algorithm for it, so it is not checked.
    QString Checksum;
    int RunOrder = 0;
    int MinRequiredBuild = 0;
    bool HasMinRequiredBuild = false;
    QList<TWebDbMigrationStep> Steps;
};

struct TWebDbPendingMigrationResponse
{
    int ClientId = 0;
    int ProgramGroupId = 0;
    bool IncludeDevelopment = false;
    QString ServerTime;
    QList<TWebDbMigration> Migrations;
};

/// Reads the pending-migrations answer; every member is read as text, numbers are 0 when absent.
TWebDbPendingMigrationResponse ParsePendingMigrations(const QByteArray &json);

/// The REST client. Raises Exception with the failure texts above when a request does not
/// complete or answers 300 or more. Keeps the bearer token for its life.
class TWebDBMaintenanceRestClient
{
public:
    /// Raises SNotHttps for an address that is neither https nor http on the loopback.
    explicit TWebDBMaintenanceRestClient(const QString &baseUrl);

    const QString &FBaseUrl() const { return m_baseUrl; }
    const QString &FToken() const { return m_token; }

    bool EnsureAuthenticated(const TWebDbDesktopContext &context);
    TWebDbPendingMigrationResponse GetPendingMigrations(const TWebDbDesktopContext &context);
    bool PostMigrationStatus(const TWebDbDesktopContext &context, int migrationId, int stepId,
                             const QString &errorMessage, const QString &errorCode,
                             const QString &message, const QString &status);
    bool PostMigrationLog(const TWebDbDesktopContext &context, const QString &eventType, int stepId,
                          int migrationId, const QString &errorMessage, const QString &errorCode,
                          const QString &message, const QString &eventStatus);

private:
    QByteArray request(const QString &method, const QString &path, const QByteArray &body,
                       const QString &failure);

    QString m_baseUrl;
    QString m_token;
};

/// The first free negative identifier from a preference: a step id p prefers -p (0 prefers -1),
/// moving one further down while the table or the list holds it.
int FindAvailableRemoteModificationId(const schema::ModificationEngine &engine, int preferred);

/// Fetches the pending migrations and stores each new step as a row of the engine's table
/// (group "WEBDBM", entity name "WDBM:m:s"), reporting each migration's fate to the service.
/// Migrations that need a newer build than `localBuild` are reported skipped. Errors are
/// reported to the service where possible and never raised. Returns the steps stored;
/// `pendingCount` receives the number of pending migrations.
int StorePendingWebMigrations(schema::ModificationEngine &engine,
                              TWebDBMaintenanceRestClient &client,
                              const TWebDbDesktopContext &context, int localBuild,
                              int *pendingCount = nullptr);

/// Tells the service what became of a stored step after a run (errors ignored).
void ReportRemoteOutcome(schema::ModificationEngine &engine, TWebDBMaintenanceRestClient &client,
                         const TWebDbDesktopContext &context, int modificationId, bool succeeded);

} // namespace admin
