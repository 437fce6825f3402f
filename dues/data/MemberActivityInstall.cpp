/*
 * Connects the member dialogs to the central data module through a set of callbacks. Each callback
 * captures nothing and asks memberActivityModule for the module when it runs, so installing does
 * not need the module to exist, and a module replaced later is picked up by the next call. A call
 * made without one ends in an exception rather than being skipped.
 */
#include "dues/data/MemberActivityInstall.h"

#include "dues/data/Data.h"
#include "members/core/MemberActivityServices.h"
#include "platform/core/Exception.h"

namespace {

// Gives callers a reference that is never null: the missing module is turned into an exception
// here, so the callbacks need no check of their own.
TDataForm &memberActivityModule()
{
    TDataForm *module = CentralDataForm();
    if (!module)
        throw Exception(members::memberactivity_messages::SFeatureNotEnabled);
    return *module;
}

} // namespace

void InstallMemberActivityServices()
{
    members::MemberActivityServices services;
    services.CreateActivity = [](const QString &ActivityType, const QString &ActivityDetailString,
                                 const QString &PriorValue, const QString &NewValue,
                                 const QString &DivisionCode, const QString &FieldName,
                                 const QString &MyComment, int MTID, TDateTime EffectiveDate) {
        memberActivityModule().CreateActivity(ActivityType, ActivityDetailString, PriorValue,
                                              NewValue, DivisionCode, FieldName, MyComment, MTID,
                                              EffectiveDate);
    };
    // The arguments are passed on by position, and several neighbours share a type (PTD and PFD,
    // ThisPTID and ThisTID), so a swapped pair would still compile.
    services.MakeMeACharge = [](int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                                TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID,
                                int ThisTID, int ThisChargeQuantity, const QString &ThisDivision,
                                TDateTime PTD, TDateTime PFD, const QString &Applied,
                                const QString &ChargeNote, int Control_Flag) {
        return memberActivityModule().MakeMeACharge(
            MTID, ThisChargeCode, ThisChargeAmount, ThisChargePeriod, ThisChargeDate, ThisPTID,
            ThisTID, ThisChargeQuantity, ThisDivision, PTD, PFD, Applied, ChargeNote, Control_Flag);
    };
    services.GetMockSSN = [](TDataSource *MemberDataSource) {
        memberActivityModule().GetMockSSN(MemberDataSource);
    };
    members::SetMemberActivityServices(std::move(services));
}
