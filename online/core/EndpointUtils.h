#pragma once

// The outside services' connection data: one ENDPOINT row per service, program, environment,
// context and role, its INTERACTION_DATA an encrypted JSON object. Only reading is done here;
// the rows are maintained outside the program.

#include "platform/core/Exception.h"

#include <QJsonObject>
#include <QString>

class TSQLConnection;

namespace online {

/// A look-up of the ENDPOINT table failed (several rows, data that cannot be decrypted).
class EEndpoint : public Exception
{
public:
    using Exception::Exception;
};

enum TProgramCode { pcYvqExp, pcYvqDues, pcReferral, pcApprentice, pcWeb };

/// "YVQEXP", "YVQDUES", "REFERRAL", "APPRENTICE", "WEB".
QString ProgramCodeToStr(TProgramCode Code);

/// The current environment: ZWQ_ENVIRONMENT when it names one of DEV, PROD, STAGING, TEST, QA
/// (any case), else PROD. Read once, on first use.
const QString &EnvCode();
/// Reads the environment variable again (tests change it).
void SetEnvCode();

/// Whether one row matches (service, program code, EnvCode, context, role). Raises EEndpoint
/// when more than one does.
bool HasApiEndpoint(TSQLConnection &Database, const QString &Service, TProgramCode Program,
                    const QString &Role, const QString &Context);

/// The decrypted interaction data of the first matching row as a JSON object. Raises EEndpoint
/// when no row matches or the data cannot be decrypted, and a parse error when it is no JSON
/// object. The data holds credentials: it is never logged.
QJsonObject ApiInteractionData(TSQLConnection &Database, const QString &Service,
                               TProgramCode Program, const QString &Context,
                               const QString &Role);

/// A JSON object text as an object; anything else raises "<Prefix>: Unable to parse Json".
QJsonObject StrToJsonObject(const QString &Text, const QString &Prefix);

} // namespace online
