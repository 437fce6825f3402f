#pragma once

/// Fills the member window's payment-history correction slots with the central data module's
/// writes (reads the installed services, sets only its own slots and writes them back).
void InstallMemberCorrectionServices();

namespace member_corrections_sql {
/// Guarded: a charge whose amount changed since it was read matches no row. Amounts are in the
/// history's sign.
extern const QString SUpdateChargeAmount;
} // namespace member_corrections_sql
