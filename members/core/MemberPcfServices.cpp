/*
 * Keeps the one installed set of contribution-fund services and passes receipt form calls on to
 * it, raising an exception while the slot is empty.
 */
#include "members/core/MemberPcfServices.h"

#include "members/core/MemberActivityServices.h"
#include "platform/core/Exception.h"

namespace members {

namespace {
MemberPcfServices &pcfServices()
{
    // Created on first use, so it exists however early in start-up a subsystem registers.
    static MemberPcfServices current;
    return current;
}
} // namespace

void SetMemberPcfServices(MemberPcfServices Services)
{
    pcfServices() = std::move(Services);
}

const MemberPcfServices &GetMemberPcfServices()
{
    return pcfServices();
}

void ShowPcfReceiptForm(int MemberTableID, TPcfReceiptMode Mode,
                        const std::optional<Decimal> &GiftBalance)
{
    if (!pcfServices().ShowPcfReceiptForm)
        throw Exception(memberactivity_messages::SFeatureNotEnabled);
    pcfServices().ShowPcfReceiptForm(MemberTableID, Mode, GiftBalance);
}

} // namespace members
