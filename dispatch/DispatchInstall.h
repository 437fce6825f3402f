#pragma once

/// Registers the Available Jobs dialog by class name and fills the member window's registration,
/// dispatch, review, port relief and vessel-pick slots with this subsystem's dialogs.
void InstallDispatchForms();
