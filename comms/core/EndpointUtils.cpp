/*
 * Looks up an outside service's connection data in the ENDPOINT table by five text keys and turns
 * it into a JSON object. InteractionData gets its text from GetApiInteractionData, which opens the
 * rows through GetEndpointDataset and decrypts the first. HasEndpoint uses the same query but only
 * counts rows. The Api variants supply the program's text and the environment code, which is
 * worked out on first use and then shared by all callers.
 */
#include "comms/core/EndpointUtils.h"

#include "comms/core/DevCheck.h"
#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/EnvironmentService.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

#include <optional>

using namespace endpoint_messages;

namespace {

// A function-local static is built on first call, so it is ready even for callers that run during
// start-up. An empty optional means the code has not been worked out yet.
std::optional<QString> &envCodeSlot()
{
    static std::optional<QString> code;
    return code;
}

} // namespace

QString ProgramCodeToStr(TProgramCode Code)
{
    switch (Code) {
    case pcYvqExp:
        return QStringLiteral("YVQEXP");
    case pcYvqDues:
        return QStringLiteral("YVQDUES");
    case pcReferral:
        return QStringLiteral("REFERRAL");
    case pcApprentice:
        return QStringLiteral("APPRENTICE");
    case pcWeb:
        return QStringLiteral("WEB");
    }
    // Reached only by a value outside the enumeration, which gives an empty string.
    return QString();
}

void SetEnvCode()
{
    const QString wanted = Environment().variable(QStringLiteral("ZWQ_ENVIRONMENT"));
    // The listed spelling is stored, not the variable's: "staging" becomes "STAGING". An unset or
    // unlisted value falls through to the debugger test.
    for (const char *name : {"DEV", "PROD", "STAGING", "TEST", "QA"})
        if (wanted.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            envCodeSlot() = QLatin1String(name);
            return;
        }
    envCodeSlot() = IsDevelopment() ? QStringLiteral("DEV") : QStringLiteral("PROD");
}

const QString &EnvCode()
{
    if (!envCodeSlot())
        SetEnvCode();
    // The reference leads into the shared slot, so a later SetEnvCode changes what its holder
    // reads.
    return *envCodeSlot();
}

std::unique_ptr<TDataSet> GetEndpointDataset(TSQLConnection &Database, const QString &Service,
                                             const QString &Program, const QString &Environment,
                                             const QString &Context, const QString &Role)
{
    auto query = std::make_unique<TSQLQuery>();
    // The query keeps a pointer to the connection, so Database has to outlive the returned
    // dataset.
    query->SetSQLConnection(&Database);
    query->SQL().SetText(SEndpointSql);
    // The names must match the markers in SEndpointSql; one that is not found there raises an
    // error naming it.
    const std::pair<const char *, const QString *> values[] = {{"SERVICE", &Service},
                                                               {"PROGRAM", &Program},
                                                               {"ENVIRONMENT", &Environment},
                                                               {"CONTEXT", &Context},
                                                               {"ROLE", &Role}};
    for (const auto &[name, value] : values) {
        TParam *param = query->Params().FindParam(QLatin1String(name));
        if (!param)
            throw Exception(SParameterNotFound.arg(QLatin1String(name)));
        param->SetDataType(ftString);
        param->SetParamType(ptInput);
        param->SetAsString(*value);
    }
    query->Open();
    return query;
}

bool HasEndpoint(TSQLConnection &Database, const QString &Service, const QString &Program,
                 const QString &Environment, const QString &Role, const QString &Context)
{
    // Role and Context change places here, because GetEndpointDataset takes context first. All are
    // QStrings, so the compiler would not notice a mix-up.
    const std::unique_ptr<TDataSet> rows =
        GetEndpointDataset(Database, Service, Program, Environment, Context, Role);
    int count = 0;
    for (; !rows->Eof(); rows->Next())
        ++count;
    // The count fills %1 first; the five keys then fill %2 to %6 in a single pass, so a "%3"
    // inside a key is not itself replaced.
    if (count > 1)
        throw EEndpoint(
            STooManyEndpoints.arg(count).arg(Service, Program, Environment, Context, Role));
    return count == 1;
}

bool HasApiEndpoint(TSQLConnection &Database, const QString &Service, TProgramCode Program,
                    const QString &Role, const QString &Context)
{
    return HasEndpoint(Database, Service, ProgramCodeToStr(Program), EnvCode(), Role, Context);
}

QString GetApiInteractionData(TSQLConnection &Database, const QString &Service,
                              const QString &Program, const QString &Environment,
                              const QString &Context, const QString &Role)
{
    const std::unique_ptr<TDataSet> rows =
        GetEndpointDataset(Database, Service, Program, Environment, Context, Role);
    // Only the first row is read and further ones are ignored; HasEndpoint is the call that
    // refuses several.
    if (rows->Eof())
        throw EEndpoint(SNoEndpoint);
    const QString stored = rows->Fields()[0]->AsString();
    try {
        return Decrypt(stored);
    } catch (const Exception &e) {
        // Rethrown as EEndpoint, so callers can catch a missing row and unreadable data as one
        // type.
        throw EEndpoint(SUnableToDecrypt.arg(e.Message()));
    }
}

QString ReplaceFirstPlaceholder(const QString &text, const QString &placeholder,
                                const QString &value)
{
    // Replacing by position limits the change to one occurrence: "host{PORT}/api" with placeholder
    // "{port}" and value ":8080" gives "host:8080/api". An empty value simply removes the
    // placeholder.
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString replaced = text;
    return replaced.replace(at, placeholder.size(), value);
}

TDispatchJsonObject InteractionData(TSQLConnection &Database, const QString &Service,
                                    const QString &Program, const QString &Environment,
                                    const QString &Context, const QString &Role)
{
    QString text = GetApiInteractionData(Database, Service, Program, Environment, Context, Role);
    // Placeholders are filled in the raw text, so this has to come before parsing. Without a
    // debugger the text is parsed as stored.
    if (IsDevelopment()) {
        // The leading :: is needed because the parameter Environment hides the function of that
        // name.
        const QString port = ::Environment().variable(QStringLiteral("ZBVWEBDEVPORT"));
        const QString machine = ::Environment().machineName().toLower();
        // The colon is part of the value, so an unset port leaves no stray colon behind the host.
        text = ReplaceFirstPlaceholder(text, QStringLiteral("{port}"),
                                       port.isEmpty() ? QString() : QLatin1Char(':') + port);
        text = ReplaceFirstPlaceholder(text, QStringLiteral("{machinename}"), machine);
    }
    return JsonToVariant(text);
}

TDispatchJsonObject ApiInteractionData(TSQLConnection &Database, const QString &Service,
                                       TProgramCode Program, const QString &Context,
                                       const QString &Role)
{
    return InteractionData(Database, Service, ProgramCodeToStr(Program), EnvCode(), Context, Role);
}
