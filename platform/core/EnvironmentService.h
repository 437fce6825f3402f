#pragma once

#include <QDateTime>
#include <QString>

/// Clock, machine, user, environment variables and program location, from one place so that
/// periods, idle timers, log lines and paths can be tested. The program uses the system
/// implementation; tests install their own or set values on the SettableEnvironment.
class EnvironmentService
{
public:
    virtual ~EnvironmentService();

    virtual QDateTime now() const = 0;
    /// The workstation's name (the Windows COMPUTERNAME).
    virtual QString machineName() const = 0;
    /// The operating-system user's login name.
    virtual QString userName() const = 0;
    /// An environment variable; empty when unset.
    virtual QString variable(const QString &name) const = 0;
    virtual bool hasVariable(const QString &name) const = 0;
    /// The running program's full file name and its folder (no trailing separator).
    virtual QString programFile() const = 0;
    virtual QString programDirectory() const = 0;
};

/// Values from the system, except that `COMPUTERNAME` and `USERNAME` when set override the machine
/// and user name, as on the desktop the program came from.
class SystemEnvironment : public EnvironmentService
{
public:
    QDateTime now() const override;
    QString machineName() const override;
    QString userName() const override;
    QString variable(const QString &name) const override;
    bool hasVariable(const QString &name) const override;
    QString programFile() const override;
    QString programDirectory() const override;
};

/// The installed service (the system one until SetEnvironmentService is called).
EnvironmentService &Environment();
/// Installs `service` (not owned; nullptr restores the system one).
void SetEnvironmentService(EnvironmentService *service);
