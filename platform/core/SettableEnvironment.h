#pragma once

#include "platform/core/EnvironmentService.h"

#include <QHash>

/// An environment whose every answer a test sets. It starts with a fixed clock
/// (15 Jan 2024 09:00 local), machine "TESTPC", user "tester", no variables and the program
/// file "tallyhall" (no folder); nothing is read from the real system.
class SettableEnvironment : public EnvironmentService
{
public:
    SettableEnvironment();

    QDateTime now() const override;
    QString machineName() const override;
    QString userName() const override;
    QString variable(const QString &name) const override;
    bool hasVariable(const QString &name) const override;
    QString programFile() const override;
    /// The folder of the program file, without a trailing separator.
    QString programDirectory() const override;

    void setNow(const QDateTime &now);
    /// Moves the clock forwards (or backwards for a negative count).
    void advance(qint64 milliseconds);
    void setMachineName(const QString &name);
    void setUserName(const QString &name);
    void setVariable(const QString &name, const QString &value);
    void unsetVariable(const QString &name);
    /// The full file name of the program; its folder is what programDirectory() returns.
    void setProgramFile(const QString &fileName);

private:
    QDateTime m_now;
    QString m_machineName;
    QString m_userName;
    QHash<QString, QString> m_variables;
    QString m_programFile;
};

/// Installs an environment for the lifetime of the scope and puts back the one that was
/// installed before (the system one when none was).
class EnvironmentScope
{
public:
    explicit EnvironmentScope(EnvironmentService &service);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    EnvironmentService *m_previous;
};
