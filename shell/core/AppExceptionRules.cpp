/*
 * Turns an error into a description of how the program should react to it. EngineInfoOf extracts
 * the engine's codes from an exception, ClassifyAppException picks a rule from those codes and the
 * message text, and AppExceptionReactionFor fills in the text, buttons and flags for that rule.
 * Nothing is shown, logged or terminated here; the flags tell the caller what to do. The order of
 * the tests matters, because one error can fit several rules.
 */
#include "shell/core/AppExceptionRules.h"

#include "data/core/NoBDE.h"
#include "platform/fb/Error.h"

#include <algorithm>
#include <initializer_list>

namespace shell {

namespace {

// True when at least one wanted code occurs anywhere in the error's list, not just at its head. An
// empty list never matches, which leaves such errors to the text tests.
bool hasAnyCode(const EngineErrorInfo &engine, std::initializer_list<std::intptr_t> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&](std::intptr_t code) {
        return std::find(engine.gdsCodes.begin(), engine.gdsCodes.end(), code) !=
               engine.gdsCodes.end();
    });
}

} // namespace

AppExceptionRule ClassifyAppException(const QString &message, const EngineErrorInfo &engine)
{
    using namespace engine_codes;
    // The engine's codes say the same thing in every language and server version; the texts
    // catch errors raised by the driver and layers that carry no codes.
    // Not by SQLSTATE: 28000 also marks a refused login, which no permissions refresh mends.
    if (hasAnyCode(engine, {NoPriv}) || message.contains(QLatin1String("no permission")))
        return AppExceptionRule::NoPermission;
    // Tried before the shutdown rule, so an error carrying both ConnLost and Shutdown is reported
    // as a lost connection.
    if (hasAnyCode(engine, {LostDbConnection, ConnLost, BadDbHandle}) ||
        message.contains(QLatin1String("connection lost to database")))
        return AppExceptionRule::ConnectionLost;
    if (message.contains(QLatin1String("Could not find object")))
        return AppExceptionRule::ObjectNotFound;
    // The text test is case-sensitive: without codes, "database shutdown" matches, while "Database
    // Shutdown" goes on to the later tests.
    if (hasAnyCode(engine, {Shutdown, AttShutdown, ShutInProg}) ||
        message.contains(QLatin1String("shutdown")))
        return AppExceptionRule::DatabaseShutdown;
    if (hasAnyCode(engine, {NetworkError, NetConnectErr, NetReadErr, NetWriteErr}) ||
        message.contains(QLatin1String("complete network request to host")))
        return AppExceptionRule::NetworkRequest;
    // From here on the search texts must be written in capitals, or they could never match.
    const QString upper = message.toUpper();
    if (upper.contains(QLatin1String("CANNOT PERFORM THIS OPERATION ON A CLOSED DATASET")))
        return AppExceptionRule::ClosedDataset;
    if (upper.contains(QLatin1String("ACCESS VIOLATION")))
        return AppExceptionRule::AccessViolation;
    if (upper.contains(QLatin1String("'0.0' IS NOT A VALID TIMESTAMP")))
        return AppExceptionRule::InvalidTimestamp;
    return AppExceptionRule::Other;
}

// Tries the exception as an engine error first, then as a database error that may carry one. An
// EDBEngineError with no engine error inside ends up like any unrelated exception, with no codes
// and an empty state.
EngineErrorInfo EngineInfoOf(const Exception &E)
{
    const fb::Error *engine = dynamic_cast<const fb::Error *>(&E);
    if (!engine) {
        if (const auto *dbError = dynamic_cast<const EDBEngineError *>(&E))
            engine = dbError->EngineError();
    }
    if (!engine)
        return {};
    return EngineErrorInfo{engine->gdsCodes(), engine->sqlState()};
}

AppExceptionReaction AppExceptionReactionFor(const QString &message, const EngineErrorInfo &engine)
{
    using namespace apphooks_messages;
    // Starts from the struct's defaults (shown, mtError, a lone OK button, no flags), so a case
    // sets only what differs or what it wants to stress.
    AppExceptionReaction r;
    r.rule = ClassifyAppException(message, engine);
    // Two carriage returns: the first ends the line and the second leaves a blank one before the
    // closing question.
    const QString twoLines = QStringLiteral("\r\r");
    switch (r.rule) {
    case AppExceptionRule::NoPermission:
        r.text = SNoPermission + message;
        r.type = mtWarning;
        r.buttons = mbOK;
        r.refreshPermissions = true;
        break;
    case AppExceptionRule::ConnectionLost:
        // The only shown text that leaves out the original message.
        r.text = SConnectionLost;
        r.buttons = mbYesNo;
        r.yesTerminates = true;
        break;
    case AppExceptionRule::ObjectNotFound:
        r.text = SObjectNotFound + message + twoLines + SExitProgram;
        r.buttons = mbYesNo;
        r.yesTerminates = true;
        break;
    case AppExceptionRule::DatabaseShutdown:
        r.text = SShutdownFirst + QStringLiteral("\r") + SShutdownReport + message + twoLines +
                 SLeaveProgram;
        r.buttons = mbYesNo;
        r.yesTerminates = true;
        break;
    case AppExceptionRule::NetworkRequest:
        r.text =
            SNetworkLost + message + twoLines + SUnsavedLost + QStringLiteral("\r") + SLeaveProgram;
        r.buttons = mbYesNo;
        r.yesTerminates = true;
        break;
    case AppExceptionRule::ClosedDataset:
        r.text = SClosedDataset + message + twoLines + SLeaveOrRetry;
        r.type = mtWarning;
        // Yes leaves the program, as yesTerminates says; Retry is the answer that stays in it.
        r.buttons = TMsgDlgButtons(mbYes | mbRetry);
        r.yesTerminates = true;
        break;
    case AppExceptionRule::AccessViolation:
        r.text = SUnexpected + message + twoLines + SLeaveOrContinue;
        r.buttons = TMsgDlgButtons(mbYes | mbRetry);
        r.yesTerminates = true;
        break;
    case AppExceptionRule::InvalidTimestamp:
        // Not shown (it comes from empty dates in old rows), but kept in the debug log so that
        // the data fault behind it can still be found.
        r.show = false;
        // Goes together with show being false: the text below is meant for the log, with a prefix
        // saying it was not displayed.
        r.logOnly = true;
        r.text = SDroppedTimestamp + message;
        break;
    case AppExceptionRule::Other:
        // Unrecognised errors pass through unchanged: "Key not found" is shown as just that, with
        // an OK button.
        r.text = message;
        r.buttons = mbOK;
        break;
    }
    return r;
}

} // namespace shell
