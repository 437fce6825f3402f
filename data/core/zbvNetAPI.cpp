/*
 * Answers the workstation's computer name and its domain; the domain comes from an installed
 * provider, else from NIS, else from the resolver configuration, and is empty when none of them
 * has one.
 */
#include "data/core/zbvNetAPI.h"

#include <QFile>
#include <QSysInfo>
#include <QTextStream>

#include <unistd.h>

namespace {

std::function<QString()> &domainProvider()
{
    // Held inside a function so that it is constructed on first use, even if another static
    // initialiser sets the provider.
    static std::function<QString()> provider;
    return provider;
}

QString resolverDomain()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    QString search;
    while (!in.atEnd()) {
        const QStringList words =
            in.readLine().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        // "domain" names the local domain; "search" lists suffixes, the first of which is ours.
        if (words.first() == QLatin1String("domain"))
            return words.at(1);
        // Reading goes on after a "search" line, because a later "domain" line still wins; of
        // several "search" lines the first counts.
        if (words.first() == QLatin1String("search") && search.isEmpty())
            search = words.at(1);
    }
    return search;
}

QString hostDomain()
{
    // Zero-filled and passed one byte short, so the name stays terminated even when it fills the
    // buffer.
    char buffer[256] = {};
    if (getdomainname(buffer, sizeof buffer - 1) == 0) {
        const QString nis = QString::fromLocal8Bit(buffer).trimmed();
        // glibc reports an unset NIS domain as "(none)".
        if (!nis.isEmpty() && nis != QLatin1String("(none)"))
            return nis;
    }
    return resolverDomain();
}

} // namespace

QString GetNetParam(int Index)
{
    switch (Index) {
    case 0:
        return QSysInfo::machineHostName();
    case 1:
        if (domainProvider())
            return domainProvider()();
        return hostDomain();
    default:
        return QString();
    }
}

QString GetDomainName()
{
    return GetNetParam(1);
}

void SetDomainNameProvider(std::function<QString()> provider)
{
    domainProvider() = std::move(provider);
}
