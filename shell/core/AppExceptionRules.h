#pragma once

// The application exception hook's decision table, apart from any widget: which rule an error
// falls under, and what the user is shown and offered for it.

#include "platform/core/PromptService.h"

#include <QString>
#include <cstdint>
#include <vector>

class Exception;

namespace shell {

/// The rules in the order they are tried; the first that matches decides.
enum class AppExceptionRule {
    NoPermission = 1,
    ConnectionLost,
    ObjectNotFound,
    DatabaseShutdown,
    NetworkRequest,
    ClosedDataset,
    AccessViolation,
    InvalidTimestamp,
    Other,
};

/// What the engine said about an error, when the engine raised it.
struct EngineErrorInfo
{
    std::vector<std::intptr_t> gdsCodes;
    QString sqlState;
};

/// Engine codes of the client library (stable numbers of the wire protocol), so that this layer
/// needs no engine headers.
namespace engine_codes {
inline constexpr std::intptr_t NoPriv = 335544352;           // no permission for ... access
inline constexpr std::intptr_t LostDbConnection = 335544741; // connection lost to database
inline constexpr std::intptr_t ConnLost = 335544648;         // connection lost (pipe/socket)
inline constexpr std::intptr_t BadDbHandle = 335544324;      // invalid database handle
inline constexpr std::intptr_t Shutdown = 335544528;         // database shut down
inline constexpr std::intptr_t AttShutdown = 335544856;      // connection shut down
inline constexpr std::intptr_t ShutInProg = 335544506;       // shutdown in progress
inline constexpr std::intptr_t NetworkError = 335544721;     // unable to complete network request
inline constexpr std::intptr_t NetConnectErr = 335544722;
inline constexpr std::intptr_t NetReadErr = 335544726;
inline constexpr std::intptr_t NetWriteErr = 335544727;
} // namespace engine_codes

/// Texts of the hook, byte for byte.
namespace apphooks_messages {
inline const QString SNoPermission = QStringLiteral(
    "A permissions update to the program is needed to continue: \r\nThis should only take about "
    "15 seconds to run. Exception: ");
inline const QString SConnectionLost = QStringLiteral(
    "The connection has been lost to the database. \rThe server may have been shut down. \rAny "
    "unsaved changes are lost.\rLeave this program?");
inline const QString SObjectNotFound =
    QStringLiteral("The connection to the database may have been lost. \r\rThe error was : ");
inline const QString SExitProgram = QStringLiteral("Exit program?");
inline const QString SShutdownFirst =
    QStringLiteral("The database may be locked to allow maintenance. ");
inline const QString SShutdownReport =
    QStringLiteral("Please report this full error message to ZWQ Support: ");
inline const QString SLeaveProgram = QStringLiteral("Leave this program?");
inline const QString SNetworkLost =
    QStringLiteral("The connection has been lost to the database. \r\rThe error was : ");
inline const QString SUnsavedLost = QStringLiteral("Any unsaved changes are lost.");
inline const QString SClosedDataset = QStringLiteral(
    "A minor error occurred, however it could form an endless loop\rThe error was : ");
inline const QString SLeaveOrRetry =
    QStringLiteral("Leave this program (Yes) or Try Again (Retry)?");
inline const QString SUnexpected =
    QStringLiteral("An unexpected error occurred. \rThe error was : ");
inline const QString SLeaveOrContinue =
    QStringLiteral("Leave this program (Yes) or Continue (Retry)?");
/// Written to the debug log in place of showing the timestamp error.
inline const QString SDroppedTimestamp = QStringLiteral("Error not shown to the user: ");
} // namespace apphooks_messages

/// The rule for an error message and, when the engine raised it, its codes. A rule matches by
/// the engine's codes first and by its text otherwise: text rules 1 to 5 compare the message
/// unchanged, rules 6 to 8 the message in capitals.
AppExceptionRule ClassifyAppException(const QString &message, const EngineErrorInfo &engine = {});

/// The engine codes carried by an error (the engine's own error, or the database error that
/// wraps it); empty for other errors.
EngineErrorInfo EngineInfoOf(const Exception &E);

/// What the hook does for one rule.
struct AppExceptionReaction
{
    AppExceptionRule rule = AppExceptionRule::Other;
    /// Whether a message box is shown at all.
    bool show = true;
    QString text;
    TMsgDlgType type = mtError;
    TMsgDlgButtons buttons = TMsgDlgButtons(mbOK);
    /// A Yes answer ends the program.
    bool yesTerminates = false;
    /// The database permissions are refreshed after the message.
    bool refreshPermissions = false;
    /// The message goes to the debug log instead of the screen.
    bool logOnly = false;
};

AppExceptionReaction AppExceptionReactionFor(const QString &message,
                                             const EngineErrorInfo &engine = {});

} // namespace shell
