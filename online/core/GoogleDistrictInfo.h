#pragma once

// The kinds of political division, and the two routine slots through which the address
// corrector reaches the address and district service without depending on its client: the
// client fills them at start-up.

#include "controls/core/zbvLibUtils.h" // TGoogleDistrictInfo

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

class TSQLConnection;

enum TGoogleDistrict {
    gdCountry,
    gdState,
    gdCongDist,
    gdCounty,
    gdCouncil,
    gdSchool,
    gdPlace,
    gdSenate,
    gdHouse,
    gdCountyCouncil,
    gdCityCouncil,
    gdMunicipality,
    gdNone
};

/// Posts one address for verification. `Status` is written only on failure (101 to 103), which
/// then raises. The reply object reads a missing member as undefined (treated as null).
using TVerifyAddressFromOrvekHandler = std::function<QJsonObject(
    const QJsonObject &AddressInput, int &Status, TSQLConnection *Database)>;
/// Asks for the divisions of an address text. `Status` is 0 on success, else 101 to 104 and the
/// call raises.
using TGetDistrictFromOrvekHandler = std::function<std::unique_ptr<TGoogleDistrictInfo>(
    const QString &Address, int &Status, TSQLConnection *Database)>;

extern TVerifyAddressFromOrvekHandler VerifyAddressFromOrvekHandler;
extern TGetDistrictFromOrvekHandler GetDistrictFromOrvekHandler;
