#pragma once

/// Registers the connected-users window and the Firebird database manager under the class
/// names the main window's commands open, and answers the main window's "Connected Users"
/// command with the monitor of the main connection. Call once at start-up.
void InstallDatabaseAdminForms();
