/*
 * Builds the login settings from the machine-wide registry key, value by value over the struct's
 * defaults, unless an override kept in one function-local static answers instead.
 */
#include "data/core/zbvLoginSettings.h"

#include "platform/core/Registry.h"

#include <optional>

namespace {
std::optional<TLoginSettings> &overrideSettings()
{
    static std::optional<TLoginSettings> settings;
    return settings;
}
} // namespace

TLoginSettings TLoginSettings::Load()
{
    if (overrideSettings())
        return *overrideSettings();
    TLoginSettings s;
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(LoginSettingsKey))
        return s;
    // A missing value leaves the field alone, so its default survives; a value that is present
    // replaces the default.
    const auto text = [&registry](const char *name, QString &value) {
        const QString n = QString::fromLatin1(name);
        if (registry.ValueExists(n))
            value = registry.ReadString(n);
    };
    text("TechnicalCheckUser", s.CheckUser);
    text("TechnicalUser", s.TechnicalUser);
    text("TechnicalPassword", s.TechnicalPassword);
    text("DirectoryAuthenticationService", s.DirectoryService);
    QString fallback;
    text("AllowAdministratorPasswordFallback", fallback);
    // " TRUE " and "1" both turn the fallback on; "yes" or a missing value leaves it off.
    const QString f = fallback.trimmed();
    s.AllowAdministratorFallback =
        f.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || f == QLatin1String("1");
    return s;
}

void SetLoginSettingsOverride(const TLoginSettings *settings)
{
    if (settings)
        overrideSettings() = *settings;
    else
        overrideSettings().reset();
}
