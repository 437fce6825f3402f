#pragma once

// Login types shared by the main connection and the login dialog, and the check of a directory
// account (user name and password) for the workstation's domain.

#include <QFlags>
#include <QString>
#include <functional>
#include <memory>

enum TLoginSystem { lsFirebird, lsCustom };

enum TLoginOption { loName = 0x1, loPassword = 0x2, loRole = 0x4, loPeriod = 0x8 };
Q_DECLARE_FLAGS(TLoginOptions, TLoginOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLoginOptions)

/// A program's own check of the typed credentials: sets AllowLogin, and StatusMessage when it
/// refuses.
using TCustomLoginEvent = std::function<void(const QString &UserName, const QString &Password,
                                             bool &AllowLogin, QString &StatusMessage)>;

namespace ntpassword_messages {
inline const QString SNoDomain =
    QStringLiteral("Cannot find the domain for password authentication.");
}

/// Checks a directory account. Implementations never keep or log the password.
class DirectoryAuthenticator
{
public:
    virtual ~DirectoryAuthenticator();
    /// True when the directory accepts `user` with `password`; `domain` is never empty.
    /// May raise; the caller treats an error as a refusal.
    virtual bool authenticate(const QString &domain, const QString &user,
                              const QString &password) = 0;
};

/// Checks the account through PAM: the service's auth and account stacks must both accept.
/// `confDir` (empty: the system's) is where the service file is looked for.
class PamAuthenticator : public DirectoryAuthenticator
{
public:
    explicit PamAuthenticator(QString service, QString confDir = QString());
    bool authenticate(const QString &domain, const QString &user, const QString &password) override;
    const QString &service() const { return m_service; }

private:
    QString m_service;
    QString m_confDir;
};

/// The PAM service name: the site setting "DirectoryAuthenticationService" under
/// Software\ZBV\Tallyhall (machine scope), "tallyhall" by default.
QString DirectoryAuthenticationService();

/// Installs the authenticator SSPLogonUser uses (not owned; nullptr restores the PAM one).
void SetDirectoryAuthenticator(DirectoryAuthenticator *authenticator);
DirectoryAuthenticator &CurrentDirectoryAuthenticator();

/// True when the directory accepts the credentials. An empty domain means this workstation's
/// domain (GetDomainName); when none can be found the check fails and LastLogonError() says so.
/// Any error answers false.
bool SSPLogonUser(const QString &Domain, const QString &UserName, const QString &Password);
/// Why the last SSPLogonUser refused (empty after a success).
QString LastLogonError();
