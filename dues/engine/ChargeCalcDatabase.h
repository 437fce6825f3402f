#pragma once

// Points a calculator's table loaders and look-ups at the database.

#include "dues/engine/ChargeCalcForm.h"
#include "framework/core/CustomForm.h"

void BindChargeCalcToDatabase(TChargeCalcForm &calc,
                              const QString &databaseName = framework::MainDatabaseName);

/// The amount GET_CHARGE_ITEM_AMOUNT gives; none when it gives no row.
std::optional<Decimal> QueryGenericChargeItemAmount(const QString &databaseName,
                                                    const GenericChargeItemAmountParams &p);
/// The rows of GET_ALL_CHARGE_ITEM_AMOUNTS in the procedure's order.
std::vector<ChargeItemAmountRow> QueryAllChargeItemAmounts(const QString &databaseName,
                                                           const AllChargeItemAmountsParams &p);
