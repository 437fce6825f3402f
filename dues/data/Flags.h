#pragma once

// Integer flag words of the money tables (CHARGE.CONTROL_FLAG, the charge type's PAID_THRU_FLAGS
// and SPLIT_CHARGE_FLAGS, AUDIT_FIELDS.FLAGS) and the other shared constants of the dues code.
// The bit values are stored data: they never change.

#include "platform/core/Colors.h"

class TField;

// Charge flags.
inline constexpr int flCantUnPay = 1;
inline constexpr int flCantEdit = 2;
inline constexpr int flCantDelete = 4;
inline constexpr int flCantEditQuantity = 8;
inline constexpr int flLocalChargeCondition = 16;
inline constexpr int flCantPayOff = 32;
inline constexpr int flApplyRightsOnlyToFirstofChargeType = 64;
inline constexpr int flNoPastHolesFilled = 128;
inline constexpr int flNoDuplicateMonths = 256;
inline constexpr int flPreserveZeroChargeItem = 512;
inline constexpr int flAllowPartial = 1024;
inline constexpr int flAllowMultiple = 2048;
inline constexpr int flDiscontinuous = 4096;
inline constexpr int flDummy7 = 8192;
inline constexpr int flAllowChargeItemEdits = 16384;
inline constexpr int flMustBePaid = 32768;
inline constexpr int flActivityCreatedCharge = 65536;
inline constexpr int flUserChangesUnitCost = 131072;
inline constexpr int flPriorityPayment = 262144;
inline constexpr int flDeleteZeroCharge = 524288;
inline constexpr int flZeroQuanNotAllowed = 1048576;
inline constexpr int flDeleteChargeandSwallowException = 2097152;
inline constexpr int flOverrideDeleteZeroCharge = 4194304;
inline constexpr int flDummy4 = 8388608;

// Bits set or tested without a name of their own: the flag manager's "Working Fee Calculation",
// the edition's charges left out of the dues-paid sum, and the repair window's two rules.
inline constexpr int flWorkingFeeCalculationBit = 16777216;
inline constexpr int flNotInDuesPaidSumBit = 67108864;
inline constexpr int flNoNewTransactionUntilPaidBit = 134217728;
inline constexpr int flNSFMustBePaidBit = 1073741824;

// Whole CONTROL_FLAG values the adjustment dialogs write.
inline constexpr int cfPlainAdjustment = 0;
inline constexpr int cfDuesWaiver = flCantEdit;
inline constexpr int cfYearEndApplied = flCantUnPay + flCantEdit;
inline constexpr int cfYearEndNotApplied = flCantDelete;

// Audit field flags (AUDIT_FIELDS.FLAGS).
inline constexpr int afSaveAudit = 1;
inline constexpr int afDoNotRestoreAudit = 2;
inline constexpr int afCompareAudit = 16;

// Transaction status bits (MEMBER_TRANSACTION.STATUS).
inline constexpr int tsEntranceInitialRecord = 1;
inline constexpr int tsEntranceCardReceived = 2;
inline constexpr int tsEntranceCardSent = 4;
inline constexpr int tsEntranceCardComplete = 8;
inline constexpr int tsMemberRecordChanged = 512;
inline constexpr int tsHistoryNeedsDecision = 1024;
inline constexpr int tsHistoryRefundDecided = 2048;
inline constexpr int tsFlipTheBit = 262144;

// Charge methods: plain values, not bits.
inline constexpr int rcCreateNewPaidThruDate = 1;
inline constexpr int rcChargeToCurrentDate = 3;
inline constexpr int rcIncrementTocurrent = 4;
inline constexpr int rcChargeOnePeriod = 5;
inline constexpr int rcNewChargeToEndOfPeriod = 6;
inline constexpr int rcIncrementToCurrentAnyTypeOfCharge = 7;
inline constexpr int rcChargeOnePeriodEvenToFuture = 8;

inline constexpr int bsNoNewBatch = -1;
inline constexpr int kvAskForRandomKey = -1;
inline constexpr int stCreateNewMember = -11;
inline constexpr int stSearchForMember = 0;

inline constexpr TColor clSalmon = 0x008040FF;
inline constexpr TColor clOrange = 0x000180FF;
inline constexpr TColor clLavender = 0x00FF80FF;

/// True when every bit of FlagConstant is set in Value; a constant of 0 is always set.
constexpr bool IsFlagSet(int Value, int FlagConstant)
{
    return (Value & FlagConstant) == FlagConstant;
}

constexpr void SetFlag(int &Value, int FlagConstant)
{
    Value |= FlagConstant;
}

/// Clears the bits of FlagConstant; bits that are not set are left alone, never subtracted.
constexpr void RemoveFlag(int &Value, int FlagConstant)
{
    Value -= FlagConstant & Value;
}

/// The same on an integer field (null reads as 0); its dataset must be editing or inserting.
void SetFlag(TField *Field, int FlagConstant);
void RemoveFlag(TField *Field, int FlagConstant);
