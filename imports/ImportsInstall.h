#pragma once

/// Registers the import windows by the class names the main window's menu opens them by, the
/// online-form import's handler classes by their class names, and the member form's printer of
/// online-form reports.
void InstallImportForms();
