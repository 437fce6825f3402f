#include "comms/MxResolver.h"

TDnsMxResolver::TDnsMxResolver(const QString &Nameserver, int TimeoutMs)
    : m_nameserver(Nameserver), m_timeoutMs(TimeoutMs)
{
}

QList<QPair<int, QString>> TDnsMxResolver::LookupMx(const QString &Domain, QString *Error)
{
    Q_UNUSED(Domain);
    Q_UNUSED(Error);
    return {};
}

QString TDnsMxResolver::LookupPtr(const QString &Ip, QString *Error)
{
    Q_UNUSED(Ip);
    Q_UNUSED(Error);
    return {};
}

void SetMxResolver(std::shared_ptr<IMxResolver> Resolver)
{
    Q_UNUSED(Resolver);
}
std::shared_ptr<IMxResolver> MxResolver()
{
    return std::make_shared<TDnsMxResolver>();
}
QString MailDnsServerSetting()
{
    return {};
}
QString MailIpEchoHostSetting()
{
    return {};
}

QString GetMXDNS(const QString &DnsServer, const QString &Domain, QStringList *Servers)
{
    Q_UNUSED(DnsServer);
    Q_UNUSED(Domain);
    if (Servers)
        Servers->clear();
    return {};
}
