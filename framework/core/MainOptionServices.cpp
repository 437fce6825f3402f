/*
 * Routes the options forms' requests to the installed host, using one pointer and two handlers
 * held at file scope. The base host's e-mail methods forward to those handlers, so even the
 * do-nothing host opens the dialogs once they are installed.
 */
#include "framework/core/MainOptionServices.h"

namespace {
TMainOptionHost *installedHost = nullptr;
std::function<void()> emailConfigureHandler;
std::function<void(const QString &)> autoEmailConfigureHandler;
} // namespace

TMainOptionHost::~TMainOptionHost() = default;

void TMainOptionHost::ConfigureEmail()
{
    if (emailConfigureHandler)
        emailConfigureHandler();
}

void TMainOptionHost::ConfigureAutoEmail(const QString &databaseName)
{
    if (autoEmailConfigureHandler)
        autoEmailConfigureHandler(databaseName);
}

TMainOptionHost &MainOptionHost()
{
    static TMainOptionHost nothing;
    return installedHost ? *installedHost : nothing;
}

void SetMainOptionHost(TMainOptionHost *host)
{
    // A host must be replaced here before it is destroyed, because MainOptionHost dereferences the
    // stored pointer whenever it is not null.
    installedHost = host;
}

void SetEmailConfigureHandlers(std::function<void()> configureEmail,
                               std::function<void(const QString &databaseName)> configureAutoEmail)
{
    emailConfigureHandler = std::move(configureEmail);
    autoEmailConfigureHandler = std::move(configureAutoEmail);
}

bool HasEmailConfigureHandler()
{
    return bool(emailConfigureHandler);
}

bool HasAutoEmailConfigureHandler()
{
    return bool(autoEmailConfigureHandler);
}
