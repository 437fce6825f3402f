#pragma once

// The client of the address and district service: JSON over HTTPS, the address and bearer
// token of each call from the ENDPOINT table. Every failure sets a status code (101 no endpoint,
// 102 no key or address, 103 transport or reply, 104 no database) and raises an Exception whose
// message starts "Cannot connect to Yvq Orvek: ". The token is sent only in the Authorization
// header: never logged, never part of a message, and never sent in clear to another computer.

#include "online/core/GoogleDistrictInfo.h"

#include <QJsonObject>
#include <QString>
#include <memory>

class QUrl;
class TSQLConnection;

namespace online {

namespace orvek_messages {
inline const QString SPrefix = QStringLiteral("Cannot connect to Yvq Orvek: ");
inline const QString SNoEndpoint =
    QStringLiteral("No endpoint defined. Please contact ZWQ support.");
inline const QString SNoApiKey = QStringLiteral("No API key defined. Please contact ZWQ support.");
inline const QString SNoURL = QStringLiteral("No URL defined. Please contact ZWQ support.");
inline const QString SInvalidData = QStringLiteral("Invalid data returned from Yvq Orvek: ");
inline const QString SNoDatabase =
    QStringLiteral("No database object defined.  Please contact ZWQ support.");
inline const QString STimedOut = QStringLiteral("The request timed out");
inline const QString SPlainHttp = QStringLiteral(
    "The endpoint address must begin with https (plain http only to this computer). Please "
    "contact ZWQ support.");
} // namespace orvek_messages

/// Transport settings of the client (tests shorten the wait and trust their own authority).
struct TOrvekClientSettings
{
    /// Milliseconds the whole request may take.
    int TimeoutMs = 30000;
    /// A PEM file of further trusted certificate authorities; TLS peers are always verified.
    QString CAFile;
};
TOrvekClientSettings &OrvekClientSettings();

/// Whether the bearer token may travel to `url`: over https to any host, over plain http only
/// to a loopback address ("localhost", 127.0.0.0/8, ::1), where nothing crosses the network.
bool BearerTokenMayGoTo(const QUrl &url);

/// Posts the address object to the verification endpoint and returns the reply object.
QJsonObject VerifyAddressFromOrvek(const QJsonObject &AddressInput, int &Status,
                                   TSQLConnection *Database);
/// The divisions of the address text from the district endpoint; the caller owns the result.
std::unique_ptr<TGoogleDistrictInfo> GetDistrictInfoFromOrvek(const QString &Address, int &Status,
                                                              TSQLConnection *Database);
TGoogleDistrict StringToGoogleDistrict(const QString &DivisionType);

/// Puts the two routines into the corrector's slots.
void InstallOrvekHandlers();

} // namespace online
