#pragma once

/// Registers the Available Jobs dialog by class name and fills the member window's registration,
/// dispatch, review, port relief and vessel-pick slots with this subsystem's dialogs, and its
/// report and assignment-letter e-mail slots with the report writer's viewer and the mail settings'
/// server.
void InstallDispatchForms();
