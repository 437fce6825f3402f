/*
 * Keeps one process-wide set of dues callbacks, which the setter replaces as a whole and the
 * getter returns by reference.
 */
#include "members/core/MemberDuesServices.h"

namespace members {

namespace {
MemberDuesServices &services()
{
    static MemberDuesServices current;
    return current;
}
} // namespace

void SetMemberDuesServices(MemberDuesServices Services)
{
    services() = std::move(Services);
}

const MemberDuesServices &GetMemberDuesServices()
{
    return services();
}

} // namespace members
