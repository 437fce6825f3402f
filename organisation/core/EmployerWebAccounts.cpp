/*
 * Makes user names for new web accounts and changes single bits in their flags; whether a name is
 * in use is left to the caller's function.
 */
#include "organisation/core/EmployerWebAccounts.h"

#include "platform/core/Exception.h"

#include <QRandomGenerator>

namespace organisation {

int WithFlagBit(int flags, int bit, bool on)
{
    return on ? (flags | bit) : (flags & ~bit);
}

QString NewWebUserName(const QString &email, const QString &domain,
                       const std::function<bool(const QString &)> &taken)
{
    const QString address = email.trimmed();
    if (!address.isEmpty()) {
        const QString name = address.toUpper();
        // Without a taken function no name counts as used, and the first one is accepted.
        if (taken && taken(name))
            throw Exception(employerweb_messages::SUserNameTaken.arg(name));
        return name;
    }
    QString name;
    do {
        // bounded(100000) yields 0 to 99999, without leading zeros.
        name = QString::number(QRandomGenerator::system()->bounded(100000)) + QLatin1Char('@') +
               domain.trimmed();
    } while (taken && taken(name));
    return name;
}

} // namespace organisation
