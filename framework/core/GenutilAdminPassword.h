#pragma once

// The database administrator password of the site. It is a per-user setting under the program's
// key; when the setting is absent its value is derived from the site number, as the database
// server of the site was set up. The password is never logged, shown or written by this unit.

#include <QString>
#include <functional>

/// The key and value name of the setting.
inline const QString AdministratorPasswordKey = QStringLiteral("Software\\ZBV\\Tallyhall");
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
/// derived default.
QString GetMeAnUnRecognizableString(int StartingNumber);
