#pragma once

// Hands the member dialogs the central data module's member services (activities, charges,
// mock IDs).

/// Installs the services; each call reaches the data module made at the login, and raises
/// "Feature not enabled" while there is none.
void InstallMemberActivityServices();
