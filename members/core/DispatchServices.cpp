/*
 * Holds one process-wide set of dispatch callbacks and one set of site settings, each behind a
 * getter and a setter that replaces the whole struct. Loading settings starts from the compiled
 * defaults, overlays the registry values and installs the result, so it also discards settings
 * installed earlier. The getters return references to the live objects, which show later
 * replacements.
 */
#include "members/core/DispatchServices.h"

#include "platform/core/Registry.h"

namespace members {

namespace {
DispatchServices &dispatchServices()
{
    static DispatchServices current;
    return current;
}

TDispatchSettings &settings()
{
    static TDispatchSettings current;
    return current;
}
} // namespace

void SetDispatchServices(DispatchServices Services)
{
    dispatchServices() = std::move(Services);
}

const DispatchServices &GetDispatchServices()
{
    return dispatchServices();
}

const TDispatchSettings &DispatchSettings()
{
    return settings();
}

void SetDispatchSettings(const TDispatchSettings &Settings)
{
    settings() = Settings;
}

TDispatchSettings LoadDispatchSettings()
{
    TDispatchSettings s;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Dispatch"))) {
        auto read = [&reg](const char *name, QString &target) {
            const QString value = QString::fromLatin1(name);
            if (reg.ValueExists(value))
                target = reg.ReadString(value).trimmed();
        };
        // The default list goes through the same comma text as a registry value, so a missing
        // value leaves it unchanged, while an empty one yields no users.
        QString users = s.ReviewUsers.join(QLatin1Char(','));
        read("ReviewUsers", users);
        s.ReviewUsers.clear();
        for (const QString &user : users.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.ReviewUsers << user.trimmed();
        read("ReviewEmployer", s.ReviewEmployer);
        read("ITMailbox", s.ITMailbox);
        read("SupportMailbox", s.SupportMailbox);
        reg.CloseKey();
    }
    SetDispatchSettings(s);
    return s;
}

} // namespace members
