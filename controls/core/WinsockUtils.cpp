/*
 * Wraps the system resolver for IPv4 alone and turns each failure into an empty string, so callers
 * test for emptiness instead of catching errors. The workstation's own address comes from feeding
 * its host name through the same forward look-up.
 */
#include "controls/core/WinsockUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QString GetIPFromHost(const QString &HostName)
{
    if (HostName.isEmpty())
        return QString();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(HostName.toLocal8Bit().constData(), nullptr, &hints, &list) != 0 || !list)
        return QString();
    QString result;
    for (const addrinfo *entry = list; entry; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            result = QString::fromLatin1(text);
    }
    freeaddrinfo(list);
    return result;
}

QString LocalIP()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return GetIPFromHost(QString::fromLocal8Bit(name));
}

QString IPAddrToName(const QString &IPAddr)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, IPAddr.toLatin1().constData(), &address.sin_addr) != 1)
        return QString();
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a registered name fail here; otherwise the dotted
    // number itself would come back as the name.
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), sizeof address, host, sizeof host,
                    nullptr, 0, NI_NAMEREQD) != 0)
        return QString();
    return QString::fromLocal8Bit(host);
}
