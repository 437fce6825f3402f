#pragma once

#include "platform/core/TagBits.h" // GetBitValue and the Tag bit routines

#include <QString>
#include <functional>

/// The political districts of one address, as the district look-up of the address services
/// returns them.
class TGoogleDistrictInfo
{
public:
    QString KeyFieldID;
    QString Country;
    QString State;
    QString CongDist;
    QString County;
    QString Council;
    QString School;
    QString Place;
    QString Senate;
    QString House;
    QString Municipality;
    QString CountyCouncil;
    QString CityCouncil;
};

/// Replaceable checks, empty until the application framework installs its versions at start-up.
using TzbvTextCheck = std::function<bool(const QString &)>;
extern TzbvTextCheck BetterDirectoryExistsHandler;
extern TzbvTextCheck DoesHostExistHandler;

/// The installed handler's answer, or a plain directory test (following links) without one.
bool BetterDirectoryExists(const QString &aPath);
/// The installed handler's answer; raises "Library issue: cannot call zbvLibUtils functions. Call
/// ZBV Support." when none is installed.
bool DoesHostExist(const QString &aHost);

/// A non-empty folder name that ends in neither separator gets '/'; empty text stays empty.
/// A name already ending in '\' (kept from old settings) is left as it is.
QString AddTrailingSlashIfMissing(const QString &InputString);
/// The system's temporary folder with a trailing separator.
QString GetWindowsTempPath();
