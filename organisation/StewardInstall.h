#pragma once

/// Registers the steward window, the representatives dialog and the gift catalogue by class
/// name, so that the main window's menu commands open them.
void InstallStewardForms();
