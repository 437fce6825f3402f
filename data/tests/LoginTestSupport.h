/*
 * Stands in for the server and the directory service in login tests, so that logins run without
 * either. The fake connection checks the name and password in its parameters against a fixed
 * account table, connects on demand when options or roles are asked for, and logs what was tried.
 * The directory double answers from its own password and domain lists, and takes effect while a
 * DirectoryScope has it installed.
 */
#pragma once

// Test doubles of the login: a check connection that knows a few accounts, options and role
// grants, a directory that answers as scripted, and fixed site settings.

#include "data/core/NTPasswordUtils.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSteps.h"
#include "data/core/zbvNetAPI.h"

#include <QMap>
#include <QStringList>

namespace logintest {

inline TLoginSettings testSettings()
{
    TLoginSettings s;
    s.CheckUser = QStringLiteral("QZVK");
    s.TechnicalUser = QStringLiteral("tech");
    s.TechnicalPassword = QStringLiteral("techpw");
    s.DirectoryService = QStringLiteral("tallyhall-test");
    s.AllowAdministratorFallback = false;
    return s;
}

struct FakeCheckConnection : ILoginCheckConnection
{
    TStringList params;
    QString databaseName;
    bool connected = false;
    bool serverDown = false;
    // Keys are upper case because Connect upper-cases the user name before looking it up;
    // passwords must match exactly. TECH with techpw is the technical user of testSettings.
    QMap<QString, QString> accounts{{QStringLiteral("SYSDBA"), QStringLiteral("masterkey")},
                                    {QStringLiteral("TECH"), QStringLiteral("techpw")},
                                    {QStringLiteral("BOB"), QStringLiteral("bobpw")},
                                    {QStringLiteral("VRASKOL"), QStringLiteral("vpw")},
                                    {QStringLiteral("NOPW"), QStringLiteral("X")}};
    // Answers for the table OPTION_VALUE; olderOptions answers for every other table name.
    QMap<QString, QString> options;
    QMap<QString, QString> olderOptions;
    // SYSDBA and TECH have no entry, so their role list comes back empty.
    QMap<QString, QStringList> grants{{QStringLiteral("BOB"), {QStringLiteral("CLERK")}},
                                      {QStringLiteral("VRASKOL"), {QStringLiteral("CLERK")}},
                                      {QStringLiteral("NOPW"), {QStringLiteral("CLERK")}}};
    // Holds successful logins only, while triedAs also holds the refused ones; comparing the two
    // shows which attempts failed.
    QStringList connectedAs;
    QStringList triedAs;
    QStringList roleQueries;
    /// As this process's own engine: any password, any user name it can read.
    bool takesAnyPassword = false;

    TStringList &Params() override { return params; }
    void SetDatabaseName(const QString &name) override { databaseName = name; }
    void SetQuickConnectCheck(bool) override {}
    void Connect() override
    {
        // Thrown before the attempt is logged, so triedAs stays unchanged while the server is
        // down.
        if (serverDown)
            throw EServerCheckError(QStringLiteral("Connection refused"));
        const QString user = params.Values(QStringLiteral("User_Name")).toUpper();
        triedAs << user;
        if (takesAnyPassword) {
            // Even without a password check, a name of 32 or more characters or one that starts
            // with a double quote is refused.
            if (user.size() > 31 || user.startsWith(QLatin1Char('"')))
                throw EDBEngineError(QStringLiteral("Login name too long"), 0);
        } else if (!accounts.contains(user) ||
                   accounts.value(user) != params.Values(QStringLiteral("Password")))
            throw EDBEngineError(
                QStringLiteral("Your user name and password are not defined. Ask your "
                               "database administrator to set up a Firebird login."),
                12);
        connected = true;
        connectedAs << user;
    }
    void Disconnect() override { connected = false; }
    std::optional<QString> OptionValue(const QString &table, const QString &, const QString &,
                                       const QString &code) override
    {
        // Connects with the parameters as they stand now, so a refused login surfaces from this
        // call as an exception.
        if (!connected)
            Connect();
        const QMap<QString, QString> &source =
            table == QLatin1String("OPTION_VALUE") ? options : olderOptions;
        if (source.contains(code))
            return source.value(code);
        // An option that is not set differs from one set to an empty string, which is returned as
        // a value.
        return std::nullopt;
    }
    QStringList RoleMemberships(const QString &user, const QString &, const QString &role) override
    {
        if (!connected)
            Connect();
        roleQueries << role;
        // The user is looked up as given, without upper-casing: BOB finds CLERK, bob finds
        // nothing.
        QStringList roles = grants.value(user);
        // A named role narrows the answer to that role or to nothing: for BOB, CLERK gives CLERK
        // and ADM gives an empty list.
        if (!role.isEmpty())
            roles = roles.contains(role) ? QStringList{role} : QStringList{};
        return roles;
    }
    bool HasApplicationRoleData() override { return true; }
    bool EngineTakesAnyPassword() override { return takesAnyPassword; }
    QStringList databaseRoles{QStringLiteral("ADM"), QStringLiteral("CLERK")};
    bool RoleExists(const QString &role) override
    {
        if (!connected)
            Connect();
        return databaseRoles.contains(role);
    }
};

/// Accepts the passwords it is told, in the domains it is told (any domain when empty).
struct ScriptedDirectory : DirectoryAuthenticator
{
    QMap<QString, QString> passwords;
    QStringList domains;
    QStringList calls;
    bool authenticate(const QString &domain, const QString &user, const QString &password) override
    {
        // Logged before the domain test, so refused domains appear in the list too.
        calls << domain;
        if (!domains.isEmpty() && !domains.contains(domain))
            return false;
        // The contains test is needed because value() gives a null string for an unknown user,
        // which would equal an empty password.
        return passwords.contains(user.toUpper()) && passwords.value(user.toUpper()) == password;
    }
};

// Installs the authenticator and a fixed domain name for the lifetime of the object. The
// authenticator is not owned and must outlive the scope.
struct DirectoryScope
{
    explicit DirectoryScope(DirectoryAuthenticator *a,
                            const QString &domain = QStringLiteral("example.org"))
    {
        SetDirectoryAuthenticator(a);
        SetDomainNameProvider([domain] { return domain; });
    }
    ~DirectoryScope()
    {
        // Clears both settings instead of restoring earlier ones, so after an inner scope ends an
        // outer one no longer has its authenticator installed.
        SetDirectoryAuthenticator(nullptr);
        SetDomainNameProvider({});
    }
};

} // namespace logintest
