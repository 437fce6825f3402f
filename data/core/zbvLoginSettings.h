#pragma once

// Site settings of the login, read from the machine-scope settings under
// Software\ZBV\Tallyhall (the registry's HKEY_LOCAL_MACHINE), so that a user cannot change them.
// The technical accounts and their password live here, never in the program.

#include <QString>

inline const QString LoginSettingsKey = QStringLiteral("Software\\ZBV\\Tallyhall");

struct TLoginSettings
{
    /// "TechnicalCheckUser": the account that proves the server accepts the program.
    QString CheckUser = QStringLiteral("QZVK");
    /// "TechnicalUser": the account ordinary users reach the server through.
    QString TechnicalUser;
    /// "TechnicalPassword": the password of both technical accounts. Never logged or shown.
    QString TechnicalPassword;
    /// "DirectoryAuthenticationService": the PAM service that checks directory accounts.
    QString DirectoryService = QStringLiteral("tallyhall");
    /// "AllowAdministratorPasswordFallback": lets the database administrator's password log in
    /// under any user name. Off unless the site turns it on.
    bool AllowAdministratorFallback = false;

    /// The settings as stored, with the defaults above for what is missing.
    static TLoginSettings Load();
};

/// Replaces what Load answers (tests, tools); nullptr goes back to the stored settings.
void SetLoginSettingsOverride(const TLoginSettings *settings);
