#pragma once

/// Registers the import windows by the class names the main window's menu opens them by.
void InstallImportForms();
