#pragma once

// Dials a number: in telephony mode it hands a tel: address to the desktop's handler (or the one
// configured), in direct mode it writes modem commands to a serial device.

#include "platform/core/Component.h"

#include <QUrl>
#include <functional>

enum TMode { mDirect, mTapi };
enum TComPort { dpCOM1, dpCOM2, dpCOM3, dpCOM4 };
enum TLanguage { dlEnglish, dlDutch, dlGerman };

class TDialer : public TComponent
{
    Q_OBJECT

public:
    explicit TDialer(QObject *AOwner = nullptr);

    TComPort ComPort = dpCOM1;
    bool Confirm = false;
    QString NumberToDial;
    TLanguage Language = dlEnglish;
    QString DialCommand;
    TMode Mode = mDirect;

    /// "TapiConnected" or "TapiNotAvailable" (telephony); "OK", "COMOPENERROR", "DIALERROR"
    /// (direct); empty when the user declined.
    QString Execute();

    /// Who receives the tel: address; returns false when nobody could take it. The default opens
    /// it with the desktop's handler.
    static void SetTelHandler(std::function<bool(const QUrl &)> handler);
    /// The device behind "COM1" to "COM4" (default /dev/ttyS0 to /dev/ttyS3).
    static void SetPortDevice(TComPort port, const QString &device);
    static QString PortDevice(TComPort port);
};
