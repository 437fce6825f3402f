#pragma once

// The number generator's routines as the program calls them: on the main connection AppDB (its
// update connection when it has one), in that connection's open transaction when there is one.
// See framework/core/zbvNumberGenerator.h for the rules.

#include "framework/core/zbvNumberGenerator.h"

class TDataSet;

/// Each raises "Must assign AppDB vbl in zbvNumberGenerator unit" while AppDB is not assigned.
QString NumGen_GetNext(const QString &GeneratorCode, bool UseDateTime);
/// Inserts BatchCount numbers into the dataset, each as a new row at its current position with
/// the number in its first field.
void NumGen_GetNextBatch(const QString &GeneratorCode, TDataSet &Dataset, int BatchCount);
QString NumGen_GetLast(const QString &GeneratorCode);
void NumGen_Discard(const QString &GeneratorCode, const QString &Value);
/// Discards the first field of every row, from the first to the last.
void NumGen_DiscardBatch(const QString &GeneratorCode, TDataSet &Dataset);
