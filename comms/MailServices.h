#pragma once

/// Installs what the lower subsystems reach e-mail through: the mail component's header
/// defaults at the main window's first show, the options form's e-mail "Configure" buttons,
/// the site's mail settings, and the form EmailReport sends through. Called once at start-up.
void InstallMailServices();
