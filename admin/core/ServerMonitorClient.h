#pragma once

// The client of the server monitor service that runs beside the database server on some sites:
// plain HTTP GET requests whose answers are JSON objects in the service's marshalling format
// (a one-element array holding {"type", "id", "fields"}). Requests that change the database
// carry, as their last path segment, a client identifier made from a session identifier the
// service hands out and two fixed texts the service shares. The service speaks plain HTTP on
// the site's own network; that is its protocol.

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace monitor_messages {
inline const QString SEmptyAnswer = QStringLiteral("Cannot unmarshal an empty string");
inline const QString SNoArray = QStringLiteral("JsonArray is unassigned");
inline const QString SWrongSize =
    QStringLiteral("JsonArray is the wrong size, expecting 1 actual %1");
inline const QString SCannotUnmarshal = QStringLiteral("Unable to unmarshal Json object");
inline const QString SForcedWritesRefused = QStringLiteral(
    "Change Forced Writes aborted.  Please make sure all connected users have logged out.");
inline const QString SSweepIntervalRefused = QStringLiteral(
    "Change Sweep Interval aborted.  Please make sure all connected users have logged out.");
inline const QString SShutdownRefused =
    QStringLiteral("Shutdown aborted.  Please make sure all connected users have logged out.");
inline const QString SValidateRefused =
    QStringLiteral("Validation aborted.  Please make sure all connected users have logged out.");
/// The result code of an operation refused before any request.
inline constexpr int RefusedResultCode = -100;
} // namespace monitor_messages

namespace admin {

enum class TDatabaseOperation {
    doStart,
    doStop,
    doRestart,
    doSweep,
    doSweepInterval,
    doBackup,
    doValidate,
    doShutdown,
    doOnline,
    doClearForcedWrites,
    doSetForcedWrites,
    doDatabaseSize,
    doSendHome
};

struct TJsonResult
{
    virtual ~TJsonResult() = default;
    QString FMessage;
    int FResultCode = 0;
};

struct TSidResult : TJsonResult
{
    QString FSID;
};

struct TDatabaseOperationResult : TJsonResult
{
    TDatabaseOperation FOperation = TDatabaseOperation::doStart;
    QString FStatus;
    QString FValue;
};

/// Turns an answer into its result object; raises the messages of monitor_messages.
std::unique_ptr<TJsonResult> UnmarshalMonitorAnswer(const QByteArray &answer);

struct TConnectedUser
{
    QString UserName;
    QString MachineName;
    QString AppName;
};
using TConnectedUsers = std::vector<TConnectedUser>;

enum class TDatabaseAttribute { daMaintenance, daShutdown };

/// The database as the sweep-interval answer describes it.
struct TDatabaseStatus
{
    std::shared_ptr<TDatabaseOperationResult> FDor;
    int FSweepInterval = 0;
    bool FForcedWrites = false;
    std::set<TDatabaseAttribute> FAttributes;
    bool GetShutdown() const
    {
        return FAttributes.count(TDatabaseAttribute::daMaintenance) ||
               FAttributes.count(TDatabaseAttribute::daShutdown);
    }
    static TDatabaseStatus FromResult(std::shared_ptr<TDatabaseOperationResult> result);
};

/// The two fixed texts around the session identifier (32 and 31 characters). They are the
/// service's shared secret: settings kept encrypted, never logged.
struct TMonitorClidKeys
{
    QString prefix;
    QString suffix;
};
/// The keys of this workstation's settings (Software\ZBV\Tallyhall\Monitor, encrypted with the
/// program's cipher), else the built-in defaults.
TMonitorClidKeys MonitorClidKeys();
/// Stores the keys encrypted in the settings.
void SetMonitorClidKeys(const TMonitorClidKeys &keys);
/// The client identifier: the SHA-256 of prefix + SID + suffix over its UTF-16LE bytes, as 64
/// lower-case hexadecimal digits.
QString MonitorClid(const TMonitorClidKeys &keys, const QString &sid);

/// The base address "http://server:port/datasnap/rest/TServerMonitor".
QString MonitorBaseUrl(const QString &server, int port);

/// One GET of the platform's HTTP client: the answer's body, or raises.
using TMonitorHttpGet = std::function<QByteArray(const QString &url)>;
/// The HTTP client of the program (libcurl through the REST client); raises on transport and
/// HTTP errors.
QByteArray MonitorHttpGet(const QString &url);

class TServerMonitorClient;
using TConnectedUsersEvent = std::function<void(TServerMonitorClient *Sender,
                                                TConnectedUsers &ConnectedUsers, bool &Proceed)>;

class TServerMonitorClient
{
public:
    /// Fetches the status at once: an unreachable service makes construction fail.
    TServerMonitorClient(const QString &BaseURL, const QString &Database,
                         TMonitorHttpGet http = MonitorHttpGet,
                         TMonitorClidKeys keys = MonitorClidKeys());

    std::shared_ptr<TSidResult> GetSID();
    /// The sweep-interval answer; `forcedWrites` tells whether forced writes are on.
    std::shared_ptr<TDatabaseOperationResult> GetSweepInterval(bool *forcedWrites = nullptr);
    std::unique_ptr<TDatabaseOperationResult> Backup(const QString &Folder);
    std::unique_ptr<TDatabaseOperationResult> ChangeForcedWrites(bool On);
    std::unique_ptr<TDatabaseOperationResult> ChangeSweepInterval(int Interval);
    std::unique_ptr<TDatabaseOperationResult> Shutdown();
    std::unique_ptr<TDatabaseOperationResult> Online();
    std::unique_ptr<TDatabaseOperationResult> Sweep();
    std::unique_ptr<TDatabaseOperationResult> Validate();
    /// Sends the nightly backup folder under `BackupFolderServerName` home.
    std::unique_ptr<TDatabaseOperationResult> SendToZBV(const QString &BackupFolderServerName);
    std::unique_ptr<TDatabaseOperationResult> Start();
    std::unique_ptr<TDatabaseOperationResult> Stop();

    /// Empties the list, sets Proceed, lets the handler fill the list and decide.
    bool CheckForConnectedUsers();

    const TDatabaseStatus &Status() const { return FStatus; }
    const TConnectedUsers &ConnectedUsers() const { return FConnectedUsers; }
    const QString &BaseURL() const { return FBaseURL; }
    const QString &Database() const { return FDatabase; }
    TConnectedUsersEvent OnConnectedUsers;

private:
    QByteArray get(const QString &url);
    QString clid();
    std::unique_ptr<TDatabaseOperationResult> operation(const QString &url);
    std::unique_ptr<TDatabaseOperationResult> refused(const QString &message);
    void refreshStatus();

    QString FBaseURL;
    QString FDatabase;
    TMonitorHttpGet FHTTP;
    TMonitorClidKeys m_keys;
    TConnectedUsers FConnectedUsers;
    TDatabaseStatus FStatus;
};

} // namespace admin
