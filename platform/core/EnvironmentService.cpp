/*
 * Answers questions about the clock, the machine, the user and the program through one replaceable
 * service. Environment() returns whatever SetEnvironmentService installed last, or the system
 * implementation when the pointer is null. SystemEnvironment asks Qt and the operating system on
 * each call, while SettableEnvironment returns stored values that change only through its setters.
 * EnvironmentScope installs a service for the length of a block and puts the earlier one back.
 */
#include "platform/core/EnvironmentService.h"

#include "platform/core/SettableEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Not owned, so an installed service must stay alive until another one, or nullptr, replaces it.
EnvironmentService *installedEnvironment = nullptr;

SystemEnvironment &systemEnvironment()
{
    // Built on first use, so Environment() also works while other static objects are still being
    // initialised.
    static SystemEnvironment instance;
    return instance;
}

} // namespace

EnvironmentService::~EnvironmentService() = default;

QDateTime SystemEnvironment::now() const
{
    return QDateTime::currentDateTime();
}

QString SystemEnvironment::machineName() const
{
    // Being set is what counts: a COMPUTERNAME set to empty text gives an empty name and the host
    // name is not asked.
    if (hasVariable(QStringLiteral("COMPUTERNAME")))
        return variable(QStringLiteral("COMPUTERNAME"));
    return QSysInfo::machineHostName();
}

QString SystemEnvironment::userName() const
{
    if (hasVariable(QStringLiteral("USERNAME")))
        return variable(QStringLiteral("USERNAME"));
    // The login name of the process owner, which $USER may not reflect under su or sudo.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return variable(QStringLiteral("USER"));
}

QString SystemEnvironment::variable(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

bool SystemEnvironment::hasVariable(const QString &name) const
{
    return qEnvironmentVariableIsSet(name.toLocal8Bit().constData());
}

QString SystemEnvironment::programFile() const
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists Qt cannot say; the kernel can.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString SystemEnvironment::programDirectory() const
{
    return QFileInfo(programFile()).absolutePath();
}

EnvironmentService &Environment()
{
    return installedEnvironment ? *installedEnvironment : systemEnvironment();
}

void SetEnvironmentService(EnvironmentService *service)
{
    installedEnvironment = service;
}

SettableEnvironment::SettableEnvironment()
    : m_now(QDate(2024, 1, 15), QTime(9, 0)), m_machineName(QStringLiteral("TESTPC")),
      m_userName(QStringLiteral("tester")), m_programFile(QStringLiteral("tallyhall"))
{
}

QDateTime SettableEnvironment::now() const
{
    return m_now;
}

QString SettableEnvironment::machineName() const
{
    return m_machineName;
}

QString SettableEnvironment::userName() const
{
    return m_userName;
}

QString SettableEnvironment::variable(const QString &name) const
{
    return m_variables.value(name);
}

bool SettableEnvironment::hasVariable(const QString &name) const
{
    return m_variables.contains(name);
}

QString SettableEnvironment::programFile() const
{
    return m_programFile;
}

QString SettableEnvironment::programDirectory() const
{
    const QString path = QFileInfo(m_programFile).path();
    // QFileInfo gives "." for a bare name as well as for "./tallyhall". Only the bare "tallyhall"
    // has no folder and returns empty text; "./tallyhall" keeps ".".
    return path == QLatin1String(".") && !m_programFile.contains(u'/') ? QString() : path;
}

void SettableEnvironment::setNow(const QDateTime &now)
{
    m_now = now;
}

// The clock stands still between calls; a negative count moves it back.
void SettableEnvironment::advance(qint64 milliseconds)
{
    m_now = m_now.addMSecs(milliseconds);
}

void SettableEnvironment::setMachineName(const QString &name)
{
    m_machineName = name;
}

void SettableEnvironment::setUserName(const QString &name)
{
    m_userName = name;
}

void SettableEnvironment::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name, value);
}

void SettableEnvironment::unsetVariable(const QString &name)
{
    m_variables.remove(name);
}

void SettableEnvironment::setProgramFile(const QString &fileName)
{
    m_programFile = fileName;
}

// The previous service is taken before the new one is installed; the other order would save the
// new one as its own predecessor.
EnvironmentScope::EnvironmentScope(EnvironmentService &service) : m_previous(&Environment())
{
    SetEnvironmentService(&service);
}

// Scopes must end in the reverse order of their creation, or an outer service is reinstated too
// early.
EnvironmentScope::~EnvironmentScope()
{
    SetEnvironmentService(m_previous);
}
