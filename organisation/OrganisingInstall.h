#pragma once

/// Registers the political-division, event, office, skill, worksite and organising-event
/// windows under the class names the main window's menus and the employer tree open.
void InstallOrganisingForms();
