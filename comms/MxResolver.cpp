/*
 * Finds a domain's mail exchangers and an address's host name by DNS, blocking the caller for an
 * answer although QDnsLookup itself is asynchronous. Both kinds of look-up go through one helper
 * that picks the name server, waits with a time limit and turns failures into error text. A
 * process-wide resolver, guarded by a mutex, can take the place of the DNS one; while none is set,
 * a new default is built for each request from the registry's mail settings.
 */
#include "comms/MxResolver.h"

#include "platform/core/Registry.h"

#include <QDnsLookup>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QTimer>

namespace {
const QString MxMailSettingsKey = QStringLiteral("\\Software\\ZBV\\Tallyhall\\Mail");

// Guards CurrentMxResolver and is held only while the pointer is copied or replaced, so a look-up
// that takes seconds never blocks another thread here.
QMutex MxResolverMutex;
std::shared_ptr<IMxResolver> CurrentMxResolver;

/// A setting of the mail key: the user's own value, else the machine's.
QString mxMailSetting(const QString &Name)
{
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        TRegistry registry;
        registry.SetRootKey(root);
        if (!registry.OpenKeyReadOnly(MxMailSettingsKey))
            continue;
        // A value that is blank after trimming counts as missing, so an empty user setting does
        // not hide the machine's.
        const QString value = registry.ReadString(Name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

/// Runs one look-up and waits for it with a local event loop, so it works on any thread.
bool runDnsLookup(QDnsLookup &Lookup, const QString &Nameserver, int TimeoutMs, QString *Error)
{
    if (!Nameserver.isEmpty()) {
        // The server may be given as an address or as a host name. A name is resolved first
        // through the system's resolver, and that wait is not covered by TimeoutMs.
        QHostAddress address(Nameserver);
        if (address.isNull()) {
            const QHostInfo info = QHostInfo::fromName(Nameserver);
            if (!info.addresses().isEmpty())
                address = info.addresses().constFirst();
        }
        if (address.isNull()) {
            if (Error)
                *Error = QStringLiteral("DNS server %1 not found").arg(Nameserver);
            return false;
        }
        Lookup.setNameserver(address);
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&Lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
    Lookup.lookup();
    timer.start(TimeoutMs);
    // A quit() that comes before exec() is lost, so the loop is entered only while the answer is
    // outstanding; otherwise it would sit until the timer fires.
    if (!Lookup.isFinished())
        loop.exec();
    // Either signal ends the loop. Still unfinished here means the timer won.
    if (!Lookup.isFinished()) {
        Lookup.abort();
        if (Error)
            *Error = QStringLiteral("DNS look-up of %1 timed out").arg(Lookup.name());
        return false;
    }
    switch (Lookup.error()) {
    case QDnsLookup::NoError:
        return true;
    case QDnsLookup::NotFoundError:
        // The name does not exist: no records, not a resolver failure.
        return true;
    default:
        if (Error)
            *Error = Lookup.errorString();
        return false;
    }
}
} // namespace

TDnsMxResolver::TDnsMxResolver(const QString &Nameserver, int TimeoutMs)
    : m_nameserver(Nameserver), m_timeoutMs(TimeoutMs)
{
}

QList<QPair<int, QString>> TDnsMxResolver::LookupMx(const QString &Domain, QString *Error)
{
    if (Error)
        Error->clear();
    QDnsLookup lookup(QDnsLookup::MX, Domain);
    QList<QPair<int, QString>> records;
    if (!runDnsLookup(lookup, m_nameserver, m_timeoutMs, Error))
        return records;
    for (const QDnsMailExchangeRecord &record : lookup.mailExchangeRecords())
        records.append({record.preference(), record.exchange()});
    return records;
}

QString TDnsMxResolver::LookupPtr(const QString &Ip, QString *Error)
{
    if (Error)
        Error->clear();
    const QHostAddress address(Ip.trimmed());
    if (address.isNull()) {
        if (Error)
            *Error = QStringLiteral("Not an IP address: %1").arg(Ip);
        return QString();
    }
    QString name;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = address.toIPv4Address();
        name = QStringLiteral("%1.%2.%3.%4.in-addr.arpa")
                   .arg(v4 & 0xff)
                   .arg((v4 >> 8) & 0xff)
                   .arg((v4 >> 16) & 0xff)
                   .arg(v4 >> 24);
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        QStringList nibbles;
        // The last byte comes first and, within each byte, the low nibble: a final byte 0x1a gives
        // "a.1".
        for (int i = 15; i >= 0; --i)
            nibbles << QString::number(v6[i] & 0xf, 16) << QString::number(v6[i] >> 4, 16);
        name = nibbles.join(u'.') + QStringLiteral(".ip6.arpa");
    }
    QDnsLookup lookup(QDnsLookup::PTR, name);
    if (!runDnsLookup(lookup, m_nameserver, m_timeoutMs, Error))
        return QString();
    const QList<QDnsDomainNameRecord> records = lookup.pointerRecords();
    // Only the first name is used. An empty result with an empty Error means the address has no
    // PTR record.
    return records.isEmpty() ? QString() : records.constFirst().value();
}

void SetMxResolver(std::shared_ptr<IMxResolver> Resolver)
{
    QMutexLocker lock(&MxResolverMutex);
    CurrentMxResolver = std::move(Resolver);
}

std::shared_ptr<IMxResolver> MxResolver()
{
    // The caller gets its own shared reference, so a resolver replaced meanwhile lives until that
    // caller is done.
    QMutexLocker lock(&MxResolverMutex);
    if (CurrentMxResolver)
        return CurrentMxResolver;
    return std::make_shared<TDnsMxResolver>(MailDnsServerSetting());
}

QString MailDnsServerSetting()
{
    return mxMailSetting(QStringLiteral("DnsServer"));
}

QString MailIpEchoHostSetting()
{
    return mxMailSetting(QStringLiteral("IpEchoHost"));
}

QString GetMXDNS(const QString &DnsServer, const QString &Domain, QStringList *Servers)
{
    if (!Servers)
        return QString();
    Servers->clear();
    std::shared_ptr<IMxResolver> resolver;
    {
        // Reads the pointer directly instead of calling MxResolver(), whose default would ignore
        // DnsServer.
        QMutexLocker lock(&MxResolverMutex);
        resolver = CurrentMxResolver;
    }
    if (!resolver)
        resolver = std::make_shared<TDnsMxResolver>(DnsServer.isEmpty() ? MailDnsServerSetting()
                                                                        : DnsServer);
    QString error;
    *Servers = MxEntries(resolver->LookupMx(Domain, &error));
    return error;
}
