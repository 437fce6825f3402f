#pragma once

// The contribution fund's receipt numbers, gift inventory and gift checks, shared by the receipt
// form and the gift catalogue.

#include "platform/core/Decimal.h"

#include <QString>

namespace pcf_messages {
inline const QString SGiftNotFound =
    QStringLiteral("Unable to locate gift record. Contact ZBV Support");
inline const QString SNotEnoughBalance =
    QStringLiteral("Member does not have enough in PCF Balance for selected gift");
inline const QString SNoInventoryLeft = QStringLiteral("No inventory left for selected gift");
inline const QString SDoYouWantToCancel = QStringLiteral(", do you want to cancel?");
inline const QString SEmailReceiptQuestion = QStringLiteral("Do you want to e-mail the receipt?");
inline const QString SPcfReceiptTemplate = QStringLiteral("PcfReceipt.rtm");
inline const QString SPcfReceiptFile = QStringLiteral("PcfReceipt.pdf");
inline const QString SPcfReceiptSubject = QStringLiteral("PCF Receipt");
inline const QString SPcfReceiptParameter = QStringLiteral("PCF_RECEIPT_TABLE_ID");
inline const QString SGiftRequired = QStringLiteral("Please choose the gift first.");
inline const QString SReceiptGone =
    QStringLiteral("This receipt is no longer on file; another user may have deleted it.");
inline const QString SUnableToDetermineDataset = QStringLiteral("Unable to determine dataset");
} // namespace pcf_messages

/// The remaining inventory of a gift size and colour: its counted quantity less the quantities
/// (a missing quantity counting 1) of its gift receipts dated after the inventory date; a
/// receipt without a date counts as dated 31 December 1899.
int GetInventoryCount(const QString &DatabaseName, int SizeColorTableId);

/// The next receipt number of the fund. Every number comes from the RECEIPT_NUMBER sequence, so
/// two workstations never get the same one; numbers already on a receipt (typed by hand) are
/// passed over.
int NextPcfReceiptNumber(const QString &DatabaseName);

/// Why a gift needs confirmation (empty when it needs none): a minimum above the balance, else
/// no inventory left.
QString PcfGiftCheckReason(const Decimal &MinimumAmount, const Decimal &Balance, int Left);

/// One contribution of a member, as the receipt form records it.
struct PcfContribution
{
    int MEMBER_TABLE_ID = 0;
    QString PORT_CODE;
    Decimal AMOUNT;
    QString PAYMENT_TYPE_CODE;
    QString CAMPAIGN_CODE;
    QString NOTE;
    /// Set for a gift receipt; 0 for a contribution.
    int PCF_GIFT_SIZE_COLOR_TABLE_ID = 0;
    int GIFT_QUANTITY = 1;
    /// The number given when the row was started; 0 takes the next one at insert.
    int RECEIPT_NUMBER = 0;
};

/// Inserts a receipt dated now with its number (a new one when it has none); returns its
/// PCF_RECEIPT_TABLE_ID and sets `ReceiptNumber` when given.
int InsertPcfReceipt(const QString &DatabaseName, const PcfContribution &Row,
                     int *ReceiptNumber = nullptr);

/// Writes the edits of a stored receipt: a gift receipt's port and gift, or a contribution's
/// port, amount, payment type, campaign and note. Its number and date stay.
void UpdatePcfReceipt(const QString &DatabaseName, int PcfReceiptTableId,
                      const PcfContribution &Row);

/// The checks of a chosen gift size and colour against the member's fund balance and the
/// inventory counted now: raises "Unable to locate gift record. Contact ZBV Support" when the
/// row is missing; with a reason asks (warning, No and Cancel) whether to cancel. True when the
/// gift goes on (no reason, or the answer No).
bool ConfirmPcfGift(const QString &DatabaseName, int SizeColorTableId, const Decimal &Balance);
