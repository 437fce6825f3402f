/*
 * Holds the process-wide state behind the registration calls: one corrector factory, one set of
 * main-window callbacks, the verified flag and the base verification settings. Each sits in a
 * function-local static, so it is built on first use and start-up code can register in whatever
 * order it runs. A form asks for a corrector, gets the registered one or an inactive fallback, and
 * reads its settings as a copy overlaid with the options. Assignments are not locked, so
 * registration has to be finished before other threads read.
 */
#include "framework/core/MemberStyleServices.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

namespace framework {

namespace {

/// Without the web services: never active, finds nothing.
class TNoAddressCorrector : public IAddressCorrector
{
public:
    bool Active() const override { return false; }
    void SetActive(bool) override {}
    TVerifyOptions ProcessOptions() const override { return {}; }
    TDistrictOptions DistrictOptions() const override { return {}; }
    TEndiciaStatus EndiciaStatus() const override { return esUnknown; }
    bool DeleteDivisionIfNoMatch() const override { return false; }
    int Status() const override { return 0; }
    QString GetReturnDescription(int) const override { return QString(); }
    bool GetUseGoogleAPI() const override { return m_google; }
    void SetUseGoogleAPI(bool Value) override { m_google = Value; }
    void SetUseCountyLookupFromZip(bool) override {}
    void SetDatabaseName(const QString &) override {}
    bool DatasetAddressIsChanged(TDataSet *) override { return false; }
    TAddressVerifyResult VerifyDatasetAddress(TDataSet *) override { return {}; }
    QString GetDistrictFromDatasetZip(const QString &, const QString &) override
    {
        return QString();
    }
    QString GetCounty() override { return QString(); }

private:
    bool m_google = false;
};

AddressCorrectorFactory &correctorFactory()
{
    static AddressCorrectorFactory factory;
    return factory;
}

MemberStyleMainServices &mainServices()
{
    static MemberStyleMainServices services;
    return services;
}

bool &verifiedThisRun()
{
    static bool verified = false;
    return verified;
}

// An option that exists settles the matter: True or T in either case, or 1, gives true, and other
// text gives false without going back to the fallback. With fallback true, "Yes" still yields
// false.
bool optionBool(const QString &name, bool fallback)
{
    if (!OptionExists(name))
        return fallback;
    const QString text = GlobalOptionByName(name)->AsString().trimmed();
    return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
           text.compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0 ||
           text == QStringLiteral("1");
}

// Unlike optionBool, text that is not a whole number goes back to the fallback: " 2 " gives 2, but
// "2x" with fallback 0 gives 0.
int optionInt(const QString &name, int fallback)
{
    if (!OptionExists(name))
        return fallback;
    bool ok = false;
    const int value = GlobalOptionByName(name)->AsString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

IAddressCorrector::~IAddressCorrector() = default;

void SetAddressCorrectorFactory(AddressCorrectorFactory Factory)
{
    correctorFactory() = std::move(Factory);
}

std::unique_ptr<IAddressCorrector> CreateAddressCorrector()
{
    // An empty factory is not called, and a factory that returns null also ends at the inactive
    // corrector, so callers need no null test.
    if (const AddressCorrectorFactory &factory = correctorFactory())
        if (auto corrector = factory())
            return corrector;
    return std::make_unique<TNoAddressCorrector>();
}

TAddressVerificationSettings &AddressVerificationSettings()
{
    static TAddressVerificationSettings settings;
    return settings;
}

TAddressVerificationSettings CurrentAddressVerificationSettings()
{
    // A copy, so the overlay leaves the shared settings as they are; each field serves as its own
    // fallback.
    TAddressVerificationSettings s = AddressVerificationSettings();
    s.InteractiveAddressEnabled =
        optionBool(QStringLiteral("InteractiveAddressEnabled"), s.InteractiveAddressEnabled);
    s.InteractiveAddressMode =
        optionInt(QStringLiteral("InteractiveAddressMode"), s.InteractiveAddressMode);
    s.InteractiveDivisionEnabled =
        optionBool(QStringLiteral("InteractiveDivisionEnabled"), s.InteractiveDivisionEnabled);
    s.InteractiveDivisionMode =
        optionInt(QStringLiteral("InteractiveDivisionMode"), s.InteractiveDivisionMode);
    s.VerifyWithGoogleAPI =
        optionBool(QStringLiteral("VerifyWithGoogleAPI"), s.VerifyWithGoogleAPI);
    return s;
}

bool AddressVerifiedThisRun()
{
    return verifiedThisRun();
}

void SetAddressVerifiedThisRun(bool Value)
{
    verifiedThisRun() = Value;
}

void SetMemberStyleMainServices(MemberStyleMainServices Services)
{
    // Replaces the whole set: callbacks left empty in a later registration are gone, not merged
    // with earlier ones.
    mainServices() = std::move(Services);
}

const MemberStyleMainServices &GetMemberStyleMainServices()
{
    return mainServices();
}

} // namespace framework
