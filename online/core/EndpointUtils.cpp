/*
 * Looks up the connection data of outside services in the ENDPOINT table and returns it as
 * decrypted JSON. HasApiEndpoint and ApiInteractionData share one query through endpointRows,
 * which adds the environment code to the caller's keys. That code is kept in a process-wide slot,
 * filled from the environment variable on first use and replaced by SetEnvCode.
 */
#include "online/core/EndpointUtils.h"

#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/EnvironmentService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <optional>

namespace online {

namespace {

const QString SEndpointSql = QStringLiteral(
    "select e.INTERACTION_DATA from ENDPOINT e where e.SERVICE = ? and e.PROGRAM = ? and "
    "e.ENVIRONMENT = ? and e.CONTEXT = ? and e.ROLE = ?");

// Empty until SetEnvCode first fills it, which is how EnvCode knows that the variable has not been
// read yet.
std::optional<QString> &envCodeSlot()
{
    static std::optional<QString> code;
    return code;
}

std::vector<fb::Value> endpointRows(TSQLConnection &db, const QString &service,
                                    const QString &program, const QString &context,
                                    const QString &role)
{
    db.CheckConnected();
    // The order must match the question marks in SEndpointSql: context comes before role.
    const std::vector<fb::Value> params{service, program, EnvCode(), context, role};
    // An open transaction is used and left open for its owner. Otherwise a transaction is started
    // for this one query and committed once the rows have been fetched.
    if (fb::Transaction *t = db.CurrentTransaction())
        return db.Attachment().queryColumn(*t, SEndpointSql, params);
    std::unique_ptr<fb::Transaction> t = db.StartImplicitTransaction(true);
    std::vector<fb::Value> rows = db.Attachment().queryColumn(*t, SEndpointSql, params);
    t->commit();
    return rows;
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
    return QString();
}

void SetEnvCode()
{
    const QString wanted = Environment().variable(QStringLiteral("ZWQ_ENVIRONMENT")).trimmed();
    // Stays PROD when the variable is unset or names nothing in the list. " qa " is stored as
    // "QA", while "production" gives PROD because the whole name must match.
    QString code = QStringLiteral("PROD");
    for (const char *name : {"DEV", "PROD", "STAGING", "TEST", "QA"})
        if (wanted.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            code = QLatin1String(name);
            break;
        }
    envCodeSlot() = code;
}

// The reference points into the slot, so a later SetEnvCode changes the value seen through it.
const QString &EnvCode()
{
    if (!envCodeSlot())
        SetEnvCode();
    return *envCodeSlot();
}

// Role comes before Context here but after it in ApiInteractionData. Both are strings, so the
// compiler does not notice a swap.
bool HasApiEndpoint(TSQLConnection &Database, const QString &Service, TProgramCode Program,
                    const QString &Role, const QString &Context)
{
    const QString program = ProgramCodeToStr(Program);
    const std::vector<fb::Value> rows = endpointRows(Database, Service, program, Context, Role);
    // The count fills %1 first, then one call fills %2 to %6 together, so a percent sign inside a
    // value is not taken for a placeholder.
    if (rows.size() > 1)
        throw EEndpoint(QStringLiteral("Error in EndpointUtils, function HasEndpoint():  %1 "
                                       "records returned for Service \"%2\", Program \"%3\",  "
                                       "Environment \"%4\", Context \"%5\" and Role \"%6\"")
                            .arg(rows.size())
                            .arg(Service, program, EnvCode(), Context, Role));
    return rows.size() == 1;
}

QJsonObject ApiInteractionData(TSQLConnection &Database, const QString &Service,
                               TProgramCode Program, const QString &Context,
                               const QString &Role)
{
    // Several matching rows raise nothing here, unlike in HasApiEndpoint; the first is used.
    const std::vector<fb::Value> rows =
        endpointRows(Database, Service, ProgramCodeToStr(Program), Context, Role);
    if (rows.empty())
        throw EEndpoint(QStringLiteral(
            "Error in EndpointUtils.GetApiKey(): no matching enpoint records found"));
    QString text;
    try {
        text = Decrypt(rows.front().toString());
    } catch (const Exception &e) {
        throw EEndpoint(QStringLiteral("Error in EndpointUtils.GetApiKey(): Unable to decrypt "
                                       "interaction data, reason: %1")
                            .arg(e.Message()));
    }
    // Outside the try block, so text that decrypts but is no JSON object raises a plain Exception,
    // which a handler for EEndpoint alone does not catch.
    return StrToJsonObject(text, QStringLiteral("Error in StrToJsonObject()"));
}

QJsonObject StrToJsonObject(const QString &Text, const QString &Prefix)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Text.toUtf8(), &error);
    // Valid JSON such as [1] is refused too, since callers need an object. The message holds only
    // the prefix and a fixed text, which keeps the credentials out of it.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(QStringLiteral("%1: %2").arg(Prefix, QStringLiteral("Unable to parse Json")));
    return document.object();
}

} // namespace online
