/*
 * Keeps one program-wide set of money services, replaced as a whole by the setter and read through
 * a shared reference.
 */
#include "members/core/MemberMoneyServices.h"

#include "platform/core/Exception.h"

namespace members {

namespace {
MemberMoneyServices &moneyServices()
{
    // Default-constructed on first use, until a set is installed.
    static MemberMoneyServices current;
    return current;
}
} // namespace

void SetMemberMoneyServices(MemberMoneyServices Services)
{
    moneyServices() = std::move(Services);
}

const MemberMoneyServices &GetMemberMoneyServices()
{
    return moneyServices();
}

void MoneyFeatureNotEnabled()
{
    throw Exception(membermoney_messages::SFeatureNotEnabled);
}

} // namespace members
