/*
 * Manages the debug log: whether debugging is on, which file is written, and which user name goes
 * with a message. CreateDebugLogger must run before messages can be written; without a logger the
 * logging calls do nothing. The on/off state exists twice, in GlobalZBVDebug and in the logger's
 * GlobalDebug, and ApplyDebugMode sets both.
 */
#include "shell/core/DebugMode.h"

#include "data/core/NoBDE.h"
#include "framework/core/zbvFileLogger.h"

#include <QDir>
#include <QFileInfo>

using namespace debugmode_messages;

bool GlobalZBVDebug = false;

namespace {

// A function-local static is built on first use, so a provider can be registered at any point of
// start-up.
std::function<QString()> &userNameProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// An empty folder stays empty, which keeps a file name appended to it relative instead of placing
// it at the root.
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

bool ParamsListHas(const QStringList &params, const QString &word)
{
    for (const QString &param : params) {
        if (param.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CreateDebugLogger(const QString &programFolder, const QStringList &params)
{
    // Lets the function be called again without leaking the previous logger.
    FreeDebugLogger();
    DebugLogger = new TzbvFileLogger(programFolder);
    GlobalZBVDebug = ParamsListHas(params, DebugParam);
    DebugLogger->GlobalDebug = GlobalZBVDebug;
    DebugLogger->SetFileName(withSeparator(programFolder) + ZBVDebugLogFileName);
}

void FreeDebugLogger()
{
    delete DebugLogger;
    DebugLogger = nullptr;
}

// The override word beats both other sources: with it present the answer is false even if the
// option is on.
bool DecideDebugMode(const QStringList &params, bool optionDebugMode)
{
    return (ParamsListHas(params, DebugParam) || optionDebugMode) &&
           !ParamsListHas(params, OverrideDebugParam);
}

// The flag is set even when there is no logger; false only reports that none was there to switch.
bool ApplyDebugMode(bool on)
{
    GlobalZBVDebug = on;
    if (!DebugLogger)
        return false;
    DebugLogger->GlobalDebug = on;
    return true;
}

bool GetZBVDebug()
{
    return GlobalZBVDebug;
}

void SetZBVDebug(bool value)
{
    GlobalZBVDebug = value;
}

void GetZBVDebugFileName(QString &value)
{
    value = GetZBVDebugFileName();
}

QString GetZBVDebugFileName()
{
    return DebugLogger ? DebugLogger->FileName() : QString();
}

void SetZBVDebugFileName(const QString &value)
{
    if (!DebugLogger || value == DebugLogger->FileName())
        return;
    // Written before the switch, so the old file ends with a pointer to the new one.
    if (GlobalZBVDebug)
        LogDebugMessage(SChangingDebugFile + value);
    DebugLogger->SetFileName(value);
}

QString DebugDirFor(const QString &addedReportDirectory, const QString &programFolder)
{
    if (!addedReportDirectory.trimmed().isEmpty() && QFileInfo(addedReportDirectory).isDir())
        return withSeparator(addedReportDirectory);
    return withSeparator(programFolder);
}

void MoveDebugLogToDebugDir(const QString &debugDir, const QString &userName)
{
    // The file is switched first so that the two messages below land in the new log.
    SetZBVDebugFileName(withSeparator(debugDir) + ZBVDebugLogFileName);
    if (!GlobalZBVDebug)
        return;
    PublicLogDebugMessage(SDebugFile + GetZBVDebugFileName(), QString());
    PublicLogDebugMessage(SNewInstance, userName);
}

void PublicLogDebugMessage(const QString &message, const QString &theUserName, bool overrideDebug)
{
    if (DebugLogger)
        DebugLogger->LogMessage(message, theUserName, overrideDebug);
}

void LogDebugMessage(const QString &message, bool overrideDebug)
{
    // Nothing to write: spare the user look-up.
    if (!DebugLogger || !(DebugLogger->GlobalDebug || overrideDebug))
        return;
    PublicLogDebugMessage(message, DebugCurrentUserName(), overrideDebug);
}

void SetDebugUserNameProvider(std::function<QString()> provider)
{
    userNameProvider() = std::move(provider);
}

// A registered provider takes precedence, even if it returns an empty name. Otherwise the
// session's first database is asked, and without one the name is empty.
QString DebugCurrentUserName()
{
    if (userNameProvider())
        return userNameProvider()();
    if (Session.DatabaseCount() == 0)
        return QString();
    TDatabase *first = Session.Databases(0);
    // The main connection tells its logged-in user; a plain connection its user parameter.
    const QVariant current = first->property("CurrentUserID");
    // An object without this property returns an invalid QVariant, which selects the parameter
    // below.
    if (current.isValid())
        return current.toString();
    return first->Params().Values(QStringLiteral("USER_NAME"));
}
