/*
 * Routes activity, charge and mock ID calls to callbacks held in one process-wide struct.
 * Installing replaces the whole struct, so code that adds a single slot must start from a copy of
 * the current one. Each free function checks its slot at call time, then passes its arguments on
 * unchanged, so callbacks may be installed at any time before the first call.
 */
#include "members/core/MemberActivityServices.h"

#include "platform/core/Exception.h"

namespace members {

namespace {
MemberActivityServices &activityServices()
{
    // Built on first use, so registration works even from another file's static initialiser.
    static MemberActivityServices current;
    return current;
}

template <class Slot> const Slot &installedSlot(const Slot &slot)
{
    // Without this test an empty std::function would throw std::bad_function_call instead of the
    // program's own message.
    if (!slot)
        throw Exception(memberactivity_messages::SFeatureNotEnabled);
    return slot;
}
} // namespace

void SetMemberActivityServices(MemberActivityServices Services)
{
    activityServices() = std::move(Services);
}

const MemberActivityServices &GetMemberActivityServices()
{
    return activityServices();
}

void CreateActivity(const QString &ActivityType, const QString &ActivityDetailString,
                    const QString &PriorValue, const QString &NewValue, const QString &DivisionCode,
                    const QString &FieldName, const QString &MyComment, int MTID,
                    TDateTime EffectiveDate)
{
    // The slot is called in place, not through a copy, so a callback must not replace the services
    // while it runs.
    installedSlot(activityServices().CreateActivity)(ActivityType, ActivityDetailString, PriorValue,
                                                     NewValue, DivisionCode, FieldName, MyComment,
                                                     MTID, EffectiveDate);
}

int MakeMeACharge(int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                  TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID, int ThisTID,
                  int ThisChargeQuantity, const QString &ThisDivision, TDateTime PTD, TDateTime PFD,
                  const QString &Applied, const QString &ChargeNote, int Control_Flag)
{
    return installedSlot(activityServices().MakeMeACharge)(
        MTID, ThisChargeCode, ThisChargeAmount, ThisChargePeriod, ThisChargeDate, ThisPTID, ThisTID,
        ThisChargeQuantity, ThisDivision, PTD, PFD, Applied, ChargeNote, Control_Flag);
}

void GetMockSSN(TDataSource *MemberDataSource)
{
    installedSlot(activityServices().GetMockSSN)(MemberDataSource);
}

} // namespace members
