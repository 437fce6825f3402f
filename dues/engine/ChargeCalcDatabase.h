#pragma once

// Points a calculator's table loaders and look-ups at the database.

#include "dues/engine/ChargeCalcForm.h"
#include "framework/core/CustomForm.h"

void BindChargeCalcToDatabase(TChargeCalcForm &calc,
                              const QString &databaseName = framework::MainDatabaseName);
