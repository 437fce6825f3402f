#pragma once

// The main window's user commands: "Add User...", "Change Password...", "Change Password For
// User..." and "Refresh Database Permissions". Each runs on an administrative attachment of its
// own (shell/core/SecurityAdmin.h); afterwards the main connection's server identity is checked
// to be the one it had.

#include <QString>

/// Runs the File command of the menu item with that name (AddUser1, ChangeFBPassword1,
/// ChangePasswordForUser1).
void RunUserCommand(const QString &itemName);
/// "Refresh Database Permissions".
void CloneRights();
/// Registers the security settings form and the change-of-role dialog; start-up calls it.
void InstallSecurityCommands();
