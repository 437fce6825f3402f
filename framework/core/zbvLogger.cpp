/*
 * Builds a log line and hands it to a virtual writer. LogMessage puts the GetBaseLogMessage prefix
 * before the text and passes the result on with the override flag. A derived class has to replace
 * InternalLogMessage, since the version here raises.
 */
#include "framework/core/zbvLogger.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

TzbvLogger::TzbvLogger() = default;
TzbvLogger::~TzbvLogger() = default;

void TzbvLogger::LogMessage(const QString &message, const QString &userName, bool overrideDebug)
{
    if (!GlobalDebug && !overrideDebug)
        return;
    InternalLogMessage(GetBaseLogMessage(userName) + message, overrideDebug);
}

QString TzbvLogger::GetMachineName()
{
    // A failed lookup must not cost the caller the log line, so the name is just left blank.
    try {
        return Environment().machineName();
    } catch (const std::exception &) {
        return QString();
    }
}

QString TzbvLogger::GetBaseLogMessage(const QString &userName) const
{
    const QString user = userName.isEmpty() ? QStringLiteral("Not specified") : userName;
    return DateTimeToStr(TDateTime::fromDateTime(Environment().now())) +
           QStringLiteral(" User name: ") + user + QStringLiteral(" ");
}

void TzbvLogger::InternalLogMessage(const QString &message, bool force)
{
    Q_UNUSED(force);
    throw Exception(
        QStringLiteral(
            "No Logging Mechinism Defined: Attempted to log the following message:\n\r") +
        message);
}
