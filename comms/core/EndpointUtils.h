#pragma once

// The outside services' connection data: one ENDPOINT row per service, program, environment,
// context and role, its INTERACTION_DATA an encrypted JSON object. Only reading is done here;
// the rows are maintained outside the program. The data holds credentials: it is never logged.

#include "comms/core/DispatchJson.h"
#include "platform/core/Exception.h"

#include <QString>
#include <memory>

class TDataSet;
class TSQLConnection;

/// A look-up of the ENDPOINT table failed (no row, several rows, data that cannot be
/// decrypted).
class EEndpoint : public Exception
{
public:
    using Exception::Exception;
};

namespace endpoint_messages {
inline const QString SEndpointSql = QStringLiteral(
    "select e.INTERACTION_DATA from ENDPOINT e where e.SERVICE = :SERVICE and e.PROGRAM = "
    ":PROGRAM and e.ENVIRONMENT = :ENVIRONMENT and e.CONTEXT = :CONTEXT and e.ROLE = :ROLE");
inline const QString SParameterNotFound =
    QStringLiteral("Error in EndpointUtils.GetApiKey(): Parameter %1 not found");
inline const QString SNoEndpoint =
    QStringLiteral("Error in EndpointUtils.GetApiKey(): no matching enpoint records found");
inline const QString SUnableToDecrypt = QStringLiteral(
    "Error in EndpointUtils.GetApiKey(): Unable to decrypt interaction data, reason: %1");
inline const QString STooManyEndpoints = QStringLiteral(
    "Error in EndpointUtils, function HasEndpoint():  %1 records returned for Service \"%2\", "
    "Program \"%3\",  Environment \"%4\", Context \"%5\" and Role \"%6\"");
} // namespace endpoint_messages

enum TProgramCode { pcYvqExp, pcYvqDues, pcReferral, pcApprentice, pcWeb };

/// "YVQEXP", "YVQDUES", "REFERRAL", "APPRENTICE", "WEB".
QString ProgramCodeToStr(TProgramCode Code);

/// The environment: ZWQ_ENVIRONMENT when it names one of DEV, PROD, STAGING, TEST, QA (any
/// case, given back in capitals), else DEV under a debugger and PROD without. Fixed on first
/// use.
const QString &EnvCode();
/// Works the environment out again (start-up; tests that change the variable or the probe).
void SetEnvCode();

/// An open dataset of the INTERACTION_DATA of the matching rows; the caller owns it. The five
/// key values are bound as text parameters.
std::unique_ptr<TDataSet> GetEndpointDataset(TSQLConnection &Database, const QString &Service,
                                             const QString &Program, const QString &Environment,
                                             const QString &Context, const QString &Role);
/// True for one matching row, false for none; EEndpoint for more. Note the order: role before
/// context.
bool HasEndpoint(TSQLConnection &Database, const QString &Service, const QString &Program,
                 const QString &Environment, const QString &Role, const QString &Context);
/// HasEndpoint with the program code's text and EnvCode.
bool HasApiEndpoint(TSQLConnection &Database, const QString &Service, TProgramCode Program,
                    const QString &Role, const QString &Context);
/// The decrypted interaction data of the first matching row. Raises EEndpoint when no row
/// matches or the data cannot be decrypted.
QString GetApiInteractionData(TSQLConnection &Database, const QString &Service,
                              const QString &Program, const QString &Environment,
                              const QString &Context, const QString &Role);
/// The interaction data as a late-bound object. Under a debugger the first "{port}" becomes
/// ":" and ZBVWEBDEVPORT (nothing when that is empty) and the first "{machinename}" the
/// machine's name in lower case. Raises the parse error when the data is no JSON object.
TDispatchJsonObject InteractionData(TSQLConnection &Database, const QString &Service,
                                    const QString &Program, const QString &Environment,
                                    const QString &Context, const QString &Role);
/// InteractionData with the program code's text and EnvCode.
TDispatchJsonObject ApiInteractionData(TSQLConnection &Database, const QString &Service,
                                       TProgramCode Program, const QString &Context,
                                       const QString &Role);

/// Replaces the first occurrence of `placeholder` (any case) in `text` by `value`.
QString ReplaceFirstPlaceholder(const QString &text, const QString &placeholder,
                                const QString &value);
