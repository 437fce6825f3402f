/*
 * Takes a phone number from a text or a form control and starts a call or text message in another
 * program. A TPhone passes the number to its dial and text parts, which split it; Dial then builds
 * a link or program arguments and gives them to the launcher functions. Most failures are recorded
 * on the phone set with SetPhone instead of being returned, so that phone must be set beforehand
 * for the reason to be kept. The current phone and the launcher are statics shared by the whole
 * process, with no locking here.
 */
#include "comms/core/PhoneUtils.h"

#include "controls/core/zbvRegExUtils.h"
#include "platform/core/Registry.h"

#include <QProcess>

namespace {

// Returns a reference to the pointer so that SetPhone and the TPhone destructor can assign through
// it. The pointer does not own the phone.
TPhone *&currentPhone()
{
    static TPhone *phone = nullptr;
    return phone;
}

void recordFailure(const QString &message)
{
    // With no current phone the message is dropped.
    if (TPhone *phone = currentPhone())
        phone->SetFailureMessage(message);
}

TPhoneLauncher defaultLauncher()
{
    // startDetached only tells whether the process started, so success here does not mean that a
    // call was placed.
    return {[](const QString &link, QString &error) {
                // The desktop's opener stands in for the shell's "open" verb.
                if (QProcess::startDetached(QStringLiteral("xdg-open"), {link}))
                    return true;
                error = QStringLiteral("xdg-open could not be started");
                return false;
            },
            [](const QString &program, const QStringList &arguments) {
                return QProcess::startDetached(program, arguments);
            }};
}

bool isDigit(QChar c)
{
    // Accepts ASCII digits only; QChar::isDigit would also let through the digits of other
    // scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---------------------------------------------------------------- number routines

QString PhoneNumPurge(const QString &value, const QSet<QChar> &keep)
{
    QString result;
    // Characters above 255 are dropped even when `keep` contains them.
    for (const QChar c : value)
        if (c.unicode() <= 255 && keep.contains(c))
            result += c;
    return result;
}

QString PhoneNumPurgeNonNumeric(const QString &value)
{
    QString result;
    for (const QChar c : value)
        if (isDigit(c))
            result += c;
    return result;
}

QString PhoneNumPurgeNonDialingRelevant(const QString &value)
{
    QString result;
    for (const QChar c : value)
        if (isDigit(c) || c == QLatin1Char('+'))
            result += c;
    return result;
}

bool PhoneNumHasLeadingPlus(const QString &value)
{
    // Purged first, so punctuation before the plus does not hide it: "(+1) 212" counts as having
    // one.
    return PhoneNumPurgeNonDialingRelevant(value).startsWith(QLatin1Char('+'));
}

bool PhoneNumHasLeading1(const QString &value)
{
    return PhoneNumPurgeNonNumeric(value).startsWith(QLatin1Char('1'));
}

bool IsValidPhoneNumber(const QString &value)
{
    // A leading 1 is counted as well: "1 (212) 555-0142" has 11 digits and just fits.
    const qsizetype digits = PhoneNumPurgeNonNumeric(value).size();
    return digits >= 7 && digits <= 11;
}

QString PhoneNumRemoveFront1(const QString &value)
{
    const QString digits = PhoneNumPurgeNonNumeric(value);
    // Takes off one 1 at most, and the result is digits only either way: "+1 (212) 555-0142" gives
    // "2125550142".
    return digits.startsWith(QLatin1Char('1')) ? digits.mid(1) : digits;
}

QString PhoneNumAddFront1(const QString &value)
{
    // The value keeps its formatting: "(212) 555-0142" becomes "1(212) 555-0142".
    return PhoneNumHasLeading1(value) ? value : QStringLiteral("1") + value;
}

QString PhoneNumAddFrontPlus(const QString &value)
{
    return PhoneNumHasLeadingPlus(value) ? value : QStringLiteral("+") + value;
}

// ---------------------------------------------------------------- launcher

TPhoneLauncher &PhoneLauncher()
{
    static TPhoneLauncher launcher = defaultLauncher();
    return launcher;
}

void SetPhoneLauncher(const TPhoneLauncher &launcher)
{
    const TPhoneLauncher defaults = defaultLauncher();
    // An empty function falls back to its default, so a caller can replace just one of the two,
    // and passing both empty restores the defaults.
    PhoneLauncher() = {launcher.OpenLink ? launcher.OpenLink : defaults.OpenLink,
                       launcher.StartProgram ? launcher.StartProgram : defaults.StartProgram};
}

QString Get3CXProgramPath()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\ZBV\\Tallyhall"))) {
        const QString path = registry.ReadString(QStringLiteral("3CXCallTriggerProgram"));
        if (!path.isEmpty())
            return path;
    }
    return phone_messages::SDefault3CXProgram;
}

// ---------------------------------------------------------------- dial-out

EPhoneUtilsException::EPhoneUtilsException(const QString &message)
    : Exception(message), FErrorString(message)
{
    // Creating the exception is what records the message, which is why handlers below can catch it
    // and do nothing more.
    recordFailure(message);
}

TDialOut::TDialOut(const QString &number)
{
    SetPhoneNumber(number);
}

TDialOut::~TDialOut() = default;

void TDialOut::SetPhoneNumber(const QString &number)
{
    fPhoneNumber = number;
    try {
        SetRawPhoneNumber(number);
    } catch (const EPhoneUtilsException &) {
        // Already recorded on the current phone.
    }
}

void TDialOut::SetRawPhoneNumber(const QString &number)
{
    const QString digits = PhoneNumRemoveFront1(number);
    if (digits.isEmpty()) {
        // The parts are cleared together so that nothing of an earlier number remains. ShouldIDial
        // later refuses the empty raw number.
        fRawPhoneNumber.clear();
        fAreaCode.clear();
        fPrefix.clear();
        fNumber.clear();
        return;
    }
    const QString split = ExtractPhone(digits, QString(), QStringLiteral("%s%s%s"));
    // The format has no separators, so the parts are cut by position: "2125550142" gives 212, 555
    // and 0142.
    fAreaCode = split.mid(0, 3);
    fPrefix = split.mid(3, 3);
    fNumber = split.mid(6, 4);
    fRawPhoneNumber = digits;
}

void TDialOut::SetPhoneNumInputObj(QObject *control)
{
    fPhoneNumInputObj = control;
    try {
        SetPhoneNumber(ExtractPhoneNumberFromObject(control));
    } catch (...) {
        // A control of the wrong kind is recorded; a number that does not split is ignored.
    }
}

QString TDialOut::ExtractPhoneNumberFromObject(const QObject *control)
{
    if (!control)
        throw EPhoneUtilsException(phone_messages::SNoObject);
    const QString className = QString::fromLatin1(control->metaObject()->className());
    // The name is compared exactly, so a subclass with its own meta-object is refused. The text is
    // then read through the property system, without needing the control's type.
    if (className != QLatin1String("TDBEdit") && className != QLatin1String("TzbvDBPhoneMaskEdit"))
        throw EPhoneUtilsException(phone_messages::SUnknownObject);
    return control->property("text").toString();
}

QString TDialOut::GetFormattedPhoneNumber() const
{
    return QStringLiteral("(") + fAreaCode + QStringLiteral(") ") + fPrefix + QLatin1Char('-') +
           fNumber;
}

QString TDialOut::GetDialOutNumber() const
{
    QString number = fRawPhoneNumber;
    // The 1 must go on before the plus: "2125550142" becomes "+12125550142", while the other order
    // would give "1+2125550142".
    if (GetAddLeading1())
        number = PhoneNumAddFront1(number);
    if (GetAddLeadingPlus())
        number = PhoneNumAddFrontPlus(number);
    return number;
}

QString TDialOut::GetSlashes() const
{
    return GetAddSlashesAfterColon() ? QStringLiteral("//") : QString();
}

QString TDialOut::GetShellURILink() const
{
    return GetURIScheme() + QLatin1Char(':') + GetSlashes() + GetCallAction() + GetQueryString();
}

QString TDialOut::GetProgramLocation() const
{
    // Here the location is the link itself. TDialOut3CX returns a program path instead and
    // therefore has its own DialShellExecute too.
    return GetShellURILink();
}

bool TDialOut::ShouldIDial() const
{
    // An empty number is reported by exception, so this method returns true or does not return.
    if (fRawPhoneNumber.isEmpty())
        throw EPhoneUtilsException(phone_messages::SEmpty);
    return true;
}

bool TDialOut::DialShellExecute()
{
    const QString location = GetProgramLocation();
    QString error;
    if (PhoneLauncher().OpenLink(location, error))
        return true;
    // Recorded, not thrown, and Dial ignores the result: the caller learns of it from the current
    // phone.
    recordFailure(phone_messages::SUnableToLaunch.arg(location, error));
    return false;
}

void TDialOut::Dial()
{
    // Reset first, so that a failure left by an earlier call is not taken for one of this call.
    if (TPhone *phone = currentPhone())
        phone->ResetFailureState();
    try {
        if (ShouldIDial())
            DialShellExecute();
    } catch (const EPhoneUtilsException &) {
        // Recorded on the current phone; the caller shows it.
    } catch (const std::exception &e) {
        // Thrown from inside a handler, this is not caught by the one above it: an unexpected
        // error leaves Dial, already recorded by the constructor.
        throw EPhoneUtilsException(phone_messages::SUnhandled.arg(QString::fromUtf8(e.what())));
    }
}

QString TDialOut3CX::GetProgramLocation() const
{
    return Get3CXProgramPath();
}

QStringList TDialOut3CX::GetProgramArguments() const
{
    // Uses the raw number, without the leading 1 or plus that GetDialOutNumber can add:
    // "makecall:2125550142".
    return {QStringLiteral("-cmd"), QStringLiteral("makecall:") + GetRawPhoneNumber()};
}

bool TDialOut3CX::DialShellExecute()
{
    // The call trigger's outcome is not checked: it reports nothing useful.
    PhoneLauncher().StartProgram(GetProgramLocation(), GetProgramArguments());
    return true;
}

// ---------------------------------------------------------------- phones

TPhone::TPhone() : TPhone(std::make_unique<TDialOut>(), std::make_unique<TTextOut>(), false) {}

// Takes ownership of both parts. `text` may be null, for a phone that only dials; `dial` must not
// be, as the methods below use it unchecked.
TPhone::TPhone(std::unique_ptr<TDialOut> dial, std::unique_ptr<TDialOut> text, bool textingEnabled)
    : fDial(std::move(dial)), fText(std::move(text)), FTextingEnabled(textingEnabled)
{
}

TPhone::~TPhone()
{
    // Without this the current phone would be left pointing at a destroyed object, and the next
    // recorded failure would write to it. Destroying some other phone changes nothing.
    if (currentPhone() == this)
        currentPhone() = nullptr;
}

void TPhone::SetNumber(const QString &number)
{
    fDial->SetPhoneNumber(number);
    // Both parts get the number, so Dial and Text can follow in either order.
    if (fText)
        fText->SetPhoneNumber(number);
}

void TPhone::SetNumber(QObject *control)
{
    fDial->SetPhoneNumInputObj(control);
    if (fText)
        fText->SetPhoneNumInputObj(control);
}

void TPhone::Dial()
{
    fDial->Dial();
}

void TPhone::Dial(const QString &number)
{
    SetNumber(number);
    Dial();
}

void TPhone::Dial(QObject *control)
{
    SetNumber(control);
    Dial();
}

void TPhone::Text()
{
    // Without a text part nothing happens, and no failure is recorded.
    if (fText)
        fText->Dial();
}

void TPhone::Text(const QString &number)
{
    SetNumber(number);
    Text();
}

void TPhone::Text(QObject *control)
{
    SetNumber(control);
    Text();
}

void TPhone::SetFailureMessage(const QString &message)
{
    fFailureMessage = message;
    // An empty message clears the failure flag.
    fFailure = !message.isEmpty();
}

TPhone3CX::TPhone3CX() : TPhone(std::make_unique<TDialOut3CX>(), nullptr, false) {}

TPhoneRingCentral::TPhoneRingCentral()
    : TPhone(std::make_unique<TDialOutRingCentral>(), std::make_unique<TTextOutRingCentral>(), true)
{
}

TPhoneATTOfficeAtHand::TPhoneATTOfficeAtHand()
    : TPhone(std::make_unique<TDialOutATTOfficeAtHand>(), nullptr, false)
{
}

TPhoneTelus::TPhoneTelus() : TPhone(std::make_unique<TDialOutTelus>(), nullptr, false) {}

const QList<TPhoneProvider> &RegisteredPhoneProviders()
{
    // Pairs each provider's name with a function that makes a new phone on every call. CreatePhone
    // finds only what is listed here, so a new provider needs an entry.
    static const QList<TPhoneProvider> providers = {
        {TPhone::ProviderName(), [] { return std::make_unique<TPhone>(); }},
        {TPhone3CX::ProviderName(), [] { return std::unique_ptr<TPhone>(new TPhone3CX); }},
        {TPhoneATTOfficeAtHand::ProviderName(),
         [] { return std::unique_ptr<TPhone>(new TPhoneATTOfficeAtHand); }},
        {TPhoneRingCentral::ProviderName(),
         [] { return std::unique_ptr<TPhone>(new TPhoneRingCentral); }},
        {TPhoneTelus::ProviderName(), [] { return std::unique_ptr<TPhone>(new TPhoneTelus); }},
    };
    return providers;
}

std::unique_ptr<TPhone> CreatePhone(const QString &providerName)
{
    // The name must match exactly, including case; an unknown one gives null, which the caller has
    // to check.
    for (const TPhoneProvider &p : RegisteredPhoneProviders())
        if (p.Name == providerName)
            return p.Create();
    return nullptr;
}

TPhone *Phone()
{
    return currentPhone();
}

void SetPhone(TPhone *phone)
{
    // Only the pointer is stored, so the caller keeps ownership. Null detaches the current phone,
    // and later failures are then not kept.
    currentPhone() = phone;
}
