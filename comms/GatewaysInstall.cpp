/*
 * Enters six gateway classes in the gateway registry, sets the runner for transmissions, and then
 * installs the channel dialog, the contact sync window and the member SMS parts.
 */
#include "comms/GatewaysInstall.h"

#include "comms/CustMemberSmsInbound.h"
#include "comms/CustzbvCommunicationsGateway.h"
#include "comms/MessageHubContactSync.h"
#include "comms/SMTPGateway.h"
#include "comms/TransmissionProgress.h"
#include "comms/core/PlivoGateway.h"
#include "comms/core/ZbvSmsGateway.h"
#include "comms/core/ZwqPushNotificationGateway.h"

namespace {

template <class Gateway> void registerOnce()
{
    // The class name is removed before it is added, so a repeated installation replaces the entry
    // instead of registering it twice.
    UnregisterGateway(QString::fromLatin1(Gateway::staticMetaObject.className()));
    RegisterGateway<Gateway>();
}

} // namespace

void InstallCommunicationsGateways()
{
    registerOnce<TPlivoGateway>();
    registerOnce<TZbvSmsGateway>();
    registerOnce<TExchangeGateway>();
    registerOnce<TGMailGateway>();
    registerOnce<TAwsSmtpGateway>();
    registerOnce<TZwqPushNotificationGateway>();
    SetTransmissionRunner(RunTransmissionWithProgress);
    InstallCommunicationsChannelForm();
    InstallMessageHubContactSyncForm();
    InstallMemberSmsParts();
}
