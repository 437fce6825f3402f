#pragma once

#include "comms/core/MxList.h"

#include <QString>
#include <QStringList>
#include <memory>

/// MX and PTR look-ups through QDnsLookup against one resolver, waiting at most TimeoutMs.
/// An empty Nameserver asks the system's resolver.
class TDnsMxResolver : public IMxResolver
{
public:
    explicit TDnsMxResolver(const QString &Nameserver = QString(), int TimeoutMs = 4000);
    QList<QPair<int, QString>> LookupMx(const QString &Domain, QString *Error) override;
    QString LookupPtr(const QString &Ip, QString *Error) override;

private:
    QString m_nameserver;
    int m_timeoutMs;
};

/// Replaces the resolver every look-up of the mail code uses (tests put a fake one here); null
/// goes back to the default, a TDnsMxResolver on the resolver named in the settings.
void SetMxResolver(std::shared_ptr<IMxResolver> Resolver);
/// The resolver in use.
std::shared_ptr<IMxResolver> MxResolver();

/// The settings of the default resolver: the DNS server's address (empty: the system's own
/// resolver) and the IP-echo page's host (empty: no look-up).
QString MailDnsServerSetting();
QString MailIpEchoHostSetting();

/// Clears Servers and fills it with the domain's exchangers in MxEntries' form; does nothing when
/// Servers is null. DnsServer, when not empty and no resolver was set, names the DNS server to
/// ask. Returns the resolver's error text (empty on success or when there is no record).
QString GetMXDNS(const QString &DnsServer, const QString &Domain, QStringList *Servers);
