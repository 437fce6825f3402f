#pragma once

// What the member dialogs use of the dues subsystem's central data module, which comes later than
// the member records: membership activities, ledger charges and mock government IDs. The dues
// subsystem registers the real services at start-up; until then every write raises "Feature not
// enabled" and no mock ID is made.

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <functional>

class TDataSource;

namespace members {

namespace memberactivity_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
} // namespace memberactivity_messages

/// The data module's member services. Every write joins the transaction the caller holds on the
/// main connection's update connection (left open and uncommitted), or writes in one of its own.
struct MemberActivityServices
{
    /// Inserts one MEMBER_ACTIVITY row of the current user.
    std::function<void(const QString &ActivityType, const QString &ActivityDetailString,
                       const QString &PriorValue, const QString &NewValue,
                       const QString &DivisionCode, const QString &FieldName,
                       const QString &MyComment, int MTID, TDateTime EffectiveDate)>
        CreateActivity;
    /// Inserts one ledger CHARGE row (zero keys, dates and flags left out); returns its key.
    std::function<int(int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                      TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID,
                      int ThisTID, int ThisChargeQuantity, const QString &ThisDivision,
                      TDateTime PTD, TDateTime PFD, const QString &Applied,
                      const QString &ChargeNote, int Control_Flag)>
        MakeMeACharge;
    /// Writes a mock government ID into MEMBER_ID of the data source's dataset (put in edit).
    std::function<void(TDataSource *MemberDataSource)> GetMockSSN;
};

/// Installs the services (an empty slot keeps its "not enabled" behaviour).
void SetMemberActivityServices(MemberActivityServices Services);
const MemberActivityServices &GetMemberActivityServices();

/// The slots, each raising memberactivity_messages::SFeatureNotEnabled when it is not installed.
void CreateActivity(const QString &ActivityType, const QString &ActivityDetailString,
                    const QString &PriorValue, const QString &NewValue, const QString &DivisionCode,
                    const QString &FieldName, const QString &MyComment, int MTID,
                    TDateTime EffectiveDate);
int MakeMeACharge(int MTID, const QString &ThisChargeCode, Currency ThisChargeAmount,
                  TDateTime ThisChargePeriod, TDateTime ThisChargeDate, int ThisPTID, int ThisTID,
                  int ThisChargeQuantity, const QString &ThisDivision, TDateTime PTD, TDateTime PFD,
                  const QString &Applied, const QString &ChargeNote, int Control_Flag);
void GetMockSSN(TDataSource *MemberDataSource);

} // namespace members
