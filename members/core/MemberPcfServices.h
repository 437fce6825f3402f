#pragma once

// What the member window's contribution-fund page uses of the dues subsystem, which comes later
// than the member records: the receipt form that records contributions and gifts. The dues
// subsystem registers it at start-up; until then opening it raises "Feature not enabled".

#include "platform/core/Decimal.h"

#include <functional>
#include <optional>

namespace members {

/// What the receipt form is opened for.
enum class TPcfReceiptMode {
    /// Contributions: the receipt form as it is.
    Receipts,
    /// Gifts: its receipt button hidden, the member's available balance the most gifts may use.
    Gifts
};

struct MemberPcfServices
{
    /// Creates the receipt form (owned by the main window) unless it is open, applies the
    /// database's role-based control security to it and shows it for the member. The form calls
    /// the member window's UpdatePcfDatasets after it posts.
    std::function<void(int MemberTableID, TPcfReceiptMode Mode,
                       const std::optional<Decimal> &GiftBalance)>
        ShowPcfReceiptForm;
};

void SetMemberPcfServices(MemberPcfServices Services);
const MemberPcfServices &GetMemberPcfServices();

/// The slot; raises memberactivity_messages::SFeatureNotEnabled when it is not installed.
void ShowPcfReceiptForm(int MemberTableID, TPcfReceiptMode Mode,
                        const std::optional<Decimal> &GiftBalance);

} // namespace members
