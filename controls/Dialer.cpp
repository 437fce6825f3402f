/*
 * Dials a number in one of two ways, chosen by Mode. Telephony mode reduces the number to dialable
 * characters and passes a tel: URL to a handler; direct mode can ask for confirmation, then writes
 * a modem command to a serial device. The handler and the device paths are process-wide, shared by
 * all dialers, so the static setters affect each later Execute. The outcome comes back as a result
 * string.
 */
#include "controls/Dialer.h"

#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"

#include <QDesktopServices>
#include <QFile>

namespace {

// Returned by reference so that SetTelHandler can replace the function in place; the static is
// built on first use.
std::function<bool(const QUrl &)> &telHandler()
{
    static std::function<bool(const QUrl &)> handler = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return handler;
}

// The enumerator is the array index (dpCOM1 is 0), so only the four declared ports may be passed.
QString &portDevice(TComPort port)
{
    static QString devices[4] = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                 QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS3")};
    return devices[port];
}

} // namespace

TDialer::TDialer(QObject *AOwner) : TComponent(AOwner) {}

void TDialer::SetTelHandler(std::function<bool(const QUrl &)> handler)
{
    telHandler() = std::move(handler);
}

void TDialer::SetPortDevice(TComPort port, const QString &device)
{
    portDevice(port) = device;
}

QString TDialer::PortDevice(TComPort port)
{
    return portDevice(port);
}

// Telephony mode returns before the confirmation and port code, so Confirm, Language, ComPort and
// DialCommand matter only in direct mode.
QString TDialer::Execute()
{
    // The number travels as 8-bit text of at most 80 characters, as the dialer programs take it.
    const QString number = DecodeText(EncodeText(NumberToDial, TextEncoding::Windows1252).left(80),
                                      TextEncoding::Windows1252);
    if (Mode == mTapi) {
        QString digits;
        // Spaces, brackets and dashes drop out: "(020) 55-1" becomes "020551".
        for (QChar c : number) {
            if (c.isDigit() || c == u'+' || c == u'*' || c == u'#')
                digits += c;
        }
        if (digits.isEmpty())
            return QStringLiteral("TapiInvalidAddress");
        const QUrl url(QStringLiteral("tel:") + digits);
        // An empty handler counts as not available instead of being called.
        return telHandler() && telHandler()(url) ? QStringLiteral("TapiConnected")
                                                 : QStringLiteral("TapiNotAvailable");
    }
    QString question;
    if (Confirm) {
        switch (Language) {
        case dlEnglish:
            question = QStringLiteral("About to dial the number ") + number +
                       QStringLiteral(". Are you sure?");
            break;
        case dlDutch:
            question = QStringLiteral("Weet u zeker dat u nummer ") + number +
                       QStringLiteral(" wilt kiezen ?");
            break;
        case dlGerman:
            question = QStringLiteral("Wollen Sie die Nummer ") + number +
                       QStringLiteral(" w\u00e4hlen ?");
            break;
        }
        if (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), question, mtConfirmation,
                                 mbYesNo, mbYes) != mrYes)
            return QString();
    }
    // The boxes exist in English only; other languages show the question, if one was asked.
    auto box = [&](const QString &english, TMsgDlgType type) {
        const QString text = Language == dlEnglish ? english : question;
        Prompts().messageDlg(MessageDlgCaption(type), text, type, mbOK, mbOK);
    };
    const QString portName = QStringLiteral("COM") + QString::number(int(ComPort) + 1);
    QFile port(portDevice(ComPort));
    // The exists() test matters because opening a missing path for writing would create an
    // ordinary file there. Unbuffered makes the result of write() reflect the device itself.
    if (!port.exists() || !port.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        box(QStringLiteral("Unable to open ") + portName, mtError);
        return QStringLiteral("COMOPENERROR");
    }
    const QByteArray command = EncodeText(DialCommand + number, TextEncoding::Windows1252) + "\r\n";
    QString result;
    if (port.write(command) == command.size()) {
        box(QStringLiteral("Pick up phone"), mtInformation);
        result = QStringLiteral("OK");
        // ATH hangs the modem up. It is sent after the box returns, so the user has had time to
        // lift the phone.
        port.write("ATH\r\n");
    } else {
        box(QStringLiteral("Unable to dial number"), mtError);
        result = QStringLiteral("DIALERROR");
    }
    port.close();
    return result;
}
