#pragma once

// Hands the member window the money dialogs of this folder: the transaction details and the
// charge, waiver and year-end adjustment dialogs.

/// Fills those slots of members::MemberMoneyServices, keeping every other slot. Called once at
/// start-up.
void InstallTransactionDialogServices();
