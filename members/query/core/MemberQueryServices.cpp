/*
 * Keeps one process-wide set of callable services. Callers get a copy, so a change to it has no
 * effect until it goes back through the setter. The setter replaces the whole set, and a member
 * left empty falls back to its default.
 */
#include "members/query/core/MemberQueryServices.h"

#include "framework/core/zbvOptionsRules.h"
#include "platform/core/Exception.h"

namespace members {

namespace {

const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
const QString SNotDecryptable = QStringLiteral("The text is not encrypted with this site's key.");

MemberQueryServices defaults()
{
    MemberQueryServices s;
    s.SendMail = [](const TMemberMail &) { throw Exception(SFeatureNotEnabled); };
    s.CommunicationsServiceRunning = [] { return false; };
    s.NotifyBulkText = [](const TBulkTextRequest &) { throw Exception(SFeatureNotEnabled); };
    s.Decrypt = [](const QString &encrypted) {
        QString plain;
        if (!zbvoptions::TryDecryptOptionValue(encrypted, plain))
            throw Exception(SNotDecryptable);
        return plain;
    };
    return s;
}

MemberQueryServices &current()
{
    // Built on the first call, whether that comes from the getter or the setter.
    static MemberQueryServices services = defaults();
    return services;
}

} // namespace

MemberQueryServices GetMemberQueryServices()
{
    return current();
}

void SetMemberQueryServices(const MemberQueryServices &services)
{
    const MemberQueryServices fallback = defaults();
    MemberQueryServices s = services;
    // Calling an empty std::function would throw std::bad_function_call, so gaps are filled here
    // and callers need no check. Passing {} brings back all four defaults.
    if (!s.SendMail)
        s.SendMail = fallback.SendMail;
    if (!s.CommunicationsServiceRunning)
        s.CommunicationsServiceRunning = fallback.CommunicationsServiceRunning;
    if (!s.NotifyBulkText)
        s.NotifyBulkText = fallback.NotifyBulkText;
    if (!s.Decrypt)
        s.Decrypt = fallback.Decrypt;
    current() = s;
}

} // namespace members
