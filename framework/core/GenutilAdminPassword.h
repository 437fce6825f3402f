#pragma once

// The database administrator password of the site. It is a per-user setting under the program's
// key, stored encrypted with the credential cipher as the program's other secrets are; when the
// setting is absent its value is derived from the site number, as the database server of the
// site was set up. A value an administrator put in clear under the older name is read once and
// stored encrypted in its place. The password is never logged or shown by this unit.

#include <QString>
#include <functional>

/// The key and value names of the setting: the cipher text (Encrypt of the crypto utilities),
/// and the clear value of older installations, which is moved into the cipher text when read.
inline const QString AdministratorPasswordKey = QStringLiteral("Software\\ZBV\\Tallyhall");
inline const QString AdministratorPasswordEncryptedValueName =
    QStringLiteral("EncryptedDatabaseAdministratorPassword");
inline const QString AdministratorPasswordValueName =
    QStringLiteral("DatabaseAdministratorPassword");

/// The password the site's server was set up with for a site number: for 0 the database
/// server's own default administrator password, otherwise eight lower-case letters taken from a
/// fixed character table by the digits of the number (its absolute value).
QString DeriveAdministratorPassword(int SiteNumber);

/// The site's custom administrator password kept by the database administration tools, blank
/// when there is none. Installed by those tools; unset means none.
using TCustomPasswordSource = std::function<QString()>;
extern TCustomPasswordSource CustomAdministratorPasswordSource;

/// The database administrator password for the site number: the custom password when the
/// administration tools hold one, else the setting when it is stored and not blank, else the
/// derived default. A clear value under the older name wins over the cipher text (it is the
/// newer) and is replaced by it; cipher text that does not decrypt under the current key counts
/// as not stored.
QString GetMeAnUnRecognizableString(int StartingNumber);
