#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// Answers the DNS questions of direct delivery. Implementations must be usable from any thread.
class IMxResolver
{
public:
    virtual ~IMxResolver() = default;
    /// The domain's MX records as (preference, exchanger host); empty with *Error set on a
    /// resolver failure, empty with *Error empty when the domain has none.
    virtual QList<QPair<int, QString>> LookupMx(const QString &Domain, QString *Error) = 0;
    /// The host name of the first PTR record of an IP address; empty when there is none.
    virtual QString LookupPtr(const QString &Ip, QString *Error) = 0;
};

/// The mail-exchanger list: "preference=host" entries ordered by ascending preference (as a
/// number), equal preferences by host name.
QStringList MxEntries(const QList<QPair<int, QString>> &Records);

/// The host of a "preference=host" entry (at most 128 characters).
QString MxHostOfEntry(const QString &Entry);
