#include "comms/core/MailAddress.h"

QString GetEmailAddr(const QString &Entry)
{
    return Entry.trimmed();
}
QStringList SplitAddressList(const QString &Text)
{
    return {Text};
}
QString DomainOfAddress(const QString &Address)
{
    return Address;
}
