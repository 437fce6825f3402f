#pragma once

// Phone number routines (cleaning and testing number texts) and the dial-out family that hands
// a number to a softphone on the workstation: one phone class per telephone provider,
// registered by provider name. Links and programs are started through an injectable launcher.

#include "platform/core/Exception.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace phone_messages {
inline const QString SNoObject = QStringLiteral("Couldn't get phone number. No object was given.");
inline const QString SUnknownObject =
    QStringLiteral("Couldn't get phone number from item on screen. Did not match any known types.");
inline const QString SEmpty = QStringLiteral("Phone number is empty.");
inline const QString SUnableToLaunch = QStringLiteral("Unable to launch dialer for \"%1\" (%2).");
inline const QString SUnhandled = QStringLiteral("Unhandled exception. %1");
/// The 3CX call trigger when the setting names none.
inline const QString SDefault3CXProgram =
    QStringLiteral("C:\\ProgramData\\3CXPhone for Windows\\PhoneApp\\CallTriggerCmd.exe");
} // namespace phone_messages

// ---------------------------------------------------------------- number routines

/// The characters of `value` that are in `keep`, in order; characters above code 255 never.
QString PhoneNumPurge(const QString &value, const QSet<QChar> &keep);
QString PhoneNumPurgeNonNumeric(const QString &value);
/// "+" and the digits.
QString PhoneNumPurgeNonDialingRelevant(const QString &value);
bool PhoneNumHasLeadingPlus(const QString &value);
/// The first digit is 1, with or without a plus before it.
bool PhoneNumHasLeading1(const QString &value);
/// From 7 to 11 digits; other characters are ignored.
bool IsValidPhoneNumber(const QString &value);
QString PhoneNumRemoveFront1(const QString &value);
QString PhoneNumAddFront1(const QString &value);
QString PhoneNumAddFrontPlus(const QString &value);

// ---------------------------------------------------------------- launcher

/// How links and programs are started: the desktop's opener by default; tests record instead.
struct TPhoneLauncher
{
    /// Opens a link; false when it could not be handed over (`error` says why).
    std::function<bool(const QString &link, QString &error)> OpenLink;
    /// Starts a program with an argument list, without waiting for it.
    std::function<bool(const QString &program, const QStringList &arguments)> StartProgram;
};
/// The launcher in use.
TPhoneLauncher &PhoneLauncher();
/// Replaces the launcher (tests); an empty member keeps the default for that member.
void SetPhoneLauncher(const TPhoneLauncher &launcher);
/// The 3CX call trigger program: the setting "3CXCallTriggerProgram", else its usual place.
QString Get3CXProgramPath();

// ---------------------------------------------------------------- dial-out

class TPhone;

/// Raised for the expected dial problems; the message is recorded on the current phone.
class EPhoneUtilsException : public Exception
{
public:
    explicit EPhoneUtilsException(const QString &message);
    const QString &ErrorString() const { return FErrorString; }

private:
    QString FErrorString;
};

/// Hands one number to a softphone as a "tel:" link; subclasses change the link or the program.
class TDialOut
{
public:
    explicit TDialOut(const QString &number = QString());
    virtual ~TDialOut();

    virtual bool DialShellExecute();
    virtual QString GetProgramLocation() const;
    virtual bool GetAddLeading1() const { return true; }
    virtual bool GetAddLeadingPlus() const { return true; }
    virtual bool GetAddSlashesAfterColon() const { return false; }
    virtual QString GetURIScheme() const { return QStringLiteral("tel"); }
    QString GetSlashes() const;
    virtual QString GetCallAction() const { return QString(); }
    virtual QString GetQueryString() const { return GetDialOutNumber(); }
    virtual QString GetShellURILink() const;
    virtual void Dial();

    void SetPhoneNumber(const QString &number);
    void SetRawPhoneNumber(const QString &number);
    /// Takes the number from a data-aware edit; any error is swallowed.
    void SetPhoneNumInputObj(QObject *control);
    static QString ExtractPhoneNumberFromObject(const QObject *control);
    const QString &GetPhoneNumber() const { return fPhoneNumber; }
    const QString &GetRawPhoneNumber() const { return fRawPhoneNumber; }
    QObject *GetPhoneNumInputObj() const { return fPhoneNumInputObj; }
    bool IsPhoneNumberEmpty() const { return fRawPhoneNumber.isEmpty(); }
    /// "(area) prefix-number".
    QString GetFormattedPhoneNumber() const;
    QString GetDialOutNumber() const;
    bool ShouldIDial() const;

private:
    QString fPhoneNumber;
    QObject *fPhoneNumInputObj = nullptr;
    QString fRawPhoneNumber, fAreaCode, fPrefix, fNumber;
};

/// Texts through a "tel:text" link.
class TTextOut : public TDialOut
{
public:
    using TDialOut::TDialOut;
    QString GetCallAction() const override { return QStringLiteral("text"); }
};

/// Runs the 3CX call trigger program with "-cmd makecall:" and the raw number.
class TDialOut3CX : public TDialOut
{
public:
    using TDialOut::TDialOut;
    bool DialShellExecute() override;
    QString GetProgramLocation() const override;
    QStringList GetProgramArguments() const;
};

class TDialOutRingCentral : public TDialOut
{
public:
    using TDialOut::TDialOut;
    bool GetAddLeadingPlus() const override { return false; }
    bool GetAddSlashesAfterColon() const override { return true; }
    QString GetURIScheme() const override { return QStringLiteral("rcmobile"); }
    QString GetCallAction() const override { return QStringLiteral("call"); }
    QString GetQueryString() const override
    {
        return QStringLiteral("?number=") + GetDialOutNumber();
    }
};

class TDialOutATTOfficeAtHand : public TDialOutRingCentral
{
public:
    using TDialOutRingCentral::TDialOutRingCentral;
    QString GetURIScheme() const override { return QStringLiteral("attoh"); }
};

class TDialOutTelus : public TDialOutRingCentral
{
public:
    using TDialOutRingCentral::TDialOutRingCentral;
    QString GetURIScheme() const override { return QStringLiteral("rctelus"); }
};

class TTextOutRingCentral : public TTextOut
{
public:
    using TTextOut::TTextOut;
    bool GetAddLeadingPlus() const override { return false; }
    bool GetAddSlashesAfterColon() const override { return true; }
    QString GetURIScheme() const override { return QStringLiteral("rcmobile"); }
    QString GetCallAction() const override { return QStringLiteral("sms"); }
    QString GetQueryString() const override
    {
        return QStringLiteral("?number=") + GetDialOutNumber();
    }
};

/// One telephone provider: its dial object and, where it has one, its text object.
class TPhone
{
public:
    TPhone();
    virtual ~TPhone();
    static QString ProviderName() { return QStringLiteral("Generic"); }

    void SetNumber(const QString &number);
    void SetNumber(QObject *control);
    void Dial();
    void Dial(const QString &number);
    void Dial(QObject *control);
    /// Only for providers with a text object (IsTextingEnabled).
    void Text();
    void Text(const QString &number);
    void Text(QObject *control);
    bool GetIsDialingEnabled() const { return true; }
    bool GetIsTextingEnabled() const { return FTextingEnabled; }
    TDialOut *DialOut() const { return fDial.get(); }
    TDialOut *TextOut() const { return fText.get(); }

    void SetFailureMessage(const QString &message);
    void ResetFailureState() { SetFailureMessage(QString()); }
    bool Failure() const { return fFailure; }
    const QString &FailureMessage() const { return fFailureMessage; }

protected:
    TPhone(std::unique_ptr<TDialOut> dial, std::unique_ptr<TDialOut> text, bool textingEnabled);

private:
    std::unique_ptr<TDialOut> fDial;
    std::unique_ptr<TDialOut> fText;
    bool fFailure = false;
    QString fFailureMessage;
    bool FTextingEnabled = false;
};

class TPhone3CX : public TPhone
{
public:
    TPhone3CX();
    static QString ProviderName() { return QStringLiteral("3CX"); }
};

class TPhoneRingCentral : public TPhone
{
public:
    TPhoneRingCentral();
    static QString ProviderName() { return QStringLiteral("RingCentral"); }
};

class TPhoneATTOfficeAtHand : public TPhone
{
public:
    TPhoneATTOfficeAtHand();
    static QString ProviderName() { return QStringLiteral("AT&T Office@Hand"); }
};

class TPhoneTelus : public TPhone
{
public:
    TPhoneTelus();
    static QString ProviderName() { return QStringLiteral("Telus"); }
};

using TPhoneProviderClass = std::function<std::unique_ptr<TPhone>()>;
struct TPhoneProvider
{
    QString Name;
    TPhoneProviderClass Create;
};
/// The providers in registration order: Generic, 3CX, AT&T Office@Hand, RingCentral, Telus.
const QList<TPhoneProvider> &RegisteredPhoneProviders();
/// The provider's phone, or nullptr for an unknown name.
std::unique_ptr<TPhone> CreatePhone(const QString &providerName);

/// The phone in use; failures of the dial-out objects are recorded on it. Not owned.
TPhone *Phone();
void SetPhone(TPhone *phone);
