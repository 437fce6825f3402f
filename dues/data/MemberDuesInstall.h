#pragma once

// Hands the member windows what they use of the dues subsystem: the central data module's
// hidden audit, the late fee a member owes and the user's working batch.

/// Fills members::MemberDuesServices from the central data module. Each service finds the module
/// when it is called, so the install may come before the login; without a module nothing is
/// audited, no late fee is owed and there is no working batch. Called once at start-up.
void InstallMemberDuesServices();
