#pragma once

/// Registers the committee, report-code and directory windows under the class names the main
/// window's menus open.
void InstallCodeGroupForms();
